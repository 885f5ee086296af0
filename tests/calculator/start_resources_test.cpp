// What the main window reads at every start: the resources stored as they are (unpacking one
// would page in the decompressor for a few kilobytes saved), and the toggle's icon read from
// its deepest images alone, the same icon as Qt's reading of the whole file.
#include <QIcon>
#include <QResource>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/icon_file.h"

namespace {

const QString kToggleIcon = QStringLiteral(":/resources/compact_toggle.ico");

QImage Drawn(const QIcon& icon, int side, QIcon::Mode mode) {
    return icon.pixmap(QSize(side, side), 1.0, mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class TestStartResources : public QObject {
    Q_OBJECT

   private slots:
    void storedUncompressed_data();
    void storedUncompressed();
    void toggleIconReadsEverySize();
    void iconFromIcoDrawsAsQtReadsIt_data();
    void iconFromIcoDrawsAsQtReadsIt();
    void iconFromIcoOfABadFileIsQtsToo_data();
    void iconFromIcoOfABadFileIsQtsToo();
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
    const QIcon icon = platform::IconFromIco(kToggleIcon);
    const QList<QSize> sizes = icon.availableSizes();
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)}) {
        QVERIFY2(sizes.contains(size), qPrintable(QStringLiteral("%1 px").arg(size.width())));
    }
    // The hand-drawn 16 px image, not a scaled larger one.
    QCOMPARE(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
}

// Qt's own reading of the whole file is the oracle: every size, drawn in every mode, the same
// pixels, the sizes between and beyond the file's scaled alike.
void TestStartResources::iconFromIcoDrawsAsQtReadsIt_data() {
    QTest::addColumn<int>("side");
    for (const int side : {16, 32, 48, 12, 20, 24, 40, 64, 96})
        QTest::addRow("%d px", side) << side;
}

void TestStartResources::iconFromIcoDrawsAsQtReadsIt() {
    QFETCH(int, side);
    const QIcon qt(kToggleIcon);
    const QIcon ours = platform::IconFromIco(kToggleIcon);
    QCOMPARE(ours.availableSizes(), qt.availableSizes());
    for (const QIcon::Mode mode :
         {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        const QImage expected = Drawn(qt, side, mode);
        QVERIFY(!expected.isNull());
        QVERIFY2(Drawn(ours, side, mode) == expected,
                 qPrintable(QStringLiteral("mode %1").arg(mode)));
    }
}

void TestStartResources::iconFromIcoOfABadFileIsQtsToo_data() {
    QTest::addColumn<QByteArray>("content");
    QFile ico(kToggleIcon);
    QVERIFY(ico.open(QIODevice::ReadOnly));
    const QByteArray whole = ico.readAll();
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not an icon") << QByteArray("GIF89a, not an icon at all");
    QTest::newRow("directory cut short") << whole.left(6 + 16 * 3);
    QTest::newRow("images cut short") << whole.left(whole.size() / 2);
    QByteArray noImages = whole.left(6);
    noImages[4] = 0;
    QTest::newRow("no images") << noImages;
    QByteArray depthUntold = whole;
    for (int i = 0; i < 7; ++i) depthUntold[6 + 16 * i + 6] = 0;
    QTest::newRow("depths untold") << depthUntold;
}

void TestStartResources::iconFromIcoOfABadFileIsQtsToo() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("icon.ico"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QIcon qt(path);
    const QIcon ours = platform::IconFromIco(path);
    QCOMPARE(ours.availableSizes(), qt.availableSizes());
    for (const QSize size : qt.availableSizes()) {
        QVERIFY(Drawn(ours, size.width(), QIcon::Normal) == Drawn(qt, size.width(), QIcon::Normal));
    }
}

QTEST_MAIN(TestStartResources)
#include "start_resources_test.moc"
