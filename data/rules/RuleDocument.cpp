/*
 * Turns the XML of a rule document into owned semas and lookup tables, and writes them back in the
 * same form. Reading gathers the semas in a local list and hands it over only after the tables
 * have been built, so a refused document leaves neither behind. One read context runs through the
 * whole pass and carries the element count and the place that messages name.
 */
#include "data/rules/RuleDocument.h"

#include "core/XmlValues.h"
#include "core/errors/HandledException.h"

namespace kivo {

namespace {

std::unique_ptr<TSema> readSema(pugi::xml_node element, ISemaMapInterf* map, TRuleReadContext& context)
{
    const QString classType = ReadXMLNodeString(element, QStringLiteral("ClassType"), QString(), true);
    if (classType.compare(QLatin1String("TItemSema"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TItemSema>(element, context);
    if (classType.compare(QLatin1String("TDBFldSema"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TDBFldSema>(element, map, context);
    context.Report(
        QString(), QStringLiteral("the sema class \"%1\" is unknown; the element is skipped").arg(classType));
    return nullptr;
}

} // namespace

bool TRuleDocument::ReadFromXML(pugi::xml_node root, ISemaMapInterf* map, QString* error)
{
    Semas.clear();
    Tables.reset();
    std::vector<std::unique_ptr<TSema>> semas;
    try {
        TRuleReadContext context;
        int position = 0;
        for (pugi::xml_node element : root.child("SemaMap").children()) {
            if (element.type() != pugi::node_element)
                continue;
            // The position counts from 0 and includes elements of unknown classes, so the third
            // element is reported as element 2.
            context.SetSema(QStringLiteral("element %1 of SemaMap").arg(position++));
            context.CountElement();
            if (std::unique_ptr<TSema> sema = readSema(element, map, context))
                semas.push_back(std::move(sema));
        }
        context.SetSema(QStringLiteral("none (TableList)"));
        // Tables draw on the same element limit as semas and rules, and are counted before the
        // first of them is built.
        for (pugi::xml_node element : root.child("TableList").children())
            if (element.type() == pugi::node_element)
                context.CountElement();
        Tables = std::make_unique<TTableList>(root);
    } catch (const std::exception& e) {
        if (error)
            *error = dynamic_cast<const EHandledException*>(&e) ? static_cast<const EHandledException&>(e).Message()
                                                                : QString::fromUtf8(e.what());
        GetErrorManager()->HandleError(QStringLiteral("TRuleDocument"), e);
        return false;
    }
    Semas = std::move(semas);
    if (error)
        error->clear();
    return true;
}

void TRuleDocument::SaveToXML(pugi::xml_node root) const
{
    pugi::xml_node semaMap = root.append_child("SemaMap");
    for (size_t i = 0; i < Semas.size(); ++i) {
        pugi::xml_node element = semaMap.append_child("ListElem");
        element.append_attribute("ID").set_value(qulonglong(i));
        Semas[i]->SaveToXML(element);
    }
    // Without tables an empty list is written, so the output has its table part even for a
    // document that was never read.
    if (Tables)
        Tables->SaveToXML(root);
    else
        TTableList().SaveToXML(root);
}

} // namespace kivo
