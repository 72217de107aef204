#pragma once
// The ribbon's keyboard path: pressing and releasing Alt, or F10, shows a key tip on the application button, the
// quick-access buttons and every tab; typing a tab's tip opens the tab and shows the tips of its buttons, typing a
// button's tip runs it. Escape steps back a level, then leaves; a click or another window leaves too. Alt and a
// tab's letter opens that tab at once with its buttons' tips.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QLabel;
class QShortcut;
class QWidget;

namespace kivo {

class TRibbonBar;

class TRibbonKeyTips : public QObject {
    Q_OBJECT

public:
    enum class TLevel { Off, Tabs, Buttons };

    explicit TRibbonKeyTips(TRibbonBar& ribbon);
    ~TRibbonKeyTips() override;

    TLevel Level() const { return m_level; }
    // The tips of the tabs, by tab index (each a letter); the application button's is "F".
    QStringList TabTips() const { return m_tabTips; }
    // The tips shown now with the widget each names.
    QHash<QString, QWidget*> Shown() const;
    QList<QLabel*> Labels() const;

    void ShowTabs();
    void ShowButtons(int tab);
    void Leave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Ours(QObject* watched) const;
    bool KeyPressed(int key, const QString& text);
    void Show(const QList<QWidget*>& targets, const QStringList& tips);
    void ClearLabels();
    void Activate(QWidget* target);

    TRibbonBar& m_ribbon;
    TLevel m_level = TLevel::Off;
    bool m_altAlone = false;
    QString m_typed;
    QStringList m_tabTips;
    QList<QShortcut*> m_tabKeys;
    QList<QPointer<QWidget>> m_targets;
    QStringList m_tips;
    QList<QLabel*> m_labels;
};

} // namespace kivo
