/*
 * Shows the plate layout editor: a non-modal dialog with a grid page, a table page for
 * concentrations, dilutions and sample IDs, and a path length page. The widgets hold no layout
 * data: user actions go to m_state or its table, and a change reported through the callback makes
 * Reload copy the state back into the widgets. m_reloading is set during that copy so that signals
 * caused by it are not taken for input. The widgets must exist before the callback is set and the
 * state opened. TLayoutGrid paints the wells and turns mouse positions into cells, where row and
 * column 0 are the headers. InstallLayoutEditor hooks showing, releasing and refreshing into the
 * GUI's layout windows, which share one pointer to the open editor.
 */
#include "settings/widgets/ChangeLayoutDialog.h"

#include "core/GlobalGui.h"
#include "core/PlateGeometry.h"
#include "core/ProgramServices.h"
#include "core/formats/NumberFormats.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/GuiRegistry.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "settings/layouts/LayoutManager.h"
#include "views/widgets/TableCustomFilterDialog.h"
#include "views/widgets/TableView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace kivo {

namespace {

struct TButtonText {
    const char* Caption;
    const char* Hint;
};
// The index is the button's id in the group and is cast to TContentButton, so the order must match
// that enum and HiddenKeys below.
constexpr TButtonText ButtonTexts[ContentButtonCount] = {
    {"Sample", "Sample (unknown) (Alt+X)"},
    {"Blank", "Blank (Alt+B)"},
    {"Standard", "Standard (known concentration) (Alt+S)"},
    {"Control", "Control (Alt+T)"},
    {"Pos.Ctrl.", "Positive control (Alt+P)"},
    {"Neg.Ctrl.", "Negative control (Alt+N)"},
    {"Empty", "Empty (clear layout content) (Alt+-)"},
};
// Pressed together with Alt; entry i belongs to button i. The cast to Qt::Key works because Qt's
// key codes for capital letters and the minus sign equal their Latin-1 codes.
constexpr char HiddenKeys[ContentButtonCount] = {'X', 'B', 'S', 'T', 'P', 'N', '-'};

// The one editor window, returned by reference so that the hooks can replace it. The QPointer
// turns null by itself when the dialog is destroyed, so a parent window that deletes it leaves no
// dangling pointer here.
QPointer<TChangeLayoutDialog>& openEditor()
{
    static QPointer<TChangeLayoutDialog> editor;
    return editor;
}

QRadioButton* radio(const QString& text, QWidget* parent)
{
    return new QRadioButton(text, parent);
}

// An entry field for fractional numbers limited to minimum and maximum; the parent owns it.
TZEPNumberEntryField* numberField(double minimum, double maximum, QWidget* parent)
{
    auto* field = new TZEPNumberEntryField(parent);
    field->SetAllowFloat(true);
    field->SetMinimumValue(minimum);
    field->SetMaximumValue(maximum);
    return field;
}

// An item of the group box: the group's colour, its hatch, the name in black 3 pixels from the left.
void paintGroupItem(QPainter& painter, const QRect& rect, int index, const QString& text)
{
    // The index counts from 0 and the group colours from 1, so the first item asks for colour 1.
    // GetContentColor also sets style, which decides whether a hatch follows.
    TBrushStyle style = bsSolid;
    const quint32 color = GetContentColor(index + 1, style);
    painter.fillRect(rect, ToQColor(color));
    // The hatch goes over the filled ground: a pattern brush paints only its lines, so the group's
    // colour stays visible between them.
    if (style != bsSolid && style != bsClear)
        painter.fillRect(rect, QBrush(ToQColor(GroupHatchColor(color)), ToQtBrushStyle(style)));
    painter.setPen(Qt::black);
    painter.drawText(rect.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Paints each row of the drop-down list as its group. The base painting is not called, so the
// usual highlight is missing and a dotted frame marks the selected row instead.
class TGroupItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        paintGroupItem(*painter, option.rect, index.row(), index.data().toString());
        if (option.state & QStyle::State_Selected) {
            painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
            // A one pixel pen draws the right and bottom edges one pixel outside the given
            // rectangle; the -1 keeps the frame inside the item, where the next repaint covers it.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
};

// The group box shows its chosen group as the list draws it; nothing while groups are off.
class TGroupComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // The style draws only the frame and the arrow, with the text emptied. The edit field's
    // rectangle is then filled by paintGroupItem, unless the box is disabled or has no current
    // item.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        if (!isEnabled() || currentIndex() < 0)
            return;
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        paintGroupItem(painter, field, currentIndex(), currentText());
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The grid

TLayoutGrid::TLayoutGrid(TLayoutEditorState& state, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("SGMicroplate"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a mouse button is held, which is all that
    // dragging over wells needs.
    viewport()->setMouseTracking(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Fits the widget's size and scroll ranges to the state's plate size and zoom. It must run after
// each change of these, because Reload only repaints. GridColumns and GridRows include the header,
// hence the -1. The scroll bars count whole cells, not pixels: with 24 columns of which 12 are
// shown, the range is 0 to 12 and the page step 12.
void TLayoutGrid::Rebuild()
{
    const int columns = m_state.GridColumns() - 1;
    const int rows = m_state.GridRows() - 1;
    const int shownColumns = std::min(columns, PlateGeometry(m_state.ShownSize()).Columns);
    const int shownRows = std::min(rows, PlateGeometry(m_state.ShownSize()).Rows);
    int width = m_state.GridWidth();
    int height = m_state.GridHeight();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A vertical bar, needed when rows are hidden, takes width, and a horizontal bar takes height.
    // The widget grows by the bar's extent so that the bar does not cover wells.
    if (shownRows < rows)
        width += bar;
    if (shownColumns < columns)
        height += bar;
    setFixedSize(width, height);
    horizontalScrollBar()->setRange(0, columns - shownColumns);
    horizontalScrollBar()->setPageStep(shownColumns);
    verticalScrollBar()->setRange(0, rows - shownRows);
    verticalScrollBar()->setPageStep(shownRows);
    viewport()->update();
}

// The left edge in viewport pixels. The header stays at 0 and the wells move by whole columns,
// each one pixel wider than its cell for the dividing line. With a header of 20 and cells of 30,
// columns 1 and 2 start at 21 and 52; scrolled by one, column 2 starts at 21 and column 1 at -10,
// out of sight.
int TLayoutGrid::ColumnLeft(int column) const
{
    const TEditorGeometry g = m_state.Geometry();
    if (column == 0)
        return 0;
    return g.HeaderColumnWidth + 1 + (column - 1 - horizontalScrollBar()->value()) * (g.CellWidth + 1);
}

// Works like ColumnLeft, with the header row's height and the vertical scroll bar.
int TLayoutGrid::RowTop(int row) const
{
    const TEditorGeometry g = m_state.Geometry();
    if (row == 0)
        return 0;
    return g.HeaderRowHeight + 1 + (row - 1 - verticalScrollBar()->value()) * (g.CellHeight + 1);
}

// The cell without its dividing line, so filling the rectangle leaves the one pixel gap to the
// next cell untouched.
QRect TLayoutGrid::CellRect(int column, int row) const
{
    const TEditorGeometry g = m_state.Geometry();
    return QRect(ColumnLeft(column), RowTop(row), column == 0 ? g.HeaderColumnWidth : g.CellWidth,
        row == 0 ? g.HeaderRowHeight : g.CellHeight);
}

// The inverse of ColumnLeft and RowTop. With a header of 20 and cells of 30, x = 51 gives 1 + 30 /
// 31 = 1 and x = 52 gives 1 + 31 / 31 = 2, so a dividing line belongs to the cell before it.
// Positions before the header's end, negative ones included, give 0. Positions past the last cell
// are clamped to it, so a drag may leave the grid.
QPoint TLayoutGrid::CellAt(const QPoint& point) const
{
    const TEditorGeometry g = m_state.Geometry();
    auto index = [](int position, int header, int cell, int offset, int count) {
        if (position < header)
            return 0;
        return std::clamp(1 + (position - header - 1) / (cell + 1) + offset, 1, count);
    };
    return QPoint(
        index(point.x(), g.HeaderColumnWidth, g.CellWidth, horizontalScrollBar()->value(), m_state.GridColumns() - 1),
        index(point.y(), g.HeaderRowHeight, g.CellHeight, verticalScrollBar()->value(), m_state.GridRows() - 1));
}

void TLayoutGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(0xA0, 0xA0, 0xA0));
    const TEditorGeometry g = m_state.Geometry();
    // The first column and row not scrolled away. Painting starts there, so no well is drawn under
    // the fixed headers.
    const int firstColumn = 1 + horizontalScrollBar()->value();
    const int firstRow = 1 + verticalScrollBar()->value();
    auto drawCell = [&](int column, int row) {
        const QRect rect = CellRect(column, row);
        // The loops below run to the plate's last cell, so cells beyond the visible part are
        // dropped here before the state is asked for their look.
        if (!rect.intersects(viewport()->rect()))
            return;
        const TCellPaint paint = m_state.PaintOf(column, row);
        if (!paint.HasProperties) {
            // A well without entry: a hollow grey well.
            painter.fillRect(rect, QColor(0xE8, 0xE8, 0xE8));
            painter.setPen(QColor(0xB0, 0xB0, 0xB0));
            // The circle is 4 pixels smaller than the cell's shorter side, but at least 2: a cell
            // of 30 by 20 gets a circle of 16 around its centre.
            const int side = std::max(2, std::min(rect.width(), rect.height()) - 4);
            painter.drawEllipse(QRect(0, 0, side, side).translated(rect.center() - QPoint(side / 2, side / 2)));
            return;
        }
        painter.fillRect(rect, ToQColor(paint.Background));
        if (paint.Hatch != bsSolid && paint.Hatch != bsClear)
            painter.fillRect(rect, QBrush(ToQColor(GroupHatchColor(paint.Background)), ToQtBrushStyle(paint.Hatch)));
        if (!paint.Text.isEmpty()) {
            QFont font(QStringLiteral("Tahoma"));
            // The font height may carry a sign, while setPixelSize accepts only sizes above zero.
            font.setPixelSize(std::abs(paint.FontHeight));
            font.setBold(paint.Bold);
            painter.setFont(font);
            // Cutting, aligning and drawing all measure with this font's metrics. The width for
            // the alignment is taken from the cut text, not from the full one.
            const QFontMetrics metrics(font);
            const QString text = CutTextFromFront(
                paint.Text, rect.width(), [&](const QString& t) { return metrics.horizontalAdvance(t); });
            const int x = rect.left() + AlignOffset(paint.HAlign, rect.width(), metrics.horizontalAdvance(text));
            const int y = rect.top() + AlignOffset(paint.VAlign, rect.height(), metrics.height());
            painter.setPen(ToQColor(paint.FontColor));
            // drawText with a point expects the baseline, while y is the top of the text, so the
            // ascent is added: a top of 40 and an ascent of 11 give 51.
            painter.drawText(QPoint(x, y + metrics.ascent()), text);
        }
        if (paint.Frame) {
            painter.setPen(Qt::black);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    };
    // Wells first, then the column headers with row fixed at 0, the row headers with column fixed
    // at 0 and last the corner. The fixed index keeps the headers in place while the wells scroll.
    for (int row = firstRow; row < m_state.GridRows(); ++row)
        for (int column = firstColumn; column < m_state.GridColumns(); ++column)
            drawCell(column, row);
    for (int column = firstColumn; column < m_state.GridColumns(); ++column)
        drawCell(column, 0);
    for (int row = firstRow; row < m_state.GridRows(); ++row)
        drawCell(0, row);
    drawCell(0, 0);
    // Lines after every 12 columns and 8 rows, but none at the plate's outer edge: with 24 columns
    // plus header, 12 is below 24 and gets a line, 24 does not. They are drawn last so that the
    // cells do not cover them.
    if (m_state.HasBlockLines()) {
        painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
        for (int column = 12; column < m_state.GridColumns() - 1; column += 12) {
            // The one pixel gap before the next block. With a header of 20 and cells of 30, column
            // 13 starts at 393 and the line stands at 392. A line scrolled to or behind the header
            // is left out.
            const int x = ColumnLeft(column + 1) - 1;
            if (x > g.HeaderColumnWidth)
                painter.drawLine(x, 0, x, viewport()->height());
        }
        for (int row = 8; row < m_state.GridRows() - 1; row += 8) {
            const int y = RowTop(row + 1) - 1;
            if (y > g.HeaderRowHeight)
                painter.drawLine(0, y, viewport()->width(), y);
        }
    }
}

// Only the left button selects. Clicks on the headers are passed on as well, with column or row 0,
// and the state decides what they mean.
void TLayoutGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = CellAt(event->position().toPoint());
    m_state.MouseDown(cell.x(), cell.y());
}

void TLayoutGrid::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no button of its own, so the held buttons are tested here, whereas press
    // and release test the button that caused them.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint cell = CellAt(event->position().toPoint());
    m_state.MouseMove(cell.x(), cell.y());
}

void TLayoutGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = CellAt(event->position().toPoint());
    m_state.MouseUp(cell.x(), cell.y());
}

// Qt sends press, release, double click and release. QWidget's own handler would treat the double
// click as another press; without it, the state gets DoubleClick instead of a second MouseDown,
// and then the last MouseUp.
void TLayoutGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_state.DoubleClick();
}

void TLayoutGrid::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete)
        m_state.DeletePressed();
    else
        QAbstractScrollArea::keyReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------------------------
