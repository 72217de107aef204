#include "views/plate/PlateGridLayout.h"

#include "core/GlobalGui.h"
#include "views/plate/PlateViewDefs.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace kivo {

int32_t TPlateLayout::FirstColWidth = PlateHeaderSize;

namespace {

// Far beyond any cell; ends the font growth on a measure that never widens.
constexpr int32_t kMaxFontHeight = 400;

int32_t visibleRowCount(const TRows* rows)
{
    return rows ? rows->VisibleCount() : 0;
}

// A count of cells from a length; clamped so that a degenerate panel never overflows.
int32_t cellCount(double length, double cell)
{
    const double c = std::round(length / std::max(cell, 1e-6));
    return int32_t(std::clamp(c, 0.0, 1e6));
}

} // namespace

const QFontMetrics& PlateFontMetrics(int32_t pixelHeight)
{
    // Never destroyed: metrics must not outlive the application's fonts at exit. One per height, at most a few
    // hundred; fitting a font measures thousands of texts.
    static auto* cache = new std::map<int32_t, QFontMetrics>;
    static std::mutex guard;
    const int32_t height = std::max(1, pixelHeight);
    const std::lock_guard lock(guard);
    auto found = cache->find(height);
    if (found == cache->end()) {
        QFont font(PlateFontName);
        font.setPixelSize(height);
        found = cache->emplace(height, QFontMetrics(font)).first;
    }
    return found->second;
}

namespace {

// The characters of number texts: their layout is their glyphs side by side, unless a pair of them kerns.
constexpr std::string_view kNumberCharacters = "0123456789.,-+eE%";

// Number texts of the plate font at one height laid out without shaping: each glyph from the font's character map,
// each position the sum of the advances before it, which is what shaping gives while no pair of neighbours kerns
// or is replaced. Every character and pair is compared once with its shaped text; one that differs keeps its texts
// shaped. GUI thread only, as the kept glyphs are.
class TNumberLayout {
public:
    explicit TNumberLayout(int32_t pixelHeight)
    {
        m_qfont = QFont(PlateFontName);
        m_qfont.setPixelSize(pixelHeight);
        m_font = QRawFont::fromFont(m_qfont);
        m_metrics.emplace(m_qfont);
        m_ascent = m_metrics->ascent();
    }

    // Nothing for a text of other characters, of a pair that kerns, or when the font cannot be read.
    std::shared_ptr<const TShapedText> Layout(const QString& text)
    {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        const std::optional<int32_t> width = Walk(text, &glyphs, &positions);
        if (!width)
            return nullptr;
        auto shaped = std::make_shared<TShapedText>();
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        shaped->Runs.append(run);
        shaped->Ascent = m_ascent;
        shaped->Width = *width;
        return shaped;
    }
    std::optional<int32_t> Width(const QString& text) { return Walk(text, nullptr, nullptr); }

private:
    // The advances added up as the layout adds them (26.6 fixed point) and rounded as it rounds the width; with
    // glyphs, the glyphs and their places.
    std::optional<int32_t> Walk(const QString& text, QList<quint32>* glyphs, QList<QPointF>* positions)
    {
        if (!m_font.isValid() || text.isEmpty())
            return std::nullopt;
        if (glyphs) {
            glyphs->reserve(text.size());
            positions->reserve(text.size());
        }
        qint64 at = 0;
        int previous = -1;
        for (const QChar c : text) {
            const int index = Index(c);
            if (index < 0 || !Known(index) || (previous >= 0 && !Additive(previous, index)))
                return std::nullopt;
            if (glyphs) {
                glyphs->append(m_glyph[size_t(index)]);
                positions->append(QPointF(qreal(at) / 64, 0));
            }
            at += m_advance[size_t(index)];
            previous = index;
        }
        return int32_t((at + 32) >> 6);
    }
    static int Index(QChar c)
    {
        const size_t found = c.unicode() < 0x80 ? kNumberCharacters.find(char(c.unicode())) : std::string_view::npos;
        return found == std::string_view::npos ? -1 : int(found);
    }
    static QString Text(int index) { return QString(QLatin1Char(kNumberCharacters[size_t(index)])); }
    // 26.6 fixed point from the metrics' advance, which is such a number.
    static qint64 Fixed(qreal advance) { return qint64(std::llround(advance * 64)); }

