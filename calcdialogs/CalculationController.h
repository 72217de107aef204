#pragma once
// The controller of the one calculation dialog: sixteen pages, one per calculation kind, opened in define mode (a
// new calculation; the dialog stays open after Apply) or in change mode (one page, OK applies and closes). The
// dialog never touches processes: a page's Apply fires the main window's confirm event. The form is reached through
// ICalculationsView, which the widgets library makes (headless when none is installed).

#include "calcdialogs/CalcDialogsFactory.h"
#include "calcdialogs/pages/PageController.h"
#include "core/Manager.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class IEngineProcessManager;
class IWorkflowProcesses;
class TProcessChain;

// One row of the page table.
struct TCalculationPageDef {
    const char* SheetName;
    const char* Caption; // the channel page's is set at creation
    TProcessType Type;
    int32_t HelpContext; // 0: none
};
extern const std::array<TCalculationPageDef, CalculationPageCount> CalculationPages;
// The tab hints by page, lines separated by a carriage return.
extern const std::array<const char*, CalculationPageCount> TabHints;
inline constexpr int ChannelPageIndex = 2;
inline constexpr int DifferentiationPageIndex = 14;
inline constexpr int SpectrumPageIndex = 15;
inline constexpr int32_t CalculationsHelpContext = 3300;

// The page index of a type (the fitting page takes both fit kinds); -1 for a type without a page.
int PageIndexOfType(TProcessType type);
// The text of a tab's hint; the TR-FRET channel page has its own.
QString TabHintText(int index, const QString& tabCaption);

// The dialog form as the controller drives it. Page indexes as in the page table.
class ICalculationsView {
public:
    virtual ~ICalculationsView() = default;
    virtual bool IsShown() const = 0;
    virtual void ShowForm() = 0;
    // Hides the form; the form then reports FormClosed.
    virtual void CloseForm() = 0;
    virtual void SetCaptions(const QString& form, const QString& apply, const QString& applyHint, const QString& cancel)
        = 0;
    virtual void SetApplyEnabled(bool enabled) = 0;
    virtual void SetTabsVisible(bool visible) = 0;
    virtual void SetActivePage(int index) = 0;
    virtual void SetHelpContext(int32_t helpContext) = 0;
    // May raise; the controller swallows it.
    virtual void SetSheetEnabled(int index, bool enabled) = 0;
    virtual bool IsSheetEnabled(int index) const = 0;
    virtual void SetTabVisible(int index, bool visible) = 0;
    virtual bool IsTabVisible(int index) const = 0;
    // The tab's caption and the caption of the page's group box.
    virtual void SetSheetCaption(int index, const QString& caption, const QString& groupCaption) = 0;
    // The highlighted tab; -1 none.
    virtual void HighlightTab(int index) = 0;
    // The number fields show the display decimal separator, keeping valid values.
    virtual void ReapplyDecimalSeparators() = 0;
};

// A view that keeps what it is told: the form until the widgets install theirs, and the base of test views.
class THeadlessCalculationsView : public ICalculationsView {
public:
    bool IsShown() const override { return Shown; }
    void ShowForm() override { Shown = true; }
    void CloseForm() override;
    void SetCaptions(
        const QString& form, const QString& apply, const QString& applyHint, const QString& cancel) override;
    void SetApplyEnabled(bool enabled) override { ApplyEnabled = enabled; }
    void SetTabsVisible(bool visible) override { TabsVisible = visible; }
    void SetActivePage(int index) override { ActivePage = index; }
    void SetHelpContext(int32_t helpContext) override { HelpContext = helpContext; }
    void SetSheetEnabled(int index, bool enabled) override;
    bool IsSheetEnabled(int index) const override;
    void SetTabVisible(int index, bool visible) override;
    bool IsTabVisible(int index) const override;
    void SetSheetCaption(int index, const QString& caption, const QString& groupCaption) override;
    void HighlightTab(int index) override { Highlighted = index; }
    void ReapplyDecimalSeparators() override { ++SeparatorUpdates; }

    // Called when the form is hidden.
    std::function<void()> OnClosed;
    bool Shown = false;
    QString Caption;
    QString ApplyCaption;
    QString ApplyHint;
    QString CancelCaption;
    bool ApplyEnabled = false;
    bool TabsVisible = true;
    int ActivePage = 0;
    int32_t HelpContext = CalculationsHelpContext;
    int Highlighted = -1;
    int SeparatorUpdates = 0;
    std::array<bool, CalculationPageCount> SheetEnabled {};
    std::array<bool, CalculationPageCount> TabVisible {};
    std::array<QString, CalculationPageCount> SheetCaptions;
    std::array<QString, CalculationPageCount> GroupCaptions;

