// The spectrum page of the real main window, offscreen. Run 4 of the generated installation (one cycle of 31
// wavelengths from 400 to 700 nm, a peak at 450 nm in every well) shows its spectra; "Add Wavelength" with the
// dialog's maximum adds the peak's wavelength; its line dragged to 456 nm snaps to 460 nm and the chromatic moves
// with it; a drop on another chromatic's wavelength is refused and the line put back; "3D Chart" without cycles
// shows no surface; removing the added wavelength drops its stored line settings. The crosshair group reads out and
// names the active curve. A ten-cycle run built in memory offers its cycles in the interval box (F2 clears it) and
// shows one surface per well in 3-D, turned by the sliders.
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/trees/ContentFilterTree.h"
#include "app/trees/FlatTreeModel.h"
#include "app/widgets/pages/ChartPageWidgets.h"
#include "charts/pages/SpectrumCurveComposer.h"
#include "charts/widgets/SpectrumCurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "charts/widgets/plot/SurfaceSeries.h"
#include "core/settings/SettingsManager.h"
#include "engine/RawDataProcess.h"
#include "settings/KivoMainSettings.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/widgets/AddWLDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

using namespace kivo;
using namespace kivo::test;

namespace {

struct SpectrumWindow : MainWindowOnRun {
    using MainWindowOnRun::MainWindowOnRun;

    TSpectrumCurvePage& Page() const { return *form->SpectrumPage(); }
    TSpectrumCurveController& Controller() const
    {
        return *dynamic_cast<TSpectrumCurveController*>(form->PageChart(TPageIndex::Spectrum));
    }
    TChart& Plot() const { return *Controller().GetChart(); }
    TRawDataProcess& RawData() const { return *dynamic_cast<TRawDataProcess*>(Raw()); }

    // Wells A01 and A02 checked in the content filter, then the page made current; true once its chart holds
    // curves.
    bool ShowPage()
    {
        form->Controller().ContentFilter().CheckWell(1, 1);
        form->Controller().ContentFilter().CheckWell(1, 2);
        form->SetActivePage(TPageIndex::Spectrum);
        return QTest::qWaitFor([this] { return Controller().HasSeries() && Plot().isVisible(); }, 5000);
    }
    int PixelOf(double wavelength) const
    {
        return int(std::lround(Plot().BottomAxis()->Axis()->coordToPixel(wavelength)));
    }
    // The line at that wavelength; -1 when none.
    int LineAt(double wavelength) const
    {
        for (int i = 0; i < int(Controller().WavelengthLines.size()); ++i)
            if (std::fabs(Controller().LineWavelength(i) - wavelength) < 0.5)
                return i;
        return -1;
    }
    // A test-run settings id as the settings groups build it.
    static QString TestRunSettingsId(QString id)
    {
        AddTestRunIdSuffix(id, GetSettingsManager()->GetScopeId(stTestrun));
        return id;
    }
    // Pressed on the chart at one wavelength, moved to the other, released there.
    void Drag(double from, double to)
    {
        const int y = Plot().PlotRect().center().y();
        send(QEvent::MouseButtonPress, {PixelOf(from), y}, Qt::LeftButton, Qt::LeftButton);
        const QPoint end(PixelOf(to), y);
        send(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
    // "Add Wavelength" clicked; the modal dialog gets its choice and OK.
    void AddWavelength(const std::function<void(TAddWLDialog&)>& choose)
    {
        bool closed = false;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<TAddWLDialog*>(QApplication::activeModalWidget())) {
                choose(*dialog);
                closed = dialog->OkClicked();
            }
        });
        QTest::mouseClick(Page().AddWavelength, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(closed) << "the dialog did not show";
    }

private:
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), Plot().mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&Plot(), &event);
    }
};

} // namespace

