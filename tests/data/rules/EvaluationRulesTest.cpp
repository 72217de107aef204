#include "data/rules/EvaluationRules.h"
#include "data/rules/LookupTables.h"
#include "tests/data/rules/FakeSemaMap.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Creates a rule of the class from the children of its element.
template <class R> std::unique_ptr<R> ruleFromXml(const QString& children)
{
    pugi::xml_document doc;
    const QByteArray bytes = (QStringLiteral("<Rule>") + children + QStringLiteral("</Rule>")).toUtf8();
    EXPECT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
    TRuleReadContext context;
    return std::make_unique<R>(doc.document_element(), context);
}

QString sourceChildren(const char* sourceRule, const char* field, const char* evalSource)
{
    return Elem("RuleType", QStringLiteral("rtSrcDscr")) + Elem("SourceDescriptionRule", QLatin1String(sourceRule))
        + Elem("SourceName", QLatin1String(field)) + Elem("FieldNameIndexPos", QStringLiteral("0"))
        + Elem("EvalSource", QLatin1String(evalSource));
}

QString contChildren(const char* field, int contIndexPos)
{
    return sourceChildren("sdContentDef", field, "esParamDB") + Elem("Separator", QStringLiteral(";"))
        + Elem("ContIndexPos", QString::number(contIndexPos));
}

QString evalChildren(const char* evalRule, const QString& sources)
{
    return Elem("RuleType", QStringLiteral("rtEval")) + Elem("EvalRule", QLatin1String(evalRule))
        + Elem("RuleList", sources);
}

} // namespace

TEST(EvaluationRules, StandardSourceCountsConsecutiveIndexedFields)
{
    FakeSemaMap map;
    map.SetMeasTable({QStringLiteral("WELLNUM"), QStringLiteral("M"), QStringLiteral("M2"), QStringLiteral("M3"),
                         QStringLiteral("M5"), QStringLiteral("M1_A"), QStringLiteral("M2_A")},
        {});
    const TSourceDescriptionRuleDefStd plain(TFldName {QStringLiteral("M"), 0, esMeasDB});
    EXPECT_EQ(plain.GetIndexCount(map), 3);

    const TSourceDescriptionRuleDefStd inner(TFldName {QStringLiteral("M1_A"), 2, esMeasDB});
    const char* const names[] = {"M1_A", "M2_A", "M3_A", "M10_A"};
    for (int i : {0, 1, 2, 9}) {
        TFldName pattern;
        inner.GetFieldName(i, pattern);
        EXPECT_EQ(pattern.Name, QLatin1String(names[std::min(i, 3)])) << i;
        EXPECT_EQ(pattern.Source, esMeasDB);
    }
    EXPECT_EQ(inner.GetIndexCount(map), 2);

    // The parameter cursor has none of these fields.
    const TSourceDescriptionRuleDefStd param(TFldName {QStringLiteral("M"), 0, esParamDB});
    EXPECT_EQ(param.GetIndexCount(map), 0);
}

