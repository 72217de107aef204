// The signal page of the real main window, offscreen, on run 2 of the generated installation (a kinetic run of 30
// cycles): a tab click refills the page once; the first wavelength node checked in the workflow tree by a click on
// its check box and wells A01 and A03 checked in the content filter (mouse and Space) give two curves of 30 points
// on the real chart controller; the range commands, the popup's zoom around its point and the comment limit; the
// page's option controls saved with the run and read back after it was opened again; wells ticked in the content
// filter kept over a run switch and a Save All.
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/trees/ContentFilterTree.h"
#include "app/trees/FlatTreeModel.h"
#include "app/widgets/pages/ChartPageWidgets.h"
#include "app/widgets/ribbon/MainCommandBars.h"
#include "app/widgets/ribbon/RibbonBar.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "charts/pages/ChartPageControls.h"
#include "charts/pages/SignalCurveComposer.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"
#include "engine/Ranges.h"
#include "model/EvaluationData.h"
#include "settings/SettingsContracts.h"
#include "tests/app/widgets/StoredRunSettings.h"
#include "tests/support/gui/Wait.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

using namespace kivo;
using namespace kivo::test;

namespace {

struct SignalWindow : MainWindowOnRun {
    using MainWindowOnRun::MainWindowOnRun;

    TSignalCurvePage& Page() const { return *form->SignalPage(); }
    TCurveController& Chart() const { return *dynamic_cast<TCurveController*>(form->PageChart(TPageIndex::Signal)); }
    TContentFilterTreeDataSource& Filter() const { return *form->Controller().ContentFilter().GetDataSource(); }

    // A click on the page's tab.
    void ClickTab(TPageIndex page)
    {
        QTabBar* bar = form->WorkingPages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(page)).center());
        QApplication::processEvents();
    }
    // The first node of one measured wavelength below the run's node.
    TWorkflowNode* WavelengthNode() const
    {
        for (TSelectableTreeNode* child : Workflow().GetDataSource()->Descendants(NodeOf(nullptr))) {
            auto* node = static_cast<TWorkflowNode*>(child);
            if (node->DataList() && !node->DataList()->Temperature && node->Checkable)
                return node;
        }
        return nullptr;
    }
    // A click on the node's check box in the workflow tree.
    void ClickCheckBox(TWorkflowNode* node)
    {
        TWorkflowTreeView* view = form->WorkflowTree();
        view->expandAll();
        QApplication::processEvents();
        const QModelIndex index = static_cast<TFlatTreeModel*>(view->model())->IndexOf(node);
        ASSERT_TRUE(index.isValid());
        view->scrollTo(index);
        const QRect rect = view->visualRect(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->TextLeft(index) - 24, rect.center().y()));
        QApplication::processEvents();
    }
    // The well's node of the content filter: its check box clicked, or Space on it.
    void CheckWell(int row, int column, bool byKey)
    {
        QTreeView* view = form->ContentFilterTree();
        view->expandAll();
        QApplication::processEvents();
        const QModelIndex index
            = static_cast<TFlatTreeModel*>(view->model())->IndexOf(Filter().GetWellNode(row, column));
        ASSERT_TRUE(index.isValid());
        view->scrollTo(index);
        if (byKey) {
            view->setFocus();
            view->setCurrentIndex(index);
            QTest::keyClick(view, Qt::Key_Space);
        } else {
            // On the node's painted check box.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CheckBoxOf(index).center());
        }
        QApplication::processEvents();
    }
    // Where the content filter paints the node's check box, in viewport coordinates.
    QRect CheckBoxOf(const QModelIndex& index) const
    {
        const QRect cell = form->ContentFilterTree()->visualRect(index);
        const int size = TWorkflowNameDelegate::CheckBoxSize;
        return {cell.left() + TWorkflowNameDelegate::CheckBoxLeft, cell.top() + (cell.height() - size) / 2, size, size};
    }
    QModelIndex FilterIndex(int row, int column) const
    {
        return static_cast<TFlatTreeModel*>(form->ContentFilterTree()->model())
            ->IndexOf(Filter().GetWellNode(row, column));
    }
    // Well A01 and the first wavelength checked, then the page's tab clicked; true once the chart holds curves.
    bool ShowCurves()
    {
        form->Controller().ContentFilter().CheckWell(1, 1);
        TWorkflowNode* wavelength = WavelengthNode();
        if (!wavelength)
            return false;
        wavelength->Checked = true;
        ClickTab(TPageIndex::Signal);
        return QTest::qWaitFor([this] { return Chart().HasSeries() && Chart().GetChart()->isVisible(); }, 5000);
    }
    // Counts the refills of the page that ran.
    int* CountFills()
    {
        auto fills = std::make_shared<int>(0);
        TSignalCurveComposer& composer = form->Controller().SignalComposer();
        composer.Filled = [fills, previous = composer.Filled](const TSignalFillResult& result) {
            ++*fills;
            previous(result);
        };
        m_fills = fills;
        return fills.get();
    }
    double XMinimum() const
    {
        double minimum = 0;
        double maximum = 0;
        Chart().GetXAxisReference()->Axis->GetRange(minimum, maximum);
        return minimum;
    }
    double XMaximum() const
    {
        double minimum = 0;
        double maximum = 0;
        Chart().GetXAxisReference()->Axis->GetRange(minimum, maximum);
        return maximum;
    }

