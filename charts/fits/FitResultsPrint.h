#pragma once
// Printing fit result pages as parts of a print job: each page under its caption, its grids in the rows the page
// shows, wrapped where a part is too narrow, each grid under its group's caption and with its curve colour, a new
// part where one is full. The window hands over its pages' models and the part target; the print job's printer
// is reached through IFitPrintParts, which the window's adapter implements.

#include "charts/fits/FitPageModel.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

namespace kivo {

// The print job's side of a fit results print.
class IFitPrintParts {
public:
    virtual ~IFitPrintParts() = default;
    // The target's pixels per inch, by which a rendering scales against the screen (ptScreen).
    virtual int TargetPixelsPerInch(int target) const = 0;
    // A new white part to draw on for the target, at least neededHeight high where the page allows; nullptr when
    // the target has none. It stays owned here until HandOverPart.
    virtual QImage* NewPart(int neededHeight, int target) = 0;
    // Hands the part over with its title; the printer's answer (prPlaced, prPageLimit, ...).
    virtual int HandOverPart(const QString& title, double scale, bool closePage, int usedHeight) = 0;
};

// A grid as printed: each column as wide as its widest text plus twice the scale, one more row "Curve Color:"
// filled with the colour, grey lines.
QImage RenderFitGridImage(
    const TFitPageModel::TGridState& grid, int rowCount, const QColor& colour, double scale, const QFont& font);

// One print of fit result pages into parts: the part being drawn, its fonts and the result so far.
class TFitResultsPrint {
public:
    // font: the program's font, scaled here to the target.
    TFitResultsPrint(IFitPrintParts& parts, const QString& title, int target, const QFont& font);
    ~TFitResultsPrint();
    TFitResultsPrint(const TFitResultsPrint&) = delete;
    TFitResultsPrint& operator=(const TFitResultsPrint&) = delete;

    // The page under its caption, its grids in rows as the page shows them (colours: one per grid); false (the
    // result set) when printing has to stop.
    bool PrintPage(const TFitPageModel& page, const QString& caption, const std::vector<QColor>& colours);
    // Hands the last part over; the print's result.
    int Finish(bool closePage);
    int Result() const { return m_result; }

private:
    bool PrintGridRow(const TFitPageModel& page, const std::vector<QImage>& images, const std::vector<size_t>& members);
    void WriteWavelength(const QString& wavelength);
    bool StartPart(int neededHeight);
    bool HandOver(bool close, int used);
    bool Ensure(int height);

    IFitPrintParts& m_parts;
    QString m_title;
    int m_target;
    double m_scale = 1;
    int m_gap = 0;
    QFont m_font;
    QFont m_bold;
    QFont m_italic;
    QFont m_underlined;
    double m_line = 0;
    // The part being drawn: its image (owned by the parts), the painter and the y below what is drawn.
    QImage* m_image = nullptr;
    std::unique_ptr<QPainter> m_painter;
    int m_y = 0;
    int m_titleBottom = 0;
    int m_result;
};

// One page of a print: its model, the caption it prints under and a colour per grid.
struct TFitPrintedPage {
    const TFitPageModel* Page = nullptr;
    QString Caption;
    std::vector<QColor> Colours;
};

// The pages one after another into parts of the print job until the printer stops; the print's result
// (prNothingToPrint without pages).
int PrintFitPages(IFitPrintParts& parts, const QString& title, int target, const QFont& font,
    const std::vector<TFitPrintedPage>& pages, bool closePage);

} // namespace kivo
