/*
 * Checks how settings are read from and written to XML documents: a Setting is found by its ID1,
 * an Object within it by its ID, and the object's Attribute elements carry name, value and type
 * code. Tests build a document from literal text or by writing values, call the scope functions on
 * it and compare a "Name=type:text" description of what is read back. Where failures matter, a
 * recording error manager stands in before the calls, so that both the result and the reports can
 * be checked. The last tests cover class defaults and the names used in the store.
 */
#include "core/settings/SettingsDocuments.h"

#include "tests/core/SettingsTestSupport.h"
#include "tools/harness/RecordingErrorManager.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

using namespace kivo;
using namespace kivo::test;

namespace {

// Parses literal test input. The check is an EXPECT because ASSERT macros return without a value
// and so cannot be used in a function that returns one; after a failed load the caller still gets
// a document.
std::unique_ptr<TXMLDocument> parse(const char* text)
{
    auto document = std::make_unique<TXMLDocument>();
    EXPECT_TRUE(document->LoadFromText(QByteArray(text)));
    return document;
}

// The document as the store keeps it and reads it again.
std::unique_ptr<TXMLDocument> storedAndRead(const TXMLDocument& document)
{
    // Going through text instead of comparing the tree in memory exposes anything lost in either
    // saving or loading.
    auto read = std::make_unique<TXMLDocument>();
    EXPECT_TRUE(read->LoadFromText(document.SaveToText()));
    return read;
}

// Two Settings share ID1 "u" but differ in ID2, and each has its own Grid object, with A=1 in the
// first and B=2 in the second. The Layout between them also holds a Grid, whose L=9 must never
// turn up among the values read.
const char* const kTwoSettings = R"(<SettingsClass ClassType="stWinUser" HashValue="0">
  <Setting ID1="u" ID2="a" HashValue="0"><Object ID="Grid" ObjectClass="TGrid">
    <Attribute><Name>A</Name><Value>1</Value><Type>3</Type></Attribute></Object></Setting>
  <Layout><Object ID="Grid"><Attribute><Name>L</Name><Value>9</Value><Type>3</Type></Attribute></Object></Layout>
  <Setting ID1="u" ID2="b" HashValue="0"><Object ID="Grid" ObjectClass="TGrid">
    <Attribute><Name>B</Name><Value>2</Value><Type>3</Type></Attribute></Object></Setting>
</SettingsClass>)";

} // namespace

TEST(SettingsDocuments, ValuesReadByTheirTypeCode)
{
    struct Row {
        const char* type;
        const char* value; // nullptr: no "Value" element
        const char* expected; // type code and text of the value read; nullptr: does not read
    };
    // The stored type code is not always the one that comes back: 4 reads as 5, 256 as 258, and a
    // "nan" under integer code 3 turns into a double. Numbers use @ as decimal sign. 65539 is
    // 65536 + 3, so cutting it to 16 bits would wrongly make it a valid integer code 3.
    const Row rows[] = {
        {"5", "2@5", "5:2@5"},
        {"5", "nan", "5:NAN"},
        {"3", "nan", "5:NAN"}, // a missing number, whatever the integer type
        {"5", "abc", "5:0"}, // floats read a non-number as 0
        {"4", "1@5", "5:1@5"}, // every float class value becomes a double
        {"256", nullptr, "258:"},
        {"256", "", "258:"},
        {"3", nullptr, "3:0"},
        {"5", nullptr, "5:0"},
        {"11", nullptr, "11:False"},
        {"7", nullptr, "0:"}, // other types without text: no value
        {"11", "True", "11:True"},
        {"2", "-7", "2:-7"},
        {"256", "a_12\"", "258:a_12\""},
        {"3", "2@5", nullptr}, // a float text does not convert to an integer
        {"17", "300", nullptr}, // out of the byte's range
        {"11", "maybe", nullptr},
        {"x5", "1", nullptr},
        {"65539", "1", nullptr}, // no 16-bit type code
        {"", "1", nullptr},
    };
    for (const Row& row : rows) {
        // The trace names the failing row; the null test is needed because a std::string must not
        // be built from a null pointer.
        SCOPED_TRACE(std::string(row.type) + " / " + (row.value ? row.value : "(none)"));
        pugi::xml_document doc;
        pugi::xml_node attribute = doc.append_child("Attribute");
        attribute.append_child("Name").text() = "S";
        if (row.value)
            attribute.append_child("Value").text() = row.value;
        attribute.append_child("Type").text() = row.type;
        TSettingValue value;
        ASSERT_EQ(ReadSettingAttribute(attribute, value), row.expected != nullptr);
        // The name is expected even when the value does not read, so that a caller can still say
        // which attribute was at fault.
        EXPECT_EQ(value.Name, QStringLiteral("S"));
        if (row.expected) {
            EXPECT_EQ(DescribeValue(value.Value), QString::fromUtf8(row.expected));
        }
    }
}

