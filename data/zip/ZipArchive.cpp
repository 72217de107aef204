/*
 * Writes ZIP archives with Shrink or Stored entries and reads them back by walking the local
 * headers from byte 0, without consulting the central directory. Packing gathers files by stored
 * name, builds the whole archive in memory and writes it in one step at the end. Extraction passes
 * each entry through header checks, name checks, the overwrite question, decoding and a CRC
 * comparison, then hands the bytes to a batch that flushes and renames files in groups. The
 * single-entry functions share the header parser and decoders, but return a result code and an
 * error text instead of raising events.
 */
#include "data/zip/ZipArchive.h"

#include "core/GlobalPaths.h"
#include "core/NameRules.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "data/zip/ZipBits.h"
#include "data/zip/ZipExplode.h"
#include "data/zip/ZipReduce.h"
#include "data/zip/ZipShrink.h"
#include "data/zip/ZipStrings.h"
#include "platform/AtomicFile.h"
#include "platform/PathMap.h"
#include "platform/PosixIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace kivo {

using namespace ZipStrings;

namespace {

constexpr quint32 kLocalSignature = 0x04034B50;
constexpr quint32 kCentralSignature = 0x02014B50;
constexpr quint32 kEndSignature = 0x06054B50;
constexpr int kLocalHeaderSize = 30;
constexpr int kCentralHeaderSize = 46;
// Goes into both version fields of a central header; 10 stands for ZIP version 1.0.
constexpr quint16 kVersion = 10;
constexpr quint32 kArchiveAttribute = 0x20;
// Extraction holds an entry's name and its extra field to this many bytes each.
constexpr int kMaxNameLength = 255;
// Sizes and offsets are 32-bit fields in the headers, so a larger archive could not describe
// itself. The writers compare against this after building, because the fields are cut to 32 bits
// while being written.
constexpr qint64 kMaxZipSize = 0xFFFFFFFFLL;
// The end record counts entries in 16 bits.
constexpr int kMaxEntries = 0xFFFF;
// General purpose flag bit 11: the entry's name is UTF-8, not the archive's code page.
constexpr quint16 kUtf8NameFlag = 0x0800;

quint16 le16(const char* p)
{
    // The quint8 casts matter where char is signed: without them a byte such as 0x80 would become
    // negative and set all the higher bits of the result.
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 le32(const char* p)
{
    // The high half is widened to quint32 before the shift, since a shift of a promoted int could
    // run into its sign bit.
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}

void put16(QByteArray& out, quint16 v)
{
    // Low byte first, the mirror of le16: 0x0403 is appended as 03 04.
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

quint32 crcOf(const QByteArray& data)
{
    // The first call gives zlib's start value, which is also the result for empty data.
    uLong crc = crc32(0L, Z_NULL, 0);
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        // zlib takes its length as a 32-bit uInt, so large data goes through in pieces of at most
        // 1 GiB, with the running CRC carried from one piece to the next.
        const uInt n = uInt(std::min<qint64>(left, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(p), n);
        p += n;
        left -= n;
    }
    return quint32(crc);
}

QString hexCrc(quint32 crc)
{
    // Padded to eight digits before the upper-casing, which also affects the suffix: 0x1F becomes
    // "0000001FH".
    return QStringLiteral("%1h").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

bool isSeparator(QChar c)
{
    // The colon counts too, so "C:file" divides into "C:" and "file".
    return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':');
}

// The native path of a path as the program gives it: Windows form through the installation's drive map, a native
// absolute path as it is, anything else relative to the current folder.
QString resolvePath(const QString& path, QString* error)
{
    // An empty path means the current folder. An empty result is therefore left to mean that the
    // path could not be mapped, and callers test for exactly that.
    if (path.isEmpty())
        return QDir::currentPath();
    QString t = path;
    // A leading slash makes a native path unless a second separator follows it. A leading
    // backslash or a colon in second place makes a Windows path, so "C:\data" goes through the
    // drive map and "data\x" becomes relative to the current folder.
    const bool native = t.at(0) == QLatin1Char('/') && !(t.size() > 1 && isSeparator(t.at(1)));
    const bool windows = t.at(0) == QLatin1Char('\\') || (t.size() >= 2 && t.at(1) == QLatin1Char(':'));
    if (windows && !native)
        return QDir::cleanPath(NativePath(t, error, false));
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(native ? t : QDir::current().absoluteFilePath(t));
}

// The directory part of a file mask with its separator, and the pattern after it.
void splitMask(const QString& mask, QString& dir, QString& pattern)
{
    // Scans back to the last separator, which stays with the directory: "C:\data\*.txt" gives
    // "C:\data\" and "*.txt". Without a separator i ends at -1, so dir is empty and the whole mask
    // is the pattern; a mask that ends in a separator gives an empty pattern.
    qsizetype i = mask.size() - 1;
    while (i >= 0 && !isSeparator(mask.at(i)))
        --i;
    dir = mask.left(i + 1);
    pattern = mask.mid(i + 1);
}

// A file name as a folder search finds it: wildcards over the whole name, "*.*" also for names without a dot.
bool matchesFileSearch(const QString& fileName, const QString& pattern)
{
    if (MatchWildcards(fileName, pattern))
        return true;
    // For a name without a dot, the ".*" at the end is dropped and the rest is tried again:
    // "README" fails against "READ*.*" but matches "READ*".
    return pattern.endsWith(QLatin1String(".*")) && !fileName.contains(QLatin1Char('.'))
        && MatchWildcards(fileName, pattern.chopped(2));
}

// Texts of the reader for the I/O result codes of a failed open.
QString ioErrorText(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("File not found.");
    case 3:
        return QStringLiteral("Invalid file name.");
    case 5:
        return QStringLiteral("Access denied.");
    case 101:
        return QStringLiteral("Disk full.");
    default:
        return QStringLiteral("I/O error ") + IntToText(code);
    }
}

// The reader's code for a failed open, from the error number it failed with.
int openErrorCode(const QString& nativePath, int err)
{
    const QFileInfo info(nativePath);
    // The missing file is told apart from the missing folder by looking at the parent: 2 when the
    // folder exists, 3 when it does not. Other errors keep their error number, which ioErrorText
    // prints unless it has a text for that number.
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? 2 : 3;
    if (info.isDir() || !info.isReadable() || err == EACCES || err == EPERM)
        return 5;
    return err;
}

// The name of an entry as its flags give it: UTF-8 or Windows-1250. False for a name flagged UTF-8 that is none;
// *name then holds it as Windows-1250, for the report.
bool decodeEntryName(const QByteArray& stored, quint16 flags, QString* name)
{
    // Without the flag every byte sequence is accepted, so this branch cannot fail.
    if (!(flags & kUtf8NameFlag)) {
        *name = ZipNameFromBytes(stored);
        return true;
    }
    // Stateless makes a sequence cut off at the end of the name an error instead of keeping it for
    // a next call. ConvertInitialBom leaves a leading byte order mark in the name, so that later
    // name checks see it rather than a silently shortened name.
    QStringDecoder utf8(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *name = utf8(stored);
    // The decoding runs when its result is assigned to *name, so hasError has a meaning only after
    // that line.
    if (!utf8.hasError())
        return true;
    *name = ZipNameFromBytes(stored);
    return false;
}

bool hasControlCharacter(const QString& name)
{
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// A name that can only mean a file directly in the target folder.
bool isBareName(const QString& name)
{
    // Both dot names are free of separators, so the loop below would let them through although
    // they mean a folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The names the path map refuses (":" among them) could never be opened again by the program.
    for (QChar c : name)
        if (isSeparator(c))
            return false;
    // The character check comes on top of the separators. Callers join an accepted name to the
    // target folder as it is, so whatever passes here must stay a single path component.
    return !HasForbiddenNameCharacter(name);
}

void setModificationTime(const QString& nativePath, quint16 date, quint16 time)
{
    // A date that is no calendar date leaves the file with the time it got when written.
    const QDateTime when = DosToDateTime(date, time);
    if (!when.isValid())
        return;
    struct timespec times[2];
    // Index 0 is the access time, set to now; index 1 is the modification time from the archive.
    // The call sets both, so both need a value.
    times[0].tv_sec = time_t(QDateTime::currentSecsSinceEpoch());
    times[0].tv_nsec = 0;
    times[1].tv_sec = time_t(when.toSecsSinceEpoch());
    times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, QFile::encodeName(nativePath).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// To the component's error event, else in a warning box.
void reportTo(QObject* sender, const TZipError& onError, const QString& text)
{
    // The event replaces the box: with a handler set, no warning is shown to the user here.
    if (onError)
        onError(sender, text);
    else
        Warn(text, QStringLiteral("Warning"));
}

// One file to pack. Entries whose StoredName is equal compete for one place in the list, even if
// their folders differ.
struct ListEntry {
    QByteArray StoredName; // as the archive holds it; the list is ordered and unique by it
    QString DisplayPath; // the mask's directory and the name
    QString NativePath;
};

enum class ReadResult { Ok, Failed, TooLarge };

// The whole file.
ReadResult readWhole(const QString& nativePath, QByteArray& data)
{
    io::File file;
    // A file over the limit may show itself as too much data or as a read that fails with EFBIG.
    // Both give TooLarge, so that the caller can report it differently from a file it could not
    // read.
    if (file.open(nativePath, O_RDONLY) && file.readAll(&data, kMaxZipSize))
        return data.size() > kMaxZipSize ? ReadResult::TooLarge : ReadResult::Ok;
    return file.error() == EFBIG ? ReadResult::TooLarge : ReadResult::Failed;
}

QByteArray localHeader(bool stored, TDosDateTime stamp, quint32 crc, qint64 packedSize, qint64 size, int nameLength)
{
    // The fields add up to kLocalHeaderSize, 30 bytes, and their order must not change:
    // centralHeader copies most of them by position. The sizes are cut to 32 bits here, which is
    // why callers discard an archive above kMaxZipSize.
    QByteArray header;
    put32(header, kLocalSignature);
    put16(header, kVersion);
    // Flags 0 say that the sizes stand in this header and that the name is in the code page, as
    // ZipNameToBytes writes it.
    put16(header, 0);
    // Method 0 is Stored and 1 is Shrink, the same numbers decodeEntry switches on.
    put16(header, stored ? 0 : 1);
    put16(header, stamp.Time);
    put16(header, stamp.Date);
    put32(header, crc);
    put32(header, quint32(packedSize));
    put32(header, quint32(size));
    put16(header, quint16(nameLength));
    put16(header, 0);
    return header;
}

// The central header for a local header at offset.
QByteArray centralHeader(const QByteArray& local, qint64 offset, const QByteArray& name)
{
    QByteArray central;
    put32(central, kCentralSignature);
    put16(central, kVersion);
    // Bytes 4 to 29 of the local header, from the version needed to the extra length, have the
    // same layout in both headers. Copying them keeps the two descriptions of an entry identical.
    central.append(local.mid(4, 26));
    // These three zeros are the comment length, the disk number and the internal attributes.
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, kArchiveAttribute);
    put32(central, quint32(offset));
    central.append(name);
    return central;
}

// Appends one entry, Shrink or (when that is not smaller) Stored, and its central header to central.
void appendEntry(QByteArray& archive, QByteArray& central, const QByteArray& storedName, const QByteArray& data,
    TDosDateTime stamp, const std::function<void(qint64 done)>& progress)
{
    const qint64 size = data.size();
    QByteArray packed = Shrink(data.constData(), size, progress);
    // Empty data is stored as well, since 0 >= 0, and data that Shrink would enlarge never costs
    // more than its own size.
    const bool stored = packed.size() >= size;
    if (stored)
        packed = data;
    const QByteArray header = localHeader(stored, stamp, crcOf(data), packed.size(), size, int(storedName.size()));
    // The offset is the archive's size before the header is appended, so this line must come
    // first. With a 5-byte name and 100 packed bytes the first entry has offset 0 and the second
    // 30 + 5 + 100 = 135.
    central.append(centralHeader(header, archive.size(), storedName));
    archive.append(header);
    archive.append(storedName);
    archive.append(packed);
}

// The central directory behind the entries, and its end record.
void appendDirectory(QByteArray& archive, const QByteArray& central, int entries)
{
    // Taken before the directory is appended, because the end record must name the directory's
    // first byte.
    const qint64 centralOffset = archive.size();
    archive.append(central);
    put32(archive, kEndSignature);
    put16(archive, 0);
    put16(archive, 0);
    // The count appears twice: entries on this disk and entries in total, equal for an archive in
    // one piece.
    put16(archive, quint16(entries));
    put16(archive, quint16(entries));
    put32(archive, quint32(central.size()));
    put32(archive, quint32(centralOffset));
    put16(archive, 0);
}

// The files the masks find, ordered and unique by stored name; the archive itself left out.
std::vector<ListEntry> findFiles(const QStringList& masks, const QString& arcPath)
{
    std::vector<ListEntry> list;
    for (const QString& mask : masks) {
        QString dir, pattern;
        splitMask(mask, dir, pattern);
        const QString nativeDir = resolvePath(dir, nullptr);
        // A folder that cannot be mapped, or a mask without a pattern, adds no files and is not
        // reported here.
        if (nativeDir.isEmpty() || pattern.isEmpty())
            continue;
        const QFileInfoList found = QDir(nativeDir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& fi : found) {
            if (!fi.isFile() || !matchesFileSearch(fi.fileName(), pattern))
                continue;
            // Compared in both forms because arcPath is canonical for an existing archive and
            // merely absolute for a new one. Without this an old archive would be packed into its
            // successor.
            if (fi.canonicalFilePath() == arcPath || fi.absoluteFilePath() == arcPath)
                continue;
            ListEntry e {ZipNameToBytes(fi.fileName()), dir + fi.fileName(), fi.absoluteFilePath()};
            // The list stays sorted at each insertion, so the search finds either the equal name
            // or the place for the new one. With the masks "A\*.txt" and "B\*.txt" and an x.txt in
            // both folders, the one from B is packed.
            auto it = std::lower_bound(list.begin(), list.end(), e.StoredName,
                [](const ListEntry& x, const QByteArray& name) { return x.StoredName < name; });
            if (it != list.end() && it->StoredName == e.StoredName)
                *it = std::move(e); // a later mask wins
            else
                list.insert(it, std::move(e));
        }
    }
    return list;
}

// The fields of a local header that the reader uses.
struct LocalHeader {
    quint16 Flags = 0;
    quint16 Method = 0;
    quint16 DosTime = 0;
    quint16 DosDate = 0;
    quint32 Crc = 0;
    // Both sizes are 32-bit in the archive and held in 64 bits, so adding them to a file position
    // cannot wrap.
    qint64 PackedSize = 0;
    qint64 Size = 0;
    int NameLength = 0;
    int ExtraLength = 0;
};

LocalHeader parseLocalHeader(const char* h)
{
    // Needs all 30 header bytes; the callers check the length and the signature first. Offset 4,
    // the version needed, is skipped.
    LocalHeader r;
    r.Flags = le16(h + 6);
    r.Method = le16(h + 8);
    r.DosTime = le16(h + 10);
    r.DosDate = le16(h + 12);
    r.Crc = le32(h + 14);
    r.PackedSize = le32(h + 18);
    r.Size = le32(h + 22);
    r.NameLength = le16(h + 26);
    r.ExtraLength = le16(h + 28);
    return r;
}

// Decodes one entry of a method from 0 to 6; false with the decoder's error text.
bool decodeEntry(TZipBitReader& in, const LocalHeader& h, QByteArray& data, QString& error)
{
    // Callers make sure that Method is at most 6 and that Size is within their limit, since the
    // output buffer may take its length from the header before a byte is decoded.
    try {
        switch (h.Method) {
        case 0:
            data.resize(qsizetype(h.Size));
            if (in.ReadBytes(data.data(), h.Size) == h.Size)
                return true;
            error = ZipDataEndsEarlyText();
            return false;
        case 1:
            return Unshrink(in, h.Size, data, &error);
        case 6:
            return Explode(in, h.Flags, h.Size, data, &error);
        default:
            // Methods 2 to 5 are the four Reduce variants, passed on as factors 1 to 4.
            return Unreduce(in, h.Method - 1, h.Size, data, &error);
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary failure of this entry, so an extraction can
        // report it and go on with the next one.
        error = h.Method == 1 ? QStringLiteral("LZW_Init failed")
            : h.Method == 6   ? QStringLiteral("Init_Explode failed")
                              : QStringLiteral("Init_UnReduce failed");
        return false;
    }
}

enum class ExistingTarget { Replace, Keep, Cancel };

// What to do with a target that exists; a Yes to All or No to All answer changes the state for good.
ExistingTarget decideForExisting(TUnzipOverWriteState& state, const QString& targetText)
{
    // An earlier answer for all files decides without showing the box.
    if (state == tuYes)
        return ExistingTarget::Replace;
    if (state == tuNo)
        return ExistingTarget::Keep;
    // Cancel comes last, so closing the box cancels.
    const int answer = AskChoice(QStringLiteral("File ") + targetText + QStringLiteral(" already exists! Overwrite?"),
        QStringLiteral("Warning"),
        {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("No to All"), QStringLiteral("Yes to All"),
            QStringLiteral("Cancel")},
        ICON_WARNING);
    // The answers are numbered from 1 in the order of the labels above, so 3 is No to All and 4 is
    // Yes to All. Reordering the labels means reordering these cases.
    switch (answer) {
    case 1:
        return ExistingTarget::Replace;
    case 2:
        return ExistingTarget::Keep;
    case 3:
        state = tuNo;
        return ExistingTarget::Keep;
    case 4:
        state = tuYes;
        return ExistingTarget::Replace;
    default:
        return ExistingTarget::Cancel;
    }
}

} // namespace

// Compares without regard to case, and wildcards count on either side. A '*' stands for any run of
// characters, also none, and '?' for exactly one. The table holds (n + 1) * (m + 1) bytes and each
// cell is computed once, so several stars cannot make the time explode as plain recursion would.
bool MatchWildcards(const QString& a, const QString& b)
{
    // match[i][j]: a from i on matches b from j on; filled from the ends, so every '*' costs one row or column.
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    std::vector<char> match(size_t((n + 1) * (m + 1)), 0);
    auto at = [&](qsizetype i, qsizetype j) -> char& { return match[size_t(i * (m + 1) + j)]; };
    const QChar star = QLatin1Char('*');
    const QChar any = QLatin1Char('?');
    for (qsizetype i = n; i >= 0; --i) {
        for (qsizetype j = m; j >= 0; --j) {
            bool r;
            if (i == n && j == m)
                r = true;
            else if (i < n && a.at(i) == star)
                r = at(i + 1, j) || (j < m && at(i, j + 1));
            else if (j < m && b.at(j) == star)
                r = at(i, j + 1) || (i < n && at(i + 1, j));
            else if (i < n && j < m)
                r = (a.at(i) == any || b.at(j) == any || ZipUpperChar(a.at(i)) == ZipUpperChar(b.at(j)))
                    && at(i + 1, j + 1);
            else
                r = false;
            at(i, j) = r;
        }
    }
    return at(0, 0);
}

// Compares the directory, the base name and the extension separately. The base ends at the first
// dot and the extension is at most three characters after the last one, so "a.tar.gz" is "a" and
// "gz", and "page.html" matches "*.htm". The mask "*.*" also accepts names without a dot, because
// "*" matches their empty extension.
bool MatchFileSpec(const QString& name, const QString& mask)
{
    auto split = [](const QString& path, QString& dir, QString& base, QString& ext) {
        qsizetype sep = path.size() - 1;
        while (sep >= 0 && path.at(sep) != QLatin1Char('\\') && path.at(sep) != QLatin1Char(':'))
            --sep;
        dir = path.left(sep + 1);
        const QString file = path.mid(sep + 1);
        const qsizetype firstDot = file.indexOf(QLatin1Char('.'));
        base = firstDot < 0 ? file : file.left(firstDot);
        const qsizetype lastDot = file.lastIndexOf(QLatin1Char('.'));
        ext = lastDot < 0 ? QString() : file.mid(lastDot + 1, 3);
    };
    QString dirA, baseA, extA, dirB, baseB, extB;
    split(name, dirA, baseA, extA);
    split(mask, dirB, baseB, extB);
    // Directories must be equal and take no wildcards. Extraction passes bare names, so a mask
    // with a directory part selects none of them.
    return ZipUpperCase(dirA) == ZipUpperCase(dirB) && MatchWildcards(baseA, baseB) && MatchWildcards(extA, extB);
}

TDosDateTime DateTimeToDos(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // The format counts years from 1980 in seven bits. Earlier or invalid times become 1 January
    // 1980, 00:00:00, and later ones 31 December 2107, 23:59:58, instead of spilling into other
    // fields.
    if (!local.isValid() || d.year() < 1980)
        return {quint16(1 << 5 | 1), 0};
    if (d.year() > 2107)
        return {quint16(127 << 9 | 12 << 5 | 31), quint16(23 << 11 | 59 << 5 | 29)};
    // Year, month and day take 7, 4 and 5 bits, hour, minute and half seconds 5, 6 and 5. 15 March
    // 2024, 10:30:45 gives 44 << 9 | 3 << 5 | 15 = 22639 and 10 << 11 | 30 << 5 | 22 = 21462; read
    // back, the seconds are 44.
    return {quint16((d.year() - 1980) << 9 | d.month() << 5 | d.day()),
        quint16(t.hour() << 11 | t.minute() << 5 | t.second() / 2)};
}

QDateTime DosToDateTime(quint16 date, quint16 time)
{
    // The bit fields can hold values no calendar has, such as month 0 or 62 seconds. Those fail
    // the check below and give an invalid QDateTime, which setModificationTime relies on.
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime t(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t);
}

// Rounds to the nearest percent, with halves going to the even number. Of a whole of 200, part 1
// is 0.5 and gives 0, while part 3 is 1.5 and gives 2. A whole of 0 or less gives 0 and avoids the
// division.
qint16 ZipPercent(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return 0;
    const qint64 scaled = 100 * part;
    qint64 q = scaled / whole;
    const qint64 twice = 2 * (scaled % whole);
    if (twice > whole || (twice == whole && (q & 1)))
        ++q;
    return qint16(q);
}

// The smallest part whose rounded percentage reaches percent. With a whole of 200, percent 1 gives
// n = 200, an exact half that rounds down to 0, so the answer is 2; percent 2 gives n = 600, a
// half that rounds up, so it is 3.
qint64 TZipPercent::threshold(int percent) const
{
    if (percent <= 0)
        return std::numeric_limits<qint64>::min();
    if (percent > 100)
        return std::numeric_limits<qint64>::max();
    // Round(100 * part / whole) >= p: 200 * part > (2p - 1) * whole, or equal with p even (halves go to even).
    const qint64 n = (2 * percent - 1) * m_whole;
    const qint64 floor = n / 200;
    return n % 200 == 0 && percent % 2 == 0 ? floor : floor + 1;
}

// Recomputes the percentage and the range of parts that share it, from m_low up to but not
// including m_high. With a whole of 200, part 2 gives 1 percent and the range 2 to 3.
void TZipPercent::move(qint64 part)
{
    m_percent = ZipPercent(part, m_whole);
    if (m_whole <= 0 || part < 0 || part > m_whole) {
        m_low = m_high = part; // outside the range that the thresholds describe: no caching
        return;
    }
    m_low = threshold(m_percent);
    // At 100 percent the next threshold is the largest qint64. The cap at m_whole + 1 keeps parts
    // beyond the whole out of the range.
    m_high = std::min(threshold(m_percent + 1), m_whole + 1);
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// Bytes of the archive from a position; false when they cannot be read.
using TArchiveRead = std::function<bool(qint64 pos, char* data, qint64 size)>;

// The walk of ReadZipRootEntry over an archive of that size.
TZipEntryRead readRootEntry(const TArchiveRead& read, qint64 archiveSize, const QString& entryName, qint64 maxSize,
    QByteArray& data, QString& error)
{
    // Upper-cased once, so each entry's name is compared without regard to case. The first
    // matching entry decides; later ones of the same name are not looked at.
    const QString wanted = ZipUpperCase(entryName);
    for (qint64 pos = 0;;) {
        char header[kLocalHeaderSize];
        // Near the end fewer than 30 bytes are left, and beyond it none. The unread rest of header
        // is uninitialised, hence the tests of got before its bytes are used.
        const qint64 got = std::clamp<qint64>(archiveSize - pos, 0, kLocalHeaderSize);
        if (!read(pos, header, got)) {
            error = QStringLiteral("cannot read the archive");
            return TZipEntryRead::Failed;
        }
        const quint32 signature = got >= 4 ? le32(header) : 0;
        // Tested before the length check because an end record is only 22 bytes long: an archive
        // without entries is just that record and must give Missing, not an invalid header.
        if (got >= 4 && (signature == kCentralSignature || signature == kEndSignature))
            return TZipEntryRead::Missing;
        if (got < kLocalHeaderSize || signature != kLocalSignature) {
            error = QStringLiteral("Invalid file header");
            return TZipEntryRead::Failed;
        }
        const LocalHeader h = parseLocalHeader(header);
        // Every step moves pos on by at least the 30 header bytes, so the walk ends even when all
        // lengths are 0.
        const qint64 dataStart = pos + kLocalHeaderSize + h.NameLength + h.ExtraLength;
        if (dataStart + h.PackedSize > archiveSize) {
            error = QStringLiteral("the archive is truncated!");
            return TZipEntryRead::Failed;
        }
        QByteArray storedName(h.NameLength, Qt::Uninitialized);
        if (!read(pos + kLocalHeaderSize, storedName.data(), storedName.size())) {
            error = QStringLiteral("cannot read the archive");
            return TZipEntryRead::Failed;
        }
        QString name;
        // An entry with an unacceptable name is passed over as if it were a different one, whereas
        // extraction reports it.
        if (!decodeEntryName(storedName, h.Flags, &name) || !isBareName(name) || !IsShownName(name)
            || ZipUpperCase(name) != wanted) {
            if (h.Flags & 0x08) {
                // The sizes follow the data, so the next header cannot be found.
                error = name + QStringLiteral(": entry without sizes");
                return TZipEntryRead::Failed;
            }
            pos = dataStart + h.PackedSize;
            continue;
        }
        // Bit 0 marks an encrypted entry and bit 3 one whose sizes follow its data. Neither can be
        // decoded here, and there is no decoder for methods above 6.
        if ((h.Flags & 0x09) || h.Method > 6) {
            error = name + QStringLiteral(" failed!");
            return TZipEntryRead::Failed;
        }
        // Must come before decodeEntry, which sizes its output by this field.
        if (h.Size > maxSize) {
            error = name + QStringLiteral(" refused: its size exceeds the limit!");
            return TZipEntryRead::Failed;
        }
        // Stored data is its own packed form, so differing sizes mean a damaged header.
        if (h.Method == 0 && h.PackedSize != h.Size) {
            error = name + QStringLiteral(" failed: its sizes do not agree!");
            return TZipEntryRead::Failed;
        }
        // The bit reader counts from the start of the entry's data, so the lambda adds dataStart.
        // PackedSize tells it where the data ends.
        TZipBitReader in(
            [&read, dataStart](qint64 offset, char* target, qint64 n) { return read(dataStart + offset, target, n); },
            h.PackedSize);
        // Decoded into a local buffer first: data is assigned after the size and CRC checks, so on
        // failure the caller's buffer keeps its contents.
        QByteArray decoded;
        if (!decodeEntry(in, h, decoded, error))
            return TZipEntryRead::Failed;
        if (decoded.size() != h.Size) {
            error = name + QStringLiteral(" failed: its sizes do not agree!");
            return TZipEntryRead::Failed;
        }
        const quint32 computed = crcOf(decoded);
        if (computed != h.Crc) {
            error = QStringLiteral("wrong CRC (") + name + QStringLiteral(" CRC = ") + hexCrc(h.Crc)
                + QStringLiteral(" calculated CRC = ") + hexCrc(computed);
            return TZipEntryRead::Failed;
        }
        data = std::move(decoded);
        return TZipEntryRead::Read;
    }
}

} // namespace

TZipEntryRead ReadZipRootEntry(
    const QString& archivePath, const QString& entryName, qint64 maxSize, QByteArray& data, QString* error)
{
    QString text;
    const QString nativeArc = resolvePath(archivePath, &text);
    io::File file;
    qint64 size = 0;
    TZipEntryRead result = TZipEntryRead::Failed;
    // An unmapped path has no error number of its own and is reported as code 3, an invalid file
    // name.
    if (nativeArc.isEmpty() || !file.open(nativeArc, O_RDONLY))
        text = ioErrorText(nativeArc.isEmpty() ? 3 : openErrorCode(nativeArc, file.error()));
    else if (!file.size(&size))
        text = file.errorText();
    else {
        // An exception, for example from an allocation, becomes Failed with its text instead of
        // leaving the function.
        try {
            result = readRootEntry([&file](qint64 pos, char* target, qint64 n) { return file.readAt(pos, target, n); },
                size, entryName, maxSize, data, text);
        } catch (const std::exception& e) {
            text = QString::fromLocal8Bit(e.what());
            result = TZipEntryRead::Failed;
        }
    }
    if (error)
        *error = text;
    return result;
}

TZipEntryRead ReadZipRootEntryFromBytes(
    const QByteArray& archive, const QString& entryName, qint64 maxSize, QByteArray& data, QString* error)
{
    QString text;
    TZipEntryRead result = TZipEntryRead::Failed;
    try {
        result = readRootEntry(
            [&archive](qint64 pos, char* target, qint64 n) {
                // The range is tested before the copy, because copy_n checks nothing. A read of 0
                // bytes at the very end is allowed and succeeds.
                if (pos < 0 || n < 0 || pos + n > archive.size())
                    return false;
                std::copy_n(archive.constData() + pos, n, target);
                return true;
            },
            archive.size(), entryName, maxSize, data, text);
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    }
    if (error)
        *error = text;
    return result;
}

// Builds the archive in memory. An empty result means failure and cannot be confused with an
// archive, as even an empty entry yields headers and an end record.
QByteArray ZipOneEntry(const QString& entryName, const QByteArray& data, const QDateTime& stamp)
{
    // A name with a control character is not written: no reader extracts it, and a NUL ends it for many.
    if (hasControlCharacter(entryName))
        return QByteArray();
    QByteArray archive;
    QByteArray central;
    try {
        appendEntry(archive, central, ZipNameToBytes(entryName), data, DateTimeToDos(stamp), {});
        appendDirectory(archive, central, 1);
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
    // Above this limit the 32-bit sizes and offsets already written would be wrong, so the archive
    // is dropped.
    return archive.size() > kMaxZipSize ? QByteArray() : archive;
}

bool WriteZipOneEntry(const QString& archivePath, const QString& entryName, const QByteArray& data, QString* error)
{
    QString text;
    const QByteArray archive = ZipOneEntry(entryName, data, QDateTime::currentDateTime());
    const QString nativeArc = resolvePath(archivePath, &text);
    bool written = false;
    // ZipOneEntry returns the same empty array for a refused name as for too much data. The name
    // is tested again, and first, so that the message gives the actual cause. If the path could
    // not be mapped, text keeps what resolvePath put there.
    if (hasControlCharacter(entryName))
        text = QStringLiteral("The entry name \"%1\" holds a control character; nothing was written!").arg(entryName);
    else if (archive.isEmpty())
        text = QStringLiteral("Too many or too large files for one ZIP archive; nothing was written!");
    else if (!nativeArc.isEmpty())
        written = WriteFileAtomically(nativeArc, archive, &text);
    if (error)
        *error = text;
    return written;
}

TZip::TZip(QObject* owner)
    : QObject(owner)
{ }

void TZip::reportError(const QString& text)
{
    reportTo(this, OnError, text);
}

// Goes from masks to a sorted file list, then to an archive in memory, then to disk. Up to the
// last step the target file is untouched, so every failure before it leaves an existing archive as
// it was.
bool TZip::ZipFiles()
{
    const QString delims(kZipSpecSeparator);
    QString arcName = Trim(m_arcName);
    if (arcName.isEmpty())
        return false;
    const int maskCount = WordCount(m_files, delims);
    // At most kZipMaxWords - 1 masks are accepted; more stop the run instead of being ignored.
    if (maskCount + 1 > kZipMaxWords) {
        reportError(QStringLiteral("Number of file specifications > ") + IntToText(kZipMaxWords) + QLatin1Char('!'));
        return false;
    }
    if (ExtensionDotPos(arcName) < 0)
        arcName += QStringLiteral(".ZIP");
    QStringList masks;
    for (int i = 1; i <= maskCount; ++i)
        masks.append(Trim(ExtractWord(i, m_files, delims)));
    if (masks.isEmpty())
        masks.append(QStringLiteral("*.*"));

    QString error;
    const QString nativeArc = resolvePath(arcName, &error);
    if (nativeArc.isEmpty()) {
        reportError(QStringLiteral("Open output file failed (") + error + QLatin1Char(')'));
        return false;
    }
    const QFileInfo arcInfo(nativeArc);
    // A file that does not exist has no canonical path, so a new archive gets its absolute one.
    // findFiles compares against both forms.
    const QString arcPath = arcInfo.exists() ? arcInfo.canonicalFilePath() : arcInfo.absoluteFilePath();

    std::vector<ListEntry> list;
    try {
        list = findFiles(masks, arcPath);
    } catch (const std::bad_alloc&) {
        reportError(QStringLiteral("Not enough memory to process all filenames!"));
        return false;
    }
    if (list.empty()) {
        reportError(QStringLiteral("ListHead = Nil!"));
        return false;
    }

    const QString tooMuch = QStringLiteral("Too many or too large files for one ZIP archive; nothing was written!");
    QByteArray archive;
    QByteArray central;
    int entries = 0;
    try {
        for (const ListEntry& e : list) {
            QByteArray data;
            const ReadResult read = readWhole(e.NativePath, data);
            // A file that cannot be read or is too large is reported and left out, and the loop
            // goes on. The return value can still be true, so the report is what tells the caller
            // of the gap.
            if (read == ReadResult::Failed) {
                reportError(QStringLiteral("Open file") + e.DisplayPath + QStringLiteral(" failed."));
                continue;
            }
            if (read == ReadResult::TooLarge) {
                reportError(QStringLiteral("File ") + e.DisplayPath
                    + QStringLiteral(" is too large for a ZIP archive and was left out!"));
                continue;
            }
            const TDosDateTime stamp = DateTimeToDos(QFileInfo(e.NativePath).lastModified());
            // One counter for each file, so the progress starts again with every entry.
            TZipPercent percent(data.size());
            appendEntry(archive, central, e.StoredName, data, stamp, [&](qint64 done) {
                if (OnProgress)
                    OnProgress(this, percent.Of(done));
            });
            // Checked after each entry to stop early instead of filling memory with an archive
            // that cannot be written. The count is raised within the condition, so it includes the
            // entry just added.
            if (archive.size() > kMaxZipSize || ++entries > kMaxEntries) {
                reportError(tooMuch);
                return false;
            }
        }
        appendDirectory(archive, central, entries);
        // The directory adds 46 bytes and the name for each entry, plus the end record, and can
        // push an archive over the limit that its entries alone still met.
        if (archive.size() > kMaxZipSize) {
            reportError(tooMuch);
            return false;
        }
    } catch (const std::bad_alloc&) {
        reportError(QStringLiteral("Not enough memory to allocate LZW data structures!"));
        return false;
    }
    if (!WriteFileAtomically(nativeArc, archive, &error)) {
        reportError(QStringLiteral("Open output file failed (") + error + QLatin1Char(')'));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------

TUnZip::TUnZip(QObject* owner)
    : QObject(owner)
{ }

void TUnZip::SetExtrPath(const QString& path)
{
    // The backslash lets Extract append the bare entry name directly. An empty path stays empty
    // and means the current folder; with a backslash it would mean a root.
    m_extrPath = path.isEmpty() ? path : AddCharIfMissing(path, QLatin1Char('\\'));
}

void TUnZip::reportError(const QString& text)
{
    reportTo(this, OnError, text);
}

// Turns exceptions into a report and false. As the exception unwinds the run, its batch is
// destroyed and removes the temporary files not yet put in place, while entries flushed before
// stay.
bool TUnZip::UnzipFiles()
{
    try {
        return unzipFiles();
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

namespace {

// The entries of one extraction made durable together. Each goes to a locked temporary file beside its target
// without a flush of its own; the batch then flushes each file's data, renames the files over their targets and
// flushes their folders once. An entry never replaces its target before its data is on disk, and a batch of n
// entries costs n data flushes and one folder flush instead of 2n flushes. (One flush for the whole batch would
// need a flush of the file system, which the file layer does not offer.)
class TExtractionBatch {
public:
    // Files held open (each keeps its lock) before the batch is flushed.
    static constexpr size_t MaxOpen = 128;

    // Removes what was added but never flushed. Flush empties m_pending, so after it nothing is
    // left to do here.
    ~TExtractionBatch()
    {
        for (Pending& p : m_pending)
            io::removeFile(p.Temp.path());
    }
    bool Holds(const QString& target) const
    {
        // Compares the text of absolute paths, the form Add stores, so callers must pass one too.
        return std::any_of(m_pending.cbegin(), m_pending.cend(), [&](const Pending& p) { return p.Target == target; });
    }
    bool Full() const { return m_pending.size() >= MaxOpen; }
    // Writes the entry's temporary file; false with *error, nothing of it left then.
    bool Add(const QString& target, const QByteArray& data, quint16 date, quint16 time, QString* error);
    // Puts every written entry in place; onFailure gets the text of each that could not be.
    void Flush(const std::function<void(const QString&)>& onFailure);

private:
    struct Pending {
        io::File Temp;
        QString Target;
        quint16 DosDate = 0;
        quint16 DosTime = 0;
    };
    static QString failureText(const QString& target, const QString& what, int error)
    {
        return QStringLiteral("Cannot write %1 (%2): %3").arg(target, what, io::errnoText(error));
    }

    std::vector<Pending> m_pending;
};

bool TExtractionBatch::Add(const QString& target, const QByteArray& data, quint16 date, quint16 time, QString* error)
{
    const QFileInfo info(target);
    // A file replaced keeps its permissions, as an atomic write keeps them.
    struct stat st { };
    // Takes the mode of an existing target, or 0644 for a new file. The same st is reused below
    // for the temporary file, so the mode has to be read out here.
    const mode_t mode = ::stat(QFile::encodeName(target).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0644);
    Pending p {io::File(), info.absoluteFilePath(), date, time};
    // Locked at once, as every writer's temporary file is: a cleaner removes only those it can lock.
    while (true) {
        // The temporary file lies in the target's own folder, so the later rename stays within one
        // file system and can replace the target in one step. The three calls run in order and the
        // first failure ends the attempt.
        if (!p.Temp.createUnique(
                info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"))
            || p.Temp.lock(0, 0, true) != io::LockResult::Locked || !p.Temp.stat(&st)) {
            *error = QStringLiteral("Cannot create a temporary file in %1: %2")
                         .arg(info.absolutePath(), p.Temp.errorText());
            // The name is removed only if a file was really created; otherwise there is nothing of
            // this batch to clean up.
            if (!p.Temp.path().isEmpty() && p.Temp.isOpen())
                io::removeFile(p.Temp.path());
            return false;
        }
        // A link count of 0 means that the open file no longer has a name and could not be renamed
        // later, so the loop creates another.
        if (st.st_nlink > 0)
            break; // else a cleaner that opened it before it was locked removed it
    }
    const bool written = p.Temp.write(data);
    // The mode is set before the rename, so the target never appears under its name with the
    // temporary file's permissions.
    if (!written || !p.Temp.setMode(mode)) {
        *error = failureText(target, written ? QStringLiteral("permissions") : QStringLiteral("write"), p.Temp.error());
        io::removeFile(p.Temp.path());
        return false;
    }
    m_pending.push_back(std::move(p));
    return true;
}

void TExtractionBatch::Flush(const std::function<void(const QString&)>& onFailure)
{
    // Taken out of the member first, so the destructor does not try again to remove names that
    // have been renamed, and the batch can be filled anew.
    std::vector<Pending> pending = std::exchange(m_pending, {});
    QStringList folders;
    for (Pending& p : pending) {
        // The data must reach the disk before the rename. In the other order a crash could leave
        // the target's name on a file with missing contents, after the old file is gone.
        const bool synced = p.Temp.syncData();
        if (!synced || !io::renameFile(p.Temp.path(), p.Target)) {
            onFailure(failureText(p.Target, synced ? QStringLiteral("rename") : QStringLiteral("fsync"),
                synced ? errno : p.Temp.error()));
            io::removeFile(p.Temp.path());
            // An empty target marks the entry as failed for the last loop, which then closes its
            // file but sets no time.
            p.Target.clear();
            continue;
        }
        const QString folder = QFileInfo(p.Target).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    // The new names are in place; a failed flush of a folder only leaves them less durable.
    for (const QString& folder : folders)
        io::syncFolder(folder);
    for (Pending& p : pending) {
        // Closed after the rename, so the file is held open until it has its final name. The time
        // is set last, through the target's path, when nothing more is written.
        p.Temp.close();
        if (!p.Target.isEmpty())
            setModificationTime(p.Target, p.DosDate, p.DosTime);
    }
}

} // namespace

// One extraction of TUnZip::unzipFiles over the opened archive: the entries one after another.
class TUnZipRun {
public:
    // Keeps references to the component and the open file, so both must outlive the run; the name
    // and the masks are copied.
    TUnZipRun(TUnZip& unzip, io::File& file, qint64 fileSize, const QString& shownArc, const QStringList& masks)
        : m_unzip(unzip)
        , m_file(file)
        , m_fileSize(fileSize)
        , m_shownArc(shownArc)
        , m_masks(masks)
    { }

    // Each NextEntry moves pos to the following entry or ends the loop. Both ways out flush the
    // batch, since entries still waiting would otherwise be removed by its destructor.
    bool Run()
    {
        for (qint64 pos = 0;;) {
            const TStep step = NextEntry(pos);
            if (step == stUnreadable) {
                // What was extracted before stays, whole.
                FlushBatch();
                return ReadFailed();
            }
            if (step == stStop)
                break;
        }
        FlushBatch();
        return m_ok;
    }

    // Also used without Run, when the size of the archive cannot be found out.
    bool ReadFailed()
    {
        m_unzip.reportError(
            QStringLiteral("unzip of [") + m_shownArc + QStringLiteral("]: cannot read: ") + m_file.errorText());
        return false;
    }

private:
    // stNext goes on, also after an entry that was refused or failed. stStop ends the walk, at the
    // directory or where no next entry can be found or wanted. stUnreadable means that reading the
    // archive itself failed.
    enum TStep { stNext, stStop, stUnreadable };

    void Failed(const QString& text)
    {
        m_unzip.reportError(text);
        // One failure makes the whole result false but does not stop the run by itself.
        m_ok = false;
    }
    void EntryFailed(const QString& entry, const QString& why)
    {
        Failed(QStringLiteral("unzip of [") + m_shownArc + QStringLiteral("]: ") + entry + why);
    }
    void FlushBatch()
    {
        m_batch.Flush([this](const QString& text) { Failed(text); });
    }
    // The entry at pos, which moves on to the next one.
    TStep NextEntry(qint64& pos);
    // The entry's target, after the overwrite question; empty when it is not written.
    TStep DecideTarget(const QString& targetText, QString& target);
    TStep Extract(const LocalHeader& h, qint64 dataStart, const QString& name);

    TUnZip& m_unzip;
    io::File& m_file;
    qint64 m_fileSize;
    QString m_shownArc;
    QStringList m_masks;
    // Unpacked bytes this run may still extract, over all entries together. An entry is charged
    // once its CRC agrees.
    qint64 m_budget = kUnzipMaxTotalSize;
    bool m_ok = true;
    TExtractionBatch m_batch;
};

TUnZipRun::TStep TUnZipRun::NextEntry(qint64& pos)
{
    char header[kLocalHeaderSize];
    const qint64 got = std::clamp<qint64>(m_fileSize - pos, 0, kLocalHeaderSize);
    if (!m_file.readAt(pos, header, got))
        return stUnreadable;
    const quint32 signature = got >= 4 ? le32(header) : 0;
    // The regular end of the walk: m_ok is left as it is, so a run without failures returns true.
    if (got >= 4 && (signature == kCentralSignature || signature == kEndSignature))
        return stStop;
    if (got < kLocalHeaderSize || signature != kLocalSignature) {
        // Without a valid header nothing tells where the next entry starts.
        Failed(QStringLiteral("Invalid file header"));
        return stStop;
    }
    const LocalHeader h = parseLocalHeader(header);
    const qint64 dataStart = pos + kLocalHeaderSize + h.NameLength + h.ExtraLength;
    const qint64 dataEnd = dataStart + h.PackedSize;
    if (dataEnd > m_fileSize) {
        Failed(QStringLiteral("unzip of [") + m_shownArc + QStringLiteral("]: the archive is truncated!"));
        return stStop;
    }
    // The lengths are valid as positions, so the entry can be stepped over without reading its
    // name.
    if (h.NameLength > kMaxNameLength || h.ExtraLength > kMaxNameLength) {
        Failed(QStringLiteral("Invalid file name !"));
        pos = dataEnd;
        return stNext;
    }
    QByteArray storedName(h.NameLength, Qt::Uninitialized);
    if (!m_file.readAt(pos + kLocalHeaderSize, storedName.data(), storedName.size()))
        return stUnreadable;
    QString name;
    const bool decoded = decodeEntryName(storedName, h.Flags, &name);
    // Set before the checks on the name, so that each refusal below can return stNext and land on
    // the next header.
    pos = dataEnd;
    if (!decoded) {
        EntryFailed(name, QStringLiteral(" refused: its name is marked UTF-8 but is none!"));
        return stNext;
    }
    if (!isBareName(name)) {
        EntryFailed(name, QStringLiteral(" refused: entries are only extracted into the target directory!"));
        return stNext;
    }
    if (!IsShownName(name)) {
        EntryFailed(ReportedName(name),
            QStringLiteral(" refused: its name holds a control, text direction or invisible character!"));
        return stNext;
    }
    // The masks come after the name checks, so a refused name is reported even if no mask would
    // have selected it. An entry that no mask selects is skipped silently and is no failure.
    if (std::none_of(m_masks.cbegin(), m_masks.cend(), [&](const QString& s) { return MatchFileSpec(name, s); }))
        return stNext;
    if (h.Flags & 0x08) {
        // The sizes follow the data, so the next header cannot be found.
        EntryFailed(name, QStringLiteral(" failed!"));
        return stStop;
    }
    // Encrypted, or packed by a method without a decoder. The packed size is known, so the walk
    // continues behind it.
    if ((h.Flags & 0x01) || h.Method > 6) {
        EntryFailed(name, QStringLiteral(" failed!"));
        return stNext;
    }
    return Extract(h, dataStart, name);
}

TUnZipRun::TStep TUnZipRun::DecideTarget(const QString& targetText, QString& target)
{
    QString error;
    target = resolvePath(targetText, &error);
    if (target.isEmpty()) {
        Failed(ioErrorText(3) + QLatin1Char(' ') + error);
        return stNext;
    }
    // A target that an entry of the batch will replace exists for this one: the batch goes first.
    if (m_batch.Holds(QFileInfo(target).absoluteFilePath()))
        FlushBatch();
    // After a flush above, a file extracted earlier in this run counts as existing as well, so a
    // second entry of the same name goes through the same question.
    if (QFileInfo::exists(target)) {
        const ExistingTarget choice = decideForExisting(m_unzip.m_overwrite, targetText);
        // No and Cancel both leave the target empty. No skips this entry and leaves the result
        // alone, while Cancel also ends the run and makes it false.
        if (choice != ExistingTarget::Replace)
            target.clear();
        if (choice == ExistingTarget::Cancel) {
            m_ok = false;
            return stStop;
        }
    }
    return stNext;
}

TUnZipRun::TStep TUnZipRun::Extract(const LocalHeader& h, qint64 dataStart, const QString& name)
{
    const QString targetText = m_unzip.m_extrPath + name;
    QString target;
    // The question comes before the decoding, so a refused file costs no work. If the entry fails
    // later, the existing file is still there, because replacing it is left to the batch.
    if (DecideTarget(targetText, target) == stStop)
        return stStop;
    if (target.isEmpty())
        return stNext;
    // Compared with what is left of the budget, before decodeEntry allocates by this size. A
    // smaller entry later on may still fit.
    if (h.Size > m_budget) {
        EntryFailed(name, QStringLiteral(" refused: its size exceeds the limit of an extraction!"));
        return stNext;
    }
    if (h.Method == 0 && h.PackedSize != h.Size) {
        EntryFailed(name, QStringLiteral(" failed: its sizes do not agree!"));
        return stNext;
    }
    TZipPercent percent(h.PackedSize);
    // The callback gets the packed bytes still unread, so the percentage is taken from 100: with
    // 400 packed bytes and 100 left it reports 100 - 25 = 75.
    TZipBitReader in(TZipBitReader::FileSource(m_file, dataStart), h.PackedSize, [&](qint64 left) {
        if (m_unzip.OnProgress)
            m_unzip.OnProgress(&m_unzip, qint16(100 - percent.Of(left)));
    });
    QByteArray data;
    QString decodeError;
    const bool decoded = decodeEntry(in, h, data, decodeError);
    // Asked before the decoder's own result, since a failed read can look to the decoder like data
    // that ends early. The archive being unreadable ends the run; bad data ends just this entry.
    if (in.SourceFailed())
        return stUnreadable;
    if (!decoded) {
        // This text names neither archive nor entry, so both are put in front of it; the other
        // decoder texts are reported as they are.
        if (decodeError == ZipDataEndsEarlyText())
            EntryFailed(name, QStringLiteral(": ") + decodeError);
        else
            Failed(decodeError);
        return stNext;
    }
    const quint32 computed = crcOf(data);
    if (computed != h.Crc) {
        Failed(QStringLiteral("wrong CRC (") + targetText + QStringLiteral(" CRC = ") + hexCrc(h.Crc)
            + QStringLiteral(" calculated CRC = ") + hexCrc(computed));
        return stNext;
    }
    m_budget -= h.Size;
    QString error;
    if (!m_batch.Add(target, data, h.DosDate, h.DosTime, &error))
        Failed(error);
    // Flushed as soon as the limit is reached, which bounds the number of files held open at once.
    if (m_batch.Full())
        FlushBatch();
    return stNext;
}

bool TUnZip::unzipFiles()
{
    const QString delims(kZipSpecSeparator);
    QString arcName = Trim(m_arcName);
    if (arcName.isEmpty()) {
        reportError(QStringLiteral("Syntax error."));
        return false;
    }
    if (!arcName.contains(QLatin1Char('.')))
        arcName += QStringLiteral(".ZIP");
    QStringList masks;
    const int words = WordCount(m_files, delims);
    // Words beyond kUnzipMaxMasks are left out without a report.
    for (int i = 1; i <= words && masks.size() < kUnzipMaxMasks; ++i) {
        QString mask = Trim(ExtractWord(i, m_files, delims));
        // With its backslash "docs\" would be all directory part and match no bare name; without
        // it, it is compared as a file name.
        if (mask.endsWith(QLatin1Char('\\')))
            mask.chop(1);
        masks.append(mask);
    }
    if (masks.isEmpty())
        masks.append(QStringLiteral("*.*"));

    QString error;
    const QString nativeTarget = resolvePath(m_extrPath, &error);
    // The target folder has to exist; it is not created here. An empty extraction path resolves to
    // the current folder.
    if (nativeTarget.isEmpty() || !QFileInfo(nativeTarget).isDir()) {
        reportError(QStringLiteral("Target directory ") + m_extrPath + QStringLiteral(" not found."));
        return false;
    }
    const QString nativeArc = resolvePath(arcName, &error);
    io::File file;
    if (nativeArc.isEmpty() || !file.open(nativeArc, O_RDONLY)) {
        reportError(ioErrorText(nativeArc.isEmpty() ? 3 : openErrorCode(nativeArc, file.error())));
        return false;
    }
    qint64 fileSize = 0;
    const bool sized = file.size(&fileSize);
    // Built even when the size is unknown, because ReadFailed needs the shown name and the file's
    // error text. The upper-cased name is for messages; the file was opened under the name as
    // given.
    TUnZipRun run(*this, file, fileSize, ZipUpperCase(arcName), masks);
    return sized ? run.Run() : run.ReadFailed();
}

} // namespace kivo
