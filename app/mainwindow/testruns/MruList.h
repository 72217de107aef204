#pragma once
// The list of last opened test runs: entries "test name (number)", newest first, no duplicates, at most the
// configured length.

#include <QStringList>

#include <cstdint>
#include <optional>

namespace kivo {

class TMruList {
public:
    static constexpr int DefaultLength = 5;

    explicit TMruList(int maxLength = DefaultLength);

    // "name (number)"
    static QString EntryFor(const QString& testName, int32_t testRunNo);
    // The number between the last "(" and the next ")"; none when it does not convert.
    static std::optional<int32_t> TestRunNoOf(const QString& entry);

    // Moves the entry to the top (inserting it when new) and cuts the list to its length.
    void Add(const QString& entry);
    // False when the entry is not held.
    bool Remove(const QString& entry);
    // Keeps the order; duplicates and entries past the length are dropped (a stored list read back).
    void SetEntries(const QStringList& entries);
    // Below 0 counts as 0 (a list that keeps nothing); the list is cut at once.
    void SetMaxLength(int maxLength);

    const QStringList& Entries() const { return m_entries; }
    int MaxLength() const { return m_maxLength; }

private:
    void Cut();

    QStringList m_entries;
    int m_maxLength;
};

} // namespace kivo
