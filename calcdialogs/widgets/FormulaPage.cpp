/*
 * Shows one formula and its operands as Qt controls and turns clicks, keys and mouse actions into
 * calls on the page's controller. The formula line is read-only, so its text changes when Refresh
 * copies the controller's state back. The constructor builds and connects the controls, takes the
 * place of the group's placeholder and registers the page as the controller's view; the destructor
 * withdraws it. Event filters cover what signals do not: caret and selection in the formula line,
 * Enter in the value field, hovering over DEL, and ticking in the open list of concerned contents.
 */
#include "calcdialogs/widgets/FormulaPage.h"

#include "calcdialogs/widgets/CalculationsDialog.h"
#include "calcdialogs/widgets/PageWidgetHelpers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kivo {

namespace {

// Pairs the object name of a button with the operator it inserts. The caption is not stored here:
// it comes from OperatorTokenText.
struct TOperatorButton {
    const char* Name;
    TOperator Op;
};
// The order of the entries is the order of the buttons from left to right; a new entry needs no
// other change in the row.
constexpr TOperatorButton OperatorButtons[] = {
    {"BPlus", toPlus},
    {"BMinus", toMinus},
    {"BMult", toMult},
    {"BDiv", toDiv},
    {"BxHighY", toPower},
    {"BSquare", toSquare},
    {"BRoot", toRoot},
    {"BLogN", toLN},
    {"BLog10", toLog},
    {"BEX", toEx},
    {"BAbsX", toAbs},
    {"BNegate", toNeg},
};

// The buddy makes the accelerator in the text, such as the F of "&Formula:", move the focus to
// that control. The label has no parent until a layout of the page takes it.
QLabel* labelFor(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TFormulaPage::TFormulaPage(TFormulaPageController& page, QWidget* group)
    : QWidget(group)
    , m_page(page)
{
    setObjectName(QStringLiteral("FormulaPage"));
    m_base = new QComboBox;
    m_base->setObjectName(QStringLiteral("CBFormulaBase"));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("EName"));
    m_line = new QLineEdit;
    m_line->setObjectName(QStringLiteral("EFormula"));
    m_line->setReadOnly(true);
    // The line edit has no signals for the mouse and key actions the controller needs, so they are
    // picked up in LineEvent.
    m_line->installEventFilter(this);
    m_frame = new QFrame;
    m_frame->setObjectName(QStringLiteral("SFormulaFrame"));
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    frameLayout->addWidget(m_line);
    m_state = new QLabel;
    m_state->setObjectName(QStringLiteral("LFormulastate"));
    m_fixValue = new QLineEdit;
    m_fixValue->setObjectName(QStringLiteral("EFixValue"));
    m_content = new QComboBox;
    m_content->setObjectName(QStringLiteral("CBFormulaContent"));
    m_well = new QComboBox;
    m_well->setObjectName(QStringLiteral("CBFormulaWell"));
    m_unit = new QComboBox;
    m_unit->setObjectName(QStringLiteral("CBUnit"));
    // Has to come before the connections below: the box has a line edit only while it is editable.
    m_unit->setEditable(true);
    // A typed unit is not added to the list; it reaches the controller as free text through
    // textEdited.
    m_unit->setInsertPolicy(QComboBox::NoInsert);
    m_concerned = new QComboBox;
    m_concerned->setObjectName(QStringLiteral("CBConcernedContents"));
    m_concernedModel = new QStandardItemModel(m_concerned);
    m_concerned->setModel(m_concernedModel);
    // Both are watched because the viewport receives the mouse events and the view the key events.
    // Filters installed last run first, so these see a click before the combo box's own popup
    // handling can close the list.
    m_concerned->view()->viewport()->installEventFilter(this);
    m_concerned->view()->installEventFilter(this);

    auto* top = new QGridLayout;
    top->addWidget(labelFor(QStringLiteral("&Input data:"), m_base), 0, 0);
    top->addWidget(m_base, 0, 1);
    top->addWidget(labelFor(QStringLiteral("Na&me:"), m_name), 0, 2);
    top->addWidget(m_name, 0, 3);
    top->addWidget(labelFor(QStringLiteral("&Formula:"), m_line), 1, 0);
    top->addWidget(m_frame, 1, 1, 1, 3);
    top->addWidget(m_state, 2, 1, 1, 3);

    // The rows use controls created above, such as the value field and the content box, and
    // themselves create the DEL, undo and export buttons. All three must be built before the first
    // Refresh.
    QHBoxLayout* operators = BuildOperatorRow();
    QHBoxLayout* operands = BuildOperandRow();
    QHBoxLayout* editing = BuildEditingRow();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(labelFor(QStringLiteral("Uni&t:"), m_unit));
    bottom->addWidget(m_unit, 1);
    bottom->addWidget(labelFor(QStringLiteral("C&oncerned contents:"), m_concerned));
    bottom->addWidget(m_concerned, 2);

    // The controls were created without a parent. Adding the rows to a layout that is installed on
    // the page makes the page their parent, and so their owner.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(operators);
    layout->addLayout(operands);
    layout->addLayout(editing);
    layout->addLayout(bottom);
    layout->addStretch();

    // activated fires for a choice of the user, not when Refresh sets the index.
    connect(m_base, &QComboBox::activated, this, [this](int index) { m_page.SelectInputIndex(index); });
    // currentIndexChanged also fires for changes made in code. That is harmless here because
    // ShowComboItems blocks the box's signals while Refresh fills it; setting the index elsewhere
    // without a blocker would reach the controller as a selection.
    connect(m_content, &QComboBox::currentIndexChanged, this, [this](int index) { m_page.SelectContent(index); });
    connect(m_well, &QComboBox::currentIndexChanged, this, [this](int index) { m_page.SelectWell(index); });
    // textEdited reports typing, not setText, so what Refresh writes into a field does not come
    // back as an edit.
    connect(m_fixValue, &QLineEdit::textEdited, this, [this](const QString& text) { m_page.SetFixValueText(text); });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_page.SetName(text); });
    connect(m_unit, &QComboBox::activated, this, [this](int index) { m_page.SelectUnit(index); });
    connect(
        m_unit->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { m_page.SetUnitText(text); });

    // In place of the frame's placeholder.
    if (QLayout* groupLayout = group ? group->layout() : nullptr) {
        // widget() is null for spacers and nested layouts, hence the check before the name is
        // read.
        for (int i = 0; i < groupLayout->count(); ++i)
            if (QWidget* w = groupLayout->itemAt(i)->widget();
                w && w->objectName().startsWith(QLatin1String("LPlaceholder")))
                w->hide();
        // In a box layout the page goes to the top and takes the stretch; another kind of layout
        // just gets it added. Without a group or a group layout the page is not placed at all.
        if (auto* box = qobject_cast<QBoxLayout*>(groupLayout))
            box->insertWidget(0, this, 1);
        else
            groupLayout->addWidget(this);
    }
    {
        const QSignalBlocker block(m_unit);
        m_unit->addItems(TFormulaPageController::UnitItems());
    }
    // Registered once all controls exist, since Refresh writes to them. The explicit Refresh then
    // fills the page from what the controller already holds.
    m_page.SetView(this);
    Refresh(m_page);
}

