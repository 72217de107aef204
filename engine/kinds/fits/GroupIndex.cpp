/*
 * Sorts the data groups of an item by the names found in their first well. TDataGroupIndex does it
 * with hashes for one item. For many items, ListGroupContents lists the plate's pairs,
 * TPairPositions turns their names into integer keys once, Assign sorts an item's positions by key
 * into one flat array, and Of returns a pair's slice of it. Assign has to run before Of for each
 * item, and it overwrites the array that earlier slices point into.
 */
#include "engine/kinds/fits/GroupIndex.h"

#include <algorithm>

namespace kivo {

TDataGroupIndex::TDataGroupIndex(const TEvaluationData& item)
{
    const int count = item.AllDataGroupCount();
    m_byContent.reserve(count);
    m_byContentAndGroup.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Only the first well counts. A data group without a well or content enters neither index,
        // and one whose well has no group enters only the index by content.
        const TWell* well = item.GetAllDataGroup(i)->GetWell(0);
        if (!well || !well->Content())
            continue;
        const QString& content = well->Content()->Name();
        m_byContent[content].push_back(i);
        if (well->Group())
            m_byContentAndGroup[{content, well->Group()->Name()}].push_back(i);
    }
}

const std::vector<int>& TDataGroupIndex::ByContent(const QString& content) const
{
    // A miss returns the empty member m_none, so the reference stays valid as long as the index
    // object itself.
    const auto found = m_byContent.constFind(content);
    return found == m_byContent.constEnd() ? m_none : *found;
}

const std::vector<int>& TDataGroupIndex::ByContentAndGroup(const QString& content, const QString& group) const
{
    const auto found = m_byContentAndGroup.constFind({content, group});
    return found == m_byContentAndGroup.constEnd() ? m_none : *found;
}

std::vector<TGroupContent> ListGroupContents(const TPlate& plate)
{
    std::vector<TGroupContent> pairs;
    for (TGroup* group : plate.Groups()) {
        // Sized up front: growing it rehashes every name again, which shows on a 1536-well plate.
        QHash<QString, std::vector<TWell*>> wellsByContent;
        wellsByContent.reserve(group->Contents().Count());
        for (TWell* well : group->Wells())
            if (well->Content())
                wellsByContent[well->Content()->Name()].push_back(well);
        for (TContent* content : group->Contents()) {
            auto found = wellsByContent.find(content->Name());
            // Moving the wells out leaves the hash entry in place, so a second content of the same
            // name still adds a pair, with an empty well list.
            if (found != wellsByContent.end())
                pairs.push_back({group, content, std::move(*found)});
            // A second content of the same name finds no wells left, as it would find the same ones.
        }
    }
    return pairs;
}

TPairPositions::TPairPositions(const std::vector<TGroupContent>& pairs, bool byGroup)
    : m_byGroup(byGroup)
{
    m_pairKeys.reserve(pairs.size());
    m_keysByName.reserve(qsizetype(pairs.size()));
    for (const TGroupContent& pair : pairs) {
        // Without byGroup the group part stays empty, so one content name in several groups gets a
        // single key.
        const std::pair<QString, QString> names {pair.Content->Name(), byGroup ? pair.Group->Name() : QString()};
        auto found = m_keysByName.find(names);
        // The size before the insertion is the next free number, which keeps the keys dense enough
        // to index m_starts: pairs named A, B, A get 0, 1, 0.
        if (found == m_keysByName.end())
            found = m_keysByName.insert(names, int(m_keysByName.size()));
        m_pairKeys.push_back(*found);
    }
    // The extra entry lets Of read m_starts[key + 1] for the last key too; while all are zero,
    // each slice is empty.
    m_starts.assign(m_keysByName.size() + 1, 0);
}

void TPairPositions::Prefetch(const TEvaluationData& item, size_t pair) const
{
    // The positions come from the last Assign, so item must be the one passed to it.
    for (int position : Of(pair))
        item.GetAllDataGroup(position)->PrefetchValues();
}

int TPairPositions::wellKey(const TWell* well)
{
    if (!well)
        return -1;
    // Misses are cached as -1 as well. The cache goes by well address, so the wells and their
    // names must stay unchanged while this object is in use.
    const auto cached = m_keysByWell.constFind(well);
    if (cached != m_keysByWell.constEnd())
        return *cached;
    int key = -1;
    if (well->Content() && (!m_byGroup || well->Group())) {
        const auto found
            = m_keysByName.constFind({well->Content()->Name(), m_byGroup ? well->Group()->Name() : QString()});
        key = found == m_keysByName.constEnd() ? -1 : *found;
    }
    m_keysByWell.insert(well, key);
    return key;
}

void TPairPositions::Assign(const TEvaluationData& item)
{
    // A counting sort by key keeps each key's positions in the order of the groups.
    const int count = item.AllDataGroupCount();
    m_groupKeys.resize(size_t(count));
    // Every item of a calculation has about the same wells: sized once, the well look-up never rehashes.
    if (m_keysByWell.isEmpty())
        m_keysByWell.reserve(count);
    std::fill(m_starts.begin(), m_starts.end(), 0);
    for (int i = 0; i < count; ++i) {
        const int key = wellKey(item.GetAllDataGroup(i)->GetWell(0));
        m_groupKeys[size_t(i)] = key;
        // Counting one slot higher lets the running sum below yield start offsets: keys 1, 0, 1
        // count to {0, 1, 2} and sum to {0, 1, 3}.
        if (key >= 0)
            ++m_starts[size_t(key) + 1];
    }
    for (size_t k = 1; k < m_starts.size(); ++k)
        m_starts[k] += m_starts[k - 1];
    m_positions.resize(size_t(m_starts.back()));
    // A working copy of the starts advances as positions are placed, leaving m_starts intact for
    // Of. Keys 1, 0, 1 fill m_positions with {1, 0, 2}.
    m_next.assign(m_starts.begin(), m_starts.end() - 1);
    for (int i = 0; i < count; ++i)
        if (const int key = m_groupKeys[size_t(i)]; key >= 0)
            m_positions[size_t(m_next[size_t(key)]++)] = i;
}

std::span<const int> TPairPositions::Of(size_t pair) const
{
    // Lets Prefetch be called for the pair after the last one.
    if (pair >= m_pairKeys.size())
        return {};
    const size_t key = size_t(m_pairKeys[pair]);
    return std::span<const int>(m_positions).subspan(size_t(m_starts[key]), size_t(m_starts[key + 1] - m_starts[key]));
}

} // namespace kivo
