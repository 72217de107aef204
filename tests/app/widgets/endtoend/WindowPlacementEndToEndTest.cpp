// Dialogs and tool windows of the real main window on runs of the generated installation: each opens transient for
// the window it serves (the modal ones modal), inside the screen and as large as its content; Escape closes the tool
// windows; Close All in a maximised window leaves the whole window laid out; the title names the current run.

#include "app/mainwindow/ChainParameters.h"
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/testruns/TestRunInfoTexts.h"
#include "app/widgets/OpenTestWindow.h"
#include "app/widgets/pages/FitChartPages.h"
#include "charts/widgets/FitResWindow.h"
#include "core/GlobalPaths.h"
#include "core/widgets/GuiRegistry.h"
#include "data/testruns/ViewNames.h"
#include "output/PageSetup.h"
#include "output/widgets/KivoPrintDialog.h"
#include "settings/UserSettingsGroups.h"
#include "settings/widgets/TemplateDialogs.h"
#include "tests/support/gui/Wait.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/PrintTestSupport.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QWindow>

using namespace kivo;
using namespace kivo::test;

namespace {

QWindow* transientOf(const QWidget* window)
{
    return window && window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
}

QRect screenArea(const QWidget* window)
{
    return window->screen()->availableGeometry();
}

// The window's area inside the screen (the offscreen platform's frame is a guess); a window whose minimum is larger
// than the screen at least with its top left corner on it.
bool insideOrAsFarAsItCan(const QWidget* window)
{
    const QRect area = screenArea(window);
    const QRect place = window->geometry();
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (minimum.width() > area.width() || minimum.height() > area.height())
        return area.contains(place.topLeft());
    return area.contains(place);
}

// The shown top-level window of that object name.
QWidget* shownWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            return w;
    return nullptr;
}

// The column whose header reads that text.
int columnOf(const QTableView& grid, const QString& caption)
{
    const QAbstractItemModel* model = grid.model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString().trimmed() == caption)
            return c;
    return -1;
}

// A calculation of the raw data made through the dialog with its first settings.
TEvaluationProcess* makeCalculation(MainWindowOnRun& w, const char* command, TProcessType type)
{
    if (!w.Open(w.Raw(), command))
        return nullptr;
    QTest::mouseClick(w.Find<QPushButton>("BApply"), Qt::LeftButton);
    TEvaluationProcess* made = w.LastOf(type);
    return w.CloseDialog() ? made : nullptr;
}

} // namespace

// Each dialog of a command opens transient for the main window, inside the screen and no smaller than its content
// asks; these leave the main window usable (its commands lock themselves while they show).
TEST(WindowPlacementEndToEnd, DialogsOpenInFrontOfTheMainWindowAndInsideTheScreen)
{
    MainWindowOnRun w({1});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    const struct {
        const char* what;
        std::function<QWidget*()> open;
        bool modal;
    } dialogs[] = {
        {"calculation dialog",
            [&]() -> QWidget* { return w.Open(w.Raw(), CalcCommand::StandardsCurveCalc) ? w.Dialog() : nullptr; },
            false},
        {"Create Template",
            [&]() -> QWidget* {
                return w.Trigger(TestRunCommand::CreateTemplate) ? OpenOrSaveTemplateDialog().data() : nullptr;
            },
            false},
        {"Assign Template",
            [&]() -> QWidget* {
                return w.Trigger(TestRunCommand::AssignTemplate) ? AssignTemplateDialog().data() : nullptr;
            },
            false},
        {"test-run manager",
            [&]() -> QWidget* { return w.Trigger(CalcCommand::OpenMeasurement) ? w.form->ManagerWindow() : nullptr; },
            false},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        QPointer<QWidget> dialog = d.open();
        ASSERT_FALSE(dialog.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
        EXPECT_EQ(transientOf(dialog), w.form->windowHandle());
        EXPECT_EQ(dialog->windowModality() != Qt::NonModal, d.modal);
        EXPECT_TRUE(insideOrAsFarAsItCan(dialog))
            << dialog->x() << "," << dialog->y() << " " << dialog->width() << "x" << dialog->height();
        const QSize content = dialog->minimumSizeHint().boundedTo(screenArea(dialog).size());
        EXPECT_GE(dialog->width(), content.width());
        EXPECT_GE(dialog->height(), content.height());
        if (dialog == w.Dialog()) {
            EXPECT_TRUE(w.CloseDialog());
        } else if (auto* modal = qobject_cast<QDialog*>(dialog.data())) {
            modal->reject();
        } else {
            dialog->close();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 5000));
    }
}

