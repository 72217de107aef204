// Run 1's standard curve (S1-S6 twice, 1 to 100) made through the main window's calculation command and drawn by
// the real standards chart into an 800 x 600 picture: circles in the data colour at the standards' pixels, the
// fitted line between them and error bars 20 pixels wide. The pixels are taken from the chart's axes while the
// picture is laid out, so the checks follow the picture and not the window's size. The mouse on the page's chart
// reaches the controller: the crosshair's line follows a drag, a zoom rectangle narrows the range.
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/widgets/pages/FitChartPages.h"
#include "charts/widgets/ChartControllers.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/widgets/GuiHelpers.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

struct StandardsWindow : MainWindowOnRun {
    using MainWindowOnRun::MainWindowOnRun;

    TStandardCurvePage& Page() const { return *form->StandardCurvePage(); }
    TStandardsCurveController& Chart() const
    {
        return *dynamic_cast<TStandardsCurveController*>(form->PageChart(TPageIndex::Standards));
    }
    // A standard curve of the run's standards with the dialog's defaults, shown on its page.
    bool ShowCurve()
    {
        if (!Open(Raw(), CalcCommand::StandardsCurveCalc))
            return false;
        QTest::mouseClick(Find<QPushButton>("BApply"), Qt::LeftButton);
        auto* curve = dynamic_cast<TStandardsCalcProcess*>(LastOf(tpStandardsCalculation));
        if (!curve || !CloseDialog())
            return false;
        form->SetActivePage(TPageIndex::Standards);
        TWorkflowNode* node = NodeOf(curve);
        if (!node)
            return false;
        if (!node->Checked)
            Workflow().GetDataSource()->ToggleCheck(node);
        Page().Refill(false);
        return QTest::qWaitFor([this] { return Chart().HasSeries() && Page().Chart->isVisible(); }, 5000);
    }
    TLineSeries* CurveOfKind(uint8_t kind) const
    {
        for (const TCurveRecord& curve : Chart().Curves)
            if (curve.Kind == kind)
                return qobject_cast<TLineSeries*>(curve.Series);
        return nullptr;
    }
};

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

// Pixels of that colour in the square of the given half size around a point.
int pixelsOf(const QImage& image, QPointF at, int half, QColor color)
{
    int count = 0;
    const int cx = int(std::lround(at.x()));
    const int cy = int(std::lround(at.y()));
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x)
            if (image.rect().contains(x, y) && near(image.pixelColor(x, y), color))
                ++count;
    return count;
}

} // namespace

TEST(StandardCurveImage, Run1At800x600ShowsPointsFitAndErrorBars)
{
    StandardsWindow w({1});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowCurve()) << w.LastBox();
    TLineSeries* points = w.CurveOfKind(0);
    TLineSeries* fit = w.CurveOfKind(1);
    ASSERT_TRUE(points && fit);
    ASSERT_GE(points->Count(), 6);
    if (!w.Page().ErrorBars->isChecked())
        QTest::mouseClick(w.Page().ErrorBars, Qt::LeftButton, {}, QPoint(6, w.Page().ErrorBars->height() / 2));
    ASSERT_TRUE(w.Page().ErrorBars->isChecked());
    ASSERT_FALSE(w.Chart().ErrorSeries.empty());
    auto* bars = qobject_cast<TErrorBarSeries*>(w.Chart().ErrorSeries.front().Series);
    ASSERT_NE(bars, nullptr);
    ASSERT_TRUE(bars->Active());

    // Where the standards, the fitted line half way between two of them and the bars' ends fall in the picture.
    struct TProbe {
        QPointF Point, Top;
    };
    std::vector<TProbe> probes;
    std::vector<QPointF> between;
    TChart& chart = *w.Chart().GetChart();
    QRectF plot;
    const QImage image = chart.RenderImage(QSize(800, 600), QImage::Format_RGB32, [&](QPainter&) {
        plot = chart.PlotRect();
        // A series without its own axes is drawn on the chart's bottom and left ones.
        const auto horizontal
            = [&](const TChartSeries* s) { return (s->HorizAxis() ? s->HorizAxis() : chart.BottomAxis())->Axis(); };
        const auto vertical
            = [&](const TChartSeries* s) { return (s->VertAxis() ? s->VertAxis() : chart.LeftAxis())->Axis(); };
        const QCPAxis* x = horizontal(points);
        const QCPAxis* y = vertical(points);
        for (int i = 0; i < points->Count(); ++i) {
            const double error = bars->ErrorValue(i);
            probes.push_back({{x->coordToPixel(points->XValue(i)), y->coordToPixel(points->YValue(i))},
                {x->coordToPixel(points->XValue(i)), y->coordToPixel(points->YValue(i) + std::fabs(error))}});
        }
        const QCPAxis* fx = horizontal(fit);
        const QCPAxis* fy = vertical(fit);
        // Half way along each drawn segment of the fitted curve.
        for (int i = 0; i + 1 < fit->Count(); ++i)
            between.emplace_back((fx->coordToPixel(fit->XValue(i)) + fx->coordToPixel(fit->XValue(i + 1))) / 2,
                (fy->coordToPixel(fit->YValue(i)) + fy->coordToPixel(fit->YValue(i + 1))) / 2);
    });
    if (const QString folder = qEnvironmentVariable("KIVO_SHOTS_DIR"); !folder.isEmpty())
        image.save(folder + QStringLiteral("/standard-curve-800x600.png"));
    ASSERT_EQ(image.size(), QSize(800, 600));
    const QColor data = ToQColor(points->SeriesColor());
    const QColor line = ToQColor(fit->SeriesColor());

    int inside = 0;
    for (const TProbe& probe : probes) {
        if (!plot.adjusted(4, 4, -4, -4).contains(probe.Point))
            continue;
        ++inside;
        // The circle's inside in the data colour.
        EXPECT_GE(pixelsOf(image, probe.Point, 1, data), 5) << probe.Point.x() << "," << probe.Point.y();
        // The bar's top end: 20 pixels wide, in the data colour, centred on the standard.
        const int row = int(std::lround(probe.Top.y()));
        const int cx = int(std::lround(probe.Top.x()));
        for (int dx : {-9, -7, 7, 9})
            if (plot.contains(QPointF(cx + dx, row))) {
                EXPECT_GT(pixelsOf(image, QPointF(cx + dx, row), 1, data), 0)
                    << "bar at " << cx << "," << row << " offset " << dx;
            }
    }
    // The two ends of the range sit on the plot's border.
    EXPECT_GE(inside, 4);
    // The fitted line between the standards.
    int onLine = 0;
    int drawn = 0;
    for (const QPointF& at : between)
        if (plot.contains(at)) {
            ++drawn;
            onLine += pixelsOf(image, at, 2, line) > 0 ? 1 : 0;
        }
    EXPECT_GT(drawn, 0);
    EXPECT_GE(onLine, drawn * 9 / 10) << drawn << " segments";
}

