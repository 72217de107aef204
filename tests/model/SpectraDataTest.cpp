/*
 * Checks the spectra of a plate: the wavelength axis, the cells per well, cached extremes, blank
 * correction and calculations from two cycles. MakeSpectraRun builds one plate whose values follow
 * a simple formula, so that the expected numbers can be worked out by hand. Copies of a spectrum
 * share one block of values: a change through one copy shows in the others, but cached extremes do
 * not notice it. A blank-corrected group borrows the windows of its source and a kinetic
 * calculation points to its source, so the source has to live at least as long as they use it.
 */
#include "model/SpectraData.h"

#include "model/Calculators.h"
#include "model/PlateLayout.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <thread>

#include <cmath>

using namespace kivo;

namespace {

std::unique_ptr<TKineticWindowList> MakeSpectraWindows(std::initializer_list<int> sizes)
{
    auto windows = std::make_unique<TKineticWindowList>();
    // The cycle number runs on across the windows. Sizes {2, 1} give cycles 1 and 2 in the first
    // window and 3 in the second, with times 0, 60 and 120 and last arguments 21, 22 and 23.
    int number = 1;
    for (int size : sizes) {
        auto* window = new TKineticWindow(windows->Count());
        for (int i = 0; i < size; ++i, ++number)
            window->AddCycle(std::make_unique<TCycle>(number, 60.0 * (number - 1), 20.0 + number));
        windows->Add(window);
    }
    return windows;
}

// Wavelengths 400, 410, 420; value at wavelength w and cycle c: base + 10 w + c.
TSpectrumData MakeSpectrum(double base, int cycles = 3)
{
    // With three cycles the values run from base to base + 22, so base 50 ends at 50 + 20 + 2 =
    // 72.
    TSpectrumData data(3, cycles);
    for (int w = 0; w < 3; ++w) {
        data.SetWavelength(w, 400 + 10 * w);
        for (int c = 0; c < cycles; ++c)
            data.SetValue(w, c, base + 10 * w + c);
    }
    return data;
}

// A 12-well plate (3 x 4) over the axis 400..420 nm and 3 cycles in two windows:
//   A1 blank (base 1), A2 blank (base 100, not used), A3 X1 (50), A4 X2 (60)   group A
//   B1 blank (base 2), B2 blank (base 4, NaN at 400 nm cycle 0), B3 X3 (50), B4 without content (70)   group B
//   C1 X4 (50), C2 S1 (80), C3 nothing stored, C4 X5 (90)   group C, no blanks
struct SpectraRun {
    // The spectra point to wells of the plate. Members are destroyed in reverse order, so
    // declaring the plates first lets the spectra go before the wells do.
    std::unique_ptr<TPlateManager> plates;
    std::unique_ptr<TSpectraDataGroup> spectra;
    TPlate* plate() const { return plates->GetPlate(0); }
    TWell* well(const char* name) const { return plate()->FindWell(name); }
};

SpectraRun MakeSpectraRun()
{
    SpectraRun run;
    run.plates = std::make_unique<TPlateManager>();
    TPlate* plate = run.plates->AddPlate(std::make_unique<TPlate>("Plate", 12));
    // An empty content name leaves the well without content, and a base of NaN leaves its cell
    // without a spectrum.
    const struct {
        const char *well, *group, *content;
        double base;
    } layout[] = {{"A1", "A", "B", 1}, {"A2", "A", "B", 100}, {"A3", "A", "X1", 50}, {"A4", "A", "X2", 60},
        {"B1", "B", "B", 2}, {"B2", "B", "B", 4}, {"B3", "B", "X3", 50}, {"B4", "B", "", 70}, {"C1", "C", "X4", 50},
        {"C2", "C", "S1", 80}, {"C3", "C", "X6", test::NaN}, {"C4", "C", "X5", 90}};
    // The arguments are rows, start, end and step of the axis, columns and windows. The window
    // sizes 2 + 1 must add up to the 3 cycles that MakeSpectrum fills by default.
    run.spectra = std::make_unique<TSpectraDataGroup>(3, 400, 420, 10, 4, MakeSpectraWindows({2, 1}));
    for (const auto& l : layout) {
        TGroup* group = plate->FindGroup(l.group);
        if (!group)
            group = plate->AddGroup(std::make_unique<TGroup>(l.group, plate));
        TWell* well = plate->AddWell(std::make_unique<TWell>(l.well));
        well->SetGroup(group);
        if (*l.content) {
            TContent* content = group->FindContent(l.content);
            if (!content)
                content = group->AddContent(std::make_unique<TContent>(l.content, test::NaN, "", test::NaN));
            well->SetContent(content);
        }
        // C3 is skipped only now, so it has a group and a content on the plate but an empty cell
        // in the spectra.
        if (std::isnan(l.base))
            continue;
        TWellSpectrum spectrum;
        spectrum.Well = well;
        spectrum.Time = 12.5;
        spectrum.Temperature = 25;
        spectrum.SpectrumData = MakeSpectrum(l.base);
        run.spectra->SetWellSpectrum(spectrum);
    }
    // This has to come after the loop, because storing a spectrum marks it as used.
    run.spectra->SetWellSpectrumUsed(run.well("A2"), false);
    run.spectra->GetWellSpectrumAt(2, 2).SpectrumData.SetValue(0, 0, test::NaN); // B2 shares its values with the cell
    return run;
}

TEST(SpectraData, WavelengthAxisCountsAndIndexesWithRoundingHalvesToEven)
{
    // The count is the rounded number of steps plus 1, and never below 0. 25 / 10 = 2.5 rounds to
    // 2 and gives 3, while 35 / 10 = 3.5 rounds to 4 and gives 5. An axis may run downwards if the
    // step is negative; 700 to 400 with step +10 would give -29 and so counts 0.
    const struct {
        double start, end, step;
        int count;
    } axes[] = {
        {400, 700, 10, 31}, {400, 700, 0, 1}, {0, 25, 10, 3}, {0, 35, 10, 5}, {700, 400, -10, 31}, {700, 400, 10, 0}};
    for (const auto& a : axes) {
        TSpectraDataGroup group(1, a.start, a.end, a.step, 1, nullptr);
        EXPECT_EQ(group.WavelengthCount(), a.count) << a.start << ".." << a.end << " step " << a.step;
    }

    // The nearest index is clamped to the axis: 505 is 10.5 steps from 400 and goes to 10, 515 is
    // 11.5 steps and goes to 12, 350 ends at 0 and 750 at 30.
    TSpectraDataGroup group(8, 400, 700, 10, 12, nullptr);
    const struct {
        double wavelength;
        int index;
    } lookups[] = {{350, 0}, {750, 30}, {500, 10}, {504, 10}, {505, 10}, {515, 12}, {400, 0}, {700, 30}};
    for (const auto& l : lookups)
        EXPECT_EQ(group.WavelengthIndexOf(l.wavelength), l.index) << l.wavelength;
    EXPECT_EQ(group.WavelengthAt(0), 400);
    EXPECT_EQ(group.WavelengthAt(30), 700);
    // In this direction nothing is clamped: an index outside the axis has no wavelength.
    EXPECT_TRUE(std::isnan(group.WavelengthAt(31)));
    EXPECT_TRUE(std::isnan(group.WavelengthAt(-1)));

    // A step of 0 gives one wavelength, and every wavelength has index 0.
    TSpectraDataGroup flat(8, 400, 700, 0, 12, nullptr);
    EXPECT_EQ(flat.WavelengthCount(), 1);
    EXPECT_EQ(flat.WavelengthAt(0), 400);
    EXPECT_TRUE(std::isnan(flat.WavelengthAt(1)));
    for (double x : {300.0, 400.0, 550.0, 900.0})
        EXPECT_EQ(flat.WavelengthIndexOf(x), 0) << x;
}

TEST(SpectraData, NewGroupIsAnEmptyMatrixOverTheCyclesOfItsWindows)
{
    auto windows = MakeSpectraWindows({2, 3});
    // The pointer is taken before the windows are moved into the group. Window 1 starts after the
    // 2 cycles of window 0, so its cycle 1 is position 3 overall.
    TCycle* fourth = windows->GetItem(1)->GetCycle(1);
    TSpectraDataGroup group(3, 400, 420, 10, 4, std::move(windows));
    EXPECT_EQ(group.RowCount(), 3);
    EXPECT_EQ(group.ColumnCount(), 4);
    EXPECT_EQ(group.CycleCount(), 5);
    EXPECT_EQ(group.GetCycle(3), fourth);
    // GetCycle does not clamp its position, unlike GetValue and the extremes.
    EXPECT_EQ(group.GetCycle(5), nullptr);
    EXPECT_EQ(group.UnitKind(), 0);
    EXPECT_FALSE(group.IsBorrowed());
    const TWellSpectrum cell = group.GetWellSpectrumAt(1, 1);
    EXPECT_EQ(cell.Well, nullptr);
    EXPECT_FALSE(cell.Used);
    EXPECT_TRUE(cell.SpectrumData.IsEmpty());

    // Without rows the 4 columns are dropped as well, and without windows there are no cycles. A
    // cell outside such a matrix is answered with an empty record.
    TSpectraDataGroup none(0, 400, 420, 10, 4, nullptr);
    EXPECT_EQ(none.ColumnCount(), 0);
    EXPECT_EQ(none.CycleCount(), 0);
    EXPECT_EQ(none.GetWellSpectrumAt(1, 1).Well, nullptr);
}

TEST(SpectraData, StoresWellSpectraInTheirCellsSharingTheValues)
{
    SpectraRun run = MakeSpectraRun();
    TSpectraDataGroup& spectra = *run.spectra;
    TWell* a3 = run.well("A3");

    TWellSpectrum cell = spectra.GetWellSpectrumAt(1, 3);
    EXPECT_EQ(cell.Well, a3);
    EXPECT_TRUE(cell.Used);
    EXPECT_EQ(cell.Time, 12.5);
    EXPECT_EQ(cell.Temperature, 25);
    EXPECT_EQ(cell.SpectrumData.Count(), 3);
    EXPECT_EQ(cell.SpectrumData[1].Wavelength, 410);
    ASSERT_EQ(cell.SpectrumData[1].Values.size(), 3u);
    // A3 has base 50, so wavelength 1 at cycle 2 is 50 + 10 + 2 = 62.
    EXPECT_EQ(cell.SpectrumData[1].Values[2], 62);

    // A stored spectrum refers to the values it was given.
    TSpectrumData values = MakeSpectrum(5);
    TWellSpectrum given {a3, 1, false, 2, values};
    spectra.SetWellSpectrum(given);
    EXPECT_TRUE(spectra.GetWellSpectrumAt(1, 3).SpectrumData.SharesValues(values));
    EXPECT_TRUE(spectra.GetWellSpectrumAt(1, 3).Used) << "stored spectra are used";
    // The change is made after storing and on the caller's own object; it reaches the group
    // because both refer to one block.
    values.SetValue(0, 0, -7);
    EXPECT_EQ(spectra.GetValue(1, 3, 0, 0), -7);

    // Cycle positions are clamped to the cycles; everything else out of range is NaN.
    EXPECT_EQ(spectra.GetValue(1, 4, 1, 2), 81);
    EXPECT_EQ(spectra.GetValue(1, 4, 9, 2), 82);
    EXPECT_EQ(spectra.GetValue(1, 4, -3, 2), 80);
    for (auto [row, column, wavelength] :
        {std::tuple {1, 4, 3}, {1, 4, -1}, {3, 3, 0}, {4, 1, 0}, {0, 1, 0}, {1, 5, 0}})
        EXPECT_TRUE(std::isnan(spectra.GetValue(row, column, 0, wavelength)))
            << row << "/" << column << " at " << wavelength;

    // The well's own cell only: a well at the same position that the cell does not hold gets an empty record.
    EXPECT_EQ(spectra.GetWellSpectrum(run.well("C1")).SpectrumData[0].Values[0], 50);
    // Same name and position as the stored C1, but another object: the cell is matched by pointer,
    // so neither its values nor its used flag may be reached this way.
    TWell stranger("C1");
    const TWellSpectrum foreign = spectra.GetWellSpectrum(&stranger);
    EXPECT_EQ(foreign.Well, &stranger);
    EXPECT_TRUE(foreign.SpectrumData.IsEmpty());
    spectra.SetWellSpectrumUsed(&stranger, false);
    EXPECT_TRUE(spectra.GetWellSpectrumAt(3, 1).Used);

    // Nothing is stored without well or without data.
    spectra.SetWellSpectrum({run.well("C3"), 0, true, 0, TSpectrumData()});
    spectra.SetWellSpectrum({nullptr, 0, true, 0, MakeSpectrum(1)});
    EXPECT_EQ(spectra.GetWellSpectrumAt(3, 3).Well, nullptr);
    // D9 is row 4, column 9, outside the 3 x 4 matrix, and must be ignored.
    TWell outside("D9");
    spectra.SetWellSpectrum({&outside, 0, true, 0, MakeSpectrum(1)});
    EXPECT_EQ(spectra.GetWellSpectrumAt(4, 9).Well, nullptr);
}

TEST(SpectraData, TransformsAbsorbanceUnitKindsOnly)
{
    SpectraRun run = MakeSpectraRun();
    TValueTransformer mOD(dsAbsAsmOD);
    run.spectra->SetTransformer(&mOD);
    // The transformer stays set for every kind; the unit kind alone decides whether its factor of
    // 1000 applies.
    for (uint8_t kind : {0, 1, 5, 11}) {
        run.spectra->SetUnitKind(kind);
        // The cast makes the message show a number, since a uint8_t is streamed as a character.
        EXPECT_EQ(run.spectra->GetTransformedValue(1, 3, 0, 0), 50) << int(kind);
    }
    for (uint8_t kind : {2, 3, 4}) {
        run.spectra->SetUnitKind(kind);
        EXPECT_EQ(run.spectra->GetTransformedValue(1, 3, 0, 0), 50000) << int(kind);
    }
}

TEST(SpectraData, ExtremesAreCachedPerCycleAndAnswerFixedValuesWithoutSpectra)
{
    TSpectraDataGroup empty(3, 400, 420, 10, 4, MakeSpectraWindows({3}));
    // Without any value there is still a range to return: 0 to 4.5, per cycle as well as overall.
    EXPECT_EQ(empty.GetMaximumAll(), 4.5);
    EXPECT_EQ(empty.GetMinimumAll(), 0);
    EXPECT_EQ(empty.GetMaximum(1), 4.5);
    EXPECT_EQ(empty.GetMinimum(1), 0);

    SpectraRun run = MakeSpectraRun();
    TSpectraDataGroup& spectra = *run.spectra;
    // Bases 1 .. 100 plus 10 per wavelength (0..20) plus the cycle (0..2); B2's NaN is skipped.
    EXPECT_EQ(spectra.GetMinimum(0), 1);
    // The 120 comes from A2 (100 + 20 + 0), which is marked as not used and still counts here.
    EXPECT_EQ(spectra.GetMaximum(0), 120);
    EXPECT_EQ(spectra.GetMinimum(2), 3) << "each cycle has its own extremes, not those of the first call";
    EXPECT_EQ(spectra.GetMaximum(2), 122);
    EXPECT_EQ(spectra.GetMaximum(7), 122) << "cycle positions beyond the end are the last cycle";
    EXPECT_EQ(spectra.GetMinimumAll(), 1);
    EXPECT_EQ(spectra.GetMaximumAll(), 122);
    // Asking for cycle 0 again after the other cycles shows that no later answer has replaced its
    // cached value.
    EXPECT_EQ(spectra.GetMaximum(0), 120);

    // The caches hold until reset, a new transformer or new data.
    spectra.GetWellSpectrumAt(1, 1).SpectrumData.SetValue(0, 0, -5);
    EXPECT_EQ(spectra.GetMinimum(0), 1);
    spectra.ResetMinMax();
    EXPECT_EQ(spectra.GetMinimum(0), -5);

    TValueTransformer mOD(dsAbsAsmOD);
    spectra.SetUnitKind(2);
    spectra.SetTransformer(&mOD);
    // Unit kind 2 lets the transformer apply, and the extremes are taken from transformed values:
    // 122 becomes 122000 and A1's -5 becomes -5000.
    EXPECT_EQ(spectra.GetMaximum(2), 122000);
    EXPECT_EQ(spectra.GetMinimumAll(), -5000);

    spectra.SetWellSpectrum({run.well("C3"), 0, true, 0, MakeSpectrum(500)});
    // Storing a spectrum drops the caches by itself: 500 + 20 + 2 = 522, times 1000.
    EXPECT_EQ(spectra.GetMaximum(2), 522000);

    // A stored value that is not used still counts: the used flag is for calculations, not for the axes.
    spectra.SetTransformer(nullptr);
    spectra.SetWellSpectrumUsed(run.well("C3"), false);
    spectra.ResetMinMax();
    EXPECT_EQ(spectra.GetMaximumAll(), 522);
}

TEST(SpectraData, ExtremesAreConstQueriesThatThreadsMayShare)
{
    SpectraRun run = MakeSpectraRun();
    const TSpectraDataGroup& spectra = *run.spectra;
    // Each thread asks for the slots in another order, so the first computation of a slot may come from any.
    std::vector<std::thread> threads;
    // The outer vector gets its full size before the threads start, so each thread appends to its
    // own inner vector and no lock is needed.
    std::vector<std::vector<double>> seen(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i) {
                // Thread 1 asks for 0, 1, 2, -1 in this order. Here -1 means all cycles and is not
                // clamped to the first one.
                const int cycle = (i + t) % 4 - 1; // -1: every cycle
                // Both extremes go into one number; the maximum stays below 1000, so they cannot
                // run into each other. Cycle 1 gives 2 * 1000 + 121 = 2121.
                seen[size_t(t)].push_back(spectra.GetMinimum(cycle) * 1000 + spectra.GetMaximum(cycle));
            }
        });
    // The results are compared only after all threads have been joined, so nothing is read while a
    // thread may still append to it.
    for (std::thread& t : threads)
        t.join();
    const double expected[] = {1 * 1000 + 122, 1 * 1000 + 120, 2 * 1000 + 121, 3 * 1000 + 122}; // all, 0, 1, 2
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(seen[size_t(t)][size_t(i)], expected[(i + t) % 4]) << t << "/" << i;
}

