#pragma once
// A curve controller for the tests of the ranged and curve controllers: its vertical axes and curves are added as
// a concrete controller adds them, every point is active, and the chart's mouse events reach it as the main window
// passes them on.

#include "charts/widgets/CurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "tests/charts/widgets/ChartTestController.h"

namespace kivo::test {

class TTestCurveController : public TCurveController {
public:
    using TCurveController::TCurveController;

    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }

    // A vertical axis of its own band, with an explicit label format of that many decimals.
    TAxisReference* AddAxis(const QString& title, int digits = 1)
    {
        auto* axisRef = new TAxisReference(this);
        axisRef->ID = int32_t(Axes.size()) + 1;
        axisRef->Title = title;
        axisRef->Axis = CreateCustomAxis(Chart.data(), int32_t(Axes.size()), title);
        axisRef->NumberFormat = explicitFormat(vRawData, digits);
        Axes.push_back(axisRef);
        AxisZoomFactors.push_back(1.0);
        LayoutAxes();
        return axisRef;
    }
    // A curve drawn against the axis (nil: the chart's left axis).
    int AddCurve(const TDArray& x, const TDArray& y, TAxisReference* axisRef = nullptr, const QString& title = {})
    {
        const int index = AddLineSeries(x, y);
        if (index < 0)
            return index;
        TChartSeries* series = GetSeries(index);
        series->SetTitle(title.isEmpty() ? QStringLiteral(" Curve %1 ").arg(index + 1) : title);
        if (axisRef) {
            series->SetVertAxis(axisRef->Axis);
            axisRef->SeriesIndices.push_back(index);
        }
        FitRibbonHeights();
        return index;
    }
    // The curve counts as a fitted one.
    void MarkFit(int index) { Curves[size_t(index)].Kind = 1; }
    static TNumberFormatRec explicitFormat(TValueClass valueClass, int digits)
    {
        TNumberFormatRec format = InitNumberFormat(valueClass, ChartProcessType);
        format.Explicit = true;
        format.Digits = digits;
        format.Format = tnFloat;
        format.Fixed = false;
        return format;
    }

    void WireMouse()
    {
        Chart->OnMouseDown
            = [this](int x, int y, Qt::MouseButton, Qt::KeyboardModifiers shift) { ChartMouseDown(x, y, shift); };
        Chart->OnMouseMove = [this](int x, int y) { ChartMouseMove(x, y); };
        Chart->OnMouseUp = [this](int, int, Qt::MouseButton) { ChartMouseUp(); };
    }
};

// Presses at one point, moves through the others and releases at the last.
inline void Drag(QWidget* widget, const std::vector<QPoint>& points, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendMouse(widget, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, modifiers);
    for (size_t i = 1; i < points.size(); ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(points[i]), widget->mapToGlobal(QPointF(points[i])), Qt::NoButton,
            Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(widget, &move);
    }
    SendMouse(widget, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, modifiers);
}

inline void Click(QWidget* widget, QPoint point)
{
    Drag(widget, {point});
}

} // namespace kivo::test
