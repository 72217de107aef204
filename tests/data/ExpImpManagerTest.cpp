// The export/import manager on the built export/import library and on stand-ins for the login library, in a
// temporary installation root, with the unload timer on a fake clock.
#include "data/ExpImpManager.h"
#include "core/boxes/ScriptedCredentialsHandler.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/users/LoginService.h"
#include "core/users/UserManager.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "tests/support/ProgramInstallationFixture.h"
#include "tests/support/ReaderRuns.h"
#include "tests/support/RecordingLog.h"

#include <QFile>

#include <cstdio>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The run folder as the program names it. The closing backslash belongs to the path and turns up
// again in the expected error texts.
const QString kRunPath = QStringLiteral("C:\\Users\\Operator1\\Data\\");

// Gives each test a complete installation on disk: the libraries, the key, the user store, three
// test runs and a loaded KIVO.INI. The manager is left to the tests, so that they can change
// files, entries or the clock before they build it.
class ExpImpManagerTest : public ProgramInstallationFixture {
protected:
    void SetUp() override
    {
        // Comes first, because the reader installation below is laid out in the folder the base
        // class provides.
        ProgramInstallationFixture::SetUp();
        reader = std::make_unique<ReaderInstallation>(dir.Path());
        reader->InstallLibrary(QStringLiteral("libkivo_expimp.so"));
        for (const char* lib :
            {"libkivo_login.so", "libfake_reader_ok.so", "libfake_reader_wrong_abi.so", "libfake_reader_no_sign.so"})
            reader->InstallLibrary(QLatin1String(lib));
        reader->WriteReaderIni();
        reader->WriteKey();
        reader->WriteUserStore();
        // The flag marks a run as selected. Runs 1 and 3 are, which is why copies, exports and
        // imports below deal with these two and leave run 2 out.
        reader->WriteTestRuns({{1, true}, {2, false}, {3, true}});
        ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
        useLibraries("libkivo_expimp.so", "libfake_reader_ok.so");
    }
    // Writes KIVO.INI anew and loads it, so the entries take effect for the next library lookup,
    // also in a manager that already exists. A null name leaves the entry out, and the program's
    // default name applies.
    void useLibraries(const char* expImp, const char* login)
    {
        QByteArray ini = "[Control]\r\nEXEDLLPath=ExeDLL\\\r\nUserDBPath=Stamm\\\r\n";
        if (expImp)
            ini += QByteArray("ExpImpDLL=") + expImp + "\r\n";
        if (login)
            ini += QByteArray("LoginDLL=") + login + "\r\n";
        writeIni(ini);
        LoadIniFile();
    }
    // Stores a hash value for each of the three runs, the state that later checks and copies start
    // from. A failed assertion ends only this helper, not the test that called it.
    void hashAll(TExpImpManager& m)
    {
        for (int run : {1, 2, 3})
            ASSERT_TRUE(m.CalcHashValue(kRunPath, run)) << m.LastError().toStdString();
    }

    std::unique_ptr<ReaderInstallation> reader;
    // The time in milliseconds that the manager sees; tests move it by assignment, so nothing has
    // to wait.
    qint64 now = 0;
    // Reads the member at each call instead of keeping a value, so a manager follows every later
    // change of the time. It captures the fixture, which therefore has to outlive the manager.
    TExpImpManager::TClock clock = [this] { return now; };
};

} // namespace

