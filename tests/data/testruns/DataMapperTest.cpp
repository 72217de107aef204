/*
 * Checks TDataMapper in two settings: runs described in memory by a MemoryRun, and runs 2 and 3 of
 * a generated installation on disk. The in-memory tests fill a MemoryRun, pass it to SetRun
 * together with traceValue, call Load and compare what comes back with the number computed from
 * its position, so that a mixed-up well, channel or cycle shows as a wrong value. Tests of the
 * reader checks and of failing loads build the mapper directly, after SetRun has put the run in
 * place. A load returns its data as a pointer, null on failure, and fills the caller's plates and
 * parameters.
 */
#include "data/testruns/DataMapper.h"
#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "data/rules/ParameterList.h"
#include "model/EvaluationData.h"
#include "model/SpectraData.h"
#include "tests/data/testruns/DataMapperRuns.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// A value every group's value can be traced back to: well, channel record and cycle.
double traceValue(int well, int record, int cycle)
{
    // Well 2, record 1, cycle 3 gives 2103. The digits stay apart only while record is below 10
    // and cycle below 100: well 0, record 10 and well 1, record 0 both give 1000.
    return 1000.0 * well + 100.0 * record + cycle;
}

} // namespace

// ---- in memory

using MemoryMapperTest = MemoryMapperFixture;

