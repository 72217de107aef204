#pragma once
// Look-ups that the calculation kinds make once per content, group or well. A filter on an item walks every data
// group, so filtering once per content of a plate of single samples costs wells squared; these indexes are built
// once per item and calculation and answer what the filters would list, in the same order.

#include "model/EvaluationData.h"
#include "model/PlateLayout.h"

#include <QHash>
#include <QString>

#include <span>
#include <utility>
#include <vector>

namespace kivo {

// The data groups of an item by the content and group of their first well, as include filters on content name
// (and group name) select them. Positions address every group of the item whatever its filters
// (GetAllDataGroup), in the order the groups were added.
class TDataGroupIndex {
public:
    explicit TDataGroupIndex(const TEvaluationData& item);

    // The groups whose first well holds a content of that name, in any group.
    const std::vector<int>& ByContent(const QString& content) const;
    // The groups whose first well holds a content of that name and lies in the group of that name.
    const std::vector<int>& ByContentAndGroup(const QString& content, const QString& group) const;

private:
    QHash<QString, std::vector<int>> m_byContent;
    QHash<std::pair<QString, QString>, std::vector<int>> m_byContentAndGroup;
    std::vector<int> m_none;
};

// One content of one group of the plate with the wells of that group that hold a content of its name, in the
// group's order (what FindContentWells gives for the pair).
struct TGroupContent {
    TGroup* Group = nullptr;
    TContent* Content = nullptr;
    std::vector<TWell*> Wells;
};

// For each group of the plate (plate order) each of its contents (group order) that some well of the group
// holds by name; contents without such a well are left out.
std::vector<TGroupContent> ListGroupContents(const TPlate& plate);

// The data groups of each item of one calculation sorted to the pairs of ListGroupContents, as TDataGroupIndex
// answers for the pair's names. A calculation over every pair and item would otherwise index each item by name
// again; here the names are looked up once per well of the calculation, and each item is sorted in one pass
// without a look-up by name or an allocation per group. Pairs of the same names share their positions.
class TPairPositions {
public:
    // byGroup: the groups whose first well holds a content of the pair's content name and lies in a group of the
    // pair's group name (ByContentAndGroup); else those of the pair's content name in any group (ByContent).
    TPairPositions(const std::vector<TGroupContent>& pairs, bool byGroup);

    // Sorts the groups of the item (every group, whatever its filters); Of answers for it until the next call.
    void Assign(const TEvaluationData& item);
    // Positions (GetAllDataGroup) of pair i's groups in the assigned item, in the order they were added.
    std::span<const int> Of(size_t pair) const;
    // Has the processor fetch the values of pair i's groups in the item while the pair before is worked on: on a
    // 1536-well plate the values no longer stay in its cache, and each group's few lines are too short for it to
    // fetch them ahead on its own. Nothing beyond the last pair.
    void Prefetch(const TEvaluationData& item, size_t pair) const;

private:
    // The key of the pair names of the well's content and group; -1 when no pair has them.
    int wellKey(const TWell* well);

    bool m_byGroup;
    std::vector<int> m_pairKeys;
    QHash<std::pair<QString, QString>, int> m_keysByName;
    QHash<const TWell*, int> m_keysByWell;
    // Per key its positions: m_positions[m_starts[key] .. m_starts[key + 1]).
    std::vector<int> m_starts;
    std::vector<int> m_positions;
    std::vector<int> m_groupKeys; // per group of the item
    std::vector<int> m_next; // per key, while sorting
};

} // namespace kivo
