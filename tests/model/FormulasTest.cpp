#include "model/Formulas.h"

#include "tests/support/NumericExpect.h"
#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sstream>

using namespace kivo;

namespace {

enum Kind { kBool, kFloat, kInt };

std::unique_ptr<formulas::TParameter> val(const QVariant& v)
{
    return std::make_unique<TValueParameter>(v);
}

TParameters operands(std::initializer_list<QVariant> values)
{
    TParameters ops;
    for (const QVariant& v : values)
        ops.push_back(val(v));
    return ops;
}

std::unique_ptr<TFormula> make(Kind kind, TOperator op, TParameters ops)
{
    switch (kind) {
    case kBool:
        return std::make_unique<TBooleanFormula>(op, std::move(ops));
    case kFloat:
        return std::make_unique<TFloatFormula>(op, std::move(ops));
    case kInt:
        break;
    }
    return std::make_unique<TIntegerFormula>(op, std::move(ops));
}

std::string xmlText(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

} // namespace

TEST(Formulas, OperatorsAcceptedByEachClass)
{
    const std::vector<TOperator> boolOps = {toAnd, toOr, toXOr, toNot};
    const std::vector<TOperator> floatOps
        = {toPlus, toMult, toDiv, toMinus, toAbs, toLog, toLN, toEx, toPower, toSquare, toRoot, toNeg};
    const std::vector<TOperator> intOps = {toPlus, toMult, toDiv, toMinus, toAbs, toPower, toSquare, toNeg};
    auto accepts = [](const std::vector<TOperator>& ops, TOperator op) {
        return std::find(ops.begin(), ops.end(), op) != ops.end();
    };
    for (int i = 0; i <= toUndef; ++i) {
        const TOperator op = TOperator(i);
        SCOPED_TRACE(TOperatorNames[i]);
        // Enough operands for every operator, so only the class decides.
        EXPECT_EQ(
            make(kBool, op, operands({true, true}))->ErrorCode(), accepts(boolOps, op) ? feOK : feOperatorInvalid);
        EXPECT_EQ(
            make(kFloat, op, operands({1.0, 1.0}))->ErrorCode(), accepts(floatOps, op) ? feOK : feOperatorInvalid);
        EXPECT_EQ(make(kInt, op, operands({1, 1}))->ErrorCode(), accepts(intOps, op) ? feOK : feOperatorInvalid);
    }
    EXPECT_EQ(OperatorSymbol(toNeg), QStringLiteral("\u00AC"));
    EXPECT_EQ(OperatorMinParamCount(toPower), 2);
    EXPECT_EQ(OperatorMinParamCount(toUndef), 0);
    EXPECT_EQ(FormulaErrorCaption(feInvalidXML), "Invalid XML");
    EXPECT_EQ(FormulaErrorText(feOperatorInvalid), "invalid operator");
}

TEST(Formulas, CreateFloatFormulaGivesNullWithTheCode)
{
    uint8_t code = 99;
    EXPECT_EQ(CreateFloatFormula(toAnd, operands({1.0, 2.0}), code), nullptr);
    EXPECT_EQ(code, feOperatorInvalid);
    EXPECT_EQ(CreateFloatFormula(toPlus, operands({1.0}), code), nullptr);
    EXPECT_EQ(code, feParameterMissing);
    auto f = CreateFloatFormula(toPlus, operands({1.0, 2.0}), code);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(code, feOK);
    EXPECT_EQ(f->GetParamCount(), 2);
    EXPECT_EQ(f->GetParam(2), nullptr);
    EXPECT_EQ(f->GetParam(-1), nullptr);
    EXPECT_TRUE(f->IsValid(code));
}

TEST(Formulas, Text)
{
    TParameters ops;
    ops.push_back(std::make_unique<TWellParameter>("x"));
    ops.push_back(std::make_unique<TWellParameter>("dil(x)"));
    ops.push_back(std::make_unique<TWellParameter>("B12"));
    ops.push_back(std::make_unique<TContentParameter>(""));
    ops.push_back(std::make_unique<TContentParameter>("S1"));
    ops.push_back(val(2.5));
    ops.push_back(val(QVariant()));
    ops.push_back(val(7));
    ops.push_back(val(true));
    ops.push_back(std::make_unique<TFormulaParameter>(make(kFloat, toSquare, operands({3.0}))));
    ops.push_back(std::make_unique<TFormulaParameter>(nullptr, false));
    TFloatFormula f(toPlus, std::move(ops));
    EXPECT_EQ(
        f.GetText(), "+(x,Dilution(x),[Well B12],[Content ?],[Content S1],2.5,?,7,True,(sqr(3)),(formula missing))");

    EXPECT_EQ(TFloatFormula(toUndef, {}).GetText(), "invalid Formula: invalid operator");
    EXPECT_EQ(TFloatFormula(toMinus, operands({1.0})).GetText(), "invalid Formula: parameter missing");

    // Floating constants: 12 significant digits, scientific from 1E12 and below 1E-5.
    const std::pair<double, const char*> numbers[] = {{1.0 / 3, "0.333333333333"}, {-0.5, "-0.5"}, {100, "100"},
        {123456789012.0, "123456789012"}, {1234567890123.0, "1.23456789012E12"}, {1e15, "1E15"}, {0.00001, "0.00001"},
        {1.5e-7, "1.5E-7"}, {0.0, "0"}, {test::NaN, "NAN"}};
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(TValueParameter(value).GetText(), text) << value;

    test::ScopedFormatSettings comma(test::WithDecimalSeparator(QLatin1Char(',')));
    EXPECT_EQ(TValueParameter(2.5).GetText(), "2,5");
}

namespace {

struct EvalCase {
    const char* name;
    Kind kind;
    TOperator op;
    std::vector<QVariant> args;
    bool ok;
    QVariant value; // a double NaN means NaN
};

} // namespace

TEST(Formulas, Evaluation)
{
    const int maxInt = std::numeric_limits<int32_t>::max();
    const int minInt = std::numeric_limits<int32_t>::min();
    const EvalCase cases[] = {
        {"float division by 0 is NaN", kFloat, toDiv, {1.0, 0.0}, true, test::NaN},
        {"float division", kFloat, toDiv, {1.0, 4.0}, true, 0.25},
        {"float minus", kFloat, toMinus, {1.0, 4.0}, true, -3.0},
        {"float ln 0 is NaN", kFloat, toLN, {0.0}, true, test::NaN},
        {"float NaN operand", kFloat, toPlus, {test::NaN, 1.0}, true, test::NaN},
        {"float log10", kFloat, toLog, {1000.0}, true, 3.0},
        {"float e^ out of range fails", kFloat, toEx, {400.0}, false, test::NaN},
        {"float power", kFloat, toPower, {2.0, 0.5}, true, std::sqrt(2.0)},
        {"float power of negative base fails", kFloat, toPower, {-8.0, 0.5}, false, test::NaN},
        {"float sqrt of negative is NaN", kFloat, toRoot, {-4.0}, true, test::NaN},
        {"float negate", kFloat, toNeg, {2.5}, true, -2.5},
        {"float extra operands ignored", kFloat, toAbs, {-2.0, QString("x")}, true, 2.0},
        {"float with integer constant fails", kFloat, toPlus, {1.0, 2}, false, test::NaN},
        {"float with too few operands fails", kFloat, toPlus, {1.0}, false, test::NaN},
        {"integer division by 0 fails", kInt, toDiv, {7, 0}, false, 0},
        {"integer division", kInt, toDiv, {7, 2}, true, 3},
        {"integer division toward zero", kInt, toDiv, {-7, 2}, true, -3},
        {"integer division overflow fails", kInt, toDiv, {minInt, -1}, false, 0},
        {"integer with float constants fails", kInt, toPlus, {1.0, 2.0}, false, 0},
        {"integer plus", kInt, toPlus, {40, 2}, true, 42},
        {"integer plus overflow fails", kInt, toPlus, {maxInt, 1}, false, 0},
        {"integer times overflow fails", kInt, toMult, {65536, 65536}, false, 0},
        {"integer minus overflow fails", kInt, toMinus, {minInt, 1}, false, 0},
        {"integer negate", kInt, toNeg, {5}, true, -5},
        {"integer negate overflow fails", kInt, toNeg, {minInt}, false, 0},
        {"integer abs", kInt, toAbs, {-5}, true, 5},
        {"integer power 2^30", kInt, toPower, {2, 30}, true, 1073741824},
        {"integer power 2^31 fails", kInt, toPower, {2, 31}, false, 0},
        {"integer power rounds halves to even", kInt, toPower, {2, -1}, true, 0},
        {"integer sqr", kInt, toSquare, {46340}, true, 2147395600},
        {"integer sqr overflow fails", kInt, toSquare, {46341}, false, 0},
        {"integer with an operator of floats fails", kInt, toRoot, {4}, false, 0},
        {"boolean and", kBool, toAnd, {true, false}, true, false},
        {"boolean or", kBool, toOr, {true, false}, true, true},
        {"boolean xor", kBool, toXOr, {true, true}, true, false},
        {"boolean not ignores the second operand", kBool, toNot, {false, 3.5}, true, true},
        {"boolean with a number fails", kBool, toAnd, {true, 1}, false, false},
        {"boolean with a text fails", kBool, toNot, {QString("True")}, false, false},
    };
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TParameters ops;
        for (const QVariant& v : c.args)
            ops.push_back(val(v));
        auto f = make(c.kind, c.op, std::move(ops));
        QVariant result(QStringLiteral("untouched"));
        EXPECT_EQ(f->Evaluate(result), c.ok);
        EXPECT_EQ(f->Evaluated(), c.ok);
        EXPECT_EQ(result.typeId(),
            c.kind == kBool        ? QMetaType::Bool
                : c.kind == kFloat ? QMetaType::Double
                                   : QMetaType::Int);
        if (c.value.typeId() == QMetaType::Double && std::isnan(c.value.toDouble()))
            EXPECT_TRUE(std::isnan(result.toDouble())) << result.toDouble();
        else if (c.kind == kFloat)
            EXPECT_DOUBLE_EQ(result.toDouble(), c.value.toDouble());
        else
            EXPECT_EQ(result, c.value);
    }

