/*
 * Moves setting objects between memory and the XML documents of the template and test-run stores.
 * Loading a template runs from GetTemplateRoot, which picks the store and keeps the document
 * alive, through ReadHeader to ReadObjects, and releases the document at the end. Saving builds a
 * fresh document from the header fields and the Objects list and hands it to the data access layer
 * in one piece. Templates and test runs share the same "Object" element format, written by
 * SaveToNode and read by FromNode, so a change to one needs the same change in the other.
 */
#include "settings/templates/TemplateFiles.h"

#include "core/DALInterface.h"
#include "core/NameRules.h"
#include "core/StringUtils.h"
#include "core/XMLDocument.h"
#include "core/XmlValues.h"
#include "core/errors/LogInterface.h"
#include "settings/SettingsFactory.h"

#include <algorithm>
#include <cstring>

namespace kivo {

namespace {

// Used only for writing. Reading recognises a template by the ClassType attribute of its root, not
// by this element name.
const char* const kTemplateRoot = "Template";

// A missing child is no error: pugixml answers with an empty node and empty text, so the result is
// an empty string.
QString documentChildText(pugi::xml_node node, const char* name)
{
    return FromXml(node.child(name).text().get());
}

void appendTextChild(pugi::xml_node parent, const char* name, const QString& text)
{
    parent.append_child(name).text().set(ToXml(text).constData());
}

// The comparison is exact. SaveTemplate writes the same table entry into ClassType, so both sides
// must keep using it.
bool isClassTestRun(pugi::xml_node root)
{
    return FromXml(root.attribute("ClassType").value()) == QLatin1String(TSettingsTypeNames[stTestrun]);
}

std::unique_ptr<TXMLDocument> readDocument(const QString& name, const QString& store)
{
    // The name is checked before the data access layer is touched. A refused name gives the same
    // null result as a missing document, so callers need only one test.
    IDALInterface* dal = SafeTemplateName(name) ? GetDALInterface() : nullptr;
    return dal ? dal->GetXMLDocument(name, store, DefaultSessionName, false) : nullptr;
}

} // namespace

// Without a log manager the text is dropped, so template code may log at any time.
void LogTemplateInformation(const QString& text)
{
    if (ILogManager* log = GetLogManager())
        log->LogInformation(text);
}

bool MessTypIdFromName(const QString& name, TMessTypID& messTyp)
{
    const auto* names = std::begin(TMessTypIDNames);
    const auto* found
        = std::find_if(names, std::end(TMessTypIDNames), [&](const char* text) { return name == QLatin1String(text); });
    // On failure messTyp keeps the caller's value. MessTypIdFromConf relies on this when an entry
    // holds an unknown name.
    if (found == std::end(TMessTypIDNames))
        return false;
    // The position in the name table is the enumerator's value, so the table must stay in the
    // order of the enumeration. SaveTemplate indexes the same table the other way round.
    messTyp = TMessTypID(found - names);
    return true;
}

bool SafeTemplateName(const QString& name)
{
    return FileNameRefusal(name, QStringLiteral("xml")).isEmpty();
}

TAttribute TTemplateSettingObject::GetAttribute(int index) const
{
    return index >= 0 && index < AttributeCount() ? Attributes[size_t(index)] : TAttribute();
}

int TTemplateSettingObject::ReadAttribute(pugi::xml_node node)
{
    // Text and comments between the elements are skipped here. The element's name is not tested,
    // so an element with another name is also taken as an attribute.
    if (node.type() != pugi::node_element)
        return -1;
    Attributes.push_back(
        {documentChildText(node, "Name"), documentChildText(node, "Value"), documentChildText(node, "Type")});
    // The new entry is the last one: with two attributes already held, the third returns 2.
    return AttributeCount() - 1;
}

// Counterpart of FromNode. Name, Value and Type become child elements, while ID and ObjectClass
// are XML attributes of the object itself.
void TTemplateSettingObject::SaveToNode(pugi::xml_node parent) const
{
    pugi::xml_node object = parent.append_child("Object");
    object.append_attribute("ID").set_value(ToXml(ID).constData());
    object.append_attribute("ObjectClass").set_value(ToXml(ObjectClass).constData());
    for (const TAttribute& attribute : Attributes) {
        pugi::xml_node node = object.append_child("Attribute");
        appendTextChild(node, "Name", attribute.Name);
        appendTextChild(node, "Value", attribute.Value);
        appendTextChild(node, "Type", attribute.Type);
    }
}

std::unique_ptr<TTemplateSettingObject> TTemplateSettingObject::FromNode(pugi::xml_node node)
{
    auto object = std::make_unique<TTemplateSettingObject>(
        FromXml(node.attribute("ID").value()), FromXml(node.attribute("ObjectClass").value()));
    // The index that ReadAttribute returns is not needed here, and a -1 for a comment or text node
    // simply adds nothing.
    for (pugi::xml_node child : node.children())
        object->ReadAttribute(child);
    return object;
}

// The pointer stays owned by Objects. It survives further appends, because the list holds pointers
// to the objects, but not a Clear.
TTemplateSettingObject* TSettingObjectsXMLFile::FindObject(const QString& id) const
{
    for (const auto& object : Objects)
        if (object->ID == id)
            return object.get();
    return nullptr;
}

void TSettingObjectsXMLFile::Clear()
{
    Objects.clear();
    // Loaded goes back to false with the objects, so code that tests it before use reads the
    // document again. FileName is kept.
    Loaded = false;
}

// Each object is duplicated, so later changes to IDs or attributes do not reach the source. The
// other file must not be this one, since the loop appends to Objects while walking the other's
// list.
void TSettingObjectsXMLFile::CopyObjectsFrom(const TSettingObjectsXMLFile& other)
{
    for (const auto& object : other.Objects)
        Objects.push_back(std::make_unique<TTemplateSettingObject>(*object));
}

// Appends to what is already held, so callers clear first when they want only the new objects.
void TSettingObjectsXMLFile::ReadObjects(pugi::xml_node setting)
{
    for (pugi::xml_node child : setting.children())
        if (child.type() == pugi::node_element)
            Objects.push_back(TTemplateSettingObject::FromNode(child));
}

bool TSettingIDXMLFile::Save(bool withLayout, pugi::xml_node layoutNode)
{
    IDALInterface* dal = GetDALInterface();
    // An empty object list is refused before any document is created, so it cannot overwrite
    // stored settings with nothing.
    if (Objects.empty() || !dal || !SafeTemplateName(IDs.ID1))
        return false;
    // The new document replaces the stored one only once it was written in full.
    std::unique_ptr<TXMLDocument> document = dal->CreateXMLDocument(
        SettingsDocumentName(stTestrun, IDs), TestRunSettingsDBName, DefaultSessionName, false);
    if (!document)
        return false;
    FileName = document->FileName();
    // The scope document must be initialised first, because the root element fetched next is the
    // one everything below is appended to.
    InitScopeDocument(document->Document(), stTestrun);
    pugi::xml_node root = document->DocumentElement();
    pugi::xml_node setting = root.append_child("Setting");
    setting.append_attribute("ID1").set_value(ToXml(IDs.ID1).constData());
    setting.append_attribute("ID2").set_value(ToXml(IDs.ID2).constData());
    setting.append_attribute("HashValue").set_value("0");
    for (const auto& object : Objects)
        object->SaveToNode(setting);
    if (withLayout) {
        ILayoutManager& layouts = GetSettingsFactory()->GetLayoutManager();
        // An empty node tests as false, so passing a default-constructed node selects the layout
        // manager's own layout.
        if (layoutNode)
            layouts.ReplaceLayoutNode(root, layoutNode);
        else
            layouts.SaveLayoutToNode(root, false, true, false);
    }
    // The layout has to be in the tree by now, since this call writes the whole document at once.
    return dal->SaveXMLDocument(document.get(), TestRunSettingsDBName);
}

void TSettingIDXMLFile::Load()
{
    // Clearing comes first, so a failed load leaves no objects of an earlier run behind and Loaded
    // stays false.
    Clear();
    IDALInterface* dal = SafeTemplateName(IDs.ID1) ? GetDALInterface() : nullptr;
    const std::unique_ptr<TXMLDocument> document = dal
        ? dal->GetXMLDocument(SettingsDocumentName(stTestrun, IDs), TestRunSettingsDBName, DefaultSessionName, false)
        : nullptr;
    if (!document)
        return;
    FileName = document->FileName();
    for (pugi::xml_node setting : document->DocumentElement().children("Setting"))
        if (FromXml(setting.attribute("ID1").value()).compare(IDs.ID1, Qt::CaseInsensitive) == 0)
            ReadObjects(setting);
    // Set whenever the document could be opened, even if no "Setting" matched and Objects is
    // empty.
    Loaded = true;
}

pugi::xml_node TTemplateXMLFile::GetTemplateRoot()
{
    Clear();
    m_document.reset();
    // A store set by the caller is the only one searched. Otherwise a protocol template is looked
    // for in the user store first, so a user template hides a common one of the same name.
    const QStringList stores = !Store.isEmpty() ? QStringList {Store}
        : TempType == ttMethod                  ? QStringList {MethodTemplateDBName}
                                                : QStringList {UserTemplateDBName, CommonTemplateDBName};
    for (const QString& store : stores) {
        m_document = readDocument(Name, store);
        if (m_document) {
            FileName = m_document->FileName();
            // The node points into m_document and is valid only until that is reset.
            return m_document->DocumentElement();
        }
    }
    return {};
}

// The lists are emptied before the TempType test, so a rejected header leaves no old methods or
// protocols behind.
bool TTemplateXMLFile::ReadHeader(pugi::xml_node root)
{
    AllowedMethods.clear();
    AssignedProtocols.clear();
    const pugi::xml_attribute type = root.attribute("TempType");
    if (!type)
        return false;
    // The document overrides the type given to the constructor, and a text other than the method
    // type's name counts as a protocol template.
    TempType = FromXml(type.value()) == QLatin1String(TTemplateTypeNames[ttMethod]) ? ttMethod : ttProtocol;
    HasCycles = FromXml(root.attribute("HasCycles").value()) == QLatin1String("True");
    const QString storedName = FromXml(root.attribute("Name").value());
    // The file name is the name: a renamed file must not write under its old name.
    if (storedName != Name)
        LogTemplateInformation(
            QStringLiteral("Template %1: the stored name \"%2\" differs from the file name and is ignored.")
                .arg(Name, ReportedName(storedName)));
    Description = documentChildText(root, "Description");
    for (pugi::xml_node method : root.child("AllowedMethods").children()) {
        const QString text = FromXml(method.text().get());
        TMessTypID messTyp = MESSID_UNDEF;
        // An unknown type is logged and skipped, so one bad entry does not make the whole template
        // unreadable.
        if (MessTypIdFromName(text, messTyp))
            AllowedMethods.push_back(messTyp);
        else
            LogTemplateInformation(
                QStringLiteral("Template %1: the unknown measurement type \"%2\" is skipped.").arg(Name, text));
    }
    for (pugi::xml_node protocol : root.child("AssignedProtocols").children()) {
        const QString name = FromXml(protocol.text().get());
        // No protocol of the reader's is named so: the name would only turn the lists that show it around.
        if (IsShownName(name))
            AssignedProtocols.append(name);
        else
            LogTemplateInformation(
                QStringLiteral("Template %1: the protocol name \"%2\" holds a control, text direction or invisible "
                               "character and is skipped.")
                    .arg(Name, ReportedName(name)));
    }
    return true;
}

bool TTemplateXMLFile::ReadHeaderOnly()
{
    const pugi::xml_node root = GetTemplateRoot();
    // The tests run from left to right: the class is checked before ReadHeader changes any field.
    const bool ok = root && isClassTestRun(root) && ReadHeader(root);
    // Released only after the header was copied out. Loaded is still false, which tells later
    // callers that the objects have not been read.
    m_document.reset();
    return ok;
}

void TTemplateXMLFile::Load()
{
    const pugi::xml_node root = GetTemplateRoot();
    // No readable document: Loaded stays false, as GetTemplateRoot left it.
    if (!root)
        return;
    if (isClassTestRun(root) && ReadHeader(root)) {
        Objects.clear();
        // Only the first "Setting" element is read, and SaveTemplate writes exactly one.
        ReadObjects(root.child("Setting"));
    }
    m_document.reset();
    // Also set when the header was rejected. Loaded therefore means that a document was found, not
    // that it held objects.
    Loaded = true;
}

bool TTemplateXMLFile::SaveTemplate(bool toMethodStore)
{
    const QString store = toMethodStore ? MethodTemplateDBName : UserTemplateDBName;
    IDALInterface* dal = GetDALInterface();
    // This also clears the error of an earlier save, since an accepted name gives an empty text.
    // The checks below replace the text, so missing settings are reported ahead of a refused name.
    SaveError = FileNameRefusal(Name, QStringLiteral("xml"));
    if (Objects.empty())
        SaveError = QStringLiteral("The template holds no settings.");
    else if (!dal)
        SaveError = QStringLiteral("The template store is not available.");
    if (!SaveError.isEmpty())
        return false;
    std::unique_ptr<TXMLDocument> document = dal->CreateXMLDocument(Name, store, DefaultSessionName, false);
    if (!document) {
        SaveError = QStringLiteral("The template store %1 is not available.").arg(store);
        return false;
    }
    FileName = document->FileName();
    pugi::xml_node root = document->Document().append_child(kTemplateRoot);
    root.append_attribute("ClassType").set_value(TSettingsTypeNames[stTestrun]);
    root.append_attribute("TempType").set_value(TTemplateTypeNames[TempType == ttMethod ? 1 : 0]);
    root.append_attribute("Name").set_value(ToXml(Name).constData());
    root.append_attribute("HasCycles").set_value(HasCycles ? "True" : "False");
    appendTextChild(root, "Description", Description);
    pugi::xml_node methods = root.append_child("AllowedMethods");
    // The range test protects the name table: a value outside the enumeration would index past it.
    for (TMessTypID method : AllowedMethods)
        if (method >= MESSID_FLUO1 && method <= MESSID_UNDEF)
            methods.append_child("Method").text().set(TMessTypIDNames[method]);
    pugi::xml_node protocols = root.append_child("AssignedProtocols");
    for (const QString& protocol : AssignedProtocols)
        appendTextChild(protocols, "Protocol", protocol);
    pugi::xml_node setting = root.append_child("Setting");
    for (const auto& object : Objects)
        object->SaveToNode(setting);
    if (!dal->SaveXMLDocument(document.get(), store)) {
        // The document's own error text is preferred; the general sentence with the file name is
        // used only when there is none.
        SaveError = document->LastSaveError().isEmpty() ? QStringLiteral("%1 could not be written.").arg(FileName)
                                                        : document->LastSaveError();
        return false;
    }
    // Read back from where it now is.
    if (!Store.isEmpty())
        Store = store;
    return true;
}

QString TTemplateXMLFile::NotSavedText() const
{
    return QStringLiteral("The template %1 could not be saved!").arg(ReportedName(Name))
        + (SaveError.isEmpty() ? QString() : QStringLiteral("\r") + SaveError);
}

void TTemplateXMLFile::DeleteTemplate()
{
    // A method template returns before anything is touched, so the object also keeps its contents.
    if (TempType == ttMethod)
        return;
    IDALInterface* dal = GetDALInterface();
    if (dal && SafeTemplateName(Name)) {
        const QString file = Name + QStringLiteral(".xml");
        // A listed template goes from its own store, never from the other one of the same name.
        const QString store = Store == UserTemplateDBName || Store == CommonTemplateDBName ? Store
            : dal->ExistsTable(Name, UserTemplateDBName, DefaultSessionName)               ? UserTemplateDBName
                                                                                           : CommonTemplateDBName;
        // The path may come without a closing separator. One is added so that folder and file name
        // do not run together: "C:\T" and "A.xml" give "C:\T\A.xml".
        QString folder = dal->GetDirPath(store);
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('\\');
        if (dal->ExistsTable(Name, store, DefaultSessionName))
            dal->DelFile(folder + file);
    }
    // The object is emptied whether or not a document was found to delete.
    Clear();
    Name.clear();
    Description.clear();
    FileName.clear();
    AllowedMethods.clear();
    AssignedProtocols.clear();
    HasCycles = false;
    Store.clear();
}

void TTemplateXMLFile::RemoveProtocol(const QString& protocolName)
{
    // With the entries A, B, A, removing A leaves A, B. A name listed twice needs two calls.
    const qsizetype index = AssignedProtocols.lastIndexOf(protocolName);
    if (index >= 0)
        AssignedProtocols.removeAt(index);
}

bool TTemplateXMLFile::AllowsMethod(TMessTypID messTyp) const
{
    return std::find(AllowedMethods.begin(), AllowedMethods.end(), messTyp) != AllowedMethods.end();
}

} // namespace kivo
