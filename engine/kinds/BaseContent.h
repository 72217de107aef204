#pragma once
// The reference wells of the quality and validation kinds, named by a text: a content name, optionally followed by
// a blank and the name of a group of the chain's first plate.

#include "engine/kinds/fits/GroupIndex.h"

#include <QString>

#include <vector>

namespace kivo {

struct TBaseContent {
    QString Content; // empty: any content
    QString Group; // empty: any group
};

// The content is the trimmed text before the first blank (the whole text without blank). With withGroup the
// trimmed rest names the group, kept only when the plate has a group of that name.
TBaseContent ParseBaseContent(const QString& text, bool withGroup, const TPlate* plate);

// The positions (GetAllDataGroup) of the item's data groups that include filters on the content and group select,
// in item order.
std::vector<int> SelectBaseContent(const TEvaluationData& item, const TDataGroupIndex& index, const TBaseContent& base);

} // namespace kivo
