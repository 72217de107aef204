// Two program instances: this test program starts a second copy of itself as the peer (the PeerProcess test,
// which does nothing unless the environment asks it to act).
#include "platform/NamedMutex.h"
#include "platform/WindowMessages.h"
#include "tools/harness/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

using namespace kivo;

namespace {

// One delivered message, with the same integer widths as the signal's arguments so that nothing is
// cut off.
struct Received {
    quint32 message;
    quint64 wParam;
    qint64 lParam;
};

// Collects what the port receives until a condition holds or the time is up.
class Collector {
public:
    // The lambda holds this, so the connection is kept and cut in the destructor. Otherwise the
    // port, which outlives the collector, would write into a dead object.
    Collector()
    {
        m_connection = QObject::connect(
            TMessagePort::instance(), &TMessagePort::messageReceived, [this](quint32 m, quint64 w, qint64 l) {
                got.push_back({m, w, l});
            });
    }
    ~Collector() { QObject::disconnect(m_connection); }
    // Messages arrive through the event loop, so waiting means running it in short slices instead
    // of sleeping. The condition is asked once more at the end, so one that came true in the last
    // slice still counts.
    template <class F> bool waitFor(F done, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        return done();
    }
    bool has(quint32 message) const
    {
        for (const auto& r : got)
            if (r.message == message)
                return true;
        return false;
    }
    std::vector<Received> got;

private:
    QMetaObject::Connection m_connection;
};

// Gives the test its own runtime folder, so parallel test programs never see each other.
class InstancesTest : public ::testing::Test {
protected:
    // The variable has to point to the new folder before a test opens its port or takes a mutex,
    // since this folder is what separates it from other running programs.
    void SetUp() override
    {
        ASSERT_TRUE(runtime.IsValid());
        m_saved = qgetenv("KIVO_RUNTIME_DIR");
        qputenv("KIVO_RUNTIME_DIR", QFile::encodeName(runtime.Path()));
    }
    void TearDown() override
    {
        // The port is one object for the whole process. It is closed here so that the next test
        // opens it afresh in its own folder.
        TMessagePort::instance()->close();
        if (m_saved.isEmpty())
            qunsetenv("KIVO_RUNTIME_DIR");
        else
            qputenv("KIVO_RUNTIME_DIR", m_saved);
    }
    // Starts the peer in a role and waits for its first line.
    void startPeer(QProcess& peer, const QString& role, const QString& argument = QString())
    {
        // The peer gets the same runtime folder, which is how the two processes find each other's
        // sockets and mutexes. The role is set only in this copy of the environment, so this
        // process never takes the peer's part itself.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KIVO_RUNTIME_DIR"), runtime.Path());
        env.insert(QStringLiteral("KIVO_TEST_PEER_ROLE"), role);
        env.insert(QStringLiteral("KIVO_TEST_PEER_ARG"), argument);
        peer.setProcessEnvironment(env);
        // The peer is this same executable, with the filter limiting it to the PeerProcess test.
        peer.setProgram(QCoreApplication::applicationFilePath());
        peer.setArguments({QStringLiteral("--gtest_filter=PeerProcess.*")});
        peer.start();
        ASSERT_TRUE(peer.waitForStarted(10000));
        // The test framework prints its banner first.
        QElapsedTimer t;
        t.start();
        bool ready = false;
        while (!ready && t.elapsed() < 10000) {
            // Lines already buffered are taken first, because waitForReadyRead waits for new data
            // and would not report them. Each wait is short, so the ten second limit above is
            // checked regularly.
            if (!peer.canReadLine() && !peer.waitForReadyRead(100))
                continue;
            // Banner lines are read and dropped; trimmed removes the line end before the
            // comparison.
            while (peer.canReadLine())
                if (peer.readLine().trimmed() == "READY")
                    ready = true;
        }
        ASSERT_TRUE(ready) << peer.readAllStandardError().toStdString();
    }

    test::TempDir runtime;

private:
    QByteArray m_saved;
};

} // namespace

TEST(WindowMessages, RegisteredNumbersAreStablePerName)
{
    // Two processes can only understand each other if a name identifies the message, so the number
    // follows the name without regard to case. Registered numbers start at 0xC000, and 0 means
    // that registration failed.
    const TMessageId front = RegisterWindowMessage(QStringLiteral("ZEPM_BringToFront"));
    const TMessageId del = RegisterWindowMessage(QStringLiteral("ZEPM_DelObj"));
    EXPECT_GE(front, 0xC000u);
    EXPECT_NE(front, del);
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("zepm_bringtofront")), front);
    EXPECT_EQ(RegisteredMessageName(del), QStringLiteral("ZEPM_DelObj"));
    EXPECT_EQ(RegisterWindowMessage(QString()), 0u);
    EXPECT_TRUE(RegisteredMessageName(0x1234).isEmpty());
    QString error;
    // 0x1234 was never registered, so there is no name to send. The result -1 marks that error,
    // while other results count the receivers.
    EXPECT_EQ(BroadcastWindowMessage(0x1234, 0, 0, &error), -1);
}

