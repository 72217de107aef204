/*
 * Keeps measured values in compact lists, one per data group, and hands them out as small handles
 * made of a list pointer and an index. Each list stores raw doubles and flag bytes in one block,
 * while unit kind, transformer and cycle are held once for the list, with table entries just for
 * values that differ. Evaluation data own the groups, show all or a filtered selection of them,
 * and cache extremes and a well index. The cycle variant adds kinetic windows, from which a
 * value's cycle follows from its position. Cached extremes stay until ResetMinMax is called, and
 * filters act once ApplyFilters or SetShowAll rebuilds the selection.
 */
#include "model/EvaluationData.h"

#include "model/Calculators.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace kivo {

namespace {

constexpr uint8_t FlagUsed = TSingleDataList::FlagUsed;
constexpr uint8_t FlagWellScan = TSingleDataList::FlagWellScan;
constexpr uint8_t FlagText = TSingleDataList::FlagText;
// The masked low bits of a flag byte hold the invalid reason as a number, where 0 means valid; the
// other flags sit above them.
constexpr uint8_t InvalidMask = TSingleDataList::InvalidMask;

// A transformer applies to a single value only for unit kinds 2 to 4. With another kind the stored
// value is returned even if a transformer is set.
bool TransformsUnitKind(uint8_t unitKind)
{
    return unitKind >= 2 && unitKind <= 4;
}

// Lets a per-value list that is filled on demand reach the index; values are mostly set in order, one more each.
void growPerValueList(std::vector<uint32_t>& values, int index, uint32_t fill)
{
    // With 3 entries, index 3 appends one, while index 7 resizes to 8 and also fills the gap from
    // 3 to 6. An index already covered changes nothing, so the caller can write to it either way.
    if (size_t(index) == values.size())
        values.push_back(fill);
    else if (size_t(index) > values.size())
        values.resize(size_t(index) + 1, fill);
}

} // namespace

// ---- channels and chromatics

TChannel::TChannel(const QString& name)
    : TNamedObject(name)
    , m_index(name.isEmpty() ? -1 : int32_t(name[0].toUpper().unicode()) - 'A')
{ }

// The constructor derives an index from the first letter, "b" giving 1 and an empty name -1. The
// source's index then replaces it, so the copy agrees even where index and name don't match.
std::unique_ptr<TChannel> TChannel::CreateCopy() const
{
    auto copy = std::make_unique<TChannel>(Name());
    copy->m_index = m_index;
    return copy;
}

// The default name counts from 1, so index 0 is named "1".
TChromatic::TChromatic(int32_t index, const QString& excitationFilter, const QString& emissionFilter)
    : TNamedObject(QString::number(index + 1))
    , m_excitationFilter(excitationFilter)
    , m_emissionFilter(emissionFilter)
    , m_index(index)
{ }

std::unique_ptr<TChromatic> TChromatic::CreateCopy() const
{
    auto copy = std::make_unique<TChromatic>(m_index, m_excitationFilter, m_emissionFilter);
    // A rename invalidates every name index, so only a renumbered chromatic is renamed.
    if (copy->Name() != Name())
        copy->SetName(Name());
    return copy;
}

// ---- single data storage

struct TSingleDataList::TWellScanPoints final : IWellScanValueReference {
    // Every scan point starts as used. Used takes its size from Values, which works because Values
    // is declared before it and is therefore already filled.
    TWellScanPoints(TSingleDataList* list, int index, TDArray values)
        : List(list)
        , Index(index)
        , Values(std::move(values))
        , Used(Values.size(), true)
    { }
    double GetValue() const override { return TSingleData(List, Index).GetValue(); }
    bool IsScanPointUsed(int i) const override { return i >= 0 && size_t(i) < Used.size() && Used[size_t(i)]; }
    // Writes the raw slot of the list and nothing else: the flags stay, so a value marked invalid
    // remains invalid after a new number is set.
    void SetValue(double value) override
    {
        List->m_raw[size_t(Index)] = value;
        ++List->m_changes;
    }
    void SetScanPointUsed(int i, bool used) override
    {
        if (i >= 0 && size_t(i) < Used.size()) {
            Used[size_t(i)] = used;
            ++List->m_changes;
        }
    }

    TSingleDataList* List;
    int Index;
    TDArray Values;
    TBArray Used;
};

namespace {

// Lists are made by the readers' threads too.
std::atomic<uint64_t> LastListId {0};

} // namespace

// Ids only have to differ between lists, so relaxed ordering is enough: no other data is published
// through the counter. The first list gets 1.
TSingleDataList::TSingleDataList()
    : m_id(LastListId.fetch_add(1, std::memory_order_relaxed) + 1)
{ }

// The flag bytes lie in the same block as the raw values, so this one delete releases both.
TSingleDataList::~TSingleDataList()
{
    qDeleteAll(m_scans);
    ::operator delete(m_raw);
}

// Moves the values to one new block: first the doubles, which need the stricter alignment, then
// one flag byte per slot. A capacity of 4 takes 36 bytes with the flags at offset 32. The capacity
// must not be below m_count, and pointers into the old arrays are dead afterwards. If the
// allocation throws, the list is still unchanged.
void TSingleDataList::Grow(int capacity)
{
    auto* raw = static_cast<double*>(::operator new(size_t(capacity) * (sizeof(double) + 1)));
    auto* flags = reinterpret_cast<uint8_t*>(raw + capacity);
    // An empty list may have no block yet, and memcpy must not get a null pointer even for zero
    // bytes. The flags need their own copy because their offset depends on the capacity.
    if (m_count > 0) {
        std::memcpy(raw, m_raw, size_t(m_count) * sizeof(double));
        std::memcpy(flags, m_flags, size_t(m_count));
    }
    ::operator delete(m_raw);
    m_raw = raw;
    m_flags = flags;
    m_capacity = capacity;
}

