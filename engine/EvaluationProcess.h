#pragma once
// The base of every calculation process of a chain. A process holds its result items (one TEvaluationData per
// channel and chromatic) and computes them from the measured data or from the results of its source process.
// When its results change it tells its observers; dependent processes recompute in turn, depth first, in the order
// they registered (the cascade), and views follow the same notifications.
//
// TEvaluationProcess: identity, chain, results and their limits, observers, spectra, value transformer,
// remembered number formats, inactive wells, formula operand values.
// TBasedOnProcess: computed from one source process, which it observes.
// TRangeBasedProcess: a based-on process bound to a range of cycles of its chain, which it observes.
//
// The chain owns its processes; observers are not owned. Main thread only.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/formats/NumberFormats.h"
#include "engine/ObserverList.h"
#include "engine/Ranges.h"
#include "model/EvaluationData.h"

#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace kivo {

class TBaseLineObj;
class TChannelCalcObj;
class TConcentrCalcObj;
class TCorrectionObj;
class TDiffCurveObj;
class TEnzymKinObj;
class TEvaluationProcess;
class TFormulaObject;
class TGoodBadCalcObj;
class TKinCalcObj;
class TKinCalcSpectraDataGroup;
class TKinFitObj;
class TParameterList;
class TPlate;
class TProcessChain;
class TQualityCalcObj;
class TReplStatObj;
class TSmoothObj;
class TSpectraDataGroup;
class TStdCalcObj;
class TTableCalcObj;
class TValueTransformer;
class TWellStatObj;
struct TResultRecGrp;
struct TResultRecWell;

// The settings of a process as the duplicate check and the finders see them: a pointer to the kind's settings
// object (a range for scaling, a name pair for a kinetic fit result), none for raw data.
using TProcessSettings = std::variant<std::monostate, const TReplStatObj*, const TCorrectionObj*, const TBaseLineObj*,
    const TChannelCalcObj*, const TKinCalcObj*, const TTableCalcObj*, const TStdCalcObj*, const TGoodBadCalcObj*,
    const TWellStatObj*, const TSmoothObj*, const TConcentrCalcObj*, const TQualityCalcObj*, const TFormulaObject*,
    const TEnzymKinObj*, const TRange*, const TDiffCurveObj*, const TKinFitObj*, const std::pair<QString, QString>*>;

// Told about a process it observes.
class IProcessObserver {
public:
    virtual ~IProcessObserver() = default;
    // The observed process is about to free its results.
    virtual void SourceCleared(int32_t id) = 0;
    // The process that implements the observer; nil for observers that are no process.
    virtual TEvaluationProcess* GetProcess() = 0;
    // The observed process has new results.
    virtual void SourceChanged(int32_t id) = 0;
    // The observed process is going away.
    virtual void SourceDestroyed(int32_t id) = 0;
};

// A number format remembered across a recalculation; key: chromatic number text + "#" + channel name ("1#A").
struct TTempSetting {
    QString Key;
    TNumberFormatRec Format;
};

// What a formula process asks of its source for one operand: the well being calculated, the channel and chromatic
// of the values, the value index (negative counts as 0) and the group.
struct TOperandRequest {
    QString WellName;
    QString ChannelName;
    QString ChromaticText;
    int32_t ValueIndex = 0;
    QString GroupName;
};
using TOperandHook = std::function<void(TOperandRequest& request)>;

// The fit state of one group of a fit process (of one well for a kinetic curve fit): an index of FitErrorTexts.
struct TFitGroupState {
    QString Name;
    int State = FitStateNoError;
};

// Distinct channel names in item order with their channel; chromatic filter texts with their chromatic.
using TChannelNames = std::vector<std::pair<QString, const TChannel*>>;
using TChromaticTexts = std::vector<std::pair<QString, const TChromatic*>>;

class TEvaluationProcess : public TNoRefCountInterfacedObject {
public:
    TEvaluationProcess(const TEvaluationProcess&) = delete;
    TEvaluationProcess& operator=(const TEvaluationProcess&) = delete;
    // Finishes what Release left undone, reporting instead of raising.
    ~TEvaluationProcess() override;

    // Unhooks the process before it is freed, while it is still whole: the kind's own teardown, leaving its
    // range and sources, then telling its observers SourceDestroyed and freeing its results. The chain runs it
    // before freeing a process and reports what a kind raises.
    void Release();

