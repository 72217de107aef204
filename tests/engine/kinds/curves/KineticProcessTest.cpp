// Kinetic calculations: one value per well from its curve within a range of cycles.
#include "engine/kinds/curves/KineticProcess.h"

#include "tests/engine/support/KindResults.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Six cycles 10 s apart. A01 is the line 2t + 1, A02 a step from 0 to 100 at 30 s, A03 a peak at 20 s.
TestRunBuilder curveRun()
{
    // The builder is returned before Build, so a test can still add to the run, as the
    // time-resolved one does with its measurement type.
    return std::move(TestRunBuilder(96)
                         .Cycles(6)
                         .Content("A", "X1", {"A01"})
                         .Content("A", "X2", {"A02"})
                         .Content("A", "X3", {"A03"})
                         .Values([](const TWell& well, int, int, int cycle) {
                             // One entry per cycle: a run with more cycles needs more entries
                             // here, since the cycle is used as the index unchecked.
                             const double peak[] = {1, 3, 9, 4, 2, 1};
                             switch (well.Column()) {
                             case 1:
                                 // Cycle c is measured at t = 10c seconds, so 2t + 1 becomes 20c +
                                 // 1: 1, 21, 41, 61, 81, 101.
                                 return 20.0 * cycle + 1;
                             case 2:
                                 return cycle < 3 ? 0.0 : 100.0;
                             default:
                                 return peak[cycle];
                             }
                         }));
}

// With no range given, a newly added process still gets one, and it covers the whole run.
// ChangeSettings treats a null range differently: it ignores the call.
TKinCalcObj kinetic(TKineticCalc type, TSlopeType slope = stSec, TRange* range = nullptr)
{
    TKinCalcObj settings;
    settings.SetCalcType(type);
    settings.SlopeType = slope;
    settings.Range = range;
    return settings;
}

// Both bounds are cycle indexes from 0, and the stop cycle belongs to the range. Each call adds a
// range, so two calls with equal bounds give two ranges that can be moved separately. The chain
// holds the range; the pointer returned is only borrowed.
TRange* rangeOf(TProcessChain& chain, int start, int stop)
{
    return chain.Ranges().FindByID(chain.AddRange(start, stop));
}

double kineticValueOf(const TEvaluationProcess* process, const char* well)
{
    const TDataGroup* group = GroupOfWell(process->GetData(0), well);
    // A missing well gives a number that none of the tests expects, so the comparison fails
    // instead of a null pointer being read.
    return group ? group->GetValue(0) : -12345;
}

} // namespace

