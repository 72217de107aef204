#include "core/StringUtils.h"
#include "tests/support/NumericExpect.h"
#include "tests/support/ScopedFormatSettings.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

using namespace kivo;

TEST(Tokens, GetTokenAt)
{
    struct Case {
        const char* text;
        int index;
        const char* token;
    } cases[] = {
        {"a;b;c", 0, "a"},
        {"a;b;c", 2, "c"},
        {"a;b;c", 5, "c"}, // beyond the end: the last token
        {"abc", 0, "abc"},
        {"abc", 1, ""}, // no separator: only index 0
        {";b", 0, ""},
        {";b", 1, "b"}, // empty first piece
        {"a;b;", 2, ""},
        {"a;b;", 7, ""}, // empty tail is the last token
        {"a;;b", 1, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTokenAt(c.text, ";", c.index), c.token) << c.text << " " << c.index;
    EXPECT_EQ(GetTokenAt("a::b::c", "::", 1), "b");
}

TEST(Tokens, CountTokensAndSplit)
{
    EXPECT_EQ(CountTokens("", ";"), 0);
    EXPECT_EQ(CountTokens("a", ";"), 1);
    EXPECT_EQ(CountTokens("a;b;", ";"), 2);
    EXPECT_EQ(CountTokens("a;;b", ";"), 3);
    EXPECT_EQ(CountTokens(";a", ";"), 2);

    QString before = "x", rest = "y";
    EXPECT_FALSE(SplitAtSeparator("abc", ";", before, rest));
    EXPECT_FALSE(SplitAtSeparator("a;c", "", before, rest));
    EXPECT_EQ(before, "x");
    EXPECT_EQ(rest, "y");
    EXPECT_TRUE(SplitAtSeparator("a=b=c", "=", before, rest));
    EXPECT_EQ(before, "a");
    EXPECT_EQ(rest, "b=c");
}

TEST(ReplaceAllText, ReplacesOccurrencesFormedByAReplacement)
{
    EXPECT_EQ(ReplaceAllText("xaabb", "ab", ""), "x"); // a single pass would leave "xab"
    EXPECT_EQ(ReplaceAllText("a,,,b", ",,", ","), "a,b");
    EXPECT_EQ(ReplaceAllText("1,5;2,5", ",", "."), "1.5;2.5");
    // New text holding the old one: each replacement is final.
    EXPECT_EQ(ReplaceAllText("aa", "a", "aa"), "aaaa");
    EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
}

TEST(ReplaceAllText, EndlessGrowthStops)
{
    // Replacing "ab" by "bbaa" in "aab" forms a new occurrence every time, for ever.
    const QString result = ReplaceAllText("aab", "ab", "bbaa");
    EXPECT_LE(result.size(), (1 << 20) + 8);
}

TEST(TextCutting, RemoveEnclosedPartsAndDigits)
{
    EXPECT_EQ(RemoveEnclosedParts("a<b>c<d>e", "<", ">"), "ace");
    EXPECT_EQ(RemoveEnclosedParts("a<b>c<d", "<", ">"), "acd"); // no end mark: the start mark alone
    EXPECT_EQ(RemoveEnclosedParts("M12M_3", "M", ""), "12_3");
    EXPECT_EQ(RemoveEnclosedParts("abc", "", ">"), "abc");
    EXPECT_EQ(RemoveEnclosedParts("a>b<c", "<", ">"), "a>bc"); // an end mark before the start mark stays

    EXPECT_EQ(StripLeadingDigits("00VAL"), "VAL");
    EXPECT_EQ(StripLeadingDigits("123"), "");
    EXPECT_EQ(StripTrailingDigits("GAIN12"), "GAIN");
    EXPECT_EQ(StripTrailingDigits("1A2"), "1A");
    EXPECT_EQ(ExtractFirstDigitRun("A5"), "5");
    EXPECT_EQ(ExtractFirstDigitRun("EC50x7"), "50");
    EXPECT_EQ(ExtractFirstDigitRun(""), "");
    EXPECT_EQ(ExtractNumericText(" -12,5 kg", true, ','), "-12,5");
    EXPECT_EQ(ExtractNumericText(" -12,5 kg", false, ','), "-125");
    EXPECT_EQ(ExtractNumericText("1-2,3,4", true, ','), "12,34"); // "-" after a digit, second separator dropped
    EXPECT_TRUE(IsDigitsOrMinusOnly(""));
    EXPECT_TRUE(IsDigitsOrMinusOnly("-12"));
    EXPECT_FALSE(IsDigitsOrMinusOnly("1.2"));
    EXPECT_TRUE(IsECOrICName("EC50 value", "50"));
    EXPECT_TRUE(IsECOrICName("IC50", "50"));
    EXPECT_FALSE(IsECOrICName("ec50", "50"));
    EXPECT_FALSE(IsECOrICName("EC5", "50"));
}

TEST(ListsAsXml, RoundTripAndMissingElements)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Root");
    ASSERT_TRUE(StringListToXML({"A=1", "Größe=x=y", "NoValue"}, root, "Entry"));
    const pugi::xml_node second = root.child("Entrys").child("Entry").next_sibling();
    EXPECT_STREQ(second.attribute("ID").value(), "1");
    EXPECT_STREQ(second.attribute("Key").value(), "Größe");
    EXPECT_EQ(StringListFromXML(root, "Entry"), (QStringList {"A=1", "Größe=x=y", "NoValue="}));
    EXPECT_TRUE(StringListFromXML(root, "Other").isEmpty());

    const TSArray values {"one", "", "<three & more>"};
    ASSERT_TRUE(StringArrayToXML(values, root, "Value"));
    TSArray back {"stale"};
    StringArrayFromXML(root, "Value", back);
    EXPECT_EQ(back, values);
    StringArrayFromXML(pugi::xml_node(), "Value", back);
    EXPECT_TRUE(back.empty());
    back = {"stale"};
    StringArrayFromXML(root, "Missing", back);
    EXPECT_TRUE(back.empty());
}

