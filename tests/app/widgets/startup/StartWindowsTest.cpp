/*
 * Drives the start-up windows as a user would and checks how the command line is read. Closing,
 * deleting and fading finish in the event loop, so many checks wait for a result instead of
 * reading it at once. Windows that delete themselves are watched through QPointer, which turns
 * null when they are gone. The command-line test starts this same test program as a child process,
 * and a second test in that child prints the parsed values for the parent to compare.
 */
#include "app/startup/CommandLine.h"
#include "app/startup/ReaderListModel.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/startup/AboutWindow.h"
#include "app/widgets/startup/FSelReaderDialog.h"
#include "app/widgets/startup/KivoStartImageWindow.h"
#include "app/widgets/startup/StartupWidgets.h"
#include "platform/InstallationRoot.h"
#include "tests/support/gui/Wait.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

using namespace kivo;

namespace {

// Both readers have the same name, so the tests tell them apart by row: 0 for the first, 1 for the
// second.
TReaderTypes twoReaders()
{
    return {{"Halvar", "HA", "Halvar", 8, "C:\\Reader\\", 1, 5, 20},
        {"Halvar", "HA", "Halvar", 8, "C:\\Reader2\\", 2, 5, 30}};
}

// Drives the window as the user would and answers the row chosen when it closed (-1: none) and how often the
// start was told.
struct Selection {
    // Declared before the window, which works on this model: members are destroyed in reverse
    // order, so the model outlives the window.
    TReaderListModel readers;
    int closed = 0;
    std::unique_ptr<TFSelReaderDialog> window;

