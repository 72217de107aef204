/*
 * Gives the processes of an evaluation chain their common behaviour: a process owns its result
 * items, keeps the limits of their values and tells its observers when results are cleared,
 * changed or destroyed. A dependent process finds its source by number through the chain, observes
 * it, and in Calculate clears its old results and marks itself ready or stale. A range-based one
 * also observes a range and takes a replacement when that range is deleted. Excluding wells
 * changes the groups, the wells and the spectra together. Teardown is shared by Release and the
 * destructor, and needs the chain pointer until the sources have been left.
 */
#include "engine/EvaluationProcess.h"

#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "model/Calculators.h"
#include "model/CurveFitInterface.h"
#include "model/SpectraData.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

namespace {

// Names an item in a way that outlives it: results are deleted and made anew at a recalculation,
// so a pointer would not do. Chromatic "1" and channel "A" give "1#A".
QString tempSettingKey(const TEvaluationData& item)
{
    return item.GetChromaticName() + QLatin1Char('#') + item.GetChannelName();
}

// Widens the limits by the item's cached extremes.
void widen(double& minValue, double& maxValue, TEvaluationData& item)
{
    const double lo = item.GetMinimum();
    const double hi = item.GetMaximum();
    // A NaN limit means that there is no value yet, so the item's extreme replaces it. A NaN
    // extreme compares false and leaves a known limit as it is.
    if (std::isnan(minValue) || lo < minValue)
        minValue = lo;
    if (std::isnan(maxValue) || hi > maxValue)
        maxValue = hi;
}

qint64 cellKey(int32_t row, int32_t column)
{
    // The row fills the upper 32 bits and the column the lower ones; the unsigned cast keeps a
    // negative column from spreading its sign over the row. Row 2, column 3 gives 2 * 4294967296 +
    // 3 = 8589934595.
    return (qint64(row) << 32) | quint32(column);
}

// The positions of the data groups of each well (by the row and column of the group's first well), with the
// item's filters dropped so that positions address every group.
QHash<qint64, std::vector<int>> groupsByWell(TEvaluationData& item)
{
    item.ApplyFilters(false);
    QHash<qint64, std::vector<int>> index;
    index.reserve(item.DataGroupCount());
    // Several groups can begin with the same well, hence a list of positions for each key. A group
    // without a first well gets no entry.
    for (int i = 0; i < item.DataGroupCount(); ++i)
        if (const TWell* well = item.GetWell(i, 0))
            index[cellKey(well->Row(), well->Column())].push_back(i);
    return index;
}

bool isInactive(const TWell* well)
{
    // Every state other than 0 counts as inactive; a missing well counts as active.
    return well && well->State() != 0;
}

void setInactive(TWell* well, bool inactive)
{
    if (well)
        well->SetState(inactive ? 1 : 0);
}

// The number class a kind's settings call for in place of the default one.
TValueClass redirectedClass(const TEvaluationProcess& process, TValueClass defaultClass)
{
    // Held in a local because the get_if calls below return pointers into this variant.
    const TProcessSettings settings = process.GetSettings();
    auto statClass = [&](TStatCalc calc) {
        switch (calc) {
        case CALCID_CV:
        case CALCID_CVN:
            return vCV;
        case CALCID_STDDEV:
        case CALCID_STDDEVN:
            return vSD;
        default:
            return defaultClass;
        }
    };
    switch (process.GetProcessType()) {
    case tpReplicateStat:
        // Both the variant's alternative and the pointer inside it are checked, so a process
        // without settings of its kind ends at the default class.
        if (auto s = std::get_if<const TReplStatObj*>(&settings); s && *s)
            return statClass((*s)->CalcTypeID);
        break;
    case tpWellStat:
        if (auto s = std::get_if<const TWellStatObj*>(&settings); s && *s)
            return statClass((*s)->CalcTypeID);
        break;
    case tpChannelCalc:
        if (auto s = std::get_if<const TChannelCalcObj*>(&settings); s && *s) {
            switch ((*s)->ChannelCalcTypeID) {
            case CHCALCID_RATIO:
                return vRatioCalc;
            case CHCALCID_POLARIZATION:
            case CHCALCID_ANISOTROPY:
            case CHCALCID_INTENSITY:
                return vFP;
            case CHCALCID_DELTAF:
                return vChannelCalc;
            }
        }
        break;
    case tpKineticCalculation:
        // Only results that are no longer in the unit of the measured values leave the default
        // class or get a statistic's class: KINID_TIMETOMAX gives vTimeTo and KINID_CV gives vCV,
        // whatever the caller passed in.
        if (auto s = std::get_if<const TKinCalcObj*>(&settings); s && *s) {
            switch ((*s)->KineticCalcTypeID) {
            case KINID_TIMETOTHRESH:
            case KINID_TIMETOMAX:
            case KINID_TIMETOMAXSLOPE:
                return vTimeTo;
            case KINID_SDN:
            case KINID_SD:
                return vSD;
            case KINID_CVN:
            case KINID_CV:
                return vCV;
            default:
                break;
            }
        }
        break;
    case tpTableCalculation:
        if (auto s = std::get_if<const TTableCalcObj*>(&settings); s && *s && (*s)->TableCalcTypeID == RGCALCID_DIV)
            return vRatioCalc;
        break;
    default:
        break;
    }
    return defaultClass;
}

} // namespace