// Grows to exactly the given count and never shrinks, so a reader that knows the number of values
// avoids the repeated doubling in Append.
void TSingleDataList::Reserve(int count)
{
    if (count > m_capacity)
        Grow(count);
}

// Touches one address per 64-byte step: 100 values need 13 steps for the doubles and 2 for the
// flags. These are hints to the processor and change no data.
void TSingleDataList::Prefetch() const
{
    constexpr size_t line = 64;
    const auto* raw = reinterpret_cast<const char*>(m_raw);
    for (size_t at = 0; at < size_t(m_count) * sizeof(double); at += line)
        __builtin_prefetch(raw + at);
    for (size_t at = 0; at < size_t(m_count); at += line)
        __builtin_prefetch(m_flags + at);
}

int TSingleDataList::Append(
    double rawValue, uint8_t unitKind, TValueTransformer* transformer, TCycle* cycle, uint8_t kindFlag)
{
    const int index = Count();
    ++m_changes;
    // Capacities run 4, 8, 16 and so on, which keeps the copying per appended value constant on
    // average. The lower bound of 4 is needed because doubling 0 would stay 0.
    if (m_count == m_capacity)
        Grow(std::max(4, 2 * m_capacity));
    m_raw[index] = rawValue;
    // A NaN arrives already marked invalid, with reason 1; other values start as used and valid.
    m_flags[index] = uint8_t(FlagUsed | kindFlag | (std::isnan(rawValue) ? 1 : 0));
    ++m_count;
    // The first value sets the kind and transformer of the whole list, and later values get an
    // entry only if they differ. Kinds 2, 2, 3 with one transformer leave a single entry, at index
    // 2.
    if (index == 0) {
        m_unitKind = unitKind;
        m_transformer = transformer;
    } else if (unitKind != m_unitKind || transformer != m_transformer) {
        m_kindOverrides.insert(index, {unitKind, transformer});
    }
    // Without a cycle and without windows a new value has no cycle, which needs no entry.
    if (cycle || m_cycleWindows)
        PlaceCycle(index, cycle);
    return index;
}

// Decides whether a new value's cycle must be stored or follows from its index. The first value
// can bring in the windows for the whole list, if its cycle is the first one of its owner's
// windows.
void TSingleDataList::PlaceCycle(int index, TCycle* cycle)
{
    // Values given the cycle of their own position in their owner's windows need no entry of their own.
    if (!m_cycleWindows && index == 0 && cycle && cycle->Window() && cycle->Window()->Owner()) {
        const TKineticWindowList* windows = &cycle->Window()->Owner()->KineticWindows();
        if (TKineticWindow::FindCycle(windows, 0) == cycle) {
            m_cycleWindows = windows;
            return;
        }
    }
    // A null cycle is stored too when the position would yield one: the null entry then says that
    // this value has no cycle, which a missing entry could not express.
    const TCycle* byPosition = m_cycleWindows ? TKineticWindow::FindCycle(m_cycleWindows, index) : nullptr;
    if (byPosition != cycle)
        m_cycleOverrides.insert(index, cycle);
    else if (!m_cycleOverrides.isEmpty())
        m_cycleOverrides.remove(index);
}

TSingleData TSingleDataList::Add(double rawValue, uint8_t unitKind, TValueTransformer* transformer, TCycle* cycle)
{
    return TSingleData(this, Append(rawValue, unitKind, transformer, cycle, 0));
}

// A text value has no transformer. In a list that has one, Append therefore records a null
// transformer for this index. The value must exist before StoreText, which files the text under
// its index.
TSingleDataString TSingleDataList::AddString(const QString& text, double rawValue, uint8_t unitKind, TCycle* cycle)
{
    const int index = Append(rawValue, unitKind, nullptr, cycle, FlagText);
    StoreText(index, text);
    return TSingleDataString(this, index);
}

TSingleDataWellScan TSingleDataList::AddWellScan(
    double rawValue, uint8_t unitKind, TDArray scanValues, TCycle* cycle, TValueTransformer* transformer)
{
    const int index = Append(rawValue, unitKind, transformer, cycle, FlagWellScan);
    // The list owns the scan points and deletes them in its destructor. They point back to the
    // list, so they are valid only as long as it stays at its address.
    m_scans.insert(index, new TWellScanPoints(this, index, std::move(scanValues)));
    return TSingleDataWellScan(this, index);
}

// The caller must set the list's own kind or transformer first, because each changed entry is
// compared with it. If the list goes from kind 1 to 2, an entry of kind 2 with the list's
// transformer is dropped as redundant.
template <class Change> void TSingleDataList::ChangeEveryValue(Change change)
{
    // Values that now match the list's own kind and transformer need no entry of their own. An empty table is
    // left alone: iterating it would allocate it.
    if (m_kindOverrides.isEmpty())
        return;
    for (auto it = m_kindOverrides.begin(); it != m_kindOverrides.end();) {
        change(*it);
        if (it->first == m_unitKind && it->second == m_transformer)
            it = m_kindOverrides.erase(it);
        else
            ++it;
    }
}

// Reaches every value. Entries that differed only in their transformer disappear, those with
// another unit kind stay and carry the new one.
void TSingleDataList::SetTransformer(TValueTransformer* transformer)
{
    ++m_changes;
    m_transformer = transformer;
    ChangeEveryValue([transformer](auto& value) { value.second = transformer; });
}

// Judges by unit kind and scans alone, so it can say true while no transformer is set. Scans count
// whatever their kind, because their points are transformed without a look at the unit kind. The
// list's own kind means nothing until there is a first value.
bool TSingleDataList::ReadsThroughTransformer() const
{
    if (!m_scans.isEmpty() || (m_count > 0 && TransformsUnitKind(m_unitKind)))
        return true;
    return std::any_of(m_kindOverrides.cbegin(), m_kindOverrides.cend(),
        [](const std::pair<uint8_t, TValueTransformer*>& kind) { return TransformsUnitKind(kind.first); });
}

