// libkivo_login.so as the program loads it, beside the export/import library in a temporary reader installation
// with a user store, and a scripted host that answers the credentials dialog.
#include "readerlibs/dbfio/Dbfio.h"
#include "tests/readerlibs/ReaderLibrary.h"
#include "tests/support/ReaderRuns.h"
#include "tools/harness/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Drives the login library through its exported calls against a temporary installation and
// compares answers, dialog counts and files on disk. The fixture gives runs 1 and 2 stored hash
// values, since a run without one cannot be signed. It then hands one scripted host to both
// libraries, and credentials queued in that host answer the dialogs a call opens. Tests edit
// tables or the user store behind the library's back and call again, so they also show that a
// change on disk takes effect without reloading. Where cases share an installation, the files are
// put back before each change.
const std::string kUserPath = "C:\\Users\\Operator1";

// Runs 1 and 2, hash values stored; both libraries with the scripted host.
struct LoginInstallation {
    // The flag works in both directions: true asks for tables without a SIGNATURES field and,
    // negated, for a readerlib.ini that names none. The default gives a setup in which signing
    // works.
    explicit LoginInstallation(bool legacySchema = false)
        : inst(dir.Path())
    {
        inst.WriteReaderIni(ReaderIniText(!legacySchema));
        inst.WriteKey();
        inst.WriteUserStore();
        inst.WriteTestRuns(
            {{1, false, "first", "2024-03-05 14:02:33;Operator1;created\r\n"}, {2, false, "second"}}, legacySchema);
        expImp = std::make_unique<ExpImpLibrary>(inst.InstallLibrary(QStringLiteral("libkivo_expimp.so")));
        login = std::make_unique<LoginLibrary>(inst.InstallLibrary(QStringLiteral("libkivo_login.so")));
        // A constructor cannot use ASSERT macros, so it just leaves here. A test must therefore
        // assert IsLoaded() itself before it uses the library.
        if (!expImp->IsLoaded() || !login->IsLoaded())
            return;
        expImp->SetHost(host.Table());
        login->SetHost(host.Table());
        // Signing answers 9 for a run whose AMHV field is empty, so both runs need their hash
        // value before a test can sign them.
        for (int run : {1, 2})
            EXPECT_EQ(expImp->Calc(RunDir(), run), KRL_CALC_STORED) << expImp->LastError();
    }
    QString RunDir() const { return inst.RunDir(); }
    QString Stamm() const { return inst.Stamm(); }
    // Queues one credentials pair, then signs with the default meaning. The answer is 0 when
    // signed, -1 when the login failed or was cancelled, a positive reason otherwise, and a
    // library status less 1000 for errors of the call.
    int Sign(int run, const std::string& user, const std::string& password)
    {
        host.Credentials(user, password);
        return login->Sign(RunDir(), Stamm(), run);
    }
    // The verification text; error and status must be 0.
    std::string Verify(int run) const
    {
        // The checks are EXPECTs, so the text is returned even after a failure and the caller's
        // comparison still runs and shows what came back.
        const LoginLibrary::Verification v = login->Verify(RunDir(), Stamm(), run);
        EXPECT_EQ(v.status, KRL_OK) << login->LastError();
        EXPECT_EQ(v.error, 0) << login->LastError();
        return v.text;
    }
    std::string Signatures(int run) const
    {
        // Reads the memo directly from the table and not through the login library, so a test sees
        // what was really stored. After a failed read the result is empty.
        dbfio::Table t;
        std::string memo;
        EXPECT_TRUE(t.open(native(inst.TestRunPath()), false));
        EXPECT_TRUE(t.memo(recordOf(t, run), t.fieldIndex("SIGNATURES"), &memo));
        return memo;
    }
    void SetSignatures(int run, const std::string& text) const
    {
        // Writes past the library, so nothing else in the record is brought up to date. The ASSERT
        // inside the lambda leaves only the lambda; the test goes on with the failure recorded.
        editTable(inst.TestRunPath(),
            [&](dbfio::Table& t) { ASSERT_TRUE(t.setMemo(recordOf(t, run), t.fieldIndex("SIGNATURES"), text)); });
    }

