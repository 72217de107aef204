/*
 * Checks how parameter values turn into text, numbers and XML and back again. The value tests call
 * the free conversion functions on single records; the parameter tests build TParameter objects
 * and go through their getters, setters, comparison, and saving and loading. Most tests run a
 * table of cases through one loop and name the case in the failure message. Number texts depend on
 * the process-wide decimal separator, so a test that compares them first creates a
 * ScopedFormatSettings, which must stay in scope while the texts are made and read.
 */
#include "model/Parameter.h"

#include "tests/support/NumericExpect.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tools/harness/ResultRecords.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {

// Short builders for the case tables. Ord takes the kind as its first argument because booleans
// and the enumerations share the Ordinal field; the others fix the kind themselves.
constexpr auto Int = test::IntRecord;
constexpr auto Dbl = test::DoubleRecord;
constexpr auto Str = test::TextRecord;
constexpr auto Ord = test::OrdinalRecord;
constexpr auto Arr = test::ArrayRecord;

QString ToText(const TResultRecord& r)
{
    // If the conversion reported success without writing its output, this start value would show
    // up in the comparison.
    QString text = "untouched";
    return ResultRecordToText(r, text) ? text : QString("<none>");
}

// Input is text, not a number. Grouping needs at least five integer digits and a positive value
// here, seven integer digits switch to exponent form, and text that is no number gives "-". For
// example "12345.678" with 2 decimals is rounded to 12345.68 and then split into "12 345.68".
TEST(ParameterValues, FormatFixedGroupedSplitsLargeNumbersIntoGroupsOfThree)
{
    test::ScopedFormatSettings dot(test::WithDecimalSeparator('.'));
    const struct {
        const char* text;
        int decimals;
        const char* expected;
    } cases[] = {
        {"12345.678", 2, "12 345.68"},
        {"1234.5", 1, "1234.5"}, // four integer characters: not grouped
        {"123456", 0, "123 456"},
        {"12345,678", 2, "12 345.68"}, // a typed comma is a decimal mark too
        {"-12345.5", 1, "-12345.5"}, // below 1000
        {"0.125", 2, "0.12"}, // halves to even
        {"0", 2, "0.00"},
        {"1234567.8", 2, "1.23457E6"}, // beyond six integer digits
        {"no number", 2, "-"},
        {"NAN", 2, "-"},
        {"", 2, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixedGrouped(c.text, c.decimals), c.expected) << c.text << " / " << c.decimals;

    // Overlaps the dot setting above, which is still alive. Locals are destroyed in reverse order,
    // so this one ends first. The input keeps its dot while the output takes the comma.
    test::ScopedFormatSettings comma(test::WithDecimalSeparator(','));
    EXPECT_EQ(FormatFixedGrouped("12345.678", 2), "12 345,68");
}

// The table pairs a record with its exact text, and the loop uses it in both directions, so a row
// belongs here only if its text also reads back under the dot separator.
TEST(ParameterValues, TextFormsOfEveryKind)
{
    test::ScopedFormatSettings dot(test::WithDecimalSeparator('.'));
    const struct {
        TResultRecord value;
        const char* text;
    } cases[] = {
        {Ord(tpBoolean, 1), "True"},
        {Ord(tpBoolean, 0), "False"},
        {Int(-60), "-60"},
        {Dbl(2.5), "2.5"},
        {Dbl(0.1), "0.1"},
        {Dbl(1e20), "1E20"},
        {Dbl(-1.5e-7), "-1.5E-7"},
        {Dbl(123456789012.5), "123456789012.5"},
        {Dbl(test::NaN), "NAN"},
        {Str("Kinetic <A&B>"), "Kinetic <A&B>"},
        {Ord(tpContentID, CONTID_BLANK), "B"},
        {Ord(tpMessMode, mmWellmode), "mmWellmode"},
        {Ord(tpMessTypID, MESSID_SPECTRO), "MESSID_SPECTRO"},
        {Ord(tpDirections, dUniRightVerBottom), "dUniRightVerBottom"},
        {Ord(tpReaderId, rdIdQuendo), "rdIdQuendo"},
        {Ord(tpShakeMode, smShakeAfCycl), "smShakeAfCycl"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToText(c.value), c.text);
        // Each text reads back into the same value.
        TResultRecord back;
        // ASSERT stops the test at the first text that does not parse, since the checks after it
        // would look at an unfilled record.
        ASSERT_TRUE(TextToResultRecord(c.text, c.value.Kind, back)) << c.text;
        EXPECT_EQ(back.Kind, c.value.Kind);
        // Comparing texts instead of numbers lets the NAN row pass, because NaN is not equal to
        // itself.
        EXPECT_EQ(ToText(back), c.text);
    }
    // Kinds without a text form are refused in both directions.
    for (TSemaTypes kind : {tpUndef, tpDeviceID, tpArray, tpObject}) {
        TResultRecord r = Ord(kind, 0);
        EXPECT_EQ(ToText(r), "<none>") << SemaTypeToStr(kind).toStdString();
        EXPECT_FALSE(TextToResultRecord("1", kind, r));
        // The record went in with the kind under test and comes out undefined. This differs from a
        // bad text for a supported kind, which leaves the old kind in place.
        EXPECT_EQ(r.Kind, tpUndef);
    }
}

// A boolean takes true and false in any of the cases shown, or a number, where -1 counts as true.
// An unknown enumeration name still parses and gives the undefined value, so success alone does
// not prove that the name was known.
TEST(ParameterValues, ReadingTextsIntoValues)
{
    test::ScopedFormatSettings dot(test::WithDecimalSeparator('.'));
    const struct {
        const char* text;
        TSemaTypes kind;
        bool parses;
        double expected; // the field of the kind, as a number
    } cases[] = {
        {"true", tpBoolean, true, 1},
        {"FALSE", tpBoolean, true, 0},
        {"-1", tpBoolean, true, 1},
        {"0", tpBoolean, true, 0},
        {"yes", tpBoolean, false, 0},
        {"60", tpInteger, true, 60},
        {"6.5", tpInteger, false, 0},
        {"nan", tpDouble, true, test::NaN},
        {"2@5", tpDouble, true, 2.5}, // the XML number form
        {" 1e3 ", tpDouble, true, 1000},
        {"1,5", tpDouble, false, 0},
        {"mpTop", tpMessPos, true, mpTop},
        {"not a mode", tpMessMode, true, mmUnknown}, // unknown names give the undefined value
        {"Standard", tpContentID, true, CONTID_STANDARD},
    };
    for (const auto& c : cases) {
        // Starts as a string record, a kind that no row asks for, so that an untouched record can
        // be told from a converted one.
        TResultRecord r = Str("before");
        EXPECT_EQ(TextToResultRecord(c.text, c.kind, r), c.parses) << c.text;
        EXPECT_EQ(r.Kind, c.parses ? c.kind : tpString) << c.text << ": a failed parse keeps the kind";
        if (!c.parses)
            continue;
        // Picks the member that the kind uses: Integer, Double, or Ordinal for booleans and
        // enumerations. All three widen to double without loss, so one expected column serves
        // every row.
        const double field = c.kind == tpInteger ? r.Integer : c.kind == tpDouble ? r.Double : r.Ordinal;
        // NaN needs its own branch because EXPECT_EQ fails for two NaNs.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(field)) << c.text;
        else
            EXPECT_EQ(field, c.expected) << c.text;
    }

    // With a comma as decimal separator, both the comma and the XML forms read.
    test::ScopedFormatSettings comma(test::WithDecimalSeparator(','));
    // Writing follows the current separator, although reading accepts more forms than writing
    // produces.
    EXPECT_EQ(ToText(Dbl(2.5)), "2,5");
    // The plain dot is accepted here too, while under the dot separator above "1,5" is refused.
    // The leniency therefore works in one direction.
    for (const char* text : {"2,5", "2@5", "2.5"}) {
        TResultRecord r;
        ASSERT_TRUE(TextToResultRecord(text, tpDouble, r)) << text;
        EXPECT_EQ(r.Double, 2.5) << text;
    }
}

// Integers round halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and NaN or a value
// beyond the integer range is refused. Booleans do not round: 0.1 becomes 1, and NaN is stored as
// 0. Enumerations round and keep the lowest byte: 257 is 256 + 1, so 1 is stored.
TEST(ParameterValues, DoubleToResultRecordRoundsHalvesToEven)
{
    test::ScopedFormatSettings dot(test::WithDecimalSeparator('.'));
    const struct {
        TSemaTypes kind;
        double number;
        bool stored;
        double expected;
    } cases[] = {
        {tpInteger, 2.5, true, 2},
        {tpInteger, 3.5, true, 4},
        {tpInteger, -2.5, true, -2},
        {tpInteger, test::NaN, false, 0},
        {tpInteger, 1e30, false, 0},
        {tpBoolean, test::NaN, true, 0},
        {tpBoolean, 0.1, true, 1},
        {tpBoolean, 0, true, 0},
        {tpMessMode, 1.4, true, mmPlatemode},
        {tpMessMode, 257, true, 1}, // the lowest byte
        {tpMessMode, test::NaN, false, 0},
        {tpDouble, 0.25, true, 0.25},
        {tpArray, 1, false, 0},
        {tpObject, 1, false, 0},
        {tpUndef, 1, false, 0},
    };
    for (const auto& c : cases) {
        TResultRecord r = Str("before");
        EXPECT_EQ(DoubleToResultRecord(c.kind, r, c.number), c.stored) << c.number;
        // A refused number must leave the kind of the earlier record in place, which is why the
        // record starts as a string.
        EXPECT_EQ(r.Kind, c.stored ? c.kind : tpString);
        if (!c.stored)
            continue;
        const double field = c.kind == tpInteger ? r.Integer : c.kind == tpDouble ? r.Double : r.Ordinal;
        EXPECT_EQ(field, c.expected) << c.number;
    }
    // The string kind is checked outside the table because its result is a text. That text is
    // written with the current separator, hence the dot setting at the top.
    TResultRecord text;
    ASSERT_TRUE(DoubleToResultRecord(tpString, text, 2.5));
    EXPECT_EQ(text.Text, "2.5");
}

// The constructor takes no read-only argument. The flag follows from the id: SP_NoOfCycles gives a
// read-only parameter and SP_Comment an editable one.
TEST(Parameter, ConstructorsSetNameReadOnlyAndUsedIndex)
{
    TParameter cycles(SP_NoOfCycles, "Number of cycles", "", {Int(60)}, 0);
    EXPECT_EQ(cycles.Name(), "SP_NoOfCycles");
    EXPECT_EQ(cycles.Id(), SP_NoOfCycles);
    EXPECT_TRUE(cycles.IsReadOnly());
    // -1 means that no used index is set, so getters take the index they are asked for.
    EXPECT_EQ(cycles.GetUsedIndex(), -1);
    EXPECT_EQ(cycles.GetSemaType(), tpInteger);
    EXPECT_FALSE(TParameter(SP_Comment, "Comment", "", {Str("")}, 0).IsReadOnly());

    // CreateText sets the used index to 0, unlike the plain constructor, which leaves it at -1.
    auto text = TParameter::CreateText("a line");
    EXPECT_EQ(text->Id(), SN_Dummy);
    EXPECT_EQ(text->Name(), "SN_Dummy");
    EXPECT_EQ(text->GetUsedIndex(), 0);
    EXPECT_TRUE(text->IsReadOnly());
    QString s;
    // Index 3 lies past the single value, but the used index 0 replaces it and the text is found.
    ASSERT_TRUE(text->GetValueText(s, 3));
    EXPECT_EQ(s, "a line");

    auto titled = TParameter::CreateTitledText("Reader", "nm", "485");
    EXPECT_EQ(titled->Id(), SN_Created);
    EXPECT_EQ(titled->Title(), "Reader");
    EXPECT_EQ(titled->Unit(), "nm");
    EXPECT_EQ(titled->GetSemaType(), tpString);
}

// Before a used index is set, the asked index counts and must be in range. Afterwards the used
// index wins for reading and writing alike, whatever index the caller passes.
TEST(Parameter, UsedIndexReplacesEveryIndexAsked)
{
    TParameter filters(SP_ExcitFilter, "Excitation", "nm", {Str("485"), Str("544"), Str("590")}, 0);
    QString text;
    ASSERT_TRUE(filters.GetValueText(text, 0));
    EXPECT_EQ(text, "485");
    // Three values have the indices 0 to 2, so 3 is the first one out of range.
    EXPECT_FALSE(filters.GetValueText(text, 3));
    // GetResultRecord has no success flag; an invalid index shows as a record of kind tpUndef.
    EXPECT_EQ(filters.GetResultRecord(-1).Kind, tpUndef);

    filters.SetUsedIndex(7); // not valid: stays unset
    EXPECT_EQ(filters.GetUsedIndex(), -1);
    filters.SetUsedIndex(1);
    EXPECT_EQ(filters.GetUsedIndex(), 1);
    // 9 would be out of range by itself. It works because it is replaced by 1 before the lookup.
    for (int index : {0, 1, 2, 9}) {
        ASSERT_TRUE(filters.GetValueText(text, index));
        EXPECT_EQ(text, "544") << index;
        EXPECT_EQ(filters.GetResultRecord(index).Text, "544");
    }
    filters.SetUsedIndex(2); // resolved to the used index first: it stays
    // Index 2 is valid, yet the setter does not move a used index that is already set. Code that
    // needs another choice cannot rely on a second call.
    EXPECT_EQ(filters.GetUsedIndex(), 1);
    // The caller asks for index 0, but the text lands in value 1, as the next two checks show.
    ASSERT_TRUE(filters.SetValueText("520", 0));
    EXPECT_EQ(filters.Values()[1].Text, "520");
    EXPECT_EQ(filters.Values()[0].Text, "485");
}

TEST(Parameter, ValueTextsAndTypedGetters)
{
    test::ScopedFormatSettings dot(test::WithDecimalSeparator('.'));
    // The last argument is the number of fixed decimals. GetValueText uses it for doubles, with
    // grouping, so 12345.678 reads as "12 345.68" and NaN as "-".
    TParameter volume(SP_ABSPLCVol, "Volume", "µl", {Dbl(12345.678), Dbl(test::NaN)}, 2);
    QString text;
    ASSERT_TRUE(volume.GetValueText(text, 0));
    EXPECT_EQ(text, "12 345.68");
    ASSERT_TRUE(volume.GetValueText(text, 1));
    EXPECT_EQ(text, "-");
    EXPECT_FALSE(volume.IsEmpty());
    ASSERT_TRUE(volume.SetValueText("0.2", 1));
    double d = 0;
    ASSERT_TRUE(volume.GetDoubleValue(d, 1));
    EXPECT_EQ(d, 0.2);
    // A text that does not parse must leave the stored value alone, so the 0.2 set above survives.
    EXPECT_FALSE(volume.SetValueText("lots", 1));
    EXPECT_EQ(volume.Values()[1].Double, 0.2);

    // A parameter is empty if it has no values or if each value gives an empty text. One "x" among
    // them is enough to make it non-empty.
    EXPECT_TRUE(TParameter(SP_Comment, "", "", {Str(""), Str("")}, 0).IsEmpty());
    EXPECT_TRUE(TParameter(SP_Comment, "", "", {}, 0).IsEmpty());
    EXPECT_FALSE(TParameter(SP_Comment, "", "", {Str(""), Str("x")}, 0).IsEmpty());
    EXPECT_TRUE(TParameter(SP_AuditTrail, "", "", {Arr({1})}, 0).IsEmpty()) << "no text form";

    TParameter used(SP_ABSPLCUsed, "", "", {Ord(tpBoolean, 1)}, 0);
    bool b = false;
    ASSERT_TRUE(used.GetBoolValue(b, 0));
    EXPECT_TRUE(b);
    ASSERT_TRUE(used.SetValueText("0", 0));
    ASSERT_TRUE(used.GetBoolValue(b, 0));
    EXPECT_FALSE(b);
    // There is one value, so index 1 fails. No used index is set here that could redirect it.
    EXPECT_FALSE(used.GetBoolValue(b, 1));

    TParameter mode(SP_MessMode, "", "", {Ord(tpMessMode, mmPlatemode)}, 0);
    TMessMode m = mmUnknown;
    ASSERT_TRUE(mode.GetMessModeValue(m, 0));
    EXPECT_EQ(m, mmPlatemode);
    TParameter shape(SP_WellShape, "", "", {Ord(tpWellShapes, wsSquare)}, 0);
    TWellShapes w = wsUndef;
    ASSERT_TRUE(shape.GetWellShapeValue(w, 0));
    EXPECT_EQ(w, wsSquare);
    // The odd start value shows that a failing getter leaves the caller's variable unchanged.
    int32_t i = 7;
    EXPECT_FALSE(TParameter(SP_NoOfCycles, "", "", {}, 0).GetIntValue(i, 0));
    EXPECT_EQ(i, 7);
}

// Each row is evaluated as a.IsEqual(b), and the order matters: arrays are compared over the
// length of the left side, so {1} equals {1, 2} but not the other way round. The tolerance for
// doubles is relative: 1000 and 1000.0000005 differ by 5e-7, which is 5e-10 of the value and below
// one billionth, while 1000.01 is off by 1e-5.
TEST(Parameter, EqualityRulesPerId)
{
    auto gain = [](TResultRecordArray v) { return TParameter(SP_Gain, "Gain", "", v, 0); };
    auto cycles = [](TResultRecordArray v) { return TParameter(SP_NoOfCycles, "Cycles", "", v, 0); };
    auto temp = [](TResultRecordArray v) { return TParameter(SP_TargetTemp, "Temperature", "°C", v, 1); };
    auto audit = [](TResultRecordArray v) { return TParameter(SP_AuditTrail, "", "", v, 0); };
    const struct {
        TParameter a, b;
        bool equal;
        const char* why;
    } cases[] = {
        {gain({Int(100), Int(120)}), gain({Int(100)}), true, "gain compares the common values"},
        {gain({Int(100), Int(120)}), gain({Int(101)}), false, "a common value differs"},
        {cycles({Int(1)}), cycles({Int(1), Int(2)}), false, "other ids need equal counts"},
        {temp({Dbl(1000)}), temp({Dbl(1000.0000005)}), true, "within a billionth"},
        {temp({Dbl(1000)}), temp({Dbl(1000.01)}), false, "beyond a billionth"},
        {temp({Dbl(test::NaN)}), temp({Dbl(37)}), true, "NaN matches anything"},
        {temp({Dbl(37)}), cycles({Int(37)}), false, "different names and ids"},
        {temp({Dbl(37)}), temp({Int(37)}), false, "different kinds"},
        {audit({Arr({1, test::NaN, 3})}), audit({Arr({1, 7, 3})}), true, "NaN array elements match"},
        {audit({Arr({1, 2})}), audit({Arr({1})}), false, "the other array is shorter"},
        {audit({Arr({1})}), audit({Arr({1, 2})}), true, "compared over this array's length"},
        {TParameter(SP_TestName, "", "", {Str("Run")}, 0), TParameter(SP_TestName, "", "", {Str("run")}, 0), false,
            "texts exactly"},
        {TParameter(SP_MeasPos, "", "", {Ord(tpMessPos, mpTop)}, 0),
            TParameter(SP_MeasPos, "", "", {Ord(tpMessPos, mpBottom)}, 0), false, "enumerations by value"},
        {cycles({}), cycles({}), true, "no values"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a.IsEqual(c.b), c.equal) << c.why;

    // The other side is read through its used index.
    TParameter filters(SP_ExcitFilter, "", "", {Str("544")}, 0);
    // With index 1 chosen, the single "544" meets "544" and not the "485" in front. The differing
    // value counts, one and two, do not prevent equality here.
    TParameter chosen(SP_ExcitFilter, "", "", {Str("485"), Str("544")}, 0);
    chosen.SetUsedIndex(1);
    EXPECT_TRUE(filters.IsEqual(chosen));

    // The class-specific fields all differ, so two scan parameters that compare equal may still
    // describe different scans.
    TMatrixScanParameter matrix(3, dBiLeftHorTop, 500, 2000, "X");
    EXPECT_TRUE(matrix.IsEqual(TMatrixScanParameter(5, dUndefined, 1, 2, "Y"))) << "own fields are not compared";
    EXPECT_FALSE(matrix.IsEqual(TParameter(SN_ScanParameter, "", "", {}, 0))) << "object against undefined kind";
}

// Writes the parameter into a fresh element and reads it back.
std::unique_ptr<TParameter> RoundTrip(const TParameter& parameter, pugi::xml_document& doc)
{
    // Every call appends a new element, so one document can serve many round trips without mixing
    // their contents.
    pugi::xml_node node = doc.append_child("Parameter");
    // EXPECT is required here, because the fatal ASSERT macros compile only in functions that
    // return void.
    EXPECT_TRUE(parameter.SaveToXML(node));
    return TParameter::CreateFromXML(node);
}

// Fixes the element names, their order and the raw texts of the stored form. A change that breaks
// this test also changes what is written to stored data.
TEST(Parameter, StoredFormOfAParameter)
{
    pugi::xml_document doc;
    TParameter cycles(SP_NoOfCycles, "Number of cycles", "", {Int(60)}, 0);
    pugi::xml_node node = doc.append_child("Parameter");
    ASSERT_TRUE(cycles.SaveToXML(node));
    EXPECT_STREQ(node.attribute("ClassType").value(), "TParameter");
    const char* order[] = {"Name", "SemaType", "Values", "Title", "Unit", "FixedDecimal", "UsedIndex", "ReadOnly"};
    pugi::xml_node child = node.first_child();
    // Walks the siblings in step with the list, so a missing, renamed or reordered element fails
    // at its own name.
    for (const char* name : order) {
        ASSERT_TRUE(child) << name;
        EXPECT_STREQ(child.name(), name);
        child = child.next_sibling();
    }
    EXPECT_STREQ(node.child_value("Name"), "SP_NoOfCycles");
    EXPECT_STREQ(node.child_value("SemaType"), "tpInteger");
    EXPECT_STREQ(node.child("Values").child("Value").attribute("ID").value(), "0");
    EXPECT_STREQ(node.child("Values").child_value("Value"), "60");
    EXPECT_STREQ(node.child_value("Title"), "Number of cycles");
    EXPECT_STREQ(node.child_value("FixedDecimal"), "0");
    EXPECT_STREQ(node.child_value("UsedIndex"), "-1");
    // True is stored as -1, which the boolean reader accepts as true.
    EXPECT_STREQ(node.child_value("ReadOnly"), "-1");

    // Without values neither SemaType nor Values is written.
    pugi::xml_node empty = doc.append_child("Parameter");
    ASSERT_TRUE(TParameter(SP_Comment, "Comment", "", {}, 0).SaveToXML(empty));
    EXPECT_FALSE(empty.child("SemaType"));
    EXPECT_FALSE(empty.child("Values"));
    // An empty node handle has nowhere to write to, and saving reports that by returning false.
    EXPECT_FALSE(TParameter(SP_Comment, "", "", {}, 0).SaveToXML(pugi::xml_node()));
}

TEST(Parameter, XmlRoundTripOfEveryValueType)
{
    test::ScopedFormatSettings dot(test::WithDecimalSeparator('.'));
    pugi::xml_document doc;
    // Covers the kinds that have a text form, with awkward values among them: 1/3 has no finite
    // decimal form, and the title and text values need XML escaping. Some parameters hold several
    // values, so their order is checked too.
    const TParameter parameters[] = {
        TParameter(SP_TimeResolved, "Time resolved", "", {Ord(tpBoolean, 1), Ord(tpBoolean, 0)}, 0),
        TParameter(SP_Gain, "Gain", "", {Int(1000), Int(-3)}, 0),
        TParameter(SP_KineticTime, "Kinetic time", "s", {Dbl(1.0 / 3), Dbl(test::NaN), Dbl(-2.5e-9), Dbl(1e300)}, 3),
        TParameter(SP_TestName, "Test", "", {Str("Abs <spectrum> & \"more\""), Str("")}, 0),
        TParameter(SP_MeasTyp, "", "", {Ord(tpMessTypID, MESSID_SPECTRO)}, 0),
        TParameter(SP_MeasPos, "", "", {Ord(tpMessPos, mpTop)}, 0),
        TParameter(SP_MessMode, "", "", {Ord(tpMessMode, mmPlatemode)}, 0),
        TParameter(SP_WellShape, "", "", {Ord(tpWellShapes, wsSquare)}, 0),
        TParameter(SP_ScanMode, "", "", {Ord(tpGridTypes, gtUserDefined)}, 0),
        TParameter(SP_HorVert, "", "", {Ord(tpHorVert, hvHorizontal)}, 0),
        TParameter(SP_ReadingDir, "", "", {Ord(tpDirections, dUniRightVerBottom)}, 0),
        TParameter(SP_Layout, "", "", {Ord(tpContentID, CONTID_NEGCONTROL)}, 0),
        TParameter(SP_OrbitalShaking, "", "", {Ord(tpOrbitalMode, oDoubleOrbital)}, 0),
        TParameter(SP_ShakeMode, "", "", {Ord(tpShakeMode, smShakeBfPlRead)}, 0),
        TParameter(SP_ReaderType, "", "", {Ord(tpReaderId, rdIdOrdwinHalvar)}, 0),
    };
    for (const TParameter& parameter : parameters) {
        std::unique_ptr<TParameter> back = RoundTrip(parameter, doc);
        const std::string name = parameter.Name().toStdString();
        // IsEqual accepts small differences and treats NaN as a match for anything, so it cannot
        // prove an exact round trip. The field checks below do that.
        EXPECT_TRUE(back->IsEqual(parameter)) << name;
        EXPECT_EQ(back->Id(), parameter.Id()) << name;
        EXPECT_EQ(back->Title(), parameter.Title()) << name;
        EXPECT_EQ(back->Unit(), parameter.Unit()) << name;
        EXPECT_EQ(back->GetFixedDecimal(), parameter.GetFixedDecimal()) << name;
        ASSERT_EQ(back->ValueCount(), parameter.ValueCount()) << name;
        for (int i = 0; i < parameter.ValueCount(); ++i) {
            const TResultRecord& a = parameter.Values()[size_t(i)];
            const TResultRecord& b = back->Values()[size_t(i)];
            EXPECT_EQ(b.Kind, a.Kind) << name;
            // Fields that the kind does not use are compared as well, so reading must leave them
            // as the builders set them.
            EXPECT_EQ(b.Ordinal, a.Ordinal) << name;
            EXPECT_EQ(b.Integer, a.Integer) << name;
            EXPECT_EQ(b.Text, a.Text) << name;
            if (a.Kind == tpDouble) {
                // Exact equality, with no tolerance: 1/3 must come back bit for bit, although the
                // parameter shows only 3 decimals. The second half handles the NaN value.
                EXPECT_TRUE(b.Double == a.Double || (std::isnan(a.Double) && std::isnan(b.Double))) << name << i;
            }
        }
    }

    // Used index, read-only flag, and a double written on a comma locale read back on a dot locale.
    TParameter comment(SP_Comment, "Comment", "", {Str("a"), Str("b")}, 0);
    comment.SetUsedIndex(1);
    pugi::xml_node node = doc.append_child("Parameter");
    TParameter factor(SP_ABSPLCFact, "Factor", "", {Dbl(1.5)}, 2);
    {
        // The inner block ends the comma setting before the element is read, so writing and
        // reading happen under different separators. The stored number must not depend on either.
        test::ScopedFormatSettings comma(test::WithDecimalSeparator(','));
        ASSERT_TRUE(factor.SaveToXML(node));
    }
    std::unique_ptr<TParameter> back = TParameter::CreateFromXML(node);
    ASSERT_EQ(back->ValueCount(), 1);
    EXPECT_EQ(back->Values()[0].Double, 1.5);
    back = RoundTrip(comment, doc);
    EXPECT_EQ(back->GetUsedIndex(), 1);
    EXPECT_FALSE(back->IsReadOnly());
    // The factor is read-only by its id while the comment above is not, so both states of the flag
    // pass through the XML.
    EXPECT_TRUE(RoundTrip(factor, doc)->IsReadOnly());

    // Arrays have no text form: their values come back empty and undefined.
    back = RoundTrip(TParameter(SP_AuditTrail, "", "", {Arr({1, 2})}, 0), doc);
    // The value is still counted, so the positions of values survive even where the content does
    // not.
    ASSERT_EQ(back->ValueCount(), 1);
    EXPECT_EQ(back->Values()[0].Kind, tpUndef);
}

// Loading damaged data must give a usable object instead of failing: bad parts fall back to
// defaults and good parts are kept.
TEST(Parameter, ReadingDamagedStoredParameters)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(
        <List>
          <Parameter><Name>SP_NoOfCycles</Name><SemaType>tpInteger</SemaType>
            <Values><Value ID="0">many</Value><Value ID="1">12</Value></Values></Parameter>
          <Parameter><Name>SP_Bogus</Name><SemaType>tpNothing</SemaType><Values><Value ID="0">1</Value></Values>
            <UsedIndex>9</UsedIndex></Parameter>
          <Parameter/>
        </List>)"));
    // Points at the first Parameter element; the other two are reached as its siblings.
    pugi::xml_node first = doc.child("List").first_child();
    TParameter cycles(first);
    EXPECT_EQ(cycles.Id(), SP_NoOfCycles);
    ASSERT_EQ(cycles.ValueCount(), 2);
    EXPECT_EQ(cycles.Values()[0].Kind, tpInteger) << "a bad value text keeps the stored kind";
    EXPECT_EQ(cycles.Values()[0].Integer, 0);
    // The unreadable first value does not stop the reading, and the second keeps its own position.
    EXPECT_EQ(cycles.Values()[1].Integer, 12);
    EXPECT_TRUE(cycles.IsReadOnly());
    EXPECT_EQ(cycles.GetUsedIndex(), -1);

    // Three faults at once: an unknown name, an unknown kind, and a used index of 9 with a single
    // value. Reading accepts the index as stored, whereas SetUsedIndex refuses one that is out of
    // range.
    TParameter bogus(first.next_sibling());
    EXPECT_EQ(bogus.Id(), SN_Unknown);
    EXPECT_EQ(bogus.GetSemaType(), tpUndef) << "the used index points past the values";
    QString text;
    // Index 0 exists, but the stored 9 replaces it and matches no value.
    EXPECT_FALSE(bogus.GetValueText(text, 0));

    // An element without children gives an empty name, no values and zero decimals.
    TParameter empty(first.next_sibling().next_sibling());
    EXPECT_EQ(empty.Name(), "");
    EXPECT_EQ(empty.ValueCount(), 0);
    EXPECT_EQ(empty.GetFixedDecimal(), 0);
}

// The scan classes keep their settings in own fields, not in the value list, so the value count
// stays 0 while the kind is tpObject.
TEST(Parameter, WellScanParameters)
{
    TOrbitalScanParameter orbital(3.5);
    TMatrixScanParameter matrix(4, dBiRightVerTop, 500, 2500, "Matrix layout");
    TUserDefScanParameter user(3, dUniLeftHorBottom, 250);
    EXPECT_EQ(orbital.Diameter(), 3.5);
    EXPECT_EQ(matrix.MatrixDimension(), 4);
    EXPECT_EQ(matrix.Direction(), dBiRightVerTop);
    EXPECT_EQ(matrix.Resolution(), 500);
    EXPECT_EQ(matrix.ScanWidth(), 2500);
    EXPECT_EQ(matrix.ScanLayout(), "Matrix layout");
    EXPECT_EQ(user.MatrixDimension(), 3);
    EXPECT_EQ(user.Direction(), dUniLeftHorBottom);
    EXPECT_EQ(user.Resolution(), 250);

    const struct {
        // A reference keeps the derived object whole. A TParameter member held by value would
        // slice it, and the class name and object checks would then see the base class.
        const TParameter& parameter;
        const char* title;
        const char* className;
    } cases[] = {{orbital, "Orbital", "TOrbitalScanParameter"}, {matrix, "Matrix", "TMatrixScanParameter"},
        {user, "User defined", "TUserDefScanParameter"}};
    pugi::xml_document doc;
    for (const auto& c : cases) {
        EXPECT_EQ(c.parameter.Id(), SN_ScanParameter);
        EXPECT_EQ(c.parameter.Name(), "SN_ScanParameter");
        EXPECT_EQ(c.parameter.Title(), c.title);
        EXPECT_TRUE(c.parameter.Unit().isEmpty());
        EXPECT_EQ(c.parameter.ValueCount(), 0);
        EXPECT_EQ(c.parameter.GetFixedDecimal(), 0);
        EXPECT_EQ(c.parameter.GetSemaType(), tpObject);
        EXPECT_EQ(c.parameter.ClassName(), c.className);
        const TParameter* object = nullptr;
        EXPECT_TRUE(c.parameter.GetObjectValue(object));
        // GetObjectValue hands out the address of the parameter itself, so the pointer is valid
        // only as long as the parameter lives and must not be deleted.
        EXPECT_EQ(object, &c.parameter);

        // Stored, it reads back as a plain parameter without values.
        pugi::xml_node node = doc.append_child("Parameter");
        ASSERT_TRUE(c.parameter.SaveToXML(node));
        EXPECT_STREQ(node.attribute("ClassType").value(), c.className);
        std::unique_ptr<TParameter> back = TParameter::CreateFromXML(node);
        // The ClassType attribute names the derived class, but loading does not use it to choose
        // one. Name and title survive, while the scan settings are not available from the object
        // read back.
        EXPECT_EQ(back->ClassName(), "TParameter");
        EXPECT_EQ(back->Id(), SN_ScanParameter);
        EXPECT_EQ(back->Title(), c.title);
        EXPECT_EQ(back->ValueCount(), 0);
        EXPECT_EQ(back->GetSemaType(), tpUndef);
    }
}

} // namespace
