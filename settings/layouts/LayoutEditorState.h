#pragma once
// The layout editor's rules without its widgets: the plate grid's cells, header selections and fills, the content
// buttons and their index and replicate boxes, groups, plate IDs, pages, undo and closing. The dialog
// (settings/widgets/ChangeLayoutDialog) shows this state and forwards its events; every edit goes into the layout
// manager's current layout, which is read again at each call because undo, cancel and loads replace it.

#include "core/Enumerations.h"
#include "core/settings/DisplayInfo.h"
#include "settings/layouts/LayoutTable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kivo {

class TLayoutManager;
class TLayoutContainer;
class TProcessChain;
class TWellContent;

// The path length page: absorbance or spectrum runs of a reader other than "CN", the well width known.
bool PathLengthPageAllowed(const TProcessChain* chain, const TLayoutContainer& layout);

// The content buttons in the order their index is stored with a layout.
enum class TContentButton { Sample, Blank, Standard, Control, PosCtrl, NegCtrl, Empty };
inline constexpr int ContentButtonCount = 7;
TContentID ContentButtonKind(TContentButton button);
// The hidden Alt keys of the buttons: 'X', 'B', 'S', 'T', 'P', 'N', '-'.
std::optional<TContentButton> ContentButtonForKey(QChar key);

enum TEditorPage { LayoutPage, ConcentrationPage, PLCPage };
inline constexpr int EditorPageHelpContexts[] = {5000, 5020, 5030};

// Pixel sizes of the grid by the shown plate size.
struct TEditorGeometry {
    int HeaderRowHeight = 37;
    int HeaderColumnWidth = 50;
    int CellHeight = 37;
    int CellWidth = 45;
};
TEditorGeometry EditorGeometry(int32_t shownSize);

// The drawn state of one grid cell.
struct TCellPropertyObject {
    quint32 Color = 0xFFFFFF;
    TBrushStyle BrushStyle = bsSolid; // bsSolid and bsClear: no hatch
    quint32 FontColor = 0;
    bool Bold = false;
    int FontHeight = -13; // pixels, "Tahoma"
    QString Text;
    QString GroupText;
    int HAlign = 2; // 0 left/top, 1 right/bottom, 2 centred
    int VAlign = 2;
};

// What the painter does with one cell (grid coordinates, header row and column 0).
struct TCellPaint {
    bool HasProperties = false; // false: the picture of a well without entry
    quint32 Background = 0xFFFFFF;
    TBrushStyle Hatch = bsSolid;
    QString Text; // before cutting to the cell width
    quint32 FontColor = 0;
    bool Bold = false;
    int FontHeight = -13;
    int HAlign = 2;
    int VAlign = 2;
    bool Frame = false;
};

// A rectangle of grid cells, inclusive.
struct TGridRect {
    int Left = 1, Top = 1, Right = 1, Bottom = 1;
    int Width() const { return Right - Left + 1; }
    int Height() const { return Bottom - Top + 1; }
    bool Contains(int column, int row) const
    {
        return column >= Left && column <= Right && row >= Top && row <= Bottom;
    }
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// The colour of a group's hatch over its colour ($00BBGGRR): white, or on a pale colour, where white would hardly
// show, the colour at half its brightness.
quint32 GroupHatchColor(quint32 background);

// Characters go from the front until the text fits the width (measure gives a text's width in pixels).
QString CutTextFromFront(const QString& text, int width, const std::function<int(const QString&)>& measure);
// The text's offset inside the cell extent by alignment 0 (start), 1 (end) or 2 (centre, rounded).
int AlignOffset(int alignment, int extent, int textSize);

class TLayoutEditorState {
public:
    explicit TLayoutEditorState(TLayoutManager& manager);

    // Opening: mode, plate size, groups and the first show of the current layout.
    void Open(bool savedLayoutMode, bool pathLengthPageAllowed);
    bool SavedLayoutMode() const { return m_savedLayoutMode; }
    QString Caption() const;
    // Called by the widget after the state changed, to repaint and reload its controls.
    void SetChangedCallback(std::function<void()> changed) { m_changed = std::move(changed); }

    // ---- plate and grid
    int32_t RealSize() const { return m_realSize; }
    int32_t ShownSize() const { return m_zoomed ? 96 : m_realSize; }
    bool Zoomed() const { return m_zoomed; }
    bool ZoomAvailable() const { return m_realSize == 384 || m_realSize == 1536; }
    void ZoomIn();
    void ZoomOut();
    int GridRows() const { return m_rows + 1; }
    int GridColumns() const { return m_columns + 1; }
    TEditorGeometry Geometry() const { return EditorGeometry(ShownSize()); }
    // Width and height that show the shown plate size without scrolling (scroll bars not counted).
    int GridWidth() const;
    int GridHeight() const;
    const TCellPropertyObject* Cell(int column, int row) const;
    TCellPaint PaintOf(int column, int row) const;
    // Grey separator lines after every 12th column and 8th row (384 and 1536 wells).
    bool HasBlockLines() const { return m_realSize >= 384; }

