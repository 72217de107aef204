#pragma once
// What the program's windows share beyond the common dialogs, as far as it needs no drawing: the row model of the
// well cells, the saved column settings of the table view, the colour rules of plates, spectra and charts, stored
// dialog bounds, small text helpers and the name tables of contents, layouts and measurement types.
// Colours are Windows colour values $00BBGGRR; $FF0000nn is system colour nn.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/boxes/MessageBoxes.h"
#include "core/settings/DisplayInfo.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kivo {

// Name tables.
inline constexpr const char* const LayoutItemNames[]
    = {"Layout", "Standard Concentrations", "Dilutions", "Sample IDs", "Injections"};
// By TContentID.
inline constexpr const char* const ContentNames[]
    = {"Sample", "Blank", "Standard", "Control", "Negative control", "Positive control", "unused"};
// By TMessTypID.
inline constexpr const char* const MessTypeLongNames[] = {"Fluorescence (FI)", "Fluorescence (FI), multichromatic",
    "Fluorescence polarization (FP)", "Absorbance", "Luminescence", "Nephelometry",
    "Time resolved fluorescence (dual emission)", "Luminescence (dual emission)", "Fluorescence (dual emission)",
    "AlphaScreen", "Time resolved fluorescence (TRF)", "Absorbance spectrum", "Unknown"};
inline constexpr const char* const MessTypeShortNames[]
    = {"Fluorescence", "Fluorescence", "Fluorescence", "Absorbance", "Luminescence", "Nephelometry", "TRF",
        "Luminescence", "Fluorescence", "AlphaScreen", "TRF", "Absorbance", "Unknown"};
inline constexpr const char* const PolarisationChannelNames[] = {"parallel", "perpendicular"};
inline constexpr const char* const ChartDisplayModeNames[] = {"Single data", "Curves", "Color mode", "Spectrum"};
inline constexpr const char* const KineticWord = "kinetic";
inline constexpr const char* const EndPointWord = "end point";
// A marked list entry carries these in place of its first and last blank.
inline constexpr char EntryMarkStart = '<';
inline constexpr char EntryMarkEnd = '>';
static_assert(std::size(ContentNames) == CONTID_UNDEF + 1);
static_assert(std::size(MessTypeLongNames) == MESSID_UNDEF + 1);
static_assert(std::size(MessTypeShortNames) == MESSID_UNDEF + 1);

// The font of comment windows, from the program options: "Tahoma", regular, size 0 until the settings set it.
TFontRec CommentFont();
// The word for a cycle in captions and messages: "Cycle" while the current test run counts cycles
// (SetCycleMode), else "Interval".
QString CycleWord();

// Colours.
inline constexpr quint32 clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                         clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                         clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                         clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                         clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;

inline constexpr int ContentColorCount = 27;
extern const quint32 ContentColors[ContentColorCount];
// Line colours of the well cells by TContentID: sample black, blank blue, standard red, the three controls dark
// green, undefined black.
inline constexpr quint32 ContentLineColors[] = {clBlack, clBlue, clRed, clGreen, clGreen, clGreen, clBlack};
static_assert(std::size(ContentLineColors) == CONTID_UNDEF + 1);
// By the missing-value kind of a display cell (0..7): what the views show in place of a missing number.
inline constexpr const auto& MissingValueTexts = ConcentrationStatusTexts;

struct TRGB {
    int R = 0, G = 0, B = 0; // 0..255
};
inline TRGB ColorChannels(quint32 color)
{
    return {int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)};
}
inline quint32 RGBColor(int r, int g, int b)
{
    return quint32(r & 0xFF) | (quint32(g & 0xFF) << 8) | (quint32(b & 0xFF) << 16);
}

// System colours ($FF0000nn) become the colour they stand for; the windows install the resolver of their palette,
// before that the classic defaults apply.
using TSystemColorResolver = std::function<quint32(int index)>;
void SetSystemColorResolver(TSystemColorResolver resolver);
quint32 ColorToRGB(quint32 color);

// The colour of a wavelength in nm; Lighten >= 1 draws each channel towards white by 1/Lighten.
quint32 WavelengthToColor(double wavelength, double lighten);
// The wavelength shown by column x of a spectrum strip of the given width.
double SpectrumColumnWavelength(int x, int width, double start, double end, bool logarithmic);
// Colour and brush of a content colour index: 0..26 solid table entries, above that hatched variants; indexes
// outside 0..125 count as 0.
quint32 GetContentColor(int index, TBrushStyle& brushStyle);
// A text colour that stands out on the colour.
quint32 ContrastTextColor(quint32 color);
quint32 BlendColors(quint32 color1, quint32 color2, double percent);
// Magenta (0), blue (20), cyan (40), green (60), yellow (80), red (100).
quint32 RainbowColor(double percent);
void FadeColor(quint32& color, double percent, double factor);
void LightenColor(quint32& color, double factor);
// Where the value lies between Low and High in whole percent, clamped to 0..100; 0 for NaN.
int ValueRangePercent(double value, double low, double high);

