/*
 * Checks how numbers become text and text becomes numbers: plain and scientific notation, the
 * choice of a format by value class, calculation kind and display mode, the parser and the entry
 * mask, time units, the user's standard formats and the axis captions. Formats, options,
 * separators and modes are program-wide state. A test therefore sets the state it needs, calls the
 * function and compares the text, and the fixture resets the number formats before and after it.
 * Options are read, edited and written back; standard formats are edited in place and then carried
 * over by RecomputeCurrentFormats.
 */
#include "core/formats/NumberFormats.h"
#include "core/ProgramState.h"
#include "tests/support/NumericExpect.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kivo;

namespace {

using test::NaN;
constexpr double Inf = std::numeric_limits<double>::infinity();

TFormatSettings withDecimal(QChar decimal)
{
    TFormatSettings fs = SystemFormatSettings();
    fs.DecimalSeparator = decimal;
    // Takes the other mark, so that the decimal and the thousands separator cannot be the same
    // character.
    fs.ThousandSeparator = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    return fs;
}

// Every test starts from the start-up state with "." as the decimal separator and leaves the start-up state.
class NumberFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        // Set after the reset, so that the reset cannot put another mark in its place.
        SetDecimalSeparatorMode(1);
    }
    void TearDown() override { InitNumberFormats(); }

    static TNumberFormatRec rec(TValueClass c) { return InitNumberFormat(c, tpRawData); }
    // Builds a format that carries its own digits, notation and fixed flag. With Explicit set,
    // these decide how the number looks: 2.25 with one digit gives 2.2.
    static TNumberFormatRec explicitRec(int digits, TNumberFormat format, bool fixed)
    {
        TNumberFormatRec r;
        r.ValueClass = vUnknown;
        r.Explicit = true;
        r.Digits = digits;
        r.Format = format;
        r.Fixed = fixed;
        return r;
    }
};

} // namespace

TEST_F(NumberFormats, FormatNumberNotations)
{
    struct Case {
        TNumberFormat format;
        // Counts decimals, not significant digits. In tnGeneral it also sets the lower end of
        // plain notation: with one decimal, 0.05 is below 0.1 and turns into 50E-3, while with
        // three it stays 0.05.
        int digits;
        double value;
        // Keeps the trailing zeros, 2.5 becoming 2.500 with three digits, but a value that rounds
        // to nothing stays a bare 0.
        bool fixed;
        // Exponents are multiples of 3, so the mantissa has up to three digits before the mark:
        // 123456789 gives 123.457E6. Rounding can push it to 1000, as with 0.9999996, whose
        // 999.9996E-3 rounds to 1000.000E-3 and is then written 1E0.
        const char* expected;
    } cases[] = {
        // plain notation inside the limits, scientific with an engineering exponent outside
        {tnGeneral, 3, 1234567, false, "1.235E6"},
        {tnGeneral, 3, 12345678, false, "12.346E6"},
        {tnGeneral, 3, 123456789, false, "123.457E6"},
        {tnGeneral, 3, 1000000, false, "1000000"}, // the upper limit itself stays plain
        {tnGeneral, 3, -1234567, false, "-1.235E6"},
        {tnGeneral, 3, 0.0005, false, "500E-6"},
        {tnGeneral, 3, 0.05, false, "0.05"},
        {tnGeneral, 3, 2.5, false, "2.5"},
        {tnGeneral, 3, 2.5, true, "2.500"},
        {tnGeneral, 1, 0.05, false, "50E-3"},
        {tnGeneral, 0, 0.5, false, "500E-3"},
        {tnGeneral, 0, -0.5, false, "-500E-3"},
        {tnGeneral, 2, 0, false, "0"},
        {tnGeneral, 2, 1e-7, false, "100E-9"},
        {tnGeneral, 2, 12, true, "12.00"},
        {tnFloat, 2, 0.001, false, "0"},
        {tnFloat, 2, 0.001, true, "0"}, // no non-zero digit: 0
        {tnFloat, 2, -0.001, true, "0"},
        {tnFloat, 2, 123456789.125, false, "123456789.12"},
        {tnFloat, 0, 7, true, "7"},
        // rounding: the stored binary value decides, true halves go away from zero
        {tnFloat, 2, 2.675, false, "2.67"},
        {tnFloat, 2, 0.125, false, "0.12"}, // exact halves round to even
        {tnFloat, 2, 0.375, false, "0.38"},
        {tnFloat, 0, 2.5, false, "2"},
        {tnFloat, 0, 3.5, false, "4"},
        {tnFloat, 0, -2.5, false, "-2"},
        {tnFloat, 2, 2.675, false, "2.67"}, // stored below the half
        {tnFloat, 2, 1.0051, false, "1.01"},
        {tnFloat, 2, 9.999, false, "10"},
        {tnFloat, 2, 9.999, true, "10.00"},
        // always scientific
        {tnScience, 3, 123456, false, "123.456E3"},
        {tnScience, 3, 12.5, false, "12.5E0"},
        {tnScience, 3, 1, false, "1E0"},
        {tnScience, 3, 0.00123, false, "1.23E-3"},
        {tnScience, 3, 0.0123, false, "12.3E-3"},
        {tnScience, 3, 0.999996, false, "999.996E-3"},
        {tnScience, 3, 0.9999996, false, "1E0"},
        {tnScience, 3, 999999.6, false, "1E6"}, // a carry keeps the exponent a multiple of 3
        {tnScience, 3, 1e300, false, "1E300"},
        {tnScience, 3, 5e-324, false, "4.941E-324"}, // the smallest double, a three-digit exponent
        {tnFloat, 3, 1.7976931348623157e308, false,
            "179769313486231570000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"},
        {tnScience, 3, 0, false, "0"},
        {TNumberFormat(7), 2, 12.5, false, "12.5E0"}, // an unknown notation is scientific
        // NaN and infinities
        {tnGeneral, 3, NaN, false, ""},
        {tnGeneral, 3, Inf, false, "INF"},
        {tnFloat, 3, -Inf, true, "-INF"},
        {tnScience, 3, Inf, false, "INF"},
    };
    // The same settings go into each call, so the table does not depend on the program-wide ones.
    const TFormatSettings dot = withDecimal(QLatin1Char('.'));
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.format, c.digits, dot, c.value, c.fixed), c.expected)
            << c.format << " " << c.digits << " " << c.value << " " << c.fixed;
}

