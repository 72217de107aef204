// Parsing the editor's tokens: the states, the trees with their precedence, and formula trees shown as tokens and
// read back equal.
#include "calcdialogs/formula/FormulaDrawing.h"
#include "tests/calcdialogs/formula/FormulaScript.h"
#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

using namespace kivo;
using namespace kivo::test;

namespace {

// Holds copies and texts, nothing that points into the interpreter, so it can outlive the one that
// parseScript creates.
struct Parsed {
    QString line;
    uint8_t status = fsIncomplete;
    bool valid = false;
    QString message;
    QString tree;
};

Parsed parseScript(const QString& script)
{
    TFormulaInterpreter editor;
    RunScript(editor, script);
    Parsed parsed;
    // Validate comes before the state and the tree are read, so that both describe the finished
    // line.
    parsed.valid = editor.Validate(parsed.message);
    parsed.line = editor.Text();
    parsed.status = editor.Status();
    parsed.tree = DescribeFormula(editor.GetFormula());
    return parsed;
}

// The well value and the dilution are wells too, under the names "x" and "dil(x)".
std::unique_ptr<formulas::TParameter> well(const QString& name)
{
    return std::make_unique<TWellParameter>(name);
}

// The variant holds a double even where the caller passes an integer. This matters because
// SameOperand compares the variant's type before its value.
std::unique_ptr<formulas::TParameter> constant(double value)
{
    return std::make_unique<TValueParameter>(QVariant(value));
}

// Without a second operand the formula has one, as functions and signs need. Both operands are
// moved into the new formula, so a tree that is needed twice has to be built twice.
std::unique_ptr<TFormula> formula(
    TOperator op, std::unique_ptr<formulas::TParameter> a, std::unique_ptr<formulas::TParameter> b = nullptr)
{
    TParameters operands;
    operands.push_back(std::move(a));
    if (b)
        operands.push_back(std::move(b));
    return std::make_unique<TFloatFormula>(op, std::move(operands));
}

std::unique_ptr<formulas::TParameter> nested(std::unique_ptr<TFormula> inner)
{
    return std::make_unique<TFormulaParameter>(std::move(inner));
}

// Shows the formula's tokens and parses them back; the tree must come back equal.
void expectRoundTrip(const TFormula& original, const char* what)
{
    // The tokens go straight to the parser, without an editor between them. Comparing trees
    // instead of lines catches a missing bracket that would still give a valid line with another
    // meaning.
    const TStringObjects tokens = FormulaToTokens(0, &original);
    std::unique_ptr<TFormula> back;
    const uint8_t status = ParseTokens(tokens, back);
    EXPECT_EQ(status, fsValid) << what << ": " << ComposeText(tokens).toStdString();
    // If the parse fails, back stays null. SameFormula and DescribeFormula both accept that, so
    // the message can still be built.
    EXPECT_TRUE(SameFormula(&original, back.get()))
        << what << ": " << ComposeText(tokens).toStdString() << " gave " << DescribeFormula(back.get()).toStdString()
        << " for " << DescribeFormula(&original).toStdString();
}

} // namespace

