/*
 * Drives the calculation dialog: the controller makes a form and one page for each table entry,
 * fills the pages' input lists from the process chain, and passes each Apply to the current page.
 * A new calculation starts with ShowDefineCalculations, which also shows the form; a change starts
 * with ShowChangeCalculation, which only prepares the page, and the Edit call shows the form. The
 * form reports back through PageChanging, DataChanged, ApplyClick and FormClosed, and
 * m_applyEnabled decides whether an Apply counts. The factory at the end owns the controller, the
 * wizard and the range dialog; it shares s_freeAllowed with the controller, so a free requested
 * during an Apply is put off.
 */
#include "calcdialogs/CalculationController.h"

#include "calcdialogs/FormulaPictures.h"
#include "calcdialogs/pages/ChannelCalcPage.h"
#include "calcdialogs/pages/ConcentrationPage.h"
#include "calcdialogs/pages/CorrectionPage.h"
#include "calcdialogs/pages/EndPointPages.h"
#include "calcdialogs/pages/EnzymKinPage.h"
#include "calcdialogs/pages/FitPages.h"
#include "calcdialogs/pages/FormulaPageController.h"
#include "calcdialogs/pages/GoodBadCalcPage.h"
#include "calcdialogs/pages/KineticFitPage.h"
#include "calcdialogs/pages/QualityPage.h"
#include "calcdialogs/pages/ReplStatPage.h"
#include "calcdialogs/pages/SpecCalcPage.h"
#include "calcdialogs/pages/StdCalcPage.h"
#include "calcdialogs/pages/TableCalcPage.h"
#include "calcdialogs/ranges/CurveSmoothPageController.h"
#include "calcdialogs/ranges/KineticPageController.h"
#include "calcdialogs/ranges/RangeDialogController.h"
#include "calcdialogs/wizard/StdCalcWizard.h"
#include "core/ProgramState.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/SettingsObjects.h"

#include <QTimer>

#include <stdexcept>

