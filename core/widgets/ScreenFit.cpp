#include "core/widgets/ScreenFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace kivo {

namespace {

const char* const WrappedProperty = "kivoScreenFitWrapped";

bool IsFittedKind(const QWidget* window)
{
    if (!window->isWindow() || qobject_cast<const QMenu*>(window))
        return false;
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
        return false;
    default:
        return true;
    }
}

// A closing row: a button box, or a layout of buttons and spaces only.
bool IsButtonRow(QLayoutItem* item)
{
    if (!item)
        return false;
    if (qobject_cast<QDialogButtonBox*>(item->widget()))
        return true;
    QLayout* row = item->layout();
    if (!row)
        return false;
    int buttons = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* part = row->itemAt(i);
        if (part->spacerItem())
            continue;
        if (!qobject_cast<QAbstractButton*>(part->widget()))
            return false;
        ++buttons;
    }
    return buttons > 0;
}

// The window's laid-out controls moved into a scroll area that fills it; a closing row of buttons stays below.
void ScrollLaidOutContent(QWidget* window, QLayout* layout)
{
    QLayoutItem* buttons = nullptr;
    if (layout->count() > 1 && IsButtonRow(layout->itemAt(layout->count() - 1)))
        buttons = layout->takeAt(layout->count() - 1);
    const QMargins margins = layout->contentsMargins();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScreenFitContent"));
    content->setLayout(layout); // takes the layout and the widgets it holds from the window
    auto* area = new QScrollArea(window);
    area->setObjectName(QStringLiteral("ScreenFitScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(area, 1);
    if (!buttons)
        return;
    auto* below = new QVBoxLayout;
    below->setContentsMargins(margins.left(), margins.top() / 2, margins.right(), margins.bottom());
    if (QLayout* row = buttons->layout()) {
        row->setParent(nullptr);
        below->addLayout(row);
    } else {
        below->addWidget(buttons->widget());
        delete buttons;
    }
    outer->addLayout(below);
}

// A window placed by hand (no layout, often of a fixed size): its children in a scroll area of the same content.
void ScrollPlacedContent(QWidget* window)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScreenFitContent"));
    content->setFixedSize(window->size());
    for (QObject* child : window->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
            const QPoint place = widget->pos();
            const bool shown = !widget->isHidden();
            widget->setParent(content);
            widget->move(place);
            widget->setVisible(shown);
        }
    auto* area = new QScrollArea(window);
    area->setObjectName(QStringLiteral("ScreenFitScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);
}

bool OutsideItsScreen(const QWidget* window)
{
    const QScreen* screen = window->screen();
    return screen && !screen->availableGeometry().contains(window->frameGeometry());
}

// Fitted as it is shown; one grown beyond its screen by its content while shown (a main window whose pages come
// with a run, say) is fitted once its layout has settled, never from within the layout's own resize.
class TScreenFitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Resize) || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow())
            return false;
        if (type == QEvent::Show) {
            FitToScreen(window);
        } else if (window->isVisible() && OutsideItsScreen(window) && !window->property(PendingProperty).toBool()) {
            window->setProperty(PendingProperty, true);
            QMetaObject::invokeMethod(
                window,
                [window] {
                    window->setProperty(PendingProperty, false);
                    if (window->isVisible())
                        FitToScreen(window);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    static constexpr const char* PendingProperty = "kivoScreenFitPending";
};

} // namespace

void InstallScreenFit()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new TScreenFitFilter(qApp));
}

bool FitToScreen(QWidget* window)
{
    if (!window || !IsFittedKind(window) || window->isMaximized() || window->isFullScreen())
        return false;
    const QScreen* screen = window->screen();
    if (!screen)
        return false;
    const QRect available = screen->availableGeometry();
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    const QSize room(
        available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    if (room.width() <= 0 || room.height() <= 0)
        return false;
    bool changed = false;
    if (QLayout* layout = window->layout())
        layout->activate();
    const QSize needed = window->minimumSize().expandedTo(window->layout() ? window->minimumSizeHint() : QSize());
    if ((needed.width() > room.width() || needed.height() > room.height())
        && !window->property(WrappedProperty).toBool()) {
        window->setProperty(WrappedProperty, true);
        if (qobject_cast<QMainWindow*>(window)) {
            // A main window keeps its bars and docks; its working area scrolls by itself.
        } else {
            // A fixed size goes with the content: the window takes what the scroll area and the buttons need.
            window->setMinimumSize(0, 0);
            window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            if (QLayout* layout = window->layout())
                ScrollLaidOutContent(window, layout);
            else
                ScrollPlacedContent(window);
            window->layout()->activate();
            window->setMinimumSize(window->layout()->totalMinimumSize().boundedTo(room));
        }
        window->layout()->activate();
        changed = true;
    }
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize().boundedTo(room));
    if (size != window->size()) {
        window->resize(size);
        changed = true;
    }
    // The frame's top left, so the whole frame lies within the area.
    const QPoint at = window->pos();
    const int x
        = std::clamp(at.x(), available.left(), available.right() + 1 - size.width() - frame.left() - frame.right());
    const int y
        = std::clamp(at.y(), available.top(), available.bottom() + 1 - size.height() - frame.top() - frame.bottom());
    if (QPoint(x, y) != at) {
        window->move(x, y);
        changed = true;
    }
    return changed;
}

} // namespace kivo