void TSingleDataList::SetUnitKind(uint8_t unitKind)
{
    ++m_changes;
    m_unitKind = unitKind;
    ChangeEveryValue([unitKind](auto& value) { value.first = unitKind; });
}

// Clears the individual entries, so every value takes the cycle at its own index in these windows,
// or none if the pointer is null. The pointer is kept, so the windows must live as long as the
// list uses them.
void TSingleDataList::SetCycles(const TKineticWindowList* windows)
{
    ++m_changes;
    m_cycleWindows = windows;
    m_cycleOverrides.clear();
}

// Scales unused and invalid values as well, and all scan points, without touching a flag. Division
// has its own path because multiplying by a reciprocal rounds differently: 3 / 10 gives 0.3, but 3
// * 0.1 gives 0.30000000000000004.
void TSingleDataList::ScaleValues(double factor, bool divide)
{
    ++m_changes;
    auto scale = [factor, divide](double& value) { value = divide ? value / factor : value * factor; };
    std::for_each(m_raw, m_raw + m_count, scale);
    for (TWellScanPoints* scan : std::as_const(m_scans))
        std::for_each(scan->Values.begin(), scan->Values.end(), scale);
}

uint8_t TSingleDataList::UnitKindAt(int index) const
{
    if (!m_kindOverrides.isEmpty()) {
        auto it = m_kindOverrides.constFind(index);
        if (it != m_kindOverrides.constEnd())
            return it->first;
    }
    return m_unitKind;
}

// An entry with a null transformer is a full answer: that value has none, even if the list has
// one. The lookup must therefore test for the entry and not for a null result.
TValueTransformer* TSingleDataList::TransformerAt(int index) const
{
    if (!m_kindOverrides.isEmpty()) {
        auto it = m_kindOverrides.constFind(index);
        if (it != m_kindOverrides.constEnd())
            return it->second;
    }
    return m_transformer;
}

// The index must lie within the list, as nothing is checked here. An invalid value enters as NaN
// but still passes through the transformer, which thus decides the result. The used flag plays no
// part.
double TSingleDataList::TransformedAt(int index) const
{
    const double value = (m_flags[size_t(index)] & InvalidMask) ? SharedNaN : m_raw[size_t(index)];
    TValueTransformer* transformer = TransformerAt(index);
    return transformer && TransformsUnitKind(UnitKindAt(index)) ? transformer->Transform(value) : value;
}

TSingleDataList::TWellScanPoints* TSingleDataList::ScanAt(int index) const
{
    return m_scans.value(index, nullptr);
}

void TSingleDataList::StoreText(int index, const QString& text)
{
    // A text already in the table is shared; the search covers a small table only, so a list of many different
    // texts grows its table instead of searching it for each value. A null text stays apart from an empty one.
    constexpr size_t searched = 32;
    // Length and null state are compared first because they are cheap and rule out most texts
    // before any characters are read.
    auto same = [&text](const QString& stored) {
        if (stored.isNull() != text.isNull() || stored.size() != text.size())
            return false;
        return stored.constData() == text.constData() || stored == text; // copies share their characters
    };
    // Entries count from 1, so that 0 in the index list can mean "no text": a match in table slot
    // 0 gives entry 1.
    size_t entry = 0;
    for (size_t i = 0; i < std::min(m_textTable.size(), searched) && entry == 0; ++i)
        if (same(m_textTable[i]))
            entry = i + 1;
    // A text in slot 32 or beyond is not found again and gets a second slot. That costs memory but
    // leaves the result the same, since each value points to its own entry.
    if (entry == 0) {
        m_textTable.push_back(text);
        entry = m_textTable.size();
    }
    // Values without a text that lie before this index are filled with 0. A text replaced here
    // stays in the table, because other values may share it.
    growPerValueList(m_textIndex, index, 0u);
    m_textIndex[size_t(index)] = uint32_t(entry);
    ++m_changes;
}

// ---- single data handles

double TSingleData::GetTransformedValue() const
{
    return m_list ? m_list->TransformedAt(m_index) : SharedNaN;
}

double TSingleData::RawValue() const
{
    // The stored number as it is, even if the value is marked invalid, and without the
    // transformer. A handle without a list gives NaN.
    return m_list ? m_list->m_raw[size_t(m_index)] : SharedNaN;
}

// Leaves the flags alone: a value that came in as NaN stays invalid after a number is written,
// until SetValid(true) is called.
void TSingleData::SetRawValue(double value)
{
    if (m_list) {
        m_list->m_raw[size_t(m_index)] = value;
        ++m_list->m_changes;
    }
}

// Passing false stores reason 1 and so replaces a more specific reason set before.
void TSingleData::SetValid(bool valid)
{
    SetInvalid(valid ? 0 : 1);
}

void TSingleData::SetInvalid(uint8_t reason)
{
    if (!m_list)
        return;
    uint8_t& flags = m_list->m_flags[size_t(m_index)];
    // The reason is capped at the mask, since a larger number would spill into the bits for used,
    // text and well scan.
    flags = uint8_t((flags & ~InvalidMask) | std::min<uint8_t>(reason, InvalidMask));
    ++m_list->m_changes;
}

uint8_t TSingleData::UnitKind() const
{
    return m_list ? m_list->UnitKindAt(m_index) : 0;
}

TValueTransformer* TSingleData::Transformer() const
{
    return m_list ? m_list->TransformerAt(m_index) : nullptr;
}

// The colour list may be shorter than the value list; an index beyond its end has the default
// colour.
uint32_t TSingleData::Color() const
{
    return m_list && size_t(m_index) < m_list->m_colors.size() ? m_list->m_colors[size_t(m_index)]
                                                               : DefaultSingleDataColor;
}

void TSingleData::SetColor(uint32_t rgb)
{
    if (!m_list)
        return;
    std::vector<uint32_t>& colors = m_list->m_colors;
    // The default colour beyond the end is what Color returns anyway, so storing it would only
    // make the list grow.
    if (size_t(m_index) >= colors.size() && rgb == DefaultSingleDataColor)
        return;
    growPerValueList(colors, m_index, DefaultSingleDataColor);
    colors[size_t(m_index)] = rgb;
    ++m_list->m_changes;
}

