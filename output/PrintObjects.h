#pragma once
// The print objects of the print pages generator: the twelve kinds a test run offers (two with a sub-kind per
// enzyme kinetic equation), the entries of the dialog's list (plain, comment and sizeable ones), the size record a
// print routine gets and gives back, the program-wide print options and flags, the rule by which a chart is sized
// on a page and the breaking of a comment into lines and page parts.

#include "core/GlobalGui.h"
#include "core/TypeDefs.h"
#include "core/boxes/MessageBoxes.h"
#include "output/HeaderFooter.h"

#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class TZEPPrinter;

// Kind numbers of the table (ObjType).
enum TPrintObjKind : int {
    pkMicroplateView = 0,
    pkTableView = 1,
    pkProtocol = 2,
    pkCfrPart11 = 3,
    pkHiddenParameters = 4,
    pkSignalCurves = 5,
    pkSpectrumCurves = 6,
    pkStandardCurves = 7,
    pkEnzymeKinetics = 8,
    pkStandardFitResults = 9,
    pkEnzymeKineticResults = 10,
    pkComment = 11,
};
inline constexpr int PrintObjKindCount = 12;
inline constexpr int EnzymeEquationCount = 5;
// Sub-kind names of kinds 8 and 10, by enzyme kinetic equation.
inline constexpr std::array<const char*, EnzymeEquationCount> EnzymeSubKindNames
    = {"Michaelis-Menten fit", "Lineweaver-Burk", "Eadie-Hofstee", "Scatchard", "Hanes-Woolf"};
inline constexpr const char* PageBreakText = "<-- Page Break -->";

// What a print routine gets and gives back for a sizeable entry (percentages and the part's place).
struct TPrintObjSize {
    bool Custom = false;
    int32_t LeftPercent = 100;
    int32_t TopPercent = 100;
    int32_t WidthPercent = 100;
    int32_t HeightPercent = 100;
    int32_t PartLeft = -1;
    int32_t PartTop = -1;
    int32_t PartWidth = -1;
    int32_t PartHeight = -1;
    int32_t PageIndex = 0;
    friend bool operator==(const TPrintObjSize&, const TPrintObjSize&) = default;
};

// A print routine: draws the entry into parts of the printer for the target; prPlaced, prPageLimit or
// prNothingToPrint. closePage goes to the last part of the entry.
using TPrintObjEvent
    = std::function<int(TZEPPrinter* printer, bool closePage, int target, TPrintObjSize& size, int32_t subIndex)>;

class TPrintObjSetting {
public:
    TPrintObjSetting(int objType, const QString& name, bool available, bool enabled, bool selected, bool sizeable);
    TPrintObjSetting(const TPrintObjSetting&) = delete;
    TPrintObjSetting& operator=(const TPrintObjSetting&) = delete;

    TPrintObjSetting* Parent = nullptr;
    int ObjType = 0;
    QString Name;
    QString Key; // the dialog's add controls
    bool Available = true;
    bool Enabled = true;
    bool Selected = false;
    TPrintObjEvent OnPrint;
    int32_t Count = 0;
    int32_t MaxCount = 3;
    bool Sizeable = false;

    // Takes the sub-kind and becomes its parent.
    TPrintObjSetting* AddSub(std::unique_ptr<TPrintObjSetting> sub);
    int SubCount() const { return int(m_subs.size()); }
    // nullptr out of range.
    TPrintObjSetting* GetSub(int index) const;

private:
    std::vector<std::unique_ptr<TPrintObjSetting>> m_subs;
};
using TPrintObjSettings = std::vector<std::unique_ptr<TPrintObjSetting>>;

class TPrintObj {
public:
    TPrintObj(TPrintObjSetting* setting, const QString& prefix, int32_t subIndex);
    virtual ~TPrintObj() = default;
    TPrintObj(const TPrintObj&) = delete;
    TPrintObj& operator=(const TPrintObj&) = delete;

    int32_t SubIndex = -1;
    TPrintObjEvent OnPrint;
    TPrintObjSetting* Setting = nullptr;
    QString Prefix;

    // Prefix and the kind's name.
    QString EntryText() const;
};

