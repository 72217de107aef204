/*
 * Checks the plain hint, the hint that can be pinned and the editable comment, all as children of
 * one shown parent window. The hints ask a replaceable function for the mouse position, and the
 * fixture answers with its own field, so placement is tested without moving a real pointer. Keys
 * and clicks are sent straight to the widgets and take effect before the next line runs. Positions
 * and sizes that may settle late are waited for.
 */
#include "core/widgets/HintWindows.h"
#include "core/widgets/GuiHelpers.h"
#include "tests/support/NumericExpect.h"
#include "tests/support/gui/Wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {

// A shown parent window with the mouse at a position the test sets.
class Hints : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(400, 300);
        parent.show();
        QApplication::setActiveWindow(&parent);
        // The function reads the field at the time of the call, so a test moves the mouse by
        // assigning to it. It holds a pointer to this fixture, which is why TearDown has to remove
        // it.
        TMyHintWindow::MousePosition = [this](const QWidget*) { return mouse; };
    }
    void TearDown() override { TMyHintWindow::MousePosition = nullptr; }

    static void key(QWidget* target, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
        QApplication::sendEvent(target, &press);
    }
    static void click(QWidget* target)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    QWidget parent;
    QPoint mouse {100, 50};
};

} // namespace

TEST_F(Hints, HintSizeFollowsItsLinesAndFlipsAtTheParentsEdges)
{
    TMyHintWindow hint(&parent);
    const QString text = "first\rthe widest line\rlast";
    int widest = 0, breaks = 0;
    QString line;
    // Returns the width of the widest line, that line's text and the number of breaks through its
    // last three arguments.
    MeasureMultilineText(text, hint.Image()->font(), widest, line, breaks);
    EXPECT_EQ(line, "the widest line");
    hint.ShowText(text, false);
    // Three lines of 16 pixels plus 4 make a height of 52; the image inside is one pixel smaller
    // each way, hence 51.
    EXPECT_EQ(hint.size(), QSize(widest + 10, 3 * 16 + 4));
    KIVO_WAIT_EQ(hint.Image()->size(), QSize(widest + 9, 51));
    // 20 pixels right of the mouse and 5 above it: (100 + 20, 50 - 5).
    KIVO_WAIT_EQ(hint.pos(), QPoint(120, 45));

    mouse = QPoint(370, 290); // 30 pixels from the right edge, near the bottom
    hint.ShowText(text, false);
    // With no room on the right the hint flips to the left and keeps the same 20 pixels from the
    // mouse; at the bottom it ends 5 pixels above the mouse.
    EXPECT_EQ(hint.x(), 370 - hint.width() - 20);
    EXPECT_EQ(hint.y(), 290 - hint.height() - 5);

    hint.ShowText(text, true); // keeps its place
    EXPECT_EQ(hint.x(), 370 - hint.width() - 20);
    hint.ShowText("", false); // nothing happens for no text
    EXPECT_EQ(hint.x(), 370 - hint.width() - 20);

    hint.MoveTo(10, 20);
    KIVO_WAIT_EQ(hint.pos(), QPoint(10, 20));
    // A direct move flips by the same rule, as only 10 of the parent's 400 pixels are left.
    hint.MoveTo(390, 20);
    EXPECT_EQ(hint.x(), 390 - hint.width() - 20);
}

TEST_F(Hints, PinnedHintsStayUntilTheirPinIsClicked)
{
    TFixableHintWindow hint(&parent);
    EXPECT_EQ(hint.LockCount(), 0);
    hint.ShowText("value 1", false);
    hint.ShowHint(false);
    const QPoint placed = hint.pos();
    EXPECT_EQ(placed, QPoint(110, 45)); // 10 pixels left of a plain hint
    // Showing the same text again leaves the hint where it is.
    mouse = QPoint(200, 100);
    // The mouse has moved, but an unchanged text must not make the hint jump after it.
    hint.ShowText("value 1", false);
    KIVO_WAIT_EQ(hint.pos(), placed);

    // The pin button sits at the right edge; the hint widens by its height meanwhile.
    EXPECT_TRUE(hint.PinButton()->isVisible()); // shown with the hint
    hint.HidePinButton();
    const int width = hint.width();
    hint.ShowPinButton();
    ASSERT_TRUE(hint.PinButton()->isVisible());
    EXPECT_EQ(
        hint.PinButton()->geometry(), QRect(placed.x() + width - 1, placed.y(), hint.height() + 1, hint.height()));
    KIVO_WAIT_EQ(hint.width(), width + hint.height());
    hint.HidePinButton();
    EXPECT_FALSE(hint.PinButton()->isVisible());
    KIVO_WAIT_EQ(hint.width(), width);

    hint.PinButtonClick();
    EXPECT_TRUE(hint.IsFixed());
    // An ordinary hide leaves a pinned hint alone; only the forced one further down gets past the
    // pin.
    hint.HideHint(false);
    EXPECT_TRUE(hint.isVisible());
    hint.PinButtonClick(); // a click on the pin of a pinned hint hides it
    EXPECT_FALSE(hint.IsFixed());
    EXPECT_FALSE(hint.isVisible());
    EXPECT_TRUE(hint.LastText().isEmpty());

    hint.SetFixedPosition(true, 30, 40, true);
    hint.ShowHint(true);
    KIVO_WAIT_EQ(hint.pos(), QPoint(30, 40));
    hint.HideHint(true); // forced
    EXPECT_FALSE(hint.isVisible());
}

