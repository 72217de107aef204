#pragma once
// Small helpers the chart dialogs share while building their controls.

#include "charts/DialogEntries.h"
#include "core/widgets/ZEPGuiComponents.h"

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

// A number entry of those limits.
inline TZEPNumberEntryField* LimitedEntry(QWidget* parent, const char* name, const TEntryLimits& limits)
{
    auto* entry = Named(new TZEPNumberEntryField(parent), name);
    limits.ApplyTo(*entry);
    if (limits.MaxLength > 0)
        entry->setMaxLength(limits.MaxLength);
    return entry;
}

// The Tab key goes through the controls in this order.
inline void ChainTabOrder(const std::vector<QWidget*>& order)
{
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace kivo
