#pragma once
// A saved workbook read straight from its file, without the export's code or a spreadsheet library: the parts of
// the ZIP archive (Stored or Deflate, through zlib) and the cells of its sheets as the XML holds them, so that a
// test sees the very text a spreadsheet reader gets.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace kivo::test {

// Every part of the archive by its name; empty with *error when the file is no archive this reader takes.
QMap<QString, QByteArray> ReadXlsxParts(const QString& file, QString* error = nullptr);

struct XlsxCell {
    QString Ref; // "B3"
    QString Type; // the t attribute: empty for a number, "s" a shared text, ...
    QString Value; // the text of <v> as stored
};
struct XlsxSheetXml {
    QString Part; // "xl/worksheets/sheet1.xml"
    std::vector<XlsxCell> Cells; // in file order
    QStringList ColumnWidths; // the width attributes of <col> as stored
};

// The worksheets in part-name order (sheet1, sheet2 ...); empty with *error when the file cannot be read.
std::vector<XlsxSheetXml> ReadXlsxSheets(const QString& file, QString* error = nullptr);

} // namespace kivo::test
