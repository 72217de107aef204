#pragma once
// One action per command id (its objectName), made once and kept in step with its row of the command states:
// enabled, visible, checked, caption and image index. Ribbon buttons, menus and tool bars show these actions, so
// a command reads the same in both menu styles and its shortcut is registered once.

#include "app/CommandStates.h"

#include <QAction>
#include <QHash>
#include <QObject>

#include <functional>

namespace kivo {

// The action property with the reason its command is greyed (empty while enabled); buttons show it as tooltip.
inline constexpr const char* DisabledHintProperty = "DisabledHint";

class TCommandRegistry : public QObject {
    Q_OBJECT

public:
    // The states must outlive the registry.
    explicit TCommandRegistry(TCommandStates& states, QObject* parent = nullptr);

    using TDispatcher = std::function<void(const QString& id)>;

    // The row's action, made on first use and owned by the registry; nullptr for an id without a row.
    QAction* Action(const QString& id);
    // Takes an action made elsewhere (its objectName is the id) as the row's action, so its shortcut stays the only
    // one; false when the id has no row or already has another action.
    bool Adopt(QAction* action);
    // A triggered action calls the dispatcher with its id; nil: nothing happens.
    void SetDispatcher(TDispatcher dispatcher) { m_dispatcher = std::move(dispatcher); }
    TCommandStates& States() const { return m_states; }

private:
    void Bind(QAction* action);
    void Apply(QAction* action, const TCommandState& state);

    TCommandStates& m_states;
    QHash<QString, QAction*> m_actions;
    TDispatcher m_dispatcher;
};

} // namespace kivo
