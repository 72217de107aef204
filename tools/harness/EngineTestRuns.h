#pragma once
// Small test runs made of the model's own classes, opened into a chain's raw-data process through a test-run
// manager that holds them in memory, and a test kind that copies its source. No GoogleTest here: the benchmarks
// build on it too.

#include "core/settings/FormSettings.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/TestRun.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/RawDataProcess.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kivo::test {

// What a reader delivers for one run: the layout, one cycle data item per channel and chromatic (or the spectra of
// a spectral run), the parameters.
struct TestRun {
    std::unique_ptr<TPlateManager> Plates;
    TMeasuredData Data;
    std::unique_ptr<TSpectraDataGroup> Spectra;
    std::unique_ptr<TParameterList> Parameters;
};

class TestRunBuilder {
public:
    // value(well, channel index, chromatic index, cycle index)
    using ValueFunction = std::function<double(const TWell& well, int channel, int chromatic, int cycle)>;

    // A plate of that many wells, 1 cycle, channel A, one chromatic, fluorescence; times 10 s apart; the value of
    // a well is row * 1000 + column * 10 + cycle, plus 100 000 per channel and 10 000 per chromatic (per
    // wavelength position in spectra). No temperatures.
    explicit TestRunBuilder(int plateWells = 96);

    TestRunBuilder& Cycles(int count);
    // Channels "A", "B" ... (at most 26).
    TestRunBuilder& Channels(int count);
    // Replaces the default chromatic by the ones given here, in order; emissionB is channel B's.
    TestRunBuilder& Chromatic(const QString& excitation, const QString& emission, const QString& emissionB = {});
    TestRunBuilder& MeasurementType(TMessTypID type);
    // seconds of a cycle index; NaN for a cycle without time
    TestRunBuilder& Times(std::function<double(int cycle)> time);
    TestRunBuilder& Values(ValueFunction values);
    // The temperature of each cycle (plate mode) and of each well record (well mode); NaN for none.
    TestRunBuilder& CycleTemperatures(std::function<double(int cycle)> temperature);
    TestRunBuilder& WellTemperatures(std::function<double(const TWell& well)> temperature);
    // A spectral run over the wavelength axis: spectra of the wells with a content instead of data items.
    TestRunBuilder& Spectra(double start, double end, double step);
    // The wells (names such as "A01") hold the content of that group. Only wells with a content are measured.
    TestRunBuilder& Content(const QString& group, const QString& content, const QStringList& wells,
        double concentration = std::nan(""), double dilution = std::nan(""), const QString& unit = {});
    // Every well without content becomes a sample of its own (X1, X2 ... row by row) in the group.
    TestRunBuilder& FillPlate(const QString& group = QStringLiteral("A"));
    // A text parameter with these values (SP_TestName, SP_IdNumber, SP_Date ...).
    TestRunBuilder& Text(TSemaId id, const QStringList& values);
    TestRunBuilder& Integer(TSemaId id, int value);
    TestRunBuilder& Parameter(TSemaId id, const TResultRecord& value);
    // Leaves the parameter out.
    TestRunBuilder& Without(TSemaId id);
    // The plate has no such wells, as a run that measured part of the plate.
    TestRunBuilder& Unmeasured(const QStringList& wells);
    // A well-scanning run of wells 6.5 mm wide: each value is measured at 9 points, value - 4 ... value + 4; in
    // matrix scanning on 3 x 3 points 1 mm (1000 um) apart inside a scan diameter of 3 mm, in orbital averaging on a
    // circle of 3 mm.
    TestRunBuilder& WellScan(TGridTypes mode);

    TestRun Build() const;

private:
    // The plate's wells (all but the unmeasured), their groups and contents, the filled samples.
    void LayOutPlate(TPlate& plate) const;
    // One kinetic window over the cycles, with their times and temperatures.
    std::unique_ptr<TKineticWindowList> CycleWindows() const;
    double WellTemperature(const TWell& well) const;
    // A spectrum per well with a content, over the wavelengths and cycles.
    void AddSpectra(TestRun& run, const TPlate& plate) const;
    // An item per chromatic and channel with a data group per well with a content.
    void AddCycleData(TestRun& run, const TPlate& plate) const;
    // The run's parameters: counts, measurement type, texts and the well-scan settings.
    void AddParameters(TestRun& run) const;

