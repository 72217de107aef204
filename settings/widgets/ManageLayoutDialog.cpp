/*
 * Shows the saved plate layouts in a window with a preview of their used wells, and asks for a new
 * layout's name in a second window. Hooks put into the registry create both windows, and
 * function-local QPointers track them. A selection travels from the table through the sorting
 * proxy to the controller, and ApplyState then copies the controller's answer to the buttons and
 * the preview. Clicks on the action buttons go to the layout manager. The first window deletes
 * itself when it closes, while the name window is only hidden and used again.
 */
#include "settings/widgets/ManageLayoutDialog.h"

#include "core/GlobalGui.h"
#include "core/PlateGeometry.h"
#include "core/ProgramServices.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/GuiRegistry.h"
#include "engine/ProcessChain.h"
#include "settings/layouts/LayoutManager.h"
#include "settings/widgets/ChangeLayoutDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kivo {

namespace {

constexpr int Margin = 5;
constexpr int ListTop = 24;
constexpr int ListWidth = 250;
constexpr int BevelGap = 6;
constexpr int PreviewInset = 10;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int BottomBar = 40;
constexpr int PreviewDelayMs = 300;

// Manage and Load/Assign keep their own bounds while the program runs.
QString manageBoundsKey(TManageLayoutMode mode)
{
    // The constructor restores under this key and ForgetManageLayoutBounds clears under it, so a
    // new mode needs its own key here and a line there.
    return mode == TManageLayoutMode::LoadAssign ? QStringLiteral("LoadAssignLayouts")
                                                 : QStringLiteral("ManageLayouts");
}

// Returned by reference so that the hooks can set and clear it. The dialog deletes itself after
// closing, and the QPointer then turns null without further work.
QPointer<TManageLayoutDialog>& manageDialog()
{
    static QPointer<TManageLayoutDialog> dialog;
    return dialog;
}

// Set once and then reused, because this dialog only hides. It turns null again if the window that
// became its parent is destroyed.
QPointer<TCreateLayoutTmplDialog>& createDialog()
{
    static QPointer<TCreateLayoutTmplDialog> dialog;
    return dialog;
}

// An open layout editor comes to the front; no events are processed here.
void raiseEditor()
{
    if (TChangeLayoutDialog* editor = OpenLayoutEditor()) {
        editor->raise();
        editor->activateWindow();
    }
}

QStringList savedNames()
{
    QStringList names;
    for (const TSavedLayout& layout : ReadSavedLayouts())
        names << layout.Name;
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace

// ---- TLayoutPreview

TLayoutPreview::TLayoutPreview(const TManageLayoutController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("GPreview"));
}

QRect TLayoutPreview::CellRect(int row, int column) const
{
    // Row 0 and column 0 are the headers and are counted in Rows and Columns. One pixel is left
    // free between neighbours: with cells 20 wide, column 1 starts at header + 1 and column 3 at
    // header + 1 + 2 * 21 = header + 43.
    const std::optional<TLayoutPreviewGeometry> g = PreviewGeometry(m_controller.PreviewPlateSize(), size());
    if (!g || row < 0 || column < 0 || row >= g->Rows || column >= g->Columns)
        return {};
    constexpr int line = 1;
    const int header = TLayoutPreviewGeometry::HeaderSize;
    const int x = column == 0 ? 0 : header + line + (column - 1) * (g->CellWidth + line);
    const int y = row == 0 ? 0 : header + line + (row - 1) * (g->CellHeight + line);
    return {x, y, column == 0 ? header : g->CellWidth, row == 0 ? header : g->CellHeight};
}

void TLayoutPreview::paintEvent(QPaintEvent*)
{
    // The geometry is worked out anew from the current size at each paint, as in CellRect, so that
    // nothing kept can go stale. Without a geometry the widget stays blank.
    const std::optional<TLayoutPreviewGeometry> g = PreviewGeometry(m_controller.PreviewPlateSize(), size());
    if (!g)
        return;
    QPainter painter(this);
    QFont bold(QStringLiteral("Tahoma"));
    bold.setBold(true);
    bold.setPixelSize(11);
    painter.setFont(bold);
    const QColor face = palette().color(QPalette::Button);
    for (int row = 0; row < g->Rows; ++row) {
        for (int column = 0; column < g->Columns; ++column) {
            const QRect cell = CellRect(row, column);
            if (row == 0 || column == 0) {
                painter.fillRect(cell, face);
                painter.setPen(Qt::black);
                painter.drawLine(cell.bottomLeft(), cell.bottomRight());
                painter.drawLine(cell.topRight(), cell.bottomRight());
                // Rows run through the capitals first and then the small letters: row 1 is A, row
                // 26 is Z, row 27 is a and row 32 is f. The corner cell and headers too small for
                // text stay empty.
                QString text;
                if (column == 0 && row > 0 && PreviewHeaderTextShown(cell.height()))
                    text = QString(QChar(row <= 26 ? 'A' + row - 1 : 'a' + row - 27));
                else if (row == 0 && column > 0 && PreviewHeaderTextShown(cell.width()))
                    text = QString::number(column);
                if (!text.isEmpty())
                    painter.drawText(cell, Qt::AlignCenter, text);
                continue;
            }
            // Only the cell itself is filled. The free pixel between cells keeps the widget's
            // background, which makes the grid lines.
            painter.fillRect(cell, Qt::white);
            if (m_controller.PreviewWellUsed(row, column)) {
                // Smoothing is on for the ellipse alone; left on, it would also apply to the
                // header lines drawn in the next rows.
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setPen(Qt::NoPen);
                painter.setBrush(ToQColor(PreviewWellColor));
                painter.drawEllipse(PreviewWellEllipse(QRectF(cell)));
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.setBrush(Qt::NoBrush);
            }
        }
    }
}

// ---- TManageLayoutDialog

TManageLayoutDialog::TManageLayoutDialog(TLayoutManager& manager, TManageLayoutMode mode, QWidget* parent)
    : QDialog(parent)
    , m_manager(manager)
    , m_controller(mode)
{
    // The mode reaches the controller first, since its figures decide the captions, the visible
    // buttons and the sizes used from here on. The list stays empty until ReloadLayouts.
    const TManageLayoutFigures& figures = m_controller.Figures();
    setObjectName(QStringLiteral("ManageLayout"));
    setWindowTitle(figures.Caption);
    setModal(false);
    setAcceptDrops(true);
    setProperty("HelpContext", figures.HelpContext);
    // The signed state is asked of the manager at each call, because it can change while the
    // window is open. No chain counts as not signed. The manager is held by reference and must
    // outlive the dialog.
    m_controller.RunSigned = [&manager] {
        const TProcessChain* chain = manager.Chain();
        return chain && chain->IsSigned();
    };

    // The object name is what Button() searches for. Auto-default is off because a QDialog would
    // otherwise let Enter press whichever button has the focus.
    auto button = [this](const char* name, const QString& text, const QString& hint = QString()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        return b;
    };
    m_new = button(
        "BNew", QStringLiteral("&New Layout"), QStringLiteral("Create a new layout or a layout from curren test run"));
    m_edit = button("BEdit", QStringLiteral("&Edit Layout"));
    m_assign = button(
        "BAssign", QStringLiteral("&Assign to Test Run"), QStringLiteral("Create Layout from current test run"));
    m_delete = button("BDelete", QStringLiteral("&Delete Layout(s)"));
    m_export = button("BExport", QStringLiteral("E&xport Layout(s)"));
    m_import = button("BImport", QStringLiteral("&Import Layout(s)"));
    // This connects the selection signal while the preview does not exist yet. That works because
    // the proxy has no source here, so there is nothing to select before the constructor ends.
    BuildLayoutList();
    m_bevel = new QFrame(this);
    m_bevel->setObjectName(QStringLiteral("Bevel1"));
    m_bevel->setFrameShape(QFrame::Box);
    m_bevel->setFrameShadow(QFrame::Sunken);
    m_usedWells = new QLabel(QStringLiteral("Used Wells"), this);
    m_usedWells->setObjectName(QStringLiteral("LUsedWells"));
    m_preview = new TLayoutPreview(m_controller, this);
    m_ok = button("BOK", QStringLiteral("OK"));
    m_close = button("BCancelOrClose", figures.CloseCaption);
    m_help = button("BHelp", QStringLiteral("&Help"));
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("PrevTimer"));
    // Starting a running timer begins its wait again, so a window dragged to a new size gives one
    // timeout, 300 ms after the last start.
    m_timer->setSingleShot(true);
    m_timer->setInterval(PreviewDelayMs);

