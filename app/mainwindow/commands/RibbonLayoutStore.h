#pragma once
// The bar layout of the main window in the user's registry under "Software\ZEP Norimatics\KIVO": the quick-access
// bar, whether the ribbon shows its tab groups, the active tab and the classic tool bars' places. At start the
// designed layout replaces what was saved, except the quick-access settings the user made, which survive; at
// closing the whole layout is saved.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kivo {

struct TRibbonLayout {
    QStringList QuickAccess; // command ids
    bool ShowTabGroups = true;
    int ActiveTab = 0;
    QByteArray ToolBars; // the main window's saved state of its tool bars
    friend bool operator==(const TRibbonLayout&, const TRibbonLayout&) = default;
};

class TRibbonLayoutStore {
public:
    static QString Key();

    // choices: the ids the quick-access bar may hold; stored ids outside them are dropped.
    explicit TRibbonLayoutStore(QStringList quickAccessChoices);

    // Whatever is stored (nothing: false). A broken or foreign value reads as missing.
    bool Load(TRibbonLayout& layout) const;
    bool Save(const TRibbonLayout& layout) const;
    // At start: the user's quick-access settings are read and the key deleted, the designed layout is stored with
    // those settings written back, and that layout is the result.
    TRibbonLayout StartWith(const TRibbonLayout& designed) const;

private:
    QStringList Allowed(const QStringList& ids) const;

    QStringList m_choices;
};

} // namespace kivo
