/*
 * Records what curve logic asks of a chart and answers from plain data, so a test can drive the
 * logic and read the result. A test creates a TFakeChartState, passes it to TFakeChartPort and
 * gives the port to the logic. Chart-wide calls change that shared state, while axis and series
 * calls change TFakeAxis and TFakeSeries records owned by the port. The handles the logic holds
 * are the addresses of those records, and Of turns them back. Removal only marks or counts, so a
 * handle stays usable until the port is destroyed.
 */
#pragma once
// A chart without widgets for the curve logic: the ports of charts/curves/ChartPorts.h over plain records. The
// series handles the logic keeps are the fake's own records; it never looks into them.

#include "charts/curves/ChartPorts.h"
#include "charts/curves/CurveAxis.h"

#include <QStringList>

#include <cmath>

#include <algorithm>
#include <memory>
#include <vector>

namespace kivo::test {

// An axis whose range is its scaling's; labels are 6 pixels a character.
struct TFakeAxis final : IAxisPort {
    TAxisScale ScaleValue;
    // Stays at -1 until SetDesiredIncrement is called, so a test can tell that no increment was
    // asked for.
    double DesiredIncrement = -1;
    bool IncrementFormatSet = false;
    bool MinorGrid = false;
    QString Title;
    bool Visible = false;

    TAxisScale Scale() const override { return ScaleValue; }
    void SetScale(const TAxisScale& scale) override { ScaleValue = scale; }
    // The limits go through the scale's own SetMinMax, so GetRange returns what the scale made of
    // them.
    void SetMinMax(double minimum, double maximum) override { ScaleValue.SetMinMax(minimum, maximum); }
    void GetRange(double& minimum, double& maximum) const override { ScaleValue.GetRange(minimum, maximum); }
    bool Logarithmic() const override { return ScaleValue.Logarithmic; }
    double LabelIncrement() const override { return 0; }
    void SetLabelSize(int) override { }
    void SetPositions(double, double) override { }
    // Pixels and values are the same number here, whatever the range or scaling, so a test can use
    // one coordinate for both.
    double PixelToValue(double pixel) const override { return pixel; }
    double ValueToPixel(double value) const override { return value; }
    // A fixed length that does not follow the range: after SetMinMax(0, 400) it is still 100, and
    // ValueToPixel(400) is still 400.
    double PixelLength() const override { return 100; }
};

// One record serves each kind of series, with flags telling the kinds apart. Line starts true and
// is cleared for shapes, surfaces and error bars; a guide line keeps it, so IsLine is true for
// guides too.
struct TFakeSeries {
    std::vector<double> X;
    std::vector<double> Y;
    // Fill and Border run parallel to X and Y. AddLineSeries and SetPoints size them; for other
    // records they stay empty until SetPoints is called.
    std::vector<quint32> Fill;
    std::vector<quint32> Border;
    QString Title;
    bool Active = true;
    bool Line = true;
    bool PointsVisible = true;
    // The port has no setter for this; a test changes it on the record to play a curve with a
    // hidden line.
    bool LineVisible = true;
    bool InLegend = true;
    int LineWidth = 1;
    int PointerSize = 0;
    quint32 Color = 0x0000FF;
    TSeriesEvents Events;
    // A removed record keeps its place and its data. Only this flag changes, which makes
    // SeriesList leave it out.
    bool Removed = false;
    TChartAxis* Axis = nullptr; // vertical
    // A shape's: its x and y span, its text, colour and selected look.
    bool Shape = false;
    // The x span also gives the shape's pixel rectangle; the y span is stored for reading back and
    // has no part in it.
    double X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    QString Text;
    Qt::Alignment TextAlignment;
    bool Selected = false;
    // A guide line's horizontal axis.
    TChartAxis* HorizAxis = nullptr;
    bool Guide = false;
    // Signal and spectrum curves.
    int PenStyle = 0;
    // The -1 means that no style was set; it also remains when SetPointerStyle is called for a
    // series that is not a line.
    int PointerStyle = -1;
    bool Surface = false;
    std::vector<std::vector<double>> Grid; // a surface's rows
    // Error bars: their errors.
    bool ErrorBars = false;
    std::vector<double> Errors;
};

// What the chart was asked to do, for the tests to read back.
struct TFakeChartState {
    bool Alive = true;
    QRect Rect {0, 0, 400, 300};
    int PlotBottom = 250;
    // Kept beside Margins because the right margin already starts at 20: -1 shows that
    // SetMarginRight was not called, even where the margin itself looks right.
    int MarginRightSet = -1;
    QMargins Margins {30, 10, 20, 30};
    // Goes up with each lock and down with each unlock. Back at 0 the calls were balanced; a
    // negative value means more unlocks than locks.
    int DrawLocks = 0;
    int UndoZooms = 0;
    bool AllowZoom = true;
    bool HandCursor = false;
    bool TipValueOnly = false;
    // The legend.
    bool LegendVisible = false;
    bool LegendCustom = true;
    QPoint LegendPosition {300, 20};
    TLegendAlignment LegendAlignment = laRight;
    bool LegendDragFrame = false;
    int LegendHorizMargin = 0;
    QSize LegendSize {60, 40};
    TChartSeries* LegendHit = nullptr; // the entry under every point asked for
    // The port only reads this, so a test sets it before running the logic that depends on it.
    bool View3D = false;
    std::vector<QRect> ZoomRects;
    bool ResizeCursor = false; // until another cursor is set
    int HelperAxes = 0; // added and not removed
    QPoint Origin; // of the chart on the screen
    TChartSeries* LastMoved = nullptr; // the series last moved over the others
    std::vector<TChartSeries*> RemovedSeries; // handles only: the records go with the port
    int Changes = 0; // legend and plot drawn anew

