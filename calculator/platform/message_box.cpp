#include "message_box.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

MessageResult MessageBox(const QString& text, const QString& title, MessageIcon icon,
                         MessageButtons buttons) {
    QMessageBox box(icon == MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::Question,
                    title, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    // Our main window is always on top; a box below it would be hidden behind it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The texts of the Chinese desktop, whatever the user's locale: the box's own text is
    // Chinese. The letters in brackets answer the box on their own, as Alt+letter does.
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    }
    // Text alone, as on that desktop; some styles put an icon on a standard button.
    for (QAbstractButton* button : box.buttons()) button->setIcon(QIcon());
    const int answer = box.exec();
    if (answer == QMessageBox::Yes) return MessageResult::Yes;
    if (answer == QMessageBox::No) return MessageResult::No;
    return MessageResult::Ok;
}

}  // namespace platform
