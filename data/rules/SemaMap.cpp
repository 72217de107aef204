/*
 * Answers requests for values, titles, index counts and arrays by finding the sema of an id and
 * letting it read fields through a dataset wrapper. TSemaMap works on one current wrapper;
 * TEvalSMMap owns two, for the test-run record and for the measurement rows, and switches between
 * them by the source of a field. Filters and cursor positions live in the datasets, so a value
 * read from a field depends on the filter and record set before. A document must be loaded before
 * values are asked for, and Create does this, opens both datasets and counts the indexes in that
 * order.
 */
#include "data/rules/SemaMap.h"

#include "core/Enumerations.h"
#include "core/XMLDocument.h"
#include "core/errors/HandledException.h"
#include "data/DataAccessLayer.h"
#include "data/dbase/DbfValues.h"
#include "model/Parameter.h"

#include <cmath>
#include <limits>

namespace kivo {

namespace {

const QString kSemaMapSender = QStringLiteral("TEvalSMMap");

// Ids index m_byId directly, so both bounds are checked; the highest id accepted is SemaIdCount -
// 1.
bool validId(TSemaId id)
{
    return id >= 0 && id < SemaIdCount;
}

// Blanks around the operator are ignored, so " <= " gives LessEqual. Any other spelling, such as
// "==", gives no operator and leaves the error to the caller.
std::optional<dbase::CompareOp> compareOpOf(const QString& op)
{
    const QString o = op.trimmed();
    if (o == QLatin1String("="))
        return dbase::CompareOp::Equal;
    if (o == QLatin1String("<>"))
        return dbase::CompareOp::NotEqual;
    if (o == QLatin1String("<"))
        return dbase::CompareOp::Less;
    if (o == QLatin1String(">"))
        return dbase::CompareOp::Greater;
    if (o == QLatin1String("<="))
        return dbase::CompareOp::LessEqual;
    if (o == QLatin1String(">="))
        return dbase::CompareOp::GreaterEqual;
    return std::nullopt;
}

// The filter that SetFilter(field, op, value) stands for; raises for an operator the filters do not know.
dbase::Filter filterOf(const QString& fieldName, const QString& op, const QString& value)
{
    const std::optional<dbase::CompareOp> compare = compareOpOf(op);
    if (!compare)
        throw EDatabaseError(QStringLiteral("Unknown filter operator \"%1\"").arg(op));
    return dbase::Filter::term(fieldName, *compare, dbase::FilterValue(value));
}

} // namespace

std::unique_ptr<TXMLDocument> GetMappingDocument(const QString& docName)
{
    IDALInterface* layer = GetDALInterface();
    if (!layer)
        return nullptr;
    std::unique_ptr<TXMLDocument> document
        = layer->GetXMLDocument(docName, QStringLiteral("DBMapping"), DefaultSessionName, true);
    // A document without a root element counts as none, so callers may use DocumentElement() of a
    // non-nil result without a further check.
    if (document && !document->DocumentElement())
        return nullptr;
    return document;
}

// ---- TDSWrapper

TDSWrapper::TDSWrapper(std::unique_ptr<TDataSet> dataset, IDALInterface* layer)
    : m_dataset(std::move(dataset))
    , m_layer(layer)
{
    // A new wrapper stands on the first record. First() does nothing for a nil or inactive
    // dataset, so such a dataset can be wrapped too.
    First();
}

TDSWrapper::~TDSWrapper()
{
    if (!m_dataset)
        return;
    // The layer closes the dataset through the owning pointer itself; the reset below frees what
    // is left and is the only step when there is no layer. The layer must outlive the wrapper,
    // which holds it by plain pointer.
    if (m_layer)
        m_layer->CloseDataSet(m_dataset);
    m_dataset.reset();
}

void TDSWrapper::First()
{
    try {
        if (m_dataset && m_dataset->Active())
            m_dataset->First();
    } catch (const std::exception&) {
        // A cursor that cannot move stays where it is; reads then answer for that record.
    }
}

void TDSWrapper::Next()
{
    try {
        if (m_dataset && m_dataset->Active())
            m_dataset->Next();
    } catch (const std::exception&) { }
}

bool TDSWrapper::Eof() const
{
    // A nil or closed dataset counts as ended, so a loop over its records stops before the first
    // read.
    return !m_dataset || !m_dataset->Active() || m_dataset->Eof();
}

void TDSWrapper::SetFilter(const dbase::Filter& filter)
{
    if (!m_dataset)
        throw EDatabaseError(QStringLiteral("The map has no dataset to filter"));
    // Filtering moves the cursor to the first record that passes, so the earlier position is lost.
    // An error of the dataset reaches the caller here, unlike in First() and Next(), because a
    // filter that was not set would make later reads answer for the wrong rows.
    m_dataset->SetFilterObject(filter);
    if (m_dataset->Active())
        m_dataset->First();
}

bool TDSWrapper::HasField(const QString& fieldName) const
{
    return m_dataset && m_dataset->FieldIndex(fieldName) >= 0;
}

TFieldType TDSWrapper::GetFieldType(const QString& fieldName) const
{
    const int column = m_dataset ? m_dataset->FieldIndex(fieldName) : -1;
    return column < 0 ? ftUnknown : m_dataset->FieldDefs()[column].DataType;
}

// Finds the dataset column of an indexed field and remembers it per field name and index position.
// In the cache -2 means not looked up yet and -1 looked up but absent, so absent fields are not
// searched again. A first request for index 3 creates four entries, of which 0 to 2 stay at -2
// until they are asked for. The cache is right only while the dataset keeps its columns.
int TDSWrapper::Column(const TFldName& pattern, int index)
{
    if (!m_dataset || index < 0)
        return -1;
    std::vector<int>& columns = m_columns[qMakePair(pattern.Name, int(pattern.IndexPos))];
    if (size_t(index) >= columns.size())
        columns.resize(size_t(index) + 1, -2);
    int& column = columns[size_t(index)];
    if (column == -2)
        column = m_dataset->FieldIndex(MakeIndexedFieldName(pattern, index));
    return column;
}

// Fills the same cache as Column for the indexes 0 to count - 1 and returns it by reference. The
// result can be longer than count when an earlier request went further, and entries beyond count
// may still be -2, so callers must stay below count.
const std::vector<int>& TDSWrapper::Columns(const TFldName& pattern, int count)
{
    std::vector<int>& columns = m_columns[qMakePair(pattern.Name, int(pattern.IndexPos))];
    // The max keeps a negative count from turning into a huge unsigned size.
    if (columns.size() < size_t(std::max(count, 0)))
        columns.resize(size_t(count), -2);
    for (int index = 0; index < count; ++index)
        if (columns[size_t(index)] == -2)
            columns[size_t(index)] = m_dataset ? m_dataset->FieldIndex(MakeIndexedFieldName(pattern, index)) : -1;
    return columns;
}

TFieldReadCode TDSWrapper::GetFieldVariant(QVariant& value, const TFldName& pattern, int index)
{
    try {
        // Column answers -1 when there is no dataset, so the lines after the check are reached
        // only with one.
        const int column = Column(pattern, index);
        if (column < 0)
            return frcNoField;
        if (m_dataset->IsFieldNull(column)) {
            value = QVariant();
            return frcEmpty;
        }
        value = m_dataset->FieldValue(column);
        return value.isValid() ? frcValue : frcEmpty;
    } catch (const std::exception&) {
        return frcError;
    }
}

// The text is emptied for a null field but left as it was when the field is absent or the read
// fails, so callers have to go by the code returned.
TFieldReadCode TDSWrapper::GetFieldText(QString& text, const TFldName& pattern, int index)
{
    try {
        const int column = Column(pattern, index);
        if (column < 0)
            return frcNoField;
        if (m_dataset->IsFieldNull(column)) {
            text.clear();
            return frcEmpty;
        }
        text = m_dataset->FieldText(column);
        return frcValue;
    } catch (const std::exception&) {
        return frcError;
    }
}

// Reads a column as a number, first through the dataset's direct float access and, when that gives
// nothing, through the field's variant. The value is written only together with frcValue; NaN,
// null and texts that are no number all come back as frcEmpty.
TFieldReadCode TDSWrapper::ReadFloat(double& value, int column) const
{
    if (column < 0)
        return frcNoField;
    try {
        if (const std::optional<double> stored = m_dataset->FieldFloat(column)) {
            if (std::isnan(*stored))
                return frcEmpty;
            value = *stored;
            return frcValue;
        }
        if (m_dataset->IsFieldNull(column))
            return frcEmpty;
        const QVariant v = m_dataset->FieldValue(column);
        double number = 0;
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            number = v.toDouble();
            break;
        case QMetaType::QString:
            // Texts in the reader's tables hold numbers in the stored "." form.
            if (!dbase::parseNumberText(v.toString(), &number))
                return frcEmpty;
            break;
        // Other kinds, booleans and dates among them, are not converted and count as empty.
        default:
            return frcEmpty;
        }
        if (std::isnan(number))
            return frcEmpty;
        value = number;
        return frcValue;
    } catch (const std::exception&) {
        return frcError;
    }
}

