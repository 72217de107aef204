/*
 * Works out colours, text breaks and print layout for windows and printouts, and keeps the row
 * model that decides which information lines the well cells show. The helpers draw nothing: text
 * widths come from a measure function passed in, and the wrapping functions build on
 * FindLineBreak, so they follow whatever font the caller measures. BlendColors, FadeColor and
 * LightenColor resolve system colours through ColorToRGB before splitting them into channels.
 * TRows stores unowned info object pointers and registers a callback with each object, so that an
 * object being destroyed is dropped from the rows. Shared state is the system colour resolver,
 * guarded by a mutex, and the table view settings objects, which have no lock.
 */
#include "core/GlobalGui.h"

#include "core/formats/NumberFormats.h"
#include "core/settings/ProgramOptions.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kivo {

// The order is part of the contract, because GetContentColor addresses the entries by index. Entry
// 26 appears only as a solid colour; the hatched variants reuse entries 0 to 25.
const quint32 ContentColors[ContentColorCount] = {
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFDF,
    0xC9FFCD,
    0xB6FAE9,
    0xDFFFFF,
    0xD5EAFF,
    0xFFE7EF,
    0xFFCDBE,
    0xC8C8FF,
    0xE6E6E6,
    0xEDEDB0,
    0x95FF95,
    0x8FF7DD,
    0xB7FFFF,
    0xAED7FF,
    0xFFC6EB,
    0xFFA990,
    0x9696FF,
    0xC0C0C0,
    0xDFDF00,
    0x40FF40,
    0x41F1C1,
    0x70FFFF,
    0x5DAFFF,
    0xFF80E6,
    0xFF8562,
};

TFontRec CommentFont()
{
    return GetProgramOptions().DefaultEntryFont;
}

QString CycleWord()
{
    return GetCycleMode() ? QStringLiteral("Cycle") : QStringLiteral("Interval");
}

namespace {

// Halves to even, as the program's rounding of colour channels does.
int roundChannel(double v)
{
    // nearbyint follows the current rounding mode, so halves go to even only while the default
    // mode is set: 126.5 gives 126 and 127.5 gives 128.
    return int(std::nearbyint(v));
}

int clampChannel(int v)
{
    return std::clamp(v, 0, 255);
}

// Guards g_resolver, which is held only while the function object is copied or replaced, not while
// it runs.
std::mutex g_resolverMutex;
TSystemColorResolver g_resolver;

quint32 classicSystemColor(int index)
{
    // The classic defaults of the system colours, as RGB.
    static const quint32 rgb[]
        = {0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
            0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF,
            0x696969, 0xE3E3E3, 0x000000, 0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};
    if (index < 0 || index >= int(std::size(rgb)))
        return 0;
    const quint32 c = rgb[index];
    // The table is written red first, while the result has red in the low byte, so the channels
    // are swapped here: index 13, 0x0078D7, becomes 0xD77800.
    return RGBColor(int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF));
}

} // namespace

void SetSystemColorResolver(TSystemColorResolver resolver)
{
    std::lock_guard<std::mutex> lock(g_resolverMutex);
    g_resolver = std::move(resolver);
}

quint32 ColorToRGB(quint32 color)
{
    // Only a top byte of 0xFF marks a system colour. With another top byte the value is a plain
    // colour and that byte is dropped.
    if ((color & 0xFF000000u) != 0xFF000000u)
        return color & 0xFFFFFF;
    const int index = int(color & 0xFF);
    // The resolver is copied under the lock and called after its release, so a slow resolver
    // blocks nobody and one that calls back into these functions cannot deadlock.
    TSystemColorResolver resolver;
    {
        std::lock_guard<std::mutex> lock(g_resolverMutex);
        resolver = g_resolver;
    }
    return (resolver ? resolver(index) : classicSystemColor(index)) & 0xFFFFFF;
}

