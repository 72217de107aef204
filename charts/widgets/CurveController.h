#pragma once
// The common controller of the main window's curve charts (TCurveController): vertical axes stacked in bands, one
// per value kind, with separators between them; error bars; comments pinned to axis values; a crosshair that
// follows the selected curve, is dragged or set from value fields; zooming by rectangle, by percentage around a
// point and panning, within each axis' limits and a total zoom factor of 10000; labels and margins that follow
// the label widths; the axis and curves dialogs; and rendering that draws the crosshair read-outs and comments.
// The signal, spectrum, standards and saturation controllers derive from it.
//
// No nested event loop: layout is measured directly, and work the chart's redraw needs (crosshair lines, margins,
// comment places) runs in its after-draw handler (Rescale), which changes nothing that is already right, so a
// redraw queues no second one.

#include "charts/curves/CrosshairCurveController.h"
#include "charts/widgets/ChartRenderer.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace kivo {

class TErrorBarSeries;
class TFixableComment;

class TCurveController : public TCrosshairCurveController {
public:
    explicit TCurveController(TChart* chart);
    ~TCurveController() override;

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
    void InsertCommentAtMouse(QPoint screenPoint) override;
    void AddComment(const QString& text, double x, double y) override;
    void ClearComments() override;
    int32_t GetCommentCount() const override { return int32_t(Comments.size()); }
    // With several vertical axes (or always) the curves of each axis take its point style.
    void ApplyAxisPointStyles(bool always) override;
    void ShowAxisSettingsDialog(TAxisReference* clickedAxis) override;
    void ShowCurvesSettingsDialog(bool editLegend) override;

    // Further operations.
    // Nothing for arrays of different lengths.
    void AddErrorBars(
        const TDArray& x, const TDArray& y, const TDArray& errors, TAxisReference* axisRef, int32_t curveIndex);
    int32_t IndexOfErrorSeries(int32_t curveIndex) const;
    // The active curves that stand for the well at one of their points.
    void CurvesOfWell(int32_t row, int32_t column, std::vector<int32_t>& indices) const;
    void SelectCurveOfWell(const TCell& cell);
    // nil: every hidden comment goes.
    void CommentClosed(TFixableComment* comment);
    void ShowComments();
    void HideComments();
    // False detaches the comments' mouse and edit handlers, true attaches them again.
    void LockComments(bool lock);
    TFixableComment* GetComment(int32_t index) const;
    void CloseChartDialogs();
    // A new vertical axis of a value kind (16: named by kindName) and format, appended with its own custom chart
    // axis: automatic increment, no limits, its 1-based ID, titled by the kind's caption; not automatic yet.
    TAxisReference* AddValueAxis(uint8_t valueKind, const QString& kindName, const TNumberFormatRec& format,
        uint8_t pointStyle, TMessTypID messType);
    // An open axis dialog lists the new vertical axis, and shows the chart's axes and curves again.
    void AddAxisDialogEntry(const TAxisReference* axisRef);
    void RefreshAxisDialog();

    // State.
    QPointer<TChart> Chart;
    std::vector<QPointer<TErrorBarSeries>> ErrorSeries; // each tagged with its curve's index
    bool MouseOnChart = false;
    bool DraggingVLine = false;
    bool DraggingHLine = false;
    std::vector<QPointer<TFixableComment>> Comments;
    bool ErrorBarsVisible = false;
    bool SettingsActive = false;

protected:
    // The crosshair read-outs and the comments over a rendering.
    void DrawRenderOverlay(QPainter& painter, const TRenderedChart& rendered);

private:
    QMetaObject::Connection m_chartGone;
    QWidget* commentParent() const;
    // Comments stand at values of the horizontal and the first vertical axis.
    const TChartAxis* commentAxis() const;
    // The comment at the pixel of its values (y 20 pixels below the top without vertical axes).
    void moveComment(TFixableComment* comment);
    QPoint commentPixel(double x, double y) const;
    TFixableComment* newComment();

    bool m_commentsHidden = false;
};

} // namespace kivo
