#include "core/GlobalPaths.h"
#include "core/ExportNames.h"
#include "core/SystemUtils.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/formats/FormatSettings.h"
#include "core/users/ServicePasswords.h"
#include "platform/InstallationRoot.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/ScopedEnv.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tests/support/ProgramInstallationFixture.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <unistd.h>

using namespace kivo;

namespace {

// Adds nothing of its own; it gives the suite its name while the base supplies the ini writer, the
// temporary folder and the recorders.
class GlobalPathsTest : public test::ProgramInstallationFixture { };

// Makes a password hash string in the form the ini setting expects. The salt is random, so two
// calls with the same password give different strings, and they must be verified rather than
// compared. The minimum limits keep the tests quick.
QString hashOf(const char* password)
{
    char out[crypto_pwhash_STRBYTES];
    EXPECT_EQ(sodium_init() < 0, false);
    EXPECT_EQ(
        crypto_pwhash_str(out, password, strlen(password), crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
    return QString::fromLatin1(out);
}

} // namespace

TEST_F(GlobalPathsTest, EmptyIniGivesEveryDefault)
{
    // An empty file is not the same as a missing one: it loads without a message box, and every
    // setting falls back to its default.
    writeIni("");
    LoadIniFile();
    ASSERT_TRUE(IniFile);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(MainDir, QStringLiteral("C:\\Program\\"));
    EXPECT_EQ(SystemDir, QStringLiteral("C:\\Program\\System\\"));
    EXPECT_EQ(ImageDir, QStringLiteral("C:\\Program\\Img\\"));
    EXPECT_EQ(WinUserAppDir, QStringLiteral("C:\\AppData\\Local\\KIVO\\"));
    EXPECT_EQ(AllUserAppDir, QStringLiteral("C:\\ProgramData\\KIVO\\"));
    // After loading, both application data folders must exist on disk, not just as path strings.
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/AppData/Local/KIVO")).isDir());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/ProgramData/KIVO")).isDir());
    EXPECT_EQ(MaxOpenTestRuns, 20);
    EXPECT_EQ(ProbeSize, 3);
    EXPECT_TRUE(TestrunTableColumns.isEmpty());
    EXPECT_EQ(DefaultLineWidth, 1);
    EXPECT_EQ(AxisWidth, 2);
    EXPECT_EQ(PrintFontSize, 10);
    EXPECT_FALSE(AdvancedChartScaling);
    EXPECT_FALSE(EnableQuantile);
    EXPECT_EQ(MinimumWavelength, 180);
    EXPECT_EQ(MaximumWavelength, 1200);
    EXPECT_EQ(CurveFitMaxIterations, 200);
    EXPECT_EQ(GetAutoLockInterval(), 10);
    EXPECT_TRUE(IsInfoLoggingOn());
    EXPECT_EQ(GetHelpFileName(), QStringLiteral("C:\\Program\\KivoHelp.chm"));
    // Set by hand, since the two paths below are built from this folder when they are asked for.
    ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
    EXPECT_EQ(GetReaderLibraryDir(), QStringLiteral("C:\\Reader\\ExeDLL\\"));
    EXPECT_EQ(GetUserDBPath(), QStringLiteral("C:\\Reader\\Stamm\\"));
    // Every key of the table reads its default.
    for (int i = 0; i < KivoIniKeyCount; ++i) {
        // Two separate defaults are checked for each key. Reading an absent key returns the
        // caller's own fallback, here a question mark, while the default from the table comes from
        // IniKeyDefault.
        const auto& k = KivoIniKeys[i];
        EXPECT_EQ(
            ReadIniString(QLatin1String(k.Section), QLatin1String(k.Key), QStringLiteral("?")), QStringLiteral("?"))
            << k.Key;
        EXPECT_EQ(IniKeyDefault(QLatin1String(k.Section), QLatin1String(k.Key)), QLatin1String(k.Default)) << k.Key;
    }
    // Section and key are found without regard to case.
    EXPECT_EQ(IniKeyDefault(QStringLiteral("control"), QStringLiteral("expimpdll")), QStringLiteral("ExpImpPR.Dll"));
    // With a decimal comma the list separator has to be a semicolon, or the numbers in a CSV line
    // would be split.
    EXPECT_EQ(CsvSeparator, CurrentDecimalSeparator() == QLatin1Char(',') ? QStringLiteral(";") : QStringLiteral(","));
    EXPECT_EQ(ExportNamePattern, QStringLiteral("<automatic filename creation>"));
}

