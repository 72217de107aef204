/*
 * Draws a chart at another size by changing the live chart itself, rendering it and putting the
 * old values back. RenderChartImage is the outer step: it marks the controller as updating, keeps
 * the label widths, calls RenderBitmap and then saves or copies the result; SaveImage and
 * CopyToBitmap are two ways into it. CopyToPicture goes its own way and leaves the chart's fonts
 * and margins alone. The constructor hooks the chart's events to the controller and the destructor
 * takes them off again, so the port has to go before the controller does.
 */
#include "charts/widgets/ChartRenderer.h"

#include "charts/curves/ChartCurveLogic.h"
#include "charts/curves/CurveTexts.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "model/EvaluationData.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// The colours of extra vertical axes, by axis index modulo 7.
constexpr quint32 ExtraAxisColors[7] = {0x000000, 0xFF0000, 0x0000FF, 0xFF00FF, 0x008080, 0x800080, 0x000080};
// The series a controller draws as the zero line of a chart.
const QString ZeroLineTitle = QStringLiteral("zeroLine");

QFont withPointSize(QFont font, int size)
{
    // QFont refuses point sizes of 0 or less, so a size that scaling brought down to 0 becomes 1.
    font.setPointSize(std::max(1, size));
    return font;
}

// Everything a rendering at another size changes, remembered one by one and put back.
class TRenderState {
public:
    // Takes the snapshot on construction, so it has to be made before the first value is changed.
    // Axes and series are held as plain pointers: none may be removed from the chart until Restore
    // has run. Nothing is put back on destruction; Restore has to be called.
    explicit TRenderState(TChart& chart)
        : m_chart(chart)
        , m_title(chart.TitleLines())
        , m_titleFont(chart.TitleFont())
        , m_margins(chart.Margins())
        , m_legendFont(chart.Legend()->Font())
        , m_legendLeft(chart.Legend()->Left())
        , m_legendTop(chart.Legend()->Top())
        , m_legendVisible(chart.Legend()->Visible())
        , m_zoom3D(chart.Zoom3D())
    {
        for (TChartAxis* axis : chart.AllAxes())
            m_axes.push_back({axis, axis->TitleFont(), axis->LabelFont(), axis->LabelSize(), axis->PenWidth()});
        for (TChartSeries* series : chart.SeriesList()) {
            // Only a TLineSeries has a pointer size. The 0 stored for other series is a filler
            // that Restore does not write back.
            auto* line = qobject_cast<TLineSeries*>(series);
            m_series.push_back({series, series->LinePen().Width, line ? line->PointerSize() : 0, series->MarksFont()});
        }
    }

    void Restore()
    {
        m_chart.SetTitleLines(m_title);
        m_chart.SetTitleFont(m_titleFont);
        m_chart.SetMargins(m_margins);
        m_chart.Legend()->SetFont(m_legendFont);
        m_chart.Legend()->SetPosition(m_legendLeft, m_legendTop);
        m_chart.Legend()->SetVisible(m_legendVisible);
        m_chart.SetZoom3D(m_zoom3D);
        for (const TAxisState& a : m_axes) {
            a.Axis->SetTitleFont(a.TitleFont);
            a.Axis->SetLabelFont(a.LabelFont);
            a.Axis->SetLabelSize(a.LabelSize);
            a.Axis->SetPenWidth(a.PenWidth);
        }
        for (const TSeriesState& s : m_series) {
            s.Series->SetLineWidth(s.LineWidth);
            if (auto* line = qobject_cast<TLineSeries*>(s.Series))
                line->SetPointerSize(s.PointerSize);
            s.Series->SetMarksFont(s.MarksFont);
        }
    }

private:
    struct TAxisState {
        TChartAxis* Axis;
        QFont TitleFont;
        QFont LabelFont;
        int LabelSize;
        int PenWidth;
    };
    struct TSeriesState {
        TChartSeries* Series;
        int LineWidth;
        int PointerSize;
        QFont MarksFont;
    };
    TChart& m_chart;
    QStringList m_title;
    QFont m_titleFont;
    QMargins m_margins;
    QFont m_legendFont;
    int m_legendLeft;
    int m_legendTop;
    bool m_legendVisible;
    int m_zoom3D;
    std::vector<TAxisState> m_axes;
    std::vector<TSeriesState> m_series;
};

} // namespace

// Axis references and unit-level operations.

