/*
 * Builds the plate page and the table page with their control rows, and wires the parameter tabs
 * to their controllers. On the plate page, grid signals go to a selection and a zoom controller,
 * which act on the plate view; after each zoom step ShowZoomState copies the controller's state
 * back into the buttons and the entry. The table page passes its controls to the page logic and
 * keeps the interval groups as ticks in a combo box's model. Handlers listen to signals that only
 * the user causes, so code can set the controls without starting an action.
 */
#include "app/widgets/pages/WorkingPageWidgets.h"

#include "app/mainwindow/pages/DisplayControls.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/ParameterPages.h"
#include "app/widgets/pages/ChartPageWidgets.h"
#include "core/BaseClasses.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/widgets/GuiHelpers.h"
#include "model/PlateLayout.h"
#include "views/widgets/TableView.h"
#include "views/widgets/ViewPages.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kivo {

namespace {

// Buttons other than right and middle, such as the extra ones on some mice, count as the left
// button.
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

// A spectrum selection box: hidden until a run with spectra fills it.
QComboBox* spectrumBox(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setToolTip(QStringLiteral("Spectrum to display"));
    box->setAccessibleName(QStringLiteral("Spectrum selection"));
    box->hide();
    return box;
}

} // namespace

// ---- TPlatePageWidget

TPlatePageWidget::TPlatePageWidget(IPlateViewController& plate, TPlatePageWidgetHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_plate(plate)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("PlatePage"));
    // The hooks made here read m_grid when they are called, not when they are made, so the
    // controllers can be built before the grid exists.
    BuildPlateControllers(plate);

    auto* panel = new TPlateGridPanel(plate, this);
    m_grid = panel->Grid();
    BindGrid();

    QLabel* zoomLabel = BuildZoomControls();
    QLabel* cycleLabel = BuildCycleControls();
    BuildViewControls();

    // The controls flow onto a second line where the page is too narrow for all of them.
    auto* layout = new QVBoxLayout(this);
    AddFlowRow(*this, *layout,
        {m_zoomIn, m_zoomOut, zoomLabel, m_zoomEdit, cycleLabel, m_cycles, m_spectrum, m_channelLabel, m_channels,
            m_allCycles, m_legendInColumn, m_copy, m_excel});
    layout->addWidget(m_title);
    layout->addWidget(panel, 1);
    // The grid first, then the controls left to right.
    setTabOrder(m_grid, m_zoomIn);
    setTabOrder(m_zoomIn, m_zoomOut);
    setTabOrder(m_zoomOut, m_zoomEdit);
    setTabOrder(m_zoomEdit, m_cycles);
    setTabOrder(m_cycles, m_spectrum);
    setTabOrder(m_spectrum, m_channels);
    setTabOrder(m_channels, m_allCycles);
    setTabOrder(m_allCycles, m_legendInColumn);
    setTabOrder(m_legendInColumn, m_copy);
    setTabOrder(m_copy, m_excel);
    // This needs the zoom controller and the zoom controls, so it comes after both are built; it
    // gives the buttons and the entry their first values.
    ShowZoomState();
}

// The selection and zoom controllers over the plate, asking the page's hooks.
void TPlatePageWidget::BuildPlateControllers(IPlateViewController& plate)
{
    TPlateSelectionHooks selection;
    // The page's hook decides when there is one. Otherwise a well can be selected if the shown
    // plate has layout information for it with a content other than CONTID_UNDEF; without a plate
    // no well can.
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
    // Without a hook the toggle goes straight to the plate view and its marked wells.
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
    // For the zoom controller a run counts as open while a plate is set, so SetPlate with null
    // also closes it here.
    zoom.RunOpen = [this] { return m_shownPlate != nullptr; };
    zoom.PlatePageVisible = [this] { return isVisible(); };
    zoom.Beep = [] { QApplication::beep(); };
    m_zoom = std::make_unique<TZoomControls>(plate, std::move(zoom));
}

