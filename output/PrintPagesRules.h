#pragma once
// The rules of the print pages dialog without its widgets: the selected list with page breaks, selection, moves
// and drags; the add rows of the available kinds with their counters and enabling; the building of the list into a
// print job; the preview's geometry, its six page layout lines and their drag limits; the frames over sizeable
// entries with their resizing and stored percentages; the names of the output files.

#include "output/PageSetup.h"
#include "output/PrintObjects.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kivo {

class TProgressBox;
class TPrintJobPages;
class TZEPPrinter;

// One entry of the selected list; Object is nullptr for a page break.
struct TPrintEntry {
    QString Text;
    std::unique_ptr<TPrintObj> Object;
};

class TPrintEntryList {
public:
    int Count() const { return int(m_entries.size()); }
    const TPrintEntry& At(int index) const { return m_entries[size_t(index)]; }
    TPrintObj* Object(int index) const { return m_entries[size_t(index)].Object.get(); }
    // -1 for none.
    int Selected() const { return m_selected; }
    void SetSelected(int index) { m_selected = index >= 0 && index < Count() ? index : -1; }
    // After the selected entry when one is selected and it is not the last, else at the end; the selection stays.
    int Insert(const QString& text, std::unique_ptr<TPrintObj> object);
    int AddPageBreak() { return Insert(QString::fromLatin1(PageBreakText), nullptr); }
    // Takes the selected entry out (its object to the caller); no selection afterwards.
    std::unique_ptr<TPrintObj> RemoveSelected();
    // Swaps the selected entry with its neighbour, not beyond the ends; it stays selected.
    bool MoveUp();
    bool MoveDown();
    // Moves the entry at from to the position of to and selects it; false when either is outside the list.
    bool Move(int from, int to);
    bool HoldsKind(int objType) const;
    void SetText(int index, const QString& text) { m_entries[size_t(index)].Text = text; }
    void Clear();

private:
    std::vector<TPrintEntry> m_entries;
    int m_selected = -1;
};

// A list drag: the entry under the mouse is marked below it when the drag goes downward, else above it; the
// direction is fixed by the first marked entry.
class TListDrag {
public:
    void Start(int dragged);
    // Marks the entry; true when the mark goes below it. -1 entries are not marked.
    bool Mark(int over);
    int Dragged() const { return m_dragged; }
    int LastMarked() const { return m_lastMarked; }
    // Moves the dragged entry onto the target and resets the direction; false for a drop outside the entries.
    bool Drop(TPrintEntryList& list, int over);

private:
    int m_dragged = -1;
    int m_lastMarked = -1;
    bool m_directionKnown = false;
    bool m_down = false;
};

// The add controls of an available kind.
struct TAddRow {
    TPrintObjSetting* Kind = nullptr;
    int Number = 0;
    int Y = 0;
    int Indent = 0;
    bool Enabled = true; // the add button and the add label
    bool CounterVisible = true;
    QString LabelName() const { return QStringLiteral("LAdd%1").arg(Number); }
    QString ButtonName() const { return QStringLiteral("BAdd%1").arg(Number); }
    QString CounterName() const { return QStringLiteral("LCounter%1").arg(Number); }
};

class TAddRows {
public:
    // Rows of the kind and its available sub-kinds from y; the next y. Each row's kind gets the key "Add" + n.
    // onSelected is called for each selected sub-kind (the caller adds it).
    int Create(TPrintObjSetting* kind, int y, int indent, const std::function<void(TPrintObjSetting*)>& onSelected);
    const std::vector<TAddRow>& Rows() const { return m_rows; }
    // nullptr for a kind without row.
    const TAddRow* RowOf(const TPrintObjSetting* kind) const;
    // The kind whose key is "Add" + n for a control named "LAdd" + n or "BAdd" + n.
    TPrintObjSetting* KindOfControl(const QString& controlName) const;
    bool AddEnabled(const TPrintObjSetting* kind) const;

    // A kind counted one more (added) or less, its controls enabled accordingly; a sub-kind's parent follows.
    void UpdateCounter(TPrintObjSetting* kind, bool added);
    void UpdateAddControls(TPrintObjSetting* kind, bool full);
    static QString CounterText(const TPrintObjSetting& kind);

private:
    TAddRow* Row(const TPrintObjSetting* kind);
    void Recount(TPrintObjSetting* parent);

    std::vector<TAddRow> m_rows;
};

// "ZEP NORIMAT " + the reader's name + " KIVO".
QString PrintJobName(const QString& readerName);

