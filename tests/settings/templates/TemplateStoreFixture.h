/*
 * Gives tests a place to write templates and the templates to write. SetUp calls open, which a
 * test may call again to change to another variant of the installation; sample then builds a
 * template in memory and store puts it into one of the stores. The mapping of measurement types is
 * shared beyond the fixture, so it is emptied on opening and on closing.
 */
#pragma once
// A generated reader installation opened as the program opens it, with helpers to reach the template stores and
// the run settings folder by their native paths.

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/users/UserManager.h"
#include "settings/templates/TemplateFiles.h"
#include "settings/templates/Templates.h"
#include "tests/data/DalFixture.h"
#include "tools/harness/RecordingErrorManager.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace kivo::test {

// An execute-only user logged in while it lives.
class ScopedExecuteOnly {
public:
    ScopedExecuteOnly()
    {
        // EXPECT, because ASSERT cannot be used in a constructor. Both members exist by now, so
        // the user logs in with m_users already installed.
        EXPECT_TRUE(
            m_users.SetUser(QStringLiteral("Operator"), QStringLiteral("C:\\D\\"), QStringLiteral("C:\\U\\"), 1));
    }

private:
    TUserManager m_users;
    // Declared after m_users, whose address it holds, so it is destroyed first.
    TScopedInstall<IUserManager> m_install {UserManagerInstance(), &m_users};
};

class TemplateStoreFixture : public ::testing::Test {
protected:
    void open(const QString& variant = QStringLiteral("base"))
    {
        // Entries from the variant opened before would otherwise remain valid for the next one.
        MessTypeMapping().clear();
        // emplace destroys the earlier access before it builds the new one, so two are never open
        // together.
        access.emplace(variant);
        // Tests write files here directly, and QFile does not create missing folders.
        for (const QString& store :
            {MethodTemplateDBName, UserTemplateDBName, CommonTemplateDBName, TestRunSettingsDBName})
            QDir().mkpath(folder(store));
    }
    void SetUp() override { open(); }
    void TearDown() override
    {
        access.reset();
        MessTypeMapping().clear();
    }

    static QString folder(const QString& store) { return NativePath(GetDALInterface()->GetDirPath(store)); }
    static QString file(const QString& store, const QString& name)
    {
        return folder(store) + QLatin1Char('/') + name + QStringLiteral(".xml");
    }
    static QString runTable() { return folder(QStringLiteral("ReaderUser")) + QStringLiteral("/TESTRUN.DBF"); }

    // A template of two objects, the process chain's with inactive wells.
    static std::unique_ptr<TTemplateXMLFile> sample(const QString& name, TTemplateType type = ttProtocol,
        TAMessTypID methods = {MESSID_ABSORP}, bool hasCycles = false, QStringList protocols = {})
    {
        auto made = std::make_unique<TTemplateXMLFile>(name, type);
        made->Description = QStringLiteral("first line\nsecond line");
        made->AllowedMethods = methods;
        made->HasCycles = hasCycles;
        made->AssignedProtocols = protocols;
        auto chain = std::make_unique<TTemplateSettingObject>(
            QStringLiteral("TProcessChain"), QStringLiteral("TProcessChain"));
        // The order matters to the tests: the wells are attribute 0 and the caption is attribute
        // 1.
        chain->Attributes = {{QStringLiteral("InaktiveWells"), QStringLiteral("(1;1)"), QStringLiteral("256")},
            {QStringLiteral("Caption"), name, QStringLiteral("256")}};
        made->Objects.push_back(std::move(chain));
        auto view = std::make_unique<TTemplateSettingObject>(QStringLiteral("PlateView"), QStringLiteral("TPlateView"));
        view->Attributes = {{QStringLiteral("Zoom"), QStringLiteral("100"), QStringLiteral("3")}};
        made->Objects.push_back(std::move(view));
        return made;
    }
    // Writes a template into a store: the method and user stores by SaveTemplate, the common store by moving it.
    static void store(const TTemplateXMLFile& made, const QString& target)
    {
        // Saves a copy, so the caller's template stays untouched.
        TTemplateXMLFile copy(made.Name, made.TempType);
        copy.Description = made.Description;
        copy.AllowedMethods = made.AllowedMethods;
        copy.HasCycles = made.HasCycles;
        copy.AssignedProtocols = made.AssignedProtocols;
        copy.CopyObjectsFrom(made);
        // True selects the method store. User and common templates are both written to the user
        // store at first.
        ASSERT_TRUE(copy.SaveTemplate(target == MethodTemplateDBName));
        if (target == CommonTemplateDBName) {
            // QFile::rename does not overwrite, so an older file has to go first. A user template
            // of the same name is lost in the move, so store the common one before it.
            QFile::remove(file(target, made.Name));
            ASSERT_TRUE(QFile::rename(file(UserTemplateDBName, made.Name), file(target, made.Name)));
        }
    }

    // Exists before SetUp runs, so errors raised while opening are recorded too.
    ScopedRecordingErrors errors;
    std::optional<GeneratedRunAccess> access;
};

} // namespace kivo::test
