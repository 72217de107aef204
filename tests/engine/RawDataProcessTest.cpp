/*
 * Exercises the root process of an evaluation chain, from opening a test run to writing its XML
 * element. The tests open synthetic runs, most of them with values computed from well, wavelength
 * position and cycle, so that expected results can be worked out by hand from the same formula.
 * Where a change has to reach other processes, a copying process is attached below the root and
 * its calculation counter shows whether the change was passed on. Some tables are walked on one
 * chain, where each row starts from the state the previous one left; others open a fresh chain for
 * every row.
 */
#include "engine/RawDataProcess.h"

#include "core/formats/NumberFormats.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "model/Calculators.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/ResultRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace kivo;
using namespace kivo::test;

namespace {

// Three samples A01, A02 (group A) and B01 (group B) over the given cycles; absorbance values below 2 OD.
TestRunBuilder absorbanceRun(int cycles = 2)
{
    // Columns count from 1 and cycles from 0, so A01 holds 0.1 and 0.11 and A02 holds 0.2 and
    // 0.21. The row is not part of the value: B01 repeats the values of A01.
    return TestRunBuilder(96)
        .MeasurementType(MESSID_ABSORP)
        .Cycles(cycles)
        .Content("A", "X1", {"A01"})
        .Content("A", "X2", {"A02"})
        .Content("B", "X3", {"B01"})
        .Values([](const TWell& well, int, int, int cycle) { return 0.1 * well.Column() + 0.01 * cycle; });
}

// A spectral run over 400..440 nm in 10 nm steps: A01 and A02 blanks, B01 and B02 samples of group A; value of
// well, wavelength position w and cycle c: 1000 w + 100 row + 10 column + c.
TestRunBuilder rawSpectralRun(int cycles)
{
    return TestRunBuilder(96)
        .MeasurementType(MESSID_SPECTRO)
        .Cycles(cycles)
        .Spectra(400, 440, 10)
        .Content("A", "B", {"A01", "A02"})
        .Content("A", "X1", {"B01"})
        .Content("A", "X2", {"B02"})
        .Values([](const TWell& well, int, int w, int cycle) {
            // Row and column count from 1, w and cycle from 0: B01 at 410 nm in the second cycle
            // is 1000 + 200 + 10 + 1 = 1211. With these small runs every index has a decimal digit
            // of its own, so a mixed-up index can be read off a wrong result.
            return 1000.0 * w + 100.0 * well.Row() + 10.0 * well.Column() + cycle;
        });
}

// Every value of the process in item, group and cycle order, as stored or as shown.
std::vector<double> rawValuesOf(const TEvaluationProcess& process, bool shown = false)
{
    // Tests index into this flat list, so the order of the loops matters: for absorbanceRun,
    // element 1 is the second cycle of the first group, A01.
    std::vector<double> values;
    for (int d = 0; d < process.GetDataCount(); ++d)
        for (int g = 0; g < process.GetData(d)->AllDataGroupCount(); ++g) {
            const TDataGroup* group = process.GetData(d)->GetAllDataGroup(g);
            // The stored value comes from the single data, the shown one from the group, which
            // converts it to the current display unit.
            for (int i = 0; i < group->DataCount(); ++i)
                values.push_back(shown ? group->GetTransformedValue(i) : group->GetSingleData(i).RawValue());
        }
    return values;
}

} // namespace

