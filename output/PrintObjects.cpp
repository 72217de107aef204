/*
 * Models what can be printed and computes where it lands on a page. CreatePrintObject turns a
 * setting into a list entry that carries its own print routine and, for sizeable kinds, a size
 * record. That record goes out through GetSize and comes back through TakeSize; PlaceChart and
 * RecordChartPreviewSize do the arithmetic on it. LayoutComment splits comment text into lines and
 * parts and leaves drawing and placing to its sink.
 */
#include "output/PrintObjects.h"

#include "core/PrintTargets.h"

#include <QStringList>

#include <cmath>

namespace kivo {

TPrintObjSetting::TPrintObjSetting(
    int objType, const QString& name, bool available, bool enabled, bool selected, bool sizeable)
    : ObjType(objType)
    , Name(name)
    , Available(available)
    , Enabled(enabled)
    , Selected(selected)
    , Sizeable(sizeable)
{ }

// The sub must not be null. The returned pointer stays valid when more subs are added, because the
// vector moves only the owning pointers.
TPrintObjSetting* TPrintObjSetting::AddSub(std::unique_ptr<TPrintObjSetting> sub)
{
    sub->Parent = this;
    m_subs.push_back(std::move(sub));
    return m_subs.back().get();
}

TPrintObjSetting* TPrintObjSetting::GetSub(int index) const
{
    return index >= 0 && index < SubCount() ? m_subs[size_t(index)].get() : nullptr;
}

// The print routine is copied here, so a routine given to the setting later does not reach
// existing entries. The setting is only pointed to and must outlive the entry.
TPrintObj::TPrintObj(TPrintObjSetting* setting, const QString& prefix, int32_t subIndex)
    : SubIndex(subIndex)
    , OnPrint(setting ? setting->OnPrint : TPrintObjEvent())
    , Setting(setting)
    , Prefix(prefix)
{ }

QString TPrintObj::EntryText() const
{
    return Prefix + (Setting ? Setting->Name : QString());
}

TPrintCommentObj::TPrintCommentObj(TPrintObjSetting* setting, const QString& prefix, int32_t subIndex)
    : TPrintObj(setting, prefix, subIndex)
    , Font(CommentFont())
{
    // Replaces the routine copied from the setting. The lambda holds this object's address, so a
    // copy of OnPrint must not be called after the entry is gone.
    OnPrint = [this](TZEPPrinter* printer, bool closePage, int target, TPrintObjSize&, int32_t) {
        return PrintComment(printer, closePage, target);
    };
}

void TSizeablePrintObj::ResetSize(bool alsoPart)
{
    m_size.Custom = false;
    m_size.LeftPercent = m_size.TopPercent = m_size.WidthPercent = m_size.HeightPercent = 100;
    if (alsoPart)
        m_size.PartLeft = m_size.PartTop = m_size.PartWidth = m_size.PartHeight = -1;
}

// Starting from the reset means one negative value discards all four and leaves 100 % and not
// custom; zeros are accepted.
void TSizeablePrintObj::SetSize(int32_t left, int32_t top, int32_t width, int32_t height)
{
    ResetSize(false);
    if (left < 0 || top < 0 || width < 0 || height < 0)
        return;
    m_size.LeftPercent = left;
    m_size.TopPercent = top;
    m_size.WidthPercent = width;
    m_size.HeightPercent = height;
    m_size.Custom = true;
}

// The caller's page index survives; everything else, including the part values of the last
// TakeSize, is overwritten.
void TSizeablePrintObj::GetSize(TPrintObjSize& size)
{
    if (!m_size.Custom)
        ResetSize(false);
    const int32_t pageIndex = size.PageIndex;
    size = m_size;
    size.PageIndex = pageIndex;
}

// Percentages count only with Custom set; without it they return to 100 while the new part values
// are kept.
void TSizeablePrintObj::TakeSize(const TPrintObjSize& size)
{
    m_size = size;
    if (!size.Custom)
        ResetSize(false);
}

std::unique_ptr<TPrintObj> CreatePrintObject(TPrintObjSetting* setting, const QString& prefix, int32_t subIndex,
    int32_t left, int32_t top, int32_t width, int32_t height, const TCommentSettings* comment)
{
    if (setting && setting->ObjType == pkComment) {
        auto obj = std::make_unique<TPrintCommentObj>(setting, prefix, subIndex);
        if (comment) {
            obj->Text = comment->Text;
            if (comment->Font)
                obj->Font = FromFontSpec(*comment->Font);
            obj->Alignment = comment->Align <= taCenter ? comment->Align : uint8_t(taLeftJustify);
        }
        return obj;
    }
    if (setting && setting->Sizeable) {
        auto obj = std::make_unique<TSizeablePrintObj>(setting, prefix, subIndex);
        obj->SetSize(left, top, width, height);
        return obj;
    }
    return std::make_unique<TPrintObj>(setting, prefix, subIndex);
}

TFontSpec ToFontSpec(const TFontRec& font)
{
    TFontSpec stored;
    stored.Name = font.Name;
    // Only whole point sizes are stored, so 10.5 comes back from FromFontSpec as 11.
    stored.Size = int32_t(std::lround(font.PointSize));
    stored.Color = int32_t(font.Color);
    stored.Bold = font.Bold;
    stored.Italic = font.Italic;
    stored.Underline = font.Underline;
    stored.StrikeOut = font.StrikeOut;
    return stored;
}

TFontRec FromFontSpec(const TFontSpec& stored)
{
    TFontRec font;
    font.Name = stored.Name;
    font.PointSize = stored.Size;
    font.Color = quint32(stored.Color);
    font.Bold = stored.Bold;
    font.Italic = stored.Italic;
    font.Underline = stored.Underline;
    font.StrikeOut = stored.StrikeOut;
    return font;
}

TPrintOptions& PrintOptions()
{
    static TPrintOptions options;
    return options;
}

int PlateTablesPerPlate(int wells, const TPrintOptions& options)
{
    if (wells <= 12)
        return 1;
    if (wells >= 1536)
        return options.PrintMicroplates1536Pages == 2 ? 16 : options.PrintMicroplates1536Pages == 1 ? 4 : 1;
    return options.PrintMicroplates16To384Pages == 1 ? 4 : 1;
}

TPrintGeneratorFlags& PrintGeneratorFlags()
{
    static TPrintGeneratorFlags flags;
    return flags;
}

// An area of 1000 x 1400 gives 950 x 665; 1200 x 900 gives 1140 x 855, or 1140 x 600 beside fit
// results. A square counts as portrait.
QSize FitChartSize(int width, int height, bool standardCurveNextToFitResult)
{
    if (width <= 0 || height <= 0)
        return {};
    const int w = int(std::lround(width * 0.95));
    int h;
    if (height >= width)
        h = int(std::lround(height * 0.95 / 2));
    else if (standardCurveNextToFitResult)
        h = int(std::lround(height * 2.0 / 3));
    else
        h = int(std::lround(height * 0.95));
    return {w, h};
}

// The part values describe the unscaled chart, the placement the scaled one, each centred by
// itself. A 600 x 400 chart on a part 800 wide at custom 50 % gives PartLeft 100, but Width 300,
// Height 200 and X 250.
TChartPlacement PlaceChart(QSize chartSize, int partWidth, TPrintObjSize& size)
{
    size.PartWidth = chartSize.width();
    size.PartHeight = chartSize.height();
    TChartPlacement placement {0, chartSize.width(), chartSize.height()};
    if (size.Custom) {
        placement.Width = int(std::lround(double(size.PartWidth) * size.WidthPercent / 100.0));
        placement.Height = int(std::lround(double(size.PartHeight) * size.HeightPercent / 100.0));
    }
    size.PartLeft = int(std::lround((partWidth - size.PartWidth) / 2.0));
    size.PartTop = 0;
    placement.X = int(std::lround((partWidth - placement.Width) / 2.0));
    return placement;
}

// Needs the part values PlaceChart has set. LeftPercent relates the real x to that of the unscaled
// chart: X 250 over PartLeft 100 gives 250 %. A chart as wide as the part has no such offset, so 0
// avoids a division by zero.
void RecordChartPreviewSize(const TChartPlacement& placement, int partWidth, TPrintObjSize& size)
{
    size.Custom = true;
    const double centring = (partWidth - size.PartWidth) / 2.0;
    size.LeftPercent = partWidth == size.PartWidth ? 0 : int32_t(std::lround(placement.X * 100.0 / centring));
    size.TopPercent = 100;
    size.WidthPercent = size.PartWidth == 0 ? 1 : int32_t(std::lround(placement.Width * 100.0 / size.PartWidth));
    size.HeightPercent = size.PartHeight == 0 ? 1 : int32_t(std::lround(placement.Height * 100.0 / size.PartHeight));
}

int LayoutComment(const QString& text, const TTextMeasure& measure, int maxWidth, int lineHeight, int partHeight,
    bool closePage, const TCommentPartSink& sink)
{
    if (text.trimmed().isEmpty())
        return prNothingToPrint;
    QString plain = text;
    plain.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QStringList lines = plain.split(QLatin1Char('\n'));
    int y = 0;
    // A full part goes whole and closes its page; the next line starts a new part a little below its top.
    auto handOverFull = [&]() {
        const int result = sink.HandOver(partHeight, true);
        y = 5;
        return result;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // A last character too wide for the part is drawn as the rest of the line.
        while (line.size() > 1 && measure(line) > maxWidth) {
            int n = FindLineBreak(line, QLatin1Char(' '), maxWidth, measure);
            if (n == 0)
                n = FindLineBreak(line, QChar(), maxWidth, measure);
            // Not even one character fits: the line still loses one, so it ends.
            if (n == 0)
                n = 1;
            sink.DrawLine(line.left(n), y);
            line = line.mid(n);
            // With lineHeight 15 and partHeight 100 the lines go to y 0, 16, 32, 48, 64 and 80;
            // from 80 the sum is 101 and the part is handed over.
            if (y + lineHeight + 6 <= partHeight)
                y += lineHeight + 1;
            else if (handOverFull() == prPageLimit)
                return prPageLimit;
        }
        sink.DrawLine(line, y);
        y += lineHeight + 1;
        // Only when more lines follow, so the comment's end opens no empty part; the last part
        // goes out below with the caller's closePage.
        if (partHeight < y + 5 && i + 1 < lines.size() && handOverFull() == prPageLimit)
            return prPageLimit;
    }
    return sink.HandOver(y, closePage);
}

int AlignedLineX(int alignment, int partWidth, int textWidth)
{
    // Unknown alignments are drawn left. With partWidth 200 and textWidth 60, right gives 135 and
    // centred 65.
    switch (alignment) {
    case taRightJustify:
        return partWidth - textWidth - 5;
    case taCenter:
        return int(std::lround((partWidth - 10 - textWidth) / 2.0));
    default:
        return 5;
    }
}

} // namespace kivo
