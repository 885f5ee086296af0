// profile_writer PATH KEY COUNT: stores KEY=0 .. COUNT-1 in PATH's [settings], one write at a
// time, as a second instance's settings dialog would. After each write the key must read back
// what was stored. Prints how many writes failed or did not read back; exits 0 only when none.
#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "platform/profile.h"

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: profile_writer PATH KEY COUNT\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString key = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLatin1(argv[3]).toInt();
    const QString section = QStringLiteral("settings");
    int refused = 0;
    int lost = 0;
    for (int i = 0; i < count; ++i) {
        if (!platform::WritePrivateProfileStringA(section, key, QString::number(i), path)) {
            ++refused;
        } else if (platform::GetPrivateProfileIntA(section, key, -1, path) != i) {
            ++lost;
        }
    }
    std::printf("%s: %d refused, %d not read back\n", argv[2], refused, lost);
    return refused == 0 && lost == 0 ? 0 : 1;
}
