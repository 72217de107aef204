#include "engine/kinds/BaseContent.h"

namespace kivo {

TBaseContent ParseBaseContent(const QString& text, bool withGroup, const TPlate* plate)
{
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    TBaseContent base;
    base.Content = blank < 0 ? trimmed : trimmed.left(blank).trimmed();
    if (withGroup && blank >= 0) {
        const QString group = trimmed.mid(blank + 1).trimmed();
        if (plate && !group.isEmpty() && plate->FindGroup(group))
            base.Group = group;
    }
    return base;
}

std::vector<int> SelectBaseContent(const TEvaluationData& item, const TDataGroupIndex& index, const TBaseContent& base)
{
    if (!base.Content.isEmpty())
        return base.Group.isEmpty() ? index.ByContent(base.Content) : index.ByContentAndGroup(base.Content, base.Group);
    // Without a content name only the group filters, if any: rare, so the groups are walked.
    std::vector<int> positions;
    for (int i = 0; i < item.AllDataGroupCount(); ++i) {
        const TWell* well = item.GetAllDataGroup(i)->GetWell(0);
        if (base.Group.isEmpty() || (well && well->Group() && well->Group()->Name() == base.Group))
            positions.push_back(i);
    }
    return positions;
}

} // namespace kivo
