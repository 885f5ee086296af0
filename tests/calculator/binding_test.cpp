// Binding the evaluation library at "=": each way it can fail, and the file appearing later in
// the same run. Once a binding succeeds it lasts for the process, so the failures come first.
#include <QFile>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <QtTest>

#include "calculator_test_support.h"
#include "platform/program_folders.h"

using namespace calctest;

class TestBinding : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bindingFailures_data();
    void bindingFailures();
    void libraryThatNeverAnswersARead();
    void missingThenPresentWithoutRestart();

private:
    frmMain& w() { return *shown_->window; }
    // Presses "=" and expects the error box for `number` naming `path`.
    void expectBindingError(int number, const QString& path);

    ModalWatch watch_;
    std::unique_ptr<ShownWindow> shown_;
};

void TestBinding::init() {
    watch_.take();
    shown_ = std::make_unique<ShownWindow>();
    QVERIFY(shown_->open());
}

void TestBinding::cleanup() {
    shown_.reset();
    QVERIFY2(watch_.empty(), qPrintable(QStringLiteral("unexpected modal window: ") + watch_.describe()));
}

void TestBinding::expectBindingError(int number, const QString& path) {
    Box(w(), "Txtshow1(1)")->setText(QStringLiteral("shown before"));
    PressKey(w(), 19);

    const QList<ModalSeen> seen = watch_.take();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].objectName, QStringLiteral("MessageBox"));
    QCOMPARE(seen[0].title, QStringLiteral("ERROR"));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    const QString prefix = QStringLiteral("错误代号：%1\r\n除数不能为0 或者 ").arg(number);
    QVERIFY2(seen[0].text.startsWith(prefix), qPrintable(seen[0].text));
    QVERIFY2(seen[0].text.mid(prefix.size()).contains(path), qPrintable(seen[0].text));

    QCOMPARE(BoxText(w(), "Txtshow1(1)"), QString());
    QCOMPARE(BoxText(w(), "txtshow2(1)"), QString());
    QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("1+2"));
    QCOMPARE(BoxText(w(), "Txtshow1(0)"), QStringLiteral("2"));
}

void TestBinding::bindingFailures_data() {
    QTest::addColumn<QByteArray>("content");  // of libOrrin.so; empty: no file
    QTest::addColumn<int>("number");

    QFile helper(QStringLiteral(NO_EXPORT_LIBRARY_FILE));
    QVERIFY(helper.open(QIODevice::ReadOnly));

    QTest::newRow("file missing") << QByteArray() << 53;
    QTest::newRow("garbage bytes") << QByteArray("not a shared library\n") << 48;
    QTest::newRow("no export named Orrin") << helper.readAll() << 453;
}

void TestBinding::bindingFailures() {
    QFETCH(QByteArray, content);
    QFETCH(int, number);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(kLibraryFileName);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    platform::SetProgramDirectoryForTesting(folder.path());

    PressKeys(w(), QStringLiteral("1+2"));
    expectBindingError(number, path);
    if (QTest::currentTestFailed()) return;
    // A failed binding is not remembered: the next "=" tries again.
    expectBindingError(number, path);
    if (QTest::currentTestFailed() || content.isEmpty()) return;

    // Nor does it leave the file loaded: the loader, asked for that file, has no object of it.
    void* const held = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (held != nullptr) ::dlclose(held);
    QVERIFY2(held == nullptr, "the refused library is still loaded");
}

void TestBinding::missingThenPresentWithoutRestart() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    platform::SetProgramDirectoryForTesting(folder.path());

    PressKeys(w(), QStringLiteral("1+2"));
    expectBindingError(53, folder.filePath(kLibraryFileName));
    if (QTest::currentTestFailed()) return;

    QVERIFY(InstallLibrary(folder.path()));
    PressKey(w(), 19);
    QCOMPARE(BoxText(w(), "Txtshow1(1)"), QStringLiteral("3"));

    // Bound for the rest of the run: the file is no longer needed.
    QVERIFY(QFile::remove(folder.filePath(kLibraryFileName)));
    PressKeys(w(), QStringLiteral("*3="));
    QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("1+2*3"));
    QCOMPARE(BoxText(w(), "Txtshow1(1)"), QStringLiteral("7"));
}

// A link to a file that looks regular but never answers a read: "=" must report it, not freeze.
void TestBinding::libraryThatNeverAnswersARead() {
    const char* const source = "/proc/kmsg";
    const int probe = ::open(source, O_RDONLY | O_NONBLOCK);
    char byte = 0;
    const bool waits = probe >= 0 && ::read(probe, &byte, 1) < 0 && errno == EAGAIN;
    if (probe >= 0) ::close(probe);
    if (!waits) QSKIP("no readable file here that waits on read (/proc/kmsg needs root)");

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(kLibraryFileName);
    QVERIFY(QFile::link(QString::fromLatin1(source), path));
    platform::SetProgramDirectoryForTesting(folder.path());
    PressKeys(w(), QStringLiteral("1+2"));
    expectBindingError(48, path);
}

QTEST_MAIN(TestBinding)
#include "binding_test.moc"
