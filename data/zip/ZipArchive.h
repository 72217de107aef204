#pragma once
// ZIP archives of the format's first generation, as the exchange files hold them. TZip packs files into a new
// archive, each entry Shrink or, when Shrink does not make it smaller, Stored; TUnZip extracts the entries that
// match file masks from Stored, Shrink, Reduce (factors 1-4) and Implode entries. Both report errors
// through OnError, or in a warning box when it is not set, and go on with the next file where they can.
//
// Extraction writes bare entry names into the target folder only, each after its CRC matched and through a
// temporary file, and refuses entries larger than their header says or than kUnzipMaxTotalSize allows. Names are
// Windows-1250, or UTF-8 where the entry's flags say so (bit 11); a name with a control character (a NUL among
// them) is refused by the reader and never written.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

namespace kivo {

enum TUnzipOverWriteState { tuYes, tuNo, tuAsk };

using TZipProgress = std::function<void(QObject* sender, qint16 progress)>;
using TZipError = std::function<void(QObject* sender, const QString& errorMsg)>;

// Separates the file masks in Files.
constexpr QChar kZipSpecSeparator = QChar(1);
// The writer takes the archive name and at most 21 masks, the reader at most 20 masks.
constexpr int kZipMaxWords = 21;
constexpr int kUnzipMaxMasks = 20;
// All entries of one extraction together: far above any exchange file, far below what hurts memory.
constexpr qint64 kUnzipMaxTotalSize = qint64(256) << 20;

// '?' in either text matches any one character, '*' in either any run of characters; other characters are
// compared after ZipUpperChar.
bool MatchWildcards(const QString& a, const QString& b);
// Equal directory parts (before the last '\' or ':', compared after ZipUpperCase), names (up to the first '.') and
// extensions (up to three characters after the last '.') matching by MatchWildcards.
bool MatchFileSpec(const QString& name, const QString& mask);

// DOS date and time: local time in two-second steps from 1980 to 2107; times outside are clamped.
struct TDosDateTime {
    quint16 Date = 0;
    quint16 Time = 0;
};
TDosDateTime DateTimeToDos(const QDateTime& time);
// Invalid when a field is out of range.
QDateTime DosToDateTime(quint16 date, quint16 time);

// Round(100 * part / whole), halves to even; 0 for an empty whole.
qint16 ZipPercent(qint64 part, qint64 whole);

// ZipPercent for one whole, asked once per byte: it divides only when the percentage changes.
class TZipPercent {
public:
    explicit TZipPercent(qint64 whole)
        : m_whole(whole)
    { }
    qint16 Of(qint64 part)
    {
        if (part < m_low || part >= m_high)
            move(part);
        return m_percent;
    }

private:
    void move(qint64 part);
    // The smallest part whose percentage is at least percent.
    qint64 threshold(int percent) const;

    qint64 m_whole;
    qint64 m_low = 0;
    qint64 m_high = 0; // empty range: the first call computes
    qint16 m_percent = 0;
};

// What ReadZipRootEntry found.
enum class TZipEntryRead { Read, Missing, Failed };

// Reads the one entry of the archive's root whose name equals entryName in any case into memory, without writing
// anything. Entries in folders never match. The walk over the local headers stops at the first match; an entry
// declaring more than maxSize bytes, one that decodes to another size, a bad CRC, an unknown method and a damaged
// archive before the match answer Failed with *error set. Missing: the archive holds no such entry.
TZipEntryRead ReadZipRootEntry(
    const QString& archivePath, const QString& entryName, qint64 maxSize, QByteArray& data, QString* error = nullptr);
// The same over an archive held in memory.
TZipEntryRead ReadZipRootEntryFromBytes(
    const QByteArray& archive, const QString& entryName, qint64 maxSize, QByteArray& data, QString* error = nullptr);
// An archive of one entry packed as TZip packs a file (Shrink or Stored), stamped with the time given; empty when
// the data is too large for an archive or the name holds a control character.
QByteArray ZipOneEntry(const QString& entryName, const QByteArray& data, const QDateTime& stamp);
// Writes ZipOneEntry, stamped now, to the archive path (Windows or native) in one atomic step; false with *error
// set, the old archive then untouched.
bool WriteZipOneEntry(
    const QString& archivePath, const QString& entryName, const QByteArray& data, QString* error = nullptr);

class TZip : public QObject {
public:
    explicit TZip(QObject* owner = nullptr);

    QString ArcName() const { return m_arcName; }
    void SetArcName(const QString& name) { m_arcName = name; }
    QString Files() const { return m_files; }
    void SetFiles(const QString& files) { m_files = files; }
    // Kept for callers; the archive is always created anew.
    bool Overwrite() const { return m_overwrite; }
    void SetOverwrite(bool overwrite) { m_overwrite = overwrite; }

    // After every byte compressed, the percentage of its file.
    TZipProgress OnProgress;
    TZipError OnError;

    // Packs the files into ArcName (".ZIP" added when it has no extension), replacing it atomically. True when the
    // archive was written; files that could not be read are reported and left out.
    bool ZipFiles();

private:
    void reportError(const QString& text);

    QString m_arcName;
    QString m_files;
    bool m_overwrite = false;
};

class TUnZip : public QObject {
public:
    explicit TUnZip(QObject* owner = nullptr);

    QString ArcName() const { return m_arcName; }
    void SetArcName(const QString& name) { m_arcName = name; }
    // The target folder; a non-empty text gets a final backslash. Empty: the current folder.
    QString ExtrPath() const { return m_extrPath; }
    void SetExtrPath(const QString& path);
    QString Files() const { return m_files; }
    void SetFiles(const QString& files) { m_files = files; }
    // A Yes to All or No to All answer stays set for later calls.
    TUnzipOverWriteState Overwrite() const { return m_overwrite; }
    void SetOverwrite(TUnzipOverWriteState overwrite) { m_overwrite = overwrite; }

    // For every compressed byte read, the percentage of its entry.
    TZipProgress OnProgress;
    TZipError OnError;

    // Extracts the matching entries into ExtrPath. False when the archive could not be read or is damaged, an entry
    // failed or was refused, or the overwrite question was cancelled.
    bool UnzipFiles();

private:
    friend class TUnZipRun;

    bool unzipFiles();
    void reportError(const QString& text);

    QString m_arcName;
    QString m_extrPath;
    QString m_files;
    TUnzipOverWriteState m_overwrite = tuAsk;
};

} // namespace kivo
