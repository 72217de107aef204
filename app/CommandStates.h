#pragma once
// The state of every command of the main window by its id (the objectName of its action): enabled, visible,
// checked, caption and image. The enabling rules write rows here; the widget layer binds one action to each row
// (TCommandRegistry) and follows the change signal, so both menu styles show the same state. A change signal
// comes only when a row really changes.
//
// Three refreshes belong to the command groups of app/mainwindow (the calculation commands, the template menu, the
// node number formats): each group sets its hook while it lives and clears it when it goes, so the rows need
// nothing of the groups; an unset hook does nothing.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace kivo {

struct TCommandState {
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    QString Caption {};
    int32_t ImageIndex = -1; // -1: no image
    QString DisabledHint {}; // why the command is greyed, its tooltip while disabled; empty: none known
    friend bool operator==(const TCommandState&, const TCommandState&) = default;
};

class TCommandStates : public QObject {
    Q_OBJECT

public:
    using THook = std::function<void()>;

    explicit TCommandStates(QObject* parent = nullptr);

    // Adds the row (ids in the order they were added); an existing row takes the state like SetState.
    void Add(const QString& id, const TCommandState& state = {});
    bool Contains(const QString& id) const { return m_rows.contains(id); }
    QStringList Ids() const { return m_order; }
    // The row's state; the default state for an unknown id.
    TCommandState State(const QString& id) const { return m_rows.value(id); }

    // Each changes a known row and signals when the value differs; an unknown id is ignored.
    void SetState(const QString& id, const TCommandState& state);
    void SetEnabled(const QString& id, bool enabled);
    void SetVisible(const QString& id, bool visible);
    void SetChecked(const QString& id, bool checked);
    void SetCaption(const QString& id, const QString& caption);
    void SetImageIndex(const QString& id, int32_t imageIndex);
    void SetDisabledHint(const QString& id, const QString& hint);

    // The calculation commands follow the run and the selection (the dialog's pages with them).
    void SetEnableCalculationCommandsHook(THook hook) { m_enableCalculationCommands = std::move(hook); }
    void EnableCalculationCommands();
    // The template menu lists the templates that fit the current run.
    void SetUpdateTemplateMenuHook(THook hook) { m_updateTemplateMenu = std::move(hook); }
    void UpdateTemplateMenu();
    // The number-format commands show the format of the selected node.
    void SetLoadNodeNumberFormatHook(THook hook) { m_loadNodeNumberFormat = std::move(hook); }
    void LoadNodeNumberFormat();

signals:
    void StateChanged(const QString& id, const kivo::TCommandState& state);

private:
    template <class F> void Change(const QString& id, F edit);

    QHash<QString, TCommandState> m_rows;
    QStringList m_order;
    THook m_enableCalculationCommands;
    THook m_updateTemplateMenu;
    THook m_loadNodeNumberFormat;
};

} // namespace kivo