    bool Known(int index)
    {
        if (m_state[size_t(index)] == 0) {
            const QList<quint32> glyph = m_font.glyphIndexesForString(Text(index));
            const std::shared_ptr<const TShapedText> shaped = ShapeOneLine(Text(index), m_qfont, Qt::LeftToRight);
            const bool same = glyph.size() == 1 && glyph.front() != 0 && shaped && shaped->Runs.size() == 1
                && shaped->Runs.front().glyphIndexes() == glyph && shaped->Runs.front().rawFont() == m_font;
            m_glyph[size_t(index)] = same ? glyph.front() : 0;
            m_advance[size_t(index)] = Fixed(m_metrics->horizontalAdvance(Text(index)));
            m_state[size_t(index)] = same ? 1 : 2;
        }
        return m_state[size_t(index)] == 1;
    }
    bool Additive(int first, int second)
    {
        int8_t& pair = m_pairs[size_t(first) * kNumberCharacters.size() + size_t(second)];
        if (pair == 0) {
            const QString text = Text(first) + Text(second);
            const std::shared_ptr<const TShapedText> shaped = ShapeOneLine(text, m_qfont, Qt::LeftToRight);
            const QList<quint32> glyphs {m_glyph[size_t(first)], m_glyph[size_t(second)]};
            const bool same = shaped && shaped->Runs.size() == 1 && shaped->Runs.front().glyphIndexes() == glyphs
                && Fixed(m_metrics->horizontalAdvance(text)) == m_advance[size_t(first)] + m_advance[size_t(second)];
            pair = same ? 1 : 2;
        }
        return pair == 1;
    }

    QFont m_qfont;
    QRawFont m_font;
    std::optional<QFontMetricsF> m_metrics;
    qreal m_ascent = 0;
    std::array<quint32, kNumberCharacters.size()> m_glyph {};
    std::array<qint64, kNumberCharacters.size()> m_advance {};
    std::array<int8_t, kNumberCharacters.size()> m_state {};
    std::array<int8_t, kNumberCharacters.size() * kNumberCharacters.size()> m_pairs {};
};

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The layout of the height; nil off the GUI thread.
TNumberLayout* numberLayout(int32_t pixelHeight)
{
    if (!onGuiThread())
        return nullptr;
    // Never destroyed: raw fonts must not outlive the application's fonts at exit.
    static auto* layouts = new std::map<int32_t, std::unique_ptr<TNumberLayout>>;
    const int32_t height = std::max(1, pixelHeight);
    std::unique_ptr<TNumberLayout>& layout = (*layouts)[height];
    if (!layout)
        layout = std::make_unique<TNumberLayout>(height);
    return layout.get();
}

} // namespace

std::shared_ptr<const TShapedText> LayOutNumberText(const QString& text, int32_t pixelHeight)
{
    TNumberLayout* layout = numberLayout(pixelHeight);
    return layout ? layout->Layout(text) : nullptr;
}

std::optional<int32_t> NumberTextWidth(const QString& text, int32_t pixelHeight)
{
    TNumberLayout* layout = numberLayout(pixelHeight);
    return layout ? layout->Width(text) : std::nullopt;
}