TEST(SpectraData, BlankCorrectionSubtractsTheMeanOfTheUsedBlanksOfEachGroup)
{
    SpectraRun run = MakeSpectraRun();
    // Unit kind, number format and transformer are all set to values that can be recognised, to
    // see which of them the corrected group takes over.
    run.spectra->SetUnitKind(2);
    TNumberFormatRec format;
    format.ValueClass = vOd;
    format.Digits = 3;
    run.spectra->SetNumberFormat(format);
    TValueTransformer mOD(dsAbsAsmOD);
    run.spectra->SetTransformer(&mOD);

    std::unique_ptr<TSpectraDataGroup> corrected = run.spectra->CreateBlankCorrected();
    ASSERT_TRUE(corrected);
    EXPECT_TRUE(corrected->IsBorrowed());
    EXPECT_EQ(corrected->Windows(), run.spectra->Windows());
    EXPECT_EQ(corrected->GetCycle(2), run.spectra->GetCycle(2));
    // The corrected group takes over kind and format but no transformer. Its values come from the
    // stored ones and not from the transformed ones, so A3 gives 49 and not 49000.
    EXPECT_EQ(corrected->Transformer(), nullptr);
    EXPECT_EQ(corrected->UnitKind(), 2);
    EXPECT_EQ(corrected->GetNumberFormat(), format);
    EXPECT_EQ(corrected->WavelengthCount(), 3);

    // Group A: only A1 (base 1) is a used blank, so 50 - 1; group B: mean of B1 and B2 (bases 2 and 4), but at 400 nm
    // cycle 0 B2 is NaN and only B1 counts; group C has no blanks and keeps its values.
    const struct {
        int row, column;
        double expected[3][3]; // wavelength x cycle
    } cells[] = {
        {1, 3, {{49, 49, 49}, {49, 49, 49}, {49, 49, 49}}},
        {1, 4, {{59, 59, 59}, {59, 59, 59}, {59, 59, 59}}},
        {2, 3, {{48, 47, 47}, {47, 47, 47}, {47, 47, 47}}},
        {3, 1, {{50, 51, 52}, {60, 61, 62}, {70, 71, 72}}},
        {3, 2, {{80, 81, 82}, {90, 91, 92}, {100, 101, 102}}},
    };
    // A3 comes out flat because its blank rises by the same 10 per wavelength and 1 per cycle. For
    // B3 at 400 nm, cycle 0 is 50 - 2 = 48 with B1 alone, and cycle 1 is 51 - (3 + 5) / 2 = 47. C2
    // shows that standards are taken over like samples.
    for (const auto& cell : cells) {
        const TWellSpectrum spectrum = corrected->GetWellSpectrumAt(cell.row, cell.column);
        EXPECT_EQ(spectrum.Well, run.spectra->GetWellSpectrumAt(cell.row, cell.column).Well);
        EXPECT_TRUE(spectrum.Used);
        EXPECT_EQ(spectrum.Time, 12.5);
        ASSERT_EQ(spectrum.SpectrumData.Count(), 3);
        for (int w = 0; w < 3; ++w) {
            EXPECT_EQ(spectrum.SpectrumData.Wavelength(w), 400 + 10 * w);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(spectrum.SpectrumData.Value(w, c), cell.expected[w][c])
                    << cell.row << "/" << cell.column << " w" << w << " c" << c;
        }
    }
    // Blank wells, wells without content and empty cells are left out.
    for (auto [row, column] : {std::pair {1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 4}, {3, 3}}) {
        const TWellSpectrum spectrum = corrected->GetWellSpectrumAt(row, column);
        EXPECT_EQ(spectrum.Well, nullptr) << row << "/" << column;
        EXPECT_FALSE(spectrum.Used);
        EXPECT_TRUE(spectrum.SpectrumData.IsEmpty());
    }
    // The source is untouched.
    EXPECT_EQ(run.spectra->GetValue(1, 3, 0, 0), 50);

    // The windows stay with the source.
    corrected.reset();
    // These calls read the shared windows after the borrower is gone; had it freed them, they
    // would read freed memory.
    EXPECT_EQ(run.spectra->CycleCount(), 3);
    EXPECT_EQ(run.spectra->Windows()->Count(), 2);
}

