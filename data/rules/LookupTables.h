#pragma once
// The named key/value tables of the rule document: they translate the codes and texts that the reader databases
// store into the texts the program works with (enumeration value names, display texts, supported versions).
// TTableList is the one implementation of core/TableList.h; whoever loads the rule document installs the
// program-wide list with SetTableList (tests with TScopedInstall on TableListInstance) and keeps owning it.
//
// XML form, children of the document's root element: "TableVersion" (text) and "TableList", one element per
// table with the attribute "ClassType" ("TLookupTable" or "TDataTypeLookupTable", without regard to case), the
// child "Name" and the entries as "TableDefs" with one "TableDef" per entry (attribute "Key", the value as text).

#include "core/BaseClasses.h"
#include "core/SemaIds.h"
#include "core/TableList.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace kivo {

class TLookupTable : public TNamedObject, public ILookupTable {
public:
    explicit TLookupTable(const QString& name)
        : TNamedObject(name)
    { }
    explicit TLookupTable(pugi::xml_node node); // CreateFromXML

    virtual QString ClassName() const { return QStringLiteral("TLookupTable"); }
    // Writes "Name" and the entries; the caller writes the element's "ClassType" (ClassName).
    bool SaveToXML(pugi::xml_node node) const override;

    // Appends an entry; a key holding "=" is cut there, the rest goes to the value, as the stored form reads back.
    void AddEntry(const QString& key, const QString& value);

    QString TableName() const override { return Name(); }
    void GetValue(const QString& key, QString& value) const override;
    void GetKey(int position, QString& key) const override;
    int Count() const override { return int(m_entries.size()); }

private:
    std::vector<std::pair<QString, QString>> m_entries; // key, value; document order
};

// A table named after a value type ("tpMessTypID"): the type functions translate stored codes through it.
class TDataTypeLookupTable : public TLookupTable {
public:
    explicit TDataTypeLookupTable(const QString& name);
    explicit TDataTypeLookupTable(pugi::xml_node node);

    QString ClassName() const override { return QStringLiteral("TDataTypeLookupTable"); }
    // tpUndef when the name is no value type.
    TSemaTypes DataType() const { return m_dataType; }

private:
    TSemaTypes m_dataType;
};

class TTableList : public TNoRefCountInterfacedObject, public ITableList {
public:
    explicit TTableList(const QString& version = QString());
    // Reads "TableVersion" and "TableList" of the root element. Elements of another class are skipped, and a table
    // whose name is already present is dropped: the first of a name wins.
    explicit TTableList(pugi::xml_node root);

    const QString& Version() const { return m_version; }
    // Appends; the position, or -1 (the table freed) for nil or a name that is present.
    int AddTable(std::unique_ptr<TLookupTable> table);
    // Writes "TableVersion" and "TableList" into the root element.
    void SaveToXML(pugi::xml_node root) const;

    int Count() const override { return m_tables.Count(); }
    TLookupTable* GetTable(int position) const override { return m_tables.GetItem(position); }
    TLookupTable* FindTable(const QString& name) const override { return m_tables.GetByName(name); }

private:
    QString m_version;
    TStrIndexedList<TLookupTable> m_tables;
};

} // namespace kivo
