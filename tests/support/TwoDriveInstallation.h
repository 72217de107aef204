#pragma once
// The program's temporary installation root with two drives: C at the root (Users\Operator1\Data, Users\alpha,
// Users\Beta, a hidden folder and a file "afile" at the top) and D in the folder "ddrive" (Exports).

#include "tests/support/ProgramInstallationFixture.h"

namespace kivo::test {

class TwoDriveInstallation : public ProgramInstallationFixture {
protected:
    void SetUp() override
    {
        dir.WriteFile(QStringLiteral("kivo-root.ini"), "[Drives]\r\nC=.\r\nD=ddrive\r\n");
        for (const char* folder :
            {"Users/Operator1/Data", "Users/alpha", "Users/Beta", "Users/.hidden", "ddrive/Exports"})
            QDir().mkpath(dir.FilePath(QLatin1String(folder)));
        dir.WriteFile(QStringLiteral("afile"), "x");
        ProgramInstallationFixture::SetUp();
    }
};

} // namespace kivo::test
