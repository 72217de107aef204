#pragma once
// The print pages generator: one per main window. A print run (Execute) works out which kinds of print objects the
// current test run offers, drives the print pages dialog with them and the run's stored composition, and stores
// the composition back into the run's print settings. Between runs it keeps the header and footer tables (with
// their placeholders, defaults and stored form) and the option flags. Its print routines draw each kind through the
// main window's views and charts and the printer layer's parts.

#include "core/SystemUtils.h"
#include "output/HeaderFooter.h"
#include "output/OutputContracts.h"
#include "output/PrintContracts.h"
#include "output/PrintObjects.h"

#include <QPicture>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class TProcessChain;

// One placeholder of header and footer texts.
struct TTextField {
    uint8_t Index;
    const char* Placeholder;
    const char* Description;
};
extern const std::array<TTextField, 23> TextFields;
inline constexpr const char* NoTestRunText = "no test run!";

// A chart rendered once per run, kept for the preview builds.
struct TCachedChart {
    const IPrintableChart* Chart = nullptr;
    QPicture Picture;
    QSize Size;
    // Target pixels per screen pixel it was drawn for.
    double Scale = 0;
    QString Title;
    // The picture placed on its last part (replaying a picture costs), for that part width and placement.
    QPicture Placed;
    int PlacedPartWidth = -1;
    TChartPlacement Placement;
};
using TCachedBmps = std::vector<TCachedChart>;

class TKivoPrinter : public IPrintRun {
public:
    // Resets the program-wide flags: fit charts on, row tables off, the chart cache stale.
    explicit TKivoPrinter(IPrintMainForm* mainForm);
    ~TKivoPrinter() override;
    TKivoPrinter(const TKivoPrinter&) = delete;
    TKivoPrinter& operator=(const TKivoPrinter&) = delete;

    // One print run; nothing without main window or ready chain.
    void Execute() override;

    void ApplyPrintSettings(IKivoPrintDialog& dialog);
    void StorePrintSettings(IKivoPrintDialog& dialog);

    // The placeholder callback of every table the generator makes.
    void ResolvePlaceholders(
        int32_t pageNo, int32_t noPages, const QString& title, const QString& text, QString& result) const;
    THFGetTextEvent PlaceholderCallback() const;
    std::unique_ptr<THeaderFooterTable> CreateDefaultHeader() const;
    std::unique_ptr<THeaderFooterTable> CreateDefaultFooter() const;
    void LoadHeaderFooter(bool isHeader, const QString& xmlText);
    void SaveHeaderFooter(bool isHeader, QString& xmlText) const;

    THeaderFooterTable* Header() const { return m_header.get(); }
    THeaderFooterTable* Footer() const { return m_footer.get(); }
    void SetHeader(std::unique_ptr<THeaderFooterTable> table)
    {
        m_header = std::move(table);
        m_headerDefaultsPending = false;
    }
    void SetFooter(std::unique_ptr<THeaderFooterTable> table)
    {
        m_footer = std::move(table);
        m_footerDefaultsPending = false;
    }
    bool HeaderFixed() const { return m_headerFixed; }
    bool FooterFixed() const { return m_footerFixed; }

    // The kinds of the current run (nullptr outside one); built by BuildKinds.
    const TPrintObjSettings* Settings() const { return m_settings.empty() ? nullptr : &m_settings; }
    // The twelve kinds for the chain (the chain of the run; nullptr for none) and whether charts are offered.
    void BuildKinds(TProcessChain* chain, bool& hasCharts);
    void FreeKinds() { m_settings.clear(); }
    TProcessChain* Chain() const { return m_chain; }
    void SetChain(TProcessChain* chain) { m_chain = chain; }
    // The chain the placeholders read outside a print run: windows that print with the generator's tables on
    // their own (the well-scan window) show the current run, not "no test run!".
    void SetChainOutsideRun(std::function<TProcessChain*()> current) { m_chainOutsideRun = std::move(current); }

    // The print routines.
    int PrintMicroplateView(TZEPPrinter* printer, bool closePage, int target, TPrintObjSize& size);
    int PrintTableView(TZEPPrinter* printer, bool closePage, int target);
    int PrintPanel(TZEPPrinter* printer, TPrintPanel panel, bool closePage, int target);
    int PrintSignalCurves(TZEPPrinter* printer, bool closePage, int target, TPrintObjSize& size);
    int PrintSpectrumCurves(TZEPPrinter* printer, bool closePage, int target, TPrintObjSize& size);
    int PrintStandardCurves(TZEPPrinter* printer, bool closePage, int target, TPrintObjSize& size);
    int PrintEnzymeKineticChart(TZEPPrinter* printer, bool closePage, int target, TPrintObjSize& size, int sub);
    int PrintStandardFitResults(TZEPPrinter* printer, bool closePage, int target);
    int PrintEnzymeKineticResults(TZEPPrinter* printer, bool closePage, int target, int sub);
    int PrintChart(IPrintableChart* chart, TPrintChartKind kind, TZEPPrinter* printer, TPrintObjSize& size, int target,
        bool closePage);

    // The chart cache: a picture per chart.
    void CacheChartBitmap(const TCachedChart& entry);
    const TCachedChart* GetCachedChartBitmap(const IPrintableChart* chart) const;
    void ClearChartCache() { m_chartCache.clear(); }
    int CachedChartCount() const { return int(m_chartCache.size()); }

private:
    TPrintObjEvent RoutineOf(int objType);
    void AddEnzymeSubKinds(
        TPrintObjSetting& kind, TProcessChain* chain, bool hasStored, std::optional<TPageIndex> page, int& keyNumber);
    TCachedChart* CachedChart(const IPrintableChart* chart);
    bool ChartHasSeries(IPrintableChart* chart) const { return chart && chart->HasSeries(); }
    QString PlaceholderValue(const QString& token, int32_t pageNo, int32_t noPages, const QString& title) const;

    IPrintMainForm* m_mainForm;
    TProcessChain* m_chain = nullptr;
    std::function<TProcessChain*()> m_chainOutsideRun;
    TPrintObjSettings m_settings;
    std::unique_ptr<THeaderFooterTable> m_header;
    std::unique_ptr<THeaderFooterTable> m_footer;
    bool m_headerFixed = false;
    bool m_footerFixed = false;
    // No table yet because the defaults are made at the next print run: stored as the empty text, so they still come
    // after a restart instead of turning into "no header".
    bool m_headerDefaultsPending = true;
    bool m_footerDefaultsPending = true;
    TCachedBmps m_chartCache;
};

// The program's version text for "#Version#": the executable's version (returns replaced by blanks,
// " PRELIMINARY!" after a preliminary one), or NoVersionInfoText.
QString ProgramVersionText();

} // namespace kivo