// Picks red, green and blue from linear ramps between fixed wavelengths, then dims the ends of the
// spectrum and applies a power of 0.8. For 545 with lighten 0, red is 35/70 = 0.5 and green 1; 255
// * 0.5^0.8 rounds to 146, giving (146, 255, 0).
quint32 WavelengthToColor(double w, double lighten)
{
    double r = 0, g = 0, b = 0;
    if (w < 350) {
    } else if (w < 400) {
        r = (w - 340) / 60;
        b = (w - 350) / 70;
    } else if (w < 420) {
        r = (440 - w) / 40;
        b = (w - 350) / 70;
    } else if (w < 440) {
        r = (440 - w) / 40;
        b = 1;
    } else if (w < 490) {
        g = (w - 440) / 50;
        b = 1;
    } else if (w < 510) {
        g = 1;
        b = (510 - w) / 20;
    } else if (w < 580) {
        r = (w - 510) / 70;
        g = 1;
    } else if (w < 645) {
        r = 1;
        g = (645 - w) / 65;
    } else if (w < 700) {
        r = 1;
    } else if (w < 840) {
        r = (840 - w) / 140;
    }
    // Brightness is full from 400 to 760 and falls linearly to 0.3 at 200 and at 850; beyond those
    // it stays at 0.3.
    double f = 0.3;
    if (w >= 200 && w < 400)
        f = 0.3 + 0.7 * (w - 200) / 200;
    else if (w >= 400 && w <= 760)
        f = 1;
    else if (w > 760 && w <= 850)
        f = 0.3 + 0.7 * (850 - w) / 90;
    // Lightening comes before the dimming factor, so even lighten = 1, which raises each channel
    // to 1, gives grey rather than white where f is below 1.
    auto channel = [&](double c) {
        if (lighten >= 1)
            c += (1 - c) / lighten;
        return clampChannel(roundChannel(255 * std::pow(f * c, 0.8)));
    };
    // NaN fails every comparison above and would leave the channels at 0, which lighten could
    // still turn grey; this makes it black in each case.
    if (std::isnan(w))
        return 0;
    return RGBColor(channel(r), channel(g), channel(b));
}

double SpectrumColumnWavelength(int x, int width, double start, double end, bool logarithmic)
{
    if (width <= 0)
        return start;
    // The logarithmic scale multiplies by a constant ratio and starts one step in, so the last
    // column shows end; the linear scale starts at start and its last column lies one step short
    // of end. For 200 to 800 in two columns that is 400, 800 against 200, 500. The ratio needs
    // start and end to be non-zero and of the same sign.
    if (logarithmic)
        return start * std::pow(std::pow(end / start, 1.0 / width), x + 1);
    return start + x * (end - start) / width;
}

quint32 GetContentColor(int index, TBrushStyle& brushStyle)
{
    if (index < 0 || index > 125)
        index = 0;
    if (index < ContentColorCount) {
        brushStyle = bsSolid;
        return ContentColors[index];
    }
    // Indexes 0 to 26 have returned already, so the quotient here is 1 to 4. Index 27 gives
    // horizontal hatching with entry 1, index 52 backward diagonal with entry 0, and 125 forward
    // diagonal with entry 21.
    static const TBrushStyle hatches[] = {bsSolid, bsHorizontal, bsBDiagonal, bsVertical, bsFDiagonal};
    brushStyle = hatches[index / 26];
    return ContentColors[index % 26];
}

// Listed colours get plain black or white; others get their bitwise complement. Gray is listed
// because its complement, 0x7F7F7F, would hardly differ from it. The value is compared as given,
// so a system colour has to go through ColorToRGB first.
quint32 ContrastTextColor(quint32 color)
{
    switch (color) {
    case clLime:
    case clYellow:
    case clSilver:
    case clSkyBlue:
    case clCream:
    case clFuchsia:
    case clAqua:
    case clWhite:
        return clBlack;
    case clBlack:
    case clMaroon:
    case clRed:
    case clGreen:
    case clOlive:
    case clNavy:
    case clPurple:
    case clTeal:
    case clGray:
    case clMedGray:
    case clMoneyGreen:
    case clBlue:
        return clWhite;
    default:
        return color ^ 0xFFFFFF;
    }
}