private:
    std::shared_ptr<int> m_fills;
};

} // namespace

TEST(SignalPageEndToEnd, TreesCheckedOnRun2GiveTwoCurvesOfThirtyPoints)
{
    SignalWindow w({2});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.form->WorkingPages()->isTabVisible(int(TPageIndex::Signal)));
    // The real page, no placeholder.
    EXPECT_EQ(w.form->WorkingPages()->widget(int(TPageIndex::Signal)), &w.Page());
    EXPECT_EQ(w.Page().Chart, w.Chart().GetChart());
    // Shown once, the page chose its first curves; unticked, they stay unticked.
    w.ClickTab(TPageIndex::Signal);
    w.ClickTab(TPageIndex::Plate);
    for (TSelectableTreeNode* node : w.Workflow().GetDataSource()->Descendants(w.NodeOf(nullptr)))
        node->Checked = false;
    for (const TCell& cell : w.Filter().GetCheckedWells())
        w.form->Controller().ContentFilter().UncheckWell(cell.Row, cell.Col);

    // The tab click refills the page once; nothing is checked yet.
    int* fills = w.CountFills();
    w.ClickTab(TPageIndex::Signal);
    ASSERT_EQ(w.form->ActivePage(), TPageIndex::Signal);
    EXPECT_EQ(*fills, 1);
    EXPECT_TRUE(w.Page().EmptyLabel->isVisible());
    EXPECT_FALSE(w.Page().AxisSettings->isEnabled());

    TWorkflowNode* wavelength = w.WavelengthNode();
    ASSERT_NE(wavelength, nullptr);
    w.ClickCheckBox(wavelength);
    ASSERT_TRUE(wavelength->Checked);
    w.CheckWell(1, 1, false);
    w.CheckWell(1, 3, true);
    ASSERT_EQ(w.Filter().GetCheckedWells(), (TCellArray {{1, 1}, {1, 3}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Chart().Curves.size() == 2; }, 5000)) << w.Chart().Curves.size();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(w.Chart().GetSeries(i)->Count(), 30);
    EXPECT_NE(w.Chart().GetSeries(0)->YValue(5), w.Chart().GetSeries(1)->YValue(5));
    EXPECT_FALSE(w.Page().EmptyLabel->isVisible());
    EXPECT_TRUE(w.Page().AxisSettings->isEnabled());
    EXPECT_TRUE(w.Page().ThreeD->isEnabled());
    SaveWidgetShot(*w.form, QStringLiteral("signal-page-run2"));

    // Switching away and back refills once more, not twice.
    const int before = *fills;
    w.ClickTab(TPageIndex::Plate);
    w.ClickTab(TPageIndex::Signal);
    EXPECT_EQ(*fills, before + 1);
    EXPECT_EQ(w.Chart().Curves.size(), 2u);

    // The crosshair: its read-outs follow it; a typed time moves it. Times in seconds, so the unit has a text.
    const TNumberFormatOptions kept = GetNumberFormatOptions();
    TNumberFormatOptions inSeconds = kept;
    inSeconds.KinTimesAllwaysInSec = 1;
    SetNumberFormatOptions(inSeconds);
    QTest::mouseClick(w.Page().Crosshair, Qt::LeftButton);
    ASSERT_TRUE(w.Page().Crosshair->isChecked());
    EXPECT_TRUE(w.Page().XValue->isEnabled());
    w.Chart().SelectCurve(0);
    QApplication::processEvents();
    EXPECT_FALSE(w.Page().YValue->text().isEmpty());
    const double time = w.Chart().GetSeries(0)->XValue(10);
    QTest::mouseClick(w.Page().XValue, Qt::LeftButton);
    EXPECT_TRUE(w.Page().XValue->text().isEmpty());
    // Typed in the run's time unit: one unit is that many seconds.
    QTest::keyClicks(w.Page().XValue, QString::number(time / *TypedCrosshairTime(QStringLiteral("1"))));
    QTest::keyClick(w.Page().XValue, Qt::Key_Return);
    EXPECT_NEAR(w.Chart().GetCrosshairX(), time, std::fabs(time) * 0.05 + 1e-9);
    // The moved crosshair writes the run's time unit beside the time.
    double factor = 1;
    TValueClass timeClass = vCycleTimeS;
    QString longUnit;
    QString shortUnit = QStringLiteral("s");
    ChooseTimeUnit(ProgramState().CurrentMeasType, ProgramState().CurrentAdvancedMode,
        ProgramState().CurrentKineticTime, factor, timeClass, longUnit, shortUnit);
    EXPECT_EQ(w.Page().XUnit->text(), shortUnit);
    EXPECT_FALSE(w.Page().XUnit->text().isEmpty());
    EXPECT_GE(w.Page().XUnit->width(), w.Page().XUnit->sizeHint().width());
    // New captions empty it until the next position.
    w.Page().CaptionsChanged();
    EXPECT_TRUE(w.Page().XUnit->text().isEmpty());
    w.Chart().MoveCrosshairToX(w.Chart().GetSeries(0)->XValue(5));
    EXPECT_EQ(w.Page().XUnit->text(), shortUnit);
    // No number: the kept text comes back.
    const QString shown = w.Page().XValue->text();
    QTest::mouseClick(w.Page().XValue, Qt::LeftButton);
    QTest::keyClicks(w.Page().XValue, QStringLiteral("abc"));
    QTest::keyClick(w.Page().XValue, Qt::Key_Return);
    EXPECT_EQ(w.Page().XValue->text(), shown);
    QTest::mouseClick(w.Page().Crosshair, Qt::LeftButton);
    EXPECT_TRUE(w.Page().YValue->text().isEmpty());
    EXPECT_FALSE(w.Page().XValue->isEnabled());
    SetNumberFormatOptions(kept);
}