    for (QPushButton* b : {m_new, m_edit, m_assign, m_delete, m_export, m_import})
        b->setVisible(figures.ManageButtons);
    // Enter gets a default button only in the mode that shows OK.
    m_ok->setVisible(figures.OKButton);
    m_ok->setDefault(figures.OKButton);

    // The keyboard's order: the list, the manage buttons, OK, Cancel/Close, Help.
    QWidget* previous = m_list;
    // setTabOrder links just two widgets, so each step must begin where the last one ended.
    for (QWidget* next : std::initializer_list<QWidget*> {
             m_new, m_edit, m_assign, m_delete, m_export, m_import, m_ok, m_close, m_help}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }

    ConnectButtons();

    setMinimumSize(figures.MinWidth, 300);
    // The default size is set before RestoreBounds; the other way round it would overwrite the
    // restored bounds.
    resize(figures.FormWidth, 420);
    RestoreBounds(this, manageBoundsKey(mode));
    ApplyState();
}

TManageLayoutDialog::~TManageLayoutDialog() = default;

// The list of saved layouts behind its sorting proxy.
void TManageLayoutDialog::BuildLayoutList()
{
    const TManageLayoutFigures& figures = m_controller.Figures();
    m_listLabel = new QLabel(figures.ListLabel, this);
    m_listLabel->setObjectName(QStringLiteral("LLayoutList"));
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("LLayoutsTV"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSortingEnabled(true);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionsMovable(false);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setEditTriggers(figures.NamesEditable
            ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
            : QAbstractItemView::NoEditTriggers);
    m_listLabel->setBuddy(m_list);
    m_proxy = new QSortFilterProxyModel(this);
    // Sorting compares what the model gives for UserRole, not the text on display. Strings are
    // compared without regard to case.
    m_proxy->setSortRole(Qt::UserRole);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    // setModel gives the view a new selection model, so the connection below must come after it.
    m_list->setModel(m_proxy);
    // The proxy stays, so does its selection model: new lists come as a reset of the proxy.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
}

void TManageLayoutDialog::ConnectButtons()
{
    // The controller has to hear of the timeout before ApplyState reads from it whether the
    // preview is shown.
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_controller.PreviewTimerEnded();
        ApplyState();
    });
    // The number tells the manager which button was clicked: 3 New, 2 Edit, 1 Assign, 0 OK. These
    // four pass the one selected name, read at the moment of the click, whereas Delete and Export
    // pass the names of the whole selection.
    connect(m_new, &QPushButton::clicked, this,
        [this] { m_manager.ManageLayoutsConfirm(3, m_controller.Selected().Name); });
    connect(m_edit, &QPushButton::clicked, this,
        [this] { m_manager.ManageLayoutsConfirm(2, m_controller.Selected().Name); });
    connect(m_assign, &QPushButton::clicked, this,
        [this] { m_manager.ManageLayoutsConfirm(1, m_controller.Selected().Name); });
    connect(
        m_ok, &QPushButton::clicked, this, [this] { m_manager.ManageLayoutsConfirm(0, m_controller.Selected().Name); });
    connect(
        m_delete, &QPushButton::clicked, this, [this] { m_manager.DeleteSavedLayouts(m_controller.SelectedNames()); });
    connect(m_export, &QPushButton::clicked, this,
        [this] { m_manager.ExportSavedLayouts(m_controller.SelectedNames(), this); });
    connect(m_import, &QPushButton::clicked, this, [this] { m_manager.ImportSavedLayouts(this); });
    connect(m_close, &QPushButton::clicked, this, [this] { CancelOrClose(); });
    connect(m_help, &QPushButton::clicked, this, [this] { ShowHelpTopic(m_controller.Figures().HelpContext); });
}