    // The order of the members matters. The directory must exist before the installation that
    // takes its path, and the libraries come last so that they are destroyed before the host they
    // were given and before the files.
    TempDir dir;
    ReaderInstallation inst;
    ScriptedHost host;
    std::unique_ptr<ExpImpLibrary> expImp;
    std::unique_ptr<LoginLibrary> login;
};

// The files a signature lives on, to put back between cases.
struct Snapshot {
    // Reads the files at once, so it must be made when the installation is in the state the cases
    // start from. Of the measurement tables it holds that of run 1 only; a case that edits run 2's
    // table would leak into the next.
    explicit Snapshot(const LoginInstallation& in)
        : paths {in.inst.TestRunPath(), in.inst.RunDir() + QStringLiteral("/TESTRUN.DBT"), in.inst.TablePath(1),
            in.inst.UserStorePath()}
    {
        for (const QString& p : paths)
            bytes.push_back(FileBytes(p));
    }
    void Restore() const
    {
        // Opening for writing also creates a file, so a measurement table that a case removed
        // comes back too. A failed open ends the restore with the later files still changed, and
        // the calling test continues.
        for (size_t i = 0; i < paths.size(); ++i) {
            QFile f(paths[i]);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes[i]);
        }
    }
    std::vector<QString> paths;
    std::vector<QByteArray> bytes;
};

// A store text with one line of a user's section replaced ("SignKey=..." for Reviewer1 ...).
QByteArray replaceLine(QByteArray text, const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    // The section and the key must both be present. The search does not stop at the next section
    // header, so a key absent here would be found in a later user's section.
    const qsizetype at = text.indexOf("[User " + section + "]");
    // The leading line break keeps a key from matching the tail of a longer one; adding 2 steps
    // over it, to the first letter of the key. The line's own ending stays in place, so an empty
    // value leaves "SignKey=" behind.
    const qsizetype line = text.indexOf("\r\n" + key + "=", at) + 2;
    const qsizetype end = text.indexOf("\r\n", line);
    return text.replace(line, end - line, key + "=" + value);
}

QByteArray lineValue(const QByteArray& text, const QByteArray& section, const QByteArray& key)
{
    const qsizetype at = text.indexOf("[User " + section + "]");
    // Skips the line break, the key and the equals sign: for "SignKey" that is 2 + 7 + 1 = 10
    // characters from the match to the value.
    const qsizetype line = text.indexOf("\r\n" + key + "=", at) + 2 + key.size() + 1;
    return text.mid(line, text.indexOf("\r\n", line) - line);
}

} // namespace

TEST(LoginLibrary, ExportsTheInterfaceAndNothingOfTheOldForm)
{
    LoginInstallation in;
    ASSERT_TRUE(in.login->IsLoaded());
    // The major version is in the upper 16 bits. The lower half is left out of the comparison, so
    // a new minor version does not fail the test.
    EXPECT_EQ(in.login->AbiVersion() >> 16, uint32_t(KRL_ABI_MAJOR));
    EXPECT_EQ(in.login->Symbol("ShowLogin"), nullptr);
    // Looks up a mangled C++ name, because an internal function that became visible would be
    // exported under that form and not under its plain name.
    EXPECT_EQ(in.login->Symbol("_ZN4kivo3krl14verifyPasswordERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESt17"
                               "basic_string_viewIcS4_E"),
        nullptr);
}