    // Value axes and the mouse of the curve charts.
    bool Zoomed = false;
    bool VerticalResizeCursor = false; // once asked for
    int PointAtMouse = -1;
    int BottomAxisResets = 0;
    int ValueAxesRemoved = 0;
};

// The legend and series interfaces are inherited privately, so their methods are reached through
// Legend() and Series(), as the logic does it. Both return this same object, which keeps the three
// interfaces on one set of records.
class TFakeChartPort final : public IChartPort, private ILegendPort, private ISeriesPort {
public:
    explicit TFakeChartPort(TFakeChartState& state)
        : m_state(state)
    { }

    TFakeAxis Left;
    TFakeAxis Bottom;
    // Handle and Of are exact opposites and only valid for addresses of TFakeAxis. Of does not
    // accept null, so AxisPort and RemoveAxis test for it first.
    static TChartAxis* Handle(TFakeAxis& axis) { return reinterpret_cast<TChartAxis*>(&axis); }
    static TFakeAxis& Of(const TChartAxis* axis)
    {
        return *reinterpret_cast<TFakeAxis*>(const_cast<TChartAxis*>(axis));
    }

    // The records behind the handles, in the order the series were added; removed ones stay listed.
    std::vector<std::unique_ptr<TFakeSeries>> All;

    // Takes a const handle but gives a changeable record, so getters, setters and tests can share
    // it. The handle must come from this port and must not be null.
    static TFakeSeries& Of(const TChartSeries* series)
    {
        return *reinterpret_cast<TFakeSeries*>(const_cast<TChartSeries*>(series));
    }
    static TChartSeries* Handle(TFakeSeries& series) { return reinterpret_cast<TChartSeries*>(&series); }
    // Tells the logic that the chart went.
    void Go()
    {
        // Alive is cleared before the callback runs, so logic that asks Alive() from inside it
        // already gets false. Without a callback only the flag changes.
        m_state.Alive = false;
        if (m_gone)
            m_gone();
    }