TEST(KineticProcess, EachTypeOnKnownCurves)
{
    auto chain = OpenTestRun(curveRun().Build());
    const int32_t root = RootOf(*chain)->GetID();
    // The mean is 13/3 and the squared deviations add up to 91 - 169/3 = 312/9. SD divides this by
    // n - 1 = 2, SDN by n = 3.
    const double sd3 = std::sqrt(312.0 / 9 / 2); // of 1, 3, 9
    const double sdn3 = std::sqrt(312.0 / 9 / 3);
    struct Case {
        TKineticCalc type;
        TSlopeType slope;
        int start, stop;
        const char* well;
        double expected;
        int unitKind; // -1: the source's
    };
    // A slope of 2 per second is 120 per minute, 7200 per hour and 0.002 per millisecond. Times
    // count from the start of the run, not of the range: within 3..5 the peak curve has its
    // maximum 4 at 30 s. The median of 1, 3, 9, 4, 2 is 3. The steepest rise of A03 is from 3 to 9
    // within 10 s, which is 0.6, and its time is that of the later cycle, 20 s.
    const Case cases[] = {
        {KINID_SLOPE, stSec, 0, 5, "A01", 2, 14},
        {KINID_SLOPE, stMin, 0, 5, "A01", 120, 14},
        {KINID_SLOPE, stHour, 1, 3, "A01", 7200, 14},
        {KINID_SLOPE, stmSec, 0, 5, "A01", 0.002, 14},
        {KINID_TIMETOTHRESH, stMin, 0, 5, "A02", 30, 12}, // never converted
        {KINID_TIMETOMAX, stSec, 0, 5, "A03", 20, 12},
        {KINID_TIMETOMAX, stmSec, 0, 5, "A03", 0.02, 12},
        {KINID_TIMETOMAX, stSec, 0, 5, "A02", 30, 12}, // the first maximum
        {KINID_TIMETOMAX, stSec, 3, 5, "A03", 30, 12},
        {KINID_SUM, stSec, 0, 5, "A03", 20, -1},
        {KINID_AVERAGE, stMin, 1, 3, "A03", 16.0 / 3, -1},
        {KINID_MAXIMUM, stSec, 0, 5, "A03", 9, -1},
        {KINID_MINIMUM, stSec, 1, 4, "A03", 2, -1},
        {KINID_SD, stSec, 0, 2, "A03", sd3, 0},
        {KINID_SDN, stSec, 0, 2, "A03", sdn3, 0},
        {KINID_CV, stSec, 0, 2, "A03", 100 * sd3 / (13.0 / 3), 0},
        {KINID_CVN, stSec, 0, 2, "A03", 100 * sdn3 / (13.0 / 3), 0},
        {KINID_MEDIAN, stSec, 0, 4, "A03", 3, -1},
        {KINID_MAXSLOPE, stSec, 0, 5, "A03", 0.6, 14},
        {KINID_MAXSLOPE, stMin, 0, 5, "A01", 120, 14},
        {KINID_TIMETOMAXSLOPE, stSec, 0, 5, "A03", 20, 12},
        {KINID_TIMETOMAXSLOPE, stmSec, 0, 5, "A03", 0.02, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << KineticCalcNames[c.type] << " " << c.well << " " << c.start << ".." << c.stop
                                        << " slope unit " << c.slope);
        // All cases share one chain, and each adds a range and a process of its own to it.
        TKinCalcObj settings = kinetic(c.type, c.slope, rangeOf(*chain, c.start, c.stop));
        // Set for every type, to keep the table short. The threshold 50 lies between the two
        // levels of A02, which first reaches it at 30 s; no time between the cycles is
        // interpolated, which would give 25 s.
        settings.ThresholdValue = 50;
        // A width of 2 makes each slope window a pair of neighbouring cycles.
        settings.SlopeWidthValue = 2;
        auto* process = AddProcess<TKineticProcess>(*chain, root, settings);
        ASSERT_EQ(process->GetDataCount(), 1);
        // The tolerance grows with the expected value but never falls below 1e-9: it is 7.2e-6 for
        // 7200 and 1e-9 for 0.002.
        EXPECT_NEAR(kineticValueOf(process, c.well), c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected)));
        EXPECT_EQ(process->GetData(0)->UnitKind, c.unitKind < 0 ? RootOf(*chain)->GetData(0)->UnitKind : c.unitKind);
        EXPECT_EQ(process->GetData(0)->GetAllDataGroup(0)->DataCount(), 1);
    }
}

TEST(KineticProcess, MaximumSlopeCarriesTheTimeOfItsWindowAndFallingSlopesTheirOwn)
{
    auto chain = OpenTestRun(curveRun().Build());
    TKinCalcObj settings = kinetic(KINID_MAXSLOPE, stMin);
    // Set explicitly, because the default width is 4 and a longer window would flatten the peak's
    // slopes.
    settings.SlopeWidthValue = 2;
    auto* rising = AddProcess<TKineticProcess>(*chain, RootOf(*chain)->GetID(), settings);
    // The window time is in seconds whatever the slope unit.
    EXPECT_DOUBLE_EQ(GroupOfWell(rising->GetData(0), "A03")->Time(), 20);
    // The rise from 3 to 9 within 10 s is 0.6 per second, or 36 per minute.
    EXPECT_NEAR(kineticValueOf(rising, "A03"), 36, 1e-9);
    settings.RisingValue = false;
    auto* falling = AddProcess<TKineticProcess>(*chain, RootOf(*chain)->GetID(), settings);
    // The steepest fall is from 9 at 20 s to 4 at 30 s, and the window again carries the time of
    // its later cycle.
    EXPECT_DOUBLE_EQ(GroupOfWell(falling->GetData(0), "A03")->Time(), 30);
    // A falling slope keeps its sign: -5 within 10 s is -30 per minute.
    EXPECT_NEAR(kineticValueOf(falling, "A03"), -30, 1e-9);
}

