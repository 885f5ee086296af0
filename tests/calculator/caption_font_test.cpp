// The embedded caption font: it holds every character the windows can show, every caption is
// drawn with it, and the system's large CJK font file is never opened for them. A character
// the font lacks still reaches a system font.
#include <QAbstractButton>
#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRawFont>
#include <QRegularExpression>
#include <QResource>
#include <QTextLayout>
#include <QToolTip>
#include <QtTest>

#include "calculator_test_support.h"
#include "platform/fonts.h"
#include "shell/frm_setting.h"
#include "shell/frm_splash.h"
#include "window/texts.h"

using namespace calctest;

namespace {

// Filled once by main, before the tests start; empty means registration failed, which initTestCase
// turns into a failure of the whole run. Tests compare it in lower case.
QString g_family;  // as registered before the tests ran

// The font's raw bytes, for building a QRawFont without going through the font database and its
// fallbacks. A resource that can't be opened yields an empty array.
QByteArray FontData() {
    QFile file(QString::fromLatin1(platform::kCaptionFontResource));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of every string literal in the program's sources that holds a non-ASCII character,
// written out or as a \u escape.
QStringList SourceLiterals() {
    // A backslash takes the next character with it, so an escaped quote doesn't end the literal:
    // "a\"b" is captured whole. A bare newline can't match, so a stray quote never pairs with one
    // on a later line.
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    static const QRegularExpression escape(QStringLiteral("\\\\u([0-9a-fA-F]{4})"));
    QStringList found;
    QDirIterator files(QStringLiteral(CALCULATOR_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : literal.globalMatch(source)) {
            QString text = match.captured(1);
            for (const QRegularExpressionMatch& u : escape.globalMatch(match.captured(1))) {
                text += QChar(u.captured(1).toUShort(nullptr, 16));
            }
            const bool wide = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x7E; });
            // The second condition keeps a literal whose escapes all decode to ASCII, which the
            // test for characters above 0x7E would drop.
            if (wide || text.contains(QLatin1String("\\u"))) found << text;
        }
    }
    return found;
}

// Every caption, title, tool tip and box text of a window and of its menus.
QStringList Captions(QWidget* window) {
    // findChildren doesn't return the window itself, so its own title and tool tip start the list.
    QStringList found{window->windowTitle(), window->toolTip()};
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        found << widget->windowTitle() << widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget)) found << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) found << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget)) found << group->title();
        if (auto* box = qobject_cast<QLineEdit*>(widget)) found << box->text();
        if (auto* menu = qobject_cast<QMenu*>(widget)) found << menu->title();
    }
    // Actions are no widgets, so the loop above can't meet them; menu entries come in here.
    for (QAction* action : window->findChildren<QAction*>()) found << action->text() << action->toolTip();
    return found;
}

// Goes by code points rather than UTF-16 units, so a surrogate pair counts as one character. The
// result names each lacking character once; empty means the font covers everything.
QString Missing(const QRawFont& font, const QStringList& texts) {
    QString missing;
    for (const QString& text : texts) {
        for (const uint code : text.toUcs4()) {
            const auto c = static_cast<char32_t>(code);
            const QString shown = QString::fromUcs4(&c, 1);
            // Control characters, such as the line break in a longer message, have no glyph to
            // look for.
            if (c < 0x20 || font.supportsCharacter(c) || missing.contains(shown)) continue;
            missing += shown;
        }
    }
    return missing;
}

// Linux lists every file mapped into the process here with its path, so a mapped font file shows
// up by name.
bool SystemCjkFontMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("uming.ttc");
}

}  // namespace

// Qt Test runs the slots in the order of declaration, and all of them share the one window that
// initTestCase opens. Mapped files belong to the whole process, so systemCjkFontNeverOpened also
// answers for what the tests before it did.
class TestCaptionFont : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { shown_.reset(); }

    void registeredAndEmbeddedUncompressed();
    void captionsUseIt_data();
    void captionsUseIt();
    void holdsEveryCharacterShown();
    void systemCjkFontNeverOpened();
    // Last: it opens the system font on purpose.
    void missingCharacterFallsBackToSystemFont();

private:
    // Valid only once initTestCase has opened the window; if that fails, Qt Test runs no test
    // function.
    frmMain& w() { return *shown_->window; }
    std::unique_ptr<ShownWindow> shown_;
};

void TestCaptionFont::initTestCase() {
    QVERIFY2(!g_family.isEmpty(), "the caption font was not registered");
    shown_ = std::make_unique<ShownWindow>();
    QVERIFY(shown_->open());
}

