#pragma once
// The stored forms of the chart settings groups: the ids, old ids and object classes of axis and curve groups, the
// text of a chart's comments, and the tables of the stored enumerations (pen styles, point shapes, legend
// alignments, number formats). Stored ordinals are the ones the chart layer takes as its own values; an ordinal
// no table knows reads as the caller's default.

#include "core/formats/NumberFormats.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

// What an axis id is built of: the reference's position, its number format's value class and its unit text.
struct TChartAxisKey {
    uint8_t Position = 0;
    TValueClass ValueClass = vNone;
    QString UnitText;
};

// "Left", "Right", "Top", "Bottom", "LeftBottom", "RightTop"; another position in decimal.
QString ChartAxisPositionName(uint8_t position);

// Ids before the test-run suffix. Band form (signal, spectrum): prefix + P + ("X" or "Y" + C + U), object class
// prefix + P + ("X" or "Y" + C) + "Axis". Group form (standards with an empty group, enzyme kinetics): prefix + P +
// ("X" + G or "Y" + U + C + G), object class the id + "Axis".
QString BandAxisId(const QString& prefix, const TChartAxisKey& key, bool horizontal);
QString BandAxisClass(const QString& prefix, const TChartAxisKey& key, bool horizontal);
QString GroupAxisId(const QString& prefix, const TChartAxisKey& key, bool horizontal, const QString& group);

// A curve group's ids before the suffix: the identifier (with "#" and the group text for grouped curves), and the
// series title with both end characters blanked (followed by the group text).
struct TSeriesIds {
    QString Id;
    QString OldId;
};
TSeriesIds SeriesGroupIds(const QString& identifier, const QString& title, const std::optional<QString>& group);

// A comment pinned to a chart at axis values.
struct TChartCommentEntry {
    double X = 0;
    double Y = 0;
    QString Text;
    friend bool operator==(const TChartCommentEntry&, const TChartCommentEntry&) = default;
};
// Most comments a chart gets back from its stored text, those it holds already counting.
inline constexpr int32_t MaxRestoredChartComments = 5;
// "(x;y;text)" per comment, joined with nothing between.
QString ChartCommentsText(const std::vector<TChartCommentEntry>& comments);
// Every entry of a stored text. A ")" ends a comment only at the end of the text or before "(", a number and ";",
// so a text holding ")" comes back whole. A text that does not follow the form reads without error: numbers that
// are missing read 0, a missing end takes the rest of the text.
std::vector<TChartCommentEntry> ReadChartCommentsText(const QString& text);

// The stored enumerations: the value when the table knows it, else the default.
// Pen styles: 0 solid, 1 dash, 2 dot, 3 dash dot, 4 dash dot dot, 5 clear.
inline constexpr int StoredPenStyleCount = 6;
// Point shapes: 0 rectangle ... 8 small dot, 9 nothing.
inline constexpr int StoredPointShapeCount = 10;
// Legend alignments: 0 left, 1 right, 2 top, 3 bottom.
inline constexpr int StoredLegendAlignmentCount = 4;
int StoredPenStyle(int stored, int defaultValue);
int StoredPointShape(int stored, int defaultValue);
int StoredLegendAlignment(int stored, int defaultValue);
// By its enumeration name ("tnGeneral", "tnFloat", "tnScience"); tnGeneral for any other text.
TNumberFormat NumberFormatFromName(const QString& name);
QString NumberFormatName(TNumberFormat format);

} // namespace kivo
