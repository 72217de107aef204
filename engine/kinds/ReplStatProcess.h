#pragma once
// Replicate statistics: for every content of every group of the plate, one statistic per cycle over the wells
// that hold that content (mean, deviations, coefficients of variation, minimum, maximum, a percentile, sum).
// Corrections, channel calculations and the fit kinds build private instances on their source to average
// replicates: plain objects outside the chain's list that do not follow the source.

#include "engine/EvaluationProcess.h"
#include "model/CalcObjects.h"

#include <pugixml.hpp>

#include <memory>

namespace kivo {

class TReplStatProcess : public TBasedOnProcess {
public:
    // Computes at once; without that source in the chain the process has no results.
    TReplStatProcess(TProcessChain* chain, int32_t basedOnProcID, const TReplStatObj& settings);
    TReplStatProcess(TProcessChain* chain, TEvaluationProcess* source, const TReplStatObj& settings);
    // From the stored "Process" element.
    TReplStatProcess(pugi::xml_node node, TProcessChain* chain);

    // Computed on the source and no observer of it; the caller owns it for one calculation. With a content name
    // only that content is computed, and every source item keeps its result item (empty when the content has no
    // data group), so the items stay in step with the source's.
    static std::unique_ptr<TReplStatProcess> CreatePrivate(TProcessChain* chain, TEvaluationProcess* source,
        const TReplStatObj& settings, const QString& onlyContent = {});

    TStatCalc GetCalcType() const { return m_settings.CalcTypeID; }
    int32_t GetPercentOfMedian() const { return m_settings.PercentOfMedian; }
    bool GetGroupsAreRelevant() const { return m_settings.GroupsAreRelevant; }
    // Recalculates when the settings differ.
    void ChangeSettings(const TReplStatObj& settings);

    void Calculate() override;
    // Short name, "1"/"0" for groups relevant, the percent of a percentile: AVG1, M025.
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

private:
    TReplStatProcess(
        TProcessChain* chain, TEvaluationProcess* source, const TReplStatObj& settings, const QString& onlyContent);

    TReplStatObj m_settings;
    QString m_onlyContent;
};

} // namespace kivo