// Text helpers.
// Marks a list entry: the first and last characters become "<" and ">"; UnmarkText turns them into blanks.
void MarkText(QString& text);
void UnmarkText(QString& text);
// 1..maxLength characters, all digits, and, when min < max, a value within min..max.
bool IsIntegerTextInRange(const QString& text, int maxLength, int min, int max);
// A label such as "S12 Standard high": the content name of its first letter, the number of its first word (-1 when
// it has no digits) and the trimmed rest after the first blank.
void ParseContentLabel(const QString& text, QString& rest, int& number, QString& contentName);
// Widths through the caller's measure (the pixel width of a text in its font).
using TTextMeasure = std::function<int(const QString&)>;
// Lines end at carriage return or line feed; width and text of the widest line, and the number of line ends.
void MeasureMultilineText(
    const QString& text, const TTextMeasure& measure, int& width, QString& widestLine, int& lineBreaks);
// The length of the longest start of the text that fits maxWidth; with breakChar not 0 the longest such start that
// ends with breakChar (0 when there is none).
int FindLineBreak(const QString& text, QChar breakChar, int maxWidth, const TTextMeasure& measure);

// Wrapping for print. A line may end after a blank or one of "!*+,-./:;=?".
bool IsWrapBreakChar(QChar c);
// Carriage returns inserted so that every line stays narrower than maxWidth: each line is the shortest start that
// reaches maxWidth, shortened to its last break character (leading break characters do not count); a word without
// one is cut hard, so such a line may be one character wider. Removing the inserted carriage returns gives the
// text back. A width <= 0, an empty text or a first character without width leave the text as it is.
QString WrapTextToWidth(const QString& text, const TTextMeasure& measure, int maxWidth);
// Tabs become two blanks; each paragraph (ended by CR, LF or CR LF) is wrapped and gives its lines in order.
QStringList SplitTextToLines(const QString& text, const TTextMeasure& measure, int maxWidth);

// Panels rendered for print: sizes of one rendering. Scale = target / screen pixels per inch, WidthScale = page
// width / panel width; the page font has Round(10 x Scale) points, an item is followed by a gap of Round(3 x
// Scale) pixels and a table cell has a margin of Round(2 x Scale) pixels.
struct TPanelPrintScale {
    double Scale = 1;
    double WidthScale = 1;
    int FontPoints = 10;
    int Gap = 3;
    int CellMargin = 2;
};
// A panel without width keeps WidthScale 1; a screen resolution <= 0 counts as 96.
TPanelPrintScale PanelPrintScale(int targetPixelsPerInch, int screenPixelsPerInch, int pageWidth, int panelWidth);

// Controls whose lefts lie within this many pixels share a column (hand-placed controls are rarely aligned).
inline constexpr int PanelColumnTolerance = 3;
struct TPanelItemPos {
    int Left = 0;
    int Top = 0;
    bool IsGrid = false;
};
inline constexpr int PanelPlaceholderItem = -1;
// The columns of a group box's controls, left to right, each in reading order (top, then left); entries are
// indexes into items. A column starts at the leftmost control not within the tolerance of the previous column's
// start. With gridFacesEmptyItem and a first column that starts with a grid, PanelPlaceholderItem is put into the
// second column at the grid's top, so that the grid faces an empty value.
std::vector<std::vector<int>> GroupPanelColumns(const std::vector<TPanelItemPos>& items, bool gridFacesEmptyItem);
// Where a section taller than a page is cut: whole lines less half a line, so that the cut falls between the rows
// of text that start one and a half lines below the section's top. Never less than 1 pixel nor more than the page.
int PanelPageCut(int pageHeight, int lineHeight);
// The first text row of a section, one and a half lines below its top (rounded as the cut is).
inline int PanelFirstRowTop(int lineHeight)
{
    return 2 * lineHeight - lineHeight / 2;
}

// Legend bitmaps: H is the line height of the legend font.
// Text starts right of the pictures, or near the frame when only texts are shown.
inline int LegendTextStart(int lineHeight, bool textOnly)
{
    return textOnly ? 5 : lineHeight + 5;
}
// The height before texts that need more than one line: a line of H + 1 per label and one for the title, with
// half a line below; a single label (index >= 0) has one line.
int LegendBitmapHeight(int labelCount, int lineHeight, bool allLabels);
// The lines of one legend text no wider than maxWidth: a wider text is broken at the last carriage return that
// fits, else at the last blank, else after the last fitting character (at least one); line ends inside a line
// become blanks. A width <= 0 keeps the text on one line.
QStringList BreakLegendText(const QString& text, const TTextMeasure& measure, int maxWidth);

