#pragma once
// Assay quality figures from two control populations named by content (and optionally group): the Z' factor of the
// two controls, signal to blank and signal to noise of each well's replicates against the first control, and the
// percentage of each well between a 0 % and a 100 % reference.

#include "engine/EvaluationProcess.h"
#include "model/CalcObjects.h"

#include <QSet>
#include <QStringList>

#include <pugixml.hpp>

#include <utility>
#include <vector>

namespace kivo {

class TQualityProcess : public TBasedOnProcess {
public:
    // (group name, value); a fixed reference has no group.
    using TGroupValue = std::pair<QString, double>;
    // Per cycle, the values (or means) with their groups.
    using TCyclePairs = std::vector<std::vector<TGroupValue>>;
    // Per source item, per cycle, the mean of each group in order of first appearance.
    using TBaseMeans = std::vector<TCyclePairs>;

    // Computes at once.
    TQualityProcess(TProcessChain* chain, int32_t basedOnProcID, const TQualityCalcObj& settings);
    // From the stored "Process" element.
    TQualityProcess(pugi::xml_node node, TProcessChain* chain);

    // "Z'", "Signal to blank", "Signal to noise", "Percentage calculation".
    static QStringList GetCalcNames();

    const TQualityCalcObj& Settings() const { return m_settings; }
    TQualityCalc GetCalcType() const { return m_settings.QCalcTypeID; }
    const TBaseMeans& Base1Means() const { return m_base1Means; }
    const TBaseMeans& Base2Means() const { return m_base2Means; }
    // The reference the calculation used for the item and cycle: of the group of that name, or the first group's
    // for an empty name; NaN without such a group; 0 for an item or cycle out of range. For the percentage scaled
    // by P100Val (P0Val) / 100; a fixed reference is the fixed value so scaled, whatever the group.
    double GetBase1Value(int itemIndex, int cycleIndex, const QString& groupName) const;
    double GetBase2Value(int itemIndex, int cycleIndex, const QString& groupName) const;
    // Recalculates when the settings differ.
    void ChangeSettings(const TQualityCalcObj& settings);

    // An item whose first control selects no well, or whose second control (Z' and percentage) selects none, has
    // no result; the other items are computed.
    void Calculate() override;
    // Short name and bases: Z B N#00, SB#00 (a blank base is not named), PC N100 P100#00.
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

private:
    double BaseValue(const TBaseMeans& means, int itemIndex, int cycleIndex, const QString& groupName, int32_t percent,
        double fixedValue) const;
    // The two controls of the item: their values per cycle and the means of item i; the wells of the controls
    // that exclude a well from its own figure. False when the item gets no result (its second control selects
    // nothing).
    bool SelectBases(
        int i, TEvaluationData& item, QSet<QString>& controlWells, TCyclePairs& base1Values, TCyclePairs& base2Values);

    TQualityCalcObj m_settings;
    TBaseMeans m_base1Means;
    TBaseMeans m_base2Means;
};

} // namespace kivo
