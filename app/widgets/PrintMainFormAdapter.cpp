#include "app/widgets/PrintMainFormAdapter.h"

#include "charts/ChartsFactory.h"
#include "charts/widgets/ChartCurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "core/PrintTargets.h"
#include "core/ProgramState.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/PanelPrint.h"
#include "engine/EvaluationProcess.h"
#include "model/PlateLayout.h"
#include "output/KivoPrintGenerator.h"
#include "views/plate/PlateViewController.h"
#include "views/table/TableViewController.h"
#include "views/widgets/PlatePrint.h"
#include "views/widgets/TablePrint.h"

#include <QComboBox>
#include <QPicture>
#include <QScrollArea>

#include <QTabWidget>
#include <algorithm>

namespace kivo {

namespace {

constexpr int kSignalSlot = 0;
constexpr int kSpectrumSlot = 1;
constexpr int kStandardsSlot = 2;
constexpr int kEnzymeSlot = 3;

QString firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

// A chart of the window; an empty chart while the window has no chart control there.
class TPrintMainFormAdapter::TChartAdapter : public IPrintableChart {
public:
    explicit TChartAdapter(ICurvePlotController* controller)
        : m_chart(dynamic_cast<TChartCurveController*>(controller))
    { }
    void Rebind(ICurvePlotController* controller) { m_chart = dynamic_cast<TChartCurveController*>(controller); }

