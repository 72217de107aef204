#pragma once
// The main window's signal chart (TSignalCurveController): kinetic signals of wells over time, each curve on the
// vertical axis of its value kind (made on first use, with its own colour and scaling), times shown in the unit
// that suits them, and single cycles of a well switched off and on by clicking their points (the flags live in
// the evaluation data). What needs no chart widget is TSignalCurvePlot's; here the marker pictures.

#include "charts/ChartContracts.h"
#include "charts/curves/SignalCurvePlot.h"
#include "charts/widgets/CurveController.h"

#include "core/BaseClasses.h"
#include "core/formats/NumberFormats.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;

namespace kivo {

class TEvaluationData;

// The picture of an injection marker (of the injection of the same index), on the chart, owned.
struct TInjectionMarker {
    QPointer<QLabel> Image;
};

class TSignalCurveController : public TCurveController, public TSignalCurvePlot {
public:
    explicit TSignalCurveController(TChart* chart);
    ~TSignalCurveController() override;

    // One marker per volume group (the first injection given); hidden until placed.
    void AddInjectionMarker(int32_t volumeGroup, const TNumberFormatRec& volumeFormat, int32_t col, int32_t row,
        double volume, double duration, double startTime) override;
    // Each marker's right edge at its injection time under the time axis; shown only within the axis.
    void UpdateInjectionMarkers() override;
    // The screen picture (given to every marker) or the print picture of the markers.
    void SetMarkerBitmap(const TZEPBitmap& bitmap, bool forPrint);

    bool IsPointActive(const TCurveRecord& rec, int32_t index) override;
    void SetPointActive(const TCurveRecord& rec, int32_t index, bool active) override;
    // With register the settings of the time axis are registered again.
    void InitAxes(bool reg) override;
    void PlaceComments() override;
    // A click on a point marker of a cycle-data curve switches that cycle; elsewhere on a line it selects.
    void HandleSeriesClick(TChartSeries* series, double x, double y) override;
    void ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift) override;
    void ChartMouseMove(int32_t x, int32_t y) override;
    void ChartMouseUp() override;
    void ClearSeries(bool unregisterSettings = true) override;
    // Curves added within an update lay the axes out once, when the update ends.
    void SetUpdating(bool begin) override;

    std::vector<TInjectionMarker> InjectionMarkers;
    std::unique_ptr<TZEPBitmap> MarkerBitmap;
    std::unique_ptr<TZEPBitmap> PrintMarkerBitmap;

private:
    void RemoveMarkers();
    // The shown injection markers over a bitmap rendering of the chart.
    void DrawMarkersOver(TZEPBitmap* bitmap, const TRenderedChart& rendered);
};

} // namespace kivo
