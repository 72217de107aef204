#pragma once
// The text forms of list values in the test-run settings: cell lists "(row;col)", value lists "(text)", excluded
// scan points "(row;col;[x,y][x,y])", row positions "p;p;" and check strings of "x" and "-". Stored texts may be
// damaged or hand-edited: a reader keeps every entry that reads and counts the ones it had to skip, so one bad
// entry never costs the rest of the group.

#include "core/BaseClasses.h"
#include "core/TypeDefs.h"
#include "core/settings/SettingsDocuments.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace kivo {

// What a list text gave: the entries that read, and how many were skipped (with the first of them, for the report).
template <class T> struct TReadList {
    std::vector<T> Items;
    int Skipped = 0;
    QString FirstSkipped;
};

// Most entries a list text may hold; the rest of a longer text is skipped.
inline constexpr int MaxListEntries = 100000;

// A stored value in the wanted type, or the default when it does not convert.
int32_t StoredInt(const TSettingValue& v, int32_t def);
bool StoredBool(const TSettingValue& v, bool def);
double StoredDouble(const TSettingValue& v, double def);
QString StoredString(const TSettingValue& v, const QString& def);

QString CellListText(const TCellArray& cells);
// Cells outside 1..rows and 1..cols are skipped (no bound where rows or cols is 0 or less).
TReadList<TCell> ReadCellList(const QString& text, int32_t rows, int32_t cols);

QString ValueListText(const QStringList& values);
// An entry runs to the next ")"; text outside the parentheses is ignored.
QStringList ReadValueList(const QString& text);

QString ScanPointsText(const TWellScanSettingArray& wells);
// Wells outside the plate are skipped, so are points outside 0..matrix-1 (no bound for a matrix of 0 or less); a
// well left without points is dropped.
TReadList<TWellScanSetting> ReadScanPoints(const QString& text, int32_t rows, int32_t cols, int32_t matrix);

QString RowPositionsText(const std::vector<int32_t>& positions);
// Every ";"-separated part in turn; a part that is no integer is skipped and its place kept as -1 (hidden), so the
// positions after it still reach their rows.
TReadList<int32_t> ReadRowPositions(const QString& text);

// "x" for a checked item, "-" for one that is not.
QString CheckText(const std::vector<bool>& checks);
// count items; item j is checked when character j of the text is "x" (unchecked beyond the text).
std::vector<bool> ReadChecks(const QString& text, int count);

// One report per attribute that had entries skipped, naming the group and the first skipped entry.
template <class T> void ReportSkippedEntries(const TReadList<T>& list, const QString& groupId, const QString& name);
void ReportSkippedEntries(int skipped, const QString& first, const QString& groupId, const QString& name);

template <class T> void ReportSkippedEntries(const TReadList<T>& list, const QString& groupId, const QString& name)
{
    ReportSkippedEntries(list.Skipped, list.FirstSkipped, groupId, name);
}

} // namespace kivo
