#pragma once
// The steps of the standard-curve wizard: one controller per step that holds the user's choices and the settings
// the wizard hands to the process manager. The wizard's form shows each step in a group box with its number and an
// arrow down to the next step; the controllers decide what is shown, the form only mirrors them.

#include "calcdialogs/pages/SharedEntries.h"
#include "core/Enumerations.h"
#include "core/TypeDefs.h"
#include "engine/Ranges.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"

#include <QLine>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace kivo {

class TEvaluationProcess;
class TProcessChain;

// The step kinds in the order the form stacks them.
enum TWizardStepKind : int { wkBlankCorr, wkChromCalc, wkKinetic, wkRangeCalc, wkStdCurve };

// One row of the form's step table: the group box's designed place and height, whether the step has a check box
// of its own and an arrow down to the next step.
struct TStepDescriptor {
    TWizardStepKind Kind;
    int Top;
    int Left;
    int Height;
    bool HasCheckBox;
    bool HasArrow;
};
const std::vector<TStepDescriptor>& StepDescriptors();

// Where the arrow box of a step goes and the three lines drawn in it (box coordinates).
struct TArrowGeometry {
    int Left = 11;
    int Top = 0;
    int Width = 26;
    int Height = 0;
    std::array<QLine, 3> Lines;
};

inline constexpr int WizardNumberLabelHeight = 13;

namespace StdCalcWizard {

// The base of every step: enabled and visible state, place, step number and the step's own check box.
class TGroupController {
public:
    TGroupController(int position, const TStepDescriptor& descriptor);
    virtual ~TGroupController() = default;
    TGroupController(const TGroupController&) = delete;
    TGroupController& operator=(const TGroupController&) = delete;

    // The step's check box was clicked: the step follows it.
    virtual void CheckBoxClick(bool checked);
    // The check box sits over the group box's caption (left + 6, top - 4); the number label at the box's top.
    virtual void SetPosition(int top, int left);
    virtual void SetGroupEnabled(bool enabled);
    virtual void SetGroupVisible(bool visible);
    void SetNumber(int number);

    // Valid for a step with an arrow; the number label is WizardNumberLabelHeight high.
    TArrowGeometry ArrowGeometry() const;

    TWizardStepKind Kind() const { return m_descriptor.Kind; }
    int Position() const { return m_position; }
    bool Enabled() const { return m_enabled; }
    bool Visible() const { return m_visible; }
    bool HasCheckBox() const { return m_descriptor.HasCheckBox; }
    bool HasArrow() const { return m_descriptor.HasArrow; }
    bool CheckBoxChecked() const { return m_checked; }
    int Top() const { return m_top; }
    int Left() const { return m_left; }
    int Height() const { return m_height; }
    int CheckBoxLeft() const { return m_left + 6; }
    int CheckBoxTop() const { return m_top - 4; }
    // 0: the number label is hidden.
    int Number() const { return m_number; }

    // Told after every change the form must show.
    std::function<void()> OnChanged;

protected:
    void Changed() const
    {
        if (OnChanged)
            OnChanged();
    }
    void SetHeight(int height) { m_height = height; }

private:
    TStepDescriptor m_descriptor;
    int m_position;
    bool m_enabled = false;
    bool m_visible = false;
    bool m_checked = false;
    int m_top = 0;
    int m_left = 0;
    int m_height = 0;
    int m_number = 0;
};

} // namespace StdCalcWizard

using StdCalcWizard::TGroupController;

// Blank correction: whether the blank-corrected data are used.
class TBlankCorController : public TGroupController {
public:
    explicit TBlankCorController(int position);
    bool UseCorrected() const { return m_useCorrected; }
    void SetUseCorrected(bool use);

private:
    bool m_useCorrected = true;
};

// What the wavelength and the range step share: an operation, two boxes that always show different entries, and
// the multiplier shown for a division.
class TPairCalcController : public TGroupController {
public:
    TPairCalcController(int position, const TStepDescriptor& descriptor);