QPushButton* TManageLayoutDialog::Button(const char* name) const
{
    // The search goes by object name, such as BEdit or BOK, and gives null for a name that no
    // button has.
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

void TManageLayoutDialog::SetTestRunWells(int32_t plateSize, std::optional<QStringList> measuredWells)
{
    // This only hands the values to the controller and refreshes nothing; the opening hook calls
    // ReloadLayouts afterwards to bring them to the screen.
    m_controller.SetTestRunWells(plateSize, std::move(measuredWells));
}

void TManageLayoutDialog::ReloadLayouts()
{
    // The controller takes the saved layouts first, and the new model is built from what it then
    // wants shown. Source rows reported by SelectionChanged therefore refer to this same list.
    m_controller.SetLayouts(ReadSavedLayouts());
    auto* model = new TLayoutView(m_controller.Shown(), m_controller.Figures().NamesEditable, this);
    model->OnRename = [this](const QString& from, const QString& to) { return m_manager.RenameSavedLayout(from, to); };
    // The proxy moves to the new model before the old one goes, so it is never left on a deleted
    // source. deleteLater lets a call still running in the old model return first.
    TLayoutView* old = m_model;
    m_model = model;
    m_proxy->setSourceModel(model);
    if (old)
        old->deleteLater();
    m_list->resizeColumnToContents(1);
    // The name column gets what the second one leaves: with 60 pixels there, 250 - 60 - 4 = 186.
    // It does not go below 80.
    m_list->setColumnWidth(0, std::max(ListWidth - m_list->columnWidth(1) - 4, 80));
    // A model reset clears the selection without sending selectionChanged, so the controller and
    // the buttons must be told here.
    SelectionChanged();
}

void TManageLayoutDialog::SelectionChanged()
{
    // The proxy's rows follow the current sorting, while the controller counts in the unsorted
    // list. The first row on screen may be source row 4, and 4 is what must be passed on. An empty
    // selection passes an empty list.
    std::vector<int> rows;
    if (m_list->selectionModel())
        for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
            rows.push_back(m_proxy->mapToSource(index).row());
    m_controller.LLayoutsTVSelectionChanged(rows);
    ApplyState();
}

void TManageLayoutDialog::ApplyState()
{
    // Everything that changes the controller's state ends here, so that buttons and preview agree
    // with it. New and Import are not touched and stay enabled in every state.
    const TManageLayoutController::TButtons& b = m_controller.Buttons();
    m_assign->setEnabled(b.Assign);
    m_delete->setEnabled(b.Delete);
    m_export->setEnabled(b.Export);
    m_edit->setEnabled(b.Edit);
    m_ok->setEnabled(b.OK);
    m_preview->setVisible(m_controller.PreviewShown());
    // The repaint is asked for even when the visibility stays the same, since another layout may
    // now be selected.
    m_preview->update();
}

void TManageLayoutDialog::PlaceControls()
{
    const TManageLayoutFigures& figures = m_controller.Figures();
    // The manage buttons stand in a column left of the list, as wide as their longest caption.
    int column = 0;
    // The widths come from the size hints, so longer captions or a larger font push the list to
    // the right instead of being cut off.
    for (QPushButton* b : {m_new, m_edit, m_assign, m_delete, m_export, m_import})
        column = std::max(column, b->sizeHint().width());
    // With a widest caption of 110 the column needs 5 + 110 + 5 = 120, and the buttons below get
    // 120 - 10 = 110 back. A larger ListLeft from the figures wins.
    const int listLeft
        = figures.ManageButtons ? std::max(figures.ListLeft, Margin + column + Margin) : figures.ListLeft;
    int y = ListTop;
    for (QPushButton* b : {m_new, m_edit, m_assign, m_delete, m_export, m_import}) {
        b->setGeometry(Margin, y, listLeft - 2 * Margin, ButtonHeight);
        y += ButtonHeight + 6;
    }
    const int bottom = height() - BottomBar;
    m_listLabel->setGeometry(listLeft, Margin, ListWidth, ListTop - Margin - 2);
    m_list->setGeometry(listLeft, ListTop, ListWidth, bottom - ListTop);
    const int bevelLeft = listLeft + ListWidth + BevelGap;
    // With the list at 120 the frame starts at 120 + 250 + 6 = 376, and a window 700 wide leaves
    // it 700 - 5 - 376 = 319. The lower bound keeps the width positive in a narrow window.
    m_bevel->setGeometry(bevelLeft, ListTop, std::max(width() - Margin - bevelLeft, 40), bottom - ListTop);
    const int labelHeight = m_usedWells->sizeHint().height();
    m_usedWells->setGeometry(bevelLeft + PreviewInset, ListTop + 4, 200, labelHeight);
    const int previewTop = ListTop + 4 + labelHeight + 2;
    // The preview ends PreviewInset above the frame's bottom edge. It reads the frame's size, so
    // the frame must be placed before it.
    m_preview->setGeometry(bevelLeft + PreviewInset, previewTop, std::max(m_bevel->width() - 2 * PreviewInset, 20),
        std::max(ListTop + m_bevel->height() - PreviewInset - previewTop, 20));
    // This centres the row in the bottom bar: (40 - 25) / 2 gives 7, so the buttons start 33
    // pixels above the window's bottom edge.
    const int buttonTop = height() - BottomBar + (BottomBar - ButtonHeight) / 2;
    // The row is measured from the right edge, so Help, Cancel/Close and OK keep their places
    // relative to it at any width.
    const int helpLeft = width() - HelpButtonFromRight;
    m_help->setGeometry(helpLeft, buttonTop, ButtonWidth, ButtonHeight);
    m_close->setGeometry(helpLeft - ButtonStep, buttonTop, ButtonWidth, ButtonHeight);
    m_ok->setGeometry(helpLeft - 2 * ButtonStep, buttonTop, ButtonWidth, ButtonHeight);
}

void TManageLayoutDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlaceControls();
    // The controller judges from the two sizes whether the preview has to wait for the timer.
    // ApplyState follows in either case, because that decision may have changed PreviewShown.
    if (m_controller.SizeChanged(event->oldSize(), event->size()))
        m_timer->start();
    ApplyState();
}

