#pragma once
// The values of a test run and of every calculation result: per channel and chromatic one TEvaluationData, in it
// one TDataGroup per well record, in each group one value per cycle (position i belongs to the cycle of overall
// index i across the kinetic windows). Each value carries a used flag (takes part in calculations and extremes)
// and an invalid flag (there is no value: it reads as NaN).
//
// Storage: a kinetic run holds millions of values, so no value is an object of its own. A TSingleDataList keeps
// the raw values and one flag byte per value contiguously; colours, texts, well-scan points and values whose unit
// kind, transformer or cycle differ from the list's are kept in sparse side tables. TSingleData and its two
// kinds are handles (list, position) that stay valid while the list lives, also across appends; the list
// belongs to the data group that is made over it. The cycle of a value follows from its position, and the values
// of a cycle are computed from the data groups of the cycle's owner.

#include "core/BaseClasses.h"
#include "core/formats/NumberFormats.h"
#include "model/PlateLayout.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace kivo {

class TCycle;
class TDataGroup;
class TEvaluationCycleData;
class TEvaluationData;
class TKineticWindow;
class TSingleDataList;
class TSingleDataString;
class TSingleDataWellScan;
class TValueTransformer;

using TKineticWindowList = TItemList<TKineticWindow>;

// The colour of a value nobody has coloured (RGB).
inline constexpr uint32_t DefaultSingleDataColor = 0xFFFFFF;

// A missing value.
inline constexpr double SharedNaN = std::numeric_limits<double>::quiet_NaN();

// ---- channels and chromatics

// A measurement channel, named by a letter ("A", "B"); its index is the upper-cased letter minus 'A'.
class TChannel : public TNamedObject {
public:
    explicit TChannel(const QString& name);
    int32_t Index() const { return m_index; } // -1 for an empty name
    std::unique_ptr<TChannel> CreateCopy() const;

private:
    int32_t m_index;
};

// A chromatic (wavelength setting), 0-based; its name is the chromatic number (index + 1).
class TChromatic : public TNamedObject {
public:
    TChromatic(int32_t index, const QString& excitationFilter, const QString& emissionFilter);
    int32_t Index() const { return m_index; }
    // Changes the index only; the name stays.
    void SetIndex(int32_t index) { m_index = index; }
    QString GetIndexText() const { return QString::number(m_index + 1); }
    const QString& ExcitationFilter() const { return m_excitationFilter; }
    void SetExcitationFilter(const QString& text) { m_excitationFilter = text; }
    const QString& EmissionFilter() const { return m_emissionFilter; }
    std::unique_ptr<TChromatic> CreateCopy() const;

private:
    QString m_excitationFilter;
    QString m_emissionFilter;
    int32_t m_index;
};

// ---- single data

// What the well-scan views read and change of one well-scan value.
class IWellScanValueReference {
public:
    virtual ~IWellScanValueReference() = default;
    virtual double GetValue() const = 0;
    virtual bool IsScanPointUsed(int index) const = 0; // false out of range
    virtual void SetValue(double value) = 0; // the raw value; flags unchanged
    virtual void SetScanPointUsed(int index, bool used) = 0; // nothing out of range
};

// One value of one cycle, a handle into its TSingleDataList. A null handle (out of range) answers NaN, not used
// and invalid, and ignores changes.
class TSingleData {
public:
    TSingleData() = default;
    TSingleData(TSingleDataList* list, int index);

    bool IsNull() const { return !m_list; }
    explicit operator bool() const { return m_list != nullptr; }
    TSingleDataList* List() const { return m_list; }
    int Index() const { return m_index; }

    // The raw value, or NaN while invalid.
    double GetValue() const;
    // Passed through the transformer for the absorbance unit kinds 2 to 4 only.
    double GetTransformedValue() const;
    double RawValue() const;
    // Keeps the flags: an invalid value stays NaN until it is made valid.
    void SetRawValue(double value);

    bool IsUsed() const;
    void SetUsed(bool used);
    bool IsInvalid() const { return InvalidReason() != 0; }
    // 0 valid; 1 not computable; the concentrations use 3 to 7. Kept up to 31.
    uint8_t InvalidReason() const;
    void SetValid(bool valid);
    // 0 makes the value valid again, any other code invalid with that reason.
    void SetInvalid(uint8_t reason);

    uint8_t UnitKind() const;
    TValueTransformer* Transformer() const;
    uint32_t Color() const;
    void SetColor(uint32_t rgb);