// ---- TEvaluationProcess: lifecycle

TEvaluationProcess::TEvaluationProcess(TProcessChain* chain, TProcessType type)
    : m_processType(type)
    , m_minValue(kNaN)
    , m_maxValue(kNaN)
    , m_id(chain ? chain->GetNextProcessID() : 0)
    , m_chain(chain)
    , m_results(std::make_unique<TEvaluationDataList>())
    , m_transformer(CreateValueTransformer(dsEqual))
{ }

TEvaluationProcess::~TEvaluationProcess()
{
    TearDown();
}

void TEvaluationProcess::Release()
{
    DoRelease();
}

void TEvaluationProcess::DoRelease()
{
    TearDown();
}

void TEvaluationProcess::TearDown() noexcept
{
    // Release and the destructor both end here; the flag lets only the first call notify and free.
    if (m_tornDown)
        return;
    // Set before the observers are told, so that one which releases this process in reply does not
    // start a second teardown.
    m_tornDown = true;
    const int32_t id = m_id;
    m_observers.Notify(SenderName(), [id](IProcessObserver* observer) { observer->SourceDestroyed(id); });
    m_chain = nullptr;
    // The order follows who points to whom: the calculations borrow the spectra, and calculations,
    // spectra and value lists borrow the transformer, which therefore goes last.
    m_specCalcs.clear();
    // Observers still registered hear SourceCleared here, after SourceDestroyed, so they must cope
    // with that order.
    ClearResults(false);
    m_results.reset();
    m_blankCorrectedSpectra.reset();
    m_spectra.reset();
    m_transformer.reset();
}

QString TEvaluationProcess::SenderName() const
{
    return ClassNameOf(this);
}

int32_t TEvaluationProcess::GetChainID() const
{
    return m_chain ? m_chain->GetChainID() : -1;
}

TPlate* TEvaluationProcess::GetPlate() const
{
    // Callers must expect nullptr, as there is no plate to ask for until the chain is ready.
    if (!IsChainReady(m_chain))
        return nullptr;
    return m_chain->PlateManager()->GetPlate(0);
}

// ---- results

std::unique_ptr<TEvaluationDataList> TEvaluationProcess::GetDataList(
    const QString& channel, const QString& chromatic) const
{
    // An empty channel or chromatic text matches every item, so two empty texts give the whole
    // result. The new list only borrows the items: they stay owned by this process and are gone
    // after its next ClearResults.
    auto list = std::make_unique<TEvaluationDataList>();
    list->ChannelText = channel;
    list->ChromaticText = chromatic;
    if (!m_results)
        return list;
    for (TEvaluationData* item : *m_results) {
        if (!channel.isEmpty() && item->GetChannelName() != channel)
            continue;
        if (!chromatic.isEmpty() && item->GetChromaticName() != chromatic)
            continue;
        list->Add(item);
    }
    return list;
}

int TEvaluationProcess::GetChannelCount() const
{
    if (!m_results)
        return 0;
    // Counts the items of chromatic "1", which stand for one channel each: channels A and B with
    // two chromatics are four items and give 2. A channel that lacks chromatic "1" is not counted.
    return int(std::count_if(m_results->begin(), m_results->end(),
        [](const TEvaluationData* item) { return item->GetChromaticName() == QLatin1String("1"); }));
}

int TEvaluationProcess::GetChromaticCount() const
{
    if (!m_results)
        return 0;
    // The counterpart of GetChannelCount: the items of channel "A" stand for one chromatic each,
    // so results without a channel "A" give 0.
    return int(std::count_if(m_results->begin(), m_results->end(),
        [](const TEvaluationData* item) { return item->GetChannelName() == QLatin1String("A"); }));
}

TChannelNames TEvaluationProcess::GetChannels() const
{
    TChannelNames channels;
    if (!m_results)
        return channels;
    for (const TEvaluationData* item : *m_results) {
        const QString name = item->GetChannelName();
        // A linear search keeps the channels in the order of the results. The first item with a
        // name supplies the channel object for it.
        auto known = std::find_if(channels.begin(), channels.end(), [&](const auto& c) { return c.first == name; });
        if (known == channels.end())
            channels.emplace_back(name, item->Channel());
    }
    return channels;
}

TChromaticTexts TEvaluationProcess::GetChromaticFilterTexts(const QString& channel) const
{
    TChromaticTexts texts;
    if (!IsChainReady(m_chain))
        return texts;
    for (int i = 0; i < GetDataCount(); ++i) {
        const QString text = GetChromaticFilterText(channel, i);
        if (!text.isEmpty())
            texts.emplace_back(text, GetData(i)->Chromatic());
    }
    return texts;
}

