/*
 * Serves table, document and select requests from memory in place of the program's data access
 * layer, which it replaces on construction and puts back on destruction. Tables are found by name
 * alone, and each request builds its own client dataset from the stored rows, so moving, filtering
 * or editing one result does not touch another.
 */
#include "tests/data/MemoryReaderDal.h"

#include "core/XMLDocument.h"

namespace kivo::test {

MemoryTable MemoryTable::Of(const QStringList& fields, const QList<QList<QVariant>>& rows)
{
    MemoryTable table;
    for (const QString& field : fields) {
        TFieldDef def;
        // "NR:N" gives a float field NR of size 16 and precision 4; "CH" gives a string field CH
        // of size 20.
        def.Name = field.section(QLatin1Char(':'), 0, 0);
        const bool number = field.endsWith(QLatin1String(":N"));
        def.DataType = number ? ftFloat : ftString;
        def.Size = number ? 16 : 20;
        def.Precision = number ? 4 : 0;
        table.Fields.append(def);
    }
    table.Rows = rows;
    return table;
}

std::unique_ptr<TClientDataSet> MemoryTable::Open() const
{
    auto dataset = std::make_unique<TClientDataSet>();
    dataset->FieldDefs() = Fields;
    dataset->CreateDataSet();
    for (const QList<QVariant>& row : Rows) {
        dataset->Append();
        // Values beyond the last field are ignored, and a row shorter than the field list leaves
        // the remaining fields NULL.
        for (int f = 0; f < row.size() && f < Fields.size(); ++f)
            if (row[f].isValid())
                dataset->SetFieldValue(f, row[f]);
        dataset->Post();
    }
    dataset->First();
    return dataset;
}

// The previous layer is remembered before this one is installed. Nested instances must be
// destroyed in reverse order, or an outdated layer is put back.
MemoryReaderDal::MemoryReaderDal()
    : m_previous(PeekDALInterface())
{
    InstallDALInterface(this);
}

MemoryReaderDal::~MemoryReaderDal()
{
    InstallDALInterface(m_previous);
}

// Goes through all entries because a QHash lookup would respect case. The pointer is good only
// until Tables is changed.
const MemoryTable* MemoryReaderDal::Find(const QString& name) const
{
    for (auto it = Tables.constBegin(); it != Tables.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return &it.value();
    return nullptr;
}

std::unique_ptr<TDataSet> MemoryReaderDal::CreateDataSet(
    const QString& tableName, const QString&, quint8, const QString&, bool)
{
    const MemoryTable* table = Find(tableName);
    return table ? table->Open() : nullptr;
}

std::unique_ptr<TXMLDocument> MemoryReaderDal::GetXMLDocument(
    const QString& docName, const QString& dbName, const QString&, bool keepWhiteSpace)
{
    if (docName != QLatin1String("DbMap") || dbName != QLatin1String("DBMapping") || DbMap.isEmpty())
        return nullptr;
    auto document = std::make_unique<TXMLDocument>(QString(), keepWhiteSpace);
    return document->LoadFromText(DbMap) ? std::move(document) : nullptr;
}

std::unique_ptr<TDataSet> MemoryReaderDal::SetUpSelect(
    const QString&, const dbase::Select& select, DBErrorResult& error)
{
    // Counted before the lookup, so selects that fail count too.
    ++Selects;
    error = DBErrorResult();
    const MemoryTable* table = Find(select.table());
    if (!table) {
        error = DBErrorResult {select.table(), 33, 2};
        return nullptr;
    }
    std::unique_ptr<TClientDataSet> result = table->Open();
    try {
        result->SetFilterObject(select.filter());
    } catch (const EDatabaseError& e) {
        error = DBErrorResult {e.Message(), e.Category(), e.SubCode()};
        // A filter that is refused gives a closed dataset and not null, so callers must look at
        // the error and not only at the pointer.
        result->Close();
    }
    return result;
}

} // namespace kivo::test
