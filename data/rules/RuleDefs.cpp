/*
 * Builds rule objects from the XML of a rule document, writes them back and evaluates them against
 * a semantic map. CreateRuleFromXML picks a factory by the ClassType attribute; selectors read
 * their own nested lists through the same function, so a rule tree is built recursively. The
 * TRuleReadContext handed down by reference counts depth and elements and offers two answers to
 * bad input: Fail throws and ends the read, Report logs and lets it go on. During evaluation a
 * list finds its evaluation rule directly or through a selector, which picks a nested rule by a
 * value read from the map.
 */
#include "data/rules/RuleDefs.h"

#include "core/Enumerations.h"
#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "core/formats/NumberFormats.h"
#include "data/rules/EvaluationRules.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace kivo {

namespace {

// Passed on by both ERuleDocumentError and Report, so refused and merely reported documents name
// the same origin.
const QString kReaderMethod = QStringLiteral("ReadRuleDocument");

// N is deduced from the array reference, so the name table must be a real array and not a pointer.
// The enumerator with value 0 is handed over as the default. The last argument is false for values
// kept in child elements; ClassType and Key, which are attributes, are read with true.
template <class E, size_t N> E readEnum(pugi::xml_node node, const char* element, const char* const (&names)[N])
{
    return ReadXMLNodeEnum(node, QString::fromLatin1(element), names, E(0), false);
}

template <class E, size_t N>
void writeEnum(pugi::xml_node node, const char* element, const char* const (&names)[N], E value)
{
    WriteXMLNodeEnum(node, QString::fromLatin1(element), names, value, false);
}

QString readRuleText(pugi::xml_node node, const char* element)
{
    return ReadXMLNodeString(node, QString::fromLatin1(element), QString(), false);
}

void writeRuleText(pugi::xml_node node, const char* element, const QString& text)
{
    WriteXMLNodeString(node, QString::fromLatin1(element), text, false);
}

bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

using TRuleFactory
    = std::function<std::unique_ptr<TRuleDef>(pugi::xml_node, TRuleDefList*, const QString&, TRuleReadContext&)>;

// Factory for rule classes built from their node alone. Owner, key and context are dropped, so
// such a class can neither report a problem nor read nested rules through the context.
template <class R> TRuleFactory plain()
{
    return [](pugi::xml_node n, TRuleDefList*, const QString&, TRuleReadContext&) { return std::make_unique<R>(n); };
}
// Factory for classes whose constructor needs the context, as the selectors do to read their
// nested rules under the same depth and element limits.
template <class R> TRuleFactory withContext()
{
    return
        [](pugi::xml_node n, TRuleDefList*, const QString&, TRuleReadContext& c) { return std::make_unique<R>(n, c); };
}

// Name has to equal what ClassName() of the created rule returns: SaveRuleToXML writes that name
// as ClassType, and the next read looks it up here.
struct TRuleClass {
    const char* Name;
    TRuleFactory Create;
};

// A rule class missing from this table is reported as unknown and skipped on reading. The table is
// built once, on the first call. Names are compared without regard to case and the first match
// wins, so two entries must not differ in case alone.
const std::vector<TRuleClass>& ruleClasses()
{
    static const std::vector<TRuleClass> classes = {
        {"TNotionRuleDef", plain<TNotionRuleDef>()},
        {"TFormatRuleDef", plain<TFormatRuleDef>()},
        {"TValidRuleDefComp",
            [](pugi::xml_node n, TRuleDefList*, const QString& key, TRuleReadContext& c) {
                // The key goes along only so that a missing compare mode can be reported under the
                // rule's name.
                return std::make_unique<TValidRuleDefComp>(n, key, c);
            }},
        {"TValidRuleDefCont", plain<TValidRuleDefCont>()},
        {"TIndexLimitRuleDef",
            [](pugi::xml_node n, TRuleDefList* owner, const QString&, TRuleReadContext&) {
                // The rule keeps the owner list and later asks it for the evaluation rule standing
                // beside it, so the list must outlive the rule.
                return std::make_unique<TIndexLimitRuleDef>(n, owner);
            }},
        {"TIndexLimitRuleDefDBFieldName",
            [](pugi::xml_node n, TRuleDefList* owner, const QString&, TRuleReadContext& c) {
                return std::make_unique<TIndexLimitRuleDefDBFieldName>(n, owner, c);
            }},
        {"TIndexLimitRuleDefSema",
            [](pugi::xml_node n, TRuleDefList* owner, const QString&, TRuleReadContext&) {
                return std::make_unique<TIndexLimitRuleDefSema>(n, owner);
            }},
        {"TFactorApplyRuleDef",
            [](pugi::xml_node n, TRuleDefList*, const QString& key, TRuleReadContext& c) {
                return std::make_unique<TFactorApplyRuleDef>(n, key, c);
            }},
        {"TReplaceDecimalSepRuleDef", plain<TReplaceDecimalSepRuleDef>()},
        {"TRuleIndexer", withContext<TRuleIndexer>()},
        {"TRuleContCondition", withContext<TRuleContCondition>()},
        {"TRuleCmpCondition", withContext<TRuleCmpCondition>()},
        {"TEvaluationRuleDefConst", withContext<TEvaluationRuleDefConst>()},
        {"TEvaluationRuleDefCopy", withContext<TEvaluationRuleDefCopy>()},
        {"TEvaluationRuleDefCopyAll", withContext<TEvaluationRuleDefCopyAll>()},
        {"TEvaluationRuleDefCalc", withContext<TEvaluationRuleDefCalc>()},
        {"TEvaluationRuleDefArrayCalc", withContext<TEvaluationRuleDefArrayCalc>()},
        {"TEvaluationRuleDefLookUp", withContext<TEvaluationRuleDefLookUp>()},
        {"TSourceDescriptionRuleDefStd", withContext<TSourceDescriptionRuleDefStd>()},
        {"TSourceDescriptionRuleDefSema", withContext<TSourceDescriptionRuleDefSema>()},
        {"TSourceDescriptionRuleDefCont", withContext<TSourceDescriptionRuleDefCont>()},
        {"TSourceDescriptionRuleDefContB", withContext<TSourceDescriptionRuleDefContB>()},
        {"TSourceDescriptionRuleDefFilteredDB", withContext<TSourceDescriptionRuleDefFilteredDB>()},
    };
    return classes;
}

// Ties LeaveRule to the scope, so the level is given back on every way out of CreateRuleFromXML,
// also when a nested constructor throws.
class TNestingGuard {
public:
    explicit TNestingGuard(TRuleReadContext& context)
        : m_context(context)
    {
        m_context.EnterRule();
    }
    ~TNestingGuard() { m_context.LeaveRule(); }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;

private:
    TRuleReadContext& m_context;
};

} // namespace