QString TEvaluationProcess::GetChromaticFilterText(const QString& channel, int chromaticIndex) const
{
    if (chromaticIndex < 0 || GetDataCount() == 0 || !m_chain)
        return {};
    const TMessTypID measType = m_chain->GetMeasurementType();
    const TEvaluationData* first = nullptr;
    const TEvaluationData* second = nullptr;
    for (const TEvaluationData* item : *m_results) {
        if (!item->Chromatic() || item->Chromatic()->Index() != chromaticIndex)
            continue;
        // With a channel given, the first item of that channel and chromatic decides. Without one,
        // the first two items of the chromatic are taken, so that the emission filters of two
        // channels can both be shown.
        if (!channel.isEmpty()) {
            if (item->GetChannelName() == channel) {
                first = item;
                break;
            }
        } else if (!first) {
            first = item;
        } else {
            second = item;
            break;
        }
    }
    if (!first)
        return {};
    QString emission = first->Chromatic()->EmissionFilter().trimmed();
    // The second filter is appended only if it has a text: 520 and 620 become "520, 620".
    if (second && !second->Chromatic()->EmissionFilter().trimmed().isEmpty())
        emission += QStringLiteral(", ") + second->Chromatic()->EmissionFilter().trimmed();
    const bool luminescence = measType == MESSID_LUMI || measType == MESSID_DUALLUMI;
    const bool absorbance = measType == MESSID_ABSORP || measType == MESSID_SPECTRO;
    QString text;
    // Luminescence shows the emission alone, absorbance the excitation alone, and other types
    // both. Excitation 485 with emission 520 gives "485, 520"; without an excitation text it is
    // "-, 520".
    if (!luminescence) {
        const QString excitation = first->Chromatic()->ExcitationFilter().trimmed();
        text += excitation.isEmpty() ? QStringLiteral("-") : excitation;
        if (!absorbance)
            text += QStringLiteral(", ");
    }
    if (!absorbance) {
        if (!emission.isEmpty())
            text += emission;
        else if (measType == MESSID_POLAR1)
            text.chop(2);
        else
            text += QLatin1Char('-');
    }
    return text;
}

TDArray TEvaluationProcess::GetCycleTimes() const
{
    TDArray times;
    if (!m_results)
        return times;
    // The times of the items follow one another without being merged: two items with cycles at 0
    // and 10 give 0, 10, 0, 10. Items that hold no cycles are passed over.
    for (const TEvaluationData* item : *m_results)
        if (const auto* cycles = dynamic_cast<const TEvaluationCycleData*>(item))
            for (int i = 0; i < cycles->CycleCount(); ++i)
                times.push_back(cycles->GetCycle(i)->Time());
    return times;
}

bool TEvaluationProcess::HasKineticData() const
{
    if (!m_results)
        return false;
    // One item with at least two cycles is enough; a single cycle does not count as kinetic.
    return std::any_of(m_results->begin(), m_results->end(), [](const TEvaluationData* item) {
        const auto* cycles = dynamic_cast<const TEvaluationCycleData*>(item);
        return cycles && cycles->CycleCount() > 1;
    });
}

namespace {

// The running extreme widened by the used scan points of every well-scan value.
double withScanPoints(const TEvaluationDataList* results, double extreme, bool maximum)
{
    if (!results)
        return extreme;
    for (const TEvaluationData* item : *results) {
        for (int g = 0; g < item->AllDataGroupCount(); ++g) {
            const TDataGroup* group = item->GetAllDataGroup(g);
            for (int i = 0; i < group->DataCount(); ++i) {
                const TSingleData value = group->GetSingleData(i);
                if (!value.IsWellScan())
                    continue;
                for (double point : value.AsWellScan().GetUsedScanValues()) {
                    if (std::isnan(point))
                        continue;
                    // The NaN check lets the first point replace an extreme that is not set yet.
                    // From an extreme of 5, the points 3 and 8 give 8 for the maximum and 3 for
                    // the minimum.
                    if (std::isnan(extreme) || (maximum ? point > extreme : point < extreme))
                        extreme = point;
                }
            }
        }
    }
    return extreme;
}

} // namespace

double TEvaluationProcess::GetMaxValue(bool scanPoints) const
{
    // The stored limit knows only the items' own extremes, so the single scan points are walked
    // afresh at each call that asks for them. Such a call costs time on large scans.
    return scanPoints ? withScanPoints(m_results.get(), m_maxValue, true) : m_maxValue;
}

double TEvaluationProcess::GetMinValue(bool scanPoints) const
{
    return scanPoints ? withScanPoints(m_results.get(), m_minValue, false) : m_minValue;
}

void TEvaluationProcess::AddData(std::unique_ptr<TEvaluationData> item)
{
    // The process takes ownership. Without a result list the item is deleted on return, so the
    // caller must not keep a pointer to it.
    if (!m_results || !item)
        return;
    TEvaluationData* added = item.release();
    added->ResultIndex = m_results->Add(added);
    // Adding can only widen the limits. When values are excluded or change, UpdateValueLimits has
    // to start them afresh.
    widen(m_minValue, m_maxValue, *added);
}

void TEvaluationProcess::UpdateValueLimits(bool refreshItems)
{
    // Starting from NaN lets the limits shrink as well as grow, and leaves them unset when there
    // are no items.
    m_minValue = kNaN;
    m_maxValue = kNaN;
    if (!m_results)
        return;
    for (TEvaluationData* item : *m_results) {
        // Needed when values have changed behind the items' cached extremes. A caller that has
        // already reset the items concerned, like AdoptValueTransformer, passes false and saves
        // the work.
        if (refreshItems)
            item->ResetMinMax();
        widen(m_minValue, m_maxValue, *item);
    }
}