TEST_F(NumberFormats, FormatNumberUsesTheGivenDecimalSeparator)
{
    const TFormatSettings comma = withDecimal(QLatin1Char(','));
    EXPECT_EQ(FormatNumber(tnGeneral, 3, comma, 2.5, true), "2,500");
    EXPECT_EQ(FormatNumber(tnGeneral, 3, comma, 12345678, false), "12,346E6");
    EXPECT_EQ(FormatNumber(tnGeneral, 3, comma, 1234.5, false), "1234,5"); // never grouped
    // The program-wide settings otherwise.
    EXPECT_EQ(FormatNumber(tnGeneral, 3, 2.5, true), "2.500");
    SetFormatSettings(comma);
    EXPECT_EQ(FormatNumber(tnGeneral, 3, 2.5, true), "2,500");
}

TEST_F(NumberFormats, PlainNotationLimitsFollowTheOptions)
{
    TNumberFormatOptions o = GetNumberFormatOptions();
    // Three digits before the mark put the upper limit at 1000, so 12345 turns scientific and 999
    // does not. Two after it put the lower limit at 0.01, which 0.005 falls below although three
    // decimals were asked for.
    o.MaxPreDecDigits = 3;
    o.MaxAfterDecDigits = 2;
    SetNumberFormatOptions(o);
    EXPECT_EQ(FormatNumber(tnGeneral, 3, 12345, false), "12.345E3");
    EXPECT_EQ(FormatNumber(tnGeneral, 3, 999, false), "999");
    EXPECT_EQ(FormatNumber(tnGeneral, 3, 0.005, false), "5E-3");
    // Takes its number of decimals from MaxAfterDecDigits.
    EXPECT_EQ(FormatFloatGeneral(0.123456), "0.12");
    o.MaxPreDecDigits = 2147483647; // a damaged setting must not break formatting
    o.MaxAfterDecDigits = -2147483647;
    SetNumberFormatOptions(o);
    EXPECT_EQ(FormatNumber(tnGeneral, 3, 2.5, false), "2.5E0");
    InitNumberFormats();
    SetDecimalSeparatorMode(1);
    // The two helpers differ for NaN: this one shows a dash, FormatFloat3Digits an empty text.
    EXPECT_EQ(FormatFloatGeneral(NaN), "-");
    EXPECT_EQ(FormatFloatGeneral(0.1234567), "0.123457");
    EXPECT_EQ(FormatFloat3Digits(NaN), "");
    EXPECT_EQ(FormatFloat3Digits(3.14159), "3.142");
}