// Loads two channels of three wells and two cycles per case. With MessTyp 2 and a factor of 1.2,
// well 1 in cycle 1 reads 1001 on channel A, but 1101 x 1.2 = 1321.2 on channel B. A missing
// factor and a factor of 0 both count as 1, so channel B is never wiped out by a zero, and MessTyp
// 7 ignores the factor.
TEST_F(MemoryMapperTest, KFactorMultipliesChannelBOfPolarisationOnly)
{
    const struct {
        const char* name;
        int messTyp;
        QVariant kFactor;
        // The multiplier expected on channel B, which is not always the stored factor.
        double channelB;
    } cases[] = {
        {"polarisation, 1.2", 2, 1.2, 1.2},
        {"polarisation, 1", 2, 1.0, 1.0},
        {"polarisation, none", 2, QVariant(), 1.0},
        {"polarisation, 0", 2, 0.0, 1.0},
        {"dual fluorescence, 1.2", 7, 1.2, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRun run;
        run.MessTyp = c.messTyp;
        run.KFactor = c.kFactor;
        run.KinWindows = {2};
        run.Wells = 3;
        SetRun(run, traceValue);
        const Loaded loaded = Load();
        // The lines below dereference the result, so a failed load has to end the test here; the
        // remaining cases are then not run.
        ASSERT_NE(loaded.Data, nullptr);
        ASSERT_EQ(loaded.Data->Count(), 2);
        // k is both the index of the data set and the record number given to traceValue: each
        // well's first record becomes channel A and its second channel B.
        for (int k = 0; k < 2; ++k) {
            const TEvaluationData* data = loaded.Data->GetData(k);
            EXPECT_EQ(data->GetChannelName(), k == 0 ? "A" : "B");
            ASSERT_EQ(data->AllDataGroupCount(), 3);
            for (int w = 0; w < 3; ++w)
                for (int cycle = 0; cycle < 2; ++cycle)
                    EXPECT_DOUBLE_EQ(data->GetAllDataGroup(w)->GetValue(cycle),
                        traceValue(w, k, cycle) * (k == 1 ? c.channelB : 1.0));
        }
        // The second values of the "C" row are never multiplied.
        EXPECT_DOUBLE_EQ(dynamic_cast<const TEvaluationCycleData*>(loaded.Data->GetData(1))->GetCycle(1)->SecondValue(),
            secondValue(1));
    }
}

// The window lengths are laid end to end over the cycles. Lengths 5, 0 and 3 make 8 cycles: window
// 0 takes 1 to 5, window 1 takes none, and window 2 goes on at 6, because an empty window uses up
// no cycle number.
TEST_F(MemoryMapperTest, CyclesGoIntoTheirKineticWindows)
{
    const struct {
        const char* name;
        QList<int> windows;
        QList<QPair<int, int>> ranges; // first and last cycle number per window; -1 for an empty window
    } cases[] = {
        {"5 and 3", {5, 3}, {{1, 5}, {6, 8}}},
        {"one window", {4}, {{1, 4}}},
        // A window of no cycles keeps its number and stays empty.
        {"5, 0 and 3", {5, 0, 3}, {{1, 5}, {-1, -1}, {6, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRun run;
        run.KinWindows = c.windows;
        run.Wells = 2;
        SetRun(run, traceValue);
        const Loaded loaded = Load();
        ASSERT_NE(loaded.Data, nullptr);
        const auto* data = dynamic_cast<const TEvaluationCycleData*>(loaded.Data->GetData(0));
        ASSERT_NE(data, nullptr);
        // Empty windows count too: 5, 0 and 3 must give three windows, not two.
        ASSERT_EQ(data->KineticWindowCount(), c.ranges.size());
        for (int w = 0; w < c.ranges.size(); ++w) {
            const TKineticWindow* window = data->KineticWindows().GetItem(w);
            // Windows are numbered from 0, while the cycles inside them are numbered from 1.
            EXPECT_EQ(window->Number(), w);
            EXPECT_EQ(window->FirstCycleNumber(), c.ranges[w].first);
            EXPECT_EQ(window->LastCycleNumber(), c.ranges[w].second);
        }
        int cycles = 0;
        for (int w : c.windows)
            cycles += w;
        ASSERT_EQ(data->CycleCount(), cycles);
        // Each value sits in the cycle of its position, with that cycle's time.
        const TDataGroup* group = data->GetAllDataGroup(1);
        for (int i = 0; i < cycles; ++i) {
            const TCycle* cycle = group->GetSingleData(i).Cycle();
            ASSERT_NE(cycle, nullptr);
            // The cycle number is one above the position of the value: with windows 5 and 3,
            // position 5 is cycle 6, the first of the second window. Time and traced value go by
            // the position itself.
            EXPECT_EQ(cycle->Number(), i + 1);
            EXPECT_DOUBLE_EQ(cycle->Time(), cycleTime(i));
            EXPECT_DOUBLE_EQ(group->GetValue(i), traceValue(1, 0, i));
        }
    }
}

TEST_F(MemoryMapperTest, ProgressBoxOnlyAboveTenThousandValues)
{
    // 96 wells, 2 channels, 1 chromatic: (96 - 1) x 2 x 60 = 11400 values show the box, x 50 = 9500 do not.
    for (const int cycles : {60, 50}) {
        SCOPED_TRACE(cycles);
        // Set up before Load so that a box opened during the load is recorded. Each pass has its
        // own recorder, so the box of the 60-cycle run cannot be counted in the 50-cycle run.
        ScopedScriptedProgressBoxes boxes;
        MemoryRun run;
        run.MessTyp = 2;
        run.KinWindows = {cycles};
        run.Wells = 96;
        SetRun(run, traceValue);
        const Loaded loaded = Load();
        ASSERT_NE(loaded.Data, nullptr);
        EXPECT_EQ(loaded.Data->GetData(1)->AllDataGroupCount(), 96);
        // The smaller run must load all its wells as well, just without a box; there is no record
        // to look at, so the pass ends here.
        if (cycles == 50) {
            EXPECT_EQ(boxes.Count(), 0);
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1);
        // Looked at after Load has returned, so the check on Open below means that loading closes
        // its own box.
        const auto& box = boxes.Last();
        EXPECT_EQ(box.Request.Title, "Loading...");
        EXPECT_EQ(box.Request.Text, "Loading data - please wait...");
        EXPECT_TRUE(box.Request.WithBar);
        EXPECT_FALSE(box.Request.WithAbort);
        // The top is set once, to 100, and the last position must reach it.
        EXPECT_EQ(box.TopPositions, std::vector<int32_t> {100});
        EXPECT_FALSE(box.Open);
        ASSERT_FALSE(box.Positions.empty());
        EXPECT_EQ(box.Positions.back(), 100);
        // Equal neighbours are accepted, so the same position may be reported twice; only a step
        // backwards fails.
        EXPECT_TRUE(std::is_sorted(box.Positions.begin(), box.Positions.end()));
    }
}

// Three extra rows stand beside four wells. If each of them made a group there would be 7 instead
// of 4, and the names of the groups would no longer follow the wells.
TEST_F(MemoryMapperTest, ReferenceAndUnnamedRecordsMakeNoGroups)
{
    MemoryRun run;
    run.KinWindows = {3};
    run.Wells = 4;
    run.HeaderRows = {{"0ABS", "1"}, {"1ABS", "1"}, {"", "1"}};
    SetRun(run, traceValue);
    const Loaded loaded = Load();
    ASSERT_NE(loaded.Data, nullptr);
    const TEvaluationData* data = loaded.Data->GetData(0);
    ASSERT_EQ(data->AllDataGroupCount(), 4);
    for (int w = 0; w < 4; ++w) {
        const TDataGroup* group = data->GetAllDataGroup(w);
        ASSERT_EQ(group->WellCount(), 1);
        ASSERT_NE(group->GetWell(0), nullptr);
        EXPECT_EQ(group->GetWell(0)->Name(), memoryWellName(w));
        // Plate mode: no time or temperature per well; the cycles carry the "C" row.
        EXPECT_TRUE(std::isnan(group->Time()));
        // NaN means "no value" here. It never equals itself, so these checks need isnan and not a
        // comparison.
        EXPECT_TRUE(std::isnan(group->Temperature()));
    }
    const auto* cycles = dynamic_cast<const TEvaluationCycleData*>(data);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(cycles->GetCycle(i)->SecondValue(), secondValue(i));
    // The extra rows must not turn up as wells on the plate either.
    EXPECT_EQ(loaded.Plates->GetPlate(0)->WellCount(), 4);
}

// The reverse of the plate-mode case above: with MeasMode 1 the time and temperature belong to
// each group, and the second value of a cycle is NaN, not 0.
TEST_F(MemoryMapperTest, WellModeKeepsTimeAndTemperatureAndNoSecondValues)
{
    MemoryRun run;
    run.MeasMode = 1;
    run.KinWindows = {2};
    run.Wells = 3;
    SetRun(run, traceValue);
    const Loaded loaded = Load();
    ASSERT_NE(loaded.Data, nullptr);
    const auto* data = dynamic_cast<const TEvaluationCycleData*>(loaded.Data->GetData(0));
    EXPECT_DOUBLE_EQ(data->GetAllDataGroup(2)->Time(), wellTime(2));
    EXPECT_DOUBLE_EQ(data->GetAllDataGroup(2)->Temperature(), wellTemperature(2));
    EXPECT_TRUE(std::isnan(data->GetCycle(0)->SecondValue()));
}

TEST_F(MemoryMapperTest, SpectraOverTheLambdaRange)
{
    // Both ends of the range count: 400-700 by 10 gives (700 - 400) / 10 + 1 = 31 wavelengths, and
    // 400-440 gives 5. In the last case only 3 of the 5 are stored for each well, so the spectrum
    // keeps its full length and its tail has no values.
    const struct {
        const char* name;
        const char* range;
        int step;
        int wavelengths; // NOCHROMA
        int stored; // wavelength records per well
        int expectCount; // -1: no spectra
    } cases[] = {
        {"400-700 by 10", "400-700", 10, 31, 31, 31},
        {"no dash", "400", 10, 31, 31, -1},
        {"no number", "400-x", 10, 31, 31, -1},
        {"fewer records than wavelengths", "400-440", 10, 5, 3, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRun run;
        run.MessTyp = 11;
        run.MeasMode = 1;
        run.Chromatics = c.wavelengths;
        run.StoredWavelengths = c.stored;
        run.LambdaRange = QLatin1String(c.range);
        run.LambdaStep = c.step;
        run.Wells = 3;
        SetRun(run, traceValue);
        const Loaded loaded = Load();
        // A range that cannot be read must give a null pointer, not an object without wavelengths.
        if (c.expectCount < 0) {
            EXPECT_EQ(loaded.Spectra, nullptr);
            continue;
        }
        ASSERT_NE(loaded.Spectra, nullptr);
        EXPECT_EQ(loaded.Spectra->WavelengthCount(), c.expectCount);
        EXPECT_EQ(loaded.Spectra->CycleCount(), 1);
        for (int w = 0; w < 3; ++w) {
            // The second argument counts wells from 1, so well index 0 is asked for as 1.
            const TWellSpectrum spectrum = loaded.Spectra->GetWellSpectrumAt(1, w + 1);
            ASSERT_NE(spectrum.Well, nullptr);
            EXPECT_EQ(spectrum.Well->Name(), memoryWellName(w));
            // Each well's spectrum carries its own record's time and temperature.
            EXPECT_DOUBLE_EQ(spectrum.Time, wellTime(w));
            EXPECT_DOUBLE_EQ(spectrum.Temperature, wellTemperature(w));
            // The length follows the announced wavelengths, not the stored records: 5 entries even
            // when 3 are stored.
            ASSERT_EQ(spectrum.SpectrumData.Count(), c.wavelengths);
            for (int t = 0; t < c.wavelengths; ++t) {
                if (t < c.stored) {
                    EXPECT_DOUBLE_EQ(spectrum.SpectrumData.Wavelength(t), 400.0 + 10.0 * t);
                    // Here the record number of traceValue is the wavelength index: well 2 at
                    // index 5 (450) reads 2500.
                    EXPECT_DOUBLE_EQ(spectrum.SpectrumData.Value(t, 0), traceValue(w, t, 0));
                } else {
                    // Beyond the stored records the wavelength is missing along with the value. At
                    // index 3 of the last case it is NaN, although the range itself would give
                    // 430.
                    EXPECT_TRUE(std::isnan(spectrum.SpectrumData.Wavelength(t)));
                    EXPECT_TRUE(std::isnan(spectrum.SpectrumData.Value(t, 0)));
                }
            }
        }
    }
}

// The two checks are independent of each other. QU1 with 5.20 fails the reader check but has a
// supported version; HA1 with 5.30 is the other way round. A version that is no number, such as
// "five", counts as unsupported.
TEST_F(MemoryMapperTest, ChecksOfReaderAndVersion)
{
    MemoryRun run;
    SetRun(run, traceValue);
    const struct {
        const char* shortId;
        const char* version;
        bool forReader;
        bool supported;
    } cases[] = {
        {"HA1", "5.20", true, true},
        {"HA", "5.10", true, true},
        {"QU1", "5.20", false, true},
        {"HA1", "5.30", true, false},
        {"HA1", "five", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortId + std::string(" ") + c.version);
        // Set before the mapper is built and dropped at the end of the pass, so each case sees its
        // own reader and version.
        ScopedReader reader(QLatin1String(c.shortId), QLatin1String(c.version));
        TDataMapper mapper(1);
        // A refused reader or version does not take the map away: HasMap and the map version stay
        // the same in all five cases.
        EXPECT_TRUE(mapper.HasMap());
        EXPECT_EQ(mapper.IsMapForReader(), c.forReader);
        EXPECT_EQ(mapper.IsReaderVersionSupported(), c.supported);
        EXPECT_EQ(mapper.GetMapVersion(), "1.0");
    }
}

TEST_F(MemoryMapperTest, WithoutRuleDocumentBothChecksFailAndNothingLoads)
{
    MemoryRun run;
    SetRun(run, traceValue);
    // The map is freed and its source emptied before the mapper is built, so the mapper can find
    // neither.
    FreeTestrunSemaMap();
    m_dal.DbMap.clear();
    TDataMapper mapper(1);
    EXPECT_FALSE(mapper.HasMap());
    EXPECT_FALSE(mapper.IsMapForReader());
    EXPECT_FALSE(mapper.IsReaderVersionSupported());
    // Both start as null and must still be null afterwards: a failed load hands no half-filled
    // objects to the caller.
    std::unique_ptr<TPlateManager> plates;
    std::unique_ptr<TParameterList> parameters;
    EXPECT_EQ(mapper.LoadMeasurementData(plates, parameters), nullptr);
    EXPECT_EQ(plates, nullptr);
    EXPECT_EQ(parameters, nullptr);
}

TEST_F(MemoryMapperTest, MissingMeasurementTableIsReportedAndLoadsNothing)
{
    MemoryRun run;
    SetRun(run, traceValue);
    // Tables are keyed by the run number as text. Only the values of run 1 go; the rule document
    // stays, which is why the two checks further down still pass.
    m_dal.Tables.remove(QStringLiteral("1"));
    TDataMapper mapper(1);
    EXPECT_FALSE(mapper.HasMap());
    // Counted before either load is tried, so the report does not depend on a load.
    ASSERT_EQ(m_errors.Count(), 1);
    EXPECT_TRUE(m_errors.Last().Message.contains(QStringLiteral("Test run 1")))
        << m_errors.Last().Message.toStdString();
    // The document itself is fine: the checks pass and the load fails.
    EXPECT_TRUE(mapper.IsMapForReader());
    EXPECT_TRUE(mapper.IsReaderVersionSupported());
    std::unique_ptr<TPlateManager> plates;
    std::unique_ptr<TParameterList> parameters;
    EXPECT_EQ(mapper.LoadMeasurementData(plates, parameters), nullptr);
    EXPECT_EQ(mapper.LoadSpectraData(plates, parameters), nullptr);
}

// ---- the generated installation

using GeneratedMapperTest = GeneratedMapperFixture;

// Run 2 has 48 measured wells, two chromatics with one channel, and 30 cycles in windows of 20 and
// 10. One value is missing, and its place is pinned down exactly.
TEST_F(GeneratedMapperTest, Run2AsMeasured)
{
    TDataMapper mapper(2);
    ASSERT_TRUE(mapper.IsMapForReader());
    ASSERT_TRUE(mapper.IsReaderVersionSupported());
    EXPECT_FALSE(mapper.IsSpectral());
    EXPECT_FALSE(mapper.IsPlateMode());
    std::unique_ptr<TPlateManager> plates;
    std::unique_ptr<TParameterList> parameters;
    const std::unique_ptr<TEvaluationDataList> list = mapper.LoadMeasurementData(plates, parameters);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(plates && parameters);
    int32_t value = 0;
    // The returned bool is checked with each number, because the three calls share one variable
    // that could still hold the earlier result.
    EXPECT_TRUE(parameters->GetIntValue(SP_NoOfCycles, 0, value));
    EXPECT_EQ(value, 30);
    EXPECT_TRUE(parameters->GetIntValue(SP_NoOfChroma, 0, value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(parameters->GetIntValue(SP_NoOfChannels, 0, value));
    EXPECT_EQ(value, 1);
    TMessMode mode = mmUnknown;
    EXPECT_TRUE(parameters->GetMessModeValue(SP_MessMode, 0, mode));
    EXPECT_EQ(mode, mmWellmode);
    const TPlate* plate = plates->GetPlate(0);
    // The size of the plate and the number of wells in use are separate figures: 96 and 48.
    EXPECT_EQ(plate->NumberOfWells(), 96);
    EXPECT_EQ(plate->WellCount(), 48);
    ASSERT_EQ(list->Count(), 2);
    int nans = 0;
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const auto* data = dynamic_cast<const TEvaluationCycleData*>(list->GetData(c));
        ASSERT_NE(data, nullptr);
        // The two data sets differ by chromatic, not by channel, so both are named "A".
        EXPECT_EQ(data->Chromatic()->Index(), c);
        EXPECT_EQ(data->GetChannelName(), "A");
        ASSERT_EQ(data->AllDataGroupCount(), 48);
        ASSERT_EQ(data->CycleCount(), 30);
        for (int i = 0; i < 30; ++i)
            EXPECT_DOUBLE_EQ(data->GetCycle(i)->Time(), 30.0 * i);
        ASSERT_EQ(data->KineticWindowCount(), 2);
        EXPECT_EQ(data->KineticWindows().GetItem(0)->FirstCycleNumber(), 1);
        EXPECT_EQ(data->KineticWindows().GetItem(0)->LastCycleNumber(), 20);
        EXPECT_EQ(data->KineticWindows().GetItem(1)->FirstCycleNumber(), 21);
        EXPECT_EQ(data->KineticWindows().GetItem(1)->LastCycleNumber(), 30);
        for (int g = 0; g < 48; ++g) {
            const TDataGroup* group = data->GetAllDataGroup(g);
            ASSERT_EQ(group->DataCount(), 30);
            EXPECT_FALSE(std::isnan(group->Time()));
            for (int i = 0; i < 30; ++i) {
                // Index 16 is cycle 17. A missing value must be NaN and flagged invalid as well.
                if (std::isnan(group->GetValue(i))) {
                    ++nans;
                    EXPECT_EQ(group->GetWell(0)->Name(), "B03");
                    EXPECT_EQ(c, 1);
                    EXPECT_EQ(i, 16);
                    EXPECT_TRUE(group->IsValueInvalid(i));
                }
            }
        }
    }
    // The checks inside the loop run only when a NaN is found. Without this count, a gap read as
    // an ordinary number would pass unnoticed.
    EXPECT_EQ(nans, 1);
    const TWell* a01 = plate->FindWell(QStringLiteral("A01"));
    ASSERT_NE(a01, nullptr);
    ASSERT_GE(a01->InjectionCount(), 1);
    EXPECT_EQ(a01->GetInjection(0)->PumpIndex, 0);
    EXPECT_EQ(a01->GetInjection(0)->StartCycle, 1);
    // A value that is merely missing is no error and is not reported, unlike the damaged one in
    // the next test.
    EXPECT_EQ(m_errors.Count(), 0);
}

TEST_F(GeneratedMapperTest, DamagedValueReadsAsMissingWithOneReport)
{
    // Run 3, well A02, channel B, cycle 4: a stored number that is none.
    ASSERT_TRUE(
        SpoilNumberField(m_installation.Native(QStringLiteral("Users/Operator1/Data/3.DBF")), "A02", "2", "M4"));
    // Built only after the field has been spoiled, so the mapper meets the damaged file.
    TDataMapper mapper(3);
    std::unique_ptr<TPlateManager> plates;
    std::unique_ptr<TParameterList> parameters;
    const std::unique_ptr<TEvaluationDataList> list = mapper.LoadMeasurementData(plates, parameters);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2);
    // Data set 1 is channel B and group 1 is the second well, A02. Field M4 holds cycle 4, hence
    // index 3 in the loop below.
    const TDataGroup* a02 = list->GetData(1)->GetAllDataGroup(1);
    EXPECT_EQ(a02->GetWell(0)->Name(), "A02");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::isnan(a02->GetValue(i)), i == 3) << i;
    // The same well and cycle on channel A must still have its value: the damage stays within one
    // record.
    EXPECT_FALSE(std::isnan(list->GetData(0)->GetAllDataGroup(1)->GetValue(3)));
    ASSERT_EQ(m_errors.Count(), 1);
    EXPECT_TRUE(m_errors.Last().Message.contains(QStringLiteral("A02"))) << m_errors.Last().Message.toStdString();
    // The report is recorded with Show off.
    EXPECT_FALSE(m_errors.Last().Show);
}