TEST(EvaluationRules, ContentSourcesSplitTheFieldText)
{
    FakeSemaMap map;
    map.SetParamRecord(
        {{QStringLiteral("FOUR"), QStringLiteral("1;2;3;4")}, {QStringLiteral("THREE"), QStringLiteral("1;2;3")},
            {QStringLiteral("TRAILING"), QStringLiteral("a;b;")}, {QStringLiteral("NULL"), std::nullopt}});
    const struct {
        const char* field;
        int contIndexPos;
        bool secondHalf;
        int index;
        TFieldReadCode code;
        const char* text;
        int count;
    } cases[] = {
        {"FOUR", -1, false, 1, frcValue, "2", 4},
        {"FOUR", -1, true, 1, frcValue, "4", 4},
        {"FOUR", 2, false, 0, frcValue, "3", 4}, // a fixed token whatever the index
        {"THREE", -1, true, 1, frcValue, "", 3}, // an odd count has no second half
        {"THREE", -1, false, 2, frcValue, "3", 3},
        {"TRAILING", -1, true, 0, frcValue, "b", 2},
        {"NULL", -1, false, 0, frcEmpty, "", 1},
        {"MISSING", -1, false, 0, frcNoField, "", 1},
    };
    for (const auto& c : cases) {
        const QString children = contChildren(c.field, c.contIndexPos);
        std::unique_ptr<TSourceDescriptionRuleDef> source;
        if (c.secondHalf)
            source = ruleFromXml<TSourceDescriptionRuleDefContB>(children);
        else
            source = ruleFromXml<TSourceDescriptionRuleDefCont>(children);
        QString text = QStringLiteral("stale");
        EXPECT_EQ(source->GetFieldText(text, map, c.index), c.code) << c.field << " " << c.index;
        EXPECT_EQ(text, QLatin1String(c.text)) << c.field << " " << c.index;
        EXPECT_EQ(source->GetIndexCount(map), c.count) << c.field;
    }

    // A calculation reads the token of the index.
    const auto source = ruleFromXml<TSourceDescriptionRuleDefCont>(contChildren("FOUR", 0));
    TRawDataArray raw;
    EXPECT_TRUE(source->AppendRawData(raw, 3, map));
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].Text, QStringLiteral("4"));
}

TEST(EvaluationRules, Calculations)
{
    const struct {
        const char* evalRule;
        QStringList texts;
        bool ok;
        double result;
    } cases[] = {
        {"erDiv", {QStringLiteral("6"), QStringLiteral("0")}, false, 0},
        {"erDiv", {QStringLiteral("6"), QStringLiteral("3")}, true, 2},
        {"erDiv", {QStringLiteral("6")}, false, 0},
        {"erExp", {QStringLiteral("2.5"), QStringLiteral("3")}, true, 2500},
        {"erExp", {QStringLiteral("1.5"), QStringLiteral("-6")}, true, 1.5e-6}, // as exact as the text 1.5E-6
        {"erExp", {QStringLiteral("2"), QStringLiteral("0.5")}, true, 2 * std::sqrt(10.0)},
        {"erExp", {QStringLiteral("1"), QStringLiteral("400")}, false, 0}, // overflow
        {"erExp", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, false, 0},
        {"erSum", {}, true, 0},
        {"erSum", {QStringLiteral("True"), QStringLiteral("2")}, true, 3},
        {"erSum", {QStringLiteral("false"), QStringLiteral("2,5")}, true, 2.5},
        {"erSum", {QStringLiteral("two")}, false, 0},
        {"erSum", {QStringLiteral("NAN")}, false, 0},
        {"erMul", {}, true, 1},
        {"erMul", {QStringLiteral("4"), QStringLiteral("0.5")}, true, 2},
        {"erCopy", {QStringLiteral("4")}, false, 0}, // no calculation for a text rule
        {"erUndef", {}, false, 0},
    };
    for (const auto& c : cases) {
        const auto rule = ruleFromXml<TEvaluationRuleDefCalc>(evalChildren(c.evalRule, QString()));
        TRawDataArray raw;
        for (const QString& t : c.texts)
            raw.push_back(TRawData {t});
        double result = -1;
        EXPECT_EQ(rule->Calculate(raw, result), c.ok)
            << c.evalRule << " " << c.texts.join(QLatin1Char(' ')).toStdString();
        if (c.ok) {
            EXPECT_EQ(result, c.result) << c.evalRule << " " << c.texts.join(QLatin1Char(' ')).toStdString();
        }
    }
}