namespace kivo {

// The position in this table is the page's index everywhere: in TabHints, in m_pages, in the
// form's tabs and in constants such as ChannelPageIndex, so an entry may move only together with
// all of them. A help context of 0 makes SetHelpContexts fall back to the dialog's general one.
const std::array<TCalculationPageDef, CalculationPageCount> CalculationPages = {{
    {"PCorrections", "Corrections", tpCorrections, 3310},
    {"PReplicates", "Replicate Statistics", tpReplicateStat, 3360},
    {"PChannel", "Channel Calculations", tpChannelCalc, 3330},
    {"PCurveSmooth", "Curve Smoothing", tpSmoothCurve, 3350},
    {"PCKinCurveFit", "Kinetic Curve Fitting", tpKineticCurveFit, 3450},
    {"PKinetics", "Kinetic Calculations", tpKineticCalculation, 3340},
    {"PStandards", "Standard Curve Calculations", tpStandardsCalculation, 3370},
    {"PConcentrCalc", "Concentration Calculations", tpConcentrations, 3380},
    {"PDataCalc", "Data Calculations", tpTableCalculation, 3320},
    {"PValidations", "Validations", tpGoodBad, 3390},
    {"PQuality", "Assay Quality", tpQuality, 3400},
    {"PFormula", "User Defined Formula", tpFormula, 3410},
    {"PEnzymKin", "Enzyme Kinetic", tpEnzymKinetic, 3420},
    {"PScaling", "Curve Scaling", tpScalingCurve, 3430},
    {"PDifferentiation", "Differentiation", tpDiffCurve, 0},
    {"PSpecCalc", "Spectrum Calculations", tpSpecCalc, 3460},
}};

// In the order of CalculationPages; TabHintText picks a hint by page index alone, so a new page
// needs its hint at the same position. Each \r starts a new line of the hint.
const std::array<const char*, CalculationPageCount> TabHints = {
    "Blank corrections,\rneg. control corrections,\rbaseline correction",
    "Average,\rstandard deviation, %CV,\rminimum and maximum calculations",
    "Polarisation,\ranisotropy and\rintensity",
    "Curve smoothing, using\rmoving average method",
    "Curve fitting methods\rover a kinetic range",
    "Calculations\r(Sum, Min, Max, Avg, Slope..)\rover a kinetic range",
    "Curve fitting methods\rfor standard curve calculation",
    "Ratio, difference and percentage deviation\rbetween known and calculated concentrations",
    "Div., sub., mult. and sum\rcalculations between\rdifferent input data",
    "Good, bad and unknown\rand HIT Criteria\rdecisions on selectable\rinput data",
    "Z',\rsignal/blank,\rsignal/noise and\rpercentage calculations",
    "Well and content based formula",
    "Enzym kinetic calculations (Vmax, Km)",
    "Curve scaling",
    "Differentiation",
    "Spectrum kinetic calculations (difference and ratio between cycles)",
};

namespace {

// False while an Apply runs: a free requested then waits for the next Acquire.
bool s_freeAllowed = true;

// The exception is handed to the error manager as an object and not thrown, so the caller goes on
// and has to return by itself. Without an error manager the message is dropped.
void reportRefusal(const QString& message)
{
    if (IErrorManager* errors = GetErrorManager())
        errors->HandleError(QStringLiteral("TCalculationController"), std::invalid_argument(message.toStdString()));
}

// Holds back the freeing of the controller for its own lifetime, also when the scope is left by an
// exception. The flag is no counter, so two of these must not nest: the end of the inner one would
// allow freeing while the outer one still runs.
class TApplyRunning {
public:
    TApplyRunning() { s_freeAllowed = false; }
    ~TApplyRunning() { s_freeAllowed = true; }
    TApplyRunning(const TApplyRunning&) = delete;
    TApplyRunning& operator=(const TApplyRunning&) = delete;
};

// The page types whose inputs must have cycles; FillInputLists passes the answer on when it asks
// the workflow for a page's possible sources.
bool NeedsCycles(TProcessType type)
{
    switch (type) {
    case tpKineticCalculation:
    case tpSmoothCurve:
    case tpEnzymKinetic:
    case tpScalingCurve:
    case tpDiffCurve:
    case tpSpecCalc:
    case tpKineticCurveFit:
    case tpKineticFitResult:
    case tpCorrections:
        return true;
    default:
        return false;
    }
}

// The first value count of the first data group of the first result item; -1 without.
int FirstGroupValueCount(const TEvaluationProcess* process)
{
    // A missing process, missing data and data without groups all end in -1, so the standards
    // page's test for exactly 1 drops them together with the inputs of several values.
    const TEvaluationData* data = process ? process->GetData(0) : nullptr;
    const TDataGroup* group = data && data->DataGroupCount() > 0 ? data->GetDataGroup(0) : nullptr;
    return group ? group->DataCount() : -1;
}

} // namespace

// Fit results have no page of their own and share that of the curve fit: tpKineticFitResult
// becomes tpKineticCurveFit and gives 4. A type that is not in the table, such as tpUnknown, gives
// -1, which Page turns into nil.
int PageIndexOfType(TProcessType type)
{
    if (type == tpKineticFitResult)
        type = tpKineticCurveFit;
    for (int i = 0; i < CalculationPageCount; ++i)
        if (CalculationPages[size_t(i)].Type == type)
            return i;
    return -1;
}

// The channel tab serves two kinds of measurement, and its caption tells them apart here. The text
// compared must stay the same as the caption the controller's constructor sets for TR-FRET, or the
// tab shows the polarisation hint.
QString TabHintText(int index, const QString& tabCaption)
{
    if (index == ChannelPageIndex && tabCaption == QLatin1String("TR-FRET Calculations"))
        return QStringLiteral("Ratio and\rdelta F");
    return index >= 0 && index < CalculationPageCount ? QString::fromUtf8(TabHints[size_t(index)]) : QString();
}

// ---- THeadlessCalculationsView

THeadlessCalculationsView::THeadlessCalculationsView()
{
    // These are the states before the controller's constructor adapts the tabs to the measurement
    // type. The sheets start enabled, so every page is usable until the main window disables some.
    SheetEnabled.fill(true);
    TabVisible.fill(true);
    TabVisible[DifferentiationPageIndex] = false;
    for (int i = 0; i < CalculationPageCount; ++i)
        SheetCaptions[size_t(i)] = QString::fromUtf8(CalculationPages[size_t(i)].Caption);
}

// Shown is cleared before the event goes out, so FormClosed already finds the form hidden and
// DisableApply leaves the button alone. Closing a hidden form raises no event, which keeps the
// main window from hearing of one close twice.
void THeadlessCalculationsView::CloseForm()
{
    const bool wasShown = Shown;
    Shown = false;
    if (wasShown && OnClosed)
        OnClosed();
}

void THeadlessCalculationsView::SetCaptions(
    const QString& form, const QString& apply, const QString& applyHint, const QString& cancel)
{
    Caption = form;
    ApplyCaption = apply;
    ApplyHint = applyHint;
    CancelCaption = cancel;
}

// An index outside the table throws here, through at(), while IsSheetEnabled answers false for it.
// The setters for tabs and captions behave the same way.
void THeadlessCalculationsView::SetSheetEnabled(int index, bool enabled)
{
    SheetEnabled.at(size_t(index)) = enabled;
}

bool THeadlessCalculationsView::IsSheetEnabled(int index) const
{
    return index >= 0 && index < CalculationPageCount && SheetEnabled[size_t(index)];
}

void THeadlessCalculationsView::SetTabVisible(int index, bool visible)
{
    TabVisible.at(size_t(index)) = visible;
}

bool THeadlessCalculationsView::IsTabVisible(int index) const
{
    return index >= 0 && index < CalculationPageCount && TabVisible[size_t(index)];
}

void THeadlessCalculationsView::SetSheetCaption(int index, const QString& caption, const QString& groupCaption)
{
    SheetCaptions.at(size_t(index)) = caption;
    GroupCaptions.at(size_t(index)) = groupCaption;
}

namespace {

// Built at the first call and then kept. An entry that the three functions leave empty is no
// error: the controller then tries MakeEndPointPage for that type.
const std::array<TPageMaker, CalculationPageCount>& headlessPageMakers()
{
    static const std::array<TPageMaker, CalculationPageCount> makers = [] {
        std::array<TPageMaker, CalculationPageCount> built;
        AddRangePageMakers(built);
        AddFitPageMakers(built);
        AddReferencePageMakers(built);
        return built;
    }();
    return makers;
}

} // namespace

// ---- TCalculationController

TCalculationController::TCalculationController(IWorkflowProcesses* workflow, IEngineProcessManager* processManager,
    const TCalculationsViewMaker& viewMaker, ICalculationRequests* requests)
    : m_requests(requests)
    , m_workflow(workflow)
    , m_processManager(processManager)
{
    // The chain is taken once, at construction. Without a process manager there is none, and then
    // the input lists are not filled and GetChainIdentNr answers -1.
    m_chain = processManager ? processManager->GetChain(-1) : nullptr;
    // The form is made before the pages because each page is given the form when it is made. A
    // view maker therefore gets a controller that has no pages yet.
    m_form = viewMaker ? viewMaker(*this) : nullptr;
    if (!m_form) {
        auto headless = std::make_unique<THeadlessCalculationsView>();
        // Gives the headless form the same close path as a real one, so pages are reset and the
        // main window is told without widgets too.
        headless->OnClosed = [this] { FormClosed(); };
        m_form = std::move(headless);
    }
    // A page the registry's makers leave empty is the headless page of its kind, else its end point page, else an
    // unbuilt page.
    for (int i = 0; i < CalculationPageCount; ++i) {
        const TPageMaker& filled = Gui().CalculationPages[size_t(i)];
        const TPageMaker& maker = filled ? filled : headlessPageMakers()[size_t(i)];
        // A maker that is set may still answer nil, which leads to the same fallbacks as an empty
        // one. After the last fallback every slot of m_pages is filled; FillInputLists and
        // FormClosed use the pages without a check.
        std::unique_ptr<TProcessPageController> page = maker ? maker(m_form.get(), this) : nullptr;
        if (!page)
            page = MakeEndPointPage(CalculationPages[size_t(i)].Type, m_form.get(), this);
        if (!page)
            page = std::make_unique<TUnbuiltPageController>(m_form.get(), this, CalculationPages[size_t(i)].Type);
        page->SetPageIndex(i);
        m_pages[size_t(i)] = std::move(page);
    }

    // The channel page only for polarisation and TR-FRET runs, the spectrum page only for spectra.
    const TMessTypID measType = ProgramState().CurrentMeasType;
    // Hidden first, so that every measurement type not named below leaves it hidden. The type is
    // read when the controller is made: tabs and captions do not follow a later change of it, only
    // the help context does.
    m_form->SetTabVisible(ChannelPageIndex, false);
    if (measType == MESSID_POLAR1) {
        m_form->SetSheetCaption(
            ChannelPageIndex, QStringLiteral("FP Calculations"), QStringLiteral(" FP Calculations "));
        m_form->SetTabVisible(ChannelPageIndex, true);
    } else if (measType == MESSID_TRF2) {
        m_form->SetSheetCaption(
            ChannelPageIndex, QStringLiteral("TR-FRET Calculations"), QStringLiteral(" TR-FRET Calculations "));
        m_form->SetTabVisible(ChannelPageIndex, true);
    }
    m_form->SetTabVisible(SpectrumPageIndex, measType == MESSID_SPECTRO);
    m_form->SetTabVisible(DifferentiationPageIndex, false);
    m_currentPage = m_pages[0].get();
    m_form->SetActivePage(0);
}

TCalculationController::~TCalculationController()
{
    // The form goes first: its last close must not reach pages that are gone.
    m_form.reset();
}

bool TCalculationController::FreeAllowed()
{
    return s_freeAllowed;
}

TProcessPageController* TCalculationController::Page(int index) const
{
    return index >= 0 && index < CalculationPageCount ? m_pages[size_t(index)].get() : nullptr;
}

TProcessPageController* TCalculationController::PageOfType(TProcessType type, const char* operation) const
{
    if (TProcessPageController* page = Page(PageIndexOfType(type)))
        return page;
    // Callers never pass such a type; refused and reported instead of failing the caller.
    reportRefusal(QStringLiteral("%1: no page for the process type %2")
                      .arg(QString::fromUtf8(operation), QString::number(int(type))));
    return nullptr;
}

// Compares pointers and does not look into the page's processes, so it can also judge a pointer
// whose process is gone. Inputs that are not set pass; without a chain, any input that is set
// fails.
bool TCalculationController::InputsInChain(const TProcessPageController& page) const
{
    for (TEvaluationProcess* process : {page.Input1(), page.Input2(), page.EditedProcess()}) {
        if (!process)
            continue;
        bool found = false;
        for (int i = 0; m_chain && i < m_chain->GetProcessCount() && !found; ++i)
            found = m_chain->GetProcessByIndex(i) == process;
        if (!found)
            return false;
    }
    return true;
}

int32_t TCalculationController::GetChainIdentNr() const
{
    return m_chain ? m_chain->GetChainID() : -1;
}

// The channel page's help depends on the measurement: 3335 for polarisation, 3337 for TR-FRET,
// otherwise 3330. The differentiation page has 0 in the table and so gets CalculationsHelpContext.
void TCalculationController::SetHelpContexts()
{
    const int32_t channelHelp = ProgramState().CurrentMeasType == MESSID_POLAR1 ? 3335
        : ProgramState().CurrentMeasType == MESSID_TRF2                         ? 3337
                                                                                : 3330;
    const int index = m_currentPage ? m_currentPage->PageIndex() : 0;
    const int32_t help = index == ChannelPageIndex ? channelHelp : CalculationPages[size_t(index)].HelpContext;
    m_form->SetHelpContext(help > 0 ? help : CalculationsHelpContext);
}

// Refills the lists of all pages, not just the current one, from the chain as it is now. It
// therefore runs again after an Apply that created something, and before an input is selected.
// leftOut is the process being changed, which must not be offered as its own source.
void TCalculationController::FillInputLists(TEvaluationProcess* leftOut)
{
    for (const auto& page : m_pages) {
        const TProcessType type = page->ProcessType();
        const bool correctionsOrSpectrum = type == tpCorrections || type == tpSpecCalc;
        const TProcessTypes allowed = GetAllowedSourceTypes(type, type == tpCorrections);
        if (!m_chain)
            return;
        // Without a workflow the list is empty and still handed to the page, so entries from an
        // earlier fill do not stay behind.
        TProcessCaptionList list = m_workflow ? m_workflow->GetChainProcessList(
                                       m_chain, allowed, type != tpSpecCalc, NeedsCycles(type), correctionsOrSpectrum)
                                              : TProcessCaptionList();
        if (leftOut) {
            const auto it = std::find_if(
                list.begin(), list.end(), [leftOut](const auto& entry) { return entry.second == leftOut; });
            if (it != list.end())
                list.erase(it);
        }
        // A standard curve needs one value per well: a process whose first group holds 1 value
        // stays, while one with 20 values, or with no group at all (-1), is removed.
        if (type == tpStandardsCalculation)
            std::erase_if(list, [](const auto& entry) { return FirstGroupValueCount(entry.second) != 1; });
        page->FillInputList(std::move(list));
    }
}

// The flag is cleared even while the form is hidden, because ApplyClick relies on it and not on
// the button's state. The button itself is touched only on a shown form.
void TCalculationController::DisableApply()
{
    m_applyEnabled = false;
    if (m_form->IsShown())
        m_form->SetApplyEnabled(false);
}

// Called after a change on the page, and by the controller itself without a process after a page
// switch. While the form is hidden nothing happens, so filling a page before it is shown neither
// raises the input event nor turns Apply on.
void TCalculationController::DataChanged(TEvaluationProcess* selectedInput)
{
    if (!m_form->IsShown() || !m_currentPage)
        return;
    // While this is set EnableCorrections does nothing, so the input event below cannot change the
    // correction boxes in the middle of handling a change.
    m_busy = true;
    TProcessPageController* page = m_currentPage;
    // A page that edits an existing process keeps its inputs, and the listener is not called. For
    // a new calculation the selected process goes into the slot the user last worked in; a slot
    // other than 1 or 2 stores nothing and raises no event.
    if (!page->EditedProcess()) {
        const int32_t slot = page->InputSlot();
        if (selectedInput && slot == 1)
            page->SetInput1(selectedInput);
        else if (selectedInput && slot == 2)
            page->SetInput2(selectedInput);
        if (m_onInputChanged && (slot == 1 || slot == 2))
            m_onInputChanged(slot == 1 ? page->Input1() : page->Input2());
    }
    // Asked after the input event, so whatever the listener changed on the page counts in the
    // answer.
    m_applyEnabled = page->IsValid();
    m_form->SetApplyEnabled(m_applyEnabled);
    m_busy = false;
}

// DataChanged reads this slot to decide where the selected process goes, so the slot has to be
// reported before the selection.
void TCalculationController::ProcessCtrlSelected(int32_t slot)
{
    if (m_currentPage)
        m_currentPage->SetInputSlot(slot);
}

// The answer is true in each case, so a tab change is not refused here. For an index without a
// page the current page stays, but Apply is already off.
bool TCalculationController::PageChanging(int newIndex)
{
    DisableApply();
    TProcessPageController* page = Page(newIndex);
    if (!page)
        return true;
    m_currentPage = page;
    SetHelpContexts();
    m_form->HighlightTab(-1);
    m_currentPage->ShowPage();
    m_form->HighlightTab(newIndex);
    // The corrections page opens with Apply off whatever its IsValid would say, and without an
    // input event. On the other pages DataChanged turns Apply on at once when the settings are
    // already valid.
    if (m_currentPage->ProcessType() == tpCorrections)
        DisableApply();
    else
        DataChanged();
    return true;
}

// A click counts only while m_applyEnabled is set, so one that arrives after DisableApply does
// nothing.
void TCalculationController::ApplyClick()
{
    if (!m_applyEnabled || !m_currentPage)
        return;
#ifndef NDEBUG
    // Debug builds only: a stale input is reported here, before the page's Apply could use it.
    if (!InputsInChain(*m_currentPage)) {
        reportRefusal(QStringLiteral("ApplyClick: an input of the page is no process of the chain"));
        return;
    }
#endif
    // Lives to the end of the method. If the main window frees the controller from within its
    // DlgConfirmed handler, the factory just notes it, and this object and its page still exist
    // for the lines after Apply.
    TApplyRunning running;
    // Must come before Apply: a second click that arrives while the main window calculates would
    // otherwise start the same calculation again.
    DisableApply();
    m_currentPage->Apply();
    // A change is finished with one Apply, so the dialog closes. A new calculation leaves it open,
    // with the lists read again so that they match the changed chain.
    if (m_changeMode)
        CloseDialog();
    else
        FillInputLists();
}

// Apply goes off at once although the form closes later, so no click is accepted in between. The
// timer is tied to m_queue and is dropped if that is destroyed first; whether the form is still
// shown is asked when the timer fires.
void TCalculationController::CloseDialog()
{
    DisableApply();
    // Queued: the caller (often a handler of the form itself) finishes first, and no nested event loop runs.
    QTimer::singleShot(0, &m_queue, [this] {
        if (m_form->IsShown())
            m_form->CloseForm();
    });
}

// The pages are reset before the main window hears of the close, so a handler that asks for a
// page's edited process or inputs meets the reset pages.
void TCalculationController::FormClosed()
{
    for (const auto& page : m_pages)
        page->Reset();
    DisableApply();
    if (m_requests)
        m_requests->OnCalcDialogClosed();
}

// Goes through the factory, which owns the range dialog, so that dialog does not depend on the
// life of this controller.
void TCalculationController::RangesClick()
{
    if (IsChainReady(m_chain))
        ShowKineticRangeDialog(m_chain);
}

// Starts a new calculation. A type without a page is refused before anything is changed, so
// captions, mode and the listener of a dialog already open stay as they were.
void TCalculationController::ShowDefineCalculations(TProcessType type, TInputChangedEvent inputChanged)
{
    TProcessPageController* target = nullptr;
    if (type != tpUnknown && !(target = PageOfType(type, "ShowDefineCalculations")))
        return;
    m_onInputChanged = std::move(inputChanged);
    m_form->SetCaptions(QStringLiteral("Define Calculations..."), QStringLiteral("Apply"),
        QStringLiteral("Apply the changes"), QStringLiteral("Close"));
    FillInputLists();
    m_changeMode = false;
    if (target) {
        m_currentPage = target;
    } else {
        // For tpUnknown the pages are tried in table order, and the first with an enabled sheet
        // and a visible tab wins. The form's present state counts, so after DisableAllPages the
        // states must be committed before this call, or the search still sees the old ones.
        for (const auto& page : m_pages) {
            page->SetEditedProcess(nullptr);
            const int index = page->PageIndex();
            if (m_form->IsSheetEnabled(index) && m_form->IsTabVisible(index)) {
                m_currentPage = page.get();
                break;
            }
        }
    }
    if (!m_currentPage)
        return; // no page usable on this run
    // Without an edited process the page counts as new, which is what lets DataChanged store
    // inputs and call the listener.
    m_currentPage->SetEditedProcess(nullptr);
    m_currentPage->ShowPage();
    m_form->SetTabsVisible(true);
    SetHelpContexts();
    // Has to come before DataChanged at the end, which does nothing on a hidden form and would
    // leave Apply off.
    m_form->ShowForm();
    m_form->SetActivePage(m_currentPage->PageIndex());
    if (m_requests)
        m_requests->OnCalcDialogShown();
    if (m_currentPage->ProcessType() == tpCorrections)
        DisableApply();
    else
        DataChanged();
}

// Prepares the change but does not show the form; that is left to the Edit call, which comes with
// the settings to fill in. The tabs are hidden so the user stays on this page, and the process
// being changed is set separately through SetPageEditedProcess.
void TCalculationController::ShowChangeCalculation(TProcessType type, TInputChangedEvent inputChanged)
{
    TProcessPageController* page = PageOfType(type, "ShowChangeCalculation");
    if (!page)
        return;
    m_onInputChanged = std::move(inputChanged);
    m_changeMode = true;
    m_form->SetCaptions(QStringLiteral("Change Calculation"), QStringLiteral("OK"),
        QStringLiteral("Apply the changes and close the window"), QStringLiteral("Cancel"));
    m_currentPage = page;
    m_form->SetActivePage(page->PageIndex());
    SetHelpContexts();
    page->ShowPage();
    m_form->SetTabsVisible(false);
}

// Touches nothing on the form: it starts a list of wanted states with every page off, which
// SetPageEnabled then edits. A second call before the commit starts that list over.
void TCalculationController::DisableAllPages()
{
    m_pendingPages = std::vector<bool>(size_t(CalculationPageCount), false);
}

void TCalculationController::CommitPageStates()
{
    if (!m_pendingPages)
        return;
    // The list is taken out before the form is touched, so from here on SetPageEnabled acts on the
    // form directly again.
    const std::vector<bool> pages = *std::exchange(m_pendingPages, std::nullopt);
    for (int i = 0; i < CalculationPageCount; ++i) {
        try {
            // Only differences reach the form: a page that is enabled now and was turned off and
            // on again in the list compares true with true and is left alone.
            if (m_form->IsSheetEnabled(i) != pages[size_t(i)])
                m_form->SetSheetEnabled(i, pages[size_t(i)]);
        } catch (...) {
            // Caught page by page, so one that fails does not keep the later ones from getting
            // their state.
            LogProblem(QStringLiteral("TCalculationController"),
                QStringLiteral("Page %1 not enabled or disabled").arg(i),
                QStringLiteral("TCalculationController.CommitPageStates"));
        }
    }
}

void TCalculationController::SetPageEnabled(TProcessType type, bool enabled)
{
    const int index = PageIndexOfType(type);
    if (index < 0) {
        // Called just for its report; the type is known to have no page.
        PageOfType(type, "SetPageEnabled");
        return;
    }
    // Between DisableAllPages and CommitPageStates the wish is only noted, and the last call for a
    // page wins. Outside of that the form changes immediately.
    if (m_pendingPages) {
        (*m_pendingPages)[size_t(index)] = enabled;
        return;
    }
    try {
        m_form->SetSheetEnabled(index, enabled);
    } catch (...) {
        LogProblem(QStringLiteral("TCalculationController"),
            QStringLiteral("Page %1 not enabled or disabled").arg(index),
            QStringLiteral("TCalculationController.SetPageEnabled"));
    }
}

// Also nil for a type without a page; that case differs from a new calculation only by the report.
TEvaluationProcess* TCalculationController::GetPageEditedProcess(TProcessType type) const
{
    TProcessPageController* page = PageOfType(type, "GetPageEditedProcess");
    return page ? page->EditedProcess() : nullptr;
}

TEvaluationProcess* TCalculationController::GetPageInputProcess(TProcessType type, int32_t slot) const
{
    TProcessPageController* page = PageOfType(type, "GetPageInputProcess");
    return page ? page->InputProcess(slot) : nullptr;
}

void TCalculationController::SetPageEditedProcess(TProcessType type, TEvaluationProcess* process)
{
    if (TProcessPageController* page = PageOfType(type, "SetPageEditedProcess"))
        page->SetEditedProcess(process);
}

// The lists are filled again before the selection, without the process the page edits, so
// SetPageEditedProcess has to come first. The spectrum page is the exception and keeps its edited
// process in the list.
void TCalculationController::SelectPageInput(TProcessType type, int32_t processNumber, int32_t slot)
{
    TProcessPageController* page = PageOfType(type, "SelectPageInput");
    if (!page)
        return;
    FillInputLists(type == tpSpecCalc ? nullptr : page->EditedProcess());
    page->SelectInput(processNumber, slot);
}

void TCalculationController::EnableCorrections(
    bool blank, bool allBlanks, bool negControl, bool allNegControls, bool baseline)
{
    // Nothing while a change is handled.
    if (m_busy)
        return;
    // The page may come from a maker in the registry or be an unbuilt one, so its class is
    // checked; a page of another class ignores the call.
    if (auto* page = dynamic_cast<TCorrectionPageController*>(Page(PageIndexOfType(tpCorrections))))
        page->EnableCorrections(blank, allBlanks, negControl, allNegControls, baseline);
}

void TCalculationController::SetStdCalcLogScales(bool logX, bool logY)
{
    if (auto* page = dynamic_cast<TStdCalcPageController*>(Page(PageIndexOfType(tpStandardsCalculation))))
        page->SetLogScales(logX, logY);
}

void TCalculationController::UpdateDecimalSeparators()
{
    if (!m_form->IsShown())
        return;
    for (const auto& page : m_pages)
        if (page)
            page->ReapplyDecimalSeparators();
    m_form->ReapplyDecimalSeparators();
}

// The order matters: DisableApply reaches the button only once the form is shown, and filling the
// page may have left Apply on. With no page nothing is shown and the main window is not told.
void TCalculationController::EditShown(TProcessPageController* page)
{
    if (!page)
        return;
    m_form->ShowForm();
    if (m_requests)
        m_requests->OnCalcDialogShown();
    DisableApply();
}

// The settings are captured by reference, here and in the other Edit methods, so EditPage has to
// run the function before it returns and must not store it.
void TCalculationController::EditChannelCalc(TChannelCalc calculation, int32_t chromaticNumber, bool ignoreGroups,
    bool eachGroup, const QString& negControlContent, const QString& negControlGroup, double ratioFactor)
{
    EditPage<TChannelCalcPageController>(tpChannelCalc, "EditChannelCalc", [&](TChannelCalcPageController& page) {
        page.EditChannelCalc(
            calculation, chromaticNumber, ignoreGroups, eachGroup, negControlContent, negControlGroup, ratioFactor);
    });
}

void TCalculationController::EditConcentrationCalc(TConcentrCalc calculation, double ratioFactor)
{
    EditPage<TConcentrationCalcPageController>(tpConcentrations, "EditConcentrationCalc",
        [&](TConcentrationCalcPageController& page) { page.EditConcentrationCalc(calculation, ratioFactor); });
}

void TCalculationController::EditCorrection(int32_t startCycle, int32_t stopCycle)
{
    EditPage<TCorrectionPageController>(tpCorrections, "EditCorrection",
        [&](TCorrectionPageController& page) { page.EditCorrection(startCycle, stopCycle); });
}

void TCalculationController::EditCurveSmooth(int32_t width, int32_t rangeNumber)
{
    EditPage<TCurveSmoothPageController>(tpSmoothCurve, "EditCurveSmooth",
        [&](TCurveSmoothPageController& page) { page.LoadSettings(width, rangeNumber); });
}

void TCalculationController::EditCurveDiff(int32_t order, int32_t rangeNumber)
{
    EditPage<TCurveDiffPageController>(tpDiffCurve, "EditCurveDiff",
        [&](TCurveDiffPageController& page) { page.LoadDiffCurveObj(order, rangeNumber); });
}

void TCalculationController::EditCurveScaling(int32_t rangeNumber)
{
    EditPage<TCurveScalingPageController>(
        tpScalingCurve, "EditCurveScaling", [&](TCurveScalingPageController& page) { page.LoadSettings(rangeNumber); });
}

void TCalculationController::EditTableCalc(int32_t firstSource, int32_t secondSource, TRangeCalc operation,
    double factor, const QString& firstChannel, const QString& secondChannel, int32_t firstChromatic,
    int32_t secondChromatic)
{
    EditPage<TTableCalcPageController>(tpTableCalculation, "EditTableCalc", [&](TTableCalcPageController& page) {
        page.LoadSettings(
            firstSource, secondSource, operation, factor, firstChannel, secondChannel, firstChromatic, secondChromatic);
    });
}

void TCalculationController::EditEnzymKin(
    const QString& channel, int32_t chromatic, int32_t rangeNumber, const TEnzymKinObj& settings)
{
    EditPage<TEnzymKinPageController>(tpEnzymKinetic, "EditEnzymKin",
        [&](TEnzymKinPageController& page) { page.LoadSettings(channel, chromatic, rangeNumber, settings); });
}

// The formula is destroyed when this call returns, so the page may read it while loading but must
// not keep the pointer.
void TCalculationController::EditFormula(std::unique_ptr<TFormulaObject> formula)
{
    EditPage<TFormulaPageController>(
        tpFormula, "EditFormula", [&](TFormulaPageController& page) { page.LoadFormulaObject(formula.get()); });
}

void TCalculationController::EditGoodBad(const TGoodBadCalcObj& settings)
{
    EditPage<TGoodBadCalcPageController>(
        tpGoodBad, "EditGoodBad", [&](TGoodBadCalcPageController& page) { page.LoadSettings(settings); });
}

void TCalculationController::EditKineticCalc(const TKinCalcObj& settings, int32_t rangeNumber)
{
    EditPage<TKineticPageController>(tpKineticCalculation, "EditKineticCalc",
        [&](TKineticPageController& page) { page.LoadKinCalcObj(settings, rangeNumber); });
}

void TCalculationController::EditKineticFit(
    const TKinFitObj& settings, const T2SArray& parameters, const TBArray& inUse)
{
    EditPage<TKineticFitPageController>(tpKineticCurveFit, "EditKineticFit",
        [&](TKineticFitPageController& page) { page.LoadSettings(settings, parameters, inUse); });
}

void TCalculationController::EditQuality(const TQualityCalcObj& settings)
{
    EditPage<TQualityPageController>(
        tpQuality, "EditQuality", [&](TQualityPageController& page) { page.EditQuality(settings); });
}

void TCalculationController::EditReplStat(TStatCalc statistic, int32_t quantilePercent)
{
    EditPage<TReplStatPageController>(tpReplicateStat, "EditReplStat",
        [&](TReplStatPageController& page) { page.EditReplStat(statistic, quantilePercent); });
}

void TCalculationController::EditStdCalc(const TStdCalcObj& settings)
{
    EditPage<TStdCalcPageController>(
        tpStandardsCalculation, "EditStdCalc", [&](TStdCalcPageController& page) { page.LoadSettings(settings); });
}

void TCalculationController::EditSpecCalc(const TSpecCalcObj& settings)
{
    EditPage<TSpecCalcPageController>(
        tpSpecCalc, "EditSpecCalc", [&](TSpecCalcPageController& page) { page.EditSpecCalc(settings); });
}

// ---- TCalcDialogsFactory

TCalcDialogsFactory::TCalcDialogsFactory(TViewMakers makers)
    : m_makers(std::move(makers))
{ }

TCalcDialogsFactory::~TCalcDialogsFactory() = default;

// Gives back the existing controller whatever workflow and process manager are passed; those
// arguments count only when a new one is made.
ICalculationController* TCalcDialogsFactory::AcquireCalculationController(
    IWorkflowProcesses* workflow, IEngineProcessManager* processManager, ICalculationRequests* requests)
{
    if (!processManager)
        return nullptr;
    // Carries out a free that was put off during an Apply. If that Apply is still running, the
    // free is put off once more and the same controller is returned.
    if (m_controller && m_freePending)
        FreeCalculationController();
    if (!m_controller) {
        try {
            m_controller
                = std::make_unique<TCalculationController>(workflow, processManager, m_makers.Calculations, requests);
        } catch (...) {
            // No dialog opens; the caller treats the missing controller as a refusal.
            LogProblem(QStringLiteral("TCalcDialogsFactory"), QStringLiteral("Calculation dialog not created"),
                QStringLiteral("TCalcDialogsFactory.AcquireCalculationController"));
            m_controller.reset();
            return nullptr;
        }
    }
    return m_controller.get();
}

// During an Apply the request is only remembered and the controller stays usable; the next Acquire
// carries it out.
void TCalcDialogsFactory::FreeCalculationController()
{
    if (!m_controller)
        return; // nothing to free: the next controller must live
    if (!TCalculationController::FreeAllowed()) {
        m_freePending = true;
        return;
    }
    m_freePending = false;
    // Destroying the controller closes its form, which can call back into the main window. reset
    // clears the pointer before it deletes, so a second free from there finds no controller and
    // returns.
    TApplyRunning freeing;
    m_controller.reset();
}

// logX and logY take effect only when a wizard is made; one that already exists for this chain is
// returned with the scales it has.
IStdCalcWizard* TCalcDialogsFactory::GetStdCalcWizard(TProcessChain* chain, bool logX, bool logY)
{
    if (!IsChainReady(chain))
        return nullptr;
    if (m_wizard && m_wizard->Chain() != chain)
        FreeStdCalcWizard();
    if (!m_wizard) {
        try {
            // A range deleted while the wizard is hidden frees it, once the range's notification is over.
            m_wizard = std::make_unique<TStdCalcWizard>(
                chain, logX, logY, chain->GetRawDataProcess(), m_makers.StdCalcWizard, [this] {
                    QTimer::singleShot(0, &m_queue, [this] {
                        // Looked at again when the timer fires: by then the wizard may have been
                        // freed or shown, and a visible one is kept.
                        if (m_wizard && !m_wizard->IsVisible())
                            FreeStdCalcWizard();
                    });
                });
        } catch (const EHandledException&) {
            // Only an error that counts as handled becomes nil; any other exception goes on to the
            // caller.
            return nullptr;
        }
    }
    return m_wizard.get();
}

// The pointer is moved out first, so while the wizard is being destroyed the factory already holds
// none and IsStdCalcWizardVisible answers false.
void TCalcDialogsFactory::FreeStdCalcWizard()
{
    std::unique_ptr<TStdCalcWizard> wizard = std::move(m_wizard);
    wizard.reset();
}

bool TCalcDialogsFactory::IsStdCalcWizardVisible() const
{
    return m_wizard && m_wizard->IsVisible();
}

// One dialog serves all chains: it is made at the first call and pointed at the given chain on
// each one. Its close button also frees it, and the next call then makes a new one.
void TCalcDialogsFactory::ShowKineticRangeDialog(TProcessChain* chain)
{
    if (!m_rangeDialog) {
        m_rangeDialog = std::make_unique<TRangeDialogController>(m_makers.RangeDialog);
        m_rangeDialog->OnCloseButton = [this] { FreeRangeDialog(); };
    }
    m_rangeDialog->ShowForChain(chain);
}

// Closes the dialog but keeps its controller for the next call, unlike the close button, which
// leads to FreeRangeDialog.
void TCalcDialogsFactory::CloseKineticRangeDialog()
{
    if (m_rangeDialog)
        m_rangeDialog->Close();
}

void TCalcDialogsFactory::FreeRangeDialog()
{
    // The button's own handler is still running: the controller goes once it returns, unless it was shown again.
    QTimer::singleShot(0, &m_queue, [this] {
        if (m_rangeDialog && !m_rangeDialog->Form().IsShown())
            m_rangeDialog.reset();
    });
}

IFormulaPictures& TCalcDialogsFactory::GetFormulaPictures()
{
    return FormulaBmpProvider();
}

} // namespace kivo