quint32 BlendColors(quint32 color1, quint32 color2, double percent)
{
    const TRGB a = ColorChannels(ColorToRGB(color1));
    const TRGB b = ColorChannels(ColorToRGB(color2));
    // The rounded difference is added to the first channel, so 0 percent gives color1 and 100
    // gives color2 exactly. Percentages outside that range extrapolate until the clamp stops them.
    auto mix = [percent](int c1, int c2) { return clampChannel(c1 + roundChannel((c2 - c1) * percent / 100)); };
    return RGBColor(mix(a.R, b.R), mix(a.G, b.G), mix(a.B, b.B));
}

quint32 RainbowColor(double percent)
{
    // Five segments of 20 percent each move one channel between 0 and 255. For 30, segment 1 has t
    // = 0.5 and gives (0, 128, 255). Below 0 the clamp holds the result at magenta, above 100 at
    // red.
    const int segment = percent < 20 ? 0 : percent < 40 ? 1 : percent < 60 ? 2 : percent < 80 ? 3 : 4;
    const double t = (percent - segment * 20) * 0.05;
    const int up = clampChannel(roundChannel(255 * t));
    const int down = clampChannel(roundChannel(255 - 255 * t));
    switch (segment) {
    case 0:
        return RGBColor(down, 0, 255);
    case 1:
        return RGBColor(0, up, 255);
    case 2:
        return RGBColor(0, 255, down);
    case 3:
        return RGBColor(up, 255, 0);
    default:
        return RGBColor(255, down, 0);
    }
}

void FadeColor(quint32& color, double percent, double factor)
{
    const TRGB rgb = ColorChannels(ColorToRGB(color));
    // First pulls the channel towards mid grey, then darkens it by its distance from white divided
    // by factor. A channel of 255 with percent 50 and factor 2 goes from 1 to 0.75 to 0.625, which
    // is 159. Capping percent at 100 keeps the pull from overshooting grey; a factor below 1 skips
    // the darkening.
    auto fade = [&](int channel) {
        double c = channel / 255.0;
        if (percent > 0)
            c += (0.5 - c) * std::min(percent, 100.0) / 100;
        if (factor >= 1)
            c = std::max(0.0, c - (1 - c) / factor);
        return clampChannel(roundChannel(c * 255));
    };
    color = RGBColor(fade(rgb.R), fade(rgb.G), fade(rgb.B));
}

void LightenColor(quint32& color, double factor)
{
    const TRGB rgb = ColorChannels(ColorToRGB(color));
    // The distance to white shrinks by 1/factor: 1 gives white, 2 turns 0 into 128, and larger
    // factors change less. Below 1 the channel stays as it was.
    auto lighten = [&](int channel) {
        double c = channel / 255.0;
        if (factor >= 1)
            c += (1 - c) / factor;
        return clampChannel(roundChannel(c * 255));
    };
    color = RGBColor(lighten(rgb.R), lighten(rgb.G), lighten(rgb.B));
}

int ValueRangePercent(double value, double low, double high)
{
    if (std::isnan(value) || std::isnan(low) || std::isnan(high) || value < low)
        return 0;
    // Testing the upper bound before dividing means the division runs only when low <= value <
    // high, so equal bounds cannot divide by zero.
    if (value >= high)
        return 100;
    return roundChannel((value - low) * 100 / (high - low));
}

// Overwrites rather than inserts, so the length stays and the entry must carry a spare character
// at each end: " A1 " becomes "<A1>". Texts shorter than two characters have no separate ends and
// stay unchanged.
void MarkText(QString& text)
{
    if (text.size() < 2)
        return;
    text[0] = QLatin1Char(EntryMarkStart);
    text[text.size() - 1] = QLatin1Char(EntryMarkEnd);
}

void UnmarkText(QString& text)
{
    if (text.size() < 2)
        return;
    text[0] = QLatin1Char(' ');
    text[text.size() - 1] = QLatin1Char(' ');
}

bool IsIntegerTextInRange(const QString& text, int maxLength, int min, int max)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    // Signs, blanks and digits of other scripts are rejected here, which toLongLong alone would
    // not guarantee. Leading zeros are accepted.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // Passing min >= max switches the range check off, so even equal bounds do not demand that one
    // value. With the check on, a number too large for 64 bits fails through ok.
    if (min < max) {
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        return ok && v >= min && v <= max;
    }
    return true;
}

