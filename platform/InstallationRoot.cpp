#include "platform/InstallationRoot.h"

#include "platform/ErrorOut.h"
#include "platform/IniFile.h"
#include "platform/PlatformLog.h"

#include <QDir>
#include <QFileInfo>

namespace kivo {

namespace {

const char* const kFolderKeys[] = {"LocalAppData", "CommonAppData", "Documents"};
const char* const kFolderDefaults[] = {"C:\\AppData\\Local", "C:\\ProgramData", "C:\\Users\\Operator1\\Documents"};

QString underRoot(const QString& root, const QString& value)
{
    return QDir::cleanPath(QDir(root).absoluteFilePath(value));
}

} // namespace

bool TInstallationRoot::load(const QString& nativeFolder, QString* error)
{
    clear();
    const QFileInfo info(nativeFolder);
    if (nativeFolder.isEmpty() || !info.isDir())
        return failWith(error, QStringLiteral("The installation folder \"%1\" does not exist.").arg(nativeFolder));
    const QString root = info.canonicalFilePath();

    TMemIniFile ini;
    const QString iniPath = root + QStringLiteral("/kivo-root.ini");
    if (QFileInfo::exists(iniPath)) {
        QString readError;
        if (!ini.loadFromFile(iniPath, &readError))
            return failWith(error, readError);
    }

    PathMap map;
    const QStringList letters = ini.readSection(QStringLiteral("Drives"));
    if (letters.isEmpty())
        map.setDrive(QLatin1Char('C'), root);
    for (const QString& letter : letters) {
        const QString value = ini.readString(QStringLiteral("Drives"), letter, QString());
        if (letter.size() != 1 || !letter.at(0).isLetter() || letter.at(0).unicode() > 0x7F || value.isEmpty())
            return failWith(
                error, QStringLiteral("%1: [Drives] %2=%3 is no drive mapping").arg(iniPath, letter, value));
        map.setDrive(letter.at(0), underRoot(root, value));
    }

    QString folders[3];
    for (int i = 0; i < 3; ++i) {
        const QString value = ini.readString(
            QStringLiteral("Folders"), QLatin1String(kFolderKeys[i]), QLatin1String(kFolderDefaults[i]));
        QString pathError;
        QString normal = PathMap::normalize(value, QString(), &pathError);
        // The folders are stored paths like any other: in Windows form, on a drive of the installation.
        if (normal.startsWith(QLatin1Char('/')))
            normal = map.toWindows(normal);
        if (normal.startsWith(QLatin1Char('/')))
            pathError = QStringLiteral("\"%1\" lies on no drive of the installation").arg(value);
        if (normal.isEmpty() || !pathError.isEmpty())
            return failWith(
                error, QStringLiteral("%1: [Folders] %2: %3").arg(iniPath, QLatin1String(kFolderKeys[i]), pathError));
        while (normal.endsWith(QLatin1Char('\\')) && normal.size() > 3)
            normal.chop(1);
        folders[i] = normal;
    }

    const QString machine
        = ini.readString(QStringLiteral("Registry"), QStringLiteral("Machine"), QStringLiteral("registry.json"));
    const QString user
        = ini.readString(QStringLiteral("Registry"), QStringLiteral("User"), QStringLiteral("registry-user.json"));

    m_path = root;
    m_map = map;
    for (int i = 0; i < 3; ++i)
        m_folders[i] = folders[i];
    m_machine.open(underRoot(root, machine), true);
    m_user.open(underRoot(root, user), false);
    qCDebug(lcKivoPlatform).noquote() << "Installation root" << root;
    return true;
}

void TInstallationRoot::clear()
{
    m_path.clear();
    m_map.clear();
    for (QString& f : m_folders)
        f.clear();
    m_machine.close();
    m_user.close();
}

QString TInstallationRoot::specialFolder(TSpecialFolder folder) const
{
    return m_folders[int(folder)];
}

TInstallationRoot& InstallationRoot()
{
    static TInstallationRoot root;
    return root;
}

TRegistryStore& RegistryStore(TRootKey root)
{
    return InstallationRoot().registry(root);
}

bool TakeRootOption(QStringList& arguments, QString* rootFolder, QString* error)
{
    QString found;
    bool seen = false;
    for (qsizetype i = 1; i < arguments.size();) {
        const QString& a = arguments.at(i);
        QString value;
        qsizetype taken = 0;
        if (a == QLatin1String("--root")) {
            if (i + 1 >= arguments.size())
                return failWith(error, QStringLiteral("The option --root needs a folder."));
            value = arguments.at(i + 1);
            taken = 2;
        } else if (a.startsWith(QLatin1String("--root="))) {
            value = a.mid(7);
            taken = 1;
        } else {
            ++i;
            continue;
        }
        if (seen)
            return failWith(error, QStringLiteral("The option --root is given twice."));
        if (value.isEmpty())
            return failWith(error, QStringLiteral("The option --root needs a folder."));
        seen = true;
        found = value;
        arguments.remove(i, taken);
    }
    if (rootFolder)
        *rootFolder = found;
    return true;
}

bool InitInstallationRoot(QStringList& arguments, QString* error)
{
    QString folder;
    if (!TakeRootOption(arguments, &folder, error))
        return false;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("KIVO_ROOT");
    if (folder.isEmpty())
        return failWith(
            error, QStringLiteral("No installation folder is given: start KIVO with --root FOLDER or set KIVO_ROOT."));
    return InstallationRoot().load(folder, error);
}

} // namespace kivo
