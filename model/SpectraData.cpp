/*
 * Keeps the spectra of a plate's wells in a matrix of cells addressed by row and column, and
 * derives blank-corrected groups and differences or ratios of two cycles from it. Init sizes the
 * matrix and flattens the kinetic windows into one list of cycles, and SetWellSpectrum then fills
 * the cells. The largest and smallest values are searched on demand and cached per cycle under a
 * mutex, so a change of values or transformer has to reset them. A calculated group reads two
 * cycles of a source group it refers to and writes its results as a group with a single cycle.
 */
#include "model/SpectraData.h"

#include "model/Calculators.h"
#include "model/PlateLayout.h"
#include "model/Statistics.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace kivo {

namespace {

// What an empty group answers for its extremes.
constexpr double EmptyMaximum = 4.5;
constexpr double EmptyMinimum = 0;

// GetTransformedValue and ComputeExtremes both ask this, so the extremes always describe the same
// numbers the readers get. For a unit kind outside 2 to 4 a transformer has no effect, even when
// one is set.
bool spectraTransformsUnitKind(uint8_t unitKind)
{
    return unitKind >= 2 && unitKind <= 4;
}

// The largest and smallest number of a run of values; NaN values are skipped. Written so that the compiler can
// keep the loop free of branches.
struct TRunExtremes {
    double Max = -std::numeric_limits<double>::infinity();
    double Min = std::numeric_limits<double>::infinity();
    bool Any = false;

    void Add(std::span<const double> values)
    {
        // Working on local copies spares a store to the members on each step, which the compiler
        // could not drop by itself because the span may alias them.
        double hi = Max;
        double lo = Min;
        bool any = false;
        for (double v : values) {
            // Any comparison with NaN is false, so a NaN leaves both extremes as they are; v == v
            // fails for NaN alone and so records whether a number was seen.
            hi = v > hi ? v : hi;
            lo = v < lo ? v : lo;
            any |= v == v;
        }
        Max = hi;
        Min = lo;
        Any = Any || any;
    }
    void Add(double v)
    {
        if (std::isnan(v))
            return;
        Max = std::max(Max, v);
        Min = std::min(Min, v);
        Any = true;
    }
};

} // namespace

// ---- one well's spectrum

TSpectrumData::TSpectrumData(int wavelengthCount, int cycleCount)
    : m_wavelengths(size_t(std::max(0, wavelengthCount)), SharedNaN)
    , m_values(std::make_shared<TDArray>(m_wavelengths.size() * size_t(std::max(0, cycleCount)), SharedNaN))
    , m_cycles(std::max(0, cycleCount))
{ }

double TSpectrumData::Wavelength(int index) const
{
    return index >= 0 && index < Count() ? m_wavelengths[size_t(index)] : SharedNaN;
}

void TSpectrumData::SetWavelength(int index, double wavelength)
{
    if (index >= 0 && index < Count())
        m_wavelengths[size_t(index)] = wavelength;
}

// The values of one wavelength lie together, cycle after cycle: with 5 cycles, wavelength index 2
// at cycle 3 is element 2 * 5 + 3 = 13. Every reader that strides through AllValues relies on this
// order.
double TSpectrumData::Value(int index, int cycle) const
{
    if (index < 0 || index >= Count() || cycle < 0 || cycle >= m_cycles)
        return SharedNaN;
    return (*m_values)[size_t(index) * size_t(m_cycles) + size_t(cycle)];
}

// Writes into the block behind m_values, so any other spectrum holding the same block sees the new
// value. An index or cycle out of range is ignored.
void TSpectrumData::SetValue(int index, int cycle, double value)
{
    if (index >= 0 && index < Count() && cycle >= 0 && cycle < m_cycles)
        (*m_values)[size_t(index) * size_t(m_cycles) + size_t(cycle)] = value;
}

std::span<const double> TSpectrumData::Values(int index) const
{
    if (index < 0 || index >= Count() || m_cycles == 0)
        return {};
    return {m_values->data() + size_t(index) * size_t(m_cycles), size_t(m_cycles)};
}