// Zoom in and out, the zoom entry and Copy; answers the entry's label.
QLabel* TPlatePageWidget::BuildZoomControls()
{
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
    m_copy = new QPushButton(QStringLiteral("Co&py"), this);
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
    // editingFinished comes with Enter or when the entry loses the focus, not with each digit:
    // typing 150 zooms once and does not pass through 15 on the way.
    connect(m_zoomEdit, &QSpinBox::editingFinished, this, [this] {
        m_zoom->EditChanged(m_zoomEdit->value());
        ShowZoomState();
    });
    connect(m_copy, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
    return zoomLabel;
}

// The cycle box, the well-scan channel box and All intervals; answers the cycle box's label.
QLabel* TPlatePageWidget::BuildCycleControls()
{
    auto* cycleLabel = new QLabel(QStringLiteral("C&ycle:"), this);
    cycleLabel->setObjectName(QStringLiteral("MCycle"));
    m_cycleLabel = cycleLabel;
    m_cycles = new QComboBox(this);
    m_cycles->setObjectName(QStringLiteral("MCycleEdit"));
    m_cycles->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Off until a run's cycles fill it.
    m_cycles->setEnabled(false);
    cycleLabel->setBuddy(m_cycles);
    // activated reports only a choice by the user, also when the same item is chosen again.
    // Filling the box or setting its index from code does not call the hook.
    connect(m_cycles, &QComboBox::activated, this, [this](int index) {
        if (m_hooks.CycleChosen)
            m_hooks.CycleChosen(index);
    });
    m_channelLabel = new QLabel(QStringLiteral("Wavelength:"), this);
    m_channelLabel->setObjectName(QStringLiteral("LCHSel"));
    m_channels = new QComboBox(this);
    m_channels->setObjectName(QStringLiteral("CBSelChannel"));
    m_channels->setAccessibleName(QStringLiteral("Channel"));
    m_channelLabel->setBuddy(m_channels);
    // Shown in well-scan mode only.
    m_channelLabel->setVisible(false);
    m_channels->setVisible(false);
    connect(m_channels, &QComboBox::activated, this, [this](int index) {
        if (m_hooks.ChannelChosen)
            m_hooks.ChannelChosen(index);
    });
    m_allCycles = new QCheckBox(QStringLiteral("&All intervals"), this);
    m_allCycles->setObjectName(QStringLiteral("MAllCycles"));
    m_allCycles->setVisible(false);
    connect(m_allCycles, &QCheckBox::clicked, this, [this] {
        if (m_hooks.AllCyclesClicked)
            m_hooks.AllCyclesClicked();
    });
    return cycleLabel;
}

// The legend column switch, the spectrum box, Excel and the plate's title.
void TPlatePageWidget::BuildViewControls()
{
    m_legendInColumn = new QCheckBox(QStringLiteral("Display le&gend in first column"), this);
    m_legendInColumn->setObjectName(QStringLiteral("CBLegendInCol"));
    // clicked is not sent by setChecked, so ApplyModeControls has to tell the zoom controller
    // itself when it changes this box.
    connect(m_legendInColumn, &QCheckBox::clicked, this, [this](bool checked) {
        m_zoom->LegendInColumnClicked(checked);
        ShowZoomState();
    });
    m_spectrum = spectrumBox(QStringLiteral("CBMSpectrumSelection"), this);
    connect(m_spectrum, &QComboBox::activated, this, [this](int index) {
        if (m_hooks.SpectrumChosen)
            m_hooks.SpectrumChosen(index);
    });
    auto* excel = new QPushButton(QStringLiteral("E&xcel"), this);
    m_excel = excel;
    excel->setObjectName(QStringLiteral("MExcelExportButton"));
    excel->setToolTip(QStringLiteral("Export the plate to Excel"));
    // The hook is checked once, while the page is built: without an export the button stays
    // hidden.
    excel->setVisible(bool(m_hooks.ExportExcel));
    connect(excel, &QPushButton::clicked, this, [this] {
        if (m_hooks.ExportExcel)
            m_hooks.ExportExcel();
    });
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("PlateTitle"));
}

TPlatePageWidget::~TPlatePageWidget() = default;