void TestCaptionFont::registeredAndEmbeddedUncompressed() {
    const QResource resource(QString::fromLatin1(platform::kCaptionFontResource));
    QVERIFY(resource.isValid());
    // With compression ruled out, the size checked below is the font's full size and not that of a
    // packed copy.
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    QCOMPARE(g_family, QStringLiteral("AR PL UMing Tessel"));
    // The caption font must be the first substitute for the label font's name. value(0) gives an
    // empty string when there are none, so the comparison fails instead of reading past the end.
    QCOMPARE(QFont::substitutes(texts::kLabelFont).value(0).toLower(), g_family.toLower());
    // Small: a few hundred glyphs, not the system file's 20 MB.
    QVERIFY2(resource.size() < 512 * 1024, qPrintable(QString::number(resource.size())));
}

// Each row pairs a widget's object name with a text to lay out in that widget's font.
void TestCaptionFont::captionsUseIt_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("label") << "Label1" << texts::kLabelOperand;
    QTest::newRow("keypad frame") << "Frame1" << texts::kFrameKeypad;
    QTest::newRow("menu") << "menuBar" << texts::kMenuEdit;
}

// The face the text is really drawn in, glyph run by glyph run.
void TestCaptionFont::captionsUseIt() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget* widget = w().findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    // Laying the text out picks fonts as painting does, fallbacks included. Each glyph run has a
    // single font, so a character taken from elsewhere shows up as a run of another family.
    QTextLayout layout(text, widget->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Without a run the loop below would check nothing and pass.
    QVERIFY(!runs.isEmpty());
    for (const QGlyphRun& run : runs) QCOMPARE(run.rawFont().familyName().toLower(), g_family.toLower());
}

void TestCaptionFont::holdsEveryCharacterShown() {
    const QRawFont font(FontData(), 16);
    QVERIFY(font.isValid());
    QStringList texts = SourceLiterals();
    // Guards against a scan that found nothing, for instance in a wrong folder, which would leave
    // little to check.
    QVERIFY2(texts.size() > 40, "the sources' Chinese texts were not found");
    // Texts put together at run time stand in no literal, so the live windows are read as well.
    texts << Captions(&w()) << Captions(SettingForm());
    frmSplash splash(&w());
    texts << Captions(&splash);
    // Printable ASCII from space to tilde, 95 characters, whether or not a source text uses them.
    for (int c = 0x20; c < 0x7F; ++c) texts << QString(QChar(c));
    const QString missing = Missing(font, texts);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the caption font: ") + missing));
}

void TestCaptionFont::systemCjkFontNeverOpened() {
    // Everything drawn at least once: the windows, the menus, the message boxes and tool tips.
    w().grab();
    // grab() renders a widget without showing it, so closed menus are drawn too, and the boxes
    // below never start a modal loop.
    for (QMenu* menu : w().findChildren<QMenu*>()) menu->grab();
    SettingForm()->grab();
    frmSplash splash(&w());
    splash.grab();
    for (const QString& text : {texts::kInstanceQuestion, texts::kDivZero, texts::kErrorNumberPrefix}) {
        QMessageBox box(QMessageBox::Question, texts::kInstanceTitle, text);
        box.grab();
    }
    for (QWidget* widget : w().findChildren<QWidget*>()) {
        if (widget->toolTip().isEmpty()) continue;
        // A real tool tip window needs the mouse to rest on its widget; a label in the tool tip
        // font draws the same text.
        QLabel tip(widget->toolTip());
        tip.setFont(QToolTip::font());
        tip.grab();
    }
    QVERIFY2(!SystemCjkFontMapped(), "uming.ttc was opened for the captions");
}

void TestCaptionFont::missingCharacterFallsBackToSystemFont() {
    const char32_t dragon = 0x9F8D;  // 龍: traditional, shown nowhere, in uming.ttc
    // First proves that the caption font lacks the character; otherwise the checks below could
    // pass without any fallback.
    QVERIFY(!QRawFont(FontData(), 16).supportsCharacter(dragon));
    QFont song(texts::kLabelFont);
    QVERIFY(QFontMetrics(song).inFontUcs4(dragon));
    QVERIFY(QFontMetrics(QApplication::font()).inFontUcs4(dragon));
}

// Written out instead of QTEST_MAIN because the font has to be registered between creating the
// application and running the tests. `test` is declared after `application`, so it is destroyed
// first, while widgets may still be.
int main(int argc, char** argv) {
    platform::InitializeToolkit();
    QApplication application(argc, argv);
    g_family = platform::RegisterCaptionFont();
    TestCaptionFont test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "caption_font_test.moc"