// Walks the ways opening can end. A loaded run answers its own number and leaves the chain ready;
// in the other rows the outcome is one of the process's codes and the chain must not be ready.
TEST(RawDataProcess, OpeningARunAnswersItsOutcomeInTheTestRunID)
{
    struct Case {
        const char* name;
        int32_t number;
        bool decline;
        bool raise;
        int32_t outcome;
        // Errors expected at the error manager. A declined, unknown or empty run is answered by
        // the code alone; only the raised database failure is reported as well.
        int reports;
    };
    const Case cases[] = {
        {"loaded", 5, false, false, 5, 0},
        {"declined by the user", 5, true, false, TRawDataProcess::Declined, 0},
        {"no such run", 6, false, false, TRawDataProcess::NoSuchTestRun, 0},
        {"no data delivered", 8, false, false, TRawDataProcess::NoData, 0},
        {"no plates delivered", 9, false, false, TRawDataProcess::NoData, 0},
        {"the database fails", 5, false, true, TRawDataProcess::NoData, 1},
    };
    // Manager, chain and error recorder are created anew for each row, so the open count and the
    // number of reports start at zero every time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRecordingErrors errors;
        InMemoryTestRunManager manager;
        manager.Add(5, absorbanceRun().Build());
        // Runs 8 and 9 are complete except for one part each, the data or the plates, so NoData
        // can be traced to exactly that part.
        TestRun withoutData = absorbanceRun().Build();
        withoutData.Data.clear();
        manager.Add(8, std::move(withoutData));
        TestRun withoutPlates = absorbanceRun().Build();
        withoutPlates.Plates.reset();
        manager.Add(9, std::move(withoutPlates));
        // Both switches are set after the runs are added and before the process is, because adding
        // the process is what opens the run.
        manager.Decline = c.decline;
        manager.Raise = c.raise;
        TProcessChain chain;
        int32_t outcome = 0;
        TRawDataProcess* raw = AddRawDataProcess(chain, c.number, &outcome);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(errors.Count(), c.reports);
        EXPECT_EQ(chain.IsReady(), c.outcome > 0);
        // Run 6 was never added, so nothing is opened for it. A declined or failing attempt still
        // counts as one opening.
        EXPECT_EQ(manager.OpenCount, c.number == 6 ? 0 : 1);
        // Without a process there is nothing further to read; the remaining checks concern the
        // loaded run.
        if (!raw)
            continue;
        EXPECT_EQ(raw->InfoText(), "Info");
        EXPECT_EQ(CurrentMapVersion(), "Map 1");
        EXPECT_EQ(raw->GetDataCount(), 1);
        EXPECT_EQ(chain.PlateManager()->GetPlate(0)->WellCount(), 96);
    }
}

// Each type gets its own chain, and the unit is checked first as opened and then after an
// absorbance display type has been set on it.
TEST(RawDataProcess, UnitKindOfTheRawValuesFollowsTheMeasurementType)
{
    const std::pair<TMessTypID, uint8_t> cases[] = {{MESSID_FLUO1, 6}, {MESSID_FLUOM, 6}, {MESSID_POLAR1, 6},
        {MESSID_TRF2, 6}, {MESSID_DUALFLUO, 6}, {MESSID_TRF, 6}, {MESSID_ABSORP, 2}, {MESSID_LUMI, 7},
        {MESSID_DUALLUMI, 7}, {MESSID_NEPHEL, 8}, {MESSID_ALPHA, 9}, {MESSID_UNDEF, 0}};
    for (const auto& [type, unit] : cases) {
        SCOPED_TRACE(TMessTypIDNames[type]);
        auto chain = OpenTestRun(TestRunBuilder(96).MeasurementType(type).Content("A", "X1", {"A01"}).Build());
        // This pointer is read again after the display type changes, so the new unit has to appear
        // in the same item, without the item being replaced.
        const TEvaluationData* item = RootOf(*chain)->GetData(0);
        EXPECT_EQ(item->UnitKind, unit);
        // The unit kind can be read from the item and from every single value; the two must agree.
        EXPECT_EQ(item->GetDataGroup(0)->GetSingleData(0).UnitKind(), unit);
        EXPECT_EQ(item->NumberFormat.ValueClass, vRawData);
        // The display type of absorbance means nothing to the other runs.
        RootOf(*chain)->SetAbsDisplayType(dsAbsAsmOD);
        // Only the absorbance run moves, from 2 to 3; for example a luminescence run stays at 7.
        EXPECT_EQ(item->UnitKind, type == MESSID_ABSORP ? 3 : unit);
    }
}

