/*
 * Converts between the chart layer's values and the texts and ordinals kept in stored settings.
 * The id builders only join strings, so the order of their parts is itself the format, and a
 * changed order would no longer match settings already stored. Comments are written without
 * escaping, and the reader finds their ends by looking ahead. Values outside the tables fall back
 * to a default or a decimal number instead of failing.
 */
#include "settings/ChartSettingsForms.h"

#include "core/GlobalGui.h"
#include "core/XmlValues.h"

namespace kivo {

QString ChartAxisPositionName(uint8_t position)
{
    static const char* const names[] = {"Left", "Right", "Top", "Bottom", "LeftBottom", "RightTop"};
    // Position 3 gives "Bottom"; 6 is past the table and gives "6".
    if (position < std::size(names))
        return QString::fromLatin1(names[position]);
    return QString::number(position);
}

namespace {

QString classNumber(const TChartAxisKey& key)
{
    return QString::number(int(key.ValueClass));
}

} // namespace

QString BandAxisId(const QString& prefix, const TChartAxisKey& key, bool horizontal)
{
    const QString base = prefix + ChartAxisPositionName(key.Position);
    // The plus signs bind before the ?:, so class number and unit belong to the Y form alone.
    // Prefix "S", position 0, class number 2 and unit "mV" give "SLeftY2mV"; horizontally it is
    // "SLeftX".
    return horizontal ? base + QLatin1Char('X') : base + QLatin1Char('Y') + classNumber(key) + key.UnitText;
}

QString BandAxisClass(const QString& prefix, const TChartAxisKey& key, bool horizontal)
{
    const QString base = prefix + ChartAxisPositionName(key.Position);
    // The parentheses let both forms end in "Axis". The unit is left out, so axes that differ only
    // in their unit share a class, such as "SLeftY2Axis".
    return (horizontal ? base + QLatin1Char('X') : base + QLatin1Char('Y') + classNumber(key)) + QStringLiteral("Axis");
}

QString GroupAxisId(const QString& prefix, const TChartAxisKey& key, bool horizontal, const QString& group)
{
    const QString base = prefix + ChartAxisPositionName(key.Position);
    // Here the unit precedes the class number, "SLeftYmV2" plus the group, the reverse of
    // BandAxisId.
    return (horizontal ? base + QLatin1Char('X') : base + QLatin1Char('Y') + key.UnitText + classNumber(key)) + group;
}

TSeriesIds SeriesGroupIds(const QString& identifier, const QString& title, const std::optional<QString>& group)
{
    TSeriesIds ids {identifier, title};
    UnmarkText(ids.OldId);
    // A group that is present but empty still adds the "#", so identifier "A" becomes "A#" and
    // stays distinct from an ungrouped curve.
    if (group) {
        ids.Id += QLatin1Char('#') + *group;
        ids.OldId += *group;
    }
    return ids;
}

QString ChartCommentsText(const std::vector<TChartCommentEntry>& comments)
{
    QString text;
    for (const TChartCommentEntry& c : comments)
        text += QLatin1Char('(') + FloatToXMLString(c.X) + QLatin1Char(';') + FloatToXMLString(c.Y) + QLatin1Char(';')
            + c.Text + QLatin1Char(')');
    return text;
}

namespace {

// "(", a number and ";" start at `at`: the next entry of a comments text.
bool entryStartsAt(const QString& text, qsizetype at)
{
    if (at >= text.size() || text[at] != QLatin1Char('('))
        return false;
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'), at + 1);
    // Covers both no semicolon at all (-1) and an empty number, as in "(;".
    if (semicolon <= at + 1)
        return false;
    double value = 0;
    return TryXMLStrToFloat(text.mid(at + 1, semicolon - at - 1), value);
}

// The text before the next ";" from `at` (empty when there is none, and nothing is passed).
QString takeNumberText(const QString& text, qsizetype& at)
{
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'), at);
    // `at` stays put, so the characters are not lost but end up in the comment text: "(abc)" reads
    // as 0, 0 and "abc".
    if (semicolon < 0)
        return {};
    const QString number = text.mid(at, semicolon - at);
    at = semicolon + 1;
    return number;
}

} // namespace

std::vector<TChartCommentEntry> ReadChartCommentsText(const QString& text)
{
    std::vector<TChartCommentEntry> entries;
    qsizetype at = 0;
    while (at < text.size()) {
        ++at; // the opening "("
        TChartCommentEntry entry;
        entry.X = XMLStrToFloatOrZero(takeNumberText(text, at));
        entry.Y = XMLStrToFloatOrZero(takeNumberText(text, at));
        qsizetype end = text.indexOf(QLatin1Char(')'), at);
        // Skips a ")" inside the text. In "(1;2;a)b)(3;4;c)" the first ")" is followed by "b", the
        // second by "(3;", so the first entry's text is "a)b".
        while (end >= 0 && end + 1 < text.size() && !entryStartsAt(text, end + 1))
            end = text.indexOf(QLatin1Char(')'), end + 1);
        // With the end at size(), `at` moves past the text below and the loop stops after this
        // entry.
        if (end < 0)
            end = text.size();
        entry.Text = text.mid(at, end - at);
        at = end + 1;
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// With a count of 6, 5 is kept while 6 and -1 give the default, which is not range-checked itself.
int known(int stored, int count, int defaultValue)
{
    return stored >= 0 && stored < count ? stored : defaultValue;
}

} // namespace

int StoredPenStyle(int stored, int defaultValue)
{
    return known(stored, StoredPenStyleCount, defaultValue);
}

int StoredPointShape(int stored, int defaultValue)
{
    return known(stored, StoredPointShapeCount, defaultValue);
}

int StoredLegendAlignment(int stored, int defaultValue)
{
    return known(stored, StoredLegendAlignmentCount, defaultValue);
}

TNumberFormat NumberFormatFromName(const QString& name)
{
    // The index is cast to the enumeration, so the name table must keep the order of
    // TNumberFormat.
    for (int i = 0; i < int(std::size(TNumberFormatNames)); ++i)
        if (name == QLatin1String(TNumberFormatNames[i]))
            return TNumberFormat(i);
    return tnGeneral;
}

QString NumberFormatName(TNumberFormat format)
{
    // A value past the table is written under the name of tnGeneral, so the index never leaves the
    // array.
    return QString::fromLatin1(TNumberFormatNames[format < std::size(TNumberFormatNames) ? format : tnGeneral]);
}

} // namespace kivo