// The span is writable and bypasses the group's cache: whoever changes values of a stored spectrum
// through it must call ResetMinMax on the group afterwards, as ScaleValues does.
std::span<double> TSpectrumData::Values(int index)
{
    if (index < 0 || index >= Count() || m_cycles == 0)
        return {};
    return {m_values->data() + size_t(index) * size_t(m_cycles), size_t(m_cycles)};
}

std::span<const double> TSpectrumData::AllValues() const
{
    return m_values ? std::span<const double>(*m_values) : std::span<const double>();
}

// ---- spectra data group

TSpectraDataGroup::TSpectraDataGroup()
    : m_numberFormat(InitNumberFormat(vNone, tpQuality))
{
    // One slot, the one for the whole group, fits a group without cycles, for which CacheSlot
    // answers 0.
    m_minimum.assign(1, SharedNaN);
    m_maximum.assign(1, SharedNaN);
}

TSpectraDataGroup::TSpectraDataGroup(
    int rows, double start, double end, double step, int columns, std::unique_ptr<TKineticWindowList> windows)
    : TSpectraDataGroup()
{
    // The pointer is taken before the call because the order in which arguments are evaluated is
    // not fixed; windows could already be empty by the time get() ran.
    TKineticWindowList* list = windows.get();
    Init(rows, start, end, step, columns, list, std::move(windows));
}

TSpectraDataGroup::~TSpectraDataGroup() = default;

// Starts the group afresh: former cells, cycles and extremes are dropped. The group reads its
// cycles through windows; ownedWindows is the same list when the group is to own it and null when
// someone else keeps it alive. Without rows the column count becomes 0 too, so that one test of
// either finds the empty matrix.
void TSpectraDataGroup::Init(int rows, double start, double end, double step, int columns, TKineticWindowList* windows,
    std::unique_ptr<TKineticWindowList> ownedWindows)
{
    m_rows = std::max(0, rows);
    m_columns = m_rows > 0 ? std::max(0, columns) : 0;
    m_start = start;
    m_end = end;
    m_step = step;
    m_cells.assign(size_t(m_rows) * size_t(m_columns), TWellSpectrum());
    m_ownedWindows = std::move(ownedWindows);
    m_windows = windows;
    m_cycles.clear();
    if (m_windows) {
        for (TKineticWindow* window : *m_windows) {
            if (!window)
                continue;
            // A cycle that several windows list is taken once, at its first appearance: windows
            // (a, b) and (b, c) give the positions a = 0, b = 1, c = 2. These positions are the
            // cycle indexes used by the value and extreme look-ups.
            for (TCycle* cycle : *window)
                if (cycle && std::find(m_cycles.begin(), m_cycles.end(), cycle) == m_cycles.end())
                    m_cycles.push_back(cycle);
        }
    }
    // One slot per cycle plus slot 0 for all cycles together; NaN means not computed yet.
    m_minimum.assign(m_cycles.size() + 1, SharedNaN);
    m_maximum.assign(m_cycles.size() + 1, SharedNaN);
}

TCycle* TSpectraDataGroup::GetCycle(int position) const
{
    return position >= 0 && position < CycleCount() ? m_cycles[size_t(position)] : nullptr;
}

// Counts both ends of the axis: 300 to 400 in steps of 10 gives 10 steps and 11 wavelengths.
// Rounding keeps a fractional step such as 0.1, which has no exact binary form, from losing the
// last wavelength.
int TSpectraDataGroup::WavelengthCount() const
{
    if (m_step == 0)
        return 1;
    const double steps = std::nearbyint((m_end - m_start) / m_step);
    // An axis that runs against its step has no wavelengths; one that is not a number has the start only.
    if (!std::isfinite(steps))
        return 1;
    if (steps < 0)
        return 0;
    // The limit one below the largest int leaves room for the added 1 and keeps the conversion in
    // range.
    return int(std::min(steps, double(std::numeric_limits<int>::max() - 1))) + 1;
}

double TSpectraDataGroup::WavelengthAt(int position) const
{
    if (position < 0 || position >= WavelengthCount())
        return SharedNaN;
    return m_start + position * m_step;
}

