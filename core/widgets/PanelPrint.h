#pragma once
// The main window's parameter panels rendered into the printer layer's page bitmaps, as they look on screen: one
// section per group box with a bold title, label and value columns side by side, texts wrapped to their column,
// pictures scaled and grids drawn as ruled tables. Also the framed legend bitmap of the plate view.
//
// A control's "tag" is its dynamic property "tag" (an int); pictures are labels that show a pixmap, grids are
// QTableWidgets, edits are QLineEdits and our number entry fields.

#include "core/GlobalGui.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/PrinterLayer.h"

#include <QFont>
#include <QString>

#include <functional>
#include <memory>

class QGroupBox;
class QWidget;

namespace kivo {

// The sizes of one rendering with the page font.
struct TPanelPrintMetrics : TPanelPrintScale {
    QFont Font; // the page font, sized in pixels as its points come out at the screen's resolution
    int LineHeight = 0; // the height of "Tag" in the page font
    bool OmitTaggedPictures = false; // pictures whose tag is 1 are left out
};
TPanelPrintMetrics PanelPrintMetrics(const QFont& baseFont, int targetPixelsPerInch, int screenPixelsPerInch,
    int pageWidth, int panelWidth, bool omitTaggedPictures);

// Draws a control into the section at (x, y), or only measures it: labels and edits as wrapped lines of width
// `width`, pictures scaled by WidthScale, grids as ruled tables; other controls and blank labels are left out.
// The section grows to what is drawn. Answers the right edge of the drawing plus the gap (x when left out); y
// moves below it.
int RenderControlForPrint(TZEPBitmap& section, int x, int& y, bool measureOnly, const QWidget* control, int width,
    const TPanelPrintMetrics& metrics);

// A group box as a section as wide as the page; a null bitmap when it has no visible control.
TZEPBitmap RenderGroupBoxSection(const QGroupBox* box, const TPanelPrintMetrics& metrics, int pageWidth);

// Puts sections one under the other onto the printer's page bitmaps and hands full pages to the printer.
class TPanelPager {
public:
    static constexpr int SectionSpacing = 10;

    TPanelPager(TZEPPrinter& printer, int target, QString title, double scale, int lineHeight,
        std::unique_ptr<TZEPBitmap> firstPage);
    // A section that does not fit the rest of the page bitmap goes onto a new one (the full page is handed over
    // closed); one taller than a whole page is cut at PanelPageCut, each cut part closing a page of its own.
    // Answers prPlaced, or the printer's answer that stops the rendering.
    int Place(const QImage& section);
    // Hands over the last page bitmap with the height used on it.
    int Finish(bool closePage);

private:
    int HandOver(int usedHeight, bool closePage);
    bool TakePage(int neededHeight);
    void Draw(const QImage& section, int from, int height, int top);

    TZEPPrinter& m_printer;
    int m_target;
    QString m_title;
    double m_scale;
    int m_lineHeight;
    std::unique_ptr<TZEPBitmap> m_page;
    int m_next = 0; // where the next section goes
    int m_bottom = 0; // the height used on the page
};

// Renders the panel's visible group boxes in reading order into page parts under the title. Answers the
// printer's answer of the last part (prPlaced, prPageLimit when it stopped), prNothingToPrint without printer,
// panel or page bitmap.
int PrintGroupBoxPanel(TZEPPrinter* printer, const QWidget* panel, bool omitTaggedPictures, int target,
    const QString& title, bool closePage);

// The text after a legend label's caption (": " and it are added when it is not blank).
using TLegendTextCallback = std::function<QString(const QString& caption)>;
// The framed " Legend: " bitmap of a legend panel's labels (all with index -1, else the one at index in reading
// order), each with its picture unless textOnly, in the first label's font scaled by scale; texts wider than the
// bitmap are broken over further lines. nullptr for a width <= 0.
std::unique_ptr<TZEPBitmap> CreateLegendBitmap(
    const QWidget* panel, int width, bool textOnly, const TLegendTextCallback& textCallback, int index, double scale);

} // namespace kivo
