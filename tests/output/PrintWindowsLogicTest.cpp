// The page setup's OK with the margin check and its question, the preview's page navigation, and the print
// options' change events.
#include "output/PrintWindowsLogic.h"

#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/PrintTestSupport.h"

#include <QPageSize>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// A4 at 600 dpi with a 50-pixel unprintable strip on every side.
class PageSetupOk : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp runs, so the fake printer is already in place
    // when its area is read. Reading in a constructor or ahead of the printer would miss it.
    void SetUp() override { ReadPrinterPhysicalArea(); }
    ScopedPageSetup guard {true};
    // The printable size is 100 pixels smaller than the sheet in both directions and starts at
    // (50, 50), which leaves 50 pixels over at the far edges as well.
    FakePrinterDevice printer {600, QPageSize(QPageSize::A4).sizePixels(600),
        QPageSize(QPageSize::A4).sizePixels(600) - QSize(100, 100), QPoint(50, 50)};
    ScopedScriptedMessageBoxes boxes;
};

TPageSetupEntries entries(double top, double left, double bottom, double right, double header, double footer)
{
    // The order follows the pf indices, so a field can be addressed by name afterwards. An entry
    // is optional, and an empty one means that the text could not be read as a number.
    return {top, left, bottom, right, header, footer};
}

} // namespace

TEST_F(PageSetupOk, UnitsRoundingAndInvalidEntries)
{
    TPageSetupController controller;
    EXPECT_EQ(controller.UnitCaption(), QStringLiteral("cm"));
    // The same controller is asked again after the switch, so the caption has to follow the
    // current setting and must not be fixed at construction.
    PageSetup().UseMetricUnits = false;
    EXPECT_EQ(controller.UnitCaption(), QStringLiteral("\""));
    PageSetup().UseMetricUnits = true;

    // Entries are rounded to two decimals, so 2.345 becomes 2.35. The bottom entry is dropped on
    // the next line, which is why 2.0, the value from the start settings, is expected and not
    // 3.00.
    TPageSetupEntries entered = entries(2.345, 2.5, 3.004, 2.2, 0.5, 0.75);
    entered[pfBottom].reset(); // invalid input keeps the setting
    EXPECT_EQ(controller.Confirm(entered, nullptr), TPageSetupController::TOkResult::Close);
    EXPECT_EQ(boxes.Count(), 0);
    const double expected[pfCount] = {2.35, 2.5, 2.0, 2.2, 0.5, 0.75};
    for (int field = 0; field < pfCount; ++field)
        EXPECT_DOUBLE_EQ(controller.Value(field), expected[field]) << field;
    // Confirm writes through to the shared page setup; the controller does not merely keep the
    // rounded value for itself.
    EXPECT_EQ(PageSetup().TopMargin, 2.35);
}

