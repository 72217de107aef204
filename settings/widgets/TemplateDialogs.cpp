/*
 * Puts the template windows on screen and leaves their state to controllers: one window for
 * saving, assigning or creating a button, one for managing templates and one for the template
 * buttons. Input goes from a widget to its controller, the controller signals a change, and
 * Refresh copies the state back, blocking signals or comparing values where the copy would count
 * as new input. Grids receive their models after construction, and sorting, column widths and
 * selection handling follow that binding. The handle classes near the end own the windows through
 * guarded pointers, and the settings factory gives them out as plain interfaces.
 */
#include "settings/widgets/TemplateDialogs.h"

#include "core/ProgramServices.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/GuiRegistry.h"
#include "core/widgets/ZEPCommonDialog.h"
#include "settings/SettingsFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace kivo {

namespace {

// Widths of the first and last columns of the attributes grid; the two columns between them share
// the rest, see ColumnLeft.
constexpr int FixedColumnWidth = 70;
constexpr int MatchColumnWidth = 50;
constexpr int AttributeRowHeight = 20;
const QColor MismatchFill(255, 0, 17);
const QColor MismatchFrame(255, 0, 0);

// The controls in the order the form lists them; hidden ones are passed over by the focus chain.
void setTabChain(std::initializer_list<QWidget*> chain)
{
    // Links neighbours pairwise, so n widgets need n - 1 calls. The list must hold at least one
    // widget, because it + 1 is compared with the end before anything else is checked.
    for (auto it = chain.begin(); it + 1 != chain.end(); ++it)
        QWidget::setTabOrder(*it, *(it + 1));
}

// Returns a grid without a model. The caller binds one later and then calls fitColumns, which
// replaces the stretched last section set here with its own widths.
QTableView* makeGrid(QWidget* parent, bool multiSelect)
{
    auto* grid = new QTableView(parent);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSortingEnabled(true);
    grid->verticalHeader()->hide();
    // Row height follows the font: a font 14 pixels high gives rows of 20.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setMinimumHeight(120);
    return grid;
}

// The texts set the widths; "Allowed methods" (or the method) takes what the others leave.
void fitColumns(QTableView* grid)
{
    // Call this only after setModel: the column count comes from the model, and a resize mode can
    // be set only for a section that exists.
    QHeaderView* header = grid->horizontalHeader();
    header->setStretchLastSection(false);
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        header->setSectionResizeMode(column, column == 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

// The buddy ties the label to its control for focus and accessibility. A shortcut would also need
// an "&" in the text, and the labels made here have none.
QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// Selected rows in row order.
std::vector<int> selectedRows(const QTableView* grid)
{
    std::vector<int> rows;
    // A view has no selection model until a model is set, so an unbound grid counts as having
    // nothing selected.
    if (!grid->selectionModel())
        return rows;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows() returns the rows in no promised order; sorting them gives the controllers the
    // templates or protocols as they stand on screen.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Does nothing for a hidden window, so the handles call show() first and the manager's
// BringToFront hook cannot make a closed manager appear.
void bringToFront(QWidget* window)
{
    if (!window->isVisible())
        return;
    window->raise();
    window->activateWindow();
}

} // namespace

// ---- TAttributesGrid

TAttributesGrid::TAttributesGrid(const TTemplateDialogController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    QFont small(QStringLiteral("Tahoma"));
    small.setPointSize(8);
    setFont(small);
    // Three rows of 20 pixels plus one for the closing line make 61. With the fixed vertical
    // policy the layout keeps to the height in sizeHint, so both places must use the same sum.
    setMinimumHeight(3 * AttributeRowHeight + 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TAttributesGrid::sizeHint() const
{
    return {633, 3 * AttributeRowHeight + 1};
}

// Left edge of a column; column 4 stands for the right edge of the last one. At a width of 633,
// free is 633 - 1 - 70 - 50 = 512, which puts the edges at 0, 70, 326, 582 and 632. The lower
// bound of 2 keeps the middle columns from getting a negative width in a very narrow window.
int TAttributesGrid::ColumnLeft(int column) const
{
    // The template and run columns share what the fixed columns leave.
    const int free = std::max(width() - 1 - FixedColumnWidth - MatchColumnWidth, 2);
    switch (column) {
    case 0:
        return 0;
    case 1:
        return FixedColumnWidth;
    case 2:
        return FixedColumnWidth + free / 2;
    case 3:
        return FixedColumnWidth + free;
    default:
        return width() - 1;
    }
}

// QRect built from two points includes both corners, so neighbouring cells share a line of pixels.
// Row 1, column 0 runs from (0, 20) to (70, 40), and row 2 starts at y = 40 again.
QRect TAttributesGrid::CellRect(int row, int column) const
{
    return QRect(QPoint(ColumnLeft(column), row * AttributeRowHeight),
        QPoint(ColumnLeft(column + 1), (row + 1) * AttributeRowHeight));
}

// Reads every cell from the controller at each paint and stores nothing, so a call to update() is
// enough to show new values. The controller must therefore live as long as the grid can be
// painted.
void TAttributesGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            const TAttributeCell cell = m_controller.AttributeCell(row, column);
            const QRect box = CellRect(row, column);
            // A mismatch wins over the grey of a fixed cell. Cells are painted left to right and
            // top to bottom, so a later neighbour paints over the line it shares with an earlier
            // one.
            painter.fillRect(box, cell.Mismatch ? MismatchFill : (cell.Fixed ? QColor(Qt::lightGray) : Qt::white));
            painter.setPen(cell.Mismatch ? MismatchFrame : QColor(Qt::gray));
            // drawRect puts its right and bottom lines one pixel beyond the QRect. The mismatch
            // frame is pulled in by one so that it stays on the red cell.
            painter.drawRect(box.adjusted(0, 0, cell.Mismatch ? -1 : 0, cell.Mismatch ? -1 : 0));
            painter.setPen(Qt::black);
            // The text box is 3 pixels narrower on the left and 2 on the right; the 5 taken off
            // the eliding width must match that sum, or long texts would be cut off without dots.
            painter.drawText(box.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                painter.fontMetrics().elidedText(cell.Text, Qt::ElideRight, box.width() - 5));
        }
}

// ---- TOpenOrSaveTemplateDialog

TOpenOrSaveTemplateDialog::TOpenOrSaveTemplateDialog(
    std::unique_ptr<TTemplateDialogController> controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(std::move(controller))
{
    // The layout record comes from the controller and decides captions, visible parts and minimum
    // height. All controls are created whatever the mode, so the other methods can use any of them
    // without a null check.
    const TTemplateDialogLayout& layout = m_controller->Layout();
    setWindowTitle(layout.Caption);
    setProperty("HelpContext", layout.HelpContext);
    setModal(false);

    m_header = new QLabel(this);
    m_templates = makeGrid(this, false);
    m_protocols = makeGrid(this, true);
    // The one label serves whichever grid is in use, and its buddy is chosen to match.
    m_gridLabel
        = labelFor(layout.ProtocolGrid ? QStringLiteral("Select a Protocol:") : QStringLiteral("Select a Templates:"),
            layout.ProtocolGrid ? m_protocols : m_templates, this);
    m_name = new QLineEdit(this);
    m_nameLabel = labelFor(QStringLiteral("Template name:"), m_name, this);
    m_description = new QPlainTextEdit(this);
    m_description->setMinimumHeight(60);
    // Tab would otherwise put a tab character into the text and hold the focus in the memo.
    m_description->setTabChangesFocus(true);
    m_descriptionLabel = labelFor(QStringLiteral("Description:"), m_description, this);
    m_attributes = new TAttributesGrid(*m_controller, this);
    m_attributesLabel = new QLabel(QStringLiteral("Verify Attributes:"), this);
    m_assignedLabel = new QLabel(this);
    m_buttonName = new QLineEdit(this);
    m_buttonNameLabel = labelFor(QStringLiteral("Button name:"), m_buttonName, this);
    m_protocolCheck = new QCheckBox(m_controller->TargetName(), this);
    m_protocolLabel = labelFor(QStringLiteral("Assign template also to the protocol:"), m_protocolCheck, this);
    m_confirm = new QPushButton(layout.ButtonText, this);
    m_confirm->setDefault(true);
    // "&Create" keeps its letter; Close steps aside to Alt+L.
    const bool confirmTakesC = layout.ButtonText.contains(QLatin1String("&C"), Qt::CaseInsensitive);
    m_close = new QPushButton(confirmTakesC ? QStringLiteral("C&lose") : QStringLiteral("&Close"), this);
    m_help = new QPushButton(QStringLiteral("&Help"), this);

    // The controls must exist before these calls. Signals are connected after the layout is done,
    // and Refresh comes last to fill everything from the controller.
    LayOut();
    ShowLayoutParts();
    setTabChain(
        {m_templates, m_protocols, m_name, m_description, m_buttonName, m_protocolCheck, m_confirm, m_close, m_help});

    ConnectControls();

    // At least 520 high, more if the mode asks for it: a MinHeight of 400 gives 520, one of 600
    // gives 600. RestoreBounds follows, so that this default does not overwrite the bounds it
    // sets.
    resize(680, std::max(layout.MinHeight, 520));
    RestoreBounds(this, QStringLiteral("OpenOrSaveTemplateForm"));
    Refresh();
}

// Places both grids and all the fields in one column. Hidden widgets take no room in a box layout,
// so the same arrangement serves each mode once ShowLayoutParts has run.
void TOpenOrSaveTemplateDialog::LayOut()
{
    const TTemplateDialogLayout& layout = m_controller->Layout();
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_header);
    main->addWidget(m_gridLabel);
    main->addWidget(m_templates, 1);
    main->addWidget(m_protocols, 1);
    main->addWidget(m_nameLabel);
    main->addWidget(m_name);
    main->addWidget(m_descriptionLabel);
    // With the name field in use the description takes a share of the spare height beside the
    // grid; otherwise the spare height goes to the visible grid.
    main->addWidget(m_description, layout.NameEdit ? 1 : 0);
    main->addWidget(m_attributesLabel);
    main->addWidget(m_attributes);
    main->addWidget(m_assignedLabel);
    main->addWidget(m_buttonNameLabel);
    main->addWidget(m_buttonName);
    auto* protocolRow = new QHBoxLayout;
    protocolRow->addWidget(m_protocolLabel);
    protocolRow->addWidget(m_protocolCheck, 1);
    main->addLayout(protocolRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_close);
    buttons->addWidget(m_help);
    main->addLayout(buttons);
}

// Only the parts the dialog's mode uses are shown.
void TOpenOrSaveTemplateDialog::ShowLayoutParts()
{
    const TTemplateDialogLayout& layout = m_controller->Layout();
    m_header->setVisible(layout.Header);
    m_gridLabel->setVisible(layout.TemplateGrid || layout.ProtocolGrid);
    m_templates->setVisible(layout.TemplateGrid);
    m_protocols->setVisible(layout.ProtocolGrid);
    m_nameLabel->setVisible(layout.NameEdit);
    m_name->setVisible(layout.NameEdit);
    m_descriptionLabel->setVisible(layout.Description);
    m_description->setVisible(layout.Description);
    m_description->setReadOnly(layout.DescriptionReadOnly);
    m_attributesLabel->setVisible(layout.AttributesGrid);
    m_attributes->setVisible(layout.AttributesGrid);
    m_assignedLabel->setVisible(layout.AssignedLabel);
    m_buttonNameLabel->setVisible(layout.ButtonName);
    m_buttonName->setVisible(layout.ButtonName);
    m_protocolLabel->setVisible(layout.ProtocolCheck);
    m_protocolCheck->setVisible(layout.ProtocolCheck);
    setMinimumSize(640, layout.MinHeight);
}

// Fills the two line edits before connecting them and passes each later edit on to the controller.
// The Changed signal leads back to Refresh, which has to avoid feeding its own writes in here
// again.
void TOpenOrSaveTemplateDialog::ConnectControls()
{
    m_name->setText(m_controller->TemplateName());
    m_buttonName->setText(m_controller->ButtonNameText());
    // textEdited fires for typing only, not for setText, so Refresh can write to the name field
    // without calling the controller again.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller->SetTemplateName(text); });
    connect(m_buttonName, &QLineEdit::textEdited, this,
        [this](const QString& text) { m_controller->SetButtonNameText(text); });
    // textChanged also fires when the program sets the text. The read-only test keeps a
    // description that is merely displayed from being stored as an edit; Refresh blocks the signal
    // for the same reason.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_description->isReadOnly())
            m_controller->SetDescription(m_description->toPlainText());
    });
    connect(m_protocolCheck, &QCheckBox::toggled, this, [this](bool on) { m_controller->SetProtocolChecked(on); });
    connect(m_confirm, &QPushButton::clicked, this, &TOpenOrSaveTemplateDialog::Confirm);
    connect(m_close, &QPushButton::clicked, this, [this] { m_controller->BCloseClick(); });
    connect(m_help, &QPushButton::clicked, this, [this] { ShowHelpTopic(m_controller->Layout().HelpContext); });
    connect(m_controller.get(), &TTemplateDialogController::Changed, this, &TOpenOrSaveTemplateDialog::Refresh);
    connect(m_controller.get(), &TTemplateDialogController::SelectionChanged, this,
        &TOpenOrSaveTemplateDialog::FocusSelectedTemplate);
    // A close asked for by the controller must not be put to CanClose again. close() runs
    // closeEvent before it returns, so the flag covers this one call and a later close by the user
    // is checked as usual.
    connect(m_controller.get(), &TTemplateDialogController::CloseRequested, this, [this] {
        m_closing = true;
        close();
        m_closing = false;
    });
}

TOpenOrSaveTemplateDialog::~TOpenOrSaveTemplateDialog() = default;

// Hands the current field contents over once more before the action, so the controller works with
// what is on screen even if a text was set without an edit signal. All modes other than save and
// new button end in an assignment.
void TOpenOrSaveTemplateDialog::Confirm()
{
    switch (m_controller->Mode()) {
    case tdmSave:
        m_controller->SetTemplateName(m_name->text());
        m_controller->SetDescription(m_description->toPlainText());
        m_controller->BSaveClick();
        break;
    case tdmNewButton:
        m_controller->SetButtonNameText(m_buttonName->text());
        m_controller->BCreateClick();
        break;
    default:
        m_controller->SetButtonNameText(m_buttonName->text());
        m_controller->BAssignClick();
        break;
    }
}

// Lets the controller prepare itself at each show, then binds the models its layout asks for. bind
// is true while the template grid has no model; once it has one, a further show skips the binding
// and so does not connect the selection a second time.
void TOpenOrSaveTemplateDialog::showEvent(QShowEvent* event)
{
    const bool bind = m_templates->model() == nullptr;
    m_controller->FormShow();
    if (bind) {
        if (m_controller->Layout().TemplateGrid && m_controller->TemplateModel()) {
            m_templates->setModel(m_controller->TemplateModel());
            m_templates->sortByColumn(0, Qt::AscendingOrder);
            // The selection model comes into being with setModel, so this connection cannot be
            // made in the constructor.
            connect(m_templates->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TOpenOrSaveTemplateDialog::TemplateSelectionChanged);
            fitColumns(m_templates);
            // The controller may already have a selected template, which could not be shown before
            // the grid had its rows.
            FocusSelectedTemplate();
        }
        if (m_controller->Layout().ProtocolGrid && m_controller->ProtocolModel()) {
            m_protocols->setModel(m_controller->ProtocolModel());
            m_protocols->sortByColumn(0, Qt::AscendingOrder);
            connect(m_protocols->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TOpenOrSaveTemplateDialog::ProtocolSelectionChanged);
            fitColumns(m_protocols);
        }
    }
    QDialog::showEvent(event);
}

// Asks the controller before closing, except when the controller itself requested the close. An
// ignored event leaves the window open.
void TOpenOrSaveTemplateDialog::closeEvent(QCloseEvent* event)
{
    if (!m_closing && !m_controller->CanClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TOpenOrSaveTemplateDialog::TemplateSelectionChanged()
{
    std::vector<TTemplateXMLFile*> selected;
    // The grid shows the model directly, without a proxy, so a view row is also the model row that
    // TemplateAt expects, whatever the sort order. An empty selection is passed on as an empty
    // vector.
    for (int row : selectedRows(m_templates))
        selected.push_back(m_controller->TemplateModel()->TemplateAt(row));
    m_controller->SetSelectedTemplates(selected);
}

void TOpenOrSaveTemplateDialog::ProtocolSelectionChanged()
{
    std::vector<TProtocol*> selected;
    for (int row : selectedRows(m_protocols))
        selected.push_back(m_controller->ProtocolModel()->ProtocolAt(row));
    m_controller->SetSelectedProtocols(selected);
}

// Shows the controller's selection in the grid, the opposite way to TemplateSelectionChanged.
void TOpenOrSaveTemplateDialog::FocusSelectedTemplate()
{
    TTemplateData* model = m_controller->TemplateModel();
    // Before the first show the grid has no model yet; showEvent calls this method again after
    // binding.
    if (!model || m_templates->model() != model)
        return;
    const int row = model->RowOf(m_controller->SelectedTemplate());
    // Without the blocker, selecting the row would report back to the controller as if the user
    // had clicked. Blocking also keeps the view from hearing of the change, hence the explicit
    // viewport update at the end.
    const QSignalBlocker blocker(m_templates->selectionModel());
    // A negative row means the selected template is not in the list, and the grid then shows no
    // selection.
    if (row < 0) {
        m_templates->clearSelection();
    } else {
        m_templates->selectRow(row);
        m_templates->setCurrentIndex(model->index(row, 0));
    }
    m_templates->viewport()->update();
}

// Copies the controller's state into the controls. It can run while the user is typing, so the
// texts are replaced only if they differ: setting the same text again would move the cursor.
void TOpenOrSaveTemplateDialog::Refresh()
{
    m_header->setText(m_controller->HeaderText());
    if (m_controller->Layout().NameEdit || m_controller->Mode() != tdmSave)
        if (m_name->text() != m_controller->TemplateName())
            m_name->setText(m_controller->TemplateName());
    // The description keeps its lines apart by "\r"; the memo by line feeds.
    QString shown = m_controller->Description();
    // The comparison needs the memo's form: "a\rb" becomes "a\nb", the way toPlainText returns it.
    // Comparing the raw text would find a difference each time there is more than one line.
    shown.replace(u'\r', u'\n');
    if (m_description->toPlainText() != shown) {
        const QSignalBlocker blocker(m_description);
        m_description->setPlainText(shown);
    }
    m_assignedLabel->setText(m_controller->AssignedLabel());
    const TTemplateDialogMode mode = m_controller->Mode();
    // Saving and creating a button stay available at all times; in the other modes the controller
    // decides whether there is something to assign.
    m_confirm->setEnabled(mode == tdmSave || mode == tdmNewButton || m_controller->AssignEnabled());
    m_protocolCheck->setEnabled(m_controller->ProtocolCheckEnabled());
    m_protocolLabel->setEnabled(m_controller->ProtocolCheckEnabled());
    {
        // toggled also fires for setChecked, so the signal is blocked while the controller's own
        // value is shown.
        const QSignalBlocker blocker(m_protocolCheck);
        m_protocolCheck->setChecked(m_controller->ProtocolChecked());
    }
    m_attributes->update();
}

// Returns a reference to one shared pointer, so that callers can both read and replace it.
// QPointer turns null when the window is deleted, so test it before use.
QPointer<TOpenOrSaveTemplateDialog>& OpenOrSaveTemplateDialog()
{
    static QPointer<TOpenOrSaveTemplateDialog> dialog;
    return dialog;
}

// Holds the window for the modes other than save, whether a handle or the template manager opened
// it.
QPointer<TOpenOrSaveTemplateDialog>& AssignTemplateDialog()
{
    static QPointer<TOpenOrSaveTemplateDialog> dialog;
    return dialog;
}

// ---- TManageTemplateDialog

TManageTemplateDialog::TManageTemplateDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Manage Templates"));
    setProperty("HelpContext", 4300);
    setAcceptDrops(true);
    // The controller is a member of the window, so this pointer stays valid for the controller's
    // whole life.
    m_controller.Owner = this;

    m_grid = makeGrid(this, true);
    m_description = new QPlainTextEdit(this);
    m_description->setReadOnly(true);
    m_description->setMinimumHeight(60);
    m_description->setTabChangesFocus(true);
    m_methods = new QComboBox(this);
    m_protocolsList = new QComboBox(this);
    m_assign = new QPushButton(QStringLiteral("&Assign Protocol(s)..."), this);
    m_assign->setToolTip(QStringLiteral("Select one or more protocols to assign it to the template"));
    m_remove = new QPushButton(QStringLiteral("&Remove Protocol(s)..."), this);
    m_remove->setToolTip(QStringLiteral("Remove the protocol(s) assigned to the selected template."));
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_delete->setToolTip(QStringLiteral("Delete the selected template."));
    m_export = new QPushButton(QStringLiteral("&Export Template..."), this);
    m_export->setToolTip(QStringLiteral("Export the selected template."));
    m_import = new QPushButton(QStringLiteral("&Import Template..."), this);
    m_import->setToolTip(QStringLiteral("Import template."));
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);

    auto* main = new QVBoxLayout(this);
    main->addWidget(labelFor(QStringLiteral("Templates:"), m_grid, this));
    main->addWidget(m_grid, 1);
    auto* lists = new QGridLayout;
    lists->addWidget(labelFor(QStringLiteral("Allowed methods"), m_methods, this), 0, 0);
    lists->addWidget(m_methods, 1, 0);
    lists->addWidget(labelFor(QStringLiteral("Assigned Protocols"), m_protocolsList, this), 0, 1);
    lists->addWidget(m_protocolsList, 1, 1);
    main->addLayout(lists);
    main->addWidget(labelFor(QStringLiteral("Template description:"), m_description, this));
    main->addWidget(m_description);
    auto* actions = new QHBoxLayout;
    for (QPushButton* button : {m_assign, m_remove, m_delete, m_export, m_import})
        actions->addWidget(button);
    main->addLayout(actions);
    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    closing->addWidget(m_help);
    closing->addWidget(m_close);
    main->addLayout(closing);
    setMinimumSize(720, 460);

    // The order follows the screen from top to bottom, with the action buttons before Help and
    // Close.
    setTabChain({m_grid, m_methods, m_protocolsList, m_description, m_assign, m_remove, m_delete, m_export, m_import,
        m_help, m_close});

    // The controller opens windows only through these hooks. They capture this window, which is
    // why the destructor clears the one for closing.
    m_controller.OpenAssignDialog = [this](TTemplateXMLFile* file) { OpenAssignDialog(file); };
    m_controller.CloseAssignDialog = [this] { CloseAssignDialog(); };
    m_controller.BringToFront = [this] { bringToFront(this); };
    // Returns nothing if the dialog ends in any way but OK, and an empty list if OK is pressed
    // with no box ticked, so the controller can tell cancelling from choosing none.
    m_controller.ChooseProtocols
        = [this](const QString& name, const QStringList& protocols) -> std::optional<QStringList> {
        TZEPDialog chooser(this, -1, -1);
        chooser.setWindowTitle(QStringLiteral("Remove Protocols from Template"));
        chooser.AddTextLine(QStringLiteral("Select the protocols to remove from the template"), false);
        chooser.AddTextLine(name + u':', false);
        // One box for each protocol, in list order: the indices from GetCheckedBoxes are used
        // below as positions in protocols, so leaving one out here would shift the names.
        for (const QString& protocol : protocols)
            chooser.AddCheckBox(protocol, false, false);
        const int ok = chooser.AddButton(QStringLiteral("OK"), true, false, false);
        chooser.AddButton(QStringLiteral("Cancel"), false, true, false);
        chooser.UpdateLayout(true);
        chooser.exec();
        if (chooser.PressedButton() != ok)
            return std::nullopt;
        QStringList ticked;
        for (int index : chooser.GetCheckedBoxes())
            ticked << protocols.at(index);
        return ticked;
    };
    connect(&m_controller, &TManageTemplateController::Changed, this, &TManageTemplateDialog::Refresh);
    connect(&m_controller, &TManageTemplateController::ListRebound, this, &TManageTemplateDialog::Rebind);
    connect(m_assign, &QPushButton::clicked, this, [this] { m_controller.BAssignClick(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { m_controller.BRemoveProtClick(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_controller.BDeleteTemplateClick(); });
    connect(m_export, &QPushButton::clicked, this, [this] { m_controller.BExportTemplateClick(); });
    connect(m_import, &QPushButton::clicked, this, [this] { m_controller.BImportTemplateClick(); });
    connect(m_help, &QPushButton::clicked, this, [] { ShowHelpTopic(4300); });
    // The assign window goes first, because closing the manager only hides it and does not destroy
    // its child windows.
    connect(m_close, &QPushButton::clicked, this, [this] {
        CloseAssignDialog();
        close();
    });

    resize(760, 500);
    RestoreBounds(this, QStringLiteral("ManageTemplateForm"));
    Refresh();
}

// Runs while m_controller still exists, since members are destroyed after this body. Clearing the
// hook afterwards keeps the controller from calling into a window that is being taken down.
TManageTemplateDialog::~TManageTemplateDialog()
{
    CloseAssignDialog();
    m_controller.CloseAssignDialog = nullptr;
}

// Shows the controller's current model in the grid. Sorting, column widths and the selection
// connection belong to the binding and are all set up again.
void TManageTemplateDialog::Rebind()
{
    // setModel creates a new selection model but does not delete the old one. It has to be fetched
    // beforehand and is deleted only after the view has let go of it.
    QItemSelectionModel* oldSelection = m_grid->selectionModel();
    m_grid->setModel(m_controller.Model());
    delete oldSelection;
    if (m_grid->selectionModel())
        connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TManageTemplateDialog::SelectionChanged);
    m_grid->sortByColumn(0, Qt::AscendingOrder);
    fitColumns(m_grid);
}

void TManageTemplateDialog::SelectionChanged()
{
    std::vector<TTemplateXMLFile*> selection;
    for (int row : selectedRows(m_grid))
        selection.push_back(m_controller.Model()->TemplateAt(row));
    // An empty selection is first reported through FilterChanged(false); SetSelection still
    // follows, so the controller gets the empty vector too.
    if (selection.empty())
        m_controller.FilterChanged(false);
    m_controller.SetSelection(selection);
}

void TManageTemplateDialog::Refresh()
{
    m_description->setPlainText(m_controller.Description());
    // Both combo boxes only display lists and have no connections here, so they can be emptied and
    // refilled freely. An entry the user had picked is not kept.
    m_methods->clear();
    m_methods->addItems(m_controller.MethodItems());
    m_protocolsList->clear();
    m_protocolsList->addItems(m_controller.ProtocolItems());
    m_assign->setEnabled(m_controller.AssignEnabled());
    m_delete->setEnabled(m_controller.DeleteEnabled());
    m_export->setEnabled(m_controller.ExportEnabled());
    m_remove->setEnabled(m_controller.RemoveEnabled());
}

// Opens the assign window for one template file as a child of the manager. It deletes itself when
// closed, and its confirmation reaches the manager's controller with the protocols chosen there.
void TManageTemplateDialog::OpenAssignDialog(TTemplateXMLFile* templateFile)
{
    auto* dialog = new TOpenOrSaveTemplateDialog(std::make_unique<TTemplateDialogController>(templateFile), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowFlag(Qt::Window);
    dialog->Controller().OnConfirm = [this](TTemplateDialogController& confirmed) {
        m_controller.AssignSelectedProtocols(confirmed.SelectedProtocols());
    };
    m_assignDialog = dialog;
    // Also entered in the shared pointer, so code that looks up the assign window finds this one.
    AssignTemplateDialog() = dialog;
    dialog->show();
}

void TManageTemplateDialog::CloseAssignDialog()
{
    // Also called from the dialog's own confirm: it goes after the event.
    if (m_assignDialog) {
        // The member is cleared before the window is hidden, so a nested call finds nothing left
        // to close. hide() sends no close event, so CanClose is not asked.
        TOpenOrSaveTemplateDialog* dialog = m_assignDialog;
        m_assignDialog = nullptr;
        dialog->hide();
        dialog->deleteLater();
    }
}

void TManageTemplateDialog::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the manager and the selection stay for the next show.
    event->accept();
    hide();
}

// Accepts a drag as soon as it carries URLs; whether they are local files is sorted out in
// dropEvent.
void TManageTemplateDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TManageTemplateDialog::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // Web addresses and other remote URLs are passed over. If nothing local remains, FilesDropped
    // still runs, with an empty list.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    // The first row becomes current before the files are handled; an unbound or empty grid has no
    // row to choose.
    if (m_grid->model() && m_grid->model()->rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
    m_grid->setFocus();
    // Override cursors form a stack, so each one set must be restored once, or the wait cursor
    // would stay on for the whole program.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_controller.FilesDropped(paths);
    QApplication::restoreOverrideCursor();
}

// ---- TManageTemplateButtonsDialog

TManageTemplateButtonsDialog::TManageTemplateButtonsDialog(IKivoFormHost* host, QWidget* parent)
    : QDialog(parent)
    , m_controller(host)
{
    setWindowTitle(QStringLiteral("Manage Template Buttons"));
    setProperty("HelpContext", 4430);
    m_list = new QListWidget(this);
    m_list->setIconSize(QSize(32, 32));
    m_add = new QPushButton(QStringLiteral("Add Button"), this);
    m_delete = new QPushButton(QStringLiteral("Delete Button"), this);
    m_change = new QPushButton(QStringLiteral("Change Button"), this);
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);

    auto* main = new QHBoxLayout(this);
    main->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_add, m_delete, m_change})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(m_help);
    buttons->addWidget(m_close);
    main->addLayout(buttons);
    setMinimumSize(420, 300);