TFieldReadCode TDSWrapper::GetFieldFloat(double& value, const TFldName& pattern, int index)
{
    // ReadFloat catches its own errors, but Column runs before it and searches the dataset, so the
    // lookup needs this handler.
    try {
        return ReadFloat(value, Column(pattern, index));
    } catch (const std::exception&) {
        return frcError;
    }
}

// Turns a stored number at or below kMissingValueMark into NaN but keeps the code frcValue. A
// marked value can thus be told from a null field, which returns frcEmpty and leaves the value
// untouched.
TFieldReadCode TDSWrapper::GetColumnFloatNaN(double& value, int column) const
{
    const TFieldReadCode code = ReadFloat(value, column);
    if (code == frcValue && value <= kMissingValueMark)
        value = kNaN;
    return code;
}

TFieldReadCode TDSWrapper::GetFieldFloatNaN(double& value, const TFldName& pattern, int index)
{
    try {
        return GetColumnFloatNaN(value, Column(pattern, index));
    } catch (const std::exception&) {
        return frcError;
    }
}

// ---- TSemaMap

TSemaMap::TSemaMap() = default;
TSemaMap::~TSemaMap() = default;

bool TSemaMap::Load(pugi::xml_node root, QString* error)
{
    m_layer = GetDALInterface();
    m_current = nullptr;
    if (!m_document.ReadFromXML(root, this, error))
        return false;
    m_byId.fill(nullptr);
    // m_byId borrows pointers from the document's list and owns nothing. The first sema of a
    // repeated id is the one found; semas with an id out of range stay in the list but cannot be
    // found by id.
    for (const std::unique_ptr<TSema>& sema : m_document.Semas) {
        const TSemaId id = sema->SemaId();
        if (validId(id) && !m_byId[size_t(id)])
            m_byId[size_t(id)] = sema.get();
    }
    // These lookups go through m_byId and so must follow the loop above. No dataset is current at
    // this point, so a sema that needs a field has nothing to read here.
    m_dbName = GetStringValue(SN_UserDBName, 0);
    m_paramTableName = GetStringValue(SN_ParamDBName, 0);
    return true;
}