void TManageLayoutDialog::CancelOrClose()
{
    // The manager's close: the window goes, an open editor comes to the front.
    CloseByManager();
    raiseEditor();
}

void TManageLayoutDialog::CloseByManager()
{
    // The flag lets closeEvent go straight to the real close. It is not reset, since that close
    // also deletes the dialog.
    m_managerClose = true;
    m_controller.TakeFirstClose();
    close();
}

void TManageLayoutDialog::closeEvent(QCloseEvent* event)
{
    // A user's first close is refused here and comes back through CancelOrClose and
    // CloseByManager, which set the flag and close again; that second event takes the lower path.
    if (!m_managerClose && m_controller.TakeFirstClose()) {
        // The user's first close is Cancel/Close, which closes the window through the manager once this close
        // has returned.
        event->ignore();
        // With the dialog as context, the queued call is dropped if the dialog is destroyed before
        // it runs.
        QMetaObject::invokeMethod(
            this, [this] { CancelOrClose(); }, Qt::QueuedConnection);
        return;
    }
    QDialog::closeEvent(event);
    // QDialog::closeEvent hides a dialog by way of the virtual reject, which here only calls
    // close, so the hiding has to be done explicitly.
    hide();
    deleteLater();
}

void TManageLayoutDialog::reject()
{
    // Escape arrives here. Going through close gives it the same path as the window's own close
    // button, including the deletion at the end.
    close();
}