namespace {

struct TPlateText {
    int32_t Width = 0;
    std::shared_ptr<const TShapedText> Shape; // kept on the GUI thread only
};

// A value text of printable ASCII without spaces: its layout measures as the metrics do and draws the same glyphs in
// either text direction a plate paints with.
bool plainText(const QString& text)
{
    return !text.isEmpty()
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

// Each clear of the kept texts; the GUI thread clears.
uint64_t g_plateTextsCleared = 0;

// A plate paint and the font fit before it measure and draw the same few thousand value texts, and a paint of the
// same values draws them again: each text is shaped once per height, and on the GUI thread that shaping is kept as
// the glyphs the paint draws. Bounded: cleared when it grows large.
TPlateText plateText(const QString& text, int32_t pixelHeight, bool wantShape)
{
    constexpr qsizetype kMaxTexts = 1 << 16;
    constexpr qsizetype kMaxShapes = 1 << 14;
    // Never destroyed: glyphs must not outlive the application's fonts at exit.
    static auto* texts = new std::map<int32_t, QHash<QString, TPlateText>>;
    static qsizetype count = 0;
    static qsizetype shapes = 0;
    static std::mutex guard;
    const int32_t height = std::max(1, pixelHeight);
    const bool guiThread = onGuiThread();
    const bool keepShape = plainText(text) && guiThread;
    // The glyphs (and their fonts) are handed out, and let go of, on the GUI thread only.
    const auto answer = [give = wantShape && guiThread](const TPlateText& kept) {
        return give ? kept : TPlateText {kept.Width, {}};
    };
    {
        const std::lock_guard lock(guard);
        const auto found = texts->find(height);
        if (found != texts->end())
            if (const auto entry = found->second.constFind(text); entry != found->second.cend())
                if (entry->Shape || !keepShape || !wantShape)
                    return answer(entry.value());
    }
    TPlateText entry;
    if (keepShape) {
        entry.Shape = LayOutNumberText(text, height);
        if (!entry.Shape) {
            QFont font(PlateFontName);
            font.setPixelSize(height);
            entry.Shape = ShapeOneLine(text, font, Qt::LeftToRight);
        }
        if (entry.Shape)
            entry.Width = entry.Shape->Width;
    }
    if (!entry.Shape)
        entry.Width = PlateFontMetrics(height).horizontalAdvance(text);
    const std::lock_guard lock(guard);
    if (count >= kMaxTexts || shapes >= kMaxShapes) {
        if (!guiThread)
            return entry; // the GUI thread clears, so that the kept glyphs go where they were made
        texts->clear();
        count = 0;
        shapes = 0;
        ++g_plateTextsCleared;
    }
    QHash<QString, TPlateText>& bucket = (*texts)[height];
    const auto kept = bucket.find(text);
    if (kept == bucket.end()) {
        bucket.insert(text, entry);
        ++count;
    } else if (entry.Shape && !kept->Shape) {
        *kept = entry;
    } else {
        return answer(kept.value()); // measured meanwhile on another thread
    }
    if (entry.Shape)
        ++shapes;
    return answer(entry);
}

} // namespace

int32_t PlateTextWidth(const QString& text, int32_t pixelHeight)
{
    return plateText(text, pixelHeight, false).Width;
}

std::shared_ptr<const TShapedText> PlateTextShape(const QString& text, int32_t pixelHeight)
{
    return plateText(text, pixelHeight, true).Shape;
}

uint64_t PlateTextsCleared()
{
    return g_plateTextsCleared;
}

std::shared_ptr<const TShapedText> ShapeOneLine(const QString& text, const QFont& font, Qt::LayoutDirection direction)
{
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout->endLayout();
    if (!line.isValid())
        return nullptr;
    auto shaped = std::make_shared<TShapedText>();
    shaped->Width = int32_t(qRound(line.horizontalAdvance()));
    shaped->Ascent = line.ascent();
    // A line drawn under or through the text ends a pixel apart between the two ways of drawing: such a text is drawn
    // by its layout.
    if (font.underline() || font.overline() || font.strikeOut()) {
        shaped->Layout = std::move(layout);
        return shaped;
    }
    // The glyphs placed on the baseline: a whole-pixel baseline then puts them where the layout draws them.
    shaped->Runs = layout->glyphRuns();
    for (QGlyphRun& run : shaped->Runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& at : positions)
            at.ry() -= shaped->Ascent;
        run.setPositions(positions);
    }
    return shaped;
}

void DrawShaped(QPainter& painter, const TShapedText& text, int32_t x, int32_t baseline)
{
    if (text.Layout) {
        text.Layout->draw(&painter, QPointF(x, baseline - text.Ascent));
        return;
    }
    for (const QGlyphRun& run : text.Runs)
        painter.drawGlyphRun(QPointF(x, baseline), run);
}

TFontMeasure PlateFontMeasure()
{
    return [](const QString& text, int32_t fontHeight) {
        const QFontMetrics& metrics = PlateFontMetrics(fontHeight);
        return QSize(metrics.horizontalAdvance(text), metrics.height());
    };
}

QString LegendTitle(const QString& title)
{
    QString text = title;
    return text.replace(QLatin1Char('\n'), QStringLiteral(": "));
}

TPlateLayout::TPlateLayout(IPlateGridGeometry& grid, TFontMeasure measure)
    : m_grid(&grid)
    , m_measure(std::move(measure))
{ }

void TPlateLayout::Reset()
{
    ZoomFactor = 1;
    PrevZoom = 1;
    ZoomPercent = 0;
    CalcFitCellSize();
}

void TPlateLayout::CalcFitCellSize()
{
    const int32_t b = 2 * m_grid->BevelWidth() + 1;
    const int32_t line = m_grid->GridLineWidth();
    const int32_t cols = m_grid->ColumnCount();
    const int32_t rows = m_grid->RowCount();
    const QRect panel = m_grid->PanelRect();
    FitCellWidth = cols > 1 ? (panel.width() - FirstColWidth - cols * line - b) / (cols - 1) : 0;
    FitCellHeight = rows > 1 ? (panel.height() - rows * line - PlateHeaderSize - b) / (rows - 1) : 0;
}