void TEvaluationProcess::FreeResultItems()
{
    // The list is emptied before the first delete, so that it never holds a pointer to a deleted
    // item. The caller must make sure that the list exists.
    std::vector<TEvaluationData*> items(m_results->begin(), m_results->end());
    m_results->Clear();
    for (TEvaluationData* item : items)
        delete item;
}

void TEvaluationProcess::ClearResults(bool keepFormats)
{
    const int32_t id = m_id;
    // Sent while the items still exist, so that observers can let go of their pointers to them
    // before the deletion below.
    m_observers.Notify(SenderName(), [id](IProcessObserver* observer) { observer->SourceCleared(id); });
    if (!m_results) {
        m_results = std::make_unique<TEvaluationDataList>();
        return;
    }
    if (keepFormats) {
        // The formats kept from an earlier run are replaced here. With keepFormats false they stay
        // as they were, and GetTempSetting still finds them.
        m_tempSettings.clear();
        for (const TEvaluationData* item : *m_results)
            SaveTempSetting(*item);
    }
    FreeResultItems();
}

void TEvaluationProcess::SaveTempSetting(const TEvaluationData& item)
{
    m_tempSettings.push_back({tempSettingKey(item), item.NumberFormat});
}

bool TEvaluationProcess::GetTempSetting(const TEvaluationData& item, TNumberFormatRec& format) const
{
    const QString key = tempSettingKey(item);
    // The first match wins. When nothing matches, the caller's format is left untouched, so only
    // the return value tells whether it was filled.
    for (const TTempSetting& setting : m_tempSettings)
        if (setting.Key == key) {
            format = setting.Format;
            return true;
        }
    return false;
}

bool TEvaluationProcess::HasData(const TEvaluationData* item) const
{
    return item && m_results && m_results->IndexOf(item) >= 0;
}

bool TEvaluationProcess::UpdateForChangedData(const TEvaluationDataList& items)
{
    if (!m_results)
        return false;
    // DataChanged runs only if one of the items belongs to this process. The limits and the
    // recalculation follow in either case, so false does not mean that nothing was done.
    const bool found = std::any_of(items.begin(), items.end(), [this](const TEvaluationData* d) { return HasData(d); });
    if (found)
        DataChanged();
    UpdateValueLimits(false);
    Recalculate(m_id);
    return found;
}

// ---- spectra

TKinCalcSpectraDataGroup* TEvaluationProcess::GetSpectrumKineticCalc(int index) const
{
    return index >= 0 && index < GetSpectrumKineticCalcCount() ? m_specCalcs[size_t(index)].get() : nullptr;
}

TKinCalcSpectraDataGroup* TEvaluationProcess::GetSelectedSpectrumKineticCalc() const
{
    // The range check in GetSpectrumKineticCalc turns a selection beyond the present list into
    // nullptr, which callers must expect.
    return GetSpectrumKineticCalc(m_selectedSpecCalc);
}

void TEvaluationProcess::SelectSpectrumKineticCalc(const TKinCalcSpectraDataGroup* calc)
{
    // A calculation that is not in the list leaves the selection as it was.
    for (int i = 0; i < GetSpectrumKineticCalcCount(); ++i)
        if (m_specCalcs[size_t(i)].get() == calc) {
            m_selectedSpecCalc = i;
            return;
        }
}

void TEvaluationProcess::RebuildBlankCorrectedSpectra()
{
    if (!m_spectra)
        return;
    m_blankCorrectedSpectra = m_spectra->CreateBlankCorrected();
    // The result may be null. The calculations that ask for blank-corrected spectra are then given
    // a null source by the refresh below.
    if (m_blankCorrectedSpectra)
        m_blankCorrectedSpectra->SetTransformer(m_transformer.get());
    // Calculations made of the old blank-corrected spectra must not keep them.
    RefreshSpectrumKineticCalcs();
}

void TEvaluationProcess::RefreshSpectrumKineticCalcs()
{
    // Under dsAbsAsTrans the calculations read without a transformer; under every other kind they
    // share the one of this process. Both the source and the transformer are borrowed pointers.
    const bool transmission = m_transformer && m_transformer->Kind() == dsAbsAsTrans;
    for (const auto& calc : m_specCalcs) {
        calc->SetSource(calc->IsBlankCorrected() ? m_blankCorrectedSpectra.get() : m_spectra.get());
        calc->SetTransformer(transmission ? nullptr : m_transformer.get());
    }
}

// ---- value transformer

void TEvaluationProcess::CopyValueTransformer(std::unique_ptr<TValueTransformer>& transformer, int32_t sourceId) const
{
    // A number of 0 or more asks for that process's transformer; if the process or its transformer
    // is not found, the passed one stays. A negative number replaces the passed transformer by a
    // copy of itself. Whatever is still empty at the end becomes dsEqual.
    if (sourceId >= 0) {
        const TEvaluationProcess* source = m_chain ? m_chain->GetProcessByID(sourceId) : nullptr;
        if (source && source->Transformer())
            transformer = kivo::CopyValueTransformer(source->Transformer());
    } else if (transformer) {
        transformer = kivo::CopyValueTransformer(transformer.get());
    }
    if (!transformer)
        transformer = CreateValueTransformer(dsEqual);
}