TEST_F(GlobalPathsTest, EachValueIsReadOnItsOwn)
{
    // Mixes readable, unreadable and empty values in the same sections, so that a bad value which
    // stopped the loading would show up in a good one after it.
    writeIni("[AppPath]\r\nSystem=Sys\\\r\nImages=Pictures\\\r\n"
             "[AppSettings]\r\nNoOfMaxOpendTestruns=abc\r\nAutoLockInterval=x\r\n"
             "[WellScanning]\r\nProbeSize=5\r\n"
             "[ChartSettings]\r\nDefaultLineWidth=3\r\nAxisWidth=wide\r\nPrintFontSize=12\r\n"
             "AdvancedChartScaling=true\r\nMinimumWavelength=200\r\nMaximumWavelength=\r\n"
             "[CalcSettings]\r\nEnableQuantile=1\r\n[CurveFit]\r\nMaxIterations=0\r\n"
             "[LogManager]\r\nLogging=off\r\n"
             "[TestrunTable]\r\nSP_MeasDBNr=True\r\nsp_testname=0\r\nNoSuchId=True\r\nSP_Date=-1\r\nSP_Time=yes\r\n");
    LoadIniFile();
    // The ini value is relative and gets joined to the program folder.
    EXPECT_EQ(SystemDir, QStringLiteral("C:\\Program\\Sys\\"));
    EXPECT_EQ(ImageDir, QStringLiteral("C:\\Program\\Pictures\\"));
    // A bad count does not stop the probe size after it.
    EXPECT_EQ(MaxOpenTestRuns, 20);
    EXPECT_EQ(ProbeSize, 5);
    EXPECT_EQ(GetAutoLockInterval(), 10);
    EXPECT_EQ(DefaultLineWidth, 3);
    EXPECT_EQ(AxisWidth, 2);
    EXPECT_EQ(PrintFontSize, 12);
    EXPECT_TRUE(AdvancedChartScaling);
    EXPECT_EQ(MinimumWavelength, 200);
    EXPECT_EQ(MaximumWavelength, 1200);
    EXPECT_TRUE(EnableQuantile);
    // Zero is a readable number but no usable iteration count, so the default of 200 stays.
    EXPECT_EQ(CurveFitMaxIterations, 200);
    EXPECT_TRUE(IsInfoLoggingOn()); // only "Off" exactly switches it off
    // The columns keep the order of the file. Names match without regard to case, as sp_testname
    // shows, and an unknown name still takes its place as SN_Unknown. True and -1 switch a column
    // on; 0 and yes leave it off.
    const QList<QPair<TSemaId, bool>> columns {
        {SP_MeasDBNr, true}, {SP_TestName, false}, {SN_Unknown, true}, {SP_Date, true}, {SP_Time, false}};
    EXPECT_EQ(TestrunTableColumns, columns);

    writeIni("[LogManager]\r\nLogging=Off\r\n[AppSettings]\r\nAutoLockInterval=-1\r\n");
    LoadIniFile();
    EXPECT_FALSE(IsInfoLoggingOn());
    // A negative interval is kept as given, unlike the unreadable x above, which fell back to 10.
    EXPECT_EQ(GetAutoLockInterval(), -1);
    EXPECT_TRUE(TestrunTableColumns.isEmpty()); // a new load forgets the old columns
    // The probe size of 5 from the first load is gone: loading again starts from the defaults, not
    // from the current values.
    EXPECT_EQ(ProbeSize, 3);
}