// Shown again with nothing changed, the page keeps the curves it drew; what changed while another page showed (the
// wells, a value of the drawn data, a point's used state, the data node's tick) is drawn when it shows again.
TEST(SignalPageEndToEnd, ShownAgainTheCurvesFollowWhatChangedMeanwhile)
{
    SignalWindow w({2});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowCurves());
    const auto showAgain = [&w](const std::function<void()>& change) {
        w.ClickTab(TPageIndex::Plate);
        change();
        w.ClickTab(TPageIndex::Signal);
        return w.form->ActivePage() == TPageIndex::Signal && w.Chart().GetChart()->isVisible();
    };
    // The first fill selected its first curve by itself; the workflow tree keeps its selection.
    ASSERT_TRUE(showAgain([] {}));
    const size_t shown = w.Chart().Curves.size();
    QPointer<TChartSeries> kept = w.Chart().GetSeries(0);
    ASSERT_TRUE(showAgain([] {}));
    EXPECT_FALSE(kept.isNull());
    EXPECT_EQ(w.Chart().GetSeries(0), kept.data());

    ASSERT_TRUE(showAgain([&w] { w.form->Controller().ContentFilter().CheckWell(1, 3); }));
    ASSERT_GT(w.Chart().Curves.size(), shown);
    EXPECT_TRUE(kept.isNull());

    // A value of the first curve's data, then the used state of one of its points.
    const auto group = [&w] {
        const TCurveRecord& curve = w.Chart().Curves[0];
        return curve.Data ? curve.Data->GetDataGroup(curve.GroupIndex) : nullptr;
    };
    ASSERT_NE(group(), nullptr);
    const double before = w.Chart().GetSeries(0)->YValue(5);
    const double raw = group()->GetSingleData(5).RawValue();
    ASSERT_TRUE(showAgain([&] { group()->GetSingleData(5).SetRawValue(raw * 2 + 1); }));
    EXPECT_NE(w.Chart().GetSeries(0)->YValue(5), before);
    auto* line = qobject_cast<TLineSeries*>(w.Chart().GetSeries(0));
    ASSERT_NE(line, nullptr);
    const quint32 usedColor = line->PointColor(7);
    ASSERT_TRUE(showAgain([&] { group()->SetValueUsed(7, false); }));
    line = qobject_cast<TLineSeries*>(w.Chart().GetSeries(0));
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->PointColor(7), usedColor);

    // The data nodes unticked (the run opened with both wavelengths ticked): no curve is left.
    ASSERT_NE(w.WavelengthNode(), nullptr);
    w.ClickTab(TPageIndex::Plate);
    for (TSelectableTreeNode* node : w.Workflow().GetDataSource()->Descendants(w.NodeOf(nullptr)))
        if (static_cast<TWorkflowNode*>(node)->DataList())
            node->Checked = false;
    w.ClickTab(TPageIndex::Signal);
    EXPECT_TRUE(w.Chart().Curves.empty());
    EXPECT_TRUE(w.Page().EmptyLabel->isVisible());
}