    // The class keeps the last result; a failure resets it.
    TIntegerFormula i(toDiv, operands({7, 2}));
    QVariant v;
    i.Evaluate(v);
    EXPECT_EQ(i.Value(), 3);
    TFloatFormula f(toPlus, operands({1.0, 2.0}));
    f.Evaluate(v);
    EXPECT_EQ(f.Value(), 3.0);
}

TEST(Formulas, NestedFormulasEvaluateInside)
{
    // (1 + 2) * 4, and a failing inner formula makes the outer one fail through an integer 0.
    TParameters ops;
    ops.push_back(std::make_unique<TFormulaParameter>(make(kFloat, toPlus, operands({1.0, 2.0}))));
    ops.push_back(val(4.0));
    TFloatFormula outer(toMult, std::move(ops));
    QVariant v;
    EXPECT_TRUE(outer.Evaluate(v));
    EXPECT_EQ(v.toDouble(), 12.0);

    TParameters bad;
    bad.push_back(std::make_unique<TFormulaParameter>(make(kFloat, toEx, operands({1000.0}))));
    bad.push_back(val(4.0));
    TFloatFormula outerBad(toMult, std::move(bad));
    EXPECT_FALSE(outerBad.Evaluate(v));
    EXPECT_EQ(static_cast<TFormulaParameter*>(outerBad.GetParam(0))->GetValue(), QVariant(0));

    // A shared formula that the operand does not own outlives it.
    auto shared = make(kInt, toPlus, operands({1, 1}));
    {
        TParameters two;
        two.push_back(std::make_unique<TFormulaParameter>(shared.get(), false));
        two.push_back(std::make_unique<TFormulaParameter>(shared.get(), false));
        TIntegerFormula sum(toPlus, std::move(two));
        EXPECT_TRUE(sum.Evaluate(v));
        EXPECT_EQ(v.toInt(), 4);
    }
    EXPECT_TRUE(shared->Evaluate(v));
}

