/*
 * Checks how rules are read from XML and how they then act on values. The helpers build the XML
 * text of single rules, readList turns such text into a TRuleDefList, and a FakeSemaMap supplies
 * the values that conditions and selectors look at. Several tests run a table of cases in which a
 * return value tells whether there is an answer and an output parameter holds it. Where reports
 * are counted, the error recorder is created before any rule is read, since faulty rules are
 * reported during reading.
 */
#include "data/rules/RuleDefs.h"
#include "data/rules/EvaluationRules.h"
#include "tests/data/rules/FakeSemaMap.h"
#include "tests/support/NumericExpect.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <limits>

using namespace kivo;
using namespace kivo::test;

namespace {

using test::NaN;

// Holds the parsed text, so that rules can be created from its elements.
struct Xml {
    // The parser copies the buffer, so the UTF-8 bytes may go when the constructor ends. A parse
    // failure is noted together with the text, but does not stop the test.
    explicit Xml(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        EXPECT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size()))) << text.toStdString();
    }
    // The returned node belongs to doc and is valid only as long as this object lives.
    pugi::xml_node Root() const { return doc.document_element(); }
    pugi::xml_document doc;
};

// The parsed document ends with this function while the list lives on, so the rules must take over
// what they need during construction. The context carries the name SP_Test, which reports about
// these rules must mention.
std::unique_ptr<TRuleDefList> readList(const QString& rules)
{
    Xml xml(QStringLiteral("<Sema><RuleList>") + rules + QStringLiteral("</RuleList></Sema>"));
    TRuleReadContext context;
    context.SetSema(QStringLiteral("SP_Test"));
    return std::make_unique<TRuleDefList>(xml.Root(), context);
}

// Key and class name go into the XML as given, which lets a test vary their case or repeat a key.
QString notion(const char* key, const char* classType, const char* text)
{
    return RuleXml(key, classType, Elem("RuleType", QStringLiteral("rtNotion")) + Elem("Notion", QLatin1String(text)));
}

// The contents become one DefContent element each, in the given order.
QString condition(const char* id, const char* cond, const QStringList& contents)
{
    QString list;
    for (const QString& c : contents)
        list += Elem("DefContent", c);
    return Elem("ContCondition",
        Elem("DefiningSemaId", QLatin1String(id)) + Elem("CondDef", QLatin1String(cond)) + Elem("DefContents", list));
}

// The key decides when a selector takes this rule: an indexer looks for the text of its value, a
// condition for "-1" when matched and "0" when not. The value serves as a label that shows which
// rule was chosen.
QString constRule(const char* key, const char* value)
{
    return RuleXml(key, "TEvaluationRuleDefConst",
        Elem("RuleType", QStringLiteral("rtEval")) + Elem("EvalRule", QStringLiteral("erConst"))
            + Elem("RuleList", QString()) + Elem("Values", Elem("Value", QLatin1String(value))));
}

// The text of a constant rule, or "-" for none.
QString constText(const TRuleDef* rule, FakeSemaMap& map)
{
    // The cast gives null both for a missing rule and for one of another class, so either ends as
    // "-".
    const auto* c = dynamic_cast<const TEvaluationRuleDefConst*>(rule);
    QString text = QStringLiteral("-");
    if (c)
        c->GetValueText(text, 0, map);
    return text;
}

} // namespace