    struct ContentEntry {
        QString Group;
        QString Content;
        QStringList Wells;
        double Concentration;
        double Dilution;
        QString Unit;
    };
    struct ChromaticEntry {
        QString Excitation;
        QString Emission;
        QString EmissionB;
    };

    int m_wells;
    int m_cycles = 1;
    int m_channels = 1;
    std::vector<ChromaticEntry> m_chromatics;
    bool m_defaultChromatic = true;
    TMessTypID m_measType = MESSID_FLUO1;
    std::function<double(int)> m_time;
    ValueFunction m_values;
    std::function<double(int)> m_cycleTemperature;
    std::function<double(const TWell&)> m_wellTemperature;
    bool m_spectral = false;
    double m_start = 0;
    double m_end = 0;
    double m_step = 0;
    std::map<TSemaId, TResultRecord> m_records;
    std::vector<ContentEntry> m_contents;
    QString m_fillGroup;
    std::map<TSemaId, QStringList> m_texts;
    std::map<TSemaId, int> m_integers;
    std::vector<TSemaId> m_without;
    QStringList m_unmeasured;
    TGridTypes m_scanMode = gtNone;
};

// A test-run manager over runs held in memory, installed while it lives (the one it replaces comes back after).
// Each run opens once: its data move into the raw-data process.
class InMemoryTestRunManager : public ITestRunManager {
public:
    InMemoryTestRunManager() = default;
    InMemoryTestRunManager(const InMemoryTestRunManager&) = delete;
    InMemoryTestRunManager& operator=(const InMemoryTestRunManager&) = delete;

    void Add(int32_t testRunNo, TestRun run);

    // Opening answers as a declining user would.
    bool Decline = false;
    // Opening raises, as a damaged database would.
    bool Raise = false;
    QString InfoText = QStringLiteral("Info");
    QString MapVersion = QStringLiteral("Map 1");
    int OpenCount = 0;
    // Run while a run opens, where the data mapper's progress box lets the user's commands in.
    std::function<void()> OnOpen;

    bool MeasurementTableExists(int32_t testRunNo) override { return m_runs.count(testRunNo) > 0; }
    TMeasuredData OpenTestRun(int32_t& testRunNo, std::unique_ptr<TParameterList>& parameters,
        std::unique_ptr<TPlateManager>& plates, QString& storedHashText, QString& mapVersion, bool& aborted,
        std::unique_ptr<TSpectraDataGroup>& spectra) override;

    // Nothing else is asked of a test run here.
    bool SetTestRunComment(int32_t, const QString&) override { return false; }
    int DeleteTestRun(int32_t, bool) override { return 1; }
    void ExportOrCopyTestRuns(bool, const TIArray&, bool& aborted) override { aborted = true; }
    std::unique_ptr<TDataSet> GetTestRunRecord(int32_t) override;
    int32_t GetMaxTestRunNo() override;
    int32_t GetTestRunCount() override { return int32_t(m_runs.size()); }
    TCloseTestRunEvent GetCloseTestRunEvent() const override { return m_closeEvent; }
    void GetTestRunList(TADispDataRecord&, uint8_t& resultCode, TTestRuns&) override { resultCode = 2; }
    std::optional<QStringList> GetWellNames(int32_t, int32_t&) override { return std::nullopt; }
    bool ImportDroppedFiles(const QStringList&, TIArray&) override { return false; }
    bool ImportTestRuns(TIArray&, const QStringList*) override { return false; }
    bool IsLargeTestRun(int32_t) override { return false; }
    bool HasSignatures(int32_t) override { return false; }
    int MergeTestruns(int32_t, int32_t, uint8_t&, uint8_t) override { return 1; }
    void RecalcHashValues(const TServiceAuthorisation&, TProgressBox*) override { }
    void AddChangeListener(TTestRunChangeListener) override { }
    bool RepairDatabase(const TServiceAuthorisation&, TProgressBox*) override { return false; }
    void Reset() override { }
    void SetCloseTestRunEvent(TCloseTestRunEvent event) override { m_closeEvent = std::move(event); }
    bool CreateSignature(int32_t) override { return false; }
    void StartMonitor() override { }
    void StopMonitor() override { }
    void NotifyListeners() override { }

private:
    std::map<int32_t, TestRun> m_runs;
    TCloseTestRunEvent m_closeEvent;
    TScopedInstall<ITestRunManager> m_install {TestRunManagerInstance(), this};
};