    // The constructor does not call Refresh: the list stays empty until the controller signals a
    // change, and showEvent asks for the update.
    connect(&m_controller, &TManageTemplateButtonsController::Changed, this, &TManageTemplateButtonsDialog::Refresh);
    // A selected item, not the current one: the list makes an item current when it takes the focus.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // Row -1 stands for no selection. The comparison spares the controller a call when the
        // list merely shows the item that is already current.
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        const int row = selected.isEmpty() ? -1 : m_list->row(selected.front());
        if (row != m_controller.CurrentItem())
            m_controller.SetCurrentItem(row);
    });
    connect(m_add, &QPushButton::clicked, this, [this] { m_controller.BAddClick(); });
    connect(m_change, &QPushButton::clicked, this, [this] { m_controller.BChangeClick(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_controller.BDeleteClick(); });
    connect(m_help, &QPushButton::clicked, this, [] { ShowHelpTopic(4430); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    resize(460, 320);
    RestoreBounds(this, QStringLiteral("ManageTemplateButtons"));
}

// Clearing drops the selection and can set off the handler above, which uses m_controller. Here
// the controller still exists; the base class deletes the list only after the members are gone.
TManageTemplateButtonsDialog::~TManageTemplateButtonsDialog()
{
    m_list->clear();
}

// Updates on each show, so changes made while the window was hidden appear when it returns.
void TManageTemplateButtonsDialog::showEvent(QShowEvent* event)
{
    m_controller.UpdateList();
    QDialog::showEvent(event);
}

// Signals stay blocked throughout, because clearing the list or setting the row would otherwise
// call SetCurrentItem in the middle of the update.
void TManageTemplateButtonsDialog::Refresh()
{
    const QSignalBlocker blocker(m_list);
    // With an unchanged count the texts are replaced in place and the items stay: renaming one of
    // three buttons keeps all three items, while adding a fourth rebuilds the list.
    if (m_list->count() != m_controller.Items().size()) {
        m_list->clear();
        m_list->addItems(m_controller.Items());
    } else {
        for (int i = 0; i < m_list->count(); ++i)
            m_list->item(i)->setText(m_controller.Items().at(i));
    }
    if (m_controller.CurrentItem() < 0)
        m_list->clearSelection();
    else
        m_list->setCurrentRow(m_controller.CurrentItem());
    m_add->setEnabled(m_controller.AddEnabled());
    m_delete->setEnabled(m_controller.DeleteEnabled());
    m_change->setEnabled(m_controller.ChangeEnabled());
}

// ---- the factory

namespace {

// Owns one template window and offers it through ITemplateDialog. The window has no parent and is
// held by a QPointer, so if it is deleted elsewhere the getters return empty values and the other
// calls do nothing.
class TTemplateDialogHandle : public ITemplateDialog {
public:
    TTemplateDialogHandle(const QString& name, bool hasCycles, TMessTypID messTyp, TTemplateDialogMode mode)
        : m_form(
            new TOpenOrSaveTemplateDialog(std::make_unique<TTemplateDialogController>(name, hasCycles, messTyp, mode)))
    {
        (mode == tdmSave ? OpenOrSaveTemplateDialog() : AssignTemplateDialog()) = m_form;
    }
    // deleteLater leaves the window alive until the event loop runs again. OnConfirm captures this
    // handle, so it is cleared first; otherwise a late confirmation would reach a destroyed
    // object.
    ~TTemplateDialogHandle() override
    {
        if (m_form) {
            m_form->Controller().OnConfirm = nullptr;
            m_form->hide();
            m_form->deleteLater();
        }
    }
    void SetOnConfirm(std::function<void(ITemplateDialog&)> handler) override
    {
        // Wraps the caller's handler so that it receives this handle instead of the controller. An
        // empty handler is allowed and is tested when the confirmation arrives.
        if (m_form)
            m_form->Controller().OnConfirm = [this, handler = std::move(handler)](TTemplateDialogController&) {
                if (handler)
                    handler(*this);
            };
    }
    QString GetTemplateName() const override { return m_form ? m_form->Controller().TemplateName() : QString(); }
    QString GetDescription() const override { return m_form ? m_form->Controller().Description() : QString(); }
    QString GetButtonName() const override { return m_form ? m_form->Controller().ButtonName() : QString(); }
    TTemplateXMLFile* GetSelectedTemplate() const override
    {
        return m_form ? m_form->Controller().SelectedTemplate() : nullptr;
    }
    void SetDescriptionLines(const QStringList& lines) override
    {
        if (m_form)
            m_form->Controller().SetDescriptionLines(lines);
    }
    void SelectTemplateByName(const QString& name) override
    {
        if (m_form)
            m_form->Controller().SelectTemplateByName(name);
    }
    void Show() override
    {
        if (!m_form)
            return;
        m_form->show();
        bringToFront(m_form);
    }

private:
    QPointer<TOpenOrSaveTemplateDialog> m_form;
};

// Owns the manager window. Closing the window merely hides it, so the same handle can show it
// again with its selection kept.
class TManageTemplatesHandle : public IManageTemplatesDialog {
public:
    TManageTemplatesHandle()
        : m_form(new TManageTemplateDialog)
    { }
    ~TManageTemplatesHandle() override
    {
        if (m_form) {
            m_form->hide();
            m_form->deleteLater();
        }
    }
    void SetOnTemplateListChanged(std::function<void()> handler) override
    {
        if (m_form)
            m_form->Controller().OnTemplateListChanged = std::move(handler);
    }
    void ShowManager() override
    {
        // The controller goes first and may refuse, in which case the window stays as it was.
        if (m_form && m_form->Controller().ShowManager()) {
            m_form->show();
            bringToFront(m_form);
        }
    }
    void RefreshList() override
    {
        if (m_form)
            m_form->Controller().RefreshList();
    }
    bool IsVisible() const override { return m_form && m_form->isVisible(); }

private:
    QPointer<TManageTemplateDialog> m_form;
};

class TManageTemplateButtonsHandle : public IManageTemplateButtonsDialog {
public:
    // The form host is looked up once, at construction, and handed to the window's controller.
    TManageTemplateButtonsHandle()
        : m_form(new TManageTemplateButtonsDialog(GetKivoFormHost()))
    { }
    ~TManageTemplateButtonsHandle() override
    {
        if (m_form) {
            m_form->hide();
            m_form->deleteLater();
        }
    }
    void Show() override
    {
        // RefuseTemplateManagement returns true if managing is not permitted at the moment; the
        // window is then not shown. The text names the action that was refused.
        if (!m_form || RefuseTemplateManagement(QStringLiteral("managing template buttons")))
            return;
        m_form->show();
        bringToFront(m_form);
    }
    void UpdateList() override
    {
        if (m_form)
            m_form->Controller().UpdateList();
    }

private:
    QPointer<TManageTemplateButtonsDialog> m_form;
};

} // namespace

// This and the next four methods pass straight through to the headless factory; only the three
// template windows below are made as real widgets here.
std::unique_ptr<IKivoFormSettings> TSettingsWidgetsFactory::CreateFormSettings()
{
    return m_headless.CreateFormSettings();
}

ILayoutManager& TSettingsWidgetsFactory::GetLayoutManager()
{
    return m_headless.GetLayoutManager();
}

ITemplateManager& TSettingsWidgetsFactory::GetTemplateManager()
{
    return m_headless.GetTemplateManager();
}

std::unique_ptr<IMicroplateViewDialog> TSettingsWidgetsFactory::CreateMicroplateViewDialog()
{
    return m_headless.CreateMicroplateViewDialog();
}

bool TSettingsWidgetsFactory::BuildEvaluationFromProtocol(QObject* mainForm, TProcessChain* chain)
{
    return m_headless.BuildEvaluationFromProtocol(mainForm, chain);
}

// The window is created at once but stays hidden until the handle's Show is called, so the caller
// can set the description and the confirm handler first. The caller owns the handle, and
// destroying it takes the window down.
std::unique_ptr<ITemplateDialog> TSettingsWidgetsFactory::CreateTemplateDialog(
    const QString& name, bool hasCycles, TMessTypID messTyp, TTemplateDialogMode mode)
{
    return std::make_unique<TTemplateDialogHandle>(name, hasCycles, messTyp, mode);
}

std::unique_ptr<IManageTemplatesDialog> TSettingsWidgetsFactory::CreateManageTemplatesDialog()
{
    return std::make_unique<TManageTemplatesHandle>();
}

// The QObject argument is left unused: the window gets its host from GetKivoFormHost and has no
// parent.
std::unique_ptr<IManageTemplateButtonsDialog> TSettingsWidgetsFactory::CreateManageTemplateButtonsDialog(QObject*)
{
    return std::make_unique<TManageTemplateButtonsHandle>();
}

// Makes this factory the one the program uses for settings windows, so it has to run before
// template windows are requested through the registry.
void InstallTemplateWindows()
{
    Gui().Settings.Fill<TSettingsWidgetsFactory>();
}

} // namespace kivo
