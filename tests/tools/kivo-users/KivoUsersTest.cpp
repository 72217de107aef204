// The user store admin as a program, fed its passwords through standard input.
#include "readerlibs/common/UserStore.h"
#include "tools/harness/TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kivo;

namespace {

struct Outcome {
    // run() replaces this as soon as the program has ended; until then -1 matches neither success
    // nor a usual exit status.
    int exitCode = -1;
    QByteArray output; // standard output and error
};

// The fixture gives each test a directory and a store path of its own. No file stands at that path
// until a test runs create.
class KivoUsersTest : public ::testing::Test {
protected:
    // Runs the real program once. The store and the password option go before the subcommand and
    // its arguments; input holds one password per line in the order the program asks for them, the
    // admin's before the one to be set.
    Outcome run(const QStringList& arguments, const QByteArray& input = {}) const
    {
        QProcess p;
        // Both streams arrive in one buffer, so the search for secrets below covers error messages
        // as well as normal output.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(KIVO_BINARY_DIR "/bin/kivo-users"),
            QStringList {QStringLiteral("--store"), store, QStringLiteral("--password-stdin")} + arguments);
        // An ASSERT can't be used in a function that returns a value, so a failed start is
        // recorded and the run goes on to its end.
        EXPECT_TRUE(p.waitForStarted(30000));
        p.write(input);
        // Closing the channel gives the program an end of file. When it wants a password that
        // input doesn't hold, it sees the end instead of waiting until the timeout.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        Outcome r {p.exitCode(), p.readAll()};
        // Whatever a run was meant to show, it must not repeat a password. The list has to hold
        // each password that the tests pass to run(); one that is missing here would go unchecked.
        for (const char* secret : {"admin-pw", "guest-pw", "new-pw", "wrong-pw"})
            EXPECT_FALSE(r.output.contains(secret)) << r.output.constData();
        return r;
    }
    // Loads the file with the library's own loader, so what the program wrote is checked by its
    // meaning and not by its text.
    krl::UserStore read() const
    {
        krl::UserStore s;
        std::string error;
        EXPECT_TRUE(krl::loadUserStoreFile(store.toStdString(), &s, &error)) << error;
        return s;
    }
    mode_t mode() const
    {
        // The zeroed struct makes a failed stat come out as mode 0, which can't pass for 0600.
        struct stat st { };
        EXPECT_EQ(::stat(QFile::encodeName(store).constData(), &st), 0);
        // The mask drops the file type but keeps the set-id and sticky bits with the permissions,
        // so a comparison with 0600 also fails when one of those is set.
        return st.st_mode & 07777;
    }

    // Must stay above store, whose initializer calls it: members are initialized in the order of
    // their declaration.
    test::TempDir dir;
    // Not const, because a test may point it at another file for a while; run(), read() and mode()
    // follow it at once.
    QString store = dir.FilePath(QStringLiteral("users.ini"));
};

// Reads the literals as UTF-8, so an escape such as \xE2\x80\xAE becomes one character. Bytes that
// are no UTF-8 would be replaced here, which is why that case goes through a shell below.
QStringList args(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* a : list)
        out << QString::fromUtf8(a);
    return out;
}

} // namespace