TEST(SpectraData, BlankCorrectionNeedsBlanks)
{
    SpectraRun run = MakeSpectraRun();
    // Remove the blanks from the plate's cells: an empty cell holds no blank.
    auto spectra = std::make_unique<TSpectraDataGroup>(3, 400, 420, 10, 4, MakeSpectraWindows({3}));
    // The wells still belong to groups that have blanks on the plate, but what counts is which
    // wells have a cell in these spectra.
    for (const char* name : {"A3", "B3", "C1"})
        spectra->SetWellSpectrum({run.well(name), 0, true, 0, MakeSpectrum(10)});
    EXPECT_EQ(spectra->CreateBlankCorrected(), nullptr);

    // Blanks that are all unused still make a corrected group: the values stay as they are.
    spectra->SetWellSpectrum({run.well("A1"), 0, true, 0, MakeSpectrum(1)});
    spectra->SetWellSpectrumUsed(run.well("A1"), false);
    std::unique_ptr<TSpectraDataGroup> corrected = spectra->CreateBlankCorrected();
    ASSERT_TRUE(corrected);
    // Nothing is subtracted: 10 + 20 + 2 = 32.
    EXPECT_EQ(corrected->GetValue(1, 3, 2, 2), 32);
}

TEST(SpectraData, KineticCalculationNeedsTwoDifferentCyclesOfTheSource)
{
    SpectraRun run = MakeSpectraRun();
    // Cycles are positions from 0 and are not clamped here: with 3 cycles, 3 is outside as either
    // argument, and so is -1. Taking one cycle twice is refused too.
    const struct {
        const TSpectraDataGroup* source;
        int first, second;
    } invalid[] = {{run.spectra.get(), 1, 1}, {run.spectra.get(), -1, 2}, {run.spectra.get(), 0, 3},
        {run.spectra.get(), 3, 0}, {nullptr, 0, 1}};
    for (const auto& i : invalid) {
        // An invalid calculation can still be asked for everything; it behaves like a group
        // without rows, windows and cycles.
        TKinCalcSpectraDataGroup calc(i.source, i.first, i.second, scDifference, false);
        EXPECT_FALSE(calc.IsValid()) << i.first << ", " << i.second;
        EXPECT_TRUE(calc.Title().isEmpty());
        EXPECT_EQ(calc.RowCount(), 0);
        EXPECT_EQ(calc.Windows(), nullptr);
        EXPECT_EQ(calc.CycleCount(), 0);
    }
}

