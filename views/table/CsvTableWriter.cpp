/*
 * Turns a results table into CSV text in memory and writes it to disk in one step. Cells come
 * either from a snapshot of display texts or straight from the display rows, where plain numbers
 * skip the string path. Both ExportCsvTable overloads meet in ExportTable, which puts the optional
 * header block, the captions and the rows into a TCsvTableWriter in that order and hands the bytes
 * to WriteCsvFile. The result codes run through both functions: 0 for a written file, -1 when the
 * user has already been asked or told, -2 for no data, a failure in automatic mode or a file that
 * is not there afterwards.
 */
#include "views/table/CsvTableWriter.h"

#include "core/GlobalPaths.h"
#include "core/StringUtils.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "core/formats/NumberFormats.h"
#include "engine/kinds/fits/FitCalcProcess.h"
#include "model/CurveFitInterface.h"
#include "platform/AtomicFile.h"
#include "views/table/CellText.h"
#include "views/table/TableDisplayRows.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace kivo {

namespace {
const QString NoDataCaption = QStringLiteral("Create CSV File!");
const QString CsvCaption = QStringLiteral("Create CSV File");
} // namespace

// Copies captions and cell texts as strings, in the order of visibleItems. Rows without a list
// give an empty snapshot, which ExportTable then reports as no data.
TTableSnapshot TableSnapshot(const TTableDisplayRows& rows, const std::vector<int32_t>& visibleItems)
{
    TTableSnapshot snapshot;
    const TTableViewList* list = rows.List();
    if (!list)
        return snapshot;
    for (int32_t item : visibleItems)
        snapshot.Captions << list->headerData(item, Qt::Horizontal).toString();
    const std::vector<int32_t> records = rows.DataRecords();
    snapshot.Rows.reserve(records.size());
    for (int32_t record : records) {
        QStringList texts;
        texts.reserve(qsizetype(visibleItems.size()));
        for (int32_t item : visibleItems)
            texts << list->GetDisplayText(record, item);
        snapshot.Rows.push_back(std::move(texts));
    }
    return snapshot;
}

namespace {
// Adapter that lets AppendFitResults read a fit process through ICsvFitResults. Of the channel and
// chromatic pairs it passes on just the first part.
class TProcessFitResults : public ICsvFitResults {
public:
    explicit TProcessFitResults(const TFitCalcProcess& process)
        : m_process(process)
    { }
    QStringList Channels() const override
    {
        QStringList names;
        for (const auto& channel : m_process.GetChannels())
            names << channel.first;
        return names;
    }
    QStringList ChromaticTexts(const QString& channel) const override
    {
        QStringList texts;
        for (const auto& chromatic : m_process.GetChromaticFilterTexts(channel))
            texts << chromatic.first;
        return texts;
    }
    int ValidGroupCount() const override { return m_process.GetValidGroupCount(); }
    int GroupCount() const override { return m_process.GetGroupCount(); }
    bool GroupHasResults(int group) const override { return m_process.GroupHasResults(group); }
    void FitResult(const QString& channel, const QString& chromatic, int group, IFitParameterTable*& table,
        QString& text, QString& groupName) const override
    {
        m_process.GetFitResult(channel, chromatic, group, table, text, groupName);
    }

private:
    // Held by reference: the process must outlive the object that CsvFitResults returns.
    const TFitCalcProcess& m_process;
};
} // namespace

std::unique_ptr<ICsvFitResults> CsvFitResults(const TFitCalcProcess& process)
{
    return std::make_unique<TProcessFitResults>(process);
}