// The manager shows Date, Time and # Well without scrolling, in the same place each time, and Escape closes it.
TEST(WindowPlacementEndToEnd, TheManagerFitsItsColumnsAndEscapeClosesIt)
{
    MainWindowOnRun w({2});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    QRect first;
    for (int shown = 0; shown < 3; ++shown) {
        SCOPED_TRACE(shown);
        ASSERT_TRUE(w.Trigger(CalcCommand::OpenMeasurement));
        TOpenTestWindow* manager = w.form->ManagerWindow();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(manager));
        auto* grid = manager->findChild<QTableView*>(QStringLiteral("cxGrid"));
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->model()->rowCount() > 0; }, 5000));
        QApplication::processEvents();
        EXPECT_TRUE(insideOrAsFarAsItCan(manager));
        // Date, Time and # Well without scrolling, where the screen is wide enough; else as wide as the screen.
        const QHeaderView* header = grid->horizontalHeader();
        int columnsRight = 0;
        for (const char* caption : {"Date", "Time", "# Well"}) {
            const int column = columnOf(*grid, QString::fromLatin1(caption));
            ASSERT_GE(column, 0) << caption;
            if (!grid->isColumnHidden(column))
                columnsRight = std::max(columnsRight, header->sectionPosition(column) + header->sectionSize(column));
        }
        const int chrome = manager->frameGeometry().width() - grid->viewport()->width();
        if (columnsRight + chrome <= screenArea(manager).width()) {
            EXPECT_LE(columnsRight - header->offset(), grid->viewport()->width()) << "the columns need scrolling";
        } else {
            KIVO_WAIT_EQ(manager->frameGeometry().width(), screenArea(manager).width()) << "grown to the screen";
        }
        // The same place each time, frame and all.
        if (shown == 0)
            first = manager->frameGeometry();
        KIVO_WAIT_EQ(manager->frameGeometry(), first) << "moved between shows";
        MainWindowOnRun::Activate(manager);
        QTest::keyClick(grid, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([manager] { return !manager->isVisible(); }, 5000));
    }
}

// The standards fit results window: in front of the main window, inside the screen, the whole formula and every
// name shown; it grows with the window, and Escape closes it.
TEST(WindowPlacementEndToEnd, TheFitResultsWindowShowsItsWholeContent)
{
    MainWindowOnRun w({1});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    TEvaluationProcess* curve = makeCalculation(w, CalcCommand::StandardsCurveCalc, tpStandardsCalculation);
    ASSERT_NE(curve, nullptr) << w.LastBox();
    ASSERT_TRUE(w.Click(curve));
    w.form->SetActivePage(TPageIndex::Standards);
    w.form->StandardCurvePage()->Refill(false);
    QTest::mouseClick(w.form->StandardCurvePage()->Results, Qt::LeftButton);
    QWidget* shown = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (shown = shownWindow(QStringLiteral("FitResFormStandards"))); }, 5000));
    auto* window = qobject_cast<TFitResWindow*>(shown);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(transientOf(window), w.form->windowHandle());
    EXPECT_TRUE(insideOrAsFarAsItCan(window));

    TFitPage* page = window->FindPage(curve->GetID());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->FormulaLabel, nullptr);
    const QLabel& formula = *page->FormulaLabel;
    EXPECT_TRUE(formula.text().startsWith(QStringLiteral("Formula: "))) << formula.text().toStdString();
    EXPECT_GE(formula.height(), formula.heightForWidth(formula.width())) << "the formula is cut";
    ASSERT_FALSE(page->Grids.empty());
    for (const TAdvStringGrid* grid : page->Grids) {
        const QFontMetrics metrics(grid->font());
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int col = 0; col < grid->columnCount(); ++col) {
                const QString text = grid->Cell(col, row);
                EXPECT_LE(metrics.horizontalAdvance(text), grid->columnWidth(col)) << text.toStdString() << " is cut";
            }
    }
    // The whole page shows without scrolling when the screen has room for it.
    const QWidget* sheet = page->Sheet;
    if (sheet->minimumWidth() + 40 < screenArea(window).width()) {
        EXPECT_GE(sheet->width(), sheet->minimumWidth());
    }
    // So does each page's caption on its tab ("Linear regression fit based on ..." was cut).
    const QTabBar* tabs = window->PCFitResults->tabBar();
    const QWidget* viewport = window->findChild<QScrollArea*>(QStringLiteral("FitResultsScroll"))->viewport();
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        const QRect tab = tabs->tabRect(i);
        EXPECT_GT(tab.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
        if (tabs->sizeHint().width() + 40 < screenArea(window).width()) {
            EXPECT_LE(tabs->mapTo(viewport, tab.topRight()).x(), viewport->width());
        }
    }

    // Wider, the page and the formula go with the window.
    const int formulaWidth = formula.width();
    const int sheetWidth = sheet->width();
    window->resize(window->width() + 120, window->height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->width() >= sheetWidth + 100; }, 5000));
    if (page->FormulaAnchoredRight) {
        EXPECT_GT(formula.width(), formulaWidth);
    }

    MainWindowOnRun::Activate(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return !shownWindow(QStringLiteral("FitResFormStandards")); }, 5000));
}

