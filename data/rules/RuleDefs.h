#pragma once
// The rules of the rule document. Every sema owns a rule list; a rule says one thing about the sema's value: its
// title or unit (notion), its decimals (format), how many indexed values exist (index limit), how it is computed
// (evaluation rules, data/rules/EvaluationRules.h), by what it is multiplied (factor), how its decimal separator is
// converted, whether it is valid, or which of several rules applies, chosen by another id's value (selectors).
// Rules read fields and other ids' values through the map's ISemaMapInterf and keep no state between calls.
//
// XML form of a rule list: element "RuleList", one element per rule with the attributes "ID" (position, written
// only), "Key" and "ClassType" (the class name, without regard to case), the child "RuleType" first and then the
// children of the class. Selectors nest rule lists; the reader refuses a document nested deeper than
// kMaxRuleNesting rules or holding more than kMaxRuleDocumentElements rules, so no document can exhaust the stack.

#include "core/BaseClasses.h"
#include "core/SemaIds.h"
#include "core/TypeDefs.h"
#include "core/errors/HandledException.h"
#include "data/rules/SemaMapInterf.h"
#include "model/Statistics.h"

#include <QString>

#include <pugixml.hpp>

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace kivo {

enum TRuleType : int {
    rtUndef,
    rtNotion,
    rtFormat,
    rtVld,
    rtIndx,
    rtEval,
    rtFact,
    rtSrcDscr,
    rtIdxSelect,
    rtContCond,
    rtReplaceDecimal
};
inline constexpr const char* const TRuleTypeNames[] = {"rtUndef", "rtNotion", "rtFormat", "rtVld", "rtIndx", "rtEval",
    "rtFact", "rtSrcDscr", "rtIdxSelect", "rtContCond", "rtReplaceDecimal"};
static_assert(std::size(TRuleTypeNames) == rtReplaceDecimal + 1);

enum TCond : int { tcUndef, tcContained, tcNotContained, tcLower, tcHigher, tcEqual };
inline constexpr const char* const TCondNames[]
    = {"tcUndef", "tcContained", "tcNotContained", "tcLower", "tcHigher", "tcEqual"};
static_assert(std::size(TCondNames) == tcEqual + 1);

enum TValidRule : int { vlUndef, vlSemaDef, vlThresholdDef };
inline constexpr const char* const TValidRuleNames[] = {"vlUndef", "vlSemaDef", "vlThresholdDef"};
static_assert(std::size(TValidRuleNames) == vlThresholdDef + 1);

enum TIndexLimitRule : int { ilUndef, ilDefault, ilExtern };
inline constexpr const char* const TIndexLimitRuleNames[] = {"ilUndef", "ilDefault", "ilExtern"};
static_assert(std::size(TIndexLimitRuleNames) == ilExtern + 1);

enum TEvaluationRule : int { erUndef, erConst, erCopy, erSum, erMul, erDiv, erExp, erLookUp };
inline constexpr const char* const TEvaluationRuleNames[]
    = {"erUndef", "erConst", "erCopy", "erSum", "erMul", "erDiv", "erExp", "erLookUp"};
static_assert(std::size(TEvaluationRuleNames) == erLookUp + 1);

enum TSourceDescriptionRule : int { sdUndef, sdStandard, sdContentDef, sdSemaDef, sdFilteredDB };
inline constexpr const char* const TSourceDescriptionRuleNames[]
    = {"sdUndef", "sdStandard", "sdContentDef", "sdSemaDef", "sdFilteredDB"};
static_assert(std::size(TSourceDescriptionRuleNames) == sdFilteredDB + 1);

// Rules nested in rules (selectors, sources, default rules); a sema's own list is the first level.
inline constexpr int kMaxRuleNesting = 32;
// Rules, semas and tables of one document; far above any reader's map, low enough to bound memory and time.
inline constexpr int kMaxRuleDocumentElements = 200000;
// No reader stores more indexed values of one parameter; a larger count read from a text is a damaged value and
// would only exhaust memory.
inline constexpr int kMaxIndexCount = 65535;

// A count limited to 0 .. kMaxIndexCount.
int ClampIndexCount(qint64 count);
// A count read from a value text: a whole number, clamped; 1 for any other text.
int IndexCountFromText(const QString& text);

// A malformed rule document; raised only while a document is read and caught by the document reader.
class ERuleDocumentError : public EHandledException {
public:
    explicit ERuleDocumentError(const QString& message);
};

// What the reading of one document needs to know: the sema being read (for messages), the nesting depth and the
// number of elements read so far.
class TRuleReadContext {
public:
    // The sema the messages name ("SP_IdNumber", or the position of its element before its id is known).
    void SetSema(const QString& sema) { m_sema = sema; }
    const QString& Sema() const { return m_sema; }

    // Raises ERuleDocumentError beyond the nesting or element limits.
    void EnterRule();
    void LeaveRule() { --m_depth; }
    void CountElement();
    // Raises ERuleDocumentError naming the sema and the element.
    [[noreturn]] void Fail(const QString& element, const QString& problem) const;
    // A document error that does not refuse the document: reported once, now, naming the sema and the rule's key
    // (none for the sema itself).
    void Report(const QString& key, const QString& problem) const;

private:
    QString m_sema;
    int m_depth = 0;
    int m_elements = 0;
};

// A whole number that the document must hold; a missing or malformed value refuses the document.
int ReadRequiredInt(pugi::xml_node node, const char* element, const TRuleReadContext& context);
// A field-name pattern: "SourceName", "FieldNameIndexPos" (required) and "EvalSource" (when absent, the source
// that the field name implies).
TFldName ReadFieldNamePattern(pugi::xml_node node, const TRuleReadContext& context);
void WriteFieldNamePattern(pugi::xml_node node, const TFldName& pattern);

class TRuleDefList;

class TRuleDef {
public:
    explicit TRuleDef(TRuleType type)
        : m_ruleType(type)
    { }
    // Reads "RuleType".
    explicit TRuleDef(pugi::xml_node node);
    TRuleDef(const TRuleDef&) = delete;
    TRuleDef& operator=(const TRuleDef&) = delete;
    virtual ~TRuleDef() = default;

    TRuleType RuleType() const { return m_ruleType; }
    // The name that "ClassType" carries.
    virtual QString ClassName() const { return QStringLiteral("TRuleDef"); }
    // Writes "RuleType" and the children of the class.
    virtual void SaveToXML(pugi::xml_node node) const;
    // The field-name pattern of the rule for an index; the base gives an empty name and index position 0.
    virtual void GetFieldName(int index, TFldName& pattern) const;

private:
    TRuleType m_ruleType;
};

// An owning list of rules under text keys, in document order; keys compare without regard to case.
class TRuleDefList {
public:
    TRuleDefList() = default;
    // Reads the child "RuleList" of the element.
    TRuleDefList(pugi::xml_node node, TRuleReadContext& context);
    TRuleDefList(const TRuleDefList&) = delete;
    TRuleDefList& operator=(const TRuleDefList&) = delete;

    // Appends; an empty key becomes the position in decimal. A nil rule is not added.
    void Add(std::unique_ptr<TRuleDef> rule, const QString& key = QString());
    // The first rule with the key; nil when none.
    TRuleDef* FindRule(const QString& key) const;
    TRuleDef* FindRuleOfType(TRuleType type) const;
    // The first rtEval rule; else what the first rtIdxSelect rule selects for index 0; else what the first
    // rtContCond rule selects for index 0; else nil.
    TRuleDef* FindEvaluationRule(ISemaMapInterf& map) const;
    int Count() const { return int(m_rules.size()); }
    TRuleDef* GetRule(int position) const;
    QString GetKey(int position) const;
    // Appends "RuleList" with one "ListElem" per rule.
    void SaveToXML(pugi::xml_node node) const;

private:
    std::vector<std::pair<QString, std::unique_ptr<TRuleDef>>> m_rules;
};

// Creates the rule of the element's "ClassType" (the index limit rules belong to owner). Nil, reported, for a
// class name that names no rule.
std::unique_ptr<TRuleDef> CreateRuleFromXML(
    pugi::xml_node element, TRuleDefList* owner, const QString& key, TRuleReadContext& context);
// Writes the rule's "ClassType" attribute and the rule itself.
void SaveRuleToXML(const TRuleDef& rule, pugi::xml_node element);

// ---- conditions

// The value text of an id, read through the map.
class TContValue {
public:
    explicit TContValue(TSemaId definingId)
        : m_definingId(definingId)
    { }
    // Reads "DefiningSemaId".
    explicit TContValue(pugi::xml_node node);
    TContValue(const TContValue&) = delete;
    TContValue& operator=(const TContValue&) = delete;
    virtual ~TContValue() = default;

    TSemaId DefiningId() const { return m_definingId; }
    // The id's value text at the index (empty when it has none).
    TFieldReadCode GetValueText(QString& text, ISemaMapInterf& map, int index) const;
    virtual void SaveToXML(pugi::xml_node node) const;

private:
    TSemaId m_definingId;
};

// Whether the value text of an id is among (or not among) a list of contents, compared exactly.
class TContCondition : public TContValue {
public:
    TContCondition(TSemaId definingId, TCond condDef, const TSArray& contents);
    // Reads "DefiningSemaId", "CondDef" and "DefContents".
    explicit TContCondition(pugi::xml_node node);

    TCond CondDef() const { return m_condDef; }
    const TSArray& Contents() const { return m_contents; }
    // False when the condition cannot be evaluated (tcUndef, a number comparison, an unreadable value).
    virtual bool Evaluate(bool& matched, ISemaMapInterf& map, int index) const;
    void SaveToXML(pugi::xml_node node) const override;

private:
    TCond m_condDef;
    TSArray m_contents;
};

// The comparisons tcLower, tcHigher and tcEqual (equal after rounding both to two decimals) of the value, read
// as a number, with the contents read as numbers (NaN for a text that is no number).
class TNumCmpCondition : public TContCondition {
public:
    TNumCmpCondition(TSemaId definingId, TCond condDef, const TSArray& contents);
    explicit TNumCmpCondition(pugi::xml_node node);

    bool Evaluate(bool& matched, ISemaMapInterf& map, int index) const override;

private:
    TDArray m_numbers;
};

// ---- rules

class TNotionRuleDef : public TRuleDef {
public:
    explicit TNotionRuleDef(const QString& notion)
        : TRuleDef(rtNotion)
        , m_notion(notion)
    { }
    explicit TNotionRuleDef(pugi::xml_node node);
    QString ClassName() const override { return QStringLiteral("TNotionRuleDef"); }
    void SaveToXML(pugi::xml_node node) const override;
    void GetText(QString& text) const { text = m_notion; }

private:
    QString m_notion;
};

class TFormatRuleDef : public TRuleDef {
public:
    // A "Format" that is no whole number reads as 0.
    explicit TFormatRuleDef(pugi::xml_node node);
    QString ClassName() const override { return QStringLiteral("TFormatRuleDef"); }
    void SaveToXML(pugi::xml_node node) const override;
    int GetFormat() const { return m_format; }

private:
    int32_t m_format = 0;
};

class TValidRuleDef : public TRuleDef {
public:
    explicit TValidRuleDef(pugi::xml_node node);
    void SaveToXML(pugi::xml_node node) const override;
    TValidRule ValidRule() const { return m_validRule; }

private:
    TValidRule m_validRule;
};

// Valid when the value compares with the threshold as the compare mode says (the value on the left).
class TValidRuleDefComp : public TValidRuleDef {
public:
    // A compare mode that reads cmUndef is reported as a document error.
    TValidRuleDefComp(pugi::xml_node node, const QString& key, const TRuleReadContext& context);
    QString ClassName() const override { return QStringLiteral("TValidRuleDefComp"); }
    void SaveToXML(pugi::xml_node node) const override;
    // False for values of kinds other than tpInteger and tpDouble, and without a compare mode.
    bool IsValid(const TResultRecord& value, bool& valid) const;

private:
    TCompareMode m_compareMode;
    double m_threshold;
};

// Valid when its content condition matches.
class TValidRuleDefCont : public TValidRuleDef {
public:
    explicit TValidRuleDefCont(pugi::xml_node node);
    QString ClassName() const override { return QStringLiteral("TValidRuleDefCont"); }
    void SaveToXML(pugi::xml_node node) const override;
    // False when the condition cannot be evaluated.
    bool IsValid(ISemaMapInterf& map, int index, bool& valid) const;

private:
    std::unique_ptr<TContCondition> m_condition;
};

// How many indexed values a sema has: the index count of the evaluation rule of the list the rule belongs to
// (1 when there is none).
class TIndexLimitRuleDef : public TRuleDef {
public:
    TIndexLimitRuleDef(pugi::xml_node node, const TRuleDefList* owner);
    QString ClassName() const override { return QStringLiteral("TIndexLimitRuleDef"); }
    void SaveToXML(pugi::xml_node node) const override;
    virtual int GetIndexLimit(ISemaMapInterf& map) const;
    // Kept and written; it does not change the limit.
    TIndexLimitRule IndexLimitRule() const { return m_indexLimitRule; }

private:
    const TRuleDefList* m_owner;
    TIndexLimitRule m_indexLimitRule;
};

// The number of consecutive indexed fields of a pattern that exist.
class TIndexLimitRuleDefDBFieldName : public TIndexLimitRuleDef {
public:
    TIndexLimitRuleDefDBFieldName(pugi::xml_node node, const TRuleDefList* owner, const TRuleReadContext& context);
    QString ClassName() const override { return QStringLiteral("TIndexLimitRuleDefDBFieldName"); }
    void SaveToXML(pugi::xml_node node) const override;
    int GetIndexLimit(ISemaMapInterf& map) const override;

private:
    TFldName m_pattern;
};

// The value of another id read as a whole number; 1 when it cannot be read or is no whole number.
class TIndexLimitRuleDefSema : public TIndexLimitRuleDef {
public:
    TIndexLimitRuleDefSema(pugi::xml_node node, const TRuleDefList* owner);
    QString ClassName() const override { return QStringLiteral("TIndexLimitRuleDefSema"); }
    void SaveToXML(pugi::xml_node node) const override;
    int GetIndexLimit(ISemaMapInterf& map) const override;

private:
    TSemaId m_definingId;
};

class TFactorApplyRuleDef : public TRuleDef {
public:
    // A rule without factors is reported as a document error.
    TFactorApplyRuleDef(pugi::xml_node node, const QString& key, const TRuleReadContext& context);
    QString ClassName() const override { return QStringLiteral("TFactorApplyRuleDef"); }
    void SaveToXML(pugi::xml_node node) const override;
    // Multiplies the value by the factor at the index: doubles and array elements unless NaN, integers as doubles
    // rounded back half to even. Other kinds stay. False when the index lies outside the factors, or when an
    // integer's product does not fit an integer (the value then stays).
    bool Apply(TResultRecord& value, ISemaMapInterf& map, int index) const;
    const TDArray& Factors() const { return m_factors; }

private:
    TDArray m_factors;
};

// Replaces the database's decimal separator (the text of SN_DBDecimalSeparator) in a text value.
class TReplaceDecimalSepRuleDef : public TRuleDef {
public:
    explicit TReplaceDecimalSepRuleDef(pugi::xml_node node)
        : TRuleDef(node)
    { }
    QString ClassName() const override { return QStringLiteral("TReplaceDecimalSepRuleDef"); }
    void Apply(TResultRecord& value, ISemaMapInterf& map, const QString& newSeparator) const;
};

// A rule that chooses one of its own rules for an index.
class TRuleSelector : public TRuleDef {
public:
    TRuleSelector(pugi::xml_node node, TRuleReadContext& context);
    void SaveToXML(pugi::xml_node node) const override;
    // The first rule of the own list that is an evaluation rule or a selector gives the pattern.
    void GetFieldName(int index, TFldName& pattern) const override;
    // The rule chosen for the index, or nil.
    virtual TRuleDef* Select(ISemaMapInterf& map, int index) const = 0;
    const TRuleDefList& Rules() const { return *m_rules; }

protected:
    std::unique_ptr<TRuleDefList> m_rules;
};

// Chooses the rule whose key equals the value text of the indexer's id (without regard to case).
class TRuleIndexer : public TRuleSelector {
public:
    TRuleIndexer(pugi::xml_node node, TRuleReadContext& context);
    QString ClassName() const override { return QStringLiteral("TRuleIndexer"); }
    void SaveToXML(pugi::xml_node node) const override;
    TRuleDef* Select(ISemaMapInterf& map, int index) const override;

private:
    std::unique_ptr<TContValue> m_indexer;
};

// Chooses the rule under the key "-1" when the condition matches, "0" when not, and the default rule when the
// condition cannot be evaluated.
class TRuleContCondition : public TRuleSelector {
public:
    TRuleContCondition(pugi::xml_node node, TRuleReadContext& context);
    QString ClassName() const override { return QStringLiteral("TRuleContCondition"); }
    void SaveToXML(pugi::xml_node node) const override;
    TRuleDef* Select(ISemaMapInterf& map, int index) const override;
    const TRuleDef* DefaultRule() const { return m_defaultRule.get(); }

protected:
    TRuleContCondition(pugi::xml_node node, TRuleReadContext& context, std::unique_ptr<TContCondition> condition);

private:
    std::unique_ptr<TContCondition> m_condition;
    std::unique_ptr<TRuleDef> m_defaultRule;
};

// As TRuleContCondition with a number comparison.
class TRuleCmpCondition : public TRuleContCondition {
public:
    TRuleCmpCondition(pugi::xml_node node, TRuleReadContext& context);
    QString ClassName() const override { return QStringLiteral("TRuleCmpCondition"); }
};

} // namespace kivo
