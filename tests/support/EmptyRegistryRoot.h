#pragma once
// The installation root of a temporary folder whose registry holds no key: windows and bars read and write their
// stored layout there without touching another test's.

#include "platform/InstallationRoot.h"
#include "tools/harness/TempDir.h"

#include <QString>

namespace kivo::test {

// False with the reason in `error` when the folder is missing or the root does not load.
inline bool LoadEmptyRegistryRoot(const TempDir& dir, QString* error)
{
    if (!dir.IsValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    dir.WriteFile(QStringLiteral("registry.json"), R"({ "format": "kivo-registry/1", "keys": {} })");
    return InstallationRoot().load(dir.Path(), error);
}

} // namespace kivo::test
