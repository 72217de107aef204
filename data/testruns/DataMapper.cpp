/*
 * Turns the database rows of one test run into the program's evaluation objects, with a mapping
 * document deciding which stored fields carry which values. The constructor builds the semantic
 * map and the parameter list and derives the settings the later steps share: cycle count, plate
 * mode, well scan, correction factor and the kinetic window of each cycle. Both loaders first
 * build the plate layout, hand it and the parameters to the caller, then walk the filtered rows of
 * the one shared cursor, so the order of filtering and reading matters throughout. Missing or
 * damaged numbers become NaN instead of stopping the load, while an exception during the row walk
 * is reported and discards the whole result.
 */
#include "data/testruns/DataMapper.h"

#include "core/GlobalPaths.h"
#include "core/ReaderRegistry.h"
#include "core/TableList.h"
#include "core/XMLDocument.h"
#include "core/errors/HandledException.h"
#include "core/formats/NumberFormats.h"
#include "data/rules/LayoutFactory.h"
#include "data/rules/ParameterList.h"
#include "data/rules/SemaMap.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

namespace {

const QString kMapperSender = QStringLiteral("TDataMapper");
// The values of the reader carry this unit kind.
constexpr uint8_t kRawUnitKind = 1;
// The loading boxes sit this far below the main window's top.
constexpr int32_t kProgressTop = 100;

// Rows with such names are not turned into wells. ReadWellNames and LoadMeasurementData both use
// this test, so the list of names and the loaded groups leave out the same rows.
bool isNoWell(const QString& name)
{
    return name.isEmpty() || name == QLatin1String("0ABS") || name == QLatin1String("1ABS");
}

} // namespace

// Each early return leaves a usable but reduced object: without a document DocumentMap gives null,
// and without a map CreateLayout fails, so both loaders return null.
TDataMapper::TDataMapper(int testRunNo)
    : m_testRunNo(testRunNo)
{
    std::unique_ptr<TXMLDocument> document = GetMappingDocument();
    if (!document)
        return;
    m_hasDocument = true;
    m_map = TEvalSMMap::Create(document->DocumentElement(), testRunNo);
    if (!m_map)
        return;
    m_parameters = TParameterList::Create(*m_map);
    // The raw pointer outlives the ownership: HandOut moves m_parameters to the caller, and all
    // later reads go through m_params.
    m_params = m_parameters.get();
    TMessMode mode = mmUnknown;
    m_parameters->GetMessModeValue(SP_MessMode, 0, mode);
    m_plateMode = mode == mmPlatemode;
    m_parameters->GetMessTypIdValue(SP_MeasTyp, 0, m_measType);
    m_parameters->GetIntValue(SP_NoOfCycles, 0, m_cycles);
    // A negative count would turn into a huge size in the size_t casts below, so it is cut to zero
    // here.
    m_cycles = std::max(m_cycles, 0);
    m_parameters->GetBoolValue(SP_SpectroUsed, 0, m_spectral);
    double kFactor = kNaN;
    m_parameters->GetDoubleValue(SP_KFactor, 0, kFactor);
    // The factor counts only for the MESSID_POLAR1 measurement type and only when it is finite,
    // positive and not 1; otherwise ReadValues leaves the numbers as they were read.
    m_kFactorUsed = std::isfinite(kFactor) && kFactor > 0 && kFactor != 1.0 && m_measType == MESSID_POLAR1;
    if (m_kFactorUsed)
        m_kFactor = kFactor;
    TGridTypes scanMode = gtNone;
    double wellWidth = 0;
    // Both parameters must be present, but only the presence of the well width matters, not its
    // value. The comparison relies on the order of TGridTypes: modes up to and including gtOrbital
    // do not count as a well scan.
    m_wellScan = m_parameters->GetGridTypeValue(SP_ScanMode, 0, scanMode)
        && m_parameters->GetDoubleValue(SP_WellWidth, 0, wellWidth) && scanMode > gtOrbital;

    int32_t windows = 0;
    m_parameters->GetIntValue(SP_NoOfKinWindows, 0, windows);
    std::vector<int64_t> ends; // running sums of the windows' cycle counts
    int64_t sum = 0;
    for (int w = 0; w < windows; ++w) {
        int32_t length = 0;
        m_parameters->GetIntValue(SP_KinWindow, w, length);
        // A negative length counts as zero so that the sums never fall, which the binary search
        // below requires.
        sum += std::max(length, 0);
        ends.push_back(sum);
    }
    m_windowOfCycle.assign(size_t(m_cycles), 0);
    for (int cycle = 0; cycle < m_cycles; ++cycle) {
        // The first window whose running sum exceeds the cycle; the first window when none does.
        const auto it = std::upper_bound(ends.begin(), ends.end(), int64_t(cycle));
        // With window lengths 3, 0 and 2 the sums are 3, 3 and 5: cycle 2 falls into window 0 and
        // cycle 3 into window 2, because the empty window 1 has no sum above 3 of its own. A cycle
        // 5 would lie past the last sum and go to window 0.
        m_windowOfCycle[size_t(cycle)] = it == ends.end() ? 0 : int(it - ends.begin());
    }
}

