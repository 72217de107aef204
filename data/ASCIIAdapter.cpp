/*
 * Keeps database tables as files in one folder per database, either as XML or as quoted text lines
 * below a header line of field names. TASCIIAdapter finds the database by name, builds the file
 * path and hands it to a TASCIIDataSet, which reads the header and then the rows, and stores again
 * on Post and Delete. Text writes run under the table's lock file and first set aside a torn last
 * line. In append mode the existing rows stay unread and only records not yet in the file are
 * added. The list of databases is shared and guarded by a mutex.
 */
#include "data/ASCIIAdapter.h"

#include "core/GlobalPaths.h"
#include "core/XMLDocument.h"
#include "core/errors/HandledException.h"
#include "data/dbase/DbfTypes.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/PosixIo.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include <fcntl.h>

namespace kivo {

// TypeOfName matches these names exactly. The extension of an atCSV table comes from the adapter's
// m_textExtension, through ExtensionOf.
const TASCIITypeMapEntry TASCIITypeMap[5] = {
    {"atXML", atXML, "xml"},
    {"atCSV", atCSV, ""},
    {"atText", atText, "txt"},
    {"atBinary", atBinary, "dat"},
    {"atUnknown", atUnknown, ""},
};

namespace {

const QString kAsciiSender = QStringLiteral("TASCIIAdapter");
const QString kCrLf = QStringLiteral("\r\n");
const QString kTornSuffix = QStringLiteral(".torn");

// Makes a folder ready for a file name to be appended: "data" becomes "data\", while "data/" stays
// as it is. An empty path stays empty, so that it does not turn into a root folder.
QString asciiFolder(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('\\');
}

void reportFileError(const QString& message, const QString& userText, const QString& method)
{
    ReportHandledError(kAsciiSender, message, QStringLiteral("EDatabaseError"), userText, method, false);
}

// Reports without raising, so the caller decides whether to go on (FillDatabaseLists) or to return
// empty-handed (the table methods).
void reportBinary(const QString& dbName, const QString& method)
{
    ReportHandledError(kAsciiSender, QStringLiteral("Table type not supported!"), QStringLiteral("EHandledException"),
        QStringLiteral("The database %1 is of type atBinary: binary data packets are not supported.").arg(dbName),
        method, false);
}

// Every line of a text table ends with its line end, written in one write with the line: a last line without one
// is what a write cut short (a killed writer) left, never a record. A carriage return inside a line reads as the
// blank the writer writes for it, so that what is read is what a rewrite writes.
QStringList splitLines(const QByteArray& data)
{
    // The split yields at least one part even for empty data, so removeLast has something to
    // remove. "a\r\nb\r\n" gives the lines a and b; "a\r\nb" gives just a.
    QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    lines.removeLast(); // empty, or the torn fragment
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }
    return lines;
}

// The first line of a text file with its line end; empty when the file is missing or has no whole line. Raises
// when the file cannot be read.
QByteArray readFirstLine(const QString& nativePath)
{
    io::File file;
    if (!file.open(nativePath, O_RDONLY)) {
        // A missing file is an ordinary case, a table not yet written; other open errors are
        // raised.
        if (file.error() == ENOENT)
            return QByteArray();
        throw EDatabaseError(
            QStringLiteral("Cannot read %1: %2").arg(nativePath, file.errorText()), dbase::DbCatFile, dbase::DbFileIo);
    }
    constexpr qint64 chunk = 4096;
    QByteArray data;
    while (true) {
        // Reads in blocks until a line end turns up. The search starts at old because the earlier
        // blocks are known to hold none.
        const qsizetype old = data.size();
        data.resize(old + chunk);
        qint64 got = 0;
        if (!file.read(data.data() + old, chunk, &got))
            throw EDatabaseError(QStringLiteral("Cannot read %1: %2").arg(nativePath, file.errorText()),
                dbase::DbCatFile, dbase::DbFileIo);
        data.truncate(old + qsizetype(got));
        const qsizetype end = data.indexOf('\n', old);
        if (end >= 0)
            return data.left(end + 1);
        // The end of the file came before a line end, so what was read is a torn header and counts
        // as no header.
        if (got == 0)
            return QByteArray();
    }
}

// Where the last whole line of an open text file ends, and the torn fragment behind it.
bool findTornTail(io::File& file, qint64* wholeEnd, QByteArray* fragment)
{
    // Searches backwards in blocks, so a long table costs no more than the reading of its tail. An
    // empty file skips the loop and ends with wholeEnd 0 and no fragment.
    fragment->clear();
    *wholeEnd = 0;
    qint64 size = 0;
    if (!file.size(&size))
        return false;
    constexpr qint64 chunk = 4096;
    QByteArray block;
    for (qint64 pos = size; pos > 0;) {
        // A file of 10000 bytes is read from 5904, then from 1808, then from 0, until a block
        // holds a line end.
        const qint64 start = std::max<qint64>(0, pos - chunk);
        block.resize(qsizetype(pos - start));
        if (!file.readAt(start, block.data(), block.size()))
            return false;
        const qsizetype newline = block.lastIndexOf('\n');
        if (newline >= 0) {
            *wholeEnd = start + newline + 1;
            break;
        }
        pos = start;
    }
    // For "ab\r\ncd", 6 bytes long, the line end is at offset 3, wholeEnd is 4 and the fragment is
    // "cd". Without a line end wholeEnd stays 0 and the whole file is the fragment.
    if (*wholeEnd == size)
        return true;
    fragment->resize(qsizetype(size - *wholeEnd));
    return file.readAt(*wholeEnd, fragment->data(), fragment->size());
}

// Moves a torn fragment at the end of a text table (open for writing) into "<file>.torn", flushed, and cuts it off
// the table, which then ends with its last whole line. *report gets what to report, once, when there was one.
bool setAsideTornTail(io::File& file, QString* report, QString* error)
{
    // Call this with the table's lock held, as both callers do: the end found here must still be
    // the end of the file when it is cut. Without a fragment it returns true and leaves *report
    // empty.
    qint64 wholeEnd = 0;
    QByteArray fragment;
    if (!findTornTail(file, &wholeEnd, &fragment)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(file.path(), file.errorText());
        return false;
    }
    if (fragment.isEmpty())
        return true;
    io::File side;
    // Opened for appending, so fragments from earlier interruptions stay in the side file. The
    // sync must succeed before the table is cut.
    if (!side.open(file.path() + kTornSuffix, O_WRONLY | O_APPEND | O_CREAT, 0644) || !side.write(fragment + "\r\n")
        || !side.sync() || !side.close()) {
        *error = QStringLiteral("Cannot keep the incomplete last line of %1 in %2: %3")
                     .arg(file.path(), side.path(), side.errorText());
        return false;
    }
    // Cutting comes last: if it fails, the fragment exists in both files rather than in neither.
    if (!file.truncate(wholeEnd)) {
        *error = QStringLiteral("Cannot write %1: %2").arg(file.path(), file.errorText());
        return false;
    }
    *report = QStringLiteral("%1 ended in an incomplete line of %2 bytes that an interrupted write left; it is not "
                             "read as a record and is kept in %3")
                  .arg(file.path())
                  .arg(fragment.size())
                  .arg(side.path());
    return true;
}

// Runs a write of a text table under the table's lock file, which every instance of the program takes for the file;
// reports a torn line that the write set aside (after the lock is released: the report may go to this very
// table), then raises the write's error.
void writeLocked(
    const QString& native, const QString& method, const std::function<bool(QString* torn, QString* error)>& write)
{
    // write fills torn and error and returns whether it succeeded. A lock that cannot be had skips
    // write altogether and raises DbFileLocked instead of DbFileIo.
    QString torn, error;
    quint8 code = dbase::DbFileIo;
    bool written = false;
    {
        const TFileLock lock(TFileLock::lockPathFor(native));
        if (lock.isLocked()) {
            written = write(&torn, &error);
        } else {
            error = lock.errorText();
            code = dbase::DbFileLocked;
        }
    }
    // This does not depend on written: a fragment may have been set aside before the write itself
    // failed, and is then still reported ahead of the exception.
    if (!torn.isEmpty())
        ReportHandledError(kAsciiSender, torn, QStringLiteral("EDatabaseError"),
            QStringLiteral("The last line of a text table was incomplete and has been set aside."), method, false);
    if (!written)
        throw EDatabaseError(error, dbase::DbCatFile, code);
}

} // namespace