TEST(FormulaParse, States)
{
    // The line is what the editor shows after the script, with the brackets it added itself, so
    // each row also fixes where the cursor stood.
    struct Case {
        const char* script;
        const char* line;
        uint8_t status;
    };
    // DEL removes the token before the cursor. In "() x + 1 > DEL" the cursor first steps over the
    // closing bracket, which is then removed and leaves (x+1. In "() DEL x + 1" the opening one
    // goes, and the rest is typed before the closing one: x+1).
    const Case cases[] = {
        {"", "", fsIncomplete},
        {"x", "x", fsIncomplete},
        {"x +", "x+", fsIncomplete},
        {"+ x", "+x", fsIncomplete},
        {"x x", "xx", fsIncomplete},
        {"x ln x", "xln(x)", fsIncomplete},
        {"() x", "(x)", fsIncomplete}, // a lone operand, bracketed or not
        {"x + ()", "x+()", fsIncomplete},
        {"ln", "ln()", fsIncomplete},
        {"x ² ²", "x²²", fsValid},
        {"² x", "²x", fsIncomplete},
        {"x AND 1", "xAND1", fsIncomplete}, // float formulas refuse logical operators
        {"NOT x", "NOTx", fsIncomplete},
        {"() x + 1 > DEL", "(x+1", fsOpenBracket},
        {"() () x > DEL", "((x)", fsOpenBracket},
        {"() DEL x + 1", "x+1)", fsSyntaxError},
        {"() DEL", ")", fsSyntaxError},
        {"1.2.3", "1.2.3", fsSyntaxError},
        {"x + v:abc", "x+abc", fsSyntaxError},
        {"x + 1E400", "x+1E400", fsSyntaxError}, // no finite number
        // The first fault in the line decides between an open bracket and a syntax error.
        {"() x + 1.2.3 > DEL", "(x+1.2.3", fsOpenBracket},
        {"1.2.3 + () x > DEL", "1.2.3+(x", fsSyntaxError},
        // Mended: these parse now.
        {"x + () 1 + 2 > * 3", "x+(1+2)*3", fsValid},
        {"x + 2 * () 1 + 3", "x+2*(1+3)", fsValid},
        {"x + ln x > * 2", "x+ln(x)*2", fsValid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Parsed parsed = parseScript(QString::fromUtf8(c.script));
        EXPECT_EQ(parsed.line, QString::fromUtf8(c.line));
        EXPECT_EQ(parsed.status, c.status);
        EXPECT_EQ(parsed.valid, c.status == fsValid);
        EXPECT_EQ(parsed.message, FormulaStateMessage(c.status));
        // A tree exists exactly when the state is valid, so a failed parse leaves no partial
        // formula behind.
        EXPECT_EQ(parsed.tree == QLatin1String("none"), c.status != fsValid);
    }
    EXPECT_EQ(FormulaStateMessage(fsIncomplete), QStringLiteral("Formula incomplete"));
    EXPECT_EQ(FormulaStateMessage(fsOpenBracket), QStringLiteral("Open bracket"));
    EXPECT_EQ(FormulaStateMessage(fsSyntaxError), QStringLiteral("Syntax error"));
    EXPECT_EQ(FormulaStateMessage(fsValid), QString());

    // Empty bracket pairs alone: state 0, but no formula to apply.
    for (const char* script : {"()", "() ()"}) {
        // The one kind of line here that validates without giving a tree: whoever applies a
        // formula has to check it for null even after Validate returned true.
        const Parsed parsed = parseScript(QString::fromUtf8(script));
        EXPECT_TRUE(parsed.valid) << script;
        EXPECT_EQ(parsed.tree, QStringLiteral("none")) << script;
    }
}

TEST(FormulaParse, TreesFollowPrecedence)
{
    struct Case {
        const char* script;
        const char* line;
        const char* tree;
    };
    // Division and minus group to the left, x/2/4 being (x/2)/4, while the power groups to the
    // right. A sign binds closer than a following square, so ¬x² is the square of ¬x. Brackets
    // leave no trace in the tree, as x+((1)) shows. In "() () x + 1 > * 2" the second pair lies
    // inside the first, and ">" leaves only the inner one, so the product stays in the outer pair.
    const Case cases[] = {
        {"x + 1 * 2", "x+1*2", "+(x,*(1,2))"},
        {"x * 2 + 1", "x*2+1", "+(*(x,2),1)"},
        {"x / 2 / 4", "x/2/4", "/(/(x,2),4)"},
        {"x - 1 - 2", "x-1-2", "-(-(x,1),2)"},
        {"2 ^ x ^ 3", "2^x^3", "^(2,^(x,3))"},
        {"2 * x ^ 3 + 1", "2*x^3+1", "+(*(2,^(x,3)),1)"},
        {"x + () 1 + 2 > * 3", "x+(1+2)*3", "+(x,*(+(1,2),3))"},
        {"x + 2 * () 1 + 3", "x+2*(1+3)", "+(x,*(2,+(1,3)))"},
        {"x + ln x > * 2", "x+ln(x)*2", "+(x,*(ln(x),2))"},
        {"x + x ² * 2", "x+x²*2", "+(x,*(²(x),2))"},
        {"¬ x", "¬x", "¬(x)"},
        {"¬ x ²", "¬x²", "²(¬(x))"},
        {"¬ () x ²", "¬(x²)", "¬(²(x))"},
        {"¬ ¬ x", "¬¬x", "¬(¬(x))"},
        {"x * ¬ x", "x*¬x", "*(x,¬(x))"},
        {"e^ x", "e^x", "e^(x)"},
        {"e^ x ²", "e^x²", "²(e^(x))"},
        {"x * e^ () x + 1", "x*e^(x+1)", "*(x,e^(+(x,1)))"},
        {"abs x - 5", "abs(x-5)", "abs(-(x,5))"},
        {"sqrt x > ²", "sqrt(x)²", "²(sqrt(x))"},
        {"log10 ln x", "log10(ln(x))", "log10(ln(x))"},
        {"x ²", "x²", "²(x)"},
        {"dil(x) * A01", "dil(x)*A01", "*(dil(x),A01)"},
        {"c:Standard1 / x", "Standard1/x", "/(c:Standard1,x)"},
        {"x - -0.5", "x--0.5", "-(x,-0.5)"},
        {"() () x + 1 > * 2", "((x+1)*2)", "*(+(x,1),2)"},
        {"x + () () 1", "x+((1))", "+(x,1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Parsed parsed = parseScript(QString::fromUtf8(c.script));
        EXPECT_EQ(parsed.line, QString::fromUtf8(c.line));
        EXPECT_EQ(parsed.status, fsValid);
        EXPECT_EQ(parsed.tree, QString::fromUtf8(c.tree));
    }
}

TEST(FormulaParse, TreesDeeperThanFormulaFilesHoldAreNotAccepted)
{
    // A formula that chains and formula files could not read back must not be applied.
    auto nestedLn = [](int levels) {
        // Each ln leaves the cursor between its brackets, so the next one becomes its operand: two
        // levels give ln(ln(x)), and the number of levels is the depth of the tree.
        QString script;
        for (int i = 0; i < levels; ++i)
            script += QStringLiteral("ln ");
        return script + QStringLiteral("x");
    };
    TFormulaInterpreter deepest;
    RunScript(deepest, nestedLn(kMaxFormulaDepth));
    QString message;
    // Has to stop the test on failure, because the tree is used without a null check below.
    ASSERT_TRUE(deepest.Validate(message));
    pugi::xml_document document;
    deepest.GetFormula()->SaveToXML(document);
    uint8_t code = feOK;
    // The deepest tree the parser accepts must also load from XML. If one limit were changed
    // without the other, this check or the next one would fail.
    EXPECT_NE(CreateFormulaFromXML(document.first_child(), code), nullptr);

    // One level more gives no tree at all, though the line itself is well formed.
    const Parsed tooDeep = parseScript(nestedLn(kMaxFormulaDepth + 1));
    EXPECT_EQ(tooDeep.status, fsIncomplete);

    // Thousands of brackets, signs or powers end in a state, not in an exhausted stack. Every token is one
    // character long.
    constexpr int count = 5000;
    // The token lists are built by hand, with positions that follow each other without gaps: the
    // brackets open at 0 to 4999, the operand stands at 5000 and the closing ones start at 5001.
    // In the powers, operands take the even positions and operators the odd ones.
    TStringObjects brackets;
    TStringObjects signs;
    TStringObjects powers;
    for (int i = 0; i < count; ++i) {
        brackets.push_back(std::make_unique<TBracketObject>(i, true));
        signs.push_back(std::make_unique<TOperatorObject>(i, toNeg));
        powers.push_back(std::make_unique<TParameterObject>(2 * i, tkWellValue, QString()));
        powers.push_back(std::make_unique<TOperatorObject>(2 * i + 1, toPower));
    }
    brackets.push_back(std::make_unique<TParameterObject>(count, tkWellValue, QString()));
    for (int i = 0; i < count; ++i)
        brackets.push_back(std::make_unique<TBracketObject>(count + 1 + i, false));
    signs.push_back(std::make_unique<TParameterObject>(count, tkWellValue, QString()));
    powers.push_back(std::make_unique<TParameterObject>(2 * count, tkWellValue, QString()));
    for (const TStringObjects* tokens : {&brackets, &signs, &powers}) {
        std::unique_ptr<TFormula> none;
        // The composed line has thousands of characters, so the message shows just its start.
        EXPECT_EQ(ParseTokens(*tokens, none), fsIncomplete) << ComposeText(*tokens).left(20).toStdString();
        EXPECT_EQ(none, nullptr);
    }
}

TEST(FormulaParse, FormulaToTokensShowsEachTreeSoThatItReadsBack)
{
    struct Case {
        const char* what;
        std::unique_ptr<TFormula> tree;
        const char* line;
    };
    // Filled row by row, because a Case owns its tree and cannot be copied, which an initializer
    // list for the vector would require.
    std::vector<Case> cases;
    // The stored x + ln((x + 1) * 2).
    cases.push_back({"function of a product",
        formula(toPlus, well("x"),
            nested(
                formula(toLN, nested(formula(toMult, nested(formula(toPlus, well("x"), constant(1))), constant(2)))))),
        "x+ln((x+1)*2)"});
    // The brackets are needed here: without them the line would be ¬x², which reads as the square
    // of a sign, the row two below.
    cases.push_back({"square under a sign", formula(toNeg, nested(formula(toSquare, well("x")))), "¬(x²)"});
    cases.push_back({"square under e^", formula(toEx, nested(formula(toSquare, well("x")))), "e^(x²)"});
    cases.push_back({"square of a sign", formula(toSquare, nested(formula(toNeg, well("x")))), "¬x²"});
    cases.push_back({"sign of a sign of a square",
        formula(toNeg, nested(formula(toNeg, nested(formula(toSquare, well("x")))))), "¬¬(x²)"});
    cases.push_back({"function of a square", formula(toRoot, nested(formula(toSquare, well("x")))), "sqrt(x²)"});
    // The left brackets carry meaning, since 2^x^… would group to the right. The right pair would
    // not be needed to read the tree back, but it is part of the expected text.
    cases.push_back({"power of powers",
        formula(toPower, nested(formula(toPower, constant(2), well("x"))),
            nested(formula(toPower, well("x"), constant(3)))),
        "(2^x)^(x^3)"});
    cases.push_back(
        {"shortest constants", formula(toPlus, constant(1.0 / 3), constant(1e-300)), "0.3333333333333333+1E-300"});
    cases.push_back({"dilution and well", formula(toMinus, well("dil(x)"), well("H12")), "dil(x)-H12"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ComposeText(FormulaToTokens(0, c.tree.get())), QString::fromUtf8(c.line));
        expectRoundTrip(*c.tree, c.what);
    }

    // The tokens of "x" and "dil(x)", and their start.
    const TStringObjects tokens = FormulaToTokens(3, cases.back().tree.get());
    // These are the tokens of dil(x)-H12, shown from position 3. The text dil(x) takes six
    // characters, 3 to 8, the minus stands at 9 and H12 starts at 10. The dilution comes back as a
    // token of the kind tkWell.
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0]->Position(), 3);
    EXPECT_EQ(tokens[0]->Kind(), tkWell);
    EXPECT_EQ(tokens[2]->Position(), 10);

    // Nothing to show: no formula, a wrong operand count, an operator beyond NOT.
    EXPECT_TRUE(FormulaToTokens(0, nullptr).empty());
    // Plus takes two operands in a line of tokens, so a sum of three has no form there and gives
    // an empty list instead of a shortened formula.
    TParameters three;
    for (int i = 0; i < 3; ++i)
        three.push_back(constant(i));
    EXPECT_TRUE(FormulaToTokens(0, std::make_unique<TFloatFormula>(toPlus, std::move(three)).get()).empty());
    EXPECT_TRUE(FormulaToTokens(0, formula(toUndef, well("x")).get()).empty());
}

