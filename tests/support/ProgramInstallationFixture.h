#pragma once
// A temporary installation root holding only the registry entry and folder of the program; each test writes the
// KIVO.INI it needs.

#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "platform/InstallationRoot.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace kivo::test {

class ProgramInstallationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.WriteFile(QStringLiteral("registry.json"), R"({ "format": "kivo-registry/1", "keys": {
    "SOFTWARE\\ZEP Norimatics\\Kivo\\1\\EvalApp": { "MainDir": "C:\\Program" } } })");
        QDir().mkpath(dir.FilePath(QStringLiteral("Program")));
        ASSERT_TRUE(InstallationRoot().load(dir.Path()));
        root = InstallationRoot().path();
        ResetGlobalPaths();
    }
    void TearDown() override
    {
        ResetGlobalPaths();
        InstallationRoot().clear();
    }
    void writeIni(const QByteArray& text) { dir.WriteFile(QStringLiteral("Program/KIVO.INI"), text); }
    // Below the canonical root, as the path map answers native paths.
    QString native(const QString& relative) const { return root + QLatin1Char('/') + relative; }

    TempDir dir;
    QString root;
    ScopedScriptedMessageBoxes boxes;
    ScopedRecordingErrors errors;
};

} // namespace kivo::test