// Builds the list's entries in order into the job for the target; the wait window (may be nullptr) shows the
// object progress from three entries on. A sizeable entry built for the screen, or for a preview of another target,
// takes its size back in screen pixels and onTakeSize follows. A page limit shows its box once and stops; answers
// the last print result (prPlaced for an empty list).
int BuildPages(const TPrintEntryList& list, TZEPPrinter* job, int target, TProgressBox* waitWindow,
    const std::function<void(TSizeablePrintObj*)>& onTakeSize = {}, bool preview = false);
inline constexpr int PrintPageLimitHelp = -1;

// Percent of value (from origin) relative to base at the scale; 100 when base or scale leaves nothing to compare.
int ToPercent(int value, int base, int origin, double scale);

// The page picture's place inside the image and the page frame at its scale.
struct TPreviewGeometry {
    QRect Picture;
    double Scale = 0;
    TPageFrame Frame;
};
TPreviewGeometry ComputePreviewGeometry(int imageW, int imageH, QSize page, int top, int left, const TPageFrame& frame);

enum TMarginLine : int { mlTop = 0, mlLeft = 1, mlRight = 2, mlBottom = 3, mlBegin = 4, mlEnd = 5 };
inline constexpr int MarginLineCount = 6;

// The six page layout lines over the preview, in dialog pixels.
class TMarginLines {
public:
    // Places the lines on the page picture.
    void Place(const TPreviewGeometry& geometry);
    // The four margin lines; the begin line with a header, the end line with a footer.
    void Show(bool on, bool hasHeader, bool hasFooter);
    // One step of a drag of the line to the dialog position; false when refused.
    bool Drag(int line, QPoint position);
    // Moves lines outside the picture back inside and answers the frame in page pixels of a page pageWidth wide.
    TPageFrame TakeFrame(int pageWidth);

    const QRect& Rect(int line) const { return m_rects[size_t(line)]; }
    bool Visible(int line) const { return m_visible[size_t(line)]; }
    const QRect& Image() const { return m_image; }
    int HeaderHeight() const { return m_headerHeight; }
    int FooterHeight() const { return m_footerHeight; }
    // Top of the line: y for horizontal, x for vertical lines.
    int Pos(int line) const;

private:
    void SetPos(int line, int pos);

    std::array<QRect, MarginLineCount> m_rects {};
    std::array<bool, MarginLineCount> m_visible {};
    QRect m_image;
    int m_headerHeight = 0;
    int m_footerHeight = 0;
};

// The hint of a line from the page settings: "Top print margin (2,00 cm)" ...
QString MarginHintText(int line, const TPageSetup& setup);
// Moves the margins to the lines (FitMarginsToPage with the job's tables).
void ApplyMarginLines(TMarginLines& lines, int pageBitmapWidth, const TPrintJobPages* job);

// The cursor over a frame.
enum class TFrameCursor { Default, Horizontal, Vertical, DiagonalNWSE, DiagonalNESW };

// The rectangle over a sizeable entry's chart on the preview.
class TSizeableFrameRules {
public:
    explicit TSizeableFrameRules(TSizeablePrintObj* entry)
        : m_entry(entry)
    { }

    TSizeablePrintObj* Entry() const { return m_entry; }
    // The print area's origin and size with both scales and the vertical bounds; then PlaceFrame.
    void SetGeometry(const QRect& area, double xScale, double yScale, int topBound, int bottomBound);
    // The rectangle from the entry's size; false when it cannot be placed yet.
    bool PlaceFrame();
    const QRect& Rect() const { return m_rect; }
    void SetRect(const QRect& rect) { m_rect = rect; }
    // Relative to the rectangle's top-left corner.
    TFrameCursor CursorAt(QPoint relative) const;
    // One step of a resize with the cursor; false when refused in both directions.
    bool Drag(QPoint relative, TFrameCursor cursor);
    // The rectangle back into the entry's percentages (custom); false while it cannot be stored.
    bool StoreSize();
    double XScale() const { return m_xScale; }
    double YScale() const { return m_yScale; }
    QPoint Origin() const { return m_origin; }

private:
    TSizeablePrintObj* m_entry;
    QRect m_rect;
    QPoint m_origin {-1, -1};
    double m_xScale = 1;
    double m_yScale = 1;
    int m_topBound = 0;
    int m_bottomBound = 0;
};

// Whether the print dialog shows its page layout lines (main window settings "PrintPrevShowMarginLines").
bool& ShowMarginLinesOption();

// The output file kinds of the dialog.
enum class TReportFile { PDF, HTML };
// The name with the kind's extension (".PDF", ".HTM") unless it already ends with it in any case (".html" too).
QString ReportFileName(const QString& name, TReportFile kind);

} // namespace kivo