int32_t TPlateLayout::FitCellCount(int32_t size, int32_t available, int32_t& used)
{
    const int32_t b = 2 * m_grid->BevelWidth() + 1;
    const int32_t line = m_grid->GridLineWidth();
    const double d = available - b;
    const int32_t c0 = cellCount(d, size * PrevZoom + line);
    int32_t c = 0;
    int32_t cell = 0;
    for (;;) {
        c = std::max(1, cellCount(d, size * ZoomFactor + line));
        cell = int32_t(std::round(d / c)) - line;
        // A relayout at the same zoom (a resize) keeps the zoom; only a zoom step is pushed on.
        if (c != c0 || c <= 1 || PrevZoom == ZoomFactor)
            break;
        ZoomFactor *= PrevZoom >= ZoomFactor ? 0.9 : 1.1;
    }
    cell = std::max(1, cell);
    used = c * (cell + line) + b + 2;
    return cell;
}

void TPlateLayout::UpdateLayout()
{
    const int32_t b = 2 * m_grid->BevelWidth() + 1;
    const int32_t line = m_grid->GridLineWidth();
    const bool fitMode = std::round(ZoomFactor * 100) == 100;
    int32_t h = 0;
    int32_t v = 0;
    if (fitMode)
        ZoomPercent = 100;
    else
        h = v = m_grid->ScrollBarExtent();
    const int32_t oldWidth = m_grid->DefaultColumnWidth();
    const int32_t oldHeight = m_grid->DefaultRowHeight();
    SingleCellVisible = false;
    FontSize = -1;
    const QRect panel = m_grid->PanelRect();
    QSize total = panel.size();
    for (int pass = 0; pass < 6; ++pass) {
        const int32_t remembered = FontSize;
        UpdateLegendColumnWidth();
        CalcFitCellSize();
        if (fitMode) {
            m_grid->SetDefaultCellSize(FitCellWidth, FitCellHeight);
        } else {
            int32_t usedWidth = 0;
            int32_t usedHeight = 0;
            const int32_t width = FitCellCount(FitCellWidth, panel.width() - FirstColWidth - 1 - v, usedWidth);
            const int32_t height = FitCellCount(FitCellHeight, panel.height() - PlateHeaderSize - 1 - h, usedHeight);
            m_grid->SetDefaultCellSize(width, height);
            total = QSize(FirstColWidth + usedWidth + v, usedHeight + PlateHeaderSize + h);
        }
        if (pass < 4) {
            UpdateFontSize();
        } else if (pass == 4) {
            UpdateFontSize();
            if (std::abs(remembered) < std::abs(FontSize)) {
                FontSize = remembered;
                UpdateLegendColumnWidth();
            }
        }
        if (!LegendInFirstColumn || FontSize == remembered)
            break;
    }
    if (!fitMode) {
        if (m_grid->DefaultColumnWidth() == oldWidth && m_grid->DefaultRowHeight() == oldHeight)
            ZoomFactor = PrevZoom;
        ZoomPercent = ZoomFactor * 100;
    }
    // The zoom is settled: a later relayout (a resize) starts from it rather than falling back a step.
    PrevZoom = ZoomFactor;
    m_grid->SetHeaderSizes(FirstColWidth, PlateHeaderSize);
    m_grid->SetGridRect(QRect(m_grid->GridRect().topLeft(), total));
    KeepSelectionInView();

    int32_t width = b + v;
    for (int32_t col = 0; col < m_grid->ColumnCount(); ++col)
        width += m_grid->ColumnWidth(col) + line;
    int32_t height = b + h;
    for (int32_t row = 0; row < m_grid->RowCount(); ++row)
        height += m_grid->RowHeight(row) + line;
    if (panel.width() >= width)
        total.setWidth(width);
    if (panel.height() >= height)
        total.setHeight(height);
    m_grid->SetGridRect(QRect(panel.left() + (panel.width() - total.width()) / 2,
        panel.top() + (panel.height() - total.height()) / 2, total.width(), total.height()));
    if (m_grid->IsVisible())
        m_grid->Repaint();
    SingleCellVisible = m_grid->VisibleRowCount() == 1 && m_grid->VisibleColumnCount() == 1;
}