TEST(RuleDefs, ListKeysAndClassNames)
{
    test::ScopedRecordingErrors errors;
    // Four rules go in: two with the same key, one of them with its class name in lower case, one
    // without a key, and one of an unknown class.
    const auto list
        = readList(notion("TitleRule", "tnotionruledef", "First") + notion("TitleRule", "TNotionRuleDef", "Second")
            + RuleXml("", "TFormatRuleDef",
                Elem("RuleType", QStringLiteral("rtFormat")) + Elem("Format", QStringLiteral("4")))
            + RuleXml("Odd", "TNoSuchRule", Elem("RuleType", QStringLiteral("rtNotion"))));

    // Only the unknown class is dropped. Both rules named TitleRule stay, which puts the format
    // rule at position 2.
    ASSERT_EQ(list->Count(), 3);
    // The search ignores the case of the key and returns the first of the two rules with it, hence
    // the text "First".
    const auto* title = dynamic_cast<TNotionRuleDef*>(list->FindRule(QStringLiteral("titlerule")));
    ASSERT_NE(title, nullptr);
    QString text;
    title->GetText(text);
    EXPECT_EQ(text, QStringLiteral("First"));
    EXPECT_EQ(list->GetKey(2), QStringLiteral("2")); // a rule without key is found by its position
    const auto* format = dynamic_cast<TFormatRuleDef*>(list->FindRuleOfType(rtFormat));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->GetFormat(), 4);
    EXPECT_EQ(list->FindRule(QStringLiteral("Odd")), nullptr);
    // Position 3 is one past the last rule; the answer is null.
    EXPECT_EQ(list->GetRule(3), nullptr);

    // The repeated key is accepted silently. The single report is for the unknown class and names
    // both the sema and the class.
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_TRUE(errors.Last().Message.contains(QStringLiteral("SP_Test"))) << errors.Last().Message.toStdString();
    EXPECT_TRUE(errors.Last().Message.contains(QStringLiteral("TNoSuchRule")));
}

TEST(RuleDefs, FindEvaluationRuleOrder)
{
    FakeSemaMap map;
    // The text "11" suits both selectors: it is the key of the rule under the indexer and the
    // content that the condition looks for. Either could therefore supply a rule, and only the
    // order of preference decides.
    map.SetValueText(SP_MeasTyp, 0, QStringLiteral("11"));
    const QString indexer = RuleXml("Pick", "TRuleIndexer",
        Elem("RuleType", QStringLiteral("rtIdxSelect")) + Elem("RuleList", constRule("11", "by indexer"))
            + Elem("Indexer", Elem("DefiningSemaId", QStringLiteral("SP_MeasTyp"))));
    // The condition finds "11" among its contents and is matched, so the rule with the key "-1" is
    // taken.
    const QString selector = RuleXml("Cond", "TRuleContCondition",
        Elem("RuleType", QStringLiteral("rtContCond")) + Elem("RuleList", constRule("-1", "by condition"))
            + condition("SP_MeasTyp", "tcContained", {QStringLiteral("11")}));

    const struct {
        // The first case lists the rules in the reverse order of their preference. The direct rule
        // still wins, so the kind of rule counts and not its place in the document. Each further
        // case leaves out the current winner until no evaluation rule remains.
        QString rules;
        const char* expected;
    } cases[] = {
        {selector + indexer + constRule("Eval", "direct"), "direct"},
        {selector + indexer, "by indexer"},
        {selector, "by condition"},
        {notion("TitleRule", "TNotionRuleDef", "x"), "-"},
    };
    // The temporary list lives until the end of the whole expression, so the rule found in it is
    // still valid when constText reads it.
    for (const auto& c : cases)
        EXPECT_EQ(constText(readList(c.rules)->FindEvaluationRule(map), map), QLatin1String(c.expected)) << c.expected;
}

TEST(RuleDefs, TextConditions)
{
    FakeSemaMap map;
    // Two indexes with different texts show that the condition compares the text at the index it
    // is asked for. SP_Comment gets no text at all.
    map.SetValueText(SP_MeasTyp, 0, QStringLiteral("C"));
    map.SetValueText(SP_MeasTyp, 1, QStringLiteral("a"));
    const QStringList ab = {QStringLiteral("A"), QStringLiteral("B")};
    // Not evaluated is a result of its own and differs from not matched: the condition gives no
    // answer then, and matched has no meaning. Empty contents do give an answer, false for
    // tcContained and true for tcNotContained.
    const struct {
        TCond cond;
        QStringList contents;
        TSemaId id;
        int index;
        bool evaluated;
        bool matched;
    } cases[] = {
        {tcNotContained, ab, SP_MeasTyp, 0, true, true},
        {tcNotContained, ab, SP_MeasTyp, 1, true, true}, // exact comparison: a is not A
        {tcContained, ab, SP_MeasTyp, 1, true, false},
        {tcContained, {QStringLiteral("x"), QStringLiteral("C")}, SP_MeasTyp, 0, true, true},
        {tcContained, {}, SP_MeasTyp, 0, true, false}, {tcNotContained, {}, SP_MeasTyp, 0, true, true},
        {tcUndef, ab, SP_MeasTyp, 0, false, false},
        {tcEqual, {QStringLiteral("C")}, SP_MeasTyp, 0, false, false}, // no number comparison in a text condition
        {tcContained, ab, SP_Comment, 0, false, false}, // no value to compare
    };
    for (const auto& c : cases) {
        const TContCondition condition(c.id, c.cond, TSArray(c.contents.begin(), c.contents.end()));
        // The opposite of the expected result is preset, so a call that returns true without
        // writing its output fails the next check.
        bool matched = !c.matched;
        EXPECT_EQ(condition.Evaluate(matched, map, c.index), c.evaluated) << int(c.cond) << " " << c.index;
        if (c.evaluated) {
            EXPECT_EQ(matched, c.matched) << int(c.cond) << " " << c.index;
        }
    }
}