TEST(LoginLibrary, EachRoleSetLogsInAsTheStoreSaysWithTheAccessCodeForFullRightsOnly)
{
    // Independently computed: base 32 of SHA-256("KIVO-UC/1:" + name), first four characters.
    char code[KRL_ACCESS_CODE_LENGTH + 1];
    KrlAccessCode("Reviewer1", code);
    EXPECT_STREQ(code, "5ADU");
    KrlAccessCode("Operator1", code);
    EXPECT_STREQ(code, "B5PQ");

    LoginInstallation in;
    ASSERT_TRUE(in.login->IsLoaded());
    struct Case {
        std::vector<std::pair<std::string, std::string>> entries;
        std::string user; // empty: refused
        // How many dialogs the login opened, which tells a refusal after retries from an immediate
        // one.
        size_t asked;
    };
    // An accepted name carries "%" and the access code only for users with full rights, so Guest1
    // and Signer2 come back bare. Wrong entries count together even when the names differ:
    // Reviewer1, Nobody and Guest1 use up the three tries. Right credentials of a user who may not
    // log in end the login at once, so Disabled1 is asked once although a good pair is still
    // queued.
    const Case cases[] = {
        {{{"Guest1", "guest1-pw"}}, "Guest1", 1},
        {{{"Signer2", "signer2-pw"}}, "Signer2", 1},
        {{{"Operator1", "operator1-pw"}}, "Operator1%B5PQ", 1},
        {{{"reviewer1", "reviewer1-pw"}}, "Reviewer1%5ADU", 1}, // the store's spelling comes back
        {{{"Reviewer1", "wrong"}, {"Reviewer1", "reviewer1-pw"}}, "Reviewer1%5ADU", 2},
        // Refused: three wrong entries (the fourth is never asked for), a disabled user, one who may not log in,
        // a cancel.
        {{{"Reviewer1", "a"}, {"Nobody", "b"}, {"Guest1", "reviewer1-pw"}, {"Guest1", "guest1-pw"}}, "", 3},
        {{{"Disabled1", "disabled1-pw"}, {"Guest1", "guest1-pw"}}, "", 1},
        {{{"Keeper1", "keeper1-pw"}}, "", 1},
        {{}, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + " after " + std::to_string(c.entries.size()) + " entries");
        // A new host for each case keeps unused pairs and dialog counts of the previous case out
        // of this one.
        ScriptedHost host;
        in.login->SetHost(host.Table());
        for (const auto& [user, password] : c.entries)
            host.Credentials(user, password);
        const LoginLibrary::Login a = in.login->ShowLogin(in.Stamm());
        // A refused login is a normal answer, not an error: the status stays KRL_OK and only the
        // accepted flag and the empty name tell of it.
        EXPECT_EQ(a.status, KRL_OK) << in.login->LastError();
        EXPECT_EQ(a.accepted, !c.user.empty());
        EXPECT_EQ(a.user, c.user);
        EXPECT_EQ(a.userPath, c.user.empty() ? "" : kUserPath);
        EXPECT_EQ(host.CredentialTitles().size(), c.asked);
        // The users' real passwords here contain "-pw", so finding that text in a log line would
        // mean that a password was logged.
        for (const std::string& line : host.LogLines())
            EXPECT_EQ(line.find("-pw"), std::string::npos) << line;
    }
}

TEST(LoginLibrary, UserExistsCountsEnabledUsersWhoMayLogIn)
{
    LoginInstallation in;
    ASSERT_TRUE(in.login->IsLoaded());
    struct Case {
        const char* name;
        int exists;
        int manage;
    };
    // Names match without regard to case, but a name with its access code attached is unknown.
    // Operator1 exists and may manage; Guest1 exists and may not.
    for (const Case c : {Case {"Operator1", 1, 1}, {"operator1", 1, 1}, {"Guest1", 1, 0}, {"Signer2", 1, 0},
             {"Disabled1", 0, 0}, {"Keeper1", 0, 0}, {"Nobody", 0, 0}, {"Operator1%B5PQ", 0, 0}, {"", 0, 0}}) {
        SCOPED_TRACE(c.name);
        // Neither answer can be 9, so an output the call left untouched fails the comparison.
        uint8_t exists = 9, manage = 9;
        EXPECT_EQ(in.login->UserExists(native(in.Stamm()).c_str(), c.name, &exists, &manage), KRL_OK);
        EXPECT_EQ(exists, c.exists);
        EXPECT_EQ(manage, c.manage);
    }
    EXPECT_TRUE(in.host.CredentialTitles().empty());
}

