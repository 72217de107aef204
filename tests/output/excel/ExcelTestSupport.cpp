/*
 * Turns finished workbooks into short texts that tests can compare whole. The exporters hand a
 * workbook to the installed sink, which owns it from then on, and the readers work on that kept
 * copy. FilledCells builds on CellText, so both write numbers alike.
 */
#include "tests/output/excel/ExcelTestSupport.h"

namespace kivo::test {

void KeptWorkbooks::TakeWorkbook(std::unique_ptr<Workbook> workbook, const QString& testName)
{
    Books.push_back(std::move(workbook));
    TestNames << testName;
}

void LineDescriber::DescribeNode(IInfoObject*, IDisplayInfo& target)
{
    for (const QString& line : Lines)
        target.AddLine(line, 0);
}

QStringList SheetNames(const Workbook& book)
{
    QStringList names;
    for (int i = 0; i < book.SheetCount(); ++i)
        names << book.SheetName(i);
    return names;
}

QString CellText(const Workbook& book, int sheet, int row, int col)
{
    const QVariant value = book.Value(sheet, row, col);
    if (!value.isValid())
        return {};
    // Fifteen digits hide binary rounding noise, and a whole number shows no decimals: 12, not
    // 12.0.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QStringList FilledCells(const Workbook& book, int sheet)
{
    QStringList cells;
    const int rows = book.RowCount(sheet);
    for (int r = 0; r < rows; ++r)
        for (int c : book.CellColumns(sheet, r)) {
            const QString text = CellText(book, sheet, r, c);
            // Drops cells that have only a format, and empty strings too.
            if (!text.isEmpty())
                cells << QStringLiteral("%1,%2=%3").arg(r).arg(c).arg(text);
        }
    return cells;
}

int FilledColumns(const Workbook& book, int sheet, int row)
{
    int count = 0;
    // Unlike FilledCells, this counts an empty string as filled.
    for (int c : book.CellColumns(sheet, row))
        count += book.Value(sheet, row, c).isValid() ? 1 : 0;
    return count;
}

} // namespace kivo::test