TEST(RuleDefs, NumberConditions)
{
    FakeSemaMap map;
    // One fitting content is enough: 3 is lower than 5, so the contents 1 and 5 match tcLower,
    // while 1 alone does not. Equality is decided on two decimals, where 1.006 becomes 1.01 and
    // differs from 1.00. A comma is read as decimal separator, so 3 is higher than "2,5". If the
    // value itself is no number, or the comparison is one for texts, there is no answer.
    const struct {
        TCond cond;
        QStringList contents;
        const char* value;
        bool evaluated;
        bool matched;
    } cases[] = {
        {tcEqual, {QStringLiteral("1.004")}, "1.001", true, true}, // both round to 1.00
        {tcEqual, {QStringLiteral("1.004")}, "1.006", true, false},
        {tcEqual, {QStringLiteral("x"), QStringLiteral("2")}, "2", true, true}, // a content that is no number is NaN
        {tcLower, {QStringLiteral("1"), QStringLiteral("5")}, "3", true, true},
        {tcLower, {QStringLiteral("1")}, "3", true, false},
        {tcHigher, {QStringLiteral("2,5")}, "3", true, true},
        {tcHigher, {}, "3", true, false},
        {tcHigher, {QStringLiteral("1")}, "three", false, false},
        {tcContained, {QStringLiteral("3")}, "3", false, false},
        {tcUndef, {QStringLiteral("3")}, "3", false, false},
    };
    for (const auto& c : cases) {
        // The same id is given a new text for each case, so no case depends on the one before.
        map.SetValueText(SP_NoOfChroma, 0, QLatin1String(c.value));
        const TNumCmpCondition condition(SP_NoOfChroma, c.cond, TSArray(c.contents.begin(), c.contents.end()));
        bool matched = !c.matched;
        EXPECT_EQ(condition.Evaluate(matched, map, 0), c.evaluated) << int(c.cond) << " " << c.value;
        if (c.evaluated) {
            EXPECT_EQ(matched, c.matched) << int(c.cond) << " " << c.value;
        }
    }
}

