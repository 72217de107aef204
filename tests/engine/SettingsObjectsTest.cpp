// The settings of formula processes and baseline corrections: copies and the duplicate check.
#include "engine/SettingsObjects.h"
#include "engine/ProcessChain.h"
#include "model/FormulaText.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Builds the formula x + constant. Operands are handed over as owned pointers, so every call gives
// a separate tree and two settings never share one.
std::unique_ptr<TFormula> xPlus(double constant)
{
    TParameters operands;
    operands.push_back(std::make_unique<TWellParameter>("x"));
    operands.push_back(std::make_unique<TValueParameter>(QVariant(constant)));
    return std::make_unique<TFloatFormula>(toPlus, std::move(operands));
}

// The unit has a default because most cases do not care about it; the other arguments all take
// part in the comparison.
TFormulaObject formulaSettings(double constant, const QString& display, const QStringList& contents,
    const QString& unit = QStringLiteral("#none#"))
{
    TFormulaObject settings;
    settings.SetFormula(xPlus(constant));
    settings.DisplayText = display;
    settings.UnitString = unit;
    settings.SetConcernedContents(contents);
    return settings;
}

} // namespace

// The source goes out of scope before the copy is read, so a copy that shared the formula would
// point to a destroyed object.
TEST(SettingsObjects, CopiedFormulaSettingsOutliveTheirSource)
{
    TFormulaObject copy;
    {
        TFormulaObject source = formulaSettings(1, "x + 1", {"X1", "X2"}, "#parent#");
        copy.Assign(&source);
        EXPECT_NE(copy.Formula(), source.Formula());
    }
    ASSERT_NE(copy.Formula(), nullptr);
    QString text;
    EXPECT_TRUE(FormulaToText(copy.Formula(), text));
    // The text is generated from the formula tree, with its own spacing, and is not the display
    // text "x + 1".
    EXPECT_EQ(text, "x  + 1 ");
    EXPECT_EQ(copy.UnitString, "#parent#");
    EXPECT_EQ(copy.GetConcernedContentCount(), 2);
    EXPECT_EQ(copy.GetConcernedContent(1), "X2");
    // An index outside the list, below or above, gives an empty text.
    EXPECT_EQ(copy.GetConcernedContent(-1), "");
    EXPECT_EQ(copy.GetConcernedContent(2), "");

    TFormulaObject kept = formulaSettings(5, "kept", {});
    // Assigning null leaves the settings as they were.
    kept.Assign(nullptr);
    EXPECT_EQ(kept.DisplayText, "kept");
    const TFormulaObject copyOfCopy(copy);
    EXPECT_TRUE(copyOfCopy.IsEqual(&copy));
}

TEST(SettingsObjects, FormulaSettingsEquality)
{
    const TFormulaObject base = formulaSettings(1, "x + 1", {"X1", "X2"});
    // Without a formula, to cover a comparison where one side or both have none.
    TFormulaObject noFormula;
    struct Case {
        const char* name;
        TFormulaObject other;
        bool equal;
    };
    // Each row changes one property of base. The second keeps the display text and changes only
    // the constant, so the formulas themselves must be compared.
    std::vector<Case> cases;
    cases.push_back({"only the unit differs", formulaSettings(1, "x + 1", {"X1", "X2"}, "mg"), true});
    cases.push_back({"another constant", formulaSettings(2, "x + 1", {"X1", "X2"}), false});
    cases.push_back({"another display text", formulaSettings(1, "x+1", {"X1", "X2"}), false});
    cases.push_back({"contents in another order", formulaSettings(1, "x + 1", {"X2", "X1"}), false});
    cases.push_back({"fewer contents", formulaSettings(1, "x + 1", {"X1"}), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base.IsEqual(&c.other), c.equal);
        // Asked in both directions, as the result must not depend on which side is called.
        EXPECT_EQ(c.other.IsEqual(&base), c.equal);
    }
    // Null counts as equal, here and for the baseline settings; callers cannot take true as proof
    // that another object exists.
    EXPECT_TRUE(base.IsEqual(nullptr));
    EXPECT_TRUE(noFormula.IsEqual(&noFormula));
    EXPECT_FALSE(noFormula.IsEqual(&base));
}

// Ranges are compared by the cycles they cover, not by identity, so a second range over the same
// cycles makes a duplicate.
TEST(SettingsObjects, BaselineSettingsCompareRangesByTheirCycles)
{
    auto chain = OpenTestRun(TestRunBuilder(96).Cycles(10).Content("A", "X1", {"A01"}).Build());
    chain->AddBaselineRange(0, 2);
    chain->AddBaselineRange(0, 2);
    chain->AddBaselineRange(0, 3);
    // Added ranges get the IDs -1, -2 and -3 in order, so -1 and -2 cover the same cycles and -3
    // reaches one further.
    TRange* first = chain->Ranges().FindByID(-1);
    TRange* sameCycles = chain->Ranges().FindByID(-2);
    TRange* otherCycles = chain->Ranges().FindByID(-3);
    auto settings = [](TRange* range, bool division = false) {
        TBaseLineObj s;
        // A plain pointer into the chain's ranges: the chain has to outlive the settings.
        s.Range = range;
        s.UseDivision = division;
        return s;
    };
    struct Case {
        const char* name;
        TBaseLineObj a, b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"the same range", settings(first), settings(first), true},
        {"different ranges over the same cycles", settings(first), settings(sameCycles), true},
        {"different cycles", settings(first), settings(otherCycles), false},
        {"division against subtraction", settings(first, true), settings(first), false},
        {"no range on both", settings(nullptr), settings(nullptr), true},
        {"a range on one only", settings(nullptr), settings(first), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.IsEqual(&c.b), c.equal);
        EXPECT_EQ(c.b.IsEqual(&c.a), c.equal);
    }
    EXPECT_TRUE(settings(first).IsEqual(nullptr));
    TBaseLineObj copy;
    // Row 3, counted from 0, is the division case, so the flag is copied from true and cannot pass
    // by its default.
    copy.Assign(&cases[3].a);
    // The copy refers to the same range; none is duplicated.
    EXPECT_EQ(copy.Range, first);
    EXPECT_TRUE(copy.UseDivision);

    // A fresh curve has NaN for its parameters, which keeps "not calculated" apart from a real 0.
    const TStdCurveData curve;
    EXPECT_TRUE(std::isnan(curve.EC50) && std::isnan(curve.Top) && std::isnan(curve.Bottom));
    EXPECT_EQ(curve.Process, nullptr);
}
