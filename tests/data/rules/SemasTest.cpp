/*
 * Builds small sema documents from XML pieces, loads them into a FakeSemaMap and checks the values
 * its semas give. The map supplies the data behind the rules, a parameter record and a measurement
 * table with a current position, and valueOf asks it for an id and index. Tests that rely on index
 * counts call InitIndexCount after Load and before the first read. Parameter values stay in the
 * sema once read, so a test that changes the record calls ClearSetFlags to see the new ones, while
 * measurement values follow the position.
 */
#include "data/rules/Semas.h"
#include "model/Parameter.h"
#include "tests/data/rules/FakeSemaMap.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// The source decides where the field is looked up: esParamDB in the parameter record, esMeasDB in
// the current measurement row.
QString copyRule(const char* field, const char* evalSource)
{
    return RuleXml("EvaluationRuleDef", "TEvaluationRuleDefCopy",
        Elem("RuleType", QStringLiteral("rtEval")) + Elem("EvalRule", QStringLiteral("erCopy"))
            + Elem("RuleList", StdSource("0", field, 0, evalSource)));
}

// The key decides what the number means. Under IndexLimitRule it is the count of indexes, so 3
// gives the indexes 0 to 2; under FormatRule it is the number of fixed decimals.
QString formatRule(const char* key, int digits)
{
    return RuleXml(
        key, "TFormatRuleDef", Elem("RuleType", QStringLiteral("rtFormat")) + Elem("Format", QString::number(digits)));
}

// Both rules have the same class and type; the key alone tells the title from the unit.
QString titleAndUnit(const char* title, const char* unit)
{
    return RuleXml("TitleRule", "TNotionRuleDef",
               Elem("RuleType", QStringLiteral("rtNotion")) + Elem("Notion", QLatin1String(title)))
        + RuleXml("UnitRule", "TNotionRuleDef",
            Elem("RuleType", QStringLiteral("rtNotion")) + Elem("Notion", QLatin1String(unit)));
}

QString fieldSema(const char* id, const QString& rules)
{
    return QStringLiteral("<ListElem ClassType=\"TDBFldSema\"><SemaId>%1</SemaId><RuleList>%2</RuleList></ListElem>")
        .arg(QLatin1String(id), rules);
}

QString document(const QString& semas)
{
    return QStringLiteral("<DbMap><SemaMap>") + semas + QStringLiteral("</SemaMap></DbMap>");
}

TResultRecord valueOf(FakeSemaMap& map, TSemaId id, int index = 0)
{
    TResultRecord value;
    map.GetValue(id, index, value);
    return value;
}

} // namespace