TEST(SpectraData, KineticDifferenceAndRatioOfTwoCycles)
{
    SpectraRun run = MakeSpectraRun();
    // Position 2 minus position 0. Only the cycle part of the value formula differs, so the result
    // is 2 at each wavelength, whatever the base.
    TKinCalcSpectraDataGroup difference(run.spectra.get(), 2, 0, scDifference, false);
    ASSERT_TRUE(difference.IsValid());
    EXPECT_EQ(difference.Title(), "calculated Spectrum");
    // The constructor takes positions, but these getters give the cycle numbers, which start at 1.
    EXPECT_EQ(difference.GetFirstCycle(), 3);
    EXPECT_EQ(difference.GetSecondCycle(), 1);
    EXPECT_EQ(difference.RowCount(), 3);
    EXPECT_EQ(difference.ColumnCount(), 4);
    ASSERT_EQ(difference.CycleCount(), 1);
    EXPECT_EQ(difference.GetCycle(0)->Number(), 0);
    EXPECT_EQ(difference.GetCycle(0)->SecondValue(), 21) << "the second value of the source's first cycle";
    EXPECT_EQ(difference.GetNumberFormat(), InitNumberFormat(vDeltaOD, tpConcentrations));
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ(difference.GetValue(1, 3, 0, w), 2);
    EXPECT_EQ(difference.GetWellSpectrumAt(1, 3).SpectrumData.Wavelength(2), 420);
    EXPECT_EQ(difference.GetWellSpectrumAt(1, 3).SpectrumData.CycleCount(), 1);
    // Blanks have a content and are calculated; a well without content is not.
    EXPECT_EQ(difference.GetValue(1, 1, 0, 0), 2);
    EXPECT_EQ(difference.GetWellSpectrumAt(2, 4).Well, nullptr);
    EXPECT_EQ(difference.GetWellSpectrumAt(3, 3).Well, nullptr);
    // The key is 0 for a difference or 1 for a ratio, then the two cycle positions, then B for
    // blank-corrected and P for percent. "020" is the difference of 2 and 0, "101P" the ratio of 0
    // and 1 in percent.
    EXPECT_EQ(difference.GetSettingsKey(), "020");

    // Ratio: first / second; a second value of 0 or NaN gives NaN; in percent times 100.
    auto spectra = std::make_unique<TSpectraDataGroup>(3, 400, 420, 10, 4, MakeSpectraWindows({2}));
    // Cycle 0 holds the dividends and cycle 1 the divisors, with one case per wavelength: 0.5 / 1,
    // 1 / 0 and 2 / NaN.
    TSpectrumData values(3, 2);
    const double first[] = {0.5, 1, 2};
    const double second[] = {1, 0, test::NaN};
    for (int w = 0; w < 3; ++w) {
        values.SetWavelength(w, 400 + 10 * w);
        values.SetValue(w, 0, first[w]);
        values.SetValue(w, 1, second[w]);
    }
    spectra->SetUnitKind(2);
    spectra->SetWellSpectrum({run.well("A3"), 0, true, 0, values});
    TKinCalcSpectraDataGroup ratio(spectra.get(), 0, 1, scRatio, false);
    TKinCalcSpectraDataGroup percent(spectra.get(), 0, 1, scRatio, true);
    // One computable value is enough for a valid result, although two of the three wavelengths
    // give NaN.
    EXPECT_TRUE(ratio.IsValid());
    EXPECT_EQ(ratio.GetValue(1, 3, 0, 0), 0.5);
    EXPECT_EQ(percent.GetValue(1, 3, 0, 0), 50);
    for (int w : {1, 2}) {
        EXPECT_TRUE(std::isnan(ratio.GetValue(1, 3, 0, w))) << w;
        EXPECT_TRUE(std::isnan(percent.GetValue(1, 3, 0, w))) << w;
    }
    // Unit kind and number format follow from the calculation and not from the source, whose kind
    // is 2.
    EXPECT_EQ(ratio.UnitKind(), 0);
    EXPECT_EQ(ratio.GetNumberFormat(), InitNumberFormat(vRatioCalc, tpConcentrations));
    EXPECT_EQ(percent.UnitKind(), 11);
    EXPECT_EQ(percent.GetNumberFormat(), InitNumberFormat(vPercentCalc, tpConcentrations));
    EXPECT_EQ(percent.GetSettingsKey(), "101P");

    // Nothing computable is not valid.
    values.SetValue(0, 1, 0);
    TKinCalcSpectraDataGroup nothing(spectra.get(), 0, 1, scRatio, false);
    EXPECT_FALSE(nothing.IsValid());
}

