// Calculated against known concentrations: difference, the two ratios with their factor and the percentage
// deviation, well by well, on a standards calculation; the stored settings.
#include "engine/kinds/fits/ConcentrationsCalcProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"

#include "tests/engine/support/KindResults.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Signals lie on this line, so a regression through the standards reads them back exactly: 19
// gives (19-10)/3 = 3.
double line(double x)
{
    return 3 * x + 10;
}

// Standards 1, 2, 4, 8 in group A; S2's two wells read 1.8 and 2.2 on the curve, so each has its own calculated
// concentration; the control C1 is known to hold 0 and reads 3; the sample X1 has no known concentration.
struct ComparisonRun {
    // The standards calculation comes first because the comparison is based on its result. S2's
    // wells lie 0.2 below and above 2, which cancels out in the regression, so the fitted line
    // stays 3x + 10.
    ComparisonRun()
        : chain(manager.OpenRun(build()))
    {
        TStdCalcObj settings;
        settings.SetFitMethodName("Linear regression fit");
        standards = AddProcess<TStandardsCalcProcess>(chain, RootOf(chain)->GetID(), settings);
    }
    // Static because the constructor calls it in its initializer list, before the object is
    // complete.
    static TestRun build()
    {
        // The numbers passed to line() are the concentrations the wells are read as, not the known
        // ones. A well that is not listed has signal 0.
        const QHash<QString, double> values {{"A01", line(1)}, {"B01", line(1)}, {"A02", line(1.8)}, {"B02", line(2.2)},
            {"A03", line(4)}, {"A04", line(8)}, {"C01", line(3)}, {"D01", line(5)}};
        return TestRunBuilder(96)
            .Content("A", "S1", {"A01", "B01"}, 1)
            .Content("A", "S2", {"A02", "B02"}, 2)
            .Content("A", "S3", {"A03"}, 4)
            .Content("A", "S4", {"A04"}, 8)
            .Content("A", "C1", {"C01"}, 0)
            .Content("A", "X1", {"D01"})
            .Values([values](const TWell& well, int, int, int) { return values.value(well.Name(), 0.0); })
            .Build();
    }
    // A factor of 1 leaves the ratios as they are. Each call adds another comparison to the same
    // standards calculation.
    TConcentrationsCalcProcess* Add(TConcentrCalc type, double factor = 1)
    {
        TConcentrCalcObj settings;
        settings.ConcentrCalcTypeID = type;
        settings.RatioFactor = factor;
        return AddProcess<TConcentrationsCalcProcess>(chain, standards->GetID(), settings);
    }

    // The manager must stay declared before the chain: members are initialized in this order, and
    // the chain is a reference to what the manager opened.
    ScopedProcessManager manager;
    TProcessChain& chain;
    TStandardsCalcProcess* standards = nullptr;
};

// Missing and unused are shown separately: "NaN!" is a missing value still in use, "NaN!-" one
// that is also unused. A minus in front belongs to the number, as in "-0.200000"; only one at the
// end is the mark.
QString valueOf(const TEvaluationProcess* process, const char* well)
{
    const TDataGroup* group = GroupOfWell(process->GetData(0), well);
    if (!group)
        return "none";
    const TSingleData value = group->GetSingleData(0);
    QString text = value.IsInvalid() ? QStringLiteral("NaN!") : QString::number(value.GetValue(), 'f', 6);
    return value.IsUsed() ? text : text + "-";
}

} // namespace

// For A02, known 2 and calculated 1.8 give the difference -0.2, the ratios 2/1.8 = 1.111111 and
// 1.8/2 = 0.9, and the deviation -0.2/2 = -10 percent. C01 is known as 0: known/calc is 0/3 = 0,
// but dividing by the known value gives NaN. D01 has nothing to compare with and is unused as
// well.
TEST(ConcentrationsCalcProcess, EachCalculationComparesCalculatedWithKnownConcentrations)
{
    const double nan = std::nan("");
    const struct {
        TConcentrCalc type;
        double factor;
        QStringList expected; // A02 (2 read as 1.8), B02 (2 read as 2.2), C01 (0 read as 3), D01 (no known)
        uint8_t unitKind;
        TValueClass valueClass;
        QString text;
    } cases[] = {
        {CCCALCID_MINUS, 1, {"-0.200000", "0.200000", "3.000000", "NaN!-"}, ConcentrationUnitKind, vConcentration,
            "Difference"},
        {CCCALCID_DIV_K_C, 1, {"1.111111", "0.909091", "0.000000", "NaN!-"}, 0, vRatioCalc, "Ratio known/calc"},
        {CCCALCID_DIV_K_C, 2, {"2.222222", "1.818182", "0.000000", "NaN!-"}, 0, vRatioCalc, "Ratio known/calc"},
        // A factor of NaN or 0 is no factor.
        {CCCALCID_DIV_C_K, nan, {"0.900000", "1.100000", "NaN!", "NaN!-"}, 0, vRatioCalc, "Ratio calc/known"},
        {CCCALCID_DIV_C_K, 0, {"0.900000", "1.100000", "NaN!", "NaN!-"}, 0, vRatioCalc, "Ratio calc/known"},
        {CCCALCID_PERCENTDEV, 1, {"-10.000000", "10.000000", "NaN!", "NaN!-"}, 11, vPercentCalc,
            "Percentage deviation"},
    };
    ComparisonRun run;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.factor));
        TConcentrationsCalcProcess* process = run.Add(c.type, c.factor);
        ASSERT_EQ(process->GetDataCount(), 1);
        EXPECT_EQ((QStringList {valueOf(process, "A02"), valueOf(process, "B02"), valueOf(process, "C01"),
                      valueOf(process, "D01")}),
            c.expected);
        EXPECT_EQ(process->GetData(0)->UnitKind, c.unitKind);
        EXPECT_EQ(process->GetData(0)->NumberFormat.ValueClass, c.valueClass);
        EXPECT_EQ(process->GetSettingsText(), c.text);
        // Closing the comparison leaves the next case with the run and its standards only.
        EXPECT_TRUE(run.chain.CloseProcess(process->GetID()));
    }
    EXPECT_EQ(TConcentrationsCalcProcess::GetCalcNames().size(), 4);
    EXPECT_EQ(
        TConcentrationsCalcProcess::GetCalcNames()[3], "Percentage deviation of calculated from known concentration");
}