void ParseContentLabel(const QString& text, QString& rest, int& number, QString& contentName)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString label = blank < 0 ? text : text.left(blank);
    rest = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    contentName = TableText(ContentNames, ContentIdFromText(label));
    // Digits are gathered from the whole first word, not just one run, so "S1A2" gives 12. No
    // digits, or a number beyond int, makes toInt fail and yields -1.
    QString digits;
    for (QChar c : label)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    bool ok = false;
    const int n = digits.toInt(&ok);
    number = ok ? n : -1;
}

void MeasureMultilineText(
    const QString& text, const TTextMeasure& measure, int& width, QString& widestLine, int& lineBreaks)
{
    width = 0;
    widestLine.clear();
    lineBreaks = 0;
    QString line;
    // A strict comparison keeps the first of several equally wide lines, and lines of width 0
    // leave widestLine empty.
    auto finish = [&] {
        const int w = measure(line);
        if (w > width) {
            width = w;
            widestLine = line;
        }
        line.clear();
    };
    for (QChar c : text) {
        // Each character counts by itself, so a CR LF pair adds two to lineBreaks and measures an
        // empty line in between.
        if (c == QChar(13) || c == QChar(10)) {
            ++lineBreaks;
            finish();
        } else {
            line += c;
        }
    }
    // The last line has no line end to close it, so it is measured here without being counted.
    finish();
}

int FindLineBreak(const QString& text, QChar breakChar, int maxWidth, const TTextMeasure& measure)
{
    // Widths grow with the length, so the longest fitting start is found by halving.
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        // Rounding up is needed for the loop to end: with lo = 2 and hi = 3 a mid of 2 that fits
        // would leave lo unchanged forever. Length 0 is never measured, so it is the answer when
        // nothing fits.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (measure(text.left(mid)) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (breakChar.isNull())
        return int(lo);
    // Shortens the fitting start until its last character is breakChar; that character is included
    // in the returned length.
    for (qsizetype n = lo; n > 0; --n)
        if (text[n - 1] == breakChar)
            return int(n);
    return 0;
}

bool IsWrapBreakChar(QChar c)
{
    static const QString breakChars = QStringLiteral(" !*+,-./:;=?");
    return breakChars.contains(c);
}

QString WrapTextToWidth(const QString& text, const TTextMeasure& measure, int maxWidth)
{
    if (maxWidth <= 0)
        return text;
    QString result;
    QString rest = text;
    for (;;) {
        if (rest.isEmpty() || measure(rest.left(1)) <= 0)
            return result + rest;
        // The shortest start that reaches maxWidth is one character longer than the longest narrower one.
        const int narrower = FindLineBreak(rest, QChar(), maxWidth - 1, measure);
        // The whole rest is narrower than maxWidth, so it is the last line. Past this point
        // narrower is less than the size, which keeps reach within the text for the indexing
        // below.
        if (narrower >= rest.size())
            return result + rest;
        // reach is at least 1, so each pass consumes a character and the loop ends. With one pixel
        // per character and maxWidth 5, "ab cdefg" reaches "ab cd", is shortened to "ab ", and the
        // rest "cdefg" is cut hard at 5.
        const int reach = narrower + 1;
        int lead = 0;
        while (lead < reach && IsWrapBreakChar(rest[lead]))
            ++lead;
        int end = reach;
        while (end > lead && !IsWrapBreakChar(rest[end - 1]))
            --end;
        if (end == lead)
            end = reach; // no break character: a hard break inside the word
        result += rest.left(end);
        // The separator is added only when text remains, so a cut at the very end leaves no empty
        // last line.
        rest = rest.mid(end);
        if (!rest.isEmpty())
            result += QChar(13);
    }
}

QStringList SplitTextToLines(const QString& text, const TTextMeasure& measure, int maxWidth)
{
    QString t = text;
    t.replace(QChar(9), QStringLiteral("  "));
    // CR LF must be reduced before single CRs are, or each pair would become two line ends.
    // Afterwards no CR is left in a paragraph, so those added by WrapTextToWidth can serve as
    // separators below. An empty paragraph still gives one empty line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar(13), QChar(10));
    QStringList lines;
    for (const QString& paragraph : t.split(QChar(10)))
        lines += WrapTextToWidth(paragraph, measure, maxWidth).split(QChar(13));
    return lines;
}

