#pragma once
// "Custom Filter" (the table header's "(Custom...)" entry): two conditions on one column, joined by And or Or.
// The dialog only edits a TCustomFilterChoice; the table view hands it to the controller after OK.

#include "views/table/TableCustomFilter.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QRadioButton;

namespace kivo {

class TTableCustomFilterDialog : public QDialog {
    Q_OBJECT

public:
    // values: the column's display texts, offered in the value boxes.
    TTableCustomFilterDialog(const TCustomFilterChoice& choice, const QStringList& values, QWidget* owner = nullptr);

    TCustomFilterChoice Choice() const;

    QComboBox* FirstOperator() const { return m_firstOp; }
    QComboBox* FirstValue() const { return m_firstValue; }
    QComboBox* SecondOperator() const { return m_secondOp; }
    QComboBox* SecondValue() const { return m_secondValue; }
    QRadioButton* AndButton() const { return m_and; }
    QRadioButton* OrButton() const { return m_or; }

private:
    void OperatorsChanged();

    QLabel* m_caption;
    QComboBox* m_firstOp;
    QComboBox* m_firstValue;
    QComboBox* m_secondOp;
    QComboBox* m_secondValue;
    QRadioButton* m_and;
    QRadioButton* m_or;
};

} // namespace kivo