TEST(SignalPageEndToEnd, RangesPopupAndCommentsOnRun2)
{
    SignalWindow w({2});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowCurves());

    // New Range: a range over all cycles, its ribbon the active one.
    TRangeList& ranges = w.Chain()->Ranges();
    const int count = ranges.Count();
    ASSERT_TRUE(w.Page().AddRange->isEnabled());
    QTest::mouseClick(w.Page().AddRange, Qt::LeftButton);
    ASSERT_EQ(ranges.Count(), count + 1);
    EXPECT_TRUE(w.Chart().HasActiveRibbon());
    EXPECT_EQ(w.Chart().GetSelectedRangeID(-1), ranges.GetItem(ranges.Count() - 1)->GetID());
    EXPECT_TRUE(w.Page().ShowRanges->isChecked());

    // The popup: the range items by the active ribbon; zoom by 125 % around its point.
    const QRect plot = w.Chart().GetChart()->PlotRect();
    const QPoint at(plot.left() + plot.width() / 4, plot.center().y());
    w.Page().PreparePopup(at);
    EXPECT_TRUE(w.Page().AddRangeAction->isEnabled());
    EXPECT_TRUE(w.Page().DeleteRangeAction->isEnabled());
    EXPECT_TRUE(w.Page().ZoomRangeAction->isEnabled());
    const double x = w.Chart().GetChart()->BottomAxis()->Axis()->pixelToCoord(at.x());
    const double width = w.XMaximum() - w.XMinimum();
    w.Page().ZoomInAction->trigger();
    w.Chart().SetPopupOpen(false);
    EXPECT_NEAR(w.XMaximum() - w.XMinimum(), width / 1.25, width * 0.01);
    // The point keeps its place in the range: not the middle of the old one.
    EXPECT_NEAR((x - w.XMinimum()) / (w.XMaximum() - w.XMinimum()), 0.25, 0.05);
    QTest::mouseClick(w.Page().ZoomNormal, Qt::LeftButton);
    EXPECT_NEAR(w.XMaximum() - w.XMinimum(), width, width * 0.01);

    // Delete Active Range takes the unused range away.
    w.Page().PreparePopup(at);
    w.Page().DeleteRangeAction->trigger();
    w.Chart().SetPopupOpen(false);
    EXPECT_EQ(ranges.Count(), count);

    // Mouse zooming: no range commands.
    QTest::mouseClick(w.Page().MouseZoom, Qt::LeftButton);
    EXPECT_FALSE(w.Page().AddRange->isEnabled() || w.Page().ChangeRange->isEnabled());
    w.Page().PreparePopup(at);
    EXPECT_FALSE(w.Page().AddRangeAction->isEnabled() || w.Page().DeleteRangeAction->isEnabled());
    w.Chart().SetPopupOpen(false);
    QTest::mouseClick(w.Page().ShowRanges, Qt::LeftButton);

    // The fifth comment disables Insert Comment.
    for (int i = 0; i < MaxChartComments; ++i) {
        w.Page().PreparePopup(at);
        EXPECT_TRUE(w.Page().CommentAction->isEnabled()) << i;
        w.Chart().SetPopupOpen(false);
        w.Chart().AddComment(QStringLiteral("note %1").arg(i), w.Chart().GetSeries(0)->XValue(i + 1),
            w.Chart().GetSeries(0)->YValue(i + 1));
    }
    w.Page().PreparePopup(at);
    EXPECT_FALSE(w.Page().CommentAction->isEnabled());
    w.Chart().SetPopupOpen(false);

    // A signed run keeps the range commands off.
    w.Page().SetSignedRun(true);
    w.Page().PreparePopup(at);
    EXPECT_FALSE(w.Page().AddRange->isEnabled() || w.Page().ChangeRange->isEnabled());
    EXPECT_FALSE(w.Page().AddRangeAction->isEnabled() || w.Page().DeleteRangeAction->isEnabled());
    w.Chart().SetPopupOpen(false);
}