// The dialog

TChangeLayoutDialog::TChangeLayoutDialog(
    TLayoutManager& manager, bool savedLayoutMode, bool pathLengthPageAllowed, QWidget* parent)
    : QDialog(parent)
    , m_state(manager)
{
    setObjectName(QStringLiteral("ChangeLayoutDlg"));
    setModal(false);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PCEditLayout"));
    m_pages->addTab(BuildLayoutPage(), QStringLiteral("Layout"));
    m_pages->addTab(BuildTablePage(), QStringLiteral("Concentrations / Dilutions / Sample IDs"));
    m_pages->addTab(BuildPLCPage(), QStringLiteral("Path Length Correction"));

    m_ok = new QPushButton(this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setToolTip(QStringLiteral("Discard changes"));
    m_help = new QPushButton(QStringLiteral("Help"), this);
    m_undo = new QPushButton(QStringLiteral("Undo"), this);
    m_undo->setToolTip(QStringLiteral("Undo last changes"));
    m_createLayout = new QPushButton(QStringLiteral("Create Layout"), this);
    m_createLayout->setToolTip(QStringLiteral("Apply the changes to the test run"));
    m_loadLayout = new QPushButton(QStringLiteral("Load Layout"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_undo);
    buttons->addWidget(m_loadLayout);
    buttons->addWidget(m_createLayout);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // The hidden buttons of the content kinds.
    for (int i = 0; i < ContentButtonCount; ++i) {
        // These are window-wide shortcuts, so they work from every page. The loop variable is
        // captured by value because the lambda runs long after the loop has ended.
        auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(HiddenKeys[i]))), this);
        connect(shortcut, &QShortcut::activated, this, [this, i] { m_state.HiddenKey(QLatin1Char(HiddenKeys[i])); });
    }

    connect(m_ok, &QPushButton::clicked, this, [this] { m_state.Confirm(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_state.Cancel(); });
    connect(m_undo, &QPushButton::clicked, this, [this] { m_state.Undo(); });
    // F1 and the Help button open the active page's topic.
    connect(m_help, &QPushButton::clicked, this, [this] { emit HelpRequested(m_state.HelpContext()); });
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] { emit HelpRequested(m_state.HelpContext()); });
    connect(this, &TChangeLayoutDialog::HelpRequested, this, [](int context) { ShowHelpTopic(context); });
    // The manager is captured by reference here and below, so it must outlive the dialog.
    connect(m_createLayout, &QPushButton::clicked, this, [&manager] { manager.ShowCreateLayoutDialog(); });
    connect(m_loadLayout, &QPushButton::clicked, this, [&manager] { manager.ShowAssignLayoutDialog(false); });
    // Reload selects the page too, which emits this signal; only a change made by the user may go
    // to the state.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (!m_reloading)
            m_state.SetActivePage(page);
    });

    // The callback comes after all pages and buttons are built, because Reload touches widgets of
    // each of them. It comes before Open, so changes that Open reports are shown.
    m_state.SetChangedCallback([this] { Reload(); });
    m_state.Open(savedLayoutMode, pathLengthPageAllowed);

    setWindowTitle(m_state.Caption());
    m_ok->setText(savedLayoutMode ? QStringLiteral("Save") : QStringLiteral("Apply and Save"));
    m_ok->setToolTip(savedLayoutMode
            ? QStringLiteral("Save the changes")
            : QStringLiteral("Apply the changes to the test run and saves settings of the test run with the changed "
                             "layout"));
    // A saved layout belongs to no run: the button that creates a layout and the plate ID fields
    // disappear, and a label takes the fields' place.
    m_createLayout->setVisible(!savedLayoutMode);
    m_idBox->setEnabled(!savedLayoutMode);
    for (int i = 0; i < 3; ++i) {
        m_ids[i]->setVisible(!savedLayoutMode);
        m_idLabels[i]->setVisible(!savedLayoutMode);
    }
    m_noIDs->setVisible(savedLayoutMode);
    // The tab is hidden and not removed, so the page indexes exchanged with the state stay the
    // same.
    m_pages->setTabVisible(PLCPage, pathLengthPageAllowed);
    // The grid gets its size only now, since the plate size and the zoom come from the state
    // opened above.
    m_grid->Rebuild();
    Reload();
    RestoreBounds(this, QStringLiteral("ChangeLayoutDlg"));
}

