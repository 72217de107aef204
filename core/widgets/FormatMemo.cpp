/*
 * Stacks text lines, pictures and rules into an off-screen image, of which paintEvent shows the
 * part in view. The drawing calls place things by m_lineTop, the top of the current line, and
 * m_nextLineTop, the top of the next one, and raise m_contentWidth and m_drawHeight to cover what
 * they add. The image is fitted to the new height before anything is painted on it. The scroll
 * bars cover the part that does not fit, and Scrolled turns their values into m_surfacePos, the
 * zero or negative offset at which the image is shown.
 */
#include "core/widgets/FormatMemo.h"

#include "core/widgets/GuiHelpers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace kivo {

namespace {

// Bar values are hundredths of the overflow, not pixels; UpdateBar and Scrolled convert between
// the two.
constexpr int BarRange = 100;

} // namespace

TZEPFormatMemo::TZEPFormatMemo(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    setPalette(pal);
    m_brushColor = pal.color(QPalette::Base);
    m_font = font();
    m_horzBar = new QScrollBar(Qt::Horizontal, this);
    m_vertBar = new QScrollBar(Qt::Vertical, this);
    m_horzBar->setObjectName(QStringLiteral("HorzBar"));
    m_vertBar->setObjectName(QStringLiteral("VertBar"));
    for (QScrollBar* bar : {m_horzBar, m_vertBar}) {
        bar->setRange(0, BarRange);
        bar->hide();
        bar->setEnabled(false);
        connect(bar, &QScrollBar::valueChanged, this, &TZEPFormatMemo::Scrolled);
    }
}

TZEPFormatMemo::~TZEPFormatMemo() = default;

// The text does not matter: a line is as high as the font in force, even when it is empty.
int TZEPFormatMemo::TextHeight(const QString&) const
{
    return QFontMetrics(m_font).height();
}

QSize TZEPFormatMemo::sizeHint() const
{
    constexpr int Lines = 10;
    return QSize(200, Lines * (fontMetrics().height() + 2) + 2 * frameWidth());
}

// Takes the bar's size hint, not its geometry, because UpdateScrollBars places the bars only after
// it has decided which of them are needed.
int TZEPFormatMemo::VisibleWidth() const
{
    return contentsRect().width() - (m_vertBar->isVisible() ? m_vertBar->sizeHint().width() : 0);
}

int TZEPFormatMemo::VisibleHeight() const
{
    return contentsRect().height() - (m_horzBar->isVisible() ? m_horzBar->sizeHint().height() : 0);
}

QString TZEPFormatMemo::GetText() const
{
    return m_lines.join(QChar(13));
}

// Splits at carriage returns. Empty pieces in the middle become empty lines, but an empty last
// piece is dropped: a text that ends with a carriage return gets no extra line, and an empty text
// gives no line at all.
void TZEPFormatMemo::SetText(const QString& text)
{
    Clear();
    const QStringList pieces = text.split(QChar(13));
    for (int i = 0; i < pieces.size(); ++i)
        if (i + 1 < pieces.size() || !pieces[i].isEmpty())
            AddLine(pieces[i], 0);
}

int32_t TZEPFormatMemo::GetDrawWidth() const
{
    return m_surface.isNull() ? 0 : m_surface.width();
}

// The 2 is the frame's one pixel on each side. The horizontal offset is zero or negative, so
// scrolling right by 50 makes the result 50 larger.
int32_t TZEPFormatMemo::GetInternalWidth() const
{
    return width() - 2 - m_surfacePos.x();
}

void TZEPFormatMemo::SetWidth(int32_t w)
{
    resize(w, height());
}

// Paints at a given top without touching m_lines or the line positions, which stay the callers'
// task. Text starts two pixels right of x0, and the height counts two pixels of gap below it.
void TZEPFormatMemo::WriteText(const QString& text, int x0, int y)
{
    const int x = x0 + 2;
    const QFontMetrics fm(m_font);
    const int right = x + fm.horizontalAdvance(text);
    m_contentWidth = std::max(m_contentWidth, right);
    m_drawHeight = std::max(m_drawHeight, y + fm.height() + 2);
    // After Clear the image is null and cannot be painted on, so the fitting comes before the
    // painter. FitHeight also scrolls back to the top.
    if (m_fittedHeight != m_drawHeight)
        FitHeight();
    if (m_surface.width() < SurfaceSizeNeeded().width())
        FitWidth();
    QPainter p(&m_surface);
    p.setFont(m_font);
    if (m_brushStyle != Qt::NoBrush)
        p.fillRect(QRect(x, y, right - x, fm.height()), QBrush(m_brushColor, m_brushStyle));
    p.setPen(m_penColor);
    p.drawText(QPoint(x, y + fm.ascent()), text);
    p.end();
    m_lastPos = right;
    update();
}

