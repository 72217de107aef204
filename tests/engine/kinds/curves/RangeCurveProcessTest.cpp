// Curve kinds on a range: smoothing, scaling to percent and differentiation of each well's curve.
#include "engine/kinds/curves/DiffCurveProcess.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/curves/ScalingProcess.h"
#include "engine/kinds/curves/SmoothCurveProcess.h"
#include "model/CurveRoutines.h"

#include "tests/engine/support/KindResults.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Twelve cycles. A01 is the square of the cycle index, A02 the peak 1, 3, 9, 4, 2 then 1, A03 is NaN at cycle 0.
std::unique_ptr<TProcessChain> rangeCurveRun(int cycles = 12)
{
    // The three wells carry contents of their own, so none is a replicate of another and each
    // curve can be checked by itself.
    return OpenTestRun(TestRunBuilder(96)
                           .Cycles(cycles)
                           .Content("A", "X1", {"A01"})
                           .Content("A", "X2", {"A02"})
                           .Content("A", "X3", {"A03"})
                           .Values([](const TWell& well, int, int, int cycle) {
                               const double peak[] = {1, 3, 9, 4, 2};
                               // Only the column decides the curve. The array of five is read
                               // below cycle 5 and nowhere beyond, so the cycle count may grow
                               // freely; A02 then simply stays at 1.
                               switch (well.Column()) {
                               case 1:
                                   return double(cycle * cycle);
                               case 2:
                                   return cycle < 5 ? peak[cycle] : 1.0;
                               default:
                                   return cycle == 0 ? std::nan("") : 10.0 * cycle;
                               }
                           })
                           .Build());
}

// AddRange answers with a number while the settings hold the range itself, so the number is looked
// up again in the chain's ranges.
TRange* curveRangeOf(TProcessChain& chain, int start, int stop)
{
    return chain.Ranges().FindByID(chain.AddRange(start, stop));
}

// The list has one text per cycle of the run, not per cycle of the range, so the tests index it
// with the cycle number. "NaN!" stands for a missing value and a "-" at the end for an unused one.
QStringList curveValuesOf(const TEvaluationProcess* process, const char* well)
{
    return FlaggedValues(GroupOfWell(process->GetData(0), well));
}

// The other settings keep the defaults of a new object. The width is passed on as given; fitting
// it to the range is left to the process.
TSmoothObj smoothing(int width, TRange* range)
{
    TSmoothObj settings;
    settings.AvgWidth = width;
    settings.Range = range;
    return settings;
}

TDiffCurveObj differentiation(int order, TRange* range)
{
    TDiffCurveObj settings;
    settings.Order = order;
    settings.Range = range;
    return settings;
}

} // namespace

TEST(SmoothCurveProcess, WidthFitsTheRangeAndShortRangesGiveNoUsedValues)
{
    auto chain = rangeCurveRun();
    const int32_t root = RootOf(*chain)->GetID();
    struct Case {
        int start, stop, width;
        int expectedWidth;
        const char* firstInRange; // A02's value at the range start
        bool used;
    };
    const Case cases[] = {
        {0, 9, 12, 9, "1", true}, {0, 4, 7, 3, "1", true}, {0, 9, 0, 3, "1", true}, {0, 9, 4, 4, "1", true},
        {1, 3, 5, 1, "3-", false}, // three cycles: width 1, shown but not used
        {1, 2, 5, 1, "NaN!-", false}, // two cycles cannot be smoothed
    };
    // The cases add their processes to the same chain, side by side on the root, so none of them
    // smooths the result of another.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.stop << " width " << c.width);
        auto* process
            = AddProcess<TSmoothCurveProcess>(*chain, root, smoothing(c.width, curveRangeOf(*chain, c.start, c.stop)));
        EXPECT_EQ(process->GetAvgWidth(), c.expectedWidth);
        const QStringList values = curveValuesOf(process, "A02");
        ASSERT_EQ(values.size(), 12);
        // The first point of a range is not averaged, so A02 shows its source value there: 1 at
        // cycle 0 and 3 at cycle 1. With two cycles even this value is lost.
        EXPECT_EQ(values[c.start], c.firstInRange);
        // The unused mark covers the whole curve, cycles outside the range included, hence 12 and
        // not the length of the range. Searching for "-" finds marks only, because A02 has no
        // negative values.
        EXPECT_EQ(values.filter("-").size(), c.used ? 0 : 12);
    }
}