TEST(SpectraData, KineticCalculationTakesNewSettings)
{
    SpectraRun run = MakeSpectraRun();
    std::unique_ptr<TSpectraDataGroup> corrected = run.spectra->CreateBlankCorrected();
    // The calculation keeps a pointer to its source, so the corrected group is declared before it
    // and is destroyed after it.
    TKinCalcSpectraDataGroup calc(corrected.get(), 0, 2, scDifference, false);
    ASSERT_TRUE(calc.IsValid());
    EXPECT_TRUE(calc.IsBlankCorrected()) << "the borrowed flag of its source";
    EXPECT_EQ(calc.GetSettingsKey(), "002B");
    // Corrected group A is flat over the cycles, B3 has one step of 1 at 400 nm, group C rises by 1 per cycle.
    EXPECT_EQ(calc.GetMaximumAll(), 1);
    EXPECT_EQ(calc.GetMinimumAll(), -2);

    TSpecCalcObj settings {0, 2, scDifference, true, false};
    EXPECT_TRUE(calc.HasSettings(settings));
    // The two flags are flipped one at a time through member pointers. The percent flag takes part
    // in the comparison even though this calculation is a difference.
    for (auto change : {&TSpecCalcObj::BlankCorrected, &TSpecCalcObj::AsPercentage}) {
        TSpecCalcObj other = settings;
        other.*change = !(other.*change);
        EXPECT_FALSE(calc.HasSettings(other));
    }
    settings.Cycle1 = 1;
    EXPECT_FALSE(calc.HasSettings(settings));

    // New cycles give new values and new extremes.
    settings = {2, 0, scDifference, true, false};
    // Swapping the cycles turns every sign, so the extremes go from 1 and -2 to 2 and -1. Caches
    // kept from before would show here.
    calc.ApplySettings(&settings);
    EXPECT_TRUE(calc.IsValid());
    EXPECT_TRUE(calc.HasSettings(settings));
    EXPECT_EQ(calc.GetValue(3, 1, 0, 1), 2);
    EXPECT_EQ(calc.GetMaximumAll(), 2);
    EXPECT_EQ(calc.GetMinimumAll(), -1);

    settings = {2, 1, scRatio, false, true};
    calc.ApplySettings(&settings);
    // The B is missing because the key follows the settings, which now say false.
    EXPECT_EQ(calc.GetSettingsKey(), "121P");
    // The source itself has not changed: A3 still reads 49 in both cycles and gives 100 percent,
    // where its uncorrected values 52 and 51 would give about 102.
    EXPECT_DOUBLE_EQ(calc.GetValue(1, 3, 0, 0), 100.0 * 49 / 49);
    EXPECT_EQ(calc.UnitKind(), 11);

    calc.ApplySettings(nullptr);
    EXPECT_FALSE(calc.IsValid());
}

} // namespace

