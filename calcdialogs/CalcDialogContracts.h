#pragma once
// What the main window asks of the calculation dialogs: the controller of the one calculation dialog
// (ICalculationController, operations in the order of its slots), the main window's handler of each page's request
// (ICalculationRequests), the standard-curve wizard, and the fit formula pictures. The kinetic
// range dialog is a tool window beside the main window (non-modal).

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "model/FitTypes.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class TChannelCalcObj;
class TConcentrCalcObj;
class TDiffCurveObj;
class TEnzymKinObj;
class TEvaluationProcess;
class TFormulaObject;
class TGoodBadCalcObj;
class TKinCalcObj;
class TKinFitObj;
class TProcessPageController; // a page of the dialog (calcdialogs)
class TQualityCalcObj;
class TRange;
class TReplStatObj;
class TSmoothObj;
class TStdCalcObj;
class TTableCalcObj;
struct TSpecCalcObj;

class ICalculationController;

// What the corrections page asks for: each ticked correction becomes a process of its own.
struct TCorrectionRequest {
    bool Blank = false;
    bool AllBlanks = false; // blanks ignoring groups
    bool NegControl = false;
    bool AllNegControls = false; // negative controls ignoring groups
    bool UseMedian = false;
    bool Baseline = false;
    bool UseDivision = false;
    // The baseline's first and last cycle, counted from 1.
    int32_t StartCycle = 0;
    int32_t StopCycle = 0;
};

// Where a page's Apply leads, taken from the dialog when the user applies: in change mode the process the page
// edits (nil: nothing to change), otherwise a new calculation on the chosen input (the table calculation's two).
struct TCalcTarget {
    bool Change = false;
    TEvaluationProcess* Changed = nullptr;
    TEvaluationProcess* Input = nullptr;
    TEvaluationProcess* SecondInput = nullptr;
};

// The main window's side of the dialog: a page's Apply hands its target and request straight to the handler of its
// kind, and the dialog says when it is shown and closed. The controller takes it once, when it is made.
class ICalculationRequests {
public:
    virtual ~ICalculationRequests() = default;
    virtual void DlgConfirmedCorrection(const TCalcTarget& target, const TCorrectionRequest& request) = 0;
    virtual void DlgConfirmedRepStat(const TCalcTarget& target, const TReplStatObj& settings) = 0;
    virtual void DlgConfirmedChannelCalc(const TCalcTarget& target, const TChannelCalcObj& settings) = 0;
    virtual void DlgConfirmedTableCalc(const TCalcTarget& target, const TTableCalcObj& settings) = 0;
    virtual void DlgConfirmedGoodBad(const TCalcTarget& target, const TGoodBadCalcObj& settings) = 0;
    virtual void DlgConfirmedSmoothing(const TCalcTarget& target, const TSmoothObj& settings) = 0;
    virtual void DlgConfirmedKineticCalc(const TCalcTarget& target, const TKinCalcObj& settings) = 0;
    // The fit and the chosen result parameters (name, alias).
    virtual void DlgConfirmedKineticFitCalc(
        const TCalcTarget& target, const TKinFitObj& settings, const T2SArray& parameters)
        = 0;
    virtual void DlgConfirmedStandardsCalc(const TCalcTarget& target, const TStdCalcObj& settings) = 0;
    virtual void DlgConfirmedSpectrumCalc(const TCalcTarget& target, const TSpecCalcObj& settings) = 0;
    virtual void DlgConfirmedConcentration(const TCalcTarget& target, const TConcentrCalcObj& settings) = 0;
    virtual void DlgConfirmedQualityCalc(const TCalcTarget& target, const TQualityCalcObj& settings) = 0;
    virtual void DlgConfirmedFormulaCalc(const TCalcTarget& target, const TFormulaObject& settings) = 0;
    virtual void DlgConfirmedEnzymKin(const TCalcTarget& target, const TEnzymKinObj& settings) = 0;
    virtual void DlgConfirmedScaling(const TCalcTarget& target, TRange* range) = 0;
    virtual void DlgConfirmedDifferentiation(const TCalcTarget& target, const TDiffCurveObj& settings) = 0;
    virtual void OnCalcDialogShown() = 0;
    virtual void OnCalcDialogClosed() = 0;
};

// The dialog's input changed (the chosen source process, or nil).
using TInputChangedEvent = std::function<void(TEvaluationProcess* input)>;

