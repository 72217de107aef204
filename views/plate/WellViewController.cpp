#include "views/plate/WellViewController.h"

#include "core/ProgramState.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/ProgramOptions.h"
#include "core/widgets/GuiRegistry.h"
#include "views/plate/PlateGridLayout.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QMetaObject>
#include <QPaintEngine>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kivo {

namespace {

constexpr int32_t kDefaultFontHeight = 8;
// Deactivated wells show their colours this much lighter.
constexpr double kDeactivatedLighten = 1.3;
// A value range narrower than this is rounded to 6 decimals, so that noise in the last digits keeps the scale.
constexpr double kRoundedSpanLimit = 1e12;
// Pixel figures stay within this range before they become integers (a huge value must not overflow).
constexpr double kPixelLimit = 1e7;

int px(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::nearbyint(std::clamp(v, -kPixelLimit, kPixelLimit)));
}

// Texts are drawn from kept glyphs on the GUI thread into the raster engine; prints and other threads draw as the
// painter does.
bool drawsKeptGlyphs(const QPainter& painter)
{
    const QCoreApplication* app = QCoreApplication::instance();
    const QPaintEngine* engine = painter.paintEngine();
    return app && QThread::currentThread() == app->thread() && engine && engine->type() == QPaintEngine::Raster;
}

// Draws a cell text with its baseline at (x, baseline). Each paint of a plate draws the same thousand value texts,
// and shaping them is most of a paint: on the GUI thread a text is shaped once per font and drawn from its glyphs
// (the same glyphs at the same places) on screen and images. In the plate font (platePixels > 0) they are the glyphs
// the font fit measured the text with (plateShape: those found before). Bounded: cleared when it grows large.
void DrawShapedText(QPainter& painter, int32_t x, int32_t baseline, const QString& text, int32_t platePixels,
    const TShapedText* plateShape = nullptr)
{
    if (!drawsKeptGlyphs(painter)) {
        painter.drawText(x, baseline, text);
        return;
    }
    if (platePixels > 0 && painter.layoutDirection() != Qt::RightToLeft) {
        std::shared_ptr<const TShapedText> kept;
        if (!plateShape) {
            kept = PlateTextShape(text, platePixels);
            plateShape = kept.get();
        }
        if (plateShape) {
            DrawShaped(painter, *plateShape, x, baseline);
            return;
        }
    }
    constexpr qsizetype kMaxTexts = 1 << 14;
    // Never destroyed: glyphs must not outlive the application's fonts at exit.
    static auto* shapes = new QHash<QFont, QHash<QString, std::shared_ptr<const TShapedText>>>;
    static qsizetype count = 0;
    const QFont& font = painter.font();
    QHash<QString, std::shared_ptr<const TShapedText>>& texts = (*shapes)[font];
    std::shared_ptr<const TShapedText>& shaped = texts[text];
    if (!shaped) {
        if (count >= kMaxTexts) {
            shapes->clear();
            count = 0;
            DrawShapedText(painter, x, baseline, text, 0);
            return;
        }
        shaped = ShapeOneLine(text, font, painter.layoutDirection());
        ++count;
        if (!shaped) {
            painter.drawText(x, baseline, text);
            return;
        }
    }
    DrawShaped(painter, *shaped, x, baseline);
}

QColor qtColor(quint32 color)
{
    const TRGB c = ColorChannels(ColorToRGB(color));
    return QColor(c.R, c.G, c.B);
}