// The value takes the same way as a typed one, and the controls then show the state the controller
// settled on rather than the number asked for.
void TPlatePageWidget::ZoomTo(int32_t percent)
{
    m_zoom->EditChanged(percent);
    ShowZoomState();
}

// Mouse and key signals of the grid go to the selection controller first and the grid is told
// afterwards, so it reads the new selection. Modifier and button values are reduced to plain flags
// here, which keeps Qt's types out of the controller's calls.
void TPlatePageWidget::BindGrid()
{
    TPlateGrid* grid = m_grid;
    connect(grid, &TPlateGrid::CellPressed, this,
        [this, grid](const TPlateGridHit& hit, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
            m_selection->MouseDown(
                hit, ButtonOf(button), mods & Qt::ShiftModifier, mods & Qt::ControlModifier, grid->hasFocus());
            grid->SelectionChanged();
        });
    connect(grid, &TPlateGrid::CellMoved, this,
        [this, grid](const TPlateGridHit& hit, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
            // The controller also hears of moves without a button, but only a move with one held
            // can be a drag, so the grid is told of a changed selection only then.
            m_selection->MouseMove(hit, buttons != Qt::NoButton, mods & Qt::ShiftModifier);
            if (buttons != Qt::NoButton)
                grid->SelectionChanged();
        });
    connect(grid, &TPlateGrid::CellReleased, this,
        [this, grid](const TPlateGridHit& hit, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
            m_selection->MouseUp(hit, ButtonOf(button), mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
            // CellDoubleClicked opens the double click and the next release closes it, after
            // MouseUp has run for that release. The release of a plain click finds none open and
            // skips this.
            if (m_selection->InDoubleClick())
                m_selection->EndDoubleClick(grid->hasFocus());
            grid->SelectionChanged();
        });
    connect(grid, &TPlateGrid::CellDoubleClicked, this, [this, grid](const TPlateGridHit&) {
        m_selection->BeginDoubleClick();
        grid->SelectionChanged();
    });
    connect(grid, &TPlateGrid::KeyDown, this, [this](int key, Qt::KeyboardModifiers mods) {
        // The press of Ctrl itself may arrive without Ctrl among its modifiers, so the key is
        // tested as well.
        m_selection->KeyDown(mods & Qt::ControlModifier || key == Qt::Key_Control);
    });
    connect(grid, &TPlateGrid::KeyUp, this, [this, grid](int key, Qt::KeyboardModifiers mods) {
        // The release of Ctrl never counts as Ctrl held, whatever the modifiers say. Releasing T
        // with Ctrl down passes true, false, true; releasing Ctrl itself passes false three times.
        m_selection->KeyUp(key == Qt::Key_T, key == Qt::Key_F5, key != Qt::Key_Control && (mods & Qt::ControlModifier));
        grid->SelectionChanged();
    });
    connect(grid, &TPlateGrid::MouseEntered, this, [this] { m_selection->Enter(); });
    connect(grid, &TPlateGrid::MouseLeft, this, [this] { m_selection->Leave(); });
    connect(grid, &TPlateGrid::ZoomRequested, this, [this](bool zoomIn) {
        if (zoomIn)
            m_zoom->ZoomIn();
        else
            m_zoom->ZoomOut();
        ShowZoomState();
    });
}

// Null shows no plate and gives a size of 0 by 0. The pointer is kept and read by later selection
// hooks, so the plate must stay alive until another one or null is set.
void TPlatePageWidget::SetPlate(const TPlate* plate)
{
    m_shownPlate = plate;
    // The old selection goes before the view gets the new plate, so no marks are carried over to
    // wells of a plate with another size.
    m_plate.ClearSelection(false);
    m_plate.SetPlate(plate);
    const int32_t columns = plate ? plate->ColumnCount() : 0;
    const int32_t rows = plate ? plate->RowCount() : 0;
    // The selection controller and the grid get the same counts, which keeps the cells hit by the
    // mouse within the range the controller works with.
    m_selection->SetPlateSize(columns, rows);
    const TQuadrantLines quadrants = QuadrantLines(columns, rows);
    m_grid->SetQuadrantLines(quadrants.AfterColumns, quadrants.AfterRows);
    m_grid->SetPlateSize(columns, rows);
}

// Every zoom path on this page ends here, as the controller may change the state in other ways
// than the click suggests, for example by reaching a limit and switching a button off.
void TPlatePageWidget::ShowZoomState()
{
    const TZoomState& state = m_zoom->State();
    m_zoomIn->setEnabled(state.ZoomInEnabled);
    m_zoomOut->setEnabled(state.ZoomOutEnabled);
    // The blocker keeps this write from being reported as a change of the entry. A state value
    // outside the entry's range is shown as the nearest limit.
    const QSignalBlocker block(m_zoomEdit);
    m_zoomEdit->setValue(std::clamp(state.EditValue, TZoomControls::MinEntry, TZoomControls::MaxEntry));
}

void TPlatePageWidget::ShowChannelBox(const TChannelSelection& box)
{
    // Clearing and refilling would otherwise report several index changes for one update.
    // Visibility is left alone here; SetChannelBoxVisible sets it for the box and its label
    // together.
    const QSignalBlocker held(m_channels);
    m_channels->clear();
    m_channels->addItems(box.Items);
    m_channels->setCurrentIndex(box.ItemIndex);
    m_channels->setFixedWidth(box.Width);
    m_channelLabel->setText(box.Label);
}

void TPlatePageWidget::SetChannelBoxVisible(bool visible)
{
    m_channels->setVisible(visible);
    m_channelLabel->setVisible(visible);
}

void TPlatePageWidget::SetCycleCaptions(const QString& cycleCaption, const QString& allCyclesCaption)
{
    // "C&ycle:", "In&terval:": the first letters are the zoom's and the copy's.
    QString label = cycleCaption;
    // The mark goes before the second letter of a caption starting with C, else before the third.
    // A caption of one or two characters has no third letter and stays without a shortcut.
    if (label.size() > 2)
        label.insert(label.startsWith(QLatin1Char('C')) ? 1 : 2, QLatin1Char('&'));
    m_cycleLabel->setText(label);
    m_allCycles->setText(QStringLiteral("&") + allCyclesCaption);
}

// Brings the controls in line with the current mode. The legend column is settled last among the
// switches, because it depends on the tick as well as on the mode.
void TPlatePageWidget::ApplyModeControls(const TPlateModeControls& controls)
{
    m_cycleLabel->setVisible(controls.CycleVisible);
    m_cycles->setVisible(controls.CycleVisible);
    // An empty cycle box keeps the disabled state it was built with, even if the mode would allow
    // it.
    if (m_cycles->count() > 0)
        m_cycles->setEnabled(controls.CycleEnabled);
    m_allCycles->setVisible(controls.AllCyclesVisible);
    m_legendInColumn->setVisible(controls.LegendInColumnVisible);
    m_legendInColumn->setEnabled(controls.LegendInColumnEnabled);
    // The tick has to be removed before the next step reads it, so that the column goes away in
    // this same call.
    if (controls.LegendInColumnUnchecked)
        m_legendInColumn->setChecked(false);
    // When the mode turns the column off without unticking the box, the tick survives, and the
    // column returns with the next mode that allows it.
    const bool legendColumn = controls.LegendInColumnOn && m_legendInColumn->isChecked();
    // Comparing with the view first avoids a needless change of layout when the mode is applied
    // again with the same result.
    if (m_plate.GetLegendInFirstColumn() != legendColumn) {
        m_zoom->LegendInColumnClicked(legendColumn);
        ShowZoomState();
    }
    m_excel->setEnabled(controls.ExcelEnabled);
}

void TPlatePageWidget::SetPlateTitle(const QString& title)
{
    m_title->setText(title);
    // An empty title hides the label, so that it takes no room above the grid.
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
    // The grid paints itself into the picture as it looks at this moment, without the title and
    // the controls around it.
    const QImage picture = m_grid->grab().toImage();
    CopyBitmapToClipboard(&picture);
}

// ---- TTablePageWidget

TTablePageWidget::TTablePageWidget(ITableViewController& table, TTablePageHooks hooks, std::function<void()> onShown,
    std::function<const TProcessChain*()> chain, QWidget* parent)
    : QWidget(parent)
    , m_page(table, std::move(hooks))
    , m_onShown(std::move(onShown))
    , m_table(table)
{
    // Several handlers below hold a reference to the table controller, so it must outlive this
    // page.
    setObjectName(QStringLiteral("TablePage"));
    m_onlyUsed = new QCheckBox(QStringLiteral("&Only used wells"), this);
    m_onlyUsed->setObjectName(QStringLiteral("OnlyUsedWells"));
    m_onlyUsed->setChecked(m_page.OnlyUsedWells());
    connect(m_onlyUsed, &QCheckBox::clicked, this, [this](bool checked) { m_page.OnlyUsedWellsClicked(checked); });
    m_legendInHeader = new QCheckBox(QStringLiteral("&Detailed header"), this);
    m_legendInHeader->setObjectName(QStringLiteral("CBLegendInHeader"));
    m_legendInHeader->setChecked(table.GetLegendInHeader());
    connect(m_legendInHeader, &QCheckBox::clicked, this, [&table](bool checked) { table.SetLegendInHeader(checked); });
    // Alt+P: S is the classic menu bar's "Settings".
    auto* csv = new QPushButton(QStringLiteral("Ex&port CSV..."), this);
    csv->setObjectName(QStringLiteral("ExportCsv"));
    // The chain is asked for at each click, not when the page is built, so the export works on the
    // run that is open then. If no chain function was given, the click does nothing.
    connect(csv, &QPushButton::clicked, this, [this, chain = std::move(chain)] {
        if (chain)
            m_page.ExportCsv(chain());
    });
    auto* excel = new QPushButton(QStringLiteral("E&xcel"), this);
    excel->setObjectName(QStringLiteral("TExcelExportButton"));
    connect(excel, &QPushButton::clicked, this, [this, &table] {
        // The owner's caption wins; without one the export carries the text of the chosen cycle.
        const QString caption = ExcelCaption ? ExcelCaption() : m_cycles->currentText();
        m_page.ExportExcel(table.GetShowSpectrum(), caption);
    });
    auto* cycleLabel = new QLabel(QStringLiteral("C&ycle:"), this);
    cycleLabel->setObjectName(QStringLiteral("TLCycle"));
    m_cycles = new QComboBox(this);
    m_cycles->setObjectName(QStringLiteral("TCycleEdit"));
    m_cycles->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_cycles->setEnabled(false);
    cycleLabel->setBuddy(m_cycles);
    connect(m_cycles, &QComboBox::activated, this, [this](int index) {
        if (CycleChosen)
            CycleChosen(index);
    });
    m_groups = new QComboBox(this);
    m_groups->setObjectName(QStringLiteral("CBIntervalGroup"));
    // The group methods cast the box's model to QStandardItemModel without a check, so the box
    // must keep a model of this type.
    m_groups->setModel(new QStandardItemModel(m_groups));
    // The width follows a fixed number of characters, so a long list of ticked groups does not
    // stretch the control row.
    m_groups->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_groups->setMinimumContentsLength(20);
    // Three objects are watched: the box for keys while the list is closed, the view for keys
    // while it is open, and the viewport, which receives the mouse clicks on the items.
    m_groups->installEventFilter(this);
    m_groups->view()->installEventFilter(this);
    m_groups->view()->viewport()->installEventFilter(this);
    m_groups->hide();
    ShowGroupText();
    m_spectrum = spectrumBox(QStringLiteral("CBTSpectrumSelection"), this);
    connect(m_spectrum, &QComboBox::activated, this, [this](int index) {
        if (SpectrumChosen)
            SpectrumChosen(index);
    });
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_onlyUsed);
    bar->addWidget(m_legendInHeader);
    bar->addWidget(m_spectrum);
    bar->addWidget(cycleLabel);
    bar->addWidget(m_cycles);
    bar->addWidget(m_groups);
    bar->addWidget(csv);
    bar->addWidget(excel);
    bar->addStretch();
    // Left to right as the bar shows them.
    setTabOrder(m_onlyUsed, m_legendInHeader);
    setTabOrder(m_legendInHeader, m_spectrum);
    setTabOrder(m_spectrum, m_cycles);
    setTabOrder(m_cycles, m_groups);
    setTabOrder(m_groups, csv);
    setTabOrder(csv, excel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    QWidget* view = GetViewPages()->CreateTablePage(table, this);
    layout->addWidget(view, 1);
    // A moved column moves its display row; the key columns move none. The view reports the move once the
    // controller holds the new order (its header is put back to show it), each column by its header's index.
    if (auto* grid = qobject_cast<TTableView*>(view)) {
        grid->OnColumnMoved = [this, grid, &table](int column, int left, int right) {
            // The model translates a shown position into the header's index. A negative position
            // means there is no such column and stays -1 instead of being looked up.
            const auto header = [grid](int c) { return c >= 0 ? grid->Model()->ItemAt(c) : -1; };
            m_page.ColumnMoved(header(column), header(left), header(right), table.GetShowSpectrum());
        };
    }
}

// Runs on each showing, also when a minimised window comes back. The two boxes are read again
// because the controller's settings can change while the page is hidden, and m_onShown comes last,
// when they are up to date.
void TTablePageWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The automatic mode's hidden window keeps the focus where it is.
    if (!AutomaticMode && m_legendInHeader->isEnabled())
        m_legendInHeader->setFocus();
    // The box says the opposite of the controller's flag: unused wells shown means not ticked.
    m_onlyUsed->setChecked(!m_table.GetShowUnusedWells());
    m_legendInHeader->setChecked(m_table.GetLegendInHeader());
    if (m_onShown)
        m_onShown();
}