TEST(Letters, ColumnsAtTheBorders)
{
    struct Case {
        int number;
        const char* letters;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}};
    for (const auto& c : cases) {
        EXPECT_EQ(NumberToLetters(c.number), c.letters);
        EXPECT_EQ(LettersToNumber(c.letters), c.number);
    }
    EXPECT_EQ(NumberToLetters(703), "AAA");
    EXPECT_EQ(LettersToNumber("AAA"), 0);
    EXPECT_EQ(LettersToNumber(""), 0);
    EXPECT_NE(LettersToNumber("ab"), 28); // not case-folded
    EXPECT_EQ(NumberToLetters(0), "");
    EXPECT_EQ(NumberToLettersOrA(0), "A");
    EXPECT_EQ(NumberToLettersOrA(27), "AA");
}

TEST(Letters, RowsTurnLowerCaseAfterZ)
{
    struct Case {
        int row;
        const char* letter;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "a"}, {32, "f"}, {52, "z"}};
    for (const auto& c : cases) {
        EXPECT_EQ(RowIndexToLetter(c.row), c.letter);
        EXPECT_EQ(LetterToRowIndex(c.letter), c.row);
    }
    EXPECT_EQ(RowIndexToLetter(0), "");
    EXPECT_EQ(LetterToRowIndex(""), 0);
}