    TCycle* Cycle() const;
    // The cycle of that overall index in the windows becomes this value's cycle and lists the value.
    void SetCycle(const TKineticWindowList* windows, int overallIndex);
    TDataGroup* DataGroup() const;
    // The data group is that of the whole list the value lies in.
    void SetDataGroup(TDataGroup* group);

    bool IsString() const;
    bool IsWellScan() const;
    // Null handles when the value is of another kind.
    TSingleDataString AsString() const;
    TSingleDataWellScan AsWellScan() const;
    // Stable while the list lives; nil for a value that is no well-scan value.
    IWellScanValueReference* WellScanReference() const;

    friend bool operator==(const TSingleData& a, const TSingleData& b)
    {
        return a.m_list == b.m_list && (a.m_list == nullptr || a.m_index == b.m_index);
    }

protected:
    uint8_t Flags() const;

    TSingleDataList* m_list = nullptr;
    int m_index = -1;
};

// A value that carries a text (good/bad classifications).
class TSingleDataString : public TSingleData {
public:
    using TSingleData::TSingleData;
    QString Text() const;
    void SetText(const QString& text);
};

// The value of one well scan in one cycle besides the scan point values and their used flags.
class TSingleDataWellScan : public TSingleData {
public:
    using TSingleData::TSingleData;
    int ScanPointCount() const;
    // Transformed (every unit kind) when the value has a transformer.
    TDArray GetScanValues() const;
    double GetScanValue(int index) const; // untransformed; NaN out of range
    // The values of the used points in point order, transformed when a transformer is set.
    TDArray GetUsedScanValues() const;
    void SetScanValue(int index, double value); // nothing out of range
    bool IsScanPointUsed(int index) const;
    void SetScanPointUsed(int index, bool used);
    void SetValue(double value) { SetRawValue(value); }
};

// The values of one data group, appended in cycle order. Every value starts used, with colour white; a NaN raw
// value makes it invalid. The list is made first and handed to the data group (TDataGroup or AddDataGroup).
class TSingleDataList {
public:
    // One flag byte per value: used, the value's kind, and the invalid reason (0 = valid).
    static constexpr uint8_t FlagUsed = 0x80;
    static constexpr uint8_t FlagWellScan = 0x40;
    static constexpr uint8_t FlagText = 0x20;
    static constexpr uint8_t InvalidMask = 0x1F;

    TSingleDataList();
    TSingleDataList(const TSingleDataList&) = delete;
    TSingleDataList& operator=(const TSingleDataList&) = delete;
    ~TSingleDataList();

    void Reserve(int count);
    int Count() const { return m_count; }
    // Asks the processor to fetch the values and their flags ahead of a pass over them.
    void Prefetch() const;
    TSingleData GetItem(int index) const;
    TSingleData operator[](int index) const { return GetItem(index); }

    // cycle: the cycle the value belongs to, or none.
    TSingleData Add(
        double rawValue, uint8_t unitKind, TValueTransformer* transformer = nullptr, TCycle* cycle = nullptr);
    TSingleDataString AddString(const QString& text, double rawValue, uint8_t unitKind, TCycle* cycle = nullptr);
    // The scan points start used. The reader gives well scans no transformer.
    TSingleDataWellScan AddWellScan(double rawValue, uint8_t unitKind, TDArray scanValues, TCycle* cycle = nullptr,
        TValueTransformer* transformer = nullptr);

    // Every value of the list from now on, whatever it had before.
    void SetTransformer(TValueTransformer* transformer);
    // Whether a transformer changes how a value reads: values of the absorbance unit kinds and well scans.
    bool ReadsThroughTransformer() const;
    void SetUnitKind(uint8_t unitKind);
    // Multiplies (divide: divides) every raw value and scan point by the factor; the flags stay.
    void ScaleValues(double factor, bool divide = false);

    TDataGroup* DataGroup() const { return m_group; }
    void SetDataGroup(TDataGroup* group) { m_group = group; }
    // Value i belongs to the cycle of overall index i in the windows from now on (how cycle data place values).
    void SetCycles(const TKineticWindowList* windows);
    const TKineticWindowList* CycleWindows() const { return m_cycleWindows; }