// Changing the display type converts values on reading and leaves the stored ones alone. The rows
// run on one chain, and the last one returns to the unit the run was opened with.
TEST(RawDataProcess, AbsorbanceDisplayShowsTheStoredValuesInAnotherUnit)
{
    auto chain = OpenTestRun(absorbanceRun().Build());
    TRawDataProcess* raw = RootOf(*chain);
    // Being added already calculates it once, so the first real change brings its counter to 2.
    auto* dependant = AddProcess<CopyProcess>(*chain, raw->GetID());
    const std::vector<double> stored = rawValuesOf(*raw);
    ASSERT_DOUBLE_EQ(stored[1], 0.11); // A01, cycle 2

    struct Step {
        TDisplaySettings type;
        uint8_t unit;
        double shown; // A01, cycle 2
        // Total count after the step, not the increase: the repeated row keeps 2 because setting
        // the type already in force passes nothing on.
        int recalculations;
    };
    // All rows start from the stored 0.11: times 1000 it is 110, as transmission it is 100 *
    // 10^-0.11, about 77.6, and as OD it is 0.11 again.
    const Step steps[] = {
        {dsAbsAsmOD, 3, 110, 2},
        {dsAbsAsmOD, 3, 110, 2}, // the same again: nothing recalculates
        {dsAbsAsTrans, 4, 100 * std::pow(10, -0.11), 3},
        {dsAbsAsOd, 2, 0.11, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(TDisplaySettingsNames[step.type]);
        raw->SetAbsDisplayType(step.type);
        EXPECT_EQ(GetAbsorbanceDisplayMode(), step.type);
        EXPECT_EQ(raw->GetData(0)->UnitKind, step.unit);
        EXPECT_NEAR(rawValuesOf(*raw, true)[1], step.shown, 1e-9);
        // Compared exactly, since a conversion that wrote back into the stored values would leave
        // rounding traces.
        EXPECT_EQ(rawValuesOf(*raw), stored);
        EXPECT_EQ(dependant->CalculateCount, step.recalculations);
    }
    // Read after the last row has gone back to OD, so stored and shown values coincide: 0.2 +
    // 0.01.
    EXPECT_DOUBLE_EQ(raw->MaxValue(), 0.21); // A02, cycle 2
}

// Unlike the display type, the correction changes the stored values. The rows share one chain, so
// a refused factor must leave the state of the row before it, here factor 4 and value 0.4.
TEST(RawDataProcess, PathLengthCorrectionScalesOnlyWithAUsableFactor)
{
    struct Step {
        const char* name;
        bool apply;
        double factor;
        // What the call returns. Removal is accepted with a factor of 0, because the factor is
        // only judged when a correction is to be applied.
        bool accepted;
        bool applied;
        double appliedFactor;
        double first; // A01 cycle 1, stored 0.1
        // Total count after the step: repeated and refused factors leave it alone, while the
        // neutral factor 1.0 raises it although no correction counts as applied afterwards.
        int recalculations;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Each factor refers to the measured value and not to the current one: going from 2 to 4 turns
    // 0.2 into 0.4, where multiplying on top would give 0.8.
    const Step steps[] = {
        {"1.0 on a run without correction counts a change only", true, 1.0, true, false, 1.0, 0.1, 2},
        {"a factor of 2", true, 2.0, true, true, 2.0, 0.2, 3},
        {"the same factor again", true, 2.0, true, true, 2.0, 0.2, 3},
        {"another factor replaces it", true, 4.0, true, true, 4.0, 0.4, 4},
        {"zero is refused", true, 0.0, false, true, 4.0, 0.4, 4},
        {"a negative factor is refused", true, -2.0, false, true, 4.0, 0.4, 4},
        {"NaN is refused", true, std::nan(""), false, true, 4.0, 0.4, 4},
        {"infinity is refused", true, inf, false, true, 4.0, 0.4, 4},
        {"removed", false, 0.0, true, false, 1.0, 0.1, 5},
    };
    auto chain = OpenTestRun(absorbanceRun().Build());
    TRawDataProcess* raw = RootOf(*chain);
    auto* dependant = AddProcess<CopyProcess>(*chain, raw->GetID());
    // Kept for the exact comparison at the end. It can be exact because the accepted factors are
    // 1, 2 and 4, and scaling these values by powers of two loses no bits.
    const std::vector<double> stored = rawValuesOf(*raw);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A new recorder per step, so a refusal must show as exactly one report of its own.
        ScopedRecordingErrors errors;
        EXPECT_EQ(raw->SetPathLengthCorrection(step.apply, true, step.factor), step.accepted);
        EXPECT_EQ(errors.Count(), step.accepted ? 0 : 1);
        EXPECT_EQ(raw->PLCApplied(), step.applied);
        EXPECT_EQ(raw->PLCFactor(), step.appliedFactor);
        EXPECT_NEAR(raw->GetData(0)->GetDataGroup(0)->GetValue(0), step.first, 1e-15);
        EXPECT_EQ(dependant->CalculateCount, step.recalculations);
    }
    // Removing divides by the factor: the measured values come back as they were.
    EXPECT_EQ(rawValuesOf(*raw), stored);
}

// Here the correction comes from the run's parameters and not from a call, so the process has to
// know the factor in order to undo it.
TEST(RawDataProcess, PathLengthCorrectionOfTheRunIsKnownAndRemovable)
{
    // The parameters state that the delivered values already contain the factor 0.5; opening takes
    // over flag and factor without scaling the values again.
    auto chain = OpenTestRun(absorbanceRun()
                                 .Parameter(SP_ABSPLCUsed, OrdinalRecord(tpBoolean, 1))
                                 .Parameter(SP_ABSPLCFact, DoubleRecord(0.5))
                                 .Build());
    TRawDataProcess* raw = RootOf(*chain);
    EXPECT_TRUE(raw->PLCApplied());
    EXPECT_EQ(raw->PLCFactor(), 0.5);
    EXPECT_TRUE(raw->SetPathLengthCorrection(false, false, 0));
    // Removing divides the delivered value by the known factor: 0.1 / 0.5 = 0.2. Had opening
    // scaled the value once more, 0.1 would come out.
    EXPECT_DOUBLE_EQ(raw->GetData(0)->GetDataGroup(0)->GetValue(0), 0.2);
    EXPECT_FALSE(raw->PLCApplied());
}

// In plate mode the curve takes one temperature per cycle for all wells; in well mode it takes one
// per well, repeated over the cycles.
TEST(RawDataProcess, TemperatureCurveByMeasurementMode)
{
    // NaN is one of the two ways to say that there is no temperature; the other is 0, used for the
    // wells below.
    const double nan = std::nan("");
    // Cycle 2 without a temperature (0 is none either), so cycle 3's value is the curve's second.
    auto cycleTemperature = [nan](int cycle) { return cycle == 1 ? nan : 20.0 + cycle; };
    // Column 1 gives 31 and column 2 has none, so A02, and B02 in the spectral run, drop out in
    // well mode.
    auto wellTemperature = [](const TWell& well) { return well.Column() == 2 ? 0.0 : 30.0 + well.Column(); };
    struct Case {
        const char* name;
        TestRunBuilder builder;
        // Groups expected in the curve: one per filled well in plate mode, three or four here, and
        // in well mode only the two wells of column 1. Zero means no list at all.
        int groups;
        std::vector<double> firstGroup;
        std::vector<int> firstCycles;
    };
    // The plate mode rows give 20 and 22 for cycles 1 and 3, as cycle 2 is left out. The first
    // well mode row supplies both kinds of temperature, and the 31 shows that the measurement mode
    // decides which one is used.
    const Case cases[] = {
        {"plate mode", absorbanceRun(3).CycleTemperatures(cycleTemperature), 3, {20, 22}, {1, 3}},
        {"well mode", // A02 has none
            absorbanceRun(3)
                .CycleTemperatures(cycleTemperature)
                .WellTemperatures(wellTemperature)
                .Parameter(SP_MessMode, OrdinalRecord(tpMessMode, mmWellmode)),
            2, {31, 31, 31}, {1, 2, 3}},
        {"spectra, plate mode", rawSpectralRun(3).CycleTemperatures(cycleTemperature), 4, {20, 22}, {1, 3}},
        {"spectra, well mode",
            rawSpectralRun(3).WellTemperatures(wellTemperature).Parameter(SP_MessMode, OrdinalRecord(tpMessMode, 0)), 2,
            {31, 31, 31}, {1, 2, 3}},
        {"no temperature", absorbanceRun(3), 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chain = OpenTestRun(c.builder.Build());
        TRawDataProcess* raw = RootOf(*chain);
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->HasTemperature(), c.groups > 0);
        auto list = raw->GetTemperatureData();
        if (c.groups == 0) {
            // A run without temperatures gives a null list, not an empty one, so callers test the
            // pointer first.
            EXPECT_FALSE(list);
            continue;
        }
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->Temperature);
        const TEvaluationData* curve = list->GetData(0);
        EXPECT_EQ(curve->UnitKind, 10);
        EXPECT_EQ(curve->NumberFormat.ValueClass, vTemp);
        ASSERT_EQ(curve->AllDataGroupCount(), c.groups);
        const TDataGroup* group = curve->GetAllDataGroup(0);
        EXPECT_EQ(group->GetWell(0)->Name(), "A01");
        // The groups of the curve carry no time of their own.
        EXPECT_TRUE(std::isnan(group->Time()));
        std::vector<double> values;
        std::vector<int> cycles;
        for (int i = 0; i < group->DataCount(); ++i) {
            values.push_back(group->GetValue(i));
            // Cycle numbers count from 1 and belong to the value, so the gap stays visible as 1
            // and 3 instead of closing up to 1 and 2.
            cycles.push_back(group->GetSingleData(i).Cycle()->Number());
        }
        EXPECT_EQ(values, c.firstGroup);
        EXPECT_EQ(cycles, c.firstCycles);
    }
}

