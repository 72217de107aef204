/*
 * Builds the main window's frame: a settings store installed for the window's lifetime, tabbed
 * pages over controllers the window owns, and a docked memo for process information. The
 * constructor makes the controllers first, then the pages that refer to them, then the hook
 * through which other code asks for the shown cycle. The destructor goes the other way: hook,
 * refresher, pages, and the controllers last as members. Tabs have to be added in the order of the
 * page enumeration, because captions and page tests go by index.
 */
#include "app/widgets/KivoMainForm.h"

#include "app/mainwindow/CalculationCommands.h"
#include "app/mainwindow/NodeDescriptions.h"
#include "app/mainwindow/PageSwitch.h"
#include "app/mainwindow/ParameterPages.h"
#include "app/widgets/WorkingPageWidgets.h"
#include "app/widgets/WorkingPagesRefresh.h"
#include "charts/ChartsFactory.h"
#include "charts/widgets/ChartPages.h"
#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/widgets/FormatMemo.h"
#include "data/ProcessManagerInterface.h"
#include "engine/ProcessChain.h"
#include "settings/SettingsFactory.h"
#include "views/ViewsFactory.h"
#include "views/widgets/ViewPages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QTabWidget>

namespace kivo {

namespace {

// The five enzyme-kinetic plots.
constexpr int kEnzymeCharts = 5;

// Handed out as a function and run at the moment of an export, so the header describes the
// manager's chain at that time. Without a process manager a null chain is passed on.
std::optional<TSpectrumHeaderInfo> currentHeaderInfo()
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    return GetHeaderInfo(manager ? manager->GetChain() : nullptr, ProgramState().CurrentMeasType);
}

// The box index counts from 0 and cycles from 1: index 0 gives cycle 1, and a box without a choice
// (index -1) gives 0. Visible means that the box has entries, so the answer is the same whether or
// not its page is the tab in front.
TPageCycleBoxState cycleBoxState(const QComboBox& box)
{
    TPageCycleBoxState state;
    state.Visible = box.count() > 0;
    state.Enabled = box.isEnabled();
    state.ChosenCycle = box.currentIndex() + 1;
    return state;
}

} // namespace

QString ProgramName()
{
    return QStringLiteral("Kivo");
}

TKivoForm::TKivoForm(QWidget* parent)
    : QMainWindow(parent)
    , m_settings(GetSettingsFactory()->CreateFormSettings())
    , m_settingsInstall(std::make_unique<TScopedInstall<IFormSettings>>(FormSettingsInstance(), m_settings.get()))
{
    setObjectName(QStringLiteral("KivoForm"));
    setWindowTitle(ProgramName());
    resize(1024, 720);
    BuildPages();
    // Hints, the information panel and exports describe nodes; percentage qualities read the shown cycle.
    m_descriptions = std::make_unique<TNodeDescriptionInstall>(nullptr);
    // Installed after BuildPages because the lambda reads both pages' cycle boxes. The former hook
    // is kept and put back by the destructor.
    m_previousCycleHook = SetSelectedCycleHook([this] { return SelectedCycle(); });
}

TKivoForm::~TKivoForm()
{
    // The hook goes first, since its lambda reads cycle boxes that are deleted with the pages
    // below.
    SetSelectedCycleHook(std::move(m_previousCycleHook));
    m_pagesRefresh.reset();
    // The pages go before the controllers they show.
    delete m_pages;
    // QMainWindow would free this child only after the members, the controllers among them, were
    // gone. Deleting it here takes it off the window's child list, so it is not freed twice.
    m_pages = nullptr;
}

void TKivoForm::BindCalculationCommands(TCalculationCommands* commands)
{
    // Dropping the old connection first keeps a single binding, so one Del never deletes twice; on
    // an unset connection this does nothing. The commands are held as a bare pointer and must be
    // unbound before they are freed.
    disconnect(m_deleteBinding);
    if (commands)
        m_deleteBinding = connect(m_deleteNode, &QAction::triggered, this, [commands] { commands->Delete(); });
}

bool TKivoForm::PlateHasFocus() const
{
    return m_platePage->Grid()->hasFocus();
}

int32_t TKivoForm::SelectedCycle() const
{
    return GetSelectedCycle(m_pages->currentIndex() == TPageIndex::Table, cycleBoxState(*m_tablePage->CycleBox()),
        cycleBoxState(*m_platePage->CycleBox()), false);
}