    Selection()
    {
        readers.SetReaders(twoReaders());
        // The callback captures this, so a Selection has to stay where it was built and must not
        // be copied or moved.
        window = std::make_unique<TFSelReaderDialog>(readers, [this] { ++closed; });
        window->show();
        window->activateWindow();
        // Accelerators reach the active window only.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The point is in the coordinates of the grid's viewport, so clicks that use it have to be
    // sent to the viewport, not to the grid.
    QPoint rowCentre(int row) const
    {
        return window->Grid()->visualRect(readers.index(row, TReaderListModel::rcName)).center();
    }
};

} // namespace

TEST(ReaderSelectionWindow, EveryWayOfClosingTellsTheStartOnce)
{
    const struct {
        const char* what;
        std::function<void(Selection&)> act;
        int chosen;
        // Marks the cases whose effect arrives later, because they cannot be checked right after
        // the key press.
        bool accelerator = false;
    } cases[] = {
        {"OK on the first row", [](Selection& s) { s.window->findChild<QPushButton*>("BOK")->click(); }, 0},
        {"double click",
            [](Selection& s) {
                // A double click follows a first click, as the user's does.
                QTest::mouseClick(s.window->Grid()->viewport(), Qt::LeftButton, {}, s.rowCentre(1));
                QTest::mouseDClick(s.window->Grid()->viewport(), Qt::LeftButton, {}, s.rowCentre(1));
            },
            1},
        {"Enter on the second row",
            [](Selection& s) {
                // Enter acts on the current row, so the second row is made current first; it would
                // otherwise choose row 0, as Alt+O does.
                s.window->Grid()->setCurrentIndex(s.readers.index(1, 1));
                QTest::keyClick(s.window->Grid(), Qt::Key_Return);
            },
            1},
        {"Alt+O", [](Selection& s) { QTest::keyClick(s.window.get(), Qt::Key_O, Qt::AltModifier); }, 0, true},
        {"Cancel", [](Selection& s) { s.window->findChild<QPushButton*>("BCancel")->click(); }, -1},
        {"Alt+C", [](Selection& s) { QTest::keyClick(s.window->Grid(), Qt::Key_C, Qt::AltModifier); }, -1, true},
        {"Escape", [](Selection& s) { QTest::keyClick(s.window->Grid(), Qt::Key_Escape); }, -1},
        {"close button", [](Selection& s) { s.window->close(); }, -1},
    };
    for (const auto& c : cases) {
        // A new window and model for each case, so neither the chosen row nor the count carries
        // over.
        Selection s;
        c.act(s);
        if (c.accelerator) {
            // An accelerator clicks its button a moment later, from the event loop.
            KIVO_WAIT_TRUE(!s.window->isVisible());
        } else {
            EXPECT_FALSE(s.window->isVisible()) << c.what;
            // The count is still 0 although the window is already hidden: the callback runs later,
            // when the code that closed the window has returned. The accelerator cases skip this
            // check, as their wait may already have run the callback.
            EXPECT_EQ(s.closed, 0) << c.what << ": told from the event loop, not inside the close";
        }
        QApplication::processEvents();
        // Exactly 1 also rules out a second report, for instance from a button that first chooses
        // and then closes the window.
        EXPECT_EQ(s.closed, 1) << c.what;
        EXPECT_EQ(s.readers.SelectedRow(), c.chosen) << c.what;
    }
}

TEST(ReaderSelectionWindow, ShowsTheReadersWithTheFirstCurrentAndTabsThroughItsButtons)
{
    Selection s;
    EXPECT_EQ(s.window->windowTitle(), "Select a Reader");
    QTableView* grid = s.window->Grid();
    EXPECT_EQ(grid->objectName(), "StringGrid1");
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), "Version");
    EXPECT_TRUE(grid->hasFocus());
    QStringList order;
    // Follows Qt's focus chain, which also contains widgets that Tab does not stop at. Those with
    // NoFocus are passed over, and coming back to the grid ends the inner loop so that it cannot
    // run forever.
    QWidget* w = grid;
    for (int i = 0; i < 4; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        while (w != grid && w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(order, QStringList({"StringGrid1", "BOK", "BCancel", "BHelp"}));
    EXPECT_EQ(s.window->findChild<QPushButton*>("BHelp")->text(), "&Help");
    // A click on no row chooses nothing and leaves the window open.
    grid->setCurrentIndex({});
    s.window->findChild<QPushButton*>("BOK")->click();
    EXPECT_TRUE(s.window->isVisible());
}

TEST(StartWindow, DrawsItsVersionIntoThePictureAndFadesIn)
{
    const struct {
        const char* what;
        TProgramVersion version;
        QString text;
    } cases[] = {
        {"version", {true, "0.4.1", true}, "Program version: 0.4.1"},
        {"no version info", {}, "Programm version: no version info available"},
    };
    // Kept outside the loop because both pictures are compared after their windows are gone.
    QImage pictures[2];
    for (int i = 0; i < 2; ++i) {
        const auto& c = cases[i];
        TKivoStartImageWindow form(c.version);
        form.ShowSplash();
        EXPECT_EQ(form.VersionLabel()->text(), c.text) << c.what;
        // The labels only give the texts and their places.
        EXPECT_FALSE(form.VersionLabel()->isVisible()) << c.what;
        EXPECT_FALSE(form.PreliminaryLabel()->isVisible()) << c.what;
        EXPECT_TRUE(form.Picture()->isVisible()) << c.what;
        // Read straight after showing, while the fade has barely begun; the wait below then
        // follows it up to full opacity.
        EXPECT_LT(form.windowOpacity(), 0.1) << c.what;
        KIVO_WAIT_EQ(form.windowOpacity(), 1.0);
        EXPECT_FALSE(form.Fading()) << c.what;
        pictures[i] = form.Picture()->pixmap().toImage();
        // The form lives on the stack. With delete on close left on, closing it would also ask Qt
        // to delete an object that the scope destroys itself.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // "Preliminary!" and the version text are in the picture: the two pictures differ just there.
    const QRect preliminary(30, 258, 200, 22);
    const QRect elsewhere(300, 60, 100, 40);
    const auto differs = [&](const QRect& r) {
        // QRect's bottom and right are the last pixels inside the rectangle, so both loops include
        // them. One differing pixel is enough to stop.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (pictures[0].pixel(x, y) != pictures[1].pixel(x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(differs(preliminary));
    EXPECT_FALSE(differs(elsewhere));
}

TEST(AboutWindow, ShowsTheVersionsAndClosesOnAClick)
{
    const struct {
        const char* what;
        TProgramVersion version;
        QString versionLabel;
        QString build;
    } cases[] = {
        {"version", {true, "0.4.1\r\t\t         Build: \tv0.4.1-7-g2f0c9e1", false}, "0.4.1", "1-7-g2f0c9e1"},
        {"no version info", {}, "", "Programm version: no version info available"},
    };
    for (const auto& c : cases) {
        // Each case runs with and without fading, because a window that fades takes longer to open
        // and to be freed.
        for (const bool fade : {false, true}) {
            // The window deletes itself after closing, so it is created with new and watched, not
            // owned.
            QPointer<TAboutWindow> form
                = new TAboutWindow(MakeAboutTexts(c.version, "Halvar", QString(), "2.1", "Eigen 3.4"));
            form->ShowAbout(fade);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form.data()));
            EXPECT_EQ(form->Label("LVersion")->text(), c.versionLabel) << c.what;
            EXPECT_EQ(form->Label("LBuildNo")->text(), c.build) << c.what;
            EXPECT_EQ(form->Label("LMappingVersion")->text(), "unknown") << c.what;
            EXPECT_EQ(form->Label("LMathLib")->text(), "Maths library:") << c.what;
            EXPECT_EQ(form->Label("LRName")->text(), "Halvar") << c.what;
            EXPECT_FALSE(form->Label("LVersion")->isVisible()) << c.what;
            if (fade) {
                // Waits until the fade-in is complete, so that the click meets a window at rest.
                KIVO_WAIT_EQ(form->windowOpacity(), 1.0);
            }
            QTest::mouseClick(form->Picture(), Qt::LeftButton, {}, QPoint(100, 200));
            // Freed once closed, after fading out when it faded in.
            KIVO_WAIT_TRUE(form.isNull());
        }
    }
}

TEST(AboutWindow, EscapeClosesItAndOnlyOneIsShown)
{
    ShowAboutForm();
    QPointer<TAboutWindow> first = AboutForm();
    ASSERT_FALSE(first.isNull());
    // The second call has to find the open window and reuse it, so the pointer stays the same.
    ShowAboutForm();
    EXPECT_EQ(AboutForm(), first.data());
    KIVO_WAIT_TRUE(!first->Fading());
    QTest::keyClick(first.data(), Qt::Key_Escape);
    KIVO_WAIT_TRUE(first.isNull());
}

// Shown again while it fades out, the window stays once its fade-in is over.
TEST(AboutWindow, ShownAgainWhileFadingOutStays)
{
    ShowAboutForm();
    QPointer<TAboutWindow> window = AboutForm();
    ASSERT_FALSE(window.isNull());
    KIVO_WAIT_TRUE(!window->Fading());
    window->close();
    // Confirms that close started a fade instead of hiding the window at once; otherwise the next
    // call would not meet a window that is fading out.
    ASSERT_TRUE(window->Fading());
    ShowAboutForm();
    EXPECT_EQ(AboutForm(), window.data());
    // Accepts either outcome, so a window that is wrongly freed ends the wait and fails at the
    // next line instead of being read through a null pointer.
    KIVO_WAIT_TRUE(window.isNull() || !window->Fading());
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window.data(), Qt::Key_Escape);
    KIVO_WAIT_TRUE(window.isNull());
}