    bool Alive() const override { return m_state.Alive; }
    TChart* Widget() const override { return nullptr; }
    void SetOnGone(std::function<void()> gone) override { m_gone = std::move(gone); }
    ILegendPort& Legend() override { return *this; }
    ISeriesPort& Series() override { return *this; }
    QRect Rect() const override { return m_state.Rect; }
    int PlotBottom() const override { return m_state.PlotBottom; }
    QMargins Margins() const override { return m_state.Margins; }
    void SetMarginLeft(int margin) override { m_state.Margins.setLeft(margin); }
    void LockDrawing(bool up) override { m_state.DrawLocks += up ? 1 : -1; }
    void UndoZoom() override { ++m_state.UndoZooms; }
    void SetAllowZoom(bool allow) override { m_state.AllowZoom = allow; }
    // Setting the hand cursor, on or off, replaces the resize cursor, so that flag is cleared in
    // both cases.
    void SetHandCursor(bool on) override
    {
        m_state.HandCursor = on;
        m_state.ResizeCursor = false;
    }
    bool TipShowsValueOnly() const override { return m_state.TipValueOnly; }
    // Copies count values from x and y, so the caller's arrays may go afterwards. The new series
    // starts on the left axis.
    TChartSeries* AddLineSeries(const double* x, const double* y, int count) override
    {
        auto series = std::make_unique<TFakeSeries>();
        series->X.assign(x, x + count);
        series->Y.assign(y, y + count);
        // One colour entry per point has to exist before SetPointColors, which writes by index and
        // does not grow the vectors.
        series->Fill.assign(size_t(count), 0);
        series->Border.assign(size_t(count), 0);
        series->Axis = Handle(Left);
        // The record lives on the heap and only its pointer is stored in All, so earlier handles
        // stay valid when the vector grows.
        All.push_back(std::move(series));
        return Handle(*All.back());
    }
    // A shape's pixels are its values (the fake axes map one to one), its height the plot's.
    TChartSeries* AddShape(TChartAxis* vertAxis, quint32 color, Qt::Alignment verticalText) override
    {
        // A new shape has a zero span and no text; SetShapeXRange, SetShapeYRange and SetShapeText
        // fill them in later.
        auto series = std::make_unique<TFakeSeries>();
        series->Shape = true;
        series->Line = false;
        series->Axis = vertAxis;
        series->Color = color;
        series->TextAlignment = verticalText;
        All.push_back(std::move(series));
        return Handle(*All.back());
    }
    // Null is ignored. The record is kept because the logic or a test may still hold the handle;
    // the order of RemovedSeries is the order of the calls.
    void RemoveSeries(TChartSeries* series) override
    {
        if (series) {
            Of(series).Removed = true;
            m_state.RemovedSeries.push_back(series);
        }
    }
    bool View3D() const override { return m_state.View3D; }
    void ZoomRect(const QRect& rect) override { m_state.ZoomRects.push_back(rect); }
    void SetResizeCursor() override
    {
        m_state.ResizeCursor = true;
        m_state.HandCursor = false;
    }
    // Helper axes are fake axes of their own, freed with the port.
    TChartAxis* AddHelperAxis(bool) override
    {
        Helpers.push_back(std::make_unique<TFakeAxis>());
        ++m_state.HelperAxes;
        return Handle(*Helpers.back());
    }
    void RemoveAxis(TChartAxis* axis) override
    {
        if (!axis)
            return;
        // The kind of axis is found by looking for its handle among the value axes. An axis that
        // is not there counts as a helper, so two helpers added and one removed leave HelperAxes
        // at 1. Neither list shrinks, so the handle stays valid.
        const bool valueAxis = std::any_of(ValueAxes.begin(), ValueAxes.end(),
            [axis](const std::unique_ptr<TFakeAxis>& a) { return Handle(*a) == axis; });
        if (valueAxis)
            ++m_state.ValueAxesRemoved;
        else
            --m_state.HelperAxes;
    }
    std::vector<std::unique_ptr<TFakeAxis>> Helpers;
    // The method is const but a handle gives access for changes, hence the cast.
    TChartAxis* LeftAxis() const override { return Handle(const_cast<TFakeAxis&>(Left)); }
    TChartAxis* BottomAxis() const override { return Handle(const_cast<TFakeAxis&>(Bottom)); }
    IAxisPort* AxisPort(TChartAxis* axis) const override { return axis ? &Of(axis) : nullptr; }
    // Follows Qt's default number text: 12.5 has four characters and is 24 pixels wide. Minus sign
    // and decimal point count as characters.
    int LabelWidth(const TChartAxis*, double value) const override { return 6 * int(QString::number(value).size()); }
    int TextWidth(const TChartAxis*, const QString& text) const override { return 6 * int(text.size()); }
    void SetDesiredIncrement(TChartAxis* axis, double increment) override { Of(axis).DesiredIncrement = increment; }
    void SetIncrementFormat(TChartAxis* axis, const TNumberFormatRec&) override { Of(axis).IncrementFormatSet = true; }
    void SetMinorGrid(TChartAxis* axis, bool visible) override { Of(axis).MinorGrid = visible; }
    // Written in two places: Margins is what the logic reads back, MarginRightSet is the proof
    // that the call was made.
    void SetMarginRight(int margin) override
    {
        m_state.Margins.setRight(margin);
        m_state.MarginRightSet = margin;
    }

