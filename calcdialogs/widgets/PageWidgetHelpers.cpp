/*
 * Helpers that write state into combo boxes and radio groups without sending signals back, create
 * named controls, and put a page widget into its group box. They also postpone the refresh of a
 * page that is hidden behind another one until it is shown.
 */
#include "calcdialogs/widgets/PageWidgetHelpers.h"

#include "calcdialogs/widgets/CalculationsDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kivo {

void ShowComboItems(QComboBox* box, const QStringList& items, int index)
{
    const QSignalBlocker block(box);
    // Filled after the page first showed: the box follows its entries, or the longest is cut ("Linear regr"). A box
    // that chose its policy keeps it: the combo box resizes itself to its contents some time after they change,
    // which would push a placed box over its neighbour.
    if (box->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow)
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The entries are compared first, so an unchanged list is not cleared and refilled.
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    if (shown != items) {
        box->clear();
        box->addItems(items);
    }
    // An index outside the list selects nothing: with 3 items, 5 becomes -1.
    box->setCurrentIndex(index >= 0 && index < items.size() ? index : -1);
}

void ShowCombo(QComboBox* box, const TComboState& state)
{
    ShowComboItems(box, state.Items, state.Index);
    box->setEnabled(state.Enabled);
    box->setVisible(state.Visible);
}

bool RefreshWhenShown(const QWidget* page, bool& pending)
{
    const QWidget* window = page->window();
    // Set anew on each call, so a refresh that does run clears an earlier pending one. A page that
    // is its own window, or whose window is not shown yet, does not wait.
    pending = window != page && window->isVisible() && !page->isVisible();
    return pending;
}

void TRefreshWhenShownPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The page counts as visible by now, so a Refresh that asks RefreshLater again gets false and
    // runs through.
    if (m_refreshPending)
        Refresh();
}

QComboBox* NamedCombo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

QComboBox* PlacedCombo(QWidget* parent, const char* name)
{
    QComboBox* box = NamedCombo(parent, name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QRadioButton* Radio(const QString& text, QButtonGroup* group, int id, QWidget* parent)
{
    auto* button = new QRadioButton(text, parent);
    group->addButton(button, id);
    return button;
}

void CheckButton(QButtonGroup* group, int id)
{
    const QSignalBlocker block(group);
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // No button: none checked.
    group->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for this loop and restored after it.
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

bool TInputSlotFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The focus event is only observed and still reaches the box.
    if (event->type() == QEvent::FocusIn && m_page.Controller())
        m_page.Controller()->ProcessCtrlSelected(1);
    return QObject::eventFilter(watched, event);
}

void PlaceInGroup(TCalculationsDialog& dialog, int index, QWidget* widget)
{
    QGroupBox* group = dialog.Group(index);
    // The name ends in the page index, for example LPlaceholder3 for page 3.
    if (auto* placeholder = group->findChild<QLabel*>(QStringLiteral("LPlaceholder") + QString::number(index)))
        placeholder->hide();
    widget->setParent(group);
    if (auto* layout = qobject_cast<QVBoxLayout*>(group->layout()))
        layout->insertWidget(0, widget);
}

} // namespace kivo
