#include "core/XmlValues.h"
#include "tests/support/NumericExpect.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kivo;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

} // namespace

TEST(XmlNumberText, WrittenForms)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0@5"},
        {2.5, "2@5"},
        {1000, "1000"},
        {-1000000000, "-1000000000"},
        {0, "0"},
        {1e-300, "1@00000000000000003E-300"},
        {1.5e-6, "1@50000000000000004E-6"},
        {0.00001, "0@0000100000000000000008"},
        {0x1p-19, "1@9073486328125E-6"},
        {0x1p-15, "0@000030517578125"},
        {1e17, "100000000000000000"},
        {1e18, "1E18"},
        {123456789012345678.0, "123456789012345680"},
        {-1.5e20, "-1@5E20"},
        {0.1, "0@100000000000000006"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToXMLString(c.value), QString(c.text)) << c.value;
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        test::ScopedFormatSettings guard(test::WithDecimalSeparator(sep));
        EXPECT_EQ(FloatToXMLString(1234.25), "1234@25");
    }
}

TEST(XmlNumberText, RoundTripsEveryKindOfValue)
{
    const double values[] = {0.5, -0.0, 1e-300, -1e-300, 1.7976931348623157e308, 4.9e-324, 1.0 / 3.0,
        123456789012345678.0, 0.1, -2.25, kInf, -kInf, test::NaN, 6.02214076e23};
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        test::ScopedFormatSettings guard(test::WithDecimalSeparator(sep));
        for (double v : values) {
            pugi::xml_document doc;
            auto n = doc.append_child("V");
            WriteXMLNodeFloat(n, "A", true, v, true);
            WriteXMLNodeFloat(n, "C", true, v, false);
            EXPECT_TRUE(sameDouble(ReadXMLNodeFloat(n, "A", true, 7, true), v)) << v;
            EXPECT_TRUE(sameDouble(ReadXMLNodeFloat(n, "C", true, 7, false), v)) << v;
        }
        EXPECT_EQ(ExtendedToXMLString(0.5L), "0@5");
        const long double third = 1.0L / 3.0L;
        EXPECT_EQ(ExtendedToXMLString(third), "0@333333333333333333");
    }
}

TEST(XmlNumberText, ReadingAcceptsBothSeparatorsAndAsterisks)
{
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        test::ScopedFormatSettings guard(test::WithDecimalSeparator(sep));
        EXPECT_EQ(XMLStrToFloat("1@5"), 1.5);
        EXPECT_EQ(XMLStrToFloat("1.5"), 1.5);
        EXPECT_EQ(XMLStrToFloat("1*234@5"), 1234.5);
        EXPECT_EQ(XMLStrToFloat("1@5E3"), 1500);
        EXPECT_EQ(XMLStrToFloat("1@5e-3"), 0.0015);
        EXPECT_EQ(XMLStrToFloat(" +2 "), 2);
        EXPECT_TRUE(std::isnan(XMLStrToFloat("abc")));
        EXPECT_TRUE(std::isnan(XMLStrToFloat("")));
        EXPECT_TRUE(std::isnan(XMLStrToFloat("1@5x")));
        EXPECT_TRUE(std::isnan(XMLStrToFloat("1@2@3")));
        EXPECT_EQ(XMLStrToFloatOrZero("abc"), 0);
    }
    test::ScopedFormatSettings comma(test::WithDecimalSeparator(QLatin1Char(',')));
    EXPECT_EQ(XMLStrToFloat("1,5"), 1.5); // the locale's own form still reads on its own system
}

TEST(XmlValues, NaNSpellingsFollowTheCaller)
{
    test::ScopedRecordingErrors errors;
    pugi::xml_document doc;
    auto n = doc.append_child("V");
    WriteXMLNodeFloat(n, "Allowed", true, test::NaN, true);
    WriteXMLNodeFloat(n, "NotAllowed", false, test::NaN, true);
    EXPECT_STREQ(n.attribute("Allowed").value(), "NAN");
    EXPECT_STREQ(n.attribute("NotAllowed").value(), "0");
    EXPECT_TRUE(std::isnan(ReadXMLNodeFloat(n, "Allowed", true, 1, true)));
    EXPECT_EQ(ReadXMLNodeFloat(n, "Allowed", false, 1, true), 0);
    EXPECT_EQ(errors.Count(), 0);
}

TEST(XmlValues, MalformedValuesGiveDefaultsAndOneReportEach)
{
    test::ScopedRecordingErrors errors;
    pugi::xml_document doc;
    auto n = doc.append_child("V");
    n.append_attribute("Num") = "12kg";
    n.append_attribute("Bool") = "maybe";
    n.append_attribute("Int") = "1.5";
    n.append_attribute("Enum") = "tpNoSuchThing";

    EXPECT_EQ(ReadXMLNodeFloat(n, "Num", false, 7.5, true), 7.5);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_TRUE(std::isnan(ReadXMLNodeFloat(n, "Num", true, 7.5, true)));
    EXPECT_EQ(errors.Count(), 2);
    EXPECT_EQ(errors.Last().MethodName, "ReadXMLNodeFloat");
    EXPECT_FALSE(errors.Last().Show);

    EXPECT_TRUE(ReadXMLNodeBool(n, "Bool", true, true));
    EXPECT_EQ(errors.Count(), 3);
    EXPECT_EQ(ReadXMLNodeInt(n, "Int", 42, true), 42);
    EXPECT_EQ(errors.Count(), 4);

    static const char* const names[] = {"tpUnknown", "tpRawData", "tpReplStat"};
    EXPECT_EQ(ReadXMLNodeEnum(n, "Enum", names, 2, 1, true), 1);
    ASSERT_EQ(errors.Count(), 5);
    EXPECT_EQ(errors.Last().Message, "Unknown Enum type!");
    EXPECT_EQ(errors.Last().UserText, "Reading XML. Type set to default. Unknown type: tpNoSuchThing");
    EXPECT_EQ(errors.Last().MethodName, "ReadXMLNodeEnum");
    EXPECT_FALSE(errors.Last().Show);
}

