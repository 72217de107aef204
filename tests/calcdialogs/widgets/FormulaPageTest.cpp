// The formula page's real controls driven by QTest: the buttons build a formula, the line's keys and mouse select
// whole tokens, the concerned contents stay open while checked, and formula files go out and come back through the
// page's buttons.
#include "calcdialogs/widgets/FormulaPage.h"
#include "calcdialogs/widgets/CalcDialogsWidgets.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/widgets/GuiRegistry.h"
#include "engine/SettingsObjects.h"
#include "tests/calcdialogs/CalcDialogTestSupport.h"
#include "tests/calcdialogs/formula/FormulaScript.h"
#include "tests/support/ProgramInstallationFixture.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/EngineTestRuns.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Puts the formula page into a real calculation dialog over a small run and checks the formula
// line, the state label and the settings that Apply confirms. This stub stands in for the workflow
// and offers the chain's first process as the sole input, so no workflow window is needed. The
// fixture opens the run, installs the page, and then lets the controller build the dialog, in that
// order. Button clicks and key events change the line, and an Apply sends a formula object to the
// recorder, which appends it to the confirmed list.
struct RawDataInput : IWorkflowProcesses {
    TProcessList GetChainProcesses(int32_t) override { return {}; }
    // The type list and the flags are ignored: whatever is asked for, the answer is the process at
    // index 0 under a fixed caption.
    TProcessCaptionList GetChainProcessList(TProcessChain* chain, const TProcessTypes&, bool, bool, bool) override
    {
        return {{QStringLiteral("Raw data"), chain->GetProcessByIndex(0)}};
    }
    void SetWellBorder(double) override { }
};

class FormulaPageWidgetTest : public ProgramInstallationFixture {
protected:
    void SetUp() override
    {
        ProgramInstallationFixture::SetUp();
        MainDir = QStringLiteral("C:\\Program\\");
        ResetProgramState();
        // Set after the reset, so that the reset cannot undo it, and before the dialog is built.
        ProgramState().CurrentMeasType = MESSID_FLUO1;
        // A01 holds X1 and A02 holds B; the formula tests pick the well A01 and the content B from
        // these.
        manager.OpenRun(TestRunBuilder(96).Content("A", "X1", {"A01"}).Content("A", "B", {"A02"}).Build());
        InstallFormulaPage();
        events.FormulaCalcConfirmed = [this](const TFormulaObject& o) { confirmed.push_back(o); };
        controller = std::make_unique<TCalculationController>(
            &workflow, &manager, CalcDialogsViewMakers().Calculations, &events);
        controller->ShowDefineCalculations(tpFormula, {});
        // The cast is to a reference, so a form of another type throws at once instead of leaving
        // a null pointer for later.
        form = &dynamic_cast<TCalculationsDialog&>(controller->Form());
        page = form->findChild<TFormulaPage*>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use page and
        // line without checking them.
        ASSERT_NE(page, nullptr);
        line = page->FormulaLine();
    }
    void TearDown() override
    {
        // The dialog is destroyed while the program state and the base fixture's installation are
        // still in place; the base is torn down last.
        controller.reset();
        ResetProgramState();
        ProgramInstallationFixture::TearDown();
    }
    void click(const char* name)
    {
        auto* b = page->findChild<QPushButton*>(QLatin1String(name));
        // The assertion leaves only this helper, not the test, so the message names the button to
        // make later failures easy to trace.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void choose(const char* box, const QString& text)
    {
        auto* b = page->findChild<QComboBox*>(QLatin1String(box));
        ASSERT_NE(b, nullptr) << box;
        // A text that is not in the box gives index -1, which clears the selection instead of
        // failing here.
        b->setCurrentIndex(b->findText(text));
    }
    // The point of the line between two characters.
    QPoint at(int position)
    {
        // The caret is moved only to read its rectangle and then put back, so asking for a point
        // does not change where the next key acts.
        const int keep = line->cursorPosition();
        line->setCursorPosition(position);
        const QPoint p = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        line->setCursorPosition(keep);
        return p;
    }
    // Gives "x/(A01-B)". The brackets are inserted as a pair with the caret between them, so the
    // well, the minus and the content land inside. The caret ends at 8, behind B and before the
    // closing bracket.
    void buildFormula()
    {
        click("BXValue");
        click("BDiv");
        click("BBrackets");
        choose("CBFormulaWell", QStringLiteral("A01"));
        click("BMinus");
        choose("CBFormulaContent", QStringLiteral("B Blank"));
    }

    ScopedProcessManager manager;
    RawDataInput workflow;
    TScopedGuiMaker<TPageMaker> formulaPage {Gui().CalculationPages[size_t(PageIndexOfType(tpFormula))],
        Gui().CalculationPages[size_t(PageIndexOfType(tpFormula))]};
    // Outlives the controller, which reports its close to it.
    RecordingRequests events;
    // Declared after the manager, the workflow and the recorder it points to, so it is destroyed
    // before them.
    std::unique_ptr<TCalculationController> controller;
    std::vector<TFormulaObject> confirmed;
    // These three point into the controller's dialog and are not to be used once TearDown has
    // reset the controller.
    TCalculationsDialog* form = nullptr;
    TFormulaPage* page = nullptr;
    QLineEdit* line = nullptr;
    ScopedScriptedFileDialogs dialogs;
};

} // namespace

