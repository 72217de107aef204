/*
 * Turns key events of the ribbon's window into tip navigation, through an event filter installed
 * on the whole application. The filter decides when tips appear and, while m_level is not Off,
 * hands key presses to KeyPressed, which collects characters in m_typed and compares them with the
 * tips. ShowTabs and ShowButtons gather the widgets of their level and pass them to Show, which
 * replaces what was displayed before. m_targets and m_tips run in parallel, so a matched index
 * leads straight to the widget for Activate. Tab tips stand apart in m_tabTips, indexed by tab.
 */
#include "app/widgets/ribbon/RibbonKeyTips.h"

#include "app/mainwindow/commands/KeyTips.h"
#include "app/widgets/ribbon/RibbonBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace kivo {

namespace {

constexpr QChar kApplicationTip = QLatin1Char('F');
constexpr const char* kTipStyle = "background: #fffbe6; color: #000; border: 1px solid #5a5a5a; padding: 0 3px;";

// The caption a tip is made from: the action's text keeps its "&" letter, which the button's text has lost.
QString TipCaptionOf(QWidget* widget)
{
    // A tool button without an action, or with an empty action text, falls back to its own text.
    // Combo boxes and line edits have no caption, so their accessible name stands in and may be
    // empty.
    if (auto* button = qobject_cast<QToolButton*>(widget)) {
        if (QAction* action = button->defaultAction(); action && !action->text().isEmpty())
            return action->text();
        return button->text();
    }
    return widget->accessibleName();
}

// A tip centred on `at` (window coordinates); clicks pass through it.
QLabel* MakeTipLabel(const QString& tip, QWidget* window, QPoint at)
{
    // The label is a child of the window and not of the button, so the button's edges do not clip
    // it.
    auto* label = new QLabel(tip, window);
    label->setObjectName(QStringLiteral("KeyTip"));
    label->setProperty("keyTip", tip);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QString::fromLatin1(kTipStyle));
    // The size must be settled before the move, because the centring uses it: a 14 by 18 label at
    // (100, 50) gets its top left corner at (93, 41).
    label->adjustSize();
    label->move(at - QPoint(label->width() / 2, label->height() / 2));
    label->show();
    label->raise();
    return label;
}

bool TipTakesKeys(QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled();
}

} // namespace

TRibbonKeyTips::TRibbonKeyTips(TRibbonBar& ribbon)
    : QObject(&ribbon)
    , m_ribbon(ribbon)
{
    setObjectName(QStringLiteral("RibbonKeyTips"));
    QTabBar* tabs = ribbon.Tabs();
    // The quick-access buttons take the digits, the application button "F", as office ribbons do; a tab without a
    // designed letter gets one of its caption's that is still free.
    QSet<QChar> taken {kApplicationTip};
    for (char d = '1'; d <= '9'; ++d)
        taken.insert(QLatin1Char(d));
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) {
        // Upper case matters here: KeyPressed raises the typed text to upper case before it
        // compares.
        const QString designed = tabs->tabData(i).toString().toUpper();
        m_tabTips << designed;
        if (!designed.isEmpty())
            taken.insert(designed[0]);
    }
    for (int i = 0; i < tabs->count(); ++i)
        captions << (m_tabTips[i].isEmpty() ? tabs->tabText(i) : QString());
    // Tabs with a designed letter pass an empty caption, which keeps the indexes aligned. With
    // designed letters "H" and none, the captions are "" and the second tab's text, and only
    // free[1] is used.
    const QStringList free = AssignKeyTips(captions, taken);
    for (int i = 0; i < tabs->count(); ++i)
        if (m_tabTips[i].isEmpty())
            m_tabTips[i] = free[i];
    // Alt and a tab's letter; only while the ribbon shows, so the classic menu bar's letters are never doubled.
    for (int i = 0; i < m_tabTips.size(); ++i) {
        auto* key = new QShortcut(QKeySequence(QStringLiteral("Alt+") + m_tabTips[i]), &ribbon);
        key->setObjectName(QStringLiteral("RibbonTabKey") + QString::number(i));
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, i] { ShowButtons(i); });
        m_tabKeys << key;
    }
    auto* application = new QShortcut(QKeySequence(QStringLiteral("Alt+") + kApplicationTip), &ribbon);
    application->setObjectName(QStringLiteral("RibbonApplicationKey"));
    application->setContext(Qt::WindowShortcut);
    connect(application, &QShortcut::activated, this, [this] { Activate(m_ribbon.ApplicationButton()); });
    // Installed on the application because the keys arrive at whichever widget has the focus, not
    // at the ribbon. Ours then narrows them to the ribbon's window.
    qApp->installEventFilter(this);
}

