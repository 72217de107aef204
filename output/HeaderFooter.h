#pragma once
// Header and footer tables of printed pages: rows of a left, a centre and a right column, each a text (with
// placeholders between "#" signs that a callback resolves per page) or a picture, and four border pens. Tables are
// measured on an image at the target's resolution and drawn by the print job; their XML form is that of the
// stored print settings and of the header/footer exchange files.

#include "core/boxes/MessageBoxes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <array>

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class QPaintDevice;

namespace kivo {

// Resolves the placeholders of Text for page PageNo of NoPages with the page title Title into Result.
using THFGetTextEvent
    = std::function<void(int32_t PageNo, int32_t NoPages, const QString& Title, const QString& Text, QString& Result)>;

// Stored pen values: the ordinals of the pen styles and modes of the stored documents.
enum THFPenStyle : int {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psClear = 5,
    psInsideFrame = 6,
};
inline constexpr int pmCopy = 4;
// Colour values of the stored documents beside $00BBGGRR: the default colour and the window text colour.
inline constexpr int32_t clDefault = 0x20000000;
inline constexpr int32_t clWindowText = int32_t(0xFF000008u);

// A border line as stored. Colour, mode and width are kept as read; default and system colours draw black, every
// mode draws as a copy.
struct THFPen {
    int32_t Color = clDefault;
    int Mode = pmCopy;
    int Style = psClear;
    int Width = 0;
    friend bool operator==(const THFPen&, const THFPen&) = default;
};

// A table that cannot be read: missing attributes, values that do not convert, a picture that is no picture.
class EHeaderFooterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One cell of a row. Measures are in pixels at PixelsPerInch; without canvas they are 0.
class THeaderFooterCol {
public:
    virtual ~THeaderFooterCol() = default;
    virtual int GetHeight(const QPaintDevice* Canvas, int PixelsPerInch) const;
    virtual int GetWidth(const QPaintDevice* Canvas, int PixelsPerInch, const QString& Title) const;
    // Writes the column into its element ("FirstCol", "SecondCol" or "ThirdCol").
    virtual void SaveToXML(pugi::xml_node Node) const = 0;
    virtual std::unique_ptr<THeaderFooterCol> Clone() const = 0;
    // Draws with the top-left corner at (X, Y).
    virtual void Draw(QPainter& Canvas, int X, int Y, int PixelsPerInch, int32_t PageNo, int32_t NoPages,
        const QString& Title) const = 0;
};

class THeaderFooterTextCol : public THeaderFooterCol {
public:
    explicit THeaderFooterTextCol(THFGetTextEvent OnGetText = {});
    static std::unique_ptr<THeaderFooterTextCol> CreateCopy(const THeaderFooterTextCol& Source);
    // Raises EHeaderFooterError.
    static std::unique_ptr<THeaderFooterTextCol> CreateFromXML(pugi::xml_node Node, THFGetTextEvent OnGetText);

    // Name, point size, style and colour (a stored colour value).
    TFontRec Font;
    QString Text;
    THFGetTextEvent OnGetText;

    void SetText(const QString& NewText) { Text = NewText; }
    // The callback's text for the page, or the raw text without callback.
    QString GetText(int32_t PageNo, int32_t NoPages, const QString& Title) const;
    // The height of the text for page 1 of 1 titled "X"; the width of it for page 99 of 99 with the title.
    int GetHeight(const QPaintDevice* Canvas, int PixelsPerInch) const override;
    int GetWidth(const QPaintDevice* Canvas, int PixelsPerInch, const QString& Title) const override;
    void SaveToXML(pugi::xml_node Node) const override;
    std::unique_ptr<THeaderFooterCol> Clone() const override;
    void Draw(QPainter& Canvas, int X, int Y, int PixelsPerInch, int32_t PageNo, int32_t NoPages,
        const QString& Title) const override;
};

class THeaderFooterBmpCol : public THeaderFooterCol {
public:
    THeaderFooterBmpCol() = default;
    static std::unique_ptr<THeaderFooterBmpCol> CreateCopy(const THeaderFooterBmpCol& Source);
    // Raises EHeaderFooterError.
    static std::unique_ptr<THeaderFooterBmpCol> CreateFromXML(pugi::xml_node Node);

    // Null when the column has no picture; Resolution is its dots per inch.
    QImage Bitmap;
    int Resolution = 96;

    void SetBitmap(const QImage& Picture, int PictureResolution);
    // The picture's size at PixelsPerInch; the canvas is not needed.
    int GetHeight(const QPaintDevice* Canvas, int PixelsPerInch) const override;
    int GetWidth(const QPaintDevice* Canvas, int PixelsPerInch, const QString& Title) const override;
    void SaveToXML(pugi::xml_node Node) const override;
    std::unique_ptr<THeaderFooterCol> Clone() const override;
    void Draw(QPainter& Canvas, int X, int Y, int PixelsPerInch, int32_t PageNo, int32_t NoPages,
        const QString& Title) const override;
};

class THeaderFooterTableRow {
public:
    THeaderFooterTableRow() = default;
    static std::unique_ptr<THeaderFooterTableRow> CreateCopy(const THeaderFooterTableRow& Source);
    // Raises EHeaderFooterError.
    static std::unique_ptr<THeaderFooterTableRow> CreateFromXML(pugi::xml_node Node, THFGetTextEvent OnGetText);

