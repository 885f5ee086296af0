// A library whose export throws a C++ exception: the exception must not leave the key handler
// (it would end the program through the event loop, the expression lost). Each "=" shows the
// error box, keeps the expression, and the next "=" calls the library again.
#include <QtTest>

#include "hostile_window.h"

class TestHostileThrowingCall : public QObject {
    Q_OBJECT

private slots:
    void exceptionFromTheCall();

private:
    hostile::ModalRecorder modals_;
};

void TestHostileThrowingCall::exceptionFromTheCall() {
    hostile::LibraryWindow shown;
    QVERIFY(shown.open());
    QVERIFY(shown.install(QStringLiteral(THROWING_CALL_LIBRARY_FILE)));
    for (int attempt = 0; attempt < 2; ++attempt) {
        QCOMPARE(shown.evaluate(QStringLiteral("1+2")), QString());
        const QList<hostile::BoxSeen> boxes = modals_.take();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("ERROR"));
        QCOMPARE(boxes[0].errorNumber, 51);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("libOrrin.so")), qPrintable(boxes[0].text));
        QCOMPARE(shown.window->Text1->text(), QStringLiteral("1+2"));
    }
    // Still bound: the file is not looked at again.
    shown.clear();
    QCOMPARE(shown.evaluate(QStringLiteral("4")), QString());
    QCOMPARE(modals_.take().size(), 1);
}

QTEST_MAIN(TestHostileThrowingCall)
#include "throwing_call_test.moc"