TRibbonKeyTips::~TRibbonKeyTips()
{
    qApp->removeEventFilter(this);
}

// Targets destroyed since the tips appeared are left out. Tabs are not listed either, as they have
// no entry in m_targets.
QHash<QString, QWidget*> TRibbonKeyTips::Shown() const
{
    QHash<QString, QWidget*> shown;
    for (qsizetype i = 0; i < m_targets.size(); ++i)
        if (m_targets[i])
            shown.insert(m_tips[i], m_targets[i]);
    return shown;
}

QList<QLabel*> TRibbonKeyTips::Labels() const
{
    return m_labels;
}

void TRibbonKeyTips::ShowTabs()
{
    if (!m_ribbon.isVisible() || !m_ribbon.isEnabled())
        return;
    QList<QWidget*> targets {m_ribbon.ApplicationButton()};
    QStringList tips {QString(kApplicationTip)};
    QToolBar* quick = m_ribbon.QuickAccessBar();
    int digit = 1;
    // A skipped button uses up no digit, so the numbers stay consecutive: with the second of four
    // buttons disabled, the others get 1, 2 and 3. Buttons after the ninth usable one get no tip.
    for (QAction* action : quick->actions()) {
        QWidget* button = quick->widgetForAction(action);
        if (!button || !qobject_cast<QToolButton*>(button) || !TipTakesKeys(button) || digit > 9
            || action->text().isEmpty())
            continue;
        targets << button;
        tips << QString::number(digit++);
    }
    m_level = TLevel::Tabs;
    // This must come before the tab tips are made, since Show clears m_labels and would remove
    // them again.
    Show(targets, tips);
    // The tabs are no widgets of their own: their tips stand on the tab bar and are handled by index below.
    QTabBar* tabs = m_ribbon.Tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        // m_tabTips was filled in the constructor, so a tab added later has no entry and is passed
        // over.
        if (!tabs->isTabVisible(i) || i >= m_tabTips.size())
            continue;
        const QRect rect = tabs->tabRect(i);
        QLabel* label = MakeTipLabel(
            m_tabTips[i], m_ribbon.window(), tabs->mapTo(m_ribbon.window(), QPoint(rect.center().x(), rect.bottom())));
        label->setProperty("keyTipTab", i);
        m_labels << label;
    }
}

void TRibbonKeyTips::ShowButtons(int tab)
{
    QTabBar* tabs = m_ribbon.Tabs();
    if (!m_ribbon.isVisible() || !m_ribbon.isEnabled() || tab < 0 || tab >= tabs->count())
        return;
    tabs->setCurrentIndex(tab);
    // Collapsed groups show again, so the buttons the tips name can be seen.
    if (!m_ribbon.ShowTabGroups())
        m_ribbon.SetShowTabGroups(true);
    QList<QWidget*> targets;
    QStringList captions;
    QWidget* page = m_ribbon.Page(tab);
    // The search goes through all depths of the page, as the buttons sit inside groups.
    // isVisibleTo asks only about visibility relative to the page, so a control hidden within its
    // group is skipped whether or not the page itself is on screen.
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        const bool takes = qobject_cast<QToolButton*>(widget) || qobject_cast<QComboBox*>(widget)
            || qobject_cast<QLineEdit*>(widget);
        // A combo box's own line edit goes with its box.
        if (!takes || qobject_cast<QComboBox*>(widget->parentWidget()) || !widget->isVisibleTo(page)
            || !widget->isEnabled())
            continue;
        targets << widget;
        captions << TipCaptionOf(widget);
    }
    m_level = TLevel::Buttons;
    Show(targets, AssignKeyTips(captions));
}

void TRibbonKeyTips::Leave()
{
    m_level = TLevel::Off;
    ClearLabels();
}

// Expects one tip for each target, in the same order. The label is centred two pixels above the
// target's lower edge, so it covers little of the icon.
void TRibbonKeyTips::Show(const QList<QWidget*>& targets, const QStringList& tips)
{
    ClearLabels();
    m_typed.clear();
    QWidget* window = m_ribbon.window();
    for (qsizetype i = 0; i < targets.size(); ++i) {
        QWidget* target = targets[i];
        m_targets << target;
        m_tips << tips[i];
        QLabel* label
            = MakeTipLabel(tips[i], window, target->mapTo(window, QPoint(target->width() / 2, target->height() - 2)));
        m_labels << label;
    }
}

void TRibbonKeyTips::ClearLabels()
{
    // The labels die later in the event loop, but the lists are emptied at once, so Labels and
    // Shown do not hand out the old ones in between.
    for (QLabel* label : std::as_const(m_labels))
        label->deleteLater();
    m_labels.clear();
    m_targets.clear();
    m_tips.clear();
    m_typed.clear();
}