void TTablePageWidget::SetIntervalGroups(const QStringList& texts, const std::vector<bool>& checks)
{
    auto* model = static_cast<QStandardItemModel*>(m_groups->model());
    // Emptying and refilling the model can move the current index, and the blocker keeps that from
    // reaching listeners.
    const QSignalBlocker held(m_groups);
    model->clear();
    for (int i = 0; i < texts.size(); ++i) {
        auto* item = new QStandardItem(texts[i]);
        // The items can be ticked but not selected, so none of them becomes the box's current
        // choice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Groups without an entry in checks start unticked: three texts with one true give a tick
        // on the first only.
        item->setCheckState(size_t(i) < checks.size() && checks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
        model->appendRow(item);
    }
    ShowGroupText();
}

// One flag for each row, in the order of the list. The ticks in the model are the only record of
// the choice, so a caller changes this copy and hands it back through GroupsChanged.
std::vector<bool> TTablePageWidget::IntervalGroupChecks() const
{
    const auto* model = static_cast<const QStandardItemModel*>(m_groups->model());
    std::vector<bool> checks;
    for (int i = 0; i < model->rowCount(); ++i)
        checks.push_back(model->item(i)->checkState() == Qt::Checked);
    return checks;
}

void TTablePageWidget::ShowGroupText()
{
    // No current item: the box shows the ticked texts, or its empty text.
    QStringList ticked;
    const auto* model = static_cast<const QStandardItemModel*>(m_groups->model());
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->item(i)->checkState() == Qt::Checked)
            ticked << model->item(i)->text();
    // The placeholder text is visible only while no item is current. With the first and third of
    // the groups A, B and C ticked, the box reads "A, C".
    m_groups->setCurrentIndex(-1);
    m_groups->setPlaceholderText(ticked.isEmpty()
            ? QStringLiteral("<Select a ") + CycleWord() + QStringLiteral(" group>")
            : ticked.join(QStringLiteral(", ")));
    // The box may be too narrow for the joined texts; the tool tip shows them in full.
    m_groups->setToolTip(m_groups->placeholderText());
}