    THeadlessCalculationsView();
};

using TCalculationsViewMaker = std::function<std::unique_ptr<ICalculationsView>(TCalculationController& controller)>;

// The maker of a page whose controller takes the form and the dialog's controller.
template <class Page> TPageMaker PageMakerOf()
{
    return [](ICalculationsView* form, TCalculationController* controller) -> std::unique_ptr<TProcessPageController> {
        return std::make_unique<Page>(form, controller);
    };
}

class TCalculationController : public TManager, public ICalculationController {
public:
    TCalculationController(IWorkflowProcesses* workflow, IEngineProcessManager* processManager,
        const TCalculationsViewMaker& viewMaker = {}, ICalculationRequests* requests = nullptr);
    ~TCalculationController() override;
    TCalculationController(const TCalculationController&) = delete;
    TCalculationController& operator=(const TCalculationController&) = delete;

    // ---- ICalculationController
    void CloseDialog() override;
    void ShowDefineCalculations(TProcessType type, TInputChangedEvent inputChanged) override;
    void DisableAllPages() override;
    void CommitPageStates() override;
    void ShowChangeCalculation(TProcessType type, TInputChangedEvent inputChanged) override;
    int32_t GetChainIdentNr() const override;
    TEvaluationProcess* GetPageEditedProcess(TProcessType type) const override;
    TEvaluationProcess* GetPageInputProcess(TProcessType type, int32_t slot) const override;
    void EditChannelCalc(TChannelCalc calculation, int32_t chromaticNumber, bool ignoreGroups, bool eachGroup,
        const QString& negControlContent, const QString& negControlGroup, double ratioFactor) override;
    void EditConcentrationCalc(TConcentrCalc calculation, double ratioFactor) override;
    void EditCorrection(int32_t startCycle, int32_t stopCycle) override;
    void EditCurveSmooth(int32_t width, int32_t rangeNumber) override;
    void EditCurveDiff(int32_t order, int32_t rangeNumber) override;
    void EditCurveScaling(int32_t rangeNumber) override;
    void EditTableCalc(int32_t firstSource, int32_t secondSource, TRangeCalc operation, double factor,
        const QString& firstChannel, const QString& secondChannel, int32_t firstChromatic,
        int32_t secondChromatic) override;
    void EditEnzymKin(
        const QString& channel, int32_t chromatic, int32_t rangeNumber, const TEnzymKinObj& settings) override;
    void EditFormula(std::unique_ptr<TFormulaObject> formula) override;
    void EditGoodBad(const TGoodBadCalcObj& settings) override;
    void EditKineticCalc(const TKinCalcObj& settings, int32_t rangeNumber) override;
    void EditKineticFit(const TKinFitObj& settings, const T2SArray& parameters, const TBArray& inUse) override;
    void EditQuality(const TQualityCalcObj& settings) override;
    void EditReplStat(TStatCalc statistic, int32_t quantilePercent) override;
    void EditStdCalc(const TStdCalcObj& settings) override;
    void EditSpecCalc(const TSpecCalcObj& settings) override;
    bool IsChangeMode() const override { return m_changeMode; }
    void EnableCorrections(bool blank, bool allBlanks, bool negControl, bool allNegControls, bool baseline) override;
    void SetPageEnabled(TProcessType type, bool enabled) override;
    void SetPageEditedProcess(TProcessType type, TEvaluationProcess* process) override;
    void SelectPageInput(TProcessType type, int32_t processNumber, int32_t slot) override;
    void SetStdCalcLogScales(bool logX, bool logY) override;
    void UpdateDecimalSeparators() override;

    // ---- the form's events
    // A control changed; selectedInput: the process chosen in an input box (nil for other controls).
    void DataChanged(TEvaluationProcess* selectedInput = nullptr);
    void ProcessCtrlSelected(int32_t slot);
    // The user picks another tab; true: the change may happen.
    bool PageChanging(int newIndex);
    void ApplyClick();
    // The form was hidden (its close box, Cancel, CloseDialog).
    void FormClosed();
    // A "Ranges" button of a page.
    void RangesClick();