// Opens an empty line and makes it the current one, so a following AddText writes into it instead
// of below it.
void TZEPFormatMemo::NewLine()
{
    m_lines.append(QString());
    m_lineTop = m_nextLineTop;
    m_nextLineTop += TextHeight(QStringLiteral("W")) + 2;
    m_lastPos = 0;
}

void TZEPFormatMemo::AddLine(const QString& text, int32_t x)
{
    if (m_allowRedraw)
        WriteText(text, x, m_nextLineTop);
    m_lineTop = m_nextLineTop;
    m_nextLineTop += TextHeight(text) + 2;
    m_lines.append(text);
}

void TZEPFormatMemo::AddLineFormatted(const QString& text, int32_t x, const TDisplayFont& font)
{
    SetFont(font);
    AddLine(text, x);
}

// Continues the current line: the kept text is joined with a blank, while the drawing goes to the
// x the caller gives, usually derived from GetLastSignPos. Without a line yet, the text opens the
// first one at the top.
void TZEPFormatMemo::AddText(const QString& text, int32_t x)
{
    if (!m_lines.isEmpty() && m_lineTop >= 0) {
        m_lines.last() += QLatin1Char(' ') + text;
    } else {
        m_lines.append(text);
        m_lineTop = 0;
    }
    if (m_allowRedraw)
        WriteText(text, x, m_lineTop);
    // Text beside something taller must not pull the next line up: after a picture 32 high at top
    // 0, text 16 high needs only 18, so the next line stays at 32.
    m_nextLineTop = std::max(m_nextLineTop, m_lineTop + TextHeight(text) + 2);
}

void TZEPFormatMemo::AddTextFormatted(const QString& text, int32_t x, const TDisplayFont& font)
{
    SetFont(font);
    AddText(text, x);
}

// Brings back the background brush but leaves the font and the text colour of the last SetFont in
// force.
void TZEPFormatMemo::Clear()
{
    m_nextLineTop = 0;
    m_lineTop = -1;
    m_lastPos = 0;
    m_drawHeight = 0;
    m_contentWidth = 0;
    m_brushColor = palette().color(QPalette::Base);
    m_brushStyle = Qt::SolidPattern;
    m_lines.clear();
    m_surface = QImage();
    FitWidth();
    FitHeight();
}

// Places the picture at the next line's top and makes that the current line, so AddText can then
// write beside it. No entry goes into m_lines. A pixel array too short for the stated size is not
// painted, yet the picture still takes up its room.
void TZEPFormatMemo::DrawGraphic(int32_t x, const TDisplayGraphic& graphic)
{
    if (!m_allowRedraw)
        return;
    m_contentWidth = std::max(m_contentWidth, x + graphic.Width);
    m_drawHeight = std::max(m_drawHeight, m_nextLineTop + graphic.Height);
    if (m_fittedHeight != m_drawHeight)
        FitHeight();
    if (m_surface.width() < SurfaceSizeNeeded().width())
        FitWidth();
    if (graphic.Width > 0 && graphic.Height > 0 && graphic.Pixels.size() >= size_t(graphic.Width) * graphic.Height) {
        // This image only wraps the caller's pixels without copying them, so it must not outlive
        // this block.
        const QImage picture(reinterpret_cast<const uchar*>(graphic.Pixels.data()), graphic.Width, graphic.Height,
            graphic.Width * 4, QImage::Format_ARGB32);
        QPainter p(&m_surface);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(x, m_nextLineTop, picture);
    }
    m_lastPos = x + graphic.Width;
    m_lineTop = m_nextLineTop;
    m_nextLineTop = m_lineTop + graphic.Height;
    update();
}

