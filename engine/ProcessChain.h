#pragma once
// The evaluation of one open test run: the raw-data process holding the measured data and every calculation
// process made on it, the ranges they use, the run's plates and protocol parameters, its comment, audit trail and
// signatures, and its print settings. The process manager owns the chains; a chain owns its processes, ranges,
// plate manager and parameter list. Main thread only.

#include "core/TypeDefs.h"
#include "core/XMLDocument.h"
#include "data/ProcessManagerInterface.h"
#include "data/rules/ParameterList.h"
#include "engine/EvaluationProcess.h"
#include "engine/Ranges.h"
#include "model/PlateLayout.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QObject;

namespace kivo {

class TRawDataProcess;

// Limits of a stored chain that the reader takes; a document beyond them is refused before anything is built.
inline constexpr qsizetype MaxProcessChainTextBytes = 16 * 1024 * 1024;
inline constexpr int MaxProcessChainDepth = 256; // element levels; formulas keep their own, smaller limit
inline constexpr int MaxStoredProcesses = 4096; // "Process" elements, and again "KineticCalculation" elements

// A template's parameter with the run's parameter of the same id (nil when the run lacks it), in the template's
// order.
using TParameterPairs = std::vector<std::pair<const TParameter*, const TParameter*>>;
TParameterPairs PairTemplateParameters(const TParameterList* runParameters, const TParameterList& templateParameters);
// Builds the comparison grid of the template parameter box under the parent; the views install it (the engine sees
// no widgets). Without one the box shows no grid.
class IParameterGridMaker {
public:
    virtual ~IParameterGridMaker() = default;
    virtual QObject* CreateGrid(QObject* parent, const TParameterPairs& pairs) = 0;
};
TManagerInstance<IParameterGridMaker>& ParameterGridMakerInstance();

class TProcessChain : public IProcessChain {
public:
    TProcessChain();
    TProcessChain(const TProcessChain&) = delete;
    TProcessChain& operator=(const TProcessChain&) = delete;
    // Frees the processes last first, each with its observers emptied before, then the ranges (which tell their
    // observers), plates and parameters.
    ~TProcessChain() override;

    int32_t GetChainID() const { return m_chainID; }
    void SetChainID(int32_t id) { m_chainID = id; }
    // When the chain was created; kept in the chain XML.
    const QDateTime& ChainIdentNr() const { return m_chainIdentNr; }
    void SetChainIdentNr(const QDateTime& moment) { m_chainIdentNr = moment; }

    // ---- processes
    // Takes the process; its ID becomes the last process number when it is higher. The process's ID.
    int32_t AddProcess(std::unique_ptr<TEvaluationProcess> process);
    // The last process number + 1; nothing is reserved.
    int32_t GetNextProcessID() const { return m_lastProcessNum + 1; }
    int32_t LastProcessNum() const { return m_lastProcessNum; }
    int GetProcessCount() const { return int(m_processes.size()); }
    TEvaluationProcess* GetProcessByID(int32_t id) const;
    TEvaluationProcess* GetProcessByIndex(int index) const;
    TEvaluationProcess* GetRawDataProcess() const;
    // Run once the raw-data process is in the chain: takes audit trail, signatures and comment from the
    // parameters and the concentration unit from the first well whose content has one.
    void SetRawDataProcessID(int32_t id);
    int32_t GetRawDataProcessID() const override { return m_rawDataProcessID; }
    int32_t GetRawDataTestRunID() const override;
    bool IsSourceOfAnyProcess(int32_t id) const;
    // Neither the raw-data process nor the source of another process.
    bool CanCloseProcess(int32_t id) const;
    // Releases and frees the process; a failure while releasing is reported and the process still counts as
    // removed. Closing the highest number lowers the last process number to the highest left. False when refused
    // or not found.
    bool CloseProcess(int32_t id);
    // Closes every process without results (a stale one keeps its place), in list order; sources stay.
    void CloseProcessesWithoutData();
    // Releases and frees a process that is out of the list (or was never added); a failure is reported.
    void FreeProcess(std::unique_ptr<TEvaluationProcess> process, const QString& methodName);
    // The first process in list order, other than the excluded one, with the same sources in the same order that
    // accepts the type and settings.
    bool FindEqualProcess(TProcessType type, const TProcessSettings& settings, int32_t excludedId, int32_t& id,
        const TIArray& sourceIds) const;
    // A correction process of one of the kinds (a baseline correction counts as CORRID_BASELINE).
    bool HasCorrectionOfTypes(const std::vector<TCorrectionCalc>& kinds) const;
    // Appends the enzyme kinetics processes of that plot to the list; with a nil list only whether there is one.
    bool FindEnzymKinProcesses(TEnzymEquations equation, std::vector<TEvaluationProcess*>* list) const;
    // Whether there is an enzyme kinetics process; the plot of the first (EE_MICHAELIS without one) and the number
    // of different plots.
    bool GetEnzymKinEquationInfo(int& distinctCount, TEnzymEquations& firstEquation) const;
    // Appends the standards processes (with filter, those whose dilution switch equals the value); with a nil list
    // only whether there is one.
    bool FindStandardsProcesses(bool filter, bool useDilutionFactor, std::vector<TEvaluationProcess*>* list) const;
    void UpdateAllValueLimits();
    // Last process first, until one answers false; that answer (true for an empty chain).
    bool NotifyWavelengthChanged(double oldWavelength, double newWavelength);