void TPlateLayout::KeepSelectionInView()
{
    const QRect sel = m_grid->Selection();
    // Rows, then the same for columns.
    struct Axis {
        int32_t count, visible, first, selFirst, selLast;
        std::function<void(int32_t)> set;
    };
    const Axis axes[] = {
        {m_grid->RowCount(), m_grid->VisibleRowCount(), m_grid->TopRow(), sel.top(), sel.bottom(),
            [this](int32_t r) { m_grid->SetTopRow(r); }},
        {m_grid->ColumnCount(), m_grid->VisibleColumnCount(), m_grid->LeftColumn(), sel.left(), sel.right(),
            [this](int32_t c) { m_grid->SetLeftColumn(c); }},
    };
    for (const Axis& a : axes) {
        if (a.visible <= 0 || a.visible >= a.count - 1)
            continue;
        const int32_t lastVisible = a.first + a.visible - 1;
        if (a.selFirst <= lastVisible && a.selLast <= lastVisible)
            continue;
        const int32_t selSize = a.selLast - a.selFirst + 1;
        int32_t first = a.selFirst;
        if (a.selFirst + a.visible + 1 > a.count)
            first = a.count - a.visible;
        else if (selSize < a.visible)
            first = a.selFirst - (a.visible - selSize) / 2;
        a.set(std::max(1, first));
    }
}

void TPlateLayout::SetZoomPercent(double percent)
{
    if (!(percent >= 100))
        percent = 100;
    PrevZoom = ZoomFactor;
    ZoomFactor = percent / 100;
    UpdateLayout();
}

void TPlateLayout::Zoom(bool zoomIn)
{
    SetZoomPercent(zoomIn ? ZoomPercent * 1.25 : ZoomPercent / 1.25);
}

int32_t TPlateLayout::GetZoomPercent() const
{
    return int32_t(std::lround(ZoomPercent));
}

int32_t TPlateLayout::FitFontSize(int32_t width, int32_t height, const QString& text) const
{
    if (width <= 0 || height <= 0)
        return -1;
    if (visibleRowCount(Rows) == 0 || (text.isEmpty() && !WidestText))
        return -11;
    const int32_t room = width - int32_t(width * 0.05);
    const QString probe = QLatin1Char(' ') + (text.isEmpty() ? WidestText() : text);
    int32_t fontHeight = 1;
    while (fontHeight < kMaxFontHeight && m_measure(probe, fontHeight).width() < room)
        ++fontHeight;
    if (m_measure(probe, fontHeight).width() > room)
        --fontHeight;
    while (fontHeight > 1 && m_measure(probe, fontHeight).height() > height)
        --fontHeight;
    return -std::max(1, fontHeight);
}

void TPlateLayout::UpdateFontSize()
{
    const int32_t visibleRows = visibleRowCount(Rows);
    if (m_grid->IsVisible() && visibleRows > 0 && FitFontToWells) {
        const int32_t w = m_grid->DefaultColumnWidth();
        FontSize = FitFontSize(w - int32_t(w * 0.05), m_grid->DefaultRowHeight() / visibleRows, {});
    }
    UpdateLegendColumnWidth();
}

int32_t TPlateLayout::LegendFontHeight() const
{
    return std::min(std::abs(FontSize), LegendFontLimit);
}

void TPlateLayout::UpdateLegendColumnWidth()
{
    FirstColWidth = PlateHeaderSize;
    if (LegendInFirstColumn && Rows) {
        int32_t widest = 0;
        for (int i : Rows->GetDisplayOrder(true)) {
            const QString text = QLatin1Char(' ') + LegendTitle(Rows->Rows()[size_t(i)].Title) + QStringLiteral(" _");
            widest = std::max(widest, m_measure(text, LegendFontHeight()).width());
        }
        FirstColWidth += widest;
    }
    m_grid->SetHeaderSizes(FirstColWidth, PlateHeaderSize);
}

void TPlateLayout::SetLegendInFirstColumn(bool on)
{
    if (on == LegendInFirstColumn)
        return;
    LegendInFirstColumn = on;
    SetZoomPercent(GetZoomPercent());
}

TQuadrantLines QuadrantLines(int32_t columns, int32_t rows)
{
    TQuadrantLines lines;
    const int32_t wells = columns * rows;
    if (wells == 1536) {
        lines.AfterColumns = {columns / 4, columns / 2, columns - columns / 4};
        lines.AfterRows = {rows / 4, rows / 2, rows - rows / 4};
    } else if (wells == 384) {
        lines.AfterColumns = {columns / 2};
        lines.AfterRows = {rows / 2};
    }
    return lines;
}

} // namespace kivo
