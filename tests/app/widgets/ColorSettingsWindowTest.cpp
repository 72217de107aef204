// "&Color Mode Settings..." in the real main window on run 2: offered on the plate page in colour mode only, it
// shows the program's one "Color Settings" window with the plate's colours; a change reaches the plate after the
// confirm delay, and nothing reaches it once the run is signed.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "core/widgets/GuiRegistry.h"
#include "settings/KivoFormHost.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/plate/PlateViewDefs.h"
#include "views/widgets/ColorGradientDialog.h"

#include <QComboBox>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The window's colour dialog after the command ran; nil when none shows.
TColorGradientDialog* shownDialog(TKivoMainWindow& form)
{
    const auto dialogs = form.findChildren<TColorGradientDialog*>();
    return dialogs.size() == 1 && dialogs.front()->isVisible() ? dialogs.front() : nullptr;
}

// A mode chosen in the dialog's box, and the confirm delay run out (when it was started).
void chooseMode(TColorGradientDialog& dialog, int mode)
{
    dialog.findChild<QComboBox*>(QStringLiteral("CDispMode"))->setCurrentIndex(mode);
    if (dialog.ConfirmDelay().isActive()) {
        dialog.ConfirmDelay().stop();
        dialog.Rule().ConfirmDue();
    }
    QApplication::processEvents();
}

} // namespace

TEST(ColorSettingsWindow, OfferedOnThePlatePageInColourModeOnly)
{
    struct TCase {
        TPlateViewMode Mode;
        bool PlatePage;
        bool ReadyChain;
        bool Enabled;
    };
    const TCase cases[] = {
        {TPlateViewMode::Colors, true, true, true},
        {TPlateViewMode::Colors, false, true, false},
        {TPlateViewMode::Colors, true, false, false},
        {TPlateViewMode::Values, true, true, false},
        {TPlateViewMode::Curves, true, true, false},
        {TPlateViewMode::Spectra, true, true, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ColorSettingsEnabled(c.Mode, c.PlatePage, c.ReadyChain), c.Enabled) << int(c.Mode);

    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    QAction* action = f.form->CommandAction(QString::fromLatin1(ShellCommand::ColorSettings));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("&Color Mode Settings..."));
    EXPECT_FALSE(action->isEnabled());

    // Colour mode as a template or the stored settings set it.
    f.form->Controller().FormHost().SetViewMode(int32_t(TPlateViewMode::Colors));
    f.form->Controller().FormHost().ChangeViewClick();
    EXPECT_TRUE(action->isEnabled());
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    EXPECT_FALSE(action->isEnabled());
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Plate));
    EXPECT_TRUE(action->isEnabled());
    // Closing the run takes it away (the settings are not saved).
    f.program.Boxes.EnqueueButton(2);
    ASSERT_TRUE(f.Trigger(CalcCommand::CloseAll));
    ASSERT_EQ(f.Chain(), nullptr);
    EXPECT_FALSE(action->isEnabled());
}

TEST(ColorSettingsWindow, ChangesReachThePlateUntilTheRunIsSigned)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    f.form->Controller().FormHost().SetViewMode(int32_t(TPlateViewMode::Colors));
    f.form->Controller().FormHost().ChangeViewClick();
    IPlateViewController& plate = *f.form->GetPlateViewController();
    TPlateColorSettings colors = plate.GetColorSettings();
    colors.Mode = pcmGradient;
    plate.SetColorSettings(colors);

    ASSERT_TRUE(f.Trigger(ShellCommand::ColorSettings));
    TColorGradientDialog* dialog = shownDialog(*f.form);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Color Settings"));
    EXPECT_EQ(dialog->Rule().HelpContext(), 186); // the gradient's
    EXPECT_EQ(Gui().ColorSettingsDialog.Get(), static_cast<IColorSettingsDialog*>(dialog));
    EXPECT_EQ(dialog->GetSettings().Mode, pcmGradient);
    SaveWidgetShot(*dialog, QStringLiteral("main-color-settings"));

    // Unsigned: the mode goes to the plate once the delay ran out, and the plate's settings come back to it.
    chooseMode(*dialog, pcmTwoColors);
    EXPECT_EQ(plate.GetColorSettings().Mode, pcmTwoColors);
    colors = plate.GetColorSettings();
    colors.Threshold2 = 42;
    plate.SetColorSettings(colors);
    EXPECT_EQ(dialog->GetSettings().Threshold2, 42);

    // The command again shows the same window.
    dialog->hide();
    ASSERT_TRUE(f.Trigger(ShellCommand::ColorSettings));
    EXPECT_EQ(shownDialog(*f.form), dialog);

    // Signed: the dialog takes edits, the plate keeps its colours.
    f.program.Credentials.EnqueueCredentials(QStringLiteral("Reviewer1"), QStringLiteral("Reviewer-1"));
    ASSERT_TRUE(f.form->Shell().SignTestRunClick()) << f.LastBox();
    QApplication::processEvents();
    ASSERT_TRUE(f.Trigger(ShellCommand::ColorSettings));
    chooseMode(*dialog, pcmThreeColors);
    EXPECT_EQ(plate.GetColorSettings().Mode, pcmTwoColors);
    EXPECT_EQ(plate.GetColorSettings().Threshold2, 42);

    // The window's end takes the dialog back.
    f.form.reset();
    EXPECT_EQ(Gui().ColorSettingsDialog.Get(), nullptr);
}
