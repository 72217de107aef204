/*
 * Tests fill the public fields of the sources, place a composer between source and recorder, and
 * read the recorder's fields afterwards. On the signal side a well's place in Wells and a node's
 * place in Nodes form the key of Rows, Groups and Changes, so both lists must be in place before
 * the source is asked. On the spectrum side the source is also the sink: a request it receives
 * raises the series count of its Chart, which must be set first. Group and spectra pointers are
 * made-up addresses, fit for comparison only.
 */
#pragma once
// What the chart composer tests share: chart controllers that record the curves, lines and markers they are
// given, and a scripted row source for the signal page.

#include "charts/HeadlessCharts.h"
#include "charts/pages/SignalCurveComposer.h"
#include "charts/pages/SpectrumCurveComposer.h"
#include "charts/pages/StandardCurveComposer.h"
#include "engine/Ranges.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace kivo::test {

struct RecordedCurve {
    QString Title;
    TCurveValues Values;
    quint32 Color = 0;
};

class RecordingSignalController : public THeadlessSignalCurveController {
public:
    std::vector<RecordedCurve> Curves;
    std::vector<TWellInjectionMarker> Markers;
    // Clearing, showing, hiding and ranges in the order they came; added curves and markers are
    // not logged here.
    QStringList Calls;
    // Goes up at a begin and down at an end, so it is back at 0 once the calls are balanced.
    int Updating = 0;
    quint32 NextColor = 0x0000FF;

    void AddSignalCurve(const TCurveValues& values, const QString& title, quint32& color) override
    {
        // The colour is passed both ways: an automatic one is replaced by the next number and
        // written back to the caller, 0x0000FF first and then 0x000100. A given colour is kept.
        if (color == ChartAutoColor)
            color = NextColor++;
        Curves.push_back({title, values, color});
    }
    void AddInjectionMarker(int32_t pump, const TNumberFormatRec& format, int32_t col, int32_t row, double volume,
        double duration, double time) override
    {
        Markers.push_back({pump, format, col, row, volume, duration, time});
    }
    // Drops curves and markers whatever the flag says. NextColor runs on, so curves drawn again
    // with automatic colours get new ones.
    void ClearSeries(bool) override
    {
        Curves.clear();
        Markers.clear();
        Calls << "clear";
    }
    bool HasSeries() const override { return !Curves.empty(); }
    void SetUpdating(bool begin) override { Updating += begin ? 1 : -1; }
    void ShowChart(bool show) override { Calls << (show ? "show" : "hide"); }
    void ShowRanges(TRangeList*) override { Calls << "ranges"; }
    double GetMaxYValue(TAxisReference*, bool) const override { return extreme(true); }
    double GetMinYValue(TAxisReference*, bool) const override { return extreme(false); }
    // Titles of the curves, in order.
    QStringList Titles() const
    {
        QStringList titles;
        for (const RecordedCurve& c : Curves)
            titles << c.Title;
        return titles;
    }

private:
    double extreme(bool maximum) const
    {
        // NaN stands for "nothing found yet" and is also the answer without a valid point. NaN
        // values are skipped: 3, NaN, 5 gives a maximum of 5 and a minimum of 3.
        double result = kNaN;
        for (const RecordedCurve& c : Curves)
            for (const auto& p : c.Values.Points)
                if (!std::isnan(p.second) && (std::isnan(result) || (maximum ? p.second > result : p.second < result)))
                    result = p.second;
        return result;
    }
};

// One node's line at one well: values over time with a caption.
inline TValueArray CurveRows(
    const QString& caption, const std::vector<std::pair<double, double>>& points, uint8_t unitId = 0)
{
    // A point becomes a row of its own holding a single value: two points give two rows, not one
    // row of two.
    TValueArray rows;
    for (const auto& [x, y] : points) {
        auto value = std::make_shared<TValue>();
        value->Value = y;
        value->XValue = x;
        value->UnitId = unitId;
        value->Caption = caption;
        value->InvalidState = 0;
        rows.push_back({value});
    }
    return rows;
}