// Takes 64 bits so that a large count is limited before it is narrowed to int. For example, -3
// gives 0, and a count above kMaxIndexCount gives kMaxIndexCount.
int ClampIndexCount(qint64 count)
{
    return int(std::clamp<qint64>(count, 0, kMaxIndexCount));
}

// Text that is no whole number counts as a single index, while a number is only clamped: " 12 "
// gives 12, "-4" gives 0 and "abc" gives 1.
int IndexCountFromText(const QString& text)
{
    int count = 0;
    return TryStrToInt(text.trimmed(), count) ? ClampIndexCount(count) : 1;
}

// ---- reading context

ERuleDocumentError::ERuleDocumentError(const QString& message)
    : EHandledException(message, QStringLiteral("EConvertError"), message, kReaderMethod, false)
{ }

// The level is counted before the check, so kMaxRuleNesting levels are accepted and the next one
// is refused. This bounds the recursion through CreateRuleFromXML and with it the stack a document
// can use.
void TRuleReadContext::EnterRule()
{
    if (++m_depth > kMaxRuleNesting)
        Fail(QStringLiteral("RuleList"), QStringLiteral("rules are nested deeper than %1 levels").arg(kMaxRuleNesting));
}

// Counts across the whole tree, so it stops a wide, flat document that EnterRule would let pass.
// The element name is left empty because no single element is to blame.
void TRuleReadContext::CountElement()
{
    if (++m_elements > kMaxRuleDocumentElements)
        Fail(QString(), QStringLiteral("the document holds more than %1 elements").arg(kMaxRuleDocumentElements));
}