TEST_F(Hints, EventLocksCountAndReset)
{
    TFixableHintWindow hint(&parent);
    // False takes a lock and true gives one back, so two taken and one returned leave one.
    hint.LockEvents(false);
    hint.LockEvents(false);
    hint.LockEvents(true);
    EXPECT_EQ(hint.LockCount(), 1);
    // The second argument drops all locks at once, however many are held.
    hint.LockEvents(true, true);
    EXPECT_EQ(hint.LockCount(), 0);
    // Giving back a lock that is not held stays at 0; a negative count would swallow the next
    // lock.
    hint.LockEvents(true);
    EXPECT_EQ(hint.LockCount(), 0);
}

TEST_F(Hints, CommentEditingKeys)
{
    TFixableComment comment(&parent);
    EXPECT_TRUE(comment.IsFixed());
    EXPECT_EQ(comment.size(), QSize(130, 60));
    EXPECT_EQ(comment.GetLine(0), "Enter a comment here!");
    // An empty text opens the comment for editing at once, while a comment shown with a text, as
    // in the next test, starts read-only.
    comment.ShowAt(20, 30, "");
    KIVO_WAIT_EQ(comment.pos(), QPoint(20, 30));
    ASSERT_TRUE(comment.Editing());
    EXPECT_TRUE(TFixableComment::AnyCommentEditing());
    QPlainTextEdit* memo = comment.Memo();
    EXPECT_FALSE(memo->isReadOnly());

    // Selects the prompt text, so that the typed text replaces it.
    memo->selectAll();
    memo->insertPlainText("Peak");
    key(memo, Qt::Key_Return, Qt::ShiftModifier); // a new line, still editing
    memo->insertPlainText("at 450 nm");
    EXPECT_TRUE(comment.Editing());
    EXPECT_EQ(comment.LineCount(), 2);
    EXPECT_EQ(comment.GetLine(1), "at 450 nm");
    // An index past the last line gives an empty string.
    EXPECT_EQ(comment.GetLine(2), "");

    key(memo, Qt::Key_Return); // Enter alone ends editing
    EXPECT_FALSE(comment.Editing());
    EXPECT_FALSE(TFixableComment::AnyCommentEditing());
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(comment.LastText(), "Peak\nat 450 nm");
    EXPECT_EQ(comment.LineCount(), 2);

    // Hidden and shown again, the comment is still clickable and editable.
    SetCommentVisible(&comment, false);
    EXPECT_FALSE(comment.GetVisible());
    SetCommentVisible(&comment, true);
    EXPECT_TRUE(comment.GetVisible());
    EXPECT_FALSE(comment.CloseButton()->isVisible());
    EXPECT_EQ(comment.LockCount(), 0);
    // The click goes to the viewport, because that child and not the text edit itself receives the
    // mouse events.
    click(memo->viewport());
    EXPECT_TRUE(comment.Editing());
    key(memo, Qt::Key_Return);
    EXPECT_FALSE(comment.Editing());
}

TEST_F(Hints, CommentCloseButtonHidesEvenWhenPinned)
{
    TFixableComment comment(&parent);
    int closed = 0;
    QObject::connect(&comment, &TFixableComment::Closed, [&closed] { ++closed; });
    // Negative coordinates stand for the mouse position, used here without the offset that hints
    // add.
    comment.ShowAt(-1, -1, "Shown at the mouse");
    KIVO_WAIT_EQ(comment.pos(), mouse);
    EXPECT_FALSE(comment.Editing());
    EXPECT_EQ(comment.LastText(), "Shown at the mouse");
    const int width = comment.width();
    comment.ShowPinButton();
    ASSERT_TRUE(comment.CloseButton()->isVisible());
    KIVO_WAIT_EQ(comment.width(), width + comment.CloseButton()->width());
    comment.CloseButton()->click();
    EXPECT_FALSE(comment.GetVisible());
    EXPECT_EQ(closed, 1);

    comment.SetXValue(4.5);
    // NaN is ignored: X keeps the 4.5 set before, and Y keeps its initial 0.
    comment.SetXValue(test::NaN);
    comment.SetYValue(test::NaN);
    EXPECT_EQ(comment.XValue(), 4.5);
    EXPECT_EQ(comment.YValue(), 0.0);
    // A text of blanks only is ignored, and the old one stays.
    comment.SetText("  ");
    EXPECT_EQ(comment.GetLine(0), "Shown at the mouse");
}
