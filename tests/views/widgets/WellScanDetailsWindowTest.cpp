/*
 * Tests the well scanning details window from opening to confirmation, with mouse events sent
 * straight to its picture widget. The fixture puts a scripted cell behind a data source, opens the
 * window through the well view controller and records what comes back: switched points in events,
 * new diameters in borderChanges. The tests then compare the point flags in the window's matrix,
 * the drawn bitmap and the recorded reports. Saving, Excel and printing run against scripted
 * boxes, file dialogs and a fake printer. The cell has to exist before the window opens, since the
 * source reads it when asked.
 */
#include "views/widgets/WellScanDetailsWindow.h"

#include "core/Manager.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/widgets/GuiRegistry.h"
#include "tests/support/FakePageSink.h"
#include "tests/support/gui/RecordingOutput.h"
#include "tests/support/gui/ScriptedPlateDataSource.h"
#include "tests/support/gui/WidgetShots.h"
#include "tests/views/wells/ScanCells.h"
#include "tools/harness/FakePrinterDevice.h"
#include "views/widgets/WellBorderResizerDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace kivo;
using namespace kivo::test;

namespace {

using TEvent = std::tuple<int32_t, int32_t, bool, int32_t, int32_t>; // well row, col, used, point row, col

// Delivers the event synchronously, so its effects can be checked on the next line. As Qt defines
// it, the changed button is absent from a move, and the held buttons are already empty on a
// release. A move here reports the left button as held even when a test only hovers.
void mouse(QWidget* widget, QEvent::Type type, const QPoint& at)
{
    const Qt::MouseButtons buttons
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The colour lies within a pixel of the point on its row.
bool colorNear(const QImage& image, int x, int y, const QColor& color)
{
    for (int dx = -1; dx <= 1; ++dx)
        if (image.pixelColor(x + dx, y) == color)
            return true;
    return false;
}

// The well B03 of a plate whose one line holds the scripted cell; the window opens through the well view
// controller as the plate view opens it.
class WellScanDetailsFormTest : public ::testing::Test {
protected:
    // The window factory and the diameter dialog are installed in global slots, so TearDown must
    // undo both. The dialog is owned by the fixture and the slot holds just its address, which
    // would dangle after the test if it were not cleared.
    void SetUp() override
    {
        previous = Gui().WellScanDetails.PutInFront(&factory);
        border = std::make_unique<TWellBorderResizerDialog>(nullptr, 2200);
        border->Rule().OnChange = [this](double d) { borderChanges.push_back(d); };
        WellScanDialogs().Border = border.get();
        // The answer is the same for whichever well is asked. The lambda reads the member cell at
        // call time, so a test can replace the cell and reopen without attaching again.
        source.Answer = [this](int32_t, int32_t) -> std::optional<ScriptedPlateDataSource::TWellAnswer> {
            ScriptedPlateDataSource::TWellAnswer answer;
            answer.Lines = {{{cell}}};
            answer.RowContent = {CONTID_SAMPLE};
            return answer;
        };
        controller.Attach(&source, nullptr);
        controller.DetailsCaption = QStringLiteral("Raw Data");
        controller.OnScanPointChanged = [this](int32_t wr, int32_t wc, bool used, int32_t pr, int32_t pc) {
            events.emplace_back(wr, wc, used, pr, pc);
        };
    }
    void TearDown() override
    {
        // The controller is detached while the source is still alive; afterwards it holds no
        // pointer to a fixture member that is about to be destroyed.
        controller.Attach(nullptr, nullptr);
        WellScanDialogs().Border = nullptr;
        Gui().WellScanDetails.PutInFront(previous);
    }

    // Replaces the scripted cell and opens the window on it. A negative border leaves the cell's
    // own used diameter in place; the parameter hides the member of the same name. The result is
    // null if no such window came up, so callers check it first.
    TWellScanDetailsWindow* open(const TScanCellShape& shape, double border = -1)
    {
        cell = MakeScanCell(shape);
        if (border >= 0)
            cell->SetWellBorder(border);
        // The column comes before the row here: 3, 2 is well B03, which the events report the
        // other way round as row 2, column 3.
        controller.ShowWellScanDetails(3, 2, false, nullptr, 0);
        auto* form = dynamic_cast<TWellScanDetailsWindow*>(controller.DetailsWindow());
        if (form) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        }
        return form;
    }
    static QPoint pointPixel(const TWellScanDetailsWindow& form, int32_t row, int32_t col)
    {
        return form.Geometry().PointCell(row, col).center();
    }
    static void click(TWellScanDetailsWindow& form, const QPoint& at)
    {
        mouse(form.Picture(), QEvent::MouseButtonPress, at);
        mouse(form.Picture(), QEvent::MouseButtonRelease, at);
    }
    static bool used(TWellScanDetailsWindow& form, int32_t row, int32_t col)
    {
        // Reads the flag from the matrix the window is working on, so switches that are not yet
        // confirmed are visible too.
        return form.GetWellMatrix()->GetScanPoint(row, col).UsedFlag;
    }

    TWellScanDetailsFactory factory;
    IWellScanDetailsFactory* previous = nullptr;
    std::unique_ptr<TWellBorderResizerDialog> border;
    std::vector<double> borderChanges;
    ScriptedPlateDataSource source;
    std::shared_ptr<TWellScanningValue> cell;
    TWellViewController controller {QStringLiteral("Plate")};
    std::vector<TEvent> events;
};

TEST_F(WellScanDetailsFormTest, MatrixScanShowsItsLinesAndDiameterGroupOrbitalNeither)
{
    TPlateColorSettings colors = controller.ColorSettings();
    colors.RainbowG = true;
    // Automatic scaling is off and the range is fixed at 1 to 49, as many values as the 7 by 7
    // grid has points.
    colors.AutoScaleG = false;
    colors.StartValG = 1;
    colors.EndValG = 49;
    controller.SetColorSettings(colors);
    TWellScanDetailsWindow* form = open({gtMatrix, 7, 1, 7, 6}, 4);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Well Scanning Data of Well B03 (Raw Data)"));
    EXPECT_TRUE(form->findChild<QGroupBox*>(QStringLiteral("DiameterGroup"))->isVisible());
    // Scan line silver, used line black, where the geometry puts them.
    const TWellScanGeometry& g = form->Geometry();
    // Half the width serves as both the x and the y of the centre, so the picture is taken to be
    // square. RadiusPixels takes a diameter in millimetres and returns its radius in pixels, which
    // is why 6 and 4 are passed unhalved.
    const int32_t c = g.Width() / 2;
    const QImage& image = form->Bitmap();
    EXPECT_TRUE(colorNear(image, c + int(std::lround(g.RadiusPixels(6))), c, QColor(0xC0, 0xC0, 0xC0)));
    EXPECT_TRUE(colorNear(image, c + int(std::lround(g.RadiusPixels(4))), c, QColor(Qt::black)));
    SaveWidgetShot(*form, QStringLiteral("WellScanMatrixColors"));
    form->findChild<QRadioButton*>(QStringLiteral("RBValues"))->click();
    SaveWidgetShot(*form, QStringLiteral("WellScanMatrixValues"));
    form->findChild<QRadioButton*>(QStringLiteral("RBChart"))->click();
    // With points 1 mm apart and a radius of 2 mm, the count is 1 centre, 4 at 1 mm, 4 at 1.41 mm
    // and 4 at exactly 2 mm. Points on the line itself therefore count as used.
    EXPECT_EQ(form->Surface().PointCount(), 13); // the used points inside 4 mm
    SaveWidgetShot(*form, QStringLiteral("WellScanMatrixChart"));
    form->findChild<QRadioButton*>(QStringLiteral("RBColors"))->click();
    form->WellScanOKClick();

    form = open({gtOrbital, 5, 1, 7, 7});
    EXPECT_FALSE(form->findChild<QGroupBox*>(QStringLiteral("DiameterGroup"))->isVisible());
    const int32_t w = form->Geometry().Width() / 2 + int(std::lround(form->Geometry().RadiusPixels(7)));
    // The press lands on the 7 mm circle, where a matrix scan would let the line be grabbed. For
    // an orbital scan no drag starts, so moving 40 pixels inwards leaves the diameter at 7 and
    // reports nothing.
    mouse(form->Picture(), QEvent::MouseButtonPress, {w, form->Geometry().Width() / 2});
    EXPECT_FALSE(form->Dragging());
    mouse(form->Picture(), QEvent::MouseMove, {w - 40, form->Geometry().Width() / 2});
    mouse(form->Picture(), QEvent::MouseButtonRelease, {w - 40, form->Geometry().Width() / 2});
    EXPECT_EQ(form->GetWellMatrix()->Border, 7);
    EXPECT_TRUE(borderChanges.empty());
    form->WellScanOKClick();
}

TEST_F(WellScanDetailsFormTest, DragStopsAtTheScanDiameterAndKeepsHandSwitchedPointsOff)
{
    TWellScanDetailsWindow* form = open({gtMatrix, 7, 1, 7, 6}, 4);
    ASSERT_NE(form, nullptr);
    const TWellScanGeometry& g = form->Geometry();
    const int32_t c = g.Width() / 2;
    // Point (3, 4) lies 1 mm from the centre: switched off by hand.
    click(*form, pointPixel(*form, 3, 4));
    ASSERT_FALSE(used(*form, 3, 4));
    events.clear();

    const QPoint onUsed(c + int(std::lround(g.RadiusPixels(4))), c);
    // The drag has to begin on the used line, so the press is placed at the radius of the 4 mm
    // diameter.
    mouse(form->Picture(), QEvent::MouseButtonPress, onUsed);
    ASSERT_TRUE(form->Dragging());
    mouse(form->Picture(), QEvent::MouseMove, {g.Width() - 2, c});
    // The mouse is almost at the picture's edge, but the used diameter stops at the scan diameter
    // of 6.
    EXPECT_DOUBLE_EQ(form->GetWellMatrix()->Border, 6);
    // Inwards to 2 mm: the points beyond go off, the hand-switched one stays off.
    const QPoint inner(c + int(std::lround(g.RadiusPixels(2))), c);
    mouse(form->Picture(), QEvent::MouseMove, inner);
    mouse(form->Picture(), QEvent::MouseButtonRelease, inner);
    EXPECT_FALSE(form->Dragging());
    // The diameter is derived from a whole pixel position, so it meets 2 only within a tolerance.
    EXPECT_NEAR(form->GetWellMatrix()->Border, 2, 0.1);
    EXPECT_FALSE(used(*form, 3, 4));
    EXPECT_FALSE(used(*form, 3, 6)); // 3 mm out
    EXPECT_TRUE(used(*form, 3, 3));
    // Two moves passed through 6 and 2, yet one change is reported, carrying the diameter at which
    // the drag ended.
    ASSERT_EQ(borderChanges.size(), 1U);
    EXPECT_NEAR(borderChanges[0], 2, 0.1);
    form->WellScanOKClick();
}

TEST_F(WellScanDetailsFormTest, ClicksSwitchOnlyValidPointsInsideTheUsedDiameter)
{
    TWellScanDetailsWindow* form = open({gtMatrix, 7, 1, 7, 6}, 4);
    ASSERT_NE(form, nullptr);
    // (3, 6) lies 3 mm out, beyond the used 2 mm radius: off, and a click does not switch it on.
    ASSERT_FALSE(used(*form, 3, 6));
    click(*form, pointPixel(*form, 3, 6));
    EXPECT_FALSE(used(*form, 3, 6));
    // The background between the picture's edge and the first cell.
    click(*form, {0, 0});
    // Neither the point beyond the used diameter nor the background may leave a trace: no event,
    // and nothing waiting for confirmation.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(form->HasUnconfirmedChanges());

    click(*form, pointPixel(*form, 3, 3));
    ASSERT_EQ(events.size(), 1U);
    // The third value is the state after the click, so the first click reports false and the
    // second one true.
    EXPECT_EQ(events[0], TEvent(2, 3, false, 3, 3));
    click(*form, pointPixel(*form, 3, 3));
    EXPECT_EQ(events.back(), TEvent(2, 3, true, 3, 3));
    form->WellScanOKClick();

    // Equal diameters: the outer point switches.
    events.clear();
    form = open({gtMatrix, 7, 1, 7, 6});
    // (0, 2) lies 3.2 mm out, beyond the 3 mm used radius that equals the scan radius.
    const bool before = used(*form, 0, 2);
    // When the used diameter equals the scan diameter it no longer limits clicks, so a point
    // outside it can be switched. Its state is read beforehand, and the event is expected to carry
    // the opposite.
    click(*form, pointPixel(*form, 0, 2));
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0], TEvent(2, 3, !before, 0, 2));
    form->WellScanOKClick();
}