    // What identifies the list's content without reading it: a number no other list of the program had, and a
    // count of the changes made through the list or its values since. Equal stamps: the same values and flags.
    struct TStamp {
        uint64_t List = 0;
        uint64_t Changes = 0;
        friend bool operator==(const TStamp&, const TStamp&) = default;
    };
    TStamp Stamp() const { return {m_id, m_changes}; }

private:
    friend class TSingleData;
    friend class TSingleDataString;
    friend class TSingleDataWellScan;
    friend class TEvaluationData;
    struct TWellScanPoints;

    int Append(double rawValue, uint8_t unitKind, TValueTransformer* transformer, TCycle* cycle, uint8_t kindFlag);
    // Room for `capacity` values in a new block, the values so far moved over.
    void Grow(int capacity);
    template <class Change> void ChangeEveryValue(Change change);
    void PlaceCycle(int index, TCycle* cycle);
    uint8_t UnitKindAt(int index) const;
    TValueTransformer* TransformerAt(int index) const;
    double TransformedAt(int index) const;
    TWellScanPoints* ScanAt(int index) const;
    void StoreText(int index, const QString& text);

    // The raw values and their flags in one block (one allocation per list): m_capacity values, then as many flag
    // bytes.
    double* m_raw = nullptr;
    uint8_t* m_flags = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    uint64_t m_id;
    uint64_t m_changes = 0;
    TDataGroup* m_group = nullptr;
    // Unit kind and transformer of the first value; the values that differ are listed in m_kindOverrides.
    uint8_t m_unitKind = 0;
    TValueTransformer* m_transformer = nullptr;
    QHash<int, std::pair<uint8_t, TValueTransformer*>> m_kindOverrides;
    const TKineticWindowList* m_cycleWindows = nullptr;
    QHash<int, TCycle*> m_cycleOverrides; // values whose cycle does not follow from m_cycleWindows
    // Colours and texts are stored per value only once one is set: a colour list (white until set) and, for
    // texts, an index per value into a table of the texts given, since a list repeats a few texts.
    std::vector<uint32_t> m_colors;
    std::vector<uint32_t> m_textIndex; // 0: no text, else 1 + position in m_textTable
    std::vector<QString> m_textTable;
    QHash<int, TWellScanPoints*> m_scans; // owned
};

// The handle look-ups run once per value in every calculation, so they are inline.
inline TSingleData::TSingleData(TSingleDataList* list, int index)
    : m_list(list && index >= 0 && index < list->Count() ? list : nullptr)
    , m_index(m_list ? index : -1)
{ }

inline TSingleData TSingleDataList::GetItem(int index) const
{
    return TSingleData(const_cast<TSingleDataList*>(this), index);
}

inline uint8_t TSingleData::Flags() const
{
    return m_list ? m_list->m_flags[size_t(m_index)] : uint8_t(1);
}

inline double TSingleData::GetValue() const
{
    return m_list && !(Flags() & TSingleDataList::InvalidMask) ? m_list->m_raw[size_t(m_index)] : SharedNaN;
}

inline bool TSingleData::IsUsed() const
{
    return m_list && (Flags() & TSingleDataList::FlagUsed);
}

inline void TSingleData::SetUsed(bool used)
{
    if (!m_list)
        return;
    uint8_t& flags = m_list->m_flags[size_t(m_index)];
    flags = used ? uint8_t(flags | TSingleDataList::FlagUsed) : uint8_t(flags & ~TSingleDataList::FlagUsed);
    ++m_list->m_changes;
}

inline uint8_t TSingleData::InvalidReason() const
{
    return Flags() & TSingleDataList::InvalidMask;
}

// ---- cycles and kinetic windows

// One cycle: number (1-based), time and a second per-cycle value (NaN when the reader gives none).
class TCycle {
public:
    TCycle(int32_t number, double time, double secondValue, TKineticWindow* window = nullptr);
    TCycle(const TCycle&) = delete;
    TCycle& operator=(const TCycle&) = delete;

    int32_t Number() const { return m_number; }
    double Time() const { return m_time; }
    double SecondValue() const { return m_secondValue; }
    TKineticWindow* Window() const { return m_window; }

    // The values of this cycle: the value at this cycle's position in each data group of the window's owner that
    // belongs to this cycle, then those added with AddData.
    int SingleDataCount() const;
    TSingleData GetSingleData(int index) const;
    // Lists a value here; a value listed already is not listed twice.
    void AddData(const TSingleData& data);

private:
    friend class TKineticWindow;
    int OverallIndex() const;
    bool InView(const TSingleData& data) const;
    std::vector<TSingleData> ViewData() const;

