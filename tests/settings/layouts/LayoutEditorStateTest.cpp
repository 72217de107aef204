/*
 * Drives the layout editor without a window: grid presses, button clicks and keys go to the editor
 * state, and the tests read the result from the manager's current layout or from the state's own
 * settings. A layout must exist and the dialog must be open in the manager before the state is
 * opened, which the fixture's open does in that order. Message boxes are answered from a script
 * queued beforehand. Grid cells are given as column, then row, with 0 for the headers. The tests
 * at the end check text fitting and hatch colours as plain functions.
 */
#include "settings/layouts/LayoutEditorState.h"

#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "settings/layouts/LayoutManager.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// The state refers to the manager, so the manager is declared before it and destroyed after it.
// Program state is reset on both sides of a test, and the manager is cleared while the fixture's
// members still exist.
class LayoutEditorStateTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override
    {
        manager.Clear();
        ResetProgramState();
    }
    // Opens the editor on a new layout of the size, every well empty.
    void open(int32_t plateSize, bool savedLayoutMode = false)
    {
        manager.NewLayout(plateSize);
        manager.ShowChangeLayoutDialog(savedLayoutMode);
        state.Open(savedLayoutMode, false);
    }
    // Takes names with one row letter: B3 becomes row 1, column 2. The entry is looked up on every
    // call, so the helper follows the current layout after an undo or a discard. The name must
    // belong to the plate, since the result is a reference.
    TWellContent& well(const QString& name) const
    {
        TWellContent* entry
            = manager.CurrentLayout()->FindWell(LetterToRowIndex(name.left(1)) - 1, name.mid(1).toInt() - 1);
        EXPECT_NE(entry, nullptr) << name.toStdString();
        return *entry;
    }
    QString name(const QString& wellName) const { return well(wellName).ContentName; }
    // A drag from one grid cell to another, released there.
    void drag(int fromColumn, int fromRow, int toColumn, int toRow)
    {
        state.MouseDown(fromColumn, fromRow);
        state.MouseMove(toColumn, toRow);
        state.MouseUp(toColumn, toRow);
    }
    // The button has to come first, because pressing it puts its own values into the index boxes
    // and would overwrite a start or replicate number set earlier.
    void choose(TContentButton button, int start, int replicates, bool horizontal, bool increase = true)
    {
        state.ButtonClicked(button, true);
        state.SetStartValue(start);
        state.SetReplicateNumber(replicates);
        state.SetReplicatesHorizontal(horizontal);
        state.SetIndexIncrease(increase);
    }

    ScopedScriptedMessageBoxes boxes;
    TLayoutManager manager;
    TLayoutEditorState state {manager};
};

} // namespace

TEST_F(LayoutEditorStateTest, DragFromBottomRightFillsInTheReleaseOrderAndContinuesTheIndex)
{
    open(96);
    choose(TContentButton::Sample, 1, 2, true);
    // The drag runs from B3 up to A1, so the fill goes right to left and from the lower row to the
    // upper. With two replicates the six wells take X1, X1, X2, X2, X3, X3, which leaves 4 as the
    // next start.
    drag(3, 2, 1, 1);
    EXPECT_EQ(QStringList({name("B3"), name("B2"), name("B1")}), QStringList({"X1", "X1", "X2"}));
    EXPECT_EQ(QStringList({name("A3"), name("A2"), name("A1")}), QStringList({"X2", "X3", "X3"}));
    EXPECT_EQ(state.StartValue(), 4);
    EXPECT_EQ(well("A1").ContentID, CONTID_SAMPLE);
    EXPECT_TRUE(manager.CurrentLayout()->ContentChanged);
    EXPECT_TRUE(state.UndoEnabled());

    // Vertical, constant: every well gets the start index, column by column.
    choose(TContentButton::Standard, 7, 1, false, false);
    drag(5, 1, 5, 3);
    EXPECT_EQ(QStringList({name("A5"), name("B5"), name("C5")}), QStringList({"S7", "S7", "S7"}));
}