// Close All Test Runs in a maximised window: the window keeps its screen and the content fills it.
TEST(WindowPlacementEndToEnd, CloseAllInAMaximisedWindowLeavesTheWholeWindowLaidOut)
{
    MainWindowOnRun w({2});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    w.form->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.form->isMaximized(); }, 5000));
    QApplication::processEvents();
    const QSize maximised = w.form->size();
    // The placement the window's settings keep; after Close All the new settings manager brings it back.
    TSVArray placement;
    for (const char* name : {"Left", "Top", "Width", "Heigth", "WindowState"})
        placement.push_back({QString::fromLatin1(name), QVariant()});
    CollectMainFormSettings(placement);
    ASSERT_TRUE(w.Trigger(CalcCommand::CloseAll));
    EXPECT_EQ(w.Chain(), nullptr) << w.LastBox();
    RestoreMainFormSettings(placement);
    QApplication::processEvents();
    EXPECT_TRUE(w.form->isMaximized());
    KIVO_WAIT_EQ(w.form->size(), maximised);
    const QRect central = w.form->centralWidget()->geometry();
    EXPECT_GE(central.right(), w.form->width() - 8) << "the content ends at " << central.right();
    EXPECT_GE(central.bottom(), w.form->height() - 80) << "the content ends at " << central.bottom();
}

// The title names the current run, follows a switch and a close, and comes back to the program's own after the
// last run closes.
TEST(WindowPlacementEndToEnd, TheTitleFollowsTheCurrentRun)
{
    MainWindowOnRun w({2, 3});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    const auto titleOf = [&](int32_t run) {
        const int32_t id = w.form->Controller().Lifecycle().FindOpenChain(run);
        TProcessChain* chain = id >= 0 ? GetEngineProcessManager()->GetChain(id) : nullptr;
        return TTestRunInfoTexts::RunWindowCaption(
            chain ? ChainStringParameter(chain, SP_TestName) : QString(), run, ReaderDisplayName, ReaderInstance);
    };
    EXPECT_EQ(w.form->windowTitle(), titleOf(3));

    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    const int32_t two = w.form->Controller().Lifecycle().FindOpenChain(2);
    ASSERT_GE(two, 0);
    ASSERT_TRUE(w.ClickNode(tree.GetTestRunNode(two)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.form->windowTitle() == titleOf(2); }, 5000))
        << w.form->windowTitle().toStdString();

    const QString three = titleOf(3);
    ASSERT_TRUE(w.Trigger(TestRunCommand::CloseTestRun));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.form->windowTitle() == three; }, 5000))
        << w.form->windowTitle().toStdString();

    ASSERT_TRUE(w.Trigger(CalcCommand::CloseAll));
    EXPECT_EQ(w.form->windowTitle(), TTestRunInfoTexts::WindowCaption(ReaderDisplayName, ReaderInstance));
}

// The print pages dialog is modal in front of the main window, and its PDF file dialog opens over it, not behind.
TEST(WindowPlacementEndToEnd, ThePdfFileDialogOpensOverThePrintPagesDialog)
{
    ScopedPageSetup pageSetup;
    const TPrintGeneratorFlags savedFlags = PrintGeneratorFlags();
    FakePrinterDevice device {300};
    device.Names.clear();
    device.Index = -1;
    TScopedGuiSlot<IPrinterDevice> installed {Gui().PrinterDevice, &device};
    TScopedGuiMaker<TPrintDialogFactory> printDialog {Gui().PrintDialog, Gui().PrintDialog};
    MainWindowOnRun w({1});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    InstallKivoPrintDialog();
    ReadPrinterPhysicalArea();
    QWindow* transient = nullptr;
    bool modal = false;
    bool inside = false;
    const void* asked = nullptr;
    const void* owner = nullptr;
    const bool ran = MainWindowOnRun::DriveDialog<TKivoPrintDialog>([&] { w.form->Shell().PrintClick(); },
        [&](TKivoPrintDialog& dialog) {
            transient = transientOf(&dialog);
            modal = dialog.isModal();
            inside = insideOrAsFarAsItCan(&dialog);
            for (const TAddRow& row : dialog.AddRows().Rows())
                if (row.Kind->Name == QLatin1String("Microplate View"))
                    QTest::mouseClick(dialog.findChild<QToolButton*>(row.ButtonName()), Qt::LeftButton);
            const size_t before = w.program.Files.Requests().size();
            w.program.Files.EnqueueCancel();
            asked = &dialog;
            QTest::mouseClick(dialog.MainButton(), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.program.Files.Requests().size() > before; }, 5000));
            if (w.program.Files.Requests().size() > before)
                owner = w.program.Files.Requests().back().Owner;
        });
    PrintGeneratorFlags() = savedFlags;
    ASSERT_TRUE(ran);
    EXPECT_EQ(transient, w.form->windowHandle());
    EXPECT_TRUE(modal);
    EXPECT_TRUE(inside);
    EXPECT_EQ(owner, asked) << "the file dialog belongs to the print pages dialog";
}