void TEvaluationProcess::AdoptValueTransformer(int32_t sourceId)
{
    // This replaces the transformer object, so each value list must be pointed to the new one
    // below before any value is read through it.
    CopyValueTransformer(m_transformer, sourceId);
    if (m_results) {
        for (TEvaluationData* item : *m_results) {
            // The cached extremes stay right unless a value reads through the new transformer.
            bool transformed = false;
            for (int g = 0; g < item->AllDataGroupCount(); ++g) {
                TSingleDataList& list = item->GetAllDataGroup(g)->SingleData();
                list.SetTransformer(m_transformer.get());
                transformed = transformed || list.ReadsThroughTransformer();
            }
            if (transformed)
                item->ResetMinMax();
        }
    }
    // False is enough, since the items whose values read through the transformer have just been
    // reset one by one.
    UpdateValueLimits(false);
}

bool TEvaluationProcess::WavelengthChanged(double, double)
{
    UpdateValueLimits(false);
    return true;
}

bool TEvaluationProcess::IsEqualProcess(TProcessType type, const TProcessSettings&) const
{
    // Compares the kind alone: at this level two processes of one kind count as equal even if
    // their settings differ.
    return type == m_processType;
}

void TEvaluationProcess::NotifySourceChanged()
{
    const int32_t id = m_id;
    m_observers.Notify(SenderName(), [id](IProcessObserver* observer) { observer->SourceChanged(id); });
}

void TEvaluationProcess::Recalculate(int32_t)
{
    // Calculated first, so that an observer which reads this process in reply to SourceChanged
    // meets the new state. The notification follows even if Calculate ended without results.
    Calculate();
    NotifySourceChanged();
}

bool TEvaluationProcess::SaveToXML(pugi::xml_node node) const
{
    if (!node)
        return false;
    WriteXMLNodeEnum(node, QStringLiteral("ProcessType"), TProcessTypeNames, int(m_processType), false);
    return true;
}

// ---- inactive wells

TCellArray TEvaluationProcess::GetInactiveWells() const
{
    TCellArray cells;
    const TPlate* plate = GetPlate();
    if (!plate)
        return cells;
    // A well without a defined content is left out even if its state is not 0, so the list names
    // only wells that take part in the layout.
    for (const TWell* well : plate->Wells())
        if (well->Content() && well->Content()->ContentId() != CONTID_UNDEF && isInactive(well))
            cells.push_back({well->Row(), well->Column()});
    return cells;
}

// decide(currently used) -> the used flag the group (spectrum) of a given well is to have.
template <class Decide> bool TEvaluationProcess::ChangeWellsUsed(const TCellArray& cells, Decide decide)
{
    bool changed = false;
    if (m_results) {
        for (TEvaluationData* item : *m_results) {
            // Built once for each item, so that a cell costs one lookup instead of a walk over all
            // groups. A cell without a group in this item is passed over.
            const auto index = groupsByWell(*item);
            bool itemChanged = false;
            for (const TCell& cell : cells) {
                const auto positions = index.constFind(cellKey(cell.Row, cell.Col));
                if (positions == index.constEnd())
                    continue;
                for (int position : *positions) {
                    const bool used = item->IsValueUsed(position);
                    const bool wanted = decide(used);
                    if (wanted == used)
                        continue;
                    // The group's flag and the state of its first well are changed as a pair,
                    // because ApplyInactiveWells later derives the flag from the state.
                    item->SetGroupUsed(position, wanted);
                    setInactive(item->GetWell(position, 0), !wanted);
                    itemChanged = true;
                }
            }
            // Only an item with a changed group loses its cached extremes; the others keep theirs
            // and need no new pass over their values.
            if (itemChanged) {
                item->ResetMinMax();
                changed = true;
            }
        }
    }
    if (m_spectra) {
        const TPlate* plate = GetPlate();
        for (const TCell& cell : cells) {
            TWell* well = plate ? plate->GetWellAt(cell.Row, cell.Col) : nullptr;
            const TWellSpectrum* spectrum = m_spectra->WellSpectrumRef(cell.Row, cell.Col);
            // The spectrum must belong to this very well of the plate; an equal position alone is
            // not enough.
            if (!well || !spectrum || spectrum->Well != well)
                continue;
            // Decided by the spectrum's own flag and not by the well's state, which the loop over
            // the results may just have changed. A toggle would otherwise undo itself here.
            const bool wanted = decide(spectrum->Used);
            if (wanted == spectrum->Used)
                continue;
            m_spectra->SetWellSpectrumUsed(well, wanted);
            setInactive(well, !wanted);
            changed = true;
        }
        RebuildBlankCorrectedSpectra();
    }
    return changed;
}

void TEvaluationProcess::SetWellsExcluded(const TCellArray& cells, bool used)
{
    // The argument is the used flag to set: false excludes the wells, true takes them back in.
    if (ChangeWellsUsed(cells, [used](bool) { return used; }))
        NotifySourceChanged();
}

