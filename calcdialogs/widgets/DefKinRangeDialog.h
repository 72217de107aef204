#pragma once
// The non-modal "Define kinetic ranges" dialog: the ranges of a chain in a table whose start and stop cycles are
// edited in place, "New Range", "Delete Range", "Close" (also Escape) and "Help". Its controller decides.

#include "calcdialogs/ranges/RangeDialogController.h"
#include "core/GlobalGui.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kivo {

class TDefKinRangeDialog : public QDialog, public IRangeDialogView {
    Q_OBJECT

public:
    enum Column { ColRange, ColStartCycle, ColStartTime, ColStopCycle, ColStopTime };

    explicit TDefKinRangeDialog(TRangeDialogController& controller, QWidget* parent = nullptr);
    ~TDefKinRangeDialog() override;

    // ---- IRangeDialogView
    void SetCycleColumnCaptions(const QString& start, const QString& stop) override;
    void SetCycleMaximum(int32_t maximum) override { m_maximum = maximum; }
    void SetRows(const std::vector<TRangeRowText>& rows) override;
    void SetRow(int row, const TRangeRowText& text) override;
    void AppendRow(const TRangeRowText& text) override;
    int RowCount() const override;
    std::vector<int> SelectedRows() const override;
    int FocusedRow() const override;
    void ClearSelection() override;
    void EditStartCycle(int row) override;
    void SetEditable(bool editable) override;
    void ShowForm() override;
    void HideForm() override { hide(); }
    bool IsShown() const override { return isVisible(); }

    QTableWidget* Table() const { return m_table; }
    int32_t CycleMaximum() const { return m_maximum; }

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TCycleDelegate;
    void CycleEdited(int row, int column, int32_t value);

    TRangeDialogController& m_controller;
    QLabel* m_label;
    QTableWidget* m_table;
    QPushButton* m_new;
    QPushButton* m_delete;
    QPushButton* m_close;
    QPushButton* m_help;
    int32_t m_maximum = 999;
    bool m_filling = false;
};

} // namespace kivo
