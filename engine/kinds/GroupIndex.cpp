/*
 * Gathers data group positions and wells under their content names in one pass, so that later
 * questions are hash look-ups. TDataGroupIndex is a snapshot of an item: groups added or contents
 * renamed after its construction are not seen. ListGroupContents does the similar work on a plate,
 * group by group.
 */
#include "engine/kinds/GroupIndex.h"

namespace kivo {

TDataGroupIndex::TDataGroupIndex(const TEvaluationData& item)
{
    const int count = item.AllDataGroupCount();
    m_byContent.reserve(count);
    m_byContentAndGroup.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Only the first well decides. A data group without one, or whose well has no content, is
        // in neither map; one without a plate group is found by content alone.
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
    // An unknown name gives the shared empty list. The returned reference is valid only as long as
    // the index lives.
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
    QHash<QString, std::vector<TWell*>> wellsByContent;
    for (TGroup* group : plate.Groups()) {
        // Emptied for each group, so that wells with the same content in another group are not
        // mixed in.
        wellsByContent.clear();
        for (TWell* well : group->Wells())
            if (well->Content())
                wellsByContent[well->Content()->Name()].push_back(well);
        for (TContent* content : group->Contents()) {
            auto found = wellsByContent.find(content->Name());
            if (found != wellsByContent.end())
                pairs.push_back({group, content, std::move(*found)});
            // A second content of the same name finds no wells left, as it would find the same ones.
        }
    }
    return pairs;
}

} // namespace kivo
