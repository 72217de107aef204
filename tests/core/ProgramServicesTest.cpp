#include "core/ProgramServices.h"
#include "core/GlobalPaths.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/errors/LogInterface.h"
#include "core/users/ServicePasswords.h"
#include "platform/InstallationRoot.h"
#include "tests/support/RecordingLog.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include "tests/support/ProgramInstallationFixture.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

const QString kFailed = QStringLiteral("Function to execute an external program failed:\r\n");

QString writeScript(const test::TempDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.WriteFile(name, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Runs the event loop until the condition holds or 10 s pass.
template <class F> bool waitFor(F condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return condition();
}

using test::RecordingLog;

} // namespace

TEST(ProgramServices, MissingProgramGivesTheFileNotFoundTextAndLeavesNothingListed)
{
    QString error;
    EXPECT_EQ(ExecuteProgram("Missing", {"/nonexistent/folder/editor", {}, {}}, error), 3);
    EXPECT_EQ(error, kFailed + "The specified path could not be found.");
    EXPECT_EQ(ExecuteProgram("Missing", {"kivo-no-such-program", {"x"}, {}}, error), 2);
    EXPECT_EQ(error, kFailed + "The specified file could not be found.");
    EXPECT_TRUE(RunningProgramTitles().isEmpty());

    EXPECT_EQ(ExecuteProgramErrorText(193, "tool"), kFailed + "tool is not a valid Windows application.");
    EXPECT_EQ(ExecuteProgramErrorText(267, "tool"), kFailed + "Invalid directory.");
    EXPECT_EQ(ExecuteProgramErrorText(31, "tool"), kFailed + "Error: 31.");
}

TEST(ProgramServices, ExecuteProgramWaitsAndKeepsArgumentsApart)
{
    test::TempDir dir;
    const QString script = writeScript(dir, "write.sh", "printf '%s|%s' \"$1\" \"$(pwd)\" > out.txt\n");
    QString error;
    // One argument with blanks and quotes stays one argument; the script's folder is its working folder.
    EXPECT_EQ(ExecuteProgram("Writer", {script, {"a \"b\"; c"}, {}}, error), 0) << error.toStdString();
    QFile out(dir.FilePath("out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(out.readAll()), "a \"b\"; c|" + QDir(dir.Path()).canonicalPath());
    EXPECT_TRUE(RunningProgramTitles().isEmpty());
}

TEST(ProgramServices, ClosingOneProgramAsksWithItsTitleAndEndsTheWait)
{
    ScopedScriptedMessageBoxes boxes;
    QStringList listed;
    bool refused = true, closed = false;
    QTimer::singleShot(100, [&] {
        listed = RunningProgramTitles();
        boxes.EnqueueButton(2);
        refused = !CloseRunningPrograms(true);
        boxes.EnqueueButton(1);
        closed = CloseRunningPrograms(true);
    });
    QElapsedTimer clock;
    clock.start();
    QString error;
    EXPECT_EQ(ExecuteProgram("Inifile Editor", {"sleep", {"30"}, {}}, error), 0);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(listed, QStringList {"Inifile Editor"});
    EXPECT_TRUE(refused);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(RunningProgramTitles().isEmpty());
    ASSERT_EQ(boxes.Count(), 2);
    const auto r = boxes.Last();
    EXPECT_EQ(r.Caption, "Closing");
    EXPECT_EQ(r.Icon, ICON_QUESTION);
    EXPECT_EQ(r.Text,
        "The window   Inifile Editor  is still open!\rAttention: unsaved changes in the window will be "
        "lost\rif you close the window now!");
    EXPECT_EQ(r.Buttons, (QStringList {"Close", "Cancel"}));
    EXPECT_TRUE(CloseRunningPrograms(true)); // nothing left: no question
    EXPECT_EQ(boxes.Count(), 2);
}

TEST(ProgramServices, ClosingSeveralProgramsListsThemAll)
{
    ScopedScriptedMessageBoxes boxes;
    int inner = -1;
    bool closed = false;
    QTimer::singleShot(50, [&] {
        QTimer::singleShot(100, [&] {
            boxes.EnqueueButton(1);
            closed = CloseRunningPrograms(true);
        });
        QString e;
        inner = ExecuteProgram("Report", {"sleep", {"30"}, {}}, e);
    });
    QString error;
    EXPECT_EQ(ExecuteProgram("Inifile Editor", {"sleep", {"30"}, {}}, error), 0);
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(boxes.Last().Text,
        "The following windows are still open: \r > Inifile Editor\r > Report\rAttention: "
        "unsaved changes in the windows will be lost\rif you close the windows now!");
    EXPECT_EQ(boxes.Last().Buttons, (QStringList {"Close All", "Cancel"}));
}

TEST(ProgramServices, FreeSpaceIsCappedBelowFourGibibytes)
{
    EXPECT_EQ(CapFreeSpace(0), 0u);
    EXPECT_EQ(CapFreeSpace(4294967294ull), 4294967294ull);
    EXPECT_EQ(CapFreeSpace(4294967296ull), 4294967295ull);
    EXPECT_EQ(CapFreeSpace(1ull << 50), 4294967295ull);
    test::TempDir dir;
    bool ok = false;
    EXPECT_LE(CappedFreeDiskSpace(dir.Path(), &ok), MaxReportedFreeSpace);
    EXPECT_TRUE(ok);
}

TEST(ProgramServices, RegisteredMessagesKeepTheirNames)
{
    RegisterProgramMessages();
    EXPECT_EQ(RegisteredMessageName(BringToFrontMessage()), "ZEPM_BringToFront");
    EXPECT_EQ(RegisteredMessageName(DelObjMessage()), "ZEPM_DelObj");
    EXPECT_EQ(RegisteredMessageName(LoadTRMessage()), "ZEPM_LoadTR");
    EXPECT_NE(BringToFrontMessage(), DelObjMessage());
}

TEST(ServicePasswordScramble, FixedFactorsAndHashOfTheScrambledText)
{
    // Byte 1 + 1 x 0xA5, byte 2 + 2 x 0x13, modulo 256: the same everywhere, so stored hashes stay valid.
    EXPECT_EQ(ScrambleText("AB"), QString(QChar(230)) + QChar(104));
    EXPECT_EQ(ScrambleText("").size(), 0);
    EXPECT_EQ(ScrambleText("password").size(), 8);
    EXPECT_NE(ScrambleText("Secret"), ScrambleText("secret"));
    // Characters beyond Latin-1 travel as their UTF-8 bytes and do not collide with control characters.
    EXPECT_NE(ScrambleText(QString(QChar(0x101))), ScrambleText(QString(QChar(1))));
}

namespace {

class InstallationTest : public test::ProgramInstallationFixture { };

} // namespace

TEST_F(InstallationTest, PasswordBoxChecksTheScrambledEntryAgainstTheStoredHash)
{
    const QString hash = ServicePasswordHash("rep-pw");
    ASSERT_TRUE(hash.startsWith("$argon2id$"));
    writeIni("[Service]\r\nRepairPassword=" + hash.toLatin1() + "\r\n");
    LoadIniFile();
    RecordingLog log;
    TScopedInstall<ILogManager> logInstalled(LogManagerInstance(), &log);
    auto verifier = [](const QString& e) { return VerifyServicePassword(e, TServicePassword::Repair); };
    boxes.EnqueuePassword("Rep-pw");
    boxes.EnqueuePassword("rep-pw");
    EXPECT_TRUE(ZEPPasswordBox(nullptr, "Service password:", "Database repair", -1, verifier));
    EXPECT_EQ(boxes.RefusedPasswords(), 1);
    // The refusal is logged, the entry is not.
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains("Database repair"));
    EXPECT_FALSE(log.errors[0].contains("Rep-pw"));
    // The plain password itself is not what the setting holds.
    EXPECT_FALSE(VerifyServicePassword("rep-pw", TServicePassword::Repair));
}

// Only the right password of that function authorises it; an empty setting asks nothing and says why.
TEST_F(InstallationTest, ServiceFunctionIsAuthorisedOnlyByItsPassword)
{
    struct Case {
        QByteArray ini;
        QStringList entries;
        bool granted;
        int passwordBoxes;
    };
    const QByteArray hash = ServicePasswordHash("rep-pw").toLatin1();
    const Case cases[] = {
        {"[Service]\r\nRepairPassword=\r\n", {}, false, 0},
        {"[Service]\r\nRepairPassword=not-a-hash\r\n", {}, false, 0},
        {"[Service]\r\nRepairPassword=" + hash + "\r\n", {"wrong"}, false, 1},
        {"[Service]\r\nRepairPassword=" + hash + "\r\n", {"wrong", "rep-pw"}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini.toStdString());
        writeIni(c.ini);
        LoadIniFile();
        boxes.Clear();
        for (const QString& entry : c.entries)
            boxes.EnqueuePassword(entry);
        const TServiceAuthorisation authorisation
            = AuthoriseServiceFunction(TServicePassword::Repair, QStringLiteral("Service password:"));
        EXPECT_EQ(authorisation.Grants(TServicePassword::Repair), c.granted);
        EXPECT_FALSE(authorisation.Grants(TServicePassword::HashRecalculation));
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Password required"));
        if (!c.passwordBoxes) {
            EXPECT_EQ(boxes.Last().Text, ServicePasswordRefusedText(TServicePassword::Repair));
        }
    }
    EXPECT_FALSE(TServiceAuthorisation().Grants(TServicePassword::Repair));
}

TEST_F(InstallationTest, SaltedHashIsReproducibleAndReadLikeTheRandomOne)
{
    const QByteArray salt(16, '\x2A');
    const QString hash = ServicePasswordHashWithSalt("rep-pw", salt);
    EXPECT_EQ(hash, ServicePasswordHashWithSalt("rep-pw", salt));
    EXPECT_NE(hash, ServicePasswordHashWithSalt("rep-pw", QByteArray(16, '\x2B')));
    // The encoding of the randomly salted string: algorithm, version and cost, then salt and hash of the same size.
    const QString random = ServicePasswordHash("rep-pw");
    EXPECT_EQ(hash.section(QLatin1Char('$'), 0, 3), random.section(QLatin1Char('$'), 0, 3));
    EXPECT_EQ(hash.size(), random.size());
    EXPECT_TRUE(ServicePasswordHashWithSalt("rep-pw", QByteArray(15, 'x')).isEmpty());
    EXPECT_TRUE(ServicePasswordHashWithSalt("rep-pw", QByteArray(17, 'x')).isEmpty());

    writeIni("[Service]\r\nRepairPassword=" + hash.toLatin1() + "\r\n");
    LoadIniFile();
    EXPECT_TRUE(VerifyServicePassword(ScrambleText("rep-pw"), TServicePassword::Repair));
    EXPECT_FALSE(VerifyServicePassword(ScrambleText("rep-pW"), TServicePassword::Repair));
}

TEST_F(InstallationTest, EditIniFileReloadsAfterTheEditorChangedIt)
{
    const QString editor = writeScript(dir, "edit.sh", "sed -i 's/=5/=7/' \"$1\"\n");
    writeIni("[AppSettings]\r\nNoOfMaxOpendTestruns=5\r\n[AppPath]\r\nEditor=" + editor.toUtf8() + "\r\n");
    LoadIniFile();
    ASSERT_EQ(MaxOpenTestRuns, 5);
    EditIniFile();
    EXPECT_FALSE(IniEditing);
    EXPECT_EQ(MaxOpenTestRuns, 7);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "Inifile changed! Most settings need a restart to affect!");
    EXPECT_EQ(boxes.Last().Caption, "Show Inifile!");
    EXPECT_EQ(boxes.Last().Icon, ICON_INFORMATION);

    // An editor that changes nothing gives no message.
    const QString viewer = writeScript(dir, "view.sh", "exit 0\n");
    writeIni("[AppSettings]\r\nNoOfMaxOpendTestruns=5\r\n[AppPath]\r\nEditor=" + viewer.toUtf8() + "\r\n");
    LoadIniFile();
    boxes.Clear();
    EditIniFile();
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(InstallationTest, EditTextFileFailuresAreTold)
{
    writeIni("[AppPath]\r\nEditor=/nonexistent/editor --wait\r\n");
    LoadIniFile();
    EditIniFile();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, kFailed + "The specified path could not be found.");
    EXPECT_EQ(boxes.Last().Caption, "Show Inifile!");
    EXPECT_EQ(boxes.Last().Icon, ICON_STOP);
    EXPECT_FALSE(IniEditing);

    boxes.Clear();
    EditTextFile("C:\\Program\\Missing.txt", "Report", false);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "Report C:\\Program\\Missing.txt not found");
    EXPECT_EQ(boxes.Last().Caption, "Error");
    EXPECT_EQ(boxes.Last().Icon, ICON_INFORMATION);
}