TEST_F(WellScanDetailsFormTest, ResetReportsExactlyTheChangedPointsAndKeepsThresholdsApplied)
{
    // The cell is prepared by hand instead of through open, because its thresholds must be stored
    // and applied before the window sees it.
    cell = MakeScanCell({gtUserDefined, 4, 1, 4, 4}); // values 1 .. 16
    TWellScanThresholds thresholds;
    thresholds.UseAbove = true;
    thresholds.Above = 14.5;
    cell->Thresholds = thresholds;
    cell->ApplyThresholds(thresholds);
    controller.ShowWellScanDetails(3, 2, false, nullptr, 0);
    auto* form = dynamic_cast<TWellScanDetailsWindow*>(controller.DetailsWindow());
    ASSERT_NE(form, nullptr);
    // The corners lie outside the well and are off; a click switches one on by hand, two inner points off.
    click(*form, pointPixel(*form, 0, 0));
    click(*form, pointPixel(*form, 1, 1));
    click(*form, pointPixel(*form, 1, 2));
    ASSERT_TRUE(used(*form, 0, 0));
    events.clear();

    // Reset undoes the three hand switches, each reported with its restored state: the corner off,
    // the two inner points on. Points that already had their reset state are not reported.
    form->WellScanResetClick();
    const std::set<TEvent> got(events.begin(), events.end());
    EXPECT_EQ(got, (std::set<TEvent> {{2, 3, false, 0, 0}, {2, 3, true, 1, 1}, {2, 3, true, 1, 2}}));
    // The set ignores order but would also swallow duplicates, so the number of events is checked
    // separately.
    EXPECT_EQ(events.size(), 3U);
    // Off again: the four corners and the values above 14.5 (15 at (3, 1), 16 in a corner).
    int32_t off = 0;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            off += !used(*form, r, c);
    // Four corners plus two values above 14.5 would make six, but 16 already sits in a corner,
    // which leaves 5.
    EXPECT_EQ(off, 5);
    // The reset itself counts as a change to confirm, even though the flags are back to the state
    // in which the window opened.
    EXPECT_TRUE(form->HasUnconfirmedChanges());
    form->WellScanOKClick();
}

