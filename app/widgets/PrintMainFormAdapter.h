#pragma once
// The main window as the print pages generator sees it: its pages, the current run's flags, its charts as printable
// charts, and the print routines of its plate and table views, parameter pages and fit results window. What the
// window does not offer yet answers empty or false.

#include "output/PrintContracts.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QTabWidget;

namespace kivo {

class ICurvePlotController;
class IPlateViewController;
class IPrintRun;
class ITableViewController;
struct TLegendEntries;

// What the adapter reads of the window; pages by their index in the working pages.
struct TPrintWindowParts {
    QObject* Window = nullptr;
    QTabWidget* Pages = nullptr;
    IPlateViewController* Plate = nullptr;
    ITableViewController* Table = nullptr;
    std::function<TPageIndex()> ActivePage {};
    std::function<bool()> HiddenPageShown {};
    std::function<ICurvePlotController*(TPageIndex page)> PageChart {};
    std::function<ICurvePlotController*(int equation)> EnzymeChart {};
    // Fills the chart of a chart page now, whatever page shows (the enzyme page: its active plot).
    std::function<void(TPageIndex page)> FillChart {};
    std::function<std::optional<int32_t>()> ActiveEnzymePlot {};
    std::function<void(int32_t plot)> SelectEnzymePlot {};
    // The plate's display mode (0 values, 1 kinetic curves, 2 colours, 3 spectra) and the visible display rows.
    std::function<int()> DisplayMode {};
    std::function<int()> VisibleDataRows {};
};

// A legend box as the print draws it: per entry a colour square (a picture label) and its caption (a text label),
// placed as the legend's layout places them in a box of that size; entries marked for the table only leave the
// table's box. The labels are shown (so that the print finds them) though the box never is on screen.
void FillLegendPanel(QWidget& panel, const TLegendEntries& entries, bool table);

class TPrintMainFormAdapter : public IPrintMainForm {
public:
    explicit TPrintMainFormAdapter(TPrintWindowParts parts);
    ~TPrintMainFormAdapter() override;
    TPrintMainFormAdapter(const TPrintMainFormAdapter&) = delete;
    TPrintMainFormAdapter& operator=(const TPrintMainFormAdapter&) = delete;

    TPageIndex ActivePage() const override;
    bool HiddenParametersPageShown() const override;
    bool RunIsKinetic() const override;
    bool RunHasSpectra() const override;

    IPrintableChart* SignalChart() override;
    IPrintableChart* SpectrumChart() override;
    IPrintableChart* StandardsChart() override;
    IPrintableChart* EnzymeChart(int equation) override;
    void ShowSignalCurves() override;
    void ShowSpectrumCurves() override;
    void ShowStandardCurves() override;
    void ShowEnzymeKineticFits() override;
    int ActiveEnzymeChart() const override;
    void SetActiveEnzymeChart(int equation) override;
    TCrosshairTexts CrosshairTexts(TPrintChartKind chart) const override;
    void RedrawSpectrumBackground() override;

    TCycleSelectorState CycleSelector() const override;
    int PlateDisplayMode() const override;
    bool WellScanDisplay() const override;
    int VisibleDataRows() const override;
    int PlateWells() const override;
    void SetPlateRowColorsInLegend(bool on) override;

    int PrintPlateView(TZEPPrinter* printer, const TPlatePrintArgs& args, TPrintObjSize& size) override;
    int PrintTableView(TZEPPrinter* printer, int target, bool closePage) override;
    int PrintPanel(TZEPPrinter* printer, TPrintPanel panel, bool blackWhite, int target, const QString& title,
        bool closePage) override;
    int PrintFitResults(TZEPPrinter* printer, bool enzymeKinetics, const std::vector<TEvaluationProcess*>& processes,
        const QString& title, bool closePage, int target) override;

    // Before a print: the legend boxes from the window's legends, and the plate cycle chosen on the plate page.
    void BuildPrintLegends(const TLegendEntries& plate, const TLegendEntries& table);
    const QWidget* PlateLegend() const { return m_plateLegend; }
    void SetPrintCycle(int32_t cycle) { m_printCycle = cycle; }

    void SetProtocolLayoutSuspended(bool) override { }
    void RelayoutProtocol() override { }
    // The program's name as a picture at 300 dpi, for the default footer.
    QImage Logo() const override;

private:
    class TChartAdapter;
    IPrintableChart* Chart(int slot, ICurvePlotController* controller);
    ICurvePlotController* PageChart(TPageIndex page) const;

    TPrintWindowParts m_parts;
    // Signal, spectrum, standards, then the five enzyme kinetic charts.
    std::array<std::unique_ptr<TChartAdapter>, 8> m_charts;
    // Never shown: it holds the two legend boxes.
    std::unique_ptr<QWidget> m_legendHost;
    QWidget* m_plateLegend = nullptr;
    QWidget* m_tableLegend = nullptr;
    // 0: the plate page's cycle box as it stands.
    int32_t m_printCycle = 0;
};

// The print pages generator over the window's side; the window keeps it for its lifetime.
std::unique_ptr<IPrintRun> CreateWindowPrintRun(IPrintMainForm& form);

} // namespace kivo