// The program's one calculation dialog. Pages by process type; a type without a page is never passed.
class ICalculationController {
public:
    virtual ~ICalculationController() = default;
    virtual void CloseDialog() = 0;
    // tpUnknown: the first usable page.
    virtual void ShowDefineCalculations(TProcessType type, TInputChangedEvent inputChanged) = 0;
    // Every page off, then SetPageEnabled turns the allowed ones on again; a page changes once, at CommitPageStates,
    // to where the calls left it (a page turned off and on again would repaint all its controls twice).
    virtual void DisableAllPages() = 0;
    virtual void CommitPageStates() { }
    virtual void ShowChangeCalculation(TProcessType type, TInputChangedEvent inputChanged) = 0;
    // -1 without chain.
    virtual int32_t GetChainIdentNr() const = 0;
    // The process being changed on that page; nil: a new calculation.
    virtual TEvaluationProcess* GetPageEditedProcess(TProcessType type) const = 0;
    virtual TEvaluationProcess* GetPageInputProcess(TProcessType type, int32_t slot) const = 0;
    // Each Edit fills its page, shows the dialog and keeps Apply off until the user changes something.
    virtual void EditChannelCalc(TChannelCalc calculation, int32_t chromaticNumber, bool ignoreGroups, bool eachGroup,
        const QString& negControlContent, const QString& negControlGroup, double ratioFactor)
        = 0;
    virtual void EditConcentrationCalc(TConcentrCalc calculation, double ratioFactor) = 0;
    virtual void EditCorrection(int32_t startCycle, int32_t stopCycle) = 0;
    virtual void EditCurveSmooth(int32_t width, int32_t rangeNumber) = 0;
    virtual void EditCurveDiff(int32_t order, int32_t rangeNumber) = 0;
    virtual void EditCurveScaling(int32_t rangeNumber) = 0;
    virtual void EditTableCalc(int32_t firstSource, int32_t secondSource, TRangeCalc operation, double factor,
        const QString& firstChannel, const QString& secondChannel, int32_t firstChromatic, int32_t secondChromatic)
        = 0;
    virtual void EditEnzymKin(
        const QString& channel, int32_t chromatic, int32_t rangeNumber, const TEnzymKinObj& settings)
        = 0;
    // The dialog takes the copy.
    virtual void EditFormula(std::unique_ptr<TFormulaObject> formula) = 0;
    virtual void EditGoodBad(const TGoodBadCalcObj& settings) = 0;
    virtual void EditKineticCalc(const TKinCalcObj& settings, int32_t rangeNumber) = 0;
    // The existing result parameters (name, alias; alias empty when equal) and whether another process uses them.
    virtual void EditKineticFit(const TKinFitObj& settings, const T2SArray& parameters, const TBArray& inUse) = 0;
    virtual void EditQuality(const TQualityCalcObj& settings) = 0;
    virtual void EditReplStat(TStatCalc statistic, int32_t quantilePercent) = 0;
    virtual void EditStdCalc(const TStdCalcObj& settings) = 0;
    virtual void EditSpecCalc(const TSpecCalcObj& settings) = 0;
    virtual bool IsChangeMode() const = 0;
    // Ignored while busy.
    virtual void EnableCorrections(bool blank, bool allBlanks, bool negControl, bool allNegControls, bool baseline) = 0;
    virtual void SetPageEnabled(TProcessType type, bool enabled) = 0;
    virtual void SetPageEditedProcess(TProcessType type, TEvaluationProcess* process) = 0;
    virtual void SelectPageInput(TProcessType type, int32_t processNumber, int32_t slot) = 0;
    virtual void SetStdCalcLogScales(bool logX, bool logY) = 0;
    virtual void UpdateDecimalSeparators() = 0;
};

// The standard-curve wizard of a chain.
class IStdCalcWizard {
public:
    virtual ~IStdCalcWizard() = default;
    // confirmed: the processes this run created (in creation order, not owned) and the standards process; after a
    // run it comes twice, the second time from the closing window with nothing. calculating: the wizard while a
    // run calculates, nil when it was aborted.
    virtual void SetEvents(std::function<void(IStdCalcWizard* wizard, const std::vector<TEvaluationProcess*>& created,
                               TEvaluationProcess* standards)>
                               confirmed,
        std::function<void(IStdCalcWizard* wizard)> calculating)
        = 0;
    virtual void Show() = 0;
    virtual bool IsVisible() const = 0;
};

// The pictures of the fit formulas (TFFormulaBmpProvider). Images belong to the caller.
class IFormulaPictures {
public:
    virtual ~IFormulaPictures() = default;
    // ecIc: 1 EC, 2 IC, other none. Nothing without a picture of that fit.
    virtual void GetFitFormulaBitmap(TFitType fitType, bool logX, bool logY, QImage& image, bool logForm, bool cut,
        int32_t ecIc, bool small, bool alternative)
        = 0;
    // -1 for none.
    virtual int32_t GetFitPictureIndex(
        TFitType fitType, bool logX, bool logY, bool logForm, int32_t ecIc, bool alternative) const = 0;
    // Indexes 0 to 4; others leave the image as it is.
    virtual void GetFormulaBitmap(int32_t index, QImage& image) = 0;
    virtual void GetFormulaDescBitmap(int32_t index, QImage& image) = 0;
};

} // namespace kivo