    // Axes controller.
    // The chart stands at Origin on the screen.
    QPoint FromGlobal(QPoint screen) const override { return screen - m_state.Origin; }

    // Crosshair and separators.
    TChartSeries* AddGuideLine(
        TChartAxis* horizontal, TChartAxis* vertical, quint32 color, int width, bool active) override
    {
        // The guide starts without points; its ends come later through SetPoints. Both axes are
        // stored so that SetAxes can move it to others.
        auto series = std::make_unique<TFakeSeries>();
        series->Guide = true;
        series->HorizAxis = horizontal;
        series->Axis = vertical;
        series->Color = color;
        series->LineWidth = width;
        series->Active = active;
        series->InLegend = false;
        All.push_back(std::move(series));
        return Handle(*All.back());
    }
    // Only the handle is noted. The order in All and SeriesList stays as it was, so a test checks
    // LastMoved.
    void MoveSeriesToLast(TChartSeries* series) override { m_state.LastMoved = series; }

    // Signal and spectrum curves.
    QString AxisTitle(const TChartAxis* axis) const override { return Of(axis).Title; }
    void SetAxisTitle(TChartAxis* axis, const QString& title) override { Of(axis).Title = title; }
    void SetAxisVisible(TChartAxis* axis, bool visible) override { Of(axis).Visible = visible; }
    TAxisScale AxisScaleSettings(const TChartAxis* axis) const override { return Of(axis).ScaleValue; }
    // Any grid with a row per cycle fits.
    TChartSeries* AddSurface(
        TChartAxis* vertAxis, const TDArray& x, const std::vector<TDArray>& y, const TDArray& z) override
    {
        // A grid whose row count differs from the number of z values is refused with null and
        // nothing is added, so callers must handle a null handle. The row lengths are not compared
        // with x, and z itself is not kept.
        if (y.size() != z.size())
            return nullptr;
        auto series = std::make_unique<TFakeSeries>();
        series->Surface = true;
        series->Line = false;
        series->Axis = vertAxis;
        series->X = x;
        series->Grid = y;
        All.push_back(std::move(series));
        return Handle(*All.back());
    }
    std::vector<TChartSeries*> SeriesList() const override
    {
        std::vector<TChartSeries*> list;
        for (const auto& series : All) {
            if (!series->Removed)
                list.push_back(Handle(*series));
        }
        return list;
    }
    void Changed() override { ++m_state.Changes; }

    // Value axes, error bars and the mouse of the curve charts.
    bool Zoomed() const override { return m_state.Zoomed; }
    void SetVerticalResizeCursor() override
    {
        m_state.VerticalResizeCursor = true;
        // The other two cursor flags are cleared, as only one cursor can show at a time.
        m_state.ResizeCursor = m_state.HandCursor = false;
    }
    int PointAtMouse() const override { return m_state.PointAtMouse; }
    void ResetBottomAxis(int) override
    {
        // The range becomes 0 to 2 whatever the argument, a known result that a test can tell from
        // a range set by the logic.
        Bottom.SetMinMax(0, 2);
        ++m_state.BottomAxisResets;
    }
    // Value axes are fake axes of their own, titled, freed with the port.
    TChartAxis* AddValueAxis(int, const QString& title) override
    {
        ValueAxes.push_back(std::make_unique<TFakeAxis>());
        // The title has the same index as its axis in ValueAxes. It is not copied to the axis's
        // own Title, so AxisTitle stays empty until SetAxisTitle is called.
        ValueAxisTitles.push_back(title);
        return Handle(*ValueAxes.back());
    }
    std::vector<std::unique_ptr<TFakeAxis>> ValueAxes;
    QStringList ValueAxisTitles;
    // The three arrays must each hold count values, which are copied. With Line off, the bars show
    // no points and ignore the pointer setters.
    TChartSeries* AddErrorBars(TChartAxis* vertical, const double* x, const double* y, const double* errors, int count,
        int lineWidth, bool active) override
    {
        auto series = std::make_unique<TFakeSeries>();
        series->ErrorBars = true;
        series->Line = false;
        series->InLegend = false;
        series->X.assign(x, x + count);
        series->Y.assign(y, y + count);
        series->Errors.assign(errors, errors + count);
        series->Axis = vertical;
        series->LineWidth = lineWidth;
        series->Active = active;
        series->Color = 0;
        All.push_back(std::move(series));
        return Handle(*All.back());
    }

private:
    bool Visible() const override { return m_state.LegendVisible; }
    void SetVisible(bool visible) override { m_state.LegendVisible = visible; }
    bool CustomPosition() const override { return m_state.LegendCustom; }
    void SetCustomPosition(bool custom) override { m_state.LegendCustom = custom; }
    QPoint Position() const override { return m_state.LegendPosition; }
    void SetPosition(QPoint topLeft) override { m_state.LegendPosition = topLeft; }
    TLegendAlignment Alignment() const override { return m_state.LegendAlignment; }
    void SetAlignment(TLegendAlignment alignment) override { m_state.LegendAlignment = alignment; }
    void SetDragFrame(bool dragging) override { m_state.LegendDragFrame = dragging; }
    int HorizMargin() const override { return m_state.LegendHorizMargin; }
    void SetHorizMargin(int margin) override { m_state.LegendHorizMargin = margin; }
    QSize SizeHint() const override { return m_state.LegendSize; }
    TChartSeries* SeriesAt(QPoint) const override { return m_state.LegendHit; }

