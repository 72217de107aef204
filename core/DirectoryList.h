#pragma once
// What a folder list box shows: the path of its current folder from the drive root down, then the subfolders of
// that folder. Folders are Windows-style paths on the drives of the installation, spelt as the disk spells them,
// without a final "\" except at a drive root ("C:\", "C:\Users\Operator1").

#include <QChar>
#include <QString>

#include <vector>

namespace kivo {

struct TDirectoryRow {
    QString Name; // "C:\" for the root, else the folder's name
    QString Path;
    int Level = 0; // 0 the root, one more per folder below it
    bool Open = false; // the current folder and the ones above it
};

// The folder in that form; empty when it is no existing folder on a drive of the installation.
QString DriveFolder(const QString& folder);
// The upper-case drive letter of a path that starts with one ("d:x" gives 'D'); a null character otherwise.
QChar DriveLetterOf(const QString& path);
// The rows for a folder given in the form of DriveFolder: its path from the root down, then its subfolders by name
// without regard to case (hidden ones left out). Empty when the folder cannot be read.
std::vector<TDirectoryRow> DirectoryRows(const QString& folder);

} // namespace kivo