TEST_F(GlobalPathsTest, MissingIniKeepsDefaultsAndTellsTheUser)
{
    // No ini file has been written, so loading finds none, reports it once and carries on.
    LoadIniFile();
    EXPECT_FALSE(IniFile);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Reading INI File Error..."));
    EXPECT_EQ(boxes.Last().Text,
        QStringLiteral("Inifile C:\\Program\\KIVO.INI not found! Using default settings. \r"
                       "This may cause unexpected behavier of KIVO!"));
    // With no ini file open the read helpers still work: a string read returns the caller's
    // fallback and a section read an empty list.
    EXPECT_EQ(
        ReadIniString(QStringLiteral("Control"), QStringLiteral("LoginDLL"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(ReadIniSection(QStringLiteral("TestrunTable")).isEmpty());
    EXPECT_EQ(MaxOpenTestRuns, 20);
}

TEST_F(GlobalPathsTest, PathKeysAreExact)
{
    writeIni("");
    LoadIniFile();
    // Set before the table is filled, because the filling takes the folder from this global.
    ConfigDir = QStringLiteral("C:\\Program\\Config\\HA1\\");
    FillPathKeyTable();
    EXPECT_EQ(PathKeyTable().size(), 7u);
    EXPECT_EQ(GetPathByKey(QStringLiteral("System")), SystemDir);
    EXPECT_EQ(GetPathByKey(QStringLiteral("Config")), ConfigDir);
    // The table has its full size before any user is known; the user's entry is merely empty.
    EXPECT_TRUE(GetPathByKey(QStringLiteral("User")).isEmpty());
    // The arguments are the user name, the data folder and the user's original folder, found again
    // under UserName, User and OrgUser.
    FillPathKeyTable(QStringLiteral("Operator1"), QStringLiteral("C:\\Users\\Operator1\\Data\\"),
        QStringLiteral("C:\\Users\\Operator1\\"));
    EXPECT_EQ(GetPathByKey(QStringLiteral("User")), QStringLiteral("C:\\Users\\Operator1\\Data\\"));
    EXPECT_EQ(GetPathByKey(QStringLiteral("UserName")), QStringLiteral("Operator1"));
    EXPECT_EQ(GetPathByKey(QStringLiteral("OrgUser")), QStringLiteral("C:\\Users\\Operator1\\"));
    EXPECT_EQ(GetPathByKey(QStringLiteral("WinUserApp")), WinUserAppDir);
    // Path keys are case-sensitive, unlike the section and key names of the ini file.
    EXPECT_TRUE(GetPathByKey(QStringLiteral("user")).isEmpty());
    FillPathKeyTable(); // keeps the user
    EXPECT_EQ(GetPathByKey(QStringLiteral("UserName")), QStringLiteral("Operator1"));
}

TEST_F(GlobalPathsTest, LibrariesResolveOnlyInsideTheInstallation)
{
    dir.WriteFile(QStringLiteral("Reader/ExeDLL/libkivo_expimp.so"), "x");
    QDir().mkpath(dir.FilePath(QStringLiteral("outside")));
    // A symbolic link can be made without its target existing, so the test does not depend on what
    // the machine has in /usr/lib.
    ASSERT_EQ(::symlink("/usr/lib/x.so",
                  QFile::encodeName(dir.FilePath(QStringLiteral("Reader/ExeDLL/link.so"))).constData()),
        0);
    ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
    // One name is a plain file in the library folder; the other climbs two levels from
    // C:\Reader\ExeDLL to the top of the drive and must be refused.
    writeIni("[Control]\r\nExpImpDLL=libkivo_expimp.so\r\nLoginDLL=../../evil.so\r\n");
    LoadIniFile();
    QString error;
    EXPECT_EQ(GetExpImpLibraryPath(&error), root + QStringLiteral("/Reader/ExeDLL/libkivo_expimp.so"));
    EXPECT_TRUE(GetLoginLibraryPath(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // Covers names that could lead out of the given folder: absolute paths, parent steps, a drive
    // prefix, a link and an empty name. A missing file is still accepted, because the check
    // concerns the place and not the existence.
    struct Case {
        const char* folder;
        const char* name;
        bool ok;
    } cases[] = {
        {"C:\\Reader\\ExeDLL\\", "LIBKIVO_EXPIMP.SO", true}, // matched without regard to case
        {"C:\\Reader\\ExeDLL", "missing.so", true}, // absent, but inside: the loader fails closed
        {"C:\\Reader\\ExeDLL\\", "/usr/lib/x.so", false},
        {"C:\\Reader\\ExeDLL\\", "..\\..\\x.so", false},
        {"C:\\Reader\\ExeDLL\\", "C:x.so", false},
        {"C:\\Reader\\ExeDLL\\", "..", false},
        {"C:\\Reader\\ExeDLL\\", "", false},
        {"C:\\Reader\\ExeDLL\\", "link.so", false}, // a link that leaves the installation
        {"/usr/lib/", "x.so", false},
        {"", "x.so", false},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so an old message cannot pass for the error of a later
        // refusal.
        QString e;
        const QString path = ResolveInstallationFile(QLatin1String(c.folder), QLatin1String(c.name), &e);
        EXPECT_EQ(!path.isEmpty(), c.ok) << c.folder << c.name << " " << e.toStdString();
        // The added slash matters: without it a neighbouring folder whose name merely begins like
        // root would pass.
        if (c.ok)
            EXPECT_TRUE(path.startsWith(root + QLatin1Char('/')));
        else
            EXPECT_FALSE(e.isEmpty());
    }
}

TEST_F(GlobalPathsTest, ServicePasswordsAreSettings)
{
    // The hash itself contains equals signs, commas and dollar signs, so the setting has to be
    // read whole after the first equals sign.
    writeIni(
        QByteArray("[Service]\r\nHashServicePassword=") + hashOf("hash-pw").toLatin1() + "\r\nRepairPassword=\r\n");
    LoadIniFile();
    EXPECT_EQ(CheckServicePassword(TServicePassword::HashRecalculation, QStringLiteral("hash-pw")),
        TServicePasswordCheck::Accepted);
    EXPECT_TRUE(VerifyServicePassword(QStringLiteral("hash-pw"), TServicePassword::HashRecalculation));
    // Differs from the right password only in the case of the last letter.
    EXPECT_EQ(CheckServicePassword(TServicePassword::HashRecalculation, QStringLiteral("hash-pW")),
        TServicePasswordCheck::Wrong);
    EXPECT_FALSE(VerifyServicePassword(QString(), TServicePassword::HashRecalculation));
    // An empty setting refuses the service function with a message that says why.
    EXPECT_FALSE(IsServicePasswordSet(TServicePassword::Repair));
    // An empty password must not match an empty setting. The answer is NotSet rather than Wrong,
    // so the caller can explain the refusal.
    EXPECT_EQ(CheckServicePassword(TServicePassword::Repair, QString()), TServicePasswordCheck::NotSet);
    EXPECT_FALSE(VerifyServicePassword(QString(), TServicePassword::Repair));
    // The message names the ini key, which tells the user which setting to fill in.
    EXPECT_TRUE(ServicePasswordRefusedText(TServicePassword::Repair).contains(QLatin1String("RepairPassword")));

    // None of these is a usable hash: plain text, the argon2i variant and a broken argon2id
    // string. Each is entered as its own password, so a plain text comparison would accept it and
    // fail the test.
    for (const char* stored : {"plain-password", "$argon2i$v=19$m=32,t=2,p=1$c2FsdHNhbHQ$aGFzaA", "$argon2id$broken"}) {
        writeIni(QByteArray("[Service]\r\nRepairPassword=") + stored + "\r\n");
        LoadIniFile();
        EXPECT_FALSE(VerifyServicePassword(QLatin1String(stored), TServicePassword::Repair)) << stored;
        EXPECT_NE(
            CheckServicePassword(TServicePassword::Repair, QLatin1String(stored)), TServicePasswordCheck::Accepted);
    }
}

TEST_F(GlobalPathsTest, SilentDeleteOnlyBelowTheDataFolders)
{
    writeIni("");
    LoadIniFile();
    // Makes Operator1's data folder one of the places where silent deletion is allowed.
    FillPathKeyTable(QStringLiteral("Operator1"), QStringLiteral("C:\\Users\\Operator1\\Data\\"),
        QStringLiteral("C:\\Users\\Operator1\\"));
    dir.WriteFile(QStringLiteral("AppData/Local/KIVO/TempDB0/a.tmp"), "x");
    dir.WriteFile(QStringLiteral("Users/Operator1/Data/Backup/RODI1.asb"), "x");
    dir.WriteFile(QStringLiteral("Users/Operator1/Data/TESTRUN.DBF"), "x");

    // Empty and blank text, drive roots, relative and network paths, program files and a data
    // folder itself are all refused. The path with parent steps begins like a data folder, but
    // three steps up from C:\AppData\Local\KIVO reach C:\, so it ends at C:\Program.
    const char* const refused[] = {
        "",
        "  ",
        "C:\\",
        "C:",
        "\\",
        "KIVO\\TempDB0",
        "C:\\Program\\KIVO.INI",
        "C:\\AppData\\Local\\KIVO",
        "C:\\AppData\\Local\\KIVO\\..\\..\\..\\Program",
        "C:\\..\\x",
        "\\\\server\\share\\x",
        "/",
    };
    for (const char* path : refused) {
        // Cleared for each path, so the count of 1 proves that this refusal was reported, and
        // reported once.
        errors.Clear();
        EXPECT_FALSE(DeleteFileSilently(QLatin1String(path))) << path;
        EXPECT_EQ(errors.Count(), 1) << path;
    }
    EXPECT_FALSE(DeleteFileSilently(QDir::homePath()));
    EXPECT_TRUE(QFile::exists(dir.FilePath(QStringLiteral("Program/KIVO.INI"))));

    // A folder below a data folder is removed together with the file in it.
    EXPECT_TRUE(DeleteFileSilently(QStringLiteral("C:\\AppData\\Local\\KIVO\\TempDB0")));
    EXPECT_FALSE(QFileInfo::exists(dir.FilePath(QStringLiteral("AppData/Local/KIVO/TempDB0"))));
    // The lower-case path has to find the file written as RODI1.asb, also on a file system that
    // tells cases apart.
    EXPECT_TRUE(DeleteFileSilently(QStringLiteral("c:\\users\\operator1\\data\\backup\\rodi1.asb")));
    EXPECT_TRUE(QFile::exists(dir.FilePath(QStringLiteral("Users/Operator1/Data/TESTRUN.DBF"))));

    // A user path set to the drive itself opens nothing up.
    FillPathKeyTable(QStringLiteral("X"), QStringLiteral("C:\\"), QStringLiteral("C:\\"));
    EXPECT_FALSE(DeleteFileSilently(QStringLiteral("C:\\Users\\Operator1\\Data\\TESTRUN.DBF")));
}

TEST_F(GlobalPathsTest, SilentDeleteJudgesLinkedDataFoldersWhereTheyLead)
{
    writeIni("");
    LoadIniFile();
    // A second temporary folder outside the installation holds the places that the links lead to.
    test::TempDir elsewhere;
    // Resolved first, because the system's temporary folder may itself be reached through a link,
    // and paths are judged by where they really lead.
    const QString outside = QFileInfo(elsewhere.Path()).canonicalFilePath();
    // These files must survive every refused call. The first two lie outside the installation, the
    // third in Operator2's data folder; later lines rely on this order.
    const QStringList untouched = {
        elsewhere.WriteFile(QStringLiteral("foreign/me.txt"), "x"),
        elsewhere.WriteFile(QStringLiteral("home/docs/f.txt"), "x"),
        dir.WriteFile(QStringLiteral("Users/Operator2/Data/Backup/x.asb"), "x"),
    };
    // Points the home folder into the temporary one for the length of this test, so the real home
    // folder is not involved.
    const test::ScopedEnv home("HOME", QFile::encodeName(outside + QStringLiteral("/home")));
    auto link = [](const QString& target, const QString& at) {
        // The parent folder must exist first, or symlink fails.
        QDir().mkpath(QFileInfo(at).absolutePath());
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
    };
    // Operator1's data folder leads out of the installation, Operator3's to the home folder, and a link inside
    // Operator2's data folder points out.
    ASSERT_TRUE(link(outside + QStringLiteral("/foreign"), root + QStringLiteral("/Users/Operator1/Data")));
    ASSERT_TRUE(link(outside + QStringLiteral("/home"), root + QStringLiteral("/Users/Operator3/Data")));
    // Here the data folder is a real one, created when x.asb was written, and only the entry named
    // out is a link.
    ASSERT_TRUE(link(outside + QStringLiteral("/foreign"), root + QStringLiteral("/Users/Operator2/Data/out")));

    // Each path looks as if it were below its user's data folder. Taken as text, the last one
    // steps from out back to Data, through Backup to Operator2 and into Data again, so it names
    // the data folder itself, which may not be deleted.
    const struct {
        const char* user;
        const char* path;
    } refused[] = {
        {"Operator1", "C:\\Users\\Operator1\\Data\\me.txt"},
        {"Operator3", "C:\\Users\\Operator3\\Data\\docs\\f.txt"},
        {"Operator3", "C:\\Users\\Operator3\\Data\\docs"},
        {"Operator2", "C:\\Users\\Operator2\\Data\\out\\me.txt"},
        {"Operator2", "C:\\Users\\Operator2\\Data\\out\\..\\Backup\\..\\..\\Data"},
    };
    for (const auto& c : refused) {
        const QString user = QLatin1String(c.user);
        FillPathKeyTable(
            user, QStringLiteral("C:\\Users\\%1\\Data\\").arg(user), QStringLiteral("C:\\Users\\%1\\Data\\").arg(user));
        errors.Clear();
        EXPECT_FALSE(DeleteFileSilently(QLatin1String(c.path))) << c.path;
        EXPECT_EQ(errors.Count(), 1) << c.path;
        // The same place given in native form is judged alike.
        const QString native = NativePath(QLatin1String(c.path), nullptr, false);
        if (!native.isEmpty()) {
            EXPECT_FALSE(DeleteFileSilently(native)) << native.toStdString();
        }
    }
    // Native paths outside the installation are refused before anything else.
    for (const QString& path : untouched.mid(0, 2))
        EXPECT_FALSE(DeleteFileSilently(path)) << path.toStdString();
    // Has to run before the deletions below, which remove the third file on purpose.
    for (const QString& file : untouched)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();

    // The link in a data folder goes itself; its target stays.
    FillPathKeyTable(QStringLiteral("Operator2"), QStringLiteral("C:\\Users\\Operator2\\Data\\"),
        QStringLiteral("C:\\Users\\Operator2\\"));
    // The same link was refused as part of a longer path above; named as the last part, it is an
    // entry of the data folder and may go.
    EXPECT_TRUE(DeleteFileSilently(QStringLiteral("C:\\Users\\Operator2\\Data\\out")));
    EXPECT_TRUE(QFile::exists(untouched[0]));
    // A native path is accepted too, as long as it lies below the current user's data folder.
    EXPECT_TRUE(DeleteFileSilently(root + QStringLiteral("/Users/Operator2/Data/Backup/x.asb")));
}

TEST_F(GlobalPathsTest, SystemQueriesAndValidObjects)
{
    EXPECT_FALSE(GetWindowsUserName().isEmpty());
    // The user name must come back without an error having been recorded on the way.
    EXPECT_EQ(errors.Count(), 0);
    int a = 0;
    EXPECT_FALSE(IsObjectValid(nullptr));
    EXPECT_FALSE(IsObjectValid(&a));
    // Validity is a matter of registration by address: the same living variable is invalid before
    // this call and again after it is unregistered.
    RegisterValidObject(&a);
    EXPECT_TRUE(IsObjectValid(&a));
    UnregisterValidObject(&a);
    EXPECT_FALSE(IsObjectValid(&a));
}

TEST(ExportNames, TokensAndPatterns)
{
    EXPECT_EQ(GetExportNameTag(3), QStringLiteral("<ID1>"));
    // Token indexes run from 0 to 9. The index behind the last one gives an empty tag, and the
    // same 10 is the answer for a text that is no token; id1 fails because case counts.
    EXPECT_EQ(GetExportNameTag(10), QStringLiteral("<>"));
    EXPECT_EQ(ExportTokenIndex(QStringLiteral("time:hhmm")), 9);
    EXPECT_EQ(ExportTokenIndex(QStringLiteral("id1")), 10);
    const QStringList patterns = GetExportNamePatterns();
    ASSERT_EQ(patterns.size(), 11);
    EXPECT_EQ(patterns.first(), QStringLiteral("<automatic filename creation>"));
    // The first ten patterns can be addressed like the tokens, so index 9 is the time in both; the
    // last pattern joins two tokens.
    EXPECT_EQ(patterns.at(9), QStringLiteral("<time:hhmm>"));
    EXPECT_EQ(patterns.last(), QStringLiteral("<date:yymmdd>_<time:hhmm>"));
}

TEST(ExportNames, HostileTokenValuesAreCleaned)
{
    // Separators, control characters and characters not allowed in file names each become one
    // underscore; then dots and blanks at the ends go. So ..\..\x turns into .._.._x and ends as
    // _.._x. Device names get a leading underscore, with or without an extension, but COM10 is not
    // one of them. Long values are cut to 64 characters, and a value of dots alone ends up empty.
    struct Case {
        QString value;
        QString cleaned;
    } cases[] = {
        {QStringLiteral("..\\..\\x"), QStringLiteral("_.._x")},
        {QStringLiteral("a/b"), QStringLiteral("a_b")},
        {QStringLiteral("C:\\Windows"), QStringLiteral("C__Windows")},
        {QStringLiteral("CON"), QStringLiteral("_CON")},
        {QStringLiteral("nul.txt"), QStringLiteral("_nul.txt")},
        {QStringLiteral("Com3"), QStringLiteral("_Com3")},
        {QStringLiteral("COM10"), QStringLiteral("COM10")},
        {QStringLiteral("x\ty\nz\x01"), QStringLiteral("x_y_z_")},
        {QStringLiteral(" .hidden. "), QStringLiteral("hidden")},
        {QStringLiteral("a<b>c:d\"e|f?g*h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {QStringLiteral("Assay 12 (plate 3)"), QStringLiteral("Assay 12 (plate 3)")},
        {QStringLiteral("...."), QString()},
        {QString(200, QLatin1Char('x')), QString(64, QLatin1Char('x'))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanExportNameToken(c.value), c.cleaned) << c.value.toStdString();
}

TEST(ExportNames, TheFileStaysInsideTheExportFolder)
{
    const QString dir = QStringLiteral("C:\\Users\\Operator1\\Report");
    // Parent steps are judged by where they end. From Report, \sub\..\..\Report\x.csv goes into
    // sub, back, up to Operator1 and into Report again, so it is accepted, while \..\..\x.csv ends
    // above the folder. A doubled backslash collapses to one, so \\server\x becomes a subfolder
    // instead of a network path.
    struct Case {
        const char* name;
        const char* path; // empty: refused
    } cases[] = {
        {"\\TRno12.CSV", "C:\\Users\\Operator1\\Report\\TRno12.CSV"},
        {"\\sub\\x.csv", "C:\\Users\\Operator1\\Report\\sub\\x.csv"},
        {"\\..\\..\\x.csv", ""},
        {"\\sub\\..\\..\\Report\\x.csv", "C:\\Users\\Operator1\\Report\\x.csv"},
        {"\\a:b.csv", ""},
        {"\\", ""},
        {"\\..", ""},
        {"\\CON", ""},
        {"\\\\server\\x", "C:\\Users\\Operator1\\Report\\server\\x"},
    };
    for (const auto& c : cases) {
        QString error;
        const QString path = MakeExportFilePath(dir, QLatin1String(c.name), &error);
        EXPECT_EQ(path, QLatin1String(c.path)) << c.name;
        // An error text must be there exactly when the path is refused; a first character of zero
        // marks the empty expected path.
        EXPECT_EQ(error.isEmpty(), *c.path != 0) << c.name;
    }
    // A folder in native form keeps forward slashes in the result, and its trailing slash is not
    // doubled.
    EXPECT_EQ(MakeExportFilePath(QStringLiteral("/home/u/Report/"), QStringLiteral("\\x.csv")),
        QStringLiteral("/home/u/Report/x.csv"));
    EXPECT_TRUE(MakeExportFilePath(QStringLiteral("/home/u/Report"), QStringLiteral("/../x.csv")).isEmpty());
    // Without an export folder there is nothing to stay inside, so the name is refused.
    EXPECT_TRUE(MakeExportFilePath(QString(), QStringLiteral("\\x.csv")).isEmpty());
}