void TZEPFormatMemo::DrawLine(int32_t x1, int32_t x2, int32_t lineWidth, quint32 color)
{
    if (!m_allowRedraw)
        return;
    const int y = m_nextLineTop;
    // The rule must lie on the surface even when nothing follows it.
    m_drawHeight = std::max(m_drawHeight, y + lineWidth);
    if (m_fittedHeight != m_drawHeight)
        FitHeight();
    {
        // The painter lives in its own block because FitWidth below may replace the image, which
        // must not happen while a painter is active on it.
        QPainter p(&m_surface);
        p.setPen(QPen(ToQColor(color), std::max(1, lineWidth), Qt::SolidLine, Qt::FlatCap));
        p.drawLine(x1, y, x2 + 1, y);
    }
    m_lineTop = m_nextLineTop;
    m_nextLineTop += lineWidth + 2;
    m_lastPos = x2;
    // A rule across the whole usable width must not ask for a horizontal bar.
    m_contentWidth = std::max(m_contentWidth, x2 - m_vertBar->sizeHint().width() - 2);
    // With a vertical bar 16 wide, a rule to 300 has counted as 282, which fits the 284 a view of
    // 300 has left beside that bar.
    if (m_surface.width() < SurfaceSizeNeeded().width())
        FitWidth();
    update();
}

int32_t TZEPFormatMemo::TextWidth(const QString& text) const
{
    return QFontMetrics(m_font).horizontalAdvance(text);
}

// Font, colours and brush hold for later plain AddLine and AddText calls too, not just for one
// text.
void TZEPFormatMemo::SetFont(const TDisplayFont& font)
{
    m_font = ToQFont(font.Font);
    m_penColor = ToQColor(font.Font.Color);
    m_brushColor = ToQColor(font.BrushColor);
    m_brushStyle = ToQtBrushStyle(font.BrushStyle);
}

// Keeps the old content at the top left. A height that no longer suffices is at least doubled: 40
// rows asked to hold 58 become 80, and the next lines up to 80 need no copy. A mere change of
// width keeps the height, so the image can be taller than m_drawHeight.
void TZEPFormatMemo::ResizeSurface(int w, int h)
{
    if (w <= 0 || h <= 0) {
        m_surface = QImage();
        return;
    }
    // Descriptions grow line by line: the bitmap keeps room for more, so it is not copied for every line.
    if (!m_surface.isNull() && w == m_surface.width() && h <= m_surface.height())
        return;
    if (!m_surface.isNull() && h > m_surface.height())
        h = std::max(h, m_surface.height() * 2);
    else if (!m_surface.isNull())
        h = m_surface.height();
    QImage next(w, h, QImage::Format_RGB32);
    next.fill(palette().color(QPalette::Base));
    if (!m_surface.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, m_surface);
    }
    m_surface = next;
}

// The surface covers the content and at least the visible width, so a rule across the usable width shows whole.
QSize TZEPFormatMemo::SurfaceSizeNeeded() const
{
    return QSize(std::max(m_contentWidth, VisibleWidth()), m_drawHeight);
}

void TZEPFormatMemo::FitHeight()
{
    ResizeSurface(SurfaceSizeNeeded().width(), m_drawHeight);
    m_fittedHeight = m_drawHeight;
    m_surfacePos.setY(0);
    m_vertBar->setValue(m_vertBar->minimum());
    ClampPosition();
    UpdateScrollBars();
    update();
}

void TZEPFormatMemo::FitWidth()
{
    ResizeSurface(SurfaceSizeNeeded().width(), m_drawHeight);
    m_surfacePos.setX(0);
    m_horzBar->setValue(m_horzBar->minimum());
    ClampPosition();
    UpdateScrollBars();
    update();
}

