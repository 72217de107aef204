// The list texts of the test-run settings groups on arbitrary bytes: every reader takes any text without harm,
// keeps only entries inside its bounds, and what it kept writes and reads back to the same entries.
#include "settings/SettingsTextForms.h"
#include "tests/support/FuzzCheck.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const TReadList<TCell> cells = ReadCellList(text, 16, 24);
    for (const TCell& c : cells.Items)
        FUZZ_CHECK(c.Row >= 1 && c.Row <= 16 && c.Col >= 1 && c.Col <= 24);
    const TReadList<TCell> cellsAgain = ReadCellList(CellListText(cells.Items), 16, 24);
    FUZZ_CHECK(cellsAgain.Items == cells.Items && cellsAgain.Skipped == 0);

    const TReadList<TWellScanSetting> scans = ReadScanPoints(text, 8, 12, 7);
    for (const TWellScanSetting& w : scans.Items) {
        FUZZ_CHECK(!w.Points.empty());
        for (const TCell& p : w.Points)
            FUZZ_CHECK(p.Row >= 0 && p.Row < 7 && p.Col >= 0 && p.Col < 7);
    }
    const TReadList<TWellScanSetting> scansAgain = ReadScanPoints(ScanPointsText(scans.Items), 8, 12, 7);
    FUZZ_CHECK(ScanPointsText(scansAgain.Items) == ScanPointsText(scans.Items) && scansAgain.Skipped == 0);

    const TReadList<int32_t> rows = ReadRowPositions(text);
    FUZZ_CHECK(ReadRowPositions(RowPositionsText(rows.Items)).Items == rows.Items);

    const QStringList values = ReadValueList(text);
    bool plain = true;
    for (const QString& v : values)
        plain = plain && !v.contains(QLatin1Char('(')) && !v.contains(QLatin1Char(')'));
    if (plain)
        FUZZ_CHECK(ReadValueList(ValueListText(values)) == values);

    const std::vector<bool> checks = ReadChecks(text, 40);
    FUZZ_CHECK(ReadChecks(CheckText(checks), 40) == checks);
    return 0;
}