TEST(Formulas, WellAndContentValues)
{
    QStringList asked;
    TValueGetter wells = [&asked](const QString& name, TVArray& values) {
        asked << name;
        if (name == "A1")
            values = {QString("n.a."), test::NaN, true, 4.5, 7};
        else if (name == "A2")
            values = {3, 9.5};
        else
            values = {QString("n.a."), test::NaN};
    };
    EXPECT_EQ(TWellParameter("A1").GetValue(), QVariant(0)); // no getter
    EXPECT_EQ(TWellParameter("A1", wells).GetValue(), QVariant(4.5));
    EXPECT_EQ(TWellParameter("A2", wells).GetValue(), QVariant(3));
    EXPECT_EQ(TWellParameter("A3", wells).GetValue(), QVariant(0));
    EXPECT_EQ(asked, (QStringList {"A1", "A2", "A3"}));

    auto content = [](TVArray values) {
        TContentParameter p("S", [values](const QString&, TVArray& out) { out = values; });
        return p.GetValue();
    };
    EXPECT_EQ(content({1.0, test::NaN, 2.5}), QVariant(1.75));
    EXPECT_EQ(content({2.0, 3}), QVariant(2)); // the last value decides: 2.5 rounds to 2
    EXPECT_EQ(content({1, 2}), QVariant(2)); // 1.5 rounds to 2
    EXPECT_EQ(content({3, QString("x"), 2}), QVariant(2)); // 2.5 rounds to 2
    EXPECT_EQ(content({}), QVariant(0));
    EXPECT_TRUE(std::isnan(content({test::NaN}).toDouble()));
    EXPECT_EQ(content({test::NaN}).typeId(), QMetaType::Double);
    EXPECT_EQ(TContentParameter("S").GetValue(), QVariant(0));

    // The getters reach nested operands; a well getter leaves contents alone.
    TParameters inner;
    inner.push_back(std::make_unique<TWellParameter>("A1"));
    inner.push_back(std::make_unique<TContentParameter>("S"));
    TParameters ops;
    ops.push_back(std::make_unique<TFormulaParameter>(make(kFloat, toPlus, std::move(inner))));
    ops.push_back(std::make_unique<TWellParameter>("A2"));
    TFloatFormula f(toMinus, std::move(ops));
    SetWellValueGetter(&f, [](const QString&, TVArray& out) { out = {2.0}; });
    auto* nested = static_cast<TFormulaParameter*>(f.GetParam(0))->Formula();
    EXPECT_TRUE(nested->GetParam(0)->ValueGetter());
    EXPECT_FALSE(nested->GetParam(1)->ValueGetter());
    EXPECT_TRUE(f.GetParam(1)->ValueGetter());
    SetContentValueGetter(&f, [](const QString&, TVArray& out) { out = {5.0, 7.0}; });
    QVariant v;
    EXPECT_TRUE(f.Evaluate(v));
    EXPECT_EQ(v.toDouble(), (2.0 + 6.0) - 2.0);
}