TChangeLayoutDialog::~TChangeLayoutDialog()
{
    // The callback captures this dialog. Cut off first, it cannot start Reload while the table is
    // deleted below and the members are destroyed.
    m_state.SetChangedCallback(nullptr);
    // The grid works on the table's controller, which goes with the state before the children go. The pointer is
    // cleared first: the grid's own teardown still reaches this dialog's event filter.
    delete std::exchange(m_table, nullptr);
}

// Works because BuildContentButtons uses the enum's value as the button's id; null if there is no
// button with that id.
QAbstractButton* TChangeLayoutDialog::ContentButton(TContentButton button) const
{
    return m_buttons->button(int(button));
}

// The Build methods called first create the widgets and set the member pointers; the layouts and
// the tab order below use those pointers, so this order must stay. The page has no parent until
// addTab takes it over.
QWidget* TChangeLayoutDialog::BuildLayoutPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("LayoutPage"));
    m_grid = new TLayoutGrid(m_state, page);

    auto* kinds = BuildContentButtons(page);
    auto* groups = BuildGroupsBox(page);
    BuildIndexBox(page);
    BuildReplicateBox(page);
    BuildZoomButtons(page);
    BuildPlateIDBox(page);

    auto* side = new QVBoxLayout;
    side->addWidget(kinds);
    side->addWidget(groups);
    side->addWidget(m_indexBox);
    side->addWidget(m_replicateBox);
    side->addWidget(m_idBox);
    side->addStretch();
    // The zoom buttons sit beside the grid, aligned with its bottom.
    auto* zoom = new QVBoxLayout;
    zoom->addStretch();
    zoom->addWidget(m_zoomIn);
    zoom->addWidget(m_zoomOut);
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(m_grid);
    gridRow->addLayout(zoom);
    auto* gridColumn = new QVBoxLayout;
    gridColumn->addLayout(gridRow);
    gridColumn->addStretch();
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->addLayout(gridColumn);
    pageLayout->addLayout(side);
    pageLayout->addStretch();

    // Tab order: the grid, the content buttons, groups, index, replicates, plate IDs.
    QWidget* previous = m_grid;
    // setTabOrder links two widgets at a time, so each call must start from the widget linked
    // last; a changed order would undo earlier links. All of them are already children of the
    // page, as Qt wants them in one window.
    auto chain = [&previous](QWidget* next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (QAbstractButton* button : m_buttons->buttons())
        chain(button);
    for (QWidget* next : std::initializer_list<QWidget*> {m_groupsOn, m_group, m_startValue, m_constant, m_increase,
             m_replicates, m_horizontal, m_vertical, m_zoomIn, m_zoomOut, m_ids[0], m_ids[1], m_ids[2]})
        chain(next);
    return page;
}