TEST(StandardCurveImage, ChartMouseReachesTheController)
{
    StandardsWindow w({1});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowCurve()) << w.LastBox();
    TChart& chart = *w.Chart().GetChart();
    const auto send = [&chart](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), chart.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&chart, &event);
    };
    // The crosshair's vertical line dragged by the mouse: press, move and release reach the controller.
    TStandardCurvePage& page = w.Page();
    QTest::mouseClick(page.Crosshair, Qt::LeftButton, {}, QPoint(6, page.Crosshair->height() / 2));
    ASSERT_TRUE(page.Crosshair->isChecked());
    QTest::mouseClick(page.LockCurve, Qt::LeftButton, {}, QPoint(6, page.LockCurve->height() / 2));
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const double before = w.Chart().GetCrosshairX();
    ASSERT_FALSE(std::isnan(before));
    const QCPAxis* xAxis = w.Chart().GetXAxisReference()->Axis->Axis();
    const int y = chart.PlotRect().top() + 5;
    const QPoint grab(int(std::lround(xAxis->coordToPixel(before))), y);
    const int step = grab.x() > chart.PlotRect().center().x() ? -60 : 60;
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, grab + QPoint(step, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grab + QPoint(step, 0), Qt::LeftButton, Qt::NoButton);
    const double dragged = w.Chart().GetCrosshairX();
    EXPECT_NEAR(dragged, xAxis->pixelToCoord(grab.x() + step),
        std::fabs(xAxis->pixelToCoord(grab.x() + 2) - xAxis->pixelToCoord(grab.x())));
    // Released: a later move without a button leaves it.
    send(QEvent::MouseMove, grab, Qt::NoButton, Qt::NoButton);
    EXPECT_DOUBLE_EQ(w.Chart().GetCrosshairX(), dragged);
    QTest::mouseClick(page.Crosshair, Qt::LeftButton, {}, QPoint(6, page.Crosshair->height() / 2));

    // A drag with the left button draws a zoom rectangle; released, the range narrows.
    double minimum = 0;
    double maximum = 0;
    w.Chart().GetXAxisReference()->Axis->GetRange(minimum, maximum);
    const QRect plot = chart.PlotRect();
    const QPoint from(plot.left() + plot.width() / 4, plot.top() + plot.height() / 4);
    const QPoint to(plot.left() + plot.width() * 3 / 4, plot.top() + plot.height() * 3 / 4);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    double zoomedMin = 0;
    double zoomedMax = 0;
    w.Chart().GetXAxisReference()->Axis->GetRange(zoomedMin, zoomedMax);
    EXPECT_GT(zoomedMin, minimum);
    EXPECT_LT(zoomedMax, maximum);
}