TEST_F(PageSetupOk, FindingsAreAskedAndFixKeepsTheDialogOpen)
{
    const QChar cr(13);
    // The smallest two-decimal margin clear of the strip: pixel 51 at 600 dpi lies at 51 / 600 *
    // 2.54 = 0.2159 cm, rounded up to 0.22. Rounding down to 0.21 cm would give about 49.6 pixels
    // and land in the strip again.
    const double justOutside = std::ceil(PixelsToUnits(600, 51) * 100) / 100;
    struct Case {
        const char* Name;
        double Left;
        double Right;
        int Button; // 1 Fix, 2 Ignore
        QString Text;
        TPageSetupController::TOkResult Result;
        double LeftAfter;
    };
    const QString outside = QStringLiteral("One or more margins are set outside the printable area of the page!");
    const QString large = QStringLiteral("Settings you choose for the margins are too large for the page size!");
    // A4 is 21 cm wide, so 12 + 12 = 24 cm is too large, while 0.1 + 2 fits and fails only because
    // 0.1 cm is less than the strip's 0.21 cm. The last case has both findings, reported in one
    // question with the strip first. Ignore keeps the entered values as they are.
    const Case cases[] = {
        {"left in the strip, Fix", 0.1, 2, 1,
            outside + cr + QStringLiteral("Choose the Fix button to increase the appropriate margins"),
            TPageSetupController::TOkResult::StayOpen, justOutside},
        {"left in the strip, Ignore", 0.1, 2, 2,
            outside + cr + QStringLiteral("Choose the Fix button to increase the appropriate margins"),
            TPageSetupController::TOkResult::Close, 0.1},
        {"too large, Ignore", 12, 12, 2,
            large + cr + QStringLiteral("Choose the Fix button to adjust the appropriate margins"),
            TPageSetupController::TOkResult::Close, 12},
        {"both, Ignore", 0, 25, 2,
            outside + cr + large + cr
                + QStringLiteral("Choose the Fix button to increase and adjust the appropriate margins"),
            TPageSetupController::TOkResult::Close, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Confirm changes the shared page setup, so each case starts from fresh values. The
        // printer's area is read after this assignment and before the controller is used.
        PageSetup() = TPageSetup::StartValues(true);
        ReadPrinterPhysicalArea();
        boxes.Clear();
        // The answer has to be queued before Confirm, which asks its question during the call.
        boxes.EnqueueButton(c.Button);
        TPageSetupController controller;
        // Top and bottom at 2 cm and header and footer at 0.25 cm clear the strip, so that a
        // finding can come only from left or right.
        EXPECT_EQ(controller.Confirm(entries(2, c.Left, 2, c.Right, 0.25, 0.25), nullptr), c.Result);
        ASSERT_EQ(boxes.Count(), 1);
        const ScriptedMessageBoxHandler::Record box = boxes.Last();
        EXPECT_EQ(box.Caption, QStringLiteral("Wrong Margins"));
        EXPECT_EQ(box.Text, c.Text);
        EXPECT_EQ(box.Buttons, (QStringList {QStringLiteral("Fix"), QStringLiteral("Ignore")}));
        EXPECT_EQ(box.Icon, ICON_WARNING);
        // Fix also stores its corrected margin in the page setup although the dialog stays open.
        EXPECT_DOUBLE_EQ(PageSetup().LeftMargin, c.LeftAfter);
    }
    // After Fix the same values pass without a question.
    PageSetup() = TPageSetup::StartValues(true);
    ReadPrinterPhysicalArea();
    boxes.Clear();
    boxes.EnqueueButton(1);
    TPageSetupController controller;
    ASSERT_EQ(
        controller.Confirm(entries(2, 0.1, 2, 2, 0.25, 0.25), nullptr), TPageSetupController::TOkResult::StayOpen);
    TPageSetupEntries shown;
    // Reads back what the dialog would now show, with the left margin raised to 0.22, and confirms
    // exactly that.
    for (int field = 0; field < pfCount; ++field)
        shown[size_t(field)] = controller.Value(field);
    EXPECT_EQ(controller.Confirm(shown, nullptr), TPageSetupController::TOkResult::Close);
    // Still the one box from the first Confirm. The count was cleared before it, so the second
    // call asked nothing.
    EXPECT_EQ(boxes.Count(), 1);
}

TEST(PageNavigator, StepsKeysAndLimits)
{
    // Without pages the current page is 0, a value outside the normal numbering, which starts at
    // 1.
    TPageNavigator none(0);
    EXPECT_EQ(none.CurrentPage(), 0);
    EXPECT_FALSE(none.PrevEnabled() || none.NextEnabled() || none.Next() || none.KeyReleased(Qt::Key_End));

    TPageNavigator one(1);
    EXPECT_EQ(one.CurrentPage(), 1);
    EXPECT_FALSE(one.PrevEnabled());
    EXPECT_FALSE(one.NextEnabled());
    // The single page is first and last at once, so no key may move away from it.
    for (int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown, Qt::Key_PageUp}) {
        one.KeyReleased(key);
        EXPECT_EQ(one.CurrentPage(), 1) << key;
    }

    TPageNavigator three(3);
    struct Step {
        int Key;
        bool Changed;
        int Page;
        bool Prev;
        bool Next;
    };
    // The steps share one navigator, and each row starts on the page the row before left: 1, 2, 3,
    // 3, 3, 1. A key at a limit and a key without a meaning here both report no change.
    const Step steps[] = {
        {Qt::Key_PageUp, false, 1, false, true},
        {Qt::Key_PageDown, true, 2, true, true},
        {Qt::Key_End, true, 3, true, false},
        {Qt::Key_PageDown, false, 3, true, false},
        {Qt::Key_A, false, 3, true, false},
        {Qt::Key_Home, true, 1, false, true},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(three.KeyReleased(s.Key), s.Changed) << s.Key;
        EXPECT_EQ(three.CurrentPage(), s.Page) << s.Key;
        EXPECT_EQ(three.PrevEnabled(), s.Prev) << s.Key;
        EXPECT_EQ(three.NextEnabled(), s.Next) << s.Key;
    }
    EXPECT_TRUE(three.Next());
    EXPECT_TRUE(three.Prev());
    EXPECT_EQ(three.CurrentPage(), 1);
}

TEST(PrintOptions, OnlyRealChangesAreStoredAndAnnounced)
{
    TPrintOptions options;
    // The controller works on the caller's options, so the test can read the stored results from
    // them directly.
    TPrintOptionsController controller(options);
    int bw = 0;
    int plates = 0;
    int closed = 0;
    controller.OnBWPrintChanged = [&] { ++bw; };
    controller.OnMicroplateSettingsChanged = [&] { ++plates; };
    controller.OnCloseDlg = [&] { ++closed; };

    // The first three calls set what the options already hold: false, 0 and 2. The next two are
    // out of range at either end and are dropped without being clamped, so no event is raised.
    controller.SetBlackWhite(false);
    controller.SetPlates16To384(0);
    controller.SetPlates1536(2);
    controller.SetPlates1536(3); // beyond the list
    controller.SetPlates16To384(-1);
    EXPECT_EQ(bw + plates, 0);

    controller.SetBlackWhite(true);
    controller.SetBlackWhite(true);
    EXPECT_EQ(bw, 1);
    EXPECT_TRUE(options.PrintBlackWhite);
    controller.SetPlates16To384(1);
    controller.SetPlates1536(0);
    controller.SetPlates1536(0);
    // Both plate settings share one event: one call comes from the change to 1 and one from the
    // first change to 0. The repeated 0 adds nothing.
    EXPECT_EQ(plates, 2);
    EXPECT_EQ(options.PrintMicroplates16To384Pages, 1);
    EXPECT_EQ(options.PrintMicroplates1536Pages, 0);
    EXPECT_EQ(PlateTablesPerPlate(1536, options), 1);
    controller.Close();
    EXPECT_EQ(closed, 1);
}