// One button per content kind, one of them pressed.
QGroupBox* TChangeLayoutDialog::BuildContentButtons(QWidget* page)
{
    auto* kinds = new QGroupBox(page);
    auto* kindsLayout = new QVBoxLayout(kinds);
    m_buttons = new QButtonGroup(page);
    m_buttons->setExclusive(true);
    for (int i = 0; i < ContentButtonCount; ++i) {
        auto* button = new QToolButton(kinds);
        button->setText(QString::fromLatin1(ButtonTexts[i].Caption));
        button->setToolTip(QString::fromLatin1(ButtonTexts[i].Hint));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The id is the table index and comes back in idClicked, where it is cast to
        // TContentButton.
        m_buttons->addButton(button, i);
        kindsLayout->addWidget(button);
        // Empty's boxes are set by its double click; a single click only selects it.
        button->installEventFilter(this);
    }
    // Clicks emit idClicked, setChecked does not, so the pressed button set by Reload is not
    // reported back.
    connect(m_buttons, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_reloading)
            m_state.ButtonClicked(TContentButton(id));
    });
    return kinds;
}

QGroupBox* TChangeLayoutDialog::BuildGroupsBox(QWidget* page)
{
    auto* groups = new QGroupBox(QStringLiteral(" &Groups "), page);
    m_groupsOn = new QCheckBox(QStringLiteral("On"), groups);
    m_group = new TGroupComboBox(groups);
    m_group->setObjectName(QStringLiteral("CGroup"));
    // A view does not own its delegate, so the combo box is given as the parent that deletes it.
    m_group->setItemDelegate(new TGroupItemDelegate(m_group));
    const QStringList names = TLayoutEditorState::GroupNames();
    // The row in the list is also the group index for the state and the base of the colour, so the
    // names must be added in the groups' order.
    for (int i = 0; i < names.size(); ++i)
        m_group->addItem(names[i]);
    auto* groupsLayout = new QHBoxLayout(groups);
    groupsLayout->addWidget(m_groupsOn);
    groupsLayout->addWidget(m_group, 1);
    // clicked and, for the list, activated come from the user only, unlike toggled and
    // currentIndexChanged. That is why these two connections need no m_reloading test.
    connect(m_groupsOn, &QCheckBox::clicked, this, [this](bool checked) { m_state.GroupsOnClicked(checked); });
    connect(m_group, &QComboBox::activated, this, [this](int index) { m_state.SetGroupIndex(index); });
    return groups;
}

void TChangeLayoutDialog::BuildIndexBox(QWidget* page)
{
    m_indexBox = new QGroupBox(QStringLiteral(" Index "), page);
    // No range is set here: the limits depend on the state, and Reload sets them before the value.
    m_startValue = new QSpinBox(m_indexBox);
    m_startValue->setObjectName(QStringLiteral("SEStartVal"));
    auto* startLabel = new QLabel(QStringLiteral("St&art value:"), m_indexBox);
    startLabel->setBuddy(m_startValue);
    m_constant = radio(QStringLiteral("C&onstant"), m_indexBox);
    m_increase = radio(QStringLiteral("&Increase"), m_indexBox);
    auto* indexLayout = new QGridLayout(m_indexBox);
    indexLayout->addWidget(startLabel, 0, 0);
    indexLayout->addWidget(m_startValue, 0, 1);
    indexLayout->addWidget(m_constant, 1, 0, 1, 2);
    indexLayout->addWidget(m_increase, 2, 0, 1, 2);
    // valueChanged is also emitted by setRange and setValue. If Reload lowers the maximum to 8
    // while the box shows 12, the box emits 8, and without the test this would overwrite the
    // state's start value.
    connect(m_startValue, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_reloading)
            m_state.SetStartValue(value);
    });
    // One connection serves both radio buttons: they exclude each other within the same box, so
    // choosing Constant switches this one off and reports false.
    connect(m_increase, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_reloading)
            m_state.SetIndexIncrease(on);
    });
}

