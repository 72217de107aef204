#pragma once
// Whether a shown window fits the screen it is on: its frame within the screen's available geometry, no smaller
// than its layout needs, and every button of it reachable (inside the window, or inside a scroll area that brings
// it into view). Empty when it fits, else what does not.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLayout>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <string>

namespace kivo::test {

inline std::string WindowFitProblem(const QWidget* window)
{
    QStringList problems;
    const QScreen* screen = window->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect frame = window->frameGeometry();
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    if (!available.contains(frame))
        problems << QStringLiteral("frame %1 outside the available %2").arg(text(frame), text(available));
    if (window->layout() && window->layout()->sizeConstraint() != QLayout::SetNoConstraint) {
        const QSize needed = window->minimumSizeHint();
        if (window->width() < needed.width() || window->height() < needed.height())
            problems << QStringLiteral("%1x%2 smaller than its layout's %3x%4")
                            .arg(window->width())
                            .arg(window->height())
                            .arg(needed.width())
                            .arg(needed.height());
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->window() != window || !button->isVisibleTo(window))
            continue;
        const QRect place(button->mapTo(window, QPoint(0, 0)), button->size());
        bool scrolls = false;
        for (const QWidget* up = button->parentWidget(); up && up != window && !scrolls; up = up->parentWidget())
            scrolls = qobject_cast<const QAbstractScrollArea*>(up) != nullptr;
        if (!scrolls && !window->rect().contains(place))
            problems << QStringLiteral("button \"%1\" (%2) at %3 outside the window")
                            .arg(button->text(), button->objectName(), text(place));
    }
    return problems.join(QStringLiteral("; ")).toStdString();
}

} // namespace kivo::test
