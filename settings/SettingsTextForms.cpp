/*
 * Turns list values of the test-run settings into texts and back. The writers append their items
 * in order. Most readers share one path: forEachEntry cuts the text at its parentheses, a lambda
 * parses the entry, and what does not read goes through skip() into the Skipped count and
 * FirstSkipped of a TReadList. Row positions and check strings have no parentheses and are walked
 * directly. A caller gets the good entries together with the count, which ReportSkippedEntries
 * turns into one handled error.
 */
#include "settings/SettingsTextForms.h"

#include "core/StringUtils.h"
#include "core/errors/HandledException.h"

namespace kivo {

// VarAsTypeDef does the conversion and falls back to def, so the toInt() after it just unpacks the
// result; the three readers below work the same way with their own type.
int32_t StoredInt(const TSettingValue& v, int32_t def)
{
    return VarAsTypeDef(v.Value, varInteger, def).toInt();
}

bool StoredBool(const TSettingValue& v, bool def)
{
    return VarAsTypeDef(v.Value, varBoolean, def).toBool();
}

double StoredDouble(const TSettingValue& v, double def)
{
    return VarAsTypeDef(v.Value, varDouble, def).toDouble();
}

QString StoredString(const TSettingValue& v, const QString& def)
{
    return VarAsTypeDef(v.Value, varUString, def).toString();
}

namespace {

// Takes blanks around the number, but fails on an empty text, on trailing letters and on a number
// beyond the int range; out then keeps its old value.
bool readInt(QStringView text, int32_t& out)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        out = value;
    return ok;
}

// Allowed are count values from first on: first 1 and count 8 give 1..8, first 0 and count 5 give
// 0..4. A count of 0 or less switches the check off.
bool insideBound(int32_t value, int32_t first, int32_t count)
{
    return count <= 0 || (value >= first && value < first + count);
}

template <class T> void skip(TReadList<T>& list, QStringView entry)
{
    // Post-increment: the first call sees 0 and keeps its text, cut to 80 characters; later calls
    // just count.
    if (list.Skipped++ == 0)
        list.FirstSkipped = entry.left(80).toString();
}

// Calls take(entry) for the text inside each "(...)"; text between entries that is not blank, and an entry left
// open at the end, count as skipped.
template <class T, class Take> void forEachEntry(const QString& text, TReadList<T>& list, Take take)
{
    qsizetype pos = 0;
    int entries = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('('), pos);
        // "(1;2) x (3;4" passes "1;2" to take, then counts " x " and the open "(3;4" as two
        // skipped entries.
        const QStringView before = QStringView(text).mid(pos, (open < 0 ? text.size() : open) - pos);
        if (!before.trimmed().isEmpty())
            skip(list, before);
        if (open < 0)
            return;
        const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
        if (close < 0) {
            skip(list, QStringView(text).mid(open));
            return;
        }
        const QStringView entry = QStringView(text).mid(open + 1, close - open - 1);
        // The entry over the limit counts as one skip and ends the reading, however many follow
        // it.
        if (++entries > MaxListEntries) {
            skip(list, entry);
            return;
        }
        take(entry);
        pos = close + 1;
    }
}

} // namespace

QString CellListText(const TCellArray& cells)
{
    // Every page switch writes the checked wells of a whole plate: appended, not formatted.
    QString text;
    text.reserve(qsizetype(cells.size()) * 8);
    for (const TCell& c : cells) {
        text += QLatin1Char('(');
        text += QString::number(c.Row);
        text += QLatin1Char(';');
        text += QString::number(c.Col);
        text += QLatin1Char(')');
    }
    return text;
}

TReadList<TCell> ReadCellList(const QString& text, int32_t rows, int32_t cols)
{
    TReadList<TCell> list;
    forEachEntry(text, list, [&](QStringView entry) {
        const auto parts = entry.split(QLatin1Char(';'));
        TCell cell;
        // The size test must come first, since parts[1] does not exist in an entry without ";".
        if (parts.size() != 2 || !readInt(parts[0], cell.Row) || !readInt(parts[1], cell.Col)
            || !insideBound(cell.Row, 1, rows) || !insideBound(cell.Col, 1, cols))
            skip(list, entry);
        else
            list.Items.push_back(cell);
    });
    return list;
}

QString ValueListText(const QStringList& values)
{
    QString text;
    for (const QString& v : values)
        text += QLatin1Char('(') + v + QLatin1Char(')');
    return text;
}

QStringList ReadValueList(const QString& text)
{
    // The list is there because forEachEntry counts into one; its count is dropped here. An empty
    // "()" gives an empty value, so the places of later values hold.
    TReadList<QString> list;
    QStringList values;
    forEachEntry(text, list, [&](QStringView entry) { values.append(entry.toString()); });
    return values;
}