// The range 1..5 of A02 holds 3, 9, 4, 2, 1. Cycle 2 becomes (3+9+4)/3, cycle 3 (9+4+2)/3 = 5 and
// cycle 4 (4+2+1)/3. If cycle 1 reached outside the range, it would show (1+3+9)/3 instead of 3.
TEST(SmoothCurveProcess, AveragesInsideTheRangeAndPassesOnTheRest)
{
    auto chain = rangeCurveRun();
    auto* process
        = AddProcess<TSmoothCurveProcess>(*chain, RootOf(*chain)->GetID(), smoothing(3, curveRangeOf(*chain, 1, 5)));
    // Inside: the first and last points stay, the others are averages of three.
    EXPECT_EQ(curveValuesOf(process, "A02").mid(0, 7),
        (QStringList {"1", "3", QString::number(16.0 / 3, 'g', 10), "5", QString::number(7.0 / 3, 'g', 10), "1", "1"}));
    // Outside, NaN included, the source values.
    EXPECT_EQ(curveValuesOf(process, "A03").mid(0, 2), (QStringList {"NaN!", "10"}));
    // The text names the width and the number of the range, so processes that differ in either can
    // be told apart by it.
    EXPECT_EQ(process->GetSettingsText(), QStringLiteral("MA#3(%1)").arg(process->GetRangeID()));
    // An average has the unit of its source values, so the unit kind is passed on.
    EXPECT_EQ(process->GetData(0)->UnitKind, RootOf(*chain)->GetData(0)->UnitKind);
}

// A02 has 1 and 3 in the range 0..1, so 3 is the hundred. The factor 100/3 applies to the whole
// curve: the peak of 9 at cycle 2 becomes 300 and the 4 after it 133.33, neither cut off at 100.
TEST(ScalingProcess, RangeMaximumBecomesHundredAndOtherValuesMayExceedIt)
{
    auto chain = rangeCurveRun();
    TRange* range = curveRangeOf(*chain, 0, 1);
    auto* process = AddProcess<TScalingProcess>(*chain, RootOf(*chain)->GetID(), range);
    EXPECT_EQ(curveValuesOf(process, "A02").mid(0, 4),
        (QStringList {"33.33333333", "100", "300", QString::number(400.0 / 3, 'g', 10)}));
    EXPECT_EQ(process->GetData(0)->UnitKind, 11);
    // A well without any value in the range gets NaN throughout, unused.
    TRange* first = curveRangeOf(*chain, 0, 0);
    // Only cycle 0 is in the range, where A03 has no number and A01 has 0. Neither can serve as a
    // divisor, and the later cycles, though they hold good values, are given up too.
    auto* nan = AddProcess<TScalingProcess>(*chain, RootOf(*chain)->GetID(), first);
    EXPECT_EQ(curveValuesOf(nan, "A03").filter("NaN!-").size(), 12);
    EXPECT_EQ(curveValuesOf(nan, "A01").filter("NaN!-").size(), 12); // its maximum is 0
    EXPECT_EQ(nan->GetSettingsText(), QStringLiteral("PercentScaling(%1)").arg(first->GetID()));
}

// Scaling has no settings object: the range pointer is its settings. The test compares processes
// in both ways, with the settings of another process and with a bare range, and checks afterwards
// that asking changed nothing.
TEST(ScalingProcess, EqualityComparesBoundsWithoutTouchingTheRanges)
{
    auto chain = rangeCurveRun();
    const int32_t root = RootOf(*chain)->GetID();
    TRange* range = curveRangeOf(*chain, 2, 6);
    auto* a = AddProcess<TScalingProcess>(*chain, root, range);
    auto* b = AddProcess<TScalingProcess>(*chain, root, range);
    const TRange* asked = range;
    TRange* other = curveRangeOf(*chain, 2, 6); // another number
    const TRange* otherAsked = other;
    EXPECT_TRUE(a->IsEqualProcess(tpScalingCurve, b->GetSettings()));
    EXPECT_TRUE(b->IsEqualProcess(tpScalingCurve, asked));
    // Equal bounds are not enough. This range also spans 2..6 but is another object with another
    // number, so it names another process.
    EXPECT_FALSE(a->IsEqualProcess(tpScalingCurve, otherAsked));
    EXPECT_FALSE(a->IsEqualProcess(tpDiffCurve, asked));
    // The comparisons only ask: the process must keep its range, and both ranges their bounds.
    EXPECT_EQ(a->Range(), range);
    EXPECT_EQ(range->GetStartIndex(), 2);
    EXPECT_EQ(other->GetStopIndex(), 6);

    // The copy is based on the scaling process and counts its own calculations, which shows
    // whether a change of settings was passed on to dependants.
    auto* dependant = AddProcess<CopyProcess>(*chain, a->GetID());
    const int before = dependant->CalculateCount;
    // Applying the range already in use must not set off a calculation.
    a->ApplySettings(range);
    EXPECT_EQ(dependant->CalculateCount, before);
    // The bounds are the same again, yet the process takes over the other range and its dependant
    // calculates exactly once.
    a->ApplySettings(other);
    EXPECT_EQ(a->Range(), other);
    EXPECT_EQ(dependant->CalculateCount, before + 1);
}