    const QStringList& OperationNames() const { return m_operationNames; }
    // -1: no selection (a disabled step).
    int OperationIndex() const { return m_operationIndex; }
    void SelectOperation(int index);
    TRangeCalc Operation() const { return m_operation; }
    bool RatioVisible() const { return m_operation == RGCALCID_DIV && Enabled(); }

    const QStringList& EntryTexts() const { return m_entryTexts; }
    // The entries the two boxes show (-1 none); they always differ.
    int FirstIndex() const { return m_first; }
    int SecondIndex() const { return m_second; }
    // box 0 or 1 took the entry: the other box takes the other one.
    void SelectEntry(int box, int index);

    const QString& RatioText() const { return m_ratioText; }
    void SetRatioText(const QString& text);
    // The typed multiplier; the run's ratio multiplier when the text is not a number.
    double GetRatioFactor();
    // The test run's ratio multiplier, also the field's first value.
    void SetRatioFactor(double factor);

    void SetGroupEnabled(bool enabled) override;

protected:
    void SetEntries(const QStringList& texts);

private:
    QStringList m_operationNames;
    int m_operationIndex = -1;
    TRangeCalc m_operation = RGCALCID_DIV;
    QStringList m_entryTexts;
    int m_first = -1;
    int m_second = -1;
    QString m_ratioText;
    double m_ratioFactor = 1.0;
};

// A calculation between two channels or two chromatics of the data.
class TChromCalcController : public TPairCalcController {
public:
    explicit TChromCalcController(int position);
    void SetWavelengths(const TEvaluationProcess* process, const QString& firstChannel, const QString& secondChannel,
        int32_t firstChromatic, int32_t secondChromatic);
    // The wavelengths in the calculation's order: the first box's, then the second's.
    TChannelChrom FirstWavelength() const;
    TChannelChrom SecondWavelength() const;

private:
    std::array<TChannelChrom, 2> m_wavelengths;
};

// A calculation between the results of the two kinetic ranges.
class TRangeCalcController : public TPairCalcController {
public:
    explicit TRangeCalcController(int position);
    void SetRanges(TRange* first, TRange* second);
    // The ranges in the calculation's order.
    TRange* FirstRange() const;
    TRange* SecondRange() const;

private:
    std::array<TRange*, 2> m_ranges {};
};

// A kinetic calculation over one range, or over the ranges before and after an injection. The spin edits change
// the chain's ranges directly.
class TKinCalcController : public TGroupController, public IRangeCreationObserver {
public:
    explicit TKinCalcController(int position);
    ~TKinCalcController() override;

    void SetChain(TProcessChain* chain);
    void SetInjectionCycle(int32_t cycle);
    void SetRange1(TRange* range);
    void SetRange2(TRange* range);

    const std::vector<TKinCalcObj>& Methods() const { return m_methods; }
    int MethodIndex() const { return m_methodIndex; }
    void SelectMethod(int index);
    // Nil without selection.
    const TKinCalcObj* Method() const;
    const std::vector<TSlopeTypeObj>& SlopeTypes() const { return m_slopeTypes; }
    int SlopeIndex() const { return m_slopeIndex; }
    void SelectSlopeType(int index);
    const QString& ThresholdText() const { return m_thresholdText; }
    void SetThresholdText(const QString& text);
    bool ThresholdAllowsDecimals() const { return m_thresholdDecimals; }
    bool ThresholdVisible() const;
    bool SlopeTypeVisible() const;
    // The method with the shown threshold and slope unit, on that range; false with an invalid threshold where the
    // method needs one.
    bool MethodForRun(TRange* range, TKinCalcObj& method) const;

