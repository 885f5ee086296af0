// Hostile settings files read by the main window's load handler in this process, then the
// settings dialog's OK over each: the values taken, the window's alpha and layout, and what
// the file looks like afterwards.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "hostile_settings.h"
#include "platform/dialog_controls.h"
#include "platform/window_style.h"
#include "shell/frm_main_lifecycle.h"
#include "shell/frm_setting.h"
#include "shell/module1.h"
#include "window/frm_main.h"

using hostile::HostileFile;
using hostile::Settings;
using hostile::Setup;

// Lets a table row travel through QVariant, which the test's data column and QFETCH need.
Q_DECLARE_METATYPE(HostileFile)

namespace {

// The order must match the fields of Settings: on, level, small.
Settings InForce() { return {TransparentOn, TransparentDeep, SmallFormOn}; }

QString Describe(const Settings& s) {
    return QStringLiteral("on %1 level %2 small %3").arg(s.on).arg(s.level).arg(s.small);
}

// A reader stuck on a pipe would hang the suite: after a while this opens the pipe's writing
// end, which lets a blocked reader see the end of the file, and remembers that it had to.
class PipeRescue {
public:
    // The thread starts in the body, once every member it uses exists. An empty path, passed for
    // rows without a pipe, makes each open fail, so the thread only waits for stop().
    explicit PipeRescue(QString path) : path_(std::move(path)) {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!done_) {
                // True means stop() was called. Each three seconds without that leads to one more
                // try at the pipe.
                if (cv_.wait_for(lock, std::chrono::seconds(3), [this] { return done_; })) break;
                // With O_NONBLOCK, opening a pipe for writing fails at once when nobody has it
                // open for reading. So the call cannot hang while the mutex is held, and success
                // proves that a reader was there.
                const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    rescued_ = true;
                    ::close(fd);
                }
            }
        });
    }
    ~PipeRescue() { stop(); }
    // Can be called twice, by the test and then by the destructor: the second call finds nothing
    // to join. The inner block releases the mutex before the join, because the thread must take it
    // again to leave its wait.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    bool rescued() const { return rescued_; }

private:
    QString path_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::atomic<bool> rescued_{false};
    std::thread thread_;
};

}  // namespace

class TestHostileSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startAndOk_data();
    void startAndOk();

private:
    void closeModals();

    QTimer modalTimer_;
    QStringList modalsSeen_;
};

void TestHostileSettings::initTestCase() {
    // Only OK's word that it stored nothing may raise a box; each one is recorded and closed.
    connect(&modalTimer_, &QTimer::timeout, this, &TestHostileSettings::closeModals);
    // The timer also fires in the event loop a modal box runs for itself, so a box raised by OK is
    // closed while the click is still in progress.
    modalTimer_.start(20);
}

// Records a message box as its title, a bar and the first line of its text, and any other modal by
// title alone.
void TestHostileSettings::closeModals() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        QString seen = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            seen += QLatin1Char('|') + box->text().section(QStringLiteral("\r\n"), 0, 0);
        modalsSeen_.append(seen);
        modal->close();
    }
}

void TestHostileSettings::startAndOk_data() {
    QTest::addColumn<HostileFile>("row");
    for (const HostileFile& row : hostile::Table()) {
        // Rows marked processOnly are left to the startup test, which runs the whole table.
        if (!row.processOnly) QTest::newRow(qPrintable(row.name)) << row;
    }
}