void TKivoForm::BuildPages()
{
    IViewsFactory* views = GetViewsFactory();
    IChartsFactory* charts = GetChartsFactory();
    m_plate = views->CreatePlateViewController(QStringLiteral("Microplate"));
    m_table = views->CreateTableViewController();
    m_deleteNode = new QAction(QStringLiteral("&Delete Node"), this);
    m_deleteNode->setObjectName(QStringLiteral("actDeleteNode"));
    m_deleteNode->setShortcut(QKeySequence(Qt::Key_Delete));
    addAction(m_deleteNode);
    TParameterPagesHooks parameterHooks;
    parameterHooks.SetDeleteShortcuts = DeleteShortcutSwitch({m_deleteNode});
    m_parameters = std::make_unique<TParameterPages>(std::move(parameterHooks));
    m_signal = charts->CreateSignalCurveController();
    m_spectrum = charts->CreateSpectrumCurveController();
    m_standards = charts->CreateStandardsCurveController();
    std::vector<ISaturationCurveController*> enzyme;
    for (int i = 0; i < kEnzymeCharts; ++i) {
        m_enzymeCharts.push_back(charts->CreateSaturationCurveController(i));
        // The bare pointers are for the enzyme page; ownership stays in m_enzymeCharts. Growing
        // that vector moves only the unique_ptrs, so the pointers collected here stay valid.
        enzyme.push_back(m_enzymeCharts.back().get());
    }

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("WorkingPages"));
    IViewPages* viewPages = GetViewPages();
    IChartPages* chartPages = GetChartPages();
    auto caption = [](TWorkingPage page) { return QString::fromLatin1(WorkingPageCaptions[page]); };
    TPlatePageWidgetHooks plateHooks;
    plateHooks.ExportExcel = [this] {
        // Copied at each export, so hooks assigned to the window after the page was built still
        // count, and the header function is set in the copy alone.
        TPlateExportHooks hooks = PlateExportHooks;
        hooks.HeaderInfo = currentHeaderInfo;
        QStringList cycles;
        for (int i = 0; i < m_platePage->CycleBox()->count(); ++i)
            cycles << m_platePage->CycleBox()->itemText(i);
        ExportPlateToExcel(*m_plate, hooks, cycles, CycleWord(), false);
    };
    m_platePage = new TPlatePageWidget(*m_plate, std::move(plateHooks), m_pages);
    m_platePage->SetHelpContext(PlateHelpContext(TPlateViewMode::Values, false));
    m_pages->addTab(m_platePage, caption(wpMicroplate));
    TTablePageHooks tableHooks;
    tableHooks.HeaderInfo = currentHeaderInfo;
    tableHooks.SetHourglass = [](bool on) {
        // Qt stacks override cursors, so each switch on needs its own switch off.
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    tableHooks.RefreshTableView = [this] { m_table->Rebuild(); };
    // Until the window holds the current run the page shows the table as it stands.
    m_tablePage = new TTablePageWidget(*m_table, tableHooks, tableHooks.RefreshTableView, {}, m_pages);
    m_pages->addTab(m_tablePage, caption(wpTable));
    m_pages->addTab(chartPages->CreateChartPage(*m_signal, caption(wpSignal), m_pages), caption(wpSignal));
    m_pages->addTab(chartPages->CreateChartPage(*m_spectrum, caption(wpSpectrum), m_pages), caption(wpSpectrum));
    m_pages->addTab(
        chartPages->CreateChartPage(*m_standards, caption(wpStandardCurve), m_pages), caption(wpStandardCurve));
    m_pages->addTab(chartPages->CreateEnzymeKineticPage(enzyme, m_pages), caption(wpEnzymeKinetic));
    m_pages->addTab(
        viewPages->CreateParamPage(m_parameters->Protocol(), caption(wpProtocol), m_pages), caption(wpProtocol));
    m_pages->addTab(viewPages->CreateParamPage(m_parameters->UserParameters(), caption(wpUserParameters), m_pages),
        caption(wpUserParameters));
    m_pages->addTab(viewPages->CreateParamPage(m_parameters->HiddenParameters(), caption(wpHiddenParameters), m_pages),
        caption(wpHiddenParameters));
    setCentralWidget(m_pages);
    BindParameterPages(*m_pages, *m_parameters);

    auto* infoDock = new QDockWidget(QStringLiteral("Process Information"), this);
    infoDock->setObjectName(QStringLiteral("ProcessInfoPanel"));
    m_processInfo = new TZEPFormatMemo(infoDock);
    m_processInfo->setObjectName(QStringLiteral("ProcessInfoMemo"));
    // Wide enough for its title and the description's lines.
    m_processInfo->setMinimumWidth(infoDock->fontMetrics().horizontalAdvance(infoDock->windowTitle()) + 100);
    infoDock->setWidget(m_processInfo);
    addDockWidget(Qt::LeftDockWidgetArea, infoDock);
    // Comes last because it takes references to the tab widget, both pages and the memo.
    m_pagesRefresh = std::make_unique<TWorkingPagesRefresh>(*m_pages, *m_platePage, *m_tablePage, *m_processInfo);
}

} // namespace kivo
