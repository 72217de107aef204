/*
 * Keeps the ribbon's layout in the registry: the quick-access ids, the tab-groups flag, the active
 * tab and the tool bar state. Ids pass through Allowed both when read and when written, so a
 * command no longer offered drops out. Load reads everything back, while StartWith carries over
 * only the quick-access part and takes the rest from the designed layout.
 */
#include "app/mainwindow/commands/RibbonLayoutStore.h"

#include "platform/Registry.h"

namespace kivo {

namespace {

const QString kQuickAccess = QStringLiteral("QuickAccessItems");
const QString kShowTabGroups = QStringLiteral("ShowTabGroups");
const QString kActiveTab = QStringLiteral("ActiveTab");
const QString kToolBars = QStringLiteral("ToolBars");

// Found separates a stored but empty bar from no stored bar at all.
struct TQuickAccess {
    bool Found = false;
    QStringList Items;
    bool ShowTabGroups = true;
};

TQuickAccess ReadQuickAccess(const QString& key)
{
    TQuickAccess settings;
    TRegistry reg;
    if (!reg.openKeyReadOnly(key))
        return settings;
    bool ok = false;
    const QString items = reg.readString(kQuickAccess, &ok);
    if (!ok)
        return settings;
    settings.Found = true;
    settings.Items = items.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const bool show = reg.readBool(kShowTabGroups, &ok);
    // A missing flag counts as true, so the groups show.
    settings.ShowTabGroups = ok ? show : true;
    return settings;
}

} // namespace

QString TRibbonLayoutStore::Key()
{
    return QStringLiteral("\\Software\\ZEP Norimatics\\KIVO");
}

TRibbonLayoutStore::TRibbonLayoutStore(QStringList quickAccessChoices)
    : m_choices(std::move(quickAccessChoices))
{ }

QStringList TRibbonLayoutStore::Allowed(const QStringList& ids) const
{
    // Order is kept and the first of any duplicates wins: with A and B as choices, "A;X;B;A"
    // becomes A, B.
    QStringList allowed;
    for (const QString& id : ids)
        if (m_choices.contains(id) && !allowed.contains(id))
            allowed << id;
    return allowed;
}

bool TRibbonLayoutStore::Load(TRibbonLayout& layout) const
{
    const TQuickAccess quick = ReadQuickAccess(Key());
    // Without a stored quick-access list the caller's layout stays untouched.
    if (!quick.Found)
        return false;
    TRegistry reg;
    reg.openKeyReadOnly(Key());
    layout.QuickAccess = Allowed(quick.Items);
    layout.ShowTabGroups = quick.ShowTabGroups;
    bool ok = false;
    const qint32 tab = reg.readInteger(kActiveTab, &ok);
    // A missing or negative tab becomes 0; the upper end is not checked against the number of
    // tabs.
    layout.ActiveTab = ok && tab >= 0 ? tab : 0;
    layout.ToolBars = reg.readBinaryData(kToolBars);
    return true;
}

bool TRibbonLayoutStore::Save(const TRibbonLayout& layout) const
{
    TRegistry reg;
    if (!reg.openKey(Key(), true))
        return false;
    // The chain stops at the first write that fails; values written before it stay.
    return reg.writeString(kQuickAccess, Allowed(layout.QuickAccess).join(QLatin1Char(';')))
        && reg.writeBool(kShowTabGroups, layout.ShowTabGroups) && reg.writeInteger(kActiveTab, layout.ActiveTab)
        && reg.writeBinaryData(kToolBars, layout.ToolBars);
}

TRibbonLayout TRibbonLayoutStore::StartWith(const TRibbonLayout& designed) const
{
    // Must be read before the key is deleted below, which also drops the stored tab and tool bars.
    const TQuickAccess remembered = ReadQuickAccess(Key());
    TRegistry reg;
    reg.deleteKey(Key());
    TRibbonLayout layout = designed;
    if (remembered.Found) {
        layout.QuickAccess = Allowed(remembered.Items);
        layout.ShowTabGroups = remembered.ShowTabGroups;
    }
    // The result is not checked: the layout is returned for use even if it could not be stored.
    Save(layout);
    return layout;
}

} // namespace kivo