// The range 1..4 cuts 1, 4, 9, 16 out of A01. The expected numbers come from the same routine
// applied to that slice, so the test is about the right slice and the right cycles rather than the
// arithmetic.
TEST(DiffCurveProcess, DifferencesPerCycleInsideTheRangeAndNothingOutside)
{
    auto chain = rangeCurveRun();
    const int32_t root = RootOf(*chain)->GetID();
    auto* first = AddProcess<TDiffCurveProcess>(*chain, root, differentiation(1, curveRangeOf(*chain, 1, 4)));
    // 1, 4, 9, 16: differences 3, 5, 7 brought back to four values by midpoints.
    TDArray expected;
    ASSERT_TRUE(DifferentiateArray(std::vector<double> {1, 4, 9, 16}, 1, expected));
    QStringList inside;
    for (double value : expected)
        inside << QString::number(value, 'g', 10);
    const QStringList values = curveValuesOf(first, "A01");
    // The first result belongs to the first cycle of the range, so the four values stand at cycles
    // 1 to 4.
    EXPECT_EQ(values.mid(1, 4), inside);
    // Outside the range there is no derivative. These values are missing but carry no unused mark,
    // unlike the curve of a range that is too short.
    EXPECT_EQ(values[0], "NaN!");
    EXPECT_EQ(values[5], "NaN!");
    EXPECT_EQ(first->GetData(0)->UnitKind, 16);
    EXPECT_EQ(first->GetData(0)->UnitText, "Units/cycle");

    auto* second = AddProcess<TDiffCurveProcess>(*chain, root, differentiation(2, curveRangeOf(*chain, 1, 4)));
    ASSERT_TRUE(DifferentiateArray(std::vector<double> {1, 4, 9, 16}, 2, expected));
    // Cycle 2 is the second cycle of the range, so it takes the result at index 1.
    EXPECT_DOUBLE_EQ(GroupOfWell(second->GetData(0), "A01")->GetValue(2), expected[1]);
    EXPECT_EQ(second->GetData(0)->UnitText, "Units/cycle^2");
    EXPECT_EQ(second->GetSettingsText(), QStringLiteral("Differentiation(%1)2").arg(second->GetRangeID()));

    // One cycle has no difference.
    auto* single = AddProcess<TDiffCurveProcess>(*chain, root, differentiation(1, curveRangeOf(*chain, 3, 3)));
    EXPECT_EQ(curveValuesOf(single, "A01").filter("NaN!-").size(), 12);
}

// A dependant that counts its calculations shows which changes are passed on: none for the same
// order and range, one for the step from order 1 to 3.
TEST(DiffCurveProcess, ChangedOrderRecalculatesAndIdenticalSettingsDoNothing)
{
    auto chain = rangeCurveRun();
    TRange* range = curveRangeOf(*chain, 0, 5);
    auto* process = AddProcess<TDiffCurveProcess>(*chain, RootOf(*chain)->GetID(), differentiation(1, range));
    auto* dependant = AddProcess<CopyProcess>(*chain, process->GetID());
    const int before = dependant->CalculateCount;
    process->ApplySettings(differentiation(1, range));
    EXPECT_EQ(dependant->CalculateCount, before);
    // A separate settings object with the same content counts as equal, so the contents are
    // compared and not the objects' addresses.
    const TDiffCurveObj sameBounds = differentiation(1, range);
    EXPECT_TRUE(process->IsEqualProcess(tpDiffCurve, &sameBounds));
    process->ApplySettings(differentiation(3, range));
    EXPECT_EQ(dependant->CalculateCount, before + 1);
    EXPECT_EQ(process->GetOrder(), 3);
    EXPECT_EQ(process->GetData(0)->UnitText, "Units/cycle^3");
}

