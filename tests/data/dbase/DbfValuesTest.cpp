/*
 * Checks the conversions between stored field bytes and values: numbers to display text, numbers
 * to fixed-width fields, texts back to numbers, and CP-1252 to and from Unicode. The functions are
 * called directly with literal input, so no table or file is needed. Inputs that can't be
 * represented must be refused, not altered to fit.
 */
#include "data/dbase/DbfValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo::dbase;

TEST(DbfValues, NumberTextForms)
{
    // 0.1 + 0.2 is slightly more than 0.3 in binary, and the text hides that last-digit error.
    // Negative zero loses its sign, and exponents are written with a capital E and no plus sign or
    // padding.
    const struct {
        double value;
        const char* text;
    } cases[] = {{5, "5"}, {-1000000000, "-1000000000"}, {0.05, "0.05"}, {1e-7, "1E-7"}, {0.1 + 0.2, "0.3"},
        {-0.0, "0"}, {1.5e20, "1.5E20"}, {123.456, "123.456"}, {-2.5e-12, "-2.5E-12"}};
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(DbfValues, StoredNumbersRightAlignedWithExactDecimalsAndHalvesToEven)
{
    // The width counts sign and point: -1000000000.0000 fills its 16 places exactly, while 100.00
    // needs 6 and is refused at 5. 0.125, 0.375, 2.5 and 3.5 are exact in binary, so they are true
    // ties. -0.001 rounds to zero and drops the minus.
    const struct {
        double value;
        int length, decimals;
        const char* stored; // nullptr: does not fit
    } cases[] = {{0.125, 6, 2, "  0.12"}, {0.375, 6, 2, "  0.38"}, {2.5, 3, 0, "  2"}, {3.5, 3, 0, "  4"},
        {-0.001, 5, 2, " 0.00"}, {-1000000000, 16, 4, "-1000000000.0000"}, {5, 6, 0, "     5"},
        {1234567, 6, 0, nullptr}, {-12345, 6, 0, "-12345"}, {-123456, 6, 0, nullptr}, {100.0, 5, 2, nullptr}};
    for (const auto& c : cases) {
        char out[32] = {};
        const bool ok = formatNumber(c.value, c.length, c.decimals, out);
        if (!c.stored) {
            EXPECT_FALSE(ok) << c.value;
            continue;
        }
        ASSERT_TRUE(ok) << c.value;
        // Compares exactly c.length bytes, since a field has a fixed width and no terminator.
        EXPECT_EQ(QByteArray(out, c.length), QByteArray(c.stored)) << c.value;
    }
}

TEST(DbfValues, NumberTextsAreStrictAndLocaleFree)
{
    double v = 0;
    EXPECT_TRUE(parseNumberText(u" 5 ", &v));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(parseNumberText(u"-1.5E3", &v));
    EXPECT_EQ(v, -1500);
    EXPECT_TRUE(parseNumberText(u"+3", &v));
    // General number parsers often accept "inf", "nan" or "0x10", so these must be turned away
    // explicitly. "1,5" keeps the decimal point independent of the locale, and 1e999 is too large
    // for a double.
    for (const char16_t* bad : {u"", u"inf", u"nan", u"0x10", u"1,5", u"1e", u"--1", u"1 2", u"t", u"C", u"1e999"})
        EXPECT_FALSE(parseNumberText(bad, &v)) << QString::fromUtf16(bad).toStdString();
    // Blanks mean that no value was stored, whereas unreadable characters such as asterisks are
    // Bad. Keeping the two apart stops damaged data from passing as NULL.
    EXPECT_EQ(parseStoredNumber("      ", 6, &v), StoredNumber::Null);
    EXPECT_EQ(parseStoredNumber("  1.50", 6, &v), StoredNumber::Value);
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(parseStoredNumber("  1*50", 6, &v), StoredNumber::Bad);
    EXPECT_EQ(parseStoredNumber("******", 6, &v), StoredNumber::Bad);
}

TEST(DbfValues, Cp1252RoundTripAndMissingCharacters)
{
    const QByteArray bytes("\x80\x9A\x9F\xE4\x81\x41", 6);
    const QString text = decodeCp1252(bytes.constData(), bytes.size());
    // CP-1252 assigns no character to 0x81, so it becomes U+0081, which lets the bytes survive the
    // way back. The literal is split before the A because A is a hex digit and would otherwise be
    // read as part of the \x81 escape.
    EXPECT_EQ(text,
        QString::fromUtf8("€šŸä\xC2\x81"
                          "A"));
    QByteArray back;
    ASSERT_TRUE(encodeCp1252(text, &back));
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(encodeCp1252(QString::fromUtf8("Ω"), &back));
    EXPECT_FALSE(encodeCp1252(QString::fromUtf8("漢"), &back));
}