void TZEPFormatMemo::UpdateBar(QScrollBar* bar, bool horizontal)
{
    const int surfaceExtent = horizontal ? m_contentWidth : m_drawHeight;
    const int visible = horizontal ? VisibleWidth() : VisibleHeight();
    const bool needed = !m_surface.isNull() && visible < surfaceExtent;
    if (!needed) {
        bar->setEnabled(false);
        bar->hide();
        return;
    }
    bar->show();
    bar->setEnabled(true);
    const int range = bar->maximum() - bar->minimum();
    const int large = std::clamp(range / 3, 1, 32767);
    // Pixels moved by one bar step. An overflow of 400 over 100 steps gives 4, so a single step
    // for a font 16 high is 4 steps, about one line.
    const double perUnit = std::abs(double(surfaceExtent - visible)) / range;
    const QFontMetrics fm(m_font);
    const int xExtent = horizontal ? fm.horizontalAdvance(QLatin1Char('X')) : fm.height();
    const int small = perUnit > 0 ? std::clamp(int(std::lround(xExtent / perUnit)), 1, 32767) : large;
    bar->setPageStep(large);
    bar->setSingleStep(small);
}

void TZEPFormatMemo::UpdateScrollBars()
{
    // A nested call returns at once; the outer one finishes the layout.
    if (m_updatingBars)
        return;
    m_updatingBars = true;
    // Showing or hiding one bar changes the room of the other direction, so each is checked again.
    for (int round = 0; round < 3; ++round) {
        // Ends once a round leaves both bars as they were. Content 290 wide and too tall for a
        // view of 300 first brings the vertical bar; the 284 left then bring the horizontal one,
        // and the second round checks the vertical bar against the lower view.
        const bool v = m_vertBar->isVisible(), h = m_horzBar->isVisible();
        UpdateBar(m_vertBar, false);
        UpdateBar(m_horzBar, true);
        if (v == m_vertBar->isVisible() && h == m_horzBar->isVisible())
            break;
    }
    const QRect c = contentsRect();
    const int vw = m_vertBar->sizeHint().width(), hh = m_horzBar->sizeHint().height();
    m_vertBar->setGeometry(c.right() + 1 - vw, c.top(), vw, c.height() - (m_horzBar->isVisible() ? hh : 0));
    m_horzBar->setGeometry(c.left(), c.bottom() + 1 - hh, c.width() - (m_vertBar->isVisible() ? vw : 0), hh);
    m_updatingBars = false;
}

// Closes a gap behind the content's end when the view has grown: 500 rows at offset -300 in a view
// of 250 end at 200, so the offset becomes -250.
void TZEPFormatMemo::ClampPosition()
{
    if (m_surfacePos.y() < 0 && m_surfacePos.y() + m_drawHeight < VisibleHeight())
        m_surfacePos.setY(std::min(0, VisibleHeight() - m_drawHeight));
    if (m_surfacePos.x() < 0 && m_surfacePos.x() + m_contentWidth < VisibleWidth())
        m_surfacePos.setX(std::min(0, VisibleWidth() - m_contentWidth));
}

// An overflow of 400 with the bar at 50 gives the offset -200. A hidden bar means that its
// direction fits, so that offset is set to 0 whatever the bar's value.
void TZEPFormatMemo::Scrolled()
{
    const double range = BarRange;
    m_surfacePos.setX(-int(std::trunc(std::abs(double(m_contentWidth - VisibleWidth())) / range * m_horzBar->value())));
    m_surfacePos.setY(-int(std::trunc(std::abs(double(m_drawHeight - VisibleHeight())) / range * m_vertBar->value())));
    if (!m_horzBar->isVisible())
        m_surfacePos.setX(0);
    if (!m_vertBar->isVisible())
        m_surfacePos.setY(0);
    update();
}

// A child bar does not count as visible until the panel itself is shown, so bars fitted earlier
// have to be worked out again.
void TZEPFormatMemo::Show()
{
    UpdateScrollBars();
}

void TZEPFormatMemo::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (m_fittedHeight != m_drawHeight)
        FitHeight();
    if (m_surface.width() < SurfaceSizeNeeded().width() && m_drawHeight > 0)
        FitWidth();
    // The bars come first, because ClampPosition measures the view they leave.
    UpdateScrollBars();
    ClampPosition();
    update();
    Q_EMIT Resized();
}

void TZEPFormatMemo::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_surface.isNull())
        return;
    QPainter p(this);
    const QRect c = contentsRect();
    p.setClipRect(QRect(c.topLeft(), QSize(VisibleWidth(), VisibleHeight())));
    // Only m_drawHeight rows are drawn; the image may hold spare rows below them.
    p.drawImage(c.topLeft() + m_surfacePos, m_surface, QRect(0, 0, m_surface.width(), m_drawHeight));
}

} // namespace kivo