TEST(KineticProcess, ExcludedCyclesLeaveTheirTimesOutAndAllExcludedGiveNaN)
{
    auto chain = OpenTestRun(curveRun().Build());
    auto* copy = AddProcess<CopyProcess>(*chain, RootOf(*chain)->GetID());
    // GroupOfWell gives const groups, so the cast is needed to mark values as unused. This happens
    // before the kinetic processes are added, so their first calculation already sees the flags.
    const auto group = [&](const char* well) { return const_cast<TDataGroup*>(GroupOfWell(copy->GetData(0), well)); };
    // A01's value at 20 s becomes an outlier that is excluded: the line's slope stays 2.
    group("A01")->SingleData().GetItem(2).SetUsed(false);
    for (int cycle = 0; cycle < 6; ++cycle)
        group("A02")->SingleData().GetItem(cycle).SetUsed(false);
    group("A03")->SingleData().GetItem(0).SetUsed(false);

    auto* slope = AddProcess<TKineticProcess>(*chain, copy->GetID(), kinetic(KINID_SLOPE));
    // The remaining points (0, 1), (10, 21), (30, 61) and so on still lie on the line. If only the
    // value were dropped and not its time, 61 would be paired with 20 s and the slope would
    // change.
    EXPECT_NEAR(kineticValueOf(slope, "A01"), 2, 1e-12);
    EXPECT_EQ(Flagged(GroupOfWell(slope->GetData(0), "A02"), 0), "NaN!-");
    auto* sum = AddProcess<TKineticProcess>(*chain, copy->GetID(), kinetic(KINID_SUM));
    // The 41 of the excluded cycle is missing. The first value is still in use, so the result has
    // no minus.
    EXPECT_EQ(Flagged(GroupOfWell(sum->GetData(0), "A01"), 0), QString::number(1 + 21 + 61 + 81 + 101));
    // The result takes the used flag of the well's first value.
    EXPECT_EQ(Flagged(GroupOfWell(sum->GetData(0), "A03"), 0), "19-");
    // Without any used value there is no maximum, and the result is NaN rather than the time of
    // some cycle.
    auto* tmax = AddProcess<TKineticProcess>(*chain, copy->GetID(), kinetic(KINID_TIMETOMAX));
    EXPECT_EQ(Flagged(GroupOfWell(tmax->GetData(0), "A02"), 0), "NaN!-");
}

TEST(KineticProcess, TimeResolvedRunsScaleConvertedTypesOnly)
{
    auto chain = OpenTestRun(curveRun().MeasurementType(MESSID_TRF).Build());
    const int32_t root = RootOf(*chain)->GetID();
    TKinCalcObj threshold = kinetic(KINID_TIMETOTHRESH);
    // This is exactly A01's value at 20 s, so the case also shows that reaching the threshold is
    // enough.
    threshold.ThresholdValue = 41;
    // In this run the converted types come out a million times larger: the slope 2 becomes 2e6 and
    // the time 20 becomes 20e6. The time to threshold and the maximum stay as they are. The wider
    // tolerance suits numbers of that size.
    EXPECT_NEAR(kineticValueOf(AddProcess<TKineticProcess>(*chain, root, kinetic(KINID_SLOPE)), "A01"), 2e6, 1e-3);
    EXPECT_NEAR(kineticValueOf(AddProcess<TKineticProcess>(*chain, root, kinetic(KINID_TIMETOMAX)), "A03"), 20e6, 1e-3);
    EXPECT_DOUBLE_EQ(kineticValueOf(AddProcess<TKineticProcess>(*chain, root, threshold), "A01"), 20);
    EXPECT_DOUBLE_EQ(kineticValueOf(AddProcess<TKineticProcess>(*chain, root, kinetic(KINID_MAXIMUM)), "A03"), 9);
}