TEST(SettingsDocuments, ValuesSurviveTheStoredForm)
{
    // The values are picked for what a text form easily loses. -9007199254740993 is -(2^53 + 1),
    // which a double cannot hold, so a detour through floating point would change its last digit.
    // The date is a leap day with milliseconds, and "Lines" has a line break and a trailing blank.
    const TSVArray values = {
        {QStringLiteral("Ratio"), 2.5},
        {QStringLiteral("Count"), 3},
        {QStringLiteral("Missing"), std::numeric_limits<double>::quiet_NaN()},
        {QStringLiteral("Large"), QVariant(qlonglong(-9007199254740993LL))},
        {QStringLiteral("Small"), QVariant::fromValue<short>(-12)},
        {QStringLiteral("Visible"), true},
        {QStringLiteral("Separator"), QStringLiteral(" ")}, // blanks only: the reader drops such text otherwise
        {QStringLiteral("Lines"), QStringLiteral("one\r\ntwo ")},
        {QStringLiteral("Empty"), QStringLiteral("")},
        {QStringLiteral("Stamp"), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 16))},
    };
    auto document = std::make_unique<TXMLDocument>();
    // Has to come before the write, since WriteScopeValues refuses a document whose scope or root
    // element does not match.
    InitScopeDocument(document->Document(), stZEPUser);
    ASSERT_TRUE(WriteScopeValues(*document, stZEPUser, {QStringLiteral("Operator1"), QString()}, QStringLiteral("Grid"),
        QStringLiteral("TGrid"), values));
    const auto read = storedAndRead(*document);
    // The descriptions include the type codes, so a value that kept its text but changed its type,
    // such as the short -12 coming back as an int, would fail here.
    EXPECT_EQ(DescribeValues(
                  ReadScopeValues(*read, stZEPUser, QStringLiteral("Operator1"), QStringLiteral("Grid"), QString())),
        DescribeValues(values));
    // The round trip alone would also pass if writer and reader shared a mistake, so the stored
    // text itself is pinned down: 2.5 is written as 2@5 with type 5.
    EXPECT_NE(document->SaveToText().indexOf("<Name>Ratio</Name><Value>2@5</Value><Type>5</Type>"), -1);
    EXPECT_NE(document->SaveToText().indexOf(
                  R"(<Setting ID1="Operator1" ID2="" HashValue="0"><Object ID="Grid" ObjectClass="TGrid">)"),
        -1);
}

TEST(SettingsDocuments, WritingAValueRewritesItsType)
{
    auto document = parse(R"(<SettingsClass ClassType="stWinUser" HashValue="0">
        <Setting ID1="u" ID2="" HashValue="0"><Object ID="Grid" ObjectClass="TGrid">
        <Attribute><Name>Width</Name><Value>3</Value><Type>3</Type></Attribute></Object></Setting></SettingsClass>)");
    const struct {
        QVariant written;
        const char* expected;
    } rows[] = {{2.5, "Width=5:2@5"}, {3, "Width=3:3"}, {QStringLiteral("wide"), "Width=258:wide"}};
    // The rows build on each other: each write meets the value left by the row before, going from
    // integer to double, back to integer and then to string. A single Width in the result shows
    // that the attribute is replaced, not added a second time.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        ASSERT_TRUE(WriteScopeValues(*document, stWinUser, {QStringLiteral("u"), QString()}, QStringLiteral("Grid"),
            QStringLiteral("TGrid"), {{QStringLiteral("Width"), row.written}}));
        const auto read = storedAndRead(*document);
        EXPECT_EQ(
            DescribeValues(ReadScopeValues(*read, stWinUser, QStringLiteral("u"), QStringLiteral("Grid"), QString())),
            QString::fromUtf8(row.expected));
    }
}