    int32_t m_number;
    double m_time;
    double m_secondValue;
    TKineticWindow* m_window;
    std::vector<TSingleData> m_added;
};

// A kinetic window: owns its cycles; first and last cycle number are -1 while empty.
class TKineticWindow : public TItemList<TCycle> {
public:
    explicit TKineticWindow(int32_t number, TEvaluationCycleData* owner = nullptr);
    // The same number, first and last, and new cycles (same number, time and second value, no values); no owner.
    static std::unique_ptr<TKineticWindow> CreateCopy(const TKineticWindow& window);

    // Takes the cycle, makes this its window and widens first and last to its number.
    TCycle* AddCycle(std::unique_ptr<TCycle> cycle);
    int Add(TCycle*) = delete; // cycles go in through AddCycle
    TCycle* GetCycle(int index) const { return GetItem(index); }

    int32_t Number() const { return m_number; }
    int32_t FirstCycleNumber() const { return m_first; }
    int32_t LastCycleNumber() const { return m_last; }
    TEvaluationCycleData* Owner() const { return m_owner; }
    void SetOwner(TEvaluationCycleData* owner) { m_owner = owner; }

    // The first window whose last cycle number is greater than the overall index; 0 when none is.
    static int IndexOfWindow(const TKineticWindowList* windows, int overallIndex);
    // The cycle of an overall index (0-based across the windows; with cycles numbered 1, 2, 3 ... the cycle of
    // number index + 1); nil when there is none.
    static TCycle* FindCycle(const TKineticWindowList* windows, int overallIndex);

private:
    int32_t m_number;
    TEvaluationCycleData* m_owner;
    int32_t m_first = -1;
    int32_t m_last = -1;
};

// ---- data groups

using TDataGroupWells = std::vector<TWell*>;
using TWellMarkerList = std::vector<TWellMarker>;
// One list of markers per value position.
using TMarkLists = std::vector<TWellMarkerList>;

// The values of one well record (raw data: one well; results may combine wells) with its time and temperature
// (NaN in plate mode). Owns its values and mark lists, not its wells.
class TDataGroup {
public:
    TDataGroup(TDataGroupWells wells, double time, double temperature, std::unique_ptr<TSingleDataList> data,
        TEvaluationData* owner, std::unique_ptr<TMarkLists> markLists = nullptr);
    TDataGroup(const TDataGroup&) = delete;
    TDataGroup& operator=(const TDataGroup&) = delete;

    double Time() const { return m_time; }
    double Temperature() const { return m_temperature; }
    TEvaluationData* Owner() const { return m_owner; }

    int DataCount() const { return m_data->Count(); }
    TSingleData GetSingleData(int index) const { return m_data->GetItem(index); }
    void PrefetchValues() const { m_data->Prefetch(); }
    TSingleDataList& SingleData() const { return *m_data; }
    int WellCount() const { return int(m_wells.size()); }
    TWell* GetWell(int index) const;
    const TDataGroupWells& Wells() const { return m_wells; }

    double GetValue(int index) const;
    double GetTransformedValue(int index) const;
    bool IsValueUsed(int index) const; // false without value
    bool IsValueInvalid(int index) const; // true without value
    void SetValueUsed(int index, bool used);

    TMarkLists* MarkLists() const { return m_markLists.get(); }
    void SetMarkLists(std::unique_ptr<TMarkLists> markLists) { m_markLists = std::move(markLists); }
    // The mark of the first marker of the object at that value position; 2 (not marked) when there is none.
    uint8_t GetObjectFlag(int position, const TWell* object) const;

private:
    double m_time;
    double m_temperature;
    TDataGroupWells m_wells;
    std::unique_ptr<TSingleDataList> m_data;
    std::unique_ptr<TMarkLists> m_markLists;
    TEvaluationData* m_owner;
};

// ---- filters

// What a filter compares of a data group's well.
enum TFilterKind : uint8_t { fkWell = 0, fkContent = 1, fkGroup = 4 };

class TFilter {
public:
    TFilter(uint8_t kind, const QString& name)
        : m_name(name)
        , m_kind(kind)
    { }
    virtual ~TFilter() = default;

    const QString& Name() const { return m_name; }
    uint8_t Kind() const { return m_kind; }
    // The well at the position (the first well for an invalid position), or its content or group; nil for other
    // kinds or when there is none.
    const TNamedObject* GetFilterObject(const TDataGroup* group, int position) const;
    virtual bool Matches(const TDataGroup* group, int position) const = 0;

private:
    QString m_name;
    uint8_t m_kind;
};