// Each document is read, written again and compared as text, so the order of the elements matters
// too: the order of differentiation stands after the process type, the smoothing elements before
// it.
TEST(RangeCurveProcesses, StoredElementsReadBackAndAreFoundAgain)
{
    auto chain = rangeCurveRun();
    const std::string range = "<RangeID>0</RangeID><RangeStart>1</RangeStart><RangeStop>8</RangeStop>";
    const std::string documents[] = {
        "<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID><SmoothType>ST_FLOATINGAVG</SmoothType><AvgWidth>5"
        "</AvgWidth>"
            + range + "<ProcessType>tpSmoothCurve</ProcessType></Process>",
        "<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID>" + range
            + "<ProcessType>tpScalingCurve</ProcessType></Process>",
        "<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID>" + range
            + "<ProcessType>tpDiffCurve</ProcessType><Order>2</Order></Process>",
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(document, *chain);
        ASSERT_TRUE(read);
        // The comparison covers the ID attribute, so the process needs the number 2 of the
        // document before it is written.
        read->SetID(2);
        EXPECT_EQ(StoredProcess(*read), document);
        // Type and settings are fetched before the process moves into the chain, because the
        // pointer is empty afterwards.
        const TProcessType type = read->GetProcessType();
        const TProcessSettings settings = read->GetSettings();
        const int32_t added = chain->AddProcess(std::move(read));
        int32_t found = -1;
        EXPECT_TRUE(chain->FindEqualProcess(type, settings, -1, found, {RootOf(*chain)->GetID()}));
        EXPECT_EQ(found, added);
        // Closing the process leaves the next document a chain without it, so a search cannot hit
        // an earlier one.
        EXPECT_TRUE(chain->CloseProcess(added));
    }
}

TEST(RangeCurveProcesses, ADeletedRangeIsReplacedByOneOfItsBoundsThatTheSettingsNameAndThatIsObserved)
{
    auto chain = rangeCurveRun();
    TRange* range = curveRangeOf(*chain, 2, 6);
    const int32_t raw = RootOf(*chain)->GetID();
    TKinCalcObj kinetic;
    kinetic.Range = range;
    TRangeBasedProcess* const processes[] = {
        AddProcess<TSmoothCurveProcess>(*chain, raw, smoothing(3, range)),
        AddProcess<TDiffCurveProcess>(*chain, raw, differentiation(1, range)),
        AddProcess<TKineticProcess>(*chain, raw, kinetic),
        AddProcess<TScalingProcess>(*chain, raw, range),
    };
    chain->Ranges().DeleteRange(range);
    for (TRangeBasedProcess* process : processes) {
        SCOPED_TRACE(process->GetSettingsText().toStdString());
        TRange* bound = process->Range();
        ASSERT_TRUE(bound);
        // An index of 0 or more proves that the new range is in the chain's list and not one the
        // process keeps for itself.
        EXPECT_GE(chain->Ranges().IndexOf(bound), 0);
        EXPECT_EQ(bound->GetStartIndex(), 2);
        EXPECT_EQ(bound->GetStopIndex(), 6);
        // The settings name the new range: an equal process is found with them, and a save names it.
        const TProcessSettings settings = process->GetSettings();
        int32_t found = -1;
        EXPECT_TRUE(chain->FindEqualProcess(process->GetProcessType(), settings, -1, found, {raw}));
        EXPECT_EQ(found, process->GetID());
        EXPECT_NE(StoredProcess(*process).find("<RangeID>" + std::to_string(bound->GetID()) + "</RangeID>"),
            std::string::npos);
        // The move comes last in each pass. The next process is still expected at 2..6, so the
        // four must not share one replacement.
        bound->SetBounds(0, 6);
    }
    // The moved range reached the process: cycle 0 is differentiated now.
    EXPECT_FALSE(curveValuesOf(processes[1], "A01").first().startsWith("NaN!"));
}
