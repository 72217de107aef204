#pragma once
// The columns of the test-run list: which field of the test-run record each shows, how its text is shown, and
// whether the window shows it by default. The list itself is read by TTestRunManager::GetTestRunList in one
// query over the fields of the available columns.

#include "core/SemaIds.h"
#include "data/testruns/TestRunManager.h"

#include <QString>

#include <cstdint>

namespace kivo {

// How the window sorts and binds a column.
enum class TColumnValueKind : uint8_t { Text, Date, Time, Integer, Number };

using TColumnConverter = QString (*)(const QString& text);

struct TGridColDef {
    TSemaId Sema = SN_Unknown;
    const char* DefaultField = ""; // used when the map names no field
    int32_t FieldIndex = 0;
    int32_t Width = 0;
    const char* Caption = ""; // empty: the map's title of the sema
    TColumnConverter Converter = nullptr;
    TColumnValueKind Kind = TColumnValueKind::Text;
    bool Visible = false;
};

// The column definitions, TestRunColumnCount of them.
const TGridColDef& TestRunColumn(TTestRunColumn column);
// Whether the table had the column's field at the last listing.
bool TestRunColumnAvailable(TTestRunColumn column);
// The visibility chosen in KIVO.INI [TestrunTable] for the column's sema, else its default; false outside the range.
bool GetColumnVisible(TTestRunColumn column);

// "yes" for a non-empty signature text.
QString SignedText(const QString& text);
// "yes" for the scan modes 2 and 3.
QString WellScanText(const QString& text);
// The long name of the measurement type (the number AND 127); "Unknown" for no number or one outside the table.
QString MeasTypeText(const QString& text);

// The fields every test-run table addresses by fixed name: the stored settings text and the export mark.
inline const QString StoredSettingsField = QStringLiteral("ST_MISC");
inline const QString ExportMarkField = QStringLiteral("SELEXP");

// The chosen reader's short id begins with these letters ("TD" for "TD2").
bool ReaderLettersAre(const char* letters);

// Files larger than this make a run large (the loading message warns).
inline constexpr qint32 LargeTestRunBytes = 0x4FFFFF;

} // namespace kivo
