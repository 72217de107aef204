/*
 * Checks that a QAction made by the registry mirrors its row in the command states. The test
 * changes only the states and reads the result from the action, a menu and a tool button, so each
 * change has to travel from the row through the one shared action to the widgets.
 */
#include "app/widgets/CommandRegistry.h"

#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kivo;

TEST(CommandRegistry, ActionFollowsItsRowInBothMenuStyles)
{
    TCommandStates states;
    states.Add(QStringLiteral("BOpenMeasurementButton"), {true, true, false, QStringLiteral("Open"), 2});
    TCommandRegistry registry(states);
    // A name without a row gives null, not an empty action.
    EXPECT_EQ(registry.Action(QStringLiteral("BNone")), nullptr);
    QAction* open = registry.Action(QStringLiteral("BOpenMeasurementButton"));
    ASSERT_NE(open, nullptr);
    // Asking twice returns the same object, which lets the menu and the tool bar share its state.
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
    // The tool bar makes its own button for the action, so it has to be looked up.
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
