/*
 * Compares two quick ways of producing table text with the ordinary ones and requires equal
 * results. TCellTextFormatter is checked against WellValueText and FormatValue, first with chosen
 * values and then with random ones, and CSV rows written directly from the display rows are
 * checked against those written from a snapshot. The decimal separator is part of the global
 * format settings, so DecimalSeparator changes it for one scope and the objects under test are
 * created inside that scope.
 */
#include "views/table/CellText.h"

#include "core/formats/FormatSettings.h"
#include "views/table/CsvTableWriter.h"
#include "views/table/TableDisplayRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace kivo;

namespace cell_text_test {

TNumberFormatRec Explicit(TNumberFormat format, int digits, bool fixed)
{
    TNumberFormatRec rec;
    rec.Explicit = true;
    rec.Format = format;
    rec.Digits = digits;
    rec.Fixed = fixed;
    return rec;
}

// The decimal separator set for one scope.
class DecimalSeparator {
public:
    // Saves the complete settings before changing the separator, so the destructor can put them
    // back, also when a failed assertion leaves the test early. Nested scopes work because each
    // restores what it found.
    explicit DecimalSeparator(QChar separator)
        : m_saved(GetFormatSettings())
    {
        TFormatSettings settings = m_saved;
        settings.DecimalSeparator = separator;
        SetFormatSettings(settings);
    }
    ~DecimalSeparator() { SetFormatSettings(m_saved); }

private:
    TFormatSettings m_saved;
};

// The fast texts are WellValueText's, byte for byte, for the process that made the value (a blank correction shows
// raw data in the absorbance format); the plain fixed-point cases go through the fast path.
TEST(CellTextFormatter, GivesWellValueTextsForTrickyValues)
{
    InitNumberFormats();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Picks values where rounding goes wrong easily: exact halves such as 0.125, decimals like
    // 2.675 that a double holds only approximately, and 9.9995, where a carry may add a digit.
    // With three digits, -4e-4 rounds to zero but has a minus sign to deal with. The largest
    // double needs 309 digits before the separator.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1.0005, 2.675, 0.045, 0.0445,
        9.9995, 99.995, 999999.5, 1234567.891, -1234567.891, 1e15, 1e22, 1.7976931348623157e308, 1e-7, 5e-7, -4e-4,
        0.0004999, 123.456, 16.0625, 1.0 / 3.0, -2.0 / 3.0, 4.35, 0.1 + 0.2, 65535.0, nan, inf, -inf};
    const TNumberFormatRec formats[] = {Explicit(tnFloat, 3, true), Explicit(tnFloat, 3, false),
        Explicit(tnFloat, 0, true), Explicit(tnFloat, 1, false), Explicit(tnFloat, 30, true),
        Explicit(tnGeneral, 2, false), Explicit(tnGeneral, 6, true), Explicit(tnScience, 3, true),
        InitNumberFormat(vRawData, tpRawData), InitNumberFormat(vConcentration, tpStandardsCalculation),
        InitNumberFormat(vCycleTimeM, tpRawData), InitNumberFormat(vCycleTimeS, tpRawData)};
    int fast = 0;
    for (const QChar separator : {QChar(u'.'), QChar(u','), QChar(0x066B)}) {
        const DecimalSeparator scope(separator);
        // A new formatter for each separator, made after the settings have changed, so nothing is
        // carried over from the previous one.
        const TCellTextFormatter formatter;
        for (const TNumberFormatRec& format : formats)
            for (const TProcessType process : {tpRawData, tpCorrections, tpTableCalculation})
                for (const double value : values) {
                    char buffer[TCellTextFormatter::BufferSize];
                    // A negative result means that the fast path did not take the value. Text is
                    // compared either way, so this only counts how often the path was used.
                    fast += formatter.Format(value, format, process, buffer) >= 0 ? 1 : 0;
                    EXPECT_EQ(formatter.Text(value, format, process), WellValueText(value, format, process))
                        << value << " digits " << format.Digits << " format " << int(format.Format) << " process "
                        << int(process) << " separator " << int(separator.unicode());
                }
    }
    // The loops make 3 * 12 * 3 * 36 = 3888 combinations. Without this check the comparisons would
    // still pass if the fast path took none of them.
    EXPECT_GT(fast, 300) << "the fixed-point cases take the fast path";
}

