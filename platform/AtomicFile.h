#pragma once
// Files that others read while we write them are replaced atomically: write a temporary file beside the target,
// flush it to disk, rename it over the target, flush the folder. Files that several writers extend are appended to.
//
// The temporary file is ".<name>.XXXXXX" beside the target, locked by its writer until the rename. One that can be
// locked was left by a writer that was killed: the next write of that target removes it, and so does
// RemoveStaleTempFiles for the whole folder.

#include <QByteArray>
#include <QString>

namespace kivo {

// The longest file name (in bytes) such a write takes: its temporary file's name is 8 bytes longer.
inline constexpr int MaxAtomicFileNameBytes = 255 - 8;

// Replaces (or creates) the native file with the data. An existing file keeps its permissions; a new one gets
// newFileMode. An existing file that is read-only, or that this process may not write, is refused: replacing it
// would take no notice of that. False with *error set on failure; the old file is then untouched.
bool WriteFileAtomically(
    const QString& nativePath, const QByteArray& data, QString* error = nullptr, int newFileMode = 0644);

// Replaces (or creates) the native target with the bytes of the source file, as WriteFileAtomically does: a
// failed read or write leaves the old target as it was. A source larger than maxSize (when >= 0) is refused.
bool CopyFileAtomically(
    const QString& nativeSource, const QString& nativeTarget, qint64 maxSize = -1, QString* error = nullptr);

// Appends the data to the end of the native file (created with newFileMode when missing) in as few writes as the
// system allows; a file opened for appending never overwrites what another writer appended meanwhile. False
// with *error set on failure.
bool AppendToFile(const QString& nativePath, const QByteArray& data, QString* error = nullptr, int newFileMode = 0644);

// Removes the temporary files that killed writers left in a native folder.
void RemoveStaleTempFiles(const QString& nativeFolder);

} // namespace kivo