TEST(RuleDefs, SelectorsChoose)
{
    FakeSemaMap map;
    map.SetValueText(SP_MeasTyp, 0, QStringLiteral("11"));
    map.SetValueText(SP_NoOfChannels, 0, QStringLiteral("KeY"));
    // The default rule is written by hand because it is an element of its own beside the RuleList
    // and carries no key.
    const QString defaultRule = QStringLiteral("<DefaultRule ClassType=\"TEvaluationRuleDefConst\">")
        + Elem("RuleType", QStringLiteral("rtEval")) + Elem("EvalRule", QStringLiteral("erConst"))
        + Elem("Values", Elem("Value", QStringLiteral("default"))) + QStringLiteral("</DefaultRule>");
    // Only the comparison varies. The value at index 0 is "11", the sole content is "11", and the
    // only keyed rule has the key "0" for not matched.
    const auto selectorList = [&](const char* cond) {
        return readList(RuleXml("S", "TRuleContCondition",
            Elem("RuleType", QStringLiteral("rtContCond")) + Elem("RuleList", constRule("0", "not matched"))
                + defaultRule + condition("SP_MeasTyp", cond, {QStringLiteral("11")})));
    };

    // Matched, but only the key 0 exists: nothing, not the default rule.
    auto list = selectorList("tcContained");
    // The pointer belongs to the list and is no longer valid once list is assigned again, which is
    // why the later checks fetch rule 0 anew.
    const auto* selector = dynamic_cast<TRuleSelector*>(list->GetRule(0));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->Select(map, 0), nullptr);
    EXPECT_EQ(constText(selector->Select(map, 1), map), QStringLiteral("default")); // no value at index 1
    // "11" is among the contents, so tcNotContained is evaluated and not matched, which leads to
    // the key "0".
    list = selectorList("tcNotContained");
    EXPECT_EQ(
        constText(dynamic_cast<TRuleSelector*>(list->GetRule(0))->Select(map, 0), map), QStringLiteral("not matched"));
    list = selectorList("tcLower"); // cannot be evaluated by a text condition
    EXPECT_EQ(
        constText(dynamic_cast<TRuleSelector*>(list->GetRule(0))->Select(map, 0), map), QStringLiteral("default"));

    // The value is "KeY" and the rule key is "key": an indexer compares them without regard to
    // case.
    list = readList(RuleXml("I", "TRuleIndexer",
        Elem("RuleType", QStringLiteral("rtIdxSelect")) + Elem("RuleList", constRule("key", "found"))
            + Elem("Indexer", Elem("DefiningSemaId", QStringLiteral("SP_NoOfChannels")))));
    const auto* indexer = dynamic_cast<TRuleSelector*>(list->GetRule(0));
    ASSERT_NE(indexer, nullptr);
    EXPECT_EQ(constText(indexer->Select(map, 0), map), QStringLiteral("found"));
    // There is no value at index 1, and this selector has no default rule to fall back on.
    EXPECT_EQ(indexer->Select(map, 1), nullptr);
}

TEST(RuleDefs, FactorRule)
{
    test::ScopedRecordingErrors errors;
    FakeSemaMap map;
    // Each factor becomes one FactorRule element, and the index passed to Apply picks among them.
    // The XML ends with the lambda, so the rule has to hold its factors itself.
    const auto factorRule = [](const QStringList& factors) {
        QString list;
        for (const QString& f : factors)
            list += Elem("FactorRule", f);
        Xml xml(Elem("Rule", Elem("RuleType", QStringLiteral("rtFact")) + Elem("FactorRules", list)));
        TRuleReadContext context;
        return std::make_unique<TFactorApplyRuleDef>(xml.Root(), QStringLiteral("FactorRule"), context);
    };
    // Fills the fields of all kinds, so that a case can show which one the rule changes and that
    // the others stay as they were.
    const auto value = [](TSemaTypes kind, double d, int i = 0, TDArray values = {}) {
        TResultRecord r;
        r.Kind = kind;
        r.Double = d;
        r.Integer = i;
        r.Values = std::move(values);
        r.Text = QStringLiteral("t");
        return r;
    };

    const auto twoThree = factorRule({QStringLiteral("2"), QStringLiteral("3")});
    // The document writes its decimal separator as @, so this factor is 0.5.
    const auto half = factorRule({QStringLiteral("0@5")});
    const auto nan = factorRule({QStringLiteral("NAN")});
    const auto large = factorRule({QStringLiteral("1E10")});
    // Kind decides which field is multiplied: the double, the integer with rounding, or each array
    // element. So 7 times 0.5 is 3.5 and becomes 4, and -2.5 becomes -2, the even neighbour each
    // time. A NaN factor counts as applied but changes nothing, and so does a factor on a string.
    // Only an index outside the factors and an integer overflow, here 5E10, return false.
    const struct {
        const TFactorApplyRuleDef* rule;
        TResultRecord value;
        int index;
        bool applied;
        double expectedDouble;
        int expectedInteger;
        TDArray expectedValues;
    } cases[] = {
        {twoThree.get(), value(tpDouble, 1.5), 0, true, 3, 0, {}},
        {twoThree.get(), value(tpDouble, 1.5), 1, true, 4.5, 0, {}},
        {twoThree.get(), value(tpDouble, NaN), 0, true, NaN, 0, {}},
        {nan.get(), value(tpDouble, 1.5), 0, true, 1.5, 0, {}},
        {half.get(), value(tpInteger, NaN, 5), 0, true, NaN, 2, {}}, // 2.5 rounds to the even 2
        {half.get(), value(tpInteger, NaN, 7), 0, true, NaN, 4, {}},
        {half.get(), value(tpInteger, NaN, -5), 0, true, NaN, -2, {}},
        {large.get(), value(tpInteger, NaN, 5), 0, false, NaN, 5, {}}, // beyond the integer range: unchanged
        {twoThree.get(), value(tpArray, NaN, 0, {1, NaN, -2}), 0, true, NaN, 0, {2, NaN, -4}},
        {twoThree.get(), value(tpString, NaN), 0, true, NaN, 0, {}},
        {twoThree.get(), value(tpDouble, 1.5), 2, false, 1.5, 0, {}}, // outside the factors
    };
    for (const auto& c : cases) {
        // Apply changes its argument in place, so each case works on a copy.
        TResultRecord v = c.value;
        EXPECT_EQ(c.rule->Apply(v, map, c.index), c.applied) << v.Kind << " " << c.index;
        // NaN is not equal to itself, so an expected NaN needs a check of its own.
        if (std::isnan(c.expectedDouble))
            EXPECT_TRUE(std::isnan(v.Double));
        else
            EXPECT_DOUBLE_EQ(v.Double, c.expectedDouble);
        EXPECT_EQ(v.Integer, c.expectedInteger);
        // Stops the test if the sizes differ, because the loop below uses one index for both
        // arrays.
        ASSERT_EQ(v.Values.size(), c.expectedValues.size());
        for (size_t i = 0; i < v.Values.size(); ++i)
            EXPECT_TRUE(
                v.Values[i] == c.expectedValues[i] || (std::isnan(v.Values[i]) && std::isnan(c.expectedValues[i])));
        EXPECT_EQ(v.Text, QStringLiteral("t"));
    }
    // The cases that return false must not add a report either.
    EXPECT_EQ(errors.Count(), 0);
}

