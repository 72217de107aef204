#pragma once
// The non-modal "Define kinetic ranges" dialog: the kinetic ranges of one chain in a table; a new range over all
// cycles, start and stop cycles edited in place, deletion of ranges no process uses. Every change goes straight
// into the chain's range list; processes and pages follow through the range notifications. A signed run is
// read-only.

#include "engine/Ranges.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class TProcessChain;

inline constexpr int32_t RangeDialogHelpContext = 3100;

// One table row as shown.
struct TRangeRowText {
    QString Range;
    int32_t StartCycle = 1;
    QString StartTime;
    int32_t StopCycle = 1;
    QString StopTime;
    friend bool operator==(const TRangeRowText&, const TRangeRowText&) = default;
};

// The dialog form as the controller drives it; rows 0-based in table order.
class IRangeDialogView {
public:
    virtual ~IRangeDialogView() = default;
    // "Start cycle" / "Stop cycle" or the interval captions.
    virtual void SetCycleColumnCaptions(const QString& start, const QString& stop) = 0;
    // The spin editors range from 1 to this.
    virtual void SetCycleMaximum(int32_t maximum) = 0;
    virtual void SetRows(const std::vector<TRangeRowText>& rows) = 0;
    virtual void SetRow(int row, const TRangeRowText& text) = 0;
    virtual void AppendRow(const TRangeRowText& text) = 0;
    virtual int RowCount() const = 0;
    // Selected rows in selection order.
    virtual std::vector<int> SelectedRows() const = 0;
    // -1 none.
    virtual int FocusedRow() const = 0;
    virtual void ClearSelection() = 0;
    // Focuses the table on the row and opens the start cycle's editor.
    virtual void EditStartCycle(int row) = 0;
    // New, Delete and the table; false on a signed run.
    virtual void SetEditable(bool editable) = 0;
    // Visible, enabled and focused.
    virtual void ShowForm() = 0;
    virtual void HideForm() = 0;
    virtual bool IsShown() const = 0;
};

// A view that keeps what it is told (no widgets installed; tests).
class THeadlessRangeDialogView : public IRangeDialogView {
public:
    void SetCycleColumnCaptions(const QString& start, const QString& stop) override;
    void SetCycleMaximum(int32_t maximum) override { CycleMaximum = maximum; }
    void SetRows(const std::vector<TRangeRowText>& rows) override { Rows = rows; }
    void SetRow(int row, const TRangeRowText& text) override;
    void AppendRow(const TRangeRowText& text) override { Rows.push_back(text); }
    int RowCount() const override { return int(Rows.size()); }
    std::vector<int> SelectedRows() const override { return Selected; }
    int FocusedRow() const override { return Focused; }
    void ClearSelection() override { Selected.clear(); }
    void EditStartCycle(int row) override;
    void SetEditable(bool editable) override { Editable = editable; }
    void ShowForm() override { Shown = true; }
    void HideForm() override { Shown = false; }
    bool IsShown() const override { return Shown; }

    QString StartCaption = QStringLiteral("Start interval");
    QString StopCaption = QStringLiteral("Stop interval");
    int32_t CycleMaximum = 999;
    std::vector<TRangeRowText> Rows;
    std::vector<int> Selected;
    int Focused = -1;
    int Editing = -1; // the row whose start editor is open
    bool Editable = true;
    bool Shown = false;
};

class TRangeDialogController : public IRangeCreationObserver {
public:
    using TViewMaker = std::function<std::unique_ptr<IRangeDialogView>(TRangeDialogController&)>;
    explicit TRangeDialogController(const TViewMaker& viewMaker = {});
    ~TRangeDialogController() override;
    TRangeDialogController(const TRangeDialogController&) = delete;
    TRangeDialogController& operator=(const TRangeDialogController&) = delete;

    // Shows the chain's ranges (nothing without a chain), following it from now on.
    void ShowForChain(TProcessChain* chain);
    // Hides the form and lets go of the chain.
    void Close();
    void ReloadRows();
    void NewRange();
    // fromTable: the table's own delete key, which detaches the controller from each range first.
    void DeleteRanges(bool fromTable = false);
    // The cycle typed into a row's start or stop cell (counted from 1).
    void SetStartCycle(int row, int32_t number);
    void SetStopCycle(int row, int32_t number);
    // The help at the dialog's context.
    void HelpClick();

    // ---- IRangeCreationObserver
    bool NotifyAlways() override { return false; }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void RangeChanged(int32_t rangeNumber) override;
    void RangeDeleted(int32_t rangeNumber) override;
    void RangeRenumbered(int32_t oldNumber, int32_t newNumber) override;
    void RangeCreated(int32_t rangeNumber) override;

    IRangeDialogView& Form() const { return *m_form; }
    // The chain followed; nil when none is, or when the process manager that held it has freed it since.
    TProcessChain* Chain() const;
    int32_t CycleCount() const { return m_cycleCount; }
    const std::vector<TRange*>& Rows() const { return m_rows; }
    // The form's Close button: set by the owner to free the controller.
    std::function<void()> OnCloseButton;
    void CloseButtonClick();

private:
    TRangeRowText RowText(const TRange& range) const;
    void FillRow(int row, const TRange& range);
    // The range of the only selected row, else of the focused row.
    TRange* CurrentRange() const;
    // A signed run takes no change; the form is made read-only then.
    bool RefuseSigned();
    void SetCycle(int row, int32_t number, bool start);
    void LetGo();
    // Chain(), after forgetting a chain that is gone and the rows of its ranges.
    TProcessChain* Followed();

    std::unique_ptr<IRangeDialogView> m_form;
    TProcessChain* m_chain = nullptr;
    // A closed run's chain is freed without a word to its observers: while the process manager holds the chain it
    // held when followed, the chain is alive.
    int32_t m_chainID = -1;
    bool m_managed = false;
    int32_t m_cycleCount = 1;
    std::vector<TRange*> m_rows;
    bool m_reloading = false;
    QObject m_queue;
};

} // namespace kivo
