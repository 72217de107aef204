// The main window within the screen it is on, empty and with a run on each working page, in both menu styles: its
// frame inside the available area and every button of it in reach. The entry WindowsAtScale2 runs it at twice the
// device pixels on a 1600 x 1000 screen (800 x 500 for the program); the plain entry on a desktop's screen.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "tests/app/widgets/WindowFit.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(WindowFit, TheMainWindowFitsItsScreenOnEveryPage)
{
    // Asked for more than a small screen has, as bounds kept from a larger one would.
    MainWindowOnRun w({});
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    w.form->resize(1280, 900);
    QApplication::processEvents();
    EXPECT_EQ(WindowFitProblem(w.form.get()), "") << "empty";

    ASSERT_EQ(w.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    for (const bool ribbon : {true, false}) {
        SCOPED_TRACE(ribbon ? "ribbon" : "classic menus");
        ASSERT_TRUE(w.Trigger(ribbon ? ShellCommand::ModernMenu : ShellCommand::ClassicMenu));
        for (const TPageIndex page : {TPageIndex::Plate, TPageIndex::Table, TPageIndex::Signal, TPageIndex::Protocol}) {
            SCOPED_TRACE(int(page));
            w.form->SetActivePage(page);
            QApplication::processEvents();
            EXPECT_EQ(WindowFitProblem(w.form.get()), "");
            SaveWidgetShot(
                *w.form, QStringLiteral("Main window %1 page %2").arg(ribbon ? "ribbon" : "menus").arg(int(page)));
        }
    }
}