TEST(SettingsDocuments, TwoSettingsOfOneIdReadTogetherAndTheLastIsWritten)
{
    auto document = parse(kTwoSettings);
    EXPECT_EQ(DescribeValues(ReadScopeValues(*document, stWinUser, QStringLiteral("u"), QStringLiteral("Grid"), {})),
        QStringLiteral("A=3:1;B=3:2"));
    // Setting lookup goes by ID1 alone, so writing with ID2 "c" neither creates a third Setting
    // nor renames one; C lands in the last "u" Setting, which keeps ID2 "b". "Unset" carries an
    // invalid QVariant and is skipped.
    ASSERT_TRUE(WriteScopeValues(*document, stWinUser, {QStringLiteral("u"), QStringLiteral("c")},
        QStringLiteral("Grid"), QStringLiteral("TGrid"), {{QStringLiteral("C"), 3}, {QStringLiteral("Unset"), {}}}));
    const pugi::xml_node second = document->DocumentElement().last_child();
    EXPECT_STREQ(second.attribute("ID2").value(), "b");
    // Two attributes, B and C: neither the skipped "Unset" nor a copy of A from the first Setting
    // was added.
    EXPECT_EQ(std::distance(second.child("Object").children().begin(), second.child("Object").children().end()), 2);
    EXPECT_EQ(DescribeValues(ReadScopeValues(*document, stWinUser, QStringLiteral("u"), QStringLiteral("Grid"), {})),
        QStringLiteral("A=3:1;B=3:2;C=3:3"));

    // Objects stored under an earlier id are found by it; the current id wins when both are stored.
    EXPECT_EQ(DescribeValues(ReadScopeValues(
                  *document, stWinUser, QStringLiteral("u"), QStringLiteral("NewGrid"), QStringLiteral("Grid"))),
        QStringLiteral("A=3:1;B=3:2;C=3:3"));
    EXPECT_TRUE(ReadScopeValues(*document, stWinUser, QStringLiteral("v"), QStringLiteral("Grid"), {}).empty());
}

TEST(SettingsDocuments, DocumentsOfAnotherScopeOrKindAreLeftAlone)
{
    ScopedRecordingErrors errors;
    auto other = parse(kTwoSettings);
    const QByteArray before = other->SaveToText();
    const TIDString id {QStringLiteral("u"), QString()};
    // A well-formed document of another scope is no error: reading gives nothing, writing and
    // clearing return false, the text stays the same and nothing is reported.
    EXPECT_TRUE(ReadScopeValues(*other, stZEPUser, id.ID1, QStringLiteral("Grid"), {}).empty());
    EXPECT_FALSE(WriteScopeValues(*other, stZEPUser, id, QStringLiteral("Grid"), {}, {{QStringLiteral("A"), 5}}));
    EXPECT_FALSE(ClearScopeSetting(*other, stZEPUser, id.ID1));
    EXPECT_EQ(other->SaveToText(), before);
    EXPECT_EQ(errors.Count(), 0);

    // "ClassType" is compared without regard to case.
    auto lowerCase = parse(R"(<SettingsClass ClassType="STWINUSER"><Setting ID1="u"><Object ID="Grid">
        <Attribute><Name>A</Name><Value>1</Value><Type>3</Type></Attribute></Object></Setting></SettingsClass>)");
    EXPECT_EQ(DescribeValues(ReadScopeValues(*lowerCase, stWinUser, id.ID1, QStringLiteral("Grid"), {})),
        QStringLiteral("A=3:1"));

    // Here the scope matches but the root element is not SettingsClass, which counts as a damaged
    // file. The three calls each fail and report once, under their own method name and in call
    // order.
    auto malformed = parse(R"(<Settings ClassType="stWinUser"/>)");
    EXPECT_TRUE(ReadScopeValues(*malformed, stWinUser, id.ID1, QStringLiteral("Grid"), {}).empty());
    EXPECT_FALSE(WriteScopeValues(*malformed, stWinUser, id, QStringLiteral("Grid"), {}, {{QStringLiteral("A"), 5}}));
    EXPECT_FALSE(RemoveScopeObject(*malformed, id.ID1, QStringLiteral("Grid")));
    const auto entries = errors.Entries();
    // Must be an ASSERT, as the lines below index into the entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Message, QStringLiteral("Settings: file format error"));
    EXPECT_EQ(entries[0].UserText, QStringLiteral("The Setting file is of the wrong format. Please contact support"));
    EXPECT_EQ(entries[0].Sender, QStringLiteral("TSettingsManager"));
    EXPECT_FALSE(entries[0].Show);
    EXPECT_EQ(entries[0].MethodName, QStringLiteral("TSettingsManager.LoadValues"));
    EXPECT_EQ(entries[1].MethodName, QStringLiteral("TSettingsManager.SaveValues"));
    EXPECT_EQ(entries[2].MethodName, QStringLiteral("TSettingsManager.RemoveObject"));
}