// The target comes in as a plain pointer copy, so Leave may empty m_targets first. It is null when
// the widget was destroyed while its tip was showing.
void TRibbonKeyTips::Activate(QWidget* target)
{
    Leave();
    if (!target || !target->isEnabled())
        return;
    // Run after the key's event is done, so a dialog the command opens does not start inside this filter.
    QPointer<QWidget> guarded(target);
    // The command may also delete or rebuild widgets before the timer fires; the guarded pointer
    // then reads null and nothing happens.
    QTimer::singleShot(0, this, [guarded] {
        QWidget* widget = guarded.data();
        if (!widget)
            return;
        if (auto* button = qobject_cast<QToolButton*>(widget)) {
            QMenu* menu = button->menu() ? button->menu()
                                         : (button->defaultAction() ? button->defaultAction()->menu() : nullptr);
            // Only a button whose whole face opens its menu gets the menu here; one with a
            // separate arrow is clicked and runs its own action. The first entry is made active so
            // that the keyboard can carry on from there.
            if (menu && button->popupMode() == QToolButton::InstantPopup) {
                menu->popup(button->mapToGlobal(QPoint(0, button->height())));
                if (!menu->actions().isEmpty())
                    menu->setActiveAction(menu->actions().constFirst());
                return;
            }
            button->click();
            return;
        }
        widget->setFocus(Qt::ShortcutFocusReason);
    });
}

// Menus and dialogs are windows of their own, so their window() differs and their keys pass
// untouched.
bool TRibbonKeyTips::Ours(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == m_ribbon.window() && m_ribbon.isVisible() && m_ribbon.isEnabled();
}

// Returns true on each path, so a key pressed while tips show does not reach the focused control,
// even when it means nothing here.
bool TRibbonKeyTips::KeyPressed(int key, const QString& text)
{
    if (key == Qt::Key_Escape) {
        if (m_level == TLevel::Buttons)
            ShowTabs();
        else
            Leave();
        return true;
    }
    if (key == Qt::Key_Alt || key == Qt::Key_F10) {
        Leave();
        return true;
    }
    if (text.isEmpty() || !text[0].isLetterOrNumber())
        return true;
    m_typed += text.toUpper();
    // Anything but an exact tab match falls through to m_tips, which at this level holds "F" and
    // the digits. Typing "2" matches no tab and activates the second numbered quick-access button.
    if (m_level == TLevel::Tabs) {
        int index = -1;
        if (MatchKeyTip(m_tabTips, m_typed, &index) == TKeyTipMatch::Exact) {
            ShowButtons(index);
            return true;
        }
    }
    int index = -1;
    switch (MatchKeyTip(m_tips, m_typed, &index)) {
    case TKeyTipMatch::Exact:
        Activate(m_targets[index]);
        break;
    // The characters stay in m_typed, so the next key extends them: after "A" a following "B" is
    // looked up as "AB".
    case TKeyTipMatch::Partial:
        break;
    case TKeyTipMatch::None:
        // A key that names nothing is dropped; the tips stay for the next try.
        m_typed.clear();
        break;
    }
    return true;
}

bool TRibbonKeyTips::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        if (!Ours(watched))
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_level != TLevel::Off) {
            // While the tips show, every key goes to them, never to a shortcut or the focused control.
            if (event->type() == QEvent::ShortcutOverride) {
                // An accepted override makes Qt deliver the key as an ordinary KeyPress instead of
                // firing a shortcut, and that press then goes to KeyPressed.
                event->accept();
                return true;
            }
            return KeyPressed(key->key(), key->text());
        }
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
            m_altAlone = true;
            break;
        }
        // A key that fires a shortcut arrives only as ShortcutOverride, so the flag has to be
        // cleared for that event too. Otherwise releasing Alt after Alt and a letter would count
        // as Alt pressed alone.
        if (key->key() != Qt::Key_Alt)
            m_altAlone = false;
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
            ShowTabs();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        if (!Ours(watched))
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        // Alt down sets m_altAlone and Alt up shows the tabs. The next Alt down is taken by
        // KeyPressed, which leaves without setting the flag, so its release does not bring the
        // tips back.
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat() && m_altAlone) {
            m_altAlone = false;
            if (m_level == TLevel::Off)
                ShowTabs();
            return true;
        }
        if (m_level != TLevel::Off)
            return true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click anywhere in the application counts, without asking Ours. The event goes on to
        // its widget, so the click still does its work.
        m_altAlone = false;
        if (m_level != TLevel::Off)
            Leave();
        break;
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        if (watched == m_ribbon.window() || watched == &m_ribbon) {
            m_altAlone = false;
            Leave();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kivo