TEST(SignalPageEndToEnd, ChartOptionControlsComeBackAfterSaveAndReopen)
{
    SignalWindow w({2});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowCurves());
    TSignalCurvePage& signal = w.Page();
    QTest::mouseClick(signal.MouseZoom, Qt::LeftButton);
    signal.ShowInjections->setChecked(true);
    signal.ThreeD->setChecked(true);
    ASSERT_TRUE(w.form->Controller().Closer().SaveChangedSettings(cmSave));
    const QStringList stored = StoredGroup(2, QStringLiteral("TSignalCurveController_2"));
    for (const char* value : {"ShowRanges=false", "ZoomActive=true", "3DView=true", "ShowInjections=true"})
        EXPECT_TRUE(stored.contains(QString::fromLatin1(value), Qt::CaseInsensitive))
            << value << " in " << stored.join(' ').toStdString();
    // Run 2 has no spectra: its spectrum chart keeps no options.
    EXPECT_TRUE(StoredGroup(2, QStringLiteral("TSpectrumCurveController_2")).isEmpty());

    // The controls back to their defaults, the run opened again: the stored options come back.
    QTest::mouseClick(signal.ShowRanges, Qt::LeftButton);
    signal.ShowInjections->setChecked(false);
    signal.ThreeD->setChecked(false);
    ASSERT_EQ(w.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    EXPECT_TRUE(signal.MouseZoom->isChecked());
    EXPECT_FALSE(w.Chart().RangesShown());
    EXPECT_TRUE(signal.ShowInjections->isChecked());
    EXPECT_TRUE(signal.ThreeD->isChecked());
}

TEST(SignalPageEndToEnd, ControlRowsFitANarrowWindow)
{
    SignalWindow w({2});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowCurves());
    for (const int width : {1024, 1600}) {
        w.form->resize(width, 720);
        QApplication::processEvents();
        QTest::qWait(50);
        // The controls flow onto more lines; the window keeps its width.
        KIVO_WAIT_EQ(w.form->width(), width);
        const QWidget& controls = *w.Page().Controls;
        // Every control inside the page, none over another.
        std::vector<QRect> placed;
        for (QWidget* child : controls.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisible())
                continue;
            const QRect rect = child->geometry();
            EXPECT_TRUE(controls.rect().contains(rect)) << child->objectName().toStdString() << " at " << width;
            EXPECT_GE(rect.width(), child->minimumSizeHint().width()) << child->objectName().toStdString();
            for (const QRect& other : placed)
                EXPECT_FALSE(rect.intersects(other)) << child->objectName().toStdString() << " at " << width;
            placed.push_back(rect);
        }
        EXPECT_LE(w.Page().width(), w.form->width());
        EXPECT_GT(w.Page().Chart->height(), 200) << width;
        SaveWidgetShot(*w.form, QStringLiteral("signal-page-%1").arg(width));
    }
}

