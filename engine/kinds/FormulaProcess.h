#pragma once
// A user formula evaluated for every well and cycle of the source. Its operands name wells ("x" the current well,
// "dil(x)" its dilution, or a well by name) and contents of the current well's group; their values come from the
// source. A list of contents and "Group " entries limits the wells that get a result; the unit is a text, the
// source's unit ("#parent#") or none ("#none#").

#include "engine/EvaluationProcess.h"
#include "engine/SettingsObjects.h"

#include <pugixml.hpp>

namespace kivo {

class TFormulaProcess : public TBasedOnProcess {
public:
    // The unit markers of the settings.
    static const QString ParentUnit; // "#parent#"
    static const QString NoUnit; // "#none#"

    // Computes at once.
    TFormulaProcess(TProcessChain* chain, int32_t basedOnProcID, const TFormulaObject& settings);
    // From the stored "Process" element; a missing or unreadable formula is reported and the process has none.
    TFormulaProcess(pugi::xml_node node, TProcessChain* chain);

    const TFormulaObject& Settings() const { return m_settings; }
    // What the operand hook of the source gives while a value is evaluated.
    const QString& CurrentWell() const { return m_currentWell; }
    const QString& CurrentGroup() const { return m_currentGroup; }
    const QString& CurrentChannel() const { return m_currentChannel; }
    const QString& CurrentChromatic() const { return m_currentChromatic; }
    int32_t CurrentIndex() const { return m_currentIndex; }

    // The unit text of the results: empty for "#none#"; for "#parent#" the source's (a formula source's own, else
    // the text or unit name of its first item, "-" without items; empty without a ready chain or source).
    QString GetUnitString() const;
    // Nothing for nil or for settings without formula or concerned content (the caller keeps its object);
    // otherwise recalculates when they differ.
    void ChangeSettings(const TFormulaObject* settings);

    void Calculate() override;
    // Display text, formula text, "#", each concerned content followed by ";".
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    // The unit is stored as chosen, markers included.
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

private:
    // The unit and number format of a result item: the source item's, none, or the unit text chosen.
    void PrepareUnit(TEvaluationData& result, const TEvaluationData& item);

    QString m_currentWell;
    QString m_currentGroup = QStringLiteral("A");
    QString m_currentChannel = QStringLiteral("A");
    QString m_currentChromatic = QStringLiteral("1");
    int32_t m_currentIndex = 0;
    TFormulaObject m_settings;
};

} // namespace kivo
