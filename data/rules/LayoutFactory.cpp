/*
 * Walks the records of the measurement table once and turns them into a plate with groups,
 * contents and wells. Values that hold for the whole plate or for one pump come from the parameter
 * list, while group, content, well name, dilution and pump volume come from the map's current
 * record. The helpers therefore read whatever record the loop in CreatePlateManager stands on and
 * must not move the cursor. Measurement mode, injection flag and cycle times are fixed on
 * construction and decide how each well's injections are placed.
 */
#include "data/rules/LayoutFactory.h"

#include "data/rules/ParameterList.h"
#include "data/rules/SemaMap.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace kivo {

namespace {

// The group of the records that follow no layout any more.
const QString kLayoutEnd = QStringLiteral("%");
// The reader type whose pumps each fill from their own volume and which gives start times in well mode only.
const QString kReaderTD = QStringLiteral("TD");
// Pumps count from 0 to 3 here; the same number is the value index of the pump parameters and of
// SM_VolOfPump.
constexpr int kPumpCount = 4;

} // namespace

TLayoutFactory::TLayoutFactory(TEvalSMMap& map, const TParameterList& parameters, TDArray cycleTimes)
    : m_map(map)
    , m_parameters(parameters)
    , m_cycleTimes(std::move(cycleTimes))
{
    // A parameter that is absent or of another kind leaves its member untouched, so the defaults
    // stay: an empty name, 0 wells, mmUnknown.
    m_parameters.GetStringValue(SP_PlateName, 0, m_plateName);
    m_parameters.GetIntValue(SP_NoOfWells, 0, m_numberOfWells);
    m_parameters.GetMessModeValue(SP_MessMode, 0, m_measMode);
    m_hasInjections = m_map.HasInjections();
}

TLayoutFactory::~TLayoutFactory()
{
    m_map.ClearFilter();
}

std::unique_ptr<TPlateManager> TLayoutFactory::CreatePlateManager()
{
    auto manager = std::make_unique<TPlateManager>();
    TPlate* plate = nullptr;
    bool failed = false;
    try {
        double wellWidth = 0;
        m_parameters.GetDoubleValue(SP_WellWidth, 0, wellWidth);
        TWellShapes wellShape = wsRound;
        m_parameters.GetWellShapeValue(SP_WellShape, 0, wellShape);
        plate = manager->AddPlate(std::make_unique<TPlate>(m_plateName, m_numberOfWells, wellWidth, wellShape));
        QSet<QString> seen;
        seen.reserve(m_numberOfWells);
        for (m_map.FirstRecord(); !m_map.Eof(); m_map.Next()) {
            const QString groupName = m_map.GetStringValue(SM_Group, 0);
            if (groupName == kLayoutEnd)
                break;
            const QString contentName = m_map.GetStringValue(SM_ContentName, 0);
            TGroup* group = plate->FindGroup(groupName);
            if (!group)
                group = plate->AddGroup(std::make_unique<TGroup>(groupName));
            // The group's first record of a content decides its concentration and dilution.
            TContent* content = group->FindContent(contentName);
            // Contents are looked up within the group, so the same content name in two groups
            // gives two separate objects.
            if (!content)
                content = group->AddContent(CreateContent(contentName));
            TInjectionList injections = CreateInjections();
            const QString wellName = m_map.GetStringValue(SM_Wellname, 0);
            // An unchanged size after the insert means the name was there already: with 5 names
            // seen, a known one leaves 5 and the record is passed over.
            const qsizetype seenBefore = seen.size();
            seen.insert(wellName);
            if (seen.size() == seenBefore)
                continue;
            const QString sampleId = m_map.GetStringValue(SM_SampleId, 0);
            TWell* well
                = plate->AddWell(std::make_unique<TWell>(wellName, content, group, std::move(injections), sampleId));
            if (!well)
                continue;
            // The plate has taken over the well; content and group only receive the plain pointer
            // to it.
            if (content)
                content->AddWell(well);
            group->AddWell(well);
        }
    } catch (const std::exception&) {
        failed = true;
    }
    if (plate)
        plate->Groups().SetSorted(true);
    // An exception may leave a half-filled plate, so the whole manager is dropped and the caller
    // gets nil rather than a partial layout.
    if (failed)
        manager.reset();
    return manager;
}

std::unique_ptr<TContent> TLayoutFactory::CreateContent(const QString& name)
{
    // Only standards carry a concentration; every other content gets NaN, which differs from a
    // real concentration of 0.
    const double concentration = ContentIdFromText(name) == CONTID_STANDARD ? m_map.GetDoubleValue(SM_Concentration, 0)
                                                                            : std::numeric_limits<double>::quiet_NaN();
    QString unit;
    m_parameters.GetStringValue(SP_ConcUnit, 0, unit);
    return std::make_unique<TContent>(name, concentration, unit, m_map.GetDoubleValue(SM_Dilution, 0));
}

bool TLayoutFactory::IsGiven(TSemaId id, int index) const
{
    // A typed getter reads the field of its kind even where the value at the index could not be read.
    const TParameter* parameter = m_parameters.GetParameter(id);
    return parameter && parameter->GetResultRecord(index).Kind != tpUndef;
}

// Builds the list anew for each record, because the volumes belong to the well while the other
// values belong to the pump.
TInjectionList TLayoutFactory::CreateInjections()
{
    TInjectionList injections;
    if (!m_hasInjections)
        return injections;
    QString readerType;
    m_parameters.GetStringValue(SP_ReaderType, 0, readerType);
    const bool td = readerType == kReaderTD;
    for (int pump = 0; pump < kPumpCount; ++pump) {
        bool used = false;
        if (!m_parameters.GetBoolValue(SP_PumpUsed, pump, used) || !used)
            continue;
        // Every pump starts from "not given": a value missing for it is not taken from the pump before.
        double startTime = -1.0;
        if (IsGiven(SP_InjectionStartTime, pump))
            m_parameters.GetDoubleValue(SP_InjectionStartTime, pump, startTime);
        // NaN would compare false with every cycle time, so it becomes the same -1 that stands for
        // "not given".
        if (std::isnan(startTime) || (td && m_measMode != mmWellmode))
            startTime = -1.0;
        // Outside plate mode the cycle is counted from 1: with cycle times 0, 10 and 20 and a
        // start at 12, cycles 1 and 2 match and the result is 2. The loop keeps the last match, so
        // the times must ascend. Without a match it stays -1.
        int32_t startCycle = -1;
        if (m_measMode == mmPlatemode) {
            if (IsGiven(SP_InjectionStartCycle, pump))
                m_parameters.GetIntValue(SP_InjectionStartCycle, pump, startCycle);
        } else {
            // The last cycle that began at or before the injection.
            for (size_t cycle = 0; cycle < m_cycleTimes.size(); ++cycle)
                if (m_cycleTimes[cycle] <= startTime)
                    startCycle = int32_t(cycle) + 1;
        }
        const double volume = m_map.GetDoubleValue(SM_VolOfPump, pump);
        int32_t pumpForVolume = -1;
        // The number is one higher than the loop index: pump 0 fills from volume 1.
        if (td)
            pumpForVolume = pump + 1;
        else if (IsGiven(SP_PumpForVol, pump))
            m_parameters.GetIntValue(SP_PumpForVol, pump, pumpForVolume);
        int32_t speed = -1;
        if (IsGiven(SP_InjectionSpeed, pump))
            m_parameters.GetIntValue(SP_InjectionSpeed, pump, speed);
        injections.push_back(std::make_unique<TInjection>(pump, volume, startCycle, startTime, pumpForVolume, speed));
    }
    return injections;
}

} // namespace kivo