// The content filter paints a check box on every node: a checked well's differs from an unchecked one's, and
// both differ from the empty background beside them.
TEST(SignalPageEndToEnd, ContentFilterPaintsItsCheckBoxes)
{
    SignalWindow w({2});
    ASSERT_TRUE(w.Ready());
    w.form->Controller().ContentFilter().CheckWell(1, 1);
    w.form->Controller().ContentFilter().UncheckWell(1, 2);
    QTreeView* view = w.form->ContentFilterTree();
    view->expandAll();
    QApplication::processEvents();
    const QModelIndex checked = w.FilterIndex(1, 1);
    const QModelIndex unchecked = w.FilterIndex(1, 2);
    ASSERT_TRUE(checked.isValid() && unchecked.isValid());
    EXPECT_EQ(checked.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(unchecked.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    // The group above them: some of its wells checked.
    EXPECT_EQ(checked.parent().data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
    view->scrollTo(unchecked);
    view->scrollTo(checked);
    QApplication::processEvents();
    const qreal ratio = view->viewport()->devicePixelRatioF();
    const QImage shot = view->viewport()->grab().toImage();
    const auto part = [&](const QRect& rect) {
        return shot.copy(QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toRect());
    };
    // Not one colour: something is drawn.
    const auto painted = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return true;
        return false;
    };
    const QImage on = part(w.CheckBoxOf(checked));
    const QImage off = part(w.CheckBoxOf(unchecked));
    EXPECT_TRUE(painted(on));
    EXPECT_TRUE(painted(off));
    EXPECT_NE(on, off);
    // The text starts right of the box and the image area.
    EXPECT_GE(TWorkflowNameDelegate::TextOffset(checked), TWorkflowNameDelegate::ImageLeft);
    SaveWidgetShot(*view, QStringLiteral("content-filter-checks"));

    // A click on the painted box toggles that well only.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, w.CheckBoxOf(unchecked).center());
    QApplication::processEvents();
    EXPECT_EQ(w.Filter().GetCheckedWells(), (TCellArray {{1, 1}, {1, 2}}));
}

// The ribbon's axis group over the signal page's chart: hidden and without effect in the classic style; in the
// modern style it shows the chart's axes, a typed Min and Max scale the chosen vertical axis, a minimum that is no
// number puts the shown one back, Auto Scale returns to automatic, and nothing applies while the window's update
// lock is set.
TEST(SignalPageEndToEnd, AxisRibbonGroupScalesTheActiveChart)
{
    SignalWindow w({2});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowCurves());
    TMainCommandBars& bars = w.form->CommandBars();
    QWidget* group = bars.Ribbon()->AxisControls();
    ASSERT_NE(group, nullptr);
    auto* select = group->findChild<QComboBox*>(QStringLiteral("CBYAxisSelect"));
    auto* xCaption = group->findChild<QLabel*>(QStringLiteral("LXAxis"));
    auto* autoScale = group->findChild<QToolButton*>(QStringLiteral("BYAxisAutoScale"));
    auto* startZero = group->findChild<QToolButton*>(QStringLiteral("BYAxisStartZero"));
    auto* minimum = group->findChild<QLineEdit*>(QStringLiteral("BYAxisMin"));
    auto* maximum = group->findChild<QLineEdit*>(QStringLiteral("BYAxisMax"));
    ASSERT_TRUE(select && xCaption && autoScale && startZero && minimum && maximum);
    const auto yState = [&] {
        int32_t index = 0;
        TAxisScaleState state;
        w.Chart().GetAxisList(index, state);
        return state;
    };
    ASSERT_TRUE(yState().AutoScale);

    // Classic style: hidden, and a click changes no axis.
    bars.ApplyMenuStyle(false);
    QApplication::processEvents();
    EXPECT_TRUE(group->isHidden());
    autoScale->click();
    EXPECT_TRUE(yState().AutoScale);

    // Modern style: the chart's axes in the controls.
    bars.ApplyMenuStyle(true);
    QApplication::processEvents();
    EXPECT_FALSE(group->isHidden());
    ASSERT_GE(select->count(), 1);
    int32_t index = 0;
    TAxisScaleState state;
    EXPECT_EQ(QStringList(w.Chart().GetAxisList(index, state)).first(), select->itemText(0));
    EXPECT_EQ(xCaption->text(), XAxisRibbonCaption(w.Chart().GetXAxisInfo().Title));
    EXPECT_TRUE(autoScale->isChecked());
    EXPECT_FALSE(minimum->isEnabled() || maximum->isEnabled());

    // Auto Scale released: Min and Max take entries; Start with 0 goes with it.
    QTest::mouseClick(autoScale, Qt::LeftButton);
    EXPECT_FALSE(yState().AutoScale);
    EXPECT_FALSE(autoScale->isChecked());
    EXPECT_FALSE(startZero->isChecked() || startZero->isEnabled());
    ASSERT_TRUE(minimum->isEnabled() && maximum->isEnabled());

    // Typed Min and Max scale the axis.
    const double low = std::floor(yState().Min) - 1;
    const double high = std::ceil(yState().Max) + 1;
    ASSERT_TRUE(w.Activate(w.form.get()));
    for (const auto& [edit, value] : {std::pair {minimum, low}, std::pair {maximum, high}}) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(value, 'f', 0));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    EXPECT_DOUBLE_EQ(yState().Min, low);
    EXPECT_DOUBLE_EQ(yState().Max, high);

    // A minimum that is no number: the edit shows the axis's again and the scale stays.
    const QString shown = minimum->text();
    minimum->setText(QStringLiteral("abc"));
    minimum->setModified(true);
    emit minimum->editingFinished();
    EXPECT_EQ(minimum->text(), shown);
    EXPECT_DOUBLE_EQ(yState().Min, low);

    // The update lock: nothing applies.
    bool& locked = w.form->Controller().Activation().TreeEventsLockedFlag();
    locked = true;
    autoScale->click();
    locked = false;
    EXPECT_FALSE(yState().AutoScale);

    // Back to automatic.
    autoScale->setChecked(false);
    QTest::mouseClick(autoScale, Qt::LeftButton);
    EXPECT_TRUE(yState().AutoScale);
    EXPECT_FALSE(minimum->isEnabled());
    SaveWidgetShot(*w.form, QStringLiteral("axis-ribbon-group"));
}

