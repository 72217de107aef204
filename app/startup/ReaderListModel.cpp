/*
 * Holds a copy of the installed readers together with the row of the chosen one, and presents them
 * as a flat, read-only table. Read fetches the list and passes it to SetReaders, which replaces
 * the rows inside a model reset. FindReader, Choose and ChooseNone move the choice, and the
 * Selected methods all go through SelectedReader, so they agree on what counts as no choice.
 */
#include "app/startup/ReaderListModel.h"

#include "platform/InstallationRoot.h"

namespace kivo {

namespace {

// Indexed by TColumn: the order must follow the enumeration.
const char* const kColumnCaptions[TReaderListModel::rcCount]
    = {"", "Readername", "No", "Version", "Control software path"};

QString versionText(const TReaderType& reader)
{
    return QString::number(reader.MajorVersion) + QLatin1Char('.') + QString::number(reader.MinorVersion);
}

} // namespace

QString ReaderVersionCell(const TReaderType& reader)
{
    return QStringLiteral("V ") + versionText(reader);
}

TReaderListModel::TReaderListModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

void TReaderListModel::Read()
{
    // A malformed registry file reads as an empty registry; the list then counts as unread, not as empty.
    const bool listRead = RegistryStore(TRootKey::LocalMachine).loadError().isEmpty();
    SetReaders(listRead ? GetInstalledReaders() : TReaderTypes(), listRead);
}

void TReaderListModel::SetReaders(const TReaderTypes& readers, bool listRead)
{
    beginResetModel();
    m_readers = readers;
    m_listRead = listRead;
    // -1 stands for no choice. A new list discards the previous choice, as its row could now
    // belong to another reader.
    m_selected = m_readers.empty() ? -1 : 0;
    endResetModel();
}

// The first matching row wins. A miss clears an earlier choice, unlike Choose, which keeps it when
// the row is refused.
bool TReaderListModel::FindReader(const QString& letters, int number)
{
    const QString wanted = letters.toUpper();
    for (int row = 0; row < GetReaderCount(); ++row) {
        const TReaderType& reader = m_readers[size_t(row)];
        if (reader.Code.toUpper() == wanted && reader.Instance == number) {
            m_selected = row;
            return true;
        }
    }
    m_selected = -1;
    return false;
}

bool TReaderListModel::Choose(int row)
{
    if (row < 0 || row >= GetReaderCount())
        return false;
    // No dataChanged is emitted, because the choice is not part of what data returns.
    m_selected = row;
    return true;
}

void TReaderListModel::ChooseNone()
{
    m_selected = -1;
}

const TReaderType* TReaderListModel::SelectedReader() const
{
    // The pointer leads into m_readers and must not be kept across Read or SetReaders, which
    // replace the contents.
    return m_selected >= 0 && m_selected < GetReaderCount() ? &m_readers[size_t(m_selected)] : nullptr;
}

QString TReaderListModel::SelectedModelName() const
{
    const TReaderType* reader = SelectedReader();
    return reader ? reader->Name : QString();
}

QString TReaderListModel::SelectedDisplayName() const
{
    const TReaderType* reader = SelectedReader();
    return reader ? reader->DisplayName : QString();
}

QString TReaderListModel::SelectedShortId() const
{
    const TReaderType* reader = SelectedReader();
    // Code "QU" with instance 1 gives "QU1", the short id form the command line takes.
    return reader ? reader->Code + QString::number(reader->Instance) : QString();
}

QString TReaderListModel::SelectedVersion() const
{
    const TReaderType* reader = SelectedReader();
    return reader ? versionText(*reader) : QString();
}

QString TReaderListModel::SelectedControlSoftwarePath() const
{
    const TReaderType* reader = SelectedReader();
    return reader ? reader->MainDir : QString();
}

int TReaderListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : GetReaderCount();
}

int TReaderListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rcCount;
}

QVariant TReaderListModel::data(const QModelIndex& index, int role) const
{
    // checkIndex also refuses indexes of another model or outside the current rows, which the
    // unchecked access to m_readers below relies on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || role != Qt::DisplayRole)
        return {};
    const TReaderType& reader = m_readers[size_t(index.row())];
    switch (index.column()) {
    case rcRowNo:
        return QString::number(index.row() + 1);
    case rcName:
        return reader.Name;
    case rcNumber:
        return QString::number(reader.Instance);
    case rcVersion:
        return ReaderVersionCell(reader);
    case rcPath:
        return reader.MainDir;
    default:
        return {};
    }
}

QVariant TReaderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range check guards the caption array; row headers stay empty since the first column
    // already shows the row number.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= rcCount)
        return {};
    return QString::fromLatin1(kColumnCaptions[section]);
}

} // namespace kivo