    // Left, centre and right; each may be empty.
    std::unique_ptr<THeaderFooterCol> FirstCol;
    std::unique_ptr<THeaderFooterCol> SecondCol;
    std::unique_ptr<THeaderFooterCol> ThirdCol;

    void SetFirstCol(std::unique_ptr<THeaderFooterCol> Col) { FirstCol = std::move(Col); }
    void SetSecondCol(std::unique_ptr<THeaderFooterCol> Col) { SecondCol = std::move(Col); }
    void SetThirdCol(std::unique_ptr<THeaderFooterCol> Col) { ThirdCol = std::move(Col); }
    // The tallest column; 0 when all are empty.
    int GetHeight(const QPaintDevice* Canvas, int PixelsPerInch) const;
    // Writes the columns into the row's element ("HFRowSettings").
    void SaveToXML(pugi::xml_node Node) const;
};

class THeaderFooterTable {
public:
    explicit THeaderFooterTable(THFGetTextEvent OnGetText = {});
    static std::unique_ptr<THeaderFooterTable> CreateCopy(const THeaderFooterTable& Source);
    // The table of a "HeaderFooterTable" element (any other node gives an empty table); nullptr with *Error set
    // when the element cannot be read: no partial table is answered.
    static std::unique_ptr<THeaderFooterTable> CreateFromXML(
        pugi::xml_node Node, THFGetTextEvent OnGetText, QString* Error = nullptr);

    std::vector<std::unique_ptr<THeaderFooterTableRow>> Rows;
    THFPen TopLine;
    THFPen LeftLine;
    THFPen RightLine;
    THFPen BottomLine;
    // Given to every text column the table creates.
    THFGetTextEvent OnGetText;

    int RowCount() const { return int(Rows.size()); }
    // nullptr outside the rows.
    THeaderFooterTableRow* GetRow(int Index) const;
    // Appends a row of three empty text columns with the table's callback.
    THeaderFooterTableRow* AddRow();
    // Removes the row (found by identity); nothing when it is not in the table.
    void DeleteRow(const THeaderFooterTableRow* Row);
    // The sum of the row heights; 0 without canvas.
    int GetHeight(const QPaintDevice* Canvas, int PixelsPerInch) const;
    // Adds the "HeaderFooterTable" element under ParentNode.
    void SaveToXML(pugi::xml_node ParentNode) const;
};

// The font at PixelsPerInch, its point size rounded to pixels as the stored sizes were meant.
QFont FontAt(const TFontRec& rec, int pixelsPerInch);
// Default and system colours resolve to their classic values (black for the default colour).
QColor DrawColor(int32_t stored);

// Where the three columns of a row go within Width (x from the left and width each) for their natural widths:
// where they fit with Gap between them, the left one at 0, the centre one centred, the right one at the right end;
// otherwise each gets its share (the centre one stays centred), so that none overlaps another.
struct THFColumnSpan {
    int X = 0;
    int Width = 0;
    friend bool operator==(const THFColumnSpan&, const THFColumnSpan&) = default;
};
std::array<THFColumnSpan, 3> HFColumnSpans(int Width, int Gap, int LeftWidth, int CenterWidth, int RightWidth);

// A column's text within Width: as it is when it fits, else set smaller (down to three quarters of its pixel
// size) until it fits, and cut short with an ellipsis only when even that is too wide.
struct THFFittedText {
    QFont Font;
    QString Shown;
};
THFFittedText FitHFText(const QFont& Font, const QString& Text, int Width, const QPaintDevice* Device);

// Draws the table's rows from (X, Y) within Width: first columns left-aligned, second centred, third
// right-aligned (widths measured for page 99 of 99), each within its span of HFColumnSpans (a longer text is
// fitted by FitHFText, a picture clipped), texts resolved for PageNo of PageCount; then the border lines 3 pixels
// outside the table horizontally and 2 vertically. Nothing without table.
void DrawHeaderFooter(QPainter& Canvas, const THeaderFooterTable* Table, int X, int Y, int Width, int32_t PageNo,
    int32_t PageCount, const QString& Title, int Resolution);

// A picture as its XML text: a BMP image (with its resolution in the pixels-per-metre fields) as "$" followed by
// eight upper-case hexadecimal digits per little-endian 32-bit word, the last word padded with zero bytes.
QString EncodeHFBitmap(const QImage& Picture, int Resolution);
// The picture of such a text. A BMP up to three bytes shorter than its header states (the last partial word
// that earlier versions left out) is completed with zero bytes, a longer one cut. Raises EHeaderFooterError for a
// piece that is not hexadecimal and for data that is no picture.
QImage DecodeHFBitmap(const QString& Text, int& Resolution);

} // namespace kivo