// The windows as the start-up drives them: the hidden main window, whose first show closes the start window, and
// the selection window, whose frame close tells the start once with no reader chosen.
TEST(StartupWidgets, TheMainWindowsFirstShowClosesTheStartWindow)
{
    // Sets the application's display name back when the test ends. Being a destructor, it also
    // runs when a failed ASSERT returns early, so later tests do not inherit the start-up title.
    struct DisplayNameGuard {
        QString saved = QApplication::applicationDisplayName();
        ~DisplayNameGuard() { QApplication::setApplicationDisplayName(saved); }
    } displayName;
    TStartupWidgets windows;
    windows.SetApplicationTitle(QStringLiteral("KIVO - initializing..."));
    // The start-up works with the interface returned here, while Form gives the same window as a
    // widget for the checks.
    IStarterMainWindow* main = windows.CreateMainWindow();
    ASSERT_NE(windows.Form(), nullptr);
    EXPECT_FALSE(windows.Form()->isVisible());

    windows.ShowStartWindow();
    // Watched through QPointer, because the start window is freed from the event loop some time
    // after the main window is shown.
    QPointer<TKivoStartImageWindow> start = StartImageForm();
    ASSERT_FALSE(start.isNull());
    EXPECT_TRUE(start->isVisible());
    main->ShowMainWindow();
    EXPECT_TRUE(windows.Form()->isVisible());
    KIVO_WAIT_TRUE(start.isNull());

    TReaderListModel readers;
    readers.SetReaders(twoReaders());
    int closed = 0;
    windows.ShowReaderSelection(readers, [&] { ++closed; });
    ASSERT_NE(windows.ReaderSelection(), nullptr);
    EXPECT_TRUE(windows.ReaderSelection()->isVisible());
    windows.ReaderSelection()->close();
    KIVO_WAIT_EQ(closed, 1);
    // No reader is chosen although the start was told, which is how the start-up can recognise a
    // cancelled selection.
    EXPECT_EQ(readers.SelectedReader(), nullptr);

    windows.StartupFinished();
    // Once start-up is finished, closing the last window has to end the program.
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    // Titles lose the start-up suffix: the platform appends no display name to any title.
    EXPECT_TRUE(QApplication::applicationDisplayName().isEmpty());
    EXPECT_FALSE(windows.Form()->windowTitle().contains(QStringLiteral("initializing")));
    // Frees the windows, so main must not be used after this line.
    windows.ReleaseWindows();
    EXPECT_EQ(windows.Form(), nullptr);
    EXPECT_EQ(windows.ReaderSelection(), nullptr);
}