TDataMapper::~TDataMapper()
{
    CloseProgressMessage(m_progress);
}

// Prefers the map built for evaluation. When a document was found but no such map came of it, the
// general test run map answers instead, so the reader and version questions can still be asked for
// a run that cannot be loaded here.
TSemaMap* TDataMapper::DocumentMap() const
{
    if (m_map)
        return m_map.get();
    return m_hasDocument ? GetTestrunSemaMap() : nullptr;
}

bool TDataMapper::IsMapForReader() const
{
    TSemaMap* map = DocumentMap();
    if (!map)
        return false;
    QString letters;
    int instance = 0;
    // The map names its target reader without an instance number, so only the letters are
    // compared; an identifier that cannot be split is compared whole.
    if (!SplitReaderShortId(ReaderShortId, letters, instance))
        letters = ReaderShortId;
    return map->GetStringValue(SN_TargetReader, 0) == letters;
}

// Compares major and minor number with each entry of the version table, whose keys are the running
// numbers "0", "1" and so on. A missing map, a missing table or an unreadable reader version gives
// false.
bool TDataMapper::IsReaderVersionSupported() const
{
    if (!DocumentMap())
        return false;
    const ITableList* tables = GetTableList();
    const ILookupTable* table = tables ? tables->FindTable(QString::fromLatin1(TSemaIdNames[SP_Version])) : nullptr;
    if (!table)
        return false;
    int major = 0;
    int minor = 0;
    if (!ParseMajorMinorVersion(ReaderVersionText, major, minor))
        return false;
    for (int i = 0; i < table->Count(); ++i) {
        QString value;
        table->GetValue(QString::number(i), value);
        int entryMajor = 0;
        int entryMinor = 0;
        // An entry that does not parse ends the search with false, so entries after it are not
        // considered.
        if (!ParseMajorMinorVersion(value, entryMajor, entryMinor))
            return false;
        if (entryMajor == major && entryMinor == minor)
            return true;
    }
    return false;
}

QString TDataMapper::GetMapVersion() const
{
    TSemaMap* map = DocumentMap();
    return map ? map->GetStringValue(SN_MapVersion, 0) : QString();
}

// A cycle outside the table belongs to window 0, the same fallback the constructor uses.
int TDataMapper::KineticWindowOfCycle(int cycle) const
{
    return cycle >= 0 && cycle < int(m_windowOfCycle.size()) ? m_windowOfCycle[size_t(cycle)] : 0;
}

// Fills one time per cycle. When the time rows cannot be selected or there are none, all entries
// stay NaN, but the vector still has m_cycles entries, which CreateCycles relies on when it
// indexes it.
void TDataMapper::ReadCycleTimes()
{
    m_cycleTimes.assign(size_t(m_cycles), kNaN);
    if (!m_map->FilterTimeRows() || m_map->Eof())
        return;
    for (int i = 0; i < m_cycles; ++i)
        m_cycleTimes[size_t(i)] = m_map->GetDoubleValue(SM_TimeValue, i);
}

