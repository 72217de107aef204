#include "app/widgets/KivoMainForm.h"

#include "app/mainwindow/ParameterPages.h"
#include "app/widgets/WorkingPageWidgets.h"
#include "charts/ChartsFactory.h"
#include "charts/widgets/ChartPages.h"
#include "settings/SettingsFactory.h"
#include "views/ViewsFactory.h"
#include "views/widgets/ViewPages.h"

#include <QAction>
#include <QTabWidget>

namespace kivo {

namespace {

// The five enzyme-kinetic plots.
constexpr int kEnzymeCharts = 5;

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
}

TKivoForm::~TKivoForm()
{
    // The pages go before the controllers they show.
    delete m_pages;
    m_pages = nullptr;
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
        enzyme.push_back(m_enzymeCharts.back().get());
    }

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("WorkingPages"));
    IViewPages* viewPages = GetViewPages();
    IChartPages* chartPages = GetChartPages();
    auto caption = [](TWorkingPage page) { return QString::fromLatin1(WorkingPageCaptions[page]); };
    m_pages->addTab(viewPages->CreatePlatePage(*m_plate, m_pages), caption(wpMicroplate));
    TTablePageHooks tableHooks;
    tableHooks.RefreshTableView = [this] { m_table->Rebuild(); };
    // Until the window holds the current run the page shows the table as it stands.
    m_pages->addTab(
        new TTablePageWidget(*m_table, tableHooks, tableHooks.RefreshTableView, {}, m_pages), caption(wpTable));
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
}

} // namespace kivo
