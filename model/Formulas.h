#pragma once
// User formulas: a tree of an operator with its operands, where an operand is a well, a content, a constant or a
// nested formula. The formula process evaluates the tree once per target; the formula editor builds it and shows
// its text; process chains and formula files keep it as XML. Formulas never throw: a bad construction is kept in
// the error code, a failed evaluation in the success flag.

#include "core/StringUtils.h"

#include <QString>
#include <QVariant>

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace kivo {

enum TOperator : uint8_t {
    toPlus,
    toMult,
    toDiv,
    toMinus,
    toAbs,
    toLog,
    toLN,
    toEx,
    toPower,
    toSquare,
    toRoot,
    toNeg,
    toAnd,
    toOr,
    toXOr,
    toNot,
    toUndef
};
inline constexpr const char* const TOperatorNames[] = {"toPlus", "toMult", "toDiv", "toMinus", "toAbs", "toLog", "toLN",
    "toEx", "toPower", "toSquare", "toRoot", "toNeg", "toAnd", "toOr", "toXOr", "toNot", "toUndef"};
// UTF-8; the formula editor shows the same symbols.
inline constexpr const char* const OperatorSymbols[] = {
    "+", "*", "/", "-", "abs", "log10", "ln", "e^", "power", "sqr", "sqrt", "\xC2\xAC", "AND", "OR", "XOR", "NOT", ""};
inline constexpr int OperatorMinParams[] = {2, 2, 2, 2, 1, 1, 1, 1, 2, 1, 1, 1, 2, 2, 2, 1, 0};
static_assert(std::size(TOperatorNames) == toUndef + 1 && std::size(OperatorSymbols) == toUndef + 1
    && std::size(OperatorMinParams) == toUndef + 1);

QString OperatorSymbol(TOperator op);
int OperatorMinParamCount(TOperator op);

// Error codes of a formula.
enum : uint8_t { feOK = 0, feParameterMissing = 1, feOperatorMissing = 2, feOperatorInvalid = 3, feInvalidXML = 4 };
// By error code: the text inside a formula's own text, and the caption the formula process reports.
inline constexpr const char* const FormulaErrorTexts[]
    = {"", "parameter missing", "operator missing", "invalid operator", "parsing XML failed"};
inline constexpr const char* const FormulaErrorCaptions[]
    = {"OK", "Parameter missing", "Operator missing", "Operator invalid", "Invalid XML"};
QString FormulaErrorText(uint8_t code);
QString FormulaErrorCaption(uint8_t code);

// Reading limits: deeper or larger formula XML is refused as invalid, so a hostile file cannot exhaust the stack
// or the memory.
inline constexpr int kMaxFormulaDepth = 64;
inline constexpr int kMaxFormulaOperands = 10000;
inline constexpr qsizetype kMaxFormulaXMLSize = 4 * 1024 * 1024;

enum TParamType : uint8_t { tParamWell, tParamContent, tParamFormula, tParamValue, tParamUnknown };
inline constexpr const char* const TParamTypeNames[]
    = {"tParamWell", "tParamContent", "tParamFormula", "tParamValue", "tParamUnknown"};

// Gives every value of the named well or content in the current context; the formula process supplies it.
using TValueGetter = std::function<void(const QString& name, TVArray& values)>;
// Gives the numbers of one well or content operand in the current context: a getter bound to one operand, so
// repeated evaluations resolve no name and build no variants. It wins over the operand's TValueGetter.
using TNumberGetter = std::function<void(TDArray& values)>;

// A value as the operators read it: the class of its type (formulas of one class take operands of that class
// only) and its reading in that class. A formula's result has the class of the formula.
struct TFormulaValue {
    enum TKind : uint8_t { fvOther, fvBoolean, fvInteger, fvFloat };
    TKind Kind = fvOther;
    bool Boolean = false;
    bool IntegerFits = false; // the integer lies in 32 bits, as the integer operators need
    int64_t Integer = 0;
    double Float = 0;

    static TFormulaValue OfFloat(double value);
    static TFormulaValue OfInteger(int32_t value);
    static TFormulaValue OfBoolean(bool value);
    static TFormulaValue FromVariant(const QVariant& value);
    // Booleans as bool, integers as int, floats as double; nothing for another class.
    QVariant ToVariant() const;
    // As QVariant::toDouble reads ToVariant().
    double ToDouble() const;
};

class TFormula;

// An operand of a formula. Its own namespace keeps it apart from the protocol parameter, which has the same name.
namespace formulas {

class TParameter {
public:
    TParameter(const TParameter&) = delete;
    TParameter& operator=(const TParameter&) = delete;
    virtual ~TParameter() = default;

    TParamType ParamType() const { return m_type; }
    void SetValueGetter(TValueGetter getter) { m_getter = std::move(getter); }
    const TValueGetter& ValueGetter() const { return m_getter; }
    void SetNumberGetter(TNumberGetter getter) { m_numberGetter = std::move(getter); }
    const TNumberGetter& NumberGetter() const { return m_numberGetter; }

    virtual QString GetText() const = 0;
    // Non-const: a nested formula remembers its last evaluation.
    virtual QVariant GetValue() = 0;
    // The same value as the operators read it; what evaluations use.
    virtual TFormulaValue GetFormulaValue() { return TFormulaValue::FromVariant(GetValue()); }
    // Appends a "Parameter" element to the parent and returns it.
    virtual pugi::xml_node SaveToXML(pugi::xml_node parent) const;
    // A deep copy with the same value getter; nil for an operand of a kind that cannot be copied.
    virtual std::unique_ptr<TParameter> Clone() const { return nullptr; }

protected:
    explicit TParameter(TParamType type)
        : m_type(type)
    { }
    TParamType m_type;
    TValueGetter m_getter;
    TNumberGetter m_numberGetter;
    TDArray m_numbers; // reused by the number getter
};

} // namespace formulas

using TParameters = std::vector<std::unique_ptr<formulas::TParameter>>;

class TWellParameter final : public formulas::TParameter {
public:
    explicit TWellParameter(const QString& name, TValueGetter getter = {});
    const QString& WellName() const { return m_name; }
    QString GetText() const override;
    // The first numeric value the getter gives that is not NaN; integer 0 when there is none.
    QVariant GetValue() override;
    TFormulaValue GetFormulaValue() override;
    pugi::xml_node SaveToXML(pugi::xml_node parent) const override;
    std::unique_ptr<formulas::TParameter> Clone() const override;

private:
    QString m_name;
};

class TContentParameter final : public formulas::TParameter {
public:
    explicit TContentParameter(const QString& name, TValueGetter getter = {});
    const QString& ContentName() const { return m_name; }
    QString GetText() const override;
    // The mean of the content's valid values: floating when the last value is floating, else rounded.
    QVariant GetValue() override;
    TFormulaValue GetFormulaValue() override;
    pugi::xml_node SaveToXML(pugi::xml_node parent) const override;
    std::unique_ptr<formulas::TParameter> Clone() const override;

private:
    QString m_name;
};

class TValueParameter final : public formulas::TParameter {
public:
    explicit TValueParameter(const QVariant& value);
    const QVariant& Value() const { return m_value; }
    QString GetText() const override;
    QVariant GetValue() override { return m_value; }
    TFormulaValue GetFormulaValue() override { return m_read; }
    pugi::xml_node SaveToXML(pugi::xml_node parent) const override;
    std::unique_ptr<formulas::TParameter> Clone() const override;

private:
    QVariant m_value;
    TFormulaValue m_read;
};

class TFormulaParameter final : public formulas::TParameter {
public:
    // Frees the formula at the end only when it owns it.
    TFormulaParameter(TFormula* formula, bool ownsFormula);
    explicit TFormulaParameter(std::unique_ptr<TFormula> formula);
    ~TFormulaParameter() override;
    TFormula* Formula() const { return m_formula; }
    bool OwnsFormula() const { return m_owns; }
    QString GetText() const override;
    // The nested formula's result; integer 0 when it is missing or fails.
    QVariant GetValue() override;
    TFormulaValue GetFormulaValue() override;
    pugi::xml_node SaveToXML(pugi::xml_node parent) const override;
    // The copy owns a copy of the nested formula, also when this operand only shares it.
    std::unique_ptr<formulas::TParameter> Clone() const override;

private:
    TFormula* m_formula;
    bool m_owns;
};

// Null for a node that is no readable "Parameter".
std::unique_ptr<formulas::TParameter> CreateOperandFromXML(pugi::xml_node node);

namespace detail {
struct FormulaReadContext;
}

class TFormula {
public:
    TFormula(const TFormula&) = delete;
    TFormula& operator=(const TFormula&) = delete;
    virtual ~TFormula() = default;

    uint8_t ErrorCode() const { return m_errorCode; }
    bool IsValid() const { return m_errorCode == feOK; }
    bool IsValid(uint8_t& errorCode) const
    {
        errorCode = m_errorCode;
        return IsValid();
    }
    // The last evaluation succeeded.
    bool Evaluated() const { return m_evaluated; }
    TOperator Operator() const { return m_operator; }
    int GetParamCount() const { return int(m_operands.size()); }
    formulas::TParameter* GetParam(int index) const;
    const TParameters& Params() const { return m_operands; }

    QString GetText() const;
    // A deep copy of the tree (operands with their value getters, nested formulas owned by the copy) with the
    // same error code; the result of the last evaluation is not copied.
    std::unique_ptr<TFormula> Clone() const;
    // 0 when this class accepts the operator, 3 when not; the base accepts every one.
    virtual uint8_t CheckOperator(TOperator op) const;
    // The class's value (false, NaN or 0 on failure) and whether the evaluation succeeded.
    bool Evaluate(QVariant& value);
    virtual bool EvaluateValue(TFormulaValue& value) = 0;
    // "Boolean", "Float" or "Integer".
    virtual QString FormulaType() const = 0;
    // Appends a "Formula" element; a formula with an error code writes nothing and gives a null node.
    virtual pugi::xml_node SaveToXML(pugi::xml_node parent) const;

    // Reads the operator and the operands; the error code is 0 or 4. The classes inherit these two.
    explicit TFormula(pugi::xml_node node);
    TFormula(pugi::xml_node node, detail::FormulaReadContext& context);

protected:
    // The operator is checked by the subclass constructors (CheckConstruction), where the class is known.
    TFormula(TOperator op, TParameters operands);
    void CheckConstruction();
    // Evaluates the first operands, as many as the operator needs (two at most), each of the class's kind.
    bool EvaluateOperands(TFormulaValue::TKind kind, TFormulaValue (&values)[2]);

    bool m_evaluated = false;
    uint8_t m_errorCode = feInvalidXML;
    TOperator m_operator = toUndef;
    TParameters m_operands;

private:
    void ReadFromXML(pugi::xml_node node, detail::FormulaReadContext& context);
};

class TBooleanFormula final : public TFormula {
public:
    using TFormula::TFormula;
    TBooleanFormula(TOperator op, TParameters operands);
    bool Value() const { return m_value; }
    uint8_t CheckOperator(TOperator op) const override;
    bool EvaluateValue(TFormulaValue& value) override;
    QString FormulaType() const override { return QStringLiteral("Boolean"); }

private:
    bool m_value = false;
};

class TFloatFormula final : public TFormula {
public:
    using TFormula::TFormula;
    TFloatFormula(TOperator op, TParameters operands);
    double Value() const { return m_value; }
    uint8_t CheckOperator(TOperator op) const override;
    // A NaN result (division by 0, logarithm of 0) is a success with the value NaN.
    bool EvaluateValue(TFormulaValue& value) override;
    QString FormulaType() const override { return QStringLiteral("Float"); }

private:
    double m_value = std::numeric_limits<double>::quiet_NaN();
};

class TIntegerFormula final : public TFormula {
public:
    using TFormula::TFormula;
    TIntegerFormula(TOperator op, TParameters operands);
    int32_t Value() const { return m_value; }
    uint8_t CheckOperator(TOperator op) const override;
    // Fails on 32-bit overflow and on division by 0.
    bool EvaluateValue(TFormulaValue& value) override;
    QString FormulaType() const override { return QStringLiteral("Integer"); }

private:
    int32_t m_value = 0;
};

// A float formula, or null when it cannot be built (the code says why).
std::unique_ptr<TFloatFormula> CreateFloatFormula(TOperator op, TParameters operands, uint8_t& errorCode);
// A formula of the class its "FormulaType" names, or null with the code (4 for anything unreadable).
std::unique_ptr<TFormula> CreateFormulaFromXML(pugi::xml_node node, uint8_t& errorCode);
// Parses the text of a formula document, refusing texts above kMaxFormulaXMLSize; false for malformed XML.
bool ParseFormulaXML(const QByteArray& text, pugi::xml_document& document);

// Sets the getter of every well (content) operand, also inside nested formulas.
void SetWellValueGetter(TFormula* formula, const TValueGetter& getter);
void SetContentValueGetter(TFormula* formula, const TValueGetter& getter);
// Visits every well, content and constant operand, also inside nested formulas.
void ForEachOperand(TFormula* formula, const std::function<void(formulas::TParameter& operand)>& visit);

} // namespace kivo