// SN_Unknown is never found, even if the document holds a sema under that id.
TSema* TSemaMap::FindSema(TSemaId id) const
{
    return validId(id) && id != SN_Unknown ? m_byId[size_t(id)] : nullptr;
}

bool TSemaMap::HasField(const QString& fieldName)
{
    return m_current && m_current->HasField(fieldName);
}

TFieldType TSemaMap::GetFieldType(const QString& fieldName)
{
    return m_current ? m_current->GetFieldType(fieldName) : ftUnknown;
}

TFieldReadCode TSemaMap::GetFieldText(QString& text, const TFldName& pattern, int index)
{
    // Without a dataset the answer is frcError, not frcNoField: it is unknown whether the field
    // exists.
    return m_current ? m_current->GetFieldText(text, pattern, index) : frcError;
}

void TSemaMap::First()
{
    if (m_current)
        m_current->First();
}

void TSemaMap::Next()
{
    if (m_current)
        m_current->Next();
}

bool TSemaMap::Eof()
{
    return !m_current || m_current->Eof();
}

// Tells whether an id's value changes from one measurement record to the next. The two SP_ABS ids
// do so only for the measurement type MESSID_SPECTRO; for other types the answer is false,
// whatever PerWellSemaIds contains.
bool TSemaMap::IsPerRecordSema(TSemaId id)
{
    if (id == SP_ABS0 || id == SP_ABS100)
        return GetMessTypIdValue(SP_MeasTyp, 0) == MESSID_SPECTRO;
    return validId(id) && ContainsSemaId(PerWellSemaIds, id);
}

void TSemaMap::SetFilterObject(const dbase::Filter& filter)
{
    if (!m_current)
        throw EDatabaseError(QStringLiteral("The map has no dataset to filter"));
    m_current->SetFilter(filter);
}

