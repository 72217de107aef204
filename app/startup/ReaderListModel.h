#pragma once
// The list of the reader window: the installed readers of the registry, one row each, and the reader chosen from
// them. The first reader is the chosen one until OK, a double click or Cancel changes it. Columns: the row number
// (no caption), "Readername", "No", "Version" and "Control software path".

#include "core/ReaderRegistry.h"

#include <QAbstractTableModel>

namespace kivo {

class TReaderListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn : int { rcRowNo, rcName, rcNumber, rcVersion, rcPath, rcCount };

    explicit TReaderListModel(QObject* parent = nullptr);

    // Reads the installed readers; a registry that could not be read leaves the list empty and ListRead false.
    void Read();
    // The rows as given (tests, and a list read elsewhere).
    void SetReaders(const TReaderTypes& readers, bool listRead = true);

    // True when the list was read, also when it is empty.
    bool ListRead() const { return m_listRead; }
    int GetReaderCount() const { return int(m_readers.size()); }
    const TReaderTypes& Readers() const { return m_readers; }

    // Chooses the reader whose code equals the letters (compared in upper case) and whose installation number
    // equals the number; false, choosing none, when there is no such reader.
    bool FindReader(const QString& letters, int number);
    // OK and a double click: a reader row becomes the chosen reader; false for any other index.
    bool Choose(int row);
    // Cancel: no reader.
    void ChooseNone();
    // The chosen reader; nullptr when none.
    const TReaderType* SelectedReader() const;
    int SelectedRow() const { return m_selected; }

    // Of the chosen reader; empty texts when none.
    QString SelectedModelName() const;
    QString SelectedDisplayName() const;
    QString SelectedShortId() const; // code and installation number
    QString SelectedVersion() const; // major, a point, minor
    QString SelectedControlSoftwarePath() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TReaderTypes m_readers;
    bool m_listRead = false;
    int m_selected = -1;
};

// "V " followed by major, a point and minor.
QString ReaderVersionCell(const TReaderType& reader);

} // namespace kivo