// Opens the run of that number through the installed test-run manager as the process manager does: the raw-data
// process is added, and the run becomes the chain's, only when it loaded. The process; nil when it did not load
// (outcome: its TestRunID).
TRawDataProcess* AddRawDataProcess(TProcessChain& chain, int32_t testRunID, int32_t* outcome = nullptr);
// A new chain with the run opened into its raw-data process; ready.
std::unique_ptr<TProcessChain> OpenTestRun(TestRun run, int32_t testRunID = 7);
// Three cycles of spectra from 400 to 420 nm in steps of 10, a blank in A01 and a sample in B01.
TestRun SmallSpectralRun();
TRawDataProcess* RootOf(const TProcessChain& chain);

// A process manager that is the program's for one scope (GetEngineProcessManager, and the data layer's).
class ScopedProcessManager : public TProcessManager {
public:
    explicit ScopedProcessManager(TCurveFitLoaderOptions loaderOptions = {})
        : TProcessManager(std::move(loaderOptions))
    { }
    // A new current chain with the run opened into it by CreateRawDataProcess; the chain.
    TProcessChain& OpenRun(TestRun run, int32_t testRunID = 7);

private:
    TScopedInstall<IEngineProcessManager> m_install {EngineProcessManagerInstance(), this};
};

// Makes a process of the chain and adds it; the process as its kind.
template <class P, class... Args> P* AddProcess(TProcessChain& chain, Args&&... args)
{
    auto process = std::make_unique<P>(&chain, std::forward<Args>(args)...);
    P* added = process.get();
    chain.AddProcess(std::move(process));
    return added;
}

// Which data groups of which source item a copy keeps.
using KeepGroup = std::function<bool(int item, const TDataGroup& group)>;

// Appends to the process a copy of every item of the source: values, used and invalid flags, wells, times. With
// keep only the groups it keeps, and an item without any is left out.
void CopySourceItems(TEvaluationProcess& process, const TEvaluationProcess& source, const KeepGroup& keep = {});

// A test kind computed from one source (two with a second source ID) that copies the first source's items. It
// counts its calculations and can note its ID in a shared trace; its settings are a given variant, compared by
// identity.
class CopyProcess : public TBasedOnProcess {
public:
    CopyProcess(TProcessChain* chain, int32_t sourceId, TProcessType type = tpReplicateStat,
        TProcessSettings settings = {}, int32_t secondSourceId = -1, std::vector<int32_t>* trace = nullptr);

    void Calculate() override;
    QString GetSettingsText() const override { return QStringLiteral("C") + QString::number(GetID()); }
    TIArray GetBasedOnIDs() const override;
    TProcessSettings GetSettings() const override { return m_settings; }
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override
    {
        return type == GetProcessType() && settings == m_settings;
    }

    // Bases the process on another one, as a change of a kind's settings would; the old source is forgotten.
    void SetSourceID(int32_t id)
    {
        m_basedOnProcID = id;
        m_source = nullptr;
    }

    int CalculateCount = 0;
    // Set before a Recalculate: the copy leaves out the other groups.
    KeepGroup Keep;
    // Run when the process is released, before its base's teardown (a kind's teardown that may raise).
    std::function<void()> OnRelease;

protected:
    void DoRelease() override;

private:
    TProcessSettings m_settings;
    int32_t m_secondSourceId;
    std::vector<int32_t>* m_trace;
};

// The same on a range of the chain (nil: a new one over all cycles).
class RangeCopyProcess : public TRangeBasedProcess {
public:
    RangeCopyProcess(TProcessChain* chain, int32_t sourceId, TRange* range, TProcessType type = tpKineticCalculation);
    void Calculate() override;
    int CalculateCount = 0;
};

// A settings store that records what is registered ("+<n> <start>..<stop>") and unregistered ("-<n>"); installed
// while it lives.
class RecordingFormSettings : public IFormSettings {
public:
    void RegisterRangeSettings(IRangeSettings* range) override;
    void UnregisterRangeSettings(int32_t rangeNumber) override;

    QStringList Events;
    std::map<int32_t, IRangeSettings*> Registered;

private:
    TScopedInstall<IFormSettings> m_install {FormSettingsInstance(), this};
};

} // namespace kivo::test