// Does not return, so callers need no error path after it. An empty element name is left out of
// the message.
void TRuleReadContext::Fail(const QString& element, const QString& problem) const
{
    QString message = QStringLiteral("Rule document refused: sema %1").arg(m_sema);
    if (!element.isEmpty())
        message += QStringLiteral(", element \"%1\"").arg(element);
    throw ERuleDocumentError(message + QStringLiteral(": ") + problem);
}

// Returns to the caller, which must be able to carry on with what it has: CreateRuleFromXML yields
// nil, the threshold and factor rules are kept as read.
void TRuleReadContext::Report(const QString& key, const QString& problem) const
{
    QString message = QStringLiteral("Rule document error: sema %1").arg(m_sema);
    if (!key.isEmpty())
        message += QStringLiteral(", rule \"%1\"").arg(key);
    message += QStringLiteral(": ") + problem;
    ReportHandledError(QString(), message, QStringLiteral("EHandledException"), message, kReaderMethod, false);
}

// For values without a usable default. An absent element reads as empty text and is refused like
// text that is no number, only with a different message.
int ReadRequiredInt(pugi::xml_node node, const char* element, const TRuleReadContext& context)
{
    const QString text = readRuleText(node, element);
    int value = 0;
    if (!TryStrToInt(text, value))
        context.Fail(QString::fromLatin1(element),
            text.isEmpty() ? QStringLiteral("a whole number is required")
                           : QStringLiteral("\"%1\" is no whole number").arg(text));
    return value;
}

TFldName ReadFieldNamePattern(pugi::xml_node node, const TRuleReadContext& context)
{
    TFldName pattern;
    pattern.Name = readRuleText(node, "SourceName");
    pattern.IndexPos = ReadRequiredInt(node, "FieldNameIndexPos", context);
    // Without an EvalSource element the source is derived from the field name, so the name must be
    // read first. WriteFieldNamePattern writes the source each time, which makes a derived one
    // explicit after saving.
    pattern.Source = node.child("EvalSource") ? readEnum<TEvalSrc>(node, "EvalSource", TEvalSrcNames)
                                              : EvalSrcOfFieldName(pattern.Name);
    return pattern;
}

void WriteFieldNamePattern(pugi::xml_node node, const TFldName& pattern)
{
    writeRuleText(node, "SourceName", pattern.Name);
    WriteXMLNodeInt(node, QStringLiteral("FieldNameIndexPos"), pattern.IndexPos, false);
    writeEnum(node, "EvalSource", TEvalSrcNames, pattern.Source);
}

// ---- rule base and list

TRuleDef::TRuleDef(pugi::xml_node node)
    : m_ruleType(readEnum<TRuleType>(node, "RuleType", TRuleTypeNames))
{ }

void TRuleDef::SaveToXML(pugi::xml_node node) const
{
    writeEnum(node, "RuleType", TRuleTypeNames, m_ruleType);
}

// Rules without a field name still reset the pattern, so the caller does not go on with the
// contents of an earlier call.
void TRuleDef::GetFieldName(int, TFldName& pattern) const
{
    pattern = TFldName();
}

// Nil means the class is unknown, and callers have to accept that: TRuleDefList::Add drops it, and
// a selector is left without a default rule. The caller owns the result, while owner is only
// passed on to the rule.
std::unique_ptr<TRuleDef> CreateRuleFromXML(
    pugi::xml_node element, TRuleDefList* owner, const QString& key, TRuleReadContext& context)
{
    context.CountElement();
    // Has to stay alive until the factory returns, because nested rules are read inside the
    // constructor that the factory runs.
    TNestingGuard nesting(context);
    const QString classType = ReadXMLNodeString(element, QStringLiteral("ClassType"), QString(), true);
    for (const TRuleClass& ruleClass : ruleClasses())
        if (sameName(classType, ruleClass.Name))
            return ruleClass.Create(element, owner, key, context);
    context.Report(key, QStringLiteral("the rule class \"%1\" is unknown; the rule is skipped").arg(classType));
    return nullptr;
}