TEST(FormulaParse, EveryOperatorNestedInEveryOtherReadsBack)
{
    // Relies on the operators from toPlus to toNeg following each other in the enum. An operator
    // added outside this range is not covered by the loops.
    for (int outer = toPlus; outer <= toNeg; ++outer) {
        for (int inner = toPlus; inner <= toNeg; ++inner) {
            const auto op = TOperator(outer);
            const auto in = TOperator(inner);
            // Builds a new tree with each call, because the formula around it takes ownership and
            // one case needs two of them. The negative constant puts a minus sign next to the
            // operators, as in x--0.5.
            auto innerTree = [in] {
                return nested(
                    OperatorMinParamCount(in) == 2 ? formula(in, well("x"), constant(-0.5)) : formula(in, well("x")));
            };
            std::vector<std::unique_ptr<TFormula>> trees;
            // An operator with one operand has one place for the inner formula. With two operands
            // the left, the right and both sides are tried, since grouping makes brackets
            // necessary on different sides.
            if (OperatorMinParamCount(op) == 1) {
                trees.push_back(formula(op, innerTree()));
            } else {
                trees.push_back(formula(op, innerTree(), well("A01")));
                trees.push_back(formula(op, well("A01"), innerTree()));
                trees.push_back(formula(op, innerTree(), innerTree()));
            }
            for (const auto& tree : trees)
                expectRoundTrip(*tree, qPrintable(OperatorTokenText(op) + QLatin1Char('/') + OperatorTokenText(in)));
        }
    }
}

