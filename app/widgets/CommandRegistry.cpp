/*
 * Hands out one shared QAction per command id and copies the command's state onto it, first when
 * the action is made and again at each StateChanged signal.
 */
#include "app/widgets/CommandRegistry.h"

namespace kivo {

TCommandRegistry::TCommandRegistry(TCommandStates& states, QObject* parent)
    : QObject(parent)
    , m_states(states)
{
    connect(&m_states, &TCommandStates::StateChanged, this, [this](const QString& id, const TCommandState& state) {
        if (QAction* action = m_actions.value(id))
            apply(action, state);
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
    m_actions.insert(id, action);
    apply(action, m_states.State(id));
    return action;
}

void TCommandRegistry::apply(QAction* action, const TCommandState& state)
{
    action->setEnabled(state.Enabled);
    action->setVisible(state.Visible);
    // setChecked() has no effect on an action that isn't checkable, so this comes first. The
    // action stays checkable when Checked later returns to false.
    if (state.Checked)
        action->setCheckable(true);
    action->setChecked(state.Checked);
    action->setText(state.Caption);
    action->setProperty("ImageIndex", state.ImageIndex);
}

} // namespace kivo
