#include "tests/data/DalFixture.h"

#include "core/GlobalPaths.h"
#include "core/errors/Termination.h"
#include "data/DataAccessLayer.h"
#include "data/ExpImpManager.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/TestRunManager.h"
#include "platform/InstallationRoot.h"
#include "readerlibs/dbfio/Dbfio.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kivo::test {

namespace {

const char kRootIni[] = "[Drives]\r\nC=.\r\n[Folders]\r\nLocalAppData=C:\\AppData\\Local\r\n"
                        "CommonAppData=C:\\ProgramData\r\nDocuments=C:\\Users\\Operator1\\Documents\r\n";

} // namespace

TempInstallation::TempInstallation()
{
    m_dir.WriteFile(QStringLiteral("kivo-root.ini"), kRootIni);
    for (const char* folder :
        {"Program/System/Mapping", "Users/Operator1/Data", "Users/Operator1/Documents", "AppData/Local", "ProgramData"})
        QDir().mkpath(m_dir.FilePath(QLatin1String(folder)));
    UseRoot();
    WriteRepository(RepositoryPacket());
}

TempInstallation::TempInstallation(const QString& generatedVariant)
{
    EXPECT_TRUE(CopyGeneratedInstallation(m_dir.Path(), generatedVariant)) << generatedVariant.toStdString();
    UseRoot();
}

TempInstallation::TempInstallation(const TExistingRoot& existing)
    : m_root(existing.Path)
{
    UseRoot();
}

void TempInstallation::UseTestLibrary(const char* entry, const char* fileName)
{
    const QString target = Native(QStringLiteral("Reader/ExeDLL/")) + QLatin1String(fileName);
    EXPECT_TRUE(QFile::copy(QStringLiteral(KIVO_BINARY_DIR "/tests/fixtures/") + QLatin1String(fileName), target));
    const QString iniPath = Native(QStringLiteral("Program/KIVO.INI"));
    QByteArray ini = ReadAll(iniPath);
    const QByteArray key = QByteArray(entry).split('=').first();
    ini.replace(entry, key + '=' + fileName);
    QFile file(iniPath);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ini) == ini.size());
}

void TempInstallation::UseRoot()
{
    EXPECT_TRUE(InstallationRoot().load(m_root));
    ResetGlobalPaths();
    MainDir = QStringLiteral("C:\\Program\\");
    InitGlobalPaths();
    FillPathKeyTable(QStringLiteral("Operator1"), QStringLiteral("C:\\Users\\Operator1\\Data\\"),
        QStringLiteral("C:\\Users\\Operator1\\"));
}

TempInstallation::~TempInstallation()
{
    FreeDALInterface();
    SetDALRepository(nullptr);
    ResetApplicationTerminating();
    ResetGlobalPaths();
    InstallationRoot().clear();
}