// The return value tells whether a calculation was added, the index where it stands. A repeated
// calculation returns false with the index of the existing one, a refused one returns false with
// -1.
TEST(RawDataProcess, SpectralKineticCalculationsAreRefusedOrFoundOnce)
{
    {
        SCOPED_TRACE("one cycle");
        auto chain = OpenTestRun(rawSpectralRun(1).Build());
        // Starts at a value that is not expected, which shows that the call writes -1 itself.
        int index = 5;
        EXPECT_FALSE(RootOf(*chain)->AddSpectrumKineticCalc({0, 0, scDifference, false, false}, index));
        EXPECT_EQ(index, -1);
    }
    auto chain = OpenTestRun(rawSpectralRun(3).Build());
    TRawDataProcess* raw = RootOf(*chain);
    struct Case {
        const char* name;
        // In order: first cycle, second cycle, method, on blank-corrected spectra, as percentage.
        // The cycles count from 0.
        TSpecCalcObj settings;
        bool added;
        int index;
    };
    // The run has three cycles, so 2 is the last valid number and 3 is refused. Refused rows take
    // no index, and the list ends with two calculations.
    const Case cases[] = {
        {"difference", {0, 2, scDifference, false, false}, true, 0},
        {"the same again", {0, 2, scDifference, false, false}, false, 0},
        {"ratio in percent of the blank-corrected spectra", {2, 0, scRatio, true, true}, true, 1},
        {"equal cycles", {1, 1, scDifference, false, false}, false, -1},
        {"a cycle beyond the last", {0, 3, scDifference, false, false}, false, -1},
        {"a negative cycle", {-1, 2, scDifference, false, false}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int index = 7;
        EXPECT_EQ(raw->AddSpectrumKineticCalc(c.settings, index), c.added);
        EXPECT_EQ(index, c.index);
    }
    ASSERT_EQ(raw->GetSpectrumKineticCalcCount(), 2);
    // B01 at 410 nm: 1210 + cycle; the difference of cycles 1 and 3 is -2.
    EXPECT_DOUBLE_EQ(raw->GetSpectrumKineticCalc(0)->GetValue(2, 1, 0, 1), -2);
    EXPECT_TRUE(raw->GetSpectrumKineticCalc(1)->IsBlankCorrected());
    // The later of the two is selected so that deleting the earlier one has to move the selection.
    raw->SelectSpectrumKineticCalc(raw->GetSpectrumKineticCalc(1));
    EXPECT_FALSE(raw->DeleteSpectrumKineticCalc(nullptr));
    EXPECT_TRUE(raw->DeleteSpectrumKineticCalc(raw->GetSpectrumKineticCalc(0)));
    // The same calculation stays selected; its index drops from 1 to 0 with the deletion in front
    // of it.
    EXPECT_EQ(raw->SelectedSpecCalc(), 0);
}

// A calculation on blank-corrected spectra depends on an object that is rebuilt, dropped and
// created again. The calculation itself lives on throughout and only its source changes.
TEST(RawDataProcess, CalculationsOfBlankCorrectedSpectraFollowTheirRebuild)
{
    auto chain = OpenTestRun(rawSpectralRun(2).Build());
    TRawDataProcess* raw = RootOf(*chain);
    int index = -1;
    ASSERT_TRUE(raw->AddSpectrumKineticCalc({1, 0, scDifference, true, false}, index));
    // Held through every step below: the process must update this calculation in place and not
    // replace it.
    const TKinCalcSpectraDataGroup* calc = raw->GetSpectrumKineticCalc(index);
    ASSERT_EQ(calc->Source(), raw->BlankCorrectedSpectra());

    // Excluding a blank rebuilds the blank-corrected spectra; the calculation moves with them.
    raw->SetWellsExcluded({{1, 1}}, false);
    // A01 is excluded and A02 remains as a blank, so there is still something to correct with and
    // the calculation stays valid.
    EXPECT_EQ(calc->Source(), raw->BlankCorrectedSpectra());
    EXPECT_TRUE(calc->IsValid());
    EXPECT_FALSE(raw->UpdateBlankCorrectedSpectra()); // there were some: rebuilt, nothing else
    EXPECT_EQ(calc->Source(), raw->BlankCorrectedSpectra());
    EXPECT_TRUE(raw->DropBlankCorrectedSpectra());
    // Dropping leaves the calculation in the list without a source, and so invalid until the
    // spectra exist again.
    EXPECT_EQ(calc->Source(), nullptr);
    EXPECT_FALSE(calc->IsValid());
    // There is nothing left to drop, which the return value tells.
    EXPECT_FALSE(raw->DropBlankCorrectedSpectra());
    // True this time, because the spectra were missing and had to be created; the calculation
    // finds its source again by itself.
    EXPECT_TRUE(raw->UpdateBlankCorrectedSpectra());
    EXPECT_TRUE(calc->IsValid());
}

TEST(RawDataProcess, WavelengthsAreCutOutOfTheSpectra)
{
    auto chain = OpenTestRun(rawSpectralRun(2).Build());
    TRawDataProcess* raw = RootOf(*chain);
    // A spectral run opens without items; they appear as wavelengths are cut out.
    EXPECT_EQ(raw->GetDataCount(), 0);
    struct Case {
        double wavelength;
        // Index of the new item, or a negative code: -2 when the wavelength already has an item,
        // -1 when the input is no wavelength.
        int result;
    };
    // 413 lies between 410 and 420 and takes 410; 407 takes 410 too, which has its item by then.
    const Case cases[] = {{413, 0}, {407, -2}, {440, 1}, {std::nan(""), -1}};
    // The rows build on each other: 407 is only a duplicate because 413 has created the item at
    // 410 before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wavelength);
        EXPECT_EQ(raw->AddSpectrumWavelength(c.wavelength), c.result);
    }
    const TEvaluationData* item = raw->GetData(0);
    EXPECT_EQ(item->Chromatic()->ExcitationFilter(), "410 nm");
    EXPECT_TRUE(item->IsSpectrumSlice());
    EXPECT_EQ(item->GetChannelName(), "A");
    EXPECT_EQ(item->UnitKind, 2);
    ASSERT_EQ(item->AllDataGroupCount(), 4);
    EXPECT_DOUBLE_EQ(item->GetAllDataGroup(2)->GetValue(1), 1211); // B01, cycle 2
    // The search accepts a small deviation, 0.4 nm here, while 430 finds nothing although the
    // spectra contain it, as no item was cut out there.
    EXPECT_EQ(raw->FindWavelengthData(410.4), 0);
    EXPECT_EQ(raw->FindWavelengthData(430), -1);

    EXPECT_TRUE(chain->NotifyWavelengthChanged(410, 428));
    // The label keeps the requested 428 although the values come from 430 nm; adding 413 above
    // gave the label of the measured position, 410 nm.
    EXPECT_EQ(item->Chromatic()->ExcitationFilter(), "428 nm");
    EXPECT_DOUBLE_EQ(item->GetAllDataGroup(2)->GetValue(1), 3211); // 430 nm is the nearest
    // The item has moved to 428, so nothing is left at 410 to change.
    EXPECT_FALSE(raw->WavelengthChanged(410, 420));

    // Spectra are scaled by the path length correction as well, values of the items with them.
    ASSERT_TRUE(raw->SetPathLengthCorrection(true, true, 2));
    EXPECT_DOUBLE_EQ(item->GetAllDataGroup(2)->GetValue(1), 6422);
    // The arguments are row, column, cycle and wavelength position, the last two from 0: B01,
    // second cycle, 430 nm, 3211 * 2. Item and spectra agree, so the factor was applied once to
    // each.
    EXPECT_DOUBLE_EQ(raw->Spectra()->GetValue(2, 1, 1, 3), 6422);
}

