#pragma once
// Drawing, font and form helpers that the windows share: colours and fonts between the core's records and Qt,
// text metrics, the clipboard, bitmaps with their own resolution, the spectrum strip, bitmap rotation, aligned
// text, stored dialog bounds and the reading order of controls.

#include "core/GlobalGui.h"
#include "core/boxes/MessageBoxes.h"
#include "core/settings/DisplayInfo.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;
class QWidget;

namespace kivo {

// Windows colour values ($00BBGGRR, system colours resolved) and Qt colours.
QColor ToQColor(quint32 color);
quint32 FromQColor(const QColor& color);
Qt::BrushStyle ToQtBrushStyle(TBrushStyle style);

QFont ToQFont(const TFontRec& font);
TFontRec FromQFont(const QFont& font, const QColor& color = Qt::black);

// True when both are nil, the same object, or one of them is nil (nothing to compare); otherwise when family,
// size, style and pitch agree (Qt keeps the colour apart from the font).
bool SameFont(const QFont* a, const QFont* b);
// Copies the font when both exist.
void AssignFont(const QFont* source, QFont* target);
// The size, or the width, of the text drawn in the font.
QSize GetTextExtent(const QString& text, const QFont& font);
int GetTextWidth(const QString& text, const QFont& font);
// Puts the picture on the clipboard; nothing for a null image.
void CopyBitmapToClipboard(const QImage* bitmap);

// The widest line of a text in the font (lines end at carriage return or line feed).
void MeasureMultilineText(const QString& text, const QFont& font, int& width, QString& widestLine, int& lineBreaks);
// The length of the longest start of the text that fits maxWidth in the painter's font.
int FindLineBreak(const QString& text, QChar breakChar, int maxWidth, const QFont& font);
// Widths in the font, for the routines that take a measure.
TTextMeasure FontTextMeasure(const QFont& font);
// Wrapping and splitting of core/GlobalGui.h in the font.
QString WrapTextToWidth(const QString& text, const QFont& font, int maxWidth);
QStringList SplitTextToLines(const QString& text, const QFont& font, int maxWidth);

// A bitmap that knows its resolution (96 dots per inch after creation); pages for print and preview.
class TZEPBitmap : public QImage {
public:
    TZEPBitmap() = default;
    TZEPBitmap(int width, int height, QImage::Format format = QImage::Format_RGB32);
    int DPI() const { return m_dpi; }
    void SetDPI(int dpi) { m_dpi = dpi; }

private:
    int m_dpi = 96;
};
using TZepBmpArray = std::vector<TZEPBitmap>;

// The colour strip above spectra, cached per width and range.
struct TSpectrumBitmapCache {
    double Start = 0;
    double End = 0;
    QImage Bitmap;
};
// True when start or end is NaN, or the cache holds a bitmap of this width, start and end; otherwise a new bitmap
// of that width (and the cache's height, at least 1) replaces it and the caller paints it.
bool CheckSpectrumBitmapCache(TSpectrumBitmapCache& cache, int width, double start, double end, int height = 1);
void PaintSpectrumBitmap(TSpectrumBitmapCache& cache, bool logarithmic, double lighten);

// The pixel's colour ($00BBGGRR); white when the point lies outside the image.
quint32 GetPixelSafe(int x, int y, const QImage& image);
// 0 nothing, 1 a quarter turn counter-clockwise, 2 a quarter turn clockwise, 3 a half turn.
void RotateBitmap(QImage& bitmap, int mode);
// Alignment 0 left, 1 right (6 pixels from Right), 2 centred; with clip the text stays inside its line.
void DrawAlignedText(QPainter& painter, int alignment, int left, bool clip, const QString& text, int top, int right);
// Where DrawAlignedText starts a text of the given width.
int AlignedTextLeft(int alignment, int left, int right, int textWidth);
// The alignment index of DrawAlignedText for a widget's alignment.
int AlignmentIndex(Qt::Alignment alignment);
// The four sides of the rectangle, corners included, with the painter's pen.
void DrawRectangleOutline(QPainter& painter, const QRect& rect);

// A dialog's bounds; with includeParents the offsets of the parents are added. A nil form gives all -1.
void StoreFormBounds(const QWidget* form, TFormBounds& bounds, bool includeParents);
// Stored bounds are applied, kept inside the screen that holds them; bounds that fall off every screen are dropped.
// A fresh (or dropped) record gets the first placement (PlaceOnMainScreen) and then takes those bounds.
void RestoreFormBounds(QWidget* form, TFormBounds& bounds);
// The bounds a window keeps under key while the program runs: restored now as RestoreFormBounds does, stored each
// time the window hides after a show (or goes while shown). A window never shown stores nothing.
void RestoreBounds(QWidget* window, const QString& key);
// The record kept under key; all -1 until a window stored it.
TFormBounds& KeptBounds(const QString& key);
// The available area of the screen that holds most of the rect; empty when the rect falls off every screen.
QRect ScreenAreaHolding(const QRect& rect);
// The rect moved, and shrunk where it is larger, into the area.
QRect KeptInside(const QRect& rect, const QRect& area);
// First placement of a window: on the screen of the main window, inside its available area, centred over the main
// window; with growToContent sized from the content's size hint (never smaller than it is).
void PlaceOnMainScreen(QWidget* form, bool growToContent = true);
// A shown window that reaches beyond the screen holding it comes back inside (shrunk where it is larger).
void KeepOnScreen(QWidget* window);
// A main window's layout moves this part (a tool bar, a dock, the central widget) at once, never by an animation
// of its geometry: Qt's pending animations of a main window's parts crash its next relayout now and then when the
// bars change in a small window.
void MoveWithoutAnimation(QWidget* part);
// Frees the form after the current event; the reference becomes nil.
template <class T> void ReleaseForm(QPointer<T>& form)
{
    if (form)
        form->deleteLater();
    form = nullptr;
}

// Runs a modal form made on the heap under another window and deletes it afterwards. A tool window that owns it and
// goes away meanwhile (its deferred delete runs inside the form's loop) takes the form along: a form on the stack
// would then be freed twice.
template <class T> int ExecAndDelete(T* form)
{
    const QPointer<T> guard(form);
    const int result = form->exec();
    delete guard.data();
    return result;
}

// Orders of controls for rendering in reading order.
bool ControlTopLeftLess(const QWidget* a, const QWidget* b); // top, then left
bool ControlSumLess(const QWidget* a, const QWidget* b); // top + left, then top, then left
bool ControlLeftLess(const QWidget* a, const QWidget* b); // left

} // namespace kivo
