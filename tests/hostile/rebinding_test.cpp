// Broken files at the library's path, one after another in one run: each "=" reports the
// binding failure in the error box and changes nothing else, and once the real library is put
// in place the next "=" binds it and evaluates.
#include <QtTest>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hostile_window.h"

namespace {

enum class Kind { Bytes, Directory, Link, Fifo };

QByteArray LibraryBytes(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The real library with one byte of its ELF header changed.
QByteArray Patched(qsizetype offset, char value) {
    QByteArray bytes = LibraryBytes(ORRIN_LIBRARY_FILE);
    if (bytes.size() > offset) bytes[offset] = value;
    return bytes;
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class TestHostileRebinding : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void brokenLibrary_data();
    void brokenLibrary();
    void manyAttemptsOnALibraryNeverUnloaded();
    void realLibraryAfterwards();

private:
    hostile::ModalRecorder modals_;
    hostile::LibraryWindow shown_;
};

void TestHostileRebinding::initTestCase() { QVERIFY(shown_.open()); }

void TestHostileRebinding::cleanupTestCase() { shown_.window.reset(); }

void TestHostileRebinding::brokenLibrary_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("content");  // bytes, or a link's target
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("reason");  // a part of the box's text that says why

    const QByteArray real = LibraryBytes(ORRIN_LIBRARY_FILE);
    QVERIFY(real.size() > 4096);
    const QString notALibrary = QStringLiteral("不是本机的共享库");
    QTest::newRow("empty file") << Kind::Bytes << QByteArray() << 48 << notALibrary;
    QTest::newRow("ELF header only") << Kind::Bytes << real.left(64) << 48
                                     << QStringLiteral("文件不完整");
    QTest::newRow("another machine") << Kind::Bytes << Patched(18, 0x28) << 48 << notALibrary;
    QTest::newRow("another byte order") << Kind::Bytes << Patched(5, ELFDATA2MSB) << 48 << notALibrary;
    QTest::newRow("32-bit class") << Kind::Bytes << Patched(4, 1) << 48 << notALibrary;
    // The loader's own words, for what only it can find out.
    QTest::newRow("export needing a function no library has")
        << Kind::Bytes << LibraryBytes(UNRESOLVED_LIBRARY_FILE) << 48
        << QStringLiteral("TesselHostileMissingFunction");
    QTest::newRow("shared library without the export")
        << Kind::Bytes << LibraryBytes(OTHER_EXPORT_LIBRARY_FILE) << 453 << QString();
    QTest::newRow("export that is data") << Kind::Bytes << LibraryBytes(DATA_EXPORT_LIBRARY_FILE) << 453 << QString();
    QTest::newRow("export that is read-only data")
        << Kind::Bytes << LibraryBytes(READONLY_EXPORT_LIBRARY_FILE) << 453 << QString();
    // These stay loaded: the real file put at the same path later must still be bound.
    QTest::newRow("without the export, never unloaded")
        << Kind::Bytes << LibraryBytes(NODELETE_LIBRARY_FILE) << 453 << QString();
    QTest::newRow("without the export, holding a unique symbol")
        << Kind::Bytes << LibraryBytes(UNIQUE_SYMBOL_LIBRARY_FILE) << 453 << QString();
    // The loader keeps a library whose initialiser threw, half set up, and would hand it back
    // at the next attempt: its export answers 42.
    QTest::newRow("initialiser that throws")
        << Kind::Bytes << LibraryBytes(THROWING_CONSTRUCTOR_LIBRARY_FILE) << 48
        << QStringLiteral("库的初始化引发了异常");
    QTest::newRow("a folder") << Kind::Directory << QByteArray() << 53 << QString();
    QTest::newRow("link to a missing file") << Kind::Link << QByteArray("missing.so") << 53 << QString();
    QTest::newRow("link to itself") << Kind::Link << QByteArray("libOrrin.so") << 53 << QString();
    QTest::newRow("link to /dev/zero") << Kind::Link << QByteArray("/dev/zero") << 53 << QString();
    QTest::newRow("named pipe") << Kind::Fifo << QByteArray() << 53 << QString();
}

void TestHostileRebinding::brokenLibrary() {
    QFETCH(Kind, kind);
    QFETCH(QByteArray, content);
    QFETCH(int, number);
    QFETCH(QString, reason);

    shown_.clear();
    const QByteArray path = QFile::encodeName(shown_.libraryPath());
    switch (kind) {
        case Kind::Bytes: {
            QFile file(shown_.libraryPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
            break;
        }
        case Kind::Directory:
            QVERIFY(QDir().mkdir(shown_.libraryPath()));
            break;
        case Kind::Link:
            QCOMPARE(::symlink(content.constData(), path.constData()), 0);
            break;
        case Kind::Fifo:
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
            break;
    }

    for (int attempt = 0; attempt < 2; ++attempt) {
        QCOMPARE(shown_.evaluate(QStringLiteral("1+2")), QString());
        const QList<hostile::BoxSeen> boxes = modals_.take();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("ERROR"));
        QCOMPARE(boxes[0].errorNumber, number);
        if (attempt == 0) QVERIFY2(boxes[0].text.contains(reason), qPrintable(boxes[0].text));
        QCOMPARE(shown_.window->Text1->text(), QStringLiteral("1+2"));
    }
}

// "=" held down, or pressed again and again, on a wrong library that stays loaded: every press
// is the same failure, and the real library put in place afterwards is bound.
void TestHostileRebinding::manyAttemptsOnALibraryNeverUnloaded() {
    QVERIFY(shown_.install(QStringLiteral(NODELETE_LIBRARY_FILE)));
    QList<int> numbers;
    for (int attempt = 0; attempt < 1100; ++attempt) {
        shown_.evaluate(QStringLiteral("1+2"));
        for (const hostile::BoxSeen& box : modals_.take()) {
            if (!numbers.contains(box.errorNumber)) numbers << box.errorNumber;
        }
    }
    QCOMPARE(numbers, QList<int>{453});
}

void TestHostileRebinding::realLibraryAfterwards() {
    QVERIFY(shown_.install(QStringLiteral(ORRIN_LIBRARY_FILE)));
    QCOMPARE(shown_.evaluate(QStringLiteral("1+2")), QStringLiteral("3"));
    QCOMPARE(shown_.evaluate(QStringLiteral("7/0")), QStringLiteral("除数不能为零，请检查。"));
    QVERIFY(modals_.take().isEmpty());
}

QTEST_MAIN(TestHostileRebinding)
#include "rebinding_test.moc"
