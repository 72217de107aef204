// The formula process: operands by well and content, the wells a concerned-content list selects, units, and the
// stored element.
#include "engine/kinds/FormulaProcess.h"

#include "tests/engine/support/KindResults.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <span>

using namespace kivo;
using namespace kivo::test;

namespace {

// Group A: blanks A01 (2), A02 (4); X1 B01 (30), B02 (36); X2 B03 (50, dilution 5). Group B: blank C01 (10), X1
// D01 (60). Each cycle adds 100.
TestRun formulaRun()
{
    // The well names must cover the layout below, since at() throws for a missing one.
    static const std::map<QString, double> values {
        {"A01", 2}, {"A02", 4}, {"B01", 30}, {"B02", 36}, {"B03", 50}, {"C01", 10}, {"D01", 60}};
    // The last argument of X2 is its dilution, 5, which the operand dil(x) reads in the tests
    // below.
    return TestRunBuilder(96)
        .Cycles(2)
        .Content("A", "B", {"A01", "A02"})
        .Content("A", "X1", {"B01", "B02"})
        .Content("A", "X2", {"B03"}, std::nan(""), 5)
        .Content("B", "B", {"C01"})
        .Content("B", "X1", {"D01"})
        .Values([](const TWell& well, int, int, int cycle) { return values.at(well.Name()) + 100.0 * cycle; })
        .Build();
}

// The name "x" stands for the well being calculated and "dil(x)" for its dilution, while a name
// such as "A01" always reads that one well. The base type is returned so that the result fits
// operation().
std::unique_ptr<formulas::TParameter> well(const QString& name)
{
    return std::make_unique<TWellParameter>(name);
}

// Reads the mean of the content's wells within the group of the calculated well: "B" is 3 for
// wells of group A and 10 for wells of group B.
std::unique_ptr<formulas::TParameter> content(const QString& name)
{
    return std::make_unique<TContentParameter>(name);
}

// Builds a float formula with two operands and takes ownership of both. The operand order matters
// for minus and division.
std::unique_ptr<TFormula> operation(
    TOperator op, std::unique_ptr<formulas::TParameter> a, std::unique_ptr<formulas::TParameter> b)
{
    // Filled by push_back because unique pointers cannot be copied out of an initializer list.
    TParameters operands;
    operands.push_back(std::move(a));
    operands.push_back(std::move(b));
    // Not looked at here. A formula that could not be built is noticed in expectWellValues, which
    // checks the pointer and IsValid first.
    uint8_t code = feOK;
    return CreateFloatFormula(op, std::move(operands), code);
}

// Makes a whole formula usable as an operand, so that formulas can be nested to any depth.
std::unique_ptr<formulas::TParameter> nested(std::unique_ptr<TFormula> formula)
{
    return std::make_unique<TFormulaParameter>(std::move(formula));
}

// By default every content is concerned and the unit follows the source. The formula is moved into
// the settings.
TFormulaObject formulaOf(std::unique_ptr<TFormula> formula, const QStringList& contents = {"All"},
    const QString& unit = TFormulaProcess::ParentUnit)
{
    TFormulaObject settings;
    settings.SetFormula(std::move(formula));
    settings.SetConcernedContents(contents);
    settings.UnitString = unit;
    return settings;
}

// x / A01 - B
std::unique_ptr<TFormula> ratioMinusBlank()
{
    // The division sits inside the subtraction. For B01 at cycle 0 this is 30 / 2 - 3 = 12.
    return operation(toMinus, nested(operation(toDiv, well("x"), well("A01"))), content("B"));
}

QStringList wellsOf(const TEvaluationProcess& process)
{
    return FirstWells(process.GetData(0));
}

// A formula over every well and the values it gives the well, as FlaggedValues shows them.
struct FormulaWellCase {
    // The name only labels failures. The formula pointer makes a case impossible to copy, which is
    // why the tables are passed on as a span.
    const char* name;
    std::unique_ptr<TFormula> formula;
    const char* well;
    // One text for each cycle, so two with this run.
    QStringList values;
};

void expectWellValues(TProcessChain& chain, TRawDataProcess& root, std::span<const FormulaWellCase> cases)
{
    for (const auto& c : cases) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(c.formula && c.formula->IsValid()) << c.name;
        // The process takes over its formula, and the cases are const, so it is given a clone.
        // Each process is based on the root and does not see the results of the earlier cases.
        auto* formula = AddProcess<TFormulaProcess>(chain, root.GetID(), formulaOf(c.formula->Clone()));
        ASSERT_EQ(formula->GetDataCount(), 1) << c.name;
        EXPECT_EQ(FlaggedValues(GroupOfWell(formula->GetData(0), c.well)), c.values) << c.name;
        // The operand handler of the root must be empty again after a calculation, or it would
        // outlast the formula process that needed it.
        EXPECT_FALSE(root.OnGetOperand) << c.name;
    }
}

} // namespace