    bool HasSeries() const override { return m_chart && m_chart->HasSeries(); }
    QString CopyToBitmap(QImage& bitmap, const QString& xText, const QString& yText, double scale) override
    {
        if (!m_chart || bitmap.isNull())
            return {};
        auto image = std::make_unique<TZEPBitmap>(bitmap.width(), bitmap.height());
        QString title;
        m_chart->CopyToBitmap(image, title, xText, yText, scale);
        if (image)
            bitmap = image->convertToFormat(bitmap.format());
        return firstLine(title);
    }
    QString CopyToPicture(QPicture& picture, QSize size, const QString& xText, const QString& yText, double) override
    {
        if (!m_chart)
            return {};
        picture = m_chart->CopyToPicture(size, xText, yText);
        return {};
    }
    int ScreenHeight() const override { return m_chart && m_chart->Chart ? m_chart->Chart->height() : 0; }

private:
    TChartCurveController* m_chart;
};

TPrintMainFormAdapter::TPrintMainFormAdapter(TPrintWindowParts parts)
    : m_parts(std::move(parts))
{ }

TPrintMainFormAdapter::~TPrintMainFormAdapter() = default;

int TPrintMainFormAdapter::ActivePage() const
{
    return m_parts.ActivePage ? m_parts.ActivePage() : mpMicroplate;
}

bool TPrintMainFormAdapter::HiddenParametersPageShown() const
{
    return m_parts.HiddenPageShown && m_parts.HiddenPageShown();
}

bool TPrintMainFormAdapter::RunIsKinetic() const
{
    return ProgramState().IsKineticRun;
}

bool TPrintMainFormAdapter::RunHasSpectra() const
{
    return ProgramState().HasSpectra;
}

IPrintableChart* TPrintMainFormAdapter::Chart(int slot, ICurvePlotController* controller)
{
    std::unique_ptr<TChartAdapter>& chart = m_charts[size_t(slot)];
    if (!chart)
        chart = std::make_unique<TChartAdapter>(controller);
    else
        chart->Rebind(controller);
    return chart.get();
}

ICurvePlotController* TPrintMainFormAdapter::pageChart(int page) const
{
    return m_parts.PageChart ? m_parts.PageChart(page) : nullptr;
}

IPrintableChart* TPrintMainFormAdapter::SignalChart()
{
    return Chart(kSignalSlot, pageChart(mpSignal));
}

IPrintableChart* TPrintMainFormAdapter::SpectrumChart()
{
    return Chart(kSpectrumSlot, pageChart(mpSpectrum));
}

IPrintableChart* TPrintMainFormAdapter::StandardsChart()
{
    return Chart(kStandardsSlot, pageChart(mpStandards));
}

IPrintableChart* TPrintMainFormAdapter::EnzymeChart(int equation)
{
    const int index = std::clamp(equation, 0, int(m_charts.size()) - 1 - kEnzymeSlot);
    return Chart(kEnzymeSlot + index, m_parts.EnzymeChart ? m_parts.EnzymeChart(index) : nullptr);
}

// The charts are filled whenever the window shows the run's data; the print takes them as they are.
void TPrintMainFormAdapter::ShowSignalCurves() { }
void TPrintMainFormAdapter::ShowSpectrumCurves() { }
void TPrintMainFormAdapter::ShowStandardCurves() { }
void TPrintMainFormAdapter::ShowEnzymeKineticFits() { }

int TPrintMainFormAdapter::ActiveEnzymeChart() const
{
    return pageChart(mpEnzymeKinetics) ? 0 : -1;
}

void TPrintMainFormAdapter::SetActiveEnzymeChart(int) { }

IPrintMainForm::TCrosshairTexts TPrintMainFormAdapter::CrosshairTexts(TPrintChartKind) const
{
    return {};
}

void TPrintMainFormAdapter::RedrawSpectrumBackground() { }

TCycleSelectorState TPrintMainFormAdapter::CycleSelector() const
{
    TCycleSelectorState state;
    // The plate page's only combo box is its cycle box.
    const QWidget* page = m_parts.Pages ? m_parts.Pages->widget(mpMicroplate) : nullptr;
    const QComboBox* box = page ? page->findChild<QComboBox*>() : nullptr;
    if (!box)
        return state;
    state.Visible = box->isVisibleTo(page) && box->count() > 0;
    state.Enabled = box->isEnabled();
    state.HasSelection = box->currentIndex() >= 0;
    state.CurrentCycle = box->currentIndex() + 1;
    return state;
}

int TPrintMainFormAdapter::PlateDisplayMode() const
{
    return 0;
}

bool TPrintMainFormAdapter::WellScanDisplay() const
{
    const auto* plate = dynamic_cast<const TPlateViewController*>(m_parts.Plate);
    return plate && plate->WellScan;
}

int TPrintMainFormAdapter::VisibleDataRows() const
{
    return 0;
}

int TPrintMainFormAdapter::PlateWells() const
{
    const auto* plate = dynamic_cast<const TPlateViewController*>(m_parts.Plate);
    return plate && plate->Plate() ? plate->Plate()->NumberOfWells() : 0;
}

void TPrintMainFormAdapter::SetPlateRowColorsInLegend(bool on)
{
    if (auto* plate = dynamic_cast<TPlateViewController*>(m_parts.Plate))
        plate->RowColorsInLegend = on;
}

int TPrintMainFormAdapter::PrintPlateView(TZEPPrinter* printer, const TPlatePrintArgs& args, TPrintObjSize&)
{
    auto* plate = dynamic_cast<TPlateViewController*>(m_parts.Plate);
    if (!plate)
        return prNothingToPrint;
    TPlatePrintRequest request;
    request.Target = args.Target;
    request.NewPage = args.ClosePage;
    request.Parts = args.Tables;
    request.ViewMode = args.DisplayMode;
    request.Cycle = args.Cycle;
    request.WellScan = args.WellScan;
    request.TablePerRow = args.RowTables;
    request.BlackAndWhite = args.BlackWhite;
    return kivo::PrintPlateView(*plate, printer, request);
}

int TPrintMainFormAdapter::PrintTableView(TZEPPrinter* printer, int target, bool closePage)
{
    auto* table = dynamic_cast<TTableViewController*>(m_parts.Table);
    if (!table)
        return prNothingToPrint;
    return kivo::PrintTableView(*table, printer, closePage, target, false);
}

int TPrintMainFormAdapter::PrintPanel(
    TZEPPrinter* printer, TPrintPanel panel, bool blackWhite, int target, const QString& title, bool closePage)
{
    int page = mpProtocol;
    if (panel == ppCfrPart11)
        page = mpCfrPart11;
    else if (panel == ppHiddenParameters)
        page = mpHiddenParameters;
    const QWidget* widget = m_parts.Pages ? m_parts.Pages->widget(page) : nullptr;
    // The page scrolls the panel that prints.
    const QScrollArea* box = widget ? widget->findChild<QScrollArea*>() : nullptr;
    return PrintGroupBoxPanel(
        printer, box && box->widget() ? box->widget() : widget, blackWhite, target, title, closePage);
}

int TPrintMainFormAdapter::PrintFitResults(TZEPPrinter* printer, bool enzymeKinetics,
    const std::vector<TEvaluationProcess*>& processes, const QString& title, bool closePage, int target)
{
    IChartsFactory* charts = GetChartsFactory();
    IFitResultsWindow* window = charts
        ? charts->GetFitResultsWindow(
            enzymeKinetics ? TFitResultsKind::EnzymeKinetic : TFitResultsKind::Standards, {}, m_parts.Window)
        : nullptr;
    if (!window)
        return prNothingToPrint;
    std::vector<int32_t> ids;
    for (const TEvaluationProcess* process : processes)
        if (process)
            ids.push_back(process->GetID());
    return window->PrintFitResults(printer, ids, title, closePage, target);
}

std::unique_ptr<IPrintRun> CreateWindowPrintRun(IPrintMainForm& form)
{
    return std::make_unique<TKivoPrinter>(&form);
}

} // namespace kivo