TEST(SpectrumPageEndToEnd, WavelengthsAddedMovedAndRefusedOnRun4)
{
    SpectrumWindow w({4});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowPage());
    const int curves = int(w.Controller().Curves.size());
    EXPECT_GT(curves, 0);
    EXPECT_FALSE(w.Page().EmptyLabel->isVisible());
    EXPECT_TRUE(w.Page().AddWavelength->isEnabled());
    const int lines = int(w.Controller().WavelengthLines.size());

    // The dialog's maximum: the peak of the selected curve, no longer the middle of the range.
    ASSERT_EQ(w.RawData().FindWavelengthData(450), -1);
    w.AddWavelength([](TAddWLDialog& dialog) { dialog.SelectMax(); });
    EXPECT_GE(w.RawData().FindWavelengthData(450), 0) << w.LastBox();
    EXPECT_EQ(w.RawData().FindWavelengthData(550), -1);
    ASSERT_EQ(int(w.Controller().WavelengthLines.size()), lines + 1);
    ASSERT_GE(w.LineAt(450), 0) << w.Controller().LineWavelength(
        0) << " " << w.RawData().GetData(w.RawData().FindWavelengthData(450))->GetChromaticName().toStdString();
    SaveWidgetShot(w.Page(), QStringLiteral("spectrum-page-2d"));
    // The wavelength axis is labelled over its range (its increment once came from the hidden chart's width).
    // The chart's plain left axis stays out of the value axes' band.
    w.Plot().replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_GE(w.Plot().BottomAxis()->Axis()->tickVector().size(), 5);
    EXPECT_FALSE(w.Plot().LeftAxis()->Axis()->visible());

    // Dragged to 456 nm: the line snaps to the measured 460 nm and the chromatic follows.
    w.Drag(450, 456);
    EXPECT_GE(w.LineAt(460), 0);
    EXPECT_GE(w.RawData().FindWavelengthData(460), 0);
    EXPECT_EQ(w.RawData().FindWavelengthData(450), -1);

    // A second chromatic at 500 nm; the 460 nm line dropped there is refused and put back.
    w.AddWavelength([](TAddWLDialog& dialog) { dialog.SelectWLEdit(500); });
    ASSERT_GE(w.RawData().FindWavelengthData(500), 0) << w.LastBox();
    ASSERT_GE(w.LineAt(500), 0);
    const int items = w.RawData().GetDataCount();
    const int boxes = w.program.Boxes.Count();
    w.program.Boxes.EnqueueButton(IDOK);
    w.Drag(460, 500);
    ASSERT_EQ(w.program.Boxes.Count(), boxes + 1);
    EXPECT_EQ(w.LastBox(), SpectrumPageText::ChromaticExists);
    EXPECT_GE(w.LineAt(460), 0);
    EXPECT_GE(w.RawData().FindWavelengthData(460), 0);
    EXPECT_EQ(w.RawData().GetDataCount(), items);
    EXPECT_TRUE(w.form->Controller().SpectrumComposer().SpectrumEnabled);

    // "3D Chart": one cycle makes no surface; the sliders show, adding is off; back in 2-D the lines return.
    QTest::mouseClick(w.Page().ThreeD, Qt::LeftButton);
    ASSERT_TRUE(w.Page().ThreeD->isChecked());
    EXPECT_TRUE(w.Plot().View3D());
    EXPECT_TRUE(w.Page().Rotation->isVisible());
    EXPECT_FALSE(w.Page().AddWavelength->isEnabled());
    EXPECT_FALSE(w.Controller().HasSeries());
    EXPECT_TRUE(w.Page().EmptyLabel->isVisible());
    // Wells are chosen: the text says what is missing for a surface.
    EXPECT_EQ(w.Page().EmptyLabel->text(), SpectrumPageText::NoSurface);
    EXPECT_FALSE(w.Page().EmptyHint->isVisible());
    EXPECT_EQ(w.Plot().TitleAlignment(), Qt::AlignLeft);
    EXPECT_FALSE(w.Page().CrosshairGroup->isVisible());
    QTest::mouseClick(w.Page().ThreeD, Qt::LeftButton);
    EXPECT_FALSE(w.Plot().View3D());
    EXPECT_EQ(w.Plot().TitleAlignment(), Qt::AlignHCenter);
    EXPECT_EQ(int(w.Controller().Curves.size()), curves);
    EXPECT_EQ(int(w.Controller().WavelengthLines.size()), lines + 2);
    EXPECT_TRUE(w.Page().AddWavelength->isEnabled());

    // "&Remove Wavelength" on the 500 nm line: asked, the chromatic and its stored line settings go.
    const int line = w.LineAt(500);
    ASSERT_EQ(line, lines + 1);
    const QString lineId = w.TestRunSettingsId(QStringLiteral("ChromaticLine") + QString::number(line));
    EXPECT_TRUE(GetSettingsManager()->IsObjectRegistered(lineId, QString()));
    w.Page().PreparePopup({w.PixelOf(500), w.Plot().PlotRect().center().y()});
    w.Controller().SetPopupOpen(false);
    ASSERT_TRUE(w.Page().RemoveAction->isEnabled());
    w.program.Boxes.EnqueueButton(1); // Yes
    w.Page().RemoveAction->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w.LastBox().rfind(SpectrumPageText::DeleteQuestion, 0), 0u) << w.LastBox();
    EXPECT_EQ(w.RawData().FindWavelengthData(500), -1);
    EXPECT_GE(w.RawData().FindWavelengthData(460), 0);
    EXPECT_EQ(int(w.Controller().WavelengthLines.size()), lines + 1);
    EXPECT_FALSE(GetSettingsManager()->IsObjectRegistered(lineId, QString()));
}

