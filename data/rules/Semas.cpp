/*
 * Answers the value, title, unit and index count of one protocol parameter id, either from a fixed
 * item text or by running the rules of the rule document. A field sema's request passes from
 * GetValue through CheckValidity to ApplyRule, whose rules read fields and other ids back through
 * the map, so requests can nest; a per-thread guard bounds their depth and number. Finished values
 * stay in a per-index cache sized from m_indexCount, so a changed count takes effect there only
 * after ResetCache; InitIndexCount does both for a field sema.
 */
#include "data/rules/Semas.h"

#include "core/Enumerations.h"
#include "core/XmlValues.h"
#include "core/errors/AuditTrail.h"
#include "core/formats/FormatSettings.h"
#include "data/rules/EvaluationRules.h"
#include "model/Parameter.h"

namespace kivo {

namespace {

// Keys under which a sema finds its rules. A missing key is no error: the title or unit reads as
// empty, the format as 0, a field sema's index count as 1, and a missing value step is skipped.
const QString kTitleRule = QStringLiteral("TitleRule");
const QString kUnitRule = QStringLiteral("UnitRule");
const QString kFormatRule = QStringLiteral("FormatRule");
const QString kIndexLimitRule = QStringLiteral("IndexLimitRule");
const QString kEvaluationRule = QStringLiteral("EvaluationRuleDef");
const QString kFactorRule = QStringLiteral("FactorRule");
const QString kDecimalReplaceRule = QStringLiteral("DecimalReplaceRule");

// QChar::isDigit would also accept the decimal digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Counts the value requests of one thread that are in progress, and those of the current outermost request.
thread_local int t_nesting = 0;
thread_local int t_budget = 0;

// Bounds the recursion that rules cause by asking the map for other ids: a rule that leads back to
// its own id would otherwise never end. Must live on the stack for the whole request, and its
// owner has to test Allowed before doing any work.
class TRequestGuard {
public:
    TRequestGuard()
    {
        // Only the outermost request refills the budget; everything nested below it draws on the
        // same amount, which also stops wide but shallow rule trees.
        if (t_nesting == 0)
            t_budget = kSemaRequestBudget;
        // Decided before this request is counted, so the outermost one is tested with a nesting of
        // 0.
        m_allowed = t_nesting < kMaxSemaNesting && t_budget > 0;
        ++t_nesting;
        --t_budget;
    }
    // Refused requests were counted too, so the decrement is unconditional. The budget is not
    // given back.
    ~TRequestGuard() { --t_nesting; }
    TRequestGuard(const TRequestGuard&) = delete;
    TRequestGuard& operator=(const TRequestGuard&) = delete;

