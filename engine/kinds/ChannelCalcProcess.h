#pragma once
// Calculations between the channels "A" and "B" of one chromatic, well by well and cycle by cycle: ratio,
// fluorescence polarization, anisotropy, total intensity, and delta F (the ratio relative to the ratio of a
// negative control, from the control's replicate means).

#include "engine/EvaluationProcess.h"
#include "model/CalcObjects.h"

#include <pugixml.hpp>

#include <vector>

namespace kivo {

class TCalculator;

class TChannelCalcProcess : public TBasedOnProcess {
public:
    // Computes at once.
    TChannelCalcProcess(TProcessChain* chain, int32_t basedOnProcID, const TChannelCalcObj& settings);
    // From the stored "Process" element.
    TChannelCalcProcess(pugi::xml_node node, TProcessChain* chain);

    // The calculations that fit the measurement type of the current chain (MESSID_UNDEF without a ready one).
    static std::vector<TChannelCalc> GetCalcTypes();
    // Ratio and delta F for time-resolved two-label runs; polarization, anisotropy and intensity otherwise.
    static std::vector<TChannelCalc> GetCalcTypes(TMessTypID measurementType);

    TChannelCalc GetCalcType() const { return m_settings.ChannelCalcTypeID; }
    int32_t GetChromNr() const { return m_settings.ChromNr; }
    bool GetEachGroup() const { return m_settings.EachGroup; }
    bool GetIgnoreGroups() const { return m_settings.IgnoreGroups; }
    const QString& GetNegControlContent() const { return m_settings.NegControlContent; }
    const QString& GetNegControlGroup() const { return m_settings.NegControlGroup; }
    double GetRatioFactor() const { return m_settings.RatioFactor; }
    // Recalculates when the settings differ.
    void ChangeSettings(const TChannelCalcObj& settings);

    // With one channel there are no results. Without an A item of the chromatic, or with unequal A and B lists,
    // neither; the process stays with its source and computes again when the source changes.
    void Calculate() override;
    // Short name and chromatic; for delta F the group switches and the control: R0, DF0#0#0NA.
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

private:
    struct TChannelPass;

    // Adds the result item of the i-th items of channels A and B: the values of every pair of their data groups
    // over the plate's group and content pairs (no blanks, and for delta F no negative controls).
    void AddItemPair(TChannelPass& pass, int i, const TEvaluationData& a, const TEvaluationData& b);
    // The values of one pair of data groups, cycle by cycle; ratioN (delta F only) holds the control ratio per
    // cycle.
    void ChannelValues(const TCalculator& calculator, double factor, const TDataGroup& groupA, const TDataGroup& groupB,
        const std::vector<double>* ratioN, uint8_t unitKind, TSingleDataList& list) const;

    TChannelCalcObj m_settings;
};

} // namespace kivo