TEST(Formulas, NumberGettersReadAsValueGettersWithTheSameNumbers)
{
    const TDArray cases[] = {{}, {test::NaN}, {test::NaN, 4.5, 7}, {-0.0}, {1.0, test::NaN, 2.5}, {3, 9.5}};
    for (const TDArray& numbers : cases) {
        const TValueGetter asVariants
            = [&numbers](const QString&, TVArray& out) { out.assign(numbers.begin(), numbers.end()); };
        const TNumberGetter asNumbers = [&numbers](TDArray& out) { out = numbers; };
        TWellParameter well("A1", asVariants);
        TContentParameter content("S", asVariants);
        const QVariant wellBefore = well.GetValue();
        const QVariant contentBefore = content.GetValue();
        // The number getter wins over the value getter.
        well.SetValueGetter([](const QString&, TVArray& out) { out = {99.0}; });
        content.SetValueGetter([](const QString&, TVArray& out) { out = {99.0}; });
        well.SetNumberGetter(asNumbers);
        content.SetNumberGetter(asNumbers);
        for (const auto& [before, after] :
            {std::pair {wellBefore, well.GetValue()}, std::pair {contentBefore, content.GetValue()},
                std::pair {wellBefore, well.GetFormulaValue().ToVariant()},
                std::pair {contentBefore, content.GetFormulaValue().ToVariant()}}) {
            EXPECT_EQ(after.typeId(), before.typeId()) << numbers.size();
            EXPECT_EQ(std::bit_cast<uint64_t>(after.toDouble()), std::bit_cast<uint64_t>(before.toDouble()))
                << numbers.size();
        }
    }

    // Every leaf operand is visited, nested ones included.
    TParameters inner;
    inner.push_back(std::make_unique<TWellParameter>("A1"));
    inner.push_back(std::make_unique<TContentParameter>("S"));
    TParameters ops;
    ops.push_back(std::make_unique<TFormulaParameter>(make(kFloat, toPlus, std::move(inner))));
    ops.push_back(val(2.0));
    TFloatFormula f(toMinus, std::move(ops));
    QStringList visited;
    ForEachOperand(&f, [&visited](formulas::TParameter& operand) {
        visited << operand.GetText();
        operand.SetNumberGetter([](TDArray& out) { out = {3.0}; });
    });
    EXPECT_EQ(visited, (QStringList {"[Well A1]", "[Content S]", "2"}));
    QVariant v;
    EXPECT_TRUE(f.Evaluate(v));
    EXPECT_EQ(v, QVariant(4.0));
}

