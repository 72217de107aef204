/*
 * Builds test runs in memory and feeds them to the evaluation engine, so tests need no measurement
 * table. The builder's setters only record what is wanted; Build lays out the plate, computes data
 * for the wells that have content and adds the parameters. The in-memory manager keeps runs by
 * number and moves a run's contents out when it is opened. The copying processes take over the
 * data of a source process, which gives chains of dependent processes without real calculations,
 * and the settings store logs the calls it receives.
 */
#include "tools/harness/EngineTestRuns.h"

#include "core/Enumerations.h"
#include "core/TypeDefs.h"
#include "core/errors/AuditTrail.h"
#include "core/formats/NumberFormats.h"
#include "data/DataSet.h"
#include "model/Calculators.h"
#include "model/Parameter.h"
#include "tools/harness/ResultRecords.h"

#include <algorithm>
#include <stdexcept>

namespace kivo::test {

// The defaults make a run that needs no further setting: one chromatic, cycle times from 0 in
// steps of 10, and values that show where they come from.
TestRunBuilder::TestRunBuilder(int plateWells)
    : m_wells(plateWells)
    , m_chromatics {{QStringLiteral("485"), QStringLiteral("520"), QStringLiteral("520")}}
    , m_time([](int cycle) { return 10.0 * cycle; })
    , m_values([](const TWell& well, int channel, int chromatic, int cycle) {
        // Each origin has its own decimal place. Channel 1, chromatic 0, row 2, column 3 and cycle
        // 4 give 100000 + 0 + 2000 + 30 + 4 = 102034. From cycle 10 on the cycle carries into the
        // column's place, so longer runs need another function if values must stay distinct.
        return 100000.0 * channel + 10000.0 * chromatic + 1000.0 * well.Row() + 10.0 * well.Column() + cycle;
    })
{ }

TestRunBuilder& TestRunBuilder::Cycles(int count)
{
    m_cycles = count;
    return *this;
}

TestRunBuilder& TestRunBuilder::Channels(int count)
{
    // Channels are named by one letter from A, so the count is held between 1 and 26: 0 becomes 1
    // and 30 becomes 26.
    m_channels = std::clamp(count, 1, 26);
    return *this;
}

TestRunBuilder& TestRunBuilder::Chromatic(const QString& excitation, const QString& emission, const QString& emissionB)
{
    // The first call replaces the default chromatic and later calls append. A null emissionB
    // repeats the first emission, while an empty text that is not null is kept as given.
    if (m_defaultChromatic)
        m_chromatics.clear();
    m_defaultChromatic = false;
    m_chromatics.push_back({excitation, emission, emissionB.isNull() ? emission : emissionB});
    return *this;
}

TestRunBuilder& TestRunBuilder::MeasurementType(TMessTypID type)
{
    m_measType = type;
    return *this;
}

TestRunBuilder& TestRunBuilder::Times(std::function<double(int)> time)
{
    m_time = std::move(time);
    return *this;
}

TestRunBuilder& TestRunBuilder::Values(ValueFunction values)
{
    m_values = std::move(values);
    return *this;
}

TestRunBuilder& TestRunBuilder::CycleTemperatures(std::function<double(int)> temperature)
{
    m_cycleTemperature = std::move(temperature);
    return *this;
}

TestRunBuilder& TestRunBuilder::WellTemperatures(std::function<double(const TWell&)> temperature)
{
    m_wellTemperature = std::move(temperature);
    return *this;
}

TestRunBuilder& TestRunBuilder::Spectra(double start, double end, double step)
{
    // Build now makes spectra instead of cycle data. Channels and chromatics no longer shape the
    // values, but their counts still go into the parameters.
    m_spectral = true;
    m_start = start;
    m_end = end;
    m_step = step;
    return *this;
}

TestRunBuilder& TestRunBuilder::Content(const QString& group, const QString& content, const QStringList& wells,
    double concentration, double dilution, const QString& unit)
{
    m_contents.push_back({group, content, wells, concentration, dilution, unit});
    return *this;
}

TestRunBuilder& TestRunBuilder::FillPlate(const QString& group)
{
    m_fillGroup = group;
    return *this;
}

TestRunBuilder& TestRunBuilder::Text(TSemaId id, const QStringList& values)
{
    m_texts[id] = values;
    return *this;
}

TestRunBuilder& TestRunBuilder::Integer(TSemaId id, int value)
{
    m_integers[id] = value;
    return *this;
}

TestRunBuilder& TestRunBuilder::Parameter(TSemaId id, const TResultRecord& value)
{
    m_records[id] = value;
    return *this;
}

TestRunBuilder& TestRunBuilder::Without(TSemaId id)
{
    // Wins over defaults and over values set for the same id, whatever the order of the calls,
    // because the list is consulted only when the parameters are added. The orbital or matrix scan
    // parameter does not pass that check.
    m_without.push_back(id);
    return *this;
}

TestRunBuilder& TestRunBuilder::Unmeasured(const QStringList& wells)
{
    // These wells are left off the plate altogether, so Content passes over them and FillPlate
    // gives them no sample.
    m_unmeasured += wells;
    return *this;
}

TestRunBuilder& TestRunBuilder::WellScan(TGridTypes mode)
{
    m_scanMode = mode;
    return *this;
}

// The layout comes first because both data steps walk the plate's wells and skip those without
// content. The builder itself is not changed, so one builder can make several runs that share no
// objects.
TestRun TestRunBuilder::Build() const
{
    TestRun run;
    run.Plates = std::make_unique<TPlateManager>();
    TPlate* plate = run.Plates->AddPlate(std::make_unique<TPlate>(QStringLiteral("Plate"), m_wells));
    LayOutPlate(*plate);
    if (m_spectral)
        AddSpectra(run, *plate);
    else
        AddCycleData(run, *plate);
    AddParameters(run);
    return run;
}

void TestRunBuilder::LayOutPlate(TPlate& plate) const
{
    for (int row = 1; row <= plate.RowCount(); ++row)
        for (int column = 1; column <= plate.ColumnCount(); ++column)
            if (!m_unmeasured.contains(MakeWellName(row, column)))
                plate.AddWell(std::make_unique<TWell>(MakeWellName(row, column)));

    auto groupNamed = [&plate](const QString& name) {
        TGroup* group = plate.FindGroup(name);
        return group ? group : plate.AddGroup(std::make_unique<TGroup>(name, &plate));
    };
    for (const ContentEntry& entry : m_contents) {
        TGroup* group = groupNamed(entry.Group);
        // Entries with the same group and content share one TContent. Its concentration, unit and
        // dilution come from the first entry; a later one only adds wells.
        TContent* content = group->FindContent(entry.Content);
        if (!content)
            content = group->AddContent(
                std::make_unique<TContent>(entry.Content, entry.Concentration, entry.Unit, entry.Dilution));
        for (const QString& name : entry.Wells)
            if (TWell* well = plate.FindWell(name)) {
                well->SetGroup(group);
                content->AddWell(well);
            }
    }
    // Runs after the named contents, so only wells still free are filled. Each gets a content of
    // its own, numbered in the order of plate.Wells(). The number rises only for filled wells: if
    // the first well is taken, the second becomes X1. A null group name skips the step.
    if (!m_fillGroup.isNull()) {
        TGroup* group = groupNamed(m_fillGroup);
        int sample = 0;
        for (TWell* well : plate.Wells()) {
            if (well->Content())
                continue;
            TContent* content = group->AddContent(std::make_unique<TContent>(
                QStringLiteral("X") + QString::number(++sample), std::nan(""), QString(), std::nan("")));
            well->SetGroup(group);
            content->AddWell(well);
        }
    }
}

// Makes a new list on each call, since every data item and the spectra group take ownership of
// theirs. The time and temperature functions get an index from 0 while cycles are numbered from 1:
// by default cycle 3 gets the time m_time(2) = 20. Without a temperature function the temperature
// is NaN.
std::unique_ptr<TKineticWindowList> TestRunBuilder::CycleWindows() const
{
    auto windows = std::make_unique<TKineticWindowList>();
    auto window = std::make_unique<TKineticWindow>(1);
    for (int cycle = 0; cycle < m_cycles; ++cycle)
        window->AddCycle(std::make_unique<TCycle>(
            cycle + 1, m_time(cycle), m_cycleTemperature ? m_cycleTemperature(cycle) : std::nan("")));
    // The list takes a raw pointer, so release() keeps the window from being deleted here.
    windows->Add(window.release());
    return windows;
}

double TestRunBuilder::WellTemperature(const TWell& well) const
{
    return m_wellTemperature ? m_wellTemperature(well) : std::nan("");
}

// Stores one table of wavelengths by cycles for each well with content. The value function is
// called with channel 0 and the wavelength index in place of the chromatic, so by default
// neighbouring wavelengths differ by 10000.
void TestRunBuilder::AddSpectra(TestRun& run, const TPlate& plate) const
{
    run.Spectra = std::make_unique<TSpectraDataGroup>(
        plate.RowCount(), m_start, m_end, m_step, plate.ColumnCount(), CycleWindows());
    // The count is asked of the group instead of being worked out from start, end and step, so the
    // tables fit the group's own wavelengths.
    const int wavelengths = run.Spectra->WavelengthCount();
    for (TWell* well : plate.Wells()) {
        if (!well->Content())
            continue;
        TWellSpectrum spectrum;
        spectrum.Well = well;
        spectrum.Time = m_time(0);
        spectrum.Temperature = WellTemperature(*well);
        spectrum.SpectrumData = TSpectrumData(wavelengths, m_cycles);
        for (int w = 0; w < wavelengths; ++w) {
            spectrum.SpectrumData.SetWavelength(w, run.Spectra->WavelengthAt(w));
            for (int cycle = 0; cycle < m_cycles; ++cycle)
                spectrum.SpectrumData.SetValue(w, cycle, m_values(*well, 0, w, cycle));
        }
        run.Spectra->SetWellSpectrum(spectrum);
    }
}

// Makes one data item for each chromatic and channel, with the channel changing fastest: two
// chromatics and two channels give 0A, 0B, 1A, 1B. Tests that pick items by index depend on this
// order.
void TestRunBuilder::AddCycleData(TestRun& run, const TPlate& plate) const
{
    const uint8_t unitKind = RawDataUnitOfMessType[m_measType];
    for (int chromatic = 0; chromatic < int(m_chromatics.size()); ++chromatic) {
        for (int channel = 0; channel < m_channels; ++channel) {
            // Only channel index 1, named B, measures at EmissionB; the other channels use
            // Emission.
            const ChromaticEntry& entry = m_chromatics[size_t(chromatic)];
            auto data = std::make_unique<TEvaluationCycleData>(CycleWindows(),
                std::make_unique<TChromatic>(
                    chromatic, entry.Excitation, channel == 1 ? entry.EmissionB : entry.Emission),
                std::make_unique<TChannel>(QString(QChar(u'A' + channel))));
            data->UnitKind = unitKind;
            for (TWell* well : plate.Wells()) {
                if (!well->Content())
                    continue;
                auto values = std::make_unique<TSingleDataList>();
                values->Reserve(m_cycles);
                for (int cycle = 0; cycle < m_cycles; ++cycle) {
                    const double v = m_values(*well, channel, chromatic, cycle);
                    // A scan stores nine points around v whose mean is v, so the points agree with
                    // the well's value: for v = 100 they run from 96 to 104.
                    if (m_scanMode == gtNone)
                        values->Add(v, unitKind);
                    else
                        values->AddWellScan(v, unitKind, {v - 4, v - 3, v - 2, v - 1, v, v + 1, v + 2, v + 3, v + 4});
                }
                // The group holds a value for each cycle, so no single time fits and NaN is
                // passed; the times are in the cycle windows.
                data->AddDataGroup({well}, std::move(values), std::nan(""), WellTemperature(*well));
            }
            run.Data.push_back(std::move(data));
        }
    }
}

void TestRunBuilder::AddParameters(TestRun& run) const
{
    run.Parameters = std::make_unique<TParameterList>();
    auto add = [&](TSemaId id, const TResultRecordArray& values) {
        if (std::find(m_without.begin(), m_without.end(), id) == m_without.end())
            run.Parameters->AddParameter(std::make_unique<TParameter>(id, QString(), QString(), values, 0));
    };
    // The counts follow the builder, and values from Integer then overwrite them.
    // Integer(SP_NoOfCycles, 5) changes only the stated count, while the data still have m_cycles
    // cycles, so a test can make parameters and data disagree on purpose.
    std::map<TSemaId, int> integers {{SP_NoOfWells, m_wells}, {SP_NoOfCycles, m_cycles}, {SP_NoOfChannels, m_channels},
        {SP_NoOfChroma, int(m_chromatics.size())}};
    for (const auto& [id, value] : m_integers)
        integers[id] = value;
    for (const auto& [id, value] : integers)
        add(id, {IntRecord(value)});
    // Records are added as they are; unlike integers and texts they are not merged with the
    // defaults.
    for (const auto& [id, record] : m_records)
        add(id, {record});
    add(SP_MeasTyp, {OrdinalRecord(tpMessTypID, m_measType)});
    std::map<TSemaId, QStringList> texts {{SP_TestName, {QStringLiteral("Test")}},
        {SP_IdNumber, {QString(), QString(), QString()}}, {SP_Comment, {QString()}}, {SP_AuditTrail, {QString()}},
        {SP_Signatures, {QString()}}, {SP_ConcUnit, {QString()}}};
    // An entry replaces the whole list of its id: one text for SP_IdNumber leaves one record where
    // the default has three.
    for (const auto& [id, values] : m_texts)
        texts[id] = values;
    for (const auto& [id, values] : texts) {
        TResultRecordArray records;
        for (const QString& text : values)
            records.push_back(TextRecord(text));
        add(id, records);
    }
    if (m_scanMode != gtNone) {
        add(SP_ScanMode, {OrdinalRecord(tpGridTypes, m_scanMode)});
        add(SP_WellWidth, {DoubleRecord(6.5)});
        // Orbital scans get a parameter class of their own; any other scan mode is described as a
        // matrix.
        if (m_scanMode == gtOrbital)
            run.Parameters->AddParameter(std::make_unique<TOrbitalScanParameter>(3.0));
        else
            run.Parameters->AddParameter(std::make_unique<TMatrixScanParameter>(3, dBiLeftHorTop, 1000.0, 3.0, "FF80"));
    }
}

// ---- the test-run manager

void InMemoryTestRunManager::Add(int32_t testRunNo, TestRun run)
{
    // A run already stored under this number is replaced.
    m_runs[testRunNo] = std::move(run);
}

// Hands the run over by moving, so its contents can be fetched once. The number stays in the map,
// and a second opening finds the entry but gets null pointers. For an unknown number or a declined
// opening the data are empty and the outputs other than aborted stay as they were.
TMeasuredData InMemoryTestRunManager::OpenTestRun(int32_t& testRunNo, std::unique_ptr<TParameterList>& parameters,
    std::unique_ptr<TPlateManager>& plates, QString& storedHashText, QString& mapVersion, bool& aborted,
    std::unique_ptr<TSpectraDataGroup>& spectra)
{
    // Counted before anything can fail, so declined and failing openings count too. The hook runs
    // before Decline, Raise and the map are read and can still change the outcome of this call.
    ++OpenCount;
    if (OnOpen)
        OnOpen();
    aborted = Decline;
    if (Raise)
        throw std::runtime_error("the measurement table cannot be read");
    auto found = m_runs.find(testRunNo);
    if (found == m_runs.end() || Decline)
        return {};
    TestRun& run = found->second;
    parameters = std::move(run.Parameters);
    plates = std::move(run.Plates);
    spectra = std::move(run.Spectra);
    storedHashText = InfoText;
    mapVersion = MapVersion;
    return std::move(run.Data);
}

std::unique_ptr<TDataSet> InMemoryTestRunManager::GetTestRunRecord(int32_t)
{
    return nullptr;
}

int32_t InMemoryTestRunManager::GetMaxTestRunNo()
{
    // The map is ordered by number, so its last key is the greatest. Runs already opened still
    // count, as their entries remain.
    return m_runs.empty() ? 0 : m_runs.rbegin()->first;
}

TRawDataProcess* AddRawDataProcess(TProcessChain& chain, int32_t testRunID, int32_t* outcome)
{
    // The outcome is needed as a reference, so a local takes it and callers who do not want it may
    // pass null.
    int32_t result = 0;
    TRawDataProcess* raw = OpenRawDataProcess(chain, testRunID, result);
    if (outcome)
        *outcome = result;
    return raw;
}

TestRun SmallSpectralRun()
{
    // Only A01 and B01 have content and therefore a spectrum; the other wells are on the plate but
    // carry no data.
    return TestRunBuilder(96)
        .MeasurementType(MESSID_SPECTRO)
        .Cycles(3)
        .Spectra(400, 420, 10)
        .Content("A", "B", {"A01"})
        .Content("A", "X1", {"B01"})
        .Build();
}

std::unique_ptr<TProcessChain> OpenTestRun(TestRun run, int32_t testRunID)
{
    // The manager is not passed on, yet it holds the run and must live until the process has been
    // opened. Afterwards it can go, because the contents have been moved out.
    InMemoryTestRunManager manager;
    manager.Add(testRunID, std::move(run));
    auto chain = std::make_unique<TProcessChain>();
    AddRawDataProcess(*chain, testRunID);
    return chain;
}

TRawDataProcess* RootOf(const TProcessChain& chain)
{
    // Null when the chain has no raw data process or one of another class.
    return dynamic_cast<TRawDataProcess*>(chain.GetRawDataProcess());
}

TProcessChain& ScopedProcessManager::OpenRun(TestRun run, int32_t testRunID)
{
    InMemoryTestRunManager runs;
    runs.Add(testRunID, std::move(run));
    // The chain must exist first, since the process is created into it by its id. The process id
    // written to the local is not handed on; callers get the chain.
    const int32_t chainId = NewChain();
    int32_t id = -1;
    CreateRawDataProcess(testRunID, id, chainId);
    return *GetChain(chainId);
}

// ---- the copying kinds

void CopySourceItems(TEvaluationProcess& process, const TEvaluationProcess& source, const KeepGroup& keep)
{
    // Copies item by item and group by group. With a keep function, rejected groups are left out
    // and an item left without groups is dropped, so later items move up; the function still gets
    // the index in the source. Without one, empty items are copied too.
    for (int d = 0; d < source.GetDataCount(); ++d) {
        const TEvaluationData* item = source.GetData(d);
        std::unique_ptr<TEvaluationData> copy = item->CreateEmptyCopy(true);
        copy->UnitKind = item->UnitKind;
        for (int g = 0; g < item->AllDataGroupCount(); ++g) {
            const TDataGroup* group = item->GetAllDataGroup(g);
            if (keep && !keep(d, *group))
                continue;
            auto values = std::make_unique<TSingleDataList>();
            for (int i = 0; i < group->DataCount(); ++i) {
                const TSingleData from = group->GetSingleData(i);
                // The raw value is added with the transformer of the target process, so the
                // source's transformation is not carried over. The invalid reason and the used
                // flag are not part of Add and are copied separately.
                TSingleData to = values->Add(from.RawValue(), from.UnitKind(), process.Transformer());
                to.SetInvalid(from.InvalidReason());
                to.SetUsed(from.IsUsed());
            }
            copy->AddDataGroup(group->Wells(), std::move(values), group->Time(), group->Temperature());
        }
        copy->NumberFormat = GetResultNumberFormat(&process, copy.get(), vRawData);
        if (!keep || copy->AllDataGroupCount() > 0)
            process.AddData(std::move(copy));
    }
}

CopyProcess::CopyProcess(TProcessChain* chain, int32_t sourceId, TProcessType type, TProcessSettings settings,
    int32_t secondSourceId, std::vector<int32_t>* trace)
    : TBasedOnProcess(chain, type)
    , m_settings(settings)
    , m_secondSourceId(secondSourceId)
    , m_trace(trace)
{
    // The source id must be set before Calculate, which depends on it. Inside the constructor the
    // call runs this class's version even for a derived object, and a Keep assigned after
    // construction has no effect on this first copy.
    m_basedOnProcID = sourceId;
    Calculate();
}

TIArray CopyProcess::GetBasedOnIDs() const
{
    // A negative id means that there is no second source.
    if (m_secondSourceId < 0)
        return {m_basedOnProcID};
    return {m_basedOnProcID, m_secondSourceId};
}

void CopyProcess::Calculate()
{
    // Counted and traced before the readiness check, so a call that copies nothing is recorded
    // too.
    ++CalculateCount;
    if (m_trace)
        m_trace->push_back(GetID());
    TBasedOnProcess::Calculate();
    if (!m_ready)
        return;
    // The second source is only attached; the data come from m_source alone.
    if (m_secondSourceId >= 0)
        AttachTo(m_chain->GetProcessByID(m_secondSourceId));
    CopySourceItems(*this, *m_source, Keep);
    // Cleared after use, so the next copy waits until m_ready has been set again.
    m_ready = false;
}

void CopyProcess::DoRelease()
{
    // The hook runs before the base class releases, while the process still has its state.
    if (OnRelease)
        OnRelease();
    TBasedOnProcess::DoRelease();
}

RangeCopyProcess::RangeCopyProcess(TProcessChain* chain, int32_t sourceId, TRange* range, TProcessType type)
    : TRangeBasedProcess(chain, type, range)
{
    m_basedOnProcID = sourceId;
    Calculate();
}

void RangeCopyProcess::Calculate()
{
    // Works like CopyProcess but without a filter, and the range has no influence on what is
    // copied. TBasedOnProcess is called directly, passing over the immediate base class.
    ++CalculateCount;
    TBasedOnProcess::Calculate();
    if (!m_ready)
        return;
    CopySourceItems(*this, *m_source);
    m_ready = false;
}

// ---- the recording settings store

void RecordingFormSettings::RegisterRangeSettings(IRangeSettings* range)
{
    // Range 2 from 1 to 5 is logged as "+2 1..5" and its removal as "-2", so a test can compare
    // the order of calls as text.
    Events.append(
        QStringLiteral("+%1 %2..%3").arg(range->GetID()).arg(range->GetStartIndex()).arg(range->GetStopIndex()));
    // Only the pointer is kept, so a range must be unregistered before it is destroyed.
    // Registering the same id again replaces the pointer.
    Registered[range->GetID()] = range;
}

void RecordingFormSettings::UnregisterRangeSettings(int32_t rangeNumber)
{
    // Logged even for a number that is not registered; the erase then does nothing.
    Events.append(QStringLiteral("-%1").arg(rangeNumber));
    Registered.erase(rangeNumber);
}

} // namespace kivo::test
