// A library whose static initialiser throws: "=" shows the error box, and the real library put
// in place afterwards binds. The exception leaves the system loader through frames that never
// release its lock, so the lock stays held by this thread: from any other thread every later
// dlopen, dlsym or dladdr waits for ever. Not repaired here (it would take loading the file in
// another process first); kept as a known failure, so that a repair shows.
#include <QtTest>

#include <atomic>
#include <dlfcn.h>
#include <memory>
#include <thread>

#include "hostile_window.h"

class TestHostileThrowingInitialiser : public QObject {
    Q_OBJECT

private slots:
    void initialiserThrows();

private:
    hostile::ModalRecorder modals_;
};

void TestHostileThrowingInitialiser::initialiserThrows() {
    hostile::LibraryWindow shown;
    QVERIFY(shown.open());
    QVERIFY(shown.install(QStringLiteral(THROWING_CONSTRUCTOR_LIBRARY_FILE)));
    QCOMPARE(shown.evaluate(QStringLiteral("1+2")), QString());
    const QList<hostile::BoxSeen> boxes = modals_.take();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].errorNumber, 48);

    // Shared, so that a thread still waiting when the test ends touches nothing freed.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([done] {
        if (void* const library = ::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD)) ::dlclose(library);
        done->store(true);
    }).detach();
    for (int waited = 0; waited < 5000 && !done->load(); waited += 10) QTest::qWait(10);
    const bool loaderFree = done->load();

    QVERIFY(shown.install(QStringLiteral(ORRIN_LIBRARY_FILE)));
    QCOMPARE(shown.evaluate(QStringLiteral("1+2")), QStringLiteral("3"));
    QVERIFY(modals_.take().isEmpty());

    QEXPECT_FAIL("", "the loader's lock stays held after an initialiser threw", Continue);
    QVERIFY2(loaderFree, "another thread's dlopen is still waiting after 5 s");
}

QTEST_MAIN(TestHostileThrowingInitialiser)
#include "throwing_initialiser_test.moc"