void TEvaluationProcess::ToggleWellsExcluded(const TCellArray& cells)
{
    // Each group or spectrum flips its own flag. Observers hear of the whole batch once, and not
    // at all if nothing changed.
    if (ChangeWellsUsed(cells, [](bool current) { return !current; }))
        NotifySourceChanged();
}

void TEvaluationProcess::ApplyInactiveWells()
{
    if (m_results) {
        for (TEvaluationData* item : *m_results) {
            item->ApplyFilters(false);
            // Carries the well states back into the groups. A group is used only if its first well
            // is active and its value is valid, so an active well with an invalid value still
            // stays out.
            for (int i = 0; i < item->DataGroupCount(); ++i)
                item->SetGroupUsed(i, !isInactive(item->GetWell(i, 0)) && !item->IsValueInvalid(i));
            item->ResetMinMax();
        }
    }
    if (m_spectra) {
        // Rows and columns of the spectra count from 1, hence the inclusive ends. Only the well's
        // state matters here.
        for (int row = 1; row <= m_spectra->RowCount(); ++row)
            for (int column = 1; column <= m_spectra->ColumnCount(); ++column) {
                const TWellSpectrum* spectrum = m_spectra->WellSpectrumRef(row, column);
                if (spectrum && spectrum->Well)
                    m_spectra->SetWellSpectrumUsed(spectrum->Well, !isInactive(spectrum->Well));
            }
        RebuildBlankCorrectedSpectra();
    }
    // Sent without comparing old and new flags, unlike in the two methods above.
    NotifySourceChanged();
}

// ---- formula operand values

namespace {

// Visits the groups of the hook's channel and chromatic, all of them shown, with the group's first well when it
// has a content and a group.
template <class Visit>
void visitOperandGroups(const TEvaluationProcess& process, const TOperandRequest& request, Visit visit)
{
    const auto list = process.GetDataList(request.ChannelName, request.ChromaticText);
    for (TEvaluationData* item : *list) {
        // The items belong to the process and not to the list, so the switch has to be turned back
        // after each item; otherwise later readers would go on seeing all groups.
        item->SetShowAll(true);
        for (int i = 0; i < item->DataGroupCount(); ++i) {
            const TDataGroup* group = item->GetDataGroup(i);
            const TWell* well = group->GetWell(0);
            if (well && well->Content() && well->Group())
                visit(*group, *well);
        }
        item->SetShowAll(false);
    }
}

} // namespace

void TEvaluationProcess::GetOperandValuesByContent(const QString& operand, TVArray& values) const
{
    // Emptied before the hook is checked, so a caller never keeps values of an earlier operand.
    values.clear();
    if (!OnGetOperand)
        return;
    TOperandRequest request;
    OnGetOperand(request);
    // A negative index stands for the first value of a group.
    const int index = std::max(request.ValueIndex, 0);
    visitOperandGroups(*this, request, [&](const TDataGroup& group, const TWell& well) {
        // Adds one value for each matching group: three groups of content "S1" in the requested
        // group give three values. A group with too few values for the index adds nothing, so the
        // list can be shorter than the number of matches.
        if (well.Content()->Name() == operand && well.Group()->Name() == request.GroupName && index < group.DataCount())
            values.emplace_back(group.GetValue(index));
    });
}

void TEvaluationProcess::GetOperandValuesByWell(const QString& operand, TVArray& values) const
{
    values.clear();
    if (!OnGetOperand)
        return;
    TOperandRequest request;
    OnGetOperand(request);
    const int index = std::max(request.ValueIndex, 0);
    const bool dilution = operand == QLatin1String("dil(x)");
    // Both "x" and "dil(x)" refer to the well named in the request, while any other operand is
    // itself a well name: "A1" reads well A1 whatever the request says.
    const QString wellName = dilution || operand == QLatin1String("x") ? request.WellName : operand;
    visitOperandGroups(*this, request, [&](const TDataGroup& group, const TWell& well) {
        if (well.Name() != wellName)
            return;
        // The dilution comes from the well's content, which visitOperandGroups has already
        // checked, so it is added even if the group has no value at the index.
        if (dilution)
            values.emplace_back(well.Content()->Dilution);
        else if (index < group.DataCount())
            values.emplace_back(group.GetValue(index));
    });
}

// ---- TBasedOnProcess

TBasedOnProcess::TBasedOnProcess(TProcessChain* chain, TProcessType type)
    : TEvaluationProcess(chain, type)
{ }

TBasedOnProcess::~TBasedOnProcess()
{
    // For a process destroyed without Release. After a Release the list of numbers is empty and
    // this does nothing.
    LeaveSources();
}

void TBasedOnProcess::DoRelease()
{
    // Must come before the base class: its teardown clears m_chain, and without the chain the
    // sources could not be found to take this observer off them.
    LeaveSources();
    TEvaluationProcess::DoRelease();
}

void TBasedOnProcess::LeaveSources() noexcept
{
    // By number through the chain: a source that went first is simply not found.
    if (m_chain)
        for (int32_t id : m_attachedIds)
            if (TEvaluationProcess* source = m_chain->GetProcessByID(id))
                source->RemoveObserver(this);
    m_attachedIds.clear();
    m_source = nullptr;
}