TEST_F(InstallationTest, WithoutEditorTheOpenerShowsTheFileAndASaveReloadsIt)
{
    // A stand-in for the desktop's opener that edits the file a moment later.
    test::TempDir bin;
    writeScript(bin, "xdg-open", "(sleep 0.3; sed -i 's/=5/=9/' \"$1\") >/dev/null 2>&1 &\n");
    const QByteArray path = qgetenv("PATH"), visual = qgetenv("VISUAL");
    qputenv("PATH", bin.Path().toUtf8() + ":" + path);
    qunsetenv("VISUAL");
    writeIni("[AppSettings]\r\nNoOfMaxOpendTestruns=5\r\n");
    LoadIniFile();
    EditIniFile();
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(waitFor([] { return MaxOpenTestRuns == 9; }));
    EXPECT_EQ(boxes.Last().Text, "Inifile changed! Most settings need a restart to affect!");
    qputenv("PATH", path);
    if (!visual.isEmpty())
        qputenv("VISUAL", visual);
}

TEST_F(InstallationTest, MissingHelpFileIsTold)
{
    writeIni("[AppPath]\r\nHelpFile=Help\\KivoHelp.html\r\n");
    LoadIniFile();
    EXPECT_FALSE(ShowHelpTopic(4500));
    ASSERT_EQ(boxes.Count(), 1);
    // One sentence with the folder as the file system names it.
    const QString folder
        = QDir::toNativeSeparators(QFileInfo(NativePath("C:\\Program\\Help\\KivoHelp.html")).absolutePath());
    EXPECT_EQ(boxes.Last().Text, "The help is not installed: KivoHelp.html was not found in " + folder + ".");
    EXPECT_FALSE(boxes.Last().Text.contains("C:\\"));
}