TEST(FormulaProcess, OperandsAreTheWellItsDilutionANamedWellAndAContentOfItsGroup)
{
    auto chain = OpenTestRun(formulaRun());
    TRawDataProcess* root = RootOf(*chain);
    // Excluded before the formulas are added. B02 then gives NaN with the not-used mark, although
    // its operands have values.
    root->SetWellsExcluded({{2, 2}}, false); // B02
    // Operands are read at the cycle being calculated: x / A01 is 30 / 2 = 15 at cycle 0 and 130 /
    // 102 at cycle 1, while x - B stays 27 because both sides grow by 100. The dilution does not
    // change with the cycle, so 5 * 50 = 250 becomes 5 * 150 = 750. Numbers are compared as text
    // with ten significant digits.
    const FormulaWellCase cases[] = {
        // The blank of the well's own group: 3 in A, 10 in B.
        {"x - B", operation(toMinus, well("x"), content("B")), "B01", {"27", "27"}},
        {"x - B in B", operation(toMinus, well("x"), content("B")), "D01", {"50", "50"}},
        {"x / A01", operation(toDiv, well("x"), well("A01")), "B01", {"15", "1.274509804"}},
        {"dil(x) * x", operation(toMult, well("dil(x)"), well("x")), "B03", {"250", "750"}},
        {"excluded", operation(toMinus, well("x"), content("B")), "B02", {"NaN!-", "NaN!-"}},
        {"x / A01 - B", ratioMinusBlank(), "B01", {"12", QString::number(130.0 / 102 - 103, 'g', 10)}},
    };
    expectWellValues(*chain, *root, cases);
}

TEST(FormulaProcess, IntegerAndBooleanFormulasGiveTheirResultsAsNumbers)
{
    auto chain = OpenTestRun(formulaRun());
    auto value = [](const QVariant& v) { return std::make_unique<TValueParameter>(v); };
    // Turns the pointer to an integer or Boolean formula into the base pointer that the table
    // holds.
    auto make = [](auto formula) -> std::unique_ptr<TFormula> { return formula; };
    // Takes any number of operands and keeps their order through the fold over the comma, so that
    // it serves NOT with one operand as well as the binary operators.
    auto operands = [](auto... operand) {
        TParameters list;
        (list.push_back(std::move(operand)), ...);
        return list;
    };
    // A well or content operand without values reads as integer 0 and feeds an integer formula; one with values
    // reads as a float, which an integer or Boolean formula refuses (NaN).
    const FormulaWellCase cases[] = {
        {"7 / 2", make(std::make_unique<TIntegerFormula>(toDiv, operands(value(7), value(2)))), "B01", {"3", "3"}},
        {"X2 + 5 in B", make(std::make_unique<TIntegerFormula>(toPlus, operands(content("X2"), value(5)))), "D01",
            {"5", "5"}},
        {"X2 + 5 in A", make(std::make_unique<TIntegerFormula>(toPlus, operands(content("X2"), value(5)))), "B01",
            {"NaN!", "NaN!"}},
        {"7 / H12", make(std::make_unique<TIntegerFormula>(toDiv, operands(value(7), well("H12")))), "B01",
            {"NaN!", "NaN!"}},
        {"-(2^31 - 1) - 2", make(std::make_unique<TIntegerFormula>(toMinus, operands(value(-INT32_MAX), value(2)))),
            "B01", {"NaN!", "NaN!"}},
        {"NOT False", make(std::make_unique<TBooleanFormula>(toNot, operands(value(false)))), "B01", {"1", "1"}},
        {"True AND False", make(std::make_unique<TBooleanFormula>(toAnd, operands(value(true), value(false)))), "B01",
            {"0", "0"}},
        {"NOT x", make(std::make_unique<TBooleanFormula>(toNot, operands(well("x")))), "B01", {"NaN!", "NaN!"}},
    };
    // Integer division truncates, so 7 / 2 is 3. Group B has no X2, so X2 + 5 is 0 + 5 there, and
    // the empty well H12 turns 7 / H12 into a division by zero, shown as NaN. The subtraction
    // would give -2147483649, one below the 32-bit range, and becomes NaN instead of wrapping
    // round.
    expectWellValues(*chain, *RootOf(*chain), cases);
}