    // ---- selection and the mouse (grid coordinates)
    const TGridRect& Selection() const { return m_selection; }
    int FocusColumn() const { return m_focusColumn; }
    int FocusRow() const { return m_focusRow; }
    void SelectCells(const TGridRect& rect, int focusColumn, int focusRow);
    void MouseDown(int column, int row);
    void MouseMove(int column, int row);
    // The fill of a drag released at the cell.
    void MouseUp(int column, int row);
    void DoubleClick();
    // The Delete key empties the selected wells.
    void DeletePressed();
    bool SelectionHasWells() const;
    int PressedColumn() const { return m_pressedColumn; }
    int PressedRow() const { return m_pressedRow; }

    // ---- content buttons, index and replicates
    TContentButton PressedButton() const { return m_button; }
    // The button's click; doubleClick matters for Empty only, whose single click just selects it.
    void ButtonClicked(TContentButton button, bool doubleClick = false);
    // A hidden Alt key; only on the Layout page.
    bool HiddenKey(QChar key);
    bool IndexBoxesEnabled() const { return m_indexEnabled; }
    int StartValue() const { return m_startValue; }
    int StartMinimum() const { return m_indexEnabled ? 1 : 0; }
    int IndexMaximum() const { return m_realSize == 1536 ? 9999 : 999; }
    void SetStartValue(int value);
    int ReplicateNumber() const { return m_replicates; }
    void SetReplicateNumber(int value);
    bool IndexIncrease() const { return m_increase; }
    void SetIndexIncrease(bool increase) { m_increase = increase; }
    bool ReplicatesHorizontal() const { return m_horizontal; }
    void SetReplicatesHorizontal(bool horizontal) { m_horizontal = horizontal; }

    // ---- groups
    bool GroupsOn() const { return m_groupsOn; }
    void GroupsOnClicked(bool checked);
    // -1 when groups are off.
    int GroupIndex() const { return m_groupsOn ? m_groupIndex : -1; }
    void SetGroupIndex(int index);
    static QStringList GroupNames(); // "A" .. for 125 groups

    // ---- plate IDs
    QString PlateID(int index) const;
    void SetPlateID(int index, const QString& text);
    static constexpr int PlateIDMaxLength = 100;

    // ---- pages
    int ActivePage() const { return m_page; }
    void SetActivePage(int page);
    int HelpContext() const { return EditorPageHelpContexts[m_page]; }
    bool PathLengthPageAllowed() const { return m_plcAllowed; }

    // ---- undo, show, close
    bool UndoEnabled() const { return m_undoEnabled; }
    void PushUndo();
    void Undo();
    // Shows the manager's current layout: controls, cells, table and path length page, with no edit recorded.
    void ShowLayoutInDialog();
    bool Updating() const { return m_updating; }
    void Cancel();
    // The window's close: true when it may close (the editor was released).
    bool CloseRequested();
    // OK: "Apply and Save" or "Save".
    void Confirm();

    // ---- the table and path length pages
    TLayoutTable& Table() { return m_table; }
    bool PLCUsed() const;
    // The box's click, with the volume edit's text.
    void UsePLCClicked(bool checked, const QString& volumeText);
    // The volume edit's text; a volume outside 1 .. 10000 µL is refused (false; the edit shows the volume again).
    bool PLCVolumeChanged(const QString& text);
    QString PLCVolumeText() const;
    QString LengthText() const;
    static constexpr double PLCVolumeMinimum = 1.0;
    static constexpr double PLCVolumeMaximum = 10000.0;

    // The fill of the current selection in the given order (used by the mouse and the benchmark).
    void FillSelection(bool leftToRight, bool topToBottom);

private:
    TLayoutContainer* Layout() const;
    void Notify();
    void RebuildGrid();
    void BuildHeaders();
    void ShowWellInGrid(const TWellContent& entry);
    TCellPropertyObject& CellRef(int column, int row);
    void FillContents(bool leftToRight, bool topToBottom);
    void ApplyButtonBoxes();
    void StoreSettings(TLayoutContainer& target) const;
    void FillPathLength(bool checked, const QString& volumeText);
    void UpdatePLC();

    TLayoutManager& m_manager;
    TLayoutTable m_table;
    std::function<void()> m_changed;
    bool m_savedLayoutMode = false;
    bool m_plcAllowed = false;
    int32_t m_realSize = 96;
    bool m_zoomed = false;
    int m_rows = 8;
    int m_columns = 12;
    std::vector<std::optional<TCellPropertyObject>> m_cells;
    TGridRect m_selection;
    int m_focusColumn = 1;
    int m_focusRow = 1;
    int m_pressedColumn = -1;
    int m_pressedRow = -1;
    bool m_dragging = false;
    int m_anchorColumn = 1;
    int m_anchorRow = 1;

    TContentButton m_button = TContentButton::Empty;
    bool m_indexEnabled = false;
    int m_startValue = 0;
    int m_replicates = 0;
    bool m_increase = true;
    bool m_horizontal = false;
    bool m_groupsOn = false;
    int m_groupIndex = 0;
    std::array<QString, 3> m_plateIDs;
    int m_page = LayoutPage;
    bool m_undoEnabled = false;
    bool m_updating = false;
    bool m_showing = false;
    bool m_plcChecked = false;
};

} // namespace kivo