TEST(XmlValues, EnumerationsByName)
{
    test::ScopedRecordingErrors errors;
    static const char* const names[] = {"tpUnknown", "tpRawData", "tpReplStat"};
    pugi::xml_document doc;
    auto n = doc.append_child("V");
    WriteXMLNodeEnum(n, "Type", TEnumNames(names), 2, false);
    EXPECT_STREQ(n.child("Type").text().get(), "tpReplStat");
    EXPECT_EQ(ReadXMLNodeEnum(n, "Type", names, 2, 0, false), 2);
    EXPECT_EQ(ReadXMLNodeEnum(n, "Missing", names, 2, 1, false), 1);
    EXPECT_EQ(errors.Count(), 0);
    // A valid name above the highest ordinal passed is refused.
    EXPECT_EQ(ReadXMLNodeEnum(n, "Type", names, 1, 0, false), 0);
    EXPECT_EQ(errors.Count(), 1);
    enum E { eA, eB, eC };
    EXPECT_EQ(ReadXMLNodeEnum(n, "Type", names, eA, false), eC);
}

TEST(XmlValues, BooleansIntegersAndStrings)
{
    test::ScopedRecordingErrors errors;
    pugi::xml_document doc;
    auto n = doc.append_child("V");
    WriteXMLNodeBool(n, "T", true, true);
    WriteXMLNodeBool(n, "F", false, true);
    EXPECT_STREQ(n.attribute("T").value(), "-1");
    EXPECT_STREQ(n.attribute("F").value(), "0");
    for (const char* t : {"-1", "1", "True", "TRUE", "2@5"}) {
        n.remove_attribute("X");
        n.append_attribute("X") = t;
        EXPECT_TRUE(ReadXMLNodeBool(n, "X", false, true)) << t;
    }
    for (const char* t : {"0", "false", "False"}) {
        n.remove_attribute("X");
        n.append_attribute("X") = t;
        EXPECT_FALSE(ReadXMLNodeBool(n, "X", true, true)) << t;
    }
    WriteXMLNodeInt(n, "I", -12345, false);
    EXPECT_EQ(ReadXMLNodeInt(n, "I", 0, false), -12345);
    WriteXMLNodeString(n, "S", "Größe & <Maß>", false);
    EXPECT_EQ(ReadXMLNodeString(n, "S", "", false), "Größe & <Maß>");
    EXPECT_EQ(errors.Count(), 0);
}

TEST(XmlValues, ValueLocationRules)
{
    pugi::xml_document doc;
    auto n = doc.append_child("V");
    n.append_child("Dup").text() = "first";
    n.append_child("Dup").text() = "second";
    n.append_child("Empty");
    n.append_attribute("EmptyAttr") = "";

    QVariant v;
    EXPECT_FALSE(ReadXMLNodeValue(pugi::xml_node(), "X", true, v));
    EXPECT_FALSE(ReadXMLNodeValue(n, "Empty", false, v)); // an empty child counts as absent
    EXPECT_TRUE(ReadXMLNodeValue(n, "EmptyAttr", true, v)); // an empty attribute is present
    EXPECT_EQ(ReadXMLNodeString(n, "Empty", "def", false), "def");
    EXPECT_EQ(ReadXMLNodeString(n, "EmptyAttr", "def", true), "");

    WriteXMLNodeValue(n, "Dup", false, "changed");
    EXPECT_STREQ(n.child("Dup").text().get(), "changed");
    EXPECT_STREQ(n.child("Dup").next_sibling("Dup").text().get(), "second");

    // Writers do nothing on a null node; readers give the default.
    WriteXMLNodeFloat(pugi::xml_node(), "X", true, 1, true);
    EXPECT_EQ(ReadXMLNodeFloat(pugi::xml_node(), "X", true, 3, true), 3);
    EXPECT_EQ(ReadXMLNodeInt(n, "Absent", 9, true), 9);
}

TEST(XmlValues, TypedReads)
{
    pugi::xml_document doc;
    auto n = doc.append_child("V");
    n.append_attribute("D") = "2@5";
    n.append_attribute("I") = "17";
    n.append_attribute("Bad") = "x";
    EXPECT_EQ(ReadXMLNodeTyped(n, "D", varDouble, 0.0, true).toDouble(), 2.5);
    EXPECT_EQ(ReadXMLNodeTyped(n, "I", varInteger, 0, true).toInt(), 17);
    EXPECT_EQ(ReadXMLNodeTyped(n, "Bad", varInteger, 4, true).toInt(), 4);
    EXPECT_EQ(ReadXMLNodeTyped(n, "Missing", varInteger, 5, true).toInt(), 5);
    // Neither the value nor the default converts: the default as it is.
    QVariant odd = QStringLiteral("odd");
    EXPECT_EQ(ReadXMLNodeTyped(n, "Bad", varInteger, odd, true), odd);
}
