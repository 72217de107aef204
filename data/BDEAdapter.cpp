/*
 * Serves dBASE tables and SELECT queries on them through the adapter contract. The adapter keeps
 * one database object per name and session; it finds the object, binds a table or query to it and
 * opens that, which puts an engine cursor behind the dataset. Datasets share ownership of their
 * database, while the database holds plain pointers to them so that it can close them. Inside
 * datasets engine errors become EDatabaseError; many adapter methods catch it and hand it on as a
 * last error, an error record or a return value. A table needs its database, name and type set
 * before it is opened or created.
 */
#include "data/BDEAdapter.h"

#include "core/GlobalPaths.h"
#include "core/errors/HandledException.h"
#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfFile.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace kivo {

// Lookups by name compare the text exactly, case included, and lookups by type take the first
// match. Extensions are stored without the dot, so code that builds a file name adds it.
const TBDETypeMapEntry TBDETypeMap[5] = {
    {"ttDefault", ttDefault, ""},
    {"ttParadox", ttParadox, "DB"},
    {"ttDBase", ttDBase, "DBF"},
    {"ttFoxPro", ttFoxPro, ""},
    {"ttASCII", ttASCII, "TXT"},
};

namespace {

const QString kBdeSender = QStringLiteral("TBDEAdapter");

// An empty path stays empty, because a lone delimiter would name the root folder. Otherwise
// "C:\data" becomes "C:\data\", while "C:\data\" and "data/" stay as they are.
QString withDelimiter(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('\\');
}

// Why the engine cannot read tables of this type and name; empty when it can (dBASE files).
QString unsupportedReason(TTableType type, const QString& tableName)
{
    switch (type) {
    case ttDBase:
    case ttFoxPro:
        return QString();
    case ttDefault:
        // The engine's default type goes by the extension; without ".dbf" it would be a Paradox table.
        if (tableName.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
            return QString();
        return QStringLiteral("Paradox tables are not supported (table %1)").arg(tableName);
    case ttParadox:
        return QStringLiteral("Paradox tables are not supported (table %1)").arg(tableName);
    case ttASCII:
        return QStringLiteral("Text tables of the database engine are not supported (table %1)").arg(tableName);
    }
    // Reached only for a type value that none of the cases lists, so such a value is refused with
    // a text instead of passing as supported.
    return QStringLiteral("Unknown table type (table %1)").arg(tableName);
}

TFieldDef fromEngineField(const dbase::FieldDef& f)
{
    TFieldDef d;
    d.Name = f.name;
    d.Size = f.length;
    switch (f.type) {
    case dbase::FieldType::Character:
        d.DataType = ftString;
        break;
    case dbase::FieldType::Numeric:
    case dbase::FieldType::Float:
        // Nine digits are the most that always fit a 32-bit integer: 999999999 fits, but ten
        // digits can exceed 2147483647. So width 9 without decimals gives ftInteger, width 10
        // without decimals gives ftFloat, and width 8 with 2 decimals gives ftFloat with precision
        // 2.
        d.DataType = f.decimals == 0 && f.length <= 9 ? ftInteger : ftFloat;
        d.Precision = f.decimals;
        break;
    case dbase::FieldType::Logical:
        d.DataType = ftBoolean;
        break;
    case dbase::FieldType::Date:
        d.DataType = ftDate;
        break;
    case dbase::FieldType::Memo:
        d.DataType = ftMemo;
        break;
    }
    return d;
}

// The way back from fromEngineField, used when a table is created. The two are not exact
// opposites: a date with time is stored as text and reads back as ftString, and a whole number
// reads back as ftInteger only up to width 9.
dbase::FieldDef toEngineField(const TFieldDef& d)
{
    dbase::FieldDef f;
    f.name = d.Name;
    switch (d.DataType) {
    case ftInteger:
        f.type = dbase::FieldType::Numeric;
        // Eleven characters hold the longest 32-bit value, -2147483648, with its sign.
        f.length = d.Size > 0 ? d.Size : 11;
        break;
    case ftFloat:
        f.type = dbase::FieldType::Numeric;
        f.length = d.Size > 0 ? d.Size : 20;
        // With a given size the precision counts as it stands, even 0. Without a size, precision 0
        // means that nothing was asked for and gives 6 decimals. Size 8 with precision 0 gives
        // width 8 and no decimals; size 0 with precision 0 gives width 20 and 6 decimals; size 0
        // with precision 2 gives width 20 and 2 decimals.
        f.decimals = d.Size > 0 ? d.Precision : (d.Precision > 0 ? d.Precision : 6);
        break;
    case ftBoolean:
        f.type = dbase::FieldType::Logical;
        break;
    case ftDate:
        f.type = dbase::FieldType::Date;
        break;
    case ftMemo:
        f.type = dbase::FieldType::Memo;
        break;
    case ftDateTime:
        f.type = dbase::FieldType::Character;
        f.length = 30;
        break;
    default:
        f.type = dbase::FieldType::Character;
        // 254 is the longest character field dBASE allows. A missing size and a size above the
        // limit both end there: 0 and 300 give 254, while 40 stays 40.
        f.length = d.Size > 0 && d.Size <= 254 ? d.Size : 254;
    }
    return f;
}

// III+ when the fields fit it, else level 7 (long names, more fields).
dbase::TableLevel levelFor(const QList<dbase::FieldDef>& fields)
{
    // The count starts at 1 for the deletion mark that precedes the fields of each dBASE record.
    // Fifteen character fields of 254 make 1 + 3810 = 3811 bytes and stay at level III+; a
    // sixteenth makes 4065, which is over 4000 and leads to level 7.
    int length = 1;
    for (const dbase::FieldDef& f : fields) {
        if (f.name.size() > 10)
            return dbase::TableLevel::Dbase7;
        length += f.type == dbase::FieldType::Memo ? 10
            : f.type == dbase::FieldType::Date     ? 8
            : f.type == dbase::FieldType::Logical  ? 1
                                                   : f.length;
    }
    return fields.size() > 128 || length > 4000 ? dbase::TableLevel::Dbase7 : dbase::TableLevel::Dbase3;
}

// Packs an error into the 16 bits that ClearMemoFields returns, the category in the high byte:
// category 2 with subcode 5 gives 0x0205. Because 0 means success there, an error that carries no
// codes becomes 0xFFFF.
quint16 errorCode(const DBErrorRec& e)
{
    const quint16 code = quint16((quint16(e.Category) << 8) | e.SubCode);
    return code == 0 ? quint16(0xFFFF) : code;
}

DBErrorRec toRec(const dbase::DbError& e)
{
    return DBErrorRec {e.message, e.category, e.subCode};
}

// Doubles as the type test of the adapter methods: it gives null for a null dataset, for a query
// and for datasets of other adapters.
TTable* asTable(TDataSet* dataset)
{
    return dynamic_cast<TTable*>(dataset);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TBDEDatabase

TBDEDatabase::TBDEDatabase(
    const QString& name, const QString& sessionName, TTableType tableType, const QString& path, const QString& driver)
    : m_databaseName(name + sessionName)
    , m_name(name)
    , m_sessionName(sessionName)
    , m_tableType(tableType)
    , m_path(path)
    , m_driver(driver)
{ }

TBDEDatabase::~TBDEDatabase() = default;

bool TBDEDatabase::Connected() const
{
    std::lock_guard lock(m_mutex);
    return m_connected;
}

void TBDEDatabase::Open()
{
    // Called only for its check. It throws when the folder cannot be used, and the database then
    // is not marked as connected. No table is opened here.
    NativeDirectory();
    std::lock_guard lock(m_mutex);
    m_connected = true;
}

void TBDEDatabase::Close()
{
    // Runs before the lock is taken, because CloseDataSets locks m_mutex itself. The datasets are
    // closed but stay attached, so they can be opened again later.
    CloseDataSets();
    std::lock_guard lock(m_mutex);
    m_connected = false;
}

bool TBDEDatabase::Registered() const
{
    std::lock_guard lock(m_mutex);
    return m_registered;
}

void TBDEDatabase::SetRegistered(bool registered)
{
    std::lock_guard lock(m_mutex);
    m_registered = registered;
}

QString TBDEDatabase::NativeDirectory() const
{
    QString error;
    const QString native = NativePath(withDelimiter(m_path), &error);
    // An empty native path is the sign of failure; the error text then goes into the message.
    // Callers therefore get a usable folder or an exception, never an empty string.
    if (native.isEmpty())
        throw EDatabaseError(
            QStringLiteral("The folder %1 of database %2 cannot be used: %3").arg(m_path, m_name, error),
            dbase::DbCatFile, dbase::DbFileIo);
    return native;
}

// Joins folder and name with exactly one slash and adds no extension: the folder /data/shop and
// CUSTOMER give /data/shop/CUSTOMER.
QString TBDEDatabase::TablePath(const QString& tableName) const
{
    QString dir = NativeDirectory();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + tableName;
}

// An empty table name closes every attached dataset except keep. With a name only tables are
// considered, so queries stay open; both names go through tableNameOf first and are compared
// without regard to case.
void TBDEDatabase::CloseDataSets(const QString& tableName, const TBDEDataSet* keep)
{
    std::vector<TBDEDataSet*> list;
    {
        // The list is copied so that the lock is not held while the datasets close. Closing runs
        // dataset code, which must be free to come back to this database.
        std::lock_guard lock(m_mutex);
        list = m_dataSets;
    }
    for (TBDEDataSet* ds : list) {
        if (ds == keep)
            continue;
        if (!tableName.isEmpty()) {
            const TTable* t = dynamic_cast<const TTable*>(ds);
            if (!t
                || dbase::tableNameOf(t->TableName()).compare(dbase::tableNameOf(tableName), Qt::CaseInsensitive) != 0)
                continue;
        }
        ds->Close();
    }
}

// Stores a plain pointer without owning the dataset. Each Attach needs its Detach before the
// dataset dies; SetDatabase and the destructor of TBDEDataSet see to that.
void TBDEDatabase::Attach(TBDEDataSet* dataSet)
{
    std::lock_guard lock(m_mutex);
    m_dataSets.push_back(dataSet);
}

void TBDEDatabase::Detach(TBDEDataSet* dataSet)
{
    std::lock_guard lock(m_mutex);
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), dataSet), m_dataSets.end());
}

