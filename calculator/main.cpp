#include <QApplication>
#include <QByteArray>
#include <QVersionNumber>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/program_folders.h"
#include "platform/fonts.h"
#include "platform/trusted_path.h"
#include "shell/module1.h"
#include "window/frm_main.h"

namespace {

QtMessageHandler g_toolkitHandler = nullptr;

// A platform that cannot start (a Wayland one named where none runs, no display) is the
// user's setting, not a fault of ours: its message is shown and the program ends with a
// failure, without the abort and core dump the toolkit would leave.
void StartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_toolkitHandler != nullptr) g_toolkitHandler(type, context, text);
    if (type == QtFatalMsg) std::_Exit(EXIT_FAILURE);
}

enum class Request { Run, Help, Version };

// The program takes no arguments; only the two a terminal user expects of every program are
// answered, the first of them that comes. Everything else is ignored.
Request RequestOf(int argc, char* argv[]) {
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0) return Request::Help;
        if (std::strcmp(argv[i], "--version") == 0) return Request::Version;
    }
    return Request::Run;
}

const char* ProgramName(const char* argv0) {
    const char* name = argv0 != nullptr && *argv0 != '\0' ? argv0 : "tessel";
    if (const char* slash = std::strrchr(name, '/'); slash != nullptr && slash[1] != '\0') name = slash + 1;
    return name;
}

void PrintUsage(const char* argv0) {
    const char* const name = ProgramName(argv0);
    std::printf(
        "Usage: %s [--help | --version]\n"
        "Opens the calculator window; it takes no other arguments and ignores any given.\n"
        "\n"
        "  --help     print this help and exit\n"
        "  --version  print the version and exit\n",
        name);
}

void PrintVersion() {
    const QVersionNumber version = platform::ProgramVersion();
    std::printf("Tessel %d.%d.%d\n", version.majorVersion(), version.minorVersion(),
                version.microVersion());
}

// A name for a terminal: control characters (an escape sequence in a file name another user
// chose would drive the terminal) shown as \ooo instead.
QByteArray ForTerminal(const QByteArray& name) {
    QByteArray shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// The exit status of an answer, and on a failed write (output closed, disk full) a word on
// standard error of why, as a terminal user expects of every program.
int Answered(const char* argv0) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return EXIT_SUCCESS;
    const int error = errno;
    std::fprintf(stderr, "%s: write error: %s\n", ProgramName(argv0), std::strerror(error));
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before the toolkit starts: no display, window or instance check is needed.
    switch (RequestOf(argc, argv)) {
        case Request::Help:
            PrintUsage(argc > 0 ? argv[0] : nullptr);
            return Answered(argc > 0 ? argv[0] : nullptr);
        case Request::Version:
            PrintVersion();
            return Answered(argc > 0 ? argv[0] : nullptr);
        case Request::Run:
            break;
    }
    // Only now: an answer to a closed output is a failure, not a success into /dev/null.
    platform::OpenMissingStandardStreams();
    // The toolkit reads a qt.conf in the program's folder, which may point anywhere, and loads
    // plugins from folders there as it starts: one another user can change would run their code
    // as ours. What it would load at the start must be ours, even in a folder of our own; from
    // a folder that is not, what it looks for later is looked for only in the system's folders.
    QByteArray toolkitFolder;
    const bool toolkitFolderTrusted = platform::ToolkitFolderTrusted(&toolkitFolder);
    if (const QByteArray entry = platform::UntrustedToolkitEntry(toolkitFolder); !entry.isEmpty()) {
        std::fprintf(stderr,
                     "%s: not started: %s/%s can be changed by another user, and the toolkit "
                     "would load it\n",
                     ProgramName(argc > 0 ? argv[0] : nullptr),
                     ForTerminal(toolkitFolder).constData(), ForTerminal(entry).constData());
        return EXIT_FAILURE;
    }
    platform::InitializeToolkit();
    // On Qt's native Wayland platform a window cannot keep itself on top, be translucent or
    // place itself; through XWayland it can. A platform the user names wins, and programs we
    // start (the help viewer, the browser) get the environment we were given.
    const bool choosePlatform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (choosePlatform) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    g_toolkitHandler = qInstallMessageHandler(StartupMessage);
    // None of the user's arguments reach the toolkit: its own options (-reverse mirrors the
    // parentheses' captions, -style, -platform...) are not options of this program. Its
    // environment variables still apply.
    static char s_defaultName[] = "tessel";
    static int s_toolkitArgc = 1;
    static char* s_toolkitArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : s_defaultName, nullptr};
    QApplication application(s_toolkitArgc, s_toolkitArgv);
    qInstallMessageHandler(g_toolkitHandler);
    if (!toolkitFolderTrusted) QCoreApplication::removeLibraryPath(QCoreApplication::applicationDirPath());
    platform::RegisterCaptionFont();
    if (choosePlatform) qunsetenv("QT_QPA_PLATFORM");
    // Fixed, not taken from argv[0]: the user's settings folder must not depend on whether the
    // program was started through its link.
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    if (!AppMain()) return 0;
    const int code = QApplication::exec();
    delete MainForm();
    return code;
}