// Run 9 with both channels of its raw data: the page draws the same curves on its first show and on every return.
// The refill selects its first curve (channel A) by itself; that choice must not become the workflow tree's
// selection, from which the next refill collects its checked nodes.
TEST(SignalPageEndToEnd, ReturnsToThePageDrawBothChannelsOfRun9AsTheFirstShowDid)
{
    SignalWindow w({9});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.Click(w.Raw()));
    // The run's root ticked in the content filter: every well.
    TRunFilterNode* root = w.form->Controller().ContentFilter().CurrentRoot();
    ASSERT_NE(root, nullptr);
    QTreeView* filter = w.form->ContentFilterTree();
    const QModelIndex index = static_cast<TFlatTreeModel*>(filter->model())->IndexOf(root);
    ASSERT_TRUE(index.isValid());
    QTest::mouseClick(filter->viewport(), Qt::LeftButton, {}, w.CheckBoxOf(index).center());
    QApplication::processEvents();
    ASSERT_EQ(w.Filter().GetCheckedWells().size(), 1536u);

    const auto shown = [&w] {
        double minimum = 0;
        double maximum = 0;
        if (!w.Chart().Axes.empty())
            w.Chart().Axes.front()->Axis->GetRange(minimum, maximum);
        return std::make_tuple(w.Chart().Curves.size(), minimum, maximum);
    };
    w.ClickTab(TPageIndex::Signal);
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.Chart().GetChart()->isVisible(); }, 10000));
    const auto first = shown();
    // Both channels: a curve per well and channel; channel B peaks above 13,000, channel A near 7,500.
    ASSERT_EQ(std::get<0>(first), 3072u);
    EXPECT_GT(std::get<2>(first), 13000);
    for (int again = 1; again <= 2; ++again) {
        SCOPED_TRACE(again);
        w.ClickTab(TPageIndex::Plate);
        w.ClickTab(TPageIndex::Signal);
        ASSERT_TRUE(QTest::qWaitFor([&w] { return w.Chart().GetChart()->isVisible(); }, 10000));
        EXPECT_EQ(shown(), first);
    }
}

// A calculation made while the signal page shows its curves: the page shows curves again once Apply is done, without
// a page switch (it showed an empty chart until another page was shown and the signal page again).
TEST(SignalPageEndToEnd, ACalculationMadeOnTheShownPageLeavesItsCurvesShown)
{
    SignalWindow w({2});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowCurves());
    ASSERT_NE(w.MakeCalculation(w.Raw(), CalcCommand::Smoothing, tpSmoothCurve), nullptr) << w.LastBox();
    ASSERT_EQ(w.form->ActivePage(), TPageIndex::Signal);
    KIVO_WAIT_TRUE(w.Chart().HasSeries());
    EXPECT_FALSE(w.Page().EmptyLabel->isVisible());
}

// Run 2's raw wavelength checked, then a curve scaling whose curves take the display rows: on the enzyme-kinetic page
// the raw nodes hold no row and offer no check box. The signal page shown from there with the raw data selected draws
// the checked raw curve (it collected its nodes in the enzyme page's tree mode and showed an empty chart).
TEST(SignalPageEndToEnd, ShownFromAnotherChartPageDrawsCheckedNodesWithoutDisplayRows)
{
    SignalWindow w({2});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.ShowCurves());
    TWorkflowNode* wavelength = w.WavelengthNode();
    ASSERT_NE(wavelength, nullptr);
    ASSERT_NE(w.MakeCalculation(w.Raw(), CalcCommand::CurveScaling, tpScalingCurve), nullptr) << w.LastBox();
    ASSERT_NE(w.MakeCalculation(w.Raw(), CalcCommand::EnzymKinCalc, tpEnzymKinetic), nullptr) << w.LastBox();
    w.ClickTab(TPageIndex::Enzyme);
    ASSERT_EQ(w.form->ActivePage(), TPageIndex::Enzyme);
    ASSERT_TRUE(w.Click(w.Raw()));
    ASSERT_TRUE(wavelength->Checked);
    ASSERT_LT(wavelength->RowIndex, 0);
    ASSERT_FALSE(wavelength->Checkable);

    w.ClickTab(TPageIndex::Signal);
    ASSERT_EQ(w.form->ActivePage(), TPageIndex::Signal);
    KIVO_WAIT_TRUE(w.Chart().HasSeries());
    EXPECT_FALSE(w.Page().EmptyLabel->isVisible());
}