void TChangeLayoutDialog::BuildReplicateBox(QWidget* page)
{
    m_replicateBox = new QGroupBox(QStringLiteral(" Replicates "), page);
    m_replicates = new QSpinBox(m_replicateBox);
    m_replicates->setObjectName(QStringLiteral("SENumber"));
    auto* numberLabel = new QLabel(QStringLiteral("N&umber:"), m_replicateBox);
    numberLabel->setBuddy(m_replicates);
    m_horizontal = radio(QStringLiteral("&Horizontal"), m_replicateBox);
    m_vertical = radio(QStringLiteral("&Vertical"), m_replicateBox);
    auto* replicateLayout = new QGridLayout(m_replicateBox);
    replicateLayout->addWidget(numberLabel, 0, 0);
    replicateLayout->addWidget(m_replicates, 0, 1);
    replicateLayout->addWidget(m_horizontal, 1, 0, 1, 2);
    replicateLayout->addWidget(m_vertical, 2, 0, 1, 2);
    connect(m_replicates, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_reloading)
            m_state.SetReplicateNumber(value);
    });
    // As with the index, choosing Vertical switches this button off and so reports false.
    connect(m_horizontal, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_reloading)
            m_state.SetReplicatesHorizontal(on);
    });
}

void TChangeLayoutDialog::BuildZoomButtons(QWidget* page)
{
    m_zoomIn = new QToolButton(page);
    m_zoomIn->setText(QStringLiteral("+"));
    m_zoomIn->setToolTip(QStringLiteral("Zoom into the plate"));
    m_zoomOut = new QToolButton(page);
    m_zoomOut->setText(QStringLiteral("-"));
    m_zoomOut->setToolTip(QStringLiteral("Zoom out of the plate"));
    // Zooming changes the number of shown wells and their size, so the grid needs Rebuild for its
    // own size and scroll ranges; Reload would only repaint it.
    connect(m_zoomIn, &QToolButton::clicked, this, [this] {
        m_state.ZoomIn();
        m_grid->Rebuild();
    });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] {
        m_state.ZoomOut();
        m_grid->Rebuild();
    });
}

void TChangeLayoutDialog::BuildPlateIDBox(QWidget* page)
{
    m_idBox = new QGroupBox(QStringLiteral(" Plate IDs "), page);
    auto* idLayout = new QGridLayout(m_idBox);
    for (int i = 0; i < 3; ++i) {
        m_idLabels[i] = new QLabel(QStringLiteral("ID %1:").arg(i + 1), m_idBox);
        m_ids[i] = new QLineEdit(m_idBox);
        m_ids[i]->setMaxLength(TLayoutEditorState::PlateIDMaxLength);
        m_idLabels[i]->setBuddy(m_ids[i]);
        idLayout->addWidget(m_idLabels[i], i, 0);
        idLayout->addWidget(m_ids[i], i, 1);
        // textEdited is sent for typing but not for setText, so the IDs written by Reload do not
        // come back as edits.
        connect(
            m_ids[i], &QLineEdit::textEdited, this, [this, i](const QString& text) { m_state.SetPlateID(i, text); });
    }
    // Shares the box with the ID fields; the constructor shows either the fields or this label.
    m_noIDs = new QLabel(QStringLiteral("No plate IDs for saved layouts!"), m_idBox);
    idLayout->addWidget(m_noIDs, 3, 0, 1, 2);
}

// The table must be built first, because the connection below needs its selection model.
QWidget* TChangeLayoutDialog::BuildTablePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ConcentrationPage"));
    BuildTableGrid(page);

    // The model is reset with every rebuild, and its selection model stays.
    connect(m_table->Grid()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { TableSelectionChanged(); });

    auto* hint
        = new QLabel(QStringLiteral("Use the left mouse button to select the cells to be filled out or click the "
                                    "caption of the according column for all cells."),
            page);
    hint->setWordWrap(true);
    auto* boxes = new QVBoxLayout;
    BuildAutoFillBoxes(page, *boxes);
    boxes->addWidget(hint);
    boxes->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(m_table, 1);
    layout->addLayout(boxes, 0);
    m_table->setMinimumWidth(480);
    return page;
}

// The layout's table: only the data columns take the focus, a selection and an edit.
void TChangeLayoutDialog::BuildTableGrid(QWidget* page)
{
    m_table = new TTableView(m_state.Table().View(), page);
    QTableView* grid = m_table->Grid();
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // An edit starts by double click or the edit key only; a plain click or drag remains a
    // selection for the auto fill.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Mouse events arrive at the viewport and key events at the view itself, so eventFilter has to
    // watch both objects.
    grid->viewport()->installEventFilter(this);
    grid->installEventFilter(this);
    // Only the data columns take the focus and a selection; editing follows the table's rules.
    TTableGridModel::TEditHooks hooks;
    hooks.Selectable = [this](int32_t, int32_t item) { return m_state.Table().IsDataColumn(item); };
    hooks.Editable = [this](int32_t record, int32_t item) { return m_state.Table().CanEdit(record, item); };
    hooks.EditText = [this](int32_t record, int32_t item) { return m_state.Table().InitEditValue(record, item); };
    // The typed text is taken once the editor has closed: taking it rebuilds the grid's model under the editor.
    hooks.TextEdited = [this](int32_t record, int32_t item, const QString& text) {
        // Record, item and text are copied, as the call runs later from the event loop. With this
        // dialog as context object, Qt drops the call if the dialog is destroyed before.
        QMetaObject::invokeMethod(
            this,
            [this, record, item, text] {
                m_state.Table().CellChanged(record, item, text);
                ReloadTable();
            },
            Qt::QueuedConnection);
    };
    m_table->Model()->SetEditHooks(std::move(hooks));
    // A data column's header selects its cells and fills them; the well columns sort.
    m_table->OnHeaderClicked = [this](int column) {
        const int32_t item = m_table->Model()->ItemAt(column);
        if (!m_state.Table().IsDataColumn(item))
            return false;
        // A header click counts as a complete selection: the column is chosen first and the
        // release then ends it. The -1 means that the release was over no record, as TableRecordAt
        // reports it.
        m_state.Table().HeaderClick(item);
        m_state.Table().MouseUp(-1);
        ReloadTable();
        return true;
    };
}