// First only the settings change: 1.8/2 with factor 10 gives 9. Then the standards change and the
// comparison must calculate again without being asked.
TEST(ConcentrationsCalcProcess, FollowsItsStandardsAndItsChangedSettings)
{
    ComparisonRun run;
    TConcentrationsCalcProcess* process = run.Add(CCCALCID_MINUS);
    TConcentrCalcObj ratio;
    ratio.ConcentrCalcTypeID = CCCALCID_DIV_C_K;
    ratio.RatioFactor = 10;
    process->ChangeSettings(ratio);
    EXPECT_EQ(valueOf(process, "A02"), "9.000000");
    // The standards read the wells diluted now: the comparison follows.
    TStdCalcObj diluted = run.standards->Settings();
    diluted.UseDilutionFactor = true;
    // The dilution has to be in the well before the settings are applied, since that is when the
    // standards calculate. A02 then reads 1.8 * 2 = 3.6, and 3.6/2 * 10 = 18.
    run.chain.PlateManager()->GetPlate(0)->FindWell("A02")->Content()->Dilution = 2;
    run.standards->ApplySettings(diluted, true);
    EXPECT_EQ(valueOf(process, "A02"), "18.000000");
}

TEST(ConcentrationsCalcProcess, StoredSettingsReadBackWithTheirDefaults)
{
    ComparisonRun run;
    // The number of the standards calculation is put in at run time, so the stored text always
    // points to an existing source.
    const std::string source = "<BasedOnProcID>" + std::to_string(run.standards->GetID()) + "</BasedOnProcID>";
    const struct {
        std::string stored;
        TConcentrCalc type;
        double factor; // NaN: missing
        // Empty when the text is written back exactly as it was read. Only the first case differs,
        // because the missing type and factor are written out.
        std::string written;
    } cases[] = {
        // Without a type the known/calc ratio; new settings objects start with the difference.
        {"<Process ID=\"3\">" + source + "<ProcessType>tpConcentrations</ProcessType></Process>", CCCALCID_DIV_K_C, 1,
            "<Process ID=\"3\">" + source
                + "<ConcentrCalcTypeID>CCCALCID_DIV_K_C</ConcentrCalcTypeID><RatioFactor>1</RatioFactor>"
                  "<ProcessType>tpConcentrations</ProcessType></Process>"},
        {"<Process ID=\"3\">" + source
                + "<ConcentrCalcTypeID>CCCALCID_DIV_C_K</ConcentrCalcTypeID><RatioFactor>NAN</RatioFactor>"
                  "<ProcessType>tpConcentrations</ProcessType></Process>",
            CCCALCID_DIV_C_K, std::nan(""), ""},
        {"<Process ID=\"3\">" + source
                + "<ConcentrCalcTypeID>CCCALCID_PERCENTDEV</ConcentrCalcTypeID><RatioFactor>2@5</RatioFactor>"
                  "<ProcessType>tpConcentrations</ProcessType></Process>",
            CCCALCID_PERCENTDEV, 2.5, ""},
    };
    // A new object and a stored process without a type start differently, so the reader cannot
    // rely on the constructor's default.
    EXPECT_EQ(TConcentrCalcObj().ConcentrCalcTypeID, CCCALCID_MINUS);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(c.stored, run.chain);
        auto* process = dynamic_cast<TConcentrationsCalcProcess*>(read.get());
        ASSERT_TRUE(process);
        read->SetID(3);
        EXPECT_EQ(process->GetCalcType(), c.type);
        // NaN is not equal to itself, so the missing factor needs a check of its own.
        if (std::isnan(c.factor))
            EXPECT_TRUE(std::isnan(process->GetRatioFactor()));
        else
            EXPECT_EQ(process->GetRatioFactor(), c.factor);
        // Numbers keep their stored form on the way back: 2@5 is read as 2.5 and written as 2@5,
        // and a missing factor stays NAN.
        EXPECT_EQ(StoredProcess(*read), c.written.empty() ? c.stored : c.written);
        // The process has its data although it was never added to the chain.
        EXPECT_EQ(process->GetDataCount(), 1);
    }
}