namespace {

// Makes random float formulas from a seed, so a failing tree comes up again in the next run.
class RandomTrees {
public:
    explicit RandomTrees(unsigned seed)
        : m_random(seed)
    { }

    // The depth is the largest number of formulas nested in each other. At 1 there are plain
    // operands only, which ends the recursion; above that, two operands in three become a formula
    // one level less deep.
    std::unique_ptr<TFormula> Tree(int depth)
    {
        const auto op = TOperator(pick(toNeg + 1));
        TParameters operands;
        for (int i = 0; i < OperatorMinParamCount(op); ++i)
            operands.push_back(depth > 1 && pick(3) > 0 ? nested(Tree(depth - 1)) : Operand());
        return std::make_unique<TFloatFormula>(op, std::move(operands));
    }

    std::unique_ptr<formulas::TParameter> Operand()
    {
        // Values at the edges of number formatting: the smallest subnormal 5e-324, the lowest
        // finite double, numbers with more digits than a short text holds, and 1e15 with the
        // double just below it.
        static const double constants[] = {1.0 / 3, 1e-300, -0.5, 0, 2, 1e300, 123456789012345678.0, 5e-324,
            -1.7976931348623157e308, 0.1, 1e15, 1e-5, 9.999999999999999e14};
        switch (pick(6)) {
        case 0:
            return well(QStringLiteral("x"));
        case 1:
            return well(QStringLiteral("dil(x)"));
        case 2:
            return well(QStringLiteral("B07"));
        case 3:
            return std::make_unique<TContentParameter>(QStringLiteral("Control 2"));
        case 4:
            return constant(constants[pick(std::size(constants))]);
        default:
            return constant(AnyFiniteDouble());
        }
    }

