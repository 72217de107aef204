#include "data/DALRepository.h"
#include "core/GlobalPaths.h"
#include "core/errors/Termination.h"
#include "data/ASCIIAdapter.h"
#include "data/DataAccessLayer.h"
#include "tests/data/DalFixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

class DALRepositoryTest : public ::testing::Test {
protected:
    test::TempInstallation inst;
    test::ScopedRecordingErrors errors;
    ScopedScriptedMessageBoxes boxes;
};

TDatabaseDef def(const char* name, const char* type, const char* path, const char* driver = "")
{
    return TDatabaseDef {QLatin1String(name), QLatin1String(type), QLatin1String(path), QLatin1String(driver)};
}

QByteArray packetOf(const QList<QByteArray>& rows)
{
    QByteArray xml = R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                     R"(<FIELD attrname="DBNAME" fieldtype="string" WIDTH="40"/>)"
                     R"(<FIELD attrname="DBTYPE" fieldtype="string" WIDTH="20"/>)"
                     R"(<FIELD attrname="PATH" fieldtype="string" WIDTH="255"/>)"
                     R"(<FIELD attrname="DRIVER" fieldtype="string" WIDTH="40"/>)"
                     R"(<FIELD attrname="USERDB" fieldtype="i4"/></FIELDS><PARAMS/></METADATA><ROWDATA>)";
    for (const QByteArray& r : rows)
        xml += "<ROW " + r + "/>";
    return xml + "</ROWDATA></DATAPACKET>";
}

} // namespace

TEST_F(DALRepositoryTest, InstallationRepositoryResolvesEveryRow)
{
    inst.WriteReaderTables();
    test::ScopedDataAccessLayer dal;
    ASSERT_TRUE(dal.Get());
    const TDatabaseList expected = {
        def("DBMapping", "atXML", "C:\\Program\\System\\Mapping"),
        def("Logging", "atText", "C:\\AppData\\Local\\KIVO\\Log"),
        def("CommonSettings", "atXML", "C:\\ProgramData\\KIVO\\Settings"),
        def("WinUserSettings", "atXML", "C:\\AppData\\Local\\KIVO\\Settings"),
        def("KIVODefaults", "atXML", "C:\\Program\\System\\"),
        def("MessTypDB", "atXML", "C:\\Program\\System\\"),
        def("MethodTemplateDB", "atXML", "C:\\Program\\System\\MethodTemplates"),
        def("CommonTemplateDB", "atXML", "C:\\ProgramData\\KIVO\\Templates"),
        def("ZEPUserSettings", "atXML", "C:\\Users\\Operator1\\Settings"),
        def("TestrunSettings", "atXML", "C:\\Users\\Operator1\\Data\\Settings"),
        def("UserTemplateDB", "atXML", "C:\\Users\\Operator1\\Templates"),
        def("LayoutTemplateDB", "atXML", "C:\\Users\\Operator1\\Layouts"),
        def("FDABackup", "atXML", "C:\\Users\\Operator1\\Data\\Backup"),
        def("ReaderUser", "ttDBase", "C:\\Users\\Operator1\\Data\\", "STANDARD"),
        def("Definit", "ttDBase", "C:\\Users\\Operator1\\", "STANDARD"),
        def("ZEPConfig", "atXML", "C:\\Program\\System\\", "STANDARD"),
    };
    EXPECT_EQ(dal.Repository().GetAplicationDatabases(false), expected);
    EXPECT_EQ(errors.Count(), 0) << errors.Last().UserText.toStdString();

    // Every database is registered with its adapter: the document stores got their folders, the engine
    // databases find their tables.
    for (const char* folder : {"Program/System/Mapping", "AppData/Local/KIVO/Log", "ProgramData/KIVO/Settings",
             "AppData/Local/KIVO/Settings", "Program/System/MethodTemplates", "ProgramData/KIVO/Templates",
             "Users/Operator1/Settings", "Users/Operator1/Data/Settings", "Users/Operator1/Templates",
             "Users/Operator1/Layouts", "Users/Operator1/Data/Backup"})
        EXPECT_TRUE(QFileInfo(inst.Native(QLatin1String(folder))).isDir()) << folder;
    EXPECT_TRUE(dal->ExistsTable(QStringLiteral("TESTRUN"), QStringLiteral("ReaderUser"), DefaultSessionName));
    EXPECT_TRUE(dal->ExistsTable(QStringLiteral("TESTDEF"), QStringLiteral("Definit"), DefaultSessionName));
    EXPECT_TRUE(
        dal->ExistsTable(QStringLiteral("DataBaseRepository"), QStringLiteral("ZEPConfig"), DefaultSessionName));
    EXPECT_EQ(dal->GetDirPath(QStringLiteral("FDABackup")), QStringLiteral("C:\\Users\\Operator1\\Data\\Backup"));
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(DALRepositoryTest, UserDatabasesJoinOnlyAfterReset)
{
    inst.WriteReaderTables();
    test::ScopedDataAccessLayer dal(false);
    ASSERT_TRUE(dal.Get());
    EXPECT_EQ(dal.Repository().GetAplicationDatabases(true).size(), 9u); // asked again: the kept list
    EXPECT_TRUE(dal->GetDirPath(QStringLiteral("ReaderUser")).isEmpty());
    EXPECT_FALSE(dal->ExistsTable(QStringLiteral("TESTRUN"), QStringLiteral("ReaderUser"), DefaultSessionName));
    EXPECT_EQ(errors.Count(), 1); // the unknown database was reported by the dispatch

    dal->ResetDatabases();
    EXPECT_EQ(dal.Repository().GetAplicationDatabases(false).size(), 16u);
    EXPECT_TRUE(dal->ExistsTable(QStringLiteral("TESTRUN"), QStringLiteral("ReaderUser"), DefaultSessionName));
}

TEST_F(DALRepositoryTest, UserFlagSelectsRowsAndLastDuplicateWins)
{
    inst.WriteRepository(packetOf({R"(DBNAME="Logging" DBTYPE="atText" PATH="C:\Log1" USERDB="0")",
        R"(DBNAME="User1" DBTYPE="atXML" PATH="C:\U" USERDB="1")",
        R"(DBNAME="Logging" DBTYPE="atCSV" PATH="C:\Log2")"}));
    TDALRepository repo;
    TASCIIAdapter adapter;
    repo.SetAdapter(&adapter);
    const TDatabaseList list = repo.GetAplicationDatabases(false);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Path, QStringLiteral("C:\\Log1"));
    EXPECT_EQ(list[1].Path, QStringLiteral("C:\\Log2")); // a NULL USERDB counts as 0, DRIVER NULL as ""
    EXPECT_TRUE(list[1].Driver.isEmpty());
    EXPECT_EQ(list[2].Name, QStringLiteral("ZEPConfig"));

    TDatabaseDef found;
    ASSERT_TRUE(repo.GetDatabaseDef(QStringLiteral("Logging"), found));
    EXPECT_EQ(found.Type, QStringLiteral("atCSV"));
    QString type = QStringLiteral("untouched");
    EXPECT_FALSE(repo.GetDBType(QStringLiteral("logging"), type)); // names compare exactly
    EXPECT_EQ(type, QStringLiteral("untouched"));

    EXPECT_EQ(repo.GetAplicationDatabases(true).size(), 3u); // the flag has no effect on a kept list
    repo.Clear();
    repo.SetAdapter(&adapter);
    EXPECT_EQ(repo.GetAplicationDatabases(true).size(), 4u);
}

