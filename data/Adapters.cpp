/*
 * Supplies the fallback behaviour of a storage adapter, so a concrete adapter overrides just the
 * operations its storage can do. Most defaults touch nothing and answer false, 0, null or an empty
 * string. Closing, committing and deleting a record do real work through the dataset's own Close,
 * Post and Delete.
 */
#include "data/Adapters.h"

#include "core/XMLDocument.h"

#include <limits>

namespace kivo {

TAdapter::~TAdapter() = default;

bool TAdapter::FillDatabaseLists(const QString&, const QString&, const QString&, const QString&)
{
    return false;
}

qint32 TAdapter::BlobFileSize(const QString&, const QString&)
{
    return 0;
}

// Takes the owning pointer by reference and leaves it null, so a second call does nothing. If
// Close raises, the reset is skipped and the caller still owns the dataset.
void TAdapter::CloseDataSet(std::unique_ptr<TDataSet>& dataset)
{
    if (!dataset)
        return;
    dataset->Close();
    dataset.reset();
}

// Posting is the whole commit, as StartTransaction opens nothing; an error raised by Post reaches
// the caller.
void TAdapter::CommitTransaction(TDataSet* dataset)
{
    if (dataset)
        dataset->Post();
}

quint16 TAdapter::ClearMemoFields(const QString&, const QString&, const QString&)
{
    return 0;
}

bool TAdapter::CreateTable(TDataSet*)
{
    return false;
}

std::unique_ptr<TDataSet> TAdapter::CreateTableFromDataSet(TDataSet*, const QString&, bool)
{
    return nullptr;
}

std::unique_ptr<TXMLDocument> TAdapter::CreateXMLDocument(const QString&, const QString&, bool, const QString&)
{
    return nullptr;
}

bool TAdapter::DeleteTable(TDataSet*)
{
    return false;
}

bool TAdapter::DeleteCurRec(TDataSet* dataset, bool)
{
    if (!dataset)
        return false;
    try {
        dataset->Delete();
        // Only EDatabaseError becomes false plus the dataset's last error; other exceptions pass
        // through.
        return true;
    } catch (const EDatabaseError& e) {
        dataset->SetLastError(e.Error());
        return false;
    }
}

QString TAdapter::GetDirectory(TDataSet*)
{
    return QString();
}

QString TAdapter::GetDBName(const TDataSet*)
{
    return QString();
}

qint32 TAdapter::GetFieldSize(TDataSet*, const QString&)
{
    return 0;
}

QString TAdapter::GetFileExtension(TDataSet*)
{
    return QString();
}

QString TAdapter::GetTableName(TDataSet*)
{
    return QString();
}

std::unique_ptr<TXMLDocument> TAdapter::GetXMLDocument(const QString&, const QString&, bool, const QString&)
{
    return nullptr;
}

bool TAdapter::SaveXMLDocument(TXMLDocument*)
{
    return false;
}

// The error record stays untouched, so null is the only signal here.
std::unique_ptr<TDataSet> TAdapter::SetUpQuery(const QString&, const QString&, bool, const QString&, DBErrorRec&)
{
    return nullptr;
}

std::unique_ptr<TDataSet> TAdapter::SetUpSelect(const QString&, const dbase::Select&, const QString&, DBErrorRec&)
{
    return nullptr;
}

bool TAdapter::SetUpQueryWithDataSet(TDataSet*, const QString&, DBErrorRec&, bool)
{
    return false;
}

void TAdapter::StartTransaction(TDataSet*) { }

qint32 TAdapter::GetFileSize(const QString&, const QString&)
{
    return 0;
}

// 3221225472 bytes gives 2147483647, where a bare cast would wrap to -1073741824.
qint32 ClampFileSize(qint64 size)
{
    return size > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(size);
}

} // namespace kivo