// Matches when the object exists and has exactly the filter's name.
class TInclFilter : public TFilter {
public:
    using TFilter::TFilter;
    bool Matches(const TDataGroup* group, int position) const override;
};

// Matches when the object is absent or named otherwise.
class TExclFilter : public TFilter {
public:
    using TFilter::TFilter;
    bool Matches(const TDataGroup* group, int position) const override;
};

// Filters of one kind are alternatives, the kinds all must hold; an empty list matches every group.
class TFilterList {
public:
    explicit TFilterList(bool ownsFilters = true)
        : m_owns(ownsFilters)
    { }
    TFilterList(const TFilterList&) = delete;
    TFilterList& operator=(const TFilterList&) = delete;
    ~TFilterList() { Clear(); }

    // Keeps the filters of one kind together.
    void Add(TFilter* filter);
    int Count() const { return int(m_filters.size()); }
    TFilter* GetFilter(int index) const;
    void Clear();
    bool Matches(const TDataGroup* group, int position) const;

private:
    std::vector<TFilter*> m_filters;
    bool m_owns;
};

// ---- evaluation data

// The values of one channel and chromatic for all well records. The getters see the current groups: all of
// them, or those that passed the filters.
class TEvaluationData {
public:
    explicit TEvaluationData(std::unique_ptr<TChromatic> chromatic = nullptr,
        std::unique_ptr<TChannel> channel = nullptr, bool dataFlag = true);
    TEvaluationData(const TEvaluationData&) = delete;
    TEvaluationData& operator=(const TEvaluationData&) = delete;
    virtual ~TEvaluationData();

    int DataGroupCount() const;
    TDataGroup* GetDataGroup(int position) const;
    // Every group, filtered or not, in the order added.
    int AllDataGroupCount() const { return int(m_allGroups.size()); }
    TDataGroup* GetAllDataGroup(int index) const;

    // Of the group's first value.
    double GetValue(int position) const;
    double GetTransformedValue(int position) const;
    bool IsValueUsed(int position) const;
    bool IsValueInvalid(int position) const;
    TWell* GetWell(int position, int wellPosition) const;
    // The position among the current groups of the first group that holds the well; -1 when none does. Indexed on
    // the first call after the groups changed, so that looking up every well of a plate stays linear.
    int FindDataGroupOfWell(const TWell* well) const;

    const TChannel* Channel() const { return m_channel.get(); }
    const TChromatic* Chromatic() const { return m_chromatic.get(); }
    // For the items that show one wavelength of spectra; nothing without chromatic.
    void SetChromaticIndex(int32_t index);
    void SetExcitationFilter(const QString& text);
    QString GetChannelName() const;
    QString GetChromaticName() const;
    std::unique_ptr<TChannel> CopyChannel() const;
    std::unique_ptr<TChromatic> CopyChromatic() const;
    bool IsSpectrumSlice() const { return !m_dataFlag; }

    // The extremes over the used, valid values of the current groups (well-scan values by their used points),
    // transformed; cached until ResetMinMax, also across filtering and flag changes. NaN when there is no such
    // value, and then computed again on the next call. Thread-safe among themselves (the cache is filled under a
    // lock); changes of the data must not run at the same time.
    double GetMinimum() const;
    double GetMaximum() const;
    void ResetMinMax();

    // Nothing for a name that is empty after trimming blanks.
    void AddIncludeFilter(uint8_t kind, const QString& name);
    void AddExcludeFilter(uint8_t kind, const QString& name);
    void AddIncludeFilterFor(uint8_t kind, const TNamedObject* object);
    const TFilterList& Filters() const { return m_filters; }
    // On: the current groups become those that match the filters (all of them while there is no filter). Off:
    // the filters are removed and all groups are current.
    void ApplyFilters(bool on);
    // True shows all groups and keeps the filters; false filters again when there are filters.
    void SetShowAll(bool showAll);

    // The used flag of the group's first value.
    virtual void SetGroupUsed(int position, bool used);
    // Removes the filters, then appends a group over the values; the values get the new group.
    virtual bool AddDataGroup(TDataGroupWells wells, std::unique_ptr<TSingleDataList> data, double time,
        double temperature, std::unique_ptr<TMarkLists> markLists = nullptr);
    // Copies of channel and chromatic, data flag set, no groups.
    virtual std::unique_ptr<TEvaluationData> CreateEmptyCopy(bool withCycles) const;
    virtual std::unique_ptr<TEvaluationData> CreateEmpty(
        std::unique_ptr<TChromatic> chromatic, std::unique_ptr<TChannel> channel) const;

