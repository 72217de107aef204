// "Manage Test Runs" in front of the main window: transient for it as the window system sees it (under Xvfb the
// X11 property the window manager reads), also after an open run was deleted from it and its boxes were answered.
#include "tools/harness/MainWindowOnRun.h"

#include <QTableView>
#include <QWindow>

#ifdef KIVO_TEST_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <memory>
#endif

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

#ifdef KIVO_TEST_XCB
// WM_TRANSIENT_FOR of the X11 window; 0 without one.
WId x11TransientFor(WId window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return 0;
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, false, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &free);
    if (!reply || xcb_get_property_value_length(reply.get()) < int(sizeof(xcb_window_t)))
        return 0;
    return WId(*static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get())));
}
#endif

// The window the window system keeps this one in front of: under xcb the X11 property itself; elsewhere the
// transient parent Qt hands the platform, which xcb writes only for dialog-like windows (a plain window with a
// parent gets none).
QWidget* transientFor(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    if (!handle)
        return nullptr;
#ifdef KIVO_TEST_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const WId parent = x11TransientFor(window->winId());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (parent && top->internalWinId() == parent)
                return top;
        return nullptr;
    }
#endif
    const Qt::WindowType type = handle->type();
    const bool transientKind = type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (transientKind && top->windowHandle() && top->windowHandle() == handle->transientParent())
            return top;
    return nullptr;
}

} // namespace

TEST(ManagerWindowEndToEnd, StaysInFrontOfTheMainWindowAfterAnOpenRunIsDeleted)
{
    MainWindowOnRun w({3});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    TOpenTestWindow* manager = w.ManagerWithSelected({3});
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager));
    EXPECT_EQ(transientFor(manager), w.form.get());

    // Run 3 deleted while it is open: it is closed first, the boxes answered as they come.
    auto* grid = manager->findChild<QTableView*>(QStringLiteral("cxGrid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(w.Activate(manager));
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->Controller().Model().RowOfTestRun(3) < 0; }, 5000))
        << w.LastBox();
    EXPECT_EQ(w.form->Controller().Lifecycle().FindOpenChain(3), -1);
    EXPECT_TRUE(manager->isVisible());
    EXPECT_EQ(transientFor(manager), w.form.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == manager; }, 5000))
        << "the active window: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
}