// One button per operator and the brackets.
QHBoxLayout* TFormulaPage::BuildOperatorRow()
{
    auto* operators = new QHBoxLayout;
    for (const TOperatorButton& b : OperatorButtons) {
        // A copy for the click handler, which runs long after the loop variable is gone.
        const TOperator op = b.Op;
        QPushButton* pb
            = Button(QString::fromLatin1(b.Name), OperatorTokenText(op), [this, op] { m_page.InsertOperator(op); });
        pb->setMinimumWidth(40);
        operators->addWidget(pb);
    }
    operators->addWidget(
        Button(QStringLiteral("BBrackets"), QStringLiteral("( )"), [this] { m_page.InsertBrackets(); }));
    operators->addStretch();
    return operators;
}

// The well value, its dilution, a fixed value, a content and a well.
QHBoxLayout* TFormulaPage::BuildOperandRow()
{
    auto* operands = new QHBoxLayout;
    operands->addWidget(
        Button(QStringLiteral("BXValue"), QStringLiteral("&x (well value)"), [this] { m_page.InsertWellValue(); }));
    operands->addWidget(
        Button(QStringLiteral("BDilOfX"), QStringLiteral("&dilution of x"), [this] { m_page.InsertDilution(); }));
    operands->addWidget(labelFor(QStringLiteral("&Value:"), m_fixValue));
    operands->addWidget(m_fixValue);
    // The text is handed over once more before the insertion, so the value inserted is the one in
    // the field even if it did not get there by typing. Enter in the field does the same two steps
    // in eventFilter.
    operands->addWidget(Button(QStringLiteral("BOKValue"), QStringLiteral("OK"), [this] {
        m_page.SetFixValueText(m_fixValue->text());
        m_page.InsertFixValue();
    }));
    operands->addWidget(labelFor(QStringLiteral("Co&ntent:"), m_content));
    operands->addWidget(m_content, 1);
    operands->addWidget(
        Button(QStringLiteral("BOkContent"), QStringLiteral("OK"), [this] { m_page.InsertSelectedContent(); }));
    operands->addWidget(labelFor(QStringLiteral("&Well:"), m_well));
    operands->addWidget(m_well);
    operands->addWidget(
        Button(QStringLiteral("BOKWell"), QStringLiteral("OK"), [this] { m_page.InsertSelectedWell(); }));
    return operands;
}