    int32_t GetID() const { return m_id; }
    // The chain reader gives a process its stored number.
    void SetID(int32_t id) { m_id = id; }
    TProcessChain* Chain() const { return m_chain; }
    // -1 without chain.
    int32_t GetChainID() const;
    TProcessType GetProcessType() const { return m_processType; }
    // A calculation is in progress (it did not finish when it stays set).
    bool IsReady() const { return m_ready; }
    // Its source is missing: the results are those of the last calculation that had one.
    bool IsStale() const { return m_stale; }
    // What clean-ups close: no result items, and not merely waiting for a missing source.
    bool IsWithoutResults() const { return GetDataCount() == 0 && !m_stale; }

    // ---- results
    const TEvaluationDataList& Results() const { return *m_results; }
    int GetDataCount() const { return m_results ? m_results->Count() : 0; }
    TEvaluationData* GetData(int index) const { return m_results ? m_results->GetData(index) : nullptr; }
    // A new list (the items stay the process's) of the items of that channel name and chromatic number text;
    // empty texts match any. The list carries the two texts.
    std::unique_ptr<TEvaluationDataList> GetDataList(const QString& channel, const QString& chromatic) const;
    // Items of chromatic "1"; items of channel "A".
    int GetChannelCount() const;
    int GetChromaticCount() const;
    TChannelNames GetChannels() const;
    // For each item index with a non-empty filter text; empty unless the chain is ready.
    TChromaticTexts GetChromaticFilterTexts(const QString& channel) const;
    // The filters of the chromatic of that index: excitation, then emission, as the measurement type shows them.
    QString GetChromaticFilterText(const QString& channel, int chromaticIndex) const;
    // The times of all cycles of all cycle data items, item by item.
    TDArray GetCycleTimes() const;
    bool HasKineticData() const;
    // The extremes over all items; NaN without values.
    double MinValue() const { return m_minValue; }
    double MaxValue() const { return m_maxValue; }
    // The extremes, with the used scan points of well-scan values when asked.
    double GetMaxValue(bool withScanPoints) const;
    double GetMinValue(bool withScanPoints) const;
    // Takes the item (its ResultIndex becomes its position) and widens the limits.
    void AddData(std::unique_ptr<TEvaluationData> item);
    void UpdateValueLimits(bool refreshItems);
    // Tells the observers SourceCleared, then frees the items; with keepFormats their number formats are
    // remembered in place of the earlier ones.
    void ClearResults(bool keepFormats);
    void SaveTempSetting(const TEvaluationData& item);
    bool GetTempSetting(const TEvaluationData& item, TNumberFormatRec& format) const;
    void ClearTempSettings() { m_tempSettings.clear(); }
    bool HasData(const TEvaluationData* item) const;
    // When some of the items are results: DataChanged; in every case the limits and Recalculate. False without
    // results or when none of them is.
    bool UpdateForChangedData(const TEvaluationDataList& items);

    // ---- observers
    void AddObserver(IProcessObserver* observer) { m_observers.Add(observer); }
    void RemoveObserver(const IProcessObserver* observer) { m_observers.Remove(observer); }
    const TObserverList<IProcessObserver>& Observers() const { return m_observers; }
    // The chain empties them before it frees the process, so no notification travels between dying processes.
    void ClearObservers() { m_observers.Clear(); }

    // ---- spectra
    TSpectraDataGroup* Spectra() const { return m_spectra.get(); }
    TSpectraDataGroup* BlankCorrectedSpectra() const { return m_blankCorrectedSpectra.get(); }
    bool HasTemperature() const { return m_hasTemperature; }
    int GetSpectrumKineticCalcCount() const { return int(m_specCalcs.size()); }
    TKinCalcSpectraDataGroup* GetSpectrumKineticCalc(int index) const;
    TKinCalcSpectraDataGroup* GetSelectedSpectrumKineticCalc() const;
    void SelectSpectrumKineticCalc(const TKinCalcSpectraDataGroup* calc);
    int32_t SelectedSpecCalc() const { return m_selectedSpecCalc; }

    TValueTransformer* Transformer() const { return m_transformer.get(); }

    // ---- inactive wells: their values and spectra are unused, so they take part in no calculation
    // The (row, column) of the wells of plate 0 with a defined content that are inactive; empty unless ready.
    TCellArray GetInactiveWells() const;
    // The groups (and spectra) of the wells take the used flag, the wells the opposite inactive flag; observers
    // are told SourceChanged when anything changed. The process itself does not recalculate.
    void SetWellsExcluded(const TCellArray& cells, bool used);
    // Every group (and spectrum) of the wells flips, and its well with it.
    void ToggleWellsExcluded(const TCellArray& cells);
    // Every group follows its well's inactive flag (an active well's group is used unless its value is invalid);
    // then the observers are told.
    void ApplyInactiveWells();
    // Used flags of single values in its results were switched: the observers are told, the process itself does
    // not recalculate.
    void UsedValuesChanged() { NotifySourceChanged(); }