TEST(EvaluationRules, CalculationSourcesAndArrays)
{
    FakeSemaMap map;
    map.SetParamRecord({{QStringLiteral("A"), QStringLiteral("2")}, {QStringLiteral("B"), QStringLiteral("5")}});
    // An unreadable source adds nothing.
    const auto sum = ruleFromXml<TEvaluationRuleDefCalc>(
        evalChildren("erSum", StdSource("0", "A", 0, "esParamDB") + StdSource("1", "NONE", 0, "esParamDB")));
    double result = 0;
    EXPECT_TRUE(sum->Evaluate(result, 0, map));
    EXPECT_EQ(result, 2);

    // The array form sums every index of its source and fails on one it cannot read.
    map.SetParamRecord({{QStringLiteral("W1"), QStringLiteral("10")}, {QStringLiteral("W2"), QStringLiteral("20")},
        {QStringLiteral("W3"), QStringLiteral("5")}});
    const auto array
        = ruleFromXml<TEvaluationRuleDefArrayCalc>(evalChildren("erSum", StdSource("0", "W1", 0, "esParamDB")));
    EXPECT_TRUE(array->Evaluate(result, 7, map));
    EXPECT_EQ(result, 35);
    map.SetParamRecord({{QStringLiteral("W1"), QStringLiteral("10")}, {QStringLiteral("W2"), std::nullopt}});
    EXPECT_FALSE(array->Evaluate(result, 0, map));
}

TEST(EvaluationRules, CopyAllNeedsEveryRecordToAgree)
{
    const struct {
        std::vector<const char*> temps;
        const char* text;
        bool atEnd;
    } cases[] = {
        {{"10", "10", "11", "12"}, "NAN", false},
        {{"10", "10", "10"}, "10", true},
        {{"7"}, "7", true},
    };
    const auto rule
        = ruleFromXml<TEvaluationRuleDefCopyAll>(evalChildren("erCopy", StdSource("0", "TEMP", 0, "esMeasDB")));
    for (const auto& c : cases) {
        FakeSemaMap map;
        std::vector<FakeSemaMap::Record> records;
        for (const char* t : c.temps)
            records.push_back({QLatin1String(t)});
        map.SetMeasTable({QStringLiteral("TEMP")}, records);
        map.Meas.Position = 2;
        QString text;
        EXPECT_TRUE(rule->GetValueText(text, 0, map));
        EXPECT_EQ(text, QLatin1String(c.text));
        EXPECT_EQ(map.FirstRecordCalls, 1);
        EXPECT_EQ(map.Eof(), c.atEnd);
    }
    FakeSemaMap map;
    map.SetMeasTable({QStringLiteral("TEMP")}, {{QStringLiteral("1")}, {std::nullopt}});
    QString text;
    EXPECT_TRUE(rule->GetValueText(text, 0, map)); // an empty field is a text too
    EXPECT_EQ(text, QStringLiteral("NAN"));
    map.SetMeasTable({QStringLiteral("OTHER")}, {{QStringLiteral("1")}});
    EXPECT_FALSE(rule->GetValueText(text, 0, map));
}

TEST(EvaluationRules, LookupThroughTheProgramWideTables)
{
    TTableList tables;
    auto table = std::make_unique<TLookupTable>(QStringLiteral("Channels"));
    table->AddEntry(QStringLiteral("2x"), QStringLiteral("two"));
    tables.AddTable(std::move(table));

    FakeSemaMap map;
    map.SetParamRecord({{QStringLiteral("CODE"), QStringLiteral("2")}, {QStringLiteral("SUFFIX"), QStringLiteral("X")},
        {QStringLiteral("OTHER"), QStringLiteral("9")}, {QStringLiteral("EMPTY"), std::nullopt}});
    const auto rule = [](const char* tableName, const QString& sources) {
        return ruleFromXml<TEvaluationRuleDefLookUp>(
            evalChildren("erLookUp", sources) + Elem("LookUpTableName", QLatin1String(tableName)));
    };
    const QString codeAndSuffix = StdSource("0", "CODE", 0, "esParamDB") + StdSource("1", "SUFFIX", 0, "esParamDB");

    QString text;
    EXPECT_FALSE(rule("Channels", codeAndSuffix)->GetValueText(text, 0, map)); // no table list installed
    TScopedInstall<ITableList> installed(TableListInstance(), &tables);
    const struct {
        const char* table;
        QString sources;
        bool ok;
        const char* text;
    } cases[] = {
        {"Channels", codeAndSuffix, true, "two"}, // the key is "2X", found without regard to case
        {"Channels", StdSource("0", "OTHER", 0, "esParamDB"), true, ""}, // a key the table does not hold
        {"channels", codeAndSuffix, false, ""}, // table names are case-sensitive
        {"Channels", StdSource("0", "EMPTY", 0, "esParamDB"), false, ""},
    };
    for (const auto& c : cases) {
        text = QStringLiteral("stale");
        EXPECT_EQ(rule(c.table, c.sources)->GetValueText(text, 0, map), c.ok) << c.table;
        if (c.ok) {
            EXPECT_EQ(text, QLatin1String(c.text));
        }
    }
}

