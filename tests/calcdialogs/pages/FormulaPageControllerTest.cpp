// The user defined formula page over the headless frame: buttons, state, concerned contents, units, Apply and the
// change mode's round trip.
#include "calcdialogs/pages/FormulaPageController.h"
#include "calcdialogs/CalculationController.h"
#include "core/ProgramServices.h"
#include "core/ProgramState.h"
#include "core/widgets/GuiRegistry.h"
#include "engine/SettingsObjects.h"
#include "tests/calcdialogs/formula/FormulaScript.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Every process of the chain is an input.
struct AllProcesses : IWorkflowProcesses {
    // An empty list keeps this entry point inert; the inputs come from GetChainProcessList alone.
    TProcessList GetChainProcesses(int32_t) override { return {}; }
    TProcessCaptionList GetChainProcessList(TProcessChain* chain, const TProcessTypes&, bool, bool, bool) override
    {
        // The type filter and the flags are ignored. Captions follow the position in the chain, so
        // the first process is "P0", the next "P1".
        TProcessCaptionList list;
        for (int i = 0; i < chain->GetProcessCount(); ++i)
            list.emplace_back(QStringLiteral("P%1").arg(i), chain->GetProcessByIndex(i));
        return list;
    }
    void SetWellBorder(double) override { }
};

// Both tests' runs are opened before each test. The first has two groups and the contents X1, X2
// and B; the second has a single group with X1 and X3. Only X1 is common to both, which is what
// the input change test relies on.
class FormulaPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // The measurement type lives in global program state, so it has to be set after the reset
        // above, which would otherwise undo it.
        ProgramState().CurrentMeasType = MESSID_FLUO1;
        // "B" is used twice in this run, as a group name and as a content name, so the page must
        // keep "Group B" and "B" apart.
        groups = &manager.OpenRun(TestRunBuilder(96)
                                      .Content("A", "X1", {"A01"})
                                      .Content("B", "X2", {"B01"})
                                      .Content("A", "B", {"A02"})
                                      .Build(),
            7);
        oneGroup
            = &manager.OpenRun(TestRunBuilder(96).Content("A", "X1", {"A01"}).Content("A", "X3", {"A02"}).Build(), 8);
        // The handler captures this fixture and is installed globally, so TearDown has to replace
        // it before the fixture is destroyed.
        SetBeepHandler([this] { ++beeps; });
    }
    void TearDown() override
    {
        SetBeepHandler({});
        ResetProgramState();
    }
    // A page with both runs' raw data as inputs, the first chosen.
    std::unique_ptr<TFormulaPageController> page()
    {
        // The page gets neither a form nor a controller here, so these tests drive it purely
        // through its own methods.
        auto p = std::make_unique<TFormulaPageController>(nullptr, nullptr);
        p->FillInputList({{QStringLiteral("groups"), RootOf(*groups)}, {QStringLiteral("one"), RootOf(*oneGroup)}});
        p->ShowPage();
        return p;
    }
    // Lists the entries whether checked or not, in page order. The positions are the indices that
    // SetConcernedChecked takes.
    static QStringList shortOf(const TFormulaPageController& p)
    {
        QStringList list;
        for (const TConcernedEntry& e : p.ConcernedEntries())
            list << e.ShortDescription;
        return list;
    }

    ScopedProcessManager manager;
    TProcessChain* groups = nullptr;
    TProcessChain* oneGroup = nullptr;
    int beeps = 0;
};

} // namespace