    // Any finite double, subnormals included, from its bits.
    double AnyFiniteDouble()
    {
        // A random bit pattern is an infinity or not a number when all its exponent bits are set,
        // about once in 2048 draws. Such a value is drawn again, since a constant has to be finite
        // to be read.
        for (;;) {
            const double d = std::bit_cast<double>(uint64_t(m_random()) << 32 | uint64_t(m_random()));
            if (std::isfinite(d))
                return d;
        }
    }

private:
    // The number must not be zero. The result lies between 0 and one below it, so toNeg + 1 makes
    // toNeg itself possible.
    int pick(size_t n) { return int(m_random() % n); }
    std::mt19937 m_random;
};

} // namespace

TEST(FormulaParse, RandomTreesReadBackBitForBit)
{
    RandomTrees random(20240611);
    for (int i = 0; i < 3000; ++i) {
        // The depth runs through 1 to 6 again and again, so small trees, which are easier to
        // examine, are among the first to fail.
        const std::unique_ptr<TFormula> tree = random.Tree(1 + i % 6);
        expectRoundTrip(*tree, "random tree");
        // Stops at the first tree that fails, as thousands of further messages would hide it.
        if (HasFailure())
            return;
    }
    // Constant texts read back under a comma as the decimal separator, also through the interpreter.
    const ScopedFormatSettings comma(WithDecimalSeparator(QLatin1Char(',')));
    for (int i = 0; i < 2000; ++i) {
        TFormulaInterpreter editor;
        const std::unique_ptr<TFormula> tree = random.Tree(1 + i % 3);
        // The editor gets a clone, and the original stays here for the comparison after Validate
        // has parsed the shown line.
        editor.SetFormula(tree->Clone());
        QString message;
        EXPECT_TRUE(editor.Validate(message)) << editor.Text().toStdString();
        EXPECT_TRUE(SameFormula(tree.get(), editor.GetFormula())) << editor.Text().toStdString();
        if (HasFailure())
            return;
    }
    // The first minus is the operator and the second belongs to the constant, which is shown with
    // the comma still in force.
    EXPECT_EQ(
        ComposeText(FormulaToTokens(0, formula(toMinus, well("x"), constant(-0.5)).get())), QStringLiteral("x--0,5"));
}
