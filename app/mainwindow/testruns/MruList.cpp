/*
 * Keeps a bounded list of unique strings with the newest in front, and builds and parses entries
 * that carry a run number. Each change that can lengthen the list or lower its limit ends in Cut.
 */
#include "app/mainwindow/testruns/MruList.h"

#include <algorithm>

namespace kivo {

TMruList::TMruList(int maxLength)
    : m_maxLength(std::max(0, maxLength))
{ }

QString TMruList::EntryFor(const QString& testName, int32_t testRunNo)
{
    return testName + QStringLiteral(" (") + QString::number(testRunNo) + QLatin1Char(')');
}

std::optional<int32_t> TMruList::TestRunNoOf(const QString& entry)
{
    // The test name may hold parentheses of its own; the number is always the last pair.
    const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
    if (open < 0)
        return std::nullopt;
    // For "Assay (B) (17)" the last "(" stands before 17, so the result is 17 and not a failed
    // "B".
    const qsizetype close = entry.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
        return std::nullopt;
    bool ok = false;
    const int32_t number = entry.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

void TMruList::Add(const QString& entry)
{
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    Cut();
}

bool TMruList::Remove(const QString& entry)
{
    return m_entries.removeAll(entry) > 0;
}

void TMruList::SetEntries(const QStringList& entries)
{
    m_entries.clear();
    for (const QString& entry : entries) {
        if (!entry.isEmpty() && !m_entries.contains(entry))
            m_entries.append(entry);
    }
    Cut();
}

void TMruList::SetMaxLength(int maxLength)
{
    m_maxLength = std::max(0, maxLength);
    Cut();
}

void TMruList::Cut()
{
    // The oldest entries stand at the back and go first. The limit must not be negative, or the
    // loop would go on with an empty list.
    while (m_entries.size() > m_maxLength)
        m_entries.removeLast();
}

} // namespace kivo