    // ---- formula operand values: the hook a formula process installs on its source
    TOperandHook OnGetOperand;
    // The values at the hook's index of the groups whose well holds a content of that name in the hook's group.
    void GetOperandValuesByContent(const QString& operand, TVArray& values) const;
    // The values at the hook's index of the groups of that well ("x" and "dil(x)": the hook's well); "dil(x)"
    // gives the dilution of the well's content.
    void GetOperandValuesByWell(const QString& operand, TVArray& values) const;

    // ---- what the kinds override
    virtual void Calculate() = 0;
    // A short code of the settings ("RD" for raw data).
    virtual QString GetSettingsText() const = 0;
    // Takes a copy of the transformer of that source (< 0: keeps its own) and points every value at it.
    virtual void AdoptValueTransformer(int32_t sourceId);
    virtual TIArray GetBasedOnIDs() const { return {}; }
    virtual int32_t GetBasedOnID() const { return -1; }
    virtual void DataChanged() { }
    virtual void SourceDestroyed(int32_t id) { }
    virtual bool WavelengthChanged(double oldWavelength, double newWavelength);
    virtual void CopyValueTransformer(std::unique_ptr<TValueTransformer>& transformer, int32_t sourceId) const;
    virtual void SourceCleared(int32_t id) { }
    virtual std::unique_ptr<TEvaluationDataList> GetTemperatureData() const { return nullptr; }
    virtual bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const;
    virtual QString GetFullName() const { return GetSettingsText(); }
    // Calculate, then every observer is told SourceChanged. The argument is not used by the base.
    virtual void Recalculate(int32_t id = -1);
    // Writes "ProcessType"; false without node.
    virtual bool SaveToXML(pugi::xml_node node) const;

    // The kind's settings object, for the duplicate check, the finders and the number formats.
    virtual TProcessSettings GetSettings() const { return {}; }
    // The baseline range of a baseline correction; nil for every other kind.
    virtual TRange* BaselineRange() const { return nullptr; }
    // The range a ranged kind works on; nil for the others.
    virtual TRange* OwnRange() const { return nullptr; }
    // The number of the test run that the raw-data process loaded; -1 for every other kind.
    virtual int32_t GetTestRunID() const { return -1; }
    // The protocol parameters of the template a standards calculation was rebuilt from; nil for every other kind
    // and for a calculation made on the run.
    virtual const TParameterList* GetTemplateParameters() const { return nullptr; }
    // The fit kinds' groups (wells for a kinetic curve fit) with their fit states, in order; empty for the others.
    virtual std::vector<TFitGroupState> GetFitStates() const { return {}; }

protected:
    // A process of the chain (nil: none) with the next free number of the chain; no results, an identity
    // transformer.
    explicit TEvaluationProcess(TProcessChain* chain = nullptr, TProcessType type = tpUnknown);

    // A kind's own teardown; overrides end by calling their base's.
    virtual void DoRelease();
    // The class name the reports carry.
    QString SenderName() const;
    // Tells every observer SourceChanged.
    void NotifySourceChanged();
    // Plate 0 of a ready chain; nil otherwise.
    TPlate* GetPlate() const;
    // Rebuilds the blank-corrected spectra from the spectra; the spectral kinetic calculations follow.
    void RebuildBlankCorrectedSpectra();
    // Each spectral kinetic calculation computed again from the spectra it is made of (nil: not valid any more).
    void RefreshSpectrumKineticCalcs();

    TProcessType m_processType = tpUnknown;
    double m_minValue;
    double m_maxValue;
    int32_t m_selectedSpecCalc = -1;
    int32_t m_id = 0;
    TProcessChain* m_chain = nullptr;
    TObserverList<IProcessObserver> m_observers;
    std::unique_ptr<TEvaluationDataList> m_results; // the items are owned by the process
    std::unique_ptr<TSpectraDataGroup> m_spectra;
    std::unique_ptr<TSpectraDataGroup> m_blankCorrectedSpectra;
    std::vector<std::unique_ptr<TKinCalcSpectraDataGroup>> m_specCalcs;
    bool m_hasTemperature = false;
    bool m_ready = false;
    bool m_stale = false;
    std::vector<TTempSetting> m_tempSettings;
    std::unique_ptr<TValueTransformer> m_transformer;

private:
    void TearDown() noexcept;
    void FreeResultItems();
    template <class Decide> bool ChangeWellsUsed(const TCellArray& cells, Decide decide);

    bool m_tornDown = false;
};

// A process computed from one source process (two for table calculations), which it observes.
class TBasedOnProcess : public TEvaluationProcess, public IProcessObserver {
public:
    ~TBasedOnProcess() override;

