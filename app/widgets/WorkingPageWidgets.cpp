/*
 * Shows the plate and table result pages and turns Qt input into calls on their controllers. The
 * plate grid keeps only its size and a drag marker: mouse points become cell hits, hits and keys
 * go to the shared selection object, and painting reads the selected and marked cells back from
 * the plate controller. The plate page creates selection, zoom control and grid and connects them,
 * with defaults for some hooks the caller may leave empty. The table page puts a toolbar above a
 * view made by the view factory. The last two functions serve the Delete shortcut and the
 * parameter tabs.
 */
#include "app/widgets/WorkingPageWidgets.h"

#include "app/mainwindow/PageSwitch.h"
#include "app/mainwindow/ParameterPages.h"
#include "core/BaseClasses.h"
#include "core/widgets/GuiHelpers.h"
#include "model/PlateLayout.h"
#include "views/widgets/ViewPages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

TPlateButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return TPlateButton::Right;
    case Qt::MiddleButton:
        return TPlateButton::Middle;
    default:
        return TPlateButton::Left;
    }
}

QString RowLetters(int32_t row)
{
    // A..Z, then AA..AF for the 32 rows of 1536 wells.
    QString text;
    // Counts in base 26 without a zero digit, hence the r - 1. Row 27 gives A and leaves 26 / 26 =
    // 1, another A: AA. Row 32 gives 31 % 26 = 5, an F, and leaves 1: AF. Row 0 gives an empty
    // text.
    for (int32_t r = row; r > 0; r = (r - 1) / 26)
        text.prepend(QChar(u'A' + (r - 1) % 26));
    return text;
}

} // namespace

// ---- TPlateGrid