TEST(FormulaProcess, ConcernedContentsSelectByContentAndByGroup)
{
    auto chain = OpenTestRun(formulaRun());
    const int32_t root = RootOf(*chain)->GetID();
    // "All" wins over other entries, and an empty list means the same. Contents add up among
    // themselves and so do groups, but a well must satisfy both kinds when both are named: X1 with
    // Group B leaves only D01. Blanks are results like other wells here, not just operands.
    const struct {
        QStringList contents;
        QStringList wells;
    } cases[] = {
        {{"All", "X2"}, {"A01", "A02", "B01", "B02", "B03", "C01", "D01"}},
        {{}, {"A01", "A02", "B01", "B02", "B03", "C01", "D01"}},
        {{"X1", "X2"}, {"B01", "B02", "B03", "D01"}},
        {{"Group B"}, {"C01", "D01"}},
        {{"X1", "Group B"}, {"D01"}},
        {{"X2", "X1", "Group A", "Group B"}, {"B01", "B02", "B03", "D01"}},
        {{"Group C"}, {}},
    };
    for (const auto& c : cases) {
        auto* formula = AddProcess<TFormulaProcess>(
            *chain, root, formulaOf(operation(toMinus, well("x"), content("B")), c.contents));
        EXPECT_EQ(wellsOf(*formula), c.wells) << c.contents.join(',').toStdString();
        // When no well is selected, as with the unknown Group C, there is no item at all rather
        // than one without groups.
        EXPECT_EQ(formula->GetDataCount(), c.wells.isEmpty() ? 0 : 1);
    }
}

TEST(FormulaProcess, UnitTextsGiveUnitKindAndValueClass)
{
    auto chain = OpenTestRun(formulaRun());
    TRawDataProcess* root = RootOf(*chain);
    const TEvaluationData* raw = root->GetData(0);
    // A known text sets the unit kind and value class. An unknown one such as mg/l gets kind 16
    // and vUnknown but keeps its text. NoUnit clears the unit, and ParentUnit copies kind, text
    // and class from the source item, so the last row takes its expectations from the raw data.
    const struct {
        QString unit;
        uint8_t kind;
        QString text;
        TValueClass valueClass;
        QString shown;
    } cases[] = {
        {"OD", 2, "OD", vOd, "OD"},
        {"%", 11, "%", vPercentCalc, "%"},
        {"nm", 15, "nm", vMPDimensions, "nm"},
        {"RLU", 7, "RLU", vRawData, "RLU"},
        {"mg/l", 16, "mg/l", vUnknown, "mg/l"},
        {TFormulaProcess::NoUnit, 0, "", vNone, ""},
        {TFormulaProcess::ParentUnit, raw->UnitKind, raw->UnitText, raw->NumberFormat.ValueClass,
            QString::fromUtf8(UnitTexts[raw->UnitKind])},
    };
    for (const auto& c : cases) {
        auto* formula = AddProcess<TFormulaProcess>(
            *chain, root->GetID(), formulaOf(operation(toMinus, well("x"), content("B")), {"All"}, c.unit));
        const TEvaluationData* item = formula->GetData(0);
        // Stops here because the checks that follow read through the pointer.
        ASSERT_TRUE(item);
        EXPECT_EQ(item->UnitKind, c.kind) << c.unit.toStdString();
        EXPECT_EQ(item->UnitText, c.text) << c.unit.toStdString();
        EXPECT_EQ(item->NumberFormat.ValueClass, c.valueClass) << c.unit.toStdString();
        EXPECT_EQ(formula->GetUnitString(), c.shown) << c.unit.toStdString();
    }
}