TEST_F(NumberFormats, FormatValueByValueClass)
{
    struct Case {
        const char* name;
        // The type matters as well as the format: text passes as it is, a boolean becomes True,
        // and an empty variant gives an empty text.
        QVariant value;
        TNumberFormatRec format;
        // False keeps the zeros up to the format's digits, 1.5 as 1.500 for vOd. True does not
        // override a fixed format: 2.0 with two fixed digits stays 2.00.
        bool allowTrimming;
        TProcessType process;
        // Turns off the split into minutes and seconds, so 7.5 is shown as 7.5 rather than 7 min
        // 30 s.
        bool noTimeForms;
        // In the split forms 7.999 min leaves 0.999 * 60 = 59.94, which rounds to 60 and is
        // carried, giving 8 min with its trailing blank and no seconds. Clock time takes seconds:
        // 3725.4 = 3600 + 2 * 60 + 5.4, so 01:02:05, and 90061 loses the 86400 seconds of a whole
        // day.
        const char* expected;
    } cases[] = {
        {"NaN", NaN, rec(vOd), true, tpRawData, false, "n.a."},
        {"text", QString("abc"), rec(vOd), true, tpRawData, false, "abc"},
        {"empty", QVariant(), rec(vOd), true, tpRawData, false, ""},
        {"integer", 42, rec(vOd), true, tpRawData, false, "42"},
        {"boolean", true, rec(vOd), true, tpRawData, false, "True"},
        {"infinity", Inf, rec(vOd), true, tpRawData, false, "INF"},
        {"OD", 1.23456, rec(vOd), true, tpRawData, false, "1.235"},
        {"OD not trimmed", 1.5, rec(vOd), false, tpRawData, false, "1.500"},
        {"raw data", 1234.6, rec(vRawData), true, tpRawData, false, "1235"},
        {"CV", 12.345, rec(vCV), true, tpRawData, false, "12.3"},
        {"explicit", 2.25, explicitRec(1, tnFloat, false), true, tpRawData, false, "2.2"},
        {"explicit fixed", 2.0, explicitRec(2, tnFloat, true), true, tpRawData, false, "2.00"},
        // minutes and hours: the remainder in whole sixtieths, carried when it rounds to 60
        {"7.5 min", 7.5, rec(vCycleTimeM), true, tpRawData, false, "7 min 30 s"},
        {"7 min", 7.0, rec(vCycleTimeM), true, tpRawData, false, "7 min "},
        {"7.1 min", 7.1, rec(vCycleTimeM), true, tpRawData, false, "7 min 6 s"},
        {"7.999 min", 7.999, rec(vCycleTimeM), true, tpRawData, false, "8 min "},
        {"0.5 min", 0.5, rec(vCycleTimeM), true, tpRawData, false, "0 min 30 s"},
        {"2.25 h", 2.25, rec(vCycleTimeH), true, tpRawData, false, "2 h 15 min"},
        {"1.9999 h", 1.9999, rec(vCycleTimeH), true, tpRawData, false, "2 h "},
        {"minutes, digits ignored", 7.1,
            [] {
                // The record keeps its time class while asking for four digits, so the row shows
                // that the minute form takes precedence over an explicit digit count.
                TNumberFormatRec r = rec(vCycleTimeM);
                r.Explicit = true;
                r.Digits = 4;
                return r;
            }(),
            true, tpRawData, false, "7 min 6 s"},
        {"no time forms", 7.5, rec(vCycleTimeM), true, tpRawData, true, "7.5"},
        {"no time forms, not trimmed", 7.5, rec(vCycleTimeM), false, tpRawData, true, "7.50"},
        {"clock time", 3725.4, rec(vTimeFormat), true, tpRawData, false, "01:02:05"},
        {"clock time drops days", 90061.0, rec(vTimeFormat), true, tpRawData, false, "01:01:01"},
        {"minutes infinity", Inf, rec(vCycleTimeM), true, tpRawData, false, "INF"},
        // a class shown in the format of another class for some calculation kinds
        {"channel calc", 1.5, rec(vChannelCalc), true, tpChannelCalc, false, "1.5"},
        {"channel calc in table calculation", 1.5, rec(vChannelCalc), true, tpTableCalculation, false, "2"},
        {"raw data in corrections", 1.23456, rec(vRawData), true, tpCorrections, false, "1.235"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatValue(c.value, c.format, c.allowTrimming, c.process, c.noTimeForms), c.expected) << c.name;
}

TEST_F(NumberFormats, FormatValueFollowsModes)
{
    // Absorbance mode decides the format of raw data in corrections and concentrations.
    SetAbsorbanceDisplayMode(dsAbsAsmOD);
    // In the start-up state the same value in corrections gives 1.235, as the table of the test
    // above shows; in this mode it has no decimals.
    EXPECT_EQ(FormatValue(1.23456, rec(vRawData), true, tpCorrections), "1");
    EXPECT_EQ(FormatValue(1.23456, rec(vRawData), true, tpConcentrations), "1");
    SetAbsorbanceDisplayMode(dsAbsAsTrans);
    EXPECT_EQ(FormatValue(1.23456, rec(vRawData), true, tpCorrections), "1.23");
    EXPECT_EQ(FormatValue(1.23456, rec(vRawData), true, tpQuality), "1");

    // Interval mode: cycle times take the interval-time format, except in these three kinds.
    SetCycleMode(false);
    EXPECT_EQ(FormatValue(12.3456, rec(vCycleTimeS), true, tpRawData), "12.35");
    // These kinds keep the whole-number format of cycle times even in interval mode.
    for (TProcessType p : {tpTableCalculation, tpWellStat, tpSmoothCurve})
        EXPECT_EQ(FormatValue(12.3456, rec(vCycleTimeS), true, p), "12") << p;
    SetCycleMode(true);
    EXPECT_EQ(FormatValue(12.3456, rec(vCycleTimeS), true, tpRawData), "12");

    // Clock time uses the pattern and the time separator.
    SetTimeSeparator(QLatin1Char('.'));
    EXPECT_EQ(FormatValue(3725.4, rec(vTimeFormat), true, tpRawData), "01.02.05");
    TNumberFormatOptions o = GetNumberFormatOptions();
    o.KinTimeFormat = "h:mm:ss.zzz";
    // The colons in the pattern are replaced by the time separator set above, and zzz adds the
    // milliseconds: 0.4 s is 400.
    SetNumberFormatOptions(o);
    EXPECT_EQ(FormatValue(3725.4, rec(vTimeFormat), true, tpRawData), "1.02.05.400");

    // The program-wide decimal separator.
    TFormatSettings fs = GetFormatSettings();
    fs.DecimalSeparator = QLatin1Char(',');
    SetFormatSettings(fs);
    EXPECT_EQ(FormatValue(1.5, rec(vOd), false, tpRawData), "1,500");
}

TEST_F(NumberFormats, AbsorbanceRunsShowTheirValuesAsAbsorbances)
{
    // Whatever calculation shows them, the values of an absorbance or absorbance-spectrum run take the format of the
    // absorbance display mode; other runs keep the raw data format, and a node's own format wins.
    const struct RunStateGuard {
        // Copied when the guard is built and written back in the destructor, so the run type is
        // restored even if ASSERT_NE below leaves the test early.
        TProgramState saved = ProgramState();
        ~RunStateGuard() { ProgramState() = saved; }
    } restore;
    struct Case {
        TMessTypID meas;
        // Picks the decimals for an absorbance run: three for dsAbsAsOd, none for dsAbsAsmOD, two
        // for dsAbsAsTrans. So 1.4791 reads 1.479, 1479.1 reads 1479 and 33.1779 reads 33.18.
        TDisplaySettings mode;
        TProcessType process;
        double value;
        // vRawData is the class that gets redirected; vCV and an explicit format keep their own
        // digits in an absorbance run too.
        TNumberFormatRec format;
        const char* expected;
    } cases[] = {
        {MESSID_ABSORP, dsAbsAsOd, tpRawData, 1.4791, rec(vRawData), "1.479"},
        {MESSID_ABSORP, dsAbsAsOd, tpRawData, 1.7168, rec(vRawData), "1.717"},
        {MESSID_ABSORP, dsAbsAsOd, tpRawData, 0.4518, rec(vRawData), "0.452"},
        {MESSID_ABSORP, dsAbsAsOd, tpReplicateStat, 1.4292, rec(vRawData), "1.429"},
        {MESSID_ABSORP, dsAbsAsOd, tpCorrections, 1.4292, rec(vRawData), "1.429"},
        {MESSID_ABSORP, dsAbsAsOd, tpQuality, 1.4791, rec(vRawData), "1.479"},
        {MESSID_ABSORP, dsAbsAsmOD, tpRawData, 1479.1, rec(vRawData), "1479"},
        {MESSID_ABSORP, dsAbsAsTrans, tpReplicateStat, 33.1779, rec(vRawData), "33.18"},
        {MESSID_SPECTRO, dsAbsAsOd, tpRawData, 0.4518, rec(vRawData), "0.452"},
        {MESSID_ABSORP, dsAbsAsOd, tpRawData, 1.4791, explicitRec(1, tnFloat, false), "1.5"},
        {MESSID_ABSORP, dsAbsAsOd, tpReplicateStat, 12.345, rec(vCV), "12.3"},
        {MESSID_FLUO1, dsAbsAsOd, tpRawData, 1479.1, rec(vRawData), "1479"},
        {MESSID_FLUO1, dsAbsAsOd, tpReplicateStat, 1479.1, rec(vRawData), "1479"},
        {MESSID_UNDEF, dsAbsAsOd, tpRawData, 1.4791, rec(vRawData), "1"},
    };
    for (const Case& c : cases) {
        ProgramState().CurrentMeasType = c.meas;
        SetAbsorbanceDisplayMode(c.mode);
        EXPECT_EQ(FormatValue(c.value, c.format, true, c.process), c.expected)
            << c.meas << " " << c.mode << " " << c.process << " " << c.value;
    }
    // The user's standard format of OD values, and the digits an entry field accepts.
    ProgramState().CurrentMeasType = MESSID_ABSORP;
    SetAbsorbanceDisplayMode(dsAbsAsOd);
    EXPECT_EQ(GetFormatDigits(rec(vRawData), tpRawData), 3);
    // A reference to the stored list, so the edits below change the standard format itself.
    // RecomputeCurrentFormats then has to carry them into the formats in use.
    auto& standard = StandardFormats();
    auto od = std::find_if(standard.begin(), standard.end(), [](const auto& f) { return f.Key == vOd; });
    ASSERT_NE(od, standard.end());
    od->UserDefined = true;
    od->Digits = 2;
    od->Fixed = true;
    RecomputeCurrentFormats();
    // Raw data of an absorbance run borrows the vOd format, which now has two fixed digits, hence
    // 1.40 although trimming is allowed.
    EXPECT_EQ(FormatValue(1.4, rec(vRawData), true, tpRawData), "1.40");
}

TEST_F(NumberFormats, StrToValueReadsBothDecimalMarks)
{
    struct Case {
        const char* text;
        // Another whole number than 10 may be the base of the exponent: 1.2 x 2 E 3 is 1.2 * 2^3 =
        // 9.6. An E with no number after it is passed over, so 1.5E is 1.5. If nothing numeric
        // stands before the E, the digits after it are the number, as in abc E3.
        double expected; // NaN: no number
    } cases[] = {
        {"2.5", 2.5},
        {"2,5", 2.5},
        {"-12,5 kg", -12.5},
        {" 42 ", 42},
        {"5 sec", 5}, // words are no exponent
        {"12 EUR", 12},
        {"1 234,5", 1234.5}, // a blank groups
        {"1,5E3", 1500},
        {"1.5E3", 1500},
        {"1.5e3", 1500},
        {"1.5E-3", 0.0015},
        {"2E+2", 200},
        {"1.5 x 10 E 3", 1500},
        {"1.2 x 2 E 3", 9.6},
        {"1.5 x 2.5 E 3", 1.5}, // a base that is no integer: the mantissa alone
        {"1.5E", 1.5},
        {".5", 0.5},
        {"5.", 5},
        {"1,234.5", NaN}, // mixed marks
        {"1.234.567", NaN}, // repeated marks
        {"1,2,3", NaN},
        {"1.2.3E3", NaN},
        {"abc", NaN},
        {"", NaN},
        {"-", NaN},
        {".", NaN},
        {"1E999", NaN}, // out of range
        {"abc E3", 3},
    };
    // Runs the table under both marks, because the result must not depend on the program's own.
    for (QChar decimal : {QLatin1Char('.'), QLatin1Char(',')}) {
        TFormatSettings fs = GetFormatSettings();
        fs.DecimalSeparator = decimal;
        SetFormatSettings(fs);
        for (const auto& c : cases) {
            const double v = StrToValue(c.text);
            // NaN compares unequal to everything, itself included, so these rows need their own
            // check.
            if (std::isnan(c.expected))
                EXPECT_TRUE(std::isnan(v)) << c.text << " gives " << v;
            else
                EXPECT_DOUBLE_EQ(v, c.expected) << c.text << " with " << decimal.toLatin1();
        }
    }
    EXPECT_EQ(StrToValue("1.5E-3"), 0.0015); // the nearest double, not 1.5 * 0.001
    // A mantissa of 17 digits is not rounded to a double before the exponent applies.
    EXPECT_EQ(StrToValue("-2.1325000995008148E-174"), -2.1325000995008148E-174);
    EXPECT_EQ(StrToValue("5E-324"), 5E-324);

    // A failed read leaves the caller's variable alone, which the value 7 makes visible. Zero is a
    // proper result, so success is told by the return value and not by the number.
    double v = 7;
    EXPECT_FALSE(TryStrToValue("abc", v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(TryStrToValue("0", v));
    EXPECT_EQ(v, 0);
}

TEST_F(NumberFormats, NumberEditRegex)
{
    auto accepts = [](const QString& re, const QString& text) {
        // Anchored so that the whole text has to match; otherwise 1.2345 would pass on its first
        // part, 1.234.
        return QRegularExpression(QRegularExpression::anchoredPattern(re)).match(text).hasMatch();
    };
    // Raw data has no decimals here, so its mask has no place for a mark at all.
    EXPECT_EQ(GetNumberEditRegex(rec(vRawData), tpRawData), "-?\\d*");
    const QString od = GetNumberEditRegex(rec(vOd), tpRawData);
    // Either decimal mark may be typed, whatever the program's own; the marks are no wildcards.
    struct Case {
        QChar separator;
        const char* text;
        bool accepted;
    };
    // The apostrophe stands for a separator that is neither point nor comma: it is accepted
    // besides these two, but still only once. vOd allows three decimals, so 1.2345 fails.
    const Case cases[] = {{u'.', "-1.234", true}, {u'.', "1,25", true}, {u'.', "1x234", false}, {u'.', "1.2345", false},
        {u'.', "1.2.3", false}, {u',', "1,25", true}, {u',', "1.8", true}, {u',', "1,,2", false}, {u'\'', "1'5", true},
        {u'\'', "1.5", true}, {u'\'', "1'5'", false}};
    for (const Case& c : cases) {
        TFormatSettings fs = GetFormatSettings();
        fs.DecimalSeparator = c.separator;
        SetFormatSettings(fs);
        // Fetched again in each pass because the mask depends on the separator just set.
        const QString od = GetNumberEditRegex(rec(vOd), tpRawData);
        EXPECT_EQ(accepts(od, QString::fromLatin1(c.text)), c.accepted) << c.text << " with " << c.separator.toLatin1();
        double value = 0;
        // Ties mask and parser together: what the field lets through has to be readable with the
        // same separator.
        if (c.accepted) {
            EXPECT_TRUE(TryStrToValue(QString::fromLatin1(c.text), value))
                << c.text << " passes the mask but is read as no number";
        }
    }
    EXPECT_EQ(GetFormatDigits(explicitRec(5, tnFloat, false), tpRawData), 5);
    SetCycleMode(false);
    EXPECT_EQ(GetFormatDigits(rec(vCycleTimeS), tpRawData), 2); // interval time
}

TEST_F(NumberFormats, ChooseTimeUnitBorders)
{
    struct Case {
        // Mode 0 chooses by length: 300 s is still in seconds, 301 s in minutes, and 18000 s (5 h)
        // in hours. Mode 1 keeps seconds for long runs, and mode 2 gives clock time. In modes 0
        // and 1 a length of 1 s is shown in milliseconds.
        int mode;
        TMessTypID type;
        // When true, the measurement type picks the unit instead of the length: 500 s would be
        // minutes otherwise, but is given in microseconds or milliseconds in these rows.
        bool timeResolved;
        double seconds;
        TValueClass cls;
        const char* longUnit;
        // Empty for minutes and hours, whose formatted values already contain min or h.
        const char* shortUnit;
        // Turns seconds into the shown unit by multiplication, so 301 s times 1/60 is about 5.02
        // min.
        double factor;
    } cases[] = {
        {0, MESSID_FLUO1, false, 300, vCycleTimeS, "seconds", "s", 1},
        {0, MESSID_FLUO1, false, 301, vCycleTimeM, "minutes", "", 1.0 / 60},
        {0, MESSID_FLUO1, false, 17999, vCycleTimeM, "minutes", "", 1.0 / 60},
        {0, MESSID_FLUO1, false, 18000, vCycleTimeH, "hours", "", 1.0 / 3600},
        {0, MESSID_FLUO1, false, 2, vCycleTimeS, "seconds", "s", 1},
        {0, MESSID_FLUO1, false, 1, vCycleTimeS, "milliseconds", "ms", 1000},
        {1, MESSID_FLUO1, false, 1, vCycleTimeS, "milliseconds", "ms", 1000},
        {1, MESSID_FLUO1, false, 50000, vCycleTimeS, "seconds", "s", 1},
        {2, MESSID_FLUO1, false, 50000, vTimeFormat, "seconds", "", 1},
        {0, MESSID_TRF, true, 500, vCycleTimeS, "microseconds", "µs", 1000000},
        {0, MESSID_TRF2, true, 500, vCycleTimeS, "microseconds", "µs", 1000000},
        {0, MESSID_ALPHA, true, 500, vCycleTimeS, "milliseconds", "ms", 1000},
        {0, MESSID_FLUO1, true, 500, vCycleTimeS, "preset", "preset", -1}, // units left as they were
        {7, MESSID_FLUO1, false, 500, vNone, "preset", "preset", -1}, // unknown mode: nothing set
    };
    for (const auto& c : cases) {
        TNumberFormatOptions o = GetNumberFormatOptions();
        o.KinTimesAllwaysInSec = c.mode;
        SetNumberFormatOptions(o);
        // Preset to values the function does not produce, so that rows expecting them show which
        // outputs it leaves alone. For an unknown mode that is all four; for a time-resolved
        // MESSID_FLUO1 the class is still set.
        double factor = -1;
        TValueClass cls = vNone;
        QString longUnit = "preset", shortUnit = "preset";
        ChooseTimeUnit(c.type, c.timeResolved, c.seconds, factor, cls, longUnit, shortUnit);
        EXPECT_EQ(cls, c.cls) << c.mode << " " << c.seconds;
        EXPECT_EQ(longUnit, QString::fromUtf8(c.longUnit)) << c.mode << " " << c.seconds;
        EXPECT_EQ(shortUnit, QString::fromUtf8(c.shortUnit)) << c.mode << " " << c.seconds;
        EXPECT_DOUBLE_EQ(factor, c.factor) << c.mode << " " << c.seconds;
    }
}

TEST_F(NumberFormats, StandardFormatsOverrideTheirClassesAndRoundTripAsXml)
{
    // One entry of the list can cover several classes: setting vOd also changes vDeltaOD, and
    // setting vFP changes vAni.
    auto& standard = StandardFormats();
    auto od = std::find_if(standard.begin(), standard.end(), [](const auto& f) { return f.Key == vOd; });
    auto fp = std::find_if(standard.begin(), standard.end(), [](const auto& f) { return f.Key == vFP; });
    ASSERT_NE(od, standard.end());
    od->UserDefined = true;
    od->Digits = 5;
    od->Format = tnScience;
    od->Fixed = true;
    fp->UserDefined = true;
    fp->Digits = 3;
    RecomputeCurrentFormats();
    const TNumberFormatDef expectedOd {5, tnScience, true};
    EXPECT_EQ(GetCurrentNumberFormat(vDeltaOD), expectedOd); // covered by the same standard format
    EXPECT_EQ(GetCurrentNumberFormat(vAni).Digits, 3);
    EXPECT_EQ(GetFormatForProcess(vSD, tpReplicateStat).Digits, 3); // replicate SDs take the FP format
    EXPECT_EQ(GetFormatForProcess(vSD, tpRawData).Digits, 1);

    // Taken before the reset, so that the XML still holds the edits once the formats themselves
    // are back at their defaults.
    const QString xml = GetUserFormatsXML();
    EXPECT_TRUE(xml.contains("<FormatSettingsXML>"));
    EXPECT_TRUE(xml.contains("ValueClass=\"vOd\""));
    InitNumberFormats();
    EXPECT_EQ(GetCurrentNumberFormat(vDeltaOD), GetDefaultNumberFormat(vDeltaOD));
    SetUserFormatsFromXML(xml);
    EXPECT_EQ(GetCurrentNumberFormat(vDeltaOD), expectedOd);
    EXPECT_EQ(GetCurrentNumberFormat(vInt).Digits, 3);

    // Texts that change nothing, or only what they name.
    const TNumberFormatDef before = GetCurrentNumberFormat(vCV);
    SetUserFormatsFromXML("<FormatSettingsXML><UserNumberStandardFormats>"
                          "<ValueClassKey ValueClass=\"vCV\" FormatUserDef=\"true\">"
                          "<FormatType FormatNumDigits=\"4\">tnFloat</FormatType></ValueClassKey>"
                          "<ValueClassKey ValueClass=\"vBogus\" FormatUserDef=\"true\"/>"
                          "</UserNumberStandardFormats></FormatSettingsXML>");
    EXPECT_EQ(GetCurrentNumberFormat(vCV), before); // vCV is covered by the percentage format, not a key
    // Cut off in the middle of a tag. The formats read earlier stay as they are.
    SetUserFormatsFromXML("<FormatSettingsXML><UserNumberStandardFormats");
    EXPECT_EQ(GetCurrentNumberFormat(vDeltaOD), expectedOd);
    // Mixes usable and unusable parts: -1 counts as true, the unknown notation is skipped, the
    // digit count is cut to at most 30, and the fixed flag still comes through. The vOd entry with
    // false takes the user's format back.
    SetUserFormatsFromXML("<FormatSettingsXML><UserNumberStandardFormats>"
                          "<ValueClassKey ValueClass=\"vPercentCalc\" FormatUserDef=\"-1\">"
                          "<FormatType FormatNumDigits=\"2147483647\" FormatFixDigits=\"true\">tnNothing</FormatType>"
                          "</ValueClassKey>"
                          "<ValueClassKey ValueClass=\"vOd\" FormatUserDef=\"false\"/>"
                          "</UserNumberStandardFormats></FormatSettingsXML>");
    EXPECT_EQ(GetCurrentNumberFormat(vCV).Format, tnGeneral); // an unknown notation keeps the stored one
    EXPECT_TRUE(GetCurrentNumberFormat(vCV).Fixed);
    EXPECT_LE(GetCurrentNumberFormat(vCV).Digits, 30);
    EXPECT_EQ(GetCurrentNumberFormat(vDeltaOD), GetDefaultNumberFormat(vDeltaOD)); // no longer user-defined
    EXPECT_FALSE(FormatValue(1.5, rec(vCV), true, tpRawData).isEmpty());
}

TEST_F(NumberFormats, SeparatorAndAbsorbanceModes)
{
    // Set before the mode change, as the check below is that switching modes does not overwrite
    // it.
    SetTimeSeparator(QLatin1Char('.'));
    SetDecimalSeparatorMode(1);
    EXPECT_EQ(GetFormatSettings().DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(GetFormatSettings().ThousandSeparator, QLatin1Char(' '));
    EXPECT_EQ(GetFormatSettings().TimeSeparator, QLatin1Char('.')); // kept across mode changes
    SetDecimalSeparatorMode(0);
    EXPECT_EQ(GetDecimalSeparatorMode(), 0);
    EXPECT_EQ(GetFormatSettings().DecimalSeparator, SystemFormatSettings().DecimalSeparator);

    std::vector<TDisplaySettings> heard;
    SetAbsorbanceModeHandler([&](TDisplaySettings m) { heard.push_back(m); });
    SetAbsorbanceDisplayMode(dsEqual);
    SetAbsorbanceDisplayMode(dsAbsAsmOD);
    // The handler hears the resolved mode: dsEqual arrives as dsAbsAsOd.
    EXPECT_EQ(heard, (std::vector<TDisplaySettings> {dsAbsAsOd, dsAbsAsmOD}));
    EXPECT_EQ(GetAbsorbanceDisplayMode(), dsAbsAsmOD);
}

TEST_F(NumberFormats, Captions)
{
    struct Case {
        int unit;
        // For raw data the caption names the measurement and its unit, while classes such as vCV
        // or vAni bring their own caption. Some pairs have none and give an empty text, and unit
        // 10 gives Temperature even for vOd.
        TValueClass cls;
        TMessTypID type;
        const char* expected;
    } cases[] = {
        {6, vRawData, MESSID_FLUO1, "Fluorescence in RFU"},
        {5, vConcentration, MESSID_POLAR1, "Fluorescence in mP"},
        {2, vRawData, MESSID_ABSORP, "OD"},
        {9, vRawData, MESSID_ALPHA, "Alphascreen signal"},
        {2, vRawData, MESSID_SPECTRO, "OD"},
        {7, vKinCalc, MESSID_LUMI, "Luminescence in RLU"},
        {0, vRawData, MESSID_FLUO1, ""},
        {10, vOd, MESSID_ABSORP, "Temperature"},
        {16, vCV, MESSID_FLUO1, ""},
        {6, vCV, MESSID_FLUO1, "CV in %"},
        {6, vOd, MESSID_FLUO1, ""},
        {2, vDeltaOD, MESSID_ABSORP, "Delta OD"},
        {12, vTimeFormat, MESSID_FLUO1, "Time (hh:mm:ss)"},
        {6, vQualityCalc1, MESSID_FLUO1, "Z'"},
        {6, vQualityCalc2, MESSID_FLUO1, "Signal to Blank/Noise"},
        {6, vAni, MESSID_FLUO1, "Anisotropy"},
    };
    for (const auto& c : cases) {
        TNumberFormatRec r = rec(c.cls);
        EXPECT_EQ(GetValueAxisCaption(c.unit, r, c.type), QString::fromUtf8(c.expected)) << c.unit << " " << c.cls;
    }

    struct Enzyme {
        // The units follow from the plotted quantities, with velocity in µM/min. EE_EADIE has
        // velocity over concentration on x, (µM/min) / µM = 1/min; EE_SCATCHARD swaps these axes;
        // EE_LINEWEAVER inverts both quantities; EE_HANES divides concentration by velocity on y,
        // µM / (µM/min) = min.
        TEnzymEquations eq;
        bool shortCaptions;
        const char* x;
        const char* y;
    } enzyme[] = {
        {EE_MICHAELIS, true, "µM", "µM/min"},
        {EE_MICHAELIS, false, "Concentration in µM", "Reaction velocitiy in µM/min"},
        {EE_LINEWEAVER, true, "1/µM", "min/µM"},
        {EE_LINEWEAVER, false, "1 / Concentration (1/µM)", "1 / Reaction velocitiy (min/µM)"},
        {EE_EADIE, true, "1/min", "µM/min"},
        {EE_EADIE, false, "Reaction velocitiy / Concentration (1/min)", "Reaction velocitiy in µM/min"},
        {EE_SCATCHARD, true, "µM/min", "1/min"},
        {EE_SCATCHARD, false, "Reaction velocitiy in µM/min", "Reaction velocitiy / Concentration (1/min)"},
        {EE_HANES, true, "µM", "min"},
        {EE_HANES, false, "Concentration in µM", "Concentration / Reaction velocitiy (min)"},
    };
    for (const auto& e : enzyme) {
        QString x, y;
        // The concentration unit is passed as text and the time unit as stMin; the units in both
        // captions are put together from the two.
        GetEnzymeAxisCaptions(e.eq, stMin, QString::fromUtf8("µM"), e.shortCaptions, x, y);
        EXPECT_EQ(x, QString::fromUtf8(e.x)) << e.eq << e.shortCaptions;
        EXPECT_EQ(y, QString::fromUtf8(e.y)) << e.eq << e.shortCaptions;
    }
}