    // ---- the test run
    TPlateManager* PlateManager() const { return m_plateManager.get(); }
    void SetPlateManager(std::unique_ptr<TPlateManager> plates) { m_plateManager = std::move(plates); }
    TParameterList* GetParameters() const override { return m_parameters.get(); }
    // Also takes the three ID texts from SP_IdNumber.
    void SetParameterList(std::unique_ptr<TParameterList> parameters);
    // Empty out of range.
    QString GetIDText(int index) const;
    void SetIDText(int index, const QString& text);
    // "ID<n>: <text>" of one ID text (index 0..2) or, for -1, of every non-empty one joined by "; ".
    QString FormatIDNumbers(int index) const;
    const QString& Comment() const { return m_comment; }
    // Also into the parameters; marks the chain changed.
    void SetComment(const QString& text);
    const QString& GetAuditTrail() const override { return m_auditTrail; }
    void SetAuditTrail(const QString& text) override { m_auditTrail = text; }
    const QString& GetSignatures() const override { return m_signatures; }
    void SetSignatures(const QString& text) override;
    bool IsSigned() const { return m_isSigned; }
    bool MarkSigned();
    // Only for a signing that did not happen after the mark was set for the settings it saves.
    void UnmarkSigned() { m_isSigned = false; }
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    // The run's layout differs from the reader's (set when a user layout is applied or stored); apart from
    // IsChanged, which the chain's own edits set.
    bool IsUserLayout() const { return m_userLayout; }
    void SetUserLayout(bool userLayout) { m_userLayout = userLayout; }
    const QString& BasedOnTemplate() const { return m_basedOnTemplate; }
    void SetBasedOnTemplate(const QString& name) { m_basedOnTemplate = name; }
    TPrintSettings GetPrintSettings() const { return m_printSettings; }
    TPrintSettings& PrintSettings() { return m_printSettings; }
    // The last load left processes out (or was undone).
    bool LoadFailures() const { return m_loadFailures; }
    void SetLoadFailures(bool failed) { m_loadFailures = failed; }
    // Stored ID of a process that could not be rebuilt, with the ID of its source.
    std::vector<std::pair<int32_t, int32_t>>& FailedProcesses() { return m_failedProcesses; }
    // The last load was refused or undone: the chain holds what it held before, and the stored recipe must not be
    // replaced by this chain's shorter one.
    bool LoadAborted() const { return m_loadAborted; }

    // The run's SP_MeasTyp; MESSID_UNDEF without it.
    TMessTypID GetMeasurementType() const;
    // 0 before the run is loaded; 1 for a spectral run.
    int GetChannelCount() const;
    // 0 before the run is loaded; the raw-data items of a spectral run.
    int GetChromaticCount() const;
    bool UsesInjectors() const;
    bool IsWellScanRun() const;
    bool IsReady() const override;

    // The name of an export file from a pattern of literal text and tokens in angle brackets (core/ExportNames.h):
    // "\" followed by the pattern with each token replaced by its value, cleaned for a file name; unknown tokens
    // vanish. A date or time that does not read leaves its token empty and is reported. A chain that is not ready
    // gives "\" and the pattern unchanged. Callers join it to the export folder with MakeExportFilePath.
    QString BuildExportFileName(const QString& pattern) const;