TEST(RuleDefs, ThresholdValidity)
{
    test::ScopedRecordingErrors errors;
    // Only the compare mode varies; the threshold is 2.5, written with @ as decimal separator.
    const auto rule = [](const char* mode) {
        Xml xml(Elem("Rule",
            Elem("RuleType", QStringLiteral("rtVld")) + Elem("ValidRule", QStringLiteral("vlThresholdDef"))
                + Elem("CompareMode", QLatin1String(mode)) + Elem("Threshold", QStringLiteral("2@5"))));
        TRuleReadContext context;
        context.SetSema(QStringLiteral("SP_Gain"));
        return std::make_unique<TValidRuleDefComp>(xml.Root(), QStringLiteral("ValidRule"), context);
    };
    TResultRecord integer;
    integer.Kind = tpInteger;
    integer.Integer = 3;
    TResultRecord number;
    number.Kind = tpDouble;
    number.Double = 2.5;
    // The text reads like a number, yet a string is not compared with a threshold.
    TResultRecord text;
    text.Kind = tpString;
    text.Text = QStringLiteral("3");

    // The integer 3 lies above the threshold of 2.5 and the double lies exactly on it, which
    // separates cmLower from cmLowerEqual. The mode name is read without regard to case. As with
    // the conditions, valid means something only if a comparison took place.
    const struct {
        const char* mode;
        const TResultRecord& value;
        bool compared;
        bool valid;
    } cases[] = {
        {"cmHigher", integer, true, true},
        {"cmLower", integer, true, false},
        {"cmEqual", number, true, true},
        {"cmnotequal", number, true, false},
        {"cmLowerEqual", number, true, true},
        {"cmHigherEqual", integer, true, true},
        {"cmHigher", text, false, false},
        {"cmUndef", number, false, false},
    };
    // Each case reads its rule anew, so the rule with cmUndef is read exactly once in this test.
    for (const auto& c : cases) {
        bool valid = !c.valid;
        EXPECT_EQ(rule(c.mode)->IsValid(c.value, valid), c.compared) << c.mode;
        if (c.compared) {
            EXPECT_EQ(valid, c.valid) << c.mode;
        }
    }
    // The rule without compare mode is reported when read, once.
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_TRUE(errors.Last().Message.contains(QStringLiteral("SP_Gain")));
    EXPECT_TRUE(errors.Last().Message.contains(QStringLiteral("\"ValidRule\"")));
}

