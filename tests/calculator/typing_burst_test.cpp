// Typing faster than the keys flash: every character waiting when a flash starts is handled after
// it, one flash at a time, so a long burst neither loses a key nor deepens the stack.
#include <QKeyEvent>
#include <QSignalSpy>
#include <QtTest>
#include <cstdint>

#include "calculator_test_support.h"
#include "platform/program_folders.h"

using calctest::BoxText;
using calctest::Key;
using calctest::KeyIndexOf;

namespace {

// "a+b-(c+d)-..." of `terms` operands up to 5 digits, and its value in exact integers.
struct Burst {
    QString expression;
    long long value = 0;
};

Burst MakeBurst(int terms) {
    Burst burst;
    std::uint32_t state = 12345;
    for (int i = 0; i < terms; ++i) {
        state = state * 1103515245u + 12345u;
        const long long a = (state >> 8) % 100000;
        const bool minus = i % 3 == 1;
        const QString op = i == 0 ? QString() : QString(minus ? QLatin1Char('-') : QLatin1Char('+'));
        if (i % 5 == 4) {
            // -(a+7) subtracts both
            burst.expression += op + QStringLiteral("(%1+7)").arg(a);
            burst.value += (minus ? -1 : 1) * (a + 7);
        } else {
            burst.expression += op + QString::number(a);
            burst.value += minus ? -a : a;
        }
    }
    return burst;
}

Qt::Key KeyOf(QChar c) { return c == QLatin1Char('=') ? Qt::Key_Equal : Qt::Key(c.unicode()); }

}  // namespace

class TestTypingBurst : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void burstPostedAtOnce_data();
    void burstPostedAtOnce();

private:
    QTemporaryDir programFolder_;
    calctest::ModalWatch watch_;
};

void TestTypingBurst::initTestCase() {
    QVERIFY(programFolder_.isValid());
    QVERIFY(calctest::InstallLibrary(programFolder_.path()));
    platform::SetProgramDirectoryForTesting(programFolder_.path());
}

void TestTypingBurst::cleanup() {
    frmMain::SetFlashTimeForTesting(50);
    QVERIFY2(watch_.empty(), qPrintable(watch_.describe()));
}

void TestTypingBurst::burstPostedAtOnce_data() {
    QTest::addColumn<int>("terms");
    QTest::addColumn<int>("flashMilliseconds");
    QTest::newRow("a few at the real flash time") << 12 << 50;
    QTest::newRow("thousands of characters") << 500 << 0;
    // The long burst proves nothing the one above does not; it is the soak run's (set
    // TESSEL_LONG_BURST=1, bench/soak/README.md).
    if (qEnvironmentVariableIntValue("TESSEL_LONG_BURST") == 1) {
        QTest::newRow("ten thousand characters") << 1700 << 0;
    }
}

void TestTypingBurst::burstPostedAtOnce() {
    QFETCH(int, terms);
    QFETCH(int, flashMilliseconds);
    frmMain::SetFlashTimeForTesting(flashMilliseconds);
    calctest::ShownWindow shown;
    QVERIFY(shown.open());
    frmMain& window = *shown.window;

    const Burst burst = MakeBurst(terms);
    const QString typed = burst.expression + QLatin1Char('=');
    if (terms >= 1700) QVERIFY(typed.size() > 10000);

    // Every press and release of every key, in order.
    QList<QPair<int, bool>> toggles;
    QObject context;
    for (int i = 0; i < 20; ++i) {
        QObject::connect(Key(window, i), &QAbstractButton::toggled, &context,
                         [&toggles, i](bool pressed) { toggles.append({i, pressed}); });
    }
    // How far below this frame the stack reaches while the keys take effect.
    const auto top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t deepest = top;
    QObject::connect(window.Text1, &QLineEdit::textChanged, &context, [&deepest] {
        deepest = qMin(deepest, reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    });

    for (const QChar c : typed) {
        QCoreApplication::postEvent(window.windowHandle(),
                                    new QKeyEvent(QEvent::KeyPress, KeyOf(c), Qt::NoModifier, QString(c)));
    }
    QCoreApplication::processEvents();

    QCOMPARE(BoxText(window, "Text1"), burst.expression);
    QCOMPARE(BoxText(window, "Txtshow1(1)"), QString::number(burst.value));
    QList<QPair<int, bool>> expected;
    for (const QChar c : typed) expected << qMakePair(int(KeyIndexOf(c)), true) << qMakePair(int(KeyIndexOf(c)), false);
    QCOMPARE(toggles.size(), expected.size());
    QCOMPARE(toggles, expected);
    // One flash's worth of frames; typing nested in flashes needs a few hundred bytes a key.
    const std::uintptr_t depth = top - deepest;
    QVERIFY2(depth < 128 * 1024, qPrintable(QStringLiteral("stack depth %1 bytes").arg(depth)));
}

int main(int argc, char* argv[]) {
    // GLib's loop never lets a posted event run inside another one; Qt's own loop does, the
    // way input from the display server reaches a flash's nested loop.
    qputenv("QT_NO_GLIB", "1");
    QApplication application(argc, argv);
    TestTypingBurst test;
    return QTest::qExec(&test, argc, argv);
}
#include "typing_burst_test.moc"