    QString Title(const TChartSeries* s) const override { return Of(s).Title; }
    void SetTitle(TChartSeries* s, const QString& title) override { Of(s).Title = title; }
    bool Active(const TChartSeries* s) const override { return Of(s).Active; }
    void SetActive(TChartSeries* s, bool active) override { Of(s).Active = active; }
    bool ShowInLegend(const TChartSeries* s) const override { return Of(s).InLegend; }
    void SetLineWidth(TChartSeries* s, int width) override { Of(s).LineWidth = width; }
    bool LineVisible(const TChartSeries* s) const override { return Of(s).LineVisible; }
    // The number of x values stands for the point count; for a surface that is the length of its x
    // axis, not its number of cells.
    int Count(const TChartSeries* s) const override { return int(Of(s).X.size()); }
    const std::vector<double>& XValues(const TChartSeries* s) const override { return Of(s).X; }
    const std::vector<double>& YValues(const TChartSeries* s) const override { return Of(s).Y; }
    quint32 SeriesColor(const TChartSeries* s) const override { return Of(s).Color; }
    // NaN values are gaps and are skipped: NaN, 3, 1 gives 1 to 3. Without a single number both
    // limits stay NaN, so the caller has to test for that.
    void YRange(const TChartSeries* s, double& minimum, double& maximum) const override
    {
        minimum = maximum = std::nan("");
        for (const double y : Of(s).Y) {
            if (std::isnan(y))
                continue;
            minimum = std::isnan(minimum) ? y : std::min(minimum, y);
            maximum = std::isnan(maximum) ? y : std::max(maximum, y);
        }
    }
    TChartAxis* VertAxis(const TChartSeries* s) const override { return Of(s).Axis; }
    bool IsLine(const TChartSeries* s) const override { return Of(s).Line; }
    bool PointsShown(const TChartSeries* s) const override { return Of(s).Line && Of(s).PointsVisible; }
    // The index must lie within the points last given by AddLineSeries or SetPoints.
    void SetPointColors(TChartSeries* s, int index, quint32 fill, quint32 border) override
    {
        Of(s).Fill[size_t(index)] = fill;
        Of(s).Border[size_t(index)] = border;
    }
    void SetCurveLook(TChartSeries* s, int pointerSize, int lineWidth) override
    {
        Of(s).PointerSize = pointerSize;
        Of(s).LineWidth = lineWidth;
    }
    void SetEvents(TChartSeries* s, const TSeriesEvents& events) override { Of(s).Events = events; }
    // The text is also stored as the title, so Title() returns it for a shape as it does for a
    // curve.
    void SetShapeText(TChartSeries* s, const QString& text) override
    {
        Of(s).Title = text;
        Of(s).Text = text;
    }
    void SetShapeXRange(TChartSeries* s, double x0, double x1) override
    {
        Of(s).X0 = x0;
        Of(s).X1 = x1;
    }
    void SetShapeYRange(TChartSeries* s, double y0, double y1) override
    {
        Of(s).Y0 = y0;
        Of(s).Y1 = y1;
    }
    double ShapeX0(const TChartSeries* s) const override { return Of(s).X0; }
    double ShapeX1(const TChartSeries* s) const override { return Of(s).X1; }
    // The height comes from the chart, not from the shape: with the default state and a span of 50
    // to 80, the rectangle runs from (50, 10) to (80, 250).
    QRectF ShapePixelRect(const TChartSeries* s) const override
    {
        return QRectF(QPointF(Of(s).X0, m_state.Margins.top()), QPointF(Of(s).X1, m_state.PlotBottom));
    }
    void SetShapeSelected(TChartSeries* s, bool selected) override { Of(s).Selected = selected; }