void TBasedOnProcess::AttachTo(TEvaluationProcess* source)
{
    if (!source)
        return;
    source->AddObserver(this);
    // Calculate attaches again at each run, but the number is noted once, so LeaveSources visits
    // each source a single time.
    if (std::find(m_attachedIds.begin(), m_attachedIds.end(), source->GetID()) == m_attachedIds.end())
        m_attachedIds.push_back(source->GetID());
}

bool TBasedOnProcess::AttachToSource()
{
    if (!IsChainReady(m_chain))
        return false;
    // Looked up only while the pointer is empty. SourceDestroyed empties it, so the next
    // calculation searches the chain again by number.
    if (!m_source)
        m_source = m_chain->GetProcessByID(GetBasedOnID());
    if (!m_source)
        return false;
    AttachTo(m_source);
    return true;
}

void TBasedOnProcess::Calculate()
{
    // Only prepares the calculation: m_ready ends true when the source is attached and the old
    // results are gone. Without a source the process is marked stale instead and keeps its old
    // results.
    m_ready = false;
    if (!AttachToSource()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    // Clearing with true saves the number formats, which GetResultNumberFormat finds again for new
    // items of the same chromatic and channel.
    if (GetDataCount() > 0)
        ClearResults(true);
    m_ready = true;
}

QString TBasedOnProcess::GetFullName() const
{
    QString name = GetSettingsText();
    if (!m_chain)
        return name;
    // Each source puts its own full name in front, by recursion: text "C" based on a process named
    // "A\B" gives "A\B\C". With several sources the last one listed ends up first.
    for (int32_t id : GetBasedOnIDs())
        if (const TEvaluationProcess* source = m_chain->GetProcessByID(id))
            name = source->GetFullName() + QLatin1Char('\\') + name;
    return name;
}

void TBasedOnProcess::SourceDestroyed(int32_t id)
{
    // Only the number is used, as the source is already being torn down. Forgetting it keeps
    // LeaveSources from turning to that process later.
    std::erase(m_attachedIds, id);
    if (id == m_basedOnProcID)
        m_source = nullptr;
}

// ---- TRangeBasedProcess

TRangeBasedProcess::TRangeBasedProcess(TProcessChain* chain, TProcessType type)
    : TBasedOnProcess(chain, type)
{ }

TRangeBasedProcess::TRangeBasedProcess(TProcessChain* chain, TProcessType type, TRange* range)
    : TBasedOnProcess(chain, type)
    , m_range(range)
{
    // Without a range the process asks the chain for one over the full cycles. A negative number
    // means that none was added; the process then stays without a range, which the other methods
    // allow for.
    if (!m_range && m_chain) {
        const int32_t number = m_chain->AddFullCycleRange();
        m_range = number >= 0 ? m_chain->Ranges().FindByID(number) : nullptr;
    }
    if (m_range)
        m_range->AddObserver(this);
}

TRangeBasedProcess::~TRangeBasedProcess()
{
    LeaveRange();
}

void TRangeBasedProcess::DoRelease()
{
    LeaveRange();
    TBasedOnProcess::DoRelease();
}

void TRangeBasedProcess::LeaveRange() noexcept
{
    if (m_range)
        m_range->RemoveObserver(this);
    // Emptied so that a second call, from the destructor after Release, does nothing.
    m_range = nullptr;
}

TRange* TRangeBasedProcess::ReadRangeFromXML(pugi::xml_node node, TProcessChain* chain)
{
    if (!chain)
        return nullptr;
    // A range that the chain knows by its number wins, and the stored bounds are then not looked
    // at. A missing number is read as 0, so range 0 is tried.
    const int32_t id = ReadXMLNodeInt(node, QStringLiteral("RangeID"), 0, false);
    if (TRange* range = chain->Ranges().FindByID(id))
        return range;
    // The replacement takes the stored bounds, or 0 to 999 where they are missing. It goes by the
    // number that the chain returns, which need not be the stored one.
    const int32_t start = ReadXMLNodeInt(node, QStringLiteral("RangeStart"), 0, false);
    const int32_t stop = ReadXMLNodeInt(node, QStringLiteral("RangeStop"), 999, false);
    const int32_t number = chain->AddRange(start, stop);
    return number >= 0 ? chain->Ranges().FindByID(number) : nullptr;
}

int32_t TRangeBasedProcess::GetRangeID() const
{
    return m_range ? m_range->GetID() : -1;
}

bool TRangeBasedProcess::SetRange(TRange* range)
{
    // A process that has no range cannot be given one this way; the call then changes nothing and
    // returns false.
    if (!range || !m_range)
        return false;
    // Compared before the pointer is switched, as the old range is needed for it. The result tells
    // whether bounds or number differ; the new range is taken over and observed in either case.
    const bool changed = range->GetStartIndex() != m_range->GetStartIndex()
        || range->GetStopIndex() != m_range->GetStopIndex() || range->GetID() != m_range->GetID();
    m_range->RemoveObserver(this);
    m_range = range;
    m_range->AddObserver(this);
    return changed;
}

bool TRangeBasedProcess::SaveToXML(pugi::xml_node node) const
{
    if (node && m_range) {
        // The bounds go beside the number so that ReadRangeFromXML can rebuild the range in a
        // chain that does not know the number.
        WriteXMLNodeInt(node, QStringLiteral("RangeID"), m_range->GetID(), false);
        WriteXMLNodeInt(node, QStringLiteral("RangeStart"), m_range->GetStartIndex(), false);
        WriteXMLNodeInt(node, QStringLiteral("RangeStop"), m_range->GetStopIndex(), false);
    }
    return TBasedOnProcess::SaveToXML(node);
}

QString TRangeBasedProcess::GetSettingsText() const
{
    // Range 3 gives "(3)"; a process without a range gives "(-1)".
    return QLatin1Char('(') + QString::number(GetRangeID()) + QLatin1Char(')');
}

void TRangeBasedProcess::RangeDeleted(int32_t)
{
    // The dying range is left alone: it is walking its observers.
    TRange* old = m_range;
    m_range = nullptr;
    if (!old || !m_chain)
        return;
    // The old range can still be read here and lends its bounds: a deleted range from 2 to 8 is
    // replaced by one from 2 to 8. If the chain adds none, the process goes on without a range.
    const int32_t number = m_chain->AddRange(old->GetStartIndex(), old->GetStopIndex());
    m_range = number >= 0 ? m_chain->Ranges().FindByID(number) : nullptr;
    if (m_range)
        m_range->AddObserver(this);
}

// ---- unit routines

TNumberFormatRec GetResultNumberFormat(
    const TEvaluationProcess* process, const TEvaluationData* item, TValueClass defaultClass)
{
    TNumberFormatRec format;
    // A format saved when the former results were cleared comes first, so an item keeps its format
    // over a recalculation. Only without one do the kind and the settings decide.
    if (process && item && process->GetTempSetting(*item, format))
        return format;
    if (!process)
        return InitNumberFormat(defaultClass, tpUnknown);
    return InitNumberFormat(redirectedClass(*process, defaultClass), process->GetProcessType());
}

std::vector<TWell*> ListGroupWells(const TDataGroup* group)
{
    return group ? group->Wells() : std::vector<TWell*>();
}

std::vector<TWell*> FindContentWells(const TPlate* plate, const TGroup* group, const QString& contentName)
{
    std::vector<TWell*> wells;
    // A group limits the search to its own wells, otherwise the whole plate is searched; with
    // neither the list stays empty. The cast gives both branches a common type.
    const TWellGroup* scope = group ? static_cast<const TWellGroup*>(group) : plate;
    if (!scope)
        return wells;
    for (TWell* well : scope->Wells())
        if (well->Content() && well->Content()->Name() == contentName)
            wells.push_back(well);
    return wells;
}

QString FormatWellList(const TCellArray& cells)
{
    QString text;
    // The cells (1, 2) and (3, 4) become "(1;2)(3;4)", the form that ParseWellList reads. An empty
    // list gives an empty text.
    for (const TCell& cell : cells)
        text += QStringLiteral("(%1;%2)").arg(cell.Row).arg(cell.Col);
    return text;
}

bool ParseWellList(const QString& text, TCellArray& cells)
{
    cells.clear();
    // Collected apart from the caller's list, so a text that is faulty further on leaves that list
    // empty and not half filled. An empty text succeeds with no cells.
    TCellArray read;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Pairs must follow one another directly; a space or comma between them rejects the whole
        // text.
        if (text.at(pos) != QLatin1Char('('))
            return false;
        // In "(1;12)" the semicolon is at 2 and the bracket at 5, so the row is the one character
        // from 1 and the column the two characters from 3. The next pair would begin at 6.
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), pos + 1);
        const qsizetype close = semicolon < 0 ? -1 : text.indexOf(QLatin1Char(')'), semicolon + 1);
        if (close < 0)
            return false;
        TCell cell;
        int row = 0;
        int column = 0;
        if (!TryStrToInt(text.mid(pos + 1, semicolon - pos - 1), row)
            || !TryStrToInt(text.mid(semicolon + 1, close - semicolon - 1), column))
            return false;
        cell.Row = row;
        cell.Col = column;
        read.push_back(cell);
        pos = close + 1;
    }
    cells = std::move(read);
    return true;
}

void CopyResultRecGrp(const TResultRecGrp& source, TResultRecGrp& copy)
{
    // The result is cloned, so that the two records do not share one object and either can go
    // first. The other members are assigned one by one; a member added to the record has to be
    // added here too or copies will lack it.
    copy.result = source.result ? source.result->Clone() : nullptr;
    copy.name = source.name;
    copy.number = source.number;
    copy.xMin = source.xMin;
    copy.xMax = source.xMax;
    copy.x = source.x;
    copy.y = source.y;
    copy.deviations = source.deviations;
    copy.names = source.names;
    copy.cells = source.cells;
    copy.hasResult = source.hasResult;
    copy.fitState = source.fitState;
}

void CopyResultRecWell(const TResultRecWell& source, TResultRecWell& copy)
{
    // Cloned for the same reason as in CopyResultRecGrp; a source without a result also clears the
    // one that the copy held before.
    copy.result = source.result ? source.result->Clone() : nullptr;
    copy.name = source.name;
    copy.number = source.number;
    copy.values = source.values;
    copy.fitState = source.fitState;
}

} // namespace kivo