TEST(SettingsDocuments, AValueThatDoesNotReadIsReportedAndTheRestReads)
{
    ScopedRecordingErrors errors;
    auto document = parse(R"(<SettingsClass ClassType="stTestrun" HashValue="0">
        <Setting ID1="12" ID2="p" HashValue="0"><Object ID="Chain_12" ObjectClass="TChain">
        <Attribute><Name>A</Name><Value>1</Value><Type>3</Type></Attribute>
        <Attribute><Name>B</Name><Value>2@5</Value><Type>3</Type></Attribute>
        <Attribute><Name>C</Name><Value>c</Value><Type>number</Type></Attribute>
        <Attribute><Name>D</Name><Value>d</Value><Type>256</Type></Attribute></Object></Setting></SettingsClass>)");
    // B fails because 2@5 is no integer and C because "number" is no type code. Each is dropped
    // with its own report, and reading goes on to D.
    EXPECT_EQ(
        DescribeValues(ReadScopeValues(*document, stTestrun, QStringLiteral("12"), QStringLiteral("Chain_12"), {})),
        QStringLiteral("A=3:1;D=258:d"));
    ASSERT_EQ(errors.Count(), 2);
    EXPECT_EQ(errors.Last().MethodName, QStringLiteral("TSettingsManager.LoadValues"));
    EXPECT_TRUE(errors.Last().UserText.contains(QStringLiteral("\"C\"")));
}

TEST(SettingsDocuments, RemovingAnObjectTakesTheLastOfItsIdInTheLastSetting)
{
    auto document = parse(kTwoSettings);
    EXPECT_FALSE(RemoveScopeObject(*document, QStringLiteral("u"), QStringLiteral("Other")));
    // Both Settings hold a Grid, and one call removes just the later one: B disappears and A=1
    // from the first Setting remains.
    ASSERT_TRUE(RemoveScopeObject(*document, QStringLiteral("u"), QStringLiteral("Grid")));
    EXPECT_EQ(DescribeValues(ReadScopeValues(*document, stWinUser, QStringLiteral("u"), QStringLiteral("Grid"), {})),
        QStringLiteral("A=3:1"));
    // Clearing also acts on the last "u" Setting. The element itself stays, still with ID2 "b",
    // and the first Setting keeps its A.
    ASSERT_TRUE(ClearScopeSetting(*document, stWinUser, QStringLiteral("u")));
    EXPECT_TRUE(document->DocumentElement().last_child().attribute("ID2").value() == std::string("b"));
    EXPECT_EQ(DescribeValues(ReadScopeValues(*document, stWinUser, QStringLiteral("u"), QStringLiteral("Grid"), {})),
        QStringLiteral("A=3:1"));
}

