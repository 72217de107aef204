/*
 * Checks the Qt progress box from the outside: its texts, height, bar, button, cursor, repaint
 * limit and place on the screen. A test opens a box with ShowProgressMessage, looks up the window
 * among the application's top-level widgets, drives it through the returned pointer and closes it
 * with CloseProgressMessage. The fixture installs its handler for the length of a test, so the
 * free functions reach the Qt box. The override cursor belongs to the whole application, so a box
 * must take its cursor away when it closes.
 */
#include "core/boxes/ProgressBoxes.h"
#include "core/widgets/SmallMessage.h"
#include "core/widgets/WidgetServices.h"
#include "tests/support/gui/Wait.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// The Qt progress boxes installed for one test.
class QtProgress : public ::testing::Test {
protected:
    // Gives the first visible message window, or null. A box still open from an earlier case would
    // be found just as well, so each case closes its own before the next search.
    static TFMessageWindow* shownBox()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<TFMessageWindow*>(w); box && box->isVisible())
                return box;
        return nullptr;
    }

    TQtProgressBoxHandler handler;
    // Declared after the handler, so it is destroyed first and never outlives the object it points
    // to.
    TScopedInstall<IProgressBoxHandler> installed {ProgressBoxHandlerInstance(), &handler};
};

// Reports the arrow also when no override cursor is set. Where that difference matters, the tests
// check overrideCursor() itself for null.
Qt::CursorShape cursorShape()
{
    return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
}

} // namespace

TEST_F(QtProgress, BoxesShowWhatTheyAreAskedFor)
{
    struct Case {
        int32_t start, end;
        bool withAbort;
        int height;
        bool bar, button;
    };
    // With start and end both 0 there is no range, so neither bar nor button shows although
    // withAbort is true. The range 0 to 10 brings the bar, and withAbort then adds the button and
    // raises the height from 112 to 138.
    const Case cases[]
        = {{0, 0, true, 73, false, false}, {0, 10, false, 112, true, false}, {0, 10, true, 138, true, true}};
    for (const Case& c : cases) {
        TProgressBoxPtr box = ShowProgressMessage("Loading", "Test runs", c.start, c.end, c.withAbort);
        TFMessageWindow* dlg = shownBox();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), "Loading");
        EXPECT_EQ(dlg->LMessage()->text(), "Test runs");
        KIVO_WAIT_EQ(dlg->height(), c.height);
        EXPECT_EQ(dlg->ProgressBar()->isVisible(), c.bar);
        EXPECT_EQ(dlg->BCancel()->isVisible(), c.button);
        EXPECT_EQ(cursorShape(), Qt::WaitCursor);
        // QPointer becomes null when the window is deleted, so it can be tested after the close,
        // when dlg must not be used any more.
        QPointer<TFMessageWindow> guard(dlg);
        CloseProgressMessage(box);
        EXPECT_FALSE(guard); // closed and freed
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

TEST_F(QtProgress, AbortStopsTheBarAndKeepsTheAbortText)
{
    TProgressBoxPtr box = ShowProgressMessage("Copy", "Copying test runs", 1, 11, true);
    TFMessageWindow* dlg = shownBox();
    ASSERT_TRUE(dlg);
    // In the range 1 to 11 position 6 is (6 - 1) / (11 - 1), which is 50 percent. A range that
    // does not start at 0 shows that the start is subtracted.
    SetProgressPosition(box.get(), 6);
    EXPECT_EQ(dlg->ProgressBar()->value(), 50);

    // The hourglass gives way to the arrow while the mouse is over the button.
    QEvent enter(QEvent::Enter);
    // sendEvent delivers before it returns, so the cursor can be checked on the next line.
    QApplication::sendEvent(dlg->BCancel(), &enter);
    EXPECT_EQ(cursorShape(), Qt::ArrowCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(dlg->BCancel(), &leave);
    EXPECT_EQ(cursorShape(), Qt::WaitCursor);

    dlg->BCancel()->click();
    EXPECT_TRUE(box->Aborted());
    EXPECT_EQ(dlg->LMessage()->text(), "Abort process... please wait!");
    EXPECT_EQ(cursorShape(), Qt::ArrowCursor);
    // Both setters get the end of the range; a bar that still followed them would jump to 100.
    SetProgressPosition(box.get(), 11);
    SetProgressPositionFloat(box.get(), 11);
    EXPECT_EQ(dlg->ProgressBar()->value(), 50);
    EXPECT_EQ(dlg->LMessage()->text(), "Abort process... please wait!");
    EXPECT_TRUE(dlg->isVisible()); // open until the caller closes it
    CloseProgressMessage(box);
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(QtProgress, BarFollowsAtMostOncePerRepaintInterval)
{
    TProgressBoxPtr box = ShowProgressMessage("Load", "Data", 0, 100, false);
    auto* dlg = qobject_cast<TFProgressMessageWindow*>(shownBox());
    ASSERT_TRUE(dlg);
    // An interval no test run reaches: only the first move repaints.
    dlg->SetRepaintInterval(3600 * 1000);
    SetProgressPosition(box.get(), 10);
    EXPECT_EQ(dlg->ProgressBar()->value(), 10);
    // Both setters share one limit: 20 and 30 arrive within the interval, so the bar stays at 10.
    SetProgressPosition(box.get(), 20);
    SetProgressPositionFloat(box.get(), 30);
    EXPECT_EQ(dlg->ProgressBar()->value(), 10);
    // Once the interval has passed the bar shows the newest position.
    dlg->SetRepaintInterval(0);
    SetProgressPosition(box.get(), 40);
    EXPECT_EQ(dlg->ProgressBar()->value(), 40);
    CloseProgressMessage(box);
}

TEST_F(QtProgress, BoxIsCentredOnTheMainWindowOrHeldAtItsTop)
{
    QMainWindow main;
    main.setGeometry(100, 100, 800, 600);
    main.show();
    SetMainForm(&main);
    TProgressBoxPtr box = ShowProgressMessage("Load", "Data", 0, 100, false);
    TFMessageWindow* dlg = shownBox();
    ASSERT_TRUE(dlg);
    const QRect g = main.frameGeometry();
    // Centring goes by the outer frame. With a frame 800 wide and a box 300 wide, the box starts
    // (800 - 300) / 2 = 250 to the right of the frame's left edge.
    KIVO_WAIT_EQ(dlg->x(), g.left() + (g.width() - dlg->width()) / 2);
    KIVO_WAIT_EQ(dlg->y(), g.top() + (g.height() - dlg->height()) / 2);
    box->SetTopPosition(g.top() + 100);
    KIVO_WAIT_EQ(dlg->y(), g.top() + 100);
    // The value -1 takes the fixed top back and the box returns to the centre.
    box->SetTopPosition(-1);
    KIVO_WAIT_EQ(dlg->y(), g.top() + (g.height() - dlg->height()) / 2);
    CloseProgressMessage(box);
    // The main form is a local window, so the pointer to it is cleared before the window is
    // destroyed.
    SetMainForm(nullptr);
}
