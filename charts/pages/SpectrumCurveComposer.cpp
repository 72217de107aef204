/*
 * Fills the spectrum chart from the checked nodes and wells, and adds or moves the wavelengths
 * whose lines it shows. A refill reads the rows well by well, hands spectra to a sink and gathers
 * other data into wavelength lines, then shows the chart or sets the text for an empty one. Typed
 * or searched wavelengths are resolved to numbers, added one at a time and followed by a refill of
 * the lines alone. SpectrumEnabled holds off refills while wavelengths change, and
 * ChromaticChanging turns back line moves during a tree rebuild.
 */
#include "charts/pages/SpectrumCurveComposer.h"

#include "charts/pages/SignalCurveComposer.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"
#include "model/EvaluationData.h"

#include <cmath>

namespace kivo {

// Entry 0 of the checks stands for all intervals and entry n for interval n - 1: {false, true,
// false, true} gives {0, 2}, and {true, false, false} gives {0, 1}. A hidden box gives the first
// interval alone; no checks give none.
std::vector<int32_t> SpectrumIntervals(bool boxVisible, const std::vector<bool>& checks)
{
    if (!boxVisible)
        return {0};
    std::vector<int32_t> intervals;
    const bool all = !checks.empty() && checks.front();
    for (size_t item = 1; item < checks.size(); ++item)
        if (all || checks[item])
            intervals.push_back(int32_t(item) - 1);
    return intervals;
}

QString SpectrumCurveTitle(const QString& caption, const QString& cycleWord, int32_t interval)
{
    return caption + QStringLiteral(" (") + cycleWord + QLatin1Char(' ') + QString::number(interval + 1)
        + QLatin1Char(')');
}

bool IsSpectrumKineticResult(TValueClass valueClass)
{
    return valueClass == vRatioCalc || valueClass == vPercentCalc || valueClass == vDeltaOD;
}

// Turns a search word or a typed number into wavelengths. An empty text gives an empty choice that
// is not refused, so nothing is added and no message appears. A search that finds nothing falls
// back to the middle of the range.
TWavelengthChoice ResolveWavelengths(const QString& result, const TWavelengthFinder& finder, double start, double end)
{
    TWavelengthChoice choice;
    const QString text = result.trimmed();
    if (text.isEmpty())
        return choice;
    if (text == QLatin1String("minY")) {
        double w = finder.FirstMinimum ? finder.FirstMinimum() : kNaN;
        if (std::isnan(w))
            w = finder.Extreme ? finder.Extreme(true) : kNaN;
        choice.Wavelengths = {w};
    } else if (text == QLatin1String("maxY")) {
        double w = finder.FirstMaximum ? finder.FirstMaximum() : kNaN;
        if (std::isnan(w))
            w = finder.Extreme ? finder.Extreme(false) : kNaN;
        choice.Wavelengths = {w};
    } else if (text == QLatin1String("allMinIdx")) {
        choice.Wavelengths = finder.AllMinima ? finder.AllMinima() : TDArray();
    } else if (text == QLatin1String("allMaxIdx")) {
        choice.Wavelengths = finder.AllMaxima ? finder.AllMaxima() : TDArray();
    } else {
        double w = kNaN;
        // A typed text that is no number adds nothing; it never falls back to the middle of the range.
        if (!TryStrToValue(text, w)) {
            choice.Refused = true;
            return choice;
        }
        choice.Wavelengths = {w};
    }
    if (choice.Wavelengths.empty() || std::isnan(choice.Wavelengths.front())) {
        // Only the offset is rounded: 220 to 1000 gives 220 + 390 = 610. With the default rounding
        // mode a half goes to the even number, so 400 to 505 gives 400 + 52 = 452. Only the first
        // entry is replaced; a later NaN is skipped by AddWavelengths.
        const double middle = start + std::nearbyint((end - start) / 2);
        if (choice.Wavelengths.empty())
            choice.Wavelengths.push_back(middle);
        else
            choice.Wavelengths.front() = middle;
    }
    return choice;
}

// A result of 0 or more from the adder means added. onAdded runs after each success, before the
// next wavelength is tried. LastResult is that of the last try, so it can be negative although
// Added is above 0.
TAddWavelengthOutcome AddWavelengths(
    const TDArray& wavelengths, const std::function<int(double)>& adder, const std::function<void()>& onAdded)
{
    TAddWavelengthOutcome outcome;
    for (const double wavelength : wavelengths) {
        if (std::isnan(wavelength) || !adder)
            continue;
        outcome.LastResult = adder(wavelength);
        if (outcome.LastResult >= 0) {
            ++outcome.Added;
            if (onAdded)
                onAdded();
        }
    }
    return outcome;
}

QString ZoomSliderText(int position)
{
    return QString::number(position) + QStringLiteral(" %");
}

TSpectrumCurveComposer::TSpectrumCurveComposer(
    ISpectrumCurveSource& source, ISpectrumChartSink& sink, std::function<ISpectrumCurveController*()> controller)
    : m_source(source)
    , m_sink(sink)
    , m_controller(std::move(controller))
{ }

void TSpectrumCurveComposer::CheckSpectrumBar(bool fromDialog)
{
    if (ISpectrumCurveController* chart = m_controller ? m_controller() : nullptr)
        chart->DrawSpectrumBackground(fromDialog, true);
}

// The spectra of one node at a well: a surface in 3-D, the first row of a kinetic result, else one curve per chosen
// interval.
void TSpectrumCurveComposer::AddWellSpectra(ISpectrumCurveController* chart, const TCell& well, const TValueArray& rows,
    const std::vector<int32_t>& intervals, bool& singleInterval, TSpectrumFillResult& result)
{
    const TValue& first = *rows.front().front();
    TSpectrumRequest request;
    request.Col = well.Col;
    request.Row = well.Row;
    if (ThreeD) {
        // One row makes no surface. The flag stays set for the rest of the refill and picks the
        // empty page's text if nothing could be drawn.
        singleInterval = singleInterval || rows.size() < 2;
        if (rows.size() > 1) {
            request.Rows = rows;
            request.Surface = true;
            request.Title = first.Caption;
            m_sink.AddSpectrum(chart, request);
            ++result.Curves;
        }
    } else if (IsSpectrumKineticResult(first.NumberFormat.ValueClass)) {
        request.Rows = {rows.front()};
        request.Title = first.Caption;
        m_sink.AddSpectrum(chart, request);
        ++result.Curves;
    } else {
        for (const int32_t interval : intervals) {
            if (interval < 0 || interval >= int32_t(rows.size()))
                continue;
            request.Rows = {rows[size_t(interval)]};
            request.Interval = interval;
            request.Title = SpectrumCurveTitle(first.Caption, CycleWord, interval);
            m_sink.AddSpectrum(chart, request);
            ++result.Curves;
        }
    }
}

// The chart after its curves were added: shown with its first curve chosen, or hidden with the empty page's text.
void TSpectrumCurveComposer::ShowFilled(
    ISpectrumCurveController* chart, int mode, bool active, bool singleInterval, TSpectrumFillResult& result)
{
    chart->SetUpdating(false);
    result.HasSeries = chart->HasSeries();
    if (result.HasSeries) {
        if (mode != 1 && !ThreeD)
            chart->SelectCurve(0);
        if (ThreeD)
            chart->Update3DAxisLabels();
        if (active)
            chart->ShowChart(true);
        chart->ChartRedrawn();
        chart->DrawSpectrumBackground(false, true);
    } else {
        result.EmptyText = QString::fromLatin1(singleInterval ? SpectrumPageText::NoSurface
                : KineticRun                                  ? SpectrumPageText::NoWellOrInterval
                                                              : SpectrumPageText::NoWell);
        chart->ShowChart(false);
    }
}

// Mode 0 hides the chart and draws spectra and wavelength lines anew, mode 1 replaces only the
// lines, mode 2 only the spectra. Nothing happens while SpectrumEnabled is off, without a chart,
// or unforced on an inactive page; Ran then stays false.
TSpectrumFillResult TSpectrumCurveComposer::ShowSpectrumCurves(int mode, bool force)
{
    TSpectrumFillResult result;
    ISpectrumCurveController* chart = m_controller ? m_controller() : nullptr;
    const bool active = PageActive && PageActive();
    if (!SpectrumEnabled || !chart || (!force && !active))
        return result;
    result.Ran = true;
    // Keeps the selection handlers quiet while curves are cleared, added and chosen; it has to be
    // reset before the closing SpectrumActiveCurveChanged, which would otherwise return at once.
    m_filling = true;
    chart->SetUpdating(true);
    if (mode == 0)
        chart->ShowChart(false);
    if (mode == 0 || mode == 2)
        chart->ClearSeries(true);
    if (mode == 0 || mode == 1)
        chart->RemoveChromaticLines();
    const int32_t nodes = m_source.CollectNodes();
    const TCellArray wells = m_source.CheckedWells();
    const bool boxVisible = IntervalBoxVisible && IntervalBoxVisible();
    const std::vector<int32_t> intervals
        = SpectrumIntervals(boxVisible, IntervalChecks ? IntervalChecks() : std::vector<bool>());
    TProgressBoxPtr box;
    // 4 wells with 2 nodes make 8 and reach the threshold; 7 wells with one node get no box, and
    // box stays null.
    if (mode != 1 && int32_t(wells.size()) * nodes >= ChartProgressThreshold)
        box = ShowProgressMessage(QString::fromLatin1(SpectrumPageText::ProgressTitle),
            QString::fromLatin1(SpectrumPageText::ProgressText), 1, int32_t(wells.size()) * nodes, true);
    int32_t position = 0;
    bool singleInterval = false; // a spectrum of one interval: nothing to stack into a surface
    for (const TCell& well : wells) {
        TLines lines;
        if (!m_source.ValuesForNodes(well, lines))
            continue;
        TEvaluationDataList wavelengthItems;
        for (const TValueArray& rows : lines) {
            SetProgressPosition(box.get(), ++position);
            if (rows.empty() || rows.front().empty() || !rows.front().front())
                continue;
            const TValue& first = *rows.front().front();
            // The kind of source decides the path: a spectra group becomes curves unless only
            // lines are wanted, other data become wavelength lines unless only spectra are wanted.
            // Temperature data give no line.
            if (std::holds_alternative<const TSpectraDataGroup*>(first.Source) && mode != 1) {
                AddWellSpectra(chart, well, rows, intervals, singleInterval, result);
            } else if (const auto* data = std::get_if<const TEvaluationData*>(&first.Source);
                       data && *data && mode != 2 && first.NumberFormat.ValueClass != vTemp) {
                wavelengthItems.Add(const_cast<TEvaluationData*>(*data));
            }
        }
        // The lines come from the first well that has data for them; LinesDrawn shuts out later
        // wells.
        if (wavelengthItems.Count() > 0 && !result.LinesDrawn && !ThreeD) {
            chart->AddWavelengthLines(wavelengthItems);
            result.LinesDrawn = true;
        }
        // With the lines drawn, mode 1 has nothing left to do. Abort is looked at after a well's
        // rows, so that well is finished and the curves drawn so far stay.
        if ((mode == 1 && result.LinesDrawn) || (box && box->Aborted()))
            break;
    }
    CloseProgressMessage(box);
    ShowFilled(chart, mode, active, singleInterval, result);
    m_filling = false;
    SpectrumActiveCurveChanged(-1);
    if (SyncTreeMode)
        SyncTreeMode();
    return result;
}

void TSpectrumCurveComposer::SpectrumCurveSelected(int32_t curve)
{
    ISpectrumCurveController* chart = m_controller ? m_controller() : nullptr;
    if (m_filling || !chart || !CurveSelected)
        return;
    const ISpectrumCurveController::TCurveSource source = chart->CurveSource(curve);
    if (source.Spectra)
        CurveSelected(source.Spectra, source.Wells);
}

// A negative index stands for no particular curve: the crosshair stays where it is and only the
// title is reported. A NaN crosshair x also leaves it in place.
void TSpectrumCurveComposer::SpectrumActiveCurveChanged(int32_t curve)
{
    ISpectrumCurveController* chart = m_controller ? m_controller() : nullptr;
    if (m_filling || !chart)
        return;
    if (curve >= 0 && !std::isnan(chart->GetCrosshairX()))
        chart->PutCrosshairOnCurve(curve);
    if (!ActiveCurveChanged)
        return;
    // Marks and ends are off already.
    ActiveCurveChanged(chart->GetSelectedTitle());
}

QString SpectrumCrosshairCaption(const QString& title)
{
    const QString caption = QStringLiteral("      Show crosshair for active curve ");
    return title.isEmpty() ? caption : caption + QLatin1Char('(') + title + QStringLiteral(") ");
}

bool TSpectrumCurveComposer::AddChromatics(
    const TWavelengthChoice& choice, const std::function<int(double)>& adder, const std::function<void()>& rebuildTree)
{
    // Nothing to add: the call is made for its message on a refused text and needs no lock.
    if (choice.Refused || choice.Wavelengths.empty())
        return AddChosenWavelengths(choice, adder, {}).Added > 0;
    SpectrumEnabled = false;
    const TAddWavelengthOutcome outcome = AddChosenWavelengths(choice, adder, [&] {
        ChromaticChanging = true;
        if (rebuildTree)
            rebuildTree();
        ChromaticChanging = false;
    });
    // Has to be on again before ShowSpectrumCurves, which would return without drawing.
    SpectrumEnabled = true;
    if (outcome.Added == 0)
        return false;
    ShowSpectrumCurves(1, false);
    return true;
}

// Moves a wavelength from its old to its new value through the hooks, and puts the chart's line
// back at the old one when the move is barred or fails. Without a Move hook the move counts as
// failed. A successful move starts no refill here.
bool TSpectrumCurveComposer::MoveChromatic(
    int32_t line, double newWavelength, double oldWavelength, const TChromaticMoveHooks& hooks)
{
    ISpectrumCurveController* chart = m_controller ? m_controller() : nullptr;
    const auto putBack = [&] {
        if (chart)
            chart->MoveWavelengthLineTo(line, oldWavelength);
    };
    if (ChromaticChanging) {
        putBack();
        return false;
    }
    if (hooks.Exists && hooks.Exists(newWavelength)) {
        Inform(
            QString::fromLatin1(SpectrumPageText::ChromaticExists), QString::fromLatin1(SpectrumPageText::HintCaption));
        putBack();
        return false;
    }
    SpectrumEnabled = false;
    const bool moved = hooks.Move && hooks.Move(oldWavelength, newWavelength);
    if (moved && hooks.RebuildTree) {
        ChromaticChanging = true;
        hooks.RebuildTree();
        ChromaticChanging = false;
    }
    SpectrumEnabled = true;
    // A move the chain refused leaves the line where its data are.
    if (!moved)
        putBack();
    return moved;
}

void TControllerSpectrumSink::AddSpectrum(ISpectrumCurveController* chart, const TSpectrumRequest& request)
{
    if (chart && !request.Rows.empty())
        chart->AddSpectrumCurve(request.Rows, request.Title, 0, request.Col, request.Row);
}

// Each function holds its own copy of existing, so wavelengths added later are not known to it,
// and a bare pointer to the chart, which has to outlive the finder. A null chart gives unset
// functions, which ResolveWavelengths answers with the middle of the range.
TWavelengthFinder SpectrumChartFinder(const ISpectrumCurveController* chart, const TDArray& existing)
{
    TWavelengthFinder finder;
    if (!chart)
        return finder;
    finder.FirstMinimum = [chart, existing] { return chart->FirstValleyWavelength(existing, -1); };
    finder.FirstMaximum = [chart, existing] { return chart->FirstPeakWavelength(existing, -1); };
    finder.Extreme = [chart, existing](bool minimum) { return chart->ExtremeWavelength(minimum, existing, -1); };
    finder.AllMinima = [chart, existing] { return chart->FindValleyWavelengths(existing, false, -1); };
    finder.AllMaxima = [chart, existing] { return chart->FindPeakWavelengths(existing, false, -1); };
    return finder;
}

TAddWavelengthOutcome AddChosenWavelengths(
    const TWavelengthChoice& choice, const std::function<int(double)>& adder, const std::function<void()>& onAdded)
{
    if (choice.Refused) {
        Stop(QString::fromLatin1(SpectrumPageText::AddFailed), QString::fromLatin1(SpectrumPageText::ErrorCaption));
        return {};
    }
    if (choice.Wavelengths.empty())
        return {};
    const TAddWavelengthOutcome outcome = AddWavelengths(choice.Wavelengths, adder, onAdded);
    // One success is enough to stay silent: if one of three wavelengths is added, no message tells
    // of the other two. The messages below come only when none was added.
    if (outcome.Added > 0)
        return outcome;
    if (outcome.Exists())
        Inform(QString::fromLatin1(SpectrumPageText::WavelengthExists),
            QString::fromLatin1(SpectrumPageText::HintCaption));
    else
        Stop(QString::fromLatin1(SpectrumPageText::AddFailed), QString::fromLatin1(SpectrumPageText::ErrorCaption));
    return outcome;
}

} // namespace kivo