TEST(LoginLibrary, AMissingWeakOrUnsafeStoreIsRefusedByEveryRoutine)
{
    LoginInstallation in;
    ASSERT_TRUE(in.login->IsLoaded());
    // Run 1 is signed while the store is still good, because verifying consults the store only
    // when there is a signature to judge.
    ASSERT_EQ(in.Sign(1, "Reviewer1", "reviewer1-pw"), 0) << in.login->LastError();
    const QByteArray good = UserStoreText();
    struct Case {
        const char* name;
        QByteArray text;
        mode_t mode;
        uid_t owner;
        const char* reason;
    };
    // replace() changes each occurrence, so the weak cost applies to the whole store and not to
    // one user. "user twice" appends the text from Guest1's section to the end a second time. An
    // owner of 0 means that the file is not given away.
    const Case cases[] = {
        {"weak passes", QByteArray(good).replace("t=2,p=1", "t=1,p=1"), 0600, 0, "cost"},
        {"weak memory", QByteArray(good).replace("m=19456,t=2", "m=4096,t=2"), 0600, 0, "cost"},
        {"group write", good, 0620, 0, "permissions 0620"},
        {"others write", good, 0602, 0, "permissions 0602"},
        {"another owner", good, 0600, 4242, "owned by another user"},
        {"unknown role", QByteArray(good).replace("Roles=evaluate\r\n", "Roles=evaluate,root\r\n"), 0600, 0, "role"},
        {"no format", QByteArray(good).replace("Format=kivo-users/1", "Format=other"), 0600, 0, "Format"},
        {"user twice", good + good.mid(good.indexOf("[User Guest1]")), 0600, 0, "twice"},
        {"missing", QByteArray(), 0600, 0, "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(in.inst.UserStorePath()); // a new file, whoever owned the last one
        in.inst.WriteUserStore(c.text, c.mode);
        if (c.owner != 0 && (::geteuid() != 0 || ::chown(native(in.inst.UserStorePath()).c_str(), c.owner, 0) != 0))
            continue; // only root can give a file away
        // An empty text marks the case without a store: the file just written is taken away again.
        if (c.text.isEmpty())
            QFile::remove(in.inst.UserStorePath());
        in.host.Credentials("Reviewer1", "reviewer1-pw");
        EXPECT_EQ(in.login->ShowLogin(in.Stamm()).status, KRL_E_CONFIG);
        EXPECT_NE(in.login->LastError().find(c.reason), std::string::npos) << in.login->LastError();
        // Both start at 1 so that the check below proves that a refusal clears the answer and does
        // not leave an old "exists" standing.
        uint8_t exists = 1, manage = 1;
        EXPECT_EQ(in.login->UserExists(native(in.Stamm()).c_str(), "Reviewer1", &exists, &manage), KRL_E_CONFIG);
        EXPECT_EQ(exists, 0);
        // Sign returns its reasons and the library's status in one number; taking 1000 off the
        // status keeps the two ranges apart.
        EXPECT_EQ(in.Sign(1, "Reviewer1", "reviewer1-pw"), KRL_E_CONFIG - 1000);
        const LoginLibrary::Verification v = in.login->Verify(in.RunDir(), in.Stamm(), 1);
        // The call itself succeeds. Error 7 with an empty text says that the signatures could not
        // be judged, which differs from "0:", a run with none.
        EXPECT_EQ(v.status, KRL_OK);
        EXPECT_EQ(v.error, 7);
        EXPECT_EQ(v.text, "");
    }
    // An unsigned run needs no store.
    EXPECT_EQ(in.Verify(2), "0:");
}

TEST(LoginLibrary, SignaturesVerifyUntilTheirDataKeyOrLinesChange)
{
    LoginInstallation in;
    ASSERT_TRUE(in.login->IsLoaded());
    // The text is the number of signatures, a colon and one digit for each: 0 valid, 1 unusable
    // key, algorithm or signature, 2 malformed section, 3 key not the named user's, 4 data no
    // longer as signed.
    EXPECT_EQ(in.Verify(1), "0:");
    ASSERT_EQ(in.Sign(1, "Reviewer1", "reviewer1-pw"), 0) << in.login->LastError();
    EXPECT_EQ(in.host.CredentialTitles(), std::vector<std::string> {"Sign test run 1|"}); // the host presets
    EXPECT_EQ(in.expImp->Check(in.RunDir(), 1), KRL_CHECK_VALID); // the hash value was stored anew
    EXPECT_EQ(in.Verify(1), "1:0");
    ASSERT_EQ(in.Sign(1, "Signer2", "signer2-pw"), 0) << in.login->LastError();
    // The second signature leaves the first one valid, so the stored signatures are not part of
    // what is signed.
    EXPECT_EQ(in.Verify(1), "2:00");
    const std::string memo = in.Signatures(1);
    EXPECT_EQ(memo.find("[Signature 1]\r\nName=Reviewer1\r\nDate=2024-03-05 14:02:33\r\nMeaning=Reviewed\r\n"
                        "Algorithm=Ed25519\r\nPublicKey="),
        0u)
        << memo;
    EXPECT_NE(memo.find("\r\n[Signature 2]\r\nName=Signer2\r\n"), std::string::npos);
    // Back to one signature, so that the cases below expect a single digit. The check after it
    // proves that the shortened text is itself valid.
    in.SetSignatures(1, memo.substr(0, memo.find("[Signature 2]")));
    ASSERT_EQ(in.Verify(1), "1:0");

    const std::string first = in.Signatures(1);
    // Builds the memo text with one line exchanged. An empty value drops the line with its line
    // break, by resuming at end + 2. The key cannot be on the first line, as the search needs a
    // line break before it.
    auto withLine = [&](const std::string& key, const std::string& value) {
        const size_t at = first.find("\r\n" + key + "=") + 2;
        const size_t end = first.find("\r\n", at);
        return first.substr(0, at) + (value.empty() ? "" : key + "=" + value)
            + first.substr(value.empty() ? end + 2 : end);
    };
    const QByteArray store = UserStoreText();
    const QByteArray reviewerKey = lineValue(store, "Reviewer1", "SignKey");
    // Taken after signing, so each case starts from a run with one valid signature.
    const Snapshot snapshot(in);
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* expected;
    };
    // The digits also show the order of the checks. Another user's public key would fail the
    // signature too, yet gives 3, so ownership is judged before the data. A public key in place of
    // the signature gives 1 and not 4, since it has half the length of an Ed25519 signature. Text
    // before the first section counts as an entry of its own: "2:20" is the note, malformed, then
    // the real signature, still valid.
    const Case cases[] = {
        {"measured value", [&] { editTable(in.inst.TablePath(1), [](dbfio::Table& t) { t.setValue(1, "M2", "7"); }); },
            "1:4"},
        {"comment",
            [&] {
                editTable(
                    in.inst.TestRunPath(), [](dbfio::Table& t) { t.setValue(recordOf(t, 1), "COMMENT", "edited"); });
            },
            "1:4"},
        {"settings",
            [&] {
                editTable(in.inst.TestRunPath(),
                    [](dbfio::Table& t) { t.setMemo(recordOf(t, 1), t.fieldIndex("ST_MISC"), "<changed/>"); });
            },
            "1:4"},
        {"audit line, modified flag, mark and a new hash value",
            [&] {
                // These fields may change after signing: the result stays "1:0", so the audit
                // trail, the modified flag and the mark are outside the signed data.
                editTable(in.inst.TestRunPath(), [](dbfio::Table& t) {
                    const int r = recordOf(t, 1);
                    t.setMemo(r, t.fieldIndex("AUDIT"), "2024-03-06 10:00:00;Operator1;copied\r\n");
                    t.setValue(r, "MODIFSTAT", "M");
                    t.setValue(r, "SELEXP", "S");
                });
                ASSERT_EQ(in.expImp->Calc(in.RunDir(), 1), KRL_CALC_STORED);
            },
            "1:0"},
        {"user gone from the store", [&] { in.inst.WriteUserStore(UserStoreText({DefaultTestUsers()[0]})); }, "1:3"},
        {"user's key replaced",
            [&] {
                // The signature carries its own public key, which must also belong to the user in
                // the store. With another SignKey there and no retired one that matches, the
                // answer is 3.
                in.inst.WriteUserStore(
                    replaceLine(store, "Reviewer1", "SignKey", lineValue(store, "Signer2", "SignKey")));
            },
            "1:3"},
        {"user's key retired",
            [&] {
                // A replaced key listed under RetiredKeys still vouches for old signatures. The
                // matching key stands second, so the whole comma-separated list has to be
                // searched.
                in.inst.WriteUserStore(
                    replaceLine(replaceLine(store, "Reviewer1", "SignKey", lineValue(store, "Signer2", "SignKey")),
                        "Reviewer1", "RetiredKeys", lineValue(store, "Guest1", "SignKey") + "," + reviewerKey));
            },
            "1:0"},
        {"another user's key",
            [&] { in.SetSignatures(1, withLine("PublicKey", lineValue(store, "Signer2", "SignKey").toStdString())); },
            "1:3"},
        {"broken key", [&] { in.SetSignatures(1, withLine("PublicKey", "AAAA")); }, "1:1"},
        {"other algorithm", [&] { in.SetSignatures(1, withLine("Algorithm", "RSA")); }, "1:1"},
        {"broken signature", [&] { in.SetSignatures(1, withLine("Signature", reviewerKey.toStdString())); }, "1:1"},
        {"other meaning", [&] { in.SetSignatures(1, withLine("Meaning", "Approved")); }, "1:4"},
        {"date missing", [&] { in.SetSignatures(1, withLine("Date", "")); }, "1:2"},
        {"text before the section", [&] { in.SetSignatures(1, "note\r\n" + first); }, "2:20"},
        {"a line twice", [&] { in.SetSignatures(1, first + "Name=Reviewer1\r\n"); }, "1:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snapshot.Restore();
        c.change();
        EXPECT_EQ(in.Verify(1), c.expected);
    }
}

TEST(LoginLibrary, SigningAnswersWhyARunWasNotSignedAndChangesNothingThen)
{
    LoginInstallation in;
    ASSERT_TRUE(in.login->IsLoaded());
    const QByteArray store = UserStoreText();
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::function<void()> change;
        int run;
        int expected;
        // Whether the dialog opened. False means that the run was refused before anyone was asked
        // for a password.
        bool asked;
    };
    const auto none = [] {};
    // The run is checked first: 9, 5 and 6 come without a dialog. The user and the key follow,
    // which needs the password. Signing allows a single try, unlike the login: in "wrong password"
    // the second, correct pair is not used and the answer is -1.
    const Case cases[] = {
        {"cancelled", {}, none, 1, -1, true},
        {"wrong password", {{"Reviewer1", "wrong"}, {"Reviewer1", "reviewer1-pw"}}, none, 1, -1, true},
        {"unknown user", {{"Nobody", "reviewer1-pw"}}, none, 1, -1, true},
        {"disabled user", {{"Disabled1", "disabled1-pw"}}, none, 1, -1, true},
        {"without the role sign", {{"Guest1", "guest1-pw"}}, none, 1, 7, true},
        {"key malformed", {{"Reviewer1", "reviewer1-pw"}},
            [&] { in.inst.WriteUserStore(replaceLine(store, "Reviewer1", "SignKey", "AAAA")); }, 1, 1, true},
        {"key of another password", {{"Reviewer1", "reviewer1-pw"}},
            [&] {
                // Signer2's key is well formed but does not fit Reviewer1's password, hence 2 and
                // not the 1 of a malformed key.
                in.inst.WriteUserStore(
                    replaceLine(store, "Reviewer1", "SignKey", lineValue(store, "Signer2", "SignKey")));
            },
            1, 2, true},
        {"no key", {{"Reviewer1", "reviewer1-pw"}},
            [&] { in.inst.WriteUserStore(replaceLine(store, "Reviewer1", "SignKey", "")); }, 1, 3, true},
        {"run changed", {{"Reviewer1", "reviewer1-pw"}},
            [&] { editTable(in.inst.TablePath(1), [](dbfio::Table& t) { t.setValue(0, "M1", "9"); }); }, 1, 9, false},
        {"no hash value", {{"Reviewer1", "reviewer1-pw"}},
            [&] { editTable(in.inst.TestRunPath(), [](dbfio::Table& t) { t.setValue(recordOf(t, 1), "AMHV", ""); }); },
            1, 9, false},
        {"no record", {{"Reviewer1", "reviewer1-pw"}}, none, 42, 5, false},
        {"no measurement table", {{"Reviewer1", "reviewer1-pw"}}, [&] { QFile::remove(in.inst.TablePath(1)); }, 1, 6,
            false},
    };
    const Snapshot snapshot(in);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snapshot.Restore();
        c.change();
        // Read after the change, since some changes edit this table themselves; a difference later
        // can then come only from Sign.
        const QByteArray before = FileBytes(in.inst.TestRunPath());
        ScriptedHost host;
        in.login->SetHost(host.Table());
        for (const auto& [user, password] : c.entries)
            host.Credentials(user, password);
        EXPECT_EQ(in.login->Sign(in.RunDir(), in.Stamm(), c.run), c.expected) << in.login->LastError();
        EXPECT_EQ(host.CredentialTitles().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(FileBytes(in.inst.TestRunPath()), before);
    }
    // The hosts of the loop are gone by now, so the library needs a living one before the next
    // call.
    in.login->SetHost(in.host.Table());
    snapshot.Restore();
    // A line break in the meaning would add a second Name line to the stored section, so the
    // argument is refused.
    EXPECT_EQ(in.login->Sign(in.RunDir(), in.Stamm(), 1, "Reviewed\r\nName=Guest1"), KRL_E_ARGUMENT - 1000);

    // Without a credentials dialog nothing can be signed or logged into.
    KrlHost noDialogs {};
    // The remaining members stay zero, so this host has no credentials dialog to offer.
    noDialogs.size = sizeof noDialogs;
    in.login->SetHost(&noDialogs);
    EXPECT_EQ(in.login->Sign(in.RunDir(), in.Stamm(), 1), KRL_E_NOHOST - 1000);
    EXPECT_EQ(in.login->ShowLogin(in.Stamm()).status, KRL_E_NOHOST);
}

