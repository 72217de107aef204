#pragma once
// Questions to the operating system and file operations that need a guard. Failures come back as values.

#include <QString>
#include <QStringList>

namespace kivo {

// The login name of the effective user; empty with *error when the system cannot tell.
QString CurrentUserName(QString* error = nullptr);
// The user's home folder (native, cleaned).
QString HomeFolder();

// Removes a native file or folder with everything below it, without following links out of it. Only a path that
// lies strictly below one of the allowed native folders is removed; an empty, relative, root or home path and any
// folder that holds the home folder are refused. False with *error when refused or when removing fails.
bool RemoveBelow(const QString& nativePath, const QStringList& allowedFolders, QString* error = nullptr);

} // namespace kivo
