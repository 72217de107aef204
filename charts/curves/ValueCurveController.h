#pragma once
// The curve chart with vertical value axes (TValueCurveController): the x axis made anew and a vertical axis per
// value kind appended; error bars per curve, shown or hidden with the axis widened for them, their colour and
// width following their curve; the point style of each axis' curves; the selected curve (by click, by well, its
// title and data) with the crosshair kept on it; the mouse on the chart: a press on a crosshair line drags it,
// else the ranges, zoom and panning of the base; and the axis and curves dialogs. It works through the chart port,
// so it runs without a chart. Comments stand at values of the x and the first vertical axis, placed anew when the
// chart is drawn, hidden and shown with it, through the comment port; without one there are none.

#include "charts/curves/CrosshairCurveController.h"
#include "charts/curves/ValueAxisHost.h"

#include <memory>
#include <vector>

namespace kivo {

// The error bars of one curve: the chart's series, and the index of the curve they belong to.
struct TErrorBars {
    TChartSeries* Series = nullptr;
    int32_t Curve = -1;
};

class TValueCurveController : public TCrosshairCurveController, public virtual IValueAxisHost {
public:
    // A port that is not Alive: a controller without chart.
    explicit TValueCurveController(std::unique_ptr<IChartPort> port);
    // The error bars and the value axes leave the chart.
    ~TValueCurveController() override;

    // Virtual operations added.
    // The axis dialog's load event: it shows the reference with that id.
    virtual void LoadAxisData(int32_t id);
    virtual void InitCrosshairColor();
    // A new x axis reference; the vertical ones go. Concrete controllers register their settings here.
    virtual void InitAxes(bool unregister);
    // Showing a chart without curves does nothing.
    void ShowChart(bool show) override;
    // Every comment at the pixel of its axis values.
    void PlaceComments() override;

    // Overrides of the base.
    void SeriesMouseEnter(TChartSeries* series) override;
    void SelectCurve(int32_t index) override;
    void ApplyAxisSettings(TAxisReference*& axisRef, bool fromDialog) override;
    void ResetZoom() override;
    void ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift) override;
    void ChartMouseMove(int32_t x, int32_t y) override;
    void ChartMouseUp() override;
    void ChartRedrawn() override;
    void SeriesColorChanged(TChartSeries* series) override;
    // Error bars, curves and ribbons' heights go, the axes are made anew, the crosshair goes off.
    void ClearSeries(bool unregisterSettings = true) override;

    // ICurvePlotController besides.
    void SetErrorBarsVisible(bool visible) override;
    // x, y: pixels of the click.
    void HandleSeriesClick(TChartSeries* series, double x, double y) override;
    TChartSeries* GetSelectedLineSeries() const override;
    TSelectedCurveData GetSelectedEvaluationData() const override;
    QString GetSelectedTitle() const override;
    // With several vertical axes (or always) the curves of each axis take its point style.
    void ApplyAxisPointStyles(bool always) override;
    void ShowAxisSettingsDialog(TAxisReference* clickedAxis) override;
    void ShowCurvesSettingsDialog(bool editLegend) override;
    // At the values under a screen point, empty and shown.
    void InsertCommentAtMouse(QPoint screenPoint) override;
    void AddComment(const QString& text, double x, double y) override;
    void ClearComments() override;
    int32_t GetCommentCount() const override { return int32_t(Comments.size()); }

    // Further operations.
    // Nothing for arrays of different lengths.
    void AddErrorBars(
        const TDArray& x, const TDArray& y, const TDArray& errors, TAxisReference* axisRef, int32_t curveIndex);
    // Into ErrorSeries; -1 when the curve has none.
    int32_t IndexOfErrorSeries(int32_t curveIndex) const;
    // The active curves that stand for the well at one of their points.
    void CurvesOfWell(int32_t row, int32_t column, std::vector<int32_t>& indices) const;
    void SelectCurveOfWell(const TCell& cell);
    void CloseChartDialogs();
    // A new vertical axis of a value kind (16: named by kindName) and format, appended with its own custom chart
    // axis: automatic increment, no limits, its 1-based ID, titled by the kind's caption; not automatic yet.
    TAxisReference* AddValueAxis(uint8_t valueKind, const QString& kindName, const TNumberFormatRec& format,
        uint8_t pointStyle, TMessTypID messType);
    // An open axis dialog lists the new vertical axis, and shows the chart's axes and curves again.
    void AddAxisDialogEntry(const TAxisReference* axisRef);
    void RefreshAxisDialog();
    // The curve plots ask for their value axes through these.
    TAxisReference* NewValueAxis(uint8_t valueKind, const QString& kindName, const TNumberFormatRec& format,
        uint8_t pointStyle, TMessTypID messType) override
    {
        return AddValueAxis(valueKind, kindName, format, pointStyle, messType);
    }
    void ListNewAxis(const TAxisReference* axisRef) override { AddAxisDialogEntry(axisRef); }
    void RefreshAxisList() override { RefreshAxisDialog(); }
    // The chart went with its axes and series: every handle to them is let go.
    void ForgetChart();

    // Comments.
    // The port replaces the one before; it tells the comments the user closes.
    void SetCommentPort(std::unique_ptr<ICommentPort> port);
    ICommentPort* CommentPort() const { return m_comments.get(); }
    // -1: every hidden comment goes.
    void CommentClosed(int id);
    void ShowComments();
    void HideComments();
    // False detaches the comments' mouse and edit handlers, true attaches them again.
    void LockComments(bool lock);
    // Where the crosshair's read-outs stand: the chart pixels of the horizontal and the vertical line's first
    // points; false while the crosshair is off or not placed.
    bool CrosshairAnchors(QPointF& horizontal, QPointF& vertical) const;
    // The chart pixel of axis values (y 20 pixels below the top without vertical axes); topScale: of a rendering.
    QPointF CommentPixelOf(QPointF values, double topScale = 1) const;

    // State.
    std::vector<TErrorBars> ErrorSeries;
    bool MouseOnChart = false;
    bool DraggingVLine = false;
    bool DraggingHLine = false;
    bool ErrorBarsVisible = false;
    bool SettingsActive = false;
    std::vector<int> Comments; // the comment port's ids

private:
    // The axis value at a pixel; NaN without axis.
    double PixelToValue(TChartAxis* axis, double pixel) const;
    void MoveComment(int id);
    int NewComment();

    std::unique_ptr<ICommentPort> m_comments;
    bool m_commentsHidden = false;
};

} // namespace kivo