TEST(SpectrumPageEndToEnd, PopupZoomNarrowsTheWavelengthRangeAroundItsPoint)
{
    SpectrumWindow w({4});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowPage());
    const auto range = [&w] {
        double minimum = 0;
        double maximum = 0;
        w.Controller().GetXAxisReference()->Axis->GetRange(minimum, maximum);
        return std::pair(minimum, maximum);
    };
    w.Plot().replot(QCustomPlot::rpImmediateRefresh);
    const auto [minimum, maximum] = range();
    ASSERT_GT(maximum - minimum, 100);
    // The popup a quarter into the plot: "Zoom in" narrows the range by 125 %, that wavelength keeps its place.
    const QRect plot = w.Plot().PlotRect();
    const QPoint at(plot.left() + plot.width() / 4, plot.center().y());
    const double wavelength = w.Plot().BottomAxis()->Axis()->pixelToCoord(at.x());
    w.Page().PreparePopup(at);
    w.Page().ZoomInAction->trigger();
    w.Controller().SetPopupOpen(false);
    QApplication::processEvents();
    w.Plot().replot(QCustomPlot::rpImmediateRefresh);
    const auto [zoomedMin, zoomedMax] = range();
    EXPECT_NEAR(zoomedMax - zoomedMin, (maximum - minimum) / 1.25, (maximum - minimum) * 0.01);
    EXPECT_NEAR((wavelength - zoomedMin) / (zoomedMax - zoomedMin), 0.25, 0.05);
    // What is drawn follows the axis.
    const QCPRange shown = w.Plot().BottomAxis()->Axis()->range();
    EXPECT_NEAR(shown.lower, zoomedMin, 0.5);
    EXPECT_NEAR(shown.upper, zoomedMax, 0.5);

    // "Zoom out" there widens it again; "Zoom to normal size" gives the range back.
    w.Page().PreparePopup(at);
    w.Page().ZoomOutAction->trigger();
    w.Controller().SetPopupOpen(false);
    EXPECT_GT(range().second - range().first, zoomedMax - zoomedMin);
    w.Page().PreparePopup(at);
    w.Page().ZoomInAction->trigger();
    w.Page().ZoomNormalAction->trigger();
    w.Controller().SetPopupOpen(false);
    EXPECT_NEAR(range().first, minimum, 0.5);
    EXPECT_NEAR(range().second, maximum, 0.5);
}

TEST(SpectrumPageEndToEnd, CrosshairGroupReadsOutAndFollowsTheActiveCurve)
{
    SpectrumWindow w({4});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowPage());
    TSpectrumCurvePage& page = w.Page();
    // The switch names the selected curve.
    const QString title = w.Controller().GetSelectedTitle();
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(page.Crosshair->text(), SpectrumCrosshairCaption(title).trimmed());
    EXPECT_FALSE(page.XValue->isEnabled());

    page.Crosshair->setChecked(true);
    EXPECT_TRUE(page.XValue->isEnabled());
    EXPECT_TRUE(page.LockToData->isEnabled());
    const auto type = [&](const QString& text) {
        page.XValue->setText(text);
        return page.CrosshairValueEntered();
    };
    ASSERT_TRUE(type(QStringLiteral("480")));
    EXPECT_DOUBLE_EQ(w.Controller().GetCrosshairX(), 480);
    EXPECT_FALSE(page.YValue->text().isEmpty());
    // Not a number: the crosshair stays.
    EXPECT_FALSE(type(QStringLiteral("abc")));
    EXPECT_DOUBLE_EQ(w.Controller().GetCrosshairX(), 480);
    page.Crosshair->setChecked(false);
    EXPECT_TRUE(std::isnan(w.Controller().GetCrosshairX()));
    EXPECT_TRUE(page.YValue->text().isEmpty());

    // Another curve chosen in the chart: the content filter goes to its well and the switch names it.
    ASSERT_GE(w.Controller().Curves.size(), 2u);
    w.Controller().SelectCurve(1);
    QApplication::processEvents();
    const TCellArray wells = w.Controller().CurveSource(1).Wells;
    ASSERT_EQ(wells.size(), 1u);
    TContentFilterTreeController& filter = w.form->Controller().ContentFilter();
    EXPECT_EQ(filter.Model()->FocusedNode(), filter.GetDataSource()->GetWellNode(wells[0].Row, wells[0].Col));
    EXPECT_EQ(page.Crosshair->text(), SpectrumCrosshairCaption(w.Controller().GetSelectedTitle()).trimmed());
    SaveWidgetShot(page, QStringLiteral("spectrum-page-crosshair"));
}