// An own entry wins over the position, even when it holds null. Without one, the index is looked
// up in the list's windows.
TCycle* TSingleData::Cycle() const
{
    if (!m_list)
        return nullptr;
    if (!m_list->m_cycleOverrides.isEmpty()) {
        auto it = m_list->m_cycleOverrides.constFind(m_index);
        if (it != m_list->m_cycleOverrides.constEnd())
            return it.value();
    }
    return m_list->m_cycleWindows ? TKineticWindow::FindCycle(m_list->m_cycleWindows, m_index) : nullptr;
}

void TSingleData::SetCycle(const TKineticWindowList* windows, int overallIndex)
{
    if (!m_list)
        return;
    TCycle* cycle = TKineticWindow::FindCycle(windows, overallIndex);
    ++m_list->m_changes;
    // A value put at its own position in the list's windows needs no entry, so an older one is
    // removed. Any other pairing of windows and index is stored.
    if (windows == m_list->m_cycleWindows && overallIndex == m_index)
        m_list->m_cycleOverrides.remove(m_index);
    else
        m_list->m_cycleOverrides.insert(m_index, cycle);
    // This must come after the entry is updated, because AddData asks this value for its cycle to
    // tell whether the cycle already sees it through the groups.
    if (cycle)
        cycle->AddData(*this);
}

TDataGroup* TSingleData::DataGroup() const
{
    return m_list ? m_list->m_group : nullptr;
}

// The group is held by the list, so setting it through one handle changes it for every value of
// that list.
void TSingleData::SetDataGroup(TDataGroup* group)
{
    if (m_list) {
        m_list->m_group = group;
        ++m_list->m_changes;
    }
}

bool TSingleData::IsString() const
{
    return m_list && (Flags() & FlagText);
}

bool TSingleData::IsWellScan() const
{
    return m_list && (Flags() & FlagWellScan);
}

// A value of another kind gives an empty handle, whose getters return a null text, so callers need
// no check of their own.
TSingleDataString TSingleData::AsString() const
{
    return IsString() ? TSingleDataString(m_list, m_index) : TSingleDataString();
}

TSingleDataWellScan TSingleData::AsWellScan() const
{
    return IsWellScan() ? TSingleDataWellScan(m_list, m_index) : TSingleDataWellScan();
}

IWellScanValueReference* TSingleData::WellScanReference() const
{
    return IsWellScan() ? m_list->ScanAt(m_index) : nullptr;
}

QString TSingleDataString::Text() const
{
    if (!IsString() || size_t(m_index) >= m_list->m_textIndex.size())
        return QString();
    // Entry 0 marks a value without a text; others are one above their table slot.
    const uint32_t entry = m_list->m_textIndex[size_t(m_index)];
    return entry == 0 ? QString() : m_list->m_textTable[entry - 1];
}

void TSingleDataString::SetText(const QString& text)
{
    if (IsString())
        m_list->StoreText(m_index, text);
}

int TSingleDataWellScan::ScanPointCount() const
{
    const auto* scan = IsWellScan() ? m_list->ScanAt(m_index) : nullptr;
    return scan ? int(scan->Values.size()) : 0;
}

// Returns all points, used or not, in scan order. The transformer is applied whatever the unit
// kind, unlike for a single value in TransformedAt.
TDArray TSingleDataWellScan::GetScanValues() const
{
    const auto* scan = IsWellScan() ? m_list->ScanAt(m_index) : nullptr;
    if (!scan)
        return {};
    const TValueTransformer* transformer = Transformer();
    if (!transformer)
        return scan->Values;
    TDArray values;
    values.reserve(scan->Values.size());
    for (double v : scan->Values)
        values.push_back(transformer->Transform(v));
    return values;
}

// Returns the stored point without the transformer, so it can differ from the same element of
// GetScanValues.
double TSingleDataWellScan::GetScanValue(int index) const
{
    const auto* scan = IsWellScan() ? m_list->ScanAt(m_index) : nullptr;
    return scan && index >= 0 && size_t(index) < scan->Values.size() ? scan->Values[size_t(index)] : SharedNaN;
}

// Skips unused points, so positions in the result are not scan indexes: with points 0 and 2 of
// three in use, the second element comes from point 2.
TDArray TSingleDataWellScan::GetUsedScanValues() const
{
    const auto* scan = IsWellScan() ? m_list->ScanAt(m_index) : nullptr;
    if (!scan)
        return {};
    const TValueTransformer* transformer = Transformer();
    TDArray values;
    for (size_t i = 0; i < scan->Values.size(); ++i)
        if (scan->Used[i])
            values.push_back(transformer ? transformer->Transform(scan->Values[i]) : scan->Values[i]);
    return values;
}

void TSingleDataWellScan::SetScanValue(int index, double value)
{
    auto* scan = IsWellScan() ? m_list->ScanAt(m_index) : nullptr;
    if (scan && index >= 0 && size_t(index) < scan->Values.size()) {
        scan->Values[size_t(index)] = value;
        ++m_list->m_changes;
    }
}

bool TSingleDataWellScan::IsScanPointUsed(int index) const
{
    const auto* scan = IsWellScan() ? m_list->ScanAt(m_index) : nullptr;
    return scan && scan->IsScanPointUsed(index);
}

void TSingleDataWellScan::SetScanPointUsed(int index, bool used)
{
    if (auto* scan = IsWellScan() ? m_list->ScanAt(m_index) : nullptr)
        scan->SetScanPointUsed(index, used);
}

// ---- cycles and kinetic windows

TCycle::TCycle(int32_t number, double time, double secondValue, TKineticWindow* window)
    : m_number(number)
    , m_time(time)
    , m_secondValue(secondValue)
    , m_window(window)
{ }