TEST(SettingsDocuments, DefaultsByClassInDocumentOrder)
{
    ScopedRecordingErrors errors;
    auto document = parse(R"(<x:KivoDefaultSettings xmlns:x="urn:kivo">
      <WinUserDefaults>
        <A><Name>TGrid</Name>
          <D><SettingsAttribute>Width</SettingsAttribute><SettingsDefaultValue>50</SettingsDefaultValue><SettingsType>3</SettingsType></D>
          <D><SettingsAttribute>Width</SettingsAttribute><SettingsDefaultValue>60</SettingsDefaultValue><SettingsType>3</SettingsType></D>
          <D><SettingsAttribute>Ratio</SettingsAttribute><SettingsDefaultValue>0@5</SettingsDefaultValue><SettingsType>5</SettingsType></D>
          <D><SettingsAttribute>Offset</SettingsAttribute><SettingsType>5</SettingsType></D>
          <D><SettingsAttribute>Gap</SettingsAttribute><SettingsDefaultValue>NAN</SettingsDefaultValue><SettingsType>5</SettingsType></D>
          <D><SettingsAttribute>Title</SettingsAttribute><SettingsType>256</SettingsType></D>
          <D><SettingsAttribute>Shown</SettingsAttribute><SettingsDefaultValue>True</SettingsDefaultValue><SettingsType>11</SettingsType></D>
        </A>
        <B>
          <D><SettingsAttribute>Lost</SettingsAttribute><SettingsDefaultValue>1</SettingsDefaultValue><SettingsType>3</SettingsType></D>
          <Name>TNameLate</Name>
          <D><SettingsAttribute>Never</SettingsAttribute><SettingsDefaultValue>2</SettingsDefaultValue><SettingsType>3</SettingsType></D>
        </B>
        <C><Name>TIntMissing</Name>
          <D><SettingsAttribute>Before</SettingsAttribute><SettingsDefaultValue>7</SettingsDefaultValue><SettingsType>3</SettingsType></D>
          <D><SettingsAttribute>Count</SettingsAttribute><SettingsType>3</SettingsType></D>
          <D><SettingsAttribute>After</SettingsAttribute><SettingsDefaultValue>8</SettingsDefaultValue><SettingsType>3</SettingsType></D>
        </C>
        <E><Name>TBoolMissing</Name>
          <D><SettingsAttribute>Flag</SettingsAttribute><SettingsType>11</SettingsType></D>
        </E>
      </WinUserDefaults>
      <KivoDefaults>
        <A><Name>TGrid</Name>
          <D><SettingsAttribute>Width</SettingsAttribute><SettingsDefaultValue>10</SettingsDefaultValue><SettingsType>3</SettingsType></D>
        </A>
      </KivoDefaults>
    </x:KivoDefaultSettings>)");
    const TDefaultsList defaults = ReadDefaultsDocument(*document);
    QStringList entries;
    for (const auto& entry : defaults)
        entries.append(entry->Name() + QStringLiteral(": ") + DescribeValues(entry->Values()));
    // For a repeated attribute the later value wins but keeps the first position, hence Width=60
    // ahead of Ratio. A missing default becomes 0 for a float and a single blank for a string, but
    // is an error for an integer or boolean. An error ends its class: TIntMissing keeps Before and
    // loses After, yet the entry stays in the list and the next class is read.
    EXPECT_EQ(entries,
        QStringList({
            QStringLiteral("TGrid: Width=3:10"), // the common section comes first
            QStringLiteral("TGrid: Width=3:60;Ratio=5:0@5;Offset=5:0;Gap=5:NAN;Title=258: ;Shown=11:True"),
            QStringLiteral("TNameLate: "), // the first child counts as the name, "Name" as a value without type
            QStringLiteral("TIntMissing: Before=3:7"),
            QStringLiteral("TBoolMissing: "),
        }));
    // One report for each broken class: TNameLate, TIntMissing and TBoolMissing.
    ASSERT_EQ(errors.Count(), 3);
    EXPECT_EQ(errors.Last().Message, QStringLiteral("Default setting: file format error"));
    EXPECT_EQ(errors.Last().UserText,
        QStringLiteral("The default setting file is of the wrong format. Please contact support"));
    EXPECT_EQ(errors.Last().MethodName, QStringLiteral("TSettingsManager.LoadDefaults.ParseObjClass"));

    const TDefaultSettings* grid = FindDefaults(defaults, QStringLiteral("TGrid"));
    ASSERT_NE(grid, nullptr);
    // TGrid is listed twice, and the lookup stops at the first entry, the common one. Width is
    // therefore 10 and not 60, and Ratio, present just in the second entry, is not found.
    EXPECT_EQ(grid->Value(QStringLiteral("Width")).toInt(), 10);
    EXPECT_FALSE(grid->Value(QStringLiteral("Ratio")).isValid());
    // Class names are matched with regard to case, unlike "ClassType" in the scope documents.
    EXPECT_EQ(FindDefaults(defaults, QStringLiteral("tgrid")), nullptr);

    errors.Clear();
    // The temporary document lives until the end of the full expression, long enough for the read.
    // A wrong root gives an empty list and one report, named after the outer method instead of
    // ParseObjClass.
    EXPECT_TRUE(ReadDefaultsDocument(*parse("<KivoDefaults/>")).empty());
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Last().MethodName, QStringLiteral("TSettingsManager.LoadDefaults"));
}

TEST(SettingsDocuments, StoreNamesPerScope)
{
    // The same id goes to every scope, but just the test run's document name uses it: ID1 "17" is
    // appended to give TestrunProp17. The path in ID2 does not show up in a name, and stNone
    // yields empty names.
    const TIDString run {QStringLiteral("17"), QStringLiteral("C:\\Users\\Operator1\\Data\\")};
    const struct {
        TSettingsType scope;
        const char* database;
        const char* document;
    } rows[] = {
        {stCommon, "CommonSettings", "KIVOProp"},
        {stWinUser, "WinUserSettings", "WinUserProp"},
        {stZEPUser, "ZEPUserSettings", "ZEPUserProp"},
        {stTestrun, "TestrunSettings", "TestrunProp17"},
        {stNone, "", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SettingsDatabaseName(row.scope), QString::fromLatin1(row.database));
        EXPECT_EQ(SettingsDocumentName(row.scope, run), QString::fromLatin1(row.document));
    }
}