void TestHostileSettings::startAndOk() {
    QFETCH(HostileFile, row);
    modalsSeen_.clear();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Declared after the folder, so it is destroyed first, while the folder still exists.
    ImmutableGuard guard;
    // Place answers with an empty string on success, "skip:" and a reason when the row cannot be
    // set up here, or else an error text.
    const QString placed = hostile::Place(row, folder.path(), guard);
    if (placed.startsWith(QStringLiteral("skip:"))) QSKIP(qPrintable(placed));
    QVERIFY2(placed.isEmpty(), qPrintable(placed));
    if (!row.note.isEmpty()) qInfo("%s", qPrintable(row.note));
    const QString path = folder.filePath(QStringLiteral("settings.ini"));

    // The path and the cleared globals must be in place before the window is built, or values from
    // the previous row could pass for loaded ones.
    SettingsPath = QFile::encodeName(path);
    TransparentOn = 0;
    TransparentDeep = 0;
    SmallFormOn = 0;
    std::unique_ptr<frmMain> window;
    {
        PipeRescue rescue(row.setup == Setup::Fifo ? path : QString());
        ConnectMainWindowHandlers();
        window = std::make_unique<frmMain>();
        // Joins the thread before rescued() is read, so the answer can no longer change.
        rescue.stop();
        QVERIFY2(!rescue.rescued(), "the settings reader blocked on a named pipe");
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QVERIFY2(InForce() == row.expected,
             qPrintable(Describe(InForce()) + QStringLiteral(", expected ") + Describe(row.expected)));
    // Level 40, for example, means alpha 153, which is 60 percent of 255.
    QCOMPARE(platform::WindowAlpha(MainForm()), hostile::ExpectedAlpha(row.expected));
    QCOMPARE(MainForm()->Check1->value(), row.expected.small == -1 ? 1 : 0);

    // OK without touching anything: the dialog stores what it was given at start-up.
    const QByteArray shotBefore = hostile::Snapshot(folder.path());
    const QByteArray bytesBefore = row.setup == Setup::Missing ? QByteArray() : row.content;
    // The pointer turns null when the dialog is destroyed, which is what the wait after the click
    // looks for.
    QPointer<frmSetting> dialog = SettingForm();
    QVERIFY(dialog != nullptr);
    dialog->Command1->click();
    QTRY_VERIFY(dialog == nullptr);  // closed, deleted later

    const bool on = row.expected.on == -1;
    // With transparency off the level is stored as 0: on 0, level 40, small -1 becomes 0, 0, -1.
    const Settings stored{row.expected.on, on ? row.expected.level : int16_t{0}, row.expected.small};
    QVERIFY2(InForce() == stored,
             qPrintable(Describe(InForce()) + QStringLiteral(", expected ") + Describe(stored)));
    QCOMPARE(platform::WindowAlpha(MainForm()), hostile::ExpectedAlpha(stored));
    QCOMPARE(MainForm()->Check1->value(), stored.small == -1 ? 1 : 0);

    if (!row.writable) {
        QCOMPARE(hostile::Snapshot(folder.path()), shotBefore);
    } else {
        struct stat st {};
        // lstat does not follow links, so a link left at this path would fail the regular file
        // check.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        if (row.setup == Setup::Unreadable) QCOMPARE(st.st_mode & 07777, 0u);
        const QByteArray after = hostile::ReadBytes(path);
        const QList<QByteArray> lines = hostile::Lines(after);
        QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "transparent")),
                 QByteArray(on ? "1" : "0"));
        QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "transparent_deep")),
                 QByteArray::number(stored.level));
        // Unlike "transparent", which is written as 0 when off, this key is left with an empty
        // value.
        QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "state_smallfrm")),
                 QByteArray(stored.small == -1 ? "1" : ""));
        const QString lost = hostile::LinesSurvive(hostile::Lines(bytesBefore), lines);
        QVERIFY2(lost.isEmpty(), qPrintable(lost));
        if (bytesBefore.startsWith("\xEF\xBB\xBF")) QVERIFY(after.startsWith("\xEF\xBB\xBF"));
        // A file with CR LF throughout keeps them throughout.
        if (bytesBefore.contains('\n') && bytesBefore.count("\n") == bytesBefore.count("\r\n")) {
            // Counting "\n" also counts the one inside each "\r\n", so equal counts mean no bare
            // LF: two CR LF lines give 2 and 2, while one CR LF and one LF give 2 and 1.
            QCOMPARE(after.count("\n"), after.count("\r\n"));
        }
        // The dialog's OK leaves no scratch file behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("settings.ini")});
    }
    window.reset();
    // A row that cannot be written must raise exactly one box, and a writable row none.
    const QStringList expectedModals =
        row.writable ? QStringList() : QStringList{QStringLiteral("程序选项|无法保存设置。")};
    QVERIFY2(modalsSeen_ == expectedModals, qPrintable(modalsSeen_.join(QLatin1Char(','))));
}

QTEST_MAIN(TestHostileSettings)
#include "settings_test.moc"
