#pragma once
// What the range-based calculation pages share: the input box (the allowed inputs, the chosen one), the range box
// (the chain's ordinary ranges long enough for the page, with their entry texts) kept current through a range
// follower, and the questions Apply asks before it fires. The widgets read the boxes and report choices; a page
// tells them to read again through OnViewChanged.

#include "calcdialogs/CalculationController.h"
#include "calcdialogs/pages/SharedEntries.h"

#include <QString>

#include <functional>
#include <vector>

namespace kivo {

class TRange;

struct TRangeEntry {
    QString Text;
    TRange* Range;
};

class TRangePageController : public TProcessPageController {
public:
    // Refill: the box is filled anew on every range change while the dialog is visible (the selected position
    // kept). Follow: entries are appended, rewritten and removed as ranges come, change and go.
    enum class TRangePolicy { Refill, Follow };

    TRangePageController(ICalculationsView* form, TCalculationController* controller, int minCycles,
        TRangePolicy policy = TRangePolicy::Refill);

    TEvaluationProcess* InputProcess(int32_t slot) override;
    void FillInputList(TProcessCaptionList list) override;
    // Input 1 shown, the ranges filled, the first one taken.
    void ShowPage() override;
    // "Select range (only ranges with at least N cycles are shown):", in the run's cycle word.
    QString RangeCaption() const;

    // ---- the input box
    int InputIndex() const { return m_inputIndex; }
    // The user picks an input.
    void SelectInputIndex(int index);
    // Off while a process is being changed.
    bool InputEnabled() const { return FEditedProcess == nullptr; }

    // ---- the range box
    const std::vector<TRangeEntry>& RangeEntries() const { return m_ranges; }
    int RangeIndex() const { return m_rangeIndex; }
    TRange* CurrentRange() const { return m_range; }
    // The user picks a range (-1: none).
    void SelectRangeIndex(int index);
    int MinCycles() const { return m_minCycles; }

    // The widgets read the page again.
    std::function<void()> OnViewChanged;

protected:
    // The range changed: by default the input is taken again.
    virtual void RangeSelected();
    // The chosen input becomes input 1 and the dialog hears of the change.
    virtual void InputChanged();
    // The chain's ordinary ranges of at least the page's length, when the chain is ready and all is set or the
    // dialog is visible; the first one selected.
    void FillRanges(bool all);
    // The box filled again while the dialog is visible, the selected position kept where it still exists.
    void RefreshRanges();
    // The entry of that range number becomes the selection; false when there is none.
    bool SelectRangeNumber(int32_t number);
    // The entry of input 1 is selected in the input box.
    void ShowInput1();
    TEvaluationProcess* SelectedInput() const;

    enum class TRangeCheck { Go, Cancelled, Created };
    // Without a selected range asks text; "Create Range" adds a range over all cycles.
    TRangeCheck CheckRange(const QString& text);
    // Over a baseline-corrected input a range that overlaps the baseline asks first; true to go on.
    static bool ConfirmBaseline(TEvaluationProcess* input, TRange* range);
    void Changed() const
    {
        if (OnViewChanged)
            OnViewChanged();
    }

private:
    void RangesNotified();
    bool Qualifies(const TRange& range) const;
    void SetRangeIndex(int index);

    std::vector<TRangeEntry> m_ranges;
    int m_rangeIndex = -1;
    TRange* m_range = nullptr;
    int m_inputIndex = -1;
    bool m_filling = false;
    int m_minCycles;
    TRangePolicy m_policy;
    TRangeFollower m_follower;
};

// Scaling fires the selected range itself.
class TCurveScalingPageController : public TRangePageController {
public:
    TCurveScalingPageController(ICalculationsView* form, TCalculationController* controller);
    bool Apply() override;
    TProcessType ProcessType() const override { return tpScalingCurve; }
    void LoadSettings(int32_t rangeNumber);

private:
};

// Differentiation of the given order over ranges of four cycles or more.
class TCurveDiffPageController : public TRangePageController {
public:
    TCurveDiffPageController(ICalculationsView* form, TCalculationController* controller);
    bool Apply() override;
    TProcessType ProcessType() const override { return tpDiffCurve; }
    void LoadDiffCurveObj(int32_t order, int32_t rangeNumber);

    const QString& OrderText() const { return m_orderText; }
    void SetOrderText(const QString& text) { m_orderText = text; }
    int32_t Order() const { return m_order; }

private:
    int32_t m_order = 1;
    QString m_orderText = QStringLiteral("1");
};

// Puts the range pages' makers into the page table.
void AddRangePageMakers(std::array<TPageMaker, CalculationPageCount>& makers);

} // namespace kivo
