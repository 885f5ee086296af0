// What a key flash paints: the key and nothing beneath it, and the pixels on screen after any
// flash the same as a full repaint of the window.
#include <QGroupBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QtTest>

#include "calculator_test_support.h"

using namespace calctest;

namespace {

class PaintCounter : public QObject {
public:
    QHash<QObject*, int> counts;
    int total() const {
        int sum = 0;
        for (const int count : counts) sum += count;
        return sum;
    }
    QString others(QObject* except) const {
        QString text;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.key() == except) continue;
            text += QStringLiteral("%1 %2 times; ")
                        .arg(it.key()->objectName().isEmpty()
                                 ? QString::fromLatin1(it.key()->metaObject()->className())
                                 : it.key()->objectName())
                        .arg(it.value());
        }
        return text;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++counts[watched];
        return false;
    }
};

void PaintPending() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The window as the backing store holds it, after only the repaints that updates asked for.
QImage OnScreen(QWidget& window) {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The window painted again from scratch, every widget.
QImage Repainted(QWidget& window) {
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A key as an ordinary push button of the same caption, palette, font and state would look,
// drawn over what its parent shows there.
QImage AsPlainButton(platform::KeyButton& key) {
    QImage image(key.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    key.parentWidget()->render(&painter, QPoint(), QRegion(key.geometry()),
                               QWidget::DrawWindowBackground);
    QPushButton plain(key.text());
    plain.setCheckable(true);
    plain.setChecked(key.isChecked());
    // Every role set, so that none is taken from the application instead of the window.
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            palette.setBrush(g, r, key.palette().brush(g, r));
        }
    }
    plain.setPalette(palette);
    plain.setFont(key.font());
    plain.resize(key.size());
    plain.render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
    painter.end();
    return image;
}

}  // namespace

class TestKeyPaint : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { shown_.reset(); }

    void flashPaintsOnlyTheKey_data();
    void flashPaintsOnlyTheKey();
    void typedPointFlashPaintsOnlyItsKey();
    void screenMatchesFullRepaint_data();
    void screenMatchesFullRepaint();

private:
    frmMain& w() { return *shown_->window; }
    std::unique_ptr<ShownWindow> shown_;
};

void TestKeyPaint::init() {
    shown_ = std::make_unique<ShownWindow>();
    QVERIFY(shown_->open());
    QTest::qWait(50);
    PaintPending();
}

void TestKeyPaint::flashPaintsOnlyTheKey_data() {
    QTest::addColumn<int>("key");
    for (int key = 0; key < 20; ++key) QTest::addRow("cmdkey(%d)", key) << key;
}

void TestKeyPaint::flashPaintsOnlyTheKey() {
    QFETCH(int, key);
    // Only the flash: the effects write the boxes, whose own repaints are theirs.
    const QSignalBlocker noEffects(w().cmdkey);
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    w().cmdkey->setValue(static_cast<int16_t>(key), true);
    PaintPending();
    w().cmdkey->setValue(static_cast<int16_t>(key), false);
    PaintPending();
    qApp->removeEventFilter(&counter);

    QVERIFY2(counter.counts.value(Key(w(), key)) >= 2, "the key was not painted pressed and released");
    QVERIFY2(counter.total() == counter.counts.value(Key(w(), key)),
             qPrintable(QStringLiteral("painted beside the key: ") + counter.others(Key(w(), key))));
}

// The real flash, typed: the point key changes no box, so nothing but the key may paint.
void TestKeyPaint::typedPointFlashPaintsOnlyItsKey() {
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    QTest::keyClick(w().windowHandle(), '.');
    PaintPending();
    qApp->removeEventFilter(&counter);
    QVERIFY(counter.counts.value(Key(w(), 10)) >= 2);
    QVERIFY2(counter.total() == counter.counts.value(Key(w(), 10)),
             qPrintable(QStringLiteral("painted beside the key: ") + counter.others(Key(w(), 10))));
}

void TestKeyPaint::screenMatchesFullRepaint_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("flashes") << "none";
    QTest::newRow("after a new palette") << "palette";
    QTest::newRow("after the keypad frame moves") << "frame";
    QTest::newRow("after a key moves") << "key";
    QTest::newRow("after the layout switch and back") << "layout";
}

void TestKeyPaint::screenMatchesFullRepaint() {
    QFETCH(QString, change);
    if (change == QLatin1String("palette")) {
        QPalette palette = w().palette();
        palette.setColor(QPalette::Window, QColor(200, 220, 180));
        w().setPalette(palette);
    } else if (change == QLatin1String("frame")) {
        w().Frame1->move(w().Frame1->pos() + QPoint(7, 3));
    } else if (change == QLatin1String("key")) {
        // Up in the frame's top right corner, clear of the other keys: the key's rounded
        // corners stand over the frame's border, not its plain inside.
        Key(w(), 5)->move(w().Frame1->width() - Key(w(), 5)->width(), -9);
    } else if (change == QLatin1String("layout")) {
        QTest::mouseClick(w().findChild<QWidget*>(QStringLiteral("Check1")), Qt::LeftButton);
        PaintPending();
        QTest::mouseClick(w().findChild<QWidget*>(QStringLiteral("Check1")), Qt::LeftButton);
    }
    PaintPending();
    const QSignalBlocker noEffects(w().cmdkey);
    for (const int index : {5, 0, 19, 10, 17}) {
        platform::KeyButton& key = *Key(w(), index);
        for (const bool pressed : {true, false}) {
            const QString what = QStringLiteral("key %1 %2").arg(index).arg(pressed ? "pressed" : "released");
            w().cmdkey->setValue(static_cast<int16_t>(index), pressed);
            PaintPending();
            const QImage screen = OnScreen(w());
            const QRect keyOnScreen(key.mapTo(&w(), QPoint()), key.size());
            const QRect visible = keyOnScreen.intersected(
                QRect(key.parentWidget()->mapTo(&w(), QPoint()), key.parentWidget()->size()));
            QVERIFY2(screen.copy(visible) ==
                         AsPlainButton(key).copy(visible.translated(-keyOnScreen.topLeft())),
                     qPrintable(what + QStringLiteral(": not as a plain button")));
            QVERIFY2(screen == Repainted(w()), qPrintable(what + QStringLiteral(": not as a full repaint")));
        }
    }
}

QTEST_MAIN(TestKeyPaint)
#include "key_paint_test.moc"
