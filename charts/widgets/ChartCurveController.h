#pragma once
// The base of every chart controller of the main window (TChartCurveController): the curves of one chart (a
// TCurveRecord per series), used and unused points, selecting a curve, hover tips, the legend (shown, dragged
// free or docked to a side), zoom reset and panning start, axis label texts and increments, the scaling check,
// and rendering the chart into bitmaps, pictures and files. The axis references (TAxisReference) are the axis
// settings that the axis dialog edits and the settings groups keep. Concrete controllers derive from it and
// implement the abstract operations.

#include "charts/AxisScale.h"
#include "charts/ChartContracts.h"
#include "charts/ChartRules.h"
#include "charts/curves/CurveAxis.h"
#include "charts/curves/CurveRecords.h"
#include "core/BaseClasses.h"
#include "core/formats/NumberFormats.h"
#include "core/widgets/GuiHelpers.h"

#include <QPicture>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

class TChartAxis;
class TChartCurveController;
class TEvaluationData;
class TLineSeries;
class TMarksTipTool;

// The settings of one axis a controller manages; the controller creates and frees them.
class TAxisReference : public TCurveAxis {
public:
    explicit TAxisReference(TChartCurveController* controller = nullptr)
        : Controller(controller)
    { }

    IAxisPort* Port() const override;

    TChartAxis* Axis = nullptr;
    TChartCurveController* Controller = nullptr;
};
using TAxisRefList = std::vector<TAxisReference*>;

// A new vertical band axis: title turned by 90 degrees, band at 0 percent, pen in the extra-axis colour of index
// modulo 7 with width AxisWidth, grid and ticks half as wide, the grid lightened by 1.3, fonts in the axis colour.
// The chart's plain left axis is hidden then.
TChartAxis* CreateCustomAxis(TChart* chart, int32_t index, const QString& title);
// The range shown: the computed one with a manual end in its place. NaN for a missing axis.
void GetAxisRange(const TChartAxis* axis, double& minimum, double& maximum);
// False for a missing axis or one already in that state (see the rule of charts/AxisScale.h).
bool SetAxisLogarithmic(TChartAxis* axis, bool log);
// The scaling check of charts/AxisScale.h on the reference's axis; nothing without reference or axis.
bool CheckAxisScaling(
    TAxisReference* axisRef, bool autoScale, bool zeroBased, bool& log, double minimum, double maximum, QString& msg);

// A chart drawn at another size, for what is drawn over it: its size, the factors from the chart's size, the
// scale of its fonts and pens, the read-out texts and the rendered left margin.
struct TRenderedChart {
    QSize Size;
    double Sx = 1;
    double Sy = 1;
    double Scale = 1;
    QString XText;
    QString YText;
    int LeftMargin = 0;
};

class TChartCurveController : public virtual IChartCurveController {
public:
    // Nil chart: a controller that holds none and does nothing visible.
    explicit TChartCurveController(TChart* chart);
    ~TChartCurveController() override;
    TChartCurveController(const TChartCurveController&) = delete;
    TChartCurveController& operator=(const TChartCurveController&) = delete;

    // ICurveController.
    void GetActiveSeries(TAChartSeries& series) override;
    void GetActiveFitSeries(TAChartSeries& series) override;
    TChart* GetChart() override { return Chart.data(); }
    void GetActiveDataSeries(TAChartSeries& series) override;
    bool HasActiveFitSeries() override;
    bool HasActiveDataSeries() override;
    // Re-applies the point states of the series' curve, then OnChartChanged.
    void SeriesColorChanged(TChartSeries* series) override;

