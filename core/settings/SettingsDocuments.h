#pragma once
// The stored form of the program's settings: one XML document per scope instance ("SettingsClass" > "Setting" >
// "Object" > "Attribute" with "Name", "Value" and "Type"), the read-only defaults document, the encoding of one
// value as text and type code, and the cache of loaded scope documents. Documents travel through the data access
// layer; only the settings manager uses this unit.

#include "core/XMLDocument.h"

#include <QString>
#include <QVariant>

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kivo {

// The scopes of settings; the names are written as "ClassType" of each scope document.
enum TSettingsType : uint8_t { stCommon, stWinUser, stZEPUser, stTestrun, stNone };
inline constexpr const char* TSettingsTypeNames[] = {"stCommon", "stWinUser", "stZEPUser", "stTestrun", "stNone"};
// The scopes that have documents: stCommon .. stTestrun.
inline constexpr int StoredScopeCount = 4;

// The id of one scope instance; ID1 empty: no instance of the scope is open.
struct TIDString {
    QString ID1;
    QString ID2;
    bool IsEmpty() const { return ID1.isEmpty() && ID2.isEmpty(); }
    friend bool operator==(const TIDString&, const TIDString&) = default;
};

// One setting as it travels between the manager and the code that owns it.
struct TSettingValue {
    QString Name;
    QVariant Value;
};
using TSVArray = std::vector<TSettingValue>;

// The sender of every report of this unit and of the settings manager.
inline const QString SettingsManagerName = QStringLiteral("TSettingsManager");

// Where a scope's document lives: database "CommonSettings" .. "TestrunSettings", document "KIVOProp" ..
// "TestrunProp" + ID1. Empty for stNone.
QString SettingsDatabaseName(TSettingsType scope);
QString SettingsDocumentName(TSettingsType scope, const TIDString& id);

// The text of "Value": float types in the XML number form ("2@5", "NAN"), other values in their text form
// ("True"/"False", dates as ISO text).
QString SettingValueText(const QVariant& value);
// Reads one "Attribute" element by its "Name", "Value" and "Type" children. False when "Type" is no integer or
// "Value" does not convert to it (value untouched, name set).
bool ReadSettingAttribute(pugi::xml_node attribute, TSettingValue& out);

// A new, empty scope document: root "SettingsClass" with the scope's "ClassType" and "HashValue" "0".
void InitScopeDocument(pugi::xml_document& document, TSettingsType scope);

// The operations on one scope document tree. Those that take a method text report a root that is not
// "SettingsClass" as the format error with that method; a document of another scope is passed over silently.
enum class TScopeDocumentState { Valid, Malformed, OtherScope };
TScopeDocumentState CheckScopeDocument(const TXMLDocument& document, TSettingsType scope, const QString& method);

// The values of every matching "Object" (by objectId, else by altId) in every "Setting" of id1, in document order.
// A value that does not read is reported and left out, so that the setting keeps its default.
TSVArray ReadScopeValues(const TXMLDocument& document, TSettingsType scope, const QString& id1, const QString& objectId,
    const QString& altId);
// Writes the values into the last "Object" of objectId in the last "Setting" of id.ID1, creating both when
// missing. An existing "Attribute" takes the new "Value" and "Type"; an unassigned value adds none. False when
// nothing could be written (malformed or another scope's document).
bool WriteScopeValues(TXMLDocument& document, TSettingsType scope, const TIDString& id, const QString& objectId,
    const QString& objectClass, const TSVArray& values);
// Empties the last "Setting" of id1, but for the "Object" elements whose ID kept() names. False for a malformed or
// another scope's document.
bool ClearScopeSetting(TXMLDocument& document, TSettingsType scope, const QString& id1,
    const std::function<bool(const QString& objectId)>& kept = {});
// Removes the last "Object" of objectId from the last "Setting" of id1; false when there is none.
bool RemoveScopeObject(TXMLDocument& document, const QString& id1, const QString& objectId);

// Stores the document in the scope's database; a failure is reported with the method text, and the stored
// document is as it was.
bool SaveSettingsDocument(TXMLDocument& document, TSettingsType scope, const QString& method);

// A deep copy, bound to the same file: changes are made on a copy and kept only when it was stored.
std::unique_ptr<TXMLDocument> CopyDocument(const TXMLDocument& document);

// The defaults of one object class.
class TDefaultSettings {
public:
    explicit TDefaultSettings(const QString& name)
        : m_name(name)
    { }
    const QString& Name() const { return m_name; }
    const TSVArray& Values() const { return m_values; }
    // A name already there (case-sensitive) takes the new value.
    void SetValue(const QString& name, const QVariant& value);
    // Unassigned for a name without default.
    QVariant Value(const QString& name) const;

private:
    QString m_name;
    TSVArray m_values;
};
using TDefaultsList = std::vector<std::unique_ptr<TDefaultSettings>>;

// The defaults of a defaults document ("KivoDefaultSettings" with the four sections), one entry per object class
// element in document order. A wrong root and an unreadable default are reported; a default that does not read
// ends its class, the next class is read.
TDefaultsList ReadDefaultsDocument(const TXMLDocument& document);
// Reads document "KIVO" of database "KIVODefaults"; none stored: no defaults.
TDefaultsList LoadDefaults();
// The first entry of the class; nullptr when there is none.
const TDefaultSettings* FindDefaults(const TDefaultsList& list, const QString& objectClass);

// At most one loaded document per scope, fetched through the data access layer. A loaded document is used until
// it is released or another instance of its scope (another test run) is asked for.
class TSettingsDocuments {
public:
    // The document of the scope instance; nullptr when none is stored.
    TXMLDocument* Fetch(TSettingsType scope, const QString& id1);
    // As Fetch; when none is stored, a new scope document that is kept in memory until it is stored.
    TXMLDocument* FetchOrCreate(TSettingsType scope, const QString& id1);
    // Saves the document, which becomes the loaded one of its instance when that succeeded; a failure is reported
    // and the loaded document stays as it was.
    bool Store(TSettingsType scope, const QString& id1, std::unique_ptr<TXMLDocument> document);
    void Release(TSettingsType scope);
    // Drops the loaded document when it is that instance's, after its stored file was written elsewhere.
    void ReleaseInstance(TSettingsType scope, const QString& id1);

private:
    struct Entry {
        std::unique_ptr<TXMLDocument> Document;
        QString Name;
    };
    // The loaded document slot of the scope; nullptr for a scope that is not stored.
    Entry* ScopeEntry(TSettingsType scope);

    std::array<Entry, StoredScopeCount> m_entries;
};

} // namespace kivo