// Ticks and text are updated before the callback runs, so a listener that reads the box finds the
// new state. Flags beyond the last row are ignored in the list, but the callback gets the vector
// as it was passed.
void TTablePageWidget::GroupsChanged(const std::vector<bool>& checks)
{
    auto* model = static_cast<QStandardItemModel*>(m_groups->model());
    for (int i = 0; i < model->rowCount() && size_t(i) < checks.size(); ++i)
        model->item(i)->setCheckState(checks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    ShowGroupText();
    if (IntervalGroupsClicked)
        IntervalGroupsClicked(checks);
}

bool TTablePageWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (m_groups && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // F2 without Shift, Ctrl or Alt closes the list and clears the groups. Both the box and
        // the view are tested, because the open list has the keyboard instead of the box.
        if ((watched == m_groups || watched == m_groups->view()) && key->key() == Qt::Key_F2
            && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            m_groups->hidePopup();
            std::vector<bool> checks = IntervalGroupChecks();
            ClearIntervalGroups(checks);
            GroupsChanged(checks);
            return true;
        }
    }
    if (m_groups && watched == m_groups->view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A click ticks the item under it; the list stays open for the next.
        const QModelIndex index = m_groups->view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid()) {
            std::vector<bool> checks = IntervalGroupChecks();
            // The new ticks are worked out on a copy of the whole list and then written back in
            // full, so the outcome is not limited to the clicked row.
            IntervalGroupItemClicked(checks, index.row());
            GroupsChanged(checks);
        }
        // Answering true also for a click beside the items keeps the release from the combo box,
        // which would otherwise close its list.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the parameter pages

std::function<void(bool)> DeleteShortcutSwitch(std::vector<QAction*> actions)
{
    // The returned function owns its list but not the actions, which must live as long as it can
    // be called. An empty key sequence takes the shortcut away and leaves the Delete key to the
    // control that has the focus.
    return [actions = std::move(actions)](bool withDel) {
        for (QAction* action : actions)
            action->setShortcut(withDel ? QKeySequence(Qt::Key_Delete) : QKeySequence());
    };
}

// The handlers keep a reference to the parameter pages, so these must outlive the tab widget and
// its signals. The tabs have to stand in the order of TPageIndex, as the tab number is used
// directly as the page index.
void BindParameterPages(QTabWidget& pages, TParameterPages& parameters)
{
    // A page's resize reaches its controller through the parameter pages (the views lock, visibility), once: the
    // controller's box reports it when its page's layout gave it the new size.
    const auto controller = [&parameters](TPageIndex index) -> IParamViewController& {
        if (index == TPageIndex::Protocol)
            return parameters.Protocol();
        return index == TPageIndex::UserParameters ? parameters.UserParameters() : parameters.HiddenParameters();
    };
    // A tab that does not exist is skipped. The guarded pointer turns null when its page is
    // destroyed, so a late resize report from the controller does nothing.
    for (TPageIndex index : {TPageIndex::Protocol, TPageIndex::UserParameters, TPageIndex::HiddenParameters})
        if (QPointer<QWidget> page = pages.widget(int(index)))
            controller(index).SetOnBoxResized([&parameters, index, page] {
                if (page)
                    parameters.Resized(index, page->isVisible());
            });
    // currentChanged names only the new tab, so the one being left is remembered between calls. It
    // starts with the present tab, which lets the very first switch away from the protocol be
    // noticed.
    auto previous = std::make_shared<TPageIndex>(TPageIndex(pages.currentIndex()));
    QObject::connect(&pages, &QTabWidget::currentChanged, &pages, [&parameters, previous](int shown) {
        const TPageIndex index = TPageIndex(shown);
        // Leaving the protocol is reported before the new page is shown: a switch from the
        // protocol to the user parameters calls ProtocolHidden, then PageShown. A switch to a tab
        // outside the three parameter pages calls ProtocolHidden alone.
        if (*previous == TPageIndex::Protocol && index != TPageIndex::Protocol)
            parameters.ProtocolHidden();
        *previous = index;
        if (index >= TPageIndex::Protocol && index <= TPageIndex::HiddenParameters)
            parameters.PageShown(index);
    });
    // No signal comes for a tab that was already current before the connection, so a protocol page
    // in front is announced here.
    if (TPageIndex(pages.currentIndex()) == TPageIndex::Protocol)
        parameters.PageShown(TPageIndex::Protocol);
}

} // namespace kivo