TEST(SpectraData, ScalingTouchesEveryBlockOfValuesOnceAndCalculationsFollowANewSource)
{
    SpectraRun run = MakeSpectraRun();
    TSpectraDataGroup& spectra = *run.spectra;
    // A4 takes A3's values: one block in two cells.
    spectra.SetWellSpectrum({run.well("A4"), 0, true, 0, spectra.GetWellSpectrumAt(1, 3).SpectrumData});
    // Besides checking the start value, this call fills the cache that the scaling below has to
    // drop.
    ASSERT_EQ(spectra.GetMaximumAll(), 122);
    spectra.ScaleValues(2);
    // 62 * 2 = 124. If the shared block were scaled once for each of its two cells, both would
    // read 248.
    EXPECT_EQ(spectra.GetValue(1, 3, 2, 1), 124);
    EXPECT_EQ(spectra.GetValue(1, 4, 2, 1), 124);
    EXPECT_EQ(spectra.GetMaximumAll(), 244) << "the extremes are computed again";
    // With true as second argument the values are divided by the factor, which brings 124 back to
    // 62.
    spectra.ScaleValues(2, true);
    EXPECT_EQ(spectra.GetValue(1, 4, 2, 1), 62);

    TKinCalcSpectraDataGroup calc(&spectra, 2, 0, scDifference, false);
    ASSERT_EQ(calc.GetValue(1, 3, 0, 0), 2);
    std::unique_ptr<TSpectraDataGroup> corrected = spectra.CreateBlankCorrected();
    // A new source is calculated at once with the settings already held; no ApplySettings call is
    // needed.
    calc.SetSource(corrected.get());
    EXPECT_EQ(calc.Source(), corrected.get());
    EXPECT_TRUE(calc.IsValid());
    EXPECT_EQ(calc.GetValue(1, 3, 0, 0), 0) << "group A's blank rises as A3 does";
    // Apart from making the result invalid, this lets go of the corrected group, which is declared
    // later and so destroyed before the calculation.
    calc.SetSource(nullptr);
    EXPECT_FALSE(calc.IsValid());
    EXPECT_TRUE(calc.HasSettings({2, 0, scDifference, false, false})) << "the settings stay";
}