TEST_F(FormulaPageTest, AFreshPageIsIncompleteAndAValidFormulaNeedsACheckedEntry)
{
    auto p = page();
    EXPECT_EQ(p->StateText(), "Formula incomplete");
    EXPECT_EQ(p->StateColor(), QColor(255, 128, 0));
    EXPECT_FALSE(p->ExportEnabled());
    EXPECT_FALSE(p->UndoEnabled());
    EXPECT_FALSE(p->IsValid());
    EXPECT_EQ(p->LineText(), FormulaPrompt);
    EXPECT_EQ(p->Name(), DefaultFormulaName);
    // InputIndex counts from 0, while the process of that first entry is obtained with
    // InputProcess(1).
    EXPECT_EQ(p->InputIndex(), 0);
    EXPECT_EQ(p->InputProcess(1), RootOf(*groups));

    p->InsertWellValue();
    // The multiplication still lacks its right operand, so the formula stays incomplete, yet there
    // is already an edit to undo.
    p->InsertOperator(toMult);
    EXPECT_EQ(p->StateText(), "Formula incomplete");
    EXPECT_TRUE(p->UndoEnabled());
    p->SetFixValueText(QStringLiteral("2"));
    p->InsertFixValue();
    EXPECT_EQ(p->LineText(), p->Interpreter().Text());
    EXPECT_EQ(p->StateText(), "Formula valid");
    EXPECT_EQ(p->StateColor(), QColor(0, 128, 0));
    EXPECT_TRUE(p->ExportEnabled());
    EXPECT_EQ(p->LineCaret(), p->Interpreter().Cursor());
    EXPECT_TRUE(p->IsValid());

    // Entry 0 is "All", the only one checked by default. Clearing it leaves no concerned contents,
    // and that alone makes the page invalid although the formula has not changed.
    p->SetConcernedChecked(0, false);
    EXPECT_TRUE(p->ConcernedContents().isEmpty());
    EXPECT_FALSE(p->IsValid());

    // A closing bracket alone is a syntax error, in red.
    p->InsertOperator(toPlus);
    // The brackets go in as a pair with the cursor between them, so the following delete removes
    // the opening one and leaves the closing one behind.
    p->InsertBrackets();
    p->DeleteToken();
    EXPECT_EQ(p->StateText(), "Syntax error");
    EXPECT_EQ(p->StateColor(), QColor(255, 0, 0));
    EXPECT_FALSE(p->ExportEnabled());
    // The operator, the bracket pair and the deletion are one undo step each, so three undos lead
    // back to the valid formula.
    p->UndoFormula();
    p->UndoFormula();
    p->UndoFormula();
    EXPECT_EQ(p->StateText(), "Formula valid");
    p->ResetFormula();
    EXPECT_EQ(p->Interpreter().Text(), "");
    EXPECT_EQ(p->StateText(), "Formula incomplete");
}