TEST(WindowMessages, DatagramsDecodeOnlyWhenWellFormed)
{
    // The name ends in a letter outside ASCII and the last number is negative, so the round trip
    // covers both UTF-8 and the sign.
    const QByteArray good = EncodeWindowMessage(QStringLiteral("ZEPM_LoadTR \u00e4"), 12, -1);
    QString name;
    quint64 w = 0;
    qint64 l = 0;
    ASSERT_TRUE(DecodeWindowMessage(good.constData(), good.size(), &name, &w, &l));
    EXPECT_EQ(name, QStringLiteral("ZEPM_LoadTR \u00e4"));
    EXPECT_EQ(w, 12u);
    EXPECT_EQ(l, -1);

    QByteArray badUtf8 = good;
    // 9D is a UTF-8 continuation byte and cannot follow an ASCII letter.
    badUtf8[12] = char(0x9D); // inside the name
    QByteArray wrongMagic = good;
    wrongMagic[7] = '2';
    // Besides the two damaged copies: one byte too few, one byte too many, a bare header, and a
    // message with an empty name. The length must fit exactly, so trailing bytes are refused as
    // well.
    const QByteArray refused[] = {badUtf8, wrongMagic, good.left(good.size() - 1), good + 'x', QByteArray("KIVOMSG1"),
        EncodeWindowMessage(QString(), 0, 0)};
    for (const QByteArray& datagram : refused)
        EXPECT_FALSE(DecodeWindowMessage(datagram.constData(), datagram.size(), &name, &w, &l))
            << datagram.toHex().constData();
}

TEST_F(InstancesTest, TwoInstancesExchangeABroadcast)
{
    const TMessageId loadTR = RegisterWindowMessage(QStringLiteral("ZEPM_LoadTR"));
    const TMessageId front = RegisterWindowMessage(QStringLiteral("ZEPM_BringToFront"));
    QString error;
    ASSERT_TRUE(TMessagePort::instance()->open(&error)) << error.toStdString();
    // The collector is connected before the peer starts, so the answer cannot arrive unnoticed.
    Collector collector;

    QProcess peer;
    startPeer(peer, QStringLiteral("listen"));

    // The broadcast reaches the peer and this instance itself.
    EXPECT_EQ(BroadcastWindowMessage(loadTR, 0x0801, -5, &error), 2) << error.toStdString();
    // The peer answers with the reader number raised by one.
    ASSERT_TRUE(collector.waitFor([&] { return collector.has(front); })) << peer.readAllStandardError().toStdString();
    // The event loop above may already have seen it end.
    ASSERT_TRUE(peer.state() == QProcess::NotRunning || peer.waitForFinished(10000));
    // The peer is a test program too: a failed check in it gives a non-zero exit code, so its own
    // expectations count here.
    EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardOutput().toStdString();
    ASSERT_TRUE(collector.has(loadTR));
    // This instance sees its own broadcast with the values unchanged, and the peer's answer with
    // 0x0801 + 1 = 0x0802. Any other message fails the comparison with front.
    for (const auto& r : collector.got) {
        if (r.message == loadTR) {
            EXPECT_EQ(r.wParam, 0x0801u);
            EXPECT_EQ(r.lParam, -5);
        } else {
            EXPECT_EQ(r.message, front);
            EXPECT_EQ(r.wParam, 0x0802u);
        }
    }

    // The peer's socket is gone with it; a broadcast now reaches only this instance.
    EXPECT_EQ(BroadcastWindowMessage(loadTR, 1, 2), 1);
}

TEST_F(InstancesTest, StaleAndMalformedSocketsDoNoHarm)
{
    const TMessageId loadTR = RegisterWindowMessage(QStringLiteral("ZEPM_LoadTR"));
    ASSERT_TRUE(TMessagePort::instance()->open());
    Collector collector;

    // A socket left by an instance that crashed: bound, then closed without removing the file.
    const QByteArray stale = QFile::encodeName(runtime.FilePath(QStringLiteral("msg-999999-0.sock")));
    // Binding a Unix socket creates a file that closing does not remove, which is just what a
    // crashed instance leaves behind.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and the last byte is left out of the copy, so the path stays
    // terminated.
    std::strncpy(addr.sun_path, stale.constData(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(stale)));

    // Garbage sent straight to our socket is dropped.
    const QByteArray own = QFile::encodeName(TMessagePort::instance()->socketPath());
    const int sender = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un to {};
    to.sun_family = AF_UNIX;
    std::strncpy(to.sun_path, own.constData(), sizeof(to.sun_path) - 1);
    // Three kinds of junk: a header with nothing after it, a header followed by two FF bytes (8 +
    // 2 = 10 bytes), and 600 bytes without a header.
    for (const QByteArray& junk : {QByteArray("KIVOMSG1"), QByteArray("KIVOMSG1\xff\xff", 10), QByteArray(600, 'x')})
        ::sendto(sender, junk.constData(), size_t(junk.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    ::close(sender);

    // Only this instance is counted. The broadcast finds nobody behind the stale socket and
    // removes its file, as the next check shows.
    EXPECT_EQ(BroadcastWindowMessage(loadTR, 3, 4), 1);
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(stale)));
    ASSERT_TRUE(collector.waitFor([&] { return collector.has(loadTR); }));
    // Exactly one entry: the three junk datagrams, sent before the broadcast, left nothing among
    // the received messages.
    ASSERT_EQ(collector.got.size(), 1u);
    EXPECT_EQ(collector.got[0].wParam, 3u);
}