QStringList TManageLayoutDialog::DroppedFiles(const QMimeData* data) const
{
    QStringList files;
    if (!data)
        return files;
    // Web addresses are skipped, so a drop of one local file and one link gives a single path. An
    // empty result means that the drop is not taken.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

void TManageLayoutDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TManageLayoutDialog::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The selection is dropped before the import, so the buttons that depend on it are updated
    // through SelectionChanged.
    m_list->clearSelection();
    m_list->setFocus();
    // Override cursors form a stack, so this call needs exactly one restoreOverrideCursor after
    // the import.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_manager.ImportDroppedLayouts(files);
    QApplication::restoreOverrideCursor();
}

// ---- TCreateLayoutTmplDialog

TCreateLayoutTmplDialog::TCreateLayoutTmplDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CreateLayoutTmplDlg"));
    setWindowTitle(QStringLiteral("Create Layout"));
    setProperty("HelpContext", HelpContext);
    auto* nameLabel = new QLabel(QStringLiteral("&Enter a unique name for the layout:"), this);
    // This text is only a start value; Open clears it before the dialog is shown.
    m_name = new QLineEdit(QStringLiteral("LayoutTemplate1"), this);
    m_name->setObjectName(QStringLiteral("EName"));
    nameLabel->setBuddy(m_name);
    auto* savedLabel = new QLabel(QStringLiteral("&Saved layouts:"), this);
    m_saved = new QListWidget(this);
    m_saved->setObjectName(QStringLiteral("LBSavedLayouts"));
    savedLabel->setBuddy(m_saved);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("BOK"));
    m_ok->setToolTip(QStringLiteral("Apply the changes to the test run"));
    // Enter in the name field presses OK. Cancel and Help give up auto-default so that they cannot
    // take that role when focused.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("BCancel"));
    m_cancel->setToolTip(QStringLiteral("Discard changes"));
    m_cancel->setAutoDefault(false);
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_help->setObjectName(QStringLiteral("BHelp"));
    m_help->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(m_name);
    layout->addWidget(savedLabel);
    layout->addWidget(m_saved, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    layout->addLayout(buttons);
    resize(340, 360);

    connect(m_saved, &QListWidget::itemClicked, this, [this] { LBSavedLayoutsClick(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_help, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpContext); });
}