// Cursor moves, delete, reset, undo, export and import.
QHBoxLayout* TFormulaPage::BuildEditingRow()
{
    auto* editing = new QHBoxLayout;
    editing->addWidget(Button(QStringLiteral("BLeft"), QStringLiteral("<"), [this] { m_page.MoveLeft(); }));
    editing->addWidget(Button(QStringLiteral("BRight"), QStringLiteral(">"), [this] { m_page.MoveRight(); }));
    m_delete = Button(QStringLiteral("BDelete"), QStringLiteral("DEL"), [this] { m_page.DeleteToken(); });
    // Watched for the mouse entering and leaving, which the controller is told about separately
    // from the click.
    m_delete->installEventFilter(this);
    m_fixValue->installEventFilter(this);
    editing->addWidget(m_delete);
    editing->addWidget(
        Button(QStringLiteral("BDelFormula"), QStringLiteral("&Reset Formula"), [this] { m_page.ResetFormula(); }));
    m_undo = Button(QStringLiteral("BUndoFormula"), QStringLiteral("&Undo"), [this] { m_page.UndoFormula(); });
    editing->addWidget(m_undo);
    editing->addStretch();
    m_export
        = Button(QStringLiteral("BExportF"), QStringLiteral("&Export Formula"), [this] { m_page.ExportFormula(); });
    editing->addWidget(m_export);
    editing->addWidget(
        Button(QStringLiteral("BImportF"), QStringLiteral("Im&port Formula"), [this] { m_page.ImportFormula(); }));
    return editing;
}

TFormulaPage::~TFormulaPage()
{
    // The controller keeps a pointer to its view; without this it would call a destroyed page. The
    // page holds the controller by reference, so the controller has to live until this line has
    // run.
    m_page.SetView(nullptr);
}

// Makes a button without a parent; the layout it is added to provides one. The page is the context
// of the connection, so the click handler cannot run after the page is gone.
QPushButton* TFormulaPage::Button(const QString& name, const QString& caption, const std::function<void()>& click)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    // In a dialog push buttons are auto-default, and Enter would press one of these instead of the
    // dialog's own default button.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, click);
    return b;
}