    uint8_t UnitKind = 0; // index into UnitNames; 16: UnitText
    QString UnitText;
    TNumberFormatRec NumberFormat;
    int32_t ResultIndex = 0; // position in the result list of the process that made the data

    // Appends a group made over this data as it stands: the filters stay and the values are not placed in cycles
    // (a reader that builds groups in record order places them itself). Owned from now on.
    TDataGroup* AppendDataGroup(std::unique_ptr<TDataGroup> group);

protected:
    const std::vector<TDataGroup*>& CurrentGroups() const { return m_showFiltered ? m_filteredGroups : m_allGroups; }

private:
    // Both extremes in one pass over the values, into the cache; called under the cache lock.
    void ComputeExtremes() const;
    // The current groups changed: the well index is built again when next asked.
    void groupsChanged();

    std::vector<TDataGroup*> m_allGroups; // owned
    std::vector<TDataGroup*> m_filteredGroups;
    bool m_showFiltered = false;
    TFilterList m_filters;
    mutable std::mutex m_extremesMutex;
    mutable double m_minimum = SharedNaN;
    mutable double m_maximum = SharedNaN;
    // Well -> position of its first current group; filled under its lock, like the extremes.
    mutable std::mutex m_wellIndexMutex;
    mutable QHash<const TWell*, int> m_groupOfWell;
    mutable bool m_wellIndexValid = false;
    bool m_dataFlag;
    std::unique_ptr<TChannel> m_channel;
    std::unique_ptr<TChromatic> m_chromatic;
};

// Kinetic data: one value per cycle in each data group, the cycles grouped into kinetic windows that this data
// owns.
class TEvaluationCycleData : public TEvaluationData {
public:
    // Makes itself the owner of every window.
    explicit TEvaluationCycleData(std::unique_ptr<TKineticWindowList> windows = nullptr,
        std::unique_ptr<TChromatic> chromatic = nullptr, std::unique_ptr<TChannel> channel = nullptr,
        bool dataFlag = true);
    ~TEvaluationCycleData() override;

    // Windows added here later are given this data as owner by their creator.
    TKineticWindowList& KineticWindows() { return *m_windows; }
    const TKineticWindowList& KineticWindows() const { return *m_windows; }
    int KineticWindowCount() const { return m_windows->Count(); }
    // Cycles over all windows.
    int CycleCount() const;
    TCycle* GetCycle(int overallIndex) const;
    double GetTransformedValueAt(int position, int cycle) const; // NaN without group
    bool IsValueInvalidAt(int position, int cycle) const; // true without group

    // Every value of the group.
    void SetGroupUsed(int position, bool used) override;
    // The base operation, then the values are placed in the cycles of their positions; false when there are no
    // windows or no values.
    bool AddDataGroup(TDataGroupWells wells, std::unique_ptr<TSingleDataList> data, double time, double temperature,
        std::unique_ptr<TMarkLists> markLists = nullptr) override;
    // Without cycles a plain TEvaluationData; with cycles CreateEmpty over copies of channel and chromatic.
    std::unique_ptr<TEvaluationData> CreateEmptyCopy(bool withCycles) const override;
    // Over copies of all windows.
    std::unique_ptr<TEvaluationData> CreateEmpty(
        std::unique_ptr<TChromatic> chromatic, std::unique_ptr<TChannel> channel) const override;

private:
    std::unique_ptr<TKineticWindowList> m_windows;
};

// The evaluation data of a test run or of a process result; does not own its entries.
class TEvaluationDataList : public TItemList<TEvaluationData> {
public:
    TEvaluationDataList() { SetOwnsObjects(false); }

    int Add(TEvaluationData* data);
    int Remove(TEvaluationData* data);
    TEvaluationData* GetData(int index) const { return GetItem(index); }
    // True while every entry is a spectrum slice (also while empty).
    bool OnlySlices() const { return m_onlySlices; }

    QString ChannelText;
    QString ChromaticText;
    bool RawData = false;
    bool Temperature = false; // the list holds temperature curves

private:
    bool m_onlySlices = true;
};

} // namespace kivo
