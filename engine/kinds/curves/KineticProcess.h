#pragma once
// Reduces the kinetic curve of every well, within a range of cycles, to one value: a slope, a time, a statistic
// of the values, or the maximum of a sliding slope or its time.

#include "engine/EvaluationProcess.h"
#include "model/CalcObjects.h"

#include <pugixml.hpp>

#include <memory>

namespace kivo {

class TKineticProcess : public TRangeBasedProcess {
public:
    // On the settings' range (a new one over all cycles when it is nil); computes at once.
    TKineticProcess(TProcessChain* chain, int32_t basedOnProcID, const TKinCalcObj& settings);
    // From the stored "Process" element: the chain's range of "RangeID", else a new range.
    TKineticProcess(pugi::xml_node node, TProcessChain* chain);

    // Computed on the source over the settings' range and observing neither: a plain object that the caller owns
    // for one calculation, the range outliving it. Nil without a range.
    static std::unique_ptr<TKineticProcess> CreatePrivate(
        TProcessChain* chain, TEvaluationProcess* source, const TKinCalcObj& settings);

    // The types a standard curve can be made of: slope to minimum.
    static TKineticCalcArray GetCalcTypes();
    // The names of all types in order.
    static QStringList GetCalcNames();

    const TKinCalcObj& Settings() const { return m_settings; }
    TKineticCalc GetCalcType() const { return m_settings.KineticCalcTypeID; }
    // Nothing without settings range. Settings that differ are taken with their range, the process moving to it;
    // equal settings only move the process to their range when its bounds or number differ.
    void ChangeSettings(const TKinCalcObj& settings);

    void Calculate() override;
    // Short name, threshold, "#", window width, "#", rising as 1/0, slope unit, "(" range ")": AVG0#4#1/min(0).
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

    // The settings follow the new range the base binds to.
    void RangeDeleted(int32_t rangeNumber) override;

private:
    TKineticProcess(TProcessChain* chain, TEvaluationProcess* source, const TKinCalcObj& settings);

    // The factor of the converted types: 1,000,000 for time-resolved runs, then the slope unit.
    double ConversionFactor() const;

    TKinCalcObj m_settings;
};

} // namespace kivo