Qt::BrushStyle qtBrushStyle(TBrushStyle style)
{
    static constexpr Qt::BrushStyle byStyle[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern, Qt::VerPattern,
        Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return style >= 0 && size_t(style) < std::size(byStyle) ? byStyle[style] : Qt::SolidPattern;
}

// A rectangle by its edges; the right and bottom edge lie outside it.
QRect edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

template <class F> void guarded(const char* routine, F&& body)
{
    try {
        body();
    } catch (...) {
        // Drawing and queries of one well must not take the view down; the user sees nothing, the log does.
        const QString method = QStringLiteral("TWellViewController.") + QLatin1String(routine);
        LogProblem(QStringLiteral("TWellViewController"), QStringLiteral("Error in ") + method, method);
    }
}

// The colour of the one line of spectrum mode: the spectrum the main window selected.
quint32 spectrumLineColor()
{
    const int32_t selected = ProgramState().SelectedSpectrumIndex;
    if (selected == SpectrumIndexBlankCorrected)
        return clBlue;
    return selected >= 0 ? clRed : clBlack;
}

double pointX(const TValueEntry& point, bool last = false)
{
    if (point.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const TValuePtr& cell = last ? point.back() : point.front();
    return cell ? VariantNumber(cell->XValue) : std::numeric_limits<double>::quiet_NaN();
}

// Curves: x from the first to the last x over the width; without two different x values, pixels are x units.
struct TXScale {
    double S = 1;
    int X0 = 0;
    int X(double x) const { return px(x * S) - X0; }
};

TXScale xScale(double first, double last, int width)
{
    TXScale scale;
    if (!std::isnan(first) && !std::isnan(last) && first != last)
        scale.S = width / std::fabs(last - first);
    scale.X0 = std::isnan(first) ? px(scale.S) : px(first * scale.S);
    return scale;
}

// Curves: values from 0 (or a negative minimum) up to the maximum over the span, upwards from the base line.
struct TYScale {
    double Q = 1;
    int Base = 0;
    int M = 0;
    int Y(double v) const { return Base + M - px(v * Q); }
};

TYScale yScale(double minimum, double maximum, int span, int base)
{
    if (std::isnan(minimum) || minimum > 0)
        minimum = 0;
    if (std::isnan(maximum))
        maximum = 0;
    double d = maximum - minimum;
    if (d == 0)
        d = std::fabs(maximum);
    if (d < kRoundedSpanLimit)
        d = std::nearbyint(d * 1e6) / 1e6;
    TYScale scale;
    scale.Q = d == 0 ? 1 : span / d;
    scale.Base = base;
    scale.M = px(minimum * scale.Q);
    return scale;
}

QPen linePen(const QColor& color)
{
    QPen pen(color);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

void GetValueText(int32_t index, const TValueArray& points, quint32& color, QString& text)
{
    text.clear();
    color = clWhite;
    const TValue* cell = ShownCell(points, index);
    if (!cell || (!cell->Used && !cell->ShowUnused))
        return;
    text = WellValueText(cell->Value, cell->NumberFormat, cell->ProcessType, cell->InvalidState);
    color = cell->Color;
}

// What the lines of one DrawWell share.
struct TWellViewController::TCellPaint {
    QPainter& Painter;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t VisibleRows = 1;
    int32_t ViewMode = pvmValues;
    int32_t Cycle = -1;
    int32_t LineIndex = -1;
    bool Active = true;
    bool WellScan = false;
    bool BlackText = false;
    QColor Background {};
    Qt::BrushStyle BackgroundStyle = Qt::SolidPattern;
    QFont Font {};
    int32_t TextOffset = 0;
    quint32 LineColor = clBlack;
    double MinValue = 0;
    double MaxValue = 0;
};

// One line of the value mode: its content, the text, colour and text style of the shown point, and the text's width
// and glyphs in the plate font as a paint last measured them.
struct TWellViewController::TShownLine {
    bool HasData = false;
    bool Drawn = false; // the line has data and a cell at its first point
    TContentID Content = CONTID_UNDEF;
    QString Text;
    quint32 Color = clWhite; // a colour of the band's own; white: none
    int32_t Style = -1; // the shown cell's text style (0 hidden, 1 underlined); -1 without a shown cell
    int32_t WidthPixels = 0;
    int32_t Width = 0;
    int32_t ShapePixels = 0;
    uint64_t ShapeCleared = 0;
    const TShapedText* Shape = nullptr;

    void Read(int32_t index, const TValueArray& points)
    {
        GetValueText(index, points, Color, Text);
        const TValue* shown = ShownCell(points, index);
        Style = shown ? int32_t(shown->TextStyle) : -1;
        WidthPixels = 0;
        ShapePixels = 0;
        Shape = nullptr;
    }
    // PlateTextWidth of the text.
    int32_t WidthAt(int32_t pixels)
    {
        if (WidthPixels != pixels) {
            Width = PlateTextWidth(Text, pixels);
            WidthPixels = pixels;
        }
        return Width;
    }
    // PlateTextShape of the text, held by the kept texts while they are not let go of.
    const TShapedText* ShapeAt(int32_t pixels)
    {
        if (ShapePixels != pixels || ShapeCleared != PlateTextsCleared()) {
            Shape = PlateTextShape(Text, pixels).get();
            ShapePixels = pixels;
            ShapeCleared = PlateTextsCleared();
        }
        return Shape;
    }
};

struct TWellViewController::TShownWell {
    uint64_t Generation = 0; // that of the kept lines it was fetched for; 0: none
    bool Delivered = false;
    int32_t GroupColorIndex = 0;
    bool ContentShown = false; // the first line with points has a content
    bool Empty = false; // no content at all
    bool Deactivated = false;
    std::vector<TShownLine> Lines;
};

// The wells of the grid as the last fetch under the current key gave them.
struct TWellViewController::TKeptLines {
    bool Painting = false;
    // That of the key; 0: nothing is kept.
    uint64_t Generation = 0;
    uint64_t LastGeneration = 0;
    std::vector<uint64_t> Key;
    std::vector<uint64_t> NextKey;
    const TRows* Model = nullptr;
    int32_t Cycle = 0;
    bool OrderEmpty = false;
    int32_t Columns = 0;
    int32_t Rows = 0;
    std::vector<TShownWell> Wells;
    // A well fetched outside a grid paint.
    TShownWell Fetched;
};

TWellViewController::TWellViewController(const QString& name)
    : Name(name)
    , m_kept(std::make_unique<TKeptLines>())
{ }

TWellViewController::~TWellViewController()
{
    if (m_details) {
        m_details->SetOnConfirm({});
        guarded("Destroy", [&] { m_details->Close(); });
        m_details.reset();
    }
    m_source = nullptr;
}

void TWellViewController::Attach(IPlateDataSource* dataSource, const TImageList* images)
{
    InitPlateColorSettings(m_colors);
    m_source = dataSource;
    ForgetKeptLines();
    SetUnusedMarkImages(images);
    DetailRow = DetailCol = -1;
    DeactivatedDrawn = false;
}

void TWellViewController::SetColorSettings(const TPlateColorSettings& settings)
{
    m_colors = settings;
    if (IColorSettingsDialog* dialog = Gui().ColorSettingsDialog.Get())
        dialog->SetSettings(settings);
    if (m_details && m_details->IsVisible())
        m_details->SetViewFromSettings();
}

void TWellViewController::ApplyDialogColorSettings()
{
    IColorSettingsDialog* dialog = Gui().ColorSettingsDialog.Get();
    if (!dialog)
        return;
    SetColorSettings(dialog->GetSettings());
    if (OnChange)
        OnChange();
    if (m_details && m_details->IsVisible())
        m_details->RepaintPicture();
}

quint32 TWellViewController::GetValueColor(double x) const
{
    return PlateValueColor(m_colors, x);
}

QFont TWellViewController::CellFont() const
{
    const int32_t size = FontSizeRef ? *FontSizeRef : kDefaultFontHeight;
    const int32_t pixels = std::max(1, std::abs(size));
    // Every cell of a paint asks: the font is made again only when its height changes.
    if (m_cellFontPixels != pixels) {
        m_cellFont = QFont(PlateFontName);
        m_cellFont.setPixelSize(pixels);
        m_cellFontPixels = pixels;
    }
    return m_cellFont;
}

bool TWellViewController::Fetch(int32_t col, int32_t row, const TRows* rows, int32_t onlyCycle)
{
    return m_request.Fetch(m_source, col, row, RowModelLineCount(rows), false, onlyCycle);
}

void TWellViewController::DrawWell(QPainter& painter, const QRect& cell, int32_t col, int32_t row, bool active,
    const TRows* rows, int32_t cycle, bool, int32_t viewMode, bool wellScan, int32_t lineIndex, bool blackText)
{
    DeactivatedDrawn = false;
    if (cell.isEmpty())
        return;
    painter.save();
    painter.translate(cell.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), cell.size()), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    guarded("DrawWell", [&] {
        DrawWell(painter, cell.size(), col, row, active, rows, cycle, viewMode, wellScan, lineIndex, blackText);
    });
    m_request.Release();
    painter.restore();
}

void TWellViewController::DrawWell(QPainter& painter, const QSize& size, int32_t col, int32_t row, bool active,
    const TRows* rows, int32_t cycle, int32_t viewMode, bool wellScan, int32_t lineIndex, bool blackText)
{
    if (!m_source)
        return;
    const bool spectra = viewMode == pvmSpectra;
    const TRows& model = spectra || !rows ? m_request.SingleRow(spectra ? spectrumLineColor() : clBlack) : *rows;
    const int32_t n = wellScan ? 1 : model.VisibleCount();
    if (n <= 0)
        return;
    TCellPaint cell {painter};
    cell.Width = size.width();
    cell.Height = size.height();
    cell.VisibleRows = std::max(1, model.VisibleCount());
    cell.ViewMode = viewMode;
    cell.Cycle = cycle;
    cell.LineIndex = lineIndex;
    cell.Active = active;
    cell.WellScan = wellScan;
    cell.BlackText = blackText;
    if (viewMode == pvmValues) {
        DrawValueWell(cell, col, row, model, rows, n);
        return;
    }
    // Colours of one cycle read that cycle's entry alone; the heat strip of every cycle and the curves read them all.
    const int32_t onlyCycle = viewMode == pvmColors && cycle >= 0 ? cycle : -1;
    const bool delivered = m_request.Fetch(m_source, col, row, n, spectra, onlyCycle);
    const int32_t first = m_request.FirstLineWithPoints();
    if (delivered) {
        cell.MinValue = m_request.MinValue;
        cell.MaxValue = m_request.MaxValue;
        FillBackground(cell, m_request.GroupColorIndex);
        if (first >= 0 && m_request.Content(first) != CONTID_UNDEF) {
            const std::vector<int> order = model.GetDisplayOrder(true);
            if (order.empty())
                return;
            const int32_t textHeight = PlateFontMetrics(cell.Font.pixelSize()).height();
            const int32_t h = px(double(cell.Height) / n);
            cell.TextOffset = (h - textHeight) / 2;
            for (int32_t i = 0; i < n; ++i) {
                if (!m_request.HasData(i) || m_request.Line(i).front().empty())
                    continue;
                const TValueArray& points = m_request.Line(i);
                const TValuePtr& firstCell = points.front().front();
                if (!active)
                    cell.LineColor = clGray;
                else if (firstCell && CellHoldsText(*firstCell))
                    cell.LineColor = ContentLineColors[m_request.Content(i)];
                else
                    cell.LineColor = size_t(i) < order.size() ? model.Color(order[size_t(i)]) : clBlack;
                DrawLine(cell, points, h * i - 1);
            }
        }
        if (row == DetailRow && col == DetailCol)
            QueueDetailsRefresh(cycle, RowModelLineCount(rows));
    }
    if (!active)
        DrawSwitchedOff(cell,
            delivered && (first < 0 || m_request.Content(first) == CONTID_UNDEF)
                && m_request.Content(0) == CONTID_UNDEF);
}

void TWellViewController::FillBackground(TCellPaint& cell, int32_t groupColorIndex)
{
    const QRect all(0, 0, cell.Width, cell.Height);
    TBrushStyle style = bsSolid;
    cell.Background = qtColor(GetContentColor(groupColorIndex, style));
    cell.BackgroundStyle = qtBrushStyle(style);
    if (style != bsSolid)
        cell.Painter.fillRect(all, Qt::white); // the gaps of a hatch show a fresh cell
    cell.Painter.fillRect(all, QBrush(cell.Background, cell.BackgroundStyle));
    cell.Font = CellFont();
    cell.Painter.setFont(cell.Font);
    cell.Painter.setPen(Qt::black);
}

void TWellViewController::DrawSwitchedOff(TCellPaint& cell, bool empty)
{
    const QRect all(0, 0, cell.Width, cell.Height);
    if (empty) {
        cell.Painter.fillRect(all, Qt::white);
    } else {
        // Over everything, lines and texts included: the well is switched off.
        cell.Painter.fillRect(all, QBrush(qtColor(clGray), Qt::BDiagPattern));
        DeactivatedDrawn = true;
    }
}

void TWellViewController::DrawValueWell(
    TCellPaint& cell, int32_t col, int32_t row, const TRows& model, const TRows* rows, int32_t n)
{
    TShownWell& well = ShownWell(col, row, rows, cell.Cycle, n);
    if (well.Delivered) {
        FillBackground(cell, well.GroupColorIndex);
        if (well.ContentShown) {
            const bool kept = &well != &m_kept->Fetched;
            if (kept ? m_kept->OrderEmpty : model.GetDisplayOrder(true).empty())
                return;
            const int32_t textHeight = PlateFontMetrics(cell.Font.pixelSize()).height();
            const int32_t h = px(double(cell.Height) / n);
            const bool singleLine = cell.LineIndex >= 0;
            cell.TextOffset = ((singleLine ? cell.Height : h) - textHeight) / 2;
            for (int32_t i = 0; i < n && size_t(i) < well.Lines.size(); ++i) {
                TShownLine& line = well.Lines[size_t(i)];
                if (!line.Drawn || (singleLine && i != cell.LineIndex))
                    continue;
                cell.LineColor = cell.Active ? ContentLineColors[line.Content] : clGray;
                DrawValueLine(cell, line, singleLine ? 0 : h * i - 1);
            }
        }
        if (row == DetailRow && col == DetailCol)
            QueueDetailsRefresh(cell.Cycle, RowModelLineCount(rows));
    }
    if (!cell.Active)
        DrawSwitchedOff(cell, well.Delivered && well.Empty);
}

TWellViewController::TShownWell& TWellViewController::ShownWell(
    int32_t col, int32_t row, const TRows* rows, int32_t cycle, int32_t n)
{
    TKeptLines& kept = *m_kept;
    const bool keeps = kept.Painting && kept.Generation != 0 && rows == kept.Model && cycle == kept.Cycle && col >= 1
        && row >= 1 && col <= kept.Columns && row <= kept.Rows;
    TShownWell& well = keeps ? kept.Wells[size_t(row - 1) * size_t(kept.Columns) + size_t(col - 1)] : kept.Fetched;
    if (keeps && well.Generation == kept.Generation && well.Lines.size() == size_t(n))
        return well;
    // Values of one cycle read that cycle's entry alone (values of no cycle read the first).
    well.Generation = 0;
    well.Delivered = m_request.Fetch(m_source, col, row, n, false, std::max(cycle, 0));
    const int32_t first = m_request.FirstLineWithPoints();
    well.GroupColorIndex = m_request.GroupColorIndex;
    well.ContentShown = first >= 0 && m_request.Content(first) != CONTID_UNDEF;
    well.Empty = !well.ContentShown && m_request.Content(0) == CONTID_UNDEF;
    well.Lines.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        TShownLine& line = well.Lines[size_t(i)];
        line.HasData = well.Delivered && m_request.HasData(i);
        line.Drawn = line.HasData && !m_request.Line(i).front().empty();
        line.Content = m_request.Content(i);
        line.Read(cycle, line.HasData ? m_request.Line(i) : TValueArray());
    }
    well.Deactivated = m_request.Deactivated;
    m_request.Release();
    if (keeps)
        well.Generation = kept.Generation;
    return well;
}

void TWellViewController::BeginGridPaint(int32_t columns, int32_t rows, const TRows* rowModel, int32_t cycle)
{
    TKeptLines& kept = *m_kept;
    kept.Painting = true;
    std::vector<uint64_t>& key = kept.NextKey;
    key.clear();
    bool keyed = false;
    guarded("BeginGridPaint", [&] { keyed = m_source && m_source->CycleValuesKey(key); });
    if (!keyed) {
        kept.Generation = 0;
        return;
    }
    // The view's part: the source, the lines asked for and their order, the cycle, and what number texts read
    // besides their values and formats.
    const std::vector<int> order = rowModel ? rowModel->GetDisplayOrder(true) : std::vector<int> {0};
    for (const uint64_t word : {uint64_t(quintptr(m_source)), uint64_t(quintptr(rowModel)), uint64_t(uint32_t(cycle)),
             uint64_t(RowModelLineCount(rowModel)), FormatsChangeCount(), uint64_t(ProgramState().CurrentMeasType),
             uint64_t(order.size())})
        key.push_back(word);
    for (const int position : order)
        key.push_back(uint64_t(uint32_t(position)));
    kept.Model = rowModel;
    kept.Cycle = cycle;
    kept.OrderEmpty = order.empty();
    if (kept.Generation != 0 && key == kept.Key && columns == kept.Columns && rows == kept.Rows)
        return;
    kept.Key.swap(key);
    kept.Columns = std::max(columns, 0);
    kept.Rows = std::max(rows, 0);
    kept.Wells.resize(size_t(kept.Columns) * size_t(kept.Rows));
    kept.Generation = ++kept.LastGeneration;
}

void TWellViewController::EndGridPaint()
{
    m_kept->Painting = false;
}

void TWellViewController::ForgetKeptLines()
{
    m_kept->Generation = 0;
    m_kept->Key.clear();
    m_kept->Wells.clear();
}

void TWellViewController::DrawLine(TCellPaint& cell, const TValueArray& points, int32_t top)
{
    if (points.empty())
        return;
    switch (cell.ViewMode) {
    case pvmKinetic:
        DrawKineticLine(cell, points);
        break;
    case pvmColors:
        DrawColorLine(cell, points, top);
        break;
    case pvmSpectra:
        DrawSpectrumLine(cell, points);
        break;
    default:
        break;
    }
}

void TWellViewController::DrawCellText(TCellPaint& cell, TShownLine& line, const QRect& band, int32_t margin, int32_t y)
{
    const QString& text = line.Text;
    QBrush brush(cell.Background, cell.BackgroundStyle);
    QColor fontColor = qtColor(cell.LineColor);
    if (line.Color != clWhite) {
        // A colour of its own fills the band whatever the background's hatch.
        brush = QBrush(qtColor(line.Color));
        fontColor = qtColor(ContrastTextColor(line.Color));
    }
    if (cell.BlackText)
        fontColor = Qt::black;
    QFont font = cell.Font;
    // The painter holds the cell font already; setting it anew costs a font lookup per cell.
    const bool underlined = line.Style == 1;
    bool ownFont = underlined;
    if (line.Style == 0)
        fontColor = brush.color(); // hidden
    else if (underlined)
        font.setUnderline(true);
    QPainter& p = cell.Painter;
    p.fillRect(band, brush);
    if (text.isEmpty())
        return;
    // The cell font is the plate font (an underline measures the same): its metrics are made once per height.
    const QFontMetrics* metrics = &PlateFontMetrics(font.pixelSize());
    int32_t advance = line.WidthAt(font.pixelSize());
    int32_t top = y;
    const int32_t room = cell.Width - margin - 1; // a pixel of air at the cell's left edge
    if (advance > room && room > 0 && font.pixelSize() > 1) {
        // The cell font is fitted to the widest text it knew of; a wider one gets a smaller font of its own, so that
        // no digit is cut off at the left.
        const int32_t height = metrics->height();
        ownFont = true;
        int32_t pixels = std::max(1, int32_t(font.pixelSize() * double(room) / advance));
        for (;;) {
            font.setPixelSize(pixels);
            metrics = &PlateFontMetrics(pixels);
            advance = metrics->horizontalAdvance(text);
            if (advance <= room || pixels == 1)
                break;
            --pixels;
        }
        top += (height - metrics->height()) / 2;
    }
    const int32_t x = cell.Width - (advance + margin);
    if (ownFont)
        p.setFont(font);
    p.setPen(fontColor);
    // The painter holds the plate font unless the cell set one of its own.
    const int32_t platePixels = ownFont ? 0 : font.pixelSize();
    const TShapedText* shape = platePixels > 0 && p.layoutDirection() != Qt::RightToLeft && drawsKeptGlyphs(p)
        ? line.ShapeAt(platePixels)
        : nullptr;
    DrawShapedText(p, x, top + metrics->ascent(), text, platePixels, shape);
    if (ownFont)
        p.setFont(cell.Font);
}

void TWellViewController::DrawValueLine(TCellPaint& cell, TShownLine& line, int32_t top)
{
    const int32_t k = cell.LineIndex >= 0 ? 1 : cell.VisibleRows;
    const QRect band = edges(0, top, cell.Width, top + px(double(cell.Height) / k) + 1);
    DrawCellText(cell, line, band, int32_t(cell.Width * 0.05), top + cell.TextOffset);
}

void TWellViewController::DrawKineticLine(TCellPaint& cell, const TValueArray& points)
{
    const TValue* first = ShownCell(points, 0);
    if (points.size() < 2 || !first || CellHoldsText(*first) || first->IsSpectrum)
        return;
    const TXScale xs = xScale(pointX(points.front()), pointX(points.back()), cell.Width);
    const TYScale ys = yScale(cell.MinValue, cell.MaxValue, cell.Height - 4, cell.Height - 2);
    QPainter& p = cell.Painter;
    p.setPen(linePen(qtColor(cell.LineColor)));
    const double v0 = CellNumber(*first);
    QPoint at(0, std::isnan(v0) ? 0 : ys.Y(v0));
    const size_t step = size_t(std::max(1, px(double(points.size()) / cell.Width)));
    for (size_t i = 1; i < points.size(); i += step) {
        const TValueEntry& point = points[i];
        const double x = pointX(point);
        if (std::isnan(x))
            continue;
        const double v = CellNumber(*point.front());
        const QPoint to(xs.X(x), std::isnan(v) ? at.y() : ys.Y(v));
        p.drawLine(at, to);
        at = to;
    }
}

void TWellViewController::DrawColorLine(TCellPaint& cell, const TValueArray& points, int32_t top)
{
    QPainter& p = cell.Painter;
    const int32_t bottom = top + px(double(cell.Height) / cell.VisibleRows) + 1;
    const size_t count = points.size();
    if (cell.Cycle < 0) {
        // A heat strip over all cycles, one pixel column per point taken.
        for (int32_t i = 0; i < cell.Width; ++i) {
            const size_t index = std::min(size_t(double(count) / cell.Width * i), count - 1);
            const TValueEntry& point = points[index];
            if (point.empty() || !point.front() || CellHoldsText(*point.front()))
                continue;
            p.fillRect(edges(i, top, i + 1, bottom), qtColor(GetValueColor(CellNumber(*point.front()))));
        }
        return;
    }
    const TValueEntry& point = points[std::min(size_t(cell.Cycle), count - 1)];
    if (point.empty() || !point.front())
        return;
    const TValue& shown = *point.front();
    if (CellHoldsText(shown)) {
        TShownLine line;
        line.Read(std::min<int32_t>(cell.Cycle, int32_t(count) - 1), points);
        DrawCellText(cell, line, edges(0, top, cell.Width, bottom), 0, top);
    } else if (cell.WellScan) {
        const auto* scan = dynamic_cast<const TWellScanningValue*>(&shown);
        if (scan && scan->MatrixDim > 0)
            DrawScanMatrix(cell, *scan);
    } else {
        quint32 color = GetValueColor(CellNumber(shown));
        if (!cell.Active)
            LightenColor(color, kDeactivatedLighten);
        p.fillRect(edges(0, top, cell.Width, bottom), qtColor(color));
    }
}

void TWellViewController::DrawScanMatrix(TCellPaint& cell, const TWellScanningValue& scan)
{
    const int32_t n = scan.MatrixDim;
    const double e = std::min(double(cell.Width) / n, double(cell.Height) / n);
    const int32_t left = px((cell.Width - n * e) / 2);
    const int32_t top = px((cell.Height - n * e) / 2);
    const QImage* mark = GetUnusedMarkBitmap(false);
    for (int32_t r = 0; r < n && size_t(r) < scan.Grid.size(); ++r) {
        const TWellRow& points = scan.Grid[size_t(r)];
        for (int32_t c = 0; c < n && size_t(c) < points.size(); ++c) {
            const TScanPoint& point = points[size_t(c)];
            if (!point.Present || std::isnan(point.Value))
                continue;
            const QRect square = edges(left + px(c * e), top + px(r * e), left + px(e + c * e), top + px(e + r * e));
            if (point.UsedFlag) {
                quint32 color = GetValueColor(point.Value);
                if (!cell.Active)
                    LightenColor(color, kDeactivatedLighten);
                cell.Painter.fillRect(square, qtColor(color));
            } else if (mark && !mark->isNull()) {
                cell.Painter.fillRect(square, QBrush(*mark));
            }
        }
    }
}

void TWellViewController::DrawSpectrumLine(TCellPaint& cell, const TValueArray& points)
{
    const bool bar = GetProgramOptions().ShowSpectrumBar;
    const int32_t barHeight = bar ? std::max(1, px(cell.Height * 0.05)) : 0;
    const int32_t margin = bar ? 4 : 2;
    size_t from = 0, to = points.size();
    if (cell.Cycle >= 0) {
        if (size_t(cell.Cycle) >= points.size())
            return;
        from = size_t(cell.Cycle);
        to = from + 1;
    }
    const TValueEntry& cycle0 = points.front();
    const double firstWavelength = pointX(cycle0);
    const double lastWavelength = pointX(cycle0, true);
    const TXScale xs = xScale(firstWavelength, lastWavelength, cell.Width);
    const int32_t base = cell.Height - margin - barHeight;
    const TYScale ys = yScale(cell.MinValue, cell.MaxValue, cell.Height - 2 * margin - barHeight, base);

    // Ratios, percentages and OD differences get a dashed line at their neutral value.
    double reference = std::numeric_limits<double>::quiet_NaN();
    if (!cycle0.empty() && cycle0.front()) {
        switch (cycle0.front()->NumberFormat.ValueClass) {
        case vDeltaOD:
            reference = 0;
            break;
        case vRatioCalc:
            reference = 1;
            break;
        case vPercentCalc:
            reference = 100;
            break;
        default:
            break;
        }
    }

    QPainter& p = cell.Painter;
    const QPen pen = linePen(qtColor(cell.LineColor));
    std::vector<int32_t> positions;
    for (size_t c = from; c < to; ++c) {
        const TValueEntry& wavelengths = points[c];
        if (wavelengths.size() <= 1)
            continue;
        p.setPen(pen);
        const size_t step = size_t(std::max(1, px(double(wavelengths.size()) / cell.Width)));
        positions.clear();
        int32_t position = 0;
        QPoint at;
        bool started = false;
        bool curve = true;
        for (size_t k = 0; k < wavelengths.size(); k += step) {
            const TValuePtr& wavelength = wavelengths[k];
            const double x = wavelength ? VariantNumber(wavelength->XValue) : std::nan("");
            if (k > 0 && !std::isnan(x))
                position = xs.X(x);
            positions.push_back(position);
            // The curve ends at the first cell that is no spectrum number.
            curve = curve && wavelength && VariantIsNumber(wavelength->Value) && wavelength->IsSpectrum;
            if (!curve)
                continue;
            const double v = CellNumber(*wavelength);
            const QPoint next(position, std::isnan(v) ? (started ? at.y() : 0) : ys.Y(v));
            if (started)
                p.drawLine(at, next);
            at = next;
            started = true;
        }
        if (!std::isnan(reference)) {
            const int32_t y = ys.Y(reference);
            const QPen gray = linePen(qtColor(clGray));
            const QPen background = linePen(cell.Background);
            for (size_t s = 0; s + 1 < positions.size(); ++s) {
                p.setPen(s % 2 == 0 ? gray : background);
                p.drawLine(positions[s], y, positions[s + 1], y);
            }
            p.setPen(pen);
        }
    }

    if (bar && cell.Active && !std::isnan(firstWavelength) && !std::isnan(lastWavelength)
        && firstWavelength != lastWavelength) {
        for (int32_t x = 0; x < cell.Width; ++x) {
            const double nm = SpectrumColumnWavelength(x, cell.Width, firstWavelength, lastWavelength, false);
            p.fillRect(x, base, 1, barHeight, qtColor(WavelengthToColor(nm, 0)));
        }
    }
}

void TWellViewController::GetWellTexts(
    int32_t col, int32_t row, bool& deactivated, const TRows* rows, int32_t index, QStringList& texts)
{
    texts.clear();
    guarded("GetWellTexts", [&] {
        if (!m_source)
            return;
        // The text of a point is that of its entry (the first for an index outside the line).
        Fetch(col, row, rows, std::max(index, 0));
        deactivated = m_request.Deactivated;
        for (int32_t i = 0; i < m_request.LineCount(); ++i) {
            quint32 color = clWhite;
            QString text;
            if (m_request.HasData(i))
                GetValueText(index, m_request.Line(i), color, text);
            texts << text;
        }
    });
    m_request.Release();
}

int32_t TWellViewController::GetWidestText(
    int32_t col, int32_t row, QString& text, int32_t index, const TRows* rows, const TTextMeasure& measure)
{
    text.clear();
    bool deactivated = false;
    QStringList texts;
    if (m_kept->Painting) {
        // The lines a grid paint keeps: the paint after the font fit fetches none of them again.
        guarded("GetWellTexts", [&] {
            for (const TShownLine& line : ShownWell(col, row, rows, index, RowModelLineCount(rows)).Lines)
                texts << line.Text;
        });
        m_request.Release();
    } else {
        GetWellTexts(col, row, deactivated, rows, index, texts);
    }
    int32_t widest = -1;
    guarded("GetWidestText", [&] {
        const int32_t height = std::abs(FontSizeRef ? *FontSizeRef : kDefaultFontHeight);
        for (const QString& t : texts) {
            const int32_t width = measure ? measure(t) : PlateTextWidth(t, height);
            if (width > widest) {
                widest = width;
                text = t;
            }
        }
    });
    return widest;
}

std::optional<QStringList> TWellViewController::GetWellInfos(int32_t col, int32_t row)
{
    std::optional<QStringList> infos;
    guarded("GetWellInfos", [&] {
        if (m_source)
            infos = m_source->GetWellInfos(col, row, 0);
    });
    return infos;
}

std::shared_ptr<TWellScanningValue> TWellViewController::GetWellScanCell(
    int32_t row, int32_t col, const TRows* rows, int32_t index)
{
    std::shared_ptr<TWellScanningValue> found;
    guarded("GetWellScanCell", [&] {
        Fetch(col, row, rows);
        found = LastScanCell(index);
    });
    m_request.Release();
    return found;
}

void TWellViewController::SetScanPointUsed(
    int32_t row, int32_t col, const TRows* rows, int32_t index, bool used, int32_t pointRow, int32_t pointCol)
{
    guarded("SetScanPointUsed", [&] {
        Fetch(col, row, rows);
        for (int32_t i = 0; i < m_request.LineCount(); ++i)
            if (auto cell = ScanCellWithMinimum(m_request.Line(i), index))
                cell->SetPointUsed(pointRow, pointCol, used);
    });
    m_request.Release();
}

std::shared_ptr<TWellScanningValue> TWellViewController::LastScanCell(int32_t index) const
{
    std::shared_ptr<TWellScanningValue> found;
    for (int32_t i = 0; i < m_request.LineCount(); ++i)
        if (auto cell = ScanCellWithMinimum(m_request.Line(i), index))
            found = std::move(cell);
    return found;
}

bool TWellViewController::EnsureDetailsWindow()
{
    if (m_details)
        return true;
    IWellScanDetailsFactory* factory = Gui().WellScanDetails.Get();
    if (!factory)
        return false;
    m_details = factory->CreateWellScanDetails(*this, WellScanDetailsHelpContext, Name);
    if (!m_details)
        return false;
    m_details->SetOnConfirm([this](bool byUser) { DetailsConfirmed(byUser); });
    return true;
}

void TWellViewController::ShowWellScanDetails(int32_t col, int32_t row, bool readOnly, const TRows* rows, int32_t index)
{
    guarded("ShowWellScanDetails", [&] {
        if (!EnsureDetailsWindow())
            return;
        Fetch(col, row, rows);
        const std::shared_ptr<TWellScanningValue> cell = LastScanCell(index);
        const int32_t groupColorIndex = m_request.GroupColorIndex;
        m_request.Release();
        if (!cell)
            return;
        // The window's pending result belongs to the well it showed so far: confirmed before its cell is replaced.
        if (m_details->HasUnconfirmedChanges())
            m_details->ConfirmChanges();
        m_details->SetWellMatrix(cell.get());
        DetailRow = row;
        DetailCol = col;
        m_details->SetDetailsCaption(DetailsCaption);
        TBrushStyle style = bsSolid;
        const quint32 color = GetContentColor(groupColorIndex, style);
        m_details->ShowWellScan(col, row, style, color, readOnly);
    });
}

bool TWellViewController::LoadDetailsCell(int32_t row, int32_t col, int32_t lineCount, int32_t index)
{
    if (!m_details)
        return false;
    m_request.Fetch(m_source, col, row, lineCount, false);
    const std::shared_ptr<TWellScanningValue> found = LastScanCell(index);
    m_request.Release();
    if (!found)
        return false;
    m_details->SetWellMatrix(found.get());
    return true;
}

bool TWellViewController::LoadDetailsCell(int32_t row, int32_t col, const TRows* rows, int32_t index)
{
    bool loaded = false;
    guarded("LoadDetailsCell", [&] { loaded = LoadDetailsCell(row, col, RowModelLineCount(rows), index); });
    return loaded;
}

void TWellViewController::RefreshDetails(int32_t index, int32_t lineCount)
{
    if (!m_details || !m_details->IsVisible())
        return;
    LoadDetailsCell(DetailRow, DetailCol, lineCount, index);
    m_details->UpdateResults();
    m_details->RepaintPicture();
}

void TWellViewController::RefreshDetails(int32_t index, const TRows* rows)
{
    guarded("RefreshDetails", [&] { RefreshDetails(index, RowModelLineCount(rows)); });
}

void TWellViewController::QueueDetailsRefresh(int32_t index, int32_t lineCount)
{
    if (!m_details || !m_details->IsVisible())
        return;
    m_refreshIndex = index;
    m_refreshLines = lineCount;
    if (m_refreshQueued)
        return;
    // A paint must not change data: the refresh recalculates, so it runs after the paint.
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        &m_queueContext,
        [this] {
            m_refreshQueued = false;
            guarded("RefreshDetails", [&] { RefreshDetails(m_refreshIndex, m_refreshLines); });
        },
        Qt::QueuedConnection);
}

void TWellViewController::DetailsConfirmed(bool byUser)
{
    guarded("DetailsConfirmed", [&] {
        if (m_details) {
            if (TWellScanningValue* cell = m_details->GetWellMatrix(); cell && m_source)
                m_source->SetValue(cell, m_details->GetCalcMethod());
            if (byUser)
                m_details->Close();
        }
        if (OnChange)
            OnChange();
    });
}

void TWellViewController::FireScanPointChanged(
    int32_t wellRow, int32_t wellCol, bool used, int32_t pointRow, int32_t pointCol)
{
    guarded("FireScanPointChanged", [&] {
        if (OnScanPointChanged)
            OnScanPointChanged(wellRow, wellCol, used, pointRow, pointCol);
    });
}

} // namespace kivo