TEST_F(WellScanDetailsFormTest, NoUsedPointShowsDashesAndTheFrameConfirmsTheMethodOnce)
{
    TWellScanDetailsWindow* form = open({gtUserDefined, 2, 1, 2, 2});
    ASSERT_NE(form, nullptr);
    // One click per point suffices because all four start as used: each lies 0.71 mm from the
    // centre, inside the 1 mm radius.
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 2; ++c)
            click(*form, pointPixel(*form, r, c));
    for (const char* name : {"LResultValue", "LStdDevValue", "LCVValue"})
        EXPECT_EQ(form->findChild<QLabel*>(QString::fromLatin1(name))->text(), QStringLiteral("-")) << name;

    auto* method = form->findChild<QComboBox*>(QStringLiteral("CBCalcMethod"));
    ChooseEntryByKeys(method, 6);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("LResult"))->text(), QStringLiteral("Result: (Max)"));
    // Clearing the record leaves just the calls made by closing. Closing by the frame acts as a
    // confirmation, and the chosen method index 6 is sent exactly once.
    source.Calls.clear();
    form->close();
    EXPECT_EQ(source.Calls, QStringList {QStringLiteral("SetValue 6")});
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WellScanDetailsFormTest, SaveGoesWhereTheBoxSaysAndExcelAndPrintTakeTheCaption)
{
    TWellScanDetailsWindow* form = open({gtMatrix, 7, 1, 7, 6}, 4);
    ASSERT_NE(form, nullptr);
    ScopedScriptedMessageBoxes boxes;
    ScopedScriptedFileDialogs files;
    // The clipboard is shared between tests. Putting text in it drops any image left by an earlier
    // one, so the null image below proves that Cancel copied nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    boxes.EnqueueButton(4); // Cancel
    form->SaveClick();
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Select Destination!"));
    EXPECT_TRUE(files.Requests().empty());
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());

    boxes.EnqueueButton(3); // File and Clipboard
    // The two destinations are independent: cancelling the file dialog does not keep the picture
    // from the clipboard.
    files.EnqueueCancel();
    form->SaveClick();
    ASSERT_EQ(files.Requests().size(), 1U);
    EXPECT_EQ(files.Requests()[0].Title, QStringLiteral("Save Wellscan Image as  Bitmap ..."));
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.width(), form->Bitmap().width());
    EXPECT_GT(copied.height(), form->Bitmap().height()); // the caption strip

    RecordingOutputFactory output;
    form->ExcelClick();
    EXPECT_TRUE(output.Calls.contains(QStringLiteral("AddSheet Well Scanning Data of Well B03")))
        << output.Calls.join(QLatin1Char('|')).toStdString();

    // Print: landscape, the set-up asked first; cancelled it prints nothing, confirmed one page.
    FakePrinterDevice printer(100);
    // The printer is declared before the slot guard, so the guard is destroyed first and the slot
    // never points to a dead printer.
    TScopedGuiSlot<IPrinterDevice> installed {Gui().PrinterDevice, &printer};
    form->PrintClick();
    EXPECT_EQ(printer.SetupCalls, 1);
    EXPECT_TRUE(printer.Landscape());
    EXPECT_TRUE(printer.Printed.empty());
    printer.SetupAnswer = true;
    form->PrintClick();
    ASSERT_EQ(printer.Printed.size(), 1U);
    EXPECT_EQ(printer.Title, QStringLiteral("Plate print job"));
    EXPECT_GT(printer.Printed[0].width(), printer.Printed[0].height());
    form->WellScanOKClick();
}