TEST_F(ExpImpManagerTest, HashValuesAreStoredAndCheckedThroughTheLibrary)
{
    TExpImpManager m(clock);
    hashAll(m);
    EXPECT_EQ(m.CheckHashValue(kRunPath, 2), hcUnchanged);
    EXPECT_TRUE(m.LastError().isEmpty());

    dbfio::Table t;
    ASSERT_TRUE(t.open(QFile::encodeName(reader->TablePath(2)).toStdString(), true));
    t.setValue(0, "M1", "1");
    // Closing comes before the check, so that the changed value is in the file when the library
    // computes the hash again.
    t.close();
    // A wrong hash has an answer of its own, apart from a check that could not be carried out,
    // such as the one for run 42 below.
    EXPECT_EQ(m.CheckHashValue(kRunPath, 2), hcManipulated);

    // Whatever the library could not confirm is a failed check, with its reason.
    EXPECT_EQ(m.CheckHashValue(kRunPath, 42), hcCheckFailed);
    EXPECT_TRUE(
        m.LastError().contains(QStringLiteral("Hash value check failed! (Test Run Nr.: 42 Path: %1)").arg(kRunPath)));
    // The manager's own sentence with run number and path is followed by the reason the library
    // gave; both must survive in the one text.
    EXPECT_TRUE(m.LastError().contains(QStringLiteral("test run 42: no record"))) << m.LastError().toStdString();
    EXPECT_FALSE(m.CalcHashValue(kRunPath, 42));
    EXPECT_TRUE(m.LastError().startsWith(QStringLiteral(
        "Hash value calculation failed! May be file/database is corrupt or missing. (Test Run Nr.: 42 Path: ")));
}

// An open checks a run, then its guarded change checks it again: while no file of the run folder changed, the
// second check takes the first's answer without the library; a file rewritten with the same bytes, another run's
// check, or a failed check ask the library again.
TEST_F(ExpImpManagerTest, ASecondCheckOfAnUnchangedRunFolderReusesTheAnswer)
{
    TExpImpManager m(clock);
    hashAll(m);
    // This successful check leaves the answer that the next one may reuse.
    ASSERT_EQ(m.CheckHashValue(kRunPath, 2), hcUnchanged);
    // The library refuses every call from now on: only a reused answer is still "unchanged".
    const QString ini = reader->ExeDll() + QStringLiteral("/readerlib.ini");
    QFile saved(ini);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray iniBytes = saved.readAll();
    saved.close();
    // Without its ini file the library still loads but refuses to work, so any check that reaches
    // it fails. That makes a reused answer visible.
    ASSERT_TRUE(QFile::remove(ini));
    EXPECT_EQ(m.CheckHashValue(kRunPath, 2), hcUnchanged);
    // Run 1 has not been checked before, so the library is asked and refuses. The failure also
    // drops the answer kept for run 2, which the next line shows.
    EXPECT_EQ(m.CheckHashValue(kRunPath, 1), hcCheckFailed) << "another run is checked by the library";
    EXPECT_EQ(m.CheckHashValue(kRunPath, 2), hcCheckFailed) << "the failed check left no answer to reuse";

    QFile restore(ini);
    ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
    restore.write(iniBytes);
    restore.close();
    // With the ini file back the library answers again, and a new answer is kept for the second
    // half of the test.
    ASSERT_EQ(m.CheckHashValue(kRunPath, 2), hcUnchanged);
    QFile table(reader->TablePath(2));
    ASSERT_TRUE(table.open(QIODevice::ReadWrite));
    const QByteArray bytes = table.readAll();
    table.seek(0);
    // The same bytes go back in the same place, so only the file's metadata, such as its times,
    // can show that it was written. That alone must be enough to ask the library again.
    table.write(bytes);
    table.close();
    ASSERT_TRUE(QFile::remove(ini));
    EXPECT_EQ(m.CheckHashValue(kRunPath, 2), hcCheckFailed) << "a rewritten table is read again";
    ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
    restore.write(iniBytes);
    restore.close();
}

