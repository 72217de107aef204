#pragma once
// A sema is the rule document's entry for one protocol parameter id: it owns the rules that say how the value is
// produced, knows how many indexed values the id has, and caches the values it produced. TItemSema carries a
// fixed text; TDBFldSema produces its values from database fields through its rules and the map that owns it.
//
// Values of ids that are not per record are computed once per index and served from the cache until
// ClearSetFlags; per-record ids are read anew from the current measurement record on every request. A sema and its
// map are used by one thread at a time: the caches have no lock.

#include "core/SemaIds.h"
#include "core/TypeDefs.h"
#include "data/rules/RuleDefs.h"
#include "data/rules/SemaMapInterf.h"

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

class TParameter;

// The first character upper-cased, followed by the digits among the other characters: "s12" and "S1x2" give
// "S12"; a single character is upper-cased; an empty text stays empty.
QString NormalizeContentName(const QString& text);
// The characters after the first, upper-cased without digits and '-'; "A" when there are none or only digits
// and '-': "G1" gives "A", "Gb" "B", "x1b2c" "BC".
QString NormalizeGroupName(const QString& text);

// What CheckValidity tells the value request.
enum TValidityCheck : uint8_t {
    vcInvalid = 0, // the value is returned with kind tpUndef
    vcApplyRules = 1, // the rules are to be applied
    vcComplete = 2 // the value is complete; no rule is applied
};

// Semas ask the map for other ids' values while they compute. A document whose ids refer to each other in a
// circle, or in a long chain, would recurse without end; beyond this many nested requests a value cannot be
// produced. Real documents nest three or four deep.
inline constexpr int kMaxSemaNesting = 16;
// Nested requests that one outermost request may make in all, so that ids asking each other several times over
// cannot multiply into hours of work; a real document needs a few hundred.
inline constexpr int kSemaRequestBudget = 1000000;

class TSema {
public:
    // Title and unit as the notion rules "TitleRule" and "UnitRule"; one index.
    TSema(TSemaId id, const QString& title, const QString& unit);
    // Takes over a rule list; the index count is not known yet.
    TSema(TSemaId id, std::unique_ptr<TRuleDefList> rules);
    // Reads "SemaId" and "RuleList"; one index. A missing or unknown id reads as SN_Unknown and is reported.
    TSema(pugi::xml_node node, TRuleReadContext& context);
    TSema(const TSema&) = delete;
    TSema& operator=(const TSema&) = delete;
    virtual ~TSema();

    virtual QString ClassName() const { return QStringLiteral("TSema"); }
    TSemaId SemaId() const { return m_semaId; }
    const TRuleDefList& Rules() const { return *m_rules; }
    // The result of the last validity rule applied; true after creation.
    bool IsValid() const { return m_valid; }

    // Cache and set flags sized to the index count (none while it is unknown), all unset.
    virtual void ResetCache();
    // Caches the value when the index lies within the cache; SP_ReaderType's cached copy is upper-cased.
    virtual void StoreValue(const TResultRecord& value, int index);
    virtual int GetIndexCount();
    virtual TValidityCheck CheckValidity(int index, TResultRecord& value);
    // The text of a notion rule; empty for other rules and nil.
    virtual void GetNotionText(const TRuleDef* rule, QString& text);
    // The digits of a format rule; 0 for other rules and nil.
    virtual int GetFormatDigits(const TRuleDef* rule);
    void GetTitle(QString& title);
    void GetUnit(QString& unit);
    // The attribute "ClassType", "SemaId" and the rule list.
    virtual void SaveToXML(pugi::xml_node node) const;
    // The base gives the empty value with the kind of the id.
    virtual void GetValue(int index, TResultRecord& value);

    // The digits of the rule "FormatRule"; 0 without one.
    int GetFixedDecimal();
    void ClearSetFlags();
    // A protocol parameter with the id, title, unit, the values of all indexes and the fixed decimals.
    std::unique_ptr<TParameter> CreateParameter();

protected:
    // The empty value with the kind of the id.
    TResultRecord EmptyValue() const;
    bool IsCached(int index) const;
    const TResultRecord& CachedValue(int index) const { return m_cache[size_t(index)]; }
    void SetValid(bool valid) { m_valid = valid; }

    int32_t m_indexCount = 1; // -1: not computed yet

private:
    TSemaId m_semaId = SN_Unknown;
    std::vector<uint8_t> m_setFlags;
    TResultRecordArray m_cache;
    bool m_valid = true;
    std::unique_ptr<TRuleDefList> m_rules;
};

// A fixed text ("ItemValue"), not converted: the fixed items of the document are all texts.
class TItemSema : public TSema {
public:
    TItemSema(TSemaId id, const QString& title, const QString& fixedValue);
    TItemSema(pugi::xml_node node, TRuleReadContext& context);

    QString ClassName() const override { return QStringLiteral("TItemSema"); }
    const QString& FixedValue() const { return m_fixedValue; }
    void SaveToXML(pugi::xml_node node) const override;
    // The fixed text in the kind of the id; callers read index 0 only.
    void GetValue(int index, TResultRecord& value) override;

private:
    QString m_fixedValue;
};

// A value produced from database fields through the rules, read through the owning map.
class TDBFldSema : public TSema {
public:
    // The map keeps owning itself; nil makes every value request fail.
    TDBFldSema(TSemaId id, std::unique_ptr<TRuleDefList> rules, ISemaMapInterf* map);
    TDBFldSema(pugi::xml_node node, ISemaMapInterf* map, TRuleReadContext& context);

    QString ClassName() const override { return QStringLiteral("TDBFldSema"); }

    // The kept count; else from the rule "IndexLimitRule" (1 without one), then kept (the cache is not resized).
    int GetIndexCount() override;
    // Computes the index count afresh and resets the cache; the map calls it once its cursors are open.
    void InitIndexCount();
    // The field-name pattern that the rule "EvaluationRuleDef" gives for the index; empty without that rule.
    void GetFieldName(int index, TFldName& pattern) const;
    // The number a rule gives as an index limit: a content or compare selector by the rule it selects for index 0,
    // a format rule its digits, an index limit rule its limit; 0 for anything else.
    int EvalIndexLimit(const TRuleDef* rule);
    // Applies one rule to the value by the rule's type; true when it succeeded (nil succeeds).
    bool ApplyRule(TResultRecord& value, const TRuleDef* rule, int index);

    // SM_ContentName, SM_Group, SP_Date and SP_Time are read and normalised here (vcComplete, or vcInvalid when
    // the field cannot be read); every other id is vcApplyRules.
    TValidityCheck CheckValidity(int index, TResultRecord& value) override;
    void GetNotionText(const TRuleDef* rule, QString& text) override;
    int GetFormatDigits(const TRuleDef* rule) override;
    void GetValue(int index, TResultRecord& value) override;

private:
    ISemaMapInterf* m_map;
};

} // namespace kivo