class TPrintCommentObj : public TPrintObj {
public:
    // The comment font of the program options.
    TPrintCommentObj(TPrintObjSetting* setting, const QString& prefix, int32_t subIndex);

    QString Text;
    TFontRec Font;
    uint8_t Alignment = taLeftJustify; // 0 left, 1 right, 2 centred

    // Its print routine (OnPrint): the text line by line in its font and alignment, over as many parts as it
    // needs; prNothingToPrint for blanks only.
    int PrintComment(TZEPPrinter* printer, bool closePage, int target) const;
};

class TSizeablePrintObj : public TPrintObj {
public:
    using TPrintObj::TPrintObj;

    // Percentages 100, not custom; with alsoPart the part values -1.
    void ResetSize(bool alsoPart);
    // Custom percentages when none is negative, else reset.
    void SetSize(int32_t left, int32_t top, int32_t width, int32_t height);
    void GetSize(TPrintObjSize& size);
    void TakeSize(const TPrintObjSize& size);
    const TPrintObjSize& Size() const { return m_size; }

private:
    TPrintObjSize m_size {false, 100, 100, 100, 100, -1, -1, -1, -1, 0};
};

// The entry object for the kind (sizeable, comment or plain), sized when the four values are not negative, with
// the comment for kind 11 (an empty one without).
std::unique_ptr<TPrintObj> CreatePrintObject(TPrintObjSetting* setting, const QString& prefix, int32_t subIndex,
    int32_t left, int32_t top, int32_t width, int32_t height, const TCommentSettings* comment);

TFontSpec ToFontSpec(const TFontRec& font);
TFontRec FromFontSpec(const TFontSpec& font);

// The print options of the print settings dialog (main window settings).
struct TPrintOptions {
    bool PrintBlackWhite = false;
    int32_t PrintMicroplates16To384Pages = 0; // 0 one table, 1 four
    int32_t PrintMicroplates1536Pages = 2; // 0 one, 1 four, 2 sixteen
};
TPrintOptions& PrintOptions();
// Plate tables per plate by the plate's wells and the options.
int PlateTablesPerPlate(int wells, const TPrintOptions& options);

// Program-wide flags of the generator; the dialog writes them, TKivoPrinter's creation resets them.
struct TPrintGeneratorFlags {
    bool FitChartsOption = true;
    bool RowTablesOption = false;
    bool ChartCacheStale = true;
    bool NextToFitResult = false;
};
TPrintGeneratorFlags& PrintGeneratorFlags();

// The size of a chart drawn to fit a printable area of width x height: 95 % wide and 47.5 % high on a portrait-like
// area, else 95 % (two thirds for a standard curve beside fit results) high. Empty for an empty area.
QSize FitChartSize(int width, int height, bool standardCurveNextToFitResult);

// Where a chart of chartSize goes on a part partWidth wide under the entry's size: its printed size, x, and the
// part values of the record.
struct TChartPlacement {
    int X = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TChartPlacement&, const TChartPlacement&) = default;
};
TChartPlacement PlaceChart(QSize chartSize, int partWidth, TPrintObjSize& size);
// After a placed preview part: the percentages that reproduce the placement.
void RecordChartPreviewSize(const TChartPlacement& placement, int partWidth, TPrintObjSize& size);

// A comment drawn part by part: where a line goes and the hand-over of a part (its used height and whether it
// closes its page; answers the printer's result). The next line after a hand-over starts a new part.
struct TCommentPartSink {
    std::function<void(const QString& line, int y)> DrawLine;
    std::function<int(int usedHeight, bool closePage)> HandOver;
};
// Breaks the comment into lines of at most maxWidth (at the last blank that fits, else at the last fitting
// character, at least one character a line) over parts of partHeight, each line lineHeight + 1 below the last;
// prNothingToPrint for a text of blanks only, else the result of the last hand-over (prPageLimit ends early).
int LayoutComment(const QString& text, const TTextMeasure& measure, int maxWidth, int lineHeight, int partHeight,
    bool closePage, const TCommentPartSink& sink);
// x of a line: 5 left, partWidth - textWidth - 5 right, round((partWidth - 10 - textWidth) / 2) centred.
int AlignedLineX(int alignment, int partWidth, int textWidth);

} // namespace kivo