    TEvaluationProcess* Source() const { return m_source; }
    int32_t BasedOnProcID() const { return m_basedOnProcID; }
    // Looks the source up in a ready chain when it is not known yet and registers with it; false when there is
    // no ready chain or no source.
    bool AttachToSource();

    // Not ready, attached, old results cleared (their formats kept), ready: the kinds call it first and compute
    // only when IsReady. Without a source the old results stay and the process is stale.
    void Calculate() override;
    TIArray GetBasedOnIDs() const override { return {m_basedOnProcID}; }
    int32_t GetBasedOnID() const override { return m_basedOnProcID; }
    // The sources' full names in front, each followed by "\".
    QString GetFullName() const override;

    // IProcessObserver
    void SourceCleared(int32_t id) override { }
    TEvaluationProcess* GetProcess() override { return this; }
    void SourceChanged(int32_t id) override { Recalculate(id); }
    // Forgets the source.
    void SourceDestroyed(int32_t id) override;

protected:
    // Ends a calculation of results: the values take the source's transformer, Ready is cleared.
    void EndCalculation()
    {
        AdoptValueTransformer(m_basedOnProcID);
        m_ready = false;
    }
    TBasedOnProcess(TProcessChain* chain, TProcessType type);
    // Registers with the process (a second source of a kind); remembered so the process leaves it at the end.
    void AttachTo(TEvaluationProcess* source);
    void DoRelease() override;

    TEvaluationProcess* m_source = nullptr; // not owned; looked up lazily
    int32_t m_basedOnProcID = -1;

private:
    void LeaveSources() noexcept;

    TIArray m_attachedIds;
};

// A based-on process bound to a range of its chain (owned by the chain's range list), which it observes.
class TRangeBasedProcess : public TBasedOnProcess, public IRangeObserver {
public:
    ~TRangeBasedProcess() override;

    // The range a stored process names: the chain's range of "RangeID", or a new one from "RangeStart" to
    // "RangeStop" (child elements, defaults 0, 0, 999). The kind's reader passes it to its creating constructor.
    static TRange* ReadRangeFromXML(pugi::xml_node node, TProcessChain* chain);

    TRange* Range() const { return m_range; }
    TRange* OwnRange() const override { return m_range; }
    // -1 without range.
    int32_t GetRangeID() const;
    // Moves to the range; false (and nothing done) when either range is nil, false also when both have the same
    // bounds and number.
    bool SetRange(TRange* range);
    // "RangeID", "RangeStart", "RangeStop", then the base's keys.
    bool SaveToXML(pugi::xml_node node) const override;
    // "(" + range number + ")".
    QString GetSettingsText() const override;

    // IRangeObserver
    bool NotifyAlways() override { return false; }
    TEvaluationProcess* GetProcess() override { return this; }
    void RangeChanged(int32_t rangeNumber) override { Recalculate(); }
    // Binds to a new range of the chain with the same bounds, without recalculating.
    void RangeDeleted(int32_t rangeNumber) override;
    void RangeRenumbered(int32_t oldNumber, int32_t newNumber) override { }

protected:
    // Without range.
    TRangeBasedProcess(TProcessChain* chain, TProcessType type);
    // With the range, or a new range over all cycles of the chain when it is nil; registers with it.
    TRangeBasedProcess(TProcessChain* chain, TProcessType type, TRange* range);
    void DoRelease() override;

    TRange* m_range = nullptr; // not owned

private:
    void LeaveRange() noexcept;
};

// The number format of a new result item: the one remembered for the item, else the standard format of the
// default class, or of the class the kind's settings call for (statistics, channel, kinetic and table kinds).
TNumberFormatRec GetResultNumberFormat(
    const TEvaluationProcess* process, const TEvaluationData* item, TValueClass defaultClass);
// The wells of the data group in order.
std::vector<TWell*> ListGroupWells(const TDataGroup* group);
// The wells of the group (the whole plate when it is nil) holding a content of that name.
std::vector<TWell*> FindContentWells(const TPlate* plate, const TGroup* group, const QString& contentName);
// "(row;column)" per cell, nothing between: (1;1)(2;12).
QString FormatWellList(const TCellArray& cells);
// False, with no cells, for a text that is not of that form; an empty text gives no cells.
bool ParseWellList(const QString& text, TCellArray& cells);
// Deep copies; the fit result object is cloned.
void CopyResultRecGrp(const TResultRecGrp& source, TResultRecGrp& copy);
void CopyResultRecWell(const TResultRecWell& source, TResultRecWell& copy);

} // namespace kivo
