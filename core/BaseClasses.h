#pragma once
// The base classes and value containers every other unit stands on.

#include <QHash>
#include <QString>
#include <QVariant>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace kivo {

// "No value" in every numeric result.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Shared dynamic array types (zero-based, owned by value).
using TBArray = std::vector<bool>;
using TVArray = std::vector<QVariant>;
using TOArray = std::vector<void*>; // not owning
using TDArray = std::vector<double>;
using TDPairArray = std::vector<std::pair<double, double>>;
using TDMatrix = std::vector<TDArray>;
using TEArray = std::vector<long double>;
using TIArray = std::vector<int32_t>;
using TIMatrix = std::vector<TIArray>;
using TSArray = std::vector<QString>;
using T2SArray = std::vector<std::pair<QString, QString>>;
struct TCell {
    int32_t Row = 0;
    int32_t Col = 0;
    friend bool operator==(const TCell&, const TCell&) = default;
};
using TCellArray = std::vector<TCell>;
using TCellArrayArray = std::vector<TCellArray>;

// Interfaces are abstract classes without reference counting: the owner frees the object explicitly and an
// interface pointer never keeps it alive. The reference-count operations exist for code that asks, and do nothing.
class TNoRefCountInterfacedObject {
public:
    virtual ~TNoRefCountInterfacedObject() = default;
    template <class I> I* QueryInterface() { return dynamic_cast<I*>(this); }
    int _AddRef() { return -1; }
    int _Release() { return -1; }
};

// An object with a name that it reads from and writes to XML (child element "Name").
class TNamedObject {
public:
    TNamedObject() = default;
    explicit TNamedObject(const QString& name)
        : m_name(name)
    { }
    explicit TNamedObject(pugi::xml_node node); // CreateFromXML
    virtual ~TNamedObject() = default;

    const QString& Name() const { return m_name; }
    void SetName(const QString& name);
    virtual bool SaveToXML(pugi::xml_node node) const;

    // Bumped on every rename anywhere, so name indexes know when to rebuild.
    static uint64_t NameEpoch() { return s_nameEpoch.load(std::memory_order_acquire); }

private:
    QString m_name;
    static std::atomic<uint64_t> s_nameEpoch;
};

// Locale-aware, case-sensitive order of two names; nil counts as an empty name.
int CompareNamedObjects(const TNamedObject* a, const TNamedObject* b);

