#pragma once
// Questions to the operating system and file operations that need a guard. Failures come back as values.

#include <QString>
#include <QStringList>

namespace kivo {

// The login name of the effective user; empty with *error when the system cannot tell.
QString CurrentUserName(QString* error = nullptr);
// The user's home folder (native, cleaned).
QString HomeFolder();

// Removes a native file or folder with everything below it, without following links out of it. Every place is
// judged by its real path (links resolved; the last name of the target as written, so a link goes itself): an
// allowed folder counts only when it lies strictly inside the installation folder, and the target must lie strictly
// inside an allowed folder. Nothing inside the home folder, nor the home folder or a folder holding it, is removed
// unless the installation folder itself lies in the home folder. False with *error when refused or when removing
// fails.
bool RemoveBelow(const QString& nativePath, const QString& installationFolder, const QStringList& allowedFolders,
    QString* error = nullptr);

} // namespace kivo
