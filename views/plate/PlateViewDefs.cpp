/*
 * Supplies the rules the plate views share: fitting colour settings to a data range, turning a
 * value into a colour and picking the shown cell of a point. TWellValuesRequest asks a data source
 * for a well's lines; the source either lends its own or fills the request's buffers, and Line()
 * hides which. Fetch comes first, then the reading methods, and Release ends the use of the lines.
 * The marks of unused scan points are one state for the whole program, copied in from a list and
 * handed out by pointer.
 */
#include "views/plate/PlateViewDefs.h"

#include "core/StringUtils.h"

#include <cmath>
#include <limits>

namespace kivo {

namespace {

constexpr int kMarkSize = 8;

struct TUnusedMarks {
    bool Set = false;
    QImage ValueMark;
    QImage ColorMark;
};

// Main thread only, as all drawing.
TUnusedMarks& unusedMarks()
{
    static TUnusedMarks marks;
    return marks;
}

// A square tile of the background with the given diagonals in the line colour; tiled as a brush it gives a hatch.
QImage markTile(QRgb background, QRgb line, bool forward, bool backward)
{
    QImage tile(kMarkSize, kMarkSize, QImage::Format_RGB32);
    tile.fill(background);
    // Both diagonals run from corner to corner, (0,7) to (7,0) and (0,0) to (7,7), so they
    // continue unbroken into the neighbouring tiles.
    for (int i = 0; i < kMarkSize; ++i) {
        if (forward)
            tile.setPixel(i, kMarkSize - 1 - i, line);
        if (backward)
            tile.setPixel(i, i, line);
    }
    return tile;
}

} // namespace

int PlateColorModeFromText(const QString& text)
{
    for (int i = 0; i < int(std::size(PlateColorModeNames)); ++i)
        if (text == QLatin1String(PlateColorModeNames[i]))
            return i;
    return -1;
}

void InitPlateColorSettings(TPlateColorSettings& settings)
{
    TPlateColorSettings defaults;
    defaults.DataMinimum = settings.DataMinimum;
    defaults.DataMaximum = settings.DataMaximum;
    settings = defaults;
}

void FitColorSettingsToRange(TPlateColorSettings& s, double minimum, double maximum)
{
    // The minimum is settled first because the fallback maximum builds on it: two NaN give 0 to
    // 1000.
    if (std::isnan(minimum))
        minimum = 0;
    if (std::isnan(maximum))
        maximum = minimum + 1000;
    s.DataMinimum = minimum;
    s.DataMaximum = maximum;
    if (s.AutoScaleG) {
        s.StartValG = minimum;
        s.EndValG = maximum;
    }
    // These follow the data even without autoscale, which governs the gradient alone. A range of 0
    // to 300 gives bounds 100 and 200 and threshold 150.
    s.UpperBound3 = minimum + 2 * (maximum - minimum) / 3;
    s.LowerBound3 = minimum + (maximum - minimum) / 3;
    s.Threshold2 = minimum + (maximum - minimum) / 2;
}

quint32 PlateValueColor(const TPlateColorSettings& s, double x)
{
    switch (s.Mode) {
    case pcmTwoColors:
        // NaN and a value equal to the threshold take the lower colour.
        return !std::isnan(x) && x > s.Threshold2 ? s.UpperColor2 : s.LowerColor2;
    case pcmThreeColors:
        if (std::isnan(x) || x < s.LowerBound3)
            return s.LowerColor3;
        // A value equal to either bound gets the middle colour.
        return x > s.UpperBound3 ? s.UpperColor3 : s.MidColor3;
    case pcmGradient: {
        const int p = ValueRangePercent(x, s.StartValG, s.EndValG);
        return s.RainbowG ? RainbowColor(p) : BlendColors(s.StartColorG, s.EndColorG, p);
    }
    default:
        return clBlack;
    }
}

TImageList UnusedMarkImages()
{
    return {markTile(qRgb(0xC0, 0xC0, 0xC0), qRgb(0xFF, 0xFF, 0xFF), false, true),
        markTile(qRgb(0xFF, 0xFF, 0xFF), qRgb(0x80, 0x80, 0x80), true, true)};
}

void SetUnusedMarkImages(const TImageList* images)
{
    TUnusedMarks& marks = unusedMarks();
    // Null only lowers the flag; the old pictures stay stored but are no longer handed out.
    marks.Set = images != nullptr;
    if (!images)
        return;
    marks.ValueMark = images->size() > 0 ? (*images)[0] : QImage();
    // A list that is too short leaves a null image here, so a caller must test isNull() as well as
    // the pointer.
    marks.ColorMark = images->size() > 1 ? (*images)[1] : QImage();
}

const QImage* GetUnusedMarkBitmap(bool valueDisplay)
{
    const TUnusedMarks& marks = unusedMarks();
    if (!marks.Set)
        return nullptr;
    return valueDisplay ? &marks.ValueMark : &marks.ColorMark;
}

bool CellHoldsText(const TValue& cell)
{
    return IsStringVarType(VarTypeOf(cell.Value));
}

bool VariantIsNumber(const QVariant& value)
{
    const TVarType type = VarTypeOf(value);
    return IsFloatVarType(type) || IsIntegerVarType(type);
}

double VariantNumber(const QVariant& value)
{
    return VariantIsNumber(value) ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

namespace {

// Returns the address of the shared pointer inside the line, so that a caller can share ownership;
// it is valid only while the line is unchanged.
const TValuePtr* shownCellPtr(const TValueArray& points, int32_t index)
{
    if (points.empty())
        return nullptr;
    if (index < 0 || size_t(index) >= points.size())
        index = 0;
    const TValueEntry& point = points[size_t(index)];
    return point.empty() ? nullptr : &point.front();
}

} // namespace

const TValue* ShownCell(const TValueArray& points, int32_t index)
{
    const TValuePtr* cell = shownCellPtr(points, index);
    return cell ? cell->get() : nullptr;
}

std::shared_ptr<TWellScanningValue> ScanCellWithMinimum(const TValueArray& points, int32_t index)
{
    const TValuePtr* shown = shownCellPtr(points, index);
    // The cast shares ownership, so the cell found outlives a Release() of the request.
    auto cell = shown ? std::dynamic_pointer_cast<TWellScanningValue>(*shown) : nullptr;
    return cell && !std::isnan(cell->ScanMin) ? cell : nullptr;
}

bool TWellValuesRequest::Fetch(
    IPlateDataSource* source, int32_t col, int32_t row, int32_t lineCount, bool spectrumMode, int32_t onlyCycle)
{
    Release();
    const size_t n = size_t(std::max(lineCount, 0));
    Lines.resize(n);
    // Everything is reset before the early return, so a failed call shows nothing of the previous
    // well.
    RowContent.assign(Lines.size(), CONTID_UNDEF);
    GroupColorIndex = 0;
    MinValue = MaxValue = std::numeric_limits<double>::quiet_NaN();
    Deactivated = false;
    Delivered = false;
    if (!source || Lines.empty())
        return false;
    // A source holding every well whole answers in place: a repaint copies no line.
    if ((m_kept = source->KeptLines(col, row, GroupColorIndex, RowContent, MinValue, MaxValue, Deactivated))) {
        RowContent.resize(n, CONTID_UNDEF);
        // Lines still holds n empty entries here, so LineCount() stays the number wanted while
        // Line() reads the source's lines.
        return Delivered = true;
    }
    Delivered = onlyCycle >= 0 && !spectrumMode ? source->GetCycleValues(
                    col, row, onlyCycle, Lines, GroupColorIndex, RowContent, MinValue, MaxValue, Deactivated)
                                                : source->GetValues(col, row, Lines, GroupColorIndex, RowContent,
                                                    MinValue, MaxValue, Deactivated, spectrumMode, false, true, 0, 0);
    // A source may have resized the buffers; the lines wanted stay the lines answered.
    Lines.resize(n);
    RowContent.resize(n, CONTID_UNDEF);
    // A source that failed may have filled some lines already.
    if (!Delivered)
        Release();
    return Delivered;
}

const TValueArray& TWellValuesRequest::Line(int32_t line) const
{
    // Gives the out-of-range cases something to refer to. Other references last only until the
    // next Fetch or Release.
    static const TValueArray none;
    if (line < 0)
        return none;
    if (m_kept)
        return size_t(line) < m_kept->size() ? (*m_kept)[size_t(line)] : none;
    return size_t(line) < Lines.size() ? Lines[size_t(line)] : none;
}

void TWellValuesRequest::Release()
{
    m_kept = nullptr;
    // Clearing each line, not Lines itself, keeps LineCount() and the allocated memory for the
    // next well.
    for (TValueArray& line : Lines)
        line.clear();
}

bool TWellValuesRequest::HasData(int32_t line) const
{
    return line >= 0 && line < LineCount() && !Line(line).empty() && Content(line) != CONTID_UNDEF;
}

int32_t TWellValuesRequest::FirstLineWithPoints() const
{
    // Contents are not checked, so HasData may still refuse the line found.
    for (int32_t i = 0; i < LineCount(); ++i)
        if (!Line(i).empty())
            return i;
    return -1;
}

TContentID TWellValuesRequest::Content(int32_t line) const
{
    // Anything above CONTID_UNDEF is folded into it, as callers index a colour table with the
    // result.
    if (line < 0 || size_t(line) >= RowContent.size() || RowContent[size_t(line)] > CONTID_UNDEF)
        return CONTID_UNDEF;
    return RowContent[size_t(line)];
}

const TRows& TWellValuesRequest::SingleRow(quint32 color)
{
    m_singleRow.Clear();
    m_singleRow.AddRow(color, true);
    return m_singleRow;
}

int32_t RowModelLineCount(const TRows* rows)
{
    // A model without visible rows gives 0, for which Fetch returns false.
    return rows ? rows->VisibleCount() : 1;
}

} // namespace kivo