TEST_F(LayoutEditorStateTest, ContentButtonsSetTheirBoxesAndFillByKind)
{
    open(96);
    struct Case {
        TContentButton Button;
        bool Enabled;
        int Value;
        QString Name;
        TContentID Kind;
    };
    // Blank and the two plain controls carry no index: their boxes are disabled, show 0, and the
    // name is the bare letter. The numbered kinds start again at 1 with each click.
    const Case cases[] = {
        {TContentButton::Blank, false, 0, "B", CONTID_BLANK},
        {TContentButton::NegCtrl, false, 0, "N", CONTID_NEGCONTROL},
        {TContentButton::PosCtrl, false, 0, "P", CONTID_POSCONTROL},
        {TContentButton::Control, true, 1, "C1", CONTID_CONTROL},
        {TContentButton::Sample, true, 1, "X1", CONTID_SAMPLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        state.ButtonClicked(c.Button);
        EXPECT_EQ(state.IndexBoxesEnabled(), c.Enabled);
        EXPECT_EQ(state.StartValue(), c.Value);
        EXPECT_EQ(state.ReplicateNumber(), c.Value);
        // The rectangle is left, top, right, bottom, so this selects A1 and B1; the last two
        // numbers are the focused cell. Each case overwrites the same two wells.
        state.SelectCells({1, 1, 1, 2}, 1, 1);
        state.DoubleClick();
        EXPECT_EQ(name("A1"), c.Name);
        EXPECT_EQ(well("B1").ContentID, c.Kind);
    }
    // Empty's single click only selects it; its double click sets the boxes.
    state.ButtonClicked(TContentButton::Sample);
    state.SetStartValue(5);
    state.ButtonClicked(TContentButton::Empty);
    EXPECT_TRUE(state.IndexBoxesEnabled());
    EXPECT_EQ(state.StartValue(), 5);
    state.ButtonClicked(TContentButton::Empty, true);
    EXPECT_FALSE(state.IndexBoxesEnabled());
    EXPECT_EQ(state.StartValue(), 0);
}

TEST_F(LayoutEditorStateTest, SingleCellFillsOnDoubleClickOnlyAndDeleteKeepsTheButton)
{
    open(96);
    choose(TContentButton::Sample, 1, 1, true);
    // Pressing and releasing on one cell only selects it. Nothing is filled, so no undo copy may
    // be made either.
    drag(2, 2, 2, 2);
    EXPECT_EQ(well("B2").ContentID, CONTID_UNDEF);
    EXPECT_FALSE(state.UndoEnabled());
    state.DoubleClick();
    EXPECT_EQ(name("B2"), "X1");

    drag(1, 1, 3, 3);
    // The double click on B2 used index 1, so the drag starts at 2. C3 is the ninth well of the
    // block and gets 2 + 8 = 10, with B2 overwritten on the way.
    EXPECT_EQ(name("C3"), "X10");
    // Works on the selection the drag left behind and empties those wells without switching the
    // pressed button to Empty.
    state.DeletePressed();
    for (const char* w : {"A1", "B2", "C3"}) {
        EXPECT_EQ(well(w).ContentID, CONTID_UNDEF);
        EXPECT_TRUE(name(w).isEmpty());
    }
    EXPECT_EQ(state.PressedButton(), TContentButton::Sample);
    // One undo brings the deleted wells back.
    state.Undo();
    EXPECT_EQ(name("C3"), "X10");
}

TEST_F(LayoutEditorStateTest, HeaderPressesSelectWholeRowsColumnsOrThePlate)
{
    open(96);
    // The corner cell stands for the whole plate: columns 1 to 12 and rows 1 to 8.
    state.MouseDown(0, 0);
    EXPECT_EQ(state.Selection(), (TGridRect {1, 1, 12, 8}));
    state.MouseUp(0, 0);
    state.MouseDown(3, 0);
    // Once a column header is pressed, the row of the mouse no longer matters, and the selection
    // spans full columns.
    state.MouseMove(5, 4);
    EXPECT_EQ(state.Selection(), (TGridRect {3, 1, 5, 8}));
    state.MouseUp(5, 0);
    state.MouseDown(0, 6);
    state.MouseMove(0, 2);
    // Dragging upwards still gives an ordered rectangle, with the smaller row as its top.
    EXPECT_EQ(state.Selection(), (TGridRect {1, 2, 12, 6}));
    state.MouseUp(0, 2);
    EXPECT_EQ(state.PressedColumn(), -1);
}

TEST_F(LayoutEditorStateTest, IndexRunsUpTo9999On1536WellsAnd999Otherwise)
{
    for (const auto& [size, maximum] : {std::pair {384, 999}, std::pair {1536, 9999}}) {
        SCOPED_TRACE(size);
        open(size);
        EXPECT_EQ(state.IndexMaximum(), maximum);
        choose(TContentButton::Sample, maximum + 5, 1, true);
        EXPECT_EQ(state.StartValue(), maximum);
        state.SetStartValue(maximum - 1);
        // The index stops at the maximum instead of wrapping or growing. On 384 wells the three
        // cells get 998, 999 and 999, and the start value stays at 999.
        drag(1, 1, 3, 1);
        EXPECT_EQ(name("A3"), QStringLiteral("X%1").arg(maximum));
        EXPECT_EQ(name("A2"), QStringLiteral("X%1").arg(maximum));
        EXPECT_EQ(state.StartValue(), maximum);
    }
}

TEST_F(LayoutEditorStateTest, GroupsOffResetsToAAndIsUndone)
{
    open(96);
    state.GroupsOnClicked(true);
    choose(TContentButton::Sample, 1, 1, true);
    // Group indices count from zero, so 1 is B and 2 is C; -1 further down means that no group is
    // chosen because groups are off.
    state.SetGroupIndex(1);
    drag(1, 1, 2, 1);
    state.SetGroupIndex(2);
    drag(1, 2, 2, 2);
    EXPECT_EQ(well("A1").Group, "B");
    EXPECT_EQ(well("B2").Group, "C");
    // Clears the flag the fills have set, so that the check below proves that switching groups off
    // marks the layout as changed by itself.
    manager.CurrentLayout()->ContentChanged = false;

    state.GroupsOnClicked(false);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(well("A1").Group, "A");
    EXPECT_EQ(well("B2").Group, "A");
    EXPECT_TRUE(manager.CurrentLayout()->ContentChanged);
    EXPECT_FALSE(state.GroupsOn());
    EXPECT_EQ(state.GroupIndex(), -1);

    state.Undo();
    EXPECT_EQ(well("A1").Group, "B");
    EXPECT_EQ(well("B2").Group, "C");
    EXPECT_TRUE(state.GroupsOn());
}

TEST_F(LayoutEditorStateTest, UndoRestoresContentsAndSettingsAndKeepsAHundredCopies)
{
    open(96);
    choose(TContentButton::Standard, 3, 2, true, false);
    drag(1, 1, 2, 1);
    choose(TContentButton::Blank, 0, 0, false);
    // A page change makes an undo copy of its own, while the clicks and setters in choose make
    // none. The stack now holds the standard fill and this step; the blank fill adds the third.
    state.SetActivePage(ConcentrationPage);
    drag(1, 1, 2, 1);
    EXPECT_EQ(name("A1"), "B");
    state.Undo(); // the blank fill
    EXPECT_EQ(name("A1"), "S3");
    EXPECT_EQ(state.ActivePage(), ConcentrationPage);
    EXPECT_EQ(state.PressedButton(), TContentButton::Blank);
    state.Undo(); // the page change
    EXPECT_EQ(state.ActivePage(), LayoutPage);
    state.Undo(); // the standard fill, with the settings it was made with
    EXPECT_EQ(well("A1").ContentID, CONTID_UNDEF);
    // A copy holds the settings as they were just before the fill, so the later switch to Blank is
    // undone together with the wells.
    EXPECT_EQ(state.PressedButton(), TContentButton::Standard);
    EXPECT_EQ(state.StartValue(), 3);
    EXPECT_EQ(state.ReplicateNumber(), 2);
    EXPECT_FALSE(state.IndexIncrease());
    EXPECT_TRUE(state.ReplicatesHorizontal());
    EXPECT_EQ(state.ActivePage(), LayoutPage);

    // 101 pushes: the first copy falls off, undo stops at the second.
    open(96);
    // Each copy holds the start value current at its push. With room for 100, the values 2 to 101
    // remain, and the last undo ends at 2.
    for (int i = 1; i <= 101; ++i) {
        state.SetStartValue(i);
        state.PushUndo();
    }
    EXPECT_EQ(manager.UndoCount(), TLayoutManager::UndoDepth);
    while (state.UndoEnabled())
        state.Undo();
    EXPECT_EQ(state.StartValue(), 2);
}

TEST_F(LayoutEditorStateTest, ClosingAsksAndCancelKeepsTheDialogAndTheEdit)
{
    open(96);
    choose(TContentButton::Sample, 1, 1, true);
    drag(1, 1, 2, 1);
    // The answer must be queued before the call, because the question is asked and answered inside
    // CloseRequested. Numbers are positions in the button list counted from one: 1 Apply, 2
    // Discard, 3 Cancel.
    boxes.EnqueueButton(3); // Cancel
    EXPECT_FALSE(state.CloseRequested());
    EXPECT_EQ(boxes.Last().Caption, "Closing Change Layout Window");
    EXPECT_EQ(boxes.Last().Buttons, QStringList({"Apply", "Discard", "Cancel"}));
    EXPECT_TRUE(manager.EditorOpen());
    EXPECT_EQ(name("A1"), "X1");

    boxes.EnqueueButton(2); // Discard
    EXPECT_TRUE(state.CloseRequested());
    EXPECT_FALSE(manager.EditorOpen());
    // Discard brings back the layout from before the dialog, in which A1 was empty.
    EXPECT_EQ(well("A1").ContentID, CONTID_UNDEF);

    // Without a change the window closes without a question.
    manager.ShowChangeLayoutDialog(false);
    state.Open(false, false);
    // The count includes the two boxes shown above, so only an unchanged number proves that no
    // question was asked.
    const int count = boxes.Count();
    EXPECT_TRUE(state.CloseRequested());
    EXPECT_EQ(boxes.Count(), count);
}

TEST_F(LayoutEditorStateTest, HiddenKeysPressButtonsOnTheLayoutPageOnly)
{
    open(96);
    EXPECT_TRUE(state.HiddenKey('x'));
    EXPECT_EQ(state.PressedButton(), TContentButton::Sample);
    // Unlike a single click on Empty, the key also sets the index boxes, which Sample had enabled.
    EXPECT_TRUE(state.HiddenKey('-'));
    EXPECT_EQ(state.PressedButton(), TContentButton::Empty);
    EXPECT_FALSE(state.IndexBoxesEnabled());
    state.SetActivePage(ConcentrationPage);
    EXPECT_EQ(state.HelpContext(), 5020);
    EXPECT_FALSE(state.HiddenKey('B'));
    EXPECT_EQ(state.PressedButton(), TContentButton::Empty);
}

TEST_F(LayoutEditorStateTest, CellsFollowTheWellRulesBySize)
{
    struct Case {
        int32_t Size;
        bool Zoom;
        QString Text;
        bool Bold;
        int FontHeight;
    };
    // The same sample X12 is shown in full and bold on 96 wells, as a bare number on 384 and not
    // at all on 1536. Zooming in gives the large plate the look of the small one.
    const Case cases[] = {
        {96, false, "X12", true, -13},
        {384, false, "12", false, -11},
        {1536, false, "", false, -11},
        {1536, true, "X12", true, -13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size);
        open(c.Size);
        if (c.Zoom)
            state.ZoomIn();
        choose(TContentButton::Sample, 12, 1, true);
        state.SelectCells({1, 1, 1, 1}, 1, 1);
        state.DoubleClick();
        const TCellPropertyObject* cell = state.Cell(1, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Text, c.Text);
        EXPECT_EQ(cell->Bold, c.Bold);
        EXPECT_EQ(cell->FontHeight, c.FontHeight);
        // The corner shows the plate size, except on an unzoomed 1536 plate.
        EXPECT_EQ(state.Cell(0, 0)->Text, c.Size == 1536 && !c.Zoom ? QString() : QString::number(c.Size));
    }
    EXPECT_EQ(EditorGeometry(384).CellWidth, 22);
    EXPECT_EQ(EditorGeometry(1536).HeaderColumnWidth, 35);
    EXPECT_EQ(EditorGeometry(48).CellHeight, 37);
}

TEST_F(LayoutEditorStateTest, PaintUsesKindAndGroupColoursAndFadesTheSelection)
{
    open(96);
    choose(TContentButton::Blank, 0, 0, true);
    state.SelectCells({1, 1, 1, 1}, 1, 1);
    state.DoubleClick();
    // Groups off: white well, blue text of a blank; an empty well stays white.
    state.SelectCells({5, 5, 5, 5}, 5, 5);
    EXPECT_EQ(state.PaintOf(1, 1).Background, clWhite);
    EXPECT_EQ(state.PaintOf(1, 1).FontColor, clBlue);
    EXPECT_EQ(state.PaintOf(2, 1).Background, clWhite);
    EXPECT_FALSE(state.PaintOf(2, 1).Text.contains('A'));

    state.GroupsOnClicked(true);
    state.SetGroupIndex(27); // a hatched group colour
    state.SelectCells({2, 1, 2, 1}, 2, 1);
    state.DoubleClick();
    TBrushStyle style = bsSolid;
    const quint32 groupA = GetContentColor(1, style);
    // The colour number counts from one, so group index 27, the group AB, is colour 28. The call
    // also writes style, and it has to be the last one because the hatch check below compares with
    // the value it leaves.
    const quint32 groupAB = GetContentColor(28, style);
    // Moves the selection away first, since selected cells are painted differently and would not
    // show the plain group colours.
    state.SelectCells({5, 5, 5, 5}, 5, 5);
    EXPECT_EQ(state.PaintOf(1, 1).Background, groupA);
    // With groups on, the text is the content name followed by the group: B for blank, then A.
    EXPECT_EQ(state.PaintOf(1, 1).Text, "BA");
    EXPECT_EQ(state.PaintOf(2, 1).Background, groupAB);
    EXPECT_EQ(state.PaintOf(2, 1).Hatch, style);
    EXPECT_NE(style, bsSolid);

    // A selected, unfocused cell is faded and framed; a selected empty well shows aqua.
    state.SelectCells({1, 1, 3, 1}, 3, 1);
    quint32 faded = groupA;
    FadeColor(faded, 20, 2);
    EXPECT_EQ(state.PaintOf(1, 1).Background, faded);
    EXPECT_TRUE(state.PaintOf(1, 1).Frame);
    EXPECT_EQ(state.PaintOf(4, 1).Background, clWhite);
    // Cell 4 is now the focused one and has no frame, although it is part of the selection.
    state.SelectCells({3, 1, 4, 1}, 4, 1);
    EXPECT_EQ(state.PaintOf(3, 1).Background, clAqua);
    EXPECT_FALSE(state.PaintOf(4, 1).Frame);
}

TEST_F(LayoutEditorStateTest, PlateIDsChangeOnlyWhenTheyDiffer)
{
    open(96);
    // The ID is already empty, so setting it to empty again must not raise the flag.
    state.SetPlateID(0, QString());
    EXPECT_FALSE(manager.CurrentLayout()->PlateIDsChanged);
    state.SetPlateID(1, QString(150, 'x'));
    EXPECT_TRUE(manager.CurrentLayout()->PlateIDsChanged);
    EXPECT_EQ(manager.CurrentLayout()->PlateIDs[1].size(), TLayoutEditorState::PlateIDMaxLength);
    EXPECT_EQ(state.Caption(), "Change Test Run Layout");
}

TEST_F(LayoutEditorStateTest, PathLengthFollowsVolumeAndWellWidth)
{
    open(96);
    TLayoutContainer* layout = manager.CurrentLayout();
    layout->WellWidth = 6.96;
    layout->SquareWells = false;
    // Width and shape are set before this call because the length is computed from them here: a
    // diameter of 6.96 gives an area of about 38.05, and 100 / 38.05 is 2.63.
    state.UsePLCClicked(true, QStringLiteral("100"));
    EXPECT_TRUE(layout->PLCUsed);
    EXPECT_TRUE(layout->PLCChanged);
    EXPECT_NEAR(layout->PathLength, 2.63, 0.005);
    EXPECT_TRUE(state.LengthText().startsWith(QStringLiteral("Length: 2"))) << state.LengthText().toStdString();
    // The text is checked in two parts around the decimal sign, which may be a point or a comma
    // depending on the locale.
    EXPECT_TRUE(state.LengthText().endsWith(QStringLiteral("63 mm")));
    // Below 1 µL the reader would switch the correction off: refused, nothing changes.
    EXPECT_FALSE(state.PLCVolumeChanged(QStringLiteral("0.5")));
    EXPECT_EQ(layout->PLCVolume, 100.0);
    EXPECT_TRUE(state.PLCVolumeChanged(QStringLiteral("200")));
    EXPECT_NEAR(layout->PathLength, 5.26, 0.01);
}

TEST(LayoutEditorText, TextIsCutFromTheFrontAndAligned)
{
    const auto measure = [](const QString& text) { return int(text.size()) * 7; };
    // At 7 pixels a character, three characters take 21 of the 22 pixels. Cutting at the front
    // keeps the end of the text, where the group letter stands. If not even one character fits,
    // nothing is left.
    EXPECT_EQ(CutTextFromFront(QStringLiteral("X123A"), 22, measure), QStringLiteral("23A"));
    EXPECT_EQ(CutTextFromFront(QStringLiteral("B"), 3, measure), QString());
    EXPECT_EQ(AlignOffset(0, 45, 10), 0);
    EXPECT_EQ(AlignOffset(1, 45, 10), 35);
    // Mode 0 aligns left, 1 right and 2 in the centre; half of the free 35 pixels is 17.5 and is
    // rounded up.
    EXPECT_EQ(AlignOffset(2, 45, 10), 18);
}

TEST(GroupHatchColorTest, WhiteOnStrongColoursAndHalfTheColourOnPaleOnes)
{
    // Colours are stored as blue, green, red, so 0x0000FF is red. Pale backgrounds get each
    // channel halved, as 0xC0 becomes 0x60 and 0xFF becomes 0x7F. Aqua and yellow both have two
    // full channels but give different results, so the sum of the channels alone cannot decide.
    const std::pair<quint32, quint32> cases[] = {
        {0x0000FF, 0xFFFFFF}, // red
        {0x800000, 0xFFFFFF}, // navy
        {0xFFFF00, 0xFFFFFF}, // aqua still takes white
        {0x00FFFF, 0x007F7F}, // yellow
        {0xC0C0C0, 0x606060}, // silver
        {0xFFFFFF, 0x7F7F7F}, // white
    };
    for (const auto& [background, hatch] : cases)
        EXPECT_EQ(GroupHatchColor(background), hatch) << std::hex << background;
}
