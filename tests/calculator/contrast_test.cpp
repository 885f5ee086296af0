// Every caption and box text of the program's own windows against what is behind it, under the
// desktop's default palette and under dark ones: WCAG AA, 4.5:1 for text and 3:1 for large text
// (18 points, or 14 points bold).
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>

#include "calculator_test_support.h"
#include "platform/dialog_controls.h"
#include "platform/program_folders.h"
#include "shell/frm_setting.h"
#include "shell/frm_splash.h"

using namespace calctest;

namespace {

// WCAG 2 relative luminance, from the sRGB channels as the guideline writes it.
double Luminance(const QColor& colour) {
    // Scales 0–255 to 0–1 and undoes the sRGB curve, which is linear near black. For 119: 119 /
    // 255 = 0.467, and ((0.467 + 0.055) / 1.055) ^ 2.4 is about 0.184.
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0, white gives 1, and a grey gives its channel
    // value. Alpha plays no part.
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

// The lighter colour goes on top, so the order of the arguments doesn't matter. The range runs
// from 1 for equal luminance to 1.05 / 0.05 = 21 for black and white.
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// QFontInfo reports the font really in use, not the one asked for. At 16 points a regular font
// needs 4.5 and a bold one 3.
double Required(const QWidget* widget) {
    const QFontInfo info(widget->font());
    const double points = info.pointSizeF();
    const bool large = points >= 18.0 || (points >= 14.0 && info.bold());
    return large ? 3.0 : 4.5;
}

// One text to judge, with the ratio it must reach. Collect and the about window's pixel search
// both fill these, and Failures judges them all alike.
struct Pair {
    QString what;
    QColor text;
    QColor behind;
    double required;
};

// What each kind of control draws its text with, and on.
void Collect(QWidget* root, QList<Pair>& pairs) {
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // findChildren also reaches widgets that are windows of their own, such as drop-down
        // menus; only those inside `root` itself count.
        if (widget->window() != root) continue;
        const QPalette palette = widget->palette();
        // Falls back to the class name so that a failure message still points at something.
        const QString what = widget->objectName().isEmpty()
                                 ? QLatin1String(widget->metaObject()->className())
                                 : widget->objectName();
        if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            pairs.append({what, palette.color(QPalette::Text), palette.color(QPalette::Base),
                          Required(box)});
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty()) continue;
            pairs.append({what, palette.color(QPalette::WindowText),
                          palette.color(QPalette::Window), Required(label)});
        } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
            pairs.append({what, palette.color(QPalette::WindowText),
                          palette.color(QPalette::Window), Required(frame)});
        } else if (qobject_cast<QCheckBox*>(widget) != nullptr ||
                   qobject_cast<QRadioButton*>(widget) != nullptr) {
            pairs.append({what, palette.color(QPalette::WindowText),
                          palette.color(QPalette::Window), Required(widget)});
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // A button with no caption, or only blanks, has no text to read.
            if (button->text().trimmed().isEmpty()) continue;
            pairs.append({what, palette.color(QPalette::ButtonText),
                          palette.color(QPalette::Button), Required(button)});
        } else if (qobject_cast<QMenuBar*>(widget) != nullptr) {
            // Styles differ in which pair of roles they paint a menu bar with, so both must be
            // readable.
            pairs.append(
                {what, palette.color(QPalette::WindowText), palette.color(QPalette::Window), 4.5});
            pairs.append({what + QStringLiteral(" (button text)"),
                          palette.color(QPalette::ButtonText), palette.color(QPalette::Button),
                          4.5});
        }
    }
}

// The two constructor arguments are the button and the window colour, from which Qt derives the
// other roles. The text, base and highlight colours are then set outright, so they don't depend on
// that derivation.
QPalette DarkPalette() {
    QPalette dark(QColor(53, 53, 53), QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(238, 238, 238));
    dark.setColor(QPalette::ButtonText, QColor(238, 238, 238));
    dark.setColor(QPalette::Text, QColor(238, 238, 238));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    return dark;
}

QPalette DarkBluePalette() {  // a second scheme, so that no colour is special-cased
    QPalette dark(QColor(25, 35, 60), QColor(20, 28, 48));
    dark.setColor(QPalette::WindowText, QColor(200, 210, 230));
    dark.setColor(QPalette::ButtonText, QColor(200, 210, 230));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::Base, QColor(10, 14, 24));
    dark.setColor(QPalette::Highlight, QColor(120, 170, 255));
    return dark;
}