// Answers the nearest position on the axis, held to its ends. For 300 to 400 in steps of 10, 334
// gives 3, 336 gives 4, 250 gives 0 and 450 gives 10.
int TSpectraDataGroup::WavelengthIndexOf(double wavelength) const
{
    if (m_step == 0 || wavelength < m_start)
        return 0;
    const int count = WavelengthCount();
    if (wavelength > m_end)
        return std::max(0, count - 1);
    const double index = std::nearbyint((wavelength - m_start) / m_step);
    // Written as a negation so that NaN, which fails every comparison, also ends here instead of
    // reaching the conversion to int.
    if (!(index >= 0))
        return 0;
    return int(std::min(index, double(std::max(0, count - 1))));
}

// Rows and columns count from 1, as TWell gives them, and the cells lie row by row: with 12
// columns, row 2 column 3 is cell 1 * 12 + 2 = 14. Row 0, which a well without a name has, is
// refused like any other position outside the matrix.
const TWellSpectrum* TSpectraDataGroup::Cell(int row, int column) const
{
    if (row < 1 || row > m_rows || column < 1 || column > m_columns)
        return nullptr;
    return &m_cells[size_t(row - 1) * size_t(m_columns) + size_t(column - 1)];
}

TWellSpectrum* TSpectraDataGroup::Cell(int row, int column)
{
    return const_cast<TWellSpectrum*>(std::as_const(*this).Cell(row, column));
}

// The cycle is held to the group's range while the wavelength index is not: with 3 cycles, cycle 9
// reads cycle 2 and cycle -1 reads cycle 0, but a wavelength index out of range gives NaN. A
// spectrum that stores fewer cycles than the group gives NaN for those it lacks.
double TSpectraDataGroup::GetValue(int row, int column, int cycle, int wavelength) const
{
    if (m_cycles.empty())
        return SharedNaN;
    const TWellSpectrum* cell = Cell(row, column);
    if (!cell || !cell->Well)
        return SharedNaN;
    cycle = std::clamp(cycle, 0, CycleCount() - 1);
    return cell->SpectrumData.Value(wavelength, cycle);
}

double TSpectraDataGroup::GetTransformedValue(int row, int column, int cycle, int wavelength) const
{
    const double value = GetValue(row, column, cycle, wavelength);
    if (!std::isnan(value) && m_transformer && spectraTransformsUnitKind(m_unitKind))
        return m_transformer->Transform(value);
    return value;
}

TWellSpectrum TSpectraDataGroup::GetWellSpectrumAt(int row, int column) const
{
    const TWellSpectrum* cell = Cell(row, column);
    return cell ? *cell : TWellSpectrum();
}

// The cell must hold this very well, not just one at the same position, since a well of another
// plate can have the same row and column. Otherwise the result names the well but carries no
// values.
TWellSpectrum TSpectraDataGroup::GetWellSpectrum(TWell* well) const
{
    TWellSpectrum result;
    result.Well = well;
    if (!well)
        return result;
    const TWellSpectrum* cell = Cell(well->Row(), well->Column());
    if (cell && cell->Well == well) {
        result.SpectrumData = cell->SpectrumData;
        result.Time = cell->Time;
        result.Used = cell->Used;
    }
    return result;
}

void TSpectraDataGroup::StoreWellSpectrum(TWellSpectrum& cell, const TWellSpectrum& spectrum)
{
    cell.Well = spectrum.Well;
    cell.Time = spectrum.Time;
    cell.Used = spectrum.Used;
    cell.Temperature = spectrum.Temperature;
    cell.SpectrumData = spectrum.SpectrumData.ShareValues();
}

// A spectrum without a well, without values or for a position outside the matrix is dropped
// silently. A spectrum already in the cell is replaced.
void TSpectraDataGroup::SetWellSpectrum(const TWellSpectrum& spectrum)
{
    if (!spectrum.Well || spectrum.SpectrumData.IsEmpty())
        return;
    TWellSpectrum* cell = Cell(spectrum.Well->Row(), spectrum.Well->Column());
    if (!cell)
        return;
    StoreWellSpectrum(*cell, spectrum);
    // Must follow StoreWellSpectrum, which copies the mark of the incoming spectrum: a newly set
    // spectrum counts as used whatever it said before.
    cell->Used = true;
    // Extremes computed before this spectrum came in no longer hold.
    ResetMinMax();
}