void SaveRuleToXML(const TRuleDef& rule, pugi::xml_node element)
{
    // ClassType is written here and not in the virtual SaveToXML, so overrides that call their
    // base class do not write it twice.
    element.append_attribute("ClassType").set_value(ToXml(rule.ClassName()).constData());
    rule.SaveToXML(element);
}

TRuleDefList::TRuleDefList(pugi::xml_node node, TRuleReadContext& context)
{
    // pugixml returns a null node for a missing child, and that has no children, so a node without
    // RuleList gives an empty list.
    for (pugi::xml_node element : node.child("RuleList").children()) {
        // Comments and text between the elements are no rules and must not reach the element count
        // or the unknown class report.
        if (element.type() != pugi::node_element)
            continue;
        const QString key = ReadXMLNodeString(element, QStringLiteral("Key"), QString(), true);
        // The list is still being filled when it is handed out as owner. A rule constructor may
        // store the pointer but should not search the list yet, since later rules are missing.
        Add(CreateRuleFromXML(element, this, key, context), key);
    }
}

void TRuleDefList::Add(std::unique_ptr<TRuleDef> rule, const QString& key)
{
    if (!rule)
        return;
    // A rule without a key gets its position among the rules kept so far. Of three rules without
    // keys whose second is of an unknown class, the others get "0" and "1".
    m_rules.emplace_back(key.isEmpty() ? QString::number(m_rules.size()) : key, std::move(rule));
}

// Ignores case; with duplicate keys the rule listed first wins. The list keeps ownership of the
// result.
TRuleDef* TRuleDefList::FindRule(const QString& key) const
{
    for (const auto& [ruleKey, rule] : m_rules)
        if (ruleKey.compare(key, Qt::CaseInsensitive) == 0)
            return rule.get();
    return nullptr;
}

TRuleDef* TRuleDefList::FindRuleOfType(TRuleType type) const
{
    for (const auto& entry : m_rules)
        if (entry.second->RuleType() == type)
            return entry.second.get();
    return nullptr;
}

// An evaluation rule in the list takes precedence over selectors, and an index selector over a
// content condition. Only the first selector found is asked, at index 0; when it picks nothing the
// result is nil and no other selector is tried. The picked rule is returned as it is, even if it
// is itself a selector.
TRuleDef* TRuleDefList::FindEvaluationRule(ISemaMapInterf& map) const
{
    if (TRuleDef* rule = FindRuleOfType(rtEval))
        return rule;
    for (TRuleType selectorType : {rtIdxSelect, rtContCond}) {
        if (TRuleDef* rule = FindRuleOfType(selectorType)) {
            const auto* selector = dynamic_cast<const TRuleSelector*>(rule);
            return selector ? selector->Select(map, 0) : nullptr;
        }
    }
    return nullptr;
}

TRuleDef* TRuleDefList::GetRule(int position) const
{
    return position >= 0 && position < Count() ? m_rules[size_t(position)].second.get() : nullptr;
}

QString TRuleDefList::GetKey(int position) const
{
    return position >= 0 && position < Count() ? m_rules[size_t(position)].first : QString();
}

// Writes the stored keys, so positions that Add gave to rules without a key become explicit and
// stay the same if the list is edited later. An empty list still leaves a RuleList element.
void TRuleDefList::SaveToXML(pugi::xml_node node) const
{
    pugi::xml_node list = node.append_child("RuleList");
    for (int i = 0; i < Count(); ++i) {
        pugi::xml_node element = list.append_child("ListElem");
        element.append_attribute("ID").set_value(i);
        element.append_attribute("Key").set_value(ToXml(m_rules[size_t(i)].first).constData());
        SaveRuleToXML(*m_rules[size_t(i)].second, element);
    }
}

// ---- conditions

TContValue::TContValue(pugi::xml_node node)
    : m_definingId(readEnum<TSemaId>(node, "DefiningSemaId", TSemaIdNames))
{ }

// With any code but frcValue the text is empty, whatever the map wrote into it.
// TRuleIndexer::Select relies on this, as it does not look at the code.
TFieldReadCode TContValue::GetValueText(QString& text, ISemaMapInterf& map, int index) const
{
    text.clear();
    const TFieldReadCode code = map.GetValueText(text, m_definingId, index);
    if (code != frcValue)
        text.clear();
    return code;
}

