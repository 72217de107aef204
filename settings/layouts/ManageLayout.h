#pragma once
// The Manage Layouts dialog in its two modes (Manage, Load/Assign) without its widgets: which saved layouts are
// listed, what the selection enables, the preview's geometry and the window's resize and close rules. The dialog
// (settings/widgets/ManageLayoutDialog) shows TLayoutView over the listed layouts and forwards its events here; the
// layout manager runs the buttons.

#include "settings/layouts/LayoutContainer.h"

#include <QAbstractTableModel>
#include <QRectF>
#include <QSize>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kivo {

enum class TManageLayoutMode { Manage = 0, LoadAssign = 1 };

// What a mode fixes of the window.
struct TManageLayoutFigures {
    QString Caption;
    QString ListLabel;
    QString CloseCaption;
    int FormWidth = 0;
    int MinWidth = 0;
    int ListLeft = 0;
    int HelpContext = 0;
    bool ManageButtons = false; // New, Edit, Delete, Export, Import, Assign
    bool OKButton = false;
    bool NamesEditable = false;
};
TManageLayoutFigures ManageLayoutFigures(TManageLayoutMode mode);

// Placement from the right edge: Help 91 pixels left of it, Cancel/Close 81 left of Help, OK 81 left of that.
inline constexpr int HelpButtonFromRight = 91;
inline constexpr int ButtonStep = 81;

// The preview's cells: the plate plus one header row and column.
struct TLayoutPreviewGeometry {
    int Rows = 0; // with the header row
    int Columns = 0; // with the header column
    int CellWidth = 0;
    int CellHeight = 0;
    static constexpr int HeaderSize = 20;
    static constexpr int MinCellSize = 2;
};
// The cells for a plate size in a grid of that size; nothing for a size without geometry or outside 6..1536.
std::optional<TLayoutPreviewGeometry> PreviewGeometry(int32_t plateSize, QSize gridSize, int lineWidth = 1);
// The used well's ellipse: 5 % of the cell's width and height inset on each side.
QRectF PreviewWellEllipse(const QRectF& cell);
// Header texts only on cells larger than 13 pixels.
inline bool PreviewHeaderTextShown(int pixels)
{
    return pixels > 13;
}
// The used wells' colour, $4080FF: orange.
inline constexpr quint32 PreviewWellColor = 0x4080FF;

class TManageLayoutController {
public:
    explicit TManageLayoutController(TManageLayoutMode mode);

    TManageLayoutMode Mode() const { return m_mode; }
    const TManageLayoutFigures& Figures() const { return m_figures; }

    // All layouts in Manage mode; in Load/Assign mode those of the run's plate size whose used wells were all
    // measured (none without measured wells).
    void SetLayouts(TSavedLayoutList layouts);
    // The run's plate size (-1: none) and its measured wells (nothing: none); the list is filled again when
    // layouts are known.
    void SetTestRunWells(int32_t plateSize, std::optional<QStringList> measuredWells);
    const TSavedLayoutList& Layouts() const { return m_layouts; }
    const TSavedLayoutList& Shown() const { return m_shown; }
    int32_t TestRunPlateSize() const { return m_plateSize; }

    // The current run is signed: Assign stays off.
    std::function<bool()> RunSigned;

    // rows: the selected rows of Shown().
    void LLayoutsTVSelectionChanged(const std::vector<int>& rows);
    const TSavedLayout& Selected() const { return m_selected; }
    const QStringList& SelectedNames() const { return m_selectedNames; }

    struct TButtons {
        bool Assign = false;
        bool Delete = false;
        bool Export = false;
        bool Edit = false;
        bool OK = false;
    };
    const TButtons& Buttons() const { return m_buttons; }

    // ---- preview
    // The previewed layout's plate size, 0 when nothing is previewed.
    int32_t PreviewPlateSize() const { return m_previewSize; }
    bool PreviewShown() const { return m_previewShown; }
    // row and column 1-based (the preview's header row and column are 0).
    bool PreviewWellUsed(int row, int column) const;

    // ---- window
    // A real change of size hides the preview; true when the timer is to start again.
    bool SizeChanged(QSize from, QSize to);
    // The timer ended: the preview shows again when it has cells.
    void PreviewTimerEnded();
    // The window's close: true for the user's first close, which runs Cancel/Close instead.
    bool TakeFirstClose();

private:
    void Fill();
    void ClearPreview();

    TManageLayoutMode m_mode;
    TManageLayoutFigures m_figures;
    TSavedLayoutList m_layouts;
    TSavedLayoutList m_shown;
    bool m_layoutsKnown = false;
    int32_t m_plateSize = -1;
    std::optional<QStringList> m_measured;
    TSavedLayout m_selected;
    QStringList m_selectedNames;
    TButtons m_buttons;
    QStringList m_previewWells;
    int32_t m_previewSize = 0;
    bool m_previewShown = false;
    bool m_closing = false;
};

// The list's rows: a copy of the listed layouts, "Name" and "Plate Size" (read-only); the name is edited in place
// when the model allows it, and the rename goes to the callback, which reloads the list when it renamed.
class TLayoutView : public QAbstractTableModel {
    Q_OBJECT

public:
    TLayoutView(TSavedLayoutList layouts, bool namesEditable, QObject* parent = nullptr);

    // (old name, new name) -> renamed.
    std::function<bool(const QString&, const QString&)> OnRename;

    const TSavedLayoutList& Layouts() const { return m_layouts; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    TSavedLayoutList m_layouts;
    bool m_editable;
};

} // namespace kivo