// The signal page's rows scripted per (well, node).
class ScriptedSignalSource : public ISignalCurveSource {
public:
    std::vector<TEvaluationProcess*> Nodes; // one entry per node (nil processes)
    TCellArray Wells;
    std::map<std::pair<int, int>, TValueArray> Rows; // (well index, node) -> rows
    std::map<std::pair<int, int>, TCurveGroupInfo> Groups; // (well index, node) -> group
    std::vector<TKineticLine> Lines;
    std::vector<TWellInjectionMarker> Injections;
    TRangeList* RangeList = nullptr;
    TDrawnGroups LastDrawn;
    // Stamped: the curves carry stamps (a list number per well and node, changes counting the points' bits and
    // Changes), and their heads can be had without points.
    bool Stamped = false;
    // Starting value of a curve's change stamp. Raising it makes the curve look changed although
    // its points are the same.
    std::map<std::pair<int, int>, uint64_t> Changes;
    int PointReads = 0; // calls that read points

    // Only this way of asking counts as a read of points; the heads below call the base class
    // directly and leave PointReads alone, so tests can tell the two apart.
    bool CurvesForNodes(const TCell& well, std::vector<TNodeCurve>& curves) override
    {
        ++PointReads;
        return ISignalCurveSource::CurvesForNodes(well, curves) && stamp(well, curves);
    }
    // Three answers: no value when the source is unstamped and cannot give heads, false when the
    // curves could not be had, true with heads filled in.
    std::optional<bool> CurveHeadsForNodes(const TCell& well, std::vector<TNodeCurve>& curves) override
    {
        if (!Stamped || !ISignalCurveSource::CurvesForNodes(well, curves) || !stamp(well, curves))
            return Stamped ? std::optional<bool>(false) : std::nullopt;
        // Cleared only after stamping, so a head carries the same count and change stamp as the
        // full curve.
        for (TNodeCurve& curve : curves)
            curve.Values.Points.clear();
        return true;
    }

    std::vector<TEvaluationProcess*> CollectNodes() override { return Nodes; }
    TCellArray CheckedWells() override { return Wells; }
    bool ValuesForNodes(const TCell& well, TLines& lines) override
    {
        const int index = wellIndex(well);
        // One line per node, left empty where nothing is scripted, so positions in the result
        // match those in Nodes.
        lines.assign(Nodes.size(), TValueArray());
        for (size_t node = 0; node < Nodes.size(); ++node) {
            auto it = Rows.find({index, int(node)});
            if (it != Rows.end())
                lines[node] = it->second;
        }
        return true;
    }
    TCurveGroupInfo GroupOf(int nodeIndex, const TCell& well) override
    {
        auto it = Groups.find({wellIndex(well), nodeIndex});
        return it == Groups.end() ? TCurveGroupInfo() : it->second;
    }
    std::vector<TKineticLine> KineticLines(const TDrawnGroups& drawn) override
    {
        // Kept so that a test can check which groups were reported as drawn.
        LastDrawn = drawn;
        return Lines;
    }
    std::vector<TWellInjectionMarker> InjectionMarkers() override { return Injections; }
    TRangeList* Ranges() override { return RangeList; }

private:
    // A well that is not listed gets the index Wells.size(), for which normally nothing is
    // scripted.
    int wellIndex(const TCell& well) const { return int(std::find(Wells.begin(), Wells.end(), well) - Wells.begin()); }
    bool stamp(const TCell& well, std::vector<TNodeCurve>& curves)
    {
        // Without Stamped the loop does not run and the stamps stay as they were; the result is
        // true either way.
        for (size_t node = 0; Stamped && node < curves.size(); ++node) {
            TPointsStamp& stamp = curves[node].Stamp;
            const std::pair<int, int> key {wellIndex(well), int(node)};
            // Well 1, node 2 gives 1 + 16 + 2 = 19. Numbers start at 1 and stay distinct as long
            // as there are at most 16 nodes.
            stamp.List = uint64_t(1 + 16 * key.first + key.second);
            stamp.Count = curves[node].Values.Points.size();
            stamp.Changes = Changes[key];
            for (const auto& [x, y] : curves[node].Values.Points)
                stamp.Changes = stamp.Changes * 31 + std::hash<double>()(x) * 7 + std::hash<double>()(y);
        }
        return true;
    }
};