TEST(CellTextFormatter, GivesFormatValuesTextsForRandomValuesAndFormats)
{
    InitNumberFormats();
    // The fixed seed repeats the same sequence on each run with the same library, so a failure can
    // be reproduced.
    std::mt19937_64 random(71);
    std::uniform_int_distribution<int> digits(0, 12);
    std::uniform_int_distribution<int> exponent(-12, 16);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    const TCellTextFormatter formatter;
    for (int i = 0; i < 20000; ++i) {
        // Fixed changes after every three values, so both formats occur with and without it: i = 0
        // is general and fixed, i = 3 general and not fixed.
        const TNumberFormatRec format = Explicit(i % 3 == 0 ? tnGeneral : tnFloat, digits(random), (i / 3) % 2 == 0);
        double value = mantissa(random) * std::pow(10.0, exponent(random));
        // For example, 1.2341 becomes 1.234 + 0.0005 = 1.2345. For very large values the addition
        // is lost in the double's precision.
        if (i % 5 == 0)
            value = std::round(value * 1000) / 1000 + 0.0005; // halves at the third digit
        // Asserts rather than expects, so the first mismatch ends the loop instead of reporting up
        // to 20000 of them.
        ASSERT_EQ(formatter.Text(value, format, tpRawData), FormatValue(value, format, true, tpRawData))
            << value << " digits " << format.Digits << " format " << int(format.Format);
    }
}

// The rows written straight from the list are the snapshot's rows, also where a decimal comma meets the separator
// "," (quoted) and for texts, integers and NaN.
TEST(CellTextFormatter, CsvRowsEqualTheSnapshotsRows)
{
    InitNumberFormats();
    const double values[] = {1.5, -2.25, 1234567.891, std::nan(""), 0.0005, 1e-9, 2.5};
    THeaderArray headers(3);
    for (int i = 0; i < 3; ++i) {
        headers[size_t(i)].DataIndex = i;
        headers[size_t(i)].ValueType = i == 0 ? cvtText : (i == 1 ? cvtInteger : cvtFloat);
        headers[size_t(i)].Caption = QStringLiteral("C%1").arg(i);
    }
    TWells wells(3);
    int row = 0;
    for (const double value : values) {
        ++row;
        // Varies the format by row: row 2 is general with 2 digits, row 3 is float with 3 digits
        // and fixed.
        const int32_t r = wells.AddRow(
            1, row, true, CONTID_SAMPLE, 0, Explicit(row % 2 ? tnFloat : tnGeneral, row % 4, row % 3 == 0));
        // The text of row 2 contains a semicolon, a comma and quotes, so it needs escaping with
        // more than one of the separators below.
        wells.SetText(r, 0, row == 2 ? QStringLiteral("a;b,\"c\"") : QStringLiteral("S%1").arg(row));
        wells.SetValue(r, 1, row);
        wells.SetNumber(r, 2, value);
    }
    const TTableViewList list(std::move(wells), headers);
    TTableDisplayRows rows;
    // The rows get the list's address, so the list has to outlive them; it is declared first and
    // destroyed last.
    rows.SetList(&list);
    rows.Update();
    // Deliberately not ascending: both writers get the same sequence, so the comparison covers the
    // order too.
    const std::vector<int32_t> items {2, 0, 1};
    for (const QChar decimal : {QChar(u'.'), QChar(u',')}) {
        const DecimalSeparator scope(decimal);
        for (const QString& separator : {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("||")}) {
            TCsvTableWriter direct(separator);
            direct.AppendRows(rows, items);
            TCsvTableWriter snapshot(separator);
            for (const QStringList& texts : TableSnapshot(rows, items).Rows)
                snapshot.AppendRow(texts);
            EXPECT_EQ(direct.Data(), snapshot.Data()) << separator.toStdString() << " " << char(decimal.unicode());
        }
    }
}

} // namespace cell_text_test