// A guarded change begins its journal beside the test-run table and replaces the folder's state token just before its
// check: these alone leave the folder unchanged for the second check, but not a changed table beside them or a file
// of another kind.
TEST_F(ExpImpManagerTest, TheChangeJournalAndItsStateTokenLeaveTheFolderUnchangedForASecondCheck)
{
    // Opens for appending: a missing file is created and an existing one grows. Writing a blank to
    // a table therefore adds one byte at its end, and writing the ini file back gives the right
    // content only if the old one was removed first.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size();
    };
    const QString journal = reader->RunDir() + QStringLiteral("/TESTRUN.JNL");
    struct Case {
        const char* name;
        std::function<bool()> change;
        // The expected answer of the second check: unchanged when the first answer was reused,
        // failed when the library had to be asked.
        int second;
    };
    const Case cases[] = {
        {"journal begun", [&] { return write(journal, "begin\n"); }, hcUnchanged},
        {"journal written and removed", [&] { return write(journal, "begin\n") && QFile::remove(journal); },
            hcUnchanged},
        {"journal begun and the folder's state token replaced",
            [&] {
                // The token is written under a temporary name and then renamed over the real one.
                // The rename replaces an existing file in a single step, and the temporary name is
                // gone afterwards, so it does not count as another file in the folder.
                const QString temporary = reader->RunDir() + QStringLiteral("/.TESTRUN.JNS.tmp");
                return write(journal, "begin\n") && write(temporary, "token\n")
                    && ::rename(QFile::encodeName(temporary).constData(),
                           QFile::encodeName(reader->RunDir() + QStringLiteral("/TESTRUN.JNS")).constData())
                    == 0;
            },
            hcUnchanged},
        {"another file", [&] { return write(reader->RunDir() + QStringLiteral("/NOTES.TXT"), "x"); }, hcCheckFailed},
        {"journal and a changed table", [&] { return write(journal, "begin\n") && write(reader->TablePath(2), " "); },
            hcCheckFailed},
    };
    const QString ini = reader->ExeDll() + QStringLiteral("/readerlib.ini");
    QFile saved(ini);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray iniBytes = saved.readAll();
    saved.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the runs anew, since a case may have altered a table, and removes the journal and
        // the token, so that each case begins without them. Other leftovers do no harm, because
        // the first check comes after this point.
        reader->WriteTestRuns({{1, true}, {2, false}, {3, true}});
        QFile::remove(journal);
        QFile::remove(reader->RunDir() + QStringLiteral("/TESTRUN.JNS"));
        QFile::remove(ini);
        ASSERT_TRUE(write(ini, iniBytes));
        // A new manager for each case starts without an answer from the case before.
        TExpImpManager m(clock);
        hashAll(m);
        ASSERT_EQ(m.CheckHashValue(kRunPath, 2), hcUnchanged);
        // The change has to fall between the two checks, and the library is disabled only after
        // it.
        ASSERT_TRUE(c.change());
        // The library refuses every call from now on: only a reused answer is still "unchanged".
        ASSERT_TRUE(QFile::remove(ini));
        EXPECT_EQ(m.CheckHashValue(kRunPath, 2), c.second);
    }
    EXPECT_TRUE(write(ini, iniBytes));
}