TEST(LayoutCalculator, WellNamesOnStandardPlates)
{
    TLayoutCalculator plate(96);
    EXPECT_EQ(plate.Rows(), 8);
    EXPECT_EQ(plate.Columns(), 12);
    struct Case {
        const char* name;
        int32_t row, column, key;
    };
    const Case cases[]
        = {{"A1", 1, 1, 13}, {"H12", 8, 12, 108}, {"a1", 27, 1, 325}, {"f1", 32, 1, 385}, {"B05", 2, 5, 29}};
    for (const Case& c : cases) {
        EXPECT_EQ(TLayoutCalculator::RowOfWell(c.name), c.row) << c.name;
        EXPECT_EQ(TLayoutCalculator::ColumnOfWell(c.name), c.column) << c.name;
        EXPECT_EQ(plate.WellOrderKey(c.name), c.key) << c.name;
    }
    bool ok = true;
    EXPECT_EQ(TLayoutCalculator::ColumnOfWell("Ax", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TLayoutCalculator::ColumnOfWell("A", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TLayoutCalculator::RowOfWell(""), 0);

    plate.SetWellCount(16);
    EXPECT_EQ(plate.Rows(), 0);
    EXPECT_EQ(plate.Columns(), 0);
    plate.SetWellCount(1536);
    EXPECT_EQ(plate.Rows(), 32);
    EXPECT_EQ(TLayoutCalculator::RowOfWell("f1"), plate.Rows()); // the last row of a 1536-well plate
}