// The extremes need no reset here because ComputeExtremes does not look at this mark. The blank
// means do, so a blank-corrected group made earlier does not follow the change.
void TSpectraDataGroup::SetWellSpectrumUsed(TWell* well, bool used)
{
    if (!well)
        return;
    TWellSpectrum* cell = Cell(well->Row(), well->Column());
    if (cell && cell->Well == well)
        cell->Used = used;
}

// Any negative cycle means all cycles and gives slot 0; cycle c has slot c + 1, and one past the
// end shares the last slot. With 3 cycles, -1 gives 0, 0 gives 1 and 7 gives 3.
int TSpectraDataGroup::CacheSlot(int cycle) const
{
    if (cycle < 0 || m_cycles.empty())
        return 0;
    return std::min(cycle, CycleCount() - 1) + 1;
}

// Fills the slot in both caches from the cells that have a well and values, used or not. It writes
// to the mutable caches without locking, so the caller must hold m_extremesMutex, as CachedExtreme
// does.
void TSpectraDataGroup::ComputeExtremes(int cycleSlot) const
{
    const bool transform = m_transformer && spectraTransformsUnitKind(m_unitKind);
    const int cycles = CycleCount();
    TRunExtremes extremes;
    // Runs of values go through in pieces of a small buffer when they are to be transformed, so that the search
    // itself always works on plain contiguous values.
    constexpr size_t Piece = 512;
    double buffer[Piece];
    auto addRun = [&](std::span<const double> run) {
        if (!transform) {
            extremes.Add(run);
            return;
        }
        while (!run.empty()) {
            const size_t n = std::min(run.size(), Piece);
            for (size_t i = 0; i < n; ++i) {
                const double v = run[i];
                // NaN is kept away from the transformer, as in GetTransformedValue, and then
                // skipped by the search.
                buffer[i] = std::isnan(v) ? v : m_transformer->Transform(v);
            }
            extremes.Add(std::span<const double>(buffer, n));
            run = run.subspan(n);
        }
    };
    for (const TWellSpectrum& cell : m_cells) {
        if (!cell.Well || cell.SpectrumData.IsEmpty())
            continue;
        const TSpectrumData& data = cell.SpectrumData;
        const int stored = data.CycleCount();
        if (cycleSlot == 0) {
            // Every cycle of the group that the spectrum holds: the whole block when it holds no more.
            const int n = std::min(stored, cycles);
            if (n <= 0)
                continue;
            // When the group covers every stored cycle the block can be searched in one run.
            // Otherwise the unwanted cycles lie between the wanted ones: with 5 stored and 3 in
            // the group, the first 3 of each 5 are taken.
            if (n == stored) {
                addRun(data.AllValues());
                continue;
            }
            for (int w = 0; w < data.Count(); ++w)
                addRun(data.Values(w).first(size_t(n)));
        } else {
            const int c = cycleSlot - 1;
            // A well whose spectrum ends before this cycle adds nothing to the slot.
            if (c >= stored)
                continue;
            const std::span<const double> all = data.AllValues();
            size_t filled = 0;
            // One cycle lies scattered over the block, one value per wavelength: with 5 stored
            // cycles, cycle 2 is found at 2, 7, 12 and so on. The values are gathered into the
            // buffer first to give the search a contiguous run.
            for (size_t i = size_t(c); i < all.size(); i += size_t(stored)) {
                buffer[filled++] = all[i];
                if (filled == Piece) {
                    // addRun may transform into the very buffer it reads from. That works because
                    // the run starts at the buffer's beginning and is at most one Piece long, so
                    // each value is read before its own place is overwritten.
                    addRun(std::span<const double>(buffer, filled));
                    filled = 0;
                }
            }
            addRun(std::span<const double>(buffer, filled));
        }
    }
    // One pass gives both extremes of the slot.
    m_minimum[size_t(cycleSlot)] = extremes.Any ? extremes.Min : SharedNaN;
    m_maximum[size_t(cycleSlot)] = extremes.Any ? extremes.Max : SharedNaN;
}

