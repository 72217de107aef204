// The test-run list and the questions about one run: its wells, its size, the highest number. The list is one
// structured query over the fields of the available columns; values from the table never become statement text.
#include "data/testruns/TestRunList.h"

#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/ReaderRegistry.h"
#include "core/errors/AuditTrail.h"
#include "core/settings/FormSettings.h"
#include "data/DataAccessLayer.h"
#include "data/DataSet.h"
#include "data/dbase/Select.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/DatabaseBusySection.h"
#include "data/testruns/RunRecordChange.h"

#include <QSet>

namespace kivo {

namespace {

using enum TColumnValueKind;

// In the order of TTestRunColumn.
const TGridColDef kTestRunColumns[TestRunColumnCount] = {
    {SP_ModifState, "", 0, 30, "", nullptr, Text, true},
    {SP_Signatures, "", 0, 30, "Signed", SignedText, Text, true},
    {SP_TestName, "", 0, 140, "Test Name", nullptr, Text, true},
    {SP_IdNumber, "", 0, 130, "ID 1", nullptr, Text, true},
    {SP_IdNumber, "", 1, 110, "ID 2", nullptr, Text, true},
    {SP_IdNumber, "", 2, 110, "ID 3", nullptr, Text, true},
    {SP_Date, "", 0, 60, "", nullptr, Date, true},
    {SP_Time, "", 0, 60, "", nullptr, Time, true},
    {SP_NoOfWells, "", 0, 30, "# Well", nullptr, Integer, true},
    {SP_MeasTyp, "MESSTYP", 0, 50, "Measurement Method", MeasTypeText, Text, true},
    {SP_MeasDBNr, "", 0, 45, "Test ID", nullptr, Integer, true},
    {SP_Comment, "", 0, 120, "Protocol Comment", nullptr, Text, true},
    {SP_NoOfChroma, "", 0, 60, "# Chromatic", nullptr, Integer, false},
    {SP_ScanMode, "", 0, 20, "Wellscanning", WellScanText, Text, false},
    {SP_TimeResolved, "", 0, 1, "", nullptr, Integer, false},
    {SN_Unknown, "", 0, 1, "", nullptr, Text, false},
};

// Decided anew at every listing.
std::array<bool, TestRunColumnCount> columnAvailable {};

// The measurement type of a row whose type is no number.
constexpr int kUnknownMeasType = MESSID_UNDEF;

// The reader of that type lists time-resolved runs under the method it measured them with.
int mappedTimeResolvedType(int type)
{
    // Only the two fluorescence types and the dual fluorescence type have a time-resolved
    // counterpart; any other type comes back unchanged, which readListRow takes as "nothing to
    // replace".
    switch (type) {
    case MESSID_FLUO1:
    case MESSID_FLUOM:
        return MESSID_TRF;
    case MESSID_DUALFLUO:
        return MESSID_TRF2;
    default:
        return type;
    }
}

} // namespace

// Compares only the letter part when the reader's short id splits into letters and a number; an id
// that does not split is compared whole. The comparison is case-sensitive.
bool ReaderLettersAre(const char* letters)
{
    QString own;
    int number = 0;
    return SplitReaderShortId(ReaderShortId, own, number) ? own == QLatin1String(letters)
                                                          : ReaderShortId == QLatin1String(letters);
}

// In the order of TTestRunColumn; never change a name, the user's settings keep column orders by them.
constexpr const char* kColumnNames[TestRunColumnCount] = {"Modified", "Signed", "TestName", "Id1", "Id2", "Id3", "Date",
    "Time", "Wells", "MeasType", "TestId", "Comment", "Chromatics", "WellScan", "TimeResolved", "Settings"};

const char* TestRunColumnName(TTestRunColumn column)
{
    // The range is checked on the integer value because a cast can put any number into the enum;
    // the table is indexed only after both bounds hold.
    return int(column) >= 0 && int(column) < TestRunColumnCount ? kColumnNames[size_t(column)] : nullptr;
}

std::optional<TTestRunColumn> TestRunColumnNamed(const QString& name)
{
    // The match is exact and case-sensitive, so a stored name in other capitals finds no column.
    for (int j = 0; j < TestRunColumnCount; ++j)
        if (name == QLatin1String(kColumnNames[j]))
            return TTestRunColumn(j);
    return std::nullopt;
}

const TGridColDef& TestRunColumn(TTestRunColumn column)
{
    // Returns a reference and so cannot answer "none": a value below the range gets the first
    // column's definition, one above it the last column's.
    return kTestRunColumns[std::clamp(int(column), 0, TestRunColumnCount - 1)];
}

bool TestRunColumnAvailable(TTestRunColumn column)
{
    // The flags are all false until a listing has run planListQuery, and afterwards they describe
    // the table of the latest listing that got that far.
    return int(column) >= 0 && int(column) < TestRunColumnCount && columnAvailable[size_t(column)];
}

bool GetColumnVisible(TTestRunColumn column)
{
    if (int(column) < 0 || int(column) >= TestRunColumnCount)
        return false;
    const TGridColDef& def = kTestRunColumns[size_t(column)];
    // The user's choice is keyed by the field's id, not by the column, and the first match wins.
    // ID 1 to ID 3 share SP_IdNumber, so one entry shows or hides all three. A column without an
    // entry falls back to its built-in default.
    for (const auto& [sema, visible] : TestrunTableColumns)
        if (sema == def.Sema)
            return visible;
    return def.Visible;
}

QString SignedText(const QString& text)
{
    // The column tells only whether there is signature text, never its content; listValue passes
    // the text in already trimmed.
    return text.isEmpty() ? QString() : QStringLiteral("yes");
}

QString WellScanText(const QString& text)
{
    bool ok = false;
    const int mode = text.trimmed().toInt(&ok);
    return ok && (mode == 2 || mode == 3) ? QStringLiteral("yes") : QString();
}

QString MeasTypeText(const QString& text)
{
    bool ok = false;
    // The mask keeps the low seven bits, so 130 is looked up as 2, and a negative number cannot
    // become a negative index. Text that is no number, or a masked value from MESSID_UNDEF
    // upwards, gets the name stored for MESSID_UNDEF.
    const int type = text.trimmed().toInt(&ok) & 127;
    return QLatin1String(MessTypeLongNames[ok && type < MESSID_UNDEF ? type : MESSID_UNDEF]);
}

// ---------------------------------------------------------------------------------------------------------------

int32_t TTestRunManager::MaxTestRunNo()
{
    // Takes no busy section itself, so the caller has to hold one, as GetMaxTestRunNo does. A data
    // access layer without structured queries, or a map without the number field, gives 0 just as
    // a table without runs does.
    IStructuredQueries* queries = StructuredQueriesOf(m_dal);
    const QString numberField = FieldName(SP_MeasDBNr);
    if (!queries || numberField.isEmpty())
        return 0;
    DBErrorResult error;
    std::unique_ptr<TDataSet> query
        = queries->SetUpSelect(UserDatabaseName(), dbase::Select::max(TestRunTableName(), numberField), error);
    int32_t result = 0;
    if (query && error.ErrorCategory == 0 && query->Active() && !query->IsEmpty()) {
        query->First();
        bool ok = false;
        // The query selects a single value, hence field 0. A maximum that is no number, such as
        // the empty text, counts as 0.
        result = query->FieldText(0).trimmed().toInt(&ok);
        if (!ok)
            result = 0;
    }
    // Closed outside the success branch, so that a query that came back with an error or inactive
    // is released too.
    if (query)
        m_dal->CloseDataSet(query);
    return result;
}

int32_t TTestRunManager::GetMaxTestRunNo()
{
    // The section lives until the function returns, so the query in MaxTestRunNo runs entirely
    // inside it.
    TDatabaseBusySection busy;
    // A busy table answers no number at all: 0 would read as "no runs" and misplace the next ones.
    if (!busy)
        return -1;
    return MaxTestRunNo();
}

namespace {

// The fields of the available columns, in column order: the k-th available column reads the k-th selected field.
struct TListQuery {
    // Holds -1 for a column the table lacks. If only Signed is missing, Modified reads field 0,
    // Signed has -1 and TestName reads field 1.
    std::array<int, TestRunColumnCount> QueryField {};
    QList<dbase::SelectColumn> Selected;
};

// What the values of one listed run say about it beyond the columns.
struct TRowFlags {
    // Starts as "unknown type, nothing noted", so a column that was not selected leaves its flag
    // at the default and does not make the row invalid.
    int MeasType = kUnknownMeasType;
    bool Invalid = false;
    bool TimeResolved = false;
    bool Modified = false;
};

// Decides which columns the table has (columnAvailable) and the fields the listing selects.
TListQuery planListQuery(IDALInterface* dal, TDataSet* prepared, TTestrunSMMap* map, const QString& table)
{
    TListQuery plan;
    try {
        // The data set has to be open before the loop, because a column counts as available only
        // if the data set is active and reports a size above 0 for its field.
        prepared->Open();
    } catch (...) {
        // Without field definitions every column is unavailable and the query fails.
    }
    for (int j = 0; j < TestRunColumnCount; ++j) {
        const TGridColDef& def = kTestRunColumns[j];
        QString field;
        if (TTestRunColumn(j) == TTestRunColumn::Settings) {
            field = StoredSettingsField;
        } else {
            // The map's name goes first and the built-in default is used only when the map has
            // none. Among the mapped columns only the measurement type has such a default; the
            // others become unavailable without a map name.
            field = RunRecordFieldName(map, def.Sema, def.FieldIndex);
            if (field.isEmpty())
                field = QLatin1String(def.DefaultField);
        }
        const bool available = !field.isEmpty() && prepared->Active() && dal->GetFieldSize(prepared, field) > 0;
        columnAvailable[size_t(j)] = available;
        // The size is taken before the field is appended below, so it is the index the field is
        // about to get. Both steps have to stay in this order, and each available column must
        // append exactly one field, or later columns would read the wrong values.
        plan.QueryField[size_t(j)] = available ? int(plan.Selected.size()) : -1;
        if (!available)
            continue;
        // DATE and TIME are reserved words: qualified and quoted.
        if (def.Sema == SP_Date || def.Sema == SP_Time)
            plan.Selected << dbase::col(table, field, dbase::Quoting::Quoted);
        else
            plan.Selected << dbase::col(field);
    }
    return plan;
}

// The column's text of the current query record, converted as the column shows it; notes what it says in flags.
QString listValue(const TGridColDef& def, QString text, TTestRunRow& entry, TRowFlags& flags)
{
    // The number has to be taken before the converter runs, since MeasTypeText replaces it by a
    // name. readListRow needs the number for the time-resolved mapping. An empty or non-numeric
    // type marks the whole row as invalid.
    if (def.Sema == SP_MeasTyp) {
        bool ok = false;
        flags.MeasType = text.toInt(&ok);
        if (!ok) {
            flags.MeasType = kUnknownMeasType;
            flags.Invalid = true;
        }
    }
    if (def.Converter)
        text = def.Converter(text);
    switch (def.Sema) {
    case SP_Date:
        // The conversion works on the text in place, as does the one for the time below; the
        // changed text is what the function returns.
        IsoDateTextToDate(text);
        break;
    case SP_Time:
        TimeTextToTime(text);
        break;
    case SP_MeasDBNr: {
        // A row whose number cannot be read gets run number 0 and is flagged, so it stays in the
        // list, shown as invalid, instead of being dropped.
        bool ok = false;
        entry.TestRunNo = text.toInt(&ok);
        if (!ok) {
            entry.TestRunNo = 0;
            flags.Invalid = true;
        }
        break;
    }
    case SP_TimeResolved:
        flags.TimeResolved = text.toInt() == 1;
        break;
    case SP_ModifState:
        // The test is case-sensitive: a small "m" or a capital "X" sets the flag and the text is
        // shown in capitals, so "m" appears as "M". A text holding only a capital "M" is shown as
        // it is and does not set the flag, so readListRow does not look up stored plate IDs for
        // it.
        if (text.contains(QLatin1Char('m')) || text.contains(QLatin1Char('X'))) {
            flags.Modified = true;
            text = text.toUpper();
        }
        break;
    default:
        break;
    }
    return text;
}

// One listed run from the current query record.
void readListRow(
    TDataSet& query, const TListQuery& plan, bool timeResolvedMapping, IFormSettings* store, TTestRunRow& entry)
{
    // The flags are gathered over all columns and applied only after the loop, because they affect
    // columns read earlier: the modified column is the first one, while the type, the run number
    // and the time-resolved mark follow later.
    TRowFlags flags;
    for (int i = 0; i < TestRunColumnCount; ++i) {
        const int k = plan.QueryField[size_t(i)];
        if (k < 0)
            continue;
        QString text = listValue(kTestRunColumns[i], query.FieldText(k).trimmed(), entry, flags);
        // An asterisk stands for a run without stored settings text, so that this column is empty
        // only when the table lacks the field.
        if (TTestRunColumn(i) == TTestRunColumn::Settings && text.isEmpty())
            text = QStringLiteral("*");
        entry.Values[size_t(i)] = text;
    }
    // Replaces whatever the modified column held, and is set even if the table has no such field.
    if (flags.Invalid)
        entry.Value(TTestRunColumn::Modified) = QStringLiteral("INVALID");
    if (timeResolvedMapping && flags.TimeResolved) {
        const int mapped = mappedTimeResolvedType(flags.MeasType);
        // Written only if the type really changes and its column was selected, so that an
        // unavailable column keeps its invalid value. The mapped number goes through MeasTypeText
        // again to get its name from the same table as the other rows.
        if (mapped != flags.MeasType && plan.QueryField[size_t(TTestRunColumn::MeasType)] >= 0)
            entry.Value(TTestRunColumn::MeasType) = MeasTypeText(QString::number(mapped));
    }
    if (flags.Modified && store) {
        QStringList ids;
        constexpr int first = int(TTestRunColumn::Id1);
        // The list starts with the IDs from the table, in the order ID 1 to ID 3, so that position
        // 0 belongs to ID 1.
        for (int i = first; i <= int(TTestRunColumn::Id3); ++i)
            ids << entry.Values[size_t(i)].toString();
        // Looked up by the run number, which is known only once the loop above is done. The answer
        // replaces only ID columns the table has; ID 2, for example, takes entry 1, and an entry
        // missing from the list gives an empty text.
        if (store->ReadStoredPlateIDs(entry.TestRunNo, ids))
            for (int i = first; i <= int(TTestRunColumn::Id3); ++i)
                if (plan.QueryField[size_t(i)] >= 0)
                    entry.Values[size_t(i)] = ids.value(i - first);
    }
}

TADispDataRecord listColumns(TTestrunSMMap* map)
{
    TADispDataRecord columns;
    // Every column is returned, including those the table lacks, so that a position in the result
    // equals the column's enum value; whether a column is usable is answered by
    // TestRunColumnAvailable.
    for (int j = 0; j < TestRunColumnCount; ++j) {
        const TGridColDef& def = kTestRunColumns[j];
        QString caption = QLatin1String(def.Caption);
        // Only columns without a fixed caption ask the map for their title. The caller has to pass
        // a map, as it is used here unchecked.
        if (caption.isEmpty())
            map->GetSemaTitle(def.Sema, caption);
        columns.push_back({TTestRunColumn(j), caption, def.Width});
    }
    return columns;
}

} // namespace

void TTestRunManager::GetTestRunList(TADispDataRecord& columns, uint8_t& resultCode, TTestRuns& rows)
{
    // Cleared before the busy check: while the table stays busy the caller gets no rows and a
    // count of 0, but its columns and result code stay as they were.
    rows.clear();
    m_count = 0;
    TDatabaseBusySection busy;
    if (!busy)
        return;
    // Error is the assumption from here on, so each early return reports it; only a missing table
    // and an active query without error change it.
    resultCode = 2;
    TTestrunSMMap* map = GetTestrunSemaMap();
    IStructuredQueries* queries = StructuredQueriesOf(m_dal);
    if (!map || !queries)
        return;
    const QString table = TestRunTableName();
    const QString database = UserDatabaseName();
    std::unique_ptr<TDataSet> prepared = m_dal->CreateDataSet(table, database, omPrepare, DefaultSessionName, true);
    if (!prepared)
        return;
    // Asked before planListQuery opens the data set, so that a missing table is reported as 1 and
    // does not end as a failed query.
    if (!m_dal->ExistsTable(table, database, DefaultSessionName)) {
        m_dal->CloseDataSet(prepared);
        resultCode = 1;
        return;
    }
    const TListQuery plan = planListQuery(m_dal, prepared.get(), map, table);
    // This data set served only to learn the fields; the plan carries all that the query and the
    // rows need.
    m_dal->CloseDataSet(prepared);

    DBErrorResult error;
    std::unique_ptr<TDataSet> query
        = queries->SetUpSelect(database, dbase::Select::columns(table, plan.Selected), error);
    if (query && error.ErrorCategory == 0 && query->Active()) {
        const qint64 count = query->RecordCount();
        m_count = int32_t(count);
        // All rows are created up front because the loop below fills them from the end.
        rows.resize(size_t(count));
        resultCode = 0;
        IFormSettings* store = GetFormSettings();
        const bool timeResolvedMapping = ReaderLettersAre("VP");
        // The newest run comes first.
        size_t row = size_t(count);
        // Records are stored back to front: of three, the first read goes to rows[2] and the last
        // to rows[0]. The check on row stops the loop if the query delivers more records than it
        // counted, which would otherwise index before the start of the vector.
        for (query->First(); !query->Eof() && row > 0; query->Next())
            readListRow(*query, plan, timeResolvedMapping, store, rows[--row]);
    }
    if (query)
        m_dal->CloseDataSet(query);
    // Reached after a failed query too, so the caller then has the columns along with result code
    // 2; the earlier returns leave the columns untouched.
    columns = listColumns(map);
}

std::optional<QStringList> TTestRunManager::GetWellNames(int32_t testRunNo, int32_t& wellCount)
{
    wellCount = 0;
    // The well count comes from the run's record, the names from the run's own measurement table.
    // Without exactly one record the count stays 0 and the names are still read.
    std::unique_ptr<TDataSet> record = OpenTestRunRecordSet(testRunNo, true);
    const bool found = record && record->Active() && record->RecordCount() == 1;
    if (found) {
        const int index = record->FieldIndex(FieldName(SP_NoOfWells));
        bool ok = false;
        // A missing field leaves ok false, so it ends like an unreadable number: count 0 and no
        // names. The record is closed on this path as well.
        wellCount = index < 0 ? 0 : record->FieldText(index).trimmed().toInt(&ok);
        if (!ok) {
            wellCount = 0;
            CloseRecords(record);
            return std::nullopt;
        }
    }
    CloseRecords(record);
    // The measurement table bears the run's number as its name.
    std::unique_ptr<TDataSet> table = m_dal
        ? m_dal->CreateDataSet(QString::number(testRunNo), UserDatabaseName(), omOpen, DefaultSessionName, true)
        : nullptr;
    if (!table || !table->Active()) {
        if (table)
            m_dal->CloseDataSet(table);
        return std::nullopt;
    }
    TTestrunSMMap* map = GetTestrunSemaMap();
    TFldName wellField;
    if (map)
        map->GetDBFieldName(SM_Wellname, 0, wellField);
    const int index = table->FieldIndex(wellField.Name);
    QStringList names;
    QSet<QString> seen;
    // Without the well field the result is an empty list, not "none", which is kept for a run that
    // could not be read.
    if (index >= 0)
        for (table->First(); !table->Eof(); table->Next()) {
            const QString name = table->FieldText(index).trimmed();
            // A well can occur in many records; the set finds repeats while the list keeps the
            // order of first appearance, so A1, A1, B1 gives A1, B1. Blank names are skipped.
            if (!name.isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                names << name;
            }
        }
    m_dal->CloseDataSet(table);
    return names;
}

bool TTestRunManager::IsLargeTestRun(int32_t testRunNo)
{
    // Judged by the file size of the measurement table alone, without opening it. A size equal to
    // the limit is not large, and without a data access layer the answer is false.
    return m_dal && m_dal->GetFileSize(QString::number(testRunNo), UserDatabaseName()) > LargeTestRunBytes;
}

} // namespace kivo
