#pragma once
// A temporary installation root with two drives: C at the root (Users\Operator1\Data, Users\alpha, Users\Beta, a
// hidden folder and a file "afile" at the top) and D in the folder "ddrive" (Exports).

#include "core/GlobalPaths.h"
#include "platform/InstallationRoot.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace kivo::test {

class TwoDriveInstallation : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.WriteFile(QStringLiteral("kivo-root.ini"), "[Drives]\r\nC=.\r\nD=ddrive\r\n");
        for (const char* folder :
            {"Users/Operator1/Data", "Users/alpha", "Users/Beta", "Users/.hidden", "ddrive/Exports"})
            QDir().mkpath(dir.FilePath(QLatin1String(folder)));
        dir.WriteFile(QStringLiteral("afile"), "x");
        ASSERT_TRUE(InstallationRoot().load(dir.Path()));
        root = InstallationRoot().path();
        ResetGlobalPaths();
    }
    void TearDown() override
    {
        ResetGlobalPaths();
        InstallationRoot().clear();
    }
    // Below the canonical root, as the path map answers native paths.
    QString native(const QString& relative) const { return root + QLatin1Char('/') + relative; }

    TempDir dir;
    QString root;
};

} // namespace kivo::test