// Wells ticked by hand in run 2's content filter, other than the first content's that the page chose: they are the
// ones drawn again after run 9 was made current and run 2 again, and after Close All > Save All and reopening run 2
// (the wells merely selected in the filter were kept, and the page drew its own first choice instead).
TEST(SignalPageEndToEnd, WellsTickedInTheContentFilterComeBackAfterARunSwitchAndAReopen)
{
    SignalWindow w({2});
    ASSERT_TRUE(w.Ready());
    w.ClickTab(TPageIndex::Signal);
    KIVO_WAIT_TRUE(w.Chart().HasSeries());
    const TCellArray chosen = w.Filter().GetCheckedWells();
    ASSERT_FALSE(chosen.empty());
    const TCellArray ticked {{1, 5}, {1, 7}};
    for (const TCell& cell : ticked)
        ASSERT_EQ(std::find(chosen.begin(), chosen.end(), cell), chosen.end());
    // By hand: the page's own choice unticked, A05 and A07 ticked, each on its check box.
    for (const TCell& cell : chosen)
        w.CheckWell(cell.Row, cell.Col, false);
    for (const TCell& cell : ticked)
        w.CheckWell(cell.Row, cell.Col, false);
    ASSERT_EQ(w.Filter().GetCheckedWells(), ticked);
    // The titles of the drawn curves, sorted, without the marks of the selected one.
    const auto drawn = [&w] {
        QStringList titles;
        for (size_t i = 0; i < w.Chart().Curves.size(); ++i)
            titles << w.Chart().GetSeries(int(i))->Title().remove(QLatin1Char('<')).remove(QLatin1Char('>')).trimmed();
        titles.sort();
        return titles;
    };
    // Only curves of the ticked wells, of both.
    const auto ofTickedWells = [&drawn] {
        const QStringList titles = drawn();
        const auto of = [&titles](const char* well) { return titles.filter(QLatin1String(well)).size(); };
        return !titles.isEmpty() && of(" A05 ") + of(" A07 ") == titles.size() && of(" A05 ") == of(" A07 ");
    };
    KIVO_WAIT_ASSERT_TRUE(ofTickedWells()) << drawn().join('|').toStdString();
    const QStringList shown = drawn();

    const auto makeCurrent = [&w](int32_t run) {
        int32_t chainId = -1;
        return GetEngineProcessManager()->FindChainOfTestRun(run, chainId)
            && w.ClickNode(w.Workflow().GetDataSource()->GetTestRunNode(chainId))
            && QTest::qWaitFor([&w, run] { return w.Chain()->GetRawDataTestRunID() == run; }, 10000);
    };
    const auto showSignalPage = [&w] {
        w.ClickTab(TPageIndex::Plate);
        w.ClickTab(TPageIndex::Signal);
        return QTest::qWaitFor([&w] { return w.Chart().HasSeries(); }, 10000);
    };
    ASSERT_EQ(w.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {9}, false).Loaded, 1);
    QApplication::processEvents();
    ASSERT_TRUE(makeCurrent(9));
    ASSERT_TRUE(makeCurrent(2));
    ASSERT_TRUE(showSignalPage());
    EXPECT_EQ(w.Filter().GetCheckedWells(), ticked);
    EXPECT_EQ(drawn(), shown) << drawn().join('|').toStdString();

    // Close All answered Save All, run 2 opened again.
    w.program.Boxes.EnqueueButton(1);
    ASSERT_TRUE(w.Trigger(CalcCommand::CloseAll));
    ASSERT_EQ(GetEngineProcessManager()->GetChainCount(), 0) << w.LastBox();
    ASSERT_EQ(w.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    ASSERT_TRUE(showSignalPage());
    EXPECT_EQ(w.Filter().GetCheckedWells(), ticked);
    EXPECT_EQ(drawn(), shown) << drawn().join('|').toStdString();
}
