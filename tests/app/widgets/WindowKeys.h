#pragma once
// What a window answers to from the keyboard, read from its shown widgets: the Alt+letter mnemonics of buttons,
// labels with buddies, group boxes, tabs and menu bar entries, and the shortcuts of its actions and QShortcuts.
// A test asserts that no key names two things in one window, as Qt then only moves the focus (a mnemonic) or
// does nothing at all (an ambiguous shortcut).

#include "app/mainwindow/commands/CommandLayout.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>
#include <QTabBar>
#include <QWidget>

#include <string>

namespace kivo::test {

namespace windowkeys {

inline QString Who(const QObject* object, const QString& text)
{
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName(), text);
}

// Shown and answering: visible in the window that is checked, and not part of another window.
inline bool Answers(const QWidget* widget, const QWidget* window)
{
    return widget && widget->window() == window && widget->isVisible() && widget->isEnabled();
}

inline bool IsAltLetter(const QKeySequence& keys, QChar* letter)
{
    if (keys.count() != 1)
        return false;
    const QKeyCombination combination = keys[0];
    if (combination.keyboardModifiers() != Qt::AltModifier)
        return false;
    const int key = combination.key();
    if ((key < Qt::Key_A || key > Qt::Key_Z) && (key < Qt::Key_0 || key > Qt::Key_9))
        return false;
    *letter = QChar(key).toUpper();
    return true;
}

// The widget a shortcut of this context is active under.
inline QList<const QWidget*> ScopesOf(const QAction* action, const QWidget* window)
{
    QList<const QWidget*> scopes;
    for (QObject* object : action->associatedObjects()) {
        auto* widget = qobject_cast<QWidget*>(object);
        // A menu's items answer only while the menu is open: a window of its own.
        if (!widget || qobject_cast<QMenu*>(widget) || qobject_cast<QMenuBar*>(widget) || !Answers(widget, window))
            continue;
        scopes << (action->shortcutContext() == Qt::WindowShortcut
                    || action->shortcutContext() == Qt::ApplicationShortcut
                ? window
                : widget);
    }
    return scopes;
}

inline bool Overlap(const QWidget* a, const QWidget* b)
{
    return a == b || a->isAncestorOf(b) || b->isAncestorOf(a);
}

} // namespace windowkeys

// Every Alt+letter the shown window answers to, with what answers; a letter with two owners is a clash.
inline QMap<QChar, QStringList> WindowMnemonics(const QWidget* window)
{
    using namespace windowkeys;
    QMap<QChar, QStringList> letters;
    const auto add = [&letters](const QObject* owner, const QString& text) {
        if (const QChar letter = AcceleratorOf(text); !letter.isNull())
            letters[letter.toUpper()] << Who(owner, text);
    };
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible())
            continue;
        if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(button, button->text());
        else if (auto* label = qobject_cast<const QLabel*>(widget); label && label->buddy())
            add(label, label->text());
        else if (auto* group = qobject_cast<const QGroupBox*>(widget))
            add(group, group->title());
        else if (auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    add(tabs, tabs->tabText(i));
        } else if (auto* bar = qobject_cast<const QMenuBar*>(widget)) {
            for (const QAction* action : bar->actions())
                if (action->isVisible())
                    add(bar, action->text());
        }
    }
    QChar letter;
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>())
        if (shortcut->isEnabled() && Answers(qobject_cast<QWidget*>(shortcut->parent()), window)
            && IsAltLetter(shortcut->key(), &letter))
            letters[letter] << Who(shortcut, shortcut->key().toString());
    QSet<const QAction*> seen;
    for (const QAction* action : window->findChildren<QAction*>()) {
        if (seen.contains(action) || !action->isEnabled() || !action->isVisible() || ScopesOf(action, window).isEmpty())
            continue;
        seen.insert(action);
        for (const QKeySequence& keys : action->shortcuts())
            if (IsAltLetter(keys, &letter))
                letters[letter] << Who(action, keys.toString());
    }
    return letters;
}

// "X: a, b" for each letter with two owners; empty when every letter names one thing.
inline std::string MnemonicClashes(const QWidget* window)
{
    std::string clashes;
    const QMap<QChar, QStringList> letters = WindowMnemonics(window);
    for (auto it = letters.begin(); it != letters.end(); ++it)
        if (it.value().size() > 1)
            clashes += QStringLiteral("%1: %2\n")
                           .arg(QString(it.key()), it.value().join(QStringLiteral(", ")))
                           .toStdString();
    // The letters in use, to find a free one.
    if (!clashes.empty()) {
        QString used;
        for (auto it = letters.begin(); it != letters.end(); ++it)
            used += it.key();
        clashes += "in use: " + used.toStdString() + "\n";
    }
    return clashes;
}

// Pairs of enabled shortcuts of one key whose scopes overlap in the window (Qt then runs neither).
inline std::string ShortcutClashes(const QWidget* window)
{
    using namespace windowkeys;
    struct Entry {
        QKeySequence Keys;
        const QWidget* Scope;
        const QObject* Owner;
        QString Who;
    };
    QList<Entry> entries;
    QList<const QAction*> actions;
    for (const QAction* action : window->findChildren<QAction*>())
        if (!actions.contains(action))
            actions << action;
    for (const QAction* action : window->actions())
        if (!actions.contains(action))
            actions << action;
    for (const QAction* action : actions) {
        if (!action->isEnabled() || !action->isVisible())
            continue;
        const QList<const QWidget*> scopes = ScopesOf(action, window);
        QSet<const QWidget*> once(scopes.begin(), scopes.end());
        for (const QKeySequence& keys : action->shortcuts())
            for (const QWidget* scope : once)
                entries.append({keys, scope, action, Who(action, keys.toString())});
    }
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        if (!shortcut->isEnabled() || !Answers(qobject_cast<QWidget*>(shortcut->parent()), window))
            continue;
        const QWidget* scope
            = shortcut->context() == Qt::WindowShortcut || shortcut->context() == Qt::ApplicationShortcut
            ? window
            : qobject_cast<QWidget*>(shortcut->parent());
        for (const QKeySequence& keys : shortcut->keys())
            entries.append({keys, scope, shortcut, Who(shortcut, keys.toString())});
    }
    std::string clashes;
    for (qsizetype i = 0; i < entries.size(); ++i)
        for (qsizetype j = i + 1; j < entries.size(); ++j)
            if (entries[i].Keys == entries[j].Keys && entries[i].Owner != entries[j].Owner
                && Overlap(entries[i].Scope, entries[j].Scope))
                clashes += (entries[i].Who + QStringLiteral(" / ") + entries[j].Who + QLatin1Char('\n')).toStdString();
    return clashes;
}

} // namespace kivo::test