// The concentration and dilution auto fill boxes, added to boxes.
void TChangeLayoutDialog::BuildAutoFillBoxes(QWidget* page, QVBoxLayout& boxes)
{
    // Builds both boxes alike: start value in row 0, the three modes in rows 1 to 3 with the step
    // beside the first. The concentration box adds the unit in row 4.
    auto* concBox = new QGroupBox(QStringLiteral(" Standard Concentration Auto Fill Function "), page);
    m_concStart = numberField(0, 1.7e308, concBox);
    m_concStep = numberField(0, 1.7e308, concBox);
    m_unit = new QLineEdit(concBox);
    m_concMode = new QButtonGroup(concBox);
    auto* concLayout = new QGridLayout(concBox);
    auto* concStartLabel = new QLabel(QStringLiteral("Start concentration:"), concBox);
    concStartLabel->setBuddy(m_concStart);
    concLayout->addWidget(concStartLabel, 0, 0);
    concLayout->addWidget(m_concStart, 0, 1);
    auto* dilBox = new QGroupBox(QStringLiteral(" Dilution Factor Auto Fill Function "), page);
    // A dilution starts at 1 at least, while concentrations and both steps may be 0. The upper
    // limit of 1.7e308 lies just below the largest double.
    m_dilStart = numberField(1, 1e99, dilBox);
    m_dilStep = numberField(0, 1.7e308, dilBox);
    m_dilMode = new QButtonGroup(dilBox);
    auto* dilLayout = new QGridLayout(dilBox);
    auto* dilStartLabel = new QLabel(QStringLiteral("Start dilution:"), dilBox);
    dilStartLabel->setBuddy(m_dilStart);
    dilLayout->addWidget(dilStartLabel, 0, 0);
    dilLayout->addWidget(m_dilStart, 0, 1);
    const QStringList modes {QStringLiteral("Factor"), QStringLiteral("Increment"), QStringLiteral("Decrement")};
    // i is both the button's id and the fill mode handed to the table: 0 Factor, 1 Increment, 2
    // Decrement.
    for (int i = 0; i < 3; ++i) {
        auto* conc = radio(modes[i], concBox);
        m_concMode->addButton(conc, i);
        concLayout->addWidget(conc, 1 + i, 0);
        auto* dil = radio(modes[i], dilBox);
        m_dilMode->addButton(dil, i);
        dilLayout->addWidget(dil, 1 + i, 0);
    }
    concLayout->addWidget(m_concStep, 1, 1);
    dilLayout->addWidget(m_dilStep, 1, 1);
    auto* unitLabel = new QLabel(QStringLiteral("Concentration unit:"), concBox);
    unitLabel->setBuddy(m_unit);
    concLayout->addWidget(unitLabel, 4, 0);
    concLayout->addWidget(m_unit, 4, 1);

    // Returns the formatter for one kind of field. The flag is captured by value, since the inner
    // lambda outlives this call.
    auto formatted = [](bool dilution) {
        return [dilution](QObject*, const QVariant& value, QString& text) {
            text = dilution ? FormatDilution(value.toDouble()) : FormatConcentration(value.toDouble());
        };
    };
    m_concStart->OnGetFormatedValue = formatted(false);
    m_concStep->OnGetFormatedValue = formatted(false);
    m_dilStart->OnGetFormatedValue = formatted(true);
    m_dilStep->OnGetFormatedValue = formatted(true);
    // Connects a field with one setter of the table. The number is passed, not the displayed text,
    // which the formatter may have shortened. 17 significant digits bring every double back
    // unchanged; 0.1 is passed as 0.10000000000000001.
    auto bind = [this](TZEPNumberEntryField* field, bool (TLayoutTable::*setter)(const QString&)) {
        connect(field, &TZEPNumberEntryField::EditValueChanged, this, [this, field, setter] {
            if (!m_reloading)
                (m_state.Table().*setter)(QString::number(field->FloatValue(), 'g', 17));
        });
    };
    bind(m_concStart, &TLayoutTable::SetConcStart);
    bind(m_concStep, &TLayoutTable::SetConcStep);
    bind(m_dilStart, &TLayoutTable::SetDilStart);
    bind(m_dilStep, &TLayoutTable::SetDilStep);
    connect(m_concMode, &QButtonGroup::idClicked, this, [this](int id) { m_state.Table().SetConcFillMode(id); });
    connect(m_dilMode, &QButtonGroup::idClicked, this, [this](int id) { m_state.Table().SetDilFillMode(id); });
    // Taken when the user presses Return or leaves the field, not with each typed character.
    connect(m_unit, &QLineEdit::editingFinished, this, [this] { m_state.Table().SetUnit(m_unit->text()); });
    boxes.addWidget(concBox);
    boxes.addWidget(dilBox);
}

