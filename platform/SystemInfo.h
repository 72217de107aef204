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

// Keeps freed heap memory in the process for the next allocations instead of handing it back to the system at
// every free: a recalculation frees its results and builds new ones of the same size, and pages fresh from the
// system cost a fault each (on virtual machines far more than the values they hold). Blocks up to 32 MB come from
// the heap, and up to 256 MB of it stays with the process. Call once at start, before the first allocations that
// matter; the bound keeps a closed large run from holding more than that.
void KeepFreedHeapForReuse();

} // namespace kivo