TEST(FormulaProcess, TheUnitMarkersAreStoredAsChosen)
{
    auto chain = OpenTestRun(formulaRun());
    const int32_t root = RootOf(*chain)->GetID();
    auto* parent = AddProcess<TFormulaProcess>(*chain, root, formulaOf(ratioMinusBlank()));
    // Based on the first formula and not on the root, so that the chain holds both markers and the
    // follower has a source without a unit.
    auto* none = AddProcess<TFormulaProcess>(
        *chain, parent->GetID(), formulaOf(ratioMinusBlank(), {"X1"}, TFormulaProcess::NoUnit));
    // A formula on a formula follows its source's unit.
    auto* follower = AddProcess<TFormulaProcess>(*chain, none->GetID(), formulaOf(ratioMinusBlank()));
    // The marker is resolved against the direct source. Were it resolved against the root, the raw
    // data's unit would appear here.
    EXPECT_EQ(follower->GetUnitString(), "");
    QString saved;
    ASSERT_TRUE(chain->SaveProcessChainToText(false, saved));
    // The marker itself is saved, not the text it resolves to, so a reloaded formula goes on
    // following its source.
    EXPECT_TRUE(saved.contains("<UnitString>#parent#</UnitString>"));
    EXPECT_TRUE(saved.contains("<UnitString>#none#</UnitString>"));

    ScopedRecordingErrors errors;
    // A second chain on the same run. The first one must stay alive, as its process still supplies
    // the ID looked up below.
    auto again = OpenTestRun(formulaRun());
    // 0 means that the chain was loaded.
    ASSERT_EQ(again->LoadProcessChainFromText(saved, true), 0);
    QString resaved;
    ASSERT_TRUE(again->SaveProcessChainToText(false, resaved));
    EXPECT_EQ(resaved, saved);
    // Found by the ID it had in the first chain, so loading must keep the IDs.
    const auto* reread = dynamic_cast<const TFormulaProcess*>(again->GetProcessByID(none->GetID()));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetData(0)->UnitKind, 0);
    EXPECT_EQ(reread->Settings().ConcernedContents(), QStringList {"X1"});
    // Checked before the next element is read: that one has no formula, which is itself reported
    // as an error.
    EXPECT_EQ(errors.Count(), 0);

    // An older document holds the resolved text and reads it as a unit text.
    auto older = ReadStoredProcess(std::string("<Process><BasedOnProcID>1</BasedOnProcID>")
            + "<ConcernedContents>All;</ConcernedContents><UnitString>RFU</UnitString>"
              "<ProcessType>tpFormula</ProcessType></Process>",
        *again);
    ASSERT_TRUE(older);
    // The unit can be read although the process has no formula and therefore no results.
    EXPECT_EQ(static_cast<const TFormulaProcess&>(*older).GetUnitString(), "RFU");
}

TEST(FormulaProcess, ASourceWithoutResultsGivesNoItemAndAnUnknownUnit)
{
    auto chain = OpenTestRun(formulaRun());
    auto* copy = AddProcess<CopyProcess>(*chain, RootOf(*chain)->GetID());
    // Drops every group, so that the copy has no results to pass on. As the filter is set after
    // the process was added, it takes effect only with the recalculation that follows.
    copy->Keep = [](int, const TDataGroup&) { return false; };
    copy->Recalculate();
    auto* formula = AddProcess<TFormulaProcess>(*chain, copy->GetID(), formulaOf(ratioMinusBlank()));
    EXPECT_EQ(formula->GetDataCount(), 0);
    // The unit should follow the source, but there is no source item to take it from, which is
    // shown as "-". This differs from the empty text of a formula without a unit.
    EXPECT_EQ(formula->GetUnitString(), "-");
    copy->Keep = {};
    // Only the source is recalculated. The formula picks up the new item by itself.
    copy->Recalculate();
    EXPECT_EQ(formula->GetDataCount(), 1);
}

TEST(FormulaProcess, AMissingOrUnreadableFormulaIsReportedAndTheProcessHasNone)
{
    auto chain = OpenTestRun(formulaRun());
    // The first element lacks the formula altogether. The second names an operator and two
    // operands but contains neither the operands nor a formula type.
    const struct {
        const char* formula;
        const char* userText;
    } cases[] = {
        {"", "Creating Formula Process. Formula missing!"},
        {"<Formula Operator=\"toDiv\" NumParams=\"2\"/>", "Creating Formula Process. Formula invalid: Invalid XML!"},
    };
    for (const auto& c : cases) {
        // A new recorder for each case, so that the count of 1 refers to that case alone.
        ScopedRecordingErrors errors;
        auto read = ReadStoredProcess(std::string("<Process><BasedOnProcID>1</BasedOnProcID>") + c.formula
                + "<ConcernedContents>All;</ConcernedContents><ProcessType>tpFormula</ProcessType></Process>",
            *chain);
        // The process is created all the same. It just stays without a formula and without
        // results.
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetDataCount(), 0);
        EXPECT_FALSE(static_cast<const TFormulaProcess&>(*read).Settings().Formula());
        ASSERT_EQ(errors.Count(), 1);
        EXPECT_EQ(errors.Last().Message, "Missing or wrong formula!");
        EXPECT_EQ(errors.Last().UserText, c.userText);
        EXPECT_EQ(errors.Last().MethodName, "TFormulaProcess.Create");
    }
}