// For 600 to 96 pixels per inch the scale is 6.25: the font gets 62 points (62.5 to even), the gap
// 19 and the margin 12 pixels. The font never falls below 1 point.
TPanelPrintScale PanelPrintScale(int targetPixelsPerInch, int screenPixelsPerInch, int pageWidth, int panelWidth)
{
    TPanelPrintScale s;
    s.Scale = double(targetPixelsPerInch) / (screenPixelsPerInch > 0 ? screenPixelsPerInch : 96);
    s.WidthScale = panelWidth > 0 ? double(pageWidth) / panelWidth : 1.0;
    s.FontPoints = std::max(1, int(std::nearbyint(10 * s.Scale)));
    s.Gap = int(std::nearbyint(3 * s.Scale));
    s.CellMargin = int(std::nearbyint(2 * s.Scale));
    return s;
}

std::vector<std::vector<int>> GroupPanelColumns(const std::vector<TPanelItemPos>& items, bool gridFacesEmptyItem)
{
    std::vector<int> byLeft(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        byLeft[i] = int(i);
    std::stable_sort(byLeft.begin(), byLeft.end(), [&](int a, int b) { return items[a].Left < items[b].Left; });
    // Measured from the column's start, not from its last member, so that every control falls into the column
    // that its left chose.
    std::vector<int> starts;
    // With a tolerance of 3, lefts 10, 12 and 14 give starts 10 and 14: 12 is within 13, 14 is
    // not. Sorting by left first makes the result independent of the order of items.
    for (int i : byLeft)
        if (starts.empty() || items[i].Left > starts.back() + PanelColumnTolerance)
            starts.push_back(items[i].Left);

    std::vector<std::vector<int>> columns(starts.size());
    for (size_t i = 0; i < items.size(); ++i) {
        size_t c = 0;
        // Moves on to the first column whose tolerance reaches this left, which is the one that
        // was open when the starts were collected.
        while (c + 1 < starts.size() && starts[c] + PanelColumnTolerance < items[i].Left)
            ++c;
        columns[c].push_back(int(i));
    }
    auto readingLess = [&](int a, int b) {
        const TPanelItemPos& pa = items[a];
        const TPanelItemPos& pb = items[b];
        return pa.Top != pb.Top ? pa.Top < pb.Top : pa.Left < pb.Left;
    };
    for (auto& column : columns)
        std::stable_sort(column.begin(), column.end(), readingLess);

    if (gridFacesEmptyItem && columns.size() >= 2 && !columns[0].empty() && items[columns[0][0]].IsGrid) {
        const int gridTop = items[columns[0][0]].Top;
        auto& second = columns[1];
        // The placeholder is placed as if it were a control at the grid's top and the second
        // column's start, so the reading order holds. It is -1, so callers must test for it before
        // using an entry as an index.
        const auto at = std::find_if(second.begin(), second.end(),
            [&](int i) { return items[i].Top > gridTop || (items[i].Top == gridTop && items[i].Left > starts[1]); });
        second.insert(at, PanelPlaceholderItem);
    }
    return columns;
}

int PanelPageCut(int pageHeight, int lineHeight)
{
    const int page = std::max(pageHeight, 1);
    if (lineHeight <= 0)
        return page;
    // A page of 100 with lines of 12 holds 8 lines, so the cut is 96 - 6 = 90. When not even one
    // line fits, the difference is negative and the clamp gives 1, so paging still advances.
    return std::clamp((page / lineHeight) * lineHeight - lineHeight / 2, 1, page);
}

int LegendBitmapHeight(int labelCount, int lineHeight, bool allLabels)
{
    // Three labels at line height 12 need 13 * 4 + 6 = 58 pixels. The single-label result, 32,
    // equals this formula for one label.
    if (allLabels)
        return (lineHeight + 1) * (std::max(labelCount, 0) + 1) + lineHeight / 2;
    return 2 * lineHeight + 2 + lineHeight / 2;
}

QStringList BreakLegendText(const QString& text, const TTextMeasure& measure, int maxWidth)
{
    // Replaces character for character, so lengths stay equal and a position found in the
    // flattened text is valid in rest, where the line ends are still visible.
    auto flat = [](QString s) {
        s.replace(QChar(13), QChar(' '));
        s.replace(QChar(10), QChar(' '));
        return s;
    };
    QStringList lines;
    QString rest = text;
    while (maxWidth > 0 && measure(flat(rest)) > maxWidth) {
        const int fits = FindLineBreak(flat(rest), QChar(), maxWidth, measure);
        // Only the fitting start is searched. With one pixel per character and width 5, "ab cd ef"
        // breaks after "ab", because the blank behind "ab cd" lies outside it, and "cd ef"
        // follows.
        const int cr = int(rest.left(fits).lastIndexOf(QChar(13)));
        const int blank = int(rest.left(fits).lastIndexOf(QChar(' ')));
        int end, next;
        if (cr >= 0) {
            end = cr;
            // The break character is skipped and appears in neither line; a CR LF pair is skipped
            // as one.
            next = cr + 1 < rest.size() && rest[cr + 1] == QChar(10) ? cr + 2 : cr + 1;
        } else if (blank > 0) {
            end = blank;
            next = blank + 1;
        } else {
            // Taking at least one character guarantees progress when even the first is too wide.
            end = next = std::max(fits, 1);
        }
        lines << flat(rest.left(end));
        rest = rest.mid(next);
    }
    lines << flat(rest);
    return lines;
}

// Keeps at most one entry per listener: a second registration replaces the first, and removing an
// unknown listener does nothing.
void TDestroyNotifyList::Set(const void* listener, TInfoDestroyNotify notify)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.first == listener; });
    if (!notify) {
        if (it != m_entries.end())
            m_entries.erase(it);
    } else if (it != m_entries.end()) {
        it->second = std::move(notify);
    } else {
        m_entries.emplace_back(listener, std::move(notify));
    }
}

