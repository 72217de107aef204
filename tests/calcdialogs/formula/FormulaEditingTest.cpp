// Editing the formula line: inserting at the cursor and around a selection, deleting, undo, selection of whole
// tokens and moving token by token.
#include "calcdialogs/formula/FormulaDrawing.h"
#include "tests/calcdialogs/formula/FormulaScript.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The positions of the tokens in the order of the line.
std::vector<int> positions(const TFormulaInterpreter& editor)
{
    std::vector<int> result;
    for (const auto& token : editor.Tokens())
        result.push_back(token->Position());
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

TEST(FormulaEditing, InsertDeleteUndoAndMoves)
{
    struct Case {
        const char* what;
        const char* script;
        const char* line;
        int cursor;
    };
    const Case cases[] = {
        {"a function without selection leaves the cursor between its brackets", "ln", "ln()", 3},
        {"a bracket pair likewise", "x + ()", "x+()", 3},
        {"a function encloses the selected tokens; the cursor goes before its closing bracket", "x + 1 * 2 [0,3] ln",
            "ln(x+1)*2", 6},
        {"a bracket pair encloses the selection", "x + 1 [2,3] ()", "x+(1)", 4},
        {"an operand goes in front of the selection, never replacing it", "x + 1 [2,3] A01", "x+A011", 5},
        {"an insert at a cursor inside a token goes in front of the next token", "log10 x > + 1 @2 2", "log102(x)+1",
            6},
        {"an insert before the first token", "x @0 -0.5", "-0.5x", 4},
        {"delete removes the token before the cursor", "x + 10 DEL", "x+", 2},
        {"delete removes the selected tokens", "x + 1 * 2 [0,3] DEL", "*2", 0},
        {"deleting a function's operator leaves its brackets", "ln x @2 DEL", "(x)", 0},
        {"delete at the start changes nothing", "x + 1 @0 DEL", "x+1", 0},
        {"undo takes back the last change", "x + 1 DEL UNDO", "x+1", 2},
        {"undo of a reset", "x + 1 RESET UNDO", "x+1", 0},
        {"undo with an empty stack empties the line", "x + 1 CLEARUNDO UNDO", "", 0},
        {"undo keeps the cursor inside the shorter line", "x + 1 UNDO UNDO", "x", 1},
        {"moving left to the start", "log10 x > + 1 < < < < < < <", "log10(x)+1", 0},
        {"moving right from inside a token", "log10 x @2 >", "log10(x)", 5},
        {"moving left from inside a token", "log10 x @3 <", "log10(x)", 0},
        {"the cursor is kept inside the line", "x + 1 @99", "x+1", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFormulaInterpreter editor;
        RunScript(editor, QString::fromUtf8(c.script));
        EXPECT_EQ(editor.Text(), QString::fromUtf8(c.line));
        EXPECT_EQ(editor.Cursor(), c.cursor);
    }
}

TEST(FormulaEditing, EnclosingShiftsTheLaterTokens)
{
    TFormulaInterpreter editor;
    RunScript(editor, QStringLiteral("x + 1 * 2"));
    EXPECT_EQ(positions(editor), (std::vector<int> {0, 1, 2, 3, 4}));
    RunScript(editor, QStringLiteral("[0,3] ln"));
    // ln ( x + 1 ) * 2: the selected tokens moved by 3, the later ones by 4.
    EXPECT_EQ(positions(editor), (std::vector<int> {0, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(editor.Selection().empty());
    QString message;
    ASSERT_TRUE(editor.Validate(message));
    EXPECT_EQ(DescribeFormula(editor.GetFormula()), QStringLiteral("*(ln(+(x,1)),2)"));
}

TEST(FormulaEditing, UndoStackAndWhatChangesNothing)
{
    TFormulaInterpreter editor;
    EXPECT_EQ(editor.Status(), fsIncomplete);
    EXPECT_FALSE(editor.CanUndo());
    RunScript(editor, QStringLiteral("x + 1"));
    EXPECT_EQ(editor.UndoContainer().Count(), 3);
    // A delete at the start pushes an entry although nothing changes.
    RunScript(editor, QStringLiteral("@0 DEL"));
    EXPECT_EQ(editor.UndoContainer().Count(), 4);

    // Plain text, an unknown or wrongly cased operator and operands without text change nothing, not even the
    // undo stack.
    for (const char* word : {"t:text", "op:LN", "op:power", "op:sqr", "op:", "w:", "c:", "v:"}) {
        RunScriptWord(editor, QString::fromUtf8(word));
        EXPECT_EQ(editor.Text(), QStringLiteral("x+1")) << word;
        EXPECT_EQ(editor.UndoContainer().Count(), 4) << word;
    }
    QString line;
    editor.Insert(TTokenKind(200), QStringLiteral("x"), line);
    EXPECT_EQ(line, QStringLiteral("x+1"));

    // The stack holds copies: later changes leave them alone.
    RunScript(editor, QStringLiteral("RESET x UNDO"));
    EXPECT_EQ(editor.Text(), QString());
    RunScript(editor, QStringLiteral("UNDO"));
    EXPECT_EQ(editor.Text(), QStringLiteral("x+1"));
    editor.ClearUndo();
    EXPECT_FALSE(editor.CanUndo());
}

TEST(FormulaEditing, OperatorTexts)
{
    const char* texts[]
        = {"+", "*", "/", "-", "abs", "log10", "ln", "e^", "^", "²", "sqrt", "¬", "AND", "OR", "XOR", "NOT"};
    for (int op = toPlus; op < toUndef; ++op) {
        EXPECT_EQ(OperatorCodeFromText(QString::fromUtf8(texts[op])), TOperator(op)) << texts[op];
        EXPECT_EQ(OperatorTokenText(TOperator(op)), QString::fromUtf8(texts[op]));
    }
    for (const char* text : {"LN", "Abs", "power", "sqr", "", " +", "x"})
        EXPECT_EQ(OperatorCodeFromText(QString::fromUtf8(text)), toUndef) << text;
    // The model keeps its own symbols for the power and the square.
    EXPECT_EQ(OperatorSymbol(toPower), QStringLiteral("power"));
    EXPECT_EQ(OperatorSymbol(toSquare), QStringLiteral("sqr"));
}

TEST(FormulaEditing, SelectTakesWholeTokens)
{
    TFormulaInterpreter editor;
    RunScript(editor, QStringLiteral("ln x > + 10")); // ln(x)+10
    ASSERT_EQ(editor.Text(), QStringLiteral("ln(x)+10"));
    struct Case {
        int from;
        int to;
        bool firstOnly;
        int start;
        int end;
    };
    const Case cases[] = {
        {1, 4, false, 0, 4}, // from inside "ln" to "x": ln ( x
        {0, 8, false, 0, 8}, // everything
        {6, 7, false, 6, 8}, // a piece of "10" is all of it
        {3, 3, true, 3, 4}, // the token at the position only
        {7, 7, true, 6, 8}, // inside a token: that token
        {0, 0, true, 8, 0}, // nothing starts before 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        editor.Select(c.from, c.to, c.firstOnly);
        int start = -1;
        int end = -1;
        EXPECT_EQ(editor.GetSelectionBounds(start, end), c.start < c.end);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(editor.SelectionStart(), c.start < c.end ? c.start : editor.Cursor());
    }
    editor.SetCursor(5);
    EXPECT_TRUE(editor.Selection().empty());

    int start = -1;
    int end = -1;
    EXPECT_TRUE(editor.GetPreviousTokenBounds(start, end));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 5);
    editor.SetCursor(0);
    EXPECT_FALSE(editor.GetPreviousTokenBounds(start, end));
    EXPECT_EQ(start, 8);
    EXPECT_EQ(end, 8);
}

TEST(FormulaEditing, SelectionFollowsItsTokensWhenValidateSortsThem)
{
    TFormulaInterpreter editor;
    // Inserted out of line order: "+", "1", then "x" in front.
    RunScript(editor, QStringLiteral("+ 1 @0 x [1]"));
    ASSERT_EQ(editor.Text(), QStringLiteral("x+1"));
    QString message;
    EXPECT_TRUE(editor.Validate(message));
    ASSERT_EQ(editor.Selection().size(), 1u);
    EXPECT_EQ(editor.Tokens()[size_t(editor.Selection()[0])]->Text(), QStringLiteral("+"));
    QString line;
    editor.Delete(line);
    EXPECT_EQ(line, QStringLiteral("x1"));
}

TEST(FormulaEditing, FormulasShownAndTakenBack)
{
    TFormulaInterpreter editor;
    RunScript(editor, QStringLiteral("x + 1 * 2 [0,1]"));
    QString message;
    ASSERT_TRUE(editor.Validate(message));
    EXPECT_TRUE(editor.OwnsFormula());
    std::unique_ptr<TFormula> copy = editor.GetFormula()->Clone();

    // Every change drops the formula.
    RunScript(editor, QStringLiteral("@0"));
    EXPECT_NE(editor.GetFormula(), nullptr);
    RunScript(editor, QStringLiteral("DEL"));
    EXPECT_EQ(editor.GetFormula(), nullptr);

    // Showing a formula keeps the cursor inside the new line and clears the selection.
    RunScript(editor, QStringLiteral("RESET ln ln ln x [0,2]"));
    editor.SetFormula(std::move(copy));
    EXPECT_EQ(editor.Text(), QStringLiteral("x+(1*2)"));
    EXPECT_EQ(editor.Cursor(), 7);
    EXPECT_TRUE(editor.Selection().empty());
    EXPECT_TRUE(editor.CanUndo());
    int cursor = -1;
    QString text;
    editor.GetText(cursor, text);
    EXPECT_EQ(text, QStringLiteral("x+(1*2)"));
    EXPECT_TRUE(editor.IsCursorAtEnd());

    editor.SetFormula(nullptr);
    EXPECT_EQ(editor.Text(), QString());
    EXPECT_EQ(editor.Cursor(), 0);
    EXPECT_FALSE(editor.Validate(message));
    EXPECT_EQ(message, QStringLiteral("Formula incomplete"));

    // A formula from a file with a logical operator is shown, but does not validate as a float formula.
    TParameters operands;
    operands.push_back(std::make_unique<TWellParameter>(QStringLiteral("x")));
    operands.push_back(std::make_unique<TValueParameter>(QVariant(true)));
    editor.SetFormula(std::make_unique<TBooleanFormula>(toAnd, std::move(operands)));
    EXPECT_EQ(editor.Text(), QStringLiteral("xANDTrue"));
    EXPECT_FALSE(editor.Validate(message));
}

TEST(FormulaEditing, TokensCopyTheirFieldsAndOperands)
{
    int calls = 0;
    const TValueGetter getter = [&calls](const QString&, TVArray& values) {
        ++calls;
        values = {QVariant(2.5)};
    };
    const TParameterObject content(4, tkContent, QStringLiteral("Blank"), getter);
    const std::unique_ptr<TStringObject> copy = content.Clone();
    ASSERT_NE(dynamic_cast<TParameterObject*>(copy.get()), nullptr);
    EXPECT_EQ(copy->Position(), 4);
    EXPECT_EQ(copy->Text(), QStringLiteral("Blank"));
    EXPECT_EQ(copy->Kind(), tkContent);
    const auto* operand = static_cast<TParameterObject*>(copy.get())->Operand();
    ASSERT_NE(operand, nullptr);
    EXPECT_EQ(operand->ParamType(), tParamContent);
    EXPECT_EQ(operand->Clone()->GetValue(), QVariant(2.5));
    EXPECT_EQ(calls, 1);

    // The kinds of the well value and the dilution fix their texts; another kind is the well value.
    EXPECT_EQ(TParameterObject(0, tkDilution, QStringLiteral("A1")).Text(), QStringLiteral("dil(x)"));
    EXPECT_EQ(TParameterObject(0, tkBracket, QStringLiteral("A1")).Text(), QStringLiteral("x"));
    EXPECT_EQ(TParameterObject(0, tkBracket, QStringLiteral("A1")).Kind(), tkWellValue);
    EXPECT_EQ(TParameterObject(0, tkValue, QStringLiteral("1.2.3")).Operand(), nullptr);
    EXPECT_EQ(TOperatorObject(1, toSquare).Clone()->Text(), QStringLiteral("²"));
    EXPECT_FALSE(static_cast<TBracketObject&>(*TBracketObject(2, false).Clone()).IsOpen());
    EXPECT_EQ(TStringObject(3, QStringLiteral("note")).Clone()->Kind(), tkText);

    // Composing and sorting: blanks where no token stands; a token inside an earlier one is dropped.
    TStringObjects tokens;
    tokens.push_back(std::make_unique<TOperatorObject>(5, toPlus));
    tokens.push_back(std::make_unique<TParameterObject>(0, tkWell, QStringLiteral("A01")));
    tokens.push_back(std::make_unique<TParameterObject>(1, tkWellValue, QString()));
    EXPECT_EQ(ComposeText(tokens), QStringLiteral("Ax1  +"));
    SortTokens(tokens);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(ComposeText(tokens), QStringLiteral("A01  +"));
}