bool TDataMapper::CreateLayout()
{
    if (!m_map || !m_params)
        return false;
    try {
        // The layout factory receives the cycle times, so they must be read first.
        ReadCycleTimes();
        TLayoutFactory factory(*m_map, *m_params, m_cycleTimes);
        m_plates = factory.CreatePlateManager();
    } catch (const std::exception&) {
        // A failure while building leaves no half-made layout; the caller only sees false.
        m_plates.reset();
    }
    // Kept as a raw pointer because HandOut gives the ownership away while FindWell still needs
    // the plates.
    m_plateManager = m_plates.get();
    return m_plates && m_plates->PlateCount() > 0;
}

// Only plate mode fills these values; otherwise, or without rows, they stay NaN. The vector gets
// m_cycles entries in either case, since CreateCycles reads one for each cycle.
void TDataMapper::ReadSecondValues()
{
    m_secondValues.assign(size_t(m_cycles), kNaN);
    if (!m_plateMode || !m_map->FilterCycleValueRows() || m_map->Eof())
        return;
    const TDArray values = ReadValues(SM_MeasValues, m_cycles, 0);
    std::copy_n(values.begin(), std::min(values.size(), m_secondValues.size()), m_secondValues.begin());
}

// Takes the names from the rows of chromatic 0 and channel 0, in row order. This moves the filter
// and the cursor, so a loader must select its own rows afterwards.
QStringList TDataMapper::ReadWellNames()
{
    QStringList names;
    if (!m_map->FilterChannel(0, 0))
        return names;
    for (; !m_map->Eof(); m_map->Next()) {
        const QString name = m_map->GetStringValue(SM_Wellname, 0);
        if (!isNoWell(name))
            names << name;
    }
    return names;
}

// Takes the well name from the row the cursor stands on, so it must run before the cursor moves
// on. Positions count from 0 and are reported from 1: position 4 is named as value 5.
void TDataMapper::ReportUnreadable(const std::vector<int>& positions, const QString& field)
{
    const QString well = m_map->GetStringValue(SM_Wellname, 0);
    for (int position : positions)
        ReportHandledError(kMapperSender,
            QStringLiteral("Test run %1, well %2: value %3 of %4 cannot be read")
                .arg(m_testRunNo)
                .arg(well)
                .arg(position + 1)
                .arg(field),
            QStringLiteral("EDatabaseError"),
            QStringLiteral("A damaged value of test run %1 is shown as missing.").arg(m_testRunNo),
            QStringLiteral("TDataMapper.ReadValues"), false);
}

TDArray TDataMapper::ReadValues(TSemaId id, int count, int index)
{
    m_unreadable.clear();
    TDArray values = m_map->GetArrayValue(id, count, index, &m_unreadable);
    if (!m_unreadable.empty())
        ReportUnreadable(m_unreadable, QString::fromLatin1(TSemaIdNames[id]));
    // Pads a short result with NaN so that callers can index up to the count they asked for.
    values.resize(size_t(std::max(count, 0)), kNaN);
    // Only channel "B" is scaled, so LoadMeasurementData must set m_channelName before it reads
    // that channel's rows. Well scan points come through here too and are scaled alike; NaN stays
    // NaN.
    if (m_kFactorUsed && m_channelName == QLatin1String("B"))
        for (double& value : values)
            value *= m_kFactor;
    return values;
}

// Builds a new window list on each call, since each data object takes ownership of its own.
// ReadCycleTimes and ReadSecondValues must have run before, as both vectors are indexed by cycle.
std::unique_ptr<TKineticWindowList> TDataMapper::CreateCycles()
{
    auto windows = std::make_unique<TKineticWindowList>();
    windows->SetOwnsObjects(true);
    for (int i = 0; i < m_cycles; ++i) {
        const int w = KineticWindowOfCycle(i);
        // A window of no cycles keeps its number and stays empty.
        while (w >= windows->Count())
            windows->Add(new TKineticWindow(windows->Count()));
        TKineticWindow* window = windows->GetItem(w);
        // Cycles are numbered from 1 in the model, while the vectors count from 0.
        window->AddCycle(std::make_unique<TCycle>(i + 1, m_cycleTimes[size_t(i)], m_secondValues[size_t(i)], window));
    }
    return windows;
}

