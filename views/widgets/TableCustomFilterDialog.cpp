/*
 * Turns a TCustomFilterChoice into editable widgets and reads it back from them. The constructor
 * fills the boxes from the given choice, OperatorsChanged greys out what the chosen operators do
 * not need, and Choice builds a new value from the widgets, so no second copy of the state has to
 * be kept in step. The blank entry heading the second operator list shifts its indexes by one
 * against the operator numbers, and each of these three has to allow for that.
 */
#include "views/widgets/TableCustomFilterDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kivo {

namespace {

// The order matters: filling an empty combo box selects its first item, so the value is set after
// the items and replaces it, even with an empty text. Being editable, the box also keeps a value
// that is not in the list, such as a pattern with % in it.
QComboBox* ValueBox(const QStringList& values, const QString& value, const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Typed text stays in the edit line; Enter does not add it to the offered values.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(values);
    box->setCurrentText(value);
    box->setMinimumContentsLength(16);
    // The width follows the 16 characters set above, so one very long value cannot stretch the
    // dialog.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

} // namespace

TTableCustomFilterDialog::TTableCustomFilterDialog(
    const TCustomFilterChoice& choice, const QStringList& values, QWidget* owner)
    : QDialog(owner)
    , m_caption(new QLabel(choice.Caption, this))
    , m_firstOp(new QComboBox(this))
    , m_firstValue(ValueBox(values, choice.FirstValue, QStringLiteral("CustomFilterFirstValue"), this))
    , m_secondOp(new QComboBox(this))
    , m_secondValue(ValueBox(values, choice.SecondValue, QStringLiteral("CustomFilterSecondValue"), this))
    , m_and(new QRadioButton(QStringLiteral("&And"), this))
    , m_or(new QRadioButton(QStringLiteral("O&r"), this))
{
    setObjectName(QStringLiteral("TableCustomFilterDlg"));
    setWindowTitle(QStringLiteral("Custom Filter"));
    auto* layout = new QVBoxLayout(this);
    auto* show = new QLabel(QStringLiteral("Show rows where:"), this);
    layout->addWidget(show);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setObjectName(QStringLiteral("CustomFilterCaption"));
    layout->addWidget(m_caption);

    const QStringList operators = CustomFilterOperatorTexts();
    m_firstOp->setObjectName(QStringLiteral("CustomFilterFirstOperator"));
    m_firstOp->addItems(operators);
    m_firstOp->setCurrentIndex(choice.FirstOperator);
    m_secondOp->setObjectName(QStringLiteral("CustomFilterSecondOperator"));
    m_secondOp->addItem(QString()); // no second condition
    m_secondOp->addItems(operators);
    // Operator -1, no second condition, selects the blank entry 0; operator 2 selects entry 3.
    m_secondOp->setCurrentIndex(choice.SecondOperator + 1);
    m_firstOp->setAccessibleName(QStringLiteral("First condition"));
    m_firstValue->setAccessibleName(QStringLiteral("First value"));
    m_secondOp->setAccessibleName(QStringLiteral("Second condition"));
    m_secondValue->setAccessibleName(QStringLiteral("Second value"));

    auto* grid = new QGridLayout;
    auto* firstLabel = new QLabel(QStringLiteral("&First:"), this);
    firstLabel->setBuddy(m_firstOp);
    grid->addWidget(firstLabel, 0, 0);
    grid->addWidget(m_firstOp, 0, 1);
    grid->addWidget(m_firstValue, 0, 2);
    auto* join = new QHBoxLayout;
    // Both buttons have the dialog as parent, which makes them exclude each other without a button
    // group.
    m_and->setObjectName(QStringLiteral("CustomFilterAnd"));
    m_or->setObjectName(QStringLiteral("CustomFilterOr"));
    (choice.OrJoin ? m_or : m_and)->setChecked(true);
    join->addWidget(m_and);
    join->addWidget(m_or);
    join->addStretch(1);
    grid->addLayout(join, 1, 1, 1, 2);
    auto* secondLabel = new QLabel(QStringLiteral("&Second:"), this);
    secondLabel->setBuddy(m_secondOp);
    grid->addWidget(secondLabel, 2, 0);
    grid->addWidget(m_secondOp, 2, 1);
    grid->addWidget(m_secondValue, 2, 2);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    layout->addWidget(new QLabel(QStringLiteral("Use _ to represent any single character"), this));
    layout->addWidget(new QLabel(QStringLiteral("Use % to represent any series of characters"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Without this chain Tab would follow the order of creation and reach And and Or only after
    // the second value. Each call puts its second widget behind its first, so the calls run from
    // front to back.
    setTabOrder(m_firstOp, m_firstValue);
    setTabOrder(m_firstValue, m_and);
    setTabOrder(m_and, m_or);
    setTabOrder(m_or, m_secondOp);
    setTabOrder(m_secondOp, m_secondValue);
    setTabOrder(m_secondValue, buttons);
    // Connected after the indexes are set, so filling the boxes does not run the slot; the direct
    // call below sets the first enabled state.
    connect(m_firstOp, &QComboBox::currentIndexChanged, this, &TTableCustomFilterDialog::OperatorsChanged);
    connect(m_secondOp, &QComboBox::currentIndexChanged, this, &TTableCustomFilterDialog::OperatorsChanged);
    OperatorsChanged();
    m_firstOp->setFocus();
}

// Disabling a box leaves its text alone, so a value comes back when the user returns to an
// operator that takes one.
void TTableCustomFilterDialog::OperatorsChanged()
{
    m_firstValue->setEnabled(CustomFilterOperatorTakesValue(m_firstOp->currentIndex()));
    // -1 for the blank entry; it is passed to CustomFilterOperatorTakesValue as it is, so that
    // function has to accept -1.
    const int32_t second = m_secondOp->currentIndex() - 1;
    m_secondValue->setEnabled(CustomFilterOperatorTakesValue(second));
    m_and->setEnabled(second >= 0);
    m_or->setEnabled(second >= 0);
}

// Values of disabled boxes and the And/Or state are returned as well; a reader has to look at the
// operators first to know whether they count.
TCustomFilterChoice TTableCustomFilterDialog::Choice() const
{
    TCustomFilterChoice choice;
    choice.Caption = m_caption->text();
    choice.FirstOperator = m_firstOp->currentIndex();
    choice.FirstValue = m_firstValue->currentText();
    choice.SecondOperator = m_secondOp->currentIndex() - 1;
    choice.SecondValue = m_secondValue->currentText();
    choice.OrJoin = m_or->isChecked();
    return choice;
}

} // namespace kivo
