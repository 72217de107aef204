/*
 * Converts colours, fonts and brushes between the program's own values and Qt's, measures and
 * places text, fills cached spectrum bitmaps and keeps windows within reach on the screens. For
 * windows, RestoreBounds looks up the record of a key, RestoreFormBounds checks it with
 * ScreenAreaHolding, and KeptInside or PlaceOnMainScreen settles the place. A TBoundsKeeper
 * attached to the window later writes the bounds back to the record. CheckSpectrumBitmapCache and
 * PaintSpectrumBitmap work as a pair: the first tells whether the second has to run.
 */
#include "core/widgets/GuiHelpers.h"

#include "core/widgets/WidgetServices.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

namespace kivo {

QColor ToQColor(quint32 color)
{
    const TRGB c = ColorChannels(ColorToRGB(color));
    return QColor(c.R, c.G, c.B);
}

quint32 FromQColor(const QColor& color)
{
    return RGBColor(color.red(), color.green(), color.blue());
}

Qt::BrushStyle ToQtBrushStyle(TBrushStyle style)
{
    switch (style) {
    case bsSolid:
        return Qt::SolidPattern;
    case bsClear:
        return Qt::NoBrush;
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::FDiagPattern;
    case bsBDiagonal:
        return Qt::BDiagPattern;
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    }
    // Reached only by a value outside the enumeration, which then paints solid.
    return Qt::SolidPattern;
}

QFont ToQFont(const TFontRec& rec)
{
    QFont font(rec.Name);
    if (rec.PointSize > 0)
        font.setPointSizeF(rec.PointSize);
    font.setBold(rec.Bold);
    font.setItalic(rec.Italic);
    font.setUnderline(rec.Underline);
    font.setStrikeOut(rec.StrikeOut);
    return font;
}

TFontRec FromQFont(const QFont& font, const QColor& color)
{
    TFontRec rec;
    rec.Name = font.family();
    // Qt answers -1 for a font sized in pixels. The record then holds 0, which ToQFont takes as no
    // size given, leaving the default.
    rec.PointSize = font.pointSizeF() > 0 ? font.pointSizeF() : 0;
    rec.Bold = font.bold();
    rec.Italic = font.italic();
    rec.Underline = font.underline();
    rec.StrikeOut = font.strikeOut();
    rec.Color = FromQColor(color);
    return rec;
}

// A null on either side counts as the same font, so false means two real fonts that differ. Point
// and pixel size are both compared because Qt sets only one of them and gives -1 for the other.
bool SameFont(const QFont* a, const QFont* b)
{
    if (!a || !b || a == b)
        return true;
    return a->family() == b->family() && a->pointSizeF() == b->pointSizeF() && a->pixelSize() == b->pixelSize()
        && a->bold() == b->bold() && a->italic() == b->italic() && a->underline() == b->underline()
        && a->strikeOut() == b->strikeOut() && a->fixedPitch() == b->fixedPitch();
}

void AssignFont(const QFont* source, QFont* target)
{
    if (source && target)
        *target = *source;
}

QSize GetTextExtent(const QString& text, const QFont& font)
{
    const QFontMetrics fm(font);
    return QSize(fm.horizontalAdvance(text), fm.height());
}

int GetTextWidth(const QString& text, const QFont& font)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

void CopyBitmapToClipboard(const QImage* bitmap)
{
    if (!bitmap || bitmap->isNull())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(*bitmap);
}

TTextMeasure FontTextMeasure(const QFont& font)
{
    // The metrics are captured by value, so the returned function may outlive the font passed in.
    return [fm = QFontMetrics(font)](const QString& s) { return fm.horizontalAdvance(s); };
}

// This and the next three functions only turn the font into a measure; the work is done by their
// overloads that take a TTextMeasure.
void MeasureMultilineText(const QString& text, const QFont& font, int& width, QString& widestLine, int& lineBreaks)
{
    MeasureMultilineText(text, FontTextMeasure(font), width, widestLine, lineBreaks);
}

int FindLineBreak(const QString& text, QChar breakChar, int maxWidth, const QFont& font)
{
    return FindLineBreak(text, breakChar, maxWidth, FontTextMeasure(font));
}

QString WrapTextToWidth(const QString& text, const QFont& font, int maxWidth)
{
    return WrapTextToWidth(text, FontTextMeasure(font), maxWidth);
}

QStringList SplitTextToLines(const QString& text, const QFont& font, int maxWidth)
{
    return SplitTextToLines(text, FontTextMeasure(font), maxWidth);
}

TZEPBitmap::TZEPBitmap(int width, int height, QImage::Format format)
    : QImage(width, height, format)
{ }

// True means there is nothing to paint: the bitmap fits the width and range, or the range is not a
// number and the cache is left alone. False means a fresh bitmap whose pixels are not yet set, so
// PaintSpectrumBitmap must follow. A different height alone does not renew the bitmap.
bool CheckSpectrumBitmapCache(TSpectrumBitmapCache& cache, int width, double start, double end, int height)
{
    if (std::isnan(start) || std::isnan(end))
        return true;
    if (!cache.Bitmap.isNull() && cache.Bitmap.width() == width && cache.Start == start && cache.End == end)
        return true;
    // The height never shrinks on renewal: a cache 20 high asked for 12 stays at 20. A width of
    // zero or less leaves a null bitmap, so the next call returns false again.
    const int h = std::max(height, cache.Bitmap.isNull() ? 1 : cache.Bitmap.height());
    cache.Bitmap = width > 0 ? QImage(width, std::max(h, 1), QImage::Format_RGB32) : QImage();
    cache.Start = start;
    cache.End = end;
    return false;
}

void PaintSpectrumBitmap(TSpectrumBitmapCache& cache, bool logarithmic, double lighten)
{
    if (cache.End == cache.Start || cache.Bitmap.isNull() || cache.Bitmap.width() <= 0)
        return;
    const int w = cache.Bitmap.width();
    for (int x = 0; x < w; ++x) {
        // The colour depends on the column alone, so it is worked out once and then copied down
        // all rows.
        const QRgb rgb
            = ToQColor(WavelengthToColor(SpectrumColumnWavelength(x, w, cache.Start, cache.End, logarithmic), lighten))
                  .rgb();
        for (int y = 0; y < cache.Bitmap.height(); ++y)
            cache.Bitmap.setPixel(x, y, rgb);
    }
}

quint32 GetPixelSafe(int x, int y, const QImage& image)
{
    if (image.isNull() || !image.valid(x, y))
        return clWhite;
    return FromQColor(image.pixelColor(x, y));
}

void RotateBitmap(QImage& bitmap, int mode)
{
    if (bitmap.isNull())
        return;
    // Mode 1 turns a quarter counterclockwise, 2 a quarter clockwise and 3 upside down. The
    // quarter turns swap the sides: 40 by 20 becomes 20 by 40. Other modes leave the picture as it
    // is.
    switch (mode) {
    case 1:
        bitmap = bitmap.transformed(QTransform().rotate(-90));
        break;
    case 2:
        bitmap = bitmap.transformed(QTransform().rotate(90));
        break;
    case 3:
        bitmap = bitmap.transformed(QTransform().rotate(180));
        break;
    default:
        break;
    }
}

// Alignment 1 is right with a gap of 6 pixels, 2 is centred, anything else left. Between 10 and
// 110, text 40 wide starts at 64, 40 or 10. Text wider than the space can start before left, which
// DrawAlignedText cuts off when clip is set.
int AlignedTextLeft(int alignment, int left, int right, int textWidth)
{
    if (alignment == 1)
        return right - textWidth - 6;
    if (alignment == 2)
        return left + (right - left - textWidth) / 2;
    return left;
}

int AlignmentIndex(Qt::Alignment alignment)
{
    if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
        return 1;
    if (alignment & Qt::AlignHCenter)
        return 2;
    return 0;
}

// QRect's right and bottom are the last pixels inside, so with a pen one pixel wide the outline
// stays within the rectangle: a width of 10 from 0 covers columns 0 to 9.
void DrawRectangleOutline(QPainter& painter, const QRect& rect)
{
    painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    painter.drawLine(rect.right(), rect.bottom(), rect.left(), rect.bottom());
    painter.drawLine(rect.left(), rect.bottom(), rect.left(), rect.top());
}

void DrawAlignedText(QPainter& painter, int alignment, int left, bool clip, const QString& text, int top, int right)
{
    const QFontMetrics fm(painter.font());
    const int x = AlignedTextLeft(alignment, left, right, fm.horizontalAdvance(text));
    if (clip) {
        const QRect line(left, top, right - left, fm.height() + 1);
        // The clip set here replaces the caller's own, which restore brings back.
        painter.save();
        painter.setClipRect(line);
        painter.drawText(QPoint(x, top + fm.ascent()), text);
        painter.restore();
    } else {
        painter.drawText(QPoint(x, top + fm.ascent()), text);
    }
}

// A child's position is relative to its parent; with includeParents the offsets of the parents up
// to and including the window are added, giving a place on the screen. A child at 10 in a panel at
// 20 of a window at 300 gets 330. A null form empties the record.
void StoreFormBounds(const QWidget* form, TFormBounds& bounds, bool includeParents)
{
    if (!form) {
        bounds = TFormBounds();
        return;
    }
    const QRect g = form->geometry();
    bounds.Left = g.left();
    bounds.Top = g.top();
    bounds.Width = g.width();
    bounds.Height = g.height();
    if (includeParents && !form->isWindow())
        for (const QWidget* p = form->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget()) {
            bounds.Left += p->geometry().left();
            bounds.Top += p->geometry().top();
        }
}

QRect ScreenAreaHolding(const QRect& rect)
{
    // A window counts as on a screen while a grip of its top edge can be reached there.
    const QSize grip(std::min(rect.width(), 100), std::min(rect.height(), 30));
    QRect best;
    qint64 bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const QRect common = area.intersected(rect);
        const qint64 size = qint64(common.width()) * common.height();
        // Of the screens that show enough, the one with the largest common area wins. A window 800
        // wide with 60 columns on a screen fails there, as it needs 100; one 80 wide needs all 80.
        // If no screen qualifies, the result is an empty rectangle.
        if (common.width() >= grip.width() && common.height() >= grip.height() && size > bestArea) {
            best = area;
            bestArea = size;
        }
    }
    return best;
}