TEST_F(KivoUsersTest, CreatesAStoreAndChangesItOnlyWithAnAdminPassword)
{
    // One password line is enough, as there is no admin yet to confirm the change. The roles name
    // evaluate alone, but the list at the end shows evaluate,admin: create adds the admin role
    // itself.
    Outcome r
        = run(args({"create", "Admin1", "--user-path", "C:\\Users\\Admin1", "--roles", "evaluate"}), "admin-pw\n");
    ASSERT_EQ(r.exitCode, 0) << r.output.constData();
    EXPECT_EQ(mode(), 0600u);
    EXPECT_NE(run(args({"create", "Admin2"}), "admin-pw\n").exitCode, 0); // exists already
    {
        // Nothing is written for a path with a line break, not even a new store.
        const QString kept = store;
        store = dir.FilePath(QStringLiteral("other.ini"));
        const Outcome refused = run(args({"create", "Admin2", "--user-path", "C:\\U\r\nX=1"}), "admin-pw\n");
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_TRUE(refused.output.contains("the user path holds a control character")) << refused.output.constData();
        EXPECT_FALSE(QFile::exists(store));
        // The steps that follow need the store created first, so the path has to be back before
        // them.
        store = kept;
    }

    // A change without the admin's password, with a wrong one or by a user who is no admin changes nothing.
    const QByteArray before = [&] {
        // The raw bytes are kept, so even a rewrite with the same users in another layout would
        // count as a change.
        QFile f(store);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct Refused {
        QStringList arguments;
        QByteArray input;
        // Null where a refusal is judged by exit code and file alone; otherwise a part of the
        // message that must appear, so that the command can't be refused for some other reason
        // unnoticed.
        const char* says = nullptr;
    };
    // The rows without a message cover missing or wrong passwords and forbidden changes; the
    // others give both passwords correctly, so the name or the path must be what is refused. Some
    // literals are split in two because a hex escape takes in all hex digits behind it: in "\x8B"
    // "est1" the e would otherwise belong to the escape.
    const Refused refused[] = {
        {args({"add", "Guest1", "--roles", "evaluate", "--user-path", "C:\\U"}), "guest-pw\n"},
        {args({"add", "Guest1", "--roles", "evaluate", "--user-path", "C:\\U", "--admin", "Admin1"}), ""},
        {args({"add", "Guest1", "--roles", "evaluate", "--user-path", "C:\\U", "--admin", "Admin1"}),
            "wrong-pw\nguest-pw\n"},
        {args({"add", "Guest1", "--roles", "evaluate", "--user-path", "C:\\U", "--admin", "Nobody"}),
            "admin-pw\nguest-pw\n"},
        {args({"disable", "Admin1", "--admin", "Admin1"}), "admin-pw\n"}, // the last admin
        {args({"add", "Op%1", "--roles", "evaluate", "--user-path", "C:\\U", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n"},
        {args({"roles", "Admin1", "evaluate,root", "--admin", "Admin1"}), "admin-pw\n"},
        // A line break in a stored value would start a line of the caller's choosing: here a user with every role.
        {args({"add", "Guest1", "--roles", "evaluate", "--user-path",
             "C:\\U\r\n[User Evil]\r\nPassword=x\r\nRoles=evaluate,manage,sign,admin", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "the user path holds a control character"},
        {args({"add", "Guest1", "--roles", "evaluate", "--user-path", "C:\\U\n", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "the user path holds a control character"},
        {args({"add", "Guest1", "--roles", "evaluate", "--user-path", "C:\\U\tX", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "the user path holds a control character"},
        {args({"add", "Guest1", "--roles", "evaluate", "--user-path", "C:\\U\x7FX", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "the user path holds a control character"},
        {args({"add", "Guest1", "--roles", "evaluate", "--user-path", "C:\\U\xC2\x85X", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "the user path holds a control character"},
        {args({"add", "Guest1", "--roles", "evaluate", "--user-path", "C:\\U\xE2\x80\xA8X", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "the user path holds a control character"},
        // Names and paths that are not what they show: turned around by a direction control, or with a hidden mark.
        {args({"add", "Guest1\xE2\x80\xAEnimda", "--roles", "evaluate", "--user-path", "C:\\U", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "no valid user name"},
        {args({"add",
             "Guest\xEF\xBB\xBF"
             "1",
             "--roles", "evaluate", "--user-path", "C:\\U", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "no valid user name"},
        {args({"add", "Guest\xC2\x85", "--roles", "evaluate", "--user-path", "C:\\U", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "no valid user name"},
        {args({"add",
             "Gu\xE2\x80\x8B"
             "est1",
             "--roles", "evaluate", "--user-path", "C:\\U", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "no valid user name"},
        // A name is a part of the paths kept for its user.
        {args({"add", "..", "--roles", "evaluate", "--user-path", "C:\\U", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "no valid user name"},
        {args({"add", "a/b", "--roles", "evaluate", "--user-path", "C:\\U", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "no valid user name"},
        {args({"add", "Guest1", "--roles", "evaluate", "--user-path", "C:\\U\xE2\x81\xA6X", "--admin", "Admin1"}),
            "admin-pw\nguest-pw\n", "the user path holds a control character, a text direction control"},
    };
    // All rows start from the same file, since each one must leave it equal to before.
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        r = run(c.arguments, c.input);
        EXPECT_NE(r.exitCode, 0) << r.output.constData();
        if (c.says) {
            EXPECT_TRUE(r.output.contains(c.says)) << r.output.constData();
        }
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }

    {
        // A byte that is no UTF-8 reaches the program as it stands (a shell hands it on) and is refused, not
        // replaced.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // Behind sh -c the next arguments become $0 and $1, here the program and the store. The
        // inner printf turns octal 374 into the single byte 0xFC, which can't stand alone in
        // UTF-8. A pipeline returns the status of its last command, so the exit code is the
        // program's and not printf's.
        p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
                QStringLiteral("printf 'admin-pw\\nguest-pw\\n' | \"$0\" --store \"$1\" --password-stdin add "
                               "\"$(printf 'M\\374ller')\" --roles evaluate --user-path 'C:\\U' --admin Admin1"),
                QStringLiteral(KIVO_BINARY_DIR "/bin/kivo-users"), store});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray said = p.readAll();
        EXPECT_NE(p.exitCode(), 0) << said.constData();
        EXPECT_TRUE(said.contains("no valid user name")) << said.constData();
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }

    // The first line confirms Admin1, the second becomes the password of Guest1.
    r = run(
        args({"add", "Guest1", "--roles", "evaluate,sign", "--user-path", "C:\\Users\\Guest1", "--admin", "Admin1"}),
        "admin-pw\nguest-pw\n");
    ASSERT_EQ(r.exitCode, 0) << r.output.constData();
    krl::UserStore s = read();
    ASSERT_TRUE(s.find("Guest1"));
    EXPECT_TRUE(krl::verifyPassword(s.find("Guest1")->password, "guest-pw"));
    // A copy, because s is loaded anew after the password change and the old key is needed for
    // comparison then.
    const std::string firstKey = s.find("Guest1")->signKey;
    EXPECT_FALSE(firstKey.empty());

    // A new password retires the old signing key; the mode stays 0600 even when the file was widened.
    ASSERT_EQ(::chmod(QFile::encodeName(store).constData(), 0644), 0);
    r = run(args({"passwd", "Guest1", "--admin", "Admin1"}), "admin-pw\nnew-pw\n");
    ASSERT_EQ(r.exitCode, 0) << r.output.constData();
    EXPECT_EQ(mode(), 0600u);
    s = read();
    EXPECT_TRUE(krl::verifyPassword(s.find("Guest1")->password, "new-pw"));
    EXPECT_NE(s.find("Guest1")->signKey, firstKey);
    // Exactly one entry: the old key is kept once and the new one is not among the retired.
    EXPECT_EQ(s.find("Guest1")->retiredKeys, std::vector<std::string> {firstKey});

    ASSERT_EQ(run(args({"roles", "Guest1", "evaluate", "--admin", "Admin1"}), "admin-pw\n").exitCode, 0);
    ASSERT_EQ(run(args({"disable", "Guest1", "--admin", "Admin1"}), "admin-pw\n").exitCode, 0);
    s = read();
    // The roles command replaces the set instead of adding to it: evaluate,sign has become
    // evaluate alone.
    EXPECT_EQ(s.find("Guest1")->roles, unsigned(krl::RoleEvaluate));
    EXPECT_TRUE(s.find("Guest1")->disabled);

    // Listing needs neither an admin nor a password, so the input stays empty.
    r = run(args({"list"}));
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.output.contains("Admin1\troles=evaluate,admin\tpath=C:\\Users\\Admin1\tsigning key=yes\n"));
    // The signing key outlives the loss of the sign role and the disabling. The last field appears
    // for a disabled user; the line of Admin1 ends without it.
    EXPECT_TRUE(r.output.contains("Guest1\troles=evaluate\tpath=C:\\Users\\Guest1\tsigning key=yes\tdisabled\n"));
    // An Argon2 hash in its usual text form carries this name, so none may show up in the list.
    EXPECT_FALSE(r.output.contains("argon2"));
}