QWidget* TChangeLayoutDialog::BuildPLCPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PLCPage"));
    m_usePLC = new QCheckBox(QStringLiteral("Use Path Length Correction"), page);
    m_volume = numberField(TLayoutEditorState::PLCVolumeMinimum, TLayoutEditorState::PLCVolumeMaximum, page);
    m_volume->SetClearWrongInput(true);
    // The value handed in is ignored: the field displays the state's own text for the volume.
    m_volume->OnGetFormatedValue = [this](QObject*, const QVariant&, QString& text) { text = m_state.PLCVolumeText(); };
    m_length = new QLabel(page);
    auto* volumeLabel = new QLabel(QStringLiteral("Volume: "), page);
    volumeLabel->setBuddy(m_volume);
    auto* row = new QHBoxLayout;
    row->addWidget(volumeLabel);
    row->addWidget(m_volume);
    row->addWidget(new QLabel(QStringLiteral("µL"), page));
    row->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_usePLC);
    layout->addLayout(row);
    layout->addWidget(m_length);
    layout->addStretch();
    // The volume's current text goes along, so the state gets the switch and the volume in one
    // call.
    connect(m_usePLC, &QCheckBox::clicked, this,
        [this](bool checked) { m_state.UsePLCClicked(checked, m_volume->text()); });
    connect(m_volume, &TZEPNumberEntryField::EditValueChanged, this,
        [this] { m_state.PLCVolumeChanged(QString::number(m_volume->FloatValue(), 'g', 17)); });
    return page;
}

