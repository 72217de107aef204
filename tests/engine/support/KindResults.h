#pragma once
// Reading the results of calculation kinds in tests: data groups by their first well, values with their flags,
// and the stored "Process" element of a kind.

#include "core/XmlValues.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessReaders.h"
#include "model/EvaluationData.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <memory>
#include <sstream>
#include <string>

namespace kivo::test {

// The data group of the item whose first well has that name; nil when there is none.
inline const TDataGroup* GroupOfWell(const TEvaluationData* item, const QString& well)
{
    for (int g = 0; item && g < item->AllDataGroupCount(); ++g) {
        const TDataGroup* group = item->GetAllDataGroup(g);
        if (group->GetWell(0) && group->GetWell(0)->Name() == well)
            return group;
    }
    return nullptr;
}

// The first well of every data group of the item, in order.
inline QStringList FirstWells(const TEvaluationData* item)
{
    QStringList wells;
    for (int g = 0; item && g < item->AllDataGroupCount(); ++g)
        wells << (item->GetAllDataGroup(g)->GetWell(0) ? item->GetAllDataGroup(g)->GetWell(0)->Name() : QString());
    return wells;
}

// A value with its flags: "5", "NaN!" (invalid), a trailing "-" when it is not used.
inline QString Flagged(const TDataGroup* group, int cycle)
{
    if (!group)
        return QStringLiteral("none");
    const TSingleData value = group->GetSingleData(cycle);
    QString text = value.IsInvalid() ? QStringLiteral("NaN!") : QString::number(value.GetValue(), 'g', 10);
    if (!value.IsUsed())
        text += QLatin1Char('-');
    return text;
}

// Every value of a data group as Flagged gives it.
inline QStringList FlaggedValues(const TDataGroup* group)
{
    QStringList values;
    for (int cycle = 0; group && cycle < group->DataCount(); ++cycle)
        values << Flagged(group, cycle);
    return values;
}

// "well=value" at the cycle for every data group of the process's item, flagged as Flagged gives it.
inline QStringList ResultsAt(const TEvaluationProcess& process, int cycle, int itemIndex = 0)
{
    QStringList texts;
    const TEvaluationData* item = process.GetData(itemIndex);
    for (int g = 0; item && g < item->AllDataGroupCount(); ++g) {
        const TDataGroup* group = item->GetAllDataGroup(g);
        texts << (group->GetWell(0) ? group->GetWell(0)->Name() : QString()) + QLatin1Char('=') + Flagged(group, cycle);
    }
    return texts;
}

// The "Process" element the process writes, without line breaks.
inline std::string StoredProcess(const TEvaluationProcess& process)
{
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("Process");
    node.append_attribute("ID") = process.GetID();
    process.SaveToXML(node);
    std::ostringstream text;
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    return text.str();
}

// Builds the process of a stored "Process" element with the reader of its kind; nil when there is none.
inline std::unique_ptr<TEvaluationProcess> ReadStoredProcess(
    const std::string& text, TProcessChain& chain, bool baseline = false)
{
    pugi::xml_document document;
    if (!document.load_string(text.c_str()))
        return nullptr;
    const pugi::xml_node node = document.first_child();
    const auto type = ReadXMLNodeEnum(node, QStringLiteral("ProcessType"), TProcessTypeNames, tpUnknown, false);
    const TProcessReader* reader = FindProcessReader({type, baseline});
    return reader ? (*reader)(node, &chain) : nullptr;
}

} // namespace kivo::test
