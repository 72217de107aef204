/*
 * Connects the main window to its well windows, tool dialogs, layout manager hooks and plate and
 * table printing. The constructor hands out callbacks that look up the window's state when they
 * run, and the destructor empties the shared slots before the objects behind them go. The colour
 * dialog is made on first use and found through the program-wide registry, so a dialog made
 * elsewhere is reused. Printing gathers the window's current view state into a request and passes
 * it to the view print routines.
 */
#include "app/widgets/ViewWindowsWiring.h"

#include "app/CommandStates.h"
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "app/mainwindow/pages/TablePage.h"
#include "app/mainwindow/pages/ViewExportSelection.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/OpenTestWindow.h"
#include "app/widgets/pages/ChartPageWidgets.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "app/widgets/pages/WorkingPagesRefresh.h"
#include "core/GlobalGui.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/GuiRegistry.h"
#include "core/widgets/PrinterLayer.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "output/KivoPrintGenerator.h"
#include "views/ViewsFactory.h"
#include "views/widgets/PlateGrid.h"
#include "views/widgets/PlatePrint.h"
#include "views/widgets/TablePrint.h"
#include "views/widgets/WellBorderResizerDialog.h"
#include "views/widgets/WellScanDialogs.h"
#include "views/widgets/WellScanThresholdDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>