void TDestroyNotifyList::Fire(IInfoObject* source)
{
    // The list is emptied before the callbacks run, so a listener that calls Set meanwhile does
    // not disturb the iteration, and a second Fire does not repeat these calls.
    auto entries = std::move(m_entries);
    m_entries.clear();
    for (auto& e : entries)
        e.second(source);
}

// The callbacks capture this, so each object still shown must lose its registration before the
// rows go away.
TRows::~TRows()
{
    for (int i = 0; i < Count(); ++i)
        Detach(i);
}

// Overwrites the pointer without unregistering the previous object, so Detach has to come first.
// The row model itself is the listener key, so one registration covers several rows with the same
// object.
void TRows::Attach(int index, IInfoObject* object)
{
    m_rows[size_t(index)].InfoObject = object;
    if (object)
        object->SetDestroyNotify(this, [this](IInfoObject* source) { InfoObjectDestroyed(source); });
}

void TRows::Detach(int index)
{
    IInfoObject* object = m_rows[size_t(index)].InfoObject;
    if (!object)
        return;
    // Cleared before the search, or this row would count as still showing the object and the
    // registration would never be removed.
    m_rows[size_t(index)].InfoObject = nullptr;
    // The registration is per row model; it stays while another row still shows the object.
    for (const TRowInfo& r : m_rows)
        if (r.InfoObject == object)
            return;
    object->SetDestroyNotify(this, {});
}

void TRows::AddRow(quint32 color, bool visible)
{
    TRowInfo row;
    row.Color = color;
    row.Visible = visible;
    // The new row is not in the list yet, so the count of visible rows is the next free position
    // at the end.
    row.Position = visible ? VisibleCountRenumbered() : -1;
    m_rows.push_back(row);
}

