/*
 * Works out values from data fields by rules that are loaded from XML and saved back to it. Source
 * rules say where a text is read: a numbered field, another value, a part of a separated list, or
 * the records that pass a filter. Evaluation rules hold a list of such sources; the calculating
 * ones collect the texts as raw data, convert them and combine them into a number, the others give
 * back a text. Both read through the map passed in, whose selected data set, filter and current
 * record are shared state, so the order of reads matters for the sources and rules that move
 * through records.
 */
#include "data/rules/EvaluationRules.h"

#include "core/Enumerations.h"
#include "core/StringUtils.h"
#include "core/TableList.h"
#include "core/XmlValues.h"
#include "core/formats/NumberFormats.h"

#include <cmath>

namespace kivo {

namespace {

// 1e22 is the largest power of ten that a double holds exactly; up to it a whole exponent scales with one
// correctly rounded multiplication or division, so 1.5 and -6 give the same double as the text 1.5E-6.
constexpr int kExactPowersOfTen = 22;

// A negative exponent divides by the positive power, because 1e-6 is itself rounded and 1e6 is
// not: 1.5 and -6 gives 1.5 / 1000000. Fractional or larger exponents go through pow(). The range
// test also keeps the conversion to int within bounds.
double scaleByPowerOfTen(double mantissa, double exponent)
{
    if (exponent == std::trunc(exponent) && std::fabs(exponent) <= kExactPowersOfTen) {
        double power = 1;
        for (int i = 0; i < int(std::fabs(exponent)); ++i)
            power *= 10;
        return exponent >= 0 ? mantissa * power : mantissa / power;
    }
    return mantissa * std::pow(10.0, exponent);
}

bool anyNaN(const TRawDataArray& rawData)
{
    return std::any_of(rawData.begin(), rawData.end(), [](const TRawData& d) { return std::isnan(d.Value); });
}

QString readText(pugi::xml_node node, const char* element)
{
    return ReadXMLNodeString(node, QString::fromLatin1(element), QString(), false);
}

void writeText(pugi::xml_node node, const char* element, const QString& text)
{
    WriteXMLNodeString(node, QString::fromLatin1(element), text, false);
}

} // namespace

// Fills in the values in place: numbers first, then True as 1 and False as 0 in any case. Stops at
// the first text that is neither, with the entries before it already converted. An empty list
// succeeds.
bool ConvertRawData(TRawDataArray& rawData)
{
    for (TRawData& data : rawData) {
        double value = 0;
        if (TryStrToValue(data.Text, value))
            data.Value = value;
        else if (data.Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            data.Value = 1;
        else if (data.Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            data.Value = 0;
        else
            return false;
    }
    return true;
}

// Counts upwards from index 0 until a field is missing, so a gap ends the count: with fields for
// 0, 1 and 3 the result is 2. Without a field for index 0 it is 0, and kMaxIndexCount is the upper
// limit.
int CountIndexedFields(ISemaMapInterf& map, const TFldName& pattern)
{
    int count = 0;
    for (; count < kMaxIndexCount; ++count) {
        // HasField() is given a name without its source, so the source has to be selected first.
        map.SelectDataSetForSource(pattern.Source);
        if (!map.HasField(MakeIndexedFieldName(pattern, count)))
            break;
    }
    return count;
}

// ---- sources

TSourceDescriptionRuleDef::TSourceDescriptionRuleDef(const TFldName& pattern, TSourceDescriptionRule kind)
    : TRuleDef(rtSrcDscr)
    , m_pattern(pattern)
    , m_sourceDescriptionRule(kind)
{ }

TSourceDescriptionRuleDef::TSourceDescriptionRuleDef(pugi::xml_node node, const TRuleReadContext& context)
    : TRuleDef(node)
    , m_pattern(ReadFieldNamePattern(node, context))
    , m_sourceDescriptionRule(
          ReadXMLNodeEnum(node, QStringLiteral("SourceDescriptionRule"), TSourceDescriptionRuleNames, sdUndef, false))
{ }

void TSourceDescriptionRuleDef::SaveToXML(pugi::xml_node node) const
{
    TRuleDef::SaveToXML(node);
    WriteXMLNodeEnum(
        node, QStringLiteral("SourceDescriptionRule"), TSourceDescriptionRuleNames, m_sourceDescriptionRule, false);
    WriteFieldNamePattern(node, m_pattern);
}

void TSourceDescriptionRuleDef::GetFieldName(int, TFldName& pattern) const
{
    pattern = m_pattern;
}

// Appends the text only when the read gave frcValue; otherwise the list stays as it was. The
// conversion to a number is left to ConvertRawData().
bool TSourceDescriptionRuleDef::AppendFieldRead(TRawDataArray& rawData, int index, ISemaMapInterf& map) const
{
    TRawData data;
    if (map.GetFieldText(data.Text, m_pattern, index) != frcValue)
        return false;
    rawData.push_back(data);
    return true;
}

// The whole pattern is copied first, so that the source is kept and just the name is replaced by
// the numbered one.
void TSourceDescriptionRuleDefStd::GetFieldName(int index, TFldName& pattern) const
{
    pattern = Pattern();
    pattern.Name = MakeIndexedFieldName(Pattern(), index);
}

TFieldReadCode TSourceDescriptionRuleDefStd::GetFieldText(QString& text, ISemaMapInterf& map, int index) const
{
    return map.GetFieldText(text, Pattern(), index);
}

bool TSourceDescriptionRuleDefStd::AppendRawData(TRawDataArray& rawData, int index, ISemaMapInterf& map) const
{
    return AppendFieldRead(rawData, index, map);
}

int TSourceDescriptionRuleDefStd::GetIndexCount(ISemaMapInterf& map) const
{
    return CountIndexedFields(map, Pattern());
}

// The id is derived from the pattern's name once, on loading. The base class is constructed first,
// so Pattern() is already filled.
TSourceDescriptionRuleDefSema::TSourceDescriptionRuleDefSema(pugi::xml_node node, const TRuleReadContext& context)
    : TSourceDescriptionRuleDef(node, context)
    , m_definingId(SemaIdFromName(Pattern().Name))
{ }

TFieldReadCode TSourceDescriptionRuleDefSema::GetFieldText(QString& text, ISemaMapInterf& map, int index) const
{
    // Cleared first, so that nothing of the caller's earlier text is left if the map writes
    // nothing.
    text.clear();
    return map.GetValueText(text, m_definingId, index);
}

bool TSourceDescriptionRuleDefSema::AppendRawData(TRawDataArray& rawData, int index, ISemaMapInterf& map) const
{
    TRawData data;
    if (GetFieldText(data.Text, map, index) != frcValue)
        return false;
    rawData.push_back(data);
    return true;
}

// The text of element 0 is itself read as the count. Without a value the count is 1.
int TSourceDescriptionRuleDefSema::GetIndexCount(ISemaMapInterf& map) const
{
    QString text;
    return GetFieldText(text, map, 0) == frcValue ? IndexCountFromText(text) : 1;
}

TSourceDescriptionRuleDefCont::TSourceDescriptionRuleDefCont(pugi::xml_node node, const TRuleReadContext& context)
    : TSourceDescriptionRuleDef(node, context)
    , m_separator(readText(node, "Separator"))
    , m_contIndexPos(ReadRequiredInt(node, "ContIndexPos", context))
{ }

void TSourceDescriptionRuleDefCont::SaveToXML(pugi::xml_node node) const
{
    TSourceDescriptionRuleDef::SaveToXML(node);
    writeText(node, "Separator", m_separator);
    WriteXMLNodeInt(node, QStringLiteral("ContIndexPos"), m_contIndexPos, false);
}

// The whole list sits in one field, hence the fixed field index 0. With ContIndexPos -1 the index
// selects the token, so index 2 asks for token 2; another setting, say 1, asks for token 1
// whatever the index. The map's read code is passed on, and the text is empty when nothing was
// read.
TFieldReadCode TSourceDescriptionRuleDefCont::GetFieldText(QString& text, ISemaMapInterf& map, int index) const
{
    QString field;
    const TFieldReadCode code = map.GetFieldText(field, Pattern(), 0);
    text = IsTextRead(code) ? GetTokenAt(field, m_separator, m_contIndexPos == -1 ? index : m_contIndexPos) : QString();
    return code;
}

bool TSourceDescriptionRuleDefCont::AppendRawData(TRawDataArray& rawData, int index, ISemaMapInterf& map) const
{
    QString field;
    if (map.GetFieldText(field, Pattern(), 0) != frcValue)
        return false;
    rawData.push_back(TRawData {GetTokenAt(field, m_separator, index)});
    return true;
}

// An unreadable field counts as 1, not 0. A loop over the indexes then still tries index 0, and
// AppendRawData() reports the failed read instead of an empty list passing as a sum of 0.
int TSourceDescriptionRuleDefCont::GetIndexCount(ISemaMapInterf& map) const
{
    QString field;
    return map.GetFieldText(field, Pattern(), 0) == frcValue ? ClampIndexCount(CountTokens(field, m_separator)) : 1;
}

// Takes tokens from the second half of the list. In a;b;10;20 there are 4 tokens, so index 1 asks
// for token 1 + 2 = 3, which is 20. An odd number of tokens has no halves and gives an empty text,
// while the read code stays that of the field.
TFieldReadCode TSourceDescriptionRuleDefContB::GetFieldText(QString& text, ISemaMapInterf& map, int index) const
{
    QString field;
    const TFieldReadCode code = map.GetFieldText(field, Pattern(), 0);
    const int count = CountTokens(field, Separator());
    text = IsTextRead(code) && count % 2 == 0 ? GetTokenAt(field, Separator(), index + count / 2) : QString();
    return code;
}

TSourceDescriptionRuleDefFilteredDB::TSourceDescriptionRuleDefFilteredDB(
    pugi::xml_node node, const TRuleReadContext& context)
    : TSourceDescriptionRuleDef(node, context)
    , m_filterField(readText(node, "FilterField"))
    , m_filterContent(readText(node, "FilterFieldContent"))
{ }

void TSourceDescriptionRuleDefFilteredDB::SaveToXML(pugi::xml_node node) const
{
    TSourceDescriptionRuleDef::SaveToXML(node);
    writeText(node, "FilterField", m_filterField);
    writeText(node, "FilterFieldContent", m_filterContent);
}

bool TSourceDescriptionRuleDefFilteredDB::SetFilter(ISemaMapInterf& map) const
{
    return map.SetFilter(m_filterField, QStringLiteral("="), m_filterContent);
}

// Walks through the matching records as a cursor: index 0 sets the filter, another index moves on
// by one record. The index itself is not used to find a record, so callers must ask for 0, 1, 2 in
// this order, with nothing else moving the map in between.
TFieldReadCode TSourceDescriptionRuleDefFilteredDB::GetFieldText(QString& text, ISemaMapInterf& map, int index) const
{
    if (index == 0) {
        if (!SetFilter(map))
            return frcNoFilter;
    } else {
        map.Next();
    }
    // Past the last matching record there is nothing to read. The test comes after the move, so it
    // covers a filter without matches as well.
    if (map.Eof())
        return frcNoField;
    return map.GetFieldText(text, Pattern(), 0);
}

bool TSourceDescriptionRuleDefFilteredDB::AppendRawData(TRawDataArray& rawData, int index, ISemaMapInterf& map) const
{
    return AppendFieldRead(rawData, index, map);
}

// Counts by walking the filtered records, up to kMaxIndexCount. A filter that cannot be set gives
// 0.
int TSourceDescriptionRuleDefFilteredDB::GetIndexCount(ISemaMapInterf& map) const
{
    if (!SetFilter(map))
        return 0;
    int count = 0;
    for (; !map.Eof() && count < kMaxIndexCount; map.Next())
        ++count;
    // The count has moved the map forward; this returns it to the first match. The filter stays
    // set.
    map.First();
    return count;
}

// ---- evaluation rules

TEvaluationRuleDef::TEvaluationRuleDef(pugi::xml_node node, TRuleReadContext& context)
    : TRuleDef(node)
    , m_evalRule(ReadXMLNodeEnum(node, QStringLiteral("EvalRule"), TEvaluationRuleNames, erUndef, false))
    , m_rules(std::make_unique<TRuleDefList>(node, context))
{ }

void TEvaluationRuleDef::SaveToXML(pugi::xml_node node) const
{
    TRuleDef::SaveToXML(node);
    WriteXMLNodeEnum(node, QStringLiteral("EvalRule"), TEvaluationRuleNames, m_evalRule, false);
    m_rules->SaveToXML(node);
}

// Null when the first rule is not a source. The methods that use it test for that.
const TSourceDescriptionRuleDef* TEvaluationRuleDef::FirstSource() const
{
    return dynamic_cast<const TSourceDescriptionRuleDef*>(m_rules->GetRule(0));
}

void TEvaluationRuleDef::GetFieldName(int index, TFldName& pattern) const
{
    if (const TSourceDescriptionRuleDef* source = FirstSource())
        source->GetFieldName(index, pattern);
    else
        pattern = TFldName();
}

// Without a source the value counts as a single element.
int TEvaluationRuleDef::GetIndexCount(ISemaMapInterf& map) const
{
    const TSourceDescriptionRuleDef* source = FirstSource();
    return source ? source->GetIndexCount(map) : 1;
}

// Combines the operands by the rule and writes the result on success alone. Texts that are not
// numbers, NaN operands and rules other than the four make it fail. With no operands a sum is 0
// and a product is 1.
bool TEvaluationRuleDefCalc::Calculate(TRawDataArray& rawData, double& result) const
{
    const TEvaluationRule rule = EvalRule();
    if (rule != erSum && rule != erMul && rule != erDiv && rule != erExp)
        return false;
    if (!ConvertRawData(rawData) || anyNaN(rawData))
        return false;
    double value = 0;
    switch (rule) {
    case erSum:
        for (const TRawData& data : rawData)
            value += data.Value;
        break;
    case erMul:
        value = 1;
        for (const TRawData& data : rawData)
            value *= data.Value;
        break;
    case erDiv:
        // A quotient needs exactly two operands, the dividend first, and a divisor other than
        // zero: 6 and 4 gives 1.5.
        if (rawData.size() != 2 || rawData[1].Value == 0)
            return false;
        value = rawData[0].Value / rawData[1].Value;
        break;
    default: // erExp
        // Mantissa first, then the power of ten: 1.5 and 3 gives 1500. The check at the top lets
        // no other rule reach this branch.
        if (rawData.size() != 2)
            return false;
        value = scaleByPowerOfTen(rawData[0].Value, rawData[1].Value);
        break;
    }
    // An overflow is a failed calculation, as the floating-point exception would make it.
    if (!std::isfinite(value))
        return false;
    result = value;
    return true;
}

// Takes one operand per source, all for the same index. A source without a value adds no operand:
// a sum then runs over the remaining ones, whereas a quotient is left with too few operands and
// fails.
bool TEvaluationRuleDefCalc::Evaluate(double& result, int index, ISemaMapInterf& map) const
{
    TRawDataArray rawData;
    for (int i = 0; i < Rules().Count(); ++i) {
        const TRuleDef* rule = Rules().GetRule(i);
        if (rule->RuleType() != rtSrcDscr)
            continue;
        if (const auto* source = dynamic_cast<const TSourceDescriptionRuleDef*>(rule))
            source->AppendRawData(rawData, index, map);
    }
    return Calculate(rawData, result);
}

// Combines the elements of one source, the first, into a single number, so the index asked for
// plays no part. Unlike the calculation by index, one element that cannot be read fails the whole.
bool TEvaluationRuleDefArrayCalc::Evaluate(double& result, int, ISemaMapInterf& map) const
{
    const TSourceDescriptionRuleDef* source = FirstSource();
    if (!source)
        return false;
    // For a source that names another value the map is asked for the number of elements, because
    // that source's own GetIndexCount() reads the count out of the value's text.
    const auto* semaSource = dynamic_cast<const TSourceDescriptionRuleDefSema*>(source);
    const int count
        = ClampIndexCount(semaSource ? map.GetIndexCount(semaSource->DefiningId()) : source->GetIndexCount(map));
    TRawDataArray rawData;
    rawData.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        if (!source->AppendRawData(rawData, i, map))
            return false;
    return Calculate(rawData, result);
}

TEvaluationRuleDefConst::TEvaluationRuleDefConst(pugi::xml_node node, TRuleReadContext& context)
    : TEvaluationRuleDefDirect(node, context)
    , m_valueType(ReadXMLNodeEnum(node, QStringLiteral("ValueType"), TSemaTypesNames, tpUndef, false))
{
    StringArrayFromXML(node, QStringLiteral("Value"), m_values);
}

void TEvaluationRuleDefConst::SaveToXML(pugi::xml_node node) const
{
    TEvaluationRuleDef::SaveToXML(node);
    WriteXMLNodeEnum(node, QStringLiteral("ValueType"), TSemaTypesNames, m_valueType, false);
    StringArrayToXML(m_values, node, QStringLiteral("Value"));
}

// The stored values set the count; no source is asked and the map is not touched.
int TEvaluationRuleDefConst::GetIndexCount(ISemaMapInterf&) const
{
    return ClampIndexCount(qint64(m_values.size()));
}

// An index outside the stored values fails and leaves the text unchanged.
bool TEvaluationRuleDefConst::GetValueText(QString& text, int index, ISemaMapInterf&) const
{
    if (index < 0 || size_t(index) >= m_values.size())
        return false;
    text = m_values[size_t(index)];
    return true;
}

bool TEvaluationRuleDefCopy::GetValueText(QString& text, int index, ISemaMapInterf& map) const
{
    const TSourceDescriptionRuleDef* source = FirstSource();
    if (!source)
        return false;
    // Read into a local text first, so a failed read does not disturb the caller's.
    QString read;
    if (!IsTextRead(source->GetFieldText(read, map, index)))
        return false;
    text = read;
    return true;
}

// Gives the text that the records agree on. Three records with 5 give 5; 5 followed by 6 gives
// NAN, which counts as success, and the records after the difference are not read. Texts are
// compared, not numbers, so 1 and 1.0 differ. The map's current record is moved and not put back.
bool TEvaluationRuleDefCopyAll::GetValueText(QString& text, int index, ISemaMapInterf& map) const
{
    const TSourceDescriptionRuleDef* source = FirstSource();
    if (!source)
        return false;
    // Starts from the first record, wherever the map stood; the text read there is what the later
    // records are compared with.
    map.FirstRecord();
    QString first;
    if (!IsTextRead(source->GetFieldText(first, map, index)))
        return false;
    for (map.Next(); !map.Eof(); map.Next()) {
        QString read;
        if (!IsTextRead(source->GetFieldText(read, map, index)))
            return false;
        if (read != first) {
            text = QStringLiteral("NAN");
            return true;
        }
    }
    text = first;
    return true;
}

TEvaluationRuleDefLookUp::TEvaluationRuleDefLookUp(pugi::xml_node node, TRuleReadContext& context)
    : TEvaluationRuleDefDirect(node, context)
    , m_tableName(readText(node, "LookUpTableName"))
{ }

void TEvaluationRuleDefLookUp::SaveToXML(pugi::xml_node node) const
{
    TEvaluationRuleDef::SaveToXML(node);
    writeText(node, "LookUpTableName", m_tableName);
}

// Builds the key by joining the source texts in rule order with nothing between them: AB and 1
// look up AB1. A rule that is not a source, or a source without a value, fails the lookup, since a
// shortened key could match a different entry.
bool TEvaluationRuleDefLookUp::GetValueText(QString& text, int index, ISemaMapInterf& map) const
{
    QString key;
    for (int i = 0; i < Rules().Count(); ++i) {
        const auto* source = dynamic_cast<const TSourceDescriptionRuleDef*>(Rules().GetRule(i));
        QString part;
        if (!source || source->GetFieldText(part, map, index) != frcValue)
            return false;
        key += part;
    }
    // Both the list of tables and the named table may be absent; either case fails before the text
    // is touched.
    const ITableList* tables = GetTableList();
    const ILookupTable* table = tables ? tables->FindTable(m_tableName) : nullptr;
    if (!table)
        return false;
    table->GetValue(key, text);
    return true;
}

} // namespace kivo
