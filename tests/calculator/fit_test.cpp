// Nothing the user reads is cut off, at any scale the suite is run with (plain, 1.25, 1.5, 1.75,
// 2, and a 144 dpi font setting) and at the desktop font sizes people choose, and the compact
// height still holds the three boxes.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>

#include "calculator_test_support.h"
#include "platform/dialog_controls.h"
#include "platform/program_folders.h"
#include "platform/fonts.h"
#include "platform/twips.h"
#include "shell/frm_setting.h"
#include "shell/frm_splash.h"
#include "window/texts.h"

using namespace calctest;

namespace {

// The desktop's font for one test, as a desktop setting (qt6ct) gives it: DejaVu Sans at the
// size chosen, with the program's caption font behind it as at start-up. 0 keeps the default.
class DesktopFont {
public:
    explicit DesktopFont(int points) : before_(QApplication::font()) {
        if (points <= 0) return;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(points);
        QStringList families{QStringLiteral("DejaVu Sans")};
        if (before_.families().size() > 1) families << before_.families().at(1);
        font.setFamilies(families);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(before_); }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

private:
    QFont before_;
};

void AddDesktopFontRows() {
    QTest::addColumn<int>("desktopPoints");
    QTest::newRow("desktop default font") << 0;
    for (int points = 9; points <= 12; ++points) {
        QTest::addRow("desktop font %d points", points) << points;
    }
}

// The columns of `image` within `area` that hold ink: pixels clearly darker than the ground.
struct InkSpan {
    int first = -1;
    int last = -1;
    int width() const { return first < 0 ? 0 : last - first + 1; }
};

InkSpan InkColumns(const QImage& image, const QRect& area) {
    InkSpan span;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (span.first < 0) span.first = x;
                span.last = x;
                break;
            }
        }
    }
    return span;
}

// What of `box`'s text is cut off, as drawn: its ink inside the box against the ink of the same
// text drawn without bounds in the same font; empty when the text shows whole.
QString CutOff(QLineEdit* box) {
    const qreal ratio = box->devicePixelRatioF();
    const QImage shown = box->grab().toImage();
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->contentsRect();
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    option.state |= QStyle::State_Sunken;
    const QRect inside = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QRect insidePixels(QPointF(inside.topLeft()).toPoint() * ratio,
                             (QSizeF(inside.size()) * ratio).toSize());
    const InkSpan inBox = InkColumns(shown, insidePixels.intersected(shown.rect()));

    const QFontMetricsF metrics(box->font());
    QImage unbounded((QSizeF(metrics.horizontalAdvance(box->text()) + 40, metrics.height() + 8) *
                      ratio)
                         .toSize(),
                     QImage::Format_RGB32);
    unbounded.setDevicePixelRatio(ratio);
    unbounded.fill(box->palette().color(QPalette::Base));
    {
        QPainter painter(&unbounded);
        painter.setFont(box->font());
        painter.setPen(box->palette().color(QPalette::Text));
        painter.drawText(QPointF(20, 4 + metrics.ascent()), box->text());
    }
    const InkSpan whole = InkColumns(unbounded, unbounded.rect());
    // The ink must end before the edge it is clipped at, and be as wide as the whole text's.
    if (whole.width() > 0 && inBox.width() >= whole.width() - 1 &&
        inBox.last < insidePixels.right()) {
        return QString();
    }
    return QStringLiteral("%1 \"%2\" shows %3 of %4 pixels of ink (font %5, %6x%7 at ratio %8)\n")
        .arg(box->objectName(), box->text())
        .arg(inBox.width())
        .arg(whole.width())
        .arg(box->font().toString())
        .arg(box->width())
        .arg(box->height())
        .arg(ratio);
}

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
            option.initFrom(button);
            const int margin =
                button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
            const QSize text = button->fontMetrics().size(Qt::TextSingleLine, button->text());
            report(button, text + QSize(margin, 0));
        } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
            report(frame, QSize(frame->fontMetrics().horizontalAdvance(frame->title()), 0));
        }
    }
    return clipped;
}

}  // namespace

class TestFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowFits_data();
    void mainWindowFits();
    void boxesShowWholeTexts_data();
    void boxesShowWholeTexts();
    void settingDialogFits_data();
    void settingDialogFits();
    void aboutWindowFits_data();
    void aboutWindowFits();

private:
    QTemporaryDir programFolder_;
    ModalWatch watch_;
};

void TestFit::initTestCase() {
    QVERIFY(programFolder_.isValid());
    platform::SetProgramDirectoryForTesting(programFolder_.path());
    platform::InitializeToolkit();  // the program's face for "宋体", as Tessel measures with it
    platform::RegisterCaptionFont();
}

void TestFit::mainWindowFits_data() {
    QTest::addColumn<int>("desktopPoints");
    QTest::addColumn<bool>("compact");
    for (int points : {0, 9, 10, 11, 12}) {
        const QByteArray font = points == 0 ? QByteArray("desktop default font")
                                            : "desktop font " + QByteArray::number(points) + " points";
        QTest::newRow("full, " + font) << points << false;
        QTest::newRow("compact, " + font) << points << true;
    }
}

void TestFit::mainWindowFits() {
    QFETCH(int, desktopPoints);
    QFETCH(bool, compact);
    DesktopFont desktop(desktopPoints);
    ShownWindow shown;
    QVERIFY(shown.open());
    frmMain& w = *shown.window;
    w.Check1->setValue(compact ? 1 : 0);
    QTest::qWait(20);
    const QString clipped = Clipped(&w);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    // The boxes of the layout in use lie wholly inside the client area.
    QList<QWidget*> boxes{w.Text1};
    if (compact) {
        boxes << w.txtshow2[0] << w.txtshow2[1];
    } else {
        boxes << w.Txtshow1[0] << w.Txtshow1[1];
    }
    for (QWidget* box : boxes) {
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

// Every text a box can be given shows whole: the three error texts and the longest result in
// the result box and its compact mirror, eight digits in the operand box and its mirror.
void TestFit::boxesShowWholeTexts_data() {
    AddDesktopFontRows();
}

void TestFit::boxesShowWholeTexts() {
    QFETCH(int, desktopPoints);
    DesktopFont desktop(desktopPoints);
    ShownWindow shown;
    QVERIFY(shown.open());
    frmMain& w = *shown.window;
    const QStringList results = {texts::kDivZero, texts::kParenMismatch, texts::kOperandMismatch,
                                 QStringLiteral("-1.79769313486232E+308"),
                                 QStringLiteral("-9007199254740991"),
                                 QStringLiteral("0.0001")};
    QString cut;
    for (bool compact : {false, true}) {
        w.Check1->setValue(compact ? 1 : 0);
        QTest::qWait(20);
        QLineEdit* const operand = compact ? w.txtshow2[0] : w.Txtshow1[0];
        QLineEdit* const result = compact ? w.txtshow2[1] : w.Txtshow1[1];
        w.Txtshow1[0]->setText(QStringLiteral("99999999"));
        cut += CutOff(operand);
        for (const QString& text : results) {
            w.Txtshow1[1]->setText(text);
            cut += CutOff(result);
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void TestFit::settingDialogFits_data() {
    AddDesktopFontRows();
}

void TestFit::settingDialogFits() {
    QFETCH(int, desktopPoints);
    DesktopFont desktop(desktopPoints);
    ShownWindow shown;
    QVERIFY(shown.open());
    frmSetting* dialog = SettingForm();
    const QString clipped = Clipped(dialog);
    delete dialog;
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
}

void TestFit::aboutWindowFits_data() {
    AddDesktopFontRows();
}

void TestFit::aboutWindowFits() {
    QFETCH(int, desktopPoints);
    DesktopFont desktop(desktopPoints);
    ShownWindow shown;
    QVERIFY(shown.open());
    frmSplash splash(shown.window.get());
    const QString clipped = Clipped(&splash);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
}

QTEST_MAIN(TestFit)
#include "fit_test.moc"