TEST_F(FormulaPageTest, ConstantsContentsAndWellsInsertAsTheirControlsSay)
{
    auto p = page();
    struct Case {
        const char* Text;
        bool Inserted;
    };
    // Surrounding blanks are accepted. Text that is no number, empty text and 1e999, which exceeds
    // the range of a double, are refused.
    const Case cases[] = {{"1.5", true}, {"  3 ", true}, {"abc", false}, {"", false}, {"1e999", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // Tokens pile up over the cases, so the counts are compared with those just before the
        // insertion: one more token and no beep, or no token and exactly one beep.
        const size_t before = p->Interpreter().Tokens().size();
        const int beepsBefore = beeps;
        p->SetFixValueText(QString::fromLatin1(c.Text));
        p->InsertFixValue();
        EXPECT_EQ(p->Interpreter().Tokens().size(), before + (c.Inserted ? 1 : 0));
        EXPECT_EQ(beeps, beepsBefore + (c.Inserted ? 0 : 1));
    }
    p->ResetFormula();

    EXPECT_EQ(p->ContentTexts(), QStringList({"B Blank", "X1 Sample", "X2 Sample"}));
    // Selecting a content inserts it at once; InsertSelectedContent then repeats the current
    // choice, giving X1 twice.
    p->SelectContent(1);
    EXPECT_EQ(p->Interpreter().Text(), "X1");
    p->InsertOperator(toMinus);
    p->InsertSelectedContent();
    EXPECT_EQ(p->Interpreter().Text(), "X1-X1");
    p->ResetFormula();
    // Wells are ordered by name and not by the order of the run's contents, where B01 precedes
    // A02. Index 2 is therefore B01.
    EXPECT_EQ(p->WellTexts(), QStringList({"A01", "A02", "B01"}));
    p->SelectWell(2);
    p->InsertOperator(toPlus);
    p->InsertSelectedWell();
    EXPECT_EQ(p->Interpreter().Text(), "B01+B01");
    // Index -1 clears the choice, after which the insert leaves the formula as it was.
    p->SelectContent(-1);
    p->InsertSelectedContent();
    EXPECT_EQ(p->Interpreter().Text(), "B01+B01");
}

TEST_F(FormulaPageTest, AllStandsAloneAndAnInputChangeKeepsTheChecksThatExist)
{
    auto p = page();
    EXPECT_EQ(shortOf(*p), QStringList({"All", "Group A", "Group B", "B", "X1", "X2"}));
    EXPECT_EQ(p->ConcernedContents(), QStringList {"All"});
    // Checking a single entry clears "All". The result follows list order and not click order: X1
    // (4) is checked before Group B (2) but comes after it.
    p->SetConcernedChecked(4, true);
    p->SetConcernedChecked(2, true);
    EXPECT_EQ(p->ConcernedContents(), QStringList({"Group B", "X1"}));
    // Checking "All" clears the other entries again.
    p->SetConcernedChecked(0, true);
    EXPECT_EQ(p->ConcernedContents(), QStringList {"All"});
    p->SetConcernedChecked(5, true);
    p->SetConcernedChecked(4, true);
    EXPECT_EQ(p->ConcernedContents(), QStringList({"X1", "X2"}));

    // The other run has one group and no X2.
    p->SelectInputIndex(1);
    EXPECT_EQ(shortOf(*p), QStringList({"All", "X1", "X3"}));
    EXPECT_EQ(p->ConcernedContents(), QStringList {"X1"});
    // With nothing checked, the next input change falls back to "All"; the earlier check of X2
    // does not return.
    p->SetConcernedChecked(1, false);
    p->SelectInputIndex(0);
    EXPECT_EQ(p->ConcernedContents(), QStringList {"All"});
}

TEST_F(FormulaPageTest, UnitsGiveTheStringsTheFormulaProcessReads)
{
    auto p = page();
    const QStringList items = TFormulaPageController::UnitItems();
    ASSERT_EQ(items.size(), 17);
    EXPECT_EQ(items.mid(0, 3), QStringList({"same as input data", "none", "Units"}));
    EXPECT_EQ(items.back(), "nm");
    struct Case {
        int Index;
        const char* Typed;
        const char* Unit;
    };
    // A null Typed means picking the list entry at Index; otherwise the text is typed and Index is
    // unused. Typed text is trimmed, so blanks alone give an empty unit.
    const Case cases[] = {
        {0, nullptr, "#parent#"},
        {1, nullptr, "#none#"},
        {3, nullptr, "OD"},
        {-1, "  nm ", "nm"},
        {-1, "   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Unit);
        if (c.Typed)
            p->SetUnitText(QString::fromLatin1(c.Typed));
        else
            p->SelectUnit(c.Index);
        EXPECT_EQ(p->UnitString(), c.Unit);
    }
}

TEST_F(FormulaPageTest, TheLineSelectsWholeTokensAndTheDeleteButtonHighlightsThePreviousOne)
{
    auto p = page();
    p->InsertWellValue();
    p->InsertOperator(toDiv);
    p->InsertBrackets();
    p->SelectWell(0); // A01 inside the brackets
    p->InsertOperator(toMinus);
    p->SelectContent(0); // B
    EXPECT_EQ(p->Interpreter().Text(), "x/(A01-B)");

    // A drag from inside "A01" into "-" selects both tokens whole.
    p->LineMouseDown(4, false);
    // The arguments are start and length: characters 4 to 6 of "x/(A01-B)". A01 occupies 3 to 5
    // and the minus 6, so the selection grows to start 3, length 4.
    p->LineSelectionMade(4, 3);
    EXPECT_EQ(p->LineSelectionStart(), 3);
    EXPECT_EQ(p->LineSelectionLength(), 4);
    p->LineDoubleClick(1);
    EXPECT_EQ(p->LineSelectionStart(), 1);
    EXPECT_EQ(p->LineSelectionLength(), 1);

    // Position 7 lies between the minus and B, so the highlight covers the minus at 6. Leaving the
    // button must restore the caret, not just drop the selection.
    p->LineCaretMoved(7);
    p->DeleteButtonEntered();
    EXPECT_TRUE(p->HighlightShown());
    EXPECT_EQ(p->LineSelectionStart(), 6);
    EXPECT_EQ(p->LineSelectionLength(), 1);
    p->DeleteButtonLeft();
    EXPECT_EQ(p->LineSelectionLength(), 0);
    EXPECT_EQ(p->LineCaret(), 7);

    // Delete not at the end removes the token after the cursor; at the end nothing.
    p->LineCaretMoved(3);
    p->LineDeleteKey();
    EXPECT_EQ(p->Interpreter().Text(), "x/(-B)");
    p->LineCaretMoved(int(p->Interpreter().Text().size()));
    p->LineDeleteKey();
    EXPECT_EQ(p->Interpreter().Text(), "x/(-B)");
}

TEST_F(FormulaPageTest, ChangeModeReturnsAnEqualObjectThroughTheController)
{
    const int index = PageIndexOfType(tpFormula);
    // Registers a maker for the formula page's slot, so that the controller below creates the real
    // page controller. It must be in place before the controller asks for the page.
    TScopedGuiMaker<TPageMaker> formulaPage {
        Gui().CalculationPages[size_t(index)], [](ICalculationsView* form, TCalculationController* controller) {
            return std::make_unique<TFormulaPageController>(form, controller);
        }};
    AllProcesses workflow;
    // The process being changed belongs to the current chain, as in the program.
    manager.SetCurrentChainID(groups->GetChainID());
    {
        // Declared before the events and the controller, so it outlives the callback that writes
        // to it by reference.
        std::vector<TFormulaObject> confirmed;
        RecordingRequests events;
        events.FormulaCalcConfirmed = [&](const TFormulaObject& o) { confirmed.push_back(o); };
        TCalculationController controller(&workflow, &manager, {}, &events);
        struct Case {
            const char* Script;
            const char* Unit;
            QStringList Contents;
        };
        // The contents named here all exist in the two-group run; a name missing from the page's
        // list could not come back from it. The long constant checks that no digits are lost on
        // the way.
        const Case cases[] = {
            {"x / 3", "#parent#", {"All"}},
            {"v:0.3333333333333333 * A01", "#none#", {"X1", "X2"}},
            {"dil(x) - c:X1", "OD", {"Group A"}},
            {"sqrt abs x ^ 2", "my unit", {"B"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Script);
            TFormulaInterpreter editor;
            RunScript(editor, QString::fromLatin1(c.Script));
            QString message;
            // Validate must succeed before the formula is fetched, and it fills the message shown
            // on failure.
            ASSERT_TRUE(editor.Validate(message) && editor.GetFormula()) << message.toStdString();
            auto original = std::make_unique<TFormulaObject>();
            original->SetFormula(editor.GetFormula()->Clone());
            original->DisplayText = QStringLiteral("F ") + QLatin1String(c.Script);
            original->UnitString = QString::fromLatin1(c.Unit);
            original->SetConcernedContents(c.Contents);
            // Taken before the original is moved into the controller, since the pointer is empty
            // afterwards.
            const TFormulaObject expected(*original);

            controller.FillInputLists();
            // The inputs are filled and the edited process is set before the page is shown in
            // change mode; only then is the object handed over for editing.
            controller.SetPageEditedProcess(tpFormula, RootOf(*groups));
            controller.ShowChangeCalculation(tpFormula, {});
            controller.EditFormula(std::move(original));
            controller.DataChanged();
            controller.ApplyClick();
            // Lets posted events run before the confirmed objects are examined.
            QCoreApplication::processEvents();
            // Has to be an ASSERT, because back() on an empty vector is undefined.
            ASSERT_FALSE(confirmed.empty());
            const TFormulaObject& got = confirmed.back();
            EXPECT_TRUE(got.IsEqual(&expected));
            EXPECT_TRUE(SameFormula(got.Formula(), expected.Formula()));
            EXPECT_EQ(got.UnitString, expected.UnitString);
            EXPECT_EQ(got.ConcernedContents(), expected.ConcernedContents());
            // Compares pointers: the formula must be equal in content but a separate object.
            EXPECT_NE(got.Formula(), expected.Formula());
        }
        // One confirmation per case. back() alone would not reveal a case that confirmed twice.
        EXPECT_EQ(confirmed.size(), std::size(cases));
    }
}
