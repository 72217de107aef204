#pragma once
// The base of the service managers (errors, users, settings, data access, logging, business layer, test runs,
// processes, layouts ...) and the holder behind each manager's global getter.

#include "core/BaseClasses.h"

#include <functional>
#include <memory>
#include <mutex>

namespace kivo {

class TManager : public TNoRefCountInterfacedObject {
public:
    // Drops cached state and fetches again the services the manager uses; nothing to drop here.
    virtual void Reset() { }
};

// The program-wide instance of one service, reached through its global getter: created by the factory on first
// use and kept until the process ends. Tests install an instance of their own and remove it again.
template <class I> class TManagerInstance {
public:
    using Factory = std::function<std::unique_ptr<I>()>;

    explicit TManagerInstance(Factory factory = {})
        : m_factory(std::move(factory))
    { }
    TManagerInstance(const TManagerInstance&) = delete;
    TManagerInstance& operator=(const TManagerInstance&) = delete;

    // The installed instance, else the created one (creating it on first use); nullptr without a factory.
    I* Get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_installed)
            return m_installed;
        if (!m_owned && m_factory)
            m_owned = m_factory();
        return m_owned.get();
    }
    // The current instance without creating one.
    I* Peek() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_installed ? m_installed : m_owned.get();
    }
    // An instance that the caller keeps owning takes precedence; nullptr removes it.
    void Install(I* instance)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_installed = instance;
    }
    void SetFactory(Factory factory)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_factory = std::move(factory);
    }
    // Frees the created instance; the next Get creates a new one.
    void Release()
    {
        std::unique_ptr<I> old;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            old.swap(m_owned);
        }
    }

private:
    mutable std::mutex m_mutex;
    Factory m_factory;
    std::unique_ptr<I> m_owned;
    I* m_installed = nullptr;
};

} // namespace kivo