// Compares the complete text, so the order of the elements is part of the expectation as much as
// their values.
TEST(RawDataProcess, StoredElementNamesTheRunAndItsCalculations)
{
    auto chain
        = OpenTestRun(rawSpectralRun(3).Parameter(SP_MessMode, OrdinalRecord(tpMessMode, mmPlatemode)).Build(), 12);
    TRawDataProcess* raw = RootOf(*chain);
    int index = -1;
    // Settings that differ in every stored field from zero or from each other where possible, so
    // swapped cycles or flags would show in the text.
    ASSERT_TRUE(raw->AddSpectrumKineticCalc({2, 0, scRatio, false, true}, index));
    raw->SetAbsDisplayType(dsAbsAsmOD);
    pugi::xml_document doc;
    ASSERT_TRUE(raw->SaveToXML(doc.append_child("Process")));
    std::ostringstream text;
    // Written without indentation or declaration, which makes the result one plain string.
    doc.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    // Flags are written as 0 and -1, cycles as they were set, from 0, and enumerations by name.
    EXPECT_EQ(text.str(),
        "<Process><MeasureMode>mmPlatemode</MeasureMode><Method>MESSID_SPECTRO</Method><TestRunID>12</TestRunID>"
        "<AbsDispType>dsAbsAsmOD</AbsDispType><SpectrumKineticCalculations><KineticCalculation Index=\"0\">"
        "<Method>scRatio</Method><Cycle1>2</Cycle1><Cycle2>0</Cycle2><BlankCorrected>0</BlankCorrected>"
        "<AsPercentage>-1</AsPercentage></KineticCalculation></SpectrumKineticCalculations>"
        "<ProcessType>tpRawData</ProcessType></Process>");
}
