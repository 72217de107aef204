#pragma once
// Blank and negative-control corrections: the replicate mean (or median) of the control content ("B" or "N") is
// subtracted from every other well of the source, cycle by cycle, with the controls of the well's own group or of
// all groups pooled. The baseline correction derives from it and shares its type.

#include "engine/EvaluationProcess.h"
#include "model/CalcObjects.h"

#include <pugixml.hpp>

namespace kivo {

class TCorrectionProcess : public TBasedOnProcess {
public:
    // Computes at once.
    TCorrectionProcess(TProcessChain* chain, int32_t basedOnProcID, const TCorrectionObj& settings);
    // From the stored "Process" element.
    TCorrectionProcess(pugi::xml_node node, TProcessChain* chain);

    TCorrectionCalc GetCalcType() const { return m_settings.CorrTypeID; }
    bool GetUseMedian() const { return m_settings.UseMedian; }
    // Recalculates when the settings differ.
    void ChangeSettings(const TCorrectionObj& settings);

    // Without control wells on the plate there are no results; the process stays with its source and computes
    // again when the source changes. A baseline correction leaves the process ready for its own calculation.
    void Calculate() override;
    // Short name, then "#1"/"#0" for the median: B#0, BG#1.
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

protected:
    TCorrectionObj m_settings;
};

} // namespace kivo