// Shrinks first, then moves. The order matters: with a rectangle larger than the area, the upper
// limit of clamp would fall below the lower one, which std::clamp does not allow. In an area 1920
// wide from 0, a rectangle 400 wide at 1800 moves to 1520.
QRect KeptInside(const QRect& rect, const QRect& area)
{
    QRect r(rect.topLeft(), rect.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    return r;
}

void PlaceOnMainScreen(QWidget* form, bool growToContent)
{
    if (!form)
        return;
    const QWidget* main = MainForm();
    // A hidden main window gives no useful place, and the main window cannot be placed by itself;
    // both cases use the form's own screen.
    if (main == form || (main && !main->isVisible()))
        main = nullptr;
    const QScreen* screen = main ? main->screen() : form->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Room for the frame the window manager adds.
    const QSize frame = form->isVisible() ? form->frameGeometry().size() - form->size() : QSize(8, 32);
    const QSize room = (area.size() - frame).expandedTo(QSize(1, 1));
    const QSize size = (growToContent ? form->size().expandedTo(form->sizeHint()) : form->size()).boundedTo(room);
    QRect place(QPoint(), size);
    place.moveCenter(main ? main->frameGeometry().center() : area.center());
    const QRect inside = KeptInside(place.adjusted(0, 0, frame.width(), frame.height()), area);
    // setGeometry takes the area inside the frame. Half the frame's width goes to each side and as
    // much to the bottom, the rest to the top: a frame of 8 by 32 shifts the form by 4 and 28.
    form->setGeometry(QRect(inside.topLeft() + QPoint(frame.width() / 2, frame.height() - frame.width() / 2), size));
}

// Works on the outer rectangle, frame included, then converts back for setGeometry by the real
// offset and frame size. A window already wholly inside is not touched, nor is one for which
// ScreenAreaHolding finds no screen.
void KeepOnScreen(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    const QRect outer = window->frameGeometry();
    const QRect area = ScreenAreaHolding(outer);
    if (area.isEmpty() || area.contains(outer))
        return;
    const QSize frame = outer.size() - window->size();
    const QRect inside = KeptInside(outer, area);
    window->setGeometry(
        QRect(inside.topLeft() + (window->geometry().topLeft() - outer.topLeft()), inside.size() - frame));
}

namespace {

// The application's style, without the animation of moved parts.
class TStillStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(
        StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Widget_Animation_Duration)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// One style object serves all parts. A widget does not own the style set on it, so the application
// does; the QPointer turns null when the application goes, and a later call makes a new style.
void MoveWithoutAnimation(QWidget* part)
{
    static QPointer<TStillStyle> still;
    if (!part || !qApp)
        return;
    if (!still) {
        still = new TStillStyle;
        still->setParent(qApp);
    }
    part->setStyle(still);
}

// Without usable stored bounds the form goes to the main window's screen and the caller's record
// takes over that new place. Otherwise the record stays as it is, even if the form had to be moved
// or shrunk.
void RestoreFormBounds(QWidget* form, TFormBounds& bounds)
{
    if (!form)
        return;
    const QRect stored(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    const QRect area = bounds.IsStored() && stored.isValid() ? ScreenAreaHolding(stored) : QRect();
    if (area.isEmpty()) {
        PlaceOnMainScreen(form);
        StoreFormBounds(form, bounds, false);
        return;
    }
    form->setGeometry(KeptInside(stored, area));
}

namespace {

const char* const BoundsKeeperName = "kivoBoundsKeeper";

// Watches one window: it stores the window's bounds when the window hides after a show, and when it goes while still
// shown (a child of the window, so it goes with it).
class TBoundsKeeper : public QObject {
public:
    TBoundsKeeper(QWidget* window, const QString& key)
        : QObject(window)
        , Key(key)
        , m_window(window)
    {
        setObjectName(QLatin1String(BoundsKeeperName));
        window->installEventFilter(this);
    }
    ~TBoundsKeeper() override
    {
        // A hide has already stored the bounds and cleared m_shown, so only a window still shown
        // is stored here.
        if (m_shown)
            StoreFormBounds(m_window, KeptBounds(Key), false);
    }
    TBoundsKeeper(const TBoundsKeeper&) = delete;
    TBoundsKeeper& operator=(const TBoundsKeeper&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Show) {
                m_shown = true;
            } else if (event->type() == QEvent::Hide && m_shown) {
                StoreFormBounds(m_window, KeptBounds(Key), false);
                m_shown = false;
            }
        }
        // The keeper only watches; the window still has to get its events.
        return false;
    }

    QString Key;

private:
    QWidget* m_window;
    bool m_shown = false;
};

} // namespace

// An unknown key creates a fresh record. References stay valid when other keys are added, since
// std::map does not move its entries.
TFormBounds& KeptBounds(const QString& key)
{
    static std::map<QString, TFormBounds> records;
    return records[key];
}

void RestoreBounds(QWidget* window, const QString& key)
{
    if (!window)
        return;
    // A copy: the record changes only when the window hides after a show.
    TFormBounds bounds = KeptBounds(key);
    RestoreFormBounds(window, bounds);
    // Searched by object name and then cast, because TBoundsKeeper has no Q_OBJECT for findChild
    // to go by. A window keeps a single keeper: a second call only changes the key it stores
    // under.
    auto* keeper = dynamic_cast<TBoundsKeeper*>(
        window->findChild<QObject*>(QLatin1String(BoundsKeeperName), Qt::FindDirectChildrenOnly));
    if (keeper)
        keeper->Key = key;
    else
        new TBoundsKeeper(window, key);
}

bool ControlTopLeftLess(const QWidget* a, const QWidget* b)
{
    if (a->y() != b->y())
        return a->y() < b->y();
    return a->x() < b->x();
}

// Orders by distance from the top left corner as x plus y. Controls at (10, 50) and (40, 20) both
// give 60, so the higher one, (40, 20), comes first.
bool ControlSumLess(const QWidget* a, const QWidget* b)
{
    const int sa = a->x() + a->y(), sb = b->x() + b->y();
    if (sa != sb)
        return sa < sb;
    if (a->y() != b->y())
        return a->y() < b->y();
    return a->x() < b->x();
}

// Controls with the same x count as equal, so their order is up to the sort used.
bool ControlLeftLess(const QWidget* a, const QWidget* b)
{
    return a->x() < b->x();
}

} // namespace kivo