    // The page controller of a tab (nil outside the tabs); each Edit routine hands its page what to show.
    TProcessPageController* Page(int index) const;
    TProcessPageController* CurrentPage() const { return m_currentPage; }
    ICalculationsView& Form() const { return *m_form; }
    TProcessChain* Chain() const { return m_chain; }
    IEngineProcessManager* ProcessManager() const { return m_processManager; }
    // The handler of the pages' requests; nil: Apply hands nothing on.
    ICalculationRequests* Requests() const { return m_requests; }
    bool IsApplyEnabled() const { return m_applyEnabled; }
    bool IsBusy() const { return m_busy; }
    // Refills every page's allowed inputs; a left-out process is dropped from each list.
    void FillInputLists(TEvaluationProcess* leftOut = nullptr);
    // A page exists for the type; otherwise the refusal is reported.
    TProcessPageController* PageOfType(TProcessType type, const char* operation) const;

    // The page's inputs and changed process are processes of the chain. Pages hold plain pointers, which stay valid
    // because the main window frees the dialog whenever a process goes; debug builds check it at every Apply.
    bool InputsInChain(const TProcessPageController& page) const;

    // Held by the singleton routines while an Apply runs: frees are then postponed.
    static bool FreeAllowed();

private:
    void DisableApply();
    // Every Edit: the page of the type filled by load when it has the kind's controller class (a page of another
    // maker shows as it is), then the form shown, the dialog's shown event, Apply off until the user changes a
    // control.
    template <class Page, class Load> void EditPage(TProcessType type, const char* operation, Load load)
    {
        TProcessPageController* page = PageOfType(type, operation);
        if (auto* typed = dynamic_cast<Page*>(page))
            load(*typed);
        EditShown(page);
    }
    void EditShown(TProcessPageController* page);
    void SetHelpContexts();

    bool m_changeMode = false;
    bool m_applyEnabled = false;
    bool m_busy = false;
    ICalculationRequests* m_requests;
    TInputChangedEvent m_onInputChanged;
    TProcessPageController* m_currentPage = nullptr;
    std::array<std::unique_ptr<TProcessPageController>, CalculationPageCount> m_pages;
    IWorkflowProcesses* m_workflow;
    IEngineProcessManager* m_processManager;
    std::unique_ptr<ICalculationsView> m_form;
    // Between DisableAllPages and CommitPageStates: each page's state to be.
    std::optional<std::vector<bool>> m_pendingPages;
    TProcessChain* m_chain = nullptr;
    // The context of queued calls: they die with the controller.
    QObject m_queue;
};

// The calculation dialogs as the program has them: the one calculation controller (free postponed while an Apply
// runs) and the standard-curve wizard, the kinetic range dialog and the formula pictures.
class TCalcDialogsFactory : public ICalcDialogsFactory {
public:
    struct TViewMakers {
        TCalculationsViewMaker Calculations;
        std::function<std::unique_ptr<class IRangeDialogView>(class TRangeDialogController&)> RangeDialog;
        std::function<std::unique_ptr<class IStdCalcWizardView>(class TStdCalcWizard&)> StdCalcWizard;
    };
    explicit TCalcDialogsFactory(TViewMakers makers = {});
    ~TCalcDialogsFactory() override;

    ICalculationController* AcquireCalculationController(
        IWorkflowProcesses* workflow, IEngineProcessManager* processManager, ICalculationRequests* requests) override;
    void FreeCalculationController() override;
    bool IsCalculationControllerOpen() const override { return m_controller != nullptr; }
    IStdCalcWizard* GetStdCalcWizard(TProcessChain* chain, bool logX, bool logY) override;
    void FreeStdCalcWizard() override;
    bool IsStdCalcWizardVisible() const override;
    void ShowKineticRangeDialog(TProcessChain* chain) override;
    void CloseKineticRangeDialog() override;
    IFormulaPictures& GetFormulaPictures() override;

    TCalculationController* Controller() const { return m_controller.get(); }
    class TRangeDialogController* RangeDialog() const { return m_rangeDialog.get(); }
    class TStdCalcWizard* Wizard() const { return m_wizard.get(); }
    bool FreePending() const { return m_freePending; }
    // The range dialog's Close button: the controller goes.
    void FreeRangeDialog();

private:
    TViewMakers m_makers;
    std::unique_ptr<TCalculationController> m_controller;
    bool m_freePending = false;
    std::unique_ptr<class TRangeDialogController> m_rangeDialog;
    std::unique_ptr<class TStdCalcWizard> m_wizard;
    QObject m_queue;
};

} // namespace kivo
