#include "core/DirectoryList.h"

#include "core/GlobalPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace kivo {

namespace {

constexpr int kRootLength = 3; // "C:\"

} // namespace

QString DriveFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return QString();
    const QString native = NativePath(folder, nullptr, true, PathScope::Installation);
    if (native.isEmpty() || !QFileInfo(native).isDir())
        return QString();
    QString windows = WindowsPath(QDir::cleanPath(native));
    if (DriveLetterOf(windows).isNull() || windows.size() < kRootLength || windows.at(2) != QLatin1Char('\\'))
        return QString();
    while (windows.size() > kRootLength && windows.endsWith(QLatin1Char('\\')))
        windows.chop(1);
    return windows;
}

QChar DriveLetterOf(const QString& path)
{
    if (path.size() < 2 || path.at(1) != QLatin1Char(':'))
        return QChar();
    const QChar letter = path.at(0).toUpper();
    return letter >= QLatin1Char('A') && letter <= QLatin1Char('Z') ? letter : QChar();
}

std::vector<TDirectoryRow> DirectoryRows(const QString& folder)
{
    std::vector<TDirectoryRow> rows;
    const QString native = NativePath(folder, nullptr, false, PathScope::Installation);
    QDir dir(native);
    if (native.isEmpty() || DriveLetterOf(folder).isNull() || !dir.isReadable())
        return rows;

    QString path = folder.left(kRootLength);
    rows.push_back({path, path, 0, true});
    const QStringList parts = folder.mid(kRootLength).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        path += (path.size() == kRootLength ? QString() : QStringLiteral("\\")) + part;
        rows.push_back({part, path, int(rows.size()), true});
    }
    const int childLevel = int(rows.size());
    const QString prefix = path.size() == kRootLength ? path : path + QLatin1Char('\\');
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        // A name Windows refuses cannot be reached through a stored path.
        if (name.contains(QLatin1Char('\\'))
            || NativePath(prefix + name, nullptr, false, PathScope::Installation).isEmpty())
            continue;
        rows.push_back({name, prefix + name, childLevel, false});
    }
    return rows;
}

} // namespace kivo
