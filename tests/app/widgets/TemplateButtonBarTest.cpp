// A plain tool bar bound to the template buttons through the command rows, as the ribbon and the classic button
// row bind them: six slots before "Add Button", each following its row.

#include "app/widgets/ribbon/CommandRegistry.h"
#include "app/widgets/ribbon/MainCommandBars.h"
#include "app/widgets/ribbon/RibbonBar.h"
#include "core/settings/ProgramOptions.h"
#include "tests/app/mainwindow/TemplateFixture.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

struct BoundBar {
    BoundBar(TCommandStates& states, TTemplateCommands& templates)
        : registry(states)
    {
        for (int i = 0; i < TTemplateButtons::MaxButtons; ++i) {
            QAction* action = registry.Action(TemplateButtonId(i));
            bar.addAction(action);
            QObject::connect(
                action, &QAction::triggered, &bar, [&templates, i] { templates.AssignTemplateButtonClicked(i); });
            // Keyboard users reach the buttons with Tab.
            bar.widgetForAction(action)->setFocusPolicy(Qt::StrongFocus);
        }
        bar.addAction(QStringLiteral("Add Button"));
        bar.show();
        QApplication::processEvents();
    }
    QToolButton* button(int i)
    {
        return qobject_cast<QToolButton*>(bar.widgetForAction(registry.Action(TemplateButtonId(i))));
    }
    QStringList shownCaptions()
    {
        QStringList captions;
        for (QAction* action : bar.actions())
            if (action->isVisible())
                captions << action->text();
        return captions;
    }

    TCommandRegistry registry;
    QToolBar bar;
};

void setQuickCaptions(bool on)
{
    TProgramOptions options = GetProgramOptions();
    options.ShowQuickCaptions = on;
    SetProgramOptions(options);
}

} // namespace

TEST(TemplateButtonBar, ShowsTheButtonsAndRunsTheirTemplatesByMouseAndKeyboard)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    TemplateFixture window;
    ASSERT_TRUE(window.Load({2}));
    window.Templates().Names = {"A", "B"};
    window.Templates().AssignAnswer = 7; // written from a method template: nothing further
    TTemplateButtons& buttons = window.templates.Buttons();
    BoundBar bar(window.commands, window.templates);
    setQuickCaptions(true);

    buttons.AddTemplateButton(QStringLiteral("A"), QStringLiteral("First"));
    buttons.AddTemplateButton(QStringLiteral("B"), QStringLiteral("Second"));
    window.templates.UpdateTemplateMenu();
    EXPECT_EQ(bar.shownCaptions(), QStringList({"First", "Second", "Add Button"}));

    setQuickCaptions(false);
    buttons.CaptionOptionChanged();
    EXPECT_EQ(bar.shownCaptions(), QStringList({"", "", "Add Button"}));
    setQuickCaptions(true);
    buttons.CaptionOptionChanged();

    // A click assigns the button's own template.
    ASSERT_TRUE(bar.button(1)->isEnabled());
    window.pages.Calls.clear();
    QTest::mouseClick(bar.button(1), Qt::LeftButton);
    EXPECT_EQ(window.pages.Calls.filter(QStringLiteral("settings from")), QStringList({"settings from B for 2"}));

    // Deleting the first moves the second to the first place; Space on the focused button assigns it.
    window.templates.BDeleteTButtonClick(0);
    EXPECT_EQ(bar.shownCaptions(), QStringList({"Second", "Add Button"}));
    bar.bar.activateWindow();
    bar.button(0)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.button(0)->hasFocus(); }, 5000));
    window.pages.Calls.clear();
    QTest::keyClick(bar.button(0), Qt::Key_Space);
    EXPECT_EQ(window.pages.Calls.filter(QStringLiteral("settings from")), QStringList({"settings from B for 2"}));

    // A template no longer listed leaves its button off.
    window.Templates().Names = {"A"};
    window.templates.UpdateTemplateMenu();
    EXPECT_FALSE(bar.button(0)->isEnabled());
}

TEST(TemplateButtonBar, MainBarsListTheTemplatesAndActOnTheButtonsDropDowns)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    TemplateFixture window;
    ASSERT_TRUE(window.Load({2}));
    window.Templates().Names = {"A", "R&D"};
    window.Templates().AssignAnswer = 7;
    setQuickCaptions(true);
    QMainWindow mainWindow;
    TCommandRegistry registry(window.commands);
    auto* bars = new TMainCommandBars(mainWindow, registry);
    bars->SetTemplateCommands(&window.templates);
    const auto listed = [&] {
        QStringList items;
        for (QAction* item : bars->TemplateMenu()->actions())
            items << item->text();
        return items;
    };

    // The drop-down follows the names the template commands list.
    window.templates.UpdateTemplateMenu();
    EXPECT_EQ(listed(), QStringList({"A", "R&&D"}));
    window.pages.Calls.clear();
    bars->TemplateMenu()->actions().at(1)->trigger();
    EXPECT_EQ(window.pages.Calls.filter(QStringLiteral("settings from")), QStringList({"settings from R&D for 2"}));
    window.Templates().Names = {"A"};
    window.templates.UpdateTemplateMenu();
    EXPECT_EQ(listed(), QStringList({"A"}));

    // A button's drop-down deletes that button; its row hides it in both styles.
    TTemplateButtons& buttons = window.templates.Buttons();
    buttons.AddTemplateButton(QStringLiteral("A"), QStringLiteral("First"));
    buttons.AddTemplateButton(QStringLiteral("A"), QStringLiteral("R&D"));
    EXPECT_TRUE(registry.Action(TemplateButtonId(1))->isVisible());
    // The user's "&" shows as it stands in both styles.
    EXPECT_EQ(bars->Ribbon()->ButtonsFor(TemplateButtonId(1)).front()->text(), "R&D");
    EXPECT_EQ(registry.Action(TemplateButtonId(1))->iconText(), "R&D");
    bars->TemplateButtonMenu(0)->actions().at(0)->trigger();
    ASSERT_EQ(buttons.Count(), 1);
    EXPECT_EQ(buttons.At(0).Caption, "R&D");
    EXPECT_FALSE(registry.Action(TemplateButtonId(1))->isVisible());
    EXPECT_EQ(registry.Action(TemplateButtonId(0))->text(), "R&&D");

    // Without template commands the drop-down is empty and its items do nothing.
    bars->SetTemplateCommands(nullptr);
    EXPECT_TRUE(listed().isEmpty());
    bars->TemplateButtonMenu(0)->actions().at(0)->trigger();
    EXPECT_EQ(buttons.Count(), 1);
}
