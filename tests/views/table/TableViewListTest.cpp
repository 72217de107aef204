/*
 * Checks how table cells are stored and in which forms they are read back. A test fills a TWells
 * record by record and moves it into a TTableViewList together with the headers; from then on the
 * list answers with a display text, a sort value, the stored value or the value for Excel. The
 * header's value type and the cell's number format decide the conversion, so the helpers let a
 * test vary both. The same list also serves as a Qt item model whose roles hand out these forms.
 */
#include "views/table/TableViewList.h"

#include "core/StringUtils.h"
#include "core/formats/FormatSettings.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kivo;

namespace list_test {

// NaN compares unequal to everything, itself included, so checks on it use std::isnan or look for
// a replacement such as an invalid QVariant.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Columns: 0 row letter (text), 1 column number (integer), 2 a value (floating point), 3 a text column, 4 a date.
enum { cLetter, cCol, cValue, cText, cDate, ColumnCount };

// DataIndex equals the position in the array, so the enum values serve both as header positions
// and as cell indexes.
THeaderArray Headers()
{
    THeaderArray headers(ColumnCount);
    const uint8_t types[ColumnCount] = {cvtText, cvtInteger, cvtFloat, 2, cvtDateTime};
    for (int i = 0; i < ColumnCount; ++i) {
        headers[size_t(i)].DataIndex = i;
        headers[size_t(i)].ValueType = types[i];
        // ItemModelRoles relies on the difference: 0 comes out as left alignment and 1 as right.
        headers[size_t(i)].Alignment = i == cCol ? 0 : 1;
        headers[size_t(i)].Caption = QStringLiteral("c%1").arg(i);
    }
    return headers;
}

// Two fixed decimals, so 1.5 shows as "1.50". The value class is a parameter because cutting a
// unit off a text depends on it.
TNumberFormatRec Format(TValueClass valueClass)
{
    TNumberFormatRec format;
    format.ValueClass = valueClass;
    format.Explicit = true;
    format.Digits = 2;
    format.Format = tnFloat;
    format.Fixed = true;
    return format;
}

// Two wells: A1 with the value 1.5, A2 with NaN and an unused value cell.
TWells TwoWells()
{
    TWells wells(ColumnCount);
    for (int c = 1; c <= 2; ++c) {
        // AddRow returns the index of the new record, 0 and then 1, which the cell setters need.
        // The third argument is the active flag, so A2 is deactivated.
        const int32_t r = wells.AddRow(1, c, c == 1, CONTID_SAMPLE, 3, Format(vRawData));
        wells.SetText(r, cLetter, "A");
        wells.SetValue(r, cCol, c);
        wells.SetNumber(r, cValue, c == 1 ? 1.5 : NaN);
    }
    wells.SetUsed(1, cText, false);
    wells.SetColor(0, cValue, 0x0000FF);
    return wells;
}

class TableViewList : public ::testing::Test {
protected:
    // Runs after the list member has been constructed but before the test body, so the formats are
    // ready when the first text is asked for.
    void SetUp() override { InitNumberFormats(); }
    TTableViewList list {TwoWells(), Headers()};
};

} // namespace list_test
using namespace list_test;

TEST(TableWells, CompactCellsKeepWhatWasStored)
{
    TWells wells(3);
    EXPECT_EQ(wells.AddRow(2, 5, false, CONTID_UNDEF, 7, Format(vRawData)), 0);
    wells.SetValue(0, 0, QStringLiteral("x"));
    wells.SetValue(0, 1, qint64(12));
    // Gives one cell a format of its own; cell 1 must keep the format passed to AddRow.
    wells.SetFormat(0, 2, Format(vConcentration));
    EXPECT_EQ(wells.AddRow(2, 6, true, CONTID_BLANK, 1, Format(vRawData)), 1);
    wells.SetValue(1, 0, QStringLiteral("x")); // the pool keeps one copy of a repeated text
    wells.SetValue(1, 1, QDate(2024, 3, 1));

    const TTableWellRow first = wells[0];
    EXPECT_EQ(first.ColumnCount(), 3);
    EXPECT_EQ(first.Row(), 2);
    EXPECT_EQ(first.Col(), 5);
    EXPECT_FALSE(first.Active());
    EXPECT_EQ(first.ContentID(), CONTID_UNDEF);
    EXPECT_EQ(first.GroupColorIndex(), 7);
    EXPECT_EQ(first.Values(0), QVariant(QStringLiteral("x")));
    // The type is checked apart from the number, since toLongLong would also convert a stored
    // double or text.
    EXPECT_EQ(first.Values(1).typeId(), QMetaType::LongLong);
    EXPECT_EQ(first.Values(1).toLongLong(), 12);
    EXPECT_EQ(first.Values(2), QVariant(QString())) << "a new cell holds the empty text";
    EXPECT_TRUE(first.Used(2));
    EXPECT_EQ(first.Colors(2), NoCellColor);
    EXPECT_EQ(first.Formats(1), Format(vRawData));
    EXPECT_EQ(first.Formats(2), Format(vConcentration));
    EXPECT_EQ(wells[1].Values(0), QVariant(QStringLiteral("x")));
    // The cell was given a QDate but is read as a date and time, so only the date part is
    // compared.
    EXPECT_EQ(wells[1].Values(1).toDateTime().date(), QDate(2024, 3, 1));
    EXPECT_EQ(wells[1].ContentID(), CONTID_BLANK);
}