// For a well scan the scan points of each cycle are read here from the current row, so the cursor
// must still stand on the well whose values are passed in.
void TDataMapper::CreateSingleData(TDataGroup& group, const TDArray& values)
{
    TSingleDataList& list = group.SingleData();
    list.Reserve(m_cycles);
    const int scanPoints = m_wellScan ? GetMaxScanMatrixSize() : 0;
    for (int i = 0; i < m_cycles; ++i) {
        if (m_wellScan)
            list.AddWellScan(values[size_t(i)], kRawUnitKind, ReadValues(SM_WellScanValues, scanPoints, i));
        else
            list.Add(values[size_t(i)], kRawUnitKind);
    }
}

// In plate mode a well has no time of its own and NaN is given; the same holds for the temperature
// below.
double TDataMapper::GetMeasTime()
{
    return m_plateMode ? kNaN : m_map->GetDoubleValue(SM_MeasTime, 0);
}

double TDataMapper::GetMeasTemp()
{
    return m_plateMode ? kNaN : m_map->GetDoubleValue(SM_MeasTemp, 0);
}

// Looks on the last plate of the layout. After HandOut the caller owns the plates, so they must
// stay alive while a load runs.
TWell* TDataMapper::FindWell(const QString& name) const
{
    if (!m_plateManager || m_plateManager->PlateCount() == 0)
        return nullptr;
    return m_plateManager->GetPlate(m_plateManager->PlateCount() - 1)->FindWell(name);
}

// Channel 0 is "A" and any other is "B". Without channels the letter is empty, and CreateChromatic
// then takes the emission filter of "B".
QString TDataMapper::GetChannelLetter(int channel) const
{
    if (m_channels < 1)
        return QString();
    return channel == 0 ? QStringLiteral("A") : QStringLiteral("B");
}

std::unique_ptr<TChannel> TDataMapper::CreateChannel(int channel) const
{
    return m_channels < 1 ? nullptr : std::make_unique<TChannel>(GetChannelLetter(channel));
}

// The excitation filter is read through the map, the emission filter from the parameter list,
// where each of the two channels has its own entry.
std::unique_ptr<TChromatic> TDataMapper::CreateChromatic(int chromatic, int channel) const
{
    const QString excitation = m_map->GetStringValue(SP_ExcitFilter, chromatic);
    QString emission;
    m_params->GetStringValue(
        GetChannelLetter(channel) == QLatin1String("A") ? SP_EmissFilter : SP_EmissFilterB, chromatic, emission);
    return std::make_unique<TChromatic>(chromatic, excitation, emission);
}

TPlateManager* TDataMapper::HandOut(std::unique_ptr<TPlateManager>& plates, std::unique_ptr<TParameterList>& parameters)
{
    // The parameter list stays readable through m_params: the caller keeps it while the load runs.
    plates = std::move(m_plates);
    // Once moved, the list is gone from here, so a second load leaves the caller's pointer
    // untouched and goes on reading the list given out first. That list must therefore still
    // exist.
    if (m_parameters)
        parameters = std::move(m_parameters);
    return plates.get();
}

void TDataMapper::ShowLoadingBox(const QString& text, int64_t values)
{
    m_progressPosition = 1;
    // Small loads show no box; StepProgress then does nothing.
    if (values <= ProgressThreshold)
        return;
    // The number of values is computed in 64 bits and cut to the largest 32-bit number, which is
    // all the box can take as its maximum.
    m_progress = ShowProgressMessage(QStringLiteral("Loading..."), text, 1,
        int32_t(std::min<int64_t>(values, std::numeric_limits<int32_t>::max())), false);
    if (m_progress)
        m_progress->SetTopPosition(kProgressTop);
}

