#pragma once
// Small helpers the chart dialogs share while building their controls.

#include <QString>
#include <QWidget>

#include <vector>

namespace kivo {

// The widget with its object name (the tests and the style sheets find controls by it).
template <class W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The Tab key goes through the controls in this order.
inline void ChainTabOrder(const std::vector<QWidget*>& order)
{
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace kivo