TEST_F(FormulaPageWidgetTest, ButtonsBuildTheFormulaAndApplyConfirmsIt)
{
    EXPECT_EQ(line->text(), FormulaPrompt);
    EXPECT_EQ(page->StateLabel()->text(), "Formula incomplete");
    EXPECT_FALSE(page->findChild<QPushButton*>("BExportF")->isEnabled());
    buildFormula();
    EXPECT_EQ(line->text(), "x/(A01-B)");
    EXPECT_EQ(line->cursorPosition(), 8);
    EXPECT_EQ(page->StateLabel()->text(), "Formula valid");
    EXPECT_TRUE(page->findChild<QPushButton*>("BExportF")->isEnabled());
    EXPECT_TRUE(page->findChild<QPushButton*>("BUndoFormula")->isEnabled());

    auto* fix = page->findChild<QLineEdit*>("EFixValue");
    line->setFocus();
    // Takes the caret from 8 to 9, behind the closing bracket. Without this the multiplication
    // would go inside the brackets.
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClicks(fix, "*");
    QTest::keyClick(fix, Qt::Key_Return); // not a number: nothing
    EXPECT_EQ(line->text(), "x/(A01-B)");
    click("BMult");
    fix->setText(QStringLiteral("2.5"));
    QTest::keyClick(fix, Qt::Key_Return);
    EXPECT_EQ(line->text(), "x/(A01-B)*2.5");
    SaveWidgetShot(*form, QStringLiteral("formula-page"));

    auto* unit = page->findChild<QComboBox*>("CBUnit");
    unit->lineEdit()->clear();
    QTest::keyClicks(unit->lineEdit(), " OD ");
    QTest::mouseClick(form->findChild<QPushButton*>("BApply"), Qt::LeftButton);
    ASSERT_EQ(confirmed.size(), 1u);
    // The unit was typed with a space on each side and has to come back trimmed.
    EXPECT_EQ(confirmed[0].UnitString, "OD");
    EXPECT_EQ(confirmed[0].ConcernedContents(), QStringList {"All"});
    EXPECT_EQ(confirmed[0].DisplayText, DefaultFormulaName);
    ASSERT_NE(confirmed[0].Formula(), nullptr);
    // The multiplication was added last, outside the brackets, so it is the root of the tree:
    // (x/(A01-B)) * 2.5.
    EXPECT_EQ(confirmed[0].Formula()->Operator(), toMult);
}