// Copies the controller's whole state into the controls. Each write either blocks the control's
// signals or goes to a control whose connected signal reports user input alone, so a refresh does
// not call back into the controller. The value field is left out: it keeps what the user typed.
void TFormulaPage::Refresh(const TFormulaPageController& page)
{
    m_refreshing = true;
    ShowComboItems(m_base, page.InputTexts(), page.InputIndex());
    m_base->setEnabled(page.InputEnabled());
    {
        const QSignalBlocker block(m_line);
        // setText drops the selection and moves the cursor to the end, so selection or caret are
        // set after it. A selection takes precedence; the caret is used when its length is 0.
        m_line->setText(page.LineText());
        if (page.LineSelectionLength() > 0)
            m_line->setSelection(page.LineSelectionStart(), page.LineSelectionLength());
        else
            m_line->setCursorPosition(page.LineCaret());
    }
    m_state->setText(page.StateText());
    QPalette palette = m_state->palette();
    palette.setColor(QPalette::WindowText, page.StateColor());
    m_state->setPalette(palette);
    // The selector names the frame's object name from the constructor. Changing one without the
    // other loses the coloured border.
    m_frame->setStyleSheet(
        QStringLiteral("QFrame#SFormulaFrame { border: 2px solid %1; }").arg(page.StateColor().name()));
    m_undo->setEnabled(page.UndoEnabled());
    m_export->setEnabled(page.ExportEnabled());
    ShowComboItems(m_content, page.ContentTexts(), page.ContentIndex());
    ShowComboItems(m_well, page.WellTexts(), page.WellIndex());
    if (m_name->text() != page.Name())
        m_name->setText(page.Name());
    {
        const QSignalBlocker block(m_unit);
        // The index goes first because setting it also rewrites the edit text. An index below 0
        // means a unit that is not in the list; its text is then put in afterwards and would be
        // wiped in the opposite order.
        m_unit->setCurrentIndex(page.UnitIndex());
        if (page.UnitIndex() < 0 && m_unit->currentText() != page.UnitText())
            m_unit->setEditText(page.UnitText());
    }
    {
        const QSignalBlocker block(m_concerned);
        const std::vector<TConcernedEntry>& entries = page.ConcernedEntries();
        if (m_concernedModel->rowCount() != int(entries.size()))
            m_concernedModel->setRowCount(int(entries.size()));
        // The closed box shows the first checked entry. With entries unchecked, checked, checked
        // this ends as 1; with none checked it stays -1 and the box shows no entry.
        int first = -1;
        for (size_t i = 0; i < entries.size(); ++i) {
            // setItem takes ownership of the new item and deletes the one it replaces, so the
            // items need no cleanup here.
            auto* item = new QStandardItem(entries[i].Description);
            // The entry shows a check mark but cannot be selected; ConcernedEvent does the ticking
            // through the controller.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(entries[i].Checked ? Qt::Checked : Qt::Unchecked);
            m_concernedModel->setItem(int(i), item);
            if (entries[i].Checked && first < 0)
                first = int(i);
        }
        m_concerned->setCurrentIndex(first);
    }
    m_refreshing = false;
}

void TFormulaPage::BringToFront()
{
    if (QWidget* w = window()) {
        w->raise();
        w->activateWindow();
    }
}

// Returning true ends the event here; returning false lets the control handle it as usual.
bool TFormulaPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_line)
        return LineEvent(event);
    // Enter in the value field inserts the value; it must not also reach the dialog's default button (Apply).
    if (watched == m_fixValue && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_page.SetFixValueText(m_fixValue->text());
            m_page.InsertFixValue();
            return true;
        }
        return false;
    }
    if (watched == m_delete) {
        // Hovering is only observed: the button still gets the event and draws its highlight.
        if (event->type() == QEvent::Enter)
            m_page.DeleteButtonEntered();
        else if (event->type() == QEvent::Leave)
            m_page.DeleteButtonLeft();
        return false;
    }
    if (watched == m_concerned->view() || watched == m_concerned->view()->viewport())
        return ConcernedEvent(watched, event);
    return QWidget::eventFilter(watched, event);
}

