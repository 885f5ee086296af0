// A library whose export answers with a status the window does not know: the result box stays
// empty, nothing is shown, whatever the library wrote to the result is ignored, and the window
// goes on working.
#include <QtTest>

#include "hostile_window.h"

class TestHostileOddStatus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void unknownStatus_data();
    void unknownStatus();
    void knownStatusAfterwards();

private:
    hostile::ModalRecorder modals_;
    hostile::LibraryWindow shown_;
};

void TestHostileOddStatus::initTestCase() {
    QVERIFY(shown_.open());
    QVERIFY(shown_.install(QStringLiteral(ODD_STATUS_LIBRARY_FILE)));
}

void TestHostileOddStatus::cleanupTestCase() { shown_.window.reset(); }

void TestHostileOddStatus::unknownStatus_data() {
    QTest::addColumn<QString>("expression");  // its leading integer is the status
    for (const char* status : {"3", "99", "-1", "0", "6", "16", "2147483647", "-2147483648"}) {
        QTest::newRow(status) << QString::fromLatin1(status);
    }
}

void TestHostileOddStatus::unknownStatus() {
    QFETCH(QString, expression);
    QCOMPARE(shown_.evaluate(expression), QString());
    QCOMPARE(shown_.window->txtshow2[1]->text(), QString());
    QCOMPARE(shown_.window->Text1->text(), expression);
    const QList<hostile::BoxSeen> boxes = modals_.take();
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0).text));
}

void TestHostileOddStatus::knownStatusAfterwards() {
    QCOMPARE(shown_.evaluate(QStringLiteral("3")), QString());
    QCOMPARE(shown_.evaluate(QStringLiteral("1")), QStringLiteral("42"));
    QCOMPARE(shown_.evaluate(QStringLiteral("2")), QStringLiteral("除数不能为零，请检查。"));
    QCOMPARE(shown_.evaluate(QStringLiteral("99")), QString());
    QVERIFY(modals_.take().isEmpty());
}

QTEST_MAIN(TestHostileOddStatus)
#include "odd_status_test.moc"
