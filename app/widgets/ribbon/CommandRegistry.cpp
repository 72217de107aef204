#include "app/widgets/ribbon/CommandRegistry.h"

namespace kivo {

TCommandRegistry::TCommandRegistry(TCommandStates& states, QObject* parent)
    : QObject(parent)
    , m_states(states)
{
    connect(&m_states, &TCommandStates::StateChanged, this, [this](const QString& id, const TCommandState& state) {
        if (QAction* action = m_actions.value(id))
            Apply(action, state);
    });
}

QAction* TCommandRegistry::Action(const QString& id)
{
    if (QAction* action = m_actions.value(id))
        return action;
    if (!m_states.Contains(id))
        return nullptr;
    auto* action = new QAction(this);
    action->setObjectName(id);
    Bind(action);
    return action;
}

bool TCommandRegistry::Adopt(QAction* action)
{
    const QString id = action->objectName();
    if (!m_states.Contains(id) || (m_actions.contains(id) && m_actions.value(id) != action))
        return false;
    if (!m_actions.contains(id))
        Bind(action);
    return true;
}

void TCommandRegistry::Bind(QAction* action)
{
    const QString id = action->objectName();
    m_actions.insert(id, action);
    Apply(action, m_states.State(id));
    connect(action, &QAction::triggered, this, [this, id, action] {
        if (m_dispatcher)
            m_dispatcher(id);
        // The row decides: a click the command did not take back into its row (a refused toggle) is undone.
        if (m_actions.value(id) == action)
            Apply(action, m_states.State(id));
    });
    // An action deleted by its owner must not stay behind as a dangling row.
    connect(action, &QObject::destroyed, this, [this, id, action] {
        if (m_actions.value(id) == action)
            m_actions.remove(id);
    });
}

void TCommandRegistry::Apply(QAction* action, const TCommandState& state)
{
    // A greyed command says why when the reason is known; the hint goes before the enabled state, whose change
    // makes the buttons read the tooltip again.
    const QString hint = state.Enabled ? QString() : state.DisabledHint;
    if (hint != action->property(DisabledHintProperty).toString()) {
        action->setProperty(DisabledHintProperty, hint);
        action->setToolTip(hint); // empty: the action's text again
    }
    action->setEnabled(state.Enabled);
    action->setVisible(state.Visible);
    if (state.Checked)
        action->setCheckable(true);
    action->setChecked(state.Checked);
    action->setText(state.Caption);
    action->setProperty("ImageIndex", state.ImageIndex);
}

} // namespace kivo
