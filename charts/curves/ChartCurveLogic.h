#pragma once
// The part of every chart controller that needs no widget (TChartCurveLogic): the curves of one chart (a
// TCurveRecord per series), used and unused points, selecting a curve by click or legend entry, hover tips, the
// legend (shown, dragged free or docked to a side), zoom reset and panning start, axis label texts and increments,
// the margins the axis labels need and the scaling check. It works on the chart through
// IChartPort only, so it runs and is tested without a chart. Rendering and the chart's own events are behind the
// render port (IChartRenderPort), which the widget side gives; without one nothing is drawn or saved.

#include "charts/ChartContracts.h"
#include "charts/curves/ChartPorts.h"
#include "charts/curves/CurveAxis.h"
#include "charts/curves/CurveRecords.h"
#include "core/BaseClasses.h"
#include "core/formats/NumberFormats.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

class TChartCurveLogic;
class TEvaluationData;

// The settings of one axis a controller manages; the controller creates and frees them. Its port is the
// controller's chart's: without a controller it has none.
class TAxisReference : public TCurveAxis {
public:
    explicit TAxisReference(TChartCurveLogic* controller = nullptr)
        : Controller(controller)
    { }

    IAxisPort* Port() const override;

    TChartAxis* Axis = nullptr;
    TChartCurveLogic* Controller = nullptr;
};
using TAxisRefList = std::vector<TAxisReference*>;

// Switches the logarithmic state of the port's axis (the rule of charts/AxisScale.h); false for a missing axis or
// one already in that state.
bool SetPortLogarithmic(IAxisPort* axis, bool log);

// The scaling check of charts/AxisScale.h on the reference's axis; nothing without reference or axis.
bool CheckAxisScaling(
    TAxisReference* axisRef, bool autoScale, bool zeroBased, bool& log, double minimum, double maximum, QString& msg);

class TChartCurveLogic : public virtual IChartCurveController {
public:
    // A port that is not Alive: a controller that holds no chart and does nothing visible.
    explicit TChartCurveLogic(std::unique_ptr<IChartPort> port);
    ~TChartCurveLogic() override;
    TChartCurveLogic(const TChartCurveLogic&) = delete;
    TChartCurveLogic& operator=(const TChartCurveLogic&) = delete;

    // ICurveController.
    void GetActiveSeries(TAChartSeries& series) override;
    void GetActiveFitSeries(TAChartSeries& series) override;
    TChart* GetChart() override { return m_port->Widget(); }
    void GetActiveDataSeries(TAChartSeries& series) override;
    bool HasActiveFitSeries() override;
    bool HasActiveDataSeries() override;
    // Re-applies the point states of the series' curve, then OnChartChanged.
    void SeriesColorChanged(TChartSeries* series) override;