// Display rows.

// An object that describes itself for a display row. Rows do not own it; they register for its destruction.
class IInfoObject;
using TInfoDestroyNotify = std::function<void(IInfoObject* source)>;
class IInfoObject {
public:
    virtual ~IInfoObject() = default;
    virtual void GetInfoText(QString& text) = 0;
    virtual TNoRefCountInterfacedObject* GetInfoObject() = 0;
    // Registers the listener's notification, called when the object is destroyed; an empty one removes it.
    virtual void SetDestroyNotify(const void* listener, TInfoDestroyNotify notify) = 0;
};

// The registrations an info object keeps; its destructor calls Fire.
class TDestroyNotifyList {
public:
    void Set(const void* listener, TInfoDestroyNotify notify);
    void Fire(IInfoObject* source);
    int Count() const { return int(m_entries.size()); }

private:
    std::vector<std::pair<const void*, TInfoDestroyNotify>> m_entries;
};

// Which lines of information the well cells show, in which order.
class TRows {
public:
    struct TRowInfo {
        int32_t Position = -1; // display position from 0; -1 when hidden
        QString Caption;
        QString ExtendedCaption;
        IInfoObject* InfoObject = nullptr;
        QString Title;
        quint32 Color = 0;
        bool Visible = false;
    };

    TRows() = default;
    TRows(const TRows&) = delete;
    TRows& operator=(const TRows&) = delete;
    ~TRows();

    int Count() const { return int(m_rows.size()); }
    const std::vector<TRowInfo>& Rows() const { return m_rows; }

    void AddRow(quint32 color, bool visible);
    void SetRow(int index, bool visible, IInfoObject* infoObject);
    void SetPosition(int index, int position);
    // Moves the row at display position From to To, shifting the rows between.
    void MoveRow(int from, int to);
    void CopyRow(int index, const TRows& source, int sourceIndex);
    void Clear();
    // Hides visible rows whose position exceeds Count and numbers the visible rows 0..n-1 in display order.
    void Renumber();
    int VisibleCount() const;
    int VisibleCountRenumbered();
    std::vector<int> GetDisplayOrder(bool byPosition) const;
    QStringList GetVisibleTitles() const;
    QStringList GetVisibleExtendedCaptions() const;
    std::vector<IInfoObject*> GetVisibleInfoObjects() const;
    QString GetInfoText(int index) const;

    QString Caption(int index) const;
    void SetCaption(int index, const QString& text);
    QString ExtendedCaption(int index) const;
    void SetExtendedCaption(int index, const QString& text);
    QString Title(int index) const;
    void SetTitle(int index, const QString& text);
    int32_t Position(int index) const;
    quint32 Color(int index) const;
    bool Visible(int index) const;
    IInfoObject* InfoObject(int index) const;

    // Destroy notification: every row that holds the object drops it.
    void InfoObjectDestroyed(IInfoObject* source);

    // Which rows the workflow tree gives new data nodes: 0 the run's rows anew from row 0, 1 the next free rows
    // ("WorkflowAppendMode"), 2 none (while stored settings are applied, which set the rows themselves).
    uint8_t RowMode = 0;

private:
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    void Attach(int index, IInfoObject* object);
    void Detach(int index);

    std::vector<TRowInfo> m_rows;
};

// Saved settings of one table-view column; -1 = not set.
enum TColSortOrder : int { soNone, soAscending, soDescending };
class TColSettingsObj {
public:
    int32_t Width = -1;
    int32_t Position = -1;
    int32_t Grouped = -1;
    TColSortOrder SortOrder = soNone;
};
TColSettingsObj& TableViewWellColSettings();
TColSettingsObj& TableViewWellRowSettings();
TColSettingsObj& TableViewContentSettings();
TColSettingsObj& TableViewGroupSettings();

// The data of one channel and chromatic, as the channel selection offers it.
class TChannelChromFilter {
public:
    TChannelChromFilter(const QString& channel, const QString& chromatic)
        : Channel(channel)
        , Chromatic(chromatic)
    { }
    QString Channel;
    QString Chromatic;
};

// A dialog's remembered bounds; all -1 until stored.
struct TFormBounds {
    int32_t Left = -1;
    int32_t Top = -1;
    int32_t Width = -1;
    int32_t Height = -1;
    bool IsStored() const { return Width != -1; }
    friend bool operator==(const TFormBounds&, const TFormBounds&) = default;
};

} // namespace kivo