void TDataMapper::StepProgress()
{
    if (!m_progress)
        return;
    // One step stands for one row of a well, which holds m_cycles values, matching the maximum
    // counted in values.
    m_progressPosition += m_cycles;
    SetProgressPosition(m_progress.get(), m_progressPosition);
}

// Gives one data object per chromatic and channel, with the channel changing fastest: two of each
// give 0A, 0B, 1A, 1B. Null means that the layout could not be built or that reading failed; in
// the second case the plates and parameters have already gone to the caller.
std::unique_ptr<TEvaluationDataList> TDataMapper::LoadMeasurementData(
    std::unique_ptr<TPlateManager>& plates, std::unique_ptr<TParameterList>& parameters)
{
    if (!CreateLayout())
        return nullptr;
    HandOut(plates, parameters);
    auto list = std::make_unique<TEvaluationDataList>();
    // The data belong to the list until the caller takes them.
    list->SetOwnsObjects(true);
    try {
        m_channels = 0;
        // Set to zero first, so a parameter that cannot be read leads to no passes through the
        // loops and an empty list rather than a failure.
        int32_t chromatics = 0;
        m_params->GetIntValue(SP_NoOfChannels, 0, m_channels);
        m_params->GetIntValue(SP_NoOfChroma, 0, chromatics);
        ReadSecondValues();
        const QStringList names = ReadWellNames();
        ShowLoadingBox(QStringLiteral("Loading data - please wait..."),
            int64_t(names.size() - 1) * m_channels * chromatics * m_cycles);
        for (int c = 0; c < chromatics; ++c) {
            for (int k = 0; k < m_channels; ++k) {
                std::unique_ptr<TChannel> channel = CreateChannel(k);
                if (channel)
                    m_channelName = channel->Name();
                std::unique_ptr<TChromatic> chromatic = CreateChromatic(c, k);
                auto* data = new TEvaluationCycleData(CreateCycles(), std::move(chromatic), std::move(channel));
                // Added before its rows are read, so the list frees it if an exception interrupts
                // the loop.
                list->Add(data);
                // The groups refer to the windows their data object owns, not to copies, so they
                // depend on that object staying alive.
                const TKineticWindowList* windows = &data->KineticWindows();
                // A failed selection would leave the rows of another channel under the cursor, so
                // the load is abandoned instead of mixing them in.
                if (!m_map->FilterChannel(c, k))
                    throw EHandledException(
                        QStringLiteral("Test run %1: the channel rows cannot be selected").arg(m_testRunNo),
                        QStringLiteral("EDatabaseError"), QString(), QStringLiteral("TDataMapper.LoadMeasurementData"),
                        false);
                for (; !m_map->Eof(); m_map->Next()) {
                    const QString name = m_map->GetStringValue(SM_Wellname, 0);
                    if (isNoWell(name))
                        continue;
                    TDataGroupWells wells {FindWell(name)};
                    const TDArray values = ReadValues(SM_MeasValues, m_cycles, 0);
                    TDataGroup* group = data->AppendDataGroup(std::make_unique<TDataGroup>(
                        std::move(wells), GetMeasTime(), GetMeasTemp(), std::make_unique<TSingleDataList>(), data));
                    CreateSingleData(*group, values);
                    group->SingleData().SetCycles(windows);
                    StepProgress();
                }
            }
        }
    } catch (const std::exception& e) {
        GetErrorManager()->HandleError(kMapperSender, e);
        list.reset();
    }
    // Reached after success and failure alike, so neither the box nor the row filter is left
    // behind for the next use.
    CloseProgressMessage(m_progress);
    m_map->ClearFilter();
    return list;
}

bool TDataMapper::ReadLambdaRange(double& start, double& end, double& step) const
{
    QString range;
    if (!m_params->GetStringValue(SP_LambdaRange, 0, range))
        return false;
    // Splits at the first dash and trims both halves: "300 - 500" gives start 300 and end 500.
    const int dash = range.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return false;
    step = kNaN;
    if (!TryStrToValue(range.left(dash).trimmed(), start) || !TryStrToValue(range.mid(dash + 1).trimmed(), end))
        return false;
    // The step width may be stored as a whole or a fractional number; the whole one is tried
    // first. If neither can be read, step stays NaN and the range is refused.
    int32_t intStep = 0;
    if (m_params->GetIntValue(SP_LambdaStepWidth, 0, intStep))
        step = intStep;
    else
        m_params->GetDoubleValue(SP_LambdaStepWidth, 0, step);
    return std::isfinite(step);
}