    // Virtual operations.
    // Left margin: half the width of the left axis' maximum label + round(scale x 10).
    virtual void UpdateChartLayout(bool force, double scale);
    // The chart's axis-label event: trimmed, "," and "." shown as the decimal separator.
    virtual void FormatAxisLabel(TChartAxis* axis, double value, QString& text);
    virtual TAxisReference* FindAxisByID(int32_t id) = 0;
    virtual TAxisReference* GetXAxisReference() = 0;
    virtual TAxisReference* GetDepthAxisReference() = 0;
    // Detaches the settings group of the series (its id: the title without the selection markers).
    virtual void UnregisterSeriesSettings(TChartSeries* series);
    virtual bool IsPointActive(const TCurveRecord& rec, int32_t index) = 0;
    virtual void SeriesMouseLeave(TChartSeries* series);
    virtual void SeriesMouseEnter(TChartSeries* series);
    virtual void ScrollX(int32_t pixels) = 0;
    virtual void ScrollY(int32_t pixels) = 0;
    // Around a rendering at another size: the label widths kept, then put back (restore) or dropped.
    virtual void StoreLabelWidths() { }
    virtual void RestoreLabelWidths(bool) { }
    // Counts updates; while one is open the controller is busy and the chart does not repaint.
    void SetUpdating(bool begin) override;
    virtual void SetPointActive(const TCurveRecord& rec, int32_t index, bool active);
    void SelectCurve(int32_t index) override;
    // -1 for missing, empty or unequal arrays; a NaN x or y is a gap and the arrays stay as given.
    virtual int32_t AddLineSeries(const double* x, const double* y, int32_t count);
    int32_t AddLineSeries(const TDArray& x, const TDArray& y);
    void ApplyAxisSettings(TAxisReference*& axisRef, bool fromDialog) override;
    void ResetZoom() override;
    void ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift) override;
    void ChartMouseMove(int32_t x, int32_t y) override;
    void ChartMouseUp() override;
    void ChartRedrawn() override;
    bool HasSeries() const override { return !Curves.empty(); }
    // Removes every curve; with unregisterSettings its settings group is detached first.
    void ClearSeries(bool unregisterSettings = true) override;
    void UpdateAxisLabels(TAxisReference* axisRef) override;
    // The width the label increments have for their labels: the chart's less its side margins.
    int LabelSpace() const;

    // IChartCurveController besides.
    void SetCallbacks(const TChartCallbacks& callbacks) override { Callbacks = callbacks; }
    void SetPopupOpen(bool open) override { PopupOpen = open; }
    bool IsPopupOpen() const override { return PopupOpen; }
    void LockDrawing(bool up) override;
    void SetLegendVisible(bool visible) override;
    bool IsLegendVisible() const override;
    void SetCustomLegendPosition(bool custom) override;
    double GetMaxYValue(TAxisReference* axis, bool activeOnly) const override;
    double GetMinYValue(TAxisReference* axis, bool activeOnly) const override;
    // Through the render port; nothing without one.
    void SaveChartImage(
        const QString& fileName, const QString& xText, const QString& yText, bool highRes, bool toClipboard) override;

    // Non-virtual operations.
    void SetCurveData(
        int32_t index, TEvaluationData* data, const TCellArrayArray& wells, int32_t groupIndex, bool ownsData);
    void ApplyPointStates(int32_t index);
    void SetPointColor(TChartSeries* series, int32_t index, bool active);
    TChartSeries* GetSeries(int32_t index) const;
    int32_t FindPointIndexByX(double value) const;
    int32_t FindPointIndexByY(double value) const;
    void SelectClickedSeries(TChartSeries* series);
    void SelectCurveAtLegendPoint(int32_t x, int32_t y);
    // The tip over the hover series: its title for a line without points, nothing while the tip format is
    // vNone, else the mark text under the tip prefix.
    QString GetMarksTipText(const QString& markText) const;
    QString GetPointMarkText(TChartSeries* series, int32_t index) const;
    void UpdateLegendMargin();
    void UpdateRightMargin();
    void LegendRectChanged(const QRect& rect);
    IChartPort& ChartPort() const { return *m_port; }
    // The port replaces the one before (whose events are let go first); nil: none.
    void SetRenderPort(std::unique_ptr<IChartRenderPort> port);
    IChartRenderPort* RenderPort() const { return m_render.get(); }

    // State.
    bool Busy = false;
    TChartSeries* HoverSeries = nullptr;
    QString TipPrefix;
    TNumberFormatRec YFormat;
    TNumberFormatRec XFormat;
    std::vector<TCurveRecord> Curves;
    std::vector<std::unique_ptr<QStringList>> PointLabels; // per curve, nil unless set
    int32_t SelectedIndex = -1;
    double TimeFactor = 1.0;
    TChartCallbacks Callbacks;
    bool CustomLegendPosition = true;
    bool ApplyingAxis = false;
    QRect LegendRect; // as last drawn
    QPoint LegendDragStart {-1, -1};
    QPoint PanStart {-1, -1};
    bool LegendMoved = false;
    bool SelectingByLegend = false;
    bool PanningAllowed = false;
    TLegendAlignment DragStartAlignment = laRight;
    std::vector<double> AxisZoomFactors; // per vertical axis, 1.0 after a reset
    double ZoomFactor = 1.0;
    int32_t MouseDownCount = 0;
    bool PopupOpen = false; // a chart popup is open: presses and moves are ignored

protected:
    bool ChartAlive() const { return m_port->Alive(); }
    // While an update or the freeing runs, rendering and layout do nothing.
    bool ChartReady() const { return ChartAlive() && !Busy; }
    void ApplyPointStates(const TCurveRecord& rec);
    // The controller is going: busy from now on, and its curves leave the chart.
    void BeginDestruction();

private:
    // Drops the curves (and the data they own), the selection and the hover series.
    void ForgetCurves();
    // The series of the active curves of a kind (-1: any).
    void ActiveSeries(TAChartSeries& series, int kind) const;
    // The largest or smallest y of the curves (drawn against the axis, active only); NaN when none.
    double YExtreme(const TAxisReference* axis, bool activeOnly, bool largest) const;

    std::unique_ptr<IChartPort> m_port;
    std::unique_ptr<IChartRenderPort> m_render;
    int32_t m_updates = 0;
    bool m_destroying = false;
};

} // namespace kivo
