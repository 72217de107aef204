#pragma once
// The state of the signal chart that needs no widget (TSignalCurveLogic): the measurement type whose captions the
// value axes take, the time unit of the time axis, the vertical axis a curve goes to and how it scales it, the look
// of the special lines, the axes an update changed and the layout it owes, the cycle switched by a click on its
// point, and the injection markers (one per volume group, with hint and place under the time axis). It works on
// the curves of the chart's logic and its ports, so it runs without a chart; the widget side puts the pictures.

#include "charts/ChartContracts.h"
#include "charts/SignalCurveRules.h"
#include "core/BaseClasses.h"
#include "core/formats/NumberFormats.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace kivo {

class IAxisPort;
class TAxisReference;
class TChartCurveLogic;
class TEvaluationData;
class TEvaluationProcess;
struct TCurveRecord;

// The prefix of the signal chart's settings groups.
QString SignalSettingsPrefix();
// The time axis' title for a unit.
QString SignalTimeAxisTitle(const QString& unit);

// One injection: the first one of a volume group, shown as a marker under the time axis.
struct TInjectionMark {
    double StartTime = 0; // seconds
    double EndTime = 0; // start + duration
    int32_t VolumeGroup = 0; // from 1
    double Volume = 0; // microlitres
    QString Hint;
};

// How an added line looks and what it reports, by its title.
struct TSignalLineLook {
    bool HidePoints = false;
    bool OwnPen = false; // the pen below replaces the default one
    int PenStyle = 0;
    int PenWidth = 0;
    bool OwnColor = false;
    quint32 Color = 0;
    // An ordinary curve gets a settings group and reports its colour.
    bool Registered = false;
};
// A line of the title added as curve number curveCount (counting itself); color: a maximum-slope line's colour
// (NoLineColor: its own).
TSignalLineLook SignalLineLookOf(const QString& title, quint32 color, int curveCount, int defaultLineWidth);

// Draws the shown markers (their top-left pixels on the chart) into a rendering of the chart where
// RenderedMarkerPlace puts them, each combined with the rendering (source AND destination): the print picture
// where that applies (nil or null: none), else the screen picture.
void DrawRenderedMarkers(QImage& rendering, const std::vector<QPoint>& markers, int chartLeftMargin, QSize chart,
    int renderedLeftMargin, QSize rendered, const QImage& screen, const QImage* print);

// The process of the current chain whose results hold the data; nil when none does.
TEvaluationProcess* ProcessOfSignalData(const TEvaluationData* data);

class TSignalCurveLogic {
public:
    explicit TSignalCurveLogic(TChartCurveLogic& chart);
    virtual ~TSignalCurveLogic();
    TSignalCurveLogic(const TSignalCurveLogic&) = delete;
    TSignalCurveLogic& operator=(const TSignalCurveLogic&) = delete;

    // The measurement type the captions are of: MessType, else the current run's.
    TMessTypID MeasType() const;

    // Time axis.
    // The time axis back to seconds in the format, its labels measured anew; the longest time forgotten.
    void ResetTimeAxis(const TNumberFormatRec& format);
    // The time unit that suits the longest curve so far (at least totalSeconds long): the time factor, the time
    // axis' number format and unit text. False without a time axis.
    bool ChooseSignalTimeUnit(double totalSeconds);

    // Vertical axes.
    // The index of the axis a curve of the values is drawn against; -1 when none is made yet.
    int32_t FindCurveAxis(const std::vector<TAxisReference*>& axes, const TCurveValues& values) const;
    // The axis' scaling once a curve of the span is drawn against it (newAxis: its first).
    static void ScaleForCurve(TAxisScale& scale, bool newAxis, double smallest, double largest);

    // Updates.
    // An axis changed: while the chart is busy it is noted (true) and handled when the update ends.
    bool NoteAxisChanged(int32_t id);
    // The axes noted since, forgotten here.
    std::vector<int32_t> TakeChangedAxes();
    // The axes are to be laid out: while busy once the update ends (false), else now (true).
    bool LayoutNeeded();
    // A layout pass is done now; whether one was pending.
    bool BeginLayoutPass();
    bool LayoutPending() const { return m_layoutPending; }

    // Curves and cycles.
    // The first curve of the data; -1 when none.
    int32_t CurveOfData(const TEvaluationData* data) const;
    // A curve whose points are cycles of kinetic data, which a click on a point switches.
    static bool IsCycleCurve(const TCurveRecord& rec);
    // Switches the used flag of the clicked cycle and colours its point; nothing on a signed run or without a
    // clicked cycle point. The process whose results hold the data tells its dependants. True when switched.
    bool ToggleClickedCycle();
    void ForgetClick();

    // Injection markers.
    // One marker per volume group: false (nothing added) when the group has one.
    bool AddInjection(
        int32_t volumeGroup, const TNumberFormatRec& volumeFormat, double volume, double duration, double startTime);
    // Where each marker of the width stands under the time axis (its port) between the axis' pixels.
    std::vector<TMarkerPlace> PlaceInjections(
        const IAxisPort* timeAxis, int markerWidth, int axisLine, int axisStart, int axisEnd) const;
    // True when the switch changed.
    bool SwitchInjections(bool show);
    // A legend drag hides shown markers: true when it did.
    bool HideInjectionsForDrag(bool legendDragged);
    // After the drag: true when they are to show again.
    bool EndInjectionDrag();
    void ForgetInjections() { Injections.clear(); }

    // State.
    TMessTypID MessType = MESSID_UNDEF; // MESSID_UNDEF: the current run's
    std::vector<TInjectionMark> Injections;
    bool ShowInjections = false;
    bool MarkersHiddenForDrag = false;
    int32_t ClickedCurve = -1;
    int32_t ClickedPoint = -1;
    int32_t LayoutPasses = 0; // the axes laid out after added curves

private:
    TChartCurveLogic& m_chart;
    double m_longestTime = 0;
    bool m_layoutPending = false;
    std::vector<int32_t> m_changedAxes; // IDs, while updating
};

} // namespace kivo
