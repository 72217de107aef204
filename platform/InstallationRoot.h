#pragma once
// The installation root: one folder that holds a whole reader installation (given by "kivo --root DIR" or
// KIVO_ROOT). Its kivo-root.ini maps drive letters to folders, names the special folders and the registry files:
//   [Drives]   C=.                                  (relative to the root, or absolute)
//   [Folders]  LocalAppData=C:\AppData\Local  CommonAppData=C:\ProgramData  Documents=C:\Users\Operator1\Documents
//   [Registry] Machine=registry.json  User=registry-user.json
// A missing file or key takes these values.

#include "platform/PathMap.h"
#include "platform/Registry.h"

#include <QString>
#include <QStringList>

namespace kivo {

enum class TSpecialFolder { LocalAppData, CommonAppData, Documents };

class TInstallationRoot {
public:
    TInstallationRoot() = default;
    TInstallationRoot(const TInstallationRoot&) = delete;
    TInstallationRoot& operator=(const TInstallationRoot&) = delete;

    // Loads the root folder (native); false with *error when it does not exist or its kivo-root.ini is unusable.
    bool load(const QString& nativeFolder, QString* error = nullptr);
    void clear();
    bool isLoaded() const { return !m_path.isEmpty(); }
    // The canonical native folder; empty before a load.
    QString path() const { return m_path; }
    const PathMap& pathMap() const { return m_map; }
    // The special folder in Windows form, without a trailing separator; empty before a load.
    QString specialFolder(TSpecialFolder folder) const;
    TRegistryStore& registry(TRootKey root) { return root == TRootKey::LocalMachine ? m_machine : m_user; }

private:
    QString m_path;
    PathMap m_map;
    QString m_folders[3];
    TRegistryStore m_machine;
    TRegistryStore m_user;
};

// The process-wide installation root. Loaded once at start-up, before other threads run.
TInstallationRoot& InstallationRoot();

// Takes "--root DIR" (or "--root=DIR") off the arguments (the program's path first, as the application object gives
// them), so that the positional parameters are read without it. *rootFolder stays empty when the option is absent.
// False with *error when the option has no folder or is given twice.
bool TakeRootOption(QStringList& arguments, QString* rootFolder, QString* error = nullptr);

// Takes the root option off the arguments and loads the root it names, else the one in KIVO_ROOT.
bool InitInstallationRoot(QStringList& arguments, QString* error = nullptr);

} // namespace kivo
