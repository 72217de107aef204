// Owners of dialogs and tool windows: a file dialog opens over the window that asks for it (else over the modal
// dialog in front), and the owner filter makes windows shown without a parent transient for the window in front
// and lets an Escape nothing else takes close the non-modal tool windows.

#include "core/widgets/QtFileDialogs.h"
#include "core/widgets/WidgetServices.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// The main window the owners fall back to, shown for the test and no longer the main one afterwards.
struct ShownMainWindowForOwners {
    ShownMainWindowForOwners()
    {
        SetMainForm(&main);
        main.resize(400, 300);
        main.show();
        shown = QTest::qWaitForWindowExposed(&main);
    }
    ~ShownMainWindowForOwners() { SetMainForm(nullptr); }
    QMainWindow main;
    bool shown = false;
};

// The parent of the file dialog that `choose` opens; the dialog is cancelled as soon as it shows.
QWidget* fileDialogParentOf(const std::function<void()>& choose)
{
    QPointer<QWidget> parent;
    bool seen = false;
    QObject pending;
    std::function<void()> poll = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                seen = true;
                parent = dialog->parentWidget();
                dialog->reject();
                return;
            }
        QTimer::singleShot(20, &pending, poll);
    };
    QTimer::singleShot(0, &pending, poll);
    choose();
    return seen ? parent.data() : nullptr;
}

} // namespace

TEST(WindowOwners, AFileDialogOpensOverTheWindowThatAsksForIt)
{
    ShownMainWindowForOwners main;
    ASSERT_TRUE(main.shown);
    TQtFileDialogHandler files;
    QDialog asking(&main.main);
    asking.setObjectName(QStringLiteral("AskingDialog"));
    asking.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&asking));
    QString path;

    TFileDialogRequest request;
    request.Title = QStringLiteral("Save Print Pages to PDF File...");
    request.Save = true;
    request.Owner = &asking;
    EXPECT_EQ(fileDialogParentOf([&] { files.ChooseFile(request, path); }), &asking);

    // Without an owner: over the modal dialog in front, not the main window behind it.
    request.Owner = nullptr;
    asking.setWindowModality(Qt::ApplicationModal);
    asking.hide();
    asking.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &asking; }, 5000));
    EXPECT_EQ(fileDialogParentOf([&] { files.ChooseFile(request, path); }), &asking);
    EXPECT_TRUE(path.isEmpty());
}

TEST(WindowOwners, WindowsWithoutAParentOpenInFrontOfTheMainWindowAndToolWindowsCloseOnEscape)
{
    ShownMainWindowForOwners main;
    ASSERT_TRUE(main.shown);
    TWindowOwnerFilter filter;
    QApplication::instance()->installEventFilter(&filter);

    QDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowHandle()->transientParent(), main.main.windowHandle());
    dialog.hide();

    // A tool window closes on an Escape that nothing in it takes, each time it shows; one that takes the key keeps
    // it; the main window takes no owner and never closes on Escape.
    struct KeepsEscape : QWidget {
        KeepsEscape()
            : QWidget(nullptr, Qt::Window)
        { }
        void keyPressEvent(QKeyEvent* event) override { event->setAccepted(event->key() == Qt::Key_Escape); }
    };
    QWidget tool(nullptr, Qt::Window);
    KeepsEscape keeping;
    const struct {
        const char* what;
        QWidget* window;
        bool closes;
    } windows[] = {{"tool window", &tool, true}, {"shown again", &tool, true}, {"takes Escape", &keeping, false},
        {"main window", &main.main, false}};
    for (const auto& c : windows) {
        SCOPED_TRACE(c.what);
        c.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window));
        if (c.window != &main.main)
            EXPECT_EQ(c.window->windowHandle()->transientParent(), main.main.windowHandle());
        else
            EXPECT_EQ(c.window->windowHandle()->transientParent(), nullptr);
        c.window->activateWindow();
        QApplication::setActiveWindow(c.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == c.window; }, 5000));
        QTest::keyClick(c.window, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(!c.window->isVisible(), c.closes);
    }
    QApplication::instance()->removeEventFilter(&filter);
}