QString ScanPointsText(const TWellScanSettingArray& wells)
{
    QString text;
    for (const TWellScanSetting& w : wells) {
        text += QStringLiteral("(%1;%2;").arg(w.Row).arg(w.Col);
        for (const TCell& p : w.Points)
            text += QStringLiteral("[%1,%2]").arg(p.Row).arg(p.Col);
        text += QLatin1Char(')');
    }
    return text;
}

TReadList<TWellScanSetting> ReadScanPoints(const QString& text, int32_t rows, int32_t cols, int32_t matrix)
{
    TReadList<TWellScanSetting> list;
    forEachEntry(text, list, [&](QStringView entry) {
        const qsizetype first = entry.indexOf(QLatin1Char(';'));
        const qsizetype second = first < 0 ? -1 : entry.indexOf(QLatin1Char(';'), first + 1);
        TWellScanSetting well;
        if (second < 0 || !readInt(entry.left(first), well.Row)
            || !readInt(entry.mid(first + 1, second - first - 1), well.Col) || !insideBound(well.Row, 1, rows)
            || !insideBound(well.Col, 1, cols)) {
            skip(list, entry);
            return;
        }
        const QStringView points = entry.mid(second + 1);
        qsizetype pos = 0;
        bool bad = false;
        while (pos < points.size()) {
            const qsizetype open = points.indexOf(QLatin1Char('['), pos);
            if (open < 0) {
                bad = bad || !points.mid(pos).trimmed().isEmpty();
                break;
            }
            const qsizetype close = points.indexOf(QLatin1Char(']'), open + 1);
            const auto xy
                = close < 0 ? QList<QStringView>() : points.mid(open + 1, close - open - 1).split(QLatin1Char(','));
            TCell point;
            // Text before the "[" spoils the point after it. A bad point marks the well but leaves
            // its good points: with matrix 5, "2;3;[0,1][9,1]" keeps well 2;3 with point 0,1 and
            // counts the entry as skipped once.
            if (!points.mid(pos, open - pos).trimmed().isEmpty() || xy.size() != 2 || !readInt(xy[0], point.Row)
                || !readInt(xy[1], point.Col) || !insideBound(point.Row, 0, matrix)
                || !insideBound(point.Col, 0, matrix))
                bad = true;
            else if (well.Points.size() < size_t(MaxListEntries))
                well.Points.push_back(point);
            if (close < 0)
                break;
            pos = close + 1;
        }
        if (bad)
            skip(list, entry);
        if (!well.Points.empty())
            list.Items.push_back(std::move(well));
    });
    return list;
}

QString RowPositionsText(const std::vector<int32_t>& positions)
{
    QString text;
    for (const int32_t p : positions)
        text += QString::number(p) + QLatin1Char(';');
    return text;
}

TReadList<int32_t> ReadRowPositions(const QString& text)
{
    TReadList<int32_t> list;
    const auto parts = QStringView(text).split(QLatin1Char(';'));
    for (qsizetype i = 0; i < parts.size() && i < MaxListEntries; ++i) {
        if (i == parts.size() - 1 && parts[i].trimmed().isEmpty())
            break; // the closing ";"
        int32_t position = -1;
        // "3;x;5;" gives 3, -1, 5 and one skip; an empty part between two ";" is treated like the
        // x.
        if (!readInt(parts[i], position)) {
            skip(list, parts[i]);
            position = -1;
        }
        list.Items.push_back(position);
    }
    return list;
}

QString CheckText(const std::vector<bool>& checks)
{
    QString text;
    for (const bool c : checks)
        text += c ? QLatin1Char('x') : QLatin1Char('-');
    return text;
}

std::vector<bool> ReadChecks(const QString& text, int count)
{
    // A negative count gives an empty result instead of a huge size_t.
    std::vector<bool> checks(size_t(std::max(count, 0)), false);
    for (int j = 0; j < count; ++j) {
        // With count 4, "x-x" gives true, false, true, false.
        checks[size_t(j)] = j < text.size() && text[j] == QLatin1Char('x');
    }
    return checks;
}

void ReportSkippedEntries(int skipped, const QString& first, const QString& groupId, const QString& name)
{
    if (skipped <= 0)
        return;
    // first comes last in the arg chain, so a "%1" inside the damaged text is not taken for a
    // placeholder.
    ReportHandledError(QStringLiteral("TKivoFormSettings"),
        QStringLiteral("Settings %1.%2: %3 entries skipped, first \"%4\"").arg(groupId, name).arg(skipped).arg(first),
        HandledKind(), QStringLiteral("Some stored settings of \"%1\" could not be read and were left out.").arg(name),
        QStringLiteral("TKivoFormSettings.Restore"), false);
}

} // namespace kivo