    // Crosshair and separators.
    TChartAxis* HorizAxis(const TChartSeries* s) const override { return Of(s).HorizAxis; }
    void SetAxes(TChartSeries* s, TChartAxis* horizontal, TChartAxis* vertical) override
    {
        Of(s).HorizAxis = horizontal;
        Of(s).Axis = vertical;
    }
    // Replaces the points and resets their colours to 0, so colours set earlier must be set again.
    // Title, axes, events and look are left alone.
    void SetPoints(TChartSeries* s, const double* x, const double* y, int count) override
    {
        Of(s).X.assign(x, x + count);
        Of(s).Y.assign(y, y + count);
        Of(s).Fill.assign(size_t(count), 0);
        Of(s).Border.assign(size_t(count), 0);
    }

    // Signal and spectrum curves.
    void SetVertAxis(TChartSeries* s, TChartAxis* axis) override { Of(s).Axis = axis; }
    void SetSeriesColor(TChartSeries* s, quint32 color) override { Of(s).Color = color; }
    void SetShowInLegend(TChartSeries* s, bool show) override { Of(s).InLegend = show; }
    void SetLinePen(TChartSeries* s, int style, int width) override
    {
        Of(s).PenStyle = style;
        Of(s).LineWidth = width;
    }
    void SetPointerStyle(TChartSeries* s, int style) override
    {
        // Only lines take a pointer style; for other series the call does nothing, so it may be
        // made without checking the kind.
        if (Of(s).Line)
            Of(s).PointerStyle = style;
    }
    void SetPointerVisible(TChartSeries* s, bool visible) override
    {
        if (Of(s).Line)
            Of(s).PointsVisible = visible;
    }
    // SetCurveLook stores a size for any kind of series, so the kind is tested here and a series
    // that is not a line reports 0.
    int PointerSize(const TChartSeries* s) const override { return Of(s).Line ? Of(s).PointerSize : 0; }
    // The first point within 3 pixels (the values) of the pixel.
    int ClickedPoint(const TChartSeries* s, QPoint pixel) const override
    {
        // The first match in point order wins, not the nearest one. A point at (10, 20) is hit
        // from (13, 17) but not from (14, 20); a NaN value fails the comparison and is passed
        // over. Without a hit the result is -1.
        const TFakeSeries& series = Of(s);
        for (size_t i = 0; i < series.X.size(); ++i) {
            if (std::abs(series.X[i] - pixel.x()) <= 3 && std::abs(series.Y[i] - pixel.y()) <= 3)
                return int(i);
        }
        return -1;
    }
    void SetSurfaceLook(TChartSeries* surface, const TChartSeries* line) override
    {
        // Copies colour, pen style and width from the line to the surface. A target that is not a
        // surface is left unchanged.
        if (!Of(surface).Surface)
            return;
        Of(surface).Color = Of(line).Color;
        Of(surface).PenStyle = Of(line).PenStyle;
        Of(surface).LineWidth = Of(line).LineWidth;
    }
    void SetSurfaceSelected(TChartSeries* surface, bool selected) override
    {
        if (Of(surface).Surface)
            Of(surface).Selected = selected;
    }

    // Error bars.
    double ErrorValue(const TChartSeries* s, int index) const override { return Of(s).Errors[size_t(index)]; }

    // Held by reference, so the state must outlive the port. A test can therefore still read it
    // after the port is gone.
    TFakeChartState& m_state;
    std::function<void()> m_gone;
};

} // namespace kivo::test