TEST(Semas, NormalisedNames)
{
    // The content name is the first letter in upper case followed by the digits of the text; the
    // group is the letters after the first, or "A" when there are none. "x1b2c" gives X12 and BC,
    // "S1x2" gives S12 and X. Other characters are dropped, as "g-1-" shows, and an empty text
    // gives an empty name but still group A.
    const struct {
        const char* text;
        const char* content;
        const char* group;
    } cases[] = {
        {"s12", "S12", "A"},
        {"S1x2", "S12", "X"},
        {"x", "X", "A"},
        {"", "", "A"},
        {"G1", "G1", "A"},
        {"Gb", "G", "B"},
        {"x1b2c", "X12", "BC"},
        {"a12", "A12", "A"},
        {"ab", "A", "B"},
        {"g-1-", "G1", "A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeContentName(QLatin1String(c.text)), QLatin1String(c.content)) << c.text;
        EXPECT_EQ(NormalizeGroupName(QLatin1String(c.text)), QLatin1String(c.group)) << c.text;
    }
}

TEST(Semas, WellNamesDatesAndTimesAreReadDirectlyAndNormalised)
{
    test::ScopedRecordingErrors errors;
    // The separators differ from those in the stored texts, so a converted date or time can be
    // told from one passed through: 08:15:30 becomes 08-15-30.
    test::ScopedFormatSettings formats([](TFormatSettings& s) {
        s.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        s.LongTimeFormat = QStringLiteral("HH-mm-ss");
    });

    FakeSemaMap map;
    ASSERT_TRUE(map.Load(document(fieldSema("SM_ContentName", copyRule("CONTENT", "esMeasDB"))
        + fieldSema("SM_Group", copyRule("CONTENT", "esMeasDB")) + fieldSema("SP_Date", copyRule("MDATE", "esParamDB"))
        + fieldSema("SP_Time", copyRule("MTIME", "esParamDB")))));
    map.SetMeasTable({QStringLiteral("CONTENT")}, {{QStringLiteral("ab")}, {QStringLiteral("x")}, {std::nullopt}});
    const struct {
        int record;
        const char* date; // as stored
        const char* time;
        const char* content;
        const char* group;
        const char* dateText;
        const char* timeText;
    } cases[] = {
        {0, "2024-03-05", "08:15:30", "A", "B", "05.03.2024", "08-15-30"},
        {1, "2024-03", "8:15:30", "X", "A", "2024-03", "8:15:30"}, // short texts stay as they are
    };
    for (const auto& c : cases) {
        map.Meas.Position = c.record;
        map.SetParamRecord(
            {{QStringLiteral("MDATE"), QLatin1String(c.date)}, {QStringLiteral("MTIME"), QLatin1String(c.time)}});
        // Date and time come from the parameter record and are kept after the first read; without
        // clearing, the second case would see the texts of the first. The measurement semas need
        // no clearing, moving the position is enough.
        for (TSema* sema : {map.FindSema(SP_Date), map.FindSema(SP_Time)})
            sema->ClearSetFlags();
        EXPECT_EQ(valueOf(map, SM_ContentName).Text, QLatin1String(c.content));
        EXPECT_EQ(valueOf(map, SM_Group).Text, QLatin1String(c.group));
        EXPECT_EQ(valueOf(map, SP_Date).Text, QLatin1String(c.dateText));
        const TResultRecord time = valueOf(map, SP_Time);
        EXPECT_EQ(time.Kind, tpString);
        EXPECT_EQ(time.Text, QLatin1String(c.timeText));
    }
    // An empty field cannot be read as a name.
    map.Meas.Position = 2;
    EXPECT_EQ(valueOf(map, SM_Group).Kind, tpUndef);
    EXPECT_EQ(errors.Count(), 0);
}

TEST(Semas, IndexCountsAndCaching)
{
    FakeSemaMap map;
    map.SetParamRecord(
        {{QStringLiteral("GAIN1"), QStringLiteral("10")}, {QStringLiteral("GAIN2"), QStringLiteral("20")},
            {QStringLiteral("GAIN3"), QStringLiteral("30")}, {QStringLiteral("KF"), QStringLiteral("1.5")}});
    ASSERT_TRUE(map.Load(document(fieldSema("SP_Gain", copyRule("GAIN1", "esParamDB") + formatRule("IndexLimitRule", 3))
        + fieldSema("SP_KFactor", copyRule("KF", "esParamDB")))));

    auto* gain = dynamic_cast<TDBFldSema*>(map.FindSema(SP_Gain));
    auto* factor = dynamic_cast<TDBFldSema*>(map.FindSema(SP_KFactor));
    gain->InitIndexCount();
    factor->InitIndexCount();
    EXPECT_EQ(gain->GetIndexCount(), 3);
    // GAIN1 in the rule stands for index 0, so index 2 reads GAIN3.
    EXPECT_EQ(valueOf(map, SP_Gain, 2).Integer, 30);
    EXPECT_EQ(factor->GetIndexCount(), 1);
    EXPECT_DOUBLE_EQ(valueOf(map, SP_KFactor, 5).Double, 1.5); // every index of a single value reads index 0

    // Served from the cache until the flags are cleared.
    map.SetParamRecord({{QStringLiteral("GAIN3"), QStringLiteral("33")}, {QStringLiteral("KF"), QStringLiteral("2")}});
    EXPECT_EQ(valueOf(map, SP_Gain, 2).Integer, 30);
    EXPECT_DOUBLE_EQ(valueOf(map, SP_KFactor).Double, 1.5);
    gain->ClearSetFlags();
    EXPECT_EQ(valueOf(map, SP_Gain, 2).Integer, 33);
    EXPECT_EQ(valueOf(map, SP_Gain, 0).Kind, tpUndef); // GAIN1 is gone now
}

TEST(Semas, TheFirstFactorAppliesToEveryIndex)
{
    FakeSemaMap map;
    map.SetParamRecord(
        {{QStringLiteral("TIME1"), QStringLiteral("1.5")}, {QStringLiteral("TIME2"), QStringLiteral("4")}});
    const QString factors = RuleXml("FactorRule", "TFactorApplyRuleDef",
        Elem("RuleType", QStringLiteral("rtFact"))
            + Elem("FactorRules", Elem("FactorRule", QStringLiteral("2")) + Elem("FactorRule", QStringLiteral("3"))));
    ASSERT_TRUE(map.Load(document(
        fieldSema("SP_IntegTime", copyRule("TIME1", "esParamDB") + formatRule("IndexLimitRule", 2) + factors))));
    dynamic_cast<TDBFldSema*>(map.FindSema(SP_IntegTime))->InitIndexCount();
    // 1.5 * 2 = 3 and 4 * 2 = 8; taking the second factor for the second index would give 12.
    EXPECT_DOUBLE_EQ(valueOf(map, SP_IntegTime, 0).Double, 3);
    EXPECT_DOUBLE_EQ(valueOf(map, SP_IntegTime, 1).Double, 8);
}

TEST(Semas, PerRecordIdsAreReadAnewFromEveryRecord)
{
    FakeSemaMap map;
    ASSERT_TRUE(map.Load(document(fieldSema("SM_Wellname", copyRule("WELLNUM", "esMeasDB")))));
    map.SetMeasTable({QStringLiteral("WELLNUM")}, {{QStringLiteral("A01")}, {QStringLiteral("A02")}});
    dynamic_cast<TDBFldSema*>(map.FindSema(SM_Wellname))->InitIndexCount();
    EXPECT_EQ(valueOf(map, SM_Wellname).Text, QStringLiteral("A01"));
    map.Meas.Position = 1;
    EXPECT_EQ(valueOf(map, SM_Wellname).Text, QStringLiteral("A02"));
}

TEST(Semas, MissingEvaluationRuleLeavesTheEmptyValueThroughTheFactor)
{
    const QString factor = RuleXml("FactorRule", "TFactorApplyRuleDef",
        Elem("RuleType", QStringLiteral("rtFact")) + Elem("FactorRules", Elem("FactorRule", QStringLiteral("2"))));
    FakeSemaMap map;
    ASSERT_TRUE(map.Load(document(fieldSema("SP_IntegTime", factor))));
    auto* sema = dynamic_cast<TDBFldSema*>(map.FindSema(SP_IntegTime));
    sema->InitIndexCount();
    const TResultRecord value = valueOf(map, SP_IntegTime);
    // The kind is tpDouble, not tpUndef, although nothing was read: NaN times 2 stays NaN. A
    // caller has to test the number as well as the kind.
    EXPECT_EQ(value.Kind, tpDouble);
    EXPECT_TRUE(std::isnan(value.Double));
    // Stored: a second request is served from the cache.
    TResultRecord again = valueOf(map, SP_IntegTime);
    EXPECT_EQ(again.Kind, tpDouble);
}

TEST(Semas, ReaderTypeIsCachedUpperCase)
{
    FakeSemaMap map;
    map.SetParamRecord({{QStringLiteral("READER"), QStringLiteral("Halvar7")}});
    ASSERT_TRUE(map.Load(document(fieldSema("SP_ReaderType", copyRule("READER", "esParamDB")))));
    dynamic_cast<TDBFldSema*>(map.FindSema(SP_ReaderType))->InitIndexCount();
    // The first read gives the text as stored, and only the cached copy is upper case, so the two
    // reads must keep this order. Code that compares reader types has to ignore case.
    EXPECT_EQ(valueOf(map, SP_ReaderType).Text, QStringLiteral("Halvar7"));
    EXPECT_EQ(valueOf(map, SP_ReaderType).Text, QStringLiteral("HALVAR7"));
}

TEST(Semas, ValidityRules)
{
    FakeSemaMap map;
    map.SetParamRecord({{QStringLiteral("TEMP"), QStringLiteral("37.5")}});
    // The threshold is 20 and the record holds 37.5, so cmHigher is met and cmLower is not.
    const auto threshold = [](const char* mode) {
        return RuleXml("ValidRule", "TValidRuleDefComp",
            Elem("RuleType", QStringLiteral("rtVld")) + Elem("ValidRule", QStringLiteral("vlThresholdDef"))
                + Elem("CompareMode", QLatin1String(mode)) + Elem("Threshold", QStringLiteral("20")));
    };
    // The validity rule takes the place of the factor rule, which is applied after the evaluation.
    const QString rules = copyRule("TEMP", "esParamDB");
    for (const auto& [mode, valid] : {std::pair {"cmHigher", true}, std::pair {"cmLower", false}}) {
        QString ruleText = threshold(mode);
        ruleText.replace(QStringLiteral("Key=\"ValidRule\""), QStringLiteral("Key=\"FactorRule\""));
        ASSERT_TRUE(map.Load(document(fieldSema("SP_TargetTemp", rules + ruleText))));
        // Found again in each pass, since Load has just put a new document into the map; a pointer
        // from the pass before must not be used.
        TSema* sema = map.FindSema(SP_TargetTemp);
        const TResultRecord value = valueOf(map, SP_TargetTemp);
        // Validity is checked after a value was requested, because the rule runs as part of the
        // evaluation. A value that fails is withheld: its kind is tpUndef.
        EXPECT_EQ(sema->IsValid(), valid) << mode;
        EXPECT_EQ(value.Kind, valid ? tpDouble : tpUndef) << mode;
        if (valid) {
            EXPECT_DOUBLE_EQ(value.Double, 37.5);
        }
    }
}

TEST(Semas, ItemSemaAndParameter)
{
    FakeSemaMap map;
    // Two filters in one field, with a separator after the last as well. It adds no empty third
    // value: ValueCount is 2.
    map.SetParamRecord({{QStringLiteral("FILT"), QStringLiteral("485;520;")}});
    const QString filter = RuleXml("EvaluationRuleDef", "TEvaluationRuleDefCopy",
        Elem("RuleType", QStringLiteral("rtEval")) + Elem("EvalRule", QStringLiteral("erCopy"))
            + Elem("RuleList",
                RuleXml("0", "TSourceDescriptionRuleDefCont",
                    Elem("RuleType", QStringLiteral("rtSrcDscr")) + Elem("SourceName", QStringLiteral("FILT"))
                        + Elem("FieldNameIndexPos", QStringLiteral("0")) + Elem("Separator", QStringLiteral(";"))
                        + Elem("ContIndexPos", QStringLiteral("-1")))));
    // This limit carries no number: the count of 2 expected below comes from the parts of the
    // field's text.
    const QString limit = RuleXml("IndexLimitRule", "TIndexLimitRuleDef",
        Elem("RuleType", QStringLiteral("rtIndx")) + Elem("IndexLimitRule", QStringLiteral("ilDefault")));
    ASSERT_TRUE(map.Load(document(QStringLiteral("<ListElem ClassType=\"titemsema\"><SemaId>SN_UserDBName</SemaId>"
                                                 "<RuleList/><ItemValue>ReaderUser</ItemValue></ListElem>")
        + fieldSema(
            "SP_ExcitFilter", titleAndUnit("Excitation", "nm") + filter + limit + formatRule("FormatRule", 1)))));

    // An item sema has its value in the document itself and needs neither a record nor
    // InitIndexCount.
    TResultRecord item = valueOf(map, SN_UserDBName);
    EXPECT_EQ(item.Kind, tpString);
    EXPECT_EQ(item.Text, QStringLiteral("ReaderUser"));

    auto* sema = dynamic_cast<TDBFldSema*>(map.FindSema(SP_ExcitFilter));
    ASSERT_NE(sema, nullptr);
    sema->InitIndexCount();
    // The parameter gathers title, unit and decimals from the rules together with the values, so
    // the index count has to be set before it is created.
    const std::unique_ptr<TParameter> parameter = sema->CreateParameter();
    EXPECT_EQ(parameter->Id(), SP_ExcitFilter);
    EXPECT_EQ(parameter->Title(), QStringLiteral("Excitation"));
    EXPECT_EQ(parameter->Unit(), QStringLiteral("nm"));
    EXPECT_EQ(parameter->GetFixedDecimal(), 1);
    ASSERT_EQ(parameter->ValueCount(), 2);
    EXPECT_EQ(parameter->Values()[1].Text, QStringLiteral("520"));
    QString title;
    map.GetSemaTitle(SP_ExcitFilter, title);
    EXPECT_EQ(title, QStringLiteral("Excitation"));
    TFldName pattern;
    map.GetDBFieldName(SP_ExcitFilter, 1, pattern);
    // Both values are in the same field, so the name is the same for index 1, unlike GAIN1 to
    // GAIN3.
    EXPECT_EQ(pattern.Name, QStringLiteral("FILT"));
}

TEST(Semas, IdsThatReferToEachOtherEndWithoutAValue)
{
    // SP_Gain counts its indexes by itself, SP_GainB and SP_NoOfChroma take their values from each other.
    const auto semaSource = [](const char* id) {
        // A sum over the value of another id. Giving a sema its own id, or two semas each other's,
        // makes a circle in the evaluation.
        return RuleXml("EvaluationRuleDef", "TEvaluationRuleDefCalc",
            Elem("RuleType", QStringLiteral("rtEval")) + Elem("EvalRule", QStringLiteral("erSum"))
                + Elem("RuleList",
                    RuleXml("0", "TSourceDescriptionRuleDefSema",
                        Elem("RuleType", QStringLiteral("rtSrcDscr")) + Elem("SourceName", QLatin1String(id))
                            + Elem("FieldNameIndexPos", QStringLiteral("0")))));
    };
    // SP_Gain is to take its index count from SP_Gain, so InitIndexCount already enters the
    // circle, before a value is asked for.
    const QString selfLimit = RuleXml("IndexLimitRule", "TIndexLimitRuleDefSema",
        Elem("RuleType", QStringLiteral("rtIndx")) + Elem("DefiningSemaId", QStringLiteral("SP_Gain")));
    FakeSemaMap map;
    ASSERT_TRUE(map.Load(document(fieldSema("SP_Gain", semaSource("SP_Gain") + selfLimit)
        + fieldSema("SP_GainB", semaSource("SP_NoOfChroma")) + fieldSema("SP_NoOfChroma", semaSource("SP_GainB")))));
    for (TSemaId id : {SP_Gain, SP_GainB, SP_NoOfChroma}) {
        auto* sema = dynamic_cast<TDBFldSema*>(map.FindSema(id));
        sema->InitIndexCount();
        EXPECT_GE(sema->GetIndexCount(), 0);
        TResultRecord value;
        map.GetValue(id, 0, value);
        // What matters is that the calls come back at all. A missing value and an integer are both
        // accepted as the result of a broken circle.
        EXPECT_TRUE(value.Kind == tpUndef || value.Kind == tpInteger) << id;
    }
}