// Reverses QuotedLine, and also takes unquoted values: 'a','it''s',b gives a, it's and b. An empty
// line gives no values and counts as well formed. When wellFormed ends up false, the values read
// up to the damage are returned, so a caller that must not lose data has to pass it and check it.
QStringList SplitQuotedLine(const QString& line, QChar separator, bool* wellFormed)
{
    QStringList values;
    if (wellFormed)
        *wellFormed = true;
    if (line.isEmpty())
        return values;
    const QChar quote = QLatin1Char('\'');
    const qsizetype n = line.size();
    qsizetype pos = 0;
    while (true) {
        // After a trailing separator pos equals n. The quote test is then skipped and the branch
        // below appends an empty last value, so 'a', holds two values.
        if (pos < n && line[pos] == quote) {
            // A quoted value; a doubled quote inside it stands for one.
            QString value;
            qsizetype i = pos + 1;
            bool closed = false;
            while (i < n) {
                if (line[i] == quote) {
                    if (i + 1 < n && line[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += line[i++];
            }
            values.append(value);
            // Here i stands on the closing quote; if nothing follows it, the line is complete.
            if (closed && i + 1 >= n)
                break;
            // Reading line[i + 1] stays in range because a closing quote at the very end has
            // already left the loop. A quote that is never closed, or one followed by something
            // other than the separator, ends the parsing.
            if (!closed || line[i + 1] != separator) {
                if (wellFormed)
                    *wellFormed = false;
                break;
            }
            // Steps over the closing quote and the separator.
            pos = i + 2;
            continue;
        }
        const qsizetype p = line.indexOf(separator, pos);
        if (p < 0) {
            // An unquoted value runs to the next separator or the end of the line, and stray
            // quotes in it are dropped.
            values.append(line.mid(pos).remove(quote));
            break;
        }
        values.append(line.mid(pos, p - pos).remove(quote));
        pos = p + 1;
    }
    return values;
}

// The slice includes its line end, so splitLines keeps exactly one line and first() is valid. Data
// without a whole line gives no names.
QStringList TextTableNames(const QByteArray& data)
{
    const qsizetype end = data.indexOf('\n');
    return end < 0 ? QStringList() : SplitQuotedLine(splitLines(data.left(end + 1)).first());
}

// Turns the lines below the header into rows. One damaged line raises and no rows are returned, so
// a caller cannot store a table that has silently lost records.
QList<QStringList> TextTableRows(const QByteArray& data, qsizetype fieldCount, const QString& file)
{
    const QStringList lines = splitLines(data);
    QList<QStringList> rows;
    // Data without a whole line gives no lines at all; without the lower bound the size asked for
    // would be -1.
    rows.reserve(std::max<qsizetype>(lines.size() - 1, 0));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        bool wellFormed = true;
        QStringList values = SplitQuotedLine(lines[i], QLatin1Char(','), &wellFormed);
        if (!wellFormed)
            throw EDatabaseError(
                QStringLiteral("Line %1 of %2 is damaged: a value is not closed by its quote").arg(i + 1).arg(file),
                dbase::DbCatFile, dbase::DbFileDamaged);
        // An empty line holds no values, so it too is refused when the header names fields.
        if (values.size() != fieldCount)
            throw EDatabaseError(
                QStringLiteral("Line %1 of %2 is damaged: it holds %3 values, the header names %4 fields")
                    .arg(i + 1)
                    .arg(file)
                    .arg(values.size())
                    .arg(fieldCount),
                dbase::DbCatFile, dbase::DbFileDamaged);
        rows.append(std::move(values));
    }
    return rows;
}

QByteArray TextTableLine(const QStringList& values)
{
    return (QuotedLine(values) + kCrLf).toUtf8();
}

// The inverse of SplitQuotedLine, except that line breaks inside a value become blanks: "a\r\nb"
// is written with two blanks. Without that, one record would spread over several lines of the
// file. Quotes are doubled, so it's becomes 'it''s'.
QString QuotedLine(const QStringList& values, QChar separator)
{
    QStringList quoted;
    quoted.reserve(values.size());
    const QChar quote = QLatin1Char('\'');
    for (QString v : values) {
        v.replace(QLatin1Char('\r'), QLatin1Char(' '));
        v.replace(QLatin1Char('\n'), QLatin1Char(' '));
        v.replace(quote, QStringLiteral("''"));
        quoted.append(quote + v + quote);
    }
    return quoted.join(separator);
}

// ---------------------------------------------------------------------------------------------------------------
// TASCIIDataSet

TASCIIDataSet::TASCIIDataSet() = default;
TASCIIDataSet::~TASCIIDataSet() = default;

// Raises instead of returning an empty path, so callers can use the result unchecked.
QString TASCIIDataSet::NativeFile(const QString& path) const
{
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: No file").arg(Name()), dbase::DbCatFile, dbase::DbFileMissing);
    QString error;
    const QString native = NativePath(path, &error);
    if (native.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: %2").arg(path, error), dbase::DbCatFile, dbase::DbFileIo);
    return native;
}

// Takes the field definitions from the first line of the file. If there is no header, the
// definitions already set are kept, which lets a data set for a file not yet written keep its
// fields.
void TASCIIDataSet::ReadHeader()
{
    const QString native = NativeFile(m_textPath);
    const QStringList names = TextTableNames(readFirstLine(native));
    if (!names.isEmpty()) {
        m_fieldDefs.clear();
        // A text header carries only names, so each field becomes a string of size 254; LoadRows
        // enlarges those that need more.
        for (const QString& name : names)
            m_fieldDefs.append(TFieldDef {name, ftString, 254, 0, false});
    }
    CreateDataSet();
}

// Needs ReadHeader to have run, because the rows are checked against FieldCount and m_fieldDefs is
// indexed by value position.
void TASCIIDataSet::LoadRows()
{
    const QString native = NativeFile(m_textPath);
    QByteArray data;
    QString error;
    if (!io::readFile(native, &data, &error)) {
        // A file that does not exist loads as an empty table; one that exists but cannot be read
        // raises.
        if (QFileInfo::exists(native))
            throw EDatabaseError(error, dbase::DbCatFile, dbase::DbFileIo);
        data.clear();
    }
    for (const QStringList& values : TextTableRows(data, FieldCount(), m_textPath)) {
        QList<QVariant> row;
        row.reserve(FieldCount());
        for (int i = 0; i < values.size(); ++i) {
            // Text does not tell null from empty, so an empty value is loaded as null.
            row.append(values[i].isEmpty() ? QVariant() : QVariant(values[i]));
            // A value is read whole: its field grows to hold it, so that nothing is cut when the table is written.
            TFieldDef& def = m_fieldDefs[i];
            // A value of 300 characters raises Size from 254 to 300.
            if (def.Size > 0 && values[i].size() > def.Size)
                def.Size = int(values[i].size());
        }
        // Tag 0 marks a row that is already in the file; WriteText in append mode writes rows with
        // a negative tag.
        AppendLoadedRow(row, 0);
    }
    RowsLoaded();
}

// In append mode the rows of the file are not loaded, so the data set holds just the records added
// through it. The flag must be set before Post, Delete or WriteText, which all act on it.
void TASCIIDataSet::OpenText(bool appendMode)
{
    ReadHeader();
    m_append = appendMode;
    if (!appendMode)
        LoadRows();
}

QStringList TASCIIDataSet::RowTexts(qint64 row) const
{
    QStringList texts;
    for (int i = 0; i < FieldCount(); ++i)
        texts.append(ValueText(StoredValue(row, i)));
    return texts;
}

QByteArray TASCIIDataSet::HeaderLine() const
{
    QStringList names;
    for (const TFieldDef& d : m_fieldDefs)
        names.append(d.Name);
    return TextTableLine(names);
}

// Raises when the lines could not be written, so the caller may mark its records as stored once
// this returns.
void TASCIIDataSet::AppendLines(const QByteArray& lines)
{
    // Other instances of the user append to the same file: under the table's lock, only the new lines are written,
    // in one write to the end of the file.
    const QString native = NativeFile(m_textPath);
    writeLocked(native, QStringLiteral("TASCIIDataSet.AppendLines"), [&](QString* torn, QString* error) {
        io::File file;
        // Taken after the torn tail has been cut off, so size is the end of the last whole line
        // and the right place to cut back to if the write fails.
        qint64 size = 0;
        if (!file.open(native, O_RDWR | O_APPEND | O_CREAT, 0644) || !setAsideTornTail(file, torn, error)
            || !file.size(&size)) {
            // setAsideTornTail fills in its own error; the general text serves the failures of
            // open and size.
            if (error->isEmpty())
                *error = QStringLiteral("Cannot write %1: %2").arg(m_textPath, file.errorText());
            return false;
        }
        // An empty file gets the header first. That covers a new file, and also one whose entire
        // content was a torn fragment.
        const QByteArray data = (size == 0 ? HeaderLine() : QByteArray()) + lines;
        if (!file.write(data)) {
            *error = QStringLiteral("Cannot write %1: %2").arg(m_textPath, file.errorText());
            file.truncate(size); // a write cut short leaves no torn line behind
            return false;
        }
        return true;
    });
}

// Has two ways of writing. In append mode it adds the untagged records and ignores keepExisting.
// Otherwise it replaces the whole file, or leaves an existing one alone when keepExisting is set
// and the file has a whole line.
void TASCIIDataSet::WriteText(bool keepExisting)
{
    if (m_append) {
        // Only the records not yet in the file.
        QByteArray lines;
        QList<qint64> written;
        for (qint64 r = 0; r < StoredRecordCount(); ++r) {
            // A tag of 0 or more means the record is already in the file; writing it again would
            // duplicate it.
            if (RowTag(r) >= 0)
                continue;
            lines += TextTableLine(RowTexts(r));
            written.append(r);
        }
        if (lines.isEmpty())
            return;
        AppendLines(lines);
        // Tags change only after AppendLines has returned. If it raises, the records keep their
        // negative tags and the next write tries them again.
        for (qint64 r : written)
            SetRowTag(r, 0);
        return;
    }
    const QString native = NativeFile(m_textPath);
    // The same lock as the appends: a line appended meanwhile is in the file before it is read or replaced.
    writeLocked(native, QStringLiteral("TASCIIDataSet.WriteText"), [&](QString* torn, QString* error) {
        if (QFileInfo::exists(native)) {
            // Read-only first: a file kept as it is need not be writable.
            io::File file;
            qint64 wholeEnd = 0;
            QByteArray fragment;
            // The second open asks for write access only when there is a fragment to cut off.
            if (!file.open(native, O_RDONLY) || !findTornTail(file, &wholeEnd, &fragment)
                || (!fragment.isEmpty() && !file.open(native, O_RDWR))) {
                *error = QStringLiteral("Cannot read %1: %2").arg(m_textPath, file.errorText());
                return false;
            }
            // Done before the file is kept or replaced, because the replacement below would
            // otherwise destroy the fragment.
            if (!fragment.isEmpty() && !setAsideTornTail(file, torn, error))
                return false;
            // A file without a whole line has no header to keep.
            if (keepExisting && wholeEnd > 0)
                return true;
        }
        QByteArray text = HeaderLine();
        for (qint64 r = 0; r < StoredRecordCount(); ++r)
            text += TextTableLine(RowTexts(r));
        // The complete text is built in memory first, and the rows are tagged as stored only once
        // the replacement has succeeded.
        if (!WriteFileAtomically(native, text, error))
            return false;
        for (qint64 r = 0; r < StoredRecordCount(); ++r)
            SetRowTag(r, 0);
        return true;
    });
}

// Saves according to the database type: an XML table is saved as a whole, while a text table goes
// through WriteText, which may only append. Other types store nothing.
void TASCIIDataSet::Store()
{
    switch (DatabaseType()) {
    case atXML:
        SaveToFile(NativeFile(m_textPath));
        break;
    case atText:
    case atCSV:
        WriteText();
        break;
    default:
        break;
    }
}

// Stores the record in memory first and then writes the file, so when Store raises, the record is
// already in the data set.
void TASCIIDataSet::Post()
{
    // Appending cannot change a line already in the file, so such an edit is refused. A record
    // whose append failed still has a negative tag and may be edited.
    if (State() == dsEdit && m_append && EditRow() >= 0 && RowTag(EditRow()) >= 0)
        throw EDatabaseError(
            QStringLiteral("%1: A record already appended to the file cannot be changed").arg(m_textPath),
            dbase::DbCatData, dbase::DbDataReadOnly);
    if (PostRecord() < 0)
        return;
    Store();
}

void TASCIIDataSet::Delete()
{
    // In append mode, deleting is possible only while a new record is being inserted, before it
    // has been posted.
    if (m_append && State() != dsInsert)
        throw EDatabaseError(
            QStringLiteral("%1: A record already appended to the file cannot be deleted").arg(m_textPath),
            dbase::DbCatData, dbase::DbDataReadOnly);
    if (DeleteRecord() < 0)
        return;
    Store();
}

// A missing XML file raises DbFileMissing, whereas a missing text file opens as a table without
// rows.
void TASCIIDataSet::LoadData()
{
    switch (DatabaseType()) {
    case atXML: {
        const QString native = NativeFile(m_textPath);
        if (!QFileInfo(native).isFile())
            throw EDatabaseError(m_tableName, dbase::DbCatFile, dbase::DbFileMissing);
        LoadFromFile(native);
        break;
    }
    case atText:
    case atCSV:
        OpenText(m_append);
        break;
    default:
        throw EDatabaseError(
            QStringLiteral("Binary data packets are not supported (table %1)").arg(m_tableName), dbase::DbCatFile, 12);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TASCIIAdapter

TASCIIAdapter::TASCIIAdapter()
    : m_textExtension(QStringLiteral("txt"))
{ }

TASCIIAdapter::~TASCIIAdapter() = default;

// The comparison is case-sensitive: "atXML" is found, "atxml" gives atUnknown. The name
// "atUnknown" gives the same answer, so callers refuse it like an unlisted one.
TASCIIType TASCIIAdapter::TypeOfName(const QString& typeName)
{
    for (const TASCIITypeMapEntry& e : TASCIITypeMap)
        if (typeName == QLatin1String(e.Name))
            return e.Type;
    return atUnknown;
}

// Each path to a table file is built with this, so reading, writing and existence checks agree on
// the file name.
QString TASCIIAdapter::ExtensionOf(TASCIIType type) const
{
    switch (type) {
    case atXML:
        return QStringLiteral("xml");
    case atCSV:
        return m_textExtension;
    case atText:
        return QStringLiteral("txt");
    case atBinary:
        return QStringLiteral("dat");
    default:
        return QString();
    }
}

bool TASCIIAdapter::SupportsDatabaseType(const QString& typeName) const
{
    return TypeOfName(typeName) != atUnknown;
}

bool TASCIIAdapter::HandlesDataSet(const TDataSet* dataset) const
{
    return dynamic_cast<const TASCIIDataSet*>(dataset) != nullptr;
}

// The shared pointer keeps the database alive for the caller after the mutex is released. The
// search runs from the newest entry back.
std::shared_ptr<TASCIIDatabase> TASCIIAdapter::FindDatabase(const QString& dbName) const
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_databases.rbegin(); it != m_databases.rend(); ++it)
        if ((*it)->Name() == dbName)
            return *it;
    return nullptr;
}

// Registers a database and creates its folder if needed. A name already registered returns true at
// once and keeps its first folder and type. An unusable folder is reported and gives false; an
// empty name or unknown type gives false without a report.
bool TASCIIAdapter::FillDatabaseLists(const QString& name, const QString& typeName, const QString& path, const QString&)
{
    const TASCIIType type = TypeOfName(typeName);
    if (name.isEmpty() || type == atUnknown)
        return false;
    if (FindDatabase(name))
        return true;
    const QString method = QStringLiteral("TASCIIAdapter.FillDatabaseLists");
    QString error;
    // An empty path is kept away from NativePath and gets its own wording in the report below.
    const QString native = path.isEmpty() ? QString() : NativePath(asciiFolder(path), &error);
    if (native.isEmpty()) {
        ReportHandledError(kAsciiSender, QStringLiteral("Database configuration error!"),
            QStringLiteral("EHandledException"),
            QStringLiteral("The folder \"%1\" of the database %2 cannot be used: %3")
                .arg(path, name, path.isEmpty() ? QStringLiteral("no folder given") : error),
            method, true);
        return false;
    }
    if (!QFileInfo(native).isDir() && !QDir().mkpath(native)) {
        ReportHandledError(kAsciiSender, QStringLiteral("Database configuration error!"),
            QStringLiteral("EHandledException"),
            QStringLiteral("The folder \"%1\" of the database %2 cannot be created.").arg(path, name), method, true);
        return false;
    }
    // A binary database is reported but still registered, so that later calls find it by name and
    // refuse its tables one by one.
    if (type == atBinary)
        reportBinary(name, method);
    RemoveStaleTempFiles(native);
    std::lock_guard lock(m_mutex);
    m_databases.push_back(std::make_shared<TASCIIDatabase>(name, path, type));
    return true;
}

void TASCIIAdapter::OpenDatabase(const QString&, const QString&) { }

void TASCIIAdapter::CloseDatabase(const QString&, const QString&) { }

void TASCIIAdapter::PackTable(TDataSet*) { }

// Binds the data set to the table and loads it. An unknown database or a missing XML file gives a
// plain false; a file that cannot be read or is damaged is also reported. On an unknown database
// the data set is left untouched.
bool TASCIIAdapter::LoadTable(const QString& dbName, const QString& tableName, TASCIIDataSet* dataset)
{
    std::shared_ptr<TASCIIDatabase> db = FindDatabase(dbName);
    if (!db)
        return false;
    dataset->Close();
    dataset->SetDatabase(db);
    dataset->SetTableName(tableName);
    if (dataset->Name().isEmpty())
        dataset->SetName(tableName);
    const QString base = asciiFolder(db->Folder()) + tableName + QLatin1Char('.');
    try {
        switch (db->Type()) {
        case atXML: {
            dataset->SetTextPath(base + ExtensionOf(atXML));
            const QString native = NativePath(dataset->TextPath());
            if (native.isEmpty() || !QFileInfo(native).isFile())
                return false;
            dataset->LoadFromFile(native);
            return true;
        }
        case atText:
        case atCSV:
            dataset->SetTextPath(base + ExtensionOf(db->Type()));
            dataset->OpenText(false);
            // A text table without a header and without field definitions set beforehand has no
            // fields and counts as not loaded.
            return dataset->FieldCount() > 0;
        default:
            reportBinary(dbName, QStringLiteral("TASCIIAdapter.LoadTable"));
            return false;
        }
    } catch (const EDatabaseError& e) {
        dataset->SetLastError(e.Error());
        dataset->Close();
        reportFileError(e.Message(),
            QStringLiteral("The table %1 of the database %2 cannot be read.").arg(tableName, dbName),
            QStringLiteral("TASCIIAdapter.LoadTable"));
        return false;
    }
}

std::unique_ptr<TDataSet> TASCIIAdapter::CreateDataSet(
    const QString& tableName, const QString& dbName, quint8 mode, const QString& sessionName, bool readOnly)
{
    return CreateFilteredDataSet(tableName, dbName, mode, QString(), sessionName, readOnly);
}

// With omOpen the table is loaded and must exist. In the other modes the data set is only
// prepared: a text table reads its header and is set to append, an XML table just gets its path.
// Null stands for an empty table name, an unknown database, a binary one or a failed read.
std::unique_ptr<TDataSet> TASCIIAdapter::CreateFilteredDataSet(
    const QString& tableName, const QString& dbName, quint8 mode, const QString& filter, const QString&, bool readOnly)
{
    if (tableName.isEmpty())
        return nullptr;
    auto dataset = std::make_unique<TASCIIDataSet>();
    dataset->SetName(tableName);
    dataset->SetReadOnly(readOnly);
    // Set before loading, so the filter is already in place when the rows arrive.
    if (!filter.isEmpty()) {
        dataset->SetFilter(filter);
        dataset->SetFiltered(true);
    }
    if (mode == omOpen)
        return LoadTable(dbName, tableName, dataset.get()) ? std::move(dataset) : nullptr;
    std::shared_ptr<TASCIIDatabase> db = FindDatabase(dbName);
    if (!db)
        return nullptr;
    if (db->Type() == atBinary) {
        reportBinary(dbName, QStringLiteral("TASCIIAdapter.CreateFilteredDataSet"));
        return nullptr;
    }
    dataset->SetDatabase(db);
    dataset->SetTableName(tableName);
    const QString base = asciiFolder(db->Folder()) + tableName + QLatin1Char('.');
    dataset->SetTextPath(base + ExtensionOf(db->Type()));
    if (db->Type() == atText || db->Type() == atCSV) {
        try {
            // No rows are read here; the header is needed so that appended lines match the fields
            // of the existing file.
            dataset->OpenText(true);
        } catch (const EDatabaseError& e) {
            reportFileError(e.Message(),
                QStringLiteral("The table %1 of the database %2 cannot be read.").arg(tableName, dbName),
                QStringLiteral("TASCIIAdapter.CreateFilteredDataSet"));
            return nullptr;
        }
    }
    return dataset;
}

// Creates a table with the fields of the source but none of its rows, in the same database. An
// existing file is kept unless force is set, and the new data set is returned in both cases. The
// source needs a database, since folder and file type come from it.
std::unique_ptr<TDataSet> TASCIIAdapter::CreateTableFromDataSet(TDataSet* dataset, const QString& tableName, bool force)
{
    TASCIIDataSet* source = dynamic_cast<TASCIIDataSet*>(dataset);
    if (!source || tableName.isEmpty() || !source->Database())
        return nullptr;
    const std::shared_ptr<TASCIIDatabase>& db = source->Database();
    if (db->Type() == atBinary) {
        reportBinary(db->Name(), QStringLiteral("TASCIIAdapter.CreateTableFromDataSet"));
        return nullptr;
    }
    auto table = std::make_unique<TASCIIDataSet>();
    table->SetName(tableName);
    table->SetDatabase(db);
    table->SetTableName(tableName);
    table->SetTextPath(asciiFolder(db->Folder()) + tableName + QLatin1Char('.') + ExtensionOf(db->Type()));
    table->FieldDefs() = source->FieldDefs();
    try {
        table->CreateDataSet();
        const QString native = NativePath(table->TextPath());
        if (db->Type() != atXML)
            table->WriteText(!force); // decides under the table's lock whether the file exists
        else if (force || native.isEmpty() || !QFileInfo(native).exists())
            table->SaveToFile(native);
    } catch (const EDatabaseError& e) {
        reportFileError(e.Message(),
            QStringLiteral("The table %1 of the database %2 cannot be created.").arg(tableName, db->Name()),
            QStringLiteral("TASCIIAdapter.CreateTableFromDataSet"));
        return nullptr;
    }
    return table;
}

// Reloads a data set from its own table. One without a database is merely closed.
void TASCIIAdapter::FillDataSet(TDataSet* dataset)
{
    TASCIIDataSet* ds = dynamic_cast<TASCIIDataSet*>(dataset);
    if (!ds)
        return;
    ds->Close();
    if (ds->Database())
        LoadTable(ds->Database()->Name(), ds->TableName(), ds);
}

// A file that is already gone counts as deleted and gives true; false means a data set of another
// class or a failed removal. The lock file and any side files are not touched here.
bool TASCIIAdapter::DeleteTable(TDataSet* dataset)
{
    TASCIIDataSet* ds = dynamic_cast<TASCIIDataSet*>(dataset);
    if (!ds)
        return false;
    const QString file = ds->DatabaseType() == atBinary ? ds->FileName() : ds->TextPath();
    const QString native = file.isEmpty() ? QString() : NativePath(file);
    if (native.isEmpty() || !QFileInfo(native).exists())
        return true;
    ds->Close();
    return io::removeFile(native);
}

bool TASCIIAdapter::CopyTable(TDataSet* dataset, const QString& newTableName)
{
    // Only binary tables are copied, and binary data packets are not supported.
    const TASCIIDataSet* ds = dynamic_cast<const TASCIIDataSet*>(dataset);
    // Unlike the table names elsewhere, newTableName is used as a complete path. An existing
    // target is refused, not replaced.
    if (!ds || ds->FileName().isEmpty() || newTableName.isEmpty())
        return false;
    const QString source = NativePath(ds->FileName());
    const QString target = NativePath(newTableName);
    QByteArray bytes;
    return !source.isEmpty() && !target.isEmpty() && !QFileInfo(target).exists() && io::readFile(source, &bytes)
        && WriteFileAtomically(target, bytes);
}

// Looks only for the file: a damaged table still counts as existing, and a folder of that name
// does not.
bool TASCIIAdapter::ExistsTable(const QString& tableName, const QString& dbName, const QString&)
{
    std::shared_ptr<TASCIIDatabase> db = FindDatabase(dbName);
    if (!db)
        return false;
    const QString native
        = NativePath(asciiFolder(db->Folder()) + tableName + QLatin1Char('.') + ExtensionOf(db->Type()));
    return !native.isEmpty() && QFileInfo(native).isFile();
}

QString TASCIIAdapter::GetDBName(const TDataSet* dataset)
{
    const TASCIIDataSet* ds = dynamic_cast<const TASCIIDataSet*>(dataset);
    return ds && ds->Database() ? ds->Database()->Name() : QString();
}

QString TASCIIAdapter::GetDirectory(TDataSet* dataset)
{
    const TASCIIDataSet* ds = dynamic_cast<const TASCIIDataSet*>(dataset);
    return ds && ds->Database() ? ds->Database()->Folder() : QString();
}

QString TASCIIAdapter::GetFileExtension(TDataSet* dataset)
{
    const TASCIIDataSet* ds = dynamic_cast<const TASCIIDataSet*>(dataset);
    return ds ? ExtensionOf(ds->DatabaseType()) : QString();
}

QString TASCIIAdapter::GetTableName(TDataSet* dataset)
{
    const TASCIIDataSet* ds = dynamic_cast<const TASCIIDataSet*>(dataset);
    return ds ? ds->FileName() : QString();
}

// 0 stands for an unknown database, a missing file and an empty one alike. The size is 64 bits
// wide and is clamped to fit the 32-bit result.
qint32 TASCIIAdapter::GetFileSize(const QString& dbName, const QString& tableName)
{
    std::shared_ptr<TASCIIDatabase> db = FindDatabase(dbName);
    if (!db)
        return 0;
    const QString native
        = NativePath(asciiFolder(db->Folder()) + tableName + QLatin1Char('.') + ExtensionOf(db->Type()));
    if (native.isEmpty())
        return 0;
    const QFileInfo info(native);
    return info.isFile() ? ClampFileSize(info.size()) : 0;
}

// Starts a document without looking for a file of that name. The extension is xml whatever type
// the database has; SaveXMLDocument writes the file.
std::unique_ptr<TXMLDocument> TASCIIAdapter::CreateXMLDocument(
    const QString& docName, const QString& dbName, bool keepWhiteSpace, const QString&)
{
    std::shared_ptr<TASCIIDatabase> db = FindDatabase(dbName);
    if (!db)
        return nullptr;
    return std::make_unique<TXMLDocument>(asciiFolder(db->Folder()) + docName + QStringLiteral(".xml"), keepWhiteSpace);
}

// Null means either that there is no such document, which is not reported, or that it could not be
// read, which is.
std::unique_ptr<TXMLDocument> TASCIIAdapter::GetXMLDocument(
    const QString& docName, const QString& dbName, bool keepWhiteSpace, const QString&)
{
    std::shared_ptr<TASCIIDatabase> db = FindDatabase(dbName);
    if (!db)
        return nullptr;
    const QString file = asciiFolder(db->Folder()) + docName + QStringLiteral(".xml");
    const QString native = NativePath(file);
    if (native.isEmpty() || !QFileInfo(native).isFile())
        return nullptr;
    auto document = std::make_unique<TXMLDocument>(file, keepWhiteSpace);
    QString error;
    if (document->LoadFromFile(&error))
        return document;
    // The caller will likely store a new document under this name: the damaged one is kept beside it.
    const QString kept = native + QStringLiteral(".bad");
    QByteArray bytes;
    // The copy may fail too; the report then leaves out the sentence that names it.
    const bool copied = io::readFile(native, &bytes) && WriteFileAtomically(kept, bytes);
    reportFileError(QStringLiteral("%1: %2").arg(file, error),
        QStringLiteral("The document %1 of the database %2 is damaged and cannot be read.%3")
            .arg(docName, dbName, copied ? QStringLiteral(" A copy is kept as %1.").arg(WindowsPath(kept)) : QString()),
        QStringLiteral("TASCIIAdapter.GetXMLDocument"));
    return nullptr;
}

bool TASCIIAdapter::SaveXMLDocument(TXMLDocument* document)
{
    return document && document->SaveToFile();
}

} // namespace kivo