TEST(KineticProcess, SettingsTextNamesAndEquality)
{
    auto chain = OpenTestRun(curveRun().Build());
    auto* average = AddProcess<TKineticProcess>(*chain, RootOf(*chain)->GetID(), TKinCalcObj());
    // After the type come threshold, slope width, rising flag, unit and range ID, so the defaults
    // are a threshold of 0, a width of 4, rising, and per minute.
    EXPECT_EQ(average->GetSettingsText(), QStringLiteral("AVG0#4#1/min(%1)").arg(average->GetRangeID()));
    EXPECT_EQ(TKineticProcess::GetCalcNames().size(), 14);
    EXPECT_EQ(TKineticProcess::GetCalcNames().at(KINID_MEDIAN), "Median");
    // This list holds only seven types, while the names cover all fourteen; the median, for
    // instance, has a name but is not listed.
    EXPECT_EQ(TKineticProcess::GetCalcTypes(),
        (TKineticCalcArray {
            KINID_SLOPE, KINID_TIMETOTHRESH, KINID_TIMETOMAX, KINID_SUM, KINID_AVERAGE, KINID_MAXIMUM, KINID_MINIMUM}));

    TKinCalcObj same = average->Settings();
    TKinCalcObj otherRange = same;
    // The new range has the same bounds as the process's own, which covers all six cycles, so it
    // is the range itself that is compared.
    otherRange.Range = rangeOf(*chain, 0, 5);
    TKinCalcObj otherWidth = same;
    // An average needs no slope width, yet a different one still makes the settings unequal.
    otherWidth.SlopeWidthValue = 5;
    EXPECT_TRUE(average->IsEqualProcess(tpKineticCalculation, &same));
    EXPECT_FALSE(average->IsEqualProcess(tpKineticCalculation, &otherRange));
    EXPECT_FALSE(average->IsEqualProcess(tpKineticCalculation, &otherWidth));
    EXPECT_FALSE(average->IsEqualProcess(tpWellStat, &same));
    int32_t found = -1;
    EXPECT_TRUE(chain->FindEqualProcess(tpKineticCalculation, &same, -1, found, {RootOf(*chain)->GetID()}));
    EXPECT_EQ(found, average->GetID());
}

TEST(KineticProcess, ChangedSettingsRecalculateAndMoveToTheirRange)
{
    auto chain = OpenTestRun(curveRun().Build());
    auto* process = AddProcess<TKineticProcess>(*chain, RootOf(*chain)->GetID(), kinetic(KINID_MAXIMUM));
    auto* dependant = AddProcess<CopyProcess>(*chain, process->GetID());
    TRange* first = process->Range();

    // Identical settings do nothing; no range does nothing.
    const int before = dependant->CalculateCount;
    process->ChangeSettings(process->Settings());
    // The type differs here as well, so the unchanged KINID_MAXIMUM below shows that a null range
    // rejects the settings as a whole.
    process->ChangeSettings(kinetic(KINID_MINIMUM, stSec, nullptr));
    EXPECT_EQ(dependant->CalculateCount, before);
    EXPECT_EQ(process->GetCalcType(), KINID_MAXIMUM);

    // Another range with the same settings otherwise: the process moves.
    TRange* early = rangeOf(*chain, 0, 1);
    process->ChangeSettings(kinetic(KINID_MAXIMUM, stSec, early));
    EXPECT_EQ(process->Range(), early);
    // The maximum of 1 and 3, the only cycles of the early range.
    EXPECT_DOUBLE_EQ(kineticValueOf(process, "A03"), 3);

    // Another range and another type: the process moves as well, so it computes on the range its settings name.
    TRange* late = rangeOf(*chain, 3, 5);
    process->ChangeSettings(kinetic(KINID_MINIMUM, stSec, late));
    EXPECT_EQ(process->Range(), late);
    EXPECT_EQ(process->Settings().Range, late);
    // The minimum of 4, 2, 1. On the early range it would be 1 too, so the range checks above are
    // what prove the move.
    EXPECT_DOUBLE_EQ(kineticValueOf(process, "A03"), 1);
    EXPECT_GT(dependant->CalculateCount, before);
    EXPECT_NE(first, late);
}

