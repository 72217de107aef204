#pragma once
// Builds the layout of one test run: one plate, its groups (ordered by name), the contents of each group, the
// wells with their sample ids and injections. It reads the well records of the run's measurement table through
// the run's semantic map, one record per well (a well's further records, one per channel and chromatic, add
// nothing), and the protocol parameters through the parameter list. A factory serves one build.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "model/PlateLayout.h"

#include <QString>

#include <memory>

namespace kivo {

class TEvalSMMap;
class TParameterList;

class TLayoutFactory {
public:
    // Reads plate name, number of wells, measurement mode and whether the run injects. Map and parameters stay
    // the caller's; the cycle times (one per cycle) place the injections of well-mode runs.
    TLayoutFactory(TEvalSMMap& map, const TParameterList& parameters, TDArray cycleTimes);
    // Removes the map's filters.
    ~TLayoutFactory();
    TLayoutFactory(const TLayoutFactory&) = delete;
    TLayoutFactory& operator=(const TLayoutFactory&) = delete;

    // Nil when anything fails (a well name that is no well, a database error). A record whose group is "%" ends
    // the layout; a well name seen before makes no second well.
    std::unique_ptr<TPlateManager> CreatePlateManager();

private:
    std::unique_ptr<TContent> CreateContent(const QString& name);
    TInjectionList CreateInjections();
    // Whether the run gives the parameter's value at the index (its value there has a kind).
    bool IsGiven(TSemaId id, int index) const;

    TEvalSMMap& m_map;
    const TParameterList& m_parameters;
    TDArray m_cycleTimes;
    QString m_plateName;
    int32_t m_numberOfWells = 0;
    TMessMode m_measMode = mmUnknown;
    bool m_hasInjections = false;
};

} // namespace kivo