TChartAxis* CreateCustomAxis(TChart* chart, int32_t index, const QString& title)
{
    if (!chart)
        return nullptr;
    TChartAxis* axis = chart->AddCustomAxis();
    // The values go on their own axes; the chart's plain left axis (-1 to 1) would stand over them unused.
    chart->LeftAxis()->SetVisible(false);
    axis->SetTitle(title);
    axis->SetTitleAngle(90);
    // The sign of the index does not matter and the colours repeat: 9 and -9 both take entry 2,
    // since 9 % 7 = 2.
    const quint32 color = ExtraAxisColors[std::abs(index) % 7];
    axis->SetColor(color);
    axis->SetPenWidth(AxisWidth);
    axis->SetTickWidth(AxisWidth / 2);
    // LightenColor changes its argument in place, so the grid gets a copy and the axis colour
    // stays as it is.
    quint32 grid = color;
    LightenColor(grid, 1.3);
    axis->SetGridColor(grid);
    return axis;
}

void GetAxisRange(const TChartAxis* axis, double& minimum, double& maximum)
{
    // Both ends become NaN, so a comparison with either of them comes out false.
    if (!axis) {
        minimum = maximum = kNaN;
        return;
    }
    axis->GetRange(minimum, maximum);
}

bool SetAxisLogarithmic(TChartAxis* axis, bool log)
{
    return SetPortLogarithmic(axis, log);
}

// Renderer.