TEST_F(DALRepositoryTest, PlaceHolders)
{
    struct Case {
        const char* text;
        const char* expected;
        bool reported;
    };
    const Case cases[] = {
        {"@AllUserApp@Templates", "C:\\ProgramData\\KIVO\\Templates", false},
        {"@System@@UserName@", "C:\\Program\\System\\Operator1", false},
        {"X@User@Y@OrgUser@Z", "XC:\\Users\\Operator1\\Data\\YC:\\Users\\Operator1\\Z", false},
        {"@Unknown@Folder", "Folder", false},
        {"@user@", "", false}, // keys compare case-sensitively
        {"C:\\@User", "C:\\User", true},
        {"plain", "plain", false},
    };
    for (const Case& c : cases) {
        errors.Clear();
        EXPECT_EQ(ReplacePlaceHolder(QLatin1String(c.text)), QLatin1String(c.expected)) << c.text;
        ASSERT_EQ(errors.Count(), c.reported ? 1 : 0) << c.text;
        if (c.reported) {
            EXPECT_EQ(errors.Last().Message, QStringLiteral("Final @ missing!"));
            EXPECT_EQ(errors.Last().MethodName, QStringLiteral("ReplacePlaceHolder"));
            EXPECT_FALSE(errors.Last().Show);
        }
    }
}

TEST_F(DALRepositoryTest, MissingOrDamagedRepositoryAsksToTerminate)
{
    for (bool damaged : {false, true}) {
        errors.Clear();
        ResetApplicationTerminating();
        if (damaged)
            inst.WriteRepository("<DATAPACKET><METADATA>");
        else
            inst.RemoveRepository();
        TDALRepository repo;
        TASCIIAdapter adapter;
        repo.SetAdapter(&adapter);
        const TDatabaseList list = repo.GetAplicationDatabases(false);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].Name, QStringLiteral("ZEPConfig"));
        EXPECT_TRUE(ApplicationTerminating());
        const test::RecordingErrorManager::Entry last = errors.Last();
        EXPECT_EQ(last.Message, QStringLiteral("Database repository missing!"));
        EXPECT_EQ(last.UserText,
            QStringLiteral("The database repository definition is not available! Please contact support!"));
        EXPECT_EQ(last.MethodName, QStringLiteral("TDALRepository.SetDBListFromTable"));
        EXPECT_TRUE(last.Show);
        EXPECT_EQ(errors.Count(), damaged ? 2 : 1); // a damaged file is reported with its own error first
    }
}

TEST_F(DALRepositoryTest, NoAdapterGivesEmptyList)
{
    TDALRepository repo;
    EXPECT_TRUE(repo.GetAplicationDatabases(false).empty());
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Last().Message, QStringLiteral("No Adapter defined"));
    EXPECT_FALSE(errors.Last().Show);
    EXPECT_FALSE(ApplicationTerminating());
}