TEST(KineticProcess, RangeMovesRecalculateOnlyTheRangesProcessesAndTheirDependants)
{
    auto chain = OpenTestRun(curveRun().Build());
    const int32_t root = RootOf(*chain)->GetID();
    TRange* moved = rangeOf(*chain, 0, 5);
    // Same bounds as the moved range, but a separate one: processes follow their range and not its
    // cycle numbers.
    TRange* kept = rangeOf(*chain, 0, 5);
    auto* onMoved = AddProcess<TKineticProcess>(*chain, root, kinetic(KINID_MAXIMUM, stSec, moved));
    auto* onKept = AddProcess<TKineticProcess>(*chain, root, kinetic(KINID_MAXIMUM, stSec, kept));
    auto* movedDependant = AddProcess<CopyProcess>(*chain, onMoved->GetID());
    auto* keptDependant = AddProcess<CopyProcess>(*chain, onKept->GetID());
    const int movedBefore = movedDependant->CalculateCount;
    const int keptBefore = keptDependant->CalculateCount;

    moved->SetBounds(3, 5);
    // Exactly one more calculation: the move reaches the dependant once, through the process on
    // the moved range.
    EXPECT_EQ(movedDependant->CalculateCount, movedBefore + 1);
    EXPECT_EQ(keptDependant->CalculateCount, keptBefore);
    EXPECT_DOUBLE_EQ(kineticValueOf(onMoved, "A03"), 4);
    EXPECT_DOUBLE_EQ(kineticValueOf(onKept, "A03"), 9);

    // Setting the bounds the range already has must not calculate anything again.
    moved->SetBounds(3, 5);
    EXPECT_EQ(movedDependant->CalculateCount, movedBefore + 1);
}

TEST(KineticProcess, StoredElementReadsBackAndKeepsAMissingThreshold)
{
    auto chain = OpenTestRun(curveRun().Build());
    struct Case {
        std::string stored;
        std::string written; // empty: as stored
        QString settingsText;
    };
    // The order of the cases matters, as they share one chain and its ranges. The first keeps a
    // threshold of NAN both in the element and in the settings text.
    const Case cases[] = {
        {"<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID><KineticCalcTypeID>KINID_SLOPE</KineticCalcTypeID>"
         "<SlopeType>stMin</SlopeType><ThresholdValue>NAN</ThresholdValue><SlopeWidthValue>4</SlopeWidthValue>"
         "<RisingValue>-1</RisingValue><QuantilePercent>50</QuantilePercent><RangeID>0</RangeID>"
         "<RangeStart>1</RangeStart><RangeStop>4</RangeStop><ProcessType>tpKineticCalculation</ProcessType>"
         "</Process>",
            {}, "SNAN#4#1/min(0)"},
        // A slope unit stored with a type that has none reads as seconds and is not written. The range of
        // "RangeID" is the one the first case added.
        {"<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID><KineticCalcTypeID>KINID_TIMETOMAX</KineticCalcTypeID>"
         "<SlopeType>stHour</SlopeType><ThresholdValue>12@5</ThresholdValue><SlopeWidthValue>3</SlopeWidthValue>"
         "<RisingValue>0</RisingValue><QuantilePercent>25</QuantilePercent><RangeID>0</RangeID>"
         "<RangeStart>1</RangeStart><RangeStop>4</RangeStop><ProcessType>tpKineticCalculation</ProcessType>"
         "</Process>",
            "<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID><KineticCalcTypeID>KINID_TIMETOMAX</KineticCalcTypeID>"
            "<ThresholdValue>12@5</ThresholdValue><SlopeWidthValue>3</SlopeWidthValue><RisingValue>0</RisingValue>"
            "<QuantilePercent>25</QuantilePercent><RangeID>0</RangeID><RangeStart>1</RangeStart>"
            "<RangeStop>4</RangeStop><ProcessType>tpKineticCalculation</ProcessType></Process>",
            "TMax12@5#3#0/sec(0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(c.stored, *chain);
        ASSERT_TRUE(read);
        read->SetID(2);
        EXPECT_EQ(StoredProcess(*read), c.written.empty() ? c.stored : c.written);
        EXPECT_EQ(read->GetSettingsText(), c.settingsText);
        // The settings are copied out now, because the next line moves the process into the chain
        // and leaves the pointer empty.
        const TKinCalcObj settings = static_cast<TKineticProcess&>(*read).Settings();
        const int32_t added = chain->AddProcess(std::move(read));
        int32_t found = -1;
        EXPECT_TRUE(chain->FindEqualProcess(tpKineticCalculation, &settings, -1, found, {RootOf(*chain)->GetID()}));
        EXPECT_EQ(found, added);
        // Closing the process leaves the next case a chain without it.
        EXPECT_TRUE(chain->CloseProcess(added));
    }
}