// The application object takes its own options off the command line before the start-up reads the rest.
TEST(CommandLine, TheApplicationObjectLeavesOnlyTheProgramsParameters)
{
    const struct {
        QStringList arguments;
        // Six values joined by bars: reader id, user name, user path, test run text, test run
        // number and debug mode. In the first case "Operator1" comes back in upper case, and "-1"
        // appears both as text and as number. A parameter that is not given leaves its place empty
        // or 0.
        QString values;
    } cases[] = {
        {{"HA1", "-platform", "offscreen", "Operator1", "C:\\U", "-1"}, "HA1|OPERATOR1|C:\\U|-1|-1|0"},
        {{"-platform", "offscreen", "DEBUG"}, "||||0|1"},
        {{"--root", "/srv/x", "HA2", "-platform", "offscreen"}, "HA2||||0|0"},
    };
    for (const auto& c : cases) {
        QProcess peer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Tells the child that it is the peer; without this variable the peer test skips itself.
        env.insert("KIVO_TEST_PEER_ROLE", "commandline");
        // With the inherited variable removed, the child's platform comes from the -platform
        // argument, whose removal from the list is what this test is about.
        env.remove("QT_QPA_PLATFORM");
        peer.setProcessEnvironment(env);
        // Starts the running test program itself, limited to the peer test, with the case's
        // arguments after the filter.
        peer.start(
            QCoreApplication::applicationFilePath(), QStringList {"--gtest_filter=CommandLinePeer.*"} + c.arguments);
        ASSERT_TRUE(peer.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(peer.readAllStandardOutput());
        // The test framework prints lines of its own, so the marker is searched for. It is 7
        // characters long, and the text from there to the line end is the result.
        const qsizetype at = out.indexOf("VALUES ");
        ASSERT_GE(at, 0) << out.toStdString();
        EXPECT_EQ(out.mid(at + 7).section('\n', 0, 0), c.values) << c.arguments.join(' ').toStdString();
    }
}

// The program whose command line the test above reads; skipped in a normal run.
TEST(CommandLinePeer, PrintsTheStartValues)
{
    if (qEnvironmentVariable("KIVO_TEST_PEER_ROLE") != "commandline")
        GTEST_SKIP() << "only started by the command-line test";
    QStringList arguments = QCoreApplication::arguments();
    // The filter option was added for the test framework and would otherwise be parsed as one of
    // the program's parameters.
    arguments.removeIf([](const QString& a) { return a.startsWith("--gtest"); });
    QString root;
    // Has to run before Parse: it takes --root and its folder out of the list, so in the third
    // case "HA2" is the first parameter left.
    ASSERT_TRUE(TakeRootOption(arguments, &root));
    const TStartValues v = TCommandLine::Parse(arguments);
    // The order of the fields is the one the parent's table expects, so both have to be changed
    // together.
    std::cout << "VALUES "
              << QStringList({v.StartReaderId, v.StartUserName, v.StartUserPath, v.StartTestRunText,
                                 QString::number(v.StartTestRunNo), QString::number(v.DebugMode)})
                     .join('|')
                     .toStdString()
              << std::endl;
}