void TRows::SetRow(int index, bool visible, IInfoObject* infoObject)
{
    if (!Valid(index))
        return;
    // Done before Visible is set, so the row does not count itself: with two visible rows it gets
    // position 2.
    if (visible && m_rows[size_t(index)].Position == -1)
        m_rows[size_t(index)].Position = VisibleCountRenumbered();
    TRowInfo& row = m_rows[size_t(index)];
    // Rows behind the hidden one move up, so no gap remains.
    if (!visible && row.Position >= 0) {
        for (TRowInfo& r : m_rows)
            if (r.Position > row.Position)
                --r.Position;
        row.Position = -1;
    }
    row.Visible = visible;
    if (row.InfoObject != infoObject) {
        Detach(index);
        Attach(index, infoObject);
    }
    // Hiding a row erases its texts, so callers set captions after SetRow, not before it.
    if (!row.Visible && row.Position == -1) {
        row.Caption.clear();
        row.ExtendedCaption.clear();
        row.Title.clear();
    }
}

void TRows::SetPosition(int index, int position)
{
    if (!Valid(index))
        return;
    TRowInfo& row = m_rows[size_t(index)];
    if (position < 0) {
        row.Visible = false;
        row.Position = -1;
        return;
    }
    // A row already at this position is hidden rather than shifted, so positions stay unique; its
    // object and texts remain. Gaps left by this method last until Renumber runs.
    for (int i = 0; i < Count(); ++i) {
        if (i != index && m_rows[size_t(i)].Position == position) {
            m_rows[size_t(i)].Visible = false;
            m_rows[size_t(i)].Position = -1;
        }
    }
    row.Position = position;
    row.Visible = true;
}

void TRows::MoveRow(int from, int to)
{
    if (from == to)
        return;
    auto moving = std::find_if(m_rows.begin(), m_rows.end(), [from](const TRowInfo& r) { return r.Position == from; });
    if (moving == m_rows.end())
        return;
    // Moving 1 to 3 shifts the rows at 2 and 3 to 1 and 2; moving 3 to 1 shifts 1 and 2 to 2 and
    // 3. The arguments are display positions, not row indexes, and hidden rows are skipped.
    for (TRowInfo& r : m_rows) {
        if (&r == &*moving || r.Position < 0)
            continue;
        if (from < to && r.Position > from && r.Position <= to)
            --r.Position;
        else if (from > to && r.Position >= to && r.Position < from)
            ++r.Position;
    }
    moving->Position = to;
}

void TRows::CopyRow(int index, const TRows& source, int sourceIndex)
{
    if (!Valid(index) || !source.Valid(sourceIndex))
        return;
    const TRowInfo& src = source.m_rows[size_t(sourceIndex)];
    TRowInfo& row = m_rows[size_t(index)];
    row.Visible = src.Visible;
    // A hidden source leaves the target's position as it was. The colour is not copied, and the
    // object is registered anew for this row model.
    if (src.Visible)
        row.Position = src.Position;
    if (row.InfoObject != src.InfoObject) {
        Detach(index);
        Attach(index, src.InfoObject);
    }
    row.Caption = src.Caption;
    row.ExtendedCaption = src.ExtendedCaption;
    row.Title = src.Title;
}

// Rows are hidden and lose their objects but stay in the list with colours and texts, so Count and
// the row indexes remain valid.
void TRows::Clear()
{
    for (int i = 0; i < Count(); ++i) {
        Detach(i);
        m_rows[size_t(i)].Visible = false;
        m_rows[size_t(i)].Position = -1;
    }
}

void TRows::Renumber()
{
    for (TRowInfo& r : m_rows) {
        if (r.Visible && r.Position > Count()) {
            r.Visible = false;
            r.Position = -1;
        }
    }
    std::vector<int> order;
    for (int i = 0; i < Count(); ++i)
        if (m_rows[size_t(i)].Visible)
            order.push_back(i);
    // A stable sort lets rows with equal positions keep their index order; visible positions 0, 3
    // and 5 become 0, 1 and 2.
    std::stable_sort(order.begin(), order.end(),
        [this](int a, int b) { return m_rows[size_t(a)].Position < m_rows[size_t(b)].Position; });
    for (size_t n = 0; n < order.size(); ++n)
        m_rows[size_t(order[n])].Position = int32_t(n);
}

int TRows::VisibleCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const TRowInfo& r) { return r.Visible; }));
}

int TRows::VisibleCountRenumbered()
{
    Renumber();
    return VisibleCount();
}

