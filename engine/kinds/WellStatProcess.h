#pragma once
// One statistic per cycle over wells the user selected on the plate, shown in each selected well.

#include "engine/EvaluationProcess.h"
#include "model/CalcObjects.h"

#include <pugixml.hpp>

#include <memory>

namespace kivo {

class TWellStatProcess : public TBasedOnProcess {
public:
    // Computes at once.
    TWellStatProcess(TProcessChain* chain, int32_t basedOnProcID, const TWellStatObj& settings);

    // The reader of the stored "Process" element. A "WellList" that does not read is reported and gives no
    // process, so only this calculation is left out of the chain.
    static std::unique_ptr<TEvaluationProcess> ReadFromXML(pugi::xml_node node, TProcessChain* chain);

    TStatCalc GetCalcType() const { return m_settings.CalcTypeID; }
    TCellArray GetWells() const { return m_settings.WellList; }
    // Recalculates when the settings differ (the wells compare as sets).
    void ChangeSettings(const TWellStatObj& settings);

    void Calculate() override;
    // Short name, then "#row;column" per well: AVG#1;1#1;2.
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

private:
    TWellStatObj m_settings;
};

} // namespace kivo