TEST(SampleNames, CompareSampleNames)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"X2", "X10", -1},
        {"x2", "X2", 0},
        {"Std B2", "Std B10", -1},
        {"X", "B", 1},
        {"x", "X12", -1},
        {"S1", "X1", -1},
        {"Std B2", "Sample 1", 1},
        {"X1a", "X10", 1},
        {"Std 9", "Std 10", 1},
        {"Ctrl A 3", "Ctrl B 1", -1},
        {"X-1", "X1", -1},
        {"X2 ", "X10 ", 1},
    };
    // The number is read after the first character of the tail, so "Std 9" and "Std 10" compare as texts, as do
    // names with a trailing blank.
    for (const auto& c : cases) {
        const int r = CompareSampleNames(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
        const int back = CompareSampleNames(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
    }
}

TEST(SampleNames, SortIndexOfMixedNames)
{
    const QStringList names {"X10", "B", "X2", "Std B10", "x2", "Std B2", "C1", "X1", "S"};
    const TIArray order = SortIndexBySampleName(int(names.size()), names);
    QStringList sorted;
    for (int i : order)
        sorted << names[i];
    // Equal names (X2, x2) keep their list order.
    EXPECT_EQ(sorted, (QStringList {"B", "C1", "S", "Std B2", "Std B10", "X1", "X2", "x2", "X10"}));

    // Only the first count names take part.
    EXPECT_EQ(SortIndexBySampleName(3, names), (TIArray {1, 2, 0}));
}

TEST(SampleNames, CompareSampleNameItemsSplitsAtTheFirstBlank)
{
    auto cmp = [](const char* a, const char* b) {
        std::unique_ptr<TNamedObject> x(a ? new TNamedObject(a) : nullptr);
        std::unique_ptr<TNamedObject> y(b ? new TNamedObject(b) : nullptr);
        const int r = CompareSampleNameItems(x.get(), y.get());
        return (r > 0) - (r < 0);
    };
    EXPECT_EQ(cmp("S2 high", "S10 low"), -1); // heads differ: their numbers decide
    EXPECT_EQ(cmp("S2 b", "S2 a"), 1); // equal heads: the rest
    EXPECT_EQ(cmp("X2", "X10"), 1); // no blanks: the whole names as texts
    EXPECT_EQ(cmp("Sa x", "Sb x"), -1); // heads without numbers: as texts
    EXPECT_EQ(cmp(nullptr, "X"), -1);
    EXPECT_EQ(cmp("x1 A", "X1 a"), 0);

    // The list form sorts with the last-blank rule, unlike the item form.
    TItemList<TNamedObject> list;
    list.Add(new TNamedObject("X10"));
    list.Add(new TNamedObject("X2"));
    EXPECT_EQ(SortIndexBySampleName(2, list), (TIArray {1, 0}));
    EXPECT_EQ(SortIndexBySampleName(3, list), (TIArray {2, 1, 0})); // beyond the list: an empty name
}

TEST(SampleNames, SampleNameItemOrderSortsAsTheItemComparison)
{
    // The contents lists of the calculation pages: "name kind group: g" texts of one plate.
    const QStringList names {"S10 Sample", "S2 Sample", "s2 sample", "B Blank", "S2 Sample group: B", "X", "",
        "Std1 Standard", "Std10 Standard", "Std2 Standard", "C1 Control", "S2 Sample"};
    std::vector<int> expected(size_t(names.size()));
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        const TNamedObject x(names[a]);
        const TNamedObject y(names[b]);
        return CompareSampleNameItems(&x, &y) < 0;
    });
    EXPECT_EQ(SampleNameItemOrder(names), expected);
    QStringList sorted;
    for (const int i : SampleNameItemOrder(names))
        sorted << names[i];
    // Equal names keep their list order; a head's number after its first character decides over its text.
    EXPECT_EQ(sorted,
        (QStringList {"", "B Blank", "C1 Control", "S2 Sample", "s2 sample", "S2 Sample", "S2 Sample group: B",
            "S10 Sample", "Std1 Standard", "Std10 Standard", "Std2 Standard", "X"}));
    EXPECT_TRUE(SampleNameItemOrder({}).empty());
}