// One line for each pair that falls short; empty when all pass. A ratio equal to the requirement
// passes. The comparison uses the unrounded value, so 4.496 is reported as 4.50 and still fails
// 4.5.
QString Failures(const QList<Pair>& pairs) {
    QString failures;
    for (const Pair& pair : pairs) {
        const double ratio = Contrast(pair.text, pair.behind);
        if (ratio < pair.required) {
            failures += QStringLiteral("%1: %2 on %3 is %4:1, needs %5:1\n")
                            .arg(pair.what, pair.text.name(), pair.behind.name())
                            .arg(ratio, 0, 'f', 2)
                            .arg(pair.required);
        }
    }
    return failures;
}

}  // namespace

// The palette belongs to the whole application, so each test may set it freely and cleanup puts
// back what initTestCase saved. Every test that needs windows opens its own, which lets it choose
// whether the palette comes before or after them.
class TestContrast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void contrastFormula_data();
    void contrastFormula();
    void everyTextIsReadable_data();
    void everyTextIsReadable();
    void keyCaptionsKeepTheirColours_data();
    void keyCaptionsKeepTheirColours();
    void keyFacesAreDrawnLight();

private:
    void applyPalette(const QString& palette);

    QTemporaryDir programFolder_;
    QPalette original_;
    // Works from a timer, so it closes modal windows only while events are being processed.
    ModalWatch watch_;
};

void TestContrast::initTestCase() {
    QVERIFY(programFolder_.isValid());
    // Comes before any test opens a window, so that all of them run against the scratch folder.
    platform::SetProgramDirectoryForTesting(programFolder_.path());
    original_ = QApplication::palette();
}

void TestContrast::init() {
    // cleanup only looks at the record without clearing it, so after a failure it would otherwise
    // count against the next test too.
    watch_.take();
}

void TestContrast::cleanup() {
    // Restored before the check, because a failing QVERIFY2 returns at once and would leave the
    // dark palette to the tests that follow.
    QApplication::setPalette(original_);
    QVERIFY2(watch_.empty(), qPrintable(watch_.describe()));
}

// Any other name, such as the empty one of the default rows, leaves the desktop's palette in
// place.
void TestContrast::applyPalette(const QString& palette) {
    if (palette == QLatin1String("dark")) QApplication::setPalette(DarkPalette());
    if (palette == QLatin1String("dark blue")) QApplication::setPalette(DarkBluePalette());
}

// Ratios published with the guideline, so the formula above is not only checked against itself.
void TestContrast::contrastFormula_data() {
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same") << QColor(119, 119, 119) << QColor(119, 119, 119) << 1.0;
    QTest::newRow("#777 on white") << QColor(119, 119, 119) << QColor(Qt::white) << 4.48;
    // Red has luminance 0.2126, so the ratio is 1.05 / 0.2626, about 3.998, within the 0.01
    // allowed. Blue has 0.0722, which gives 1.05 / 0.1222, about 8.59.
    QTest::newRow("red on white") << QColor(255, 0, 0) << QColor(Qt::white) << 4.0;
    QTest::newRow("blue on white") << QColor(0, 0, 255) << QColor(Qt::white) << 8.59;
}

void TestContrast::contrastFormula() {
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(std::fabs(Contrast(a, b) - ratio) < 0.01, qPrintable(QString::number(Contrast(a, b))));
}

// `changedWhileOpen` tells whether the palette is set before the windows are built or once they
// exist; `compact` selects the main window's small layout.
void TestContrast::everyTextIsReadable_data() {
    QTest::addColumn<QString>("palette");
    QTest::addColumn<bool>("changedWhileOpen");
    QTest::addColumn<bool>("compact");
    QTest::newRow("default") << QString() << false << false;
    QTest::newRow("dark") << QStringLiteral("dark") << false << false;
    QTest::newRow("dark, compact") << QStringLiteral("dark") << false << true;
    QTest::newRow("dark blue") << QStringLiteral("dark blue") << false << false;
    QTest::newRow("dark set while open") << QStringLiteral("dark") << true << false;
}