TEST(FormulaProcess, ChangedSettingsWithoutFormulaOrContentsAreIgnoredAndKeptByTheCaller)
{
    auto chain = OpenTestRun(formulaRun());
    auto* formula = AddProcess<TFormulaProcess>(*chain, RootOf(*chain)->GetID(), formulaOf(ratioMinusBlank()));
    const QString before = formula->GetSettingsText();
    // An empty list selects every well when a process is created with it, but as a change it is
    // refused.
    TFormulaObject noContents = formulaOf(operation(toMinus, well("x"), content("B")), {});
    // Settings are passed by pointer, and an accepted change may take the formula out of them. A
    // refused change must leave it in place. Null is ignored in the same way.
    formula->ChangeSettings(&noContents);
    formula->ChangeSettings(nullptr);
    EXPECT_EQ(formula->GetSettingsText(), before);
    EXPECT_TRUE(noContents.Formula()); // still the caller's, whole

    TFormulaObject other = formulaOf(operation(toMinus, well("x"), content("B")), {"X1"});
    formula->ChangeSettings(&other);
    // The settings text is the formula, then "#", then the contents, each closed by a semicolon.
    EXPECT_EQ(formula->GetSettingsText(), "x  - [Content B] #X1;");
    EXPECT_EQ(wellsOf(*formula), (QStringList {"B01", "B02", "D01"}));
}

TEST(FormulaProcess, StoredElementReadsBackAndIsFoundByItsSettings)
{
    // The lookup for an equal process further down belongs to the manager, so the chain has to be
    // opened through it.
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(formulaRun());
    const int32_t root = chain.GetRawDataProcess()->GetID();
    // The trailing space in the display text has to survive reading and writing. It separates that
    // text from the formula in the settings text, where the nested formula stands in parentheses.
    const std::string golden
        = "<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID>"
          "<Formula Operator=\"toMinus\" NumParams=\"2\" FormulaType=\"Float\">"
          "<Parameter ParamType=\"tParamFormula\"><Formula Operator=\"toDiv\" NumParams=\"2\" FormulaType=\"Float\">"
          "<Parameter ParamType=\"tParamWell\"><Well>x</Well></Parameter>"
          "<Parameter ParamType=\"tParamWell\"><Well>A01</Well></Parameter></Formula></Parameter>"
          "<Parameter ParamType=\"tParamContent\"><Content>B</Content></Parameter></Formula>"
          "<ConcernedContents>X1;Group B;</ConcernedContents><UnitString>#parent#</UnitString>"
          "<DisplayText>Ratio </DisplayText><ProcessType>tpFormula</ProcessType></Process>";
    ScopedRecordingErrors errors;
    std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(golden, chain);
    ASSERT_TRUE(read);
    read->SetID(2);
    EXPECT_EQ(StoredProcess(*read), golden);
    EXPECT_EQ(read->GetSettingsText(), "Ratio (x  / [Well A01] ) - [Content B] #X1;Group B;");
    EXPECT_EQ(FirstWells(read->GetData(0)), QStringList {"D01"});
    // Copied before the process is moved into the chain, since the pointer is empty afterwards.
    const TFormulaObject settings = static_cast<const TFormulaProcess&>(*read).Settings();
    const int32_t readId = chain.AddProcess(std::move(read));

    int32_t id = -1;
    // Equal settings on the same source create nothing and return the existing process's ID. The
    // next call differs in its contents and display text, so a new process is made.
    EXPECT_EQ(manager.CreateFormulaProcess(root, settings, id), CreateExists);
    EXPECT_EQ(id, readId);
    EXPECT_EQ(manager.CreateFormulaProcess(root, formulaOf(ratioMinusBlank()), id), CreateOK);
    EXPECT_EQ(errors.Count(), 0);
}