// Returns row indexes. Without byPosition they come in row order; with it, visible rows whose
// position lies outside 0 to Count - 1 are left out.
std::vector<int> TRows::GetDisplayOrder(bool byPosition) const
{
    std::vector<int> order;
    for (int i = 0; i < Count(); ++i) {
        const TRowInfo& r = m_rows[size_t(i)];
        if (r.Visible && (!byPosition || (r.Position >= 0 && r.Position < Count())))
            order.push_back(i);
    }
    if (byPosition)
        std::stable_sort(order.begin(), order.end(),
            [this](int a, int b) { return m_rows[size_t(a)].Position < m_rows[size_t(b)].Position; });
    return order;
}

QStringList TRows::GetVisibleTitles() const
{
    QStringList list;
    for (int i : GetDisplayOrder(true))
        list << m_rows[size_t(i)].Title;
    return list;
}

QStringList TRows::GetVisibleExtendedCaptions() const
{
    QStringList list;
    for (int i : GetDisplayOrder(true))
        list << m_rows[size_t(i)].ExtendedCaption;
    return list;
}

// Rows without an object, or whose object does not offer the interface, are skipped, so the
// entries need not line up with those of GetVisibleTitles. The pointers stay unowned.
std::vector<IInfoObject*> TRows::GetVisibleInfoObjects() const
{
    std::vector<IInfoObject*> list;
    for (int i : GetDisplayOrder(true)) {
        IInfoObject* info = m_rows[size_t(i)].InfoObject;
        TNoRefCountInterfacedObject* object = info ? info->GetInfoObject() : nullptr;
        if (IInfoObject* asInfo = object ? object->QueryInterface<IInfoObject>() : nullptr)
            list.push_back(asInfo);
    }
    return list;
}

QString TRows::GetInfoText(int index) const
{
    QString text;
    if (Valid(index) && m_rows[size_t(index)].InfoObject)
        m_rows[size_t(index)].InfoObject->GetInfoText(text);
    return text;
}

QString TRows::Caption(int index) const
{
    return Valid(index) ? m_rows[size_t(index)].Caption : QString();
}

void TRows::SetCaption(int index, const QString& text)
{
    if (Valid(index))
        m_rows[size_t(index)].Caption = text;
}

QString TRows::ExtendedCaption(int index) const
{
    return Valid(index) ? m_rows[size_t(index)].ExtendedCaption : QString();
}

void TRows::SetExtendedCaption(int index, const QString& text)
{
    if (Valid(index))
        m_rows[size_t(index)].ExtendedCaption = text;
}

QString TRows::Title(int index) const
{
    return Valid(index) ? m_rows[size_t(index)].Title : QString();
}

void TRows::SetTitle(int index, const QString& text)
{
    if (Valid(index))
        m_rows[size_t(index)].Title = text;
}

int32_t TRows::Position(int index) const
{
    return Valid(index) ? m_rows[size_t(index)].Position : -1;
}

quint32 TRows::Color(int index) const
{
    return Valid(index) ? m_rows[size_t(index)].Color : 0;
}

bool TRows::Visible(int index) const
{
    return Valid(index) && m_rows[size_t(index)].Visible;
}

IInfoObject* TRows::InfoObject(int index) const
{
    return Valid(index) ? m_rows[size_t(index)].InfoObject : nullptr;
}

// Only the pointers are cleared; the row stays visible with its texts. The object is on its way
// out, so it is not called to unregister.
void TRows::InfoObjectDestroyed(IInfoObject* source)
{
    for (TRowInfo& r : m_rows)
        if (r.InfoObject == source)
            r.InfoObject = nullptr;
}

// Like the three functions after it, returns one instance created on first use and kept until the
// program ends, so a change through the reference is seen by every caller.
TColSettingsObj& TableViewWellColSettings()
{
    static TColSettingsObj s;
    return s;
}

TColSettingsObj& TableViewWellRowSettings()
{
    static TColSettingsObj s;
    return s;
}

TColSettingsObj& TableViewContentSettings()
{
    static TColSettingsObj s;
    return s;
}

TColSettingsObj& TableViewGroupSettings()
{
    static TColSettingsObj s;
    return s;
}

} // namespace kivo