// Appends one general text line, then a block of lines per channel and chromatic. In a block the
// groups stand side by side: each parameter has one line, and each group adds its name and value
// to the end of it. With two groups of three parameters the block has four lines, the group names
// and then the three parameters.
void AppendFitResults(const ICsvFitResults& fit, const QString& separator, QStringList& lines)
{
    const QStringList channels = fit.Channels();
    const bool several = fit.ValidGroupCount() > 1;
    IFitParameterTable* table = nullptr;
    QString text;
    QString groupName;
    // The general text is taken from the first channel, chromatic "1" and group 0; without
    // channels the call is still made with an empty channel name. The later calls overwrite text,
    // but lines already holds its copy.
    fit.FitResult(channels.isEmpty() ? QString() : channels.front(), QStringLiteral("1"), 0, table, text, groupName);
    lines << text;
    // Index of the first parameter line in a block: 1 when the line of group names stands above
    // it, otherwise 0.
    const int32_t b = several ? 1 : 0;
    for (const QString& channel : channels) {
        const QStringList chromatics = fit.ChromaticTexts(channel);
        for (qsizetype i = 0; i < chromatics.size(); ++i) {
            QStringList block;
            if (several)
                block << separator;
            // Set once the chromatic's name has been written, so that it stands at the start of
            // the first parameter line and is not repeated by later groups. If no group has a
            // table the name is left out, and with a single group the block adds no line.
            bool begun = false;
            for (int group = 0; group < fit.GroupCount(); ++group) {
                if (!fit.GroupHasResults(group))
                    continue;
                // Cleared before each call, so that a call which sets no table cannot leave the
                // previous group's parameters in use.
                table = nullptr;
                // The chromatic is addressed by its number counted from 1, not by its display
                // text.
                fit.FitResult(channel, QString::number(i + 1), group, table, text, groupName);
                // Comes before the check for a table, so a group with results but no table still
                // has its name in the line.
                if (several)
                    block[0] += groupName + separator + separator;
                if (!table)
                    continue;
                const int32_t n = table->GetCount();
                // The chromatic's line is there even for a table without parameters (a fit that failed).
                while (block.size() < b + std::max(n, 1))
                    block << QString();
                if (!begun) {
                    block[b] += chromatics[i] + (channels.size() > 1 ? QStringLiteral(" / ") + channel : QString());
                    begun = true;
                }
                for (int32_t k = 0; k < n; ++k)
                    block[b + k] += separator + table->GetName(k) + separator + FormatFloatGeneral(table->GetValue(k))
                        + separator;
            }
            lines << block;
        }
    }
}

// Negative ids are baselines counted from -1, the others are ranges counted from 0. With ";" the
// ids -1, 0 and 2 give "Used range(s): Baseline 1;Range 1;Range 3;". The sums are done in 64 bits
// because negating the smallest or incrementing the largest int32_t would overflow.
QString UsedRangesText(const std::vector<int32_t>& rangeIds, const QString& separator)
{
    if (rangeIds.empty())
        return {};
    QString text = QStringLiteral("Used range(s): ");
    for (int32_t id : rangeIds) {
        if (id < 0)
            text += QStringLiteral("Baseline ") + QString::number(-int64_t(id)) + separator;
        else
            text += QStringLiteral("Range ") + QString::number(int64_t(id) + 1) + separator;
    }
    return text;
}

// m_separatorBytes is built from the member, not from the parameter, which has been moved from by
// then; m_separator must therefore stay declared before it.
TCsvTableWriter::TCsvTableWriter(QString separator)
    : m_separator(std::move(separator))
    , m_separatorBytes(m_separator.toUtf8())
{
    // Just a single ASCII character can be written as one byte. For other separators AppendRows
    // finds m_separatorChar zero and sends each cell through AppendField.
    if (m_separator.size() == 1 && m_separator[0].unicode() < 128)
        m_separatorChar = char(m_separator[0].unicode());
}