// The cache passed in must be m_minimum or m_maximum, because ComputeExtremes fills those two and
// the answer is read through the reference afterwards. The lock spans test, search and read, so a
// reset cannot come in between; asking for the other extreme of the same slot then finds it
// computed.
double TSpectraDataGroup::CachedExtreme(int cycle, const std::vector<double>& cache) const
{
    std::lock_guard lock(m_extremesMutex);
    const size_t slot = size_t(CacheSlot(cycle));
    if (std::isnan(cache[slot]))
        ComputeExtremes(int(slot));
    return cache[slot];
}

// A group without a matrix answers NaN; one without values the fixed empty extremes.
double TSpectraDataGroup::GetMaximum(int cycle) const
{
    if (m_rows == 0 || m_columns == 0)
        return SharedNaN;
    const double value = CachedExtreme(cycle, m_maximum);
    return std::isnan(value) ? EmptyMaximum : value;
}

double TSpectraDataGroup::GetMinimum(int cycle) const
{
    if (m_rows == 0 || m_columns == 0)
        return SharedNaN;
    const double value = CachedExtreme(cycle, m_minimum);
    return std::isnan(value) ? EmptyMinimum : value;
}

// A slot that holds a number is never searched again, so every change to the values or to the way
// they are transformed has to be followed by this.
void TSpectraDataGroup::ResetMinMax()
{
    std::lock_guard lock(m_extremesMutex);
    std::fill(m_minimum.begin(), m_minimum.end(), SharedNaN);
    std::fill(m_maximum.begin(), m_maximum.end(), SharedNaN);
}

void TSpectraDataGroup::SetTransformer(TValueTransformer* transformer)
{
    // Setting the same transformer again keeps the cached extremes. If the transformer itself has
    // begun to convert differently, call ResetMinMax instead.
    if (transformer == m_transformer)
        return;
    m_transformer = transformer;
    ResetMinMax();
}

namespace {

bool isBlankCell(const TWellSpectrum& cell)
{
    return cell.Well && cell.Well->Content() && cell.Well->Content()->ContentId() == CONTID_BLANK;
}

// The blanks of a group's cells: per plate group with used blanks (by name, in order of first appearance) the mean
// of its blanks, wavelength by wavelength and cycle by cycle.
struct TBlankMeans {
    struct TGroupBlanks {
        QString Name;
        // These point into the cells handed to blankMeans, so the collected blanks are of use only
        // while those cells stay where they are.
        std::vector<const TSpectrumData*> Blanks;
        TDArray Means; // wavelength by wavelength, Cycles values each
    };
    std::vector<TGroupBlanks> Groups;
    // Holds positions in Groups rather than pointers, since adding a group can move the entries.
    QHash<QString, int> GroupIndex;
    bool AnyBlank = false;
    int Wavelengths = 0; // the most of any blank, used or not
    int Cycles = 0; // the most of any used blank