// An owning list of objects with an optional sort function. Look-ups out of range give nullptr, never throw.
template <class T> class TItemList {
public:
    using CompareFunc = std::function<int(const T*, const T*)>;

    TItemList() = default;
    TItemList(const TItemList&) = delete;
    TItemList& operator=(const TItemList&) = delete;
    virtual ~TItemList() { Clear(); }

    void SetOwnsObjects(bool owns) { m_owns = owns; }
    bool OwnsObjects() const { return m_owns; }

    int Add(T* item)
    {
        m_items.push_back(item);
        Changed();
        return int(m_items.size()) - 1;
    }
    int Count() const { return int(m_items.size()); }
    T* GetItem(int index) const { return index >= 0 && index < Count() ? m_items[size_t(index)] : nullptr; }
    T* Items(int index) const { return GetItem(index); }
    int IndexOf(const T* item) const
    {
        auto it = std::find(m_items.begin(), m_items.end(), item);
        return it == m_items.end() ? -1 : int(it - m_items.begin());
    }
    void Clear()
    {
        std::vector<T*> old;
        old.swap(m_items);
        Changed();
        if (m_owns)
            for (T* p : old)
                delete p;
    }
    // Removes by identity, freeing the object while owning; the former index, -1 when absent.
    int Remove(T* item)
    {
        int i = IndexOf(item);
        if (i < 0)
            return -1;
        m_items.erase(m_items.begin() + i);
        Changed();
        if (m_owns)
            delete item;
        return i;
    }
    // Takes an item out without freeing it; the caller owns it afterwards.
    T* Extract(int index)
    {
        T* p = GetItem(index);
        if (p) {
            m_items.erase(m_items.begin() + index);
            Changed();
        }
        return p;
    }
    void SetCompareFunction(CompareFunc f) { m_compare = std::move(f); }
    const CompareFunc& CompareFunction() const { return m_compare; }
    // Not stable, as callers were told.
    void Sort()
    {
        if (!m_compare)
            return;
        std::sort(m_items.begin(), m_items.end(), [this](const T* a, const T* b) { return m_compare(a, b) < 0; });
        Changed();
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    virtual void Changed() { }
    std::vector<T*> m_items;

private:
    bool m_owns = true;
    CompareFunc m_compare;
};

// An owning list of named objects, found by exact (case-sensitive) name; a second object of a present name is
// refused. A hash side index keeps the look-ups O(1) on large plates; it rebuilds itself after removals,
// sorting or any rename.
template <class T> class TStrIndexedList : public TItemList<T> {
    using Base = TItemList<T>;

public:
    TStrIndexedList() = default;
    explicit TStrIndexedList(bool sorted) { SetSorted(sorted); } // CreateSorted

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted)
    {
        m_sorted = sorted;
        if (sorted) {
            if (!Base::CompareFunction())
                Base::SetCompareFunction(DefaultCompare());
            Base::Sort();
        }
    }
    void SetCompareFunc(typename Base::CompareFunc f)
    {
        Base::SetCompareFunction(std::move(f));
        if (m_sorted)
            Base::Sort();
    }

    // Safe from several reader threads at once; the lock is uncontended in the usual case.
    int IndexOfName(const QString& name) const
    {
        std::lock_guard<std::mutex> lock(m_indexMutex);
        EnsureIndex();
        auto it = m_index.constFind(name);
        return it == m_index.constEnd() ? -1 : it.value();
    }
    bool ContainsName(const QString& name) const { return IndexOfName(name) >= 0; }
    T* GetByName(const QString& name) const { return Base::GetItem(IndexOfName(name)); }

    // The index at which the item was appended (before any re-sort); -1 for nil or a present name.
    int Add(T* item)
    {
        if (!item)
            return -1;
        const int at = Base::Count();
        {
            std::lock_guard<std::mutex> lock(m_indexMutex);
            EnsureIndex();
            // One look-up of the name both finds a present one and makes the new entry: a plate adds thousands.
            const qsizetype before = m_index.size();
            int& slot = m_index[item->Name()];
            if (m_index.size() == before)
                return -1;
            slot = at;
            // Should the list fail to grow, the index is built again from the list.
            m_indexValid = false;
            this->m_items.push_back(item);
            m_indexValid = true;
        }
        if (m_sorted)
            Base::Sort();
        return at;
    }
    int Remove(T* item)
    {
        if (!item || !ContainsName(item->Name()))
            return -1;
        return Base::Remove(item);
    }

private:
    static typename Base::CompareFunc DefaultCompare()
    {
        return [](const T* a, const T* b) { return CompareNamedObjects(a, b); };
    }
    void Changed() override
    {
        std::lock_guard<std::mutex> lock(m_indexMutex);
        m_indexValid = false;
    }
    void EnsureIndex() const
    {
        uint64_t epoch = TNamedObject::NameEpoch();
        if (m_indexValid && m_indexEpoch == epoch)
            return;
        m_index.clear();
        m_index.reserve(Base::Count());
        // The first of equal names wins, as a linear search from the front would find it.
        for (int i = Base::Count() - 1; i >= 0; --i)
            m_index[this->m_items[size_t(i)]->Name()] = i;
        m_indexEpoch = epoch;
        m_indexValid = true;
    }

    bool m_sorted = false;
    mutable std::mutex m_indexMutex;
    mutable QHash<QString, int> m_index;
    mutable bool m_indexValid = true;
    mutable uint64_t m_indexEpoch = 0;
};

// A list of doubles that never stores NaN.
class TFloatList {
public:
    int Count() const { return int(m_values.size()); }
    // -1 for NaN; else the appended index, or with returnFirstEqual the first equal value's index.
    int Add(double value, bool returnFirstEqual = false);
    int IndexOf(double value) const; // -1 for NaN and for absent values
    int Delete(int index); // 1 when removed, 0 for an index out of range
    void RemoveValue(double value);
    double MaxValue() const; // NaN when empty
    double MinValue() const; // NaN when empty
    double operator[](int i) const { return m_values[size_t(i)]; }
    const TDArray& Values() const { return m_values; }

private:
    TDArray m_values;
};

// One double as an object (kept in lists of fit result parameters).
struct TDoubleObj {
    explicit TDoubleObj(double v = 0)
        : Value(v)
    { }
    double Value;
};

} // namespace kivo
