#pragma once
// Archives built byte by byte for the reader's tests, the installed unzip program as the independent check of
// what the writer produces, and a recorder of the components' events.

#include "data/zip/ZipArchive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kivo::test {

struct RawEntry {
    QByteArray Name;
    quint16 Method = 0;
    quint16 Flags = 0;
    QByteArray Data; // as stored behind the header
    quint32 Crc = 0;
    quint32 PackedSize = 0;
    quint32 Size = 0;
    quint16 DosTime = 0x6000; // 12:00:00
    quint16 DosDate = 0x5821; // 2024-01-01
};

// An entry whose CRC and sizes describe plain as packed into data.
RawEntry MakeEntry(
    const QByteArray& name, quint16 method, const QByteArray& data, const QByteArray& plain, quint16 flags = 0);
quint32 Crc32(const QByteArray& data);

// Local headers and data, then (unless left out) the central directory and its end record.
QByteArray BuildArchive(const std::vector<RawEntry>& entries, bool centralDirectory = true);

// The entries of an archive as its local headers describe them.
struct ArchiveEntry {
    QByteArray Name;
    quint16 Method = 0;
    quint32 PackedSize = 0;
    quint32 Size = 0;
    quint32 Crc = 0;
    quint16 DosDate = 0;
    quint16 DosTime = 0;
};
std::vector<ArchiveEntry> ListArchive(const QByteArray& archive);

struct ProcessResult {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};
// Runs the installed unzip with the arguments; ExitCode -1 when it could not run.
ProcessResult RunUnzip(const QStringList& arguments);

// Records errors and progress of a component.
struct ZipEvents {
    QStringList Errors;
    std::vector<int> Progress;
    template <class C> void Attach(C& component)
    {
        component.OnError = [this](QObject*, const QString& text) { Errors.append(text); };
        component.OnProgress = [this](QObject*, qint16 p) { Progress.push_back(p); };
    }
};

// Names of the files in a folder, sorted; hidden ones included.
QStringList FolderEntries(const QString& nativeFolder);

// Reproducible bytes: text-like lines, numbers, runs and noise mixed, as exchange documents and worse.
QByteArray MixedData(qsizetype size, quint32 seed);
QByteArray RandomData(qsizetype size, quint32 seed);

} // namespace kivo::test