TPlateGrid::TPlateGrid(IPlateViewController& plate, TPlateSelection& selection, QWidget* parent)
    : QWidget(parent)
    , m_plate(plate)
    , m_selection(selection)
{
    setObjectName(QStringLiteral("PlateGrid"));
    setAccessibleName(QStringLiteral("Microplate"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(200, 140);
}

QSize TPlateGrid::sizeHint() const
{
    return {HeaderSize + std::max(m_columns, 1) * 48, HeaderSize + std::max(m_rows, 1) * 32};
}

void TPlateGrid::SetPlateSize(int32_t columns, int32_t rows)
{
    m_columns = std::max(columns, 0);
    m_rows = std::max(rows, 0);
    // The selection needs the same size as the grid, since HitAt clamps to the grid's counts and
    // passes the result on. The marker is dropped because its row may not exist on the new plate.
    m_selection.SetPlateSize(m_columns, m_rows);
    m_markerRow = -1;
    update();
}

double TPlateGrid::CellWidth() const
{
    return m_columns > 0 ? double(width() - HeaderSize) / m_columns : 0;
}

double TPlateGrid::CellHeight() const
{
    return m_rows > 0 ? double(height() - HeaderSize) / m_rows : 0;
}

QRect TPlateGrid::CellRect(int32_t row, int32_t col) const
{
    // Index 0 is the header strip, the wells count from 1. Edges are rounded, not widths, so
    // neighbouring cells meet without gaps: at 10.4 pixels a column, columns 1 to 3 start 0, 10
    // and 21 pixels after the header, and the first two are 10 and 11 wide.
    const auto edge
        = [](int32_t index, double size) { return index == 0 ? 0 : HeaderSize + int(std::lround((index - 1) * size)); };
    const auto extent = [&](int32_t index, double size) {
        return index == 0 ? HeaderSize : edge(index + 1, size) - edge(index, size);
    };
    return {edge(col, CellWidth()), edge(row, CellHeight()), extent(col, CellWidth()), extent(row, CellHeight())};
}

TPlateHit TPlateGrid::HitAt(QPoint point) const
{
    TPlateHit hit;
    if (m_columns == 0 || m_rows == 0)
        return hit;
    // A point in the header gives 0. Past the last cell the index is clamped, so a drag beyond the
    // edge stays on the last row or column. At 10.4 pixels a column, a point 25 pixels after the
    // header gives 2 + 1 = 3.
    const auto index = [](int pos, double size, int32_t count) {
        if (pos < HeaderSize)
            return 0;
        return std::clamp(int32_t((pos - HeaderSize) / size) + 1, 1, count);
    };
    hit.Col = index(point.x(), CellWidth(), m_columns);
    hit.Row = index(point.y(), CellHeight(), m_rows);
    // Each cell shows one display row until the views give more.
    hit.DisplayRow = 0;
    return hit;
}

void TPlateGrid::ShowDragMarker(int32_t row)
{
    m_markerRow = row;
    update();
}

void TPlateGrid::HideDragMarker()
{
    if (m_markerRow < 0)
        return;
    m_markerRow = -1;
    update();
}

// Paints in layers, each over the one before: headers, cell fills, grid lines, quadrant lines,
// then the drag marker and the focus frame. Fills moved further down would cover the lines.
void TPlateGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (m_columns == 0 || m_rows == 0) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Microplate View"));
        return;
    }
    const QColor header = palette().button().color();
    for (int32_t col = 1; col <= m_columns; ++col) {
        const QRect r = CellRect(0, col);
        painter.fillRect(r, header);
        painter.drawText(r, Qt::AlignCenter, QString::number(col));
    }
    for (int32_t row = 1; row <= m_rows; ++row) {
        const QRect r = CellRect(row, 0);
        painter.fillRect(r, header);
        painter.drawText(r, Qt::AlignCenter, RowLetters(row));
    }
    painter.fillRect(CellRect(0, 0), header);

    const QColor selected = palette().highlight().color();
    QColor marked = selected;
    marked.setAlpha(110);
    for (const TCell& cell : m_plate.GetSelected())
        painter.fillRect(CellRect(cell.Row, cell.Col), selected);
    for (int32_t row = 1; row <= m_rows; ++row)
        for (int32_t col = 1; col <= m_columns; ++col)
            if (m_plate.FindMarkedCell(row, col) >= 0 && m_plate.FindSelectedCell(row, col) < 0)
                painter.fillRect(CellRect(row, col), marked);

    painter.setPen(palette().mid().color());
    for (int32_t col = 0; col <= m_columns; ++col) {
        const int x = CellRect(0, col).right();
        painter.drawLine(x, 0, x, height());
    }
    for (int32_t row = 0; row <= m_rows; ++row) {
        const int y = CellRect(row, 0).bottom();
        painter.drawLine(0, y, width(), y);
    }

    const TQuadrantLines quadrants = QuadrantLines(m_columns, m_rows);
    painter.setPen(QPen(palette().text().color(), 2));
    for (int32_t col : quadrants.AfterColumns) {
        const int x = CellRect(0, col).right();
        painter.drawLine(x, HeaderSize, x, height());
    }
    for (int32_t row : quadrants.AfterRows) {
        const int y = CellRect(row, 0).bottom();
        painter.drawLine(HeaderSize, y, width(), y);
    }

    if (m_markerRow >= 0) {
        // The display row's strip in the header column; one row per cell for now.
        const QRect r = CellRect(std::clamp(m_markerRow + 1, 1, m_rows), 0);
        painter.setPen(QPen(palette().highlight().color(), 2, Qt::DashLine));
        // The outline of drawRect lies one pixel beyond width and height and the pen is 2 wide, so
        // the frame is pulled in to stay inside the strip.
        painter.drawRect(r.adjusted(1, 1, -2, -2));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TPlateGrid::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const Qt::KeyboardModifiers mods = event->modifiers();
    m_selection.MouseDown(HitAt(event->position().toPoint()), ButtonOf(event->button()), mods & Qt::ShiftModifier,
        mods & Qt::ControlModifier, hasFocus());
    update();
}

void TPlateGrid::mouseMoveEvent(QMouseEvent* event)
{
    m_selection.MouseMove(
        HitAt(event->position().toPoint()), event->buttons() != Qt::NoButton, event->modifiers() & Qt::ShiftModifier);
    if (event->buttons() != Qt::NoButton)
        update();
}

void TPlateGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    m_selection.MouseUp(HitAt(event->position().toPoint()), ButtonOf(event->button()), mods & Qt::ShiftModifier,
        mods & Qt::ControlModifier);
    // Qt sends press, release, double click, release. The double click is opened in
    // mouseDoubleClickEvent and closed here on the second release, after MouseUp has seen that
    // release.
    if (m_selection.InDoubleClick())
        m_selection.EndDoubleClick(hasFocus());
    update();
}

void TPlateGrid::mouseDoubleClickEvent(QMouseEvent*)
{
    // Qt delivers the second press here instead of to mousePressEvent, so the selection gets no
    // second MouseDown.
    m_selection.BeginDoubleClick();
    update();
}

void TPlateGrid::keyPressEvent(QKeyEvent* event)
{
    // The press of Ctrl itself may not carry the modifier yet, so the key is tested as well.
    m_selection.KeyDown(event->modifiers() & Qt::ControlModifier || event->key() == Qt::Key_Control);
    QWidget::keyPressEvent(event);
}

