#pragma once
// A chart controller for the tests of the base: the abstract operations answer from its own two axis references
// and record what they were asked; mouse events of its chart reach it as the main window passes them on.

#include "charts/curves/ChartCurveLogic.h"
#include "charts/widgets/ChartRenderer.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartPortAdapter.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace kivo::test {

class TTestChartController : public TChartCurveLogic {
public:
    explicit TTestChartController(TChart* chart)
        : TChartCurveLogic(std::make_unique<TChartPortAdapter>(chart))
        , Chart(chart)
    {
        SetRenderPort(std::make_unique<TChartRenderer>(*this, chart));
        XRef.ID = 0;
        XRef.Position = 3;
        YRef.ID = 1;
    }

    // The renderer's, for the tests of rendering.
    TChartRenderer& Renderer() const { return *ChartRendererOf(*this); }
    std::unique_ptr<TZEPBitmap> RenderBitmap(int width, int height, double scale, const QString& xText,
        const QString& yText, int& leftMargin, bool keepTitle, bool trueColor)
    {
        return Renderer().RenderBitmap(width, height, scale, xText, yText, leftMargin, keepTitle, trueColor);
    }
    void CopyToBitmap(
        std::unique_ptr<TZEPBitmap>& bitmap, QString& title, const QString& xText, const QString& yText, double scale)
    {
        Renderer().CopyToBitmap(bitmap, title, xText, yText, scale);
    }
    QPicture CopyToPicture() { return Renderer().CopyToPicture(); }

    QPointer<TChart> Chart;
    TAxisReference XRef {this};
    TAxisReference YRef {this};
    std::set<std::pair<int, int>> InactivePoints; // (curve, point)
    std::vector<int> ScrolledX, ScrolledY;
    int StoredLabelWidths = 0;
    int RestoredLabelWidths = 0;
    // The tip format a hover sets, as a concrete controller does.
    TNumberFormatRec HoverYFormat;
    // Runs inside the layout step of every rendering (force set).
    std::function<void(double scale)> OnRenderLayout;

    TAxisReference* FindAxisByID(int32_t id) override { return id == YRef.ID ? &YRef : nullptr; }
    TAxisReference* GetXAxisReference() override { return &XRef; }
    TAxisReference* GetDepthAxisReference() override { return nullptr; }
    bool IsPointActive(const TCurveRecord& rec, int32_t index) override
    {
        for (size_t i = 0; i < Curves.size(); ++i) {
            if (&Curves[i] == &rec)
                return InactivePoints.count({int(i), index}) == 0;
        }
        return true;
    }
    void ScrollX(int32_t pixels) override { ScrolledX.push_back(pixels); }
    void ScrollY(int32_t pixels) override { ScrolledY.push_back(pixels); }
    void StoreLabelWidths() override { ++StoredLabelWidths; }
    void RestoreLabelWidths(bool) override { ++RestoredLabelWidths; }
    void SeriesMouseEnter(TChartSeries* series) override
    {
        TChartCurveLogic::SeriesMouseEnter(series);
        YFormat = HoverYFormat;
    }
    void UpdateChartLayout(bool force, double scale) override
    {
        TChartCurveLogic::UpdateChartLayout(force, scale);
        if (force && OnRenderLayout)
            OnRenderLayout(scale);
    }

    // The main window passes the chart's mouse events on.
    void WireMouse()
    {
        Chart->OnMouseDown
            = [this](int x, int y, Qt::MouseButton, Qt::KeyboardModifiers shift) { ChartMouseDown(x, y, shift); };
        Chart->OnMouseMove = [this](int x, int y) { ChartMouseMove(x, y); };
        Chart->OnMouseUp = [this](int, int, Qt::MouseButton) { ChartMouseUp(); };
    }
};

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)),
        type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

// Runs the event loop until the condition holds or five seconds passed.
inline bool WaitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// An 800 x 600 chart of that name in the shown 900 x 700 window, after fresh number formats and program state;
// its left axis is hidden, as the curves stand on axes of their own.
inline TChart* ShowBandChart(QWidget& window, const QString& name)
{
    InitNumberFormats();
    ResetProgramState();
    window.resize(900, 700);
    auto* chart = new TChart(&window);
    chart->setObjectName(name);
    chart->setGeometry(40, 30, 800, 600);
    chart->LeftAxis()->SetVisible(false);
    window.show();
    QCoreApplication::processEvents();
    return chart;
}

} // namespace kivo::test