TEST_F(TableViewList, EmptyTableReadsNothing)
{
    TTableViewList empty(TWells(ColumnCount), Headers());
    // The tester checks the rules Qt sets for item models; in Warning mode it logs a violation and
    // does not fail the test.
    QAbstractItemModelTester tester(&empty, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(empty.GetRecordCount(), 0);
    QVariant raw;
    // The loop runs from one below the first item to one past the last. With no records, the valid
    // items in between must be refused as well.
    for (int item = -1; item <= ColumnCount; ++item) {
        EXPECT_EQ(empty.GetDisplayText(0, item), QString());
        EXPECT_FALSE(empty.GetValue(0, item).isValid());
        EXPECT_FALSE(empty.GetInfoForCompare(0, item, raw));
        // Here the answer is the empty text, whereas GetValue returns an invalid QVariant for the
        // same cell.
        EXPECT_EQ(GetTableCellValue(&empty, 0, item, "mg/l"), QVariant(QString()));
    }
    empty.SetValue(0, cValue, 2.0); // ignored, no crash
    EXPECT_FALSE(GetTableWellRow(&empty, 0).IsValid());
}

TEST_F(TableViewList, RowsOutsideTheTableAreCleared)
{
    // The valid records are 0 and 1, so these are the nearest indexes on either side.
    for (const int32_t index : {-1, 2}) {
        const TTableWellRow row = GetTableWellRow(&list, index);
        EXPECT_EQ(row.Row(), -1) << index;
        EXPECT_EQ(row.Col(), -1) << index;
        EXPECT_EQ(row.ColumnCount(), 0) << index;
    }
    // A null list gives the same cleared row as a bad index, so callers can ask before a table
    // exists.
    EXPECT_EQ(GetTableWellRow(nullptr, 0).Row(), -1);
    const TTableWellRow second = GetTableWellRow(&list, 1);
    EXPECT_EQ(second.Col(), 2);
    EXPECT_EQ(second.GroupColorIndex(), 3);
    EXPECT_EQ(GetTableItemIndex(&list, cDate), cDate);
    EXPECT_EQ(GetTableItemIndex(&list, ColumnCount), -1);
    EXPECT_TRUE(TTableViewList::IsNativeCompare());
}

// A NaN cell is read in three ways: as "n.a." for display, as an invalid value for sorting, and as
// the NaN itself for comparing.
TEST_F(TableViewList, DisplayTextAndSortValue)
{
    EXPECT_EQ(list.GetDisplayText(0, cLetter), "A");
    EXPECT_EQ(list.GetDisplayText(0, cValue), "1.50");
    EXPECT_EQ(list.GetDisplayText(1, cValue), "n.a.");
    EXPECT_FALSE(list.GetValue(1, cValue).isValid()) << "NaN sorts as no value";
    QVariant raw;
    ASSERT_TRUE(list.GetInfoForCompare(1, cValue, raw));
    EXPECT_TRUE(std::isnan(raw.toDouble())) << "compare information is the stored value";
    EXPECT_EQ(list.GetValue(0, cValue).toDouble(), 1.5);
    EXPECT_EQ(list.GetValue(0, cCol).toLongLong(), 1);
}

TEST_F(TableViewList, TextsConvertByTheColumnsValueType)
{
    TWells wells(ColumnCount);
    const int32_t r = wells.AddRow(1, 1, true, CONTID_SAMPLE, 0, Format(vConcentration));
    wells.SetText(r, cLetter, "1,5E3");
    wells.SetText(r, cCol, "1,5E3");
    wells.SetText(r, cValue, "1,5E3");
    wells.SetText(r, cText, "5 mg/l");
    wells.SetText(r, cDate, "no date");
    // The other cells keep the concentration format of the row; this one serves as the
    // counterexample for cutting units.
    wells.SetFormat(r, cLetter, Format(vRawData));
    TTableViewList texts(std::move(wells), Headers());

    struct Case {
        int item;
        QVariant sortValue;
        QVariant excelValue;
    };
    // The comma is read as a decimal sign, so "1,5E3" is 1.5 * 1000 = 1500, a qint64 in the
    // integer column and a double in the floating-point one. Cutting "mg/l" off "5 mg/l" leaves "5
    // " with its blank. A text that is no date gives no sort value and exports as the empty text.
    const Case cases[] = {
        {cLetter, QStringLiteral("1,5E3"), QStringLiteral("1,5E3")},
        {cCol, qint64(1500), qint64(1500)},
        {cValue, 1500.0, QStringLiteral("1,5E3")}, // floating-point cells go to Excel as they stand
        {cText, QStringLiteral("5 mg/l"), QStringLiteral("5 ")}, // the unit is cut off concentration texts
        {cDate, QVariant(), QString()},
    };
    for (const Case& c : cases) {
        const QVariant value = texts.GetValue(0, c.item);
        EXPECT_EQ(value, c.sortValue) << c.item;
        // QVariant may treat the integer 1500 and the double 1500.0 as equal, so the type needs
        // its own check.
        EXPECT_EQ(value.typeId(), c.sortValue.typeId()) << c.item;
        EXPECT_EQ(GetTableCellValue(&texts, 0, c.item, "mg/l"), c.excelValue) << c.item;
    }
    EXPECT_EQ(GetTableCellValue(&texts, 0, cText, "  "), QVariant(QStringLiteral("5 mg/l"))) << "a blank cut text";
    // The same text in a cell of another value class stays whole.
    EXPECT_EQ(GetTableCellValue(&texts, 0, cLetter, "E3"), QVariant(QStringLiteral("1,5E3")));
    EXPECT_EQ(GetTableCellValue(&list, 1, cValue, {}), QVariant(QString())) << "NaN exports as the empty text";
    EXPECT_EQ(GetTableCellValue(&list, 0, cValue, {}), QVariant(1.5));
}

TEST_F(TableViewList, DatesReadWithTheProgramsDateFormat)
{
    TWells wells(ColumnCount);
    wells.AddRow(1, 1, true, CONTID_SAMPLE, 0, Format(vRawData));
    // The text is written with the configured format, so the test holds whatever order and
    // separators that format uses.
    const QString text = QDate(2023, 11, 5).toString(GetFormatSettings().ShortDateFormat);
    QDate expected;
    ASSERT_TRUE(TryStrToDate(text, expected));
    // If day and month were swapped, 5 November would come back as 11 May and the day would be 11.
    EXPECT_EQ(expected.day(), 5);
    wells.SetText(0, cDate, text);
    TTableViewList dates(std::move(wells), Headers());
    EXPECT_EQ(dates.GetValue(0, cDate).toDateTime().date(), expected);
    EXPECT_EQ(GetTableCellValue(&dates, 0, cDate, {}).toDateTime().date(), expected);
}

TEST_F(TableViewList, Editing)
{
    struct Case {
        int record;
        int item;
        QVariant edit;
        QVariant stored;
    };
    const Case cases[] = {
        {0, cValue, 2.25, 2.25}, {0, cValue, QStringLiteral("3,5"), 3.5},
        {0, cValue, QStringLiteral("abc"), 1.5}, // no number: the cell keeps its value
        {0, cCol, QStringLiteral("7,9"), 7.9}, // numbers are stored as they are, integer columns too
        {0, cCol, QVariant(), 1}, // neither number nor text
        {0, cText, 4, 4}, // text columns take the value as given
        {1, cText, QStringLiteral("x"), QString()}, // an unused cell refuses edits
        {2, cValue, 9.0, QVariant()}, // outside the rows
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh list, so an earlier edit of the same cell cannot influence
        // the stored value.
        TTableViewList edited(TwoWells(), Headers());
        edited.SetValue(c.record, c.item, c.edit);
        QVariant raw;
        // For record 2 the call finds no cell and raw stays invalid, which matches the expected
        // QVariant().
        edited.GetInfoForCompare(c.record, c.item, raw);
        EXPECT_EQ(raw, c.stored) << c.record << " " << c.item << " " << c.edit.toString().toStdString();
    }
}

TEST_F(TableViewList, ItemModelRoles)
{
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.columnCount(), ColumnCount);
    EXPECT_EQ(list.headerData(cDate, Qt::Horizontal).toString(), "c4");
    const QModelIndex value = list.index(0, cValue);
    EXPECT_EQ(list.data(value).toString(), "1.50");
    EXPECT_EQ(list.data(value, TTableViewList::SortValueRole).toDouble(), 1.5);
    EXPECT_EQ(list.data(value, TTableViewList::CellColorRole).toUInt(), 0x0000FFu);
    // The alignment may carry a vertical part as well; the mask keeps only the horizontal one for
    // the comparison.
    EXPECT_EQ(
        list.data(value, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(list.data(list.index(0, cCol), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
        Qt::AlignLeft);
    EXPECT_FALSE(list.data(list.index(1, cText), TTableViewList::UsedRole).toBool());

    EXPECT_FALSE(list.flags(value) & Qt::ItemIsEditable) << "read-only unless asked";
    // setData checks the switch itself, so a caller that ignores flags() cannot change a read-only
    // list.
    EXPECT_FALSE(list.setData(value, 4.0));
    list.SetEditable(true);
    EXPECT_TRUE(list.flags(value) & Qt::ItemIsEditable);
    // The switch does not open unused cells: a cell must be both in an editable list and in use.
    EXPECT_FALSE(list.flags(list.index(1, cText)) & Qt::ItemIsEditable);
    EXPECT_TRUE(list.setData(value, 4.0));
    EXPECT_EQ(list.data(value).toString(), "4.00");
    // The false result tells the view that the text was refused, as no number can be read from it.
    EXPECT_FALSE(list.setData(value, QStringLiteral("no number")));
}