TEST(LoginLibrary, TablesWithoutASignatureFieldHaveNoSignaturesAndCannotBeSigned)
{
    for (const bool legacySchema : {true, false}) {
        SCOPED_TRACE(legacySchema ? "table without SIGNATURES" : "readerlib.ini without SignatureField");
        LoginInstallation in(legacySchema);
        ASSERT_TRUE(in.login->IsLoaded());
        // In this round the table keeps its SIGNATURES field and only the setting goes, so the two
        // causes are tested apart. The file is rewritten after the libraries were loaded.
        if (!legacySchema)
            in.inst.WriteReaderIni(ReaderIniText(false));
        EXPECT_EQ(in.Verify(1), "0:");
        // Answer 4 comes before the dialog: nobody is asked for a password when there is no place
        // to store a signature.
        EXPECT_EQ(in.Sign(1, "Reviewer1", "reviewer1-pw"), 4);
        EXPECT_TRUE(in.host.CredentialTitles().empty());
    }
}

TEST(LoginLibrary, CopiesKeepTheirSignaturesValid)
{
    LoginInstallation in;
    ASSERT_TRUE(in.login->IsLoaded());
    ASSERT_EQ(in.Sign(1, "Reviewer1", "reviewer1-pw"), 0) << in.login->LastError();
    // COPY takes the records marked "S". Setting the mark after signing does no harm, as it is not
    // part of the signed data.
    editTable(in.inst.TestRunPath(), [](dbfio::Table& t) { t.setValue(recordOf(t, 1), "SELEXP", "S"); });
    const ExpImpLibrary::Answer copied = in.expImp->Run("COPY", in.RunDir());
    ASSERT_EQ(copied.status, KRL_OK) << copied.error;
    // Old number, then new: runs 1 and 2 exist, so the copy of run 1 becomes 3. Its signature
    // stays valid under the new number, so the run number cannot be part of what is signed.
    ASSERT_EQ(copied.numberMap, "1>3");
    EXPECT_EQ(in.Verify(3), "1:0");
    EXPECT_EQ(in.Verify(1), "1:0");
}
