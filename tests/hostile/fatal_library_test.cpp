// A file at the library's path that the system's loader can only trip over: a copy cut short
// (the loader maps pages past the end of the file) or a library whose export needs a function
// nothing provides (found out only at the call when symbols bind lazily). On Windows both fail
// to load; here too binding must be a reported failure, not the end of the program, and the
// real library must bind afterwards. One scenario per program: the first outcome may be a crash.
#include <QtTest>

#include "hostile_window.h"

class TestHostileFatalLibrary : public QObject {
    Q_OBJECT

private slots:
    void brokenThenRealLibrary();

private:
    hostile::ModalRecorder modals_;
};

void TestHostileFatalLibrary::brokenThenRealLibrary() {
    QFile source(QStringLiteral(BROKEN_LIBRARY_SOURCE));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    // The headers and the first page, as an interrupted copy leaves them: the loadable parts
    // that the headers describe lie past the end.
    if (BROKEN_LIBRARY_BYTES > 0) bytes.truncate(BROKEN_LIBRARY_BYTES);

    hostile::LibraryWindow shown;
    QVERIFY(shown.open());
    QFile target(shown.libraryPath());
    QVERIFY(target.open(QIODevice::WriteOnly));
    QCOMPARE(target.write(bytes), bytes.size());
    target.close();

    QCOMPARE(shown.evaluate(QStringLiteral("1+2")), QString());
    const QList<hostile::BoxSeen> boxes = modals_.take();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("ERROR"));
    QCOMPARE(boxes[0].errorNumber, 48);

    QVERIFY(shown.install(QStringLiteral(ORRIN_LIBRARY_FILE)));
    QCOMPARE(shown.evaluate(QStringLiteral("1+2")), QStringLiteral("3"));
    QVERIFY(modals_.take().isEmpty());
}

QTEST_MAIN(TestHostileFatalLibrary)
#include "fatal_library_test.moc"
