#pragma once
// The base of the service managers (errors, users, settings, data access, logging, business layer, test runs,
// processes, layouts ...) and the one holder behind every process-wide service's global getter.

#include "core/BaseClasses.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kivo {

class TManager : public TNoRefCountInterfacedObject {
public:
    // Drops cached state and fetches again the services the manager uses; nothing to drop here.
    virtual void Reset() { }
};

// The program-wide instance of one service, reached through its global getter. An installed instance (owned by
// whoever installed it: the upper layer at start-up, a test) takes precedence; else the holder keeps the one its
// factory created until Release or the end of the process.
//
// Two rules every getter relies on:
// - Re-entry during creation: a Get from inside the factory on the same thread (creating the data layer reports
//   an error, the error manager asks for the log, the log asks for the data layer) answers nullptr instead of
//   recursing. Other threads wait until the creation is over. A factory must therefore not wait for another
//   thread that may itself be creating a service.
// - No instance yet: while the factory gives none (a log whose database is not there yet), every Get asks it
//   again, so a service that becomes available later is found.
//
// Get and Peek are lock-free once there is an instance. An instance must outlive every use of it: Install(nullptr)
// and Release are for the end of the program and for tests.
template <class I> class TManagerInstance {
public:
    using Factory = std::function<std::unique_ptr<I>()>;

    explicit TManagerInstance(Factory factory = {})
        : m_factory(std::move(factory))
    { }
    TManagerInstance(const TManagerInstance&) = delete;
    TManagerInstance& operator=(const TManagerInstance&) = delete;

    // The installed instance, else the created one, creating it when there is none; nullptr without a factory,
    // when the factory gives none, and for a call from inside the factory.
    I* Get()
    {
        if (I* current = m_current.load(std::memory_order_acquire))
            return current;
        std::lock_guard lock(m_mutex);
        if (I* current = m_current.load(std::memory_order_relaxed))
            return current;
        if (m_creator != std::thread::id() || !m_factory)
            return nullptr; // only the creating thread gets here while the factory runs
        const Factory factory = m_factory; // the factory may replace itself
        m_creator = std::this_thread::get_id();
        std::unique_ptr<I> created;
        try {
            created = factory();
        } catch (...) {
            m_creator = std::thread::id();
            throw;
        }
        m_creator = std::thread::id();
        if (!created)
            return nullptr;
        m_owned = std::move(created);
        Publish();
        return m_current.load(std::memory_order_relaxed);
    }
    // The current instance without creating one.
    I* Peek() const { return m_current.load(std::memory_order_acquire); }
    // True on the thread whose call of Get is running the factory.
    bool Creating() const { return m_creator == std::this_thread::get_id(); }
    // Installs an instance the caller keeps owning (nullptr removes it) and answers the one installed before.
    I* Install(I* instance)
    {
        std::lock_guard lock(m_mutex);
        I* previous = m_installed;
        m_installed = instance;
        Publish();
        return previous;
    }
    void SetFactory(Factory factory)
    {
        std::lock_guard lock(m_mutex);
        m_factory = std::move(factory);
    }
    // Frees the created instance; the next Get asks the factory again.
    void Release()
    {
        std::unique_ptr<I> old;
        {
            std::lock_guard lock(m_mutex);
            old.swap(m_owned);
            Publish();
        }
    }

private:
    void Publish() { m_current.store(m_installed ? m_installed : m_owned.get(), std::memory_order_release); }

    // Recursive: the factory may install, peek or set the factory of its own holder.
    mutable std::recursive_mutex m_mutex;
    Factory m_factory;
    std::unique_ptr<I> m_owned;
    I* m_installed = nullptr;
    std::atomic<I*> m_current {nullptr};
    std::atomic<std::thread::id> m_creator {};
};

// Installs an instance into a holder for the lifetime of the guard and puts back the one installed before, so
// guards nest: tests install their fakes this way, the widget layer its handlers.
template <class I> class TScopedInstall {
public:
    TScopedInstall(TManagerInstance<I>& holder, I* instance)
        : m_holder(holder)
        , m_previous(holder.Install(instance))
    { }
    ~TScopedInstall() { m_holder.Install(m_previous); }
    TScopedInstall(const TScopedInstall&) = delete;
    TScopedInstall& operator=(const TScopedInstall&) = delete;

private:
    TManagerInstance<I>& m_holder;
    I* m_previous;
};

} // namespace kivo
