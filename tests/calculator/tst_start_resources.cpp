// The resources the main window reads at every start are stored as they are: unpacking one
// would page in the decompressor for a few kilobytes saved.
#include <QIcon>
#include <QResource>
#include <QtTest>

class TestStartResources : public QObject {
    Q_OBJECT

private slots:
    void storedUncompressed_data();
    void storedUncompressed();
    void toggleIconReadsEverySize();
};

void TestStartResources::storedUncompressed_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("toggle icon") << ":/resources/compact_toggle.ico";
    QTest::newRow("caption font") << ":/resources/caption_font.ttf";
}

void TestStartResources::storedUncompressed() {
    QFETCH(QString, path);
    const QResource resource(path);
    QVERIFY2(resource.isValid(), qPrintable(path));
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
}

void TestStartResources::toggleIconReadsEverySize() {
    const QIcon icon(QStringLiteral(":/resources/compact_toggle.ico"));
    const QList<QSize> sizes = icon.availableSizes();
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)}) {
        QVERIFY2(sizes.contains(size), qPrintable(QStringLiteral("%1 px").arg(size.width())));
    }
    // The hand-drawn 16 px image, not a scaled larger one.
    QCOMPARE(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
}

QTEST_MAIN(TestStartResources)
#include "tst_start_resources.moc"
