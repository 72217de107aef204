/*
 * Collects the contents, groups and wells that a process offers for selection. The three list
 * functions share one walk, VisitFirstWells, which hands them one well per usable data group, and
 * each filters out wells without a content or a group, drops repeats and sorts at the end. Groups
 * and wells are returned as plain pointers that the caller does not own.
 */
#include "calcdialogs/pages/PageLists.h"

#include "core/GlobalGui.h"
#include "core/StringUtils.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace kivo {

namespace {

// Runs visit with the first well of each data group of the first result item whose first value is used.
void VisitFirstWells(const TEvaluationProcess* process, const std::function<void(const TDataGroup&, TWell&)>& visit)
{
    if (!process)
        return;
    // The data pointer below is obtained from this list, so the list has to stay in scope until
    // the walk is over.
    const std::unique_ptr<TEvaluationDataList> list = process->GetDataList({}, {});
    const TEvaluationData* data = list && list->Count() > 0 ? list->GetItem(0) : nullptr;
    if (!data)
        return;
    for (int i = 0; i < data->DataGroupCount(); ++i) {
        const TDataGroup* group = data->GetDataGroup(i);
        if (!group || group->DataCount() == 0 || !group->IsValueUsed(0) || group->WellCount() == 0)
            continue;
        if (TWell* well = group->GetWell(0))
            visit(*group, *well);
    }
}

bool ChainHasSeveralGroups(const TEvaluationProcess* process)
{
    const TProcessChain* chain = process ? process->Chain() : nullptr;
    const TPlateManager* plates = chain ? chain->PlateManager() : nullptr;
    const TPlate* plate = plates ? plates->GetPlate(0) : nullptr;
    return plate && plate->GroupCount() > 1;
}

template <class T> void SortByName(std::vector<T*>& items)
{
    // The sort is stable, so items of equal name stay in the order in which they were visited.
    std::stable_sort(items.begin(), items.end(), [](const T* a, const T* b) { return a->Name() < b->Name(); });
}

} // namespace

bool HasSecondGroup(const TDataGroup& group)
{
    const TWell* well = group.WellCount() > 0 ? group.GetWell(0) : nullptr;
    return well && well->Group() && LettersToNumber(well->Group()->Name()) > 1;
}

std::vector<TContentObj> GetContentList(const TEvaluationProcess* process, bool withoutGroupNames, bool& severalGroups)
{
    std::vector<TContentObj> list;
    // The names taken so far: a plate of one sample per well would otherwise compare every name with every other.
    QSet<QString> taken;
    // A plate with a single group gets no group suffix even when names are wanted, as it would not
    // tell any entries apart.
    const bool namedGroups = !withoutGroupNames && ChainHasSeveralGroups(process);
    VisitFirstWells(process, [&](const TDataGroup& group, TWell& well) {
        TContent* content = well.Content();
        if (!content || content->ContentId() == CONTID_UNDEF || !well.Group())
            return;
        const QString groupName = well.Group()->Name().trimmed();
        QString text = content->Name() + QLatin1Char(' ') + QString::fromUtf8(ContentNames[content->ContentId()]);
        if (namedGroups && !groupName.isEmpty())
            text += QStringLiteral(" group: ") + groupName;
        // The flag is only ever raised here, so the caller has to pass it in as false. It is
        // tested before the check for repeats, so a data group whose text is already listed still
        // counts.
        if (!severalGroups)
            severalGroups = HasSecondGroup(group);
        // Repeats are judged by the text alone. Without group names, equal contents of groups A
        // and B share one entry, which keeps the content pointer and group name of the first one
        // visited.
        if (!taken.contains(text)) {
            taken.insert(text);
            list.emplace_back(text, content, groupName);
        }
    });
    QStringList names;
    names.reserve(qsizetype(list.size()));
    for (const TContentObj& item : list)
        names << item.Name();
    std::vector<TContentObj> sorted;
    sorted.reserve(list.size());
    // Entries are moved out by index, which relies on the order naming each index once; the names
    // were copied beforehand for that reason.
    for (const int i : SampleNameItemOrder(names))
        sorted.push_back(std::move(list[size_t(i)]));
    return sorted;
}

std::vector<TGroup*> GetGroupList(const TEvaluationProcess* process)
{
    std::vector<TGroup*> list;
    VisitFirstWells(process, [&](const TDataGroup&, TWell& well) {
        // Compared by pointer, so two different groups of the same name are both listed.
        if (well.Content() && well.Group() && std::find(list.begin(), list.end(), well.Group()) == list.end())
            list.push_back(well.Group());
    });
    SortByName(list);
    return list;
}

std::vector<TWell*> GetWellList(const TEvaluationProcess* process)
{
    std::vector<TWell*> list;
    QSet<const TWell*> taken;
    VisitFirstWells(process, [&](const TDataGroup&, TWell& well) {
        if (well.Content() && well.Group() && !taken.contains(&well)) {
            taken.insert(&well);
            list.push_back(&well);
        }
    });
    SortByName(list);
    return list;
}

} // namespace kivo
