#pragma once
// The signature memo of a run as the build's reader installation generator wrote it, read from a copy.

#include "tests/data/DalFixture.h"
#include "tools/harness/TempDir.h"

#include <QString>

#include <gtest/gtest.h>

namespace kivo::test {

// Empty, and the test failed, when the copy or the run's memo is missing.
inline QString GeneratedRunSignatures(int run)
{
    TempDir dir;
    EXPECT_TRUE(CopyGeneratedInstallation(dir.Path()));
    const TestRunRecords records = ReadTestRunRecords(dir.FilePath(QStringLiteral("Users/Operator1/Data/TESTRUN.DBF")));
    const auto record = records.find(run);
    if (record != records.end())
        if (const auto memo = record->second.find("SIGNATURES"); memo != record->second.end())
            return QString::fromStdString(memo->second);
    ADD_FAILURE() << "no signature memo of run " << run;
    return QString();
}

} // namespace kivo::test
