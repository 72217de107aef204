/*
 * Answers the print run's questions about the main window by going through the callbacks and
 * pointers held in m_parts. Most answers are looked up when asked, and where a callback, page or
 * controller is absent the methods fall back to zero, false, empty text or prNothingToPrint.
 * Charts are handed out as small adapters kept in m_charts and pointed at the current controller
 * on every request. Legends are separate panels that BuildPrintLegends fills from entry lists;
 * PrintPlateView passes the plate's panel on, so the legends have to be built before the plate is
 * printed. CreateWindowPrintRun makes the printer that works over such a form.
 */
#include "app/widgets/PrintMainFormAdapter.h"

#include "app/mainwindow/LegendBuilder.h"
#include "app/mainwindow/LegendLabels.h"
#include "charts/ChartsFactory.h"
#include "charts/widgets/ChartRenderer.h"
#include "charts/widgets/plot/Chart.h"
#include "core/PrintTargets.h"
#include "core/ProgramState.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/PanelPrint.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "model/PlateLayout.h"
#include "output/KivoPrintGenerator.h"
#include "views/plate/PlateViewController.h"
#include "views/table/TableViewController.h"
#include "views/widgets/PlatePrint.h"
#include "views/widgets/TablePrint.h"

#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QScrollArea>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Indexes into m_charts. The enzyme charts come last because they take every slot from kEnzymeSlot
// to the end, one per equation.
constexpr int kSignalSlot = 0;
constexpr int kSpectrumSlot = 1;
constexpr int kStandardsSlot = 2;
constexpr int kEnzymeSlot = 3;

// Text without a line break comes back whole, and empty text stays empty.
QString firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

// The text of a page's value field (an edit or a label); empty without one.
QString FieldText(const QWidget* page, const char* name)
{
    const QString objectName = QString::fromLatin1(name);
    // The search covers nested children too, and an edit wins over a label of the same name. The
    // page must not be null.
    if (const auto* edit = page->findChild<QLineEdit*>(objectName))
        return edit->text();
    if (const auto* label = page->findChild<QLabel*>(objectName))
        return label->text();
    return {};
}

} // namespace

// A chart of the window; an empty chart while the window has no chart control there.
class TPrintMainFormAdapter::TChartAdapter : public IPrintableChart {
public:
    // The cast gives null for a null controller or one that is no TChartCurveLogic; the methods
    // below then report an empty chart.
    explicit TChartAdapter(ICurvePlotController* controller)
        : m_chart(dynamic_cast<TChartCurveLogic*>(controller))
    { }
    // Changes the chart behind the adapter while the adapter's address stays the same, so a
    // pointer the print already holds remains usable.
    void Rebind(ICurvePlotController* controller) { m_chart = dynamic_cast<TChartCurveLogic*>(controller); }