QByteArray TempInstallation::RepositoryPacket()
{
    struct Row {
        const char* name;
        const char* type;
        const char* path;
        const char* driver;
        int user;
    };
    const Row rows[] = {
        {"DBMapping", "atXML", "@System@Mapping", nullptr, 0},
        {"Logging", "atText", "@WinUserApp@Log", nullptr, 0},
        {"CommonSettings", "atXML", "@AllUserApp@Settings", nullptr, 0},
        {"WinUserSettings", "atXML", "@WinUserApp@Settings", nullptr, 0},
        {"KIVODefaults", "atXML", "@System@", nullptr, 0},
        {"MessTypDB", "atXML", "@System@", nullptr, 0},
        {"MethodTemplateDB", "atXML", "@System@MethodTemplates", nullptr, 0},
        {"CommonTemplateDB", "atXML", "@AllUserApp@Templates", nullptr, 0},
        {"ZEPUserSettings", "atXML", "@OrgUser@Settings", nullptr, 1},
        {"TestrunSettings", "atXML", "@User@Settings", nullptr, 1},
        {"UserTemplateDB", "atXML", "@OrgUser@Templates", nullptr, 1},
        {"LayoutTemplateDB", "atXML", "@OrgUser@Layouts", nullptr, 1},
        {"FDABackup", "atXML", "@User@Backup", nullptr, 1},
        {"ReaderUser", "ttDBase", "@User@", "STANDARD", 1},
        {"Definit", "ttDBase", "@OrgUser@", "STANDARD", 1},
    };
    QByteArray xml = R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                     R"(<FIELD attrname="DBNAME" fieldtype="string" WIDTH="40"/>)"
                     R"(<FIELD attrname="DBTYPE" fieldtype="string" WIDTH="20"/>)"
                     R"(<FIELD attrname="PATH" fieldtype="string" WIDTH="255"/>)"
                     R"(<FIELD attrname="DRIVER" fieldtype="string" WIDTH="40"/>)"
                     R"(<FIELD attrname="USERDB" fieldtype="i4"/>)"
                     R"(</FIELDS><PARAMS/></METADATA><ROWDATA>)";
    for (const Row& r : rows) {
        xml += QByteArray("<ROW DBNAME=\"") + r.name + "\" DBTYPE=\"" + r.type + "\" PATH=\"" + r.path + "\"";
        if (r.driver)
            xml += QByteArray(" DRIVER=\"") + r.driver + "\"";
        xml += " USERDB=\"" + QByteArray::number(r.user) + "\"/>";
    }
    xml += "</ROWDATA></DATAPACKET>";
    return xml;
}

void TempInstallation::WriteRepository(const QByteArray& packet)
{
    m_dir.WriteFile(QStringLiteral("Program/System/DataBaseRepository.xml"), packet);
}

void TempInstallation::RemoveRepository()
{
    QFile::remove(Native(QStringLiteral("Program/System/DataBaseRepository.xml")));
}

void TempInstallation::WriteReaderTables()
{
    using dbfio::Field;
    const std::string data = Native(QStringLiteral("Users/Operator1/Data/")).toStdString();
    {
        dbfio::Table t;
        ASSERT_TRUE(t.create(data + "TESTRUN.DBF", dbfio::Level::Dbase3,
            {Field {"NR", 'N', 6, 0}, Field {"TESTNAME", 'C', 40, 0}, Field {"DATE", 'C', 10, 0},
                Field {"TIME", 'C', 8, 0}, Field {"SELEXP", 'C', 1, 0}, Field {"AUDIT", 'M', 10, 0},
                Field {"SIGNATURES", 'M', 10, 0}, Field {"ST_MISC", 'M', 10, 0}}))
            << t.error();
        for (int run = 1; run <= 3; ++run) {
            const int i = t.appendRecord();
            const std::string n = std::to_string(run);
            ASSERT_TRUE(t.setValue(i, "NR", n) && t.setValue(i, "TESTNAME", "Test " + n)
                && t.setValue(i, "DATE", "2024-03-05") && t.setValue(i, "TIME", "14:02:3" + n)
                && t.setValue(i, "AUDIT", "Created run " + n + "\r\nChecked")
                && t.setValue(i, "SIGNATURES", run == 2 ? "[Signature 1]\r\nName=Reviewer1\r\n" : "")
                && t.setValue(i, "ST_MISC", run == 1 ? "*" : ""))
                << t.error();
        }
        ASSERT_TRUE(t.close()) << t.error();
    }
    for (int run = 1; run <= 3; ++run) {
        dbfio::Table t;
        ASSERT_TRUE(t.create(data + std::to_string(run) + ".DBF", dbfio::Level::Dbase3,
            {Field {"WELLNUM", 'C', 4, 0}, Field {"CH", 'C', 2, 0}, Field {"M1", 'N', 16, 4}}))
            << t.error();
        for (const char* well : {"A01", "A02"}) {
            const int i = t.appendRecord();
            ASSERT_TRUE(t.setValue(i, "WELLNUM", well) && t.setValue(i, "CH", "1") && t.setNumber(i, "M1", 0.5 * run));
        }
        ASSERT_TRUE(t.close()) << t.error();
    }
    {
        dbfio::Table t;
        ASSERT_TRUE(t.create(Native(QStringLiteral("Users/Operator1/TESTDEF.DBF")).toStdString(), dbfio::Level::Dbase7,
            {Field {"TSTNAME", 'C', 40, 0}, Field {"CONF", 'N', 4, 0}, Field {"ANZKINETICWINDOWS", 'N', 2, 0},
                Field {"KINETICS", 'N', 5, 0}, Field {"ANZCHROMA", 'N', 2, 0}}))
            << t.error();
        const int i = t.appendRecord();
        ASSERT_TRUE(t.setValue(i, "TSTNAME", "Test 1") && t.setValue(i, "CONF", "1"));
        ASSERT_TRUE(t.close()) << t.error();
    }
}

