#pragma once
// One action per command id (its objectName), made once and kept in step with its row of the command states:
// enabled, visible, checked, caption and image index. Ribbon buttons, menus and tool bars show these actions, so
// a command reads the same in both menu styles and its shortcut is registered once.

#include "app/CommandStates.h"

#include <QAction>
#include <QHash>
#include <QObject>

namespace kivo {

class TCommandRegistry : public QObject {
    Q_OBJECT

public:
    // The states must outlive the registry.
    explicit TCommandRegistry(TCommandStates& states, QObject* parent = nullptr);

    // The row's action, made on first use and owned by the registry; nullptr for an id without a row.
    QAction* Action(const QString& id);

private:
    void apply(QAction* action, const TCommandState& state);

    TCommandStates& m_states;
    QHash<QString, QAction*> m_actions;
};

} // namespace kivo
