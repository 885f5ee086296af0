// What one key flash costs to paint: the real calculator window, each of the twenty keys flashed
// in turn (pressed, painted, released, painted), with every paint event counted by the widget it
// reached and the time of each flash's two paints taken from the key's change to the finished
// repaint. The keys' effects are held back, so only the flash is painted. Runs on any platform plugin; under xcb the time includes putting the pixels on the
// X server.
//
//   key_flash_paint [rounds]      default 200 rounds of twenty flashes
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/key_group.h"
#include "platform/fonts.h"
#include "shell/frm_main_lifecycle.h"
#include "shell/module1.h"
#include "window/frm_main.h"

namespace {

class PaintCounter : public QObject {
public:
    QHash<QObject*, long> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++counts[watched];
        return false;
    }
};

// Each change of a key's state is painted before the clock stops.
void PaintNow() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::InitializeToolkit();
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    const long rounds = args.size() > 1 ? args[1].toLong() : 200;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: key_flash_paint [rounds >= 1]\n");
        return 2;
    }
    QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid()) return 2;
    SettingsPath = QFile::encodeName(settingsFolder.filePath(QStringLiteral("settings.ini")));

    ConnectMainWindowHandlers();
    frmMain window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QTest::qWait(200);  // the first full paints, and whatever the window manager asks for
    PaintNow();

    // Only the flash: the keys' effects on the boxes would add the boxes' own repaints.
    const QSignalBlocker noEffects(window.cmdkey);
    PaintCounter counter;
    application.installEventFilter(&counter);
    std::vector<double> flashMicroseconds;
    flashMicroseconds.reserve(static_cast<size_t>(rounds) * 20);
    QElapsedTimer clock;
    for (long round = 0; round < rounds; ++round) {
        for (int16_t key = 0; key < 20; ++key) {
            clock.start();
            window.cmdkey->setValue(key, true);
            PaintNow();
            window.cmdkey->setValue(key, false);
            PaintNow();
            flashMicroseconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1000.0);
        }
    }
    application.removeEventFilter(&counter);

    const double flashes = static_cast<double>(flashMicroseconds.size());
    std::sort(flashMicroseconds.begin(), flashMicroseconds.end());
    std::printf("platform %s, %.0f flashes\n", qPrintable(QGuiApplication::platformName()), flashes);
    std::printf("per flash: median %.1f us, 10%% %.1f us, 90%% %.1f us\n",
                flashMicroseconds[flashMicroseconds.size() / 2],
                flashMicroseconds[flashMicroseconds.size() / 10],
                flashMicroseconds[flashMicroseconds.size() * 9 / 10]);
    long keyPaints = 0;
    QHash<QString, long> others;
    for (auto it = counter.counts.cbegin(); it != counter.counts.cend(); ++it) {
        if (qobject_cast<platform::KeyButton*>(it.key()) != nullptr) {
            keyPaints += it.value();
        } else {
            others[it.key()->objectName().isEmpty() ? QString::fromLatin1(it.key()->metaObject()->className())
                                                    : it.key()->objectName()] += it.value();
        }
    }
    std::printf("paint events per flash: keys %.2f", static_cast<double>(keyPaints) / flashes);
    for (auto it = others.cbegin(); it != others.cend(); ++it) {
        std::printf(", %s %.2f", qPrintable(it.key()), static_cast<double>(it.value()) / flashes);
    }
    std::printf("\n");
    return 0;
}