TEST(NameCheck, IsValidNameText)
{
    const QChar none(0);
    struct Case {
        const char* text;
        bool lenient;
        QChar start, end;
        bool valid;
    } cases[] = {
        {"Run_<test run name / protocol>_1", true, '<', '>', true},
        {"Run/1", true, '<', '>', false},
        {"", true, none, none, false},
        {"a+b", true, none, none, true},
        {"a+b", false, none, none, false},
        {"x[1]", false, none, none, false},
        {"a'b", false, none, none, false},
        {"a|b", true, none, none, false},
        {"a\\b", true, none, none, false},
        {"a\"b", true, none, none, false},
        {"<a/b>", true, none, none, false}, // marks not used
        {"a<b/c", true, '<', '>', false}, // no end mark: only the start mark is exempt
        {"a>b", true, '<', '>', true}, // an end mark is never checked
        {"[x/y]z", false, '[', ']', true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidNameText(c.text, c.lenient, c.start, c.end), c.valid) << c.text;
}

namespace {

void germanFormat(TFormatSettings& fs)
{
    fs = TFormatSettings();
    fs.DateSeparator = '.';
    fs.ShortDateFormat = "dd.MM.yyyy";
    fs.TimeSeparator = ':';
    fs.DecimalSeparator = ',';
    fs.LongTimeFormat = "HH:mm:ss";
    fs.ShortTimeFormat = "HH:mm";
}

int compare(const QVariant& a, const QVariant& b, int kind)
{
    int result = 99;
    CompareVariantValues(a, b, result, kind);
    return result;
}

} // namespace

TEST(CompareVariantValues, ByKind)
{
    test::ScopedFormatSettings format(germanFormat);
    // Dates: texts in the program's date format, and date values as they are.
    EXPECT_EQ(compare("02.01.2024", "10.12.2023", 1), 1);
    EXPECT_EQ(compare("2.1.2024", QDate(2024, 1, 2), 1), 0);
    EXPECT_EQ(compare("02.01.24", "01.02.2024", 1), -1);
    EXPECT_EQ(compare(QDateTime(QDate(2024, 1, 2), QTime(10, 0)), "02.01.2024", 1), 1);
    // As plain texts these would order the other way.
    EXPECT_EQ(compare("9.1.2024", "10.1.2024", 1), -1);

    // Times.
    EXPECT_EQ(compare("9:05:00", "10:00", 2), -1);
    EXPECT_EQ(compare("12:00:01,5", "12:00:01", 2), 1);
    EXPECT_EQ(compare("1:00 PM", "13:00", 2), 0);
    EXPECT_EQ(compare(QTime(8, 0), "08:00:00", 2), 0);

    // Integers: typed values and integer texts; anything else the generic way.
    EXPECT_EQ(compare("9", "10", 3), -1);
    EXPECT_EQ(compare(qlonglong(1) << 40, 5, 3), 1);
    EXPECT_EQ(compare("7", 7, 3), 0);
    EXPECT_EQ(compare("9a", "10a", 3), 1); // generic: texts

    // Generic: empty first, numbers by value, texts by text.
    EXPECT_EQ(compare(QVariant(), 1.0, 0), -1);
    EXPECT_EQ(compare(NullVariant(), QVariant(), 0), 0);
    EXPECT_EQ(compare(2.5, 10, 0), -1);
    EXPECT_EQ(compare("b", "a", 0), 1);
    EXPECT_EQ(compare(2.5, 2.5, 4), 0);

    // Numbers: texts read as typed numbers, with either decimal mark; a missing number first.
    EXPECT_EQ(compare("9,5", "10.25", 4), -1);
    EXPECT_EQ(compare("1.5E3", 999, 4), 1);
    EXPECT_EQ(compare(test::NaN, -1e300, 4), -1);
    EXPECT_EQ(compare(-1e300, test::NaN, 4), 1);
    EXPECT_EQ(compare(test::NaN, test::NaN, 4), -1);
    EXPECT_EQ(compare("n.a.", "10", 4), compare("n.a.", "10", 0)); // unreadable: generic
    EXPECT_EQ(compare(QVariant(), "3", 4), -1);
}

TEST(CompareVariantValues, UnreadableDatesFallBackToTheGenericOrder)
{
    test::ScopedFormatSettings format(germanFormat);
    EXPECT_EQ(compare("31.02.2024", "01.01.2024", 1), compare("31.02.2024", "01.01.2024", 0));
    EXPECT_EQ(compare("noon", "10:00", 2), compare("noon", "10:00", 0));
    EXPECT_EQ(compare("25:00", "10:00", 2), 1); // generic text order
}
