/*
 * Holds the lookup tables as ordered key and value pairs and moves them between memory and XML. In
 * XML handling each entry passes through one "key=value" line, so the first "=" is the border
 * between the two parts. The table list creates the table class that the XML names, owns the
 * tables it accepts and writes them back in list order.
 */
#include "data/rules/LookupTables.h"

#include "core/Enumerations.h"
#include "core/StringUtils.h"
#include "core/XmlValues.h"

namespace kivo {

namespace {

const QString kEntryElement = QStringLiteral("TableDef");

} // namespace

TLookupTable::TLookupTable(pugi::xml_node node)
    : TNamedObject(node)
{
    for (const QString& line : StringListFromXML(node, kEntryElement)) {
        // Only the first "=" splits: "a=b=c" gives key "a" and value "b=c". A line without "="
        // becomes both key and value, since left(-1) and mid(0) each return the whole text.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        m_entries.emplace_back(line.left(eq), line.mid(eq + 1));
    }
}

bool TLookupTable::SaveToXML(pugi::xml_node node) const
{
    TNamedObject::SaveToXML(node);
    QStringList lines;
    lines.reserve(qsizetype(m_entries.size()));
    for (const auto& [key, value] : m_entries)
        lines.append(key + QLatin1Char('=') + value);
    return StringListToXML(lines, node, kEntryElement);
}

void TLookupTable::AddEntry(const QString& key, const QString& value)
{
    const qsizetype eq = key.indexOf(QLatin1Char('='));
    // Key "a=b" with value "c" is kept as key "a" and value "b=c", so a save and reload yields the
    // same entry.
    if (eq < 0)
        m_entries.emplace_back(key, value);
    else
        m_entries.emplace_back(key.left(eq), key.mid(eq + 1) + QLatin1Char('=') + value);
}

void TLookupTable::GetValue(const QString& key, QString& value) const
{
    // The search runs in entry order and ignores case, so of several equal keys the first one
    // answers.
    for (const auto& entry : m_entries) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0) {
            value = entry.second;
            return;
        }
    }
    // Clears the caller's text, so that a value from an earlier lookup is not taken for a hit.
    value.clear();
}

void TLookupTable::GetKey(int position, QString& key) const
{
    if (position >= 0 && position < Count())
        key = m_entries[size_t(position)].first;
    else
        key.clear();
}

TDataTypeLookupTable::TDataTypeLookupTable(const QString& name)
    : TLookupTable(name)
    , m_dataType(SemaTypeFromName(name))
{ }

TDataTypeLookupTable::TDataTypeLookupTable(pugi::xml_node node)
    : TLookupTable(node)
    , m_dataType(SemaTypeFromName(Name()))
{ }

TTableList::TTableList(const QString& version)
    : m_version(version)
{ }

TTableList::TTableList(pugi::xml_node root)
    : m_version(ReadXMLNodeString(root, QStringLiteral("TableVersion"), QString(), false))
{
    for (pugi::xml_node element : root.child("TableList").children()) {
        if (element.type() != pugi::node_element)
            continue;
        const QString classType = ReadXMLNodeString(element, QStringLiteral("ClassType"), QString(), true);
        if (classType.compare(QLatin1String("TLookupTable"), Qt::CaseInsensitive) == 0)
            AddTable(std::make_unique<TLookupTable>(element));
        else if (classType.compare(QLatin1String("TDataTypeLookupTable"), Qt::CaseInsensitive) == 0)
            AddTable(std::make_unique<TDataTypeLookupTable>(element));
    }
}

int TTableList::AddTable(std::unique_ptr<TLookupTable> table)
{
    // The list gets the plain pointer first, and ownership is released only once it has accepted
    // the table. When it refuses, the unique_ptr still owns the table and frees it on return.
    const int position = m_tables.Add(table.get());
    if (position >= 0)
        table.release();
    return position;
}

void TTableList::SaveToXML(pugi::xml_node root) const
{
    WriteXMLNodeString(root, QStringLiteral("TableVersion"), m_version, false);
    pugi::xml_node list = root.append_child("TableList");
    for (int i = 0; i < Count(); ++i) {
        const TLookupTable* table = GetTable(i);
        pugi::xml_node element = list.append_child("ListElem");
        element.append_attribute("ID").set_value(i);
        element.append_attribute("ClassType").set_value(ToXml(table->ClassName()).constData());
        table->SaveToXML(element);
    }
}

} // namespace kivo