// Whatever is wrong with the library, no check may come out as unchanged. The cases separate a
// library that cannot be used, because it is absent, has another interface version or lacks the
// routine, from one that loads and then refuses.
TEST_F(ExpImpManagerTest, MissingWrongOrFailingLibrariesFailClosedWithTheirTexts)
{
    struct Case {
        const char* name;
        const char* library; // nullptr: KIVO.INI without the key
        std::function<void()> change;
        int check;
        QString text;
    };
    const QString notFound
        = QStringLiteral("ExpImp Dll not found or wrong! ExpImpManager: LoadExpImpDll\r(C:\\Reader\\ExeDLL\\%1).");
    const Case cases[] = {
        {"default name, no such file", nullptr, [] {}, hcNotAvailable, notFound.arg(QStringLiteral("ExpImpPR.Dll"))},
        {"other interface version", "libfake_reader_wrong_abi.so", [] {}, hcNotAvailable,
            notFound.arg(QStringLiteral("libfake_reader_wrong_abi.so"))},
        {"no CheckHV", "libfake_reader_ok.so", [] {}, hcNotAvailable,
            QStringLiteral("Error finding procedure CheckHV! ExpImpManager: GetCheckHVProcedure.")},
        {"library refuses to work", "libkivo_expimp.so",
            [this] { QFile::remove(reader->ExeDll() + QStringLiteral("/readerlib.ini")); }, hcCheckFailed,
            QStringLiteral(
                "Error in procedure CheckHashValue! ExpImpManager: CheckHashValue.\rreaderlib.ini not found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useLibraries(c.library, "libfake_reader_ok.so");
        // Runs after the entries are loaded and before the manager exists, so the manager meets
        // the altered installation on its first call.
        c.change();
        TExpImpManager m(clock);
        EXPECT_EQ(m.CheckHashValue(kRunPath, 1), c.check);
        EXPECT_TRUE(m.LastError().startsWith(c.text)) << m.LastError().toStdString();
        EXPECT_FALSE(m.CalcHashValue(kRunPath, 1));
        // Calculating a hash gives the short text whenever the library or its routine is
        // unavailable, whatever the check said before. A refusing library is left out here, as it
        // has a reason of its own.
        if (c.check == hcNotAvailable) {
            EXPECT_EQ(m.LastError(), QStringLiteral("not supported"));
        }
        bool aborted = true;
        EXPECT_FALSE(m.CallExpImp(emCopy, kRunPath, QString(), aborted, false));
        if (c.check == hcNotAvailable) {
            // Compared from the end, because the reason the library could not be loaded may stand
            // in front.
            EXPECT_TRUE(m.LastError().endsWith(QStringLiteral(
                "Procedure ShowExpImp2 not found! ExpImpManager: CallExpImp\rProbably not all test runs copied!")))
                << m.LastError().toStdString();
        }
        // Depends on the library being usable, not on its success: the one that refuses to work
        // still counts as offering the import.
        EXPECT_EQ(m.ImportFileAvailable(), c.check == hcCheckFailed);
    }
}

TEST_F(ExpImpManagerTest, CopyExportAndImportGiveTheirNumberMaps)
{
    TExpImpManager m(clock);
    hashAll(m);
    EXPECT_TRUE(m.ImportFileAvailable());
    bool aborted = true;
    TNumberMap map;
    ASSERT_TRUE(m.CallExpImp(emCopy, kRunPath, QString(), aborted, false, &map)) << m.LastError().toStdString();
    EXPECT_FALSE(aborted);
    // Maps old run numbers to new ones. Runs 1 and 3 are selected and 3 is the highest number in
    // use, so the copies become 4 and 5.
    EXPECT_EQ(map, (TNumberMap {{1, 4}, {3, 5}}));

    // The older routine is not offered.
    EXPECT_FALSE(m.CallExpImp(emCopy, kRunPath, QString(), aborted, true, &map));
    // The fifth argument chooses between two routines: true asks for ShowExpImp, which this
    // library does not have, and false for ShowExpImp2.
    EXPECT_EQ(m.LastError(),
        QStringLiteral(
            "Procedure ShowExpImp not found! ExpImpManager: CallExpImp\rProbably not all test runs copied!"));

    ScopedScriptedFileDialogs dialogs;
    const QString file = dir.FilePath(QStringLiteral("export.RUN"));
    // Each queued file answers one dialog, in order; a dialog that finds the queue empty counts as
    // cancelled.
    dialogs.EnqueueFile(file);
    ASSERT_TRUE(m.CallExpImp(emExport, kRunPath, QStringLiteral("Test 1.RUN"), aborted, false, &map));
    EXPECT_FALSE(aborted) << m.LastError().toStdString();
    // An export creates no runs, so there are no new numbers to report.
    EXPECT_TRUE(map.isEmpty());
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(dialogs.Requests()[0].Save);
    // For an export the third argument is the name offered in the save dialog, while the file
    // written is the one chosen there.
    EXPECT_EQ(dialogs.Requests()[0].SuggestedName, QStringLiteral("Test 1.RUN"));

    dialogs.EnqueueFile(file);
    ASSERT_TRUE(m.CallExpImp(emImport, kRunPath, QString(), aborted, false, &map));
    // The keys are the numbers stored in the file and the values the next free ones. Runs 4 and 5
    // came from the copy, so the import continues with 6 and 7.
    EXPECT_EQ(map, (TNumberMap {{1, 6}, {3, 7}}));
    // Takes the path from the argument and opens no dialog, so nothing is queued for it. Importing
    // the same file once more gives further new runs, 8 and 9.
    ASSERT_TRUE(m.CallExpImp(emImportFile, kRunPath, file, aborted, false, &map));
    EXPECT_EQ(map, (TNumberMap {{1, 8}, {3, 9}}));

    // A cancelled dialog stops without a text; a refused file stops with the library's reason.
    ASSERT_TRUE(m.CallExpImp(emImport, kRunPath, QString(), aborted, false, &map));
    // The call itself returned true: that says the library ran, while this flag says whether it
    // stopped early. An empty text then means the user cancelled, and a filled one gives the
    // reason for a refusal.
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(m.LastError().isEmpty());
    const QString bad = dir.WriteFile(QStringLiteral("bad.RUN"), "PK");
    ASSERT_TRUE(m.CallExpImp(emImportFile, kRunPath, bad, aborted, false, &map));
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(m.LastError().contains(QStringLiteral("was not imported"))) << m.LastError().toStdString();
    // A refused file leaves no numbers from the import before it.
    EXPECT_TRUE(map.isEmpty());
}

TEST_F(ExpImpManagerTest, TheLibraryIsLoadedOnceForCallsWithinTheDelayAndFreedAfterIt)
{
    TExpImpManager m(clock);
    hashAll(m);
    // Three hash calculations within the delay share one load.
    EXPECT_EQ(m.ExpImpLoadCount(), 1);
    now = 3000;
    EXPECT_EQ(m.CheckHashValue(kRunPath, 1), hcUnchanged);
    now = 7000;
    // The last lookup was at 3000. At 7000 only 4000 ms have passed and the library stays; at 8000
    // it has been idle for 5000 ms and is freed.
    m.UnloadTimerEvent(); // 4000 ms after the last lookup
    EXPECT_TRUE(m.IsExpImpLoaded());
    now = 8000;
    m.UnloadTimerEvent();
    EXPECT_FALSE(m.IsExpImpLoaded());
    EXPECT_EQ(m.CheckHashValue(kRunPath, 1), hcUnchanged);
    // The check after the unload brought the library back by itself, which is the second load.
    EXPECT_EQ(m.ExpImpLoadCount(), 2);
}

// Freeing a library while one of its routines is on the stack would crash on return. The manager
// therefore has to know that a call is running, and hold back both the timer and an explicit
// unload until it ends.
TEST_F(ExpImpManagerTest, TheLibraryIsNeverFreedDuringACall)
{
    TExpImpManager m(clock);
    hashAll(m);
    ScopedScriptedFileDialogs dialogs;
    bool loadedInDialog = false;
    // The dialog's loop delivers the timer and the auto-lock while the library waits for the user.
    dialogs.SetWhileOpen([&] {
        // Far beyond the unload delay, so the timer event would free the library if time alone
        // decided.
        now += 60000;
        m.UnloadTimerEvent();
        // This request is not dropped: it is carried out once the call has returned.
        m.UnloadExpImpLibrary();
        // Recorded here and checked after the call. As the variable starts as false, the later
        // check also proves that the dialog was really open.
        loadedInDialog = m.IsExpImpLoaded() && m.ExpImpInUse();
    });
    dialogs.EnqueueFile(dir.FilePath(QStringLiteral("x.RUN")));
    bool aborted = true;
    EXPECT_TRUE(m.CallExpImp(emExport, kRunPath, QString(), aborted, false));
    EXPECT_FALSE(aborted) << m.LastError().toStdString();
    EXPECT_TRUE(loadedInDialog);
    EXPECT_FALSE(m.IsExpImpLoaded()); // the auto-lock's unload took effect after the call
    EXPECT_FALSE(m.ExpImpInUse());

    // The timer alone waits for its next event after the call.
    dialogs.SetWhileOpen([&] {
        now += 60000;
        m.UnloadTimerEvent();
    });
    dialogs.EnqueueFile(dir.FilePath(QStringLiteral("y.RUN")));
    // Taken before the call, because the dialog moves the clock on by 60000.
    const qint64 start = now;
    EXPECT_TRUE(m.CallExpImp(emExport, kRunPath, QString(), aborted, false));
    EXPECT_TRUE(m.IsExpImpLoaded());
    // Sets the clock back to exactly one delay after the start of the call. The library is freed
    // at this time, so the delay counts from the lookup that began the call, not from the moments
    // spent in the dialog.
    now = start + TExpImpManager::UnloadDelayMs;
    m.UnloadTimerEvent();
    EXPECT_FALSE(m.IsExpImpLoaded());
}

TEST_F(ExpImpManagerTest, LibraryLogLinesGoToTheErrorLog)
{
    RecordingLog log;
    {
        // Declared before the manager and so removed after it: the recorder is in place for the
        // manager's whole life, and the log itself outlives both.
        TScopedInstall<ILogManager> installed(LogManagerInstance(), &log);
        TExpImpManager m(clock);
        hashAll(m);
        bool aborted = false;
        EXPECT_TRUE(m.CallExpImp(emCopy, kRunPath, QString(), aborted, false));
    }
    // Calculating the three hashes logs nothing; the single line comes from the copy.
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_EQ(log.errors[0], QStringLiteral("test runs copied (1>4;3>5) | Export/import library | ExpImpManager"));
}

TEST_F(ExpImpManagerTest, LoginAnswersBecomeTheCallersResults)
{
    TExpImpManager m(clock);
    // Starts with other values, so the checks show that the manager really fills both results.
    QString user = QStringLiteral("old"), path = QStringLiteral("old");
    EXPECT_TRUE(m.LoginUser(user, path, 1));
    EXPECT_EQ(user, QStringLiteral("Reviewer1%ABCD"));
    EXPECT_EQ(path, QStringLiteral("C:\\Users\\Operator1"));
    EXPECT_TRUE(m.LoginUser(user, path, 3));
    // Here the answer is the user database folder, in native form and built from the UserDBPath
    // entry, not a path of drive C.
    EXPECT_EQ(path, root + QStringLiteral("/Reader/Stamm/"));
    EXPECT_TRUE(m.LoginUser(user, path, 0)); // refused: ran, nobody logged in
    EXPECT_TRUE(user.isEmpty() && path.isEmpty());
    // Only a failure of the routine returns false. A refused login, as in the call above, returns
    // true with both names empty.
    EXPECT_FALSE(m.LoginUser(user, path, 2));
    EXPECT_EQ(m.LastError(),
        QStringLiteral("Error in procedure ShowLoginKIVO! ExpImpManager: Login.\rthe user store is unsafe"));
    EXPECT_FALSE(m.LoginInUse());

    struct SignCase {
        int run;
        int code;
    };
    for (const SignCase c : {SignCase {100, 0}, {99, 1}, {101, 2}, {102, 3}, {103, 3}, {104, 4}, {106, 4}, {108, 5},
             {107, 9}, {109, 6}, {142, 6}, {50, 6}}) {
        SCOPED_TRACE(c.run);
        EXPECT_EQ(m.SignTestRun(kRunPath, c.run, QStringLiteral("Reviewed")), c.code);
    }
    // A signer without the right is a refusal of its own, named by the library.
    EXPECT_EQ(m.SignTestRun(kRunPath, 107), 9);
    EXPECT_EQ(m.LastError(), QStringLiteral("the user may not sign"));

    QString text;
    EXPECT_TRUE(m.VerifyTestRunSignatures(kRunPath, 100, text));
    EXPECT_EQ(text, QStringLiteral("1:0"));
    EXPECT_FALSE(m.VerifyTestRunSignatures(kRunPath, 104, text));
    EXPECT_EQ(m.LastError(),
        QStringLiteral("\rUnknown Error!\rCan't open Measure Database.\rError in procedure VerifDBASESSignatures_VB: "
                       "\rUnknown Error!\rCan't open Measure Database."));
    EXPECT_FALSE(m.VerifyTestRunSignatures(kRunPath, 50, text));
    EXPECT_TRUE(m.LastError().startsWith(QStringLiteral("Error in procedure VerifyDBASESignatures!")));

    // Without the routines: signing is not available, and neither is a verified opening.
    useLibraries("libkivo_expimp.so", "libfake_reader_no_sign.so");
    // The manager from above takes up the changed LoginDLL entry without being built again. Code 8
    // stands for a missing routine, apart from the refusals and errors in the table.
    EXPECT_EQ(m.SignTestRun(kRunPath, 100), 8);
    EXPECT_EQ(m.LastError(), QStringLiteral("Signing not available"));
    text = QStringLiteral("stale");
    EXPECT_FALSE(m.VerifyTestRunSignatures(kRunPath, 100, text));
    // The result is emptied even when nothing could be verified, so an old text cannot pass for a
    // verification.
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(m.LastError(), QStringLiteral("Signature verification not available"));

    useLibraries("libkivo_expimp.so", "libfake_reader_wrong_abi.so");
    EXPECT_FALSE(m.LoginUser(user, path, 1));
    EXPECT_TRUE(
        m.LastError().startsWith(QStringLiteral("Login Dll not found or wrong! ExpImpManager: "
                                                "LoadLoginDll\r(C:\\Reader\\ExeDLL\\libfake_reader_wrong_abi.so).")));
    // A library that cannot be loaded also clears the user, so no earlier login remains in the
    // caller's variable.
    EXPECT_TRUE(user.isEmpty());
}

TEST_F(ExpImpManagerTest, TheLoginLibraryLogsInFindsUsersSignsAndVerifiesThroughTheCredentialsDialog)
{
    useLibraries("libkivo_expimp.so", "libkivo_login.so");
    TExpImpManager m(clock);
    hashAll(m);
    ScopedScriptedCredentials dialog;
    TUserManager users;
    // Makes this user manager the current one, from which the name preset in the signature dialog
    // is taken.
    TScopedInstall<IUserManager> current(UserManagerInstance(), &users);

    QString user, path;
    dialog.EnqueueCredentials(QStringLiteral("Reviewer1"), QStringLiteral("reviewer1-pw"));
    ASSERT_TRUE(m.LoginUser(user, path, 1)) << m.LastError().toStdString();
    EXPECT_EQ(user, QStringLiteral("Reviewer1%5ADU"));
    EXPECT_EQ(path, QStringLiteral("C:\\Users\\Operator1"));
    // No credentials are queued any more, so the dialog counts as cancelled. The names from the
    // successful login are cleared.
    EXPECT_TRUE(m.LoginUser(user, path, 1)); // cancelled: ran, nobody logged in
    EXPECT_TRUE(user.isEmpty() && path.isEmpty());
    EXPECT_FALSE(m.LoginInUse());

    bool exists = false, manage = false;
    EXPECT_TRUE(m.UserExists(QStringLiteral("Operator1"), exists, manage));
    EXPECT_TRUE(exists && manage);
    EXPECT_TRUE(m.UserExists(QStringLiteral("Disabled1"), exists, manage));
    // A disabled account is reported as not existing and without the right to manage, although the
    // routine itself ran.
    EXPECT_FALSE(exists || manage);

    // The signature's dialog starts with the logged-in user.
    ASSERT_TRUE(users.SetUser(QStringLiteral("Reviewer1"), kRunPath, QStringLiteral("C:\\Users\\Operator1"), 0));
    dialog.EnqueueCredentials(QStringLiteral("Reviewer1"), QStringLiteral("reviewer1-pw"));
    EXPECT_EQ(m.SignTestRun(kRunPath, 1, QStringLiteral("Reviewed")), 0) << m.LastError().toStdString();
    EXPECT_EQ(dialog.Requests().back().Title, QStringLiteral("Sign test run 1"));
    EXPECT_EQ(dialog.Requests().back().PresetUser, QStringLiteral("Reviewer1"));
    // Storing a signature does not count as manipulation: the run still passes its hash check
    // afterwards.
    EXPECT_EQ(m.CheckHashValue(kRunPath, 1), hcUnchanged);
    QString text;
    EXPECT_TRUE(m.VerifyTestRunSignatures(kRunPath, 1, text)) << m.LastError().toStdString();
    EXPECT_EQ(text, QStringLiteral("1:0"));
    EXPECT_TRUE(m.VerifyTestRunSignatures(kRunPath, 2, text));
    // Run 2 was never signed. That is a successful verification with a count of 0, where the run
    // signed once gives "1:0".
    EXPECT_EQ(text, QStringLiteral("0:"));

    dialog.EnqueueCredentials(QStringLiteral("Guest1"), QStringLiteral("guest1-pw"));
    // The credentials are accepted but the user lacks the right, which gives 9; the cancelled
    // dialog below gives 1. Both ways out must release the library.
    EXPECT_EQ(m.SignTestRun(kRunPath, 2), 9);
    EXPECT_TRUE(m.LastError().contains(QStringLiteral("may not sign"))) << m.LastError().toStdString();
    EXPECT_EQ(m.SignTestRun(kRunPath, 2), 1); // cancelled
    EXPECT_FALSE(m.LoginInUse());

    // The stand-in without the routine cannot confirm anybody.
    useLibraries("libkivo_expimp.so", "libfake_reader_ok.so");
    EXPECT_FALSE(m.UserExists(QStringLiteral("Operator1"), exists, manage));
    // A missing routine leaves the user unconfirmed, so callers must not take the false return for
    // a mere technical detail.
    EXPECT_FALSE(exists);
    EXPECT_EQ(m.LastError(), QStringLiteral("Error finding procedure KrlUserExists! ExpImpManager: UserExists."));
}

TEST_F(ExpImpManagerTest, TheUserManagerReachesTheLoginLibraryThroughTheInstalledService)
{
    useLibraries("libkivo_expimp.so", "libkivo_login.so");
    TExpImpManager m(clock);
    // The login service reaches the library through the installed manager, so this has to be in
    // place before anyone logs in.
    TScopedInstall<IExpImpManager> manager(ExpImpManagerInstance(), &m);
    InstallExpImpLoginService();
    ScopedScriptedCredentials dialog;
    TUserManager users;

    EXPECT_TRUE(
        users.SetExternalUser(QStringLiteral("OPERATOR1%B5PQ"), kRunPath, QStringLiteral("C:\\Users\\Operator1")));
    // A user handed over from outside may only execute; after the login through the dialog below,
    // this limit is gone.
    EXPECT_TRUE(users.GetUser()->IsExecuteOnly());
    // The accepted name above carries a part after the percent sign. A bare name is refused.
    EXPECT_FALSE(users.SetExternalUser(QStringLiteral("Keeper1"), kRunPath, QStringLiteral("C:\\Users\\Operator1")));
    dialog.EnqueueCredentials(QStringLiteral("Operator1"), QStringLiteral("operator1-pw"));
    EXPECT_TRUE(users.Login());
    EXPECT_EQ(users.GetUser()->Name, QStringLiteral("Operator1"));
    EXPECT_FALSE(users.GetUser()->IsExecuteOnly());
    EXPECT_EQ(users.GetUser()->DataPath, QStringLiteral("C:\\Users\\Operator1\\Data\\"));

    // The service and its factory are global and would outlast the manager, which is local to this
    // test. Releasing the service and clearing the factory keeps later tests from reaching it.
    LoginServiceInstance().Release();
    LoginServiceInstance().SetFactory({});
}

TEST(ExpImpNumberMap, ReadsOnlyPairsOfRunNumbers)
{
    TNumberMap map;
    // An empty text is valid and means that no runs were numbered.
    EXPECT_TRUE(ParseNumberMap(QString(), &map));
    EXPECT_TRUE(map.isEmpty());
    EXPECT_TRUE(ParseNumberMap(QStringLiteral("1>4;3>5"), &map));
    EXPECT_EQ(map, (TNumberMap {{1, 4}, {3, 5}}));
    // In order: a separator at the end, a missing new number, three numbers in a pair, letters,
    // run number 0, and an empty pair in the middle.
    for (const char* bad : {"1>4;", "1>", "1>4>5", "a>b", "0>1", "1>4;;3>5"}) {
        EXPECT_FALSE(ParseNumberMap(QLatin1String(bad), &map)) << bad;
        // A rejected text leaves nothing behind, neither the earlier content nor the valid pair at
        // the start of "1>4;".
        EXPECT_TRUE(map.isEmpty());
    }
}
