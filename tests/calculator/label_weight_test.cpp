// The main window's captions read bold at every scale. The face has no bold of its own, so what
// bold adds over regular, painted in the window at the screen's ratio, is held against what it
// adds when the same caption is drawn at ratio 1, where it is known to look right.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "calculator_test_support.h"
#include "platform/fonts.h"

using calctest::ShownWindow;

namespace {

// The darkness of the text's pixels over the face, summed: the bottom-right pixel is the face.
double Ink(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const int face = qGray(grey.pixel(grey.width() - 1, grey.height() - 1));
    double ink = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) ink += std::max(0, face - line[x]);
    }
    return ink;
}

// A plain label with the caption's text, size, palette and face, bold or not.
struct Reference {
    QLabel label;
    Reference(const QLabel& caption, bool bold) : label(caption.text()) {
        QFont font = caption.font();
        font.setBold(bold);
        label.setFont(font);
        label.setPalette(caption.palette());
        label.setFixedSize(caption.size());
        label.setAttribute(Qt::WA_DontShowOnScreen);
        label.show();
    }
    double inkOnScreen() { return Ink(label.grab().toImage()); }
    double inkAtRatioOne() {
        QImage picture(label.size(), QImage::Format_ARGB32);
        picture.setDevicePixelRatio(1);
        label.render(&picture);
        return Ink(picture);
    }
};

}  // namespace

class TestLabelWeight : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        shown_ = std::make_unique<ShownWindow>();
        QVERIFY(shown_->open());
    }
    void cleanupTestCase() { shown_.reset(); }

    // Label3 and Label4 are in the compact panel, out of sight in the full layout; they are
    // made the same way.
    void captionsDrawBold_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Label1") << "Label1";
        QTest::newRow("Label2") << "Label2";
    }
    void captionsDrawBold() {
        QFETCH(QString, name);
        auto* label = shown_->window->findChild<QLabel*>(name);
        QVERIFY(label != nullptr);
        QVERIFY(label->font().bold());
        // As the window paints it among its other controls.
        const QImage window = shown_->window->grab().toImage();
        const qreal ratio = window.devicePixelRatio();
        const QRect place(label->mapTo(shown_->window.get(), QPoint(0, 0)), label->size());
        const QRect pixels((QPointF(place.topLeft()) * ratio).toPoint(),
                           (QSizeF(place.size()) * ratio).toSize());
        const double ink = Ink(window.copy(pixels));

        Reference bold(*label, true);
        Reference regular(*label, false);
        const double gainAtOne = bold.inkAtRatioOne() / regular.inkAtRatioOne() - 1;
        const double gain = ink / regular.inkOnScreen() - 1;
        const QString figures = QStringLiteral("ratio %1: bold adds %2 of the regular ink, %3 at "
                                               "ratio 1")
                                    .arg(ratio)
                                    .arg(gain, 0, 'f', 2)
                                    .arg(gainAtOne, 0, 'f', 2);
        // Without a heavier look at ratio 1 the comparison says nothing.
        QVERIFY2(gainAtOne > 0.5, qPrintable(figures));
        QVERIFY2(gain > 0.85 * gainAtOne, qPrintable(figures));
        // Nor much heavier than at ratio 1: the thickening must not fill the strokes in.
        QVERIFY2(gain < 1.3 * gainAtOne, qPrintable(figures));
    }

private:
    std::unique_ptr<ShownWindow> shown_;
};

int main(int argc, char** argv) {
    platform::InitializeToolkit();
    QApplication application(argc, argv);
    platform::RegisterCaptionFont();
    TestLabelWeight test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "label_weight_test.moc"