bool TChangeLayoutDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The first click of the pair has already selected Empty through idClicked. The double click
    // repeats the call with the flag set and is consumed, so the button does not take it as
    // another press.
    if (event->type() == QEvent::MouseButtonDblClick && watched == ContentButton(TContentButton::Empty)) {
        m_state.ButtonClicked(TContentButton::Empty, true);
        return true;
    }
    const bool press = event->type() == QEvent::MouseButtonPress;
    // m_table is tested because the destructor clears it while the grid can still send events.
    // Press and release are not consumed: they go on to the grid, which does the selecting itself.
    if (m_table && watched == m_table->Grid()->viewport() && (press || event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The filter runs before the grid handles the press, so the table learns the starting
        // record while the old selection still stands.
        if (press && mouse->button() == Qt::LeftButton)
            m_state.Table().MouseDown(TableRecordAt(mouse->position().toPoint()));
        else if (!press && mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier) {
            // The selection is handed over first, since MouseUp works on the rows and the column
            // given to the table there. With a modifier key held nothing is done, so a selection
            // can be extended by Ctrl or Shift without being filled at each release.
            TableSelectionChanged();
            if (m_state.Table().MouseUp(TableRecordAt(mouse->position().toPoint())))
                ReloadTable();
        }
    }
    // Consumed, so the grid does not handle the key as well. This acts on the press, whereas the
    // plate grid acts on the release.
    if (m_table && watched == m_table->Grid() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        m_state.Table().DeletePressed();
        ReloadTable();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The record under a viewport position. Empty space and columns other than data columns give -1; a
// group row gives the negative number that RecordAt has for it.
int TChangeLayoutDialog::TableRecordAt(const QPoint& point)
{
    const QTableView* grid = m_table->Grid();
    const QModelIndex index = grid->indexAt(point);
    if (!index.isValid() || !m_state.Table().IsDataColumn(m_table->Model()->ItemAt(index.column())))
        return -1;
    return m_table->Model()->RecordAt(index.row());
}

// Hands the grid's selection to the table, which works on one column at a time. The table picks
// the column to keep, cells outside it are deselected, and the records left become its selected
// rows. With cells of items 4 and 6 selected and 6 kept, the cells of 4 lose their selection and
// only the records of 6 are passed on.
void TChangeLayoutDialog::TableSelectionChanged()
{
    // The deselecting below and the selecting in ReloadTable emit selectionChanged again; this
    // stops them from re-entering.
    if (m_reloading)
        return;
    const TTableGridModel* model = m_table->Model();
    QModelIndexList indexes = m_table->Grid()->selectionModel()->selectedIndexes();
    // The grid's order: a drag fills downwards unless it was released above its start.
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    // Only data cells count; group rows and well columns are no part of a selection.
    const auto dataCell = [&](const QModelIndex& index) {
        return model->RecordAt(index.row()) >= 0 && m_state.Table().IsDataColumn(model->ItemAt(index.column()));
    };
    // Each item once, in the order the sorted cells name it; the number of columns is small enough
    // for a linear search.
    std::vector<int> columns;
    for (const QModelIndex& index : indexes) {
        const int32_t item = model->ItemAt(index.column());
        if (dataCell(index) && std::find(columns.begin(), columns.end(), item) == columns.end())
            columns.push_back(item);
    }
    // If the table keeps no column, every selected cell is dropped below and the rows stay empty.
    const std::vector<int> kept = m_state.Table().SelectionChanged(columns);
    std::vector<int> rows;
    QItemSelection dropped;
    for (const QModelIndex& index : indexes) {
        if (kept.empty() || !dataCell(index) || model->ItemAt(index.column()) != kept.front())
            dropped.select(index, index);
        else if (const int32_t record = model->RecordAt(index.row()); record >= 0)
            rows.push_back(record);
    }
    if (!dropped.isEmpty()) {
        // The flag is known to be false at this point, because the method returns at its start
        // otherwise; so it can simply be set back to false.
        m_reloading = true;
        m_table->Grid()->selectionModel()->select(dropped, QItemSelectionModel::Deselect);
        m_reloading = false;
    }
    // Called with an empty list too, so that the table forgets rows that are no longer selected.
    m_state.Table().SelectRows(rows);
}

void TChangeLayoutDialog::ReloadTable()
{
    // The former value is put back at the end instead of false, so a caller that is already
    // reloading stays guarded.
    const bool was = m_reloading;
    m_reloading = true;
    TLayoutTable& table = m_state.Table();
    // The grid shows the table's controller already; the selection of the focused column comes back.
    QTableView* grid = m_table->Grid();
    const TTableGridModel* model = m_table->Model();
    QItemSelection selection;
    // The table knows its column by item while the selection needs the position in the grid, so
    // the position is searched. If the item is not displayed it stays -1, and the empty selection
    // then only clears the old one.
    int focusedColumn = -1;
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->ItemAt(column) == table.FocusedColumn())
            focusedColumn = column;
    if (focusedColumn >= 0)
        for (const int record : table.SelectedRows())
            if (const int row = model->RowOfRecord(record); row >= 0)
                selection.select(model->index(row, focusedColumn), model->index(row, focusedColumn));
    grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The columns as wide as their texts, so that all of them show beside the auto fill boxes.
    grid->resizeColumnsToContents();
    m_table->setEnabled(table.RowCount() > 0);
    // The mode must be 0, 1 or 2: for another id the group returns null, which would be
    // dereferenced here.
    m_concMode->button(table.ConcFillMode())->setChecked(true);
    m_dilMode->button(table.DilFillMode())->setChecked(true);
    // Setting the four numbers can emit EditValueChanged; m_reloading keeps the setters bound in
    // BuildAutoFillBoxes from running.
    m_concStart->SetValue(StrToValue(table.ConcStartText()));
    m_concStep->SetValue(StrToValue(table.ConcStepText()));
    m_dilStart->SetValue(StrToValue(table.DilStartText()));
    m_dilStep->SetValue(StrToValue(table.DilStepText()));
    m_unit->setText(table.Unit());
    m_reloading = was;
}

void TChangeLayoutDialog::Reload()
{
    // The setters below emit signals that can lead back to the state and from there to this
    // method, so a nested call ends here.
    if (m_reloading)
        return;
    m_reloading = true;
    m_pages->setCurrentIndex(m_state.ActivePage());
    // F1 and the Help button open the active page's topic.
    setProperty("HelpContext", m_state.HelpContext());
    ContentButton(m_state.PressedButton())->setChecked(true);
    m_groupsOn->setChecked(m_state.GroupsOn());
    m_group->setEnabled(m_state.GroupsOn());
    m_group->setCurrentIndex(m_state.GroupIndex());
    m_indexBox->setEnabled(m_state.IndexBoxesEnabled());
    m_replicateBox->setEnabled(m_state.IndexBoxesEnabled());
    // The range goes before the value, since a spin box clamps to the range it has: with an old
    // maximum of 8, a start value of 20 would become 8.
    m_startValue->setRange(m_state.StartMinimum(), m_state.IndexMaximum());
    m_startValue->setValue(m_state.StartValue());
    m_replicates->setRange(m_state.StartMinimum(), m_state.IndexMaximum());
    m_replicates->setValue(m_state.ReplicateNumber());
    (m_state.IndexIncrease() ? m_increase : m_constant)->setChecked(true);
    (m_state.ReplicatesHorizontal() ? m_horizontal : m_vertical)->setChecked(true);
    m_zoomIn->setVisible(m_state.ZoomAvailable());
    m_zoomOut->setVisible(m_state.ZoomAvailable());
    m_zoomIn->setEnabled(!m_state.Zoomed());
    m_zoomOut->setEnabled(m_state.Zoomed());
    // An equal text is left alone, because setText moves the cursor to the end and would disturb
    // typing in the middle of an ID.
    for (int i = 0; i < 3; ++i)
        if (m_ids[i]->text() != m_state.PlateID(i))
            m_ids[i]->setText(m_state.PlateID(i));
    m_undo->setEnabled(m_state.UndoEnabled());
    m_usePLC->setChecked(m_state.PLCUsed());
    m_volume->setEnabled(m_state.PLCUsed());
    m_volume->SetValue(StrToValue(m_state.PLCVolumeText()));
    m_length->setVisible(m_state.PLCUsed());
    m_length->setText(m_state.LengthText());
    // Cleared before ReloadTable, which sets the flag for itself and restores the value it found.
    m_reloading = false;
    ReloadTable();
    // Repaints with the current geometry only; a changed plate size or zoom also needs
    // TLayoutGrid::Rebuild.
    m_grid->viewport()->update();
}

// The state decides whether the window may close; if it refuses, the event is ignored and the
// editor stays open. QDialog's own handler is not called, as it would run reject, which closes the
// window again.
void TChangeLayoutDialog::closeEvent(QCloseEvent* event)
{
    if (m_state.CloseRequested())
        event->accept();
    else
        event->ignore();
}

void TChangeLayoutDialog::reject()
{
    // Escape closes the window the same way.
    close();
}

// ---------------------------------------------------------------------------------------------------------------
// Hooks

TChangeLayoutDialog* OpenLayoutEditor()
{
    // The caller gets no ownership. The result is null when no editor was opened or the last one
    // was released, and it may be a hidden dialog, since closing does not delete it.
    return openEditor();
}

void InstallLayoutEditor()
{
    TLayoutWindows& windows = Gui().LayoutWindows;
    windows.ShowEditor = [](TLayoutManager& manager, bool savedLayoutMode) {
        // An earlier editor is replaced, not reused. deleteLater waits for the event loop, so a
        // handler of the old dialog that is still running can return first.
        if (TChangeLayoutDialog* old = openEditor()) {
            old->hide();
            old->deleteLater();
        }
        const TLayoutContainer* layout = manager.CurrentLayout();
        // Without a current layout there is no path length page; the test also protects the
        // dereference.
        const bool plc = layout && PathLengthPageAllowed(manager.Chain(), *layout);
        auto* dialog = new TChangeLayoutDialog(manager, savedLayoutMode, plc, QApplication::activeWindow());
        // Closing only hides the dialog; it lives until ReleaseEditor, the next ShowEditor or the
        // deletion of its parent window.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        openEditor() = dialog;
        dialog->show();
    };
    windows.ReleaseEditor = [] {
        if (TChangeLayoutDialog* dialog = openEditor()) {
            // Cleared before hiding and deleting, so that OpenLayoutEditor and RefreshEditor no
            // longer find the dialog while it waits for its deletion.
            openEditor() = nullptr;
            dialog->hide();
            dialog->deleteLater();
        }
    };
    windows.RefreshEditor = [] {
        if (TChangeLayoutDialog* dialog = openEditor()) {
            // The state takes over the layout first, because Rebuild reads the plate size and cell
            // sizes from it. Nothing happens when no editor exists.
            dialog->State().ShowLayoutInDialog();
            dialog->Grid()->Rebuild();
        }
    };
}

} // namespace kivo