// Reports mouse and key actions in the formula line as character positions; the controller works
// out the tokens from them. Press, move and key release go on to the line edit, which does the
// actual caret and selection work, while release and double click end here.
bool TFormulaPage::LineEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_dragging = false;
        // The flag is true for Shift alone; Ctrl+Shift counts as not shifted.
        m_page.LineMouseDown(m_line->cursorPositionAt(e->position().toPoint()), e->modifiers() == Qt::ShiftModifier);
        return false;
    }
    case QEvent::MouseMove:
        if (m_line->hasSelectedText())
            m_dragging = true;
        return false;
    case QEvent::MouseButtonRelease:
        // The line's selection is final: widened to whole tokens at once.
        if (m_line->hasSelectedText())
            m_page.LineSelectionMade(m_line->selectionStart(), int(m_line->selectedText().size()));
        m_dragging = false;
        return true;
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Consumed below, so the line edit does not apply its own word selection on top of what
        // the controller does.
        m_page.LineDoubleClick(m_line->cursorPositionAt(e->position().toPoint()));
        return true;
    }
    // Release rather than press: by then the line edit has handled the press, and cursorPosition()
    // is already the new place.
    case QEvent::KeyRelease: {
        auto* e = static_cast<QKeyEvent*>(event);
        const bool shiftAlone = e->modifiers() == Qt::ShiftModifier;
        // A selection made with the keyboard is reported once, when Shift is let go. Holding Shift
        // and pressing Right three times gives three arrow releases that are skipped, then one
        // report of a selection three characters long.
        if (e->key() == Qt::Key_Shift) {
            if (m_line->hasSelectedText())
                m_page.LineSelectionMade(m_line->selectionStart(), int(m_line->selectedText().size()));
        } else if (!shiftAlone) {
            switch (e->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
                m_page.LineCaretMoved(m_line->cursorPosition());
                break;
            case Qt::Key_Delete:
                // A read-only line ignores Delete and Backspace itself, so the controller alone
                // removes tokens.
                m_page.LineDeleteKey();
                break;
            case Qt::Key_Backspace:
                m_page.DeleteToken();
                break;
            default:
                break;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

// Ticks or unticks an entry of the open list, by mouse release or the space bar. The new state
// goes to the controller as the opposite of the one it holds, not of what the item shows.
bool TFormulaPage::ConcernedEvent(QObject*, QEvent* event)
{
    QAbstractItemView* view = m_concerned->view();
    int row = -1;
    if (event->type() == QEvent::MouseButtonRelease) {
        // The position is relative to the viewport, which is what indexAt expects. Below the last
        // entry the index is invalid and its row is -1.
        row = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        row = view->currentIndex().row();
    } else {
        return false;
    }
    // Checking an entry keeps the list open.
    if (row >= 0 && row < int(m_page.ConcernedEntries().size()))
        m_page.SetConcernedChecked(row, !m_page.ConcernedEntries()[size_t(row)].Checked);
    // Also consumed when no entry was hit, so a click on the empty part of the list does not close
    // it either.
    return true;
}

void InstallFormulaPage()
{
    const int index = PageIndexOfType(tpFormula);
    Gui().CalculationPages[size_t(index)] = [index](ICalculationsView* form, TCalculationController* controller) {
        auto page = std::make_unique<TFormulaPageController>(form, controller);
        // A form that is not the real dialog gets the controller without any controls. In the
        // dialog the page belongs to its group box, while the controller goes to the caller.
        if (auto* dialog = dynamic_cast<TCalculationsDialog*>(form))
            new TFormulaPage(*page, dialog->Group(index));
        return page;
    };
}

} // namespace kivo