TEST(RuleDefs, DocumentErrorsAreReportedOnceWhenReadAndFailWhenApplied)
{
    test::ScopedRecordingErrors errors;
    FakeSemaMap map;
    // The constant rule is usable; the two rules after it are not: a factor rule without factors
    // and a threshold rule with an unknown compare mode.
    const QString rules = RuleXml("EvaluationRuleDef", "TEvaluationRuleDefConst",
                              Elem("RuleType", QStringLiteral("rtEval")) + Elem("EvalRule", QStringLiteral("erConst"))
                                  + Elem("Values", Elem("Value", QStringLiteral("2@5"))))
        + RuleXml("FactorRule", "TFactorApplyRuleDef",
            Elem("RuleType", QStringLiteral("rtFact")) + Elem("FactorRules", QString()))
        + RuleXml("DecimalReplaceRule", "TValidRuleDefComp",
            Elem("RuleType", QStringLiteral("rtVld")) + Elem("ValidRule", QStringLiteral("vlThresholdDef"))
                + Elem("CompareMode", QStringLiteral("cmSomething")) + Elem("Threshold", QStringLiteral("1")));
    // Faulty rules of this sort are reported but do not make the document unreadable.
    ASSERT_TRUE(map.Load(FieldSemaDocument("SP_KFactor", rules)));
    const auto reports = errors.Entries();
    ASSERT_GE(reports.size(), 2u);
    // A report counts only if it names both the sema and the key of one of the two rules, so that
    // the place in the document can be found from it.
    int named = 0;
    for (const auto& r : reports)
        if (r.Message.contains(QStringLiteral("SP_KFactor"))
            && (r.Message.contains(QStringLiteral("\"FactorRule\""))
                || r.Message.contains(QStringLiteral("\"DecimalReplaceRule\""))))
            ++named;
    EXPECT_EQ(named, 2);

    // The value is asked for twice and stays tpUndef. The count is compared afterwards because
    // applying the rules must not repeat the reports made when they were read.
    const int before = errors.Count();
    TResultRecord value;
    map.GetValue(SP_KFactor, 0, value);
    EXPECT_EQ(value.Kind, tpUndef);
    map.GetValue(SP_KFactor, 0, value);
    EXPECT_EQ(value.Kind, tpUndef);
    EXPECT_EQ(errors.Count(), before);
}

TEST(RuleDefs, DecimalSeparatorOfTheDatabaseIsReplaced)
{
    FakeSemaMap map;
    map.SetParamRecord({{QStringLiteral("COMMENT"), QStringLiteral("1,5 and 2,25")}});
    // Two rules work in turn: the first copies the text of the column COMMENT, the second replaces
    // the decimal separator in what was copied.
    const QString rules = RuleXml("EvaluationRuleDef", "TEvaluationRuleDefCopy",
                              Elem("RuleType", QStringLiteral("rtEval")) + Elem("EvalRule", QStringLiteral("erCopy"))
                                  + Elem("RuleList", StdSource("0", "COMMENT", 0, "esParamDB")))
        + RuleXml(
            "DecimalReplaceRule", "TReplaceDecimalSepRuleDef", Elem("RuleType", QStringLiteral("rtReplaceDecimal")));
    ASSERT_TRUE(map.Load(FieldSemaDocument("SP_Comment", rules)));

    TResultRecord value;
    {
        // The sign # is neither a point nor a comma, so its appearance in the result proves that
        // the current format setting is used and not a fixed character. The setting is needed only
        // while the value is computed.
        test::ScopedFormatSettings hash([](TFormatSettings& s) { s.DecimalSeparator = QLatin1Char('#'); });
        map.SetValueText(SN_DBDecimalSeparator, 0, QStringLiteral(","));
        map.GetValue(SP_Comment, 0, value);
    }
    EXPECT_EQ(value.Kind, tpString);
    // Both commas are replaced, not just the first one.
    EXPECT_EQ(value.Text, QStringLiteral("1#5 and 2#25"));
}