    // ---- the chain as XML: the recipe of its calculations, and its print settings
    // "ProcessChain": identity, display type and every process in order (the raw-data process left out when
    // asked). Nil without a raw-data process; nil, reported, when a process cannot write itself.
    std::unique_ptr<TXMLDocument> SaveProcessChain(bool withoutRawData) const;
    // The document's text. False with an empty text when there is no document: an empty text would read as a
    // chain without calculations.
    bool SaveProcessChainToText(bool withoutRawData, QString& text) const;
    // Rebuilds the stored calculations on the raw-data process, all or nothing. Processes that cannot be rebuilt
    // (unknown kinds, failed readers, no results, an ID in use) are left out and reported once, their dependants
    // attached to their sources; a structural error (a value that does not convert, a limit, a reader that raises)
    // undoes the whole load and is reported. silent: no box, the template parameter question answered "Cancel".
    // 0 loaded (LoadFailures tells of left-out processes), -1 nothing loaded (LoadAborted).
    int LoadProcessChain(const TXMLDocument* document, bool silent = false);
    // A text that does not parse, or one over the size limit, loads nothing (-1).
    int LoadProcessChainFromText(const QString& text, bool silent = false);
    // While a load runs: the ID of a process left out becomes the ID of its own source.
    void ResolveMissingSource(int32_t& sourceId) const;
    // The box that compares a template's parameters with the run's before a template's standards calculation is
    // applied; the pressed button, 1-based: 1 "Continue", 3 "Cancel".
    int CompareTemplateParameters(const TParameterList* runParameters, const TParameterList& templateParameters) const;
    // "PrintSettings" as text.
    QString SavePrintSettings() const;
    // Takes the print settings of the text; a text that does not read changes nothing (false, reported).
    bool LoadPrintSettings(const QString& text);

    // ---- ranges
    TRangeList& Ranges() { return m_ranges; }
    const TRangeList& Ranges() const { return m_ranges; }
    // A new ordinary range (number: the highest + 1) with the creation observers registered, who are then told;
    // registered with the settings store. Its number; -1 while the chain is being destroyed.
    int32_t AddRange(int32_t start, int32_t stop);
    // A new baseline range (number: the lowest - 1), not registered with the settings store.
    int32_t AddBaselineRange(int32_t start, int32_t stop);
    // A new ordinary range over every cycle; -1 without parameters.
    int32_t AddFullCycleRange();
    // Registered with every range, present and future.
    void AddRangeCreationObserver(IRangeCreationObserver* observer);
    void RemoveRangeCreationObserver(IRangeCreationObserver* observer);
    bool HasRangeCreationObserver(const IRangeCreationObserver* observer) const
    {
        return m_creationObservers.Contains(observer);
    }

private:
    int IndexOfProcess(int32_t id) const;
    // Appends the processes that match to the list; with a nil list only whether one does.
    template <class Match> bool CollectProcesses(Match match, std::vector<TEvaluationProcess*>* list) const;
    int32_t AddNumberedRange(bool baseline, int32_t number, int32_t start, int32_t stop);
    TRawDataProcess* RawData() const;
    // The load's steps; they raise on a structural error.
    struct TLoadState;
    void ReadStoredChain(pugi::xml_node root, bool silent, TLoadState& state);
    void ReadStoredProcess(pugi::xml_node node, bool silent, TLoadState& state);
    // Puts the chain back as it was before the load.
    void UndoLoad(const TLoadState& state);

    int32_t m_chainID = 0;
    QDateTime m_chainIdentNr;
    std::array<QString, 3> m_idTexts;
    bool m_isSigned = false;
    bool m_changed = false;
    bool m_userLayout = false;
    QString m_auditTrail;
    QString m_signatures;
    QString m_comment;
    std::vector<std::unique_ptr<TEvaluationProcess>> m_processes;
    int32_t m_lastProcessNum = 0;
    std::unique_ptr<TPlateManager> m_plateManager;
    std::unique_ptr<TParameterList> m_parameters;
    int32_t m_rawDataProcessID = -1;
    TRangeList m_ranges;
    TObserverList<IRangeCreationObserver> m_creationObservers;
    QString m_basedOnTemplate;
    TPrintSettings m_printSettings;
    bool m_loadFailures = false;
    std::vector<std::pair<int32_t, int32_t>> m_failedProcesses;
    bool m_loadAborted = false;
    bool m_loading = false;
    bool m_destroying = false;
};

// The chains of the process manager; owns them.
class TProcessChainList {
public:
    int Count() const { return int(m_items.size()); }
    TProcessChain* GetItem(int index) const;
    int Add(std::unique_ptr<TProcessChain> chain);
    // Frees the chain; its former index, -1 when it is not listed.
    int Remove(TProcessChain* chain);
    std::unique_ptr<TProcessChain> Extract(TProcessChain* chain);
    // -1 when empty.
    int32_t GetHighestChainID() const;

private:
    std::vector<std::unique_ptr<TProcessChain>> m_items;
};

} // namespace kivo