namespace {

std::unique_ptr<TFormula> sampleFloatFormula()
{
    TParameters inner;
    inner.push_back(std::make_unique<TContentParameter>("Std 1"));
    inner.push_back(val(-std::ldexp(1.0, -20))); // exact in binary
    TParameters ops;
    ops.push_back(std::make_unique<TWellParameter>("dil(x)"));
    ops.push_back(std::make_unique<TFormulaParameter>(make(kFloat, toDiv, std::move(inner))));
    ops.push_back(val(2.5));
    return make(kFloat, toPlus, std::move(ops));
}

} // namespace

TEST(Formulas, XmlForm)
{
    pugi::xml_document doc;
    auto f = sampleFloatFormula();
    pugi::xml_node node = f->SaveToXML(doc);
    EXPECT_EQ(xmlText(node),
        "<Formula Operator=\"toPlus\" NumParams=\"3\" FormulaType=\"Float\">"
        "<Parameter ParamType=\"tParamWell\"><Well>dil(x)</Well></Parameter>"
        "<Parameter ParamType=\"tParamFormula\">"
        "<Formula Operator=\"toDiv\" NumParams=\"2\" FormulaType=\"Float\">"
        "<Parameter ParamType=\"tParamContent\"><Content>Std 1</Content></Parameter>"
        "<Parameter ParamType=\"tParamValue\"><IsFloat>-1</IsFloat><Value>-9@5367431640625E-7</Value></Parameter>"
        "</Formula></Parameter>"
        "<Parameter ParamType=\"tParamValue\"><IsFloat>-1</IsFloat><Value>2@5</Value></Parameter>"
        "</Formula>");

    // A formula with an error writes nothing.
    pugi::xml_document empty;
    EXPECT_FALSE(TFloatFormula(toAnd, operands({1.0, 2.0})).SaveToXML(empty));
    EXPECT_FALSE(empty.first_child());
}

TEST(Formulas, XmlRoundTripKeepsEveryClass)
{
    std::vector<std::unique_ptr<TFormula>> formulas;
    formulas.push_back(sampleFloatFormula());
    formulas.push_back(make(kInt, toPower, operands({-3, 3})));
    TParameters boolOps;
    boolOps.push_back(std::make_unique<TFormulaParameter>(make(kBool, toNot, operands({false}))));
    boolOps.push_back(val(true));
    formulas.push_back(make(kBool, toXOr, std::move(boolOps)));
    formulas.push_back(make(kFloat, toSquare, operands({QString("text"), 1.0}))); // a text stays a text

    for (const auto& f : formulas) {
        SCOPED_TRACE(f->GetText().toStdString());
        pugi::xml_document doc;
        ASSERT_TRUE(f->SaveToXML(doc));
        uint8_t code = 99;
        auto back = CreateFormulaFromXML(doc.first_child(), code);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(code, feOK);
        EXPECT_EQ(back->FormulaType(), f->FormulaType());
        EXPECT_EQ(back->GetText(), f->GetText());
        pugi::xml_document again;
        back->SaveToXML(again);
        EXPECT_EQ(xmlText(again), xmlText(doc));
        // Constants keep their kind, so the formula still evaluates as before.
        QVariant before, after;
        EXPECT_EQ(back->Evaluate(after), f->Evaluate(before));
        EXPECT_EQ(after.toString(), before.toString());
    }

    // The class constructors read a formula without checking the operator against the class.
    pugi::xml_document doc;
    formulas[1]->SaveToXML(doc);
    TBooleanFormula asBool(doc.first_child());
    EXPECT_EQ(asBool.ErrorCode(), feOK);
    QVariant v;
    EXPECT_FALSE(asBool.Evaluate(v));
}