TChartRenderer::TChartRenderer(TChartCurveLogic& controller, TChart* chart)
    : m_controller(controller)
    , m_chart(chart)
{
    if (!chart)
        return;
    chart->SetZoomPen(QPen(Qt::black, 1, Qt::DotLine));
    chart->SetZoomBrush(QBrush(Qt::black, Qt::BDiagPattern));
    // These callbacks hold a plain pointer to this port, which is why the destructor clears them:
    // the chart can outlive the port.
    chart->OnLegendRect = [this](const QRect& rect) { m_controller.LegendRectChanged(rect); };
    chart->OnGetAxisLabel
        = [this](TChartAxis* axis, double value, QString& text) { m_controller.FormatAxisLabel(axis, value, text); };
    chart->Legend()->SetVisible(false);
    chart->Legend()->SetCustomPosition(true);
    // Axes behind the series.
    chart->moveLayer(chart->layer(QStringLiteral("axes")), chart->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    TMarksTipTool* tip = chart->TipTool();
    tip->SetStyle(TMarksTipTool::mtsXY);
    tip->SetActive(true);
    // The text the tool proposes goes to the controller, and what the controller returns replaces
    // it.
    tip->OnGetText = [this](TMarksTipTool*, QString& text) { text = m_controller.GetMarksTipText(text); };
    chart->SetPalette(TChart::DefaultPalette());
}

TChartRenderer::~TChartRenderer()
{
    // The QPointer is null once the chart was deleted first; there is nothing left to unhook then.
    if (!m_chart)
        return;
    if (TMarksTipTool* tip = m_chart->TipTool())
        tip->OnGetText = nullptr;
    m_chart->OnLegendRect = nullptr;
    m_chart->OnGetAxisLabel = nullptr;
}

TMarksTipTool* TChartRenderer::TipTool() const
{
    return m_chart ? m_chart->TipTool() : nullptr;
}

std::unique_ptr<TZEPBitmap> TChartRenderer::RenderBitmap(int width, int height, double scale, const QString& xText,
    const QString& yText, int& leftMargin, bool keepTitle, bool trueColor)
{
    // Without a chart, or with a width or height of 0 or less, leftMargin keeps the caller's
    // value. The two hooks still run for an empty size, but not without a chart.
    if (!m_chart)
        return nullptr;
    if (BeforeBitmap)
        BeforeBitmap();
    std::unique_ptr<TZEPBitmap> bitmap;
    TRenderedChart rendered;
    if (width > 0 && height > 0) {
        TChart& chart = *m_chart;
        // Drawing stays locked from here until the values are back. A new early return in this
        // block would have to restore and unlock first.
        chart.LockDrawing(true);
        TRenderState state(chart);
        TChartLegend* legend = chart.Legend();
        // pointSize() is -1 for a font set in pixels; 8 serves as the reference size then.
        const int reference = legend->Font().pointSize() > 0 ? legend->Font().pointSize() : 8;
        const TRenderScales r
            = ComputeRenderScales(QSize(width, height), chart.size(), scale, PrintFontSize, reference);

        // A 3D chart is zoomed out more the larger the rendering: factors of 1 take (1 + 1) * 3 =
        // 6 off the zoom, factors of 2 take 9 off.
        if (chart.View3D()) {
            chart.SetMarginTop(RoundEven(chart.Margins().top() * 8 * r.Sy));
            chart.SetZoom3D(chart.Zoom3D() - RoundEven((std::max(r.Sx, r.Sy) + 1) * 3));
        }
        // The legend's place is noted before fonts and layout change, so that the scaled position
        // further down starts from the place on screen.
        const bool freeLegend = legend->Visible() && legend->CustomPosition();
        const QPoint legendPlace(legend->Left(), legend->Top());
        if (!keepTitle) {
            QStringList title = chart.TitleLines();
            if (!title.isEmpty()) {
                // The first line is emptied, not removed, so the lines after it keep their index.
                title[0].clear();
                chart.SetTitleLines(title);
            }
        }
        chart.SetTitleFont(withPointSize(chart.TitleFont(), r.FontSize));
        legend->SetFont(withPointSize(legend->Font(), r.FontSize));
        if (chart.View3D())
            chart.SetMarginBottom(RoundEven(chart.Margins().bottom() * r.Sy));
        for (TChartSeries* series : chart.SeriesList()) {
            if (auto* line = qobject_cast<TLineSeries*>(series)) {
                // The zero line is known by its title alone. It gets a width rule of its own, and
                // its pointer size and marks font stay unscaled.
                if (series->Title() == ZeroLineTitle) {
                    series->SetLineWidth(RenderedLineWidth(TRenderedLine::ZeroLine, series->LinePen().Width, scale));
                } else {
                    series->SetLineWidth(RenderedLineWidth(TRenderedLine::Curve, series->LinePen().Width, scale));
                    line->SetPointerSize(r.PointSize);
                    series->SetMarksFont(withPointSize(series->MarksFont(), r.FontSize));
                }
            } else if (qobject_cast<TFastLineSeries*>(series)) {
                series->SetLineWidth(RenderedLineWidth(TRenderedLine::FastLine, series->LinePen().Width, scale));
            } else if (qobject_cast<TChartShape*>(series)) {
                series->SetMarksFont(withPointSize(series->MarksFont(), r.FontSize));
            }
        }
        for (TChartAxis* axis : chart.AllAxes()) {
            axis->SetTitleFont(withPointSize(axis->TitleFont(), r.FontSize));
            axis->SetLabelFont(withPointSize(axis->LabelFont(), r.FontSize));
            // Label sizes follow the font factor while pen widths follow scale, so the two can
            // grow by different amounts.
            axis->SetLabelSize(RoundEven(axis->LabelSize() * r.FontFactor));
            axis->SetPenWidth(RoundEven(axis->PenWidth() * scale));
        }
        // The factor is rounded before it multiplies: a right margin of 10 at a font factor of 1.4
        // stays 10 and does not become 14.
        chart.SetMarginRight(chart.Margins().right() * RoundEven(r.FontFactor));
        // Runs after the fonts and sizes are set, so the layout is worked out for the scaled
        // values. The left margin is read between this call and Restore, the only time it is the
        // rendered one.
        m_controller.UpdateChartLayout(true, r.FontFactor);
        leftMargin = chart.Margins().left();
        // Placed after the layout so that the scaled position is the last one set: a legend at
        // (100, 40) with factors of 2 goes to (200, 80).
        if (freeLegend) {
            legend->SetVisible(true);
            legend->SetPosition(RoundEven(legendPlace.x() * r.Sx), RoundEven(legendPlace.y() * r.Sy));
        }

        // Filled before RenderImage because the overlay callback reads it by reference while the
        // image is painted.
        rendered = TRenderedChart {QSize(width, height), r.Sx, r.Sy, scale, xText, yText, leftMargin};
        const QImage image = chart.RenderImage(QSize(width, height),
            trueColor ? QImage::Format_RGB32 : QImage::Format_RGB16, [this, &rendered](QPainter& painter) {
                if (Overlay)
                    Overlay(painter, rendered);
            });
        // The image is assigned through the QImage base, which leaves the other parts of
        // TZEPBitmap as constructed. QImage shares its data, so no pixels are copied here.
        bitmap = std::make_unique<TZEPBitmap>(width, height, image.format());
        static_cast<QImage&>(*bitmap) = image;

        // The values go back before drawing is unlocked; the other order could let the chart paint
        // itself with the scaled fonts and margins.
        state.Restore();
        chart.LockDrawing(false);
    }
    if (AfterBitmap)
        AfterBitmap(bitmap.get(), rendered);
    return bitmap;
}

bool TChartRenderer::RenderChartImage(std::unique_ptr<TZEPBitmap>* bitmap, const QString& fileName,
    const QString& xText, const QString& yText, bool keepTitle, bool highRes, bool toClipboard, double scale)
{
    // True here means only that no file failed to be written: nothing was rendered, and a bitmap
    // passed in keeps its content.
    if (!m_chart || m_controller.Busy)
        return true;
    m_controller.SetUpdating(true);
    const int leftMarginBefore = m_chart->Margins().left();
    m_controller.StoreLabelWidths();
    int leftMargin = 0;
    std::unique_ptr<TZEPBitmap> rendered;
    if (bitmap) {
        // A bitmap passed in serves as both input and output: its size is read first, then the
        // rendering replaces it. An empty pointer or a null image takes the chart's size instead.
        const QSize size = *bitmap && !(*bitmap)->isNull() ? (*bitmap)->size() : m_chart->size();
        *bitmap = RenderBitmap(size.width(), size.height(), scale, xText, yText, leftMargin, keepTitle, highRes);
    } else {
        // The scale argument is not used on this path; the factor takes its place. A chart of 600
        // by 400 gives 1200 by 800 at scale 2 in high resolution, which also selects 32-bit colour
        // over 16-bit.
        const int factor = highRes ? 2 : 1;
        rendered = RenderBitmap(m_chart->width() * factor, m_chart->height() * factor, factor, xText, yText, leftMargin,
            keepTitle, highRes);
    }
    m_chart->SetMarginLeft(leftMarginBefore);
    m_controller.RestoreLabelWidths(true);
    bool saved = true;
    // Stays empty when the caller passed a bitmap, so file name and clipboard have an effect only
    // without one.
    if (rendered && !fileName.isEmpty()) {
        QString error;
        saved = SaveChartPicture(*rendered, fileName, error);
        if (!saved)
            Stop(QStringLiteral("The chart picture could not be saved to ") + fileName + QStringLiteral(":\r") + error,
                QStringLiteral("Save chart picture"), m_chart.data());
    }
    if (rendered && toClipboard)
        CopyBitmapToClipboard(rendered.get());
    m_controller.SetUpdating(false);
    // Lays the chart out for the screen again at factor 1, after the updating mark is off.
    m_controller.UpdateChartLayout(false, 1.0);
    return saved;
}

bool TChartRenderer::SaveImage(
    const QString& fileName, const QString& xText, const QString& yText, bool highRes, bool toClipboard)
{
    // The 0 for scale has no effect: without a bitmap the scale comes from highRes.
    return RenderChartImage(nullptr, fileName, xText, yText, true, highRes, toClipboard, 0);
}

void TChartRenderer::CopyToBitmap(
    std::unique_ptr<TZEPBitmap>& bitmap, QString& title, const QString& xText, const QString& yText, double scale)
{
    RenderChartImage(&bitmap, QString(), xText, yText, false, false, false, scale);
    // Read after the rendering, when the title lines emptied for it are back in the chart.
    title = m_chart && !m_chart->TitleLines().isEmpty() ? m_chart->TitleLines().first() : QString();
}

void TChartRenderer::ResetBackImage()
{
    if (!m_chart)
        return;
    // The size is that of the moment, so a chart resized later needs another call. A new QImage
    // holds undefined pixels until it is filled.
    QImage image(m_chart->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    m_chart->SetBackImage(image);
}

QPicture TChartRenderer::CopyToPicture(QSize size, const QString& xText, const QString& yText)
{
    if (!m_chart)
        return QPicture();
    // The default argument is an invalid size and so means the chart's own size.
    if (!size.isValid() || size.isEmpty())
        size = m_chart->size();
    TRenderedChart rendered;
    rendered.Size = size;
    // A picture 1200 wide of a chart 600 wide gives 2; a chart without width gives 1 and avoids
    // the division by zero. Scale keeps its default of 1, so an overlay sees unscaled fonts.
    rendered.Sx = m_chart->width() > 0 ? double(size.width()) / m_chart->width() : 1;
    rendered.Sy = m_chart->height() > 0 ? double(size.height()) / m_chart->height() : 1;
    rendered.XText = xText;
    rendered.YText = yText;
    rendered.LeftMargin = m_chart->Margins().left();
    return m_chart->CopyToPicture(size, [this, &rendered](QPainter& painter) {
        if (Overlay)
            Overlay(painter, rendered);
    });
}

TChartRenderer* ChartRendererOf(const TChartCurveLogic& controller)
{
    return dynamic_cast<TChartRenderer*>(controller.RenderPort());
}

} // namespace kivo