    // Virtual operations.
    // Left margin: half the width of the left axis' maximum label + round(scale x 10).
    virtual void UpdateChartLayout(bool force, double scale);
    // The chart drawn at another size and resolution; every value changed for it is put back afterwards.
    virtual std::unique_ptr<TZEPBitmap> RenderBitmap(int width, int height, double scale, const QString& xText,
        const QString& yText, int& leftMargin, bool keepTitle, bool trueColor);
    // Detaches the settings group of the series (its id: the title without the selection markers).
    virtual void UnregisterSeriesSettings(TChartSeries* series);
    // The chart's axis-label event: trimmed, "," and "." shown as the decimal separator.
    virtual void FormatAxisLabel(TChartAxis* axis, double value, QString& text);
    virtual TAxisReference* FindAxisByID(int32_t id) = 0;
    virtual TAxisReference* GetXAxisReference() = 0;
    virtual TAxisReference* GetDepthAxisReference() = 0;
    virtual bool IsPointActive(const TCurveRecord& rec, int32_t index) = 0;
    virtual void SeriesMouseLeave(TChartSeries* series);
    virtual void SeriesMouseEnter(TChartSeries* series);
    virtual void ScrollX(int32_t pixels) = 0;
    virtual void ScrollY(int32_t pixels) = 0;
    // Counts updates; while one is open the controller is busy and the chart does not repaint.
    void SetUpdating(bool begin) override;
    virtual void SetPointActive(const TCurveRecord& rec, int32_t index, bool active);
    virtual void StoreLabelWidths() = 0;
    virtual void RestoreLabelWidths(bool restore) = 0;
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
    // The chart as a bitmap at the bitmap's size without border; title gets the first title line, which the
    // chart then leaves out.
    virtual void CopyToBitmap(
        std::unique_ptr<TZEPBitmap>& bitmap, QString& title, const QString& xText, const QString& yText, double scale);
    void UpdateAxisLabels(TAxisReference* axisRef) override;
    // The width the label increments have for their labels: the chart's less its side margins.
    int labelSpace() const;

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
    // The chart as a BMP file (replaced atomically; a failure is shown with the file's name and the reason) and
    // on the clipboard; twice the size in 32-bit colour for high resolution.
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
    // bitmap given: rendered at its size with scale; else at the chart's size (twice that for high resolution)
    // and saved to fileName (when given) and put on the clipboard (when asked). False when a file could not be
    // written.
    bool RenderChartImage(std::unique_ptr<TZEPBitmap>* bitmap, const QString& fileName, const QString& xText,
        const QString& yText, bool keepTitle, bool highRes, bool toClipboard, double scale);
    // A white back image of the chart's size.
    void ResetBackImage();
    // The chart as a picture at its size (or the given one), for print pages, with the read-out texts.
    QPicture CopyToPicture(QSize size = QSize(), const QString& xText = QString(), const QString& yText = QString());
    void UpdateLegendMargin();
    void UpdateRightMargin();
    void LegendRectChanged(const QRect& rect);

    // State.
    bool Busy = false;
    TChartSeries* HoverSeries = nullptr;
    QPointer<TChart> Chart;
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
    TMarksTipTool* TipTool = nullptr; // the chart's
    int32_t MouseDownCount = 0;
    bool PopupOpen = false; // a chart popup is open: presses and moves are ignored

protected:
    // Draws over a rendering while its axes are laid out for its size; nothing here.
    virtual void DrawRenderOverlay(QPainter& painter, const TRenderedChart& rendered);
    // While an update or the freeing runs, rendering and layout do nothing.
    bool chartReady() const { return Chart && !Busy; }
    void applyPointStates(const TCurveRecord& rec);

private:
    // Drops the curves (and the data they own), the selection and the hover series.
    void forgetCurves();
    // The chart frees its series when it goes; the curves then stand for nothing.
    void chartDestroyed();
    // The series of the active curves of a kind (-1: any).
    void activeSeries(TAChartSeries& series, int kind) const;
    // The largest or smallest y of the curves (drawn against the axis, active only); NaN when none.
    double yExtreme(const TAxisReference* axis, bool activeOnly, bool largest) const;

    int32_t m_updates = 0;
    bool m_destroying = false;
    QMetaObject::Connection m_chartDestroyed;
};

} // namespace kivo