TEST(Formulas, XmlErrors)
{
    const char* const valid = "<Parameter ParamType=\"tParamValue\"><IsFloat>-1</IsFloat><Value>1</Value></Parameter>";
    auto formula = [](const char* attrs, const std::string& body) {
        return std::string("<Formula ") + attrs + ">" + body + "</Formula>";
    };
    const std::string two = std::string(valid) + valid;
    const struct {
        const char* name;
        std::string xml;
        bool classReads = false; // the class constructors do not look at "FormulaType"
    } bad[] = {
        {"too few NumParams", formula("Operator=\"toPlus\" NumParams=\"1\" FormulaType=\"Float\"", valid)},
        {"more NumParams than children", formula("Operator=\"toPlus\" NumParams=\"3\" FormulaType=\"Float\"", two)},
        {"huge NumParams", formula("Operator=\"toPlus\" NumParams=\"2147483647\" FormulaType=\"Float\"", two)},
        {"unreadable NumParams", formula("Operator=\"toPlus\" NumParams=\"two\" FormulaType=\"Float\"", two)},
        {"unknown operator", formula("Operator=\"toModulo\" NumParams=\"2\" FormulaType=\"Float\"", two)},
        {"missing operator", formula("NumParams=\"2\" FormulaType=\"Float\"", two)},
        {"missing FormulaType", formula("Operator=\"toPlus\" NumParams=\"2\"", two), true},
        {"unknown FormulaType", formula("Operator=\"toPlus\" NumParams=\"2\" FormulaType=\"Complex\"", two), true},
        {"not a Formula element",
            "<Formel Operator=\"toPlus\" NumParams=\"2\" FormulaType=\"Float\">" + two + "</Formel>"},
        {"unknown ParamType",
            formula("Operator=\"toAbs\" NumParams=\"1\" FormulaType=\"Float\"",
                "<Parameter ParamType=\"tParamCell\"><Well>A1</Well></Parameter>")},
        {"child not a Parameter", formula("Operator=\"toAbs\" NumParams=\"1\" FormulaType=\"Float\"", "<Value/>")},
        {"well without name",
            formula("Operator=\"toAbs\" NumParams=\"1\" FormulaType=\"Float\"",
                "<Parameter ParamType=\"tParamWell\"><Well></Well></Parameter>")},
        {"value without value",
            formula("Operator=\"toAbs\" NumParams=\"1\" FormulaType=\"Float\"",
                "<Parameter ParamType=\"tParamValue\"><IsFloat>-1</IsFloat></Parameter>")},
        {"formula operand without formula",
            formula("Operator=\"toAbs\" NumParams=\"1\" FormulaType=\"Float\"",
                "<Parameter ParamType=\"tParamFormula\"><Formula/></Parameter>")},
        {"broken nested formula",
            formula("Operator=\"toAbs\" NumParams=\"1\" FormulaType=\"Float\"",
                "<Parameter ParamType=\"tParamFormula\">"
                    + formula("Operator=\"toPlus\" NumParams=\"2\" FormulaType=\"Float\"", valid) + "</Parameter>")},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        pugi::xml_document doc;
        ASSERT_TRUE(ParseFormulaXML(QByteArray::fromStdString(c.xml), doc));
        uint8_t code = 0;
        EXPECT_EQ(CreateFormulaFromXML(doc.first_child(), code), nullptr);
        EXPECT_EQ(code, feInvalidXML);
        TFloatFormula direct(doc.first_child());
        EXPECT_EQ(direct.ErrorCode(), c.classReads ? feOK : feInvalidXML);
        if (!c.classReads) {
            EXPECT_EQ(direct.GetText(), "invalid Formula: parsing XML failed");
        }
    }
    uint8_t code = 0;
    EXPECT_EQ(CreateFormulaFromXML(pugi::xml_node(), code), nullptr);
    EXPECT_EQ(code, feInvalidXML);

    // Extra children beyond NumParams are ignored; an unreadable float reads as 0; names compare loosely.
    pugi::xml_document doc;
    ASSERT_TRUE(
        ParseFormulaXML(QByteArray::fromStdString(formula("Operator=\"TOABS\" NumParams=\"1\" FormulaType=\"Float\"",
                            "<Parameter ParamType=\"tParamValue\"><IsFloat>-1</IsFloat><Value>abc</Value>"
                            "</Parameter><Junk/>")),
            doc));
    auto f = CreateFormulaFromXML(doc.first_child(), code);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetText(), "abs(0)");
    EXPECT_EQ(CreateOperandFromXML(doc.first_child().first_child())->ParamType(), tParamValue);
    EXPECT_EQ(CreateOperandFromXML(doc.first_child()), nullptr);

    pugi::xml_document junk;
    EXPECT_FALSE(ParseFormulaXML("<Formula Operator=", junk));
}