// Works well by well, where the rows of one well are its wavelengths. Values are read straight
// from the cursor and not through ReadValues, so the correction factor is not applied. An
// unreadable wavelength range gives null although the plates and parameters are already handed
// out.
std::unique_ptr<TSpectraDataGroup> TDataMapper::LoadSpectraData(
    std::unique_ptr<TPlateManager>& plates, std::unique_ptr<TParameterList>& parameters)
{
    if (!CreateLayout())
        return nullptr;
    TPlateManager* plateManager = HandOut(plates, parameters);
    int32_t wavelengths = 0;
    m_params->GetIntValue(SP_NoOfChroma, 0, wavelengths);
    double start = 0;
    double end = 0;
    double step = 0;
    if (!ReadLambdaRange(start, end, step))
        return nullptr;
    std::unique_ptr<TSpectraDataGroup> group;
    try {
        ReadSecondValues();
        // CreateLayout succeeds only with at least one plate, so plate 0 exists here.
        const TPlate* plate = plateManager->GetPlate(0);
        group = std::make_unique<TSpectraDataGroup>(
            plate->RowCount(), start, end, step, plate->ColumnCount(), CreateCycles());
        const QStringList names = ReadWellNames();
        ShowLoadingBox(QStringLiteral("Loading spectra data - please wait..."),
            int64_t(names.size() - 1) * wavelengths * m_cycles);
        TDSWrapper* cursor = m_map->MeasCursor();
        const TFldName wavelengthField {QStringLiteral("WAVELENGTH"), 0, esMeasDB};
        const TFldName valueField {QStringLiteral("M1"), 0, esMeasDB};
        for (const QString& name : names) {
            // A well whose rows cannot be selected is left out; the others are still loaded.
            if (!m_map->FilterWell(name))
                continue;
            TWellSpectrum spectrum;
            spectrum.Well = FindWell(name);
            // Each well's spectrum carries the time and temperature of its own record.
            spectrum.Time = GetMeasTime();
            spectrum.Temperature = GetMeasTemp();
            // Wavelengths the reader did not store stay NaN.
            spectrum.SpectrumData = TSpectrumData(wavelengths, m_cycles);
            // Stops at whichever ends first, the expected number of wavelengths or the stored
            // rows, so surplus rows are not written past the end of the spectrum.
            for (int t = 0; t < wavelengths && !cursor->Eof(); ++t) {
                double wavelength = kNaN;
                if (cursor->GetFieldFloatNaN(wavelength, wavelengthField, 0) == frcValue)
                    spectrum.SpectrumData.SetWavelength(t, wavelength);
                // Cleared for each row, because one report covers the damaged values of one
                // wavelength only.
                m_unreadable.clear();
                for (int i = 0; i < m_cycles; ++i) {
                    double value = kNaN;
                    const TFieldReadCode code = cursor->GetFieldFloatNaN(value, valueField, i);
                    // Only a read error is reported. Any other result without a value is stored as
                    // NaN silently.
                    if (code == frcError)
                        m_unreadable.push_back(i);
                    spectrum.SpectrumData.SetValue(t, i, code == frcValue ? value : kNaN);
                }
                if (!m_unreadable.empty())
                    ReportUnreadable(m_unreadable, QStringLiteral("M"));
                StepProgress();
                cursor->Next();
            }
            group->SetWellSpectrum(spectrum);
        }
    } catch (const std::exception& e) {
        GetErrorManager()->HandleError(kMapperSender, e);
        group.reset();
    }
    CloseProgressMessage(m_progress);
    m_map->ClearFilter();
    return group;
}

} // namespace kivo
