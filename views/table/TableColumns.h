#pragma once
// The column descriptions of the data table that need no data: the well columns and their order, which cycles a
// cycle choice shows, and the captions and colours of data and wavelength columns.

#include "views/table/TableViewList.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace kivo {

// "Sample", "Blank", ..., "unused" by content id; "unused" outside them.
QString ContentKindName(TContentID content);

// The well columns: "Well\nRow", "Well\nCol", "Content" and, with the group column, "Group"; the settings objects
// are the program-wide ones unless in layout mode.
THeaderArray WellHeaders(bool groupColumn, bool layoutMode, const QColor& fixedColor);

// Places the well column index into the creation order: before the first placed column whose stored position is
// greater than or equal to its own (a placed column without settings counts as 0); appended without settings or
// without such a column.
void InsertColumnOrder(std::vector<int32_t>& order, const THeaderArray& headers, int32_t index);
// The creation order of the first count headers.
std::vector<int32_t> WellColumnOrder(const THeaderArray& headers, int32_t count);

// The cycles a cycle choice shows: any cycle unless the choice is -2, then those inside a selected range (first and
// last cycle index, bounds included).
struct TCycleSelection {
    int32_t Cycle = 0;
    std::vector<std::pair<int32_t, int32_t>> Ranges;
    bool IsCycleSelected(int32_t index) const;
};

// Caption start and separators of data columns: the title, "\n" and " - " with the legend; else the row number,
// " - " and "\n".
struct TCaptionParts {
    QString Start;
    QString S1;
    QString S2;
};
TCaptionParts DataCaptionParts(bool legendInHeader, int32_t visibleIndex, const QString& title);
// The caption of a data column of a cycle (0-based) with its time text and unit.
QString CycleCaption(const TCaptionParts& parts, int32_t cycle, const QString& timeText, const QString& unit);

// A wavelength column's caption: "Lambda 450 nm", with the legend start on lines of its own.
QString WavelengthCaption(const QString& legendStart, double wavelength);
// The legend start of a spectrum source: -2 blank corrected, -1 the spectrum, n >= 0 a calculation's kind name.
QString SpectrumLegendStart(int32_t selectedSpectrum, const QString& calculationKindName);
// Black, or white for wavelengths below 480 or above 640 nm, where the column colour is dark.
QColor WavelengthTextColor(double wavelength);
// A colour given as $00BBGGRR.
QColor ColorFromBgr(quint32 bgr);

} // namespace kivo
