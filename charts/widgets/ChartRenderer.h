#pragma once
// The render port of a chart controller over its TChart (TChartRenderer): while it lives the chart's events
// (legend place, axis labels, mark tips) reach the controller; it renders the chart into bitmaps, pictures and
// files. Controllers that draw more over a rendering hook in (Overlay, BeforeBitmap, AfterBitmap).

#include "charts/AxisScale.h"
#include "charts/ChartContracts.h"
#include "charts/ChartRules.h"
#include "charts/curves/ChartCurveLogic.h"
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
#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class TChartAxis;
class TEvaluationData;
class TLineSeries;
class TMarksTipTool;

// A new vertical band axis: title turned by 90 degrees, band at 0 percent, pen in the extra-axis colour of index
// modulo 7 with width AxisWidth, grid and ticks half as wide, the grid lightened by 1.3, fonts in the axis colour.
// The chart's plain left axis is hidden then.
TChartAxis* CreateCustomAxis(TChart* chart, int32_t index, const QString& title);
// The range shown: the computed one with a manual end in its place. NaN for a missing axis.
void GetAxisRange(const TChartAxis* axis, double& minimum, double& maximum);
// False for a missing axis or one already in that state (see the rule of charts/AxisScale.h).
bool SetAxisLogarithmic(TChartAxis* axis, bool log);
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

class TChartRenderer : public IChartRenderPort {
public:
    // Nil chart: a port that draws nothing. The controller outlives the port.
    TChartRenderer(TChartCurveLogic& controller, TChart* chart);
    ~TChartRenderer() override;
    TChartRenderer(const TChartRenderer&) = delete;
    TChartRenderer& operator=(const TChartRenderer&) = delete;

    bool SaveImage(
        const QString& fileName, const QString& xText, const QString& yText, bool highRes, bool toClipboard) override;

    // The chart drawn at another size and resolution; every value changed for it is put back afterwards.
    std::unique_ptr<TZEPBitmap> RenderBitmap(int width, int height, double scale, const QString& xText,
        const QString& yText, int& leftMargin, bool keepTitle, bool trueColor);
    // The chart as a bitmap at the bitmap's size without border; title gets the first title line, which the
    // chart then leaves out.
    void CopyToBitmap(
        std::unique_ptr<TZEPBitmap>& bitmap, QString& title, const QString& xText, const QString& yText, double scale);
    // bitmap given: rendered at its size with scale; else at the chart's size (twice that for high resolution)
    // and saved to fileName (when given) and put on the clipboard (when asked). False when a file could not be
    // written.
    bool RenderChartImage(std::unique_ptr<TZEPBitmap>* bitmap, const QString& fileName, const QString& xText,
        const QString& yText, bool keepTitle, bool highRes, bool toClipboard, double scale);
    // A white back image of the chart's size.
    void ResetBackImage();
    // The chart as a picture at its size (or the given one), for print pages, with the read-out texts.
    QPicture CopyToPicture(QSize size = QSize(), const QString& xText = QString(), const QString& yText = QString());
    // The chart's mark-tip tool; nil once the chart is gone.
    TMarksTipTool* TipTool() const;

    // Draws over a rendering while its axes are laid out for its size.
    std::function<void(QPainter& painter, const TRenderedChart& rendered)> Overlay;
    // Around a bitmap rendering: before the chart changes for it, and after it is put back with the bitmap (nil
    // when none was drawn).
    std::function<void()> BeforeBitmap;
    std::function<void(TZEPBitmap* bitmap, const TRenderedChart& rendered)> AfterBitmap;

private:
    TChartCurveLogic& m_controller;
    QPointer<TChart> m_chart;
};

// The render port of a controller when it is a TChartRenderer; nil otherwise.
TChartRenderer* ChartRendererOf(const TChartCurveLogic& controller);

} // namespace kivo