    bool HasSeries() const override { return m_chart && m_chart->HasSeries(); }
    // The bitmap is both input and output: its size and pixel format set those of the rendering. A
    // null bitmap or an absent renderer leaves it untouched and returns an empty title.
    QString CopyToBitmap(QImage& bitmap, const QString& xText, const QString& yText, double scale) override
    {
        TChartRenderer* renderer = m_chart ? ChartRendererOf(*m_chart) : nullptr;
        if (!renderer || bitmap.isNull())
            return {};
        auto image = std::make_unique<TZEPBitmap>(bitmap.width(), bitmap.height());
        QString title;
        renderer->CopyToBitmap(image, title, xText, yText, scale);
        // The renderer receives the owning pointer by reference and may empty it; the caller's
        // bitmap then keeps its pixels.
        if (image)
            bitmap = image->convertToFormat(bitmap.format());
        return firstLine(title);
    }
    QString CopyToPicture(
        QPicture& picture, QSize size, const QString& xText, const QString& yText, double scale) override
    {
        TChartRenderer* renderer = m_chart ? ChartRendererOf(*m_chart) : nullptr;
        if (!renderer)
            return {};
        // The chart is laid out at the size it has on screen, so its texts keep their proportion to the curves,
        // then scaled to the target's size.
        if (!(scale > 0) || !std::isfinite(scale))
            scale = 1;
        // Example: a 3000 x 1500 target at scale 2.5 is laid out at 1200 x 600. The lower bound of
        // 1 keeps the divisions below from dividing by zero when the target is tiny or the scale
        // large.
        const QSize laidOut(
            std::max(1, int(std::lround(size.width() / scale))), std::max(1, int(std::lround(size.height() / scale))));
        const QPicture chart = renderer->CopyToPicture(laidOut, xText, yText);
        picture = QPicture();
        {
            // The painter lives in its own block because its destructor ends the recording; the
            // picture is complete only after that.
            QPainter painter(&picture);
            // The factors come from the rounded layout size, not from scale, so the drawing fills
            // the target exactly: width 1000 at scale 3 is laid out at 333 and stretched by
            // 1000/333, not by 3.
            painter.scale(double(size.width()) / laidOut.width(), double(size.height()) / laidOut.height());
            painter.drawPicture(0, 0, chart);
        }
        // m_chart cannot be null here, since the renderer was obtained from it.
        const TChart* shown = m_chart->GetChart();
        const QStringList title = shown ? shown->TitleLines() : QStringList();
        return title.isEmpty() ? QString() : firstLine(title.first());
    }
    // Zero means that there is no chart control to measure.
    int ScreenHeight() const override
    {
        const TChart* shown = m_chart ? m_chart->GetChart() : nullptr;
        return shown ? shown->height() : 0;
    }

private:
    // Not owned; Chart() sets it again on each request.
    TChartCurveLogic* m_chart;
};

