// One OK's write of a key into settings files built to be slow to check: as many distinct keys
// as fit in what the reader sees, in a section that ends there or runs on past it. Prints the
// milliseconds per write, the median of a few; the settings dialog waits that long.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/profile.h"

namespace {

QByteArray ManyKeys(int count, const QByteArray& tail) {
    QByteArray bytes("[settings]\n");
    for (int i = 0; i < count; ++i) bytes += 'k' + QByteArray::number(i) + "=1\n";
    return bytes + tail;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    struct Case {
        const char* name;
        QByteArray contents;
    };
    const std::vector<Case> cases{
        {"7000 keys, all in sight", ManyKeys(7000, {})},
        {"12000 keys, section past the bound", ManyKeys(12000, {})},
        {"12000 keys, then 70 KB of comment", ManyKeys(12000, ';' + QByteArray(70000, 'c') + '\n')},
    };
    for (const Case& c : cases) {
        std::vector<double> ms;
        bool stored = false;
        for (int run = 0; run < 5; ++run) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(c.contents) != c.contents.size()) {
                return 1;
            }
            file.close();
            const auto start = std::chrono::steady_clock::now();
            stored = platform::WritePrivateProfileStringA(
                QStringLiteral("settings"), QStringLiteral("transparent"), QStringLiteral("1"),
                QFile::encodeName(path));
            ms.push_back(std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - start)
                             .count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-40s %8.1f ms  (%s)\n", c.name, ms[ms.size() / 2],
                    stored ? "stored" : "refused");
    }
    return 0;
}
