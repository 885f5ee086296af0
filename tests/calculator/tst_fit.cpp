// Nothing the user reads is cut off, at any scale the suite is run with (plain, 1.5, 2, and a
// 144 dpi font setting), and the compact height still holds the three boxes.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "calculator_test_support.h"
#include "platform/program_folders.h"
#include "platform/toolkit.h"
#include "platform/twips.h"
#include "platform/window_services.h"
#include "shell/frm_setting.h"
#include "shell/frm_splash.h"

using namespace calctest;

namespace {

// Compares what each caption needs with the size its widget has and returns one line for each that
// falls short; an empty string means all fit. A needed height of 0 means that only the width is
// judged.
QString Clipped(QWidget* root) {
    QString clipped;
    auto report = [&](QWidget* widget, const QSize& needed) {
        if (needed.width() > widget->width() || needed.height() > widget->height()) {
            clipped += QStringLiteral("%1 needs %2x%3, has %4x%5\n")
                           .arg(widget->objectName())
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(widget->width())
                           .arg(widget->height());
        }
    };
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->window() != root) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty()) continue;
            // The ink, from the label's left edge: what would be cut off.
            const QRect ink = label->fontMetrics().tightBoundingRect(label->text());
            // right() is left + width - 1, so right() + 1 counts the gap before the first glyph as
            // well. Ink that starts at 2 and is 50 wide needs 52 pixels of label.
            report(label, QSize(ink.right() + 1, ink.height()));
        } else if (qobject_cast<QCheckBox*>(widget) != nullptr ||
                   qobject_cast<QRadioButton*>(widget) != nullptr) {
            // Rows are placed 17 pixels high, less than the style's indicator asks; only the
            // caption's width can be cut.
            report(widget, QSize(widget->sizeHint().width(), 0));
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            if (button->text().trimmed().isEmpty()) continue;
            // The caption inside the style's button margins.
            QStyleOptionButton option;
            // Gives the style the button's state and font metrics, which it may consult when it is
            // asked for the margin.
            option.initFrom(button);
            const int margin =
                button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
            const QSize text = button->fontMetrics().size(Qt::TextSingleLine, button->text());
            report(button, text + QSize(margin, 0));
        } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
            // Only the title of a frame can be cut here, and only in width, as it is a single line
            // on the border.
            report(frame, QSize(frame->fontMetrics().horizontalAdvance(frame->title()), 0));
        }
    }
    return clipped;
}

}  // namespace

// Each test opens windows of its own, so a layout or font chosen in one row does not carry over to
// the next.
class TestFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowFits_data();
    void mainWindowFits();
    void settingDialogFits_data();
    void settingDialogFits();
    void aboutWindowFits();

private:
    QTemporaryDir programFolder_;
    ModalWatch watch_;
};

void TestFit::initTestCase() {
    QVERIFY(programFolder_.isValid());
    // Done once before a window opens, so the program works from an empty scratch folder instead
    // of its real one.
    platform::SetProgramDirectoryForTesting(programFolder_.path());
    platform::InitializeToolkit();  // the program's face for "宋体", as Tessel measures with it
}

void TestFit::mainWindowFits_data() {
    QTest::addColumn<bool>("compact");
    QTest::newRow("full") << false;
    QTest::newRow("compact") << true;
}

void TestFit::mainWindowFits() {
    QFETCH(bool, compact);
    ShownWindow shown;
    QVERIFY(shown.open());
    frmMain& w = *shown.window;
    w.Check1->setValue(compact ? 1 : 0);
    // Gives the resize and layout events that follow the switch time to be handled before sizes
    // are read.
    QTest::qWait(20);
    const QString clipped = Clipped(&w);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    // The boxes of the layout in use lie wholly inside the client area.
    QList<QWidget*> boxes{w.Text1};
    // Only the boxes of the chosen layout are looked at. The other pair is parked far to the left
    // of the window and would fail the test below by design.
    if (compact) {
        boxes << w.txtshow2[0] << w.txtshow2[1];
    } else {
        boxes << w.Txtshow1[0] << w.Txtshow1[1];
    }
    for (QWidget* box : boxes) {
        // The boxes sit in nested parents, so their corner is mapped to window coordinates before
        // it is compared with the window's rectangle.
        const QRect inWindow(box->mapTo(&w, QPoint(0, 0)), box->size());
        QVERIFY2(w.rect().contains(inWindow),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside %6x%7")
                                .arg(box->objectName())
                                .arg(inWindow.x())
                                .arg(inWindow.y())
                                .arg(inWindow.width())
                                .arg(inWindow.height())
                                .arg(w.width())
                                .arg(w.height())));
    }
}

void TestFit::settingDialogFits_data() {
    // 0 stands for leaving the desktop font alone.
    QTest::addColumn<int>("desktopPoints");
    QTest::newRow("desktop default font") << 0;
    QTest::newRow("desktop font 12 points") << 12;
}

void TestFit::settingDialogFits() {
    QFETCH(int, desktopPoints);
    const QFont desktop = QApplication::font();
    if (desktopPoints > 0) {
        QFont larger = desktop;
        larger.setPointSize(desktopPoints);
        // Set before the dialog is built. Widgets without a font of their own take the larger one,
        // which is where a fixed layout would run out of room.
        QApplication::setFont(larger);
    }
    ShownWindow shown;
    QVERIFY(shown.open());
    frmSetting* dialog = SettingForm();
    const QString clipped = Clipped(dialog);
    // The dialog goes and the desktop font comes back before the verdict, because a failing
    // QVERIFY2 returns on the spot and the next test would run with 12 points.
    delete dialog;
    QApplication::setFont(desktop);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
}

void TestFit::aboutWindowFits() {
    ShownWindow shown;
    QVERIFY(shown.open());
    // Declared after the main window, so it is destroyed first and has left its parent's list of
    // children by the time the parent goes.
    frmSplash splash(shown.window.get());
    const QString clipped = Clipped(&splash);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
}

QTEST_MAIN(TestFit)
#include "tst_fit.moc"
