// The settings manager over the data access layer of a reader installation: each scope's document in its own
// database folder, a damaged document kept beside the new one, deletion of a stored document.
#include "core/settings/SettingsManager.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/data/DalFixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

const TIDString kWinUser {QStringLiteral("winuser"), QString()};
const TIDString kZEPUser {QStringLiteral("Operator1"), QString()};
const TIDString kRun1 {QStringLiteral("1"), QStringLiteral("C:\\Users\\Operator1\\Data\\")};

// Where each scope's document of the instances above lies below the installation root.
const char* const kDocumentFiles[]
    = {"ProgramData/KIVO/Settings/KIVOProp.xml", "AppData/Local/KIVO/Settings/WinUserProp.xml",
        "Users/Operator1/Settings/ZEPUserProp.xml", "Users/Operator1/Data/Settings/TestrunProp1.xml"};

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : kDocumentFiles)
            QDir().mkpath(QFileInfo(inst.Native(QLatin1String(file))).path());
        QFile defaults(inst.Native(QStringLiteral("Program/System/KIVO.xml")));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"(<KivoDefaultSettings><TestrunDefaults><C><Name>TChain</Name>
            <D><SettingsAttribute>Cycles</SettingsAttribute><SettingsDefaultValue>10</SettingsDefaultValue><SettingsType>3</SettingsType></D>
            </C></TestrunDefaults></KivoDefaultSettings>)");
    }

    // A new manager with every scope open, as the program has it after a run was opened.
    std::unique_ptr<TSettingsManager> openManager()
    {
        auto manager = std::make_unique<TSettingsManager>();
        manager->SetScopeId(stCommon, TIDString());
        manager->SetScopeId(stWinUser, kWinUser);
        manager->SetScopeId(stZEPUser, kZEPUser);
        manager->SetScopeId(stTestrun, kRun1);
        return manager;
    }
    // One object with a setting in each scope.
    TRegisterResult registerChain(TSettingsManager& manager, SettingsOwner& owner)
    {
        return manager.RegisterSettingsObj(&owner, QStringLiteral("Chain_1"), QStringLiteral("TChain"), owner.Apply(),
            owner.Collect(),
            {{QStringLiteral("Cycles"), stTestrun, kRun1, true}, {QStringLiteral("Font"), stCommon, {}, true},
                {QStringLiteral("Left"), stWinUser, kWinUser, true},
                {QStringLiteral("Zoom"), stZEPUser, kZEPUser, true}},
            QString());
    }

    TempInstallation inst;
    ScopedRecordingErrors errors;
    ScopedScriptedMessageBoxes boxes;
    ScopedDataAccessLayer dal;
};

} // namespace

TEST_F(SettingsStoreTest, EachScopeKeepsItsSettingsInItsDatabase)
{
    {
        auto manager = openManager();
        SettingsOwner owner;
        ASSERT_EQ(registerChain(*manager, owner), rrRegistered);
        EXPECT_EQ(owner.applied, QStringList({QStringLiteral("Cycles=3:10")}));
        owner.state = {{QStringLiteral("Cycles"), 12}, {QStringLiteral("Font"), QStringLiteral("Sans")},
            {QStringLiteral("Left"), 2.5}, {QStringLiteral("Zoom"), true}};
        for (const TSettingsType scope : {stCommon, stWinUser, stZEPUser, stTestrun})
            manager->SaveScopeValues(scope, TIDString(), false, QStringLiteral("no"));
        manager->UnregisterAllObjects();
    }
    for (const char* file : kDocumentFiles)
        EXPECT_TRUE(QFileInfo::exists(inst.Native(QLatin1String(file)))) << file;

    auto manager = openManager();
    SettingsOwner owner;
    ASSERT_EQ(registerChain(*manager, owner), rrRegistered);
    // The defaults first, then the stored values scope by scope.
    EXPECT_EQ(owner.applied,
        QStringList({QStringLiteral("Font=258:Sans"), QStringLiteral("Left=5:2@5"), QStringLiteral("Zoom=11:True"),
            QStringLiteral("Cycles=3:10"), QStringLiteral("Cycles=3:12")}));
    EXPECT_EQ(errors.Count(), 0);

    // Deleted through the data access layer; a document that is not there is passed over.
    manager->DeleteScopeSettings(stTestrun, kRun1, false);
    EXPECT_FALSE(QFileInfo::exists(inst.Native(QLatin1String(kDocumentFiles[stTestrun]))));
    manager->DeleteScopeSettings(stTestrun, kRun1, false);
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(SettingsStoreTest, ADamagedDocumentIsKeptAndReplaced)
{
    const QString file = inst.Native(QLatin1String(kDocumentFiles[stTestrun]));
    const QByteArray damaged = R"(<SettingsClass ClassType="stTestrun"><Setting ID1="1">)";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    auto manager = openManager();
    SettingsOwner owner;
    ASSERT_EQ(registerChain(*manager, owner), rrRegistered);
    EXPECT_EQ(owner.applied, QStringList({QStringLiteral("Cycles=3:10")}));
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Last().MethodName, QStringLiteral("TASCIIAdapter.GetXMLDocument"));
    EXPECT_EQ(ReadAll(file + QStringLiteral(".bad")), damaged);

    owner.state[QStringLiteral("Cycles")] = 11;
    manager->SaveScopeValues(stTestrun, TIDString(), false, QStringLiteral("no"));
    EXPECT_NE(ReadAll(file).indexOf("<Name>Cycles</Name><Value>11</Value><Type>3</Type>"), -1);
    EXPECT_EQ(ReadAll(file + QStringLiteral(".bad")), damaged);

    // A stored document of another kind is deleted when the run is checked.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<Layouts/>");
    }
    EXPECT_FALSE(manager->HasValidSettingsDocument(stTestrun, kRun1));
    EXPECT_FALSE(QFileInfo::exists(file));
}