// Quotes a text if it holds the separator, a quote mark or a line break, and doubles the quote
// marks inside: 5" becomes "5""".
QString TCsvTableWriter::Field(const QString& text) const
{
    // The check for an empty separator is needed because contains() is true for an empty string,
    // which would put quotes round each field.
    const bool quote = (!m_separator.isEmpty() && text.contains(m_separator)) || text.contains(u'"')
        || text.contains(u'\r') || text.contains(u'\n');
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Writes the line as it stands; callers pass the parts that need quoting through Field first.
void TCsvTableWriter::AppendLine(const QString& line)
{
    m_data += line.toUtf8();
    m_data += "\r\n";
}

// The separator closes the field rather than dividing two, so lines made by AppendFields end with
// one.
void TCsvTableWriter::AppendField(const QString& text)
{
    m_data += Field(text).toUtf8();
    m_data += m_separatorBytes;
}

void TCsvTableWriter::AppendFields(const QStringList& fields)
{
    for (const QString& field : fields)
        AppendField(field);
    m_data += "\r\n";
}

// Writes the rows with two paths per cell: numbers the formatter covers go as bytes into a block,
// everything else goes as quoted text through AppendField. Both must give the same field for the
// same cell, and the block must be emptied before m_data is written directly.
void TCsvTableWriter::AppendRows(const TTableDisplayRows& rows, const std::vector<int32_t>& items)
{
    const TTableViewList* list = rows.List();
    if (!list)
        return;
    const TWells& wells = list->Rows();
    std::vector<int32_t> handles;
    for (const int32_t item : items)
        handles.push_back(list->GetItemHandle(item));
    const TCellTextFormatter formatter;
    // A number is digits, "-" and the decimal mark: only a separator among them can need quotes.
    const char decimal = formatter.DecimalMark();
    // With "," as both separator and decimal mark, 1,5 would fall into two fields. Such a number
    // is found by the memchr below and goes through the text path, where Field quotes it. For
    // separators such as ";" the search is skipped.
    const bool checkNumbers
        = m_separatorChar == '-' || m_separatorChar == decimal || (m_separatorChar >= '0' && m_separatorChar <= '9');
    const std::vector<int32_t> records = rows.DataRecords();
    // About eight bytes a field.
    m_data.reserve(m_data.size() + qsizetype(records.size() * items.size() * 8));
    // Numbers are written into a block that goes into the text when it is full or a text field comes.
    constexpr qsizetype BlockSize = 1 << 16;
    std::unique_ptr<char[]> block(new char[BlockSize]);
    char* const begin = block.get();
    // Up to this point there is room for the longest number plus two more bytes, its separator or
    // the line end. The test against it must therefore come before each write into the block.
    char* const limit = begin + BlockSize - TCellTextFormatter::BufferSize - 2;
    char* p = begin;
    const auto flush = [&] {
        m_data.append(begin, p - begin);
        p = begin;
    };
    for (const int32_t record : records) {
        for (size_t i = 0; i < items.size(); ++i) {
            double number = 0;
            const int32_t k = handles[i];
            if (k >= 0 && m_separatorChar && wells.Number(record, k, number)) {
                if (p > limit)
                    flush();
                // The text is written at p, but p moves on just when it is accepted. A rejected
                // number is thus left out of the next flush and is overwritten later.
                const int length = formatter.Format(number, wells.Format(record, k), wells.ProcessType(record, k), p);
                if (length >= 0 && !(checkNumbers && std::memchr(p, m_separatorChar, size_t(length)))) {
                    p += length;
                    *p++ = m_separatorChar;
                    continue;
                }
            }
            // The numbers waiting in the block belong before this text; without the flush the
            // fields would change their order.
            flush();
            AppendField(list->GetDisplayText(record, items[i]));
        }
        if (p > limit)
            flush();
        *p++ = '\r';
        *p++ = '\n';
    }
    // Brings over what the last rows left in the block.
    flush();
}

// Writes the run's details, the fit blocks and a closing empty line that sets them apart from the
// captions. A negative run number is shown as empty.
void TCsvTableWriter::AppendHeaderBlock(const THeaderInfo& header, const std::vector<TCsvFitBlock>& fitBlocks)
{
    const QString runNo = header.TestRunNo < 0 ? QString() : QString::number(header.TestRunNo);
    // The last field of these lines is not closed by the separator.
    AppendLine(Field(QStringLiteral("User: ") + header.User) + m_separator
        + Field(QStringLiteral("Path: ") + header.Path) + m_separator
        + Field(QStringLiteral("Test run no.: ") + runNo));
    AppendLine(Field(QStringLiteral("Test name: ") + header.TestName) + m_separator
        + Field(QStringLiteral("Date: ") + header.Date) + m_separator + Field(QStringLiteral("Time: ") + header.Time));
    // Not passed through Field: the note holds separators of its own, and quoting would make it a
    // single field.
    if (!header.RangesNote.isEmpty())
        AppendLine(header.RangesNote);
    QString ids;
    // Blank IDs are skipped but keep their number, so an empty first ID and "A" as the second give
    // "ID2: A".
    for (qsizetype i = 0; i < header.IDs.size(); ++i)
        if (!header.IDs[i].trimmed().isEmpty())
            ids += Field(QStringLiteral("ID") + QString::number(i + 1) + QStringLiteral(": ") + header.IDs[i])
                + m_separator;
    if (!ids.isEmpty())
        AppendLine(ids);
    AppendLine(Field(header.MeasurementType));
    for (const TCsvFitBlock& block : fitBlocks) {
        AppendLine(QString());
        AppendLine(Field(block.Name));
        // Fit lines as AppendFitResults makes them are already divided into fields, so they are
        // written unquoted.
        for (const QString& line : block.Lines)
            AppendLine(line);
    }
    AppendLine(QString());
}

// Writes the captions as single-line texts and, for a spectrum, a second line with the numeric
// text taken from each of them.
void TCsvTableWriter::AppendCaptions(const QStringList& captions, bool spectrum)
{
    QStringList line;
    QStringList numbers;
    for (const QString& caption : captions) {
        QString text = SingleLineCaption(caption);
        numbers << ExtractNumericText(text, false, QChar());
        // With a comma as separator the commas in a caption become semicolons, so they give no
        // reason for quotes. The numeric text was taken before this change.
        if (m_separator == u",")
            text.replace(u',', u';');
        line << text;
    }
    AppendFields(line);
    if (spectrum)
        AppendFields(numbers);
}

void TCsvTableWriter::AppendRow(const QStringList& texts)
{
    AppendFields(texts);
}

// Returns 0 when the file is there, -1 when the user declined to overwrite or was shown the error,
// and -2 when automatic mode failed or the file is missing after the write.
int32_t WriteCsvFile(const QString& fileName, const QByteArray& data, bool automatic, bool overwriteWithoutAsking)
{
    const auto failed = [automatic](const QString& text) -> int32_t {
        if (automatic) {
            // A box would stall the automatic loop.
            ReportHandledError(
                QStringLiteral("TTableViewController"), text, HandledKind(), text, QStringLiteral("ExportCSV"), false);
            return -2;
        }
        Stop(text, QStringLiteral("Error Creating File!"));
        return -1;
    };
    // The export folder's paths are the program's Windows form; the file system gets the mapped path.
    QString error;
    const QString native = NativePath(fileName, &error);
    if (native.isEmpty())
        return failed(error);
    // Automatic mode overwrites without a question, since nobody may be there to answer it.
    if (!automatic && !overwriteWithoutAsking && QFileInfo::exists(native)) {
        if (!AskOkCancel(QStringLiteral("File ") + fileName + QStringLiteral(" already exists!\rOverwrite File?"),
                QStringLiteral("File Exists!"), ICON_WARNING))
            return -1;
    }
    if (!WriteFileAtomically(native, data, &error))
        return failed(error.replace(QStringLiteral(". "), QStringLiteral(".\r")));
    return QFileInfo::exists(native) ? 0 : -2;
}

namespace {
// Shared frame of both exports; appendRows adds the data lines once the captions are written.
// Nothing touches the disk until the whole text is ready, so a table without rows or captions
// leaves an existing file as it was.
int32_t ExportTable(const QString& fileName, const QStringList& captions, bool hasRows, THeaderInfo& header,
    const std::vector<int32_t>& rangeIds, const std::vector<TCsvFitBlock>& fitBlocks, bool spectrum,
    const std::function<void(TCsvTableWriter& writer)>& appendRows)
{
    const QString separator = CsvSeparator;
    // Set before the check for data, so the caller's header is changed even when nothing is
    // exported.
    header.RangesNote = UsedRangesText(rangeIds, separator);
    if (!hasRows || captions.isEmpty()) {
        if (!AutomaticMode)
            Inform(QStringLiteral("No data available for export"), NoDataCaption);
        return -2;
    }
    TCsvTableWriter writer(separator);
    if (CsvWithHeader)
        writer.AppendHeaderBlock(header, fitBlocks);
    writer.AppendCaptions(captions, spectrum);
    appendRows(writer);
    // A result of -1 gets no message below, because WriteCsvFile has already spoken to the user.
    const int32_t result = WriteCsvFile(fileName, writer.Data(), AutomaticMode, CsvOverwriteWithoutAsking);
    // The automatic mode logs the outcome itself.
    if (!AutomaticMode && result == 0)
        Inform(QStringLiteral("Table exported to ") + fileName + QLatin1Char('!'), CsvCaption);
    else if (!AutomaticMode && result == -2)
        Stop(QStringLiteral("An error occured trying to export table to ") + fileName + QLatin1Char('!'), CsvCaption);
    return result;
}
} // namespace

int32_t ExportCsvTable(const QString& fileName, const TTableSnapshot& table, THeaderInfo& header,
    const std::vector<int32_t>& rangeIds, const std::vector<TCsvFitBlock>& fitBlocks, bool spectrum)
{
    return ExportTable(fileName, table.Captions, !table.Rows.empty(), header, rangeIds, fitBlocks, spectrum,
        [&](TCsvTableWriter& writer) {
            for (const QStringList& row : table.Rows)
                writer.AppendRow(row);
        });
}

int32_t ExportCsvTable(const QString& fileName, const TTableDisplayRows& rows, const std::vector<int32_t>& items,
    THeaderInfo& header, const std::vector<int32_t>& rangeIds, const std::vector<TCsvFitBlock>& fitBlocks,
    bool spectrum)
{
    // Stays empty when the rows have no list, which ExportTable treats as no data.
    QStringList captions;
    if (const TTableViewList* list = rows.List())
        for (const int32_t item : items)
            captions << list->headerData(item, Qt::Horizontal).toString();
    return ExportTable(fileName, captions, !rows.DataRecords().empty(), header, rangeIds, fitBlocks, spectrum,
        [&](TCsvTableWriter& writer) { writer.AppendRows(rows, items); });
}

} // namespace kivo