    // The means of the well's group; nil when its group has no used blank.
    const TDArray* MeansOf(const TWell& well) const
    {
        const TGroup* group = well.Group();
        if (!group)
            return nullptr;
        auto it = GroupIndex.constFind(group->Name());
        return it == GroupIndex.constEnd() ? nullptr : &Groups[size_t(it.value())].Means;
    }
};

// Works in two passes, because the size of the mean tables is known only after every blank has
// been seen. All groups get tables of the same size, the largest wavelength and cycle counts
// found.
TBlankMeans blankMeans(const std::vector<TWellSpectrum>& cells)
{
    TBlankMeans blanks;
    for (const TWellSpectrum& cell : cells) {
        if (!isBlankCell(cell))
            continue;
        // Noted before the test for use: a plate whose blanks are all unused still yields a
        // corrected group, whose wells then keep their values because MeansOf finds nothing for
        // them.
        blanks.AnyBlank = true;
        blanks.Wavelengths = std::max(blanks.Wavelengths, cell.SpectrumData.Count());
        if (!cell.Used || !cell.Well->Group())
            continue;
        const QString& name = cell.Well->Group()->Name();
        auto it = blanks.GroupIndex.constFind(name);
        int index = it == blanks.GroupIndex.constEnd() ? -1 : it.value();
        if (index < 0) {
            index = int(blanks.Groups.size());
            blanks.GroupIndex.insert(name, index);
            blanks.Groups.push_back({name, {}, {}});
        }
        blanks.Groups[size_t(index)].Blanks.push_back(&cell.SpectrumData);
        blanks.Cycles = std::max(blanks.Cycles, cell.SpectrumData.CycleCount());
    }
    TDArray blankValues;
    for (TBlankMeans::TGroupBlanks& group : blanks.Groups) {
        group.Means.assign(size_t(blanks.Wavelengths) * size_t(blanks.Cycles), SharedNaN);
        blankValues.resize(group.Blanks.size());
        for (int w = 0; w < blanks.Wavelengths; ++w)
            for (int c = 0; c < blanks.Cycles; ++c) {
                // A blank with fewer wavelengths or cycles than the table supplies NaN at the
                // places it lacks.
                for (size_t b = 0; b < group.Blanks.size(); ++b)
                    blankValues[b] = group.Blanks[b]->Value(w, c);
                group.Means[size_t(w) * size_t(blanks.Cycles) + size_t(c)] = ArrayMean(blankValues);
            }
    }
    return blanks;
}

// A well's values less its group's blank means, over the blanks' wavelengths (those beyond the well's own take
// the axis' wavelengths); unchanged where its group has no used blank, NaN where the well lacks a wavelength or
// the blanks a cycle.
TSpectrumData blankCorrectedSpectrum(
    const TWellSpectrum& source, const TBlankMeans& blanks, const TSpectraDataGroup& axis)
{
    const TSpectrumData& values = source.SpectrumData;
    const int cycles = values.CycleCount();
    const int wavelengths = blanks.Wavelengths;
    // Takes the number of wavelengths from the blanks but the number of cycles from the well.
    TSpectrumData spectrum(wavelengths, cycles);
    const TDArray* means = blanks.MeansOf(*source.Well);
    for (int w = 0; w < wavelengths; ++w) {
        spectrum.SetWavelength(w, w < values.Count() ? values.Wavelength(w) : axis.WavelengthAt(w));
        const std::span<double> out = spectrum.Values(w);
        const std::span<const double> in = values.Values(w);
        if (out.empty())
            continue;
        // Both runs are as long as the well has cycles, so the lengths differ only when the well
        // has no such wavelength and its run is empty.
        if (in.size() != out.size()) {
            // Fewer stored wavelengths than the blanks have: nothing to correct.
            std::fill(out.begin(), out.end(), SharedNaN);
            continue;
        }
        if (!means) {
            std::copy(in.begin(), in.end(), out.begin());
            continue;
        }
        // The stride is the blanks' own cycle count, as blankMeans laid the table out, and not
        // that of the well.
        const double* mean = means->data() + size_t(w) * size_t(blanks.Cycles);
        const int n = std::min(cycles, blanks.Cycles);
        // Blanks of 0.10 and 0.14 have the mean 0.12, which turns a reading of 0.52 into 0.40. A
        // NaN on either side stays NaN.
        for (int c = 0; c < n; ++c)
            out[size_t(c)] = in[size_t(c)] - mean[c];
        for (int c = n; c < cycles; ++c)
            out[size_t(c)] = SharedNaN;
    }
    return spectrum;
}

} // namespace

// Answers null when no cell holds a blank. The new group has its own values but refers to this
// group's window list and cycles, so these must outlive it.
std::unique_ptr<TSpectraDataGroup> TSpectraDataGroup::CreateBlankCorrected() const
{
    const TBlankMeans blanks = blankMeans(m_cells);
    if (!blanks.AnyBlank)
        return nullptr;

    std::unique_ptr<TSpectraDataGroup> result(new TSpectraDataGroup());
    result->Init(m_rows, m_start, m_end, m_step, m_columns, m_windows, nullptr);
    // The borrowed mark is what a calculated group takes over from its source and compares with
    // the blank-corrected setting in HasSettings.
    result->m_borrowed = true;
    result->m_unitKind = m_unitKind;
    result->m_numberFormat = m_numberFormat;

    for (size_t i = 0; i < m_cells.size(); ++i) {
        const TWellSpectrum& source = m_cells[i];
        TWellSpectrum& target = result->m_cells[i];
        target.Well = source.Well;
        target.Time = source.Time;
        target.Used = source.Used;
        target.Temperature = source.Temperature;
        // Blanks and wells without content are left out of the corrected group: their cells lose
        // the well, so GetValue gives NaN there and the search for extremes passes them by.
        const bool corrected = source.Well && source.Well->Content() && !isBlankCell(source) && blanks.Wavelengths > 0;
        if (!corrected) {
            target.Well = nullptr;
            target.Used = false;
            continue;
        }
        target.SpectrumData = blankCorrectedSpectrum(source, blanks, *this);
    }
    return result;
}