TEST_F(WellScanDetailsFormTest, ClicksHintsAndDeactivationRedrawSinglePointsAsAWholeRenderWould)
{
    TWellScanDetailsWindow* form = open({gtMatrix, 7, 1, 7, 6}, 4);
    ASSERT_NE(form, nullptr);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // The bitmap as it stands equals a render of the whole picture.
    const auto asWhole = [form] {
        // A deep copy keeps the partly redrawn picture from changing under the comparison when
        // RepaintPicture draws everything anew.
        const QImage partial = form->Bitmap().copy();
        form->RepaintPicture();
        return partial == form->Bitmap();
    };
    const QImage before = form->Bitmap().copy();
    click(*form, pointPixel(*form, 3, 3));
    ASSERT_FALSE(used(*form, 3, 3));
    // Agreement with a whole render would also hold if neither drawing showed the switched point,
    // so a visible difference is required as well.
    EXPECT_NE(form->Bitmap(), before);
    EXPECT_TRUE(asWhole()) << "after a click";

    // The mouse over another point frames it; leaving the window draws it plain again.
    const QRect framed = form->Geometry().PointCell(2, 3);
    mouse(form->Picture(), QEvent::MouseMove, framed.center());
    // The top left pixel of the cell belongs to the frame, so it tells a highlighted point from a
    // plain one.
    EXPECT_EQ(form->Bitmap().pixelColor(framed.topLeft()), QColor(Qt::black));
    EXPECT_TRUE(asWhole()) << "with a highlighted point";
    form->FormDeactivate();
    EXPECT_NE(form->Bitmap().pixelColor(framed.topLeft()), QColor(Qt::black));
    EXPECT_TRUE(asWhole()) << "after the window lost the focus";
    form->WellScanOKClick();
}

