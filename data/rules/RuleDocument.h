#pragma once
// The rule document "DbMap": for every protocol parameter id a sema that says where its value comes from, and the
// lookup tables. The semantic maps read it through TRuleDocument and take over its semas and tables; the generator
// of reader installations checks the documents it writes with the same reader.
//
// Root children: "SemaMap" (one element per sema, "ClassType" "TItemSema" or "TDBFldSema" without regard to case,
// child "SemaId", the rule list "RuleList", and "ItemValue" for an item sema), "TableVersion" and "TableList"
// (data/rules/LookupTables.h). The root's own name is not checked.

#include "data/rules/LookupTables.h"
#include "data/rules/SemaMapInterf.h"
#include "data/rules/Semas.h"

#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <vector>

namespace kivo {

class TRuleDocument {
public:
    // Reads the semas and the tables of the root element; field semas read their fields through the map (nil: they
    // produce no values). Elements of an unknown sema or rule class are skipped and reported, as are semas without
    // a valid id and the rule errors that only fail when applied (a factor rule without factors, a threshold rule
    // without compare mode). A malformed document (a whole number that is not one, rules nested too deep, too many
    // elements) is refused: false, one report through the error manager, *error set, and nothing kept.
    bool ReadFromXML(pugi::xml_node root, ISemaMapInterf* map, QString* error = nullptr);
    // Writes "SemaMap" (one "ListElem" per sema with "ID" and "ClassType"), "TableVersion" and "TableList".
    void SaveToXML(pugi::xml_node root) const;

    // In document order; a later sema of a present id stays in the list, the first one answers.
    std::vector<std::unique_ptr<TSema>> Semas;
    // Never nil after a successful read.
    std::unique_ptr<TTableList> Tables;
};

} // namespace kivo
