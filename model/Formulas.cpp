#include "model/Formulas.h"

#include "core/FloatText.h"
#include "core/StringUtils.h"
#include "core/XMLDocument.h"
#include "core/XmlValues.h"
#include "core/formats/FormatSettings.h"
#include "model/Statistics.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kivo {

namespace detail {
struct FormulaReadContext {
    int Depth = 0; // formulas entered so far on the current path
    int Operands = 0; // operands read in the whole document
};
} // namespace detail

namespace {

bool isFloatVar(const QVariant& v)
{
    return SameVarTypeClass(VarTypeOf(v), varDouble);
}

bool isIntegerVar(const QVariant& v)
{
    return SameVarTypeClass(VarTypeOf(v), varInteger);
}

// The text a non-floating constant is stored and shown with.
QString plainValueText(const QVariant& v)
{
    if (VarTypeOf(v) == varBoolean)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

// A stored non-floating constant: Booleans and 32-bit integers come back with their type, so a stored integer or
// Boolean formula still evaluates; anything else stays a text.
QVariant typedValueFromText(const QString& text)
{
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return QVariant(true);
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return QVariant(false);
    int i = 0;
    if (TryStrToInt(text, i))
        return QVariant(i);
    return QVariant(text);
}

// "-1"/"0" as written, also "true"/"false"; anything else is false.
bool readBoolChild(pugi::xml_node node, const char* name)
{
    const QString text = QString::fromUtf8(node.child(name).text().get()).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    double d = 0;
    return TryXMLStrToFloat(text, d) && !std::isnan(d) && d != 0;
}

bool sameName(pugi::xml_node node, const char* name)
{
    return node && std::strcmp(node.name(), name) == 0;
}

bool operatorFromName(const char* text, TOperator& op)
{
    const QString name = QString::fromUtf8(text);
    for (size_t i = 0; i < std::size(TOperatorNames); ++i) {
        if (name.compare(QLatin1String(TOperatorNames[i]), Qt::CaseInsensitive) == 0) {
            op = TOperator(i);
            return true;
        }
    }
    return false;
}

bool paramTypeFromName(const char* text, TParamType& type)
{
    const QString name = QString::fromUtf8(text);
    for (size_t i = 0; i < std::size(TParamTypeNames); ++i) {
        if (name.compare(QLatin1String(TParamTypeNames[i]), Qt::CaseInsensitive) == 0) {
            type = TParamType(i);
            return true;
        }
    }
    return false;
}

std::unique_ptr<TFormula> readFormula(pugi::xml_node node, uint8_t& errorCode, detail::FormulaReadContext& context)
{
    errorCode = feInvalidXML;
    if (!sameName(node, "Formula"))
        return nullptr;
    pugi::xml_attribute typeAttr = node.attribute("FormulaType");
    if (!typeAttr)
        return nullptr;
    const QString type = QString::fromUtf8(typeAttr.value());
    std::unique_ptr<TFormula> formula;
    if (type == QLatin1String("Integer"))
        formula = std::make_unique<TIntegerFormula>(node, context);
    else if (type == QLatin1String("Float"))
        formula = std::make_unique<TFloatFormula>(node, context);
    else if (type == QLatin1String("Boolean"))
        formula = std::make_unique<TBooleanFormula>(node, context);
    else
        return nullptr;
    errorCode = formula->ErrorCode();
    if (errorCode != feOK)
        return nullptr;
    return formula;
}

std::unique_ptr<formulas::TParameter> readOperand(pugi::xml_node node, detail::FormulaReadContext& context)
{
    TParamType type = tParamUnknown;
    if (!sameName(node, "Parameter") || !paramTypeFromName(node.attribute("ParamType").value(), type))
        return nullptr;
    switch (type) {
    case tParamWell:
    case tParamContent: {
        const QString name = QString::fromUtf8(node.child(type == tParamWell ? "Well" : "Content").text().get());
        if (name.isEmpty())
            return nullptr;
        if (type == tParamWell)
            return std::make_unique<TWellParameter>(name);
        return std::make_unique<TContentParameter>(name);
    }
    case tParamValue: {
        const bool isFloat = readBoolChild(node, "IsFloat");
        const QString text = QString::fromUtf8(node.child("Value").text().get());
        if (text.isEmpty())
            return nullptr;
        if (isFloat)
            return std::make_unique<TValueParameter>(QVariant(XMLStrToFloatOrZero(text)));
        return std::make_unique<TValueParameter>(typedValueFromText(text));
    }
    case tParamFormula: {
        uint8_t code = feOK;
        std::unique_ptr<TFormula> formula = readFormula(node.child("Formula"), code, context);
        if (!formula)
            return nullptr;
        return std::make_unique<TFormulaParameter>(std::move(formula));
    }
    case tParamUnknown:
        break;
    }
    return nullptr;
}

pugi::xml_node appendParameterNode(pugi::xml_node parent, TParamType type)
{
    pugi::xml_node node = parent.append_child("Parameter");
    node.append_attribute("ParamType").set_value(TParamTypeNames[type]);
    return node;
}

void appendTextChild(pugi::xml_node node, const char* name, const QString& text)
{
    node.append_child(name).text().set(text.toUtf8().constData());
}

void visitOperands(TFormula* formula, const std::function<void(formulas::TParameter& operand)>& visit, int depth)
{
    // The depth bound also ends a cycle of formulas that share each other without owning.
    if (!formula || depth > kMaxFormulaDepth * 4)
        return;
    for (const auto& operand : formula->Params()) {
        if (operand->ParamType() == tParamFormula)
            visitOperands(static_cast<TFormulaParameter*>(operand.get())->Formula(), visit, depth + 1);
        else
            visit(*operand);
    }
}

void setGetters(TFormula* formula, const TValueGetter& getter, TParamType type)
{
    visitOperands(
        formula,
        [&](formulas::TParameter& operand) {
            if (operand.ParamType() == type)
                operand.SetValueGetter(getter);
        },
        0);
}

bool toInt32(const QVariant& v, int64_t& out)
{
    bool ok = false;
    if (v.typeId() == QMetaType::ULongLong) {
        const qulonglong u = v.toULongLong(&ok);
        if (!ok || u > qulonglong(INT32_MAX))
            return false;
        out = int64_t(u);
        return true;
    }
    const qlonglong i = v.toLongLong(&ok);
    if (!ok || i < INT32_MIN || i > INT32_MAX)
        return false;
    out = i;
    return true;
}

} // namespace

QString OperatorSymbol(TOperator op)
{
    return op <= toUndef ? QString::fromUtf8(OperatorSymbols[op]) : QString();
}

int OperatorMinParamCount(TOperator op)
{
    return op <= toUndef ? OperatorMinParams[op] : 0;
}

QString FormulaErrorText(uint8_t code)
{
    return code < std::size(FormulaErrorTexts) ? QString::fromLatin1(FormulaErrorTexts[code]) : QString();
}

QString FormulaErrorCaption(uint8_t code)
{
    return code < std::size(FormulaErrorCaptions) ? QString::fromLatin1(FormulaErrorCaptions[code]) : QString();
}

// Values

TFormulaValue TFormulaValue::OfFloat(double value)
{
    return {.Kind = fvFloat, .Float = value};
}

TFormulaValue TFormulaValue::OfInteger(int32_t value)
{
    return {.Kind = fvInteger, .IntegerFits = true, .Integer = value};
}

TFormulaValue TFormulaValue::OfBoolean(bool value)
{
    return {.Kind = fvBoolean, .Boolean = value};
}

TFormulaValue TFormulaValue::FromVariant(const QVariant& value)
{
    const TVarType type = VarTypeOf(value);
    TFormulaValue v;
    if (type == varBoolean) {
        v.Kind = fvBoolean;
        v.Boolean = value.toBool();
    } else if (SameVarTypeClass(type, varInteger)) {
        v.Kind = fvInteger;
        v.IntegerFits = toInt32(value, v.Integer);
    } else if (SameVarTypeClass(type, varDouble)) {
        v.Kind = fvFloat;
        v.Float = value.toDouble();
    }
    return v;
}

QVariant TFormulaValue::ToVariant() const
{
    switch (Kind) {
    case fvBoolean:
        return QVariant(Boolean);
    case fvInteger:
        return QVariant(int32_t(Integer));
    case fvFloat:
        return QVariant(Float);
    case fvOther:
        break;
    }
    return {};
}

double TFormulaValue::ToDouble() const
{
    switch (Kind) {
    case fvBoolean:
        return Boolean ? 1 : 0;
    case fvInteger:
        return double(int32_t(Integer));
    case fvFloat:
        return Float;
    case fvOther:
        break;
    }
    return 0;
}

// Operands

pugi::xml_node formulas::TParameter::SaveToXML(pugi::xml_node parent) const
{
    return appendParameterNode(parent, m_type);
}

TWellParameter::TWellParameter(const QString& name, TValueGetter getter)
    : TParameter(tParamWell)
    , m_name(name)
{
    m_getter = std::move(getter);
}

QString TWellParameter::GetText() const
{
    if (m_name == QLatin1String("x"))
        return m_name;
    if (m_name == QLatin1String("dil(x)"))
        return QStringLiteral("Dilution(x)");
    return QStringLiteral("[Well ") + m_name + QLatin1Char(']');
}

QVariant TWellParameter::GetValue()
{
    if (m_numberGetter)
        return GetFormulaValue().ToVariant();
    if (!m_getter)
        return QVariant(0);
    TVArray values;
    m_getter(m_name, values);
    for (const QVariant& v : values) {
        if (isIntegerVar(v))
            return v;
        if (isFloatVar(v) && !std::isnan(v.toDouble()))
            return v;
    }
    return QVariant(0);
}

TFormulaValue TWellParameter::GetFormulaValue()
{
    if (!m_numberGetter)
        return TFormulaValue::FromVariant(GetValue());
    m_numbers.clear();
    m_numberGetter(m_numbers);
    for (double v : m_numbers)
        if (!std::isnan(v))
            return TFormulaValue::OfFloat(v);
    return TFormulaValue::OfInteger(0);
}

std::unique_ptr<formulas::TParameter> TWellParameter::Clone() const
{
    auto copy = std::make_unique<TWellParameter>(m_name, m_getter);
    copy->SetNumberGetter(m_numberGetter);
    return copy;
}

pugi::xml_node TWellParameter::SaveToXML(pugi::xml_node parent) const
{
    pugi::xml_node node = TParameter::SaveToXML(parent);
    appendTextChild(node, "Well", m_name);
    return node;
}

TContentParameter::TContentParameter(const QString& name, TValueGetter getter)
    : TParameter(tParamContent)
    , m_name(name)
{
    m_getter = std::move(getter);
}

QString TContentParameter::GetText() const
{
    return QStringLiteral("[Content ") + (m_name.isEmpty() ? QStringLiteral("?") : m_name) + QLatin1Char(']');
}

QVariant TContentParameter::GetValue()
{
    if (m_numberGetter)
        return GetFormulaValue().ToVariant();
    if (!m_getter)
        return QVariant(0);
    TVArray values;
    m_getter(m_name, values);
    TDArray numbers;
    numbers.reserve(values.size());
    for (const QVariant& v : values)
        if (isIntegerVar(v) || isFloatVar(v))
            numbers.push_back(v.toDouble());
    const double mean = ArrayMean(numbers);
    if (!values.empty() && isFloatVar(values.back()))
        return QVariant(mean);
    if (std::isnan(mean))
        return QVariant(0);
    const double rounded = std::nearbyint(mean); // halves to even
    if (rounded >= double(INT32_MIN) && rounded <= double(INT32_MAX))
        return QVariant(int(rounded));
    // Beyond 32 bits: still an integer, which an integer formula refuses as an overflow.
    return QVariant(qlonglong(std::clamp(rounded, -9.2e18, 9.2e18)));
}

TFormulaValue TContentParameter::GetFormulaValue()
{
    if (!m_numberGetter)
        return TFormulaValue::FromVariant(GetValue());
    m_numbers.clear();
    m_numberGetter(m_numbers);
    // As GetValue reads floating values: their mean, integer 0 without values.
    if (m_numbers.empty())
        return TFormulaValue::OfInteger(0);
    return TFormulaValue::OfFloat(ArrayMean(m_numbers));
}

std::unique_ptr<formulas::TParameter> TContentParameter::Clone() const
{
    auto copy = std::make_unique<TContentParameter>(m_name, m_getter);
    copy->SetNumberGetter(m_numberGetter);
    return copy;
}

pugi::xml_node TContentParameter::SaveToXML(pugi::xml_node parent) const
{
    pugi::xml_node node = TParameter::SaveToXML(parent);
    appendTextChild(node, "Content", m_name);
    return node;
}

TValueParameter::TValueParameter(const QVariant& value)
    : TParameter(tParamValue)
    , m_value(value)
    , m_read(TFormulaValue::FromVariant(value))
{ }

QString TValueParameter::GetText() const
{
    const TVarType t = VarTypeOf(m_value);
    if (t == varEmpty || t == varNull)
        return QStringLiteral("?");
    if (isFloatVar(m_value))
        return GeneralFloatText(m_value.toDouble(), 12, 12, CurrentDecimalSeparator());
    return plainValueText(m_value);
}

std::unique_ptr<formulas::TParameter> TValueParameter::Clone() const
{
    auto copy = std::make_unique<TValueParameter>(m_value);
    copy->SetValueGetter(m_getter);
    return copy;
}

pugi::xml_node TValueParameter::SaveToXML(pugi::xml_node parent) const
{
    pugi::xml_node node = TParameter::SaveToXML(parent);
    const bool isFloat = isFloatVar(m_value);
    appendTextChild(node, "IsFloat", isFloat ? QStringLiteral("-1") : QStringLiteral("0"));
    appendTextChild(node, "Value", isFloat ? FloatToXMLString(m_value.toDouble()) : plainValueText(m_value));
    return node;
}

TFormulaParameter::TFormulaParameter(TFormula* formula, bool ownsFormula)
    : TParameter(tParamFormula)
    , m_formula(formula)
    , m_owns(ownsFormula)
{ }

TFormulaParameter::TFormulaParameter(std::unique_ptr<TFormula> formula)
    : TParameter(tParamFormula)
    , m_formula(formula.release())
    , m_owns(true)
{ }

TFormulaParameter::~TFormulaParameter()
{
    if (m_owns)
        delete m_formula;
}

QString TFormulaParameter::GetText() const
{
    if (!m_formula)
        return QStringLiteral("(formula missing)");
    return QLatin1Char('(') + m_formula->GetText() + QLatin1Char(')');
}

QVariant TFormulaParameter::GetValue()
{
    return GetFormulaValue().ToVariant();
}

TFormulaValue TFormulaParameter::GetFormulaValue()
{
    TFormulaValue value;
    if (!m_formula || !m_formula->EvaluateValue(value))
        return TFormulaValue::OfInteger(0);
    return value;
}

std::unique_ptr<formulas::TParameter> TFormulaParameter::Clone() const
{
    std::unique_ptr<formulas::TParameter> copy;
    if (m_formula)
        copy = std::make_unique<TFormulaParameter>(m_formula->Clone());
    else
        copy = std::make_unique<TFormulaParameter>(nullptr, false);
    copy->SetValueGetter(m_getter);
    return copy;
}

pugi::xml_node TFormulaParameter::SaveToXML(pugi::xml_node parent) const
{
    pugi::xml_node node = TParameter::SaveToXML(parent);
    if (m_formula)
        m_formula->SaveToXML(node);
    else
        node.append_child("Formula");
    return node;
}

std::unique_ptr<formulas::TParameter> CreateOperandFromXML(pugi::xml_node node)
{
    detail::FormulaReadContext context;
    return readOperand(node, context);
}

// Formulas

TFormula::TFormula(TOperator op, TParameters operands)
    : m_operator(op)
    , m_operands(std::move(operands))
{
    // Null operands would be dereferenced everywhere; drop them, so they count as missing.
    std::erase(m_operands, nullptr);
}

TFormula::TFormula(pugi::xml_node node)
{
    detail::FormulaReadContext context;
    ReadFromXML(node, context);
}

TFormula::TFormula(pugi::xml_node node, detail::FormulaReadContext& context)
{
    ReadFromXML(node, context);
}

void TFormula::CheckConstruction()
{
    m_errorCode = CheckOperator(m_operator);
    if (m_errorCode == feOK && GetParamCount() < OperatorMinParamCount(m_operator))
        m_errorCode = feParameterMissing;
}

void TFormula::ReadFromXML(pugi::xml_node node, detail::FormulaReadContext& context)
{
    m_errorCode = feInvalidXML;
    if (!sameName(node, "Formula"))
        return;
    if (context.Depth >= kMaxFormulaDepth)
        return;
    if (!operatorFromName(node.attribute("Operator").value(), m_operator))
        return;
    int n = 0;
    if (!TryStrToInt(QString::fromUtf8(node.attribute("NumParams").value()).trimmed(), n))
        return;
    if (n < OperatorMinParamCount(m_operator))
        return;
    if (context.Operands + n > kMaxFormulaOperands)
        return;
    // Counting stops at n: a huge NumParams must not walk a huge list twice.
    std::vector<pugi::xml_node> children;
    children.reserve(size_t(std::min(n, 64)));
    for (pugi::xml_node child = node.first_child(); child && int(children.size()) < n; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            children.push_back(child);
    if (int(children.size()) < n)
        return;
    context.Operands += n;
    ++context.Depth;
    for (pugi::xml_node child : children) {
        std::unique_ptr<formulas::TParameter> operand = readOperand(child, context);
        if (!operand) {
            --context.Depth;
            return;
        }
        m_operands.push_back(std::move(operand));
    }
    --context.Depth;
    m_errorCode = feOK;
}

formulas::TParameter* TFormula::GetParam(int index) const
{
    return index >= 0 && index < GetParamCount() ? m_operands[size_t(index)].get() : nullptr;
}

uint8_t TFormula::CheckOperator(TOperator) const
{
    return feOK;
}

QString TFormula::GetText() const
{
    if (m_errorCode != feOK)
        return QStringLiteral("invalid Formula: ") + FormulaErrorText(m_errorCode);
    QString text = OperatorSymbol(m_operator);
    if (!m_operands.empty()) {
        text += QLatin1Char('(');
        for (size_t i = 0; i < m_operands.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            text += m_operands[i]->GetText();
        }
        text += QLatin1Char(')');
    }
    return text;
}

std::unique_ptr<TFormula> TFormula::Clone() const
{
    TParameters operands;
    operands.reserve(m_operands.size());
    bool complete = true;
    for (const auto& operand : m_operands) {
        operands.push_back(operand->Clone());
        complete = complete && operands.back();
    }
    std::unique_ptr<TFormula> copy;
    const QString type = FormulaType();
    if (type == QLatin1String("Boolean"))
        copy = std::make_unique<TBooleanFormula>(m_operator, std::move(operands));
    else if (type == QLatin1String("Integer"))
        copy = std::make_unique<TIntegerFormula>(m_operator, std::move(operands));
    else
        copy = std::make_unique<TFloatFormula>(m_operator, std::move(operands));
    // An operand that could not be copied keeps the copy's own verdict on the shortened tree.
    if (complete)
        copy->m_errorCode = m_errorCode;
    return copy;
}

pugi::xml_node TFormula::SaveToXML(pugi::xml_node parent) const
{
    if (m_errorCode != feOK || !parent)
        return {};
    pugi::xml_node node = parent.append_child("Formula");
    node.append_attribute("Operator").set_value(m_operator <= toUndef ? TOperatorNames[m_operator] : "");
    node.append_attribute("NumParams").set_value(GetParamCount());
    node.append_attribute("FormulaType").set_value(FormulaType().toLatin1().constData());
    for (const auto& operand : m_operands)
        operand->SaveToXML(node);
    return node;
}

bool TFormula::Evaluate(QVariant& value)
{
    TFormulaValue result;
    const bool ok = EvaluateValue(result);
    value = result.ToVariant();
    return ok;
}

bool TFormula::EvaluateOperands(TFormulaValue::TKind kind, TFormulaValue (&values)[2])
{
    const int needed = OperatorMinParamCount(m_operator);
    if (GetParamCount() < needed || needed > int(std::size(values)))
        return false;
    for (int i = 0; i < needed; ++i) {
        values[i] = m_operands[size_t(i)]->GetFormulaValue();
        if (values[i].Kind != kind)
            return false;
    }
    return true;
}

// Boolean formulas

TBooleanFormula::TBooleanFormula(TOperator op, TParameters operands)
    : TFormula(op, std::move(operands))
{
    CheckConstruction();
}

uint8_t TBooleanFormula::CheckOperator(TOperator op) const
{
    return op == toAnd || op == toOr || op == toXOr || op == toNot ? feOK : feOperatorInvalid;
}

bool TBooleanFormula::EvaluateValue(TFormulaValue& value)
{
    m_evaluated = false;
    m_value = false;
    TFormulaValue v[2];
    if (EvaluateOperands(TFormulaValue::fvBoolean, v)) {
        m_evaluated = true;
        switch (m_operator) {
        case toAnd:
            m_value = v[0].Boolean && v[1].Boolean;
            break;
        case toOr:
            m_value = v[0].Boolean || v[1].Boolean;
            break;
        case toXOr:
            m_value = v[0].Boolean != v[1].Boolean;
            break;
        case toNot:
            m_value = !v[0].Boolean;
            break;
        default:
            m_evaluated = false;
        }
    }
    value = TFormulaValue::OfBoolean(m_value);
    return m_evaluated;
}

// Float formulas

TFloatFormula::TFloatFormula(TOperator op, TParameters operands)
    : TFormula(op, std::move(operands))
{
    CheckConstruction();
}

uint8_t TFloatFormula::CheckOperator(TOperator op) const
{
    return op <= toNeg ? feOK : feOperatorInvalid;
}

bool TFloatFormula::EvaluateValue(TFormulaValue& value)
{
    m_evaluated = false;
    m_value = kNaN;
    TFormulaValue v[2];
    if (EvaluateOperands(TFormulaValue::fvFloat, v)) {
        const int count = OperatorMinParamCount(m_operator);
        const double a = count < 1 ? kNaN : v[0].Float;
        const double b = count < 2 ? kNaN : v[1].Float;
        bool ok = true;
        double r = kNaN;
        switch (m_operator) {
        case toPlus:
            r = SafePlus(a, b);
            break;
        case toMult:
            r = SafeMultiply(a, b);
            break;
        case toDiv:
            r = SafeDivide(a, b);
            break;
        case toMinus:
            r = SafeMinus(a, b);
            break;
        case toAbs:
            r = SafeAbs(a);
            break;
        case toLog:
            r = SafeLog10(a);
            break;
        case toLN:
            r = SafeLn(a);
            break;
        case toEx:
            ok = TryExp(r, a);
            break;
        case toPower:
            ok = TryPower(r, a, b);
            break;
        case toSquare:
            r = SafeSquare(a);
            break;
        case toRoot:
            r = SafeSqrt(a);
            break;
        case toNeg:
            r = SafeNegate(a);
            break;
        default:
            ok = false;
        }
        if (ok) {
            m_evaluated = true;
            m_value = r;
        }
    }
    value = TFormulaValue::OfFloat(m_value);
    return m_evaluated;
}

// Integer formulas

TIntegerFormula::TIntegerFormula(TOperator op, TParameters operands)
    : TFormula(op, std::move(operands))
{
    CheckConstruction();
}

uint8_t TIntegerFormula::CheckOperator(TOperator op) const
{
    switch (op) {
    case toPlus:
    case toMult:
    case toDiv:
    case toMinus:
    case toAbs:
    case toPower:
    case toSquare:
    case toNeg:
        return feOK;
    default:
        return feOperatorInvalid;
    }
}

namespace {

bool fitsInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

// A power below 2147483647 in magnitude, rounded halves to even.
bool roundedPower(long double base, long double exponent, int64_t& out)
{
    long double r = 0;
    if (!TryPowerExt(r, base, exponent) || !(std::fabs(r) < 2147483647.0L))
        return false;
    out = int64_t(std::nearbyintl(r));
    return true;
}

} // namespace

bool TIntegerFormula::EvaluateValue(TFormulaValue& value)
{
    m_evaluated = false;
    m_value = 0;
    TFormulaValue v[2];
    int64_t a = 0;
    int64_t b = 0;
    bool ok = EvaluateOperands(TFormulaValue::fvInteger, v);
    const int count = OperatorMinParamCount(m_operator);
    if (ok && count > 0) {
        ok = v[0].IntegerFits;
        a = v[0].Integer;
    }
    if (ok && count > 1) {
        ok = v[1].IntegerFits;
        b = v[1].Integer;
    }
    if (ok) {
        int64_t r = 0;
        switch (m_operator) {
        case toPlus:
            r = a + b;
            break;
        case toMult:
            r = a * b;
            break;
        case toMinus:
            r = a - b;
            break;
        case toDiv:
            ok = b != 0;
            if (ok)
                r = a / b; // toward zero; INT32_MIN / -1 overflows below
            break;
        case toAbs:
            r = a < 0 ? -a : a;
            break;
        case toPower:
            ok = roundedPower(a, b, r);
            break;
        case toSquare:
            ok = roundedPower(a, 2, r);
            break;
        case toNeg:
            r = -a;
            break;
        default:
            ok = false;
        }
        if (ok && fitsInt32(r)) {
            m_evaluated = true;
            m_value = int32_t(r);
        }
    }
    value = TFormulaValue::OfInteger(m_value);
    return m_evaluated;
}

// Construction and reading

std::unique_ptr<TFloatFormula> CreateFloatFormula(TOperator op, TParameters operands, uint8_t& errorCode)
{
    auto formula = std::make_unique<TFloatFormula>(op, std::move(operands));
    errorCode = formula->ErrorCode();
    if (errorCode != feOK)
        return nullptr;
    return formula;
}

std::unique_ptr<TFormula> CreateFormulaFromXML(pugi::xml_node node, uint8_t& errorCode)
{
    detail::FormulaReadContext context;
    return readFormula(node, errorCode, context);
}

bool ParseFormulaXML(const QByteArray& text, pugi::xml_document& document)
{
    document.reset();
    if (text.size() > kMaxFormulaXMLSize)
        return false;
    return ParseXml(document, text);
}

void SetWellValueGetter(TFormula* formula, const TValueGetter& getter)
{
    setGetters(formula, getter, tParamWell);
}

void SetContentValueGetter(TFormula* formula, const TValueGetter& getter)
{
    setGetters(formula, getter, tParamContent);
}

void ForEachOperand(TFormula* formula, const std::function<void(formulas::TParameter& operand)>& visit)
{
    visitOperands(formula, visit, 0);
}

} // namespace kivo