// Rebuilds the panel from scratch, so it can be called for every print. With table set, entries
// marked HiddenInTable are left out and the rest close up without gaps.
void FillLegendPanel(QWidget& panel, const TLegendEntries& entries, bool table)
{
    // Deleted at once, not with deleteLater, so that no old label is still a child when the new
    // ones are added.
    for (QLabel* old : panel.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        delete old;
    // Holds the original indexes, because texts and colors are matched by them. With entry 1 of
    // three hidden it is {0, 2}: the second place then shows text 2 with color 2.
    std::vector<size_t> shown;
    for (size_t i = 0; i < entries.Texts.size(); ++i)
        if (!(table && entries.Texts[i].HiddenInTable))
            shown.push_back(i);
    // One column: the print reads the entries top to bottom, in display order.
    const int32_t width = std::max(panel.width(), 200);
    // The height grows with the number of shown entries, and the same number goes to Layout. No
    // entries give 15 + 0 + 2 = 17.
    const int32_t height = 15 + TLegendBuilder::LineHeight * int32_t(shown.size()) + 2;
    panel.resize(width, height);
    const std::vector<TLegendPlace> places = TLegendBuilder::Layout(width, height, int32_t(shown.size()));
    for (size_t j = 0; j < shown.size() && j < places.size(); ++j) {
        const size_t i = shown[j];
        const TLegendPlace& place = places[j];
        // An entry beyond the end of the color list gets its caption without a square.
        if (i < entries.Colors.size()) {
            QPixmap square(place.Square.size());
            square.fill(ToQColor(entries.Colors[i]));
            auto* picture = new QLabel(&panel);
            picture->setPixmap(square);
            picture->setGeometry(place.Square);
            picture->show();
        }
        auto* label = new QLabel(entries.Texts[i].Caption, &panel);
        label->move(place.Label);
        // Without this the label keeps its default size and a longer caption would be cut off.
        label->adjustSize();
        label->show();
    }
}

// The host owns both panels and frees them. Members are initialized in the order of their
// declaration, so m_legendHost has to be declared before the two panels that take it as parent.
TPrintMainFormAdapter::TPrintMainFormAdapter(TPrintWindowParts parts)
    : m_parts(std::move(parts))
    , m_legendHost(std::make_unique<QWidget>())
    , m_plateLegend(new QWidget(m_legendHost.get()))
    , m_tableLegend(new QWidget(m_legendHost.get()))
{
    m_legendHost->setObjectName(QStringLiteral("PrintLegends"));
    m_plateLegend->setObjectName(QStringLiteral("PlateLegend"));
    m_tableLegend->setObjectName(QStringLiteral("TableLegend"));
    // Shown inside a host that never is: the print takes a hidden box for no legend.
    m_plateLegend->hide();
    m_tableLegend->hide();
}

void TPrintMainFormAdapter::BuildPrintLegends(const TLegendEntries& plate, const TLegendEntries& table)
{
    FillLegendPanel(*m_plateLegend, plate, false);
    FillLegendPanel(*m_tableLegend, table, true);
    // As the host is never shown, this changes only the panel's own hidden flag; isVisible() stays
    // false on it either way.
    m_plateLegend->setVisible(!plate.Texts.empty());
    m_tableLegend->setVisible(!table.Texts.empty());
}

// Defined here because destroying m_charts needs the complete TChartAdapter, which only this
// source file has.
TPrintMainFormAdapter::~TPrintMainFormAdapter() = default;

TPageIndex TPrintMainFormAdapter::ActivePage() const
{
    return m_parts.ActivePage ? m_parts.ActivePage() : TPageIndex::Plate;
}

bool TPrintMainFormAdapter::HiddenParametersPageShown() const
{
    return m_parts.HiddenPageShown && m_parts.HiddenPageShown();
}

// Taken from the program's state and not from the window, as is RunHasSpectra.
bool TPrintMainFormAdapter::RunIsKinetic() const
{
    return ProgramState().IsKineticRun;
}

bool TPrintMainFormAdapter::RunHasSpectra() const
{
    return ProgramState().HasSpectra;
}

// Makes the slot's adapter on first use and rebinds it afterwards, so a replaced controller is
// picked up at the next request. The adapter stays owned by m_charts. The slot is not checked and
// must lie within the array.
IPrintableChart* TPrintMainFormAdapter::Chart(int slot, ICurvePlotController* controller)
{
    std::unique_ptr<TChartAdapter>& chart = m_charts[size_t(slot)];
    if (!chart)
        chart = std::make_unique<TChartAdapter>(controller);
    else
        chart->Rebind(controller);
    return chart.get();
}

ICurvePlotController* TPrintMainFormAdapter::PageChart(TPageIndex page) const
{
    return m_parts.PageChart ? m_parts.PageChart(page) : nullptr;
}

IPrintableChart* TPrintMainFormAdapter::SignalChart()
{
    return Chart(kSignalSlot, PageChart(TPageIndex::Signal));
}

IPrintableChart* TPrintMainFormAdapter::SpectrumChart()
{
    return Chart(kSpectrumSlot, PageChart(TPageIndex::Spectrum));
}

IPrintableChart* TPrintMainFormAdapter::StandardsChart()
{
    return Chart(kStandardsSlot, PageChart(TPageIndex::Standards));
}

IPrintableChart* TPrintMainFormAdapter::EnzymeChart(int equation)
{
    // An equation out of range is moved to the nearest chart. With eight slots, for example, the
    // highest index is 8 - 1 - 3 = 4, so equation 9 gives index 4 and slot 7.
    const int index = std::clamp(equation, 0, int(m_charts.size()) - 1 - kEnzymeSlot);
    return Chart(kEnzymeSlot + index, m_parts.EnzymeChart ? m_parts.EnzymeChart(index) : nullptr);
}

// The print fills an empty chart whatever page shows: a chart page fills itself only while it is active.
void TPrintMainFormAdapter::ShowSignalCurves()
{
    if (m_parts.FillChart)
        m_parts.FillChart(TPageIndex::Signal);
}

void TPrintMainFormAdapter::ShowSpectrumCurves()
{
    if (m_parts.FillChart)
        m_parts.FillChart(TPageIndex::Spectrum);
}

void TPrintMainFormAdapter::ShowStandardCurves()
{
    if (m_parts.FillChart)
        m_parts.FillChart(TPageIndex::Standards);
}

void TPrintMainFormAdapter::ShowEnzymeKineticFits()
{
    if (m_parts.FillChart)
        m_parts.FillChart(TPageIndex::Enzyme);
}

// Returns -1 when no plot is active or the window cannot tell.
int TPrintMainFormAdapter::ActiveEnzymeChart() const
{
    if (!m_parts.ActiveEnzymePlot)
        return -1;
    const std::optional<int32_t> plot = m_parts.ActiveEnzymePlot();
    return plot ? *plot : -1;
}

// Unlike EnzymeChart, this ignores an equation out of range instead of clamping it, so the -1 from
// ActiveEnzymeChart can be passed back and selects nothing.
void TPrintMainFormAdapter::SetActiveEnzymeChart(int equation)
{
    if (m_parts.SelectEnzymePlot && equation >= 0 && equation < int(m_charts.size()) - kEnzymeSlot)
        m_parts.SelectEnzymePlot(equation);
}

IPrintMainForm::TCrosshairTexts TPrintMainFormAdapter::CrosshairTexts(TPrintChartKind chart) const
{
    struct TFields {
        TPageIndex Page;
        const char* X;
        const char* Y;
    };
    // The chart kind is used directly as the index, so the rows must stay in the order of the
    // TPrintChartKind values.
    static constexpr TFields kFields[] = {{TPageIndex::Signal, "XSignalValue", "YSignalValue"},
        {TPageIndex::Spectrum, "XSpectrumValue", "YSpectrumValue"},
        {TPageIndex::Standards, "XStandardsValue", "YStandardsValue"}, {TPageIndex::Enzyme, "XSatValue", "YSatValue"}};
    TCrosshairTexts texts;
    if (chart < pcSignal || chart > pcEnzyme || !m_parts.Pages)
        return texts;
    // The page index doubles as the tab position; moving a tab without changing TPageIndex would
    // read another page's fields.
    QWidget* page = m_parts.Pages->widget(int(kFields[chart].Page));
    if (!page)
        return texts;
    texts.X = FieldText(page, kFields[chart].X);
    texts.Y = FieldText(page, kFields[chart].Y);
    if (chart == pcStandards) {
        // The EC/IC read-out prints only while the page offers it (the page itself may be hidden).
        const auto* caption = page->findChild<QWidget*>(QStringLiteral("LECVal"));
        texts.ECVisible = caption && caption->isVisibleTo(page);
        // The texts are filled even when ECVisible is false, so the caller has to check that flag
        // before printing them.
        texts.ECCaption = FieldText(page, "LECVal");
        texts.ECValue = FieldText(page, "EECVal");
    }
    return texts;
}

void TPrintMainFormAdapter::RedrawSpectrumBackground()
{
    // Does nothing when the spectrum page has no controller of this type.
    if (auto* spectrum = dynamic_cast<ISpectrumCurveController*>(PageChart(TPageIndex::Spectrum)))
        spectrum->DrawSpectrumBackground(true, true);
}

TCycleSelectorState TPrintMainFormAdapter::CycleSelector() const
{
    TCycleSelectorState state;
    // The plate page's only combo box is its cycle box.
    const QWidget* page = m_parts.Pages ? m_parts.Pages->widget(int(TPageIndex::Plate)) : nullptr;
    const QComboBox* box = page ? page->findChild<QComboBox*>() : nullptr;
    if (!box)
        return state;
    // Visibility is judged relative to the page, so the box still counts while another tab is in
    // front. A box without items counts as not visible.
    state.Visible = box->isVisibleTo(page) && box->count() > 0;
    state.Enabled = box->isEnabled();
    state.HasSelection = box->currentIndex() >= 0;
    // The print cycle taken when the print started; the box as it stands otherwise.
    state.CurrentCycle = m_printCycle > 0 ? m_printCycle : box->currentIndex() + 1;
    return state;
}

int TPrintMainFormAdapter::PlateDisplayMode() const
{
    // Values outside 0 to 3 are pulled to the nearest end.
    return m_parts.DisplayMode ? std::clamp(m_parts.DisplayMode(), 0, 3) : 0;
}

bool TPrintMainFormAdapter::WellScanDisplay() const
{
    const auto* plate = dynamic_cast<const TPlateViewController*>(m_parts.Plate);
    return plate && plate->WellScan;
}

int TPrintMainFormAdapter::VisibleDataRows() const
{
    return m_parts.VisibleDataRows ? m_parts.VisibleDataRows() : 0;
}

int TPrintMainFormAdapter::PlateWells() const
{
    // Both a controller and a plate are needed; without either the count is 0.
    const auto* plate = dynamic_cast<const TPlateViewController*>(m_parts.Plate);
    return plate && plate->Plate() ? plate->Plate()->NumberOfWells() : 0;
}

// Writes to the controller that the window itself uses, so the setting lasts beyond the print
// until it is set again.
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
    // The panel filled by BuildPrintLegends, not the legend box on the window's page.
    request.LegendBox = m_plateLegend;
    request.Parts = args.Tables;
    request.ViewMode = args.DisplayMode;
    request.Cycle = args.Cycle;
    request.WellScan = args.WellScan;
    request.TablePerRow = args.RowTables;
    request.BlackAndWhite = args.BlackWhite;
    // The namespace is required: the member of the same name hides the free function inside this
    // class. PrintTableView needs it for the same reason.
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
    // Protocol is the page for each panel other than the two tested below.
    TPageIndex page = TPageIndex::Protocol;
    if (panel == ppCfrPart11)
        page = TPageIndex::UserParameters;
    else if (panel == ppHiddenParameters)
        page = TPageIndex::HiddenParameters;
    const QWidget* widget = m_parts.Pages ? m_parts.Pages->widget(int(page)) : nullptr;
    // The page scrolls the panel that prints.
    const QScrollArea* box = widget ? widget->findChild<QScrollArea*>() : nullptr;
    // Prints the scroll area's content widget, so the parts scrolled out of view are included. A
    // page without a scroll area is printed itself.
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
    // The window takes process ids, not pointers. Null processes are skipped, and an empty list is
    // still passed on.
    std::vector<int32_t> ids;
    for (const TEvaluationProcess* process : processes)
        if (process)
            ids.push_back(process->GetID());
    return window->PrintFitResults(printer, ids, title, closePage, target);
}

// Draws the logo at 300 dots per inch: 1.2 x 300 = 360 and 0.3 x 300 = 90 pixels.
QImage TPrintMainFormAdapter::Logo() const
{
    // 1.2 x 0.3 inches; one bit deep, so the stored footer that carries it stays small.
    QImage image(360, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is converted.
        QPainter painter(&image);
        QFont font(QStringLiteral("Sans Serif"));
        font.setPixelSize(70);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("KIVO"));
    }
    // The threshold turns each smoothed edge pixel fully black or white instead of spreading a dot
    // pattern. At one bit a row takes 48 bytes, 4320 in all, against 129600 at 32 bits.
    return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// The printer keeps a pointer to the form, so the form must outlive the returned run.
std::unique_ptr<IPrintRun> CreateWindowPrintRun(IPrintMainForm& form)
{
    auto printer = std::make_unique<TKivoPrinter>(&form);
    // The manager is asked for at each call, not captured, so the callback holds no pointer that
    // could go stale; without a manager it returns null.
    printer->SetChainOutsideRun([] {
        IEngineProcessManager* manager = GetEngineProcessManager();
        return manager ? manager->GetChain(-1) : nullptr;
    });
    return printer;
}

} // namespace kivo
