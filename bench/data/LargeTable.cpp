/*
 * Builds the table record by record from formulas on the record and cycle numbers, with no random
 * input, so each call writes the same values. The path is returned only once the table has closed
 * successfully, so a caller that gets one can open the file.
 */
#include "bench/data/LargeTable.h"

#include "readerlibs/dbfio/Dbfio.h"

#include <cmath>
#include <vector>

namespace kivo::bench {

QString WriteLargeTable(const QString& folder, int number)
{
    using kivo::dbfio::Field;
    std::vector<Field> fields {{"WELLNUM", 'C', 4, 0}, {"CONTENT", 'C', 6, 0}, {"CH", 'C', 2, 0}};
    for (int c = 1; c <= kLargeTableCycles; ++c)
        fields.push_back({"M" + std::to_string(c), 'N', 16, 4});
    // With these ten there are 123 fields, within dBASE III's limit of 128.
    for (Field f : {Field {"KONZ_MANT", 'N', 10, 5}, Field {"KONZ_CHAR", 'N', 3, 0}, Field {"DILUTION", 'N', 10, 3},
             Field {"MTIME", 'N', 12, 3}, Field {"TEMP", 'N', 5, 1}, Field {"VOLPUMP1", 'N', 6, 1},
             Field {"VOLPUMP2", 'N', 6, 1}, Field {"VOLPUMP3", 'N', 6, 1}, Field {"VOLPUMP4", 'N', 6, 1},
             Field {"SAMPLEID", 'C', 20, 0}})
        fields.push_back(f);
    const QString path = folder + QStringLiteral("/%1.DBF").arg(number);
    kivo::dbfio::Table t;
    if (!t.create(path.toStdString(), kivo::dbfio::Level::Dbase3, fields))
        return QString();
    for (int r = 0; r < kLargeTableRecords; ++r) {
        const int i = t.appendRecord();
        t.setValue(i, 0, "A01");
        t.setValue(i, 1, "X12");
        t.setValue(i, 2, std::to_string(r % 2 + 1));
        for (int c = 0; c < kLargeTableCycles; ++c)
            t.setNumber(i, 3 + c, 1000.0 * std::sin(r * 0.01 + c) + 2000.0);
        // Columns 0 to 2 are text and 3 to 112 the cycles, so these offsets give 115 (DILUTION),
        // 116 (MTIME) and 117 (TEMP).
        t.setNumber(i, 3 + kLargeTableCycles + 2, 1.0);
        t.setNumber(i, 3 + kLargeTableCycles + 3, r * 0.5);
        t.setNumber(i, 3 + kLargeTableCycles + 4, 25.0);
    }
    return t.close() ? path : QString();
}

} // namespace kivo::bench
