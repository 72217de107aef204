#pragma once
// Look-ups that the calculation kinds make once per content, group or well. A filter on an item walks every data
// group, so filtering once per content of a plate of single samples costs wells squared; these indexes are built
// once per item and calculation and answer what the filters would list, in the same order.

#include "model/EvaluationData.h"
#include "model/PlateLayout.h"

#include <QHash>
#include <QString>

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

} // namespace kivo