void TContValue::SaveToXML(pugi::xml_node node) const
{
    writeEnum(node, "DefiningSemaId", TSemaIdNames, m_definingId);
}

TContCondition::TContCondition(TSemaId definingId, TCond condDef, const TSArray& contents)
    : TContValue(definingId)
    , m_condDef(condDef)
    , m_contents(contents)
{ }

TContCondition::TContCondition(pugi::xml_node node)
    : TContValue(node)
    , m_condDef(readEnum<TCond>(node, "CondDef", TCondNames))
{
    StringArrayFromXML(node, QStringLiteral("DefContent"), m_contents);
}

// The return value says whether the condition could be decided, matched how it turned out; on
// false matched is left alone. Texts must agree exactly, including case. With contents "A" and "B"
// and the value "C", tcNotContained returns true and sets matched to true.
bool TContCondition::Evaluate(bool& matched, ISemaMapInterf& map, int index) const
{
    if (m_condDef != tcContained && m_condDef != tcNotContained)
        return false;
    QString text;
    if (GetValueText(text, map, index) != frcValue)
        return false;
    const bool contained = std::find(m_contents.begin(), m_contents.end(), text) != m_contents.end();
    matched = m_condDef == tcContained ? contained : !contained;
    return true;
}

void TContCondition::SaveToXML(pugi::xml_node node) const
{
    TContValue::SaveToXML(node);
    writeEnum(node, "CondDef", TCondNames, m_condDef);
    StringArrayToXML(m_contents, node, QStringLiteral("DefContent"));
}

namespace {

// Converts the contents once at construction, so Evaluate does not parse them for each index.
TDArray contentNumbers(const TSArray& contents)
{
    TDArray numbers;
    numbers.reserve(contents.size());
    for (const QString& text : contents)
        numbers.push_back(StrToValue(text));
    return numbers;
}

} // namespace

TNumCmpCondition::TNumCmpCondition(TSemaId definingId, TCond condDef, const TSArray& contents)
    : TContCondition(definingId, condDef, contents)
    , m_numbers(contentNumbers(contents))
{ }

TNumCmpCondition::TNumCmpCondition(pugi::xml_node node)
    : TContCondition(node)
    , m_numbers(contentNumbers(Contents()))
{ }

// One matching number is enough. With contents 5 and 10 and the value 7, tcLower matches because 7
// < 10, and tcHigher matches because 7 > 5. Without any numbers the condition is decided as not
// matched.
bool TNumCmpCondition::Evaluate(bool& matched, ISemaMapInterf& map, int index) const
{
    const TCond cond = CondDef();
    if (cond != tcLower && cond != tcHigher && cond != tcEqual)
        return false;
    QString text;
    double value = 0;
    // A value that is no number leaves the condition undecided, which sends
    // TRuleContCondition::Select to its default rule.
    if (GetValueText(text, map, index) != frcValue || !TryStrToValue(text, value))
        return false;
    matched = std::any_of(m_numbers.begin(), m_numbers.end(), [&](double n) {
        switch (cond) {
        case tcLower:
            return value < n;
        case tcHigher:
            return value > n;
        default:
            return SameValueAtDecimals(2, value, n);
        }
    });
    return true;
}

// ---- notion, format, validity

TNotionRuleDef::TNotionRuleDef(pugi::xml_node node)
    : TRuleDef(node)
    , m_notion(readRuleText(node, "Notion"))
{ }

void TNotionRuleDef::SaveToXML(pugi::xml_node node) const
{
    TRuleDef::SaveToXML(node);
    writeRuleText(node, "Notion", m_notion);
}

TFormatRuleDef::TFormatRuleDef(pugi::xml_node node)
    : TRuleDef(node)
    , m_format(ReadXMLNodeInt(node, QStringLiteral("Format"), 0, false))
{ }

void TFormatRuleDef::SaveToXML(pugi::xml_node node) const
{
    TRuleDef::SaveToXML(node);
    WriteXMLNodeInt(node, QStringLiteral("Format"), m_format, false);
}

TValidRuleDef::TValidRuleDef(pugi::xml_node node)
    : TRuleDef(node)
    , m_validRule(readEnum<TValidRule>(node, "ValidRule", TValidRuleNames))
{ }