    bool Allowed() const { return m_allowed; }

private:
    bool m_allowed;
};

std::unique_ptr<TRuleDefList> titleRule(const QString& title)
{
    auto rules = std::make_unique<TRuleDefList>();
    rules->Add(std::make_unique<TNotionRuleDef>(title), kTitleRule);
    return rules;
}

} // namespace

// Keeps the first character in upper case and after it only the digits: "b-07x" becomes "B07".
QString NormalizeContentName(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString name = text.left(1).toUpper();
    for (qsizetype i = 1; i < text.size(); ++i)
        if (isAsciiDigit(text[i]))
            name += text[i];
    return name;
}

// Drops the first character, then digits and hyphens: "S1-b" gives "B", while "S12" leaves nothing
// and falls back to "A".
QString NormalizeGroupName(const QString& text)
{
    QString group;
    for (QChar c : text.mid(1).toUpper())
        if (!isAsciiDigit(c) && c != QLatin1Char('-'))
            group += c;
    return group.isEmpty() ? QStringLiteral("A") : group;
}

// ---- TSema

TSema::TSema(TSemaId id, const QString& title, const QString& unit)
    : m_semaId(id)
    , m_rules(std::make_unique<TRuleDefList>())
{
    m_rules->Add(std::make_unique<TNotionRuleDef>(title), kTitleRule);
    m_rules->Add(std::make_unique<TNotionRuleDef>(unit), kUnitRule);
    ResetCache();
}

// A count of -1 means "not yet known" and gives a cache without slots. A null rule list is
// replaced by an empty one, because the lookups use m_rules without a test.
TSema::TSema(TSemaId id, std::unique_ptr<TRuleDefList> rules)
    : m_indexCount(-1)
    , m_semaId(id)
    , m_rules(rules ? std::move(rules) : std::make_unique<TRuleDefList>())
{
    ResetCache();
}

TSema::TSema(pugi::xml_node node, TRuleReadContext& context)
{
    // The id is handed to the context before the rules are read with that same context. An unknown
    // or absent id is reported, but the rules are still read.
    const QString idName = ReadXMLNodeString(node, QStringLiteral("SemaId"), QString(), false);
    if (TryEnumFromName(idName, m_semaId))
        context.SetSema(idName);
    else
        context.Report(QString(),
            idName.isEmpty() ? QStringLiteral("the sema has no SemaId")
                             : QStringLiteral("\"%1\" is no SemaId; the sema reads as SN_Unknown").arg(idName));
    m_rules = std::make_unique<TRuleDefList>(node, context);
}

TSema::~TSema() = default;

// Gives the cache one unset slot per index and forgets all values; with a count of 0 or -1 nothing
// can be cached.
void TSema::ResetCache()
{
    const size_t count = m_indexCount > 0 ? size_t(m_indexCount) : 0;
    m_setFlags.assign(count, 0);
    m_cache.assign(count, TResultRecord());
}

void TSema::StoreValue(const TResultRecord& value, int index)
{
    // An index outside the cache is dropped silently; the caller still has its value, it is just
    // computed again next time.
    if (index < 0 || size_t(index) >= m_setFlags.size())
        return;
    m_setFlags[size_t(index)] = 1;
    m_cache[size_t(index)] = value;
    // Reader types are compared upper-case; the caller that read the value keeps its case.
    if (m_semaId == SP_ReaderType)
        m_cache[size_t(index)].Text = value.Text.toUpper();
}

int TSema::GetIndexCount()
{
    return 1;
}

TValidityCheck TSema::CheckValidity(int, TResultRecord&)
{
    return vcApplyRules;
}

// A missing rule arrives as null, fails the cast and so yields an empty text.
void TSema::GetNotionText(const TRuleDef* rule, QString& text)
{
    if (const auto* notion = dynamic_cast<const TNotionRuleDef*>(rule))
        notion->GetText(text);
    else
        text.clear();
}

int TSema::GetFormatDigits(const TRuleDef* rule)
{
    const auto* format = dynamic_cast<const TFormatRuleDef*>(rule);
    return format ? format->GetFormat() : 0;
}

void TSema::GetTitle(QString& title)
{
    GetNotionText(m_rules->FindRule(kTitleRule), title);
}

void TSema::GetUnit(QString& unit)
{
    GetNotionText(m_rules->FindRule(kUnitRule), unit);
}

void TSema::SaveToXML(pugi::xml_node node) const
{
    node.append_attribute("ClassType").set_value(ToXml(ClassName()).constData());
    WriteXMLNodeEnum(node, QStringLiteral("SemaId"), TSemaIdNames, m_semaId, false);
    m_rules->SaveToXML(node);
}

void TSema::GetValue(int, TResultRecord& value)
{
    value = EmptyValue();
}

int TSema::GetFixedDecimal()
{
    return GetFormatDigits(m_rules->FindRule(kFormatRule));
}

// Clears the flags only; the old records stay in m_cache but are out of reach, since IsCached
// tests the flag.
void TSema::ClearSetFlags()
{
    std::fill(m_setFlags.begin(), m_setFlags.end(), uint8_t(0));
}

std::unique_ptr<TParameter> TSema::CreateParameter()
{
    QString title, unit;
    GetTitle(title);
    GetUnit(unit);
    // The count is raised to at least 0 before the cast, as a negative one would turn into a huge
    // size_t.
    TResultRecordArray values(size_t(std::max(0, GetIndexCount())));
    for (size_t i = 0; i < values.size(); ++i)
        GetValue(int(i), values[i]);
    return std::make_unique<TParameter>(m_semaId, title, unit, values, GetFixedDecimal());
}

// The kind follows from the id, so a value starts out typed even before its content is read.
TResultRecord TSema::EmptyValue() const
{
    TResultRecord value;
    value.Kind = GetSemaType(m_semaId);
    return value;
}

bool TSema::IsCached(int index) const
{
    return index >= 0 && size_t(index) < m_setFlags.size() && m_setFlags[size_t(index)];
}

// ---- TItemSema

TItemSema::TItemSema(TSemaId id, const QString& title, const QString& fixedValue)
    : TSema(id, titleRule(title))
    , m_fixedValue(fixedValue)
{
    // The base constructor left the count at -1, so the cache has to be sized again for the single
    // value.
    m_indexCount = 1;
    ResetCache();
}

TItemSema::TItemSema(pugi::xml_node node, TRuleReadContext& context)
    : TSema(node, context)
    , m_fixedValue(ReadXMLNodeString(node, QStringLiteral("ItemValue"), QString(), false))
{
    TSema::ResetCache();
}

void TItemSema::SaveToXML(pugi::xml_node node) const
{
    TSema::SaveToXML(node);
    WriteXMLNodeString(node, QStringLiteral("ItemValue"), m_fixedValue, false);
}

// Every index answers the same fixed text; only an index with a slot is cached.
void TItemSema::GetValue(int index, TResultRecord& value)
{
    if (IsCached(index)) {
        value = CachedValue(index);
        return;
    }
    value = EmptyValue();
    value.Text = m_fixedValue;
    StoreValue(value, index);
}

// ---- TDBFldSema

TDBFldSema::TDBFldSema(TSemaId id, std::unique_ptr<TRuleDefList> rules, ISemaMapInterf* map)
    : TSema(id, std::move(rules))
    , m_map(map)
{ }

TDBFldSema::TDBFldSema(pugi::xml_node node, ISemaMapInterf* map, TRuleReadContext& context)
    : TSema(node, context)
    , m_map(map)
{
    m_indexCount = -1;
    TSema::ResetCache();
}

// The count is computed once and kept. Evaluating the limit may need other values from the map,
// hence the guard.
int TDBFldSema::GetIndexCount()
{
    if (m_indexCount >= 0)
        return m_indexCount;
    TRequestGuard guard;
    // A refused request answers 1 without storing it, so a later request can still find the real
    // count.
    if (!guard.Allowed())
        return 1;
    const TRuleDef* rule = Rules().FindRule(kIndexLimitRule);
    m_indexCount = rule ? ClampIndexCount(EvalIndexLimit(rule)) : 1;
    return m_indexCount;
}

// The order matters: the old count must go first or GetIndexCount would return it, and the cache
// can be sized only once the new count is known.
void TDBFldSema::InitIndexCount()
{
    m_indexCount = -1;
    GetIndexCount();
    ResetCache();
}

void TDBFldSema::GetFieldName(int index, TFldName& pattern) const
{
    if (const TRuleDef* rule = Rules().FindRule(kEvaluationRule))
        rule->GetFieldName(index, pattern);
    else
        pattern = TFldName();
}

// Follows condition selectors, evaluated at index 0, until a rule with a number is reached. No
// rule, another rule type or a missing map gives 0.
int TDBFldSema::EvalIndexLimit(const TRuleDef* rule)
{
    if (const auto* selector = dynamic_cast<const TRuleContCondition*>(rule))
        return m_map ? EvalIndexLimit(selector->Select(*m_map, 0)) : 0;
    if (const auto* format = dynamic_cast<const TFormatRuleDef*>(rule))
        return format->GetFormat();
    if (const auto* limit = dynamic_cast<const TIndexLimitRuleDef*>(rule))
        return m_map ? limit->GetIndexLimit(*m_map) : 0;
    return 0;
}

// Shares the resolution of index limits, so a format rule may also sit behind a condition
// selector.
int TDBFldSema::GetFormatDigits(const TRuleDef* rule)
{
    return EvalIndexLimit(rule);
}

void TDBFldSema::GetNotionText(const TRuleDef* rule, QString& text)
{
    // Without a map no condition can be evaluated; the selector then goes to the base method,
    // which finds no notion in it and clears the text.
    if (const auto* selector = dynamic_cast<const TRuleContCondition*>(rule); selector && m_map)
        GetNotionText(selector->Select(*m_map, 0), text);
    else
        TSema::GetNotionText(rule, text);
}

// Four ids bypass the rule chain: their field text is read directly and normalized. For other ids
// the rules decide.
TValidityCheck TDBFldSema::CheckValidity(int index, TResultRecord& value)
{
    const TSemaId id = SemaId();
    if (id != SM_ContentName && id != SM_Group && id != SP_Date && id != SP_Time)
        return vcApplyRules;
    TFldName pattern;
    // The pattern is taken for index 0; the requested index comes in only with the field read.
    GetFieldName(0, pattern);
    QString text;
    // An empty field counts as invalid as well, so the normalizing below sees only texts that were
    // really read.
    if (!m_map || m_map->GetFieldText(text, pattern, index) != frcValue) {
        value.Kind = tpUndef;
        return vcInvalid;
    }
    if (id == SM_ContentName)
        text = NormalizeContentName(text);
    else if (id == SM_Group)
        text = NormalizeGroupName(text);
    else if (id == SP_Date)
        IsoDateTextToDate(text);
    else
        TimeTextToTime(text);
    value.Text = text;
    return vcComplete;
}

// Runs one step on the value, changing it in place. False ends the chain in GetValue and makes the
// value undefined; a null rule passes, so optional steps need no test by the caller.
bool TDBFldSema::ApplyRule(TResultRecord& value, const TRuleDef* rule, int index)
{
    if (!rule)
        return true;
    if (!m_map)
        return false;
    switch (rule->RuleType()) {
    case rtVld: {
        const auto* validity = dynamic_cast<const TValidRuleDef*>(rule);
        if (!validity)
            return false;
        // A validity rule of neither kind below passes as valid.
        bool valid = true;
        if (validity->ValidRule() == vlSemaDef) {
            const auto* cont = dynamic_cast<const TValidRuleDefCont*>(rule);
            if (!cont || !cont->IsValid(*m_map, index, valid))
                return false;
        } else if (validity->ValidRule() == vlThresholdDef) {
            const auto* comp = dynamic_cast<const TValidRuleDefComp*>(rule);
            if (!comp || !comp->IsValid(value, valid))
                return false;
        }
        SetValid(valid);
        if (!valid)
            value = TResultRecord();
        return valid;
    }
    case rtEval: {
        const auto* evaluation = dynamic_cast<const TEvaluationRuleDef*>(rule);
        if (!evaluation)
            return false;
        const TSemaTypes kind = GetSemaType(SemaId());
        const TEvaluationRule evalRule = evaluation->EvalRule();
        // These three kinds deliver text, which is parsed into the sema's type; the others
        // calculate a number that is converted to it.
        if (evalRule == erConst || evalRule == erCopy || evalRule == erLookUp) {
            const auto* direct = dynamic_cast<const TEvaluationRuleDefDirect*>(rule);
            QString text;
            return direct && direct->GetValueText(text, index, *m_map) && TextToResultRecord(text, kind, value);
        }
        const auto* calculation = dynamic_cast<const TEvaluationRuleDefCalc*>(rule);
        double number = 0;
        return calculation && calculation->Evaluate(number, index, *m_map) && DoubleToResultRecord(kind, value, number);
    }
    case rtFact: {
        // Applied with index 0: the first factor takes effect for every index.
        const auto* factor = dynamic_cast<const TFactorApplyRuleDef*>(rule);
        return factor && factor->Apply(value, *m_map, 0);
    }
    case rtIdxSelect:
    case rtContCond: {
        const auto* selector = dynamic_cast<const TRuleSelector*>(rule);
        // The selected rule is applied by recursion, so selectors can be chained; if none is
        // selected, the null test above lets the value pass unchanged.
        return selector && ApplyRule(value, selector->Select(*m_map, index), index);
    }
    case rtReplaceDecimal: {
        const auto* replace = dynamic_cast<const TReplaceDecimalSepRuleDef*>(rule);
        if (!replace)
            return false;
        replace->Apply(value, *m_map, QString(CurrentDecimalSeparator()));
        return true;
    }
    default:
        return true;
    }
}

void TDBFldSema::GetValue(int index, TResultRecord& value)
{
    TRequestGuard guard;
    if (!guard.Allowed() || !m_map) {
        value = TResultRecord();
        return;
    }
    const TSemaId id = SemaId();
    // With a single value every index shares slot 0: a request for index 5 reads and caches index
    // 0.
    if (m_map->GetIndexCount(id) == 1)
        index = 0;
    // A per-record id must be read again because the cursor may have moved since the value was
    // stored.
    if (!m_map->IsPerRecordSema(id) && IsCached(index)) {
        value = CachedValue(index);
        return;
    }
    value = EmptyValue();
    const TValidityCheck check = CheckValidity(index, value);
    // Each step works on what the one before left, so evaluation, factor and decimal replacement
    // must keep this order; the first failure skips the rest.
    if (check == vcComplete
        || (check == vcApplyRules && ApplyRule(value, Rules().FindRule(kEvaluationRule), index)
            && ApplyRule(value, Rules().FindRule(kFactorRule), index)
            && ApplyRule(value, Rules().FindRule(kDecimalReplaceRule), index))) {
        StoreValue(value, index);
        return;
    }
    // A failure is not cached, so the next request tries again. Only the kind is reset here; a
    // text or number from an earlier step may remain in the record.
    value.Kind = tpUndef;
}

} // namespace kivo