TEST(SpectrumPageEndToEnd, SurfacesOfATenCycleRunTurnedByTheSliders)
{
    InMemoryRunsOf<SpectrumWindow> w(103, TenCycleSpectra());
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    ASSERT_TRUE(w.ShowPage());

    // The interval box offers every cycle; the first cycle is drawn, a checked third one joins it.
    TSpectrumCurvePage& page = w.Page();
    ASSERT_TRUE(page.Intervals->isVisible());
    ASSERT_EQ(page.Intervals->count(), 11);
    // The run gives no measurement mode, so its cycles are counted as intervals; the word is set before the box is
    // filled.
    EXPECT_EQ(page.Intervals->itemText(0), "All Intervals");
    EXPECT_EQ(page.IntervalChecks(),
        (std::vector<bool> {false, true, false, false, false, false, false, false, false, false, false}));
    const int wells = int(w.Controller().Curves.size());
    ASSERT_GT(wells, 0);
    auto* items = qobject_cast<QStandardItemModel*>(page.Intervals->model());
    ASSERT_NE(items, nullptr);
    items->item(3)->setCheckState(Qt::Checked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(w.Controller().Curves.size()) == 2 * wells; }, 5000));
    const QString third = w.Controller().Curves[1].Series->Title();
    EXPECT_TRUE(third.contains(QStringLiteral(" 3)"))) << third.toStdString();
    QApplication::processEvents();
    SaveWidgetShot(page, QStringLiteral("spectrum-page-cycles"));
    // F2 clears the box: nothing is drawn.
    page.Intervals->setFocus();
    QTest::keyClick(page.Intervals, Qt::Key_F2);
    EXPECT_EQ(page.IntervalChecks(), std::vector<bool>(11, false));
    EXPECT_FALSE(w.Controller().HasSeries());
    EXPECT_EQ(page.EmptyLabel->text(), SpectrumPageText::NoWellOrInterval);
    items->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(int(w.Controller().Curves.size()), 10 * wells);

    QTest::mouseClick(w.Page().ThreeD, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Controller().HasSeries(); }, 5000));
    int surfaces = 0;
    for (const TCurveRecord& curve : w.Controller().Curves)
        if (auto* surface = qobject_cast<TSurfaceSeries*>(curve.Series)) {
            ++surfaces;
            EXPECT_EQ(surface->Rows(), 10);
        }
    EXPECT_GT(surfaces, 0);
    EXPECT_FALSE(w.Page().Intervals->isEnabled());

    // The sliders turn and tilt the view; the axis title follows once a slider is let go.
    EXPECT_EQ(w.Plot().Rotation3D(), w.Page().Rotation->value());
    EXPECT_EQ(w.Plot().Zoom3D(), w.Page().Zoom3D->value());
    w.Page().Rotation->setValue(0);
    w.Page().Elevation->setValue(300);
    EXPECT_EQ(w.Plot().Rotation3D(), 0);
    EXPECT_EQ(w.Plot().Elevation3D(), 300);
    EXPECT_EQ(w.Page().RotationValue->text(), "0");
    EXPECT_EQ(w.Plot().BottomAxis()->TitleAngle(), 0);
    w.Page().Rotation->setValue(320);
    EXPECT_NE(w.Plot().BottomAxis()->TitleAngle(), 0);
    EXPECT_TRUE(w.Plot().View3D());
    w.Plot().replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();
    // The 3-D view draws its own axes: the flat ones are hidden under it.
    EXPECT_FALSE(w.Plot().BottomAxis()->Axis()->visible());
    for (TChartAxis* axis : w.Plot().CustomAxes())
        EXPECT_FALSE(axis->Axis()->visible());
    SaveWidgetShot(w.Page(), QStringLiteral("spectrum-page-3d"));
}