// Adds up the cycles of the windows before its own. After a window of 10 cycles, the third cycle
// of the next one has index 12. The result is -1 without a window or owner, or if the window does
// not hold this cycle.
int TCycle::OverallIndex() const
{
    if (!m_window || !m_window->Owner())
        return -1;
    int before = 0;
    for (const TKineticWindow* window : m_window->Owner()->KineticWindows()) {
        if (window == m_window) {
            const int at = window->IndexOf(this);
            return at < 0 ? -1 : before + at;
        }
        before += window->Count();
    }
    return -1;
}

// Tells whether ViewData finds this value through the owner's groups. All three must agree: the
// same owner, the cycle's own position, and a value that names this cycle in return.
bool TCycle::InView(const TSingleData& data) const
{
    const TDataGroup* group = data.DataGroup();
    return group && m_window && group->Owner() && group->Owner() == m_window->Owner() && data.Index() == OverallIndex()
        && data.Cycle() == this;
}

// Collected anew on each call: first the value at this cycle's index from every group of the
// owner, filtered out or not, then the values added by hand. A value at that index that was given
// another cycle is left out.
std::vector<TSingleData> TCycle::ViewData() const
{
    std::vector<TSingleData> data;
    const int index = OverallIndex();
    if (index >= 0) {
        const TEvaluationCycleData* owner = m_window->Owner();
        for (int g = 0; g < owner->AllDataGroupCount(); ++g) {
            const TSingleData value = owner->GetAllDataGroup(g)->GetSingleData(index);
            if (value && value.Cycle() == this)
                data.push_back(value);
        }
    }
    data.insert(data.end(), m_added.begin(), m_added.end());
    return data;
}

int TCycle::SingleDataCount() const
{
    return int(ViewData().size());
}

TSingleData TCycle::GetSingleData(int index) const
{
    // Builds the full collection for one element, so a loop over the values should call ViewData
    // once instead.
    const std::vector<TSingleData> data = ViewData();
    return index >= 0 && size_t(index) < data.size() ? data[size_t(index)] : TSingleData();
}

// Keeps only what the groups don't already supply, so that ViewData does not list a value twice.
// Empty handles and repeats are ignored.
void TCycle::AddData(const TSingleData& data)
{
    if (!data || InView(data) || std::find(m_added.begin(), m_added.end(), data) != m_added.end())
        return;
    m_added.push_back(data);
}

TKineticWindow::TKineticWindow(int32_t number, TEvaluationCycleData* owner)
    : m_number(number)
    , m_owner(owner)
{ }

// Copies the cycles but none of the values added to them. The copy has no owner until the
// evaluation data that take it set one, and its cycles have no overall index before that.
std::unique_ptr<TKineticWindow> TKineticWindow::CreateCopy(const TKineticWindow& window)
{
    auto copy = std::make_unique<TKineticWindow>(window.m_number, nullptr);
    for (const TCycle* cycle : window)
        copy->AddCycle(std::make_unique<TCycle>(cycle->Number(), cycle->Time(), cycle->SecondValue()));
    // AddCycle has just derived both limits from the cycle numbers; the source's own limits
    // replace them, so the copy finds cycles just as the source does.
    copy->m_first = window.m_first;
    copy->m_last = window.m_last;
    return copy;
}

TCycle* TKineticWindow::AddCycle(std::unique_ptr<TCycle> cycle)
{
    if (!cycle)
        return nullptr;
    TCycle* added = cycle.release();
    added->m_window = this;
    TItemList<TCycle>::Add(added);
    // The first cycle sets both limits outright, because comparing with their starting values
    // could leave a limit that no cycle has.
    if (Count() == 1) {
        m_first = m_last = added->Number();
    } else {
        m_first = std::min(m_first, added->Number());
        m_last = std::max(m_last, added->Number());
    }
    return added;
}

// Cycle numbers run from 1 across the windows, indexes from 0. With windows 1 to 10 and 11 to 15,
// index 9 gives window 0 and index 10 gives window 1. The windows must be in ascending order. The
// result 0 also stands for "not found", so it alone proves nothing.
int TKineticWindow::IndexOfWindow(const TKineticWindowList* windows, int overallIndex)
{
    if (!windows)
        return 0;
    for (int i = 0; i < windows->Count(); ++i) {
        const TKineticWindow* window = windows->GetItem(i);
        if (window && window->LastCycleNumber() > overallIndex)
            return i;
    }
    return 0;
}

TCycle* TKineticWindow::FindCycle(const TKineticWindowList* windows, int overallIndex)
{
    if (!windows)
        return nullptr;
    const TKineticWindow* window = windows->GetItem(IndexOfWindow(windows, overallIndex));
    // Turns the overall index into a position within the window: index 12 in a window starting at
    // number 11 gives 12 - 11 + 1 = 2, its third cycle. An index of 20 with 15 cycles falls back
    // to the first window and asks for position 20, which is outside it.
    return window ? window->GetCycle(overallIndex - window->FirstCycleNumber() + 1) : nullptr;
}

// ---- data groups

TDataGroup::TDataGroup(TDataGroupWells wells, double time, double temperature, std::unique_ptr<TSingleDataList> data,
    TEvaluationData* owner, std::unique_ptr<TMarkLists> markLists)
    : m_time(time)
    , m_temperature(temperature)
    , m_wells(std::move(wells))
    , m_data(data ? std::move(data) : std::make_unique<TSingleDataList>())
    , m_markLists(std::move(markLists))
    , m_owner(owner)
{
    // The group always has a list, an empty one if none was given, and the list points back to the
    // group. From here on the group's address must not change.
    m_data->SetDataGroup(this);
}

TWell* TDataGroup::GetWell(int index) const
{
    return index >= 0 && index < WellCount() ? m_wells[size_t(index)] : nullptr;
}

double TDataGroup::GetValue(int index) const
{
    return GetSingleData(index).GetValue();
}