// Scales in place, for example 1500 divided by 1000 to 1.5. Anyone else holding one of these value
// blocks sees the scaled numbers too, but only this group's extremes are reset.
void TSpectraDataGroup::ScaleValues(double factor, bool divide)
{
    std::set<const double*> scaled;
    for (TWellSpectrum& cell : m_cells) {
        TSpectrumData& data = cell.SpectrumData;
        // Cells can share one block of values; remembering the address of each block keeps it from
        // being scaled twice.
        if (data.IsEmpty() || !scaled.insert(data.AllValues().data()).second)
            continue;
        for (int w = 0; w < data.Count(); ++w)
            for (double& value : data.Values(w))
                value = divide ? value / factor : value * factor;
    }
    ResetMinMax();
}

// ---- difference and ratio of two cycles

TKinCalcSpectraDataGroup::TKinCalcSpectraDataGroup(
    const TSpectraDataGroup* source, int firstCycle, int secondCycle, TSpectrumDataCalcType type, bool percent)
{
    // Unsuitable cycles leave the group without a matrix and without a source.
    if (!AreCyclesValid(source, firstCycle, secondCycle))
        return;
    m_title = QStringLiteral("calculated Spectrum");
    m_source = source;
    m_firstCycle = firstCycle;
    m_secondCycle = secondCycle;
    m_calcType = type;

    // The calculated cycle takes over the second value of the first cycle in the source's first
    // window, or NaN when there is none.
    double secondValue = SharedNaN;
    if (const TKineticWindowList* windows = source->Windows())
        if (const TKineticWindow* first = windows->GetItem(0))
            if (const TCycle* cycle = first->GetCycle(0))
                secondValue = cycle->SecondValue();
    // A window list of its own with one cycle makes the results readable at cycle 0 through the
    // same look-ups as measured spectra.
    auto windows = std::make_unique<TKineticWindowList>();
    auto* window = new TKineticWindow(0, nullptr);
    window->AddCycle(std::make_unique<TCycle>(0, 0.0, secondValue));
    windows->Add(window);
    TKineticWindowList* list = windows.get();
    Init(source->RowCount(), source->StartWavelength(), source->EndWavelength(), source->WavelengthStep(),
        source->ColumnCount(), list, std::move(windows));
    SetBorrowed(source->IsBorrowed());
    // Has to be set before Calculate, which chooses unit kind, number format and scaling by it.
    m_percent = percent;
    m_valid = Calculate();
}

// Both are positions in the source's cycle list and may come in either order: with 3 cycles, 2 and
// 0 are valid, while 1 and 1 or 0 and 3 are not.
bool TKinCalcSpectraDataGroup::AreCyclesValid(const TSpectraDataGroup* source, int firstCycle, int secondCycle)
{
    return source && firstCycle >= 0 && secondCycle >= 0 && firstCycle != secondCycle
        && firstCycle < source->CycleCount() && secondCycle < source->CycleCount();
}