namespace {

// A chain of "abs" formulas, each holding the next; the innermost holds a constant.
std::string nestedFormulaXML(int depth)
{
    std::string open = "<Formula Operator=\"toAbs\" NumParams=\"1\" FormulaType=\"Float\">"
                       "<Parameter ParamType=\"tParamFormula\">";
    std::string close = "</Parameter></Formula>";
    std::string xml;
    xml.reserve(size_t(depth) * (open.size() + close.size()) + 200);
    for (int i = 1; i < depth; ++i)
        xml += open;
    xml += "<Formula Operator=\"toAbs\" NumParams=\"1\" FormulaType=\"Float\">"
           "<Parameter ParamType=\"tParamValue\"><IsFloat>-1</IsFloat><Value>-2</Value></Parameter></Formula>";
    for (int i = 1; i < depth; ++i)
        xml += close;
    return xml;
}

} // namespace

TEST(Formulas, HostileDocumentsAreRefused)
{
    uint8_t code = 0;
    pugi::xml_document doc;
    ASSERT_TRUE(ParseFormulaXML(QByteArray::fromStdString(nestedFormulaXML(kMaxFormulaDepth)), doc));
    auto deepest = CreateFormulaFromXML(doc.first_child(), code);
    ASSERT_NE(deepest, nullptr);
    QVariant v;
    EXPECT_TRUE(deepest->Evaluate(v));
    EXPECT_EQ(v.toDouble(), 2.0);

    ASSERT_TRUE(ParseFormulaXML(QByteArray::fromStdString(nestedFormulaXML(kMaxFormulaDepth + 1)), doc));
    EXPECT_EQ(CreateFormulaFromXML(doc.first_child(), code), nullptr);
    EXPECT_EQ(code, feInvalidXML);

    // 10,000 levels: parsed without recursion, refused without a deep descent.
    ASSERT_TRUE(ParseFormulaXML(QByteArray::fromStdString(nestedFormulaXML(10000)), doc));
    EXPECT_EQ(CreateFormulaFromXML(doc.first_child(), code), nullptr);
    EXPECT_EQ(code, feInvalidXML);
    EXPECT_EQ(TFloatFormula(doc.first_child()).ErrorCode(), feInvalidXML);

    // Too many operands in one document.
    std::string wide = "<Formula Operator=\"toPlus\" NumParams=\"" + std::to_string(kMaxFormulaOperands + 1)
        + "\" FormulaType=\"Float\">";
    for (int i = 0; i <= kMaxFormulaOperands; ++i)
        wide += "<Parameter ParamType=\"tParamWell\"><Well>A1</Well></Parameter>";
    wide += "</Formula>";
    ASSERT_TRUE(ParseFormulaXML(QByteArray::fromStdString(wide), doc));
    EXPECT_EQ(CreateFormulaFromXML(doc.first_child(), code), nullptr);

    // Too large a text.
    EXPECT_FALSE(ParseFormulaXML(QByteArray(kMaxFormulaXMLSize + 1, ' '), doc));
    EXPECT_FALSE(doc.first_child());
}