namespace kivo {

namespace {

constexpr int32_t kThresholdHelp = 2100;
constexpr int32_t kBorderHelp = 2000;
// "Color Settings": its own help context, then those of two colours, three colours and the gradient.
const std::vector<int32_t> kColorHelp {180, 182, 184, 186};
// The legend panel's colour pictures and line height.
constexpr int kLegendSwatch = 12;
constexpr int kLegendLine = 18;

} // namespace

TViewWindowsWiring::TViewWindowsWiring(TKivoMainWindow& form)
    : m_form(form)
{
    // The hooks ask the window at the time of the call, so later changes of page, cycle or chart
    // are seen without wiring them again.
    TWellWindowsHooks hooks;
    hooks.Cycles = [this] { return PlateCycles(); };
    hooks.SetActivePage = [this](TPageIndex page) { m_form.SetActivePage(page); };
    hooks.BeforeWellScan = [this] { LendPrintTables(); };
    hooks.SpectrumChart
        = [this] { return dynamic_cast<ISpectrumCurveController*>(m_form.PageChart(TPageIndex::Spectrum)); };
    // The plate view controller is dereferenced here, so the window must have made it before this
    // object is constructed.
    m_wells = std::make_unique<TWellWindows>(form.Controller(), *form.GetPlateViewController(), std::move(hooks));
    // The spectrum page's button and popup.
    if (TSpectrumCurvePage* spectrum = form.SpectrumPage()) {
        spectrum->OnAddWavelength = [this] { m_wells->AddWavelengthClick(); };
        spectrum->OnRemoveWavelength = [this](double wavelength) { m_wells->RemoveWavelengthClick(wavelength); };
    }

    // Both dialogs stay hidden until the well-scan window shows them beside itself.
    m_thresholds = new TWellScanThresholdDialog(&form, kThresholdHelp);
    m_thresholds->setObjectName(QStringLiteral("WellScanThresholdDlg"));
    m_thresholds->OnThresholdsApplied = [this](const TWellScanThresholds& t) { m_wells->WellThresholdsChanged(t); };
    // The entries take decimals as the current run's raw data shows them.
    m_thresholds->ProcessTypeOfRun = [] {
        // Read anew on each call, as the current run can change while the dialog lives; without a
        // ready chain or a raw data process the type is unknown.
        TProcessChain* chain = CurrentReadyChain();
        const TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
        return raw ? raw->GetProcessType() : tpUnknown;
    };
    m_border = new TWellBorderResizerDialog(&form, kBorderHelp);
    m_border->setObjectName(QStringLiteral("WellBorderResizer"));
    m_border->Rule().OnChange = [this](double diameter) { m_wells->WellBorderChanged(diameter); };
    // The registry takes plain pointers and owns nothing; the destructor sets them back to null.
    WellScanDialogs().Thresholds = m_thresholds;
    WellScanDialogs().Border = m_border;

    m_layoutHooks = std::make_unique<TLayoutManagerHooks>([this] {
        // A manager window that is missing or hidden is left alone; only a visible one reloads its
        // list.
        TOpenTestWindow* manager = m_form.ManagerWindow();
        if (manager && manager->isVisible())
            manager->Controller().ReloadTestRuns();
    });

    // The plate's Excel export takes the tree's selection.
    form.PlateExportHooks.SelectedNodeCount = [this] { return SelectedNodeCount(m_form.Controller().Workflow()); };
    form.PlateExportHooks.SelectedProcesses = [this] { return SelectedRunProcesses(m_form.Controller().Workflow()); };
    form.PlateExportHooks.SetHourglass = [this](bool on) { m_form.SetHourglass(on); };
    // The table's sheet is named from its ticked interval groups, else its cycle box ("End point" without cycles: a
    // run without cycles has no interval groups, whatever is ticked).
    form.TablePage()->ExcelCaption = [this] {
        const QComboBox* box = m_form.TablePage()->CycleBox();
        const TTableIntervalGroups& groups = m_form.TableIntervalGroups();
        if (box->count() == 0)
            return TableExcelCaption(CycleWord(), {}, {}, QString());
        return TableExcelCaption(CycleWord(), groups.Texts, groups.Checks, box->currentText());
    };

    // "&Color Mode Settings..." is offered on the plate page in colour mode; runs, pages and modes change it.
    // A change of the command itself (all test-run commands on, say) is put right again.
    connect(
        &form.Controller().Commands(), &TCommandStates::StateChanged, this, [this] { UpdateColorSettingsCommand(); });
    connect(form.WorkingPages(), &QTabWidget::currentChanged, this, [this] { UpdateColorSettingsCommand(); });
    form.Controller().ViewModeApplied = [this] { UpdateColorSettingsCommand(); };
    // The connections above report changes only, so the starting state is set once by hand.
    UpdateColorSettingsCommand();

    // After the page's own handler, which finished the pending press.
    connect(form.PlatePage()->Grid(), &TPlateGrid::CellDoubleClicked, this,
        [this](const TPlateGridHit& hit) { m_wells->WellDoubleClicked(hit.Row, hit.Col); });
    UpdateWellCommands();
}

TViewWindowsWiring::~TViewWindowsWiring()
{
    // This callback captures this object, so it is emptied before the members it uses are
    // destroyed.
    m_form.Controller().ViewModeApplied = nullptr;
    // The registration holds a pointer to the dialog and therefore goes before the dialog itself.
    m_colorInstall.reset();
    m_colorDialog.reset();
    WellScanDialogs().Thresholds = nullptr;
    WellScanDialogs().Border = nullptr;
    // The page's callbacks lead to m_wells, so they are cleared while it still exists.
    if (TSpectrumCurvePage* spectrum = m_form.SpectrumPage()) {
        spectrum->OnAddWavelength = nullptr;
        spectrum->OnRemoveWavelength = nullptr;
    }
    m_layoutHooks.reset();
    m_wells.reset();
}

// Reuses the registered dialog if there is one; only a dialog made here gets the parent, the
// registration and the confirm callback below. Without a plate view controller there are no
// settings to show, and nothing happens.
void TViewWindowsWiring::ShowColorSettings()
{
    IPlateViewController* plate = m_form.GetPlateViewController();
    if (!plate)
        return;
    // The well-scan window may have made the program's one window already.
    IColorSettingsDialog* dialog = Gui().ColorSettingsDialog.Get();
    if (!dialog) {
        m_colorDialog = GetViewsFactory()->CreateColorSettingsDialog(kColorHelp);
        if (!m_colorDialog)
            return;
        // The Dialog flag keeps it a window of its own, since a plain child would be drawn inside
        // the main window. The main window becomes its Qt parent while m_colorDialog still owns
        // it, so it must be released before the main window deletes its children.
        if (auto* widget = dynamic_cast<QWidget*>(m_colorDialog.get())) {
            widget->setParent(&m_form, widget->windowFlags() | Qt::Dialog);
            widget->setObjectName(QStringLiteral("ColorGradientForm"));
        }
        m_colorInstall
            = std::make_unique<TScopedGuiSlot<IColorSettingsDialog>>(Gui().ColorSettingsDialog, m_colorDialog.get());
        dialog = m_colorDialog.get();
        // The controller takes the dialog's settings and redraws the grid.
        dialog->SetOnConfirm([this] {
            // The controller is looked up at confirmation instead of being captured, so one that
            // has gone by then is simply skipped.
            if (IPlateViewController* receiver = m_form.GetPlateViewController())
                receiver->ApplyDialogColorSettings();
        });
    }
    // The settings are loaded on each showing, so a reused dialog starts from the controller's
    // present colours.
    dialog->ShowSettings(plate->GetColorSettings());
}

// Frees only a dialog made by ShowColorSettings; one that was registered elsewhere stays.
void TViewWindowsWiring::ReleaseColorSettings()
{
    m_colorInstall.reset();
    m_colorDialog.reset();
}

void TViewWindowsWiring::CloseToolWindows()
{
    // The well-scan window may have made the program's one "Color Settings".
    if (auto* colors = dynamic_cast<QWidget*>(Gui().ColorSettingsDialog.Get()))
        colors->close();
    for (QWidget* dialog : std::initializer_list<QWidget*> {m_thresholds, m_border})
        if (dialog)
            dialog->close();
}

void TViewWindowsWiring::UpdateColorSettingsCommand()
{
    // SetEnabled can raise StateChanged, which is connected to this very method; the flag makes
    // that inner call return at once instead of recursing.
    if (m_updatingColorCommand)
        return;
    m_updatingColorCommand = true;
    // The tab index is taken directly as the page number, so the order of the tabs must match
    // TPageIndex.
    const bool platePage
        = m_form.WorkingPages() && TPageIndex(m_form.WorkingPages()->currentIndex()) == TPageIndex::Plate;
    m_form.Controller().Commands().SetEnabled(QString::fromLatin1(ShellCommand::ColorSettings),
        ColorSettingsEnabled(m_form.Controller().Refresh().ViewMode(), platePage, CurrentReadyChain() != nullptr));
    m_updatingColorCommand = false;
}

TPlateCycleChoice TViewWindowsWiring::PlateCycles() const
{
    const QComboBox* box = m_form.PlatePage()->CycleBox();
    TPlateCycleChoice choice;
    // Visibility is asked relative to the page, because plain visibility would be false whenever
    // another tab is in front, although the cycle box is in use. A hidden, disabled or empty box
    // leaves the choice at its defaults.
    if (box->isVisibleTo(m_form.PlatePage()) && box->isEnabled() && box->count() > 0) {
        choice.Count = box->count();
        // The selection counts from zero and a box without a current entry gives -1, which is
        // raised to 0. Five cycles with the third chosen give Count 5 and Selected 2.
        choice.Selected = std::max(0, box->currentIndex());
    }
    return choice;
}

void TViewWindowsWiring::UpdateWellCommands()
{
    m_wells->UpdateWellCommands(m_form.CommandStates(), m_form.ActivePage() == TPageIndex::Plate);
}

void TViewWindowsWiring::LendPrintTables()
{
    // The well-scan window prints with the print run's header and footer; it is modal, so they stay while it shows.
    IPlateViewController* plate = m_form.GetPlateViewController();
    if (!plate)
        return;
    // Without a print run, or with one of another type, the cast gives null and both tables are
    // set to null, replacing those lent earlier.
    auto* printer = dynamic_cast<TKivoPrinter*>(m_form.MadePrintRun());
    plate->SetWellScanPrintTables(printer ? printer->Header() : nullptr, printer ? printer->Footer() : nullptr);
}

bool TViewWindowsWiring::RunWellCommand(const QString& id)
{
    if (id == QLatin1String(PlateCommand::WellDetails))
        m_wells->ShowDetailsOfSelectedWell();
    else if (id == QLatin1String(PlateCommand::WellScan))
        m_wells->ShowWellScanOfSelectedWell();
    else
        return false;
    return true;
}

int TViewWindowsWiring::PrintPlate(TZEPPrinter* printer, const TViewPrintOptions& options)
{
    IPlateViewController* plate = m_form.GetPlateViewController();
    if (!plate)
        return prNothingToPrint;
    const TViewRefresh& refresh = m_form.Controller().Refresh();
    TPlatePrintRequest request;
    request.Target = options.Target;
    request.NewPage = options.NewPage;
    // The box stays owned by this object and lasts until the next call of PlateLegendBox, so the
    // request only borrows it.
    request.LegendBox = PlateLegendBox();
    request.Parts = options.Parts;
    request.ViewMode = int32_t(refresh.ViewMode());
    request.Cycle = PlateCycles().Selected;
    request.WellScan = refresh.WellScanDisplay();
    request.TablePerRow = options.TablePerRow;
    request.BlackAndWhite = options.BlackAndWhite;
    return PrintPlateView(*plate, printer, request);
}

int TViewWindowsWiring::PrintTable(TZEPPrinter* printer, const TViewPrintOptions& options)
{
    ITableViewController* table = m_form.GetTableViewController();
    if (!table)
        return prNothingToPrint;
    // Parts and TablePerRow concern the plate alone and are not passed on.
    return PrintTableView(*table, printer, options.NewPage, options.Target, options.BlackAndWhite);
}

QGroupBox* TViewWindowsWiring::PlateLegendBox()
{
    if (!m_legendHolder)
        m_legendHolder = std::make_unique<QWidget>();
    // Deleting the old box also removes it from its holder, so it is not freed twice; on the first
    // call the pointer is null and nothing happens. Pointers returned by earlier calls are invalid
    // from here on.
    delete m_legend;
    m_legend = new QGroupBox(QStringLiteral(" Legend: "), m_legendHolder.get());
    m_legend->setObjectName(QStringLiteral("GBMLegend"));
    const TLegendEntries& entries = m_form.PagesRefresh().Legend(TPageIndex::Plate);
    for (size_t i = 0; i < entries.Texts.size(); ++i) {
        // Rows start 16 pixels down and follow at the line height, so the third entry (i = 2) lies
        // at 16 + 2 * 18 = 52. Its caption starts at 8 + 12 = 20, clear of the picture.
        const int y = 16 + int(i) * kLegendLine;
        auto* picture = new QLabel(m_legend);
        QPixmap swatch(kLegendSwatch, kLegendSwatch);
        // There may be fewer colours than texts; an entry without a colour gets a white picture,
        // which avoids reading past the end.
        swatch.fill(i < entries.Colors.size() ? ToQColor(entries.Colors[i]) : QColor(Qt::white));
        picture->setPixmap(swatch);
        picture->setGeometry(4, y, kLegendSwatch, kLegendSwatch);
        auto* caption = new QLabel(entries.Texts[i].Caption, m_legend);
        caption->setGeometry(8 + kLegendSwatch, y, 400, kLegendLine);
    }
    // Not hidden, yet never on screen: its holder is never shown.
    m_legend->setVisible(!entries.Texts.empty());
    return m_legend;
}

} // namespace kivo