TEST(EvaluationRules, ConstantValuesAreIndexed)
{
    FakeSemaMap map;
    const auto rule = ruleFromXml<TEvaluationRuleDefConst>(evalChildren("erConst", QString())
        + Elem("ValueType", QStringLiteral("tpInteger"))
        + Elem("Values",
            Elem("Value", QStringLiteral("1")) + Elem("Value", QStringLiteral("2")) + Elem("Value", QString())));
    EXPECT_EQ(rule->GetIndexCount(map), 3);
    QString text;
    EXPECT_TRUE(rule->GetValueText(text, 2, map));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(rule->GetValueText(text, 1, map));
    EXPECT_EQ(text, QStringLiteral("2"));
    EXPECT_FALSE(rule->GetValueText(text, 3, map));
    EXPECT_FALSE(rule->GetValueText(text, -1, map));
}

TEST(EvaluationRules, FilteredSourceWalksTheRecordsOfItsFilter)
{
    FakeSemaMap map;
    map.SetMeasTable({QStringLiteral("WELLNUM"), QStringLiteral("M1")},
        {{QStringLiteral("0ABS"), QStringLiteral("1")}, {QStringLiteral("A01"), QStringLiteral("5")},
            {QStringLiteral("0ABS"), QStringLiteral("2")}, {QStringLiteral("1ABS"), QStringLiteral("7")}});
    const auto source
        = ruleFromXml<TSourceDescriptionRuleDefFilteredDB>(sourceChildren("sdFilteredDB", "M1", "esMeasDB")
            + Elem("FilterField", QStringLiteral("WELLNUM")) + Elem("FilterFieldContent", QStringLiteral("0ABS")));

    EXPECT_EQ(source->GetIndexCount(map), 2);
    map.Next();
    EXPECT_EQ(source->GetIndexCount(map), 2);
    EXPECT_EQ(map.Meas.Position, 0); // back on the first record of the filter
    const struct {
        TFieldReadCode code;
        const char* text;
    } expected[] = {{frcValue, "1"}, {frcValue, "2"}, {frcNoField, ""}};
    for (int i = 0; i < 3; ++i) {
        QString text;
        EXPECT_EQ(source->GetFieldText(text, map, i), expected[i].code) << i;
        EXPECT_EQ(text, QLatin1String(expected[i].text)) << i;
    }

    map.SetFilterFails(true);
    QString text;
    EXPECT_EQ(source->GetFieldText(text, map, 0), frcNoFilter);
    EXPECT_EQ(source->GetIndexCount(map), 0);
}

TEST(EvaluationRules, SemaSourceCountsReadFromTexts)
{
    test::ScopedRecordingErrors errors;
    const auto source
        = ruleFromXml<TSourceDescriptionRuleDefSema>(sourceChildren("sdSemaDef", "SP_NoOfChroma", "esUndef"));
    const struct {
        const char* text; // nullptr: the value cannot be read
        int count;
    } cases[] = {
        {"3", 3},
        {" 4 ", 4},
        {"2.5", 1}, // no whole number counts as an unreadable value
        {"abc", 1},
        {nullptr, 1},
        {"-4", 0},
        {"99999999", kMaxIndexCount},
    };
    for (const auto& c : cases) {
        FakeSemaMap map;
        if (c.text)
            map.SetValueText(SP_NoOfChroma, 0, QLatin1String(c.text));
        EXPECT_EQ(source->GetIndexCount(map), c.count) << (c.text ? c.text : "unreadable");
    }
    EXPECT_EQ(errors.Count(), 0);
}
