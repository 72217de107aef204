/*
 * Checks that an action handed out by the command registry mirrors its row in the shared command
 * states. Each test fills the states first, builds the registry over them, and then changes rows
 * through the states, not through the action. The changes must show at once in the action and in
 * widgets that display it. The second test follows the tooltip as a hint and the enabled flag
 * change in different orders.
 */
#include "app/widgets/ribbon/CommandRegistry.h"

#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kivo;

TEST(CommandRegistry, ActionFollowsItsRowInBothMenuStyles)
{
    TCommandStates states;
    // The last two values are the caption and image index: they come back below as the text "Open"
    // and the property ImageIndex 2.
    states.Add(QStringLiteral("BOpenMeasurementButton"), {true, true, false, QStringLiteral("Open"), 2});
    TCommandRegistry registry(states);
    EXPECT_EQ(registry.Action(QStringLiteral("BNone")), nullptr);
    QAction* open = registry.Action(QStringLiteral("BOpenMeasurementButton"));
    ASSERT_NE(open, nullptr);
    // Asking twice must give the same object, or menu and tool bar could end up with separate
    // copies.
    EXPECT_EQ(registry.Action(QStringLiteral("BOpenMeasurementButton")), open);
    EXPECT_EQ(open->objectName(), "BOpenMeasurementButton");
    EXPECT_EQ(open->text(), "Open");
    EXPECT_EQ(open->property("ImageIndex").toInt(), 2);

    // The classic menu and a ribbon-like tool button show the same action.
    QMenu menu;
    menu.addAction(open);
    QToolBar bar;
    bar.addAction(open);
    bar.show();
    QApplication::processEvents();
    auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(open));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());

    states.SetEnabled(QStringLiteral("BOpenMeasurementButton"), false);
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(menu.actions().front()->isEnabled());

    states.SetCaption(QStringLiteral("BOpenMeasurementButton"), QStringLiteral("&Open..."));
    states.SetChecked(QStringLiteral("BOpenMeasurementButton"), true);
    states.SetVisible(QStringLiteral("BOpenMeasurementButton"), false);
    EXPECT_EQ(open->text(), "&Open...");
    EXPECT_TRUE(open->isChecked());
    EXPECT_FALSE(open->isVisible());
}

// A greyed command's known reason is its tooltip, in the action and on a classic tool button; enabled again, or
// without a reason, the action's text is the tooltip as before.
TEST(CommandRegistry, AGreyedCommandSaysWhyInItsTooltip)
{
    TCommandStates states;
    const QString id = QStringLiteral("actAssignLayout");
    states.Add(id, {true, true, false, QStringLiteral("Assign Layout"), -1});
    TCommandRegistry registry(states);
    QAction* action = registry.Action(id);
    QToolBar bar;
    bar.addAction(action);
    bar.show();
    QApplication::processEvents();
    auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action));
    ASSERT_NE(button, nullptr);
    const QString why = QStringLiteral("Not available with limited rights");

    // A hint set on an enabled row is stored without effect; disabling the row at the next step
    // brings it out.
    states.SetDisabledHint(id, why);
    EXPECT_EQ(action->toolTip(), "Assign Layout") << "enabled: the hint waits";
    states.SetEnabled(id, false);
    EXPECT_EQ(action->toolTip(), why);
    EXPECT_EQ(button->toolTip(), why);
    states.SetEnabled(id, true);
    EXPECT_EQ(action->toolTip(), "Assign Layout");
    EXPECT_EQ(button->toolTip(), "Assign Layout");
    states.SetDisabledHint(id, QString());
    states.SetEnabled(id, false);
    EXPECT_EQ(action->toolTip(), "Assign Layout");
}