// ---------------------------------------------------------------------------------------------------------------
// TBDEDataSet

TBDEDataSet::~TBDEDataSet()
{
    // Takes the dataset off the database's list, so that a later CloseDataSets does not call into
    // a destroyed object. The database itself may end here if this was its last owner.
    if (m_database)
        m_database->Detach(this);
}

// Binding to the same database again does nothing and leaves an open cursor open. A change closes
// the dataset first, because its cursor reads from the old database's folder, and then moves the
// entry from one list to the other.
void TBDEDataSet::SetDatabase(std::shared_ptr<TBDEDatabase> database)
{
    if (database == m_database)
        return;
    Close();
    if (m_database)
        m_database->Detach(this);
    m_database = std::move(database);
    if (m_database)
        m_database->Attach(this);
}

QString TBDEDataSet::DatabaseName() const
{
    return m_database ? m_database->DatabaseName() : QString();
}

void TBDEDataSet::CheckTableType(TTableType type, const QString& tableName) const
{
    const QString why = unsupportedReason(type, tableName);
    if (!why.isEmpty())
        throw EDatabaseError(why, dbase::DbCatFile, DbFileNotSupported);
}

// Rebuilds the definitions in the order of the cursor's fields, so that one index serves both
// lists; FieldValue and FieldFloat depend on this. Without a cursor the list ends up empty.
// Definitions set earlier for CreateTable are replaced.
void TBDEDataSet::LoadFieldDefs()
{
    m_fieldDefs.clear();
    const dbase::DbfDataSet* c = Cursor();
    for (int i = 0; c && i < c->fieldCount(); ++i)
        m_fieldDefs.append(fromEngineField(c->field(i)));
}

// Does not return. Code after a call to Fail can therefore rely on the engine operation having
// succeeded.
void TBDEDataSet::Fail(const dbase::DbError& error) const
{
    throw EDatabaseError(toRec(error));
}

dbase::DbfDataSet* TBDEDataSet::ActiveCursor() const
{
    CheckActive();
    return Cursor();
}

// A closed dataset counts as empty here instead of raising an error, unlike the navigation
// methods, which go through ActiveCursor.
qint64 TBDEDataSet::RecordCount() const
{
    const dbase::DbfDataSet* c = Cursor();
    return c && c->isOpen() ? c->recordCount() : 0;
}