void TCreateLayoutTmplDialog::Open(const QStringList& savedNames, std::function<bool(const QString&)> check,
    std::function<void(const QString&)> accepted)
{
    // Each opening starts from nothing: fresh names, no current row and an empty name field.
    m_saved->clear();
    m_saved->addItems(savedNames);
    m_saved->setCurrentRow(-1);
    m_saved->clearSelection();
    m_name->clear();
    // Opening the dialog again while it is still shown replaces both functions, and the earlier
    // request's operation is then not called.
    m_check = std::move(check);
    m_accepted = std::move(accepted);
    show();
    raise();
    activateWindow();
    m_name->setFocus();
}

void TCreateLayoutTmplDialog::LBSavedLayoutsClick()
{
    // The clicked name is copied as a starting point for the new one. Without a current item the
    // typed text stays.
    if (QListWidgetItem* item = m_saved->currentItem())
        m_name->setText(item->text());
}

void TCreateLayoutTmplDialog::OkClick()
{
    // The name is copied out before anything else runs. If the check refuses it, the dialog stays
    // open with both functions kept for another try; without a check, each name passes.
    const QString name = m_name->text();
    if (m_check && !m_check(name))
        return;
    // The operation runs once; the dialog is hidden first so that what it opens comes in front.
    const std::function<void(const QString&)> accepted = std::move(m_accepted);
    // Both are emptied before the call, not after it: if the operation leads to Open again, a
    // later clearing would wipe out the new functions.
    m_accepted = nullptr;
    m_check = nullptr;
    hide();
    if (accepted)
        accepted(name);
}

void TCreateLayoutTmplDialog::reject()
{
    // Cancel, Escape and the window's close button end up here. Dropping the functions means the
    // request ends without calling its operation, and hiding keeps the dialog for the next Open.
    m_accepted = nullptr;
    m_check = nullptr;
    hide();
    raiseEditor();
}

// ---- the manager's hooks

TManageLayoutDialog* OpenManageLayouts()
{
    // After a close by the user this still gives the hidden dialog until the event loop has
    // deleted it; the manager's hooks clear the pointer at once.
    return manageDialog().data();
}

void ForgetManageLayoutBounds()
{
    KeptBounds(manageBoundsKey(TManageLayoutMode::Manage)) = TFormBounds();
    KeptBounds(manageBoundsKey(TManageLayoutMode::LoadAssign)) = TFormBounds();
}

TCreateLayoutTmplDialog* CreateLayoutDialog()
{
    return createDialog().data();
}

void InstallLayoutDialogs()
{
    TLayoutWindows& windows = Gui().LayoutWindows;
    windows.ShowManageLayouts = [](TLayoutManager& manager, bool loadAssign, int32_t plateSize,
                                    const std::optional<QStringList>& measuredWells) {
        // A new dialog at each opening.
        if (TManageLayoutDialog* old = manageDialog()) {
            // The pointer is cleared first, so that OpenManageLayouts no longer gives out a dialog
            // that is on its way to deletion.
            manageDialog() = nullptr;
            old->CloseByManager();
        }
        auto* dialog = new TManageLayoutDialog(manager,
            loadAssign ? TManageLayoutMode::LoadAssign : TManageLayoutMode::Manage, QApplication::activeWindow());
        manageDialog() = dialog;
        // The wells and then the list go in before show, so the dialog first appears already
        // filled.
        dialog->SetTestRunWells(plateSize, measuredWells);
        dialog->ReloadLayouts();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };
    windows.CloseManageLayouts = [] {
        if (TManageLayoutDialog* dialog = manageDialog()) {
            manageDialog() = nullptr;
            dialog->CloseByManager();
        }
        // An open editor comes to the front even when there was no dialog to close.
        raiseEditor();
    };
    windows.ReloadManageLayouts = [] {
        // Later: a rename reloads from inside the list's own edit.
        if (TManageLayoutDialog* dialog = manageDialog())
            QTimer::singleShot(0, dialog, [dialog] { dialog->ReloadLayouts(); });
    };
    windows.AskNewLayoutName
        = [](std::function<bool(const QString&)> check, std::function<void(const QString&)> accepted) {
              if (!createDialog())
                  createDialog() = new TCreateLayoutTmplDialog(QApplication::activeWindow());
              // The names are read from the saved layouts at each request, so a reused dialog does
              // not offer an old list.
              createDialog()->Open(savedNames(), std::move(check), std::move(accepted));
          };
}

} // namespace kivo
