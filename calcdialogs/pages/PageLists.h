#pragma once
// The lists that several calculation pages offer of an input process: its contents (with their groups), its groups
// and its wells. Only the first result item is visited, and of it the data groups whose first value is used.

#include "core/BaseClasses.h"

#include <QString>

#include <vector>

namespace kivo {

class TContent;
class TDataGroup;
class TEvaluationProcess;
class TGroup;
class TWell;

// One entry of a content list: the display text, the content and the trimmed name of its group (may be empty).
class TContentObj : public TNamedObject {
public:
    TContentObj(const QString& name, TContent* content, const QString& groupName)
        : TNamedObject(name)
        , Content(content)
        , GroupName(groupName)
    { }
    TContent* Content;
    QString GroupName;
};

// One entry per distinct text "<content> <content kind>", with " group: <group>" when group names are wanted and
// the chain's first plate has several groups; in sample-name order (X2 before X10). severalGroups is set when a
// visited data group lies in a group beyond "A". Empty for a nil process.
std::vector<TContentObj> GetContentList(const TEvaluationProcess* process, bool withoutGroupNames, bool& severalGroups);
// The data group's first well lies in a group beyond "A".
bool HasSecondGroup(const TDataGroup& group);
// The groups of the visited data groups' first wells, each once, sorted by name.
std::vector<TGroup*> GetGroupList(const TEvaluationProcess* process);
// The first well of each visited data group that has a content and a group, sorted by name.
std::vector<TWell*> GetWellList(const TEvaluationProcess* process);

} // namespace kivo