// An unknown operator and a missing dataset both raise inside and come back as false. The dataset
// chosen by the field name stays current afterwards.
bool TSemaMap::SetFilter(const QString& fieldName, const QString& op, const QString& value)
{
    try {
        SelectDataSetForSource(EvalSrcOfFieldName(fieldName));
        SetFilterObject(filterOf(fieldName, op, value));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TSemaMap::ClearFilter()
{
    try {
        // An empty filter lets all records pass. Setting it also moves the cursor to the first
        // record, so clearing loses the position.
        if (m_current)
            m_current->SetFilter(dbase::Filter());
    } catch (const std::exception&) {
        // A cursor that refuses to drop its filter has been closed by its dataset.
    }
}

void TSemaMap::FirstRecord()
{
    First();
}

void TSemaMap::GetSemaTitle(TSemaId id, QString& title)
{
    title.clear();
    if (TSema* sema = FindSema(id))
        sema->GetTitle(title);
}

// The record is reset first, so an unknown id, an array id or an id without a sema gives a default
// record and not the caller's old content. Arrays are read through GetArrayValues.
void TSemaMap::GetValue(TSemaId id, int index, TResultRecord& value)
{
    value = TResultRecord();
    if (id == SN_Unknown || GetSemaType(id) == tpArray)
        return;
    if (TSema* sema = FindSema(id))
        sema->GetValue(index, value);
}

// Answers only frcValue or frcEmpty; a value that has no text form counts as empty, like an
// undefined one.
TFieldReadCode TSemaMap::GetValueText(QString& text, TSemaId id, int index)
{
    TResultRecord value;
    GetValue(id, index, value);
    if (value.Kind == tpUndef)
        return frcEmpty;
    return ResultRecordToText(value, text) ? frcValue : frcEmpty;
}

int TSemaMap::GetIndexCount(TSemaId id)
{
    TSema* sema = FindSema(id);
    return sema ? sema->GetIndexCount() : 0;
}

void TSemaMap::GetDBFieldName(TSemaId id, int index, TFldName& pattern)
{
    pattern = TFldName();
    // The cast gives nil both for a missing sema and for one that reads no field, and the pattern
    // then stays empty.
    if (const auto* field = dynamic_cast<const TDBFldSema*>(FindSema(id)))
        field->GetFieldName(index, pattern);
}

// Reads consecutive indexed fields of the current record in two ways. For SM_MeasValues the result
// has exactly count entries and NaN wherever nothing could be read, so positions keep their
// meaning. For other arrays it ends at the first absent or failing field, so its length tells how
// many were read.
void TSemaMap::GetArrayValues(TSemaId id, int count, TDArray& values, int index, std::vector<int>* unreadable)
{
    values.clear();
    if (GetSemaType(id) != tpArray || !FindSema(id) || count <= 0 || !m_current)
        return;
    TFldName pattern;
    if (id == SM_MeasValues) {
        GetDBFieldName(id, 0, pattern);
        SelectDataSetForSource(pattern.Source);
        values.assign(size_t(count), kNaN);
        // The columns come from the cache after the first record, so reading many records does not
        // build and search the field names again.
        const std::vector<int>& columns = m_current->Columns(pattern, count);
        for (int j = 0; j < count; ++j) {
            double& value = values[size_t(j)];
            // Absent and null fields keep the NaN set above; only failed reads are listed for the
            // caller. Positions are appended, so a list passed in again still holds its earlier
            // entries.
            if (m_current->GetColumnFloatNaN(value, columns[size_t(j)]) == frcError) {
                value = kNaN;
                if (unreadable)
                    unreadable->push_back(j);
            }
        }
        return;
    }
    GetDBFieldName(id, index, pattern);
    SelectDataSetForSource(pattern.Source);
    // A null field keeps 0.0 here, while a stored missing mark becomes NaN. With count 5, fields
    // for the indexes 0 to 2 and the middle one null, the result is three values with 0.0 in the
    // middle.
    values.assign(size_t(count), 0.0);
    int reads = 0;
    for (; reads < count; ++reads) {
        const TFieldReadCode code = m_current->GetFieldFloatNaN(values[size_t(reads)], pattern, reads);
        if (code != frcEmpty && code != frcValue)
            break;
    }
    values.resize(size_t(reads));
}

TDArray TSemaMap::GetArrayValue(TSemaId id, int count, int index, std::vector<int>* unreadable)
{
    TDArray values;
    GetArrayValues(id, count, values, index, unreadable);
    return values;
}

// The typed getters below take one member of this record without looking at its kind and without
// converting, so callers must choose the getter that fits the type of the id.
TResultRecord TSemaMap::ValueOf(TSemaId id, int index)
{
    TResultRecord value;
    GetValue(id, index, value);
    return value;
}

int32_t TSemaMap::GetIntValue(TSemaId id, int index)
{
    return ValueOf(id, index).Integer;
}

QString TSemaMap::GetStringValue(TSemaId id, int index)
{
    return ValueOf(id, index).Text;
}

double TSemaMap::GetDoubleValue(TSemaId id, int index)
{
    return ValueOf(id, index).Double;
}

TMessTypID TSemaMap::GetMessTypIdValue(TSemaId id, int index)
{
    return TMessTypID(ValueOf(id, index).Ordinal);
}

TGridTypes TSemaMap::GetGridTypeValue(TSemaId id, int index)
{
    return TGridTypes(ValueOf(id, index).Ordinal);
}

// ---- TTestrunSMMap

std::unique_ptr<TTestrunSMMap> TTestrunSMMap::Create(pugi::xml_node root)
{
    std::unique_ptr<TTestrunSMMap> map(new TTestrunSMMap());
    if (!map->Load(root, nullptr))
        return nullptr;
    map->m_tables = map->TakeTables();
    // The first map installs its tables program-wide and still owns them; a later map leaves the
    // installed list alone.
    if (!GetTableList() && map->m_tables)
        SetTableList(map->m_tables.get());
    return map;
}

TTestrunSMMap::~TTestrunSMMap()
{
    // Only this map's own list is withdrawn, before m_tables is freed, so that no pointer to freed
    // tables stays installed.
    if (m_tables && GetTableList() == m_tables.get())
        SetTableList(nullptr);
}

TManagerInstance<TTestrunSMMap>& TestrunSemaMapInstance()
{
    // The static is created at the first call, so it does not depend on the order in which other
    // files initialise their globals.
    static TManagerInstance<TTestrunSMMap> instance([]() -> std::unique_ptr<TTestrunSMMap> {
        std::unique_ptr<TXMLDocument> document = GetMappingDocument();
        if (!document)
            return nullptr;
        return TTestrunSMMap::Create(document->DocumentElement());
    });
    return instance;
}

TTestrunSMMap* GetTestrunSemaMap()
{
    return TestrunSemaMapInstance().Get();
}

void FreeTestrunSemaMap()
{
    try {
        TestrunSemaMapInstance().Release();
    } catch (...) {
        // Freeing at the end of the program ignores errors.
    }
}

// ---- TEvalSMMap

std::unique_ptr<TEvalSMMap> TEvalSMMap::Create(pugi::xml_node root, int testRunNo)
{
    std::unique_ptr<TEvalSMMap> map(new TEvalSMMap());
    map->m_testRunNo = testRunNo;
    // The run number is also the name of the measurement table: run 17 opens the table "17".
    const QString run = QString::number(testRunNo);
    // Reports the reason and returns nil. The local map is destroyed on that return, and its
    // destructor closes the datasets it has taken over so far.
    auto fail = [&](const QString& why) -> std::unique_ptr<TEvalSMMap> {
        ReportHandledError(kSemaMapSender, QStringLiteral("Test run %1: %2").arg(run, why),
            QStringLiteral("EDatabaseError"), QStringLiteral("The test run %1 cannot be opened.").arg(run),
            QStringLiteral("TEvalSMMap.Create"), false);
        return nullptr;
    };
    // Enumerated values are read through the program-wide lookup tables, which come with the program-wide map.
    if (!GetTableList())
        GetTestrunSemaMap();
    QString error;
    if (!map->Load(root, &error))
        return fail(QStringLiteral("the rule document is refused: %1").arg(error));
    if (!map->m_layer)
        return fail(QStringLiteral("there is no data access layer"));
    // The semas are not asked for values before both cursors are open: index counts are read through them.
    std::unique_ptr<TDataSet> meas
        = map->m_layer->CreateDataSet(run, map->DatabaseName(), omOpen, DefaultSessionName, true);
    if (!meas || !meas->Active()) {
        // A missing table's error names only the table.
        const DBErrorRec error = meas ? meas->LastError() : DBErrorRec();
        const QString reason = error.Category == dbase::DbCatFile && error.SubCode == dbase::DbFileMissing
            ? QStringLiteral("the file is missing")
            : error.Message;
        // No wrapper owns the dataset yet, so it must be closed here; its error was copied above,
        // before the closing.
        if (meas)
            map->m_layer->CloseDataSet(meas);
        return fail(QStringLiteral("its measurement table %1 of the database %2 cannot be opened%3")
                        .arg(run, map->DatabaseName(),
                            reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')));
    }
    map->m_meas = std::make_unique<TDSWrapper>(std::move(meas), map->m_layer);
    map->SetCurrent(map->m_meas.get());

    TFldName numberField;
    map->GetDBFieldName(SP_MeasDBNr, 0, numberField);
    IStructuredQueries* queries = StructuredQueriesOf(map->m_layer);
    if (numberField.Name.isEmpty() || map->ParamTableName().isEmpty())
        return fail(QStringLiteral("the rule document names no test-run table or number field"));
    if (!queries)
        return fail(QStringLiteral("the data access layer runs no structured queries"));
    DBErrorResult queryError;
    std::unique_ptr<TDataSet> param = queries->SetUpSelect(map->DatabaseName(),
        dbase::Select::all(map->ParamTableName()).where(dbase::Filter::eq(numberField.Name, qint64(testRunNo))),
        queryError);
    // -1 stands for a query that gave no open dataset, which is reported apart from a wrong number
    // of records, such as 0 or 2.
    const qint64 records = param && param->Active() ? param->RecordCount() : -1;
    // The dataset is wrapped even when the count is wrong, so that the map's destructor closes it
    // on the failing paths below.
    if (param)
        map->m_param = std::make_unique<TDSWrapper>(std::move(param), map->m_layer);
    if (records != 1) {
        if (records < 0)
            return fail(QStringLiteral("its record of the table %1 cannot be read (%2)")
                            .arg(map->ParamTableName(), queryError.ErrorMsg));
        return fail(
            QStringLiteral("the table %1 holds %2 records of it, not one").arg(map->ParamTableName()).arg(records));
    }
    // The index counts are read from fields, so the cursor has to stand on a named well before
    // they are initialised.
    map->FirstRecord();
    map->InitIndexCounts();
    // Counting the indexes of filtered sources leaves their filters behind.
    map->FirstRecord();
    return map;
}

TEvalSMMap::~TEvalSMMap()
{
    // The filters are dropped while both wrappers still exist, and the current pointer is cleared
    // last because it points to one of them.
    ClearFilter();
    m_meas.reset();
    m_param.reset();
    SetCurrent(nullptr);
}

// Chooses the dataset anew for each read, so one sema can draw on both sources. As a side effect a
// value read may change the current dataset; code that needs a particular one has to select it
// after its last read.
TFieldReadCode TEvalSMMap::GetFieldText(QString& text, const TFldName& pattern, int index)
{
    SelectDataSetForSource(pattern.Source);
    return TSemaMap::GetFieldText(text, pattern, index);
}

void TEvalSMMap::SelectDataSetForSema(TSemaId id)
{
    // IsPerRecordSema may read SP_MeasTyp and thereby switch datasets itself; it has finished
    // before SetCurrent runs, so the choice made here holds.
    SetCurrent(IsPerRecordSema(id) ? m_meas.get() : m_param.get());
}

// Any other source leaves the current dataset as it is.
void TEvalSMMap::SelectDataSetForSource(TEvalSrc source)
{
    if (source == esParamDB)
        SetCurrent(m_param.get());
    else if (source == esMeasDB)
        SetCurrent(m_meas.get());
}

bool TEvalSMMap::SetFilter(const QString& fieldName, const QString& op, const QString& value)
{
    try {
        SelectDataSetForSource(EvalSrcOfFieldName(fieldName));
        SetFilterObject(filterOf(fieldName, op, value));
        return true;
    } catch (const std::exception& e) {
        // Unlike the base method, this one reports the failure before it answers false.
        GetErrorManager()->HandleError(kSemaMapSender, e);
        return false;
    }
}

// Moves to the first row that belongs to a named well, passing over rows without a name and the
// rows "0ABS" and "1ABS". With the names "0ABS", "1ABS", "" and "A1" it stops at the fourth row;
// when no row qualifies the cursor is left at the end.
void TEvalSMMap::FirstRecord()
{
    SelectDataSetForSema(SM_Wellname);
    // The base method clears only the dataset just selected; the override would clear the test-run
    // dataset as well.
    TSemaMap::ClearFilter();
    First();
    while (!Eof()) {
        const QString name = GetStringValue(SM_Wellname, 0);
        if (!name.isEmpty() && name != QLatin1String("0ABS") && name != QLatin1String("1ABS"))
            break;
        Next();
    }
}

// The base method works on the current wrapper alone, so each one is made current in turn and the
// caller's choice is restored at the end. Both cursors return to their first record.
void TEvalSMMap::ClearFilter()
{
    TDSWrapper* current = Current();
    SetCurrent(m_param.get());
    TSemaMap::ClearFilter();
    SetCurrent(m_meas.get());
    TSemaMap::ClearFilter();
    SetCurrent(current);
}

void TEvalSMMap::InitIndexCounts()
{
    for (const std::unique_ptr<TSema>& sema : Semas())
        if (auto* field = dynamic_cast<TDBFldSema*>(sema.get()))
            field->InitIndexCount();
}

void TEvalSMMap::ClearValueCaches()
{
    for (const std::unique_ptr<TSema>& sema : Semas())
        if (dynamic_cast<TDBFldSema*>(sema.get()))
            sema->ClearSetFlags();
}

// Gives the number that the channel field holds for a chromatic and a channel, both counted from
// 0. With one channel the chromatic alone decides, with one chromatic the channel alone. With two
// channels and three chromatics, channel 0 has the rows 1 to 3 and channel 1 the rows 4 to 6:
// chromatic 2 of channel 1 gives 2 + 3 + 1 = 6.
int TEvalSMMap::ChannelRowNumber(int chromatic, int channel)
{
    int n = chromatic + 1;
    if (GetIntValue(SP_NoOfChannels, 0) != 1) {
        const int chromatics = GetIntValue(SP_NoOfChroma, 0);
        if (chromatics == 1)
            n = channel + 1;
        else if (channel != 0)
            n = chromatic + chromatics + 1;
    }
    return n;
}

// The result is empty when the id has no field sema.
QString TEvalSMMap::FieldOf(TSemaId id)
{
    TFldName pattern;
    GetDBFieldName(id, 0, pattern);
    return pattern.Name;
}

dbase::Filter TEvalSMMap::BuildChannelFilter(int chromatic, int channel)
{
    return dbase::Filter::eq(FieldOf(SM_Channel), ChannelRowNumber(chromatic, channel));
}

bool TEvalSMMap::FilterMeas(const dbase::Filter& filter)
{
    try {
        // The callers build their filter before this call, and BuildChannelFilter reads values
        // that may switch the dataset. Selecting the measurement rows here, as the last step,
        // makes the filter reach the right one.
        SetCurrent(m_meas.get());
        SetFilterObject(filter);
        return true;
    } catch (const std::exception& e) {
        GetErrorManager()->HandleError(kSemaMapSender, e);
        return false;
    }
}

bool TEvalSMMap::FilterChannel(int chromatic, int channel)
{
    return FilterMeas(BuildChannelFilter(chromatic, channel));
}

bool TEvalSMMap::FilterTimeRows()
{
    // The channel field holds more than channel numbers: the texts "t" and "C" mark the rows that
    // this method and the next one pick.
    return FilterMeas(dbase::Filter::eq(FieldOf(SM_Channel), QStringLiteral("t")));
}

bool TEvalSMMap::FilterCycleValueRows()
{
    return FilterMeas(dbase::Filter::eq(FieldOf(SM_Channel), QStringLiteral("C")));
}

bool TEvalSMMap::FilterWell(const QString& wellName)
{
    return FilterMeas(dbase::Filter::eq(FieldOf(SM_Wellname), wellName));
}

int TEvalSMMap::GetNoOfChroma()
{
    return GetIntValue(SP_NoOfChroma, 0);
}

bool TEvalSMMap::HasInjections()
{
    return GetIntValue(SP_NoOfPumpsUsed, 0) > 0;
}

// Only single values read from a field can become a parameter; arrays, ids without a sema and
// semas of other classes give nil. The caller owns the result.
std::unique_ptr<TParameter> TEvalSMMap::CreateParameter(TSemaId id)
{
    if (id == SN_Unknown || GetSemaType(id) == tpArray)
        return nullptr;
    auto* field = dynamic_cast<TDBFldSema*>(FindSema(id));
    return field ? field->CreateParameter() : nullptr;
}

} // namespace kivo
