#pragma once
// The CSV export of the data table: the table as shown (visible columns in view order, data rows in display order,
// display texts), optionally after a header block that describes the test run and its fit results. Every field is
// closed by the separator and every line by CR LF; a field holding the separator, a double quote, CR or LF is
// quoted with its inner quotes doubled, so that no text shifts the columns after it.

#include "output/HeaderInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kivo {

// The table as the grid shows it.
struct TTableSnapshot {
    QStringList Captions; // the visible columns in view order, captions as they are
    std::vector<QStringList> Rows; // per data row the display texts of those columns
};

class TTableDisplayRows;

// The snapshot of the rows as shown: the columns of these items in this order (the visible ones in view order),
// the data rows in display order with their display texts; group rows are left out.
TTableSnapshot TableSnapshot(const TTableDisplayRows& rows, const std::vector<int32_t>& visibleItems);

// One fit result block of the header: the calculation's name as the fit sheets name it and its lines (each field
// already closed by the separator).
struct TCsvFitBlock {
    QString Name;
    QStringList Lines;
};

class IFitParameterTable;
class TFitCalcProcess;

// What a fit result block reads of a standard-curve calculation.
class ICsvFitResults {
public:
    virtual ~ICsvFitResults() = default;
    virtual QStringList Channels() const = 0;
    // The chromatics' filter texts of the channel, in order (chromatic i is numbered i + 1).
    virtual QStringList ChromaticTexts(const QString& channel) const = 0;
    virtual int ValidGroupCount() const = 0;
    virtual int GroupCount() const = 0;
    virtual bool GroupHasResults(int group) const = 0;
    virtual void FitResult(const QString& channel, const QString& chromatic, int group, IFitParameterTable*& table,
        QString& text, QString& groupName) const = 0;
};

// The fit results of a process as the block reads them.
std::unique_ptr<ICsvFitResults> CsvFitResults(const TFitCalcProcess& process);

// Appends the fit result block of one calculation: the result text of its first group, then per channel and
// chromatic the parameter lines (with several groups after a line of the group names), every field closed by the
// separator.
void AppendFitResults(const ICsvFitResults& fit, const QString& separator, QStringList& lines);

// "Used range(s): " and per selected range "Baseline n" (its number negated) or "Range n" (its number + 1), each
// closed by the separator; empty without ranges.
QString UsedRangesText(const std::vector<int32_t>& rangeIds, const QString& separator);

class TCsvTableWriter {
public:
    explicit TCsvTableWriter(QString separator);

    // The field as written, quoted when it must be; without the separator after it.
    QString Field(const QString& text) const;
    // The user line, the test line, the ranges note (when set), the ID line (when an ID is set), the measurement
    // type, each fit block after an empty line, and an empty line.
    void AppendHeaderBlock(const THeaderInfo& header, const std::vector<TCsvFitBlock>& fitBlocks);
    // The caption line (line breaks as blanks; "," becomes ";" under the separator ","); in spectrum mode a second
    // line of the captions' numeric parts.
    void AppendCaptions(const QStringList& captions, bool spectrum);
    void AppendRow(const QStringList& texts);
    // The data rows of the display rows in display order (group rows left out) with the display texts of these
    // items: what AppendRow writes for TableSnapshot's rows, with numbers formatted straight into the file text.
    void AppendRows(const TTableDisplayRows& rows, const std::vector<int32_t>& items);
    // A line as it stands.
    void AppendLine(const QString& line);

    // UTF-8 without byte-order mark.
    QByteArray Data() const { return m_data; }

private:
    void AppendFields(const QStringList& fields);
    void AppendField(const QString& text);

    QString m_separator;
    QByteArray m_separatorBytes;
    char m_separatorChar = 0; // the separator when it is one ASCII character, else 0
    QByteArray m_data;
};

// Writes the data to the file: asks before replacing an existing file unless automatic or overwriteWithoutAsking
// (Cancel: -1, nothing written); a failed write keeps the old file and gives -1 after the error box, or -2 without
// a box in automatic mode (reported to the error manager). 0 when the file exists afterwards, else -2.
int32_t WriteCsvFile(const QString& fileName, const QByteArray& data, bool automatic, bool overwriteWithoutAsking);

// The whole export with the program's CSV settings and mode, and the one place that tells the user how it went
// (unless in automatic mode, which logs the result): stores the ranges note in the header; without data rows or
// columns "No data available for export" and -2; else writes the file: 0 and "Table exported to <file>!", -1 after
// the refused overwrite or the write error's box, -2 and "An error occured trying to export table to <file>!" when
// the file is missing afterwards.
int32_t ExportCsvTable(const QString& fileName, const TTableSnapshot& table, THeaderInfo& header,
    const std::vector<int32_t>& rangeIds, const std::vector<TCsvFitBlock>& fitBlocks, bool spectrum);
// The same over the display rows as shown, the columns of these items in this order.
int32_t ExportCsvTable(const QString& fileName, const TTableDisplayRows& rows, const std::vector<int32_t>& items,
    THeaderInfo& header, const std::vector<int32_t>& rangeIds, const std::vector<TCsvFitBlock>& fitBlocks,
    bool spectrum);

} // namespace kivo