TEST_F(WellScanDetailsFormTest, ChartPaletteHasFiftyStepsAndTheSavedChartCarriesTheCaptionAsFoot)
{
    TWellScanDetailsWindow* form = open({gtMatrix, 7, 1, 7, 6}, 4);
    ASSERT_NE(form, nullptr);
    const double lo = form->GetWellMatrix()->ScanMin;
    const double hi = form->GetWellMatrix()->ScanMax;
    ASSERT_LT(lo, hi);
    // The plate colour keeps red in the lowest byte and blue in the third: 0xFF8000 becomes red 0,
    // green 128, blue 255.
    const auto plateColor = [this](double value) {
        const quint32 c = controller.GetValueColor(value);
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    };
    ASSERT_TRUE(form->Surface().Palette);
    // The range is cut into equal steps; from 1 to 49, for example, fifty steps would be 0.96 wide
    // each. The loop samples the first, an inner and the last step, and 0.9 of a step stays clear
    // of rounding at the next boundary.
    const double step = (hi - lo) / WellScanPaletteSteps;
    for (const int32_t i : {0, 17, 49}) {
        const double start = WellScanPaletteValue(i, lo, hi);
        // Every value of a step shows the colour of the step's lower end.
        EXPECT_EQ(form->Surface().Palette(start + step * 0.9), plateColor(start)) << i;
    }
    // The maximum would compute to step 50, one past the end, so it must take the colour of step
    // 49.
    EXPECT_EQ(form->Surface().Palette(hi), plateColor(WellScanPaletteValue(49, lo, hi)));

    form->findChild<QRadioButton*>(QStringLiteral("RBChart"))->click();
    auto* chart = form->findChild<QWidget*>(QStringLiteral("TC3DView"));
    ASSERT_TRUE(chart->isVisible());
    ScopedScriptedMessageBoxes boxes;
    boxes.EnqueueButton(2); // Clipboard
    form->SaveClick();
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), chart->size()) << "the caption is the chart's foot, no strip";
    const auto inkAtFoot = [](const QImage& image) {
        // Counts dark pixels in the lowest nine rows, where the caption is drawn as the foot.
        int ink = 0;
        for (int y = image.height() - 9; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += image.pixelColor(x, y).lightness() < 128;
        return ink;
    };
    EXPECT_GT(inkAtFoot(copied.convertToFormat(QImage::Format_RGB32)), 0);
    // The caption may appear in the saved picture only: a fresh grab of the chart on screen must
    // show an empty foot again.
    EXPECT_EQ(inkAtFoot(chart->grab().toImage().convertToFormat(QImage::Format_RGB32)), 0) << "the foot is cleared";
    form->WellScanOKClick();
}

} // namespace