double TDataGroup::GetTransformedValue(int index) const
{
    return GetSingleData(index).GetTransformedValue();
}

bool TDataGroup::IsValueUsed(int index) const
{
    return GetSingleData(index).IsUsed();
}

bool TDataGroup::IsValueInvalid(int index) const
{
    return GetSingleData(index).IsInvalid();
}

void TDataGroup::SetValueUsed(int index, bool used)
{
    GetSingleData(index).SetUsed(used);
}

// The answer is 2 both when the position has no marks and when the object is not among them.
uint8_t TDataGroup::GetObjectFlag(int position, const TWell* object) const
{
    if (!m_markLists || position < 0 || size_t(position) >= m_markLists->size())
        return 2;
    for (const TWellMarker& marker : (*m_markLists)[size_t(position)])
        if (marker.Object == object)
            return marker.Mark;
    return 2;
}

// ---- filters

const TNamedObject* TFilter::GetFilterObject(const TDataGroup* group, int position) const
{
    if (!group)
        return nullptr;
    // A position outside the group falls back to its first well. ApplyFilters relies on this by
    // passing -1, so a whole group is judged by its first well.
    const TWell* well = group->GetWell(position >= 0 && position < group->WellCount() ? position : 0);
    if (!well)
        return nullptr;
    switch (m_kind) {
    case fkWell:
        return well;
    case fkContent:
        return well->Content();
    case fkGroup:
        return well->Group();
    default:
        return nullptr;
    }
}

// Without an object to compare, such as a well without content, an include filter rejects and an
// exclude filter accepts.
bool TInclFilter::Matches(const TDataGroup* group, int position) const
{
    const TNamedObject* object = GetFilterObject(group, position);
    return object && object->Name() == Name();
}

bool TExclFilter::Matches(const TDataGroup* group, int position) const
{
    const TNamedObject* object = GetFilterObject(group, position);
    return !object || object->Name() != Name();
}

void TFilterList::Add(TFilter* filter)
{
    if (!filter)
        return;
    // Keeps filters of one kind next to each other: adding kind 1 to kinds 1, 2 gives 1, 1, 2.
    // With fewer than two filters, appending has the same effect.
    if (m_filters.size() > 1) {
        for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it)
            if ((*it)->Kind() == filter->Kind()) {
                // The base of a reverse iterator points one past its element, so the new filter
                // lands right behind the last one of its kind.
                m_filters.insert(it.base(), filter);
                return;
            }
    }
    m_filters.push_back(filter);
}

TFilter* TFilterList::GetFilter(int index) const
{
    return index >= 0 && index < Count() ? m_filters[size_t(index)] : nullptr;
}

void TFilterList::Clear()
{
    // The list is emptied before the filters are deleted, so it never holds pointers to deleted
    // filters.
    std::vector<TFilter*> old;
    old.swap(m_filters);
    if (m_owns)
        qDeleteAll(old);
}

// Filters of one kind are alternatives, while different kinds must all be met. Two include filters
// for wells and one for a content pass a group whose first well is either of the two and has that
// content.
bool TFilterList::Matches(const TDataGroup* group, int position) const
{
    if (m_filters.empty())
        return true;
    std::array<bool, 256> present {};
    std::array<bool, 256> matched {};
    for (const TFilter* filter : m_filters) {
        present[filter->Kind()] = true;
        if (!matched[filter->Kind()] && filter->Matches(group, position))
            matched[filter->Kind()] = true;
    }
    for (size_t kind = 0; kind < present.size(); ++kind)
        if (present[kind] && !matched[kind])
            return false;
    return true;
}

// ---- evaluation data

TEvaluationData::TEvaluationData(
    std::unique_ptr<TChromatic> chromatic, std::unique_ptr<TChannel> channel, bool dataFlag)
    : m_filters(true)
    , m_dataFlag(dataFlag)
    , m_channel(std::move(channel))
    , m_chromatic(std::move(chromatic))
{ }

// The filtered list only borrows its pointers. The groups belong to the full list and are deleted
// once, from there.
TEvaluationData::~TEvaluationData()
{
    m_filteredGroups.clear();
    qDeleteAll(m_allGroups);
}

int TEvaluationData::DataGroupCount() const
{
    return int(CurrentGroups().size());
}

// Positions count within the groups currently shown, so the same number can mean another group
// after filtering. GetAllDataGroup is the one that ignores filters.
TDataGroup* TEvaluationData::GetDataGroup(int position) const
{
    const auto& groups = CurrentGroups();
    return position >= 0 && size_t(position) < groups.size() ? groups[size_t(position)] : nullptr;
}

TDataGroup* TEvaluationData::GetAllDataGroup(int index) const
{
    return index >= 0 && index < AllDataGroupCount() ? m_allGroups[size_t(index)] : nullptr;
}

double TEvaluationData::GetValue(int position) const
{
    const TDataGroup* group = GetDataGroup(position);
    return group ? group->GetValue(0) : SharedNaN;
}

double TEvaluationData::GetTransformedValue(int position) const
{
    const TDataGroup* group = GetDataGroup(position);
    return group ? group->GetTransformedValue(0) : SharedNaN;
}

bool TEvaluationData::IsValueUsed(int position) const
{
    const TDataGroup* group = GetDataGroup(position);
    return group && group->IsValueUsed(0);
}

// A missing group counts as invalid here and as not used in IsValueUsed, so callers skip it either
// way.
bool TEvaluationData::IsValueInvalid(int position) const
{
    const TDataGroup* group = GetDataGroup(position);
    return !group || group->IsValueInvalid(0);
}

TWell* TEvaluationData::GetWell(int position, int wellPosition) const
{
    const TDataGroup* group = GetDataGroup(position);
    return group ? group->GetWell(wellPosition) : nullptr;
}

QString TEvaluationData::GetChannelName() const
{
    return m_channel ? m_channel->Name() : QString();
}