TEST_F(InstancesTest, NamedMutexMarksOneInstancePerName)
{
    {
        TNamedMutex first(QStringLiteral("AlreadyRunKIVOHA1"));
        EXPECT_EQ(first.status(), TNamedMutex::Created) << first.errorText().toStdString();
        // The second object is in the same process and is still told that the name is taken, so
        // ownership goes with the object and not with the process.
        TNamedMutex second(QStringLiteral("AlreadyRunKIVOHA1"));
        EXPECT_EQ(second.status(), TNamedMutex::AlreadyExists);
        // This name only adds a digit to the held one, so names must be compared whole and not by
        // their beginning.
        TNamedMutex next(QStringLiteral("AlreadyRunKIVOHA11"));
        EXPECT_EQ(next.status(), TNamedMutex::Created);
    }
    // Released with its object.
    TNamedMutex again(QStringLiteral("AlreadyRunKIVOHA1"));
    EXPECT_TRUE(again.isOwned());

    // The braces matter: with QString() in their place the line would declare a function instead
    // of an object.
    TNamedMutex bad(QString {});
    EXPECT_EQ(bad.status(), TNamedMutex::Failed);
    EXPECT_FALSE(bad.errorText().isEmpty());
}

TEST_F(InstancesTest, NamedMutexAcrossProcesses)
{
    QProcess peer;
    startPeer(peer, QStringLiteral("mutex"), QStringLiteral("AlreadyRunKIVOHA1"));
    {
        TNamedMutex same(QStringLiteral("AlreadyRunKIVOHA1"));
        EXPECT_EQ(same.status(), TNamedMutex::AlreadyExists);
        TNamedMutex otherReader(QStringLiteral("AlreadyRunKIVOQU1"));
        EXPECT_EQ(otherReader.status(), TNamedMutex::Created);
        // Without its space, slash and colon this name would equal the one the peer holds. Created
        // therefore shows that special characters are kept distinct and not just dropped.
        TNamedMutex withSpecials(QStringLiteral("Already Run/KIVO:HA1"));
        EXPECT_EQ(withSpecials.status(), TNamedMutex::Created);
    }
    // The peer ends; its mutex ends with it, even without an orderly release.
    peer.kill();
    // kill returns before the process has ended, so the test waits. waitForFinished returns false
    // for a process that is already over, hence the look at the state first.
    ASSERT_TRUE(peer.state() == QProcess::NotRunning || peer.waitForFinished(10000));
    TNamedMutex after(QStringLiteral("AlreadyRunKIVOHA1"));
    EXPECT_EQ(after.status(), TNamedMutex::Created);
}

// The second instance for the tests above; skipped in a normal run.
TEST(PeerProcess, ActsAsSecondInstance)
{
    const QString role = qEnvironmentVariable("KIVO_TEST_PEER_ROLE");
    if (role.isEmpty())
        GTEST_SKIP() << "only started by the two-instance tests";
    if (role == QLatin1String("mutex")) {
        TNamedMutex mutex(qEnvironmentVariable("KIVO_TEST_PEER_ARG"));
        ASSERT_TRUE(mutex.isOwned());
        // READY is printed only once the mutex is held, so the parent can rely on that. endl also
        // flushes, without which the line could stay in the buffer of a pipe.
        std::cout << "READY" << std::endl;
        std::string line;
        // The parent keeps the pipe to this input open and writes nothing, so the read blocks
        // until the process is killed.
        std::getline(std::cin, line); // held until the test ends us
        return;
    }
    ASSERT_EQ(role, QLatin1String("listen"));
    const TMessageId loadTR = RegisterWindowMessage(QStringLiteral("ZEPM_LoadTR"));
    const TMessageId front = RegisterWindowMessage(QStringLiteral("ZEPM_BringToFront"));
    ASSERT_TRUE(TMessagePort::instance()->open());
    Collector collector;
    // The port is open and the collector connected before READY, so the parent's broadcast cannot
    // come too early.
    std::cout << "READY" << std::endl;
    ASSERT_TRUE(collector.waitFor([&] { return collector.has(loadTR); }));
    const Received r = collector.got.front();
    // Two receivers are expected, the parent and this process itself. Closing the port afterwards
    // takes its socket away, which the parent checks with a last broadcast.
    EXPECT_EQ(BroadcastWindowMessage(front, r.wParam + 1, r.lParam), 2);
    TMessagePort::instance()->close();
}