// Rebuilds every cell from the source and answers whether at least one number came out. The source
// must have the same rows and columns as this group, because its cells are dereferenced without a
// test.
bool TKinCalcSpectraDataGroup::Calculate()
{
    if (!m_source)
        return false;
    switch (m_calcType) {
    case scDifference:
        SetUnitKind(m_source->UnitKind());
        SetNumberFormat(InitNumberFormat(vDeltaOD, tpConcentrations));
        break;
    case scRatio:
        SetUnitKind(m_percent ? 11 : 0);
        SetNumberFormat(InitNumberFormat(m_percent ? vPercentCalc : vRatioCalc, tpConcentrations));
        break;
    }
    // A difference keeps the source's unit kind, which may be one that is transformed. Without a
    // transformer the calculated values are given out as they are.
    SetTransformer(nullptr);
    // New values, new extremes.
    ResetMinMax();

    bool anyNumber = false;
    for (int row = 1; row <= RowCount(); ++row)
        for (int column = 1; column <= ColumnCount(); ++column) {
            TWellSpectrum* target = Cell(row, column);
            const TWellSpectrum& source = *m_source->WellSpectrumRef(row, column);
            target->Well = source.Well;
            target->Time = source.Time;
            target->Used = source.Used;
            target->Temperature = source.Temperature;
            if (!source.Well || !source.Well->Content()) {
                target->Well = nullptr;
                target->Used = false;
                // Clears what an earlier calculation may have left in this cell.
                target->SpectrumData = TSpectrumData();
                continue;
            }
            const TSpectrumData& in = source.SpectrumData;
            TSpectrumData out(in.Count(), 1);
            for (int w = 0; w < in.Count(); ++w) {
                out.SetWavelength(w, in.Wavelength(w));
                // A cycle the spectrum does not hold reads as NaN, which then carries through to
                // the result.
                const double first = in.Value(w, m_firstCycle);
                const double second = in.Value(w, m_secondCycle);
                double value = SharedNaN;
                if (m_calcType == scDifference) {
                    value = first - second;
                } else if (!std::isnan(second) && second != 0) {
                    // A first value of 0.8 and a second of 0.2 give a ratio of 4, or 400 as a
                    // percentage; the difference would be 0.6. A second value of 0 leaves NaN
                    // instead of an infinite ratio that would spoil the extremes.
                    value = first / second;
                    if (m_percent)
                        value *= 100;
                }
                out.SetValue(w, 0, value);
                anyNumber = anyNumber || !std::isnan(value);
            }
            // Replaces the cell's spectrum with a new block instead of writing into the old one,
            // so copies that share the former values keep them.
            target->SpectrumData = std::move(out);
        }
    return anyNumber;
}

// Without settings the group is only marked invalid; its former settings and values stay in place.
void TKinCalcSpectraDataGroup::ApplySettings(const TSpecCalcObj* settings)
{
    if (!settings) {
        m_valid = false;
        return;
    }
    m_firstCycle = settings->Cycle1;
    m_secondCycle = settings->Cycle2;
    m_calcType = settings->Method;
    // Sets the mark only. The values still come from the present source, so changing to or from
    // blank-corrected data also takes a call of SetSource with the matching group.
    SetBorrowed(settings->BlankCorrected);
    m_percent = settings->AsPercentage;
    // Calculate resets the extremes: new cycles change the values as much as the percent flag does.
    m_valid = Calculate();
}

// The source is kept even when it does not fit; the group is then invalid and still holds its
// former values. The size and cycle tests come first because Calculate relies on a source of equal
// size.
void TKinCalcSpectraDataGroup::SetSource(const TSpectraDataGroup* source)
{
    m_source = source;
    m_valid = source && source->RowCount() == RowCount() && source->ColumnCount() == ColumnCount()
        && AreCyclesValid(source, m_firstCycle, m_secondCycle) && Calculate();
}

bool TKinCalcSpectraDataGroup::HasSettings(const TSpecCalcObj& settings) const
{
    return settings.Cycle1 == m_firstCycle && settings.Cycle2 == m_secondCycle && settings.Method == m_calcType
        && settings.BlankCorrected == IsBorrowed() && settings.AsPercentage == m_percent;
}

QString TKinCalcSpectraDataGroup::GetSettingsKey() const
{
    QString key = QString::number(int(m_calcType)) + QString::number(m_firstCycle) + QString::number(m_secondCycle);
    // The borrowed mark stands for the blank-corrected setting here, as it does in HasSettings.
    if (IsBorrowed())
        key += QLatin1Char('B');
    if (m_percent)
        key += QLatin1Char('P');
    return key;
}

} // namespace kivo