QString TEvaluationData::GetChromaticName() const
{
    return m_chromatic ? m_chromatic->GetIndexText() : QString();
}

std::unique_ptr<TChannel> TEvaluationData::CopyChannel() const
{
    return m_channel ? m_channel->CreateCopy() : nullptr;
}

void TEvaluationData::SetChromaticIndex(int32_t index)
{
    if (m_chromatic)
        m_chromatic->SetIndex(index);
}

void TEvaluationData::SetExcitationFilter(const QString& text)
{
    if (m_chromatic)
        m_chromatic->SetExcitationFilter(text);
}

std::unique_ptr<TChromatic> TEvaluationData::CopyChromatic() const
{
    return m_chromatic ? m_chromatic->CreateCopy() : nullptr;
}

// The caller must hold the extremes mutex, as the cached members are written here. Only values
// both used and valid count, and only from the groups currently shown. Without such a value both
// results stay NaN.
void TEvaluationData::ComputeExtremes() const
{
    double minimum = SharedNaN;
    double maximum = SharedNaN;
    // The first value found sets both; later ones only widen (NaN never does).
    auto consider = [&](double v) {
        if (std::isnan(v))
            return;
        if (std::isnan(minimum)) {
            minimum = maximum = v;
            return;
        }
        if (v < minimum)
            minimum = v;
        if (v > maximum)
            maximum = v;
    };
    for (const TDataGroup* group : CurrentGroups()) {
        const TSingleDataList& list = group->SingleData();
        const size_t count = size_t(list.m_count);
        const double* raw = list.m_raw;
        const uint8_t* flags = list.m_flags;
        // The common case, values of one unit kind without a transformer to apply, reads the arrays directly.
        const bool uniform = list.m_kindOverrides.isEmpty() && list.m_scans.isEmpty();
        const bool transform = list.m_transformer && TransformsUnitKind(list.m_unitKind);
        if (uniform && !transform) {
            // One comparison tests both conditions: the used bit must be set and the reason bits
            // must be 0.
            for (size_t i = 0; i < count; ++i)
                if ((flags[i] & (FlagUsed | InvalidMask)) == FlagUsed)
                    consider(raw[i]);
            continue;
        }
        for (size_t i = 0; i < count; ++i) {
            if ((flags[i] & (FlagUsed | InvalidMask)) != FlagUsed)
                continue;
            if (flags[i] & FlagWellScan) {
                // A well scan contributes its used points instead of its single value. The cast is
                // there because handles take a non-const list; it is only read.
                for (double v : TSingleDataWellScan(const_cast<TSingleDataList*>(&list), int(i)).GetUsedScanValues())
                    consider(v);
            } else {
                consider(list.TransformedAt(int(i)));
            }
        }
    }
    m_minimum = minimum;
    m_maximum = maximum;
}

// NaN serves as "not computed yet", and one pass fills both extremes. Data without a usable value
// stay at NaN and are searched again on each call.
double TEvaluationData::GetMinimum() const
{
    std::lock_guard lock(m_extremesMutex);
    if (std::isnan(m_minimum))
        ComputeExtremes();
    return m_minimum;
}

double TEvaluationData::GetMaximum() const
{
    std::lock_guard lock(m_extremesMutex);
    if (std::isnan(m_maximum))
        ComputeExtremes();
    return m_maximum;
}

// Call this after values, flags or the selection change; until then the getters return the old
// extremes.
void TEvaluationData::ResetMinMax()
{
    std::lock_guard lock(m_extremesMutex);
    m_minimum = SharedNaN;
    m_maximum = SharedNaN;
}

// Blank names are ignored, others are kept with their spaces, as names are compared exactly. The
// groups shown stay the same until the filters are applied.
void TEvaluationData::AddIncludeFilter(uint8_t kind, const QString& name)
{
    if (!name.trimmed().isEmpty())
        m_filters.Add(new TInclFilter(kind, name));
}

void TEvaluationData::AddExcludeFilter(uint8_t kind, const QString& name)
{
    if (!name.trimmed().isEmpty())
        m_filters.Add(new TExclFilter(kind, name));
}

void TEvaluationData::AddIncludeFilterFor(uint8_t kind, const TNamedObject* object)
{
    if (object)
        AddIncludeFilter(kind, object->Name());
}

int TEvaluationData::FindDataGroupOfWell(const TWell* well) const
{
    if (!well)
        return -1;
    // The lock covers building and lookup, since this const method may rebuild the index while
    // other threads ask too. The positions stored are those of the current selection, which is why
    // each change of it must invalidate them.
    std::lock_guard lock(m_wellIndexMutex);
    if (!m_wellIndexValid) {
        m_groupOfWell.clear();
        const std::vector<TDataGroup*>& groups = CurrentGroups();
        // Backwards, so that the first group holding a well is the one kept.
        for (int position = int(groups.size()) - 1; position >= 0; --position)
            for (const TWell* member : groups[size_t(position)]->Wells())
                m_groupOfWell.insert(member, position);
        m_wellIndexValid = true;
    }
    return m_groupOfWell.value(well, -1);
}

void TEvaluationData::groupsChanged()
{
    std::lock_guard lock(m_wellIndexMutex);
    m_wellIndexValid = false;
}

// Turning filters off also deletes them. To see all groups for a while and keep the filters, use
// SetShowAll.
void TEvaluationData::ApplyFilters(bool on)
{
    groupsChanged();
    m_filteredGroups.clear();
    if (!on) {
        m_filters.Clear();
        m_showFiltered = false;
        return;
    }
    // Without filters every group matches, as the filter list says.
    for (TDataGroup* group : m_allGroups)
        if (m_filters.Matches(group, -1))
            m_filteredGroups.push_back(group);
    m_showFiltered = true;
}

void TEvaluationData::SetShowAll(bool showAll)
{
    groupsChanged();
    if (showAll)
        m_showFiltered = false;
    else if (m_filters.Count() > 0)
        ApplyFilters(true);
}