void TValidRuleDef::SaveToXML(pugi::xml_node node) const
{
    TRuleDef::SaveToXML(node);
    writeEnum(node, "ValidRule", TValidRuleNames, m_validRule);
}

TValidRuleDefComp::TValidRuleDefComp(pugi::xml_node node, const QString& key, const TRuleReadContext& context)
    : TValidRuleDef(node)
    , m_compareMode(ReadXMLNodeEnum(node, QStringLiteral("CompareMode"), CompareModeNames, cmUndef, false))
    , m_threshold(
          ReadXMLNodeFloat(node, QStringLiteral("Threshold"), true, std::numeric_limits<double>::quiet_NaN(), false))
{
    // The rule is kept in spite of the report, so one incomplete threshold does not stop the rest
    // of the document from loading.
    if (m_compareMode == cmUndef)
        context.Report(key, QStringLiteral("the threshold rule has no compare mode"));
}

void TValidRuleDefComp::SaveToXML(pugi::xml_node node) const
{
    TValidRuleDef::SaveToXML(node);
    writeEnum(node, "CompareMode", CompareModeNames, m_compareMode);
    WriteXMLNodeFloat(node, QStringLiteral("Threshold"), true, m_threshold, false);
}

// False means the rule gives no verdict, because there is no compare function or the value is
// neither integer nor double; valid then keeps the caller's value. The measured number is the left
// operand and the threshold the right one.
bool TValidRuleDefComp::IsValid(const TResultRecord& value, bool& valid) const
{
    const TCompareFunc compare = GetCompareFunc(m_compareMode);
    if (!compare)
        return false;
    double number = 0;
    if (value.Kind == tpInteger)
        number = value.Integer;
    else if (value.Kind == tpDouble)
        number = value.Double;
    else
        return false;
    valid = compare(number, m_threshold);
    return true;
}

TValidRuleDefCont::TValidRuleDefCont(pugi::xml_node node)
    : TValidRuleDef(node)
    , m_condition(std::make_unique<TContCondition>(node.child("ContCondition")))
{ }

void TValidRuleDefCont::SaveToXML(pugi::xml_node node) const
{
    TValidRuleDef::SaveToXML(node);
    m_condition->SaveToXML(node.append_child("ContCondition"));
}

// The condition's two results are passed through: the return value tells whether it was decided,
// valid whether it matched.
bool TValidRuleDefCont::IsValid(ISemaMapInterf& map, int index, bool& valid) const
{
    return m_condition->Evaluate(valid, map, index);
}

// ---- index limits

TIndexLimitRuleDef::TIndexLimitRuleDef(pugi::xml_node node, const TRuleDefList* owner)
    : TRuleDef(node)
    , m_owner(owner)
    , m_indexLimitRule(readEnum<TIndexLimitRule>(node, "IndexLimitRule", TIndexLimitRuleNames))
{ }

void TIndexLimitRuleDef::SaveToXML(pugi::xml_node node) const
{
    TRuleDef::SaveToXML(node);
    writeEnum(node, "IndexLimitRule", TIndexLimitRuleNames, m_indexLimitRule);
}

// The limit is the index count of the evaluation rule in the same list. It is looked up on each
// call because a selector may pick another rule when the map's values change. Without an
// evaluation rule the limit is 1.
int TIndexLimitRuleDef::GetIndexLimit(ISemaMapInterf& map) const
{
    const auto* rule = m_owner ? dynamic_cast<const TEvaluationRuleDef*>(m_owner->FindEvaluationRule(map)) : nullptr;
    return rule ? ClampIndexCount(rule->GetIndexCount(map)) : 1;
}

TIndexLimitRuleDefDBFieldName::TIndexLimitRuleDefDBFieldName(
    pugi::xml_node node, const TRuleDefList* owner, const TRuleReadContext& context)
    : TIndexLimitRuleDef(node, owner)
    , m_pattern(ReadFieldNamePattern(node, context))
{ }

void TIndexLimitRuleDefDBFieldName::SaveToXML(pugi::xml_node node) const
{
    TIndexLimitRuleDef::SaveToXML(node);
    WriteFieldNamePattern(node, m_pattern);
}

