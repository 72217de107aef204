#pragma once
// The observers of a process, a range or a chain, in registration order, not owned. Observers may register and
// unregister while they are being told: a walk tells each observer that was registered when it began and is
// still registered when its turn comes, exactly once; one that leaves is never told again, one that arrives waits
// for the next walk. An exception from one observer is reported and the others are still told.

#include "core/errors/HandledException.h"

#include <QString>

#include <algorithm>
#include <exception>
#include <vector>

namespace kivo {

// Reports an exception that an observer raised while it was told something (e is nil for one of another type).
void ReportObserverError(const QString& sender, const std::exception* e);

template <class I> class TObserverList {
public:
    // False for nil or an observer registered already.
    bool Add(I* observer)
    {
        if (!observer || Contains(observer))
            return false;
        m_items.push_back(observer);
        return true;
    }
    // False when it was not registered.
    bool Remove(const I* observer)
    {
        auto it = std::find(m_items.begin(), m_items.end(), observer);
        if (it == m_items.end())
            return false;
        m_items.erase(it);
        return true;
    }
    bool Contains(const I* observer) const
    {
        return observer && std::find(m_items.begin(), m_items.end(), observer) != m_items.end();
    }
    int Count() const { return int(m_items.size()); }
    I* Get(int index) const { return index >= 0 && index < Count() ? m_items[size_t(index)] : nullptr; }
    const std::vector<I*>& Items() const { return m_items; }
    void Clear() { m_items.clear(); }

    template <class F> void Notify(const QString& sender, F&& call) const
    {
        const std::vector<I*> registered = m_items;
        for (I* observer : registered) {
            if (!Contains(observer))
                continue;
            try {
                call(observer);
            } catch (const std::exception& e) {
                ReportObserverError(sender, &e);
            } catch (...) {
                ReportObserverError(sender, nullptr);
            }
        }
    }

private:
    std::vector<I*> m_items;
};

} // namespace kivo
