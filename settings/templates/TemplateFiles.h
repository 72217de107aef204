#pragma once
// The template and test-run setting documents and the classes that hold them in memory. A template is a named copy
// of a test run's setting objects under a header (the measurement types and the run kind it fits, the protocols
// assigned to it), one document per template in the method, user or common template store; a test run's settings
// are the document "TestrunProp" + run number in "TestrunSettings". Everything travels through the data access
// layer. A template's name is its file name, so only names that pass SafeTemplateName reach a store.

#include "core/Enumerations.h"
#include "core/settings/SettingsDocuments.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <memory>
#include <vector>

namespace kivo {

enum TTemplateType : int { ttProtocol, ttMethod };
inline constexpr const char* TTemplateTypeNames[] = {"ttProtocol", "ttMethod"};

struct TAttribute {
    QString Name;
    QString Value;
    QString Type; // the settings manager's type code as text ("256" for a string), copied unread
    friend bool operator==(const TAttribute&, const TAttribute&) = default;
};

using TAMessTypID = std::vector<TMessTypID>;

// The stores of the templates and of the test runs' settings.
inline const QString MethodTemplateDBName = QStringLiteral("MethodTemplateDB");
inline const QString UserTemplateDBName = QStringLiteral("UserTemplateDB");
inline const QString CommonTemplateDBName = QStringLiteral("CommonTemplateDB");
inline const QString TestRunSettingsDBName = QStringLiteral("TestrunSettings");

// A user-log line of the template code.
void LogTemplateInformation(const QString& text);

// The measurement type of its enumeration name ("MESSID_ABSORP"); false for another text.
bool MessTypIdFromName(const QString& name, TMessTypID& messTyp);

// A name that may become a document name (FileNameRefusal with the extension "xml" finds nothing). Names from
// documents and archives are checked before they name a file.
bool SafeTemplateName(const QString& name);

// One setting object: its id, class and attributes in document order.
class TTemplateSettingObject {
public:
    TTemplateSettingObject(const QString& id, const QString& objectClass)
        : ID(id)
        , ObjectClass(objectClass)
    { }

    int AttributeCount() const { return int(Attributes.size()); }
    // A copy; empty for an index out of range.
    TAttribute GetAttribute(int index) const;
    // Appends the attribute of an "Attribute" element; its index, -1 when the node is no element.
    int ReadAttribute(pugi::xml_node node);
    // Appends the "Object" element with its attributes.
    void SaveToNode(pugi::xml_node parent) const;
    // Reads an "Object" element: its ID and ObjectClass and every child as an attribute.
    static std::unique_ptr<TTemplateSettingObject> FromNode(pugi::xml_node node);

    QString ID;
    QString ObjectClass;
    std::vector<TAttribute> Attributes;
};
using TSettingObjects = std::vector<std::unique_ptr<TTemplateSettingObject>>;

class TSettingObjectsXMLFile {
public:
    explicit TSettingObjectsXMLFile(const QString& fileName)
        : FileName(fileName)
    { }
    virtual ~TSettingObjectsXMLFile() { Clear(); }
    TSettingObjectsXMLFile(const TSettingObjectsXMLFile&) = delete;
    TSettingObjectsXMLFile& operator=(const TSettingObjectsXMLFile&) = delete;

    virtual bool Save(bool withLayout, pugi::xml_node layoutNode) = 0;
    virtual void Load() = 0;

    int Count() const { return int(Objects.size()); }
    // The first object of exactly that id; nullptr when none.
    TTemplateSettingObject* FindObject(const QString& id) const;
    void Clear();
    // Copies of the other's objects, appended in order.
    void CopyObjectsFrom(const TSettingObjectsXMLFile& other);

    QString FileName; // Windows form, of the document last read or written
    bool Loaded = false;
    TSettingObjects Objects;

protected:
    // Every "Object" child of the element, in order.
    void ReadObjects(pugi::xml_node setting);
};

// The setting objects of one test run.
class TSettingIDXMLFile : public TSettingObjectsXMLFile {
public:
    explicit TSettingIDXMLFile(const TIDString& ids)
        : TSettingObjectsXMLFile(QString())
        , IDs(ids)
    { }
    // Replaces the run's document with the objects (and with the layout: the given layout node, else the chain's
    // user layout). Nothing to write, no document or a failed save: false, and the stored document is as it was.
    bool Save(bool withLayout, pugi::xml_node layoutNode) override;
    // The objects of every "Setting" whose ID1 equals the run's without regard to case.
    void Load() override;

    TIDString IDs;
};

class TTemplateXMLFile : public TSettingObjectsXMLFile {
public:
    TTemplateXMLFile(const QString& name, TTemplateType type)
        : TSettingObjectsXMLFile(QString())
        , Name(name)
        , TempType(type)
    { }

    // Templates are written by SaveTemplate.
    bool Save(bool, pugi::xml_node) override { return false; }
    void Load() override;

    // Frees the objects; the root of the document found by name (in Store when set, else the method store or the user
    // then the common store), with FileName set; empty when no store has a readable one. The document stays alive
    // until the next call.
    pugi::xml_node GetTemplateRoot();
    // The header of a "Template" root; false without a TempType attribute.
    bool ReadHeader(pugi::xml_node root);
    bool ReadHeaderOnly();
    // Writes the template to the method or the user store; false without objects or when it was not saved, with
    // SaveError saying why.
    bool SaveTemplate(bool toMethodStore);
    // The message of a save that failed: the template's name and SaveError.
    QString NotSavedText() const;
    // Deletes a protocol template's document (from Store, else the user store first, then the common store) and
    // empties the object; a method template stays.
    void DeleteTemplate();
    // Removes the last entry of that exact name.
    void RemoveProtocol(const QString& protocolName);
    bool AllowsMethod(TMessTypID messTyp) const;

    QString Name; // also the document name in its store
    QString Description;
    QString SaveError; // why the last SaveTemplate failed
    TAMessTypID AllowedMethods;
    TTemplateType TempType = ttProtocol;
    bool HasCycles = false;
    QStringList AssignedProtocols;
    // The store the template was listed from: a name in both the user and the common store names two templates.
    QString Store;

private:
    std::unique_ptr<TXMLDocument> m_document;
};

} // namespace kivo