int TIndexLimitRuleDefDBFieldName::GetIndexLimit(ISemaMapInterf& map) const
{
    return CountIndexedFields(map, m_pattern);
}

TIndexLimitRuleDefSema::TIndexLimitRuleDefSema(pugi::xml_node node, const TRuleDefList* owner)
    : TIndexLimitRuleDef(node, owner)
    , m_definingId(readEnum<TSemaId>(node, "DefiningSemaId", TSemaIdNames))
{ }

void TIndexLimitRuleDefSema::SaveToXML(pugi::xml_node node) const
{
    TIndexLimitRuleDef::SaveToXML(node);
    writeEnum(node, "DefiningSemaId", TSemaIdNames, m_definingId);
}

// The value at index 0 of the defining id is itself the count: "8" gives 8, while an id without a
// value gives 1.
int TIndexLimitRuleDefSema::GetIndexLimit(ISemaMapInterf& map) const
{
    QString text;
    return map.GetValueText(text, m_definingId, 0) == frcValue ? IndexCountFromText(text) : 1;
}

// ---- factor and decimal separator

TFactorApplyRuleDef::TFactorApplyRuleDef(pugi::xml_node node, const QString& key, const TRuleReadContext& context)
    : TRuleDef(node)
{
    // A factor's place among the child elements is the index it applies to; the ID attribute
    // written on saving is not read back.
    for (pugi::xml_node factor : node.child("FactorRules").children())
        if (factor.type() == pugi::node_element)
            m_factors.push_back(XMLStrToFloat(FromXml(factor.text().get())));
    if (m_factors.empty())
        context.Report(key, QStringLiteral("the factor rule has no factors"));
}

void TFactorApplyRuleDef::SaveToXML(pugi::xml_node node) const
{
    TRuleDef::SaveToXML(node);
    pugi::xml_node list = node.append_child("FactorRules");
    for (size_t i = 0; i < m_factors.size(); ++i) {
        pugi::xml_node factor = list.append_child("FactorRule");
        factor.append_attribute("ID").set_value(qulonglong(i));
        // NaN stands for "no factor" at this index and is written as its own text, so the
        // following factors keep their places.
        const double f = m_factors[i];
        factor.text().set(ToXml(std::isnan(f) ? QStringLiteral("NAN") : FloatToXMLString(f)).constData());
    }
}

// False means nothing was changed: the index has no factor, or an integer product does not fit.
// Kinds that cannot be scaled return true unchanged. With factors 2 and 0.5, the double 10 at
// index 1 becomes 5.
bool TFactorApplyRuleDef::Apply(TResultRecord& value, ISemaMapInterf&, int index) const
{
    // This check also guarantees at least one factor, which front() in the integer case depends
    // on.
    if (index < 0 || size_t(index) >= m_factors.size())
        return false;
    const double f = m_factors[size_t(index)];
    switch (value.Kind) {
    case tpDouble:
        if (!std::isnan(f) && !std::isnan(value.Double))
            value.Double *= f;
        return true;
    case tpInteger: {
        // As a double with the first factor, rounded back half to even; a product beyond the integer range leaves
        // the value as it was.
        const double first = m_factors.front();
        // For example, 5 with the factor 0.5 gives 2.5 and is rounded to 2, while 3 gives 1.5 and
        // also becomes 2.
        const double product = std::nearbyint(std::isnan(first) ? double(value.Integer) : value.Integer * first);
        // Written as a negated range test so that a NaN product, such as 0 times infinity, is
        // rejected too; converting it to int32_t would be undefined.
        if (!(product >= std::numeric_limits<int32_t>::min() && product <= std::numeric_limits<int32_t>::max()))
            return false;
        value.Integer = int32_t(product);
        return true;
    }
    // All elements share the factor of the one index; elements that are NaN stay as they are.
    case tpArray:
        if (!std::isnan(f))
            for (double& element : value.Values)
                if (!std::isnan(element))
                    element *= f;
        return true;
    default:
        return true;
    }
}