void TEvaluationData::SetGroupUsed(int position, bool used)
{
    if (TDataGroup* group = GetDataGroup(position))
        group->SetValueUsed(0, used);
}

bool TEvaluationData::AddDataGroup(TDataGroupWells wells, std::unique_ptr<TSingleDataList> data, double time,
    double temperature, std::unique_ptr<TMarkLists> markLists)
{
    // Filters are dropped before a group is added, so the new group is visible and positions again
    // count over all groups.
    ApplyFilters(false);
    AppendDataGroup(
        std::make_unique<TDataGroup>(std::move(wells), time, temperature, std::move(data), this, std::move(markLists)));
    return true;
}

// Takes ownership but keeps the filters, unlike AddDataGroup. The group joins the full list only;
// a filtered selection picks it up when it is next built.
TDataGroup* TEvaluationData::AppendDataGroup(std::unique_ptr<TDataGroup> group)
{
    if (!group)
        return nullptr;
    groupsChanged();
    m_allGroups.push_back(group.release());
    return m_allGroups.back();
}

std::unique_ptr<TEvaluationData> TEvaluationData::CreateEmptyCopy(bool) const
{
    // Chromatic and channel are copied because each evaluation data object owns its own. Groups
    // and filters are not taken over.
    return std::make_unique<TEvaluationData>(CopyChromatic(), CopyChannel(), true);
}

std::unique_ptr<TEvaluationData> TEvaluationData::CreateEmpty(
    std::unique_ptr<TChromatic> chromatic, std::unique_ptr<TChannel> channel) const
{
    return std::make_unique<TEvaluationData>(std::move(chromatic), std::move(channel), true);
}

// ---- cycle data

TEvaluationCycleData::TEvaluationCycleData(std::unique_ptr<TKineticWindowList> windows,
    std::unique_ptr<TChromatic> chromatic, std::unique_ptr<TChannel> channel, bool dataFlag)
    : TEvaluationData(std::move(chromatic), std::move(channel), dataFlag)
    , m_windows(windows ? std::move(windows) : std::make_unique<TKineticWindowList>())
{
    // The window list is never null from here on. Setting the owner is what lets cycles work out
    // their overall index and find values in the groups.
    m_windows->SetOwnsObjects(true);
    for (TKineticWindow* window : *m_windows)
        window->SetOwner(this);
}

TEvaluationCycleData::~TEvaluationCycleData() = default;

int TEvaluationCycleData::CycleCount() const
{
    int count = 0;
    for (const TKineticWindow* window : *m_windows)
        count += window->Count();
    return count;
}

TCycle* TEvaluationCycleData::GetCycle(int overallIndex) const
{
    return TKineticWindow::FindCycle(m_windows.get(), overallIndex);
}

double TEvaluationCycleData::GetTransformedValueAt(int position, int cycle) const
{
    const TDataGroup* group = GetDataGroup(position);
    return group ? group->GetTransformedValue(cycle) : SharedNaN;
}

bool TEvaluationCycleData::IsValueInvalidAt(int position, int cycle) const
{
    const TDataGroup* group = GetDataGroup(position);
    return !group || group->IsValueInvalid(cycle);
}

// Covers all values of the group, one per cycle, where the base class sets just the first.
void TEvaluationCycleData::SetGroupUsed(int position, bool used)
{
    if (TDataGroup* group = GetDataGroup(position))
        for (int i = 0; i < group->DataCount(); ++i)
            group->SetValueUsed(i, used);
}

bool TEvaluationCycleData::AddDataGroup(TDataGroupWells wells, std::unique_ptr<TSingleDataList> data, double time,
    double temperature, std::unique_ptr<TMarkLists> markLists)
{
    // The pointer is taken before ownership moves on. It stays usable because the new group keeps
    // this very list.
    TSingleDataList* values = data.get();
    if (!TEvaluationData::AddDataGroup(std::move(wells), std::move(data), time, temperature, std::move(markLists)))
        return false;
    // False means that no cycles were assigned, not that nothing was added: the group is already
    // in place at this point.
    if (m_windows->Count() == 0 || !values || values->Count() == 0)
        return false;
    // Replaces any cycles the values had before with those at their own positions in these
    // windows.
    values->SetCycles(m_windows.get());
    return true;
}

// Without cycles the result is plain evaluation data and not an empty cycle variant.
std::unique_ptr<TEvaluationData> TEvaluationCycleData::CreateEmptyCopy(bool withCycles) const
{
    if (!withCycles)
        return TEvaluationData::CreateEmptyCopy(false);
    return CreateEmpty(CopyChromatic(), CopyChannel());
}

std::unique_ptr<TEvaluationData> TEvaluationCycleData::CreateEmpty(
    std::unique_ptr<TChromatic> chromatic, std::unique_ptr<TChannel> channel) const
{
    // The new data get their own windows, since windows have one owner. The constructor makes the
    // list own them and sets that owner.
    auto windows = std::make_unique<TKineticWindowList>();
    for (const TKineticWindow* window : *m_windows)
        windows->Add(TKineticWindow::CreateCopy(*window).release());
    return std::make_unique<TEvaluationCycleData>(std::move(windows), std::move(chromatic), std::move(channel), true);
}

// ---- evaluation data list

int TEvaluationDataList::Add(TEvaluationData* data)
{
    const int index = TItemList<TEvaluationData>::Add(data);
    // One entry that is not a slice is enough to clear the flag; null entries have no say.
    if (data && !data->IsSpectrumSlice())
        m_onlySlices = false;
    return index;
}

int TEvaluationDataList::Remove(TEvaluationData* data)
{
    const int index = TItemList<TEvaluationData>::Remove(data);
    // The removed entry may have been the last that was not a slice, so the flag is worked out
    // over the rest. An empty list yields true.
    m_onlySlices = std::none_of(begin(), end(), [](const TEvaluationData* d) { return d && !d->IsSpectrumSlice(); });
    return index;
}

} // namespace kivo