void TPlateGrid::keyReleaseEvent(QKeyEvent* event)
{
    // The release of Ctrl counts as Ctrl no longer held, whatever the modifiers still report.
    m_selection.KeyUp(event->key() == Qt::Key_T, event->key() == Qt::Key_F5,
        event->key() != Qt::Key_Control && (event->modifiers() & Qt::ControlModifier));
    update();
    QWidget::keyReleaseEvent(event);
}

void TPlateGrid::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    if (OnZoom)
        OnZoom(event->angleDelta().y() > 0);
    event->accept();
}

void TPlateGrid::enterEvent(QEnterEvent*)
{
    m_selection.Enter();
}

void TPlateGrid::leaveEvent(QEvent*)
{
    m_selection.Leave();
}

// ---- TPlatePageWidget

TPlatePageWidget::TPlatePageWidget(IPlateViewController& plate, TPlatePageWidgetHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_plate(plate)
    , m_hooks(std::move(hooks))
{
    // The order of construction matters: the grid takes the selection by reference, and the zoom
    // object must exist before a wheel event reaches it. The marker hooks use m_grid, which is set
    // only further down, so they must not run before that.
    setObjectName(QStringLiteral("PlatePage"));
    TPlateSelectionHooks selection;
    // Without a hook, a well is selectable when the shown plate's layout knows it and gives its
    // content an id other than undefined.
    selection.IsWellSelectable = [this](int32_t row, int32_t col) {
        if (m_hooks.IsWellSelectable)
            return m_hooks.IsWellSelectable(row, col);
        if (!m_shownPlate)
            return false;
        QString content;
        QString group;
        TContentID id = CONTID_UNDEF;
        uint8_t state = 0;
        return m_shownPlate->GetWellLayoutInfo(row, col, content, id, group, state) && id != CONTID_UNDEF;
    };
    selection.UpdateWellCommands = [this] {
        if (m_hooks.UpdateWellCommands)
            m_hooks.UpdateWellCommands();
    };
    selection.ToggleWells = [this] {
        if (m_hooks.ToggleWells)
            m_hooks.ToggleWells();
        else
            m_plate.ToggleMarkedWells();
    };
    selection.MoveDisplayRow = [this](int32_t from, int32_t to) {
        if (m_hooks.MoveDisplayRow)
            m_hooks.MoveDisplayRow(from, to);
    };
    selection.ShowRowDragMarker = [this](int32_t row, bool) { m_grid->ShowDragMarker(row); };
    selection.HideDragMarker = [this] { m_grid->HideDragMarker(); };
    selection.ShowWellHint = [this](int32_t row, int32_t col, int32_t) { m_plate.ShowHint(row, col); };
    selection.HideWellHint = [this] { m_plate.HideHint(); };
    m_selection = std::make_unique<TPlateSelection>(plate, std::move(selection), QtTreeTimers());

    TZoomHooks zoom;
    zoom.RunOpen = [this] { return m_shownPlate != nullptr; };
    zoom.PlatePageVisible = [this] { return isVisible(); };
    zoom.Beep = [] { QApplication::beep(); };
    m_zoom = std::make_unique<TZoomControls>(plate, std::move(zoom));

    m_grid = new TPlateGrid(plate, *m_selection, this);
    m_grid->OnZoom = [this](bool zoomIn) {
        if (zoomIn)
            m_zoom->ZoomIn();
        else
            m_zoom->ZoomOut();
        ShowZoomState();
    };

    m_zoomIn = new QPushButton(QStringLiteral("Zoom &In"), this);
    m_zoomIn->setObjectName(QStringLiteral("ZoomIn"));
    m_zoomOut = new QPushButton(QStringLiteral("Zoom &Out"), this);
    m_zoomOut->setObjectName(QStringLiteral("ZoomOut"));
    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom:"), this);
    m_zoomEdit = new QSpinBox(this);
    m_zoomEdit->setObjectName(QStringLiteral("ZoomValue"));
    m_zoomEdit->setRange(TZoomControls::MinEntry, TZoomControls::MaxEntry);
    m_zoomEdit->setSuffix(QStringLiteral("%"));
    zoomLabel->setBuddy(m_zoomEdit);
    m_copy = new QPushButton(QStringLiteral("&Copy"), this);
    m_copy->setObjectName(QStringLiteral("CopyPlate"));
    m_copy->setToolTip(QStringLiteral("Copy the plate to the clipboard"));
    connect(m_zoomIn, &QPushButton::clicked, this, [this] {
        m_zoom->ZoomIn();
        ShowZoomState();
    });
    connect(m_zoomOut, &QPushButton::clicked, this, [this] {
        m_zoom->ZoomOut();
        ShowZoomState();
    });
    // editingFinished comes on Enter and on leaving the box, so half-typed numbers do not zoom.
    // ShowZoomState then shows what the zoom object made of the entry.
    connect(m_zoomEdit, &QSpinBox::editingFinished, this, [this] {
        m_zoom->EditChanged(m_zoomEdit->value());
        ShowZoomState();
    });
    connect(m_copy, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
    auto* cycleLabel = new QLabel(QStringLiteral("C&ycle:"), this);
    cycleLabel->setObjectName(QStringLiteral("MCycle"));
    m_cycles = new QComboBox(this);
    m_cycles->setObjectName(QStringLiteral("MCycleEdit"));
    // Off until a run's cycles fill it.
    m_cycles->setEnabled(false);
    cycleLabel->setBuddy(m_cycles);
    // activated comes only from the user's choice; filling the box or setting its index from code
    // does not call the hook.
    connect(m_cycles, &QComboBox::activated, this, [this](int index) {
        if (m_hooks.CycleChosen)
            m_hooks.CycleChosen(index);
    });
    auto* excel = new QPushButton(QStringLiteral("E&xcel"), this);
    excel->setObjectName(QStringLiteral("MExcelExportButton"));
    excel->setToolTip(QStringLiteral("Export the plate to Excel"));
    excel->setVisible(bool(m_hooks.ExportExcel));
    connect(excel, &QPushButton::clicked, this, [this] {
        if (m_hooks.ExportExcel)
            m_hooks.ExportExcel();
    });
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("PlateTitle"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_zoomIn);
    bar->addWidget(m_zoomOut);
    bar->addWidget(zoomLabel);
    bar->addWidget(m_zoomEdit);
    bar->addWidget(cycleLabel);
    bar->addWidget(m_cycles);
    bar->addWidget(m_copy);
    bar->addWidget(excel);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_title);
    layout->addWidget(m_grid, 1);
    // The grid first, then the controls left to right.
    setTabOrder(m_grid, m_zoomIn);
    setTabOrder(m_zoomIn, m_zoomOut);
    setTabOrder(m_zoomOut, m_zoomEdit);
    setTabOrder(m_zoomEdit, m_cycles);
    setTabOrder(m_cycles, m_copy);
    setTabOrder(m_copy, excel);
    ShowZoomState();
}

TPlatePageWidget::~TPlatePageWidget() = default;

void TPlatePageWidget::SetPlate(const TPlate* plate)
{
    m_shownPlate = plate;
    // The old selection goes first, before the controller gets a plate on which those cells may
    // not exist. The page keeps the pointer without owning it and reads it when a well is tested,
    // so the plate must live until the next SetPlate. Null makes the grid 0 by 0, which paints the
    // placeholder text.
    m_plate.ClearSelection(false);
    m_plate.SetPlate(plate);
    m_grid->SetPlateSize(plate ? plate->ColumnCount() : 0, plate ? plate->RowCount() : 0);
}

void TPlatePageWidget::ShowZoomState()
{
    const TZoomState& state = m_zoom->State();
    m_zoomIn->setEnabled(state.ZoomInEnabled);
    m_zoomOut->setEnabled(state.ZoomOutEnabled);
    const QSignalBlocker block(m_zoomEdit);
    m_zoomEdit->setValue(std::clamp(state.EditValue, TZoomControls::MinEntry, TZoomControls::MaxEntry));
}

void TPlatePageWidget::SetPlateTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

QString TPlatePageWidget::PlateTitle() const
{
    return m_title->text();
}

void TPlatePageWidget::SetHelpContext(int32_t context)
{
    setWhatsThis(QString::number(context));
}

void TPlatePageWidget::CopyToClipboard()
{
    const QImage picture = m_grid->grab().toImage();
    CopyBitmapToClipboard(&picture);
}

// ---- TTablePageWidget

TTablePageWidget::TTablePageWidget(ITableViewController& table, TTablePageHooks hooks, std::function<void()> onShown,
    std::function<const TProcessChain*()> chain, QWidget* parent)
    : QWidget(parent)
    , m_page(table, std::move(hooks))
    , m_onShown(std::move(onShown))
{
    setObjectName(QStringLiteral("TablePage"));
    m_onlyUsed = new QCheckBox(QStringLiteral("&Only used wells"), this);
    m_onlyUsed->setObjectName(QStringLiteral("OnlyUsedWells"));
    m_onlyUsed->setChecked(m_page.OnlyUsedWells());
    // clicked, unlike toggled, is silent when code sets the box, so only the user's click reaches
    // the page logic.
    connect(m_onlyUsed, &QCheckBox::clicked, this, [this](bool checked) { m_page.OnlyUsedWellsClicked(checked); });
    auto* csv = new QPushButton(QStringLiteral("Export C&SV..."), this);
    csv->setObjectName(QStringLiteral("ExportCsv"));
    connect(csv, &QPushButton::clicked, this, [this, chain = std::move(chain)] {
        if (chain)
            m_page.ExportCsv(chain());
    });
    auto* excel = new QPushButton(QStringLiteral("E&xcel"), this);
    excel->setObjectName(QStringLiteral("TExcelExportButton"));
    // The table controller is held by reference here and in the column handler, so it must outlive
    // the page. Without ExcelCaption, the text of the chosen cycle is the caption.
    connect(excel, &QPushButton::clicked, this, [this, &table] {
        const QString caption = ExcelCaption ? ExcelCaption() : m_cycles->currentText();
        m_page.ExportExcel(table.GetShowSpectrum(), caption);
    });
    auto* cycleLabel = new QLabel(QStringLiteral("C&ycle:"), this);
    cycleLabel->setObjectName(QStringLiteral("TLCycle"));
    m_cycles = new QComboBox(this);
    m_cycles->setObjectName(QStringLiteral("TCycleEdit"));
    m_cycles->setEnabled(false);
    cycleLabel->setBuddy(m_cycles);
    connect(m_cycles, &QComboBox::activated, this, [this](int index) {
        if (CycleChosen)
            CycleChosen(index);
    });
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_onlyUsed);
    bar->addWidget(cycleLabel);
    bar->addWidget(m_cycles);
    bar->addWidget(csv);
    bar->addWidget(excel);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    QWidget* view = GetViewPages()->CreateTablePage(table, this);
    layout->addWidget(view, 1);
    // A moved column moves its display row; the key columns move none.
    auto* grid = qobject_cast<QTableView*>(view);
    if (!grid)
        grid = view->findChild<QTableView*>();
    if (grid) {
        QHeaderView* header = grid->horizontalHeader();
        // Reports the moved column with its new neighbours as logical indices, -1 standing for no
        // neighbour. A column dropped at visual position 0 reports -1 on the left and the column
        // now at position 1 on the right.
        connect(header, &QHeaderView::sectionMoved, this, [this, header, &table](int logical, int, int visual) {
            const auto at
                = [header](int v) { return v >= 0 && v < header->count() ? int32_t(header->logicalIndex(v)) : -1; };
            m_page.ColumnMoved(logical, at(visual - 1), at(visual + 1), table.GetShowSpectrum());
        });
    }
}

void TTablePageWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_onShown)
        m_onShown();
}

// ---- the parameter pages

std::function<void(bool)> DeleteShortcutSwitch(std::vector<QAction*> actions)
{
    // The returned function keeps plain pointers, so the actions must outlive it. Passing false
    // clears the shortcut, and these actions then no longer take the Delete key from the focused
    // widget.
    return [actions = std::move(actions)](bool withDel) {
        for (QAction* action : actions)
            action->setShortcut(withDel ? QKeySequence(Qt::Key_Delete) : QKeySequence());
    };
}

void BindParameterPages(QTabWidget& pages, TParameterPages& parameters)
{
    // currentChanged tells only the new page, so the old one is remembered in a value the handler
    // shares and keeps after this call. Going from Protocol to another parameter page calls
    // ProtocolHidden before PageShown.
    auto previous = std::make_shared<int>(pages.currentIndex());
    QObject::connect(&pages, &QTabWidget::currentChanged, &pages, [&parameters, previous](int index) {
        if (*previous == TPageIndex::Protocol && index != TPageIndex::Protocol)
            parameters.ProtocolHidden();
        *previous = index;
        if (index >= TPageIndex::Protocol && index <= TPageIndex::HiddenParameters)
            parameters.PageShown(index);
    });
    // No change signal comes for a tab that is already current, so a Protocol page in front at
    // binding time is reported here.
    if (pages.currentIndex() == TPageIndex::Protocol)
        parameters.PageShown(TPageIndex::Protocol);
}

} // namespace kivo
