// A disk that fails while the settings file is saved: each fault is injected into a writer
// process, for the files in the settings file's folder. The old file must stay byte for byte,
// nothing may be left beside it, and the writer must say the write failed.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "file_bytes.h"
#include "scratch_settings.h"

namespace {

// A writer of `path` storing transparent_deep=0 with `fault` injected (none when empty).
void StartWriter(QProcess* writer, const QString& folder, const QString& path,
                 const QString& fault) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(IO_FAULT_FILE));
    // A sanitized writer's runtime would otherwise insist on coming first.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    env.insert(QStringLiteral("TESSEL_IO_FAULT_DIR"), folder);
    if (!fault.isEmpty()) env.insert(QStringLiteral("TESSEL_IO_FAULT"), fault);
    writer->setProcessEnvironment(env);
    writer->setProcessChannelMode(QProcess::MergedChannels);
    writer->start(QStringLiteral(PROFILE_WRITER_FILE), {path, QStringLiteral("transparent_deep"), QStringLiteral("1")});
}

}  // namespace

class TestProfileFaults : public QObject {
    Q_OBJECT

private slots:
    void fault_data();
    void fault();
    void lockLeftByACrash();
};

void TestProfileFaults::fault_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("written");
    QTest::newRow("no fault") << QString() << true;
    QTest::newRow("I/O error on write") << QStringLiteral("write:EIO") << false;
    QTest::newRow("quota exceeded") << QStringLiteral("write:EDQUOT") << false;
    QTest::newRow("disk full after 20 bytes") << QStringLiteral("space:20") << false;
    QTest::newRow("I/O error on flush") << QStringLiteral("fsync:EIO") << false;
    QTest::newRow("I/O error on close") << QStringLiteral("close:EIO") << false;
    QTest::newRow("read back differs") << QStringLiteral("pread:flip") << false;
}

void TestProfileFaults::fault() {
    QFETCH(QString, fault);
    QFETCH(bool, written);

    const QByteArray old("; kept as it is\n[settings]\ntransparent=0\ntransparent_deep=99\nstate_smallfrm=0\n");
    const ScratchSettings scratch(old);
    QVERIFY(scratch.isValid());
    const QString path = scratch.path();

    QProcess writer;
    StartWriter(&writer, scratch.folder(), path, fault);
    QVERIFY2(writer.waitForFinished(60000), qPrintable(writer.errorString()));
    const QString report = QString::fromLocal8Bit(writer.readAll()).trimmed();
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);

    // The writer stores one value, 0.
    if (written) {
        QVERIFY2(writer.exitCode() == 0, qPrintable(report));
        QCOMPARE(ReadBytes(path), QByteArray(old).replace("transparent_deep=99", "transparent_deep=0"));
    } else {
        QCOMPARE(report, QStringLiteral("transparent_deep: 1 refused, 0 not read back"));
        QCOMPARE(ReadBytes(path), old);
    }
    QCOMPARE(Entries(scratch.folder()), QStringList{QStringLiteral("settings.ini")});
}

// A save cut short by a crash leaves its lock behind. Another user who may read it could take
// that lock and keep it, and then every later save of the file would fail.
void TestProfileFaults::lockLeftByACrash() {
    if (::geteuid() != 0) QSKIP("another user's process needs root");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (setpriv.isEmpty() || flock.isEmpty()) QSKIP("setpriv and flock (util-linux) are needed");

    const QByteArray old("[settings]\ntransparent_deep=99\n");
    const ScratchSettings scratch(old);
    QVERIFY(scratch.isValid());
    // Others may look into the folder, as into most homes, but not change it.
    QCOMPARE(::chmod(QFile::encodeName(scratch.folder()).constData(), 0755), 0);
    const QString path = scratch.path();

    QProcess crashed;
    StartWriter(&crashed, scratch.folder(), path, QStringLiteral("fsync:crash"));
    QVERIFY2(crashed.waitForFinished(60000), qPrintable(crashed.errorString()));
    QCOMPARE(crashed.exitStatus(), QProcess::CrashExit);
    const QString lock = path + QStringLiteral(".lock");
    QVERIFY2(QFile::exists(lock), "the crash left no lock to try");

    // Another user holds the lock file for as long as they can, if they can open it.
    QProcess holder;
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), flock, QStringLiteral("-n"), lock,
                           QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 60")});
    QVERIFY(holder.waitForStarted(5000));
    QDeadlineTimer settle(10000);
    while (!settle.hasExpired() && holder.state() == QProcess::Running &&
           !holder.readAll().contains("held")) {
        holder.waitForReadyRead(100);
    }

    QProcess next;
    StartWriter(&next, scratch.folder(), path, QString());
    QVERIFY2(next.waitForFinished(60000), qPrintable(next.errorString()));
    const QString report = QString::fromLocal8Bit(next.readAll()).trimmed();
    holder.kill();
    holder.waitForFinished(5000);
    QVERIFY2(next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0, qPrintable(report));
    QCOMPARE(ReadBytes(path), QByteArray("[settings]\ntransparent_deep=0\n"));
    QCOMPARE(Entries(scratch.folder()), QStringList{QStringLiteral("settings.ini")});
}

QTEST_GUILESS_MAIN(TestProfileFaults)
#include "faults_test.moc"