quint64 TBDEDataSet::MemoReadCount() const
{
    const dbase::DbfDataSet* cursor = Cursor();
    return cursor && cursor->isOpen() ? cursor->memoReadCount() : 0;
}

// Turns the zero-based cursor position into a number that starts at 1: position 0 gives 1,
// position 4 gives 5. The result 0 means that there is no current record or that the dataset is
// closed.
qint64 TBDEDataSet::RecNo() const
{
    const dbase::DbfDataSet* c = Cursor();
    return c && c->isOpen() && c->position() >= 0 ? c->position() + 1 : 0;
}

void TBDEDataSet::First()
{
    dbase::DbfDataSet* c = ActiveCursor();
    // A pending edit or insert is posted before the cursor moves, here and in Last, Next and
    // Prior. If posting fails, the exception leaves the cursor on the record, so the entered
    // values are not left behind unnoticed.
    if (State() == dsEdit || State() == dsInsert)
        Post();
    c->first();
}

void TBDEDataSet::Last()
{
    dbase::DbfDataSet* c = ActiveCursor();
    if (State() == dsEdit || State() == dsInsert)
        Post();
    c->last();
}

void TBDEDataSet::Next()
{
    dbase::DbfDataSet* c = ActiveCursor();
    if (State() == dsEdit || State() == dsInsert)
        Post();
    c->next();
}

void TBDEDataSet::Prior()
{
    dbase::DbfDataSet* c = ActiveCursor();
    if (State() == dsEdit || State() == dsInsert)
        Post();
    c->prior();
}

// A closed dataset is at its end, so a loop that runs until Eof stops at once. Bof answers in the
// same way.
bool TBDEDataSet::Eof() const
{
    const dbase::DbfDataSet* c = Cursor();
    return !c || !c->isOpen() || c->eof();
}

bool TBDEDataSet::Bof() const
{
    const dbase::DbfDataSet* c = Cursor();
    return !c || !c->isOpen() || c->bof();
}

bool TBDEDataSet::IsFieldNull(int index) const
{
    CheckIndex(index);
    dbase::DbfDataSet* c = ActiveCursor();
    // An empty dataset in browse state has no current record to ask, so its fields count as null.
    // During an insert into an empty table the count may still be 0, but there is a new record
    // whose values must be read; that is why the state is tested too.
    if (RecordCount() == 0 && State() == dsBrowse)
        return true;
    return c->isNull(index);
}

// Gives an invalid QVariant for null, otherwise a value whose type follows the engine field.
// Numeric fields give a qlonglong when LoadFieldDefs made them ftInteger, and a double otherwise.
QVariant TBDEDataSet::FieldValue(int index) const
{
    if (IsFieldNull(index))
        return QVariant();
    dbase::DbfDataSet* c = Cursor();
    // Clears an older error, so that the one passed to Fail below belongs to this read.
    c->clearError();
    bool ok = false;
    QVariant v;
    switch (c->field(index).type) {
    case dbase::FieldType::Character:
    case dbase::FieldType::Memo:
        v = c->text(index, &ok);
        break;
    case dbase::FieldType::Numeric:
    case dbase::FieldType::Float:
        if (m_fieldDefs.value(index).DataType == ftInteger) {
            const qint64 i = c->integer(index, &ok);
            v = qlonglong(i);
        } else {
            v = c->number(index, &ok);
        }
        break;
    case dbase::FieldType::Logical:
        v = c->boolean(index, &ok);
        break;
    case dbase::FieldType::Date:
        v = c->date(index, &ok);
        break;
    }
    if (!ok)
        Fail(c->error());
    return v;
}

// A shortcut for floating-point fields that avoids a QVariant. It has three outcomes: no value
// when the field is not of that kind and FieldValue must be used, NaN when the field is null, and
// otherwise the number. NaN compares unequal to everything, so a caller has to test for it
// explicitly.
std::optional<double> TBDEDataSet::FieldFloat(int index) const
{
    CheckIndex(index);
    dbase::DbfDataSet* c = ActiveCursor();
    const dbase::FieldType type = c->field(index).type;
    // Integer fields keep FieldValue's check that the stored number is whole.
    if ((type != dbase::FieldType::Numeric && type != dbase::FieldType::Float)
        || m_fieldDefs.at(index).DataType == ftInteger)
        return std::nullopt;
    // The same null rule as in IsFieldNull, written out because index and cursor have already been
    // checked above.
    if ((RecordCount() == 0 && State() == dsBrowse) || c->isNull(index))
        return std::numeric_limits<double>::quiet_NaN();
    c->clearError();
    bool ok = false;
    const double value = c->number(index, &ok);
    if (!ok)
        Fail(c->error());
    return value;
}

QString TBDEDataSet::FieldText(int index) const
{
    if (IsFieldNull(index))
        return QString();
    dbase::DbfDataSet* c = Cursor();
    c->clearError();
    bool ok = false;
    const QString text = c->text(index, &ok);
    if (!ok)
        Fail(c->error());
    return text;
}

// ---------------------------------------------------------------------------------------------------------------
// TTable

TTable::TTable() = default;

TTable::~TTable()
{
    m_cursor.reset();
}

dbase::DbfTable* TTable::Table() const
{
    CheckActive();
    return m_cursor.get();
}

QString TTable::NativeTablePath() const
{
    if (!m_database)
        throw EDatabaseError(QStringLiteral("The table %1 is bound to no database").arg(m_tableName));
    // A dataset keeps its database object alive through shared ownership even after the adapter is
    // gone. The flag is what tells a live registration from such a leftover, so every path to a
    // table file passes this test.
    if (!m_database->Registered())
        throw EDatabaseError(QStringLiteral("The database %1 is no longer registered").arg(m_database->Name()),
            dbase::DbCatFile, dbase::DbFileMissing);
    return m_database->TablePath(m_tableName);
}

bool TTable::Exists() const
{
    return dbase::tableExists(NativeTablePath());
}

// Type and definitions are checked before Close, so a table without definitions fails while an
// open cursor is still untouched. The fields are converted as a whole first, because levelFor
// needs all of them to choose the file level.
void TTable::CreateTable()
{
    CheckTableType(m_tableType, m_tableName);
    if (m_fieldDefs.isEmpty())
        throw EDatabaseError(QStringLiteral("Field definitions missing for table %1").arg(m_tableName),
            dbase::DbCatData, dbase::DbDataDefinition);
    QList<dbase::FieldDef> fields;
    for (const TFieldDef& d : m_fieldDefs)
        fields.append(toEngineField(d));
    Close();
    dbase::DbError error;
    if (!dbase::createTable(NativeTablePath(), fields, levelFor(fields), &error, true))
        Fail(error);
}