TEST_F(FormulaPageWidgetTest, KeysAndTheMouseWorkOnWholeTokens)
{
    buildFormula();
    line->setFocus();
    struct Case {
        const char* Name;
        int Caret;
        Qt::Key Key;
        const char* Text;
    };
    // The rows build on each other, each starting from the text the one before left. In "x/(-B)"
    // the position 6 is the end and 5 lies between B and the bracket, so Backspace there takes B.
    // Reordering the rows changes the expected texts.
    const Case cases[] = {
        {"Delete before A01 removes it", 3, Qt::Key_Delete, "x/(-B)"},
        {"Delete at the end does nothing", 6, Qt::Key_Delete, "x/(-B)"},
        {"Backspace removes the token before", 5, Qt::Key_Backspace, "x/(-)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        line->setCursorPosition(c.Caret);
        QTest::keyClick(line, Qt::Key_Left); // moves the interpreter's cursor, as the user's keys do
        QTest::keyClick(line, Qt::Key_Right);
        QTest::keyClick(line, c.Key);
        EXPECT_EQ(line->text(), c.Text);
    }
    // Two undos are enough for three keys, because the Delete at the end changed nothing and must
    // not leave an undo step.
    click("BUndoFormula");
    click("BUndoFormula");
    ASSERT_EQ(line->text(), "x/(A01-B)");

    // A drag from inside "A01" to inside "B" selects "A01-B".
    const QPoint from = at(4);
    const QPoint to = at(8);
    QTest::mousePress(line, Qt::LeftButton, {}, from);
    // Built by hand so that the event carries the held left button, which is what makes the move a
    // drag.
    QMouseEvent move(QEvent::MouseMove, to, line->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(line, &move);
    QTest::mouseRelease(line, Qt::LeftButton, {}, to);
    EXPECT_EQ(line->selectedText(), "A01-B");
    // Position 1 lies between "x" and "/", and the double click takes the token that starts there.
    QTest::mouseDClick(line, Qt::LeftButton, {}, at(1));
    EXPECT_EQ(line->selectedText(), "/");

    // Over DEL the previous token is shown selected.
    QTest::mouseClick(line, Qt::LeftButton, {}, at(9));
    auto* del = page->findChild<QPushButton*>("BDelete");
    QEvent enter(QEvent::Enter);
    // The event is sent directly to the button, so the check does not depend on where the real
    // pointer is.
    QApplication::sendEvent(del, &enter);
    EXPECT_EQ(line->selectedText(), ")");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(del, &leave);
    EXPECT_FALSE(line->hasSelectedText());
}

TEST_F(FormulaPageWidgetTest, ConcernedContentsStayOpenWhileChecked)
{
    QComboBox* box = page->ConcernedBox();
    ASSERT_EQ(box->count(), 3); // All, B, X1
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(view->isVisible());
    // Row 2 is X1. The click goes to the viewport, whose coordinates visualRect uses.
    const QRect x1 = view->visualRect(view->model()->index(2, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, x1.center());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(box->itemData(2, Qt::CheckStateRole).toInt(), Qt::Checked);
    // Ticking a single content has to take the tick off "All".
    EXPECT_EQ(box->itemData(0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    box->hidePopup();
}

TEST_F(FormulaPageWidgetTest, ExportAndImportThroughTheButtons)
{
    buildFormula();
    auto* name = page->findChild<QLineEdit*>("EName");
    name->clear();
    QTest::keyClicks(name, "Ratio");
    QDir().mkpath(native(QStringLiteral("Out")));
    // The answer is queued before the click, because the file dialog asks for it while the click
    // is still being handled.
    dialogs.EnqueueFile(native(QStringLiteral("Out/f.KWF")));
    click("BExportF");
    EXPECT_TRUE(QFileInfo::exists(native(QStringLiteral("Out/f.KWF"))));

    // The formula and the name are both changed first, so that the values checked after the import
    // can only come from the file.
    click("BDelFormula");
    name->clear();
    QTest::keyClicks(name, "other");
    EXPECT_EQ(line->text(), "");
    dialogs.EnqueueFile(native(QStringLiteral("Out/f.KWF")));
    click("BImportF");
    EXPECT_EQ(line->text(), "x/(A01-B)");
    EXPECT_EQ(name->text(), "Ratio");
    EXPECT_EQ(page->StateLabel()->text(), "Formula valid");
    // Neither the export nor the import may have raised a message box.
    EXPECT_EQ(boxes.Count(), 0);
}