ScopedDataAccessLayer::ScopedDataAccessLayer(bool withUserDatabases)
{
    SetDALRepository(&m_repository);
    m_layer = GetDALInterface();
    if (m_layer && withUserDatabases)
        m_layer->ResetDatabases();
}

ScopedDataAccessLayer::~ScopedDataAccessLayer()
{
    FreeDALInterface();
    SetDALRepository(nullptr);
}

QByteArray ReadAll(const QString& nativePath)
{
    QFile f(nativePath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {

// The run number of a record; -1 for a record without one.
int fixtureRunNumber(const dbfio::Table& t, int record)
{
    const std::string number = t.value(record, "NR");
    return number.find_first_not_of(' ') == std::string::npos ? -1 : std::stoi(number);
}

} // namespace

bool EditRunRecord(const QString& dbf, int run, const std::function<bool(dbfio::Table&, int record)>& edit)
{
    dbfio::Table t;
    if (!t.open(QFile::encodeName(dbf).toStdString(), true))
        return false;
    for (int r = 0; r < t.recordCount(); ++r)
        if (!t.isDeleted(r) && fixtureRunNumber(t, r) == run)
            return edit(t, r) && t.close();
    return false;
}

TestRunRecords ReadTestRunRecords(const QString& dbf)
{
    TestRunRecords rows;
    dbfio::Table t;
    EXPECT_TRUE(t.open(QFile::encodeName(dbf).toStdString(), false)) << t.error();
    for (int r = 0; r < t.recordCount(); ++r) {
        if (t.isDeleted(r))
            continue;
        auto& row = rows[fixtureRunNumber(t, r)];
        for (int f = 0; f < int(t.fields().size()); ++f) {
            std::string text;
            if (t.fields()[size_t(f)].type == 'M')
                EXPECT_TRUE(t.memo(r, f, &text)) << t.error();
            else
                text = t.value(r, f);
            row[t.fields()[size_t(f)].name] = text;
        }
    }
    return rows;
}

struct GeneratedRunAccess::Services {
    ScopedDataAccessLayer layer;
    ScopedScriptedMessageBoxes boxes;
    TExpImpManager libraries;
    TScopedInstall<IExpImpManager> librariesInstall {ExpImpManagerInstance(), &libraries};
    TTestRunManager runs;
    TScopedInstall<ITestRunManager> runsInstall {TestRunManagerInstance(), &runs};
};

GeneratedRunAccess::GeneratedRunAccess(const QString& variant)
    : m_installation(variant)
    , m_shortId(ReaderShortId)
    , m_version(ReaderVersionText)
{
    LoadIniFile();
    ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
    ReaderShortId = QStringLiteral("HA1");
    ReaderVersionText = QStringLiteral("5.20");
    m_services = std::make_unique<Services>();
}

GeneratedRunAccess::~GeneratedRunAccess()
{
    m_services->libraries.UnloadExpImpLibrary();
    m_services.reset();
    FreeTestrunSemaMap();
    ReaderShortId = m_shortId;
    ReaderVersionText = m_version;
}

ScriptedMessageBoxHandler& GeneratedRunAccess::Boxes()
{
    return m_services->boxes;
}

} // namespace kivo::test