void TTable::DeleteTable()
{
    Close();
    dbase::DbError error;
    if (!dbase::deleteTable(NativeTablePath(), &error))
        Fail(error);
}

qint64 TTable::PhysicalRecordIndex() const
{
    const dbase::DbfTable* cursor = Table();
    return cursor && cursor->isOpen() ? cursor->recordIndex() : -1;
}

// An engine failure gives false and sets the last error, where the editing methods throw through
// Fail. Table still checks first that the dataset is active.
bool TTable::RecallRecord(qint64 physicalIndex)
{
    dbase::DbfTable* cursor = Table();
    if (!cursor || !cursor->isOpen())
        return false;
    if (cursor->recallRecord(physicalIndex))
        return true;
    SetLastError(toRec(cursor->error()));
    return false;
}

void TTable::Open()
{
    if (Active())
        return;
    CheckTableType(m_tableType, m_tableName);
    const QString path = NativeTablePath();
    if (Name().isEmpty())
        SetName(m_tableName);
    // The cursor stays local until opening and starting the transaction have both succeeded. A
    // failure on the way destroys it and leaves the table inactive, not half open.
    auto cursor = std::make_unique<dbase::DbfTable>();
    // Read-only wins over exclusive: a table with both flags set is opened read-only.
    const dbase::OpenMode mode = ReadOnly() ? dbase::OpenMode::ReadOnly
        : m_exclusive                       ? dbase::OpenMode::Exclusive
                                            : dbase::OpenMode::ReadWrite;
    // A filter object takes precedence over filter text. When filtering is off, neither is used
    // and the engine gets an empty text. FilterChanged makes the same choice and must stay in step
    // with this one.
    const bool opened = Filtered() && FilterObject() ? cursor->open(path, mode, *FilterObject())
                                                     : cursor->open(path, mode, Filtered() ? Filter() : QString());
    if (!opened)
        Fail(cursor->error());
    // Cached updates may have been switched on while the table was closed, so the transaction
    // starts here. A read-only table has nothing to cache and starts none.
    if (m_cachedUpdates && !ReadOnly() && !cursor->startTransaction())
        Fail(cursor->error());
    m_cursor = std::move(cursor);
    LoadFieldDefs();
}

void TTable::Close()
{
    if (m_cursor)
        m_cursor->close();
    m_cursor.reset();
}

TDataSetState TTable::State() const
{
    if (!m_cursor || !m_cursor->isOpen())
        return dsInactive;
    switch (m_cursor->state()) {
    case dbase::DbfTable::State::Edit:
        return dsEdit;
    case dbase::DbfTable::State::Insert:
        return dsInsert;
    case dbase::DbfTable::State::Browse:
        return dsBrowse;
    default:
        return dsInactive;
    }
}

void TTable::Edit()
{
    dbase::DbfTable* t = Table();
    if (State() == dsEdit || State() == dsInsert)
        return;
    // Editing an empty table starts a new record.
    if (t->recordCount() == 0) {
        // Append moves the table to insert state, so a caller of Edit can meet dsInsert afterwards
        // and must accept both states.
        Append();
        return;
    }
    if (!t->edit())
        Fail(t->error());
}

void TTable::Append()
{
    dbase::DbfTable* t = Table();
    if (!t->append())
        Fail(t->error());
}

void TTable::Post()
{
    dbase::DbfTable* t = Table();
    if (!t->post())
        Fail(t->error());
}

// Unlike the other editing methods this one does nothing on a closed table, so it can be called
// during cleanup without a check.
void TTable::Cancel()
{
    if (m_cursor)
        m_cursor->cancel();
}

void TTable::Delete()
{
    dbase::DbfTable* t = Table();
    if (!t->deleteRecord())
        Fail(t->error());
}

// The type of the QVariant, not that of the field, picks the engine setter; an invalid or null
// value clears the field. Numbers pass through double, which holds whole numbers exactly up to
// 9007199254740992. Types not listed, such as a date with time, are written as the text ValueText
// makes of them.
void TTable::SetFieldValue(int index, const QVariant& value)
{
    CheckIndex(index);
    dbase::DbfTable* t = Table();
    if (State() != dsEdit && State() != dsInsert)
        throw EDatabaseError(
            QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name()), dbase::DbCatData, dbase::DbDataState);
    bool ok = false;
    if (!value.isValid() || value.isNull()) {
        ok = t->setNull(index);
    } else {
        switch (value.typeId()) {
        case QMetaType::QString:
            ok = t->setText(index, value.toString());
            break;
        case QMetaType::Bool:
            ok = t->setBoolean(index, value.toBool());
            break;
        case QMetaType::QDate:
            ok = t->setDate(index, value.toDate());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            ok = t->setNumber(index, value.toDouble());
            break;
        default:
            ok = t->setText(index, ValueText(value));
        }
    }
    if (!ok)
        Fail(t->error());
}

// On an open table, switching on starts a transaction and switching off rolls it back, which drops
// the pending changes. On a closed table only the flag changes and Open acts on it. If the
// transaction cannot start, the exception leaves the flag as it was.
void TTable::SetCachedUpdates(bool on)
{
    if (on == m_cachedUpdates)
        return;
    if (m_cursor && m_cursor->isOpen()) {
        if (on && !m_cursor->startTransaction())
            Fail(m_cursor->error());
        if (!on)
            m_cursor->rollback();
    }
    m_cachedUpdates = on;
}

// Posts the current record first, so that it becomes part of the commit. The flag is cleared
// directly because SetCachedUpdates(false) stands for a rollback. When the commit fails, the
// exception comes before that and the flag stays set.
void TTable::ApplyUpdates()
{
    dbase::DbfTable* t = Table();
    if (State() == dsEdit || State() == dsInsert)
        Post();
    if (t->inTransaction() && !t->commit())
        Fail(t->error());
    m_cachedUpdates = false;
}

