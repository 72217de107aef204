/*
 * Keeps the rows in a hash and their ids in a separate list, because the hash has no order of its
 * own. The setters hand a small edit to Change, which compares the row before and after and emits
 * only on a difference. Adding a new row emits nothing, so whoever needs its first state reads it
 * with State.
 */
#include "app/CommandStates.h"

namespace kivo {

TCommandStates::TCommandStates(QObject* parent)
    : QObject(parent)
{ }

void TCommandStates::Add(const QString& id, const TCommandState& state)
{
    if (!m_rows.contains(id)) {
        m_rows.insert(id, state);
        m_order.append(id);
        return;
    }
    SetState(id, state);
}

template <class F> void TCommandStates::Change(const QString& id, F edit)
{
    const auto row = m_rows.find(id);
    if (row == m_rows.end())
        return;
    // The edit works on a copy, so the old row is still there to compare with: SetEnabled(id,
    // true) on an enabled row ends without a signal.
    TCommandState next = *row;
    edit(next);
    if (next == *row)
        return;
    *row = next;
    // The row is stored before the signal, so a slot that calls State already sees the new value.
    emit StateChanged(id, next);
}

void TCommandStates::SetState(const QString& id, const TCommandState& state)
{
    Change(id, [&](TCommandState& s) { s = state; });
}

void TCommandStates::SetEnabled(const QString& id, bool enabled)
{
    Change(id, [&](TCommandState& s) { s.Enabled = enabled; });
}

void TCommandStates::SetVisible(const QString& id, bool visible)
{
    Change(id, [&](TCommandState& s) { s.Visible = visible; });
}

void TCommandStates::SetChecked(const QString& id, bool checked)
{
    Change(id, [&](TCommandState& s) { s.Checked = checked; });
}

void TCommandStates::SetCaption(const QString& id, const QString& caption)
{
    Change(id, [&](TCommandState& s) { s.Caption = caption; });
}

void TCommandStates::SetImageIndex(const QString& id, int32_t imageIndex)
{
    Change(id, [&](TCommandState& s) { s.ImageIndex = imageIndex; });
}

void TCommandStates::SetDisabledHint(const QString& id, const QString& hint)
{
    Change(id, [&](TCommandState& s) { s.DisabledHint = hint; });
}

void TCommandStates::EnableCalculationCommands()
{
    if (m_enableCalculationCommands)
        m_enableCalculationCommands();
}

void TCommandStates::UpdateTemplateMenu()
{
    if (m_updateTemplateMenu)
        m_updateTemplateMenu();
}

void TCommandStates::LoadNodeNumberFormat()
{
    if (m_loadNodeNumberFormat)
        m_loadNodeNumberFormat();
}

} // namespace kivo