void TestContrast::everyTextIsReadable() {
    QFETCH(QString, palette);
    QFETCH(bool, changedWhileOpen);
    QFETCH(bool, compact);
    if (!changedWhileOpen) applyPalette(palette);
    ShownWindow shown;
    QVERIFY(shown.open());
    shown.window->Check1->setValue(compact ? 1 : 0);
    frmSetting* setting = SettingForm();
    frmSplash splash(shown.window.get());
    // Has to come after all three windows are built, since this row tests that open windows follow
    // a change of palette.
    if (changedWhileOpen) applyPalette(palette);

    QList<Pair> pairs;
    Collect(shown.window.get(), pairs);
    Collect(setting, pairs);
    // Fails when fewer than 39 texts were collected; a short list would let the test pass without
    // having looked at much.
    QVERIFY(pairs.size() >= 20 + 5 + 4 + 10);

    // The about window's labels stand on its picture: each against the pixels behind it.
    const QImage background(QStringLiteral(":/resources/about_background.png"));
    QVERIFY(!background.isNull());
    for (QLabel* label : {splash.Label1, splash.Label2, splash.Label3, splash.Label4}) {
        const QColor text = label->palette().color(QPalette::WindowText);
        // The label's position is used directly as picture coordinates, cut to the picture so that
        // pixelColor is never asked for a point outside it.
        const QRect area = label->geometry() & background.rect();
        QVERIFY(!area.isEmpty());
        // Starts at the highest possible ratio, so any pixel with less contrast takes its place.
        double worst = 21.0;
        QColor worstPixel;
        // QRect's bottom() and right() are the last row and column inside it, hence <= in both
        // loops.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = background.pixelColor(x, y);
                if (Contrast(text, pixel) < worst) {
                    worst = Contrast(text, pixel);
                    worstPixel = pixel;
                }
            }
        }
        // Only the least favourable pixel is judged; if the text is readable there, it is readable
        // over the rest of its area.
        pairs.append({QStringLiteral("frmSplash.") + label->objectName(), text, worstPixel,
                      Required(label)});
    }
    // Deleted ahead of the verdict, because a failing QVERIFY2 returns and would leave the dialog
    // behind for the next row.
    delete setting;

    const QString failures = Failures(pairs);
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
}

// Both rows expect the same colours: the captions must not follow the desktop's palette.
void TestContrast::keyCaptionsKeepTheirColours_data() {
    QTest::addColumn<QString>("palette");
    QTest::newRow("default") << QString();
    QTest::newRow("dark") << QStringLiteral("dark");
}

void TestContrast::keyCaptionsKeepTheirColours() {
    QFETCH(QString, palette);
    applyPalette(palette);
    ShownWindow shown;
    QVERIFY(shown.open());
    const QColor blue(0, 0, 255), red(255, 0, 0), green(0, 128, 0);
    for (int index = 0; index < 20; ++index) {
        // Keys 11 to 14 are + - * / and red, 17 to 19 are green, = among them as 19, and the rest
        // are blue: the digits, 10, and the parentheses at 15 and 16.
        const QColor expected = index >= 11 && index <= 14 ? red : index >= 17 ? green : blue;
        QCOMPARE(Key(*shown.window, index)->palette().color(QPalette::ButtonText), expected);
    }
    // The boxes' and labels' text stays black on the light scheme.
    QCOMPARE(Box(*shown.window, "Txtshow1(1)")->palette().color(QPalette::Text), QColor(Qt::black));
    // Holds in the dark row as well, where a label that followed the desktop would be light grey.
    QCOMPARE(shown.window->Label1->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// The palette is what the style paints with: a key rendered under a dark desktop palette shows
// a light face around its caption.
void TestContrast::keyFacesAreDrawnLight() {
    QApplication::setPalette(DarkPalette());
    ShownWindow shown;
    QVERIFY(shown.open());
    // The digit 8, whose caption is blue; that is why blue is the colour compared with the face
    // below.
    platform::KeyButton* key = Key(*shown.window, 8);
    const QImage image = key->grab().toImage();
    // Halfway across and in the sixth pixel row from the bottom, meant to hit the face below the
    // caption and inside the border.
    const QColor face = image.pixelColor(image.width() / 2, image.height() - 6);
    // The dark palette's own button grey, 53, has a luminance of about 0.04, so a face that
    // followed it would fail clearly. At 0.6, blue on the face reaches 0.65 / 0.1222, about 5.3,
    // which is above the 4.5 asked for next.
    QVERIFY2(Luminance(face) > 0.6, qPrintable(face.name()));
    QVERIFY2(Contrast(QColor(0, 0, 255), face) >= 4.5, qPrintable(face.name()));
}

// Creates the QApplication before the test object, which the class relies on: its ModalWatch
// member starts a timer as soon as it is constructed.
QTEST_MAIN(TestContrast)
#include "contrast_test.moc"