// Replaces each occurrence of the separator the map supplies: with "," there and "." as the new
// one, "1,5" becomes "1.5". Values other than strings have no separator and are left alone.
void TReplaceDecimalSepRuleDef::Apply(TResultRecord& value, ISemaMapInterf& map, const QString& newSeparator) const
{
    if (value.Kind != tpString)
        return;
    QString separator;
    // The separator must not be empty, since QString::replace would then insert the new one around
    // every character.
    if (map.GetValueText(separator, SN_DBDecimalSeparator, 0) == frcValue && !separator.isEmpty())
        value.Text.replace(separator, newSeparator);
}

// ---- selectors

TRuleSelector::TRuleSelector(pugi::xml_node node, TRuleReadContext& context)
    : TRuleDef(node)
    , m_rules(std::make_unique<TRuleDefList>(node, context))
{ }

void TRuleSelector::SaveToXML(pugi::xml_node node) const
{
    TRuleDef::SaveToXML(node);
    m_rules->SaveToXML(node);
}

// There is no map here to select with, so the first evaluation rule or nested selector in the list
// speaks for all alternatives. A nested selector answers the same way from its own list.
void TRuleSelector::GetFieldName(int index, TFldName& pattern) const
{
    for (int i = 0; i < m_rules->Count(); ++i) {
        const TRuleDef* rule = m_rules->GetRule(i);
        if (dynamic_cast<const TEvaluationRuleDef*>(rule) || dynamic_cast<const TRuleSelector*>(rule)) {
            rule->GetFieldName(index, pattern);
            return;
        }
    }
    pattern = TFldName();
}

TRuleIndexer::TRuleIndexer(pugi::xml_node node, TRuleReadContext& context)
    : TRuleSelector(node, context)
    , m_indexer(std::make_unique<TContValue>(node.child("Indexer")))
{ }

void TRuleIndexer::SaveToXML(pugi::xml_node node) const
{
    TRuleSelector::SaveToXML(node);
    m_indexer->SaveToXML(node.append_child("Indexer"));
}

// The return code can be ignored: without a value the text is empty, and Add never stores an empty
// key, so the result is nil.
TRuleDef* TRuleIndexer::Select(ISemaMapInterf& map, int index) const
{
    QString text;
    m_indexer->GetValueText(text, map, index);
    return m_rules->FindRule(text);
}

TRuleContCondition::TRuleContCondition(pugi::xml_node node, TRuleReadContext& context)
    : TRuleContCondition(node, context, std::make_unique<TContCondition>(node.child("ContCondition")))
{ }

// Takes the condition from outside so that TRuleCmpCondition can supply a numeric one and share
// the rest, Select included.
TRuleContCondition::TRuleContCondition(
    pugi::xml_node node, TRuleReadContext& context, std::unique_ptr<TContCondition> condition)
    : TRuleSelector(node, context)
    , m_condition(std::move(condition))
{
    // The default rule is held apart from the list, so FindRule and GetFieldName do not see it. It
    // still gets the list as its owner, which the base class constructor has created by now.
    if (pugi::xml_node defaultRule = node.child("DefaultRule"))
        m_defaultRule = CreateRuleFromXML(defaultRule, m_rules.get(), QStringLiteral("DefaultRule"), context);
}

void TRuleContCondition::SaveToXML(pugi::xml_node node) const
{
    TRuleSelector::SaveToXML(node);
    if (m_defaultRule)
        SaveRuleToXML(*m_defaultRule, node.append_child("DefaultRule"));
    m_condition->SaveToXML(node.append_child("ContCondition"));
}

// The rule with key "-1" serves a match and the one with key "0" a decided mismatch. The default
// rule is used only when the condition cannot be decided; if the wanted key is missing, the result
// is nil. A first rule saved without a key gets "0" from Add and so serves the mismatch.
TRuleDef* TRuleContCondition::Select(ISemaMapInterf& map, int index) const
{
    bool matched = false;
    if (m_condition->Evaluate(matched, map, index))
        return m_rules->FindRule(matched ? QStringLiteral("-1") : QStringLiteral("0"));
    return m_defaultRule.get();
}

TRuleCmpCondition::TRuleCmpCondition(pugi::xml_node node, TRuleReadContext& context)
    : TRuleContCondition(node, context, std::make_unique<TNumCmpCondition>(node.child("ContCondition")))
{ }

} // namespace kivo