// A distinct group identity for scripted sources (never dereferenced).
inline const TDataGroup* FakeGroup(int n)
{
    // FakeGroup(2) is 0x1020; equal numbers give equal addresses, so a test can name the same
    // group twice.
    return reinterpret_cast<const TDataGroup*>(static_cast<uintptr_t>(0x1000 + 16 * n));
}

// An empty range list for scripted sources.
inline TRangeList* FakeRanges()
{
    // One object shared by all callers, so anything a test adds to it stays for the next one.
    static TRangeList ranges;
    return &ranges;
}

class SpectrumChartRecorder : public THeadlessSpectrumCurveController {
public:
    int Series = 0;
    // Counts the calls, not the wavelengths in the list passed.
    int Lines = 0;
    int LinesRemoved = 0;
    std::vector<std::pair<bool, bool>> Backgrounds; // force, with colours
    // The controller's own callbacks on a selection.
    std::function<void(int32_t)> Selected;
    bool HasSeries() const override { return Series > 0; }
    void ClearSeries(bool) override { Series = 0; }
    void AddWavelengthLines(const TEvaluationDataList&) override { ++Lines; }
    void RemoveChromaticLines() override { ++LinesRemoved; }
    void DrawSpectrumBackground(bool force, bool withColours) override { Backgrounds.emplace_back(force, withColours); }
    void SelectCurve(int32_t index) override
    {
        // Calling an empty std::function throws, so a selection without a callback does nothing.
        if (Selected)
            Selected(index);
    }
    QString GetSelectedTitle() const override { return Series > 0 ? QStringLiteral("A01 (Cycle 1)") : QString(); }
    TCurveSource CurveSource(int32_t index) const override
    {
        // Valid indices run from 0 to Series - 1, others give an empty source. Index 2 yields the
        // pair 1 and 3, with the same spectra address that SpectrumRows puts into its values.
        if (index < 0 || index >= Series)
            return {};
        return {reinterpret_cast<const TSpectraDataGroup*>(uintptr_t(0x3000)), {{1, index + 1}}};
    }
};

class ScriptedSpectrumSource : public ISpectrumCurveSource, public ISpectrumChartSink {
public:
    TLines Lines;
    std::vector<TSpectrumRequest> Requests;
    // Not owned, and needed before the first AddSpectrum, which raises its count and ignores the
    // controller passed in.
    SpectrumChartRecorder* Chart = nullptr;
    int32_t CollectNodes() override { return int32_t(Lines.size()); }
    TCellArray CheckedWells() override { return {{0, 0}}; }
    bool ValuesForNodes(const TCell&, TLines& lines) override
    {
        lines = Lines;
        return true;
    }
    void AddSpectrum(ISpectrumCurveController*, const TSpectrumRequest& request) override
    {
        Requests.push_back(request);
        ++Chart->Series;
    }
};

inline TValueArray SpectrumRows(int intervals)
{
    TValueArray rows;
    // Has to stay the same address as in CurveSource above, or rows and chart curves would no
    // longer match.
    static const TSpectraDataGroup* const spectra = reinterpret_cast<const TSpectraDataGroup*>(uintptr_t(0x3000));
    for (int i = 0; i < intervals; ++i) {
        auto value = std::make_shared<TValue>();
        value->Caption = "A01";
        value->Source = spectra;
        rows.push_back({value});
    }
    return rows;
}

} // namespace kivo::test