    TRange* Range1() const { return m_ranges[0]; }
    TRange* Range2() const { return m_ranges[1]; }
    bool HasInjection() const { return m_hasInjection; }
    int32_t InjectionCycle() const { return m_injectionCycle; }
    bool TwoRanges() const { return m_twoRanges; }
    QString RangeCaption() const { return m_twoRanges ? QStringLiteral("Range 1") : QStringLiteral("Range"); }
    QString StartCaption() const;
    QString StopCaption() const;
    QString InjectionCaption() const;
    int MethodLabelTop() const { return m_twoRanges ? 80 : 50; }
    int MethodBoxTop() const { return m_twoRanges ? 78 : 48; }
    int ThresholdTop() const { return m_twoRanges ? 76 : 46; }
    int32_t CycleMaximum() const { return m_cycleMaximum; }
    // slot 0 or 1: the spin edits (counted from 1) and the times beside them.
    int32_t StartValue(int slot) const { return m_start[size_t(slot)]; }
    int32_t StopValue(int slot) const { return m_stop[size_t(slot)]; }
    const QString& StartTime(int slot) const { return m_startTime[size_t(slot)]; }
    const QString& StopTime(int slot) const { return m_stopTime[size_t(slot)]; }
    // False on a signed run: the ranges of a signed run do not change.
    bool RangesEditable() const;
    // The spin edit of that slot took a value.
    void StartChanged(int slot, int32_t value);
    void StopChanged(int slot, int32_t value);

    // Set by the wizard: whether its form is shown, and the free of the whole wizard (run after the notification).
    std::function<bool()> IsWizardVisible;
    std::function<void()> RequestFreeWizard;

    // ---- IRangeCreationObserver
    bool NotifyAlways() override { return false; }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void RangeChanged(int32_t rangeNumber) override;
    void RangeDeleted(int32_t rangeNumber) override;
    void RangeRenumbered(int32_t, int32_t) override { }
    void RangeCreated(int32_t) override { }

private:
    void MethodChanged();
    void LayoutRanges();
    void RefreshRange(int32_t rangeNumber);
    void RefreshSlot(int slot);
    // One range of a single cycle: methods that need several switch to "Average".
    void AvoidSingleCycleMethod();
    void Rebind(int slot);

    TProcessChain* m_chain = nullptr;
    std::vector<TKinCalcObj> m_methods;
    int m_methodIndex = -1;
    std::vector<TSlopeTypeObj> m_slopeTypes;
    int m_slopeIndex = -1;
    QString m_thresholdText;
    bool m_thresholdDecimals = true;
    std::array<TRange*, 2> m_ranges {};
    int32_t m_injectionCycle = 0;
    bool m_hasInjection = false;
    bool m_twoRanges = false;
    int32_t m_cycleMaximum = 1;
    std::array<int32_t, 2> m_start {1, 1};
    std::array<int32_t, 2> m_stop {1, 1};
    std::array<QString, 2> m_startTime;
    std::array<QString, 2> m_stopTime;
    // Queued calls die with the step.
    QObject m_queue;
};

// The standard curve: the fit method, the log axes, the dilution factor.
class TStdCalcController : public TGroupController {
public:
    explicit TStdCalcController(int position);

    const TFitTypesArray& FitTypes() const { return m_fitTypes; }
    int FitIndex() const { return m_fitIndex; }
    void SelectFit(int index);
    // The radio groups: false for ftUndef.
    bool LogEnabled() const { return m_logEnabled; }
    void SetLogX(bool log);
    void SetLogY(bool log);
    void SetUseDilutionVisible(bool visible);
    bool UseDilutionVisible() const { return m_dilutionVisible; }
    void SetUseDilutionChecked(bool checked);
    bool UseDilutionChecked() const { return m_dilutionChecked; }
    // The form has no force-through-zero box: it stays off.
    void SetForceThroughZero(bool) { }
    bool UseDilution() const { return m_dilutionVisible && m_dilutionChecked; }
    bool ForceThroughZero() const { return false; }
    const TStdCalcObj& Settings() const { return m_settings; }

    void SetGroupEnabled(bool enabled) override;
    void SetGroupVisible(bool visible) override;

private:
    void FillFitTypes();
    void FitMethodChanged();

    TFitTypesArray m_fitTypes;
    int m_fitIndex = -1;
    bool m_logEnabled = true;
    bool m_dilutionVisible = true;
    bool m_dilutionChecked = false;
    TStdCalcObj m_settings;
};

} // namespace kivo
