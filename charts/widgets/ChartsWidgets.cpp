/*
 * Builds the charts' controllers together with the charts they draw on and puts the factory that
 * makes them into the program's registry. TChartWithController binds one chart and one controller
 * into a single object, so a caller who owns the controller also owns the chart, without seeing
 * it. Fit result windows come from a factory held as a member, while the settings windows are
 * closed through the registered dialog hook.
 */
#include "charts/widgets/ChartsWidgets.h"

#include "charts/widgets/AxisSettingsDialog.h"
#include "charts/widgets/ChartControllers.h"
#include "charts/widgets/ChartDialogs.h"
#include "charts/widgets/CurvesSettingsDialog.h"
#include "charts/widgets/FitResWindow.h"
#include "charts/widgets/FormatSettingsDialogs.h"
#include "charts/widgets/SignalCurveController.h"
#include "charts/widgets/SpectrumCurveController.h"
#include "charts/widgets/plot/Chart.h"

#include <QPointer>

#include <array>
#include <utility>

namespace kivo {

namespace {

// The chart a controller draws on. Made before the controller and deleted after it, unless a page that took the
// chart deleted it first.
class TChartHolder {
protected:
    TChartHolder(const QString& name, const QString& title)
        : m_chart(new TChart)
    {
        m_chart->setObjectName(name);
        if (!title.isEmpty())
            m_chart->SetTitleLines({title});
    }
    // The pointer is null when a page has already deleted the chart, and deleting null does
    // nothing.
    ~TChartHolder() { delete m_chart.data(); }

    QPointer<TChart> m_chart;
};

// The order of the bases matters. TChartHolder comes first, so the chart exists when the
// controller's constructor receives it; bases are destroyed in reverse, so the controller can
// still unhook itself from a living chart.
template <class Controller> class TChartWithController : private TChartHolder, public Controller {
public:
    // Name and title go to the chart; further arguments follow the chart pointer into the
    // controller's constructor.
    template <class... Args>
    TChartWithController(const QString& name, const QString& title, Args&&... args)
        : TChartHolder(name, title)
        , Controller(m_chart.data(), std::forward<Args>(args)...)
    { }
};

struct TEnzymeChart {
    const char* Name;
    const char* Title;
};
// The five plots of the enzyme-kinetic evaluation, in its order.
constexpr std::array<TEnzymeChart, 5> EnzymeCharts {{
    {"MichaelisChart", "Michaelis-Menten fit"},
    {"LineweaverChart", "Lineweaver-Burk"},
    {"EadieHofsteeChart", "Eadie-Hofstee"},
    {"ScatchardChart", "Scatchard"},
    {"HanesWoolfChart", "Hanes-Woolf"},
}};

class TChartsWidgetsFactory : public IChartsFactory {
public:
    std::unique_ptr<ISignalCurveController> CreateSignalCurveController() override
    {
        return std::make_unique<TChartWithController<TSignalCurveController>>(QStringLiteral("SignalCurve"), QString());
    }
    std::unique_ptr<ISpectrumCurveController> CreateSpectrumCurveController() override
    {
        return std::make_unique<TChartWithController<TSpectrumCurveController>>(
            QStringLiteral("SpectrumCurve"), QString());
    }
    std::unique_ptr<IStandardsCurveController> CreateStandardsCurveController() override
    {
        return std::make_unique<TChartWithController<TStandardsCurveController>>(
            QStringLiteral("StandardsCurve"), QString());
    }
    std::unique_ptr<ISaturationCurveController> CreateSaturationCurveController(int32_t index) override
    {
        // An index outside the table gets a headless controller, not nullptr, so callers can use
        // the result without a test. The cast to size_t comes after the check for negative values,
        // which would otherwise turn into huge ones.
        if (index < 0 || size_t(index) >= EnzymeCharts.size())
            return std::make_unique<THeadlessSaturationCurveController>();
        // Index 1, for example, gives the chart named "LineweaverChart" with the title
        // "Lineweaver-Burk". The name is used twice: as the chart's object name and as the
        // controller's own argument.
        const TEnzymeChart& chart = EnzymeCharts[size_t(index)];
        const QString name = QString::fromLatin1(chart.Name);
        return std::make_unique<TChartWithController<TSaturationCurveController>>(
            name, QString::fromLatin1(chart.Title), name);
    }
    IFitResultsWindow* GetFitResultsWindow(
        TFitResultsKind kind, std::function<void()> onFitChanged, QObject* mainForm) override
    {
        return m_fitResults.GetFitResultsWindow(kind, std::move(onFitChanged), mainForm);
    }
    void CloseFitResultWindows() override { m_fitResults.CloseFitResultWindows(); }
    // Asks the hook at the time of the call, so it reaches whichever dialogs are registered then.
    void CloseChartSettingsWindows() override { GetChartDialogHook()->CloseChartDialogs(); }
    IFormatSettingsDialog* GetFormatSettingsDialog() override { return FormatSettingsDialogContract(); }
    std::unique_ptr<INumberSettingsDialog> CreateNumberSettingsDialog() override
    {
        return CreateNumberSettingsDialogContract();
    }

private:
    TFitResultsChartsFactory m_fitResults;
};

} // namespace

void InstallChartsWidgets()
{
    // Every install starts with new ones: windows of an earlier start go.
    Gui().Charts.Fill<TChartsWidgetsFactory>();
    Gui().Charts.Renew();
    Gui().ChartDialogs.Fill<TChartDialogs>();
    Gui().ChartDialogs.Renew();
}

} // namespace kivo