void TTable::FilterChanged()
{
    dbase::DbfTable* t = Table();
    const bool set = Filtered() && FilterObject() ? t->setFilter(*FilterObject())
                                                  : t->setFilterText(Filtered() ? Filter() : QString());
    if (!set) {
        // The error is copied because resetting the cursor destroys the object that holds it. The
        // table is then inactive, so no records are shown under a filter that was not applied.
        const dbase::DbError e = t->error();
        m_cursor.reset();
        Fail(e);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TQuery

TQuery::TQuery() = default;
TQuery::~TQuery() = default;

// Drops the parsed statement along with the old text; otherwise Open would find the query prepared
// and run the previous statement.
void TQuery::SetSQL(const QString& sql)
{
    Close();
    UnPrepare();
    m_sql = sql;
}

// Takes a statement that needs no parsing. The text is cleared because an empty text together with
// a statement is how FillDataSet recognises a structured query, and the prepared mark keeps Open
// from parsing that empty text.
void TQuery::SetSelect(const dbase::Select& select)
{
    Close();
    m_sql.clear();
    m_select = select;
    m_prepared = true;
}

// The stored statement is replaced only after parsing succeeded; on failure Fail throws and the
// query stays as it was.
void TQuery::Prepare()
{
    dbase::DbError error;
    std::optional<dbase::Select> select = dbase::parseSelect(m_sql, &error);
    if (!select)
        Fail(error);
    m_select = std::move(select);
    m_prepared = true;
}

void TQuery::UnPrepare()
{
    m_prepared = false;
    m_select.reset();
}

void TQuery::Open()
{
    if (Active())
        return;
    if (!m_database)
        throw EDatabaseError(QStringLiteral("The query is bound to no database"));
    if (!m_database->Registered())
        throw EDatabaseError(QStringLiteral("The database %1 is no longer registered").arg(m_database->Name()),
            dbase::DbCatFile, dbase::DbFileMissing);
    if (!m_prepared)
        Prepare();
    // The type of the database decides whether the table named in the statement can be read. In a
    // ttDefault database CUSTOMER.DBF passes, while plain CUSTOMER is refused as a Paradox table.
    CheckTableType(m_database->TableType(), m_select->table());
    // A failed run is recognised by a result that is not open; the error is read from that result,
    // which is why it is kept in a local variable until the check is done.
    std::unique_ptr<dbase::DbfResult> result = dbase::runQuery(m_database->NativeDirectory(), *m_select);
    if (!result->isOpen())
        Fail(result->error());
    m_result = std::move(result);
    LoadFieldDefs();
}

// Drops only the result. The parsed statement stays, so the next Open runs it again without
// parsing; UnPrepare is what discards it.
void TQuery::Close()
{
    m_result.reset();
}

TDataSetState TQuery::State() const
{
    return m_result && m_result->isOpen() ? dsBrowse : dsInactive;
}

void TQuery::ReadOnlyError() const
{
    throw EDatabaseError(
        QStringLiteral("Cannot modify a read-only dataset (query result)"), dbase::DbCatData, dbase::DbDataReadOnly);
}

void TQuery::Edit()
{
    ReadOnlyError();
}

void TQuery::Append()
{
    ReadOnlyError();
}

// A query result has no pending changes, so posting an active one succeeds without effect while
// the other modifying methods throw. This lets CommitTransaction treat a query like any other
// dataset.
void TQuery::Post()
{
    CheckActive();
}

void TQuery::Delete()
{
    ReadOnlyError();
}

void TQuery::SetFieldValue(int, const QVariant&)
{
    ReadOnlyError();
}

// ---------------------------------------------------------------------------------------------------------------
// TBDEAdapter

TBDEAdapter::TBDEAdapter()
    : m_sessions {DefaultSessionName}
{ }

TBDEAdapter::~TBDEAdapter()
{
    // The list is taken over under the lock and worked through outside it. Datasets may outlive
    // the adapter and keep their database objects; clearing the registered flag makes later
    // attempts to open them fail with a clear message.
    std::vector<std::shared_ptr<TBDEDatabase>> databases;
    {
        std::lock_guard lock(m_mutex);
        databases.swap(m_databases);
    }
    for (const std::shared_ptr<TBDEDatabase>& db : databases) {
        db->Close();
        db->SetRegistered(false);
    }
}

// The type pointer may be null when only the answer matters, as in SupportsDatabaseType. It is
// left untouched when the name is unknown.
bool TBDEAdapter::TableTypeOfName(const QString& typeName, TTableType* type)
{
    for (const TBDETypeMapEntry& e : TBDETypeMap)
        if (typeName == QLatin1String(e.Name)) {
            if (type)
                *type = e.Type;
            return true;
        }
    return false;
}

QString TBDEAdapter::ExtensionOf(TTableType type)
{
    for (const TBDETypeMapEntry& e : TBDETypeMap)
        if (e.Type == type)
            return QString::fromLatin1(e.Extension);
    return QString();
}

bool TBDEAdapter::SupportsDatabaseType(const QString& typeName) const
{
    return TableTypeOfName(typeName, nullptr);
}

bool TBDEAdapter::HandlesDataSet(const TDataSet* dataset) const
{
    return dynamic_cast<const TBDEDataSet*>(dataset) != nullptr;
}

// Searches from the newest entry back and returns a shared pointer, so the database stays alive
// after the lock is released. The result is null for an unknown name, and callers have to test for
// that.
std::shared_ptr<TBDEDatabase> TBDEAdapter::FindDatabase(const QString& dbName, const QString& sessionName) const
{
    const QString engineName = dbName + sessionName;
    std::lock_guard lock(m_mutex);
    for (auto it = m_databases.rbegin(); it != m_databases.rend(); ++it)
        if ((*it)->DatabaseName() == engineName)
            return *it;
    return nullptr;
}

// An empty name or unknown type is refused silently; a missing folder, a missing driver or a
// driver other than STANDARD is reported as well. Only after these checks is the name registered
// for each session.
bool TBDEAdapter::FillDatabaseLists(
    const QString& name, const QString& typeName, const QString& path, const QString& driver)
{
    if (name.isEmpty())
        return false;
    TTableType type = ttDefault;
    if (!TableTypeOfName(typeName, &type))
        return false;
    const QString method = QStringLiteral("TBDEAdapter.FillDatabaseLists");
    if (path.isEmpty() || driver.isEmpty()) {
        ReportHandledError(kBdeSender, QStringLiteral("Database configuration error!"),
            QStringLiteral("EHandledException"),
            QStringLiteral("The database %1 (%2) has no %3. A database of the database engine needs a folder (PATH) "
                           "and the driver STANDARD (DRIVER). Please check the database repository!")
                .arg(name, typeName, path.isEmpty() ? QStringLiteral("PATH") : QStringLiteral("DRIVER")),
            method, true);
        return false;
    }
    if (driver.compare(QLatin1String("STANDARD"), Qt::CaseInsensitive) != 0) {
        ReportHandledError(kBdeSender, QStringLiteral("Database configuration error!"),
            QStringLiteral("EHandledException"),
            QStringLiteral("The database %1 names the driver %2, which is not supported; its tables are read with "
                           "the driver STANDARD. Please check the database repository!")
                .arg(name, driver),
            method, true);
        return false;
    }
    const QString why = unsupportedReason(type, QStringLiteral("*"));
    // The asterisk stands in for a table name because none is known yet. ttDefault is left out,
    // since there the extension of each single table decides. The other unsupported types are
    // reported but still registered; opening one of their tables then fails in CheckTableType.
    if (type != ttDefault && !why.isEmpty())
        ReportHandledError(kBdeSender, QStringLiteral("Table type not supported!"), QStringLiteral("EHandledException"),
            QStringLiteral("The database %1 is of type %2: %3.")
                .arg(name, typeName,
                    type == ttParadox ? QStringLiteral("Paradox tables are not supported")
                                      : QStringLiteral("text tables of the database engine are not supported")),
            method, false);
    // Sessions that already have the name are skipped, which makes a repeated registration a
    // success without effect. If the folder fails for one session, the method stops, and entries
    // added for earlier sessions stay.
    for (const QString& session : m_sessions) {
        if (FindDatabase(name, session))
            continue;
        auto db = std::make_shared<TBDEDatabase>(name, session, type, path, driver);
        try {
            db->Open();
        } catch (const EDatabaseError& e) {
            ReportHandledError(kBdeSender, QStringLiteral("Database configuration error!"),
                QStringLiteral("EHandledException"), e.Message(), method, true);
            return false;
        }
        // The lock is taken only for the insertion, because FindDatabase above takes the same lock
        // itself. A database gets into the list only after its Open succeeded.
        std::lock_guard lock(m_mutex);
        m_databases.push_back(db);
    }
    return true;
}

void TBDEAdapter::OpenDatabase(const QString& dbName, const QString& sessionName)
{
    if (std::shared_ptr<TBDEDatabase> db = FindDatabase(dbName, sessionName))
        db->Open();
}

void TBDEAdapter::CloseDatabase(const QString& dbName, const QString& sessionName)
{
    if (std::shared_ptr<TBDEDatabase> db = FindDatabase(dbName, sessionName))
        db->Close();
}

// Does not pass on an EDatabaseError from opening: the table then stays inactive with the reason
// in its last error, which a success clears. An unknown database returns before anything is
// changed, so the table keeps its state and its old last error.
void TBDEAdapter::OpenTable(const QString& dbName, const QString& sessionName, TTable* table, const QString& tableName)
{
    std::shared_ptr<TBDEDatabase> db = FindDatabase(dbName, sessionName);
    if (!db)
        return;
    table->Close();
    table->SetDatabase(db);
    table->SetTableName(tableName);
    table->SetTableType(db->TableType());
    try {
        table->Open();
        table->SetLastError(DBErrorRec());
    } catch (const EDatabaseError& e) {
        table->SetLastError(e.Error());
    }
}

std::unique_ptr<TDataSet> TBDEAdapter::CreateDataSet(
    const QString& tableName, const QString& dbName, quint8 mode, const QString& sessionName, bool readOnly)
{
    return CreateFilteredDataSet(tableName, dbName, mode, QString(), sessionName, readOnly);
}

// Returns a table object in every case, even for an unknown database, so callers must ask whether
// it is active instead of testing for null. Only omOpen opens it; the other modes return it
// closed, with a failure in its last error.
std::unique_ptr<TDataSet> TBDEAdapter::CreateFilteredDataSet(const QString& tableName, const QString& dbName,
    quint8 mode, const QString& filter, const QString& sessionName, bool readOnly)
{
    auto table = std::make_unique<TTable>();
    table->SetName(tableName);
    table->SetReadOnly(readOnly);
    // The filter is set before the table is opened because Open hands it to the engine. An empty
    // filter leaves filtering off.
    if (!filter.isEmpty()) {
        table->SetFilter(filter);
        table->SetFiltered(true);
    }
    std::shared_ptr<TBDEDatabase> db = FindDatabase(dbName, sessionName);
    if (mode == omOpen) {
        if (db)
            OpenTable(dbName, db->SessionName(), table.get(), tableName);
        return table;
    }
    if (!db)
        return table;
    table->SetDatabase(db);
    table->SetTableName(tableName);
    table->SetTableType(db->TableType());
    try {
        if (mode == omCreateMissing || mode == omRecreate) {
            const bool exists = table->Exists();
            // Recreating needs definitions; without them the table stays as it is rather than being lost.
            if (mode == omRecreate && exists && !table->FieldDefs().isEmpty())
                table->CreateTable();
            else if (!exists)
                table->CreateTable();
            else if (mode == omRecreate)
                table->SetLastError(DBErrorRec {
                    QStringLiteral("Field definitions missing for table %1; it was not recreated").arg(tableName),
                    dbase::DbCatData, dbase::DbDataDefinition});
        }
    } catch (const EDatabaseError& e) {
        table->SetLastError(e.Error());
    }
    return table;
}

void TBDEAdapter::CloseDataSet(std::unique_ptr<TDataSet>& dataset)
{
    if (TQuery* q = dynamic_cast<TQuery*>(dataset.get())) {
        q->Close();
        q->UnPrepare();
        dataset.reset();
        return;
    }
    TAdapter::CloseDataSet(dataset);
}

bool TBDEAdapter::RunQuery(TQuery* query, const QString& sql, DBErrorRec& error)
{
    query->Close();
    query->SetSQL(sql);
    return OpenQuery(query, error);
}

bool TBDEAdapter::RunSelect(TQuery* query, const dbase::Select& select, DBErrorRec& error)
{
    query->SetSelect(select);
    return OpenQuery(query, error);
}

// Common end of RunQuery and RunSelect. A failure goes both to the caller's record and to the last
// error of the query, so it can still be found where the caller ignores the record, as FillDataSet
// does. Success clears the caller's record.
bool TBDEAdapter::OpenQuery(TQuery* query, DBErrorRec& error)
{
    try {
        // A structured query has no text and is already prepared, so it skips the parser.
        if (!query->SQL().isEmpty() && !query->Prepared())
            query->Prepare();
        query->Open();
        error = DBErrorRec();
        return true;
    } catch (const EDatabaseError& e) {
        error = e.Error();
        query->SetLastError(e.Error());
        return false;
    }
}

void TBDEAdapter::FillDataSet(TDataSet* dataset)
{
    if (TTable* t = asTable(dataset)) {
        // Reopens by name, so the database is looked up again. If it is no longer registered,
        // OpenTable returns early and the table stays as it was.
        if (t->Database())
            OpenTable(t->Database()->Name(), t->Database()->SessionName(), t, t->TableName());
        return;
    }
    if (TQuery* q = dynamic_cast<TQuery*>(dataset)) {
        DBErrorRec ignored;
        if (q->SQL().isEmpty() && q->Statement()) {
            // A copy, because RunSelect assigns the query's own statement anew, and the argument
            // should not refer to the object being changed.
            const dbase::Select select = *q->Statement();
            RunSelect(q, select, ignored);
        } else {
            RunQuery(q, q->SQL(), ignored);
        }
    }
}

bool TBDEAdapter::CreateTable(TDataSet* dataset)
{
    TTable* t = asTable(dataset);
    if (!t)
        return false;
    try {
        t->Close();
        t->CreateTable();
        return true;
    } catch (const EDatabaseError& e) {
        t->SetLastError(e.Error());
        return false;
    }
}

// Copies the structure, not the records. The new table lies in the same database as the source and
// is returned closed. Without force an existing table of that name is left alone and the returned
// object simply refers to it. Null means a dataset of another kind, an empty name or an error,
// which is reported.
std::unique_ptr<TDataSet> TBDEAdapter::CreateTableFromDataSet(TDataSet* dataset, const QString& tableName, bool force)
{
    TBDEDataSet* source = dynamic_cast<TBDEDataSet*>(dataset);
    if (!source || tableName.isEmpty())
        return nullptr;
    auto table = std::make_unique<TTable>();
    table->SetName(tableName);
    table->SetDatabase(source->Database());
    table->SetTableName(tableName);
    const TTable* sourceTable = asTable(source);
    // A query has no table type of its own, so the type of its database is used, and dBASE if it
    // has no database.
    table->SetTableType(sourceTable ? sourceTable->TableType()
            : source->Database()    ? source->Database()->TableType()
                                    : ttDBase);
    try {
        // Opening the source loads the definitions copied below; a source that is already open
        // keeps its cursor but is moved to its first record.
        source->Open();
        source->First();
        table->FieldDefs() = source->FieldDefs();
        if (force || !table->Exists())
            table->CreateTable();
    } catch (const EDatabaseError& e) {
        ReportHandledError(kBdeSender, e.Message(), QStringLiteral("EDatabaseError"),
            QStringLiteral("The table %1 could not be created.").arg(tableName),
            QStringLiteral("TBDEAdapter.CreateTableFromDataSet"), false);
        return nullptr;
    }
    return table;
}

bool TBDEAdapter::DeleteTable(TDataSet* dataset)
{
    TTable* t = asTable(dataset);
    if (!t)
        return false;
    try {
        // A table that does not exist counts as deleted, so the call can be repeated.
        if (!t->Exists())
            return true;
        t->DeleteTable();
        return true;
    } catch (const EDatabaseError& e) {
        t->SetLastError(e.Error());
        return false;
    }
}

bool TBDEAdapter::DeleteCurRec(TDataSet* dataset, bool pack)
{
    const bool deleted = TAdapter::DeleteCurRec(dataset, pack);
    if (pack && asTable(dataset)) {
        try {
            PackTable(dataset);
        } catch (const EDatabaseError&) {
            // The record is deleted either way; a later pack removes it.
        }
    }
    // Tells only whether the record was deleted; a failed pack does not change the answer.
    return deleted;
}

bool TBDEAdapter::ExistsTable(const QString& tableName, const QString& dbName, const QString& sessionName)
{
    std::shared_ptr<TBDEDatabase> db = FindDatabase(dbName, sessionName);
    if (!db)
        return false;
    // The file name is built from the type of the database, so CUSTOMER in a ttDBase database is
    // looked up as CUSTOMER.DBF. The caller passes the name without extension. TTable::Exists goes
    // through the engine's own check instead.
    const QString file = withDelimiter(db->Path()) + tableName + QLatin1Char('.') + ExtensionOf(db->TableType());
    const QString native = NativePath(file);
    return !native.isEmpty() && QFileInfo(native).isFile();
}

QString TBDEAdapter::GetDBName(const TDataSet* dataset)
{
    const TBDEDataSet* ds = dynamic_cast<const TBDEDataSet*>(dataset);
    return ds ? ds->DatabaseName() : QString();
}

QString TBDEAdapter::GetDirectory(TDataSet* dataset)
{
    const TBDEDataSet* ds = dynamic_cast<const TBDEDataSet*>(dataset);
    // This is the path as it was registered, not the native form that NativeDirectory gives.
    return ds && ds->Database() ? ds->Database()->Path() : QString();
}

qint32 TBDEAdapter::GetFieldSize(TDataSet* dataset, const QString& fieldName)
{
    const TBDEDataSet* ds = dynamic_cast<const TBDEDataSet*>(dataset);
    if (!ds)
        return 0;
    const int i = IndexOfFieldDef(ds->FieldDefs(), fieldName);
    return i < 0 ? 0 : ds->FieldDefs()[i].Size;
}

QString TBDEAdapter::GetFileExtension(TDataSet* dataset)
{
    const TTable* t = asTable(dataset);
    return t ? ExtensionOf(t->TableType()) : QString();
}

QString TBDEAdapter::GetTableName(TDataSet* dataset)
{
    const TTable* t = asTable(dataset);
    return t ? t->TableName() : QString();
}

// Looks only in the default session. An empty extension means the one that belongs to the type of
// the database. An unknown database, an unusable path and a missing file all give 0, the same as
// an empty file.
qint32 TBDEAdapter::FileSizeOf(const QString& dbName, const QString& tableName, const QString& extension) const
{
    std::shared_ptr<TBDEDatabase> db = FindDatabase(dbName, DefaultSessionName);
    if (!db)
        return 0;
    const QString ext = extension.isEmpty() ? ExtensionOf(db->TableType()) : extension;
    const QString native = NativePath(withDelimiter(db->Path()) + tableName + QLatin1Char('.') + ext);
    if (native.isEmpty())
        return 0;
    const QFileInfo info(native);
    return info.isFile() ? ClampFileSize(info.size()) : 0;
}

qint32 TBDEAdapter::BlobFileSize(const QString& dbName, const QString& tableName)
{
    return FileSizeOf(dbName, tableName, QStringLiteral("dbt"));
}

qint32 TBDEAdapter::GetFileSize(const QString& dbName, const QString& tableName)
{
    return FileSizeOf(dbName, tableName, QString());
}

// The copy goes into the same database as the source. An unsupported type or a missing database
// gives false without touching the last error; failures of the engine and of the path are stored
// there.
bool TBDEAdapter::CopyTable(TDataSet* dataset, const QString& newTableName)
{
    TTable* t = asTable(dataset);
    if (!t || newTableName.isEmpty())
        return false;
    try {
        if (!unsupportedReason(t->TableType(), t->TableName()).isEmpty() || !t->Database())
            return false;
        dbase::DbError error;
        if (!dbase::copyTable(t->NativeTablePath(), t->Database()->TablePath(newTableName), &error)) {
            t->SetLastError(toRec(error));
            return false;
        }
        return true;
    } catch (const EDatabaseError& e) {
        t->SetLastError(e.Error());
        return false;
    }
}

void TBDEAdapter::StartTransaction(TDataSet* dataset)
{
    if (TTable* t = asTable(dataset))
        t->SetCachedUpdates(true);
}

// For a table this posts and commits; errors are not caught here, so the caller receives the
// EDatabaseError. A query goes to the base class.
void TBDEAdapter::CommitTransaction(TDataSet* dataset)
{
    if (TTable* t = asTable(dataset)) {
        t->ApplyUpdates();
        return;
    }
    TAdapter::CommitTransaction(dataset);
}

void TBDEAdapter::PackTable(TDataSet* dataset)
{
    TTable* t = asTable(dataset);
    if (!t)
        return;
    // FoxPro tables can be read, so unsupportedReason would let them through; packing refuses them
    // separately here.
    if (t->TableType() == ttFoxPro || t->TableType() == ttASCII)
        throw EDatabaseError(QStringLiteral("Table must be either of Paradox or dBASE type to pack"));
    const QString why = unsupportedReason(t->TableType(), t->TableName());
    if (!why.isEmpty())
        throw EDatabaseError(why, dbase::DbCatFile, DbFileNotSupported);
    // Taken before anything is closed, so that an unregistered database throws while all datasets
    // are still open.
    const QString path = t->NativeTablePath();
    const bool wasOpen = t->Active();
    // Every open of the table, ours included, would keep the engine from replacing it.
    if (t->Database())
        t->Database()->CloseDataSets(t->TableName(), t);
    t->Close();
    dbase::DbError error;
    const bool packed = dbase::packTable(path, &error);
    // The table is reopened even when packing failed, and the pack error is thrown only
    // afterwards. Reopening makes a new cursor, so the old position is gone. Other datasets on
    // this table that were closed above stay closed.
    if (wasOpen) {
        try {
            t->Open();
        } catch (const EDatabaseError&) {
            // The caller finds the table closed.
        }
    }
    if (!packed)
        throw EDatabaseError(toRec(error));
}

// Reports through the return value alone: an EDatabaseError is turned into a code as well, and 0
// means success. Open datasets on the table are closed first and not reopened.
quint16 TBDEAdapter::ClearMemoFields(const QString& tableName, const QString& dbName, const QString& sessionName)
{
    std::shared_ptr<TBDEDatabase> db = FindDatabase(dbName, sessionName);
    if (!db)
        return errorCode(DBErrorRec {QString(), dbase::DbCatFile, dbase::DbFileMissing});
    if (db->TableType() == ttParadox || db->TableType() == ttASCII)
        return errorCode(DBErrorRec {QString(), dbase::DbCatFile, DbFileNotSupported});
    try {
        db->CloseDataSets(tableName);
        dbase::DbError error;
        if (!dbase::clearMemoFields(db->TablePath(tableName), &error))
            return errorCode(toRec(error));
        return 0;
    } catch (const EDatabaseError& e) {
        return errorCode(e.Error());
    }
}

// Null means that the database is unknown. SetUpQuery and SetUpSelect then return null and leave
// the error record untouched, whereas a statement that fails gives a closed query with the record
// filled. Callers have to tell these two cases apart.
std::unique_ptr<TQuery> TBDEAdapter::NewQuery(const QString& dbName, const QString& sessionName) const
{
    std::shared_ptr<TBDEDatabase> db = FindDatabase(dbName, sessionName);
    if (!db)
        return nullptr;
    auto query = std::make_unique<TQuery>();
    query->SetName(QStringLiteral("Query"));
    query->SetDatabase(db);
    return query;
}

std::unique_ptr<TDataSet> TBDEAdapter::SetUpQuery(
    const QString& dbName, const QString& sql, bool requestLive, const QString& sessionName, DBErrorRec& error)
{
    std::unique_ptr<TQuery> query = NewQuery(dbName, sessionName);
    if (!query)
        return nullptr;
    query->SetRequestLive(requestLive);
    RunQuery(query.get(), sql, error);
    return query;
}

std::unique_ptr<TDataSet> TBDEAdapter::SetUpSelect(
    const QString& dbName, const dbase::Select& select, const QString& sessionName, DBErrorRec& error)
{
    std::unique_ptr<TQuery> query = NewQuery(dbName, sessionName);
    if (query)
        RunSelect(query.get(), select, error);
    return query;
}

// Runs new text on an existing query, which keeps its database and its name. False can mean that
// the dataset is no query, in which case the error record is not changed.
bool TBDEAdapter::SetUpQueryWithDataSet(TDataSet* dataset, const QString& sql, DBErrorRec& error, bool)
{
    TQuery* q = dynamic_cast<TQuery*>(dataset);
    if (!q)
        return false;
    q->Close();
    return RunQuery(q, sql, error);
}

} // namespace kivo
