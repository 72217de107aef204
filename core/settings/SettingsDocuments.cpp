/*
 * Reads and writes object settings in one XML document per scope, or per test run. The root holds
 * Setting elements found by ID1, these hold Object elements found by ID, and these hold attributes
 * made of name, value and type code. Values become text and are read back by the kind of their
 * type code. Functions that change a document work on the tree in memory; SaveSettingsDocument
 * passes it to the data layer. TSettingsDocuments caches one document per stored scope, and
 * default values come from a separate document as a list of object classes.
 */
#include "core/settings/SettingsDocuments.h"

#include "core/DALInterface.h"
#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "core/errors/HandledException.h"

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <limits>

namespace kivo {

namespace {

const QString kFormatError = QStringLiteral("Settings: file format error");
const QString kFormatUserText = QStringLiteral("The Setting file is of the wrong format. Please contact support");
const QString kDefaultsError = QStringLiteral("Default setting: file format error");
const QString kDefaultsUserText
    = QStringLiteral("The default setting file is of the wrong format. Please contact support");

// The database and document names are indexed by TSettingsType, so their order must follow the
// enumeration. The section names are walked in order instead, and that order decides which entry
// FindDefaults meets first.
const char* const kScopeDatabases[] = {"CommonSettings", "WinUserSettings", "ZEPUserSettings", "TestrunSettings"};
const char* const kScopeDocuments[] = {"KIVOProp", "WinUserProp", "ZEPUserProp", "TestrunProp"};
const char* const kDefaultsSections[] = {"KivoDefaults", "WinUserDefaults", "ZEPUserDefaults", "TestrunDefaults"};

// Decides how a value is turned into text and back. Other covers booleans, dates and empty values,
// which get their own cases or the general variant conversion.
enum class TStoredValueKind { Float, Integer, String, Other };

TStoredValueKind valueClass(int type)
{
    const TVarType t = TVarType(type);
    if (IsFloatVarType(t))
        return TStoredValueKind::Float;
    if (IsIntegerVarType(t))
        return TStoredValueKind::Integer;
    // 258 is what a QString is: the same texts as the 8-bit string type.
    return IsStringVarType(t) ? TStoredValueKind::String : TStoredValueKind::Other;
}

// A missing child reads like an empty one, because a null pugixml node answers with empty text.
QString childText(pugi::xml_node node, const char* name)
{
    return FromXml(node.child(name).text().get());
}

bool isNanText(const QString& text)
{
    return text.trimmed().compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0;
}

// A variant type code: a 16-bit number.
bool readTypeCode(const QString& text, int& type)
{
    return TryStrToInt(text.trimmed(), type) && type >= 0 && type <= 0xFFFF;
}

// Element text that the reader keeps: text of white space only is dropped when a document is read, so it is
// stored as a CDATA section. A carriage return would not survive there; as element text it is written as a
// character reference, which the reader keeps.
void setElementText(pugi::xml_node element, const QString& text)
{
    // Old children go first, so a change between plain text and CDATA leaves no second text node,
    // and an empty text leaves an empty element.
    while (pugi::xml_node child = element.first_child())
        element.remove_child(child);
    if (text.isEmpty())
        return;
    const QByteArray bytes = ToXml(text);
    if (text.trimmed().isEmpty() && !text.contains(QLatin1Char('\r')))
        element.append_child(pugi::node_cdata).set_value(bytes.constData());
    else
        element.text().set(bytes.constData());
}

// Searches backwards, so the last of several matches wins. A null element name accepts elements of
// any name. The attribute must be present, so an empty value does not match an element without it.
// A null parent gives a null node.
pugi::xml_node lastChildWithAttribute(
    pugi::xml_node parent, const char* element, const char* attribute, const QByteArray& value)
{
    for (pugi::xml_node child = parent.last_child(); child; child = child.previous_sibling()) {
        if (child.type() != pugi::node_element || (element && std::strcmp(child.name(), element) != 0))
            continue;
        const pugi::xml_attribute a = child.attribute(attribute);
        if (a && value == a.value())
            return child;
    }
    return pugi::xml_node();
}

// The last element child of the root that belongs to the scope instance; layout elements have no "ID1".
pugi::xml_node lastSetting(pugi::xml_node root, const QString& id1)
{
    return lastChildWithAttribute(root, nullptr, "ID1", ToXml(id1));
}

// Collects from all matching Setting and Object elements in document order, whereas writing
// changes the last match. Names can therefore repeat in out, and applying the values in order lets
// the later one win.
void readObjects(pugi::xml_node root, const QByteArray& id1, const QByteArray& objectId, TSVArray& out)
{
    for (pugi::xml_node setting : root.children()) {
        const pugi::xml_attribute a = setting.attribute("ID1");
        if (setting.type() != pugi::node_element || !a || id1 != a.value())
            continue;
        for (pugi::xml_node object : setting.children("Object")) {
            if (objectId != object.attribute("ID").value())
                continue;
            for (pugi::xml_node attribute : object.children()) {
                if (attribute.type() != pugi::node_element)
                    continue;
                TSettingValue value;
                // The name is filled in before reading can fail, so the report can tell which
                // setting it was. The loop then goes on, and one bad value does not cost the
                // others.
                if (ReadSettingAttribute(attribute, value)) {
                    out.push_back(std::move(value));
                    continue;
                }
                ReportHandledError(SettingsManagerName, QStringLiteral("Settings: value format error"), HandledKind(),
                    QStringLiteral("The stored setting \"%1\" of \"%2\" cannot be read; its default is used. "
                                   "Please contact support")
                        .arg(value.Name, FromXml(objectId.constData())),
                    QStringLiteral("TSettingsManager.LoadValues"), false);
            }
        }
    }
}

void reportDefaultsError(const QString& method)
{
    ReportHandledError(SettingsManagerName, kDefaultsError, HandledKind(), kDefaultsUserText, method, false);
}

// One object class element: its "Name" child names the entry, the defaults start at the second child.
std::unique_ptr<TDefaultSettings> parseObjClass(pugi::xml_node element)
{
    auto entry = std::make_unique<TDefaultSettings>(childText(element, "Name"));
    // The first element is skipped by its position, whatever it is called. An element without
    // children gives an entry without defaults.
    pugi::xml_node first = element.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    for (pugi::xml_node child = first.next_sibling(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const pugi::xml_node valueNode = child.child("SettingsDefaultValue");
        // A missing value element is converted from a single blank, an empty one from empty text.
        const QString text = valueNode ? FromXml(valueNode.text().get()) : QStringLiteral(" ");
        int type = 0;
        QVariant value;
        // A bad type code ends this object class only: the defaults read so far stay in the entry,
        // and the entry still goes into the list.
        if (!readTypeCode(childText(child, "SettingsType"), type)) {
            reportDefaultsError(QStringLiteral("TSettingsManager.LoadDefaults.ParseObjClass"));
            break;
        }
        // A float that cannot be read becomes 0 and reading goes on, while another kind that does
        // not convert ends the entry.
        if (valueClass(type) == TStoredValueKind::Float) {
            double d = 0;
            value = TryXMLStrToFloat(text, d) ? d : 0.0;
        } else if (!TryVarAsType(text, TVarType(type), value)) {
            reportDefaultsError(QStringLiteral("TSettingsManager.LoadDefaults.ParseObjClass"));
            break;
        }
        entry->SetValue(childText(child, "SettingsAttribute"), value);
    }
    return entry;
}

} // namespace

QString SettingsDatabaseName(TSettingsType scope)
{
    return scope < StoredScopeCount ? QString::fromLatin1(kScopeDatabases[scope]) : QString();
}

QString SettingsDocumentName(TSettingsType scope, const TIDString& id)
{
    if (scope >= StoredScopeCount)
        return QString();
    // Only test runs have a document each: ID1 "42" gives "TestrunProp42". In the other scopes all
    // instances share one document and are told apart by the ID1 of their Setting elements.
    const QString name = QString::fromLatin1(kScopeDocuments[scope]);
    return scope == stTestrun ? name + id.ID1 : name;
}

// The counterpart of ReadSettingAttribute. The text alone does not identify the type, so
// WriteScopeValues stores the type code of the same value beside it.
QString SettingValueText(const QVariant& value)
{
    const TVarType type = VarTypeOf(value);
    switch (valueClass(type)) {
    case TStoredValueKind::Float:
        return FloatToXMLString(value.toDouble());
    case TStoredValueKind::Integer:
        // An unsigned 64-bit value needs its own branch: 18446744073709551615 would come out as -1
        // through the signed conversion.
        return value.typeId() == QMetaType::ULongLong ? QString::number(value.toULongLong())
                                                      : QString::number(value.toLongLong());
    case TStoredValueKind::String:
        return value.toString();
    case TStoredValueKind::Other:
        break;
    }
    switch (type) {
    // Both are written as empty text, which ReadSettingAttribute turns back into an invalid
    // QVariant for these types.
    case varEmpty:
    case varNull:
        return QString();
    case varBoolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case varDate: {
        // Dates, and times on the day zero of stored dates, in the ISO form the conversion reads back.
        QDateTime dt;
        // A bare time needs a date to be written as a date and time: 08:30 becomes
        // 1899-12-30T08:30:00.000.
        if (value.typeId() == QMetaType::QTime)
            dt = QDateTime(QDate(1899, 12, 30), value.toTime());
        else
            dt = value.toDateTime();
        return dt.toString(Qt::ISODateWithMs);
    }
    default:
        return value.toString();
    }
}

// Returns false for a bad type code or a text that does not convert to its type; out.Value is then
// unchanged, but out.Name is already set.
bool ReadSettingAttribute(pugi::xml_node attribute, TSettingValue& out)
{
    out.Name = childText(attribute, "Name");
    int type = 0;
    if (!readTypeCode(childText(attribute, "Type"), type))
        return false;
    const QString text = childText(attribute, "Value");
    const TStoredValueKind cls = valueClass(type);
    QVariant value;
    // Empty text is no error. A string becomes empty but not null, a number 0 and a boolean false;
    // other types give an invalid value.
    if (text.isEmpty()) {
        if (cls == TStoredValueKind::String)
            value = QString(QLatin1String(""));
        else if (cls == TStoredValueKind::Float)
            value = 0.0;
        else if (cls == TStoredValueKind::Integer)
            TryVarAsType(0, TVarType(type), value);
        else if (type == varBoolean)
            value = false;
    } else if (cls == TStoredValueKind::String) {
        // Strings are taken before the NaN test, so a stored text "NaN" stays a text.
        value = text;
    } else if ((cls == TStoredValueKind::Float || cls == TStoredValueKind::Integer) && isNanText(text)) {
        // An integer setting with this text also gives a double, so the type of the result can
        // differ from the stored type code.
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (cls == TStoredValueKind::Float) {
        double d = 0;
        value = TryXMLStrToFloat(text, d) ? d : 0.0;
    } else {
        // Every digit of a 64-bit integer; the general conversion goes through a double.
        bool exact = false;
        // A double holds whole numbers exactly only up to 2^53, so 9007199254740993 would come
        // back as 9007199254740992. Text that is no plain whole number falls through to the
        // general conversion.
        const qlonglong whole = type == varInt64 ? text.trimmed().toLongLong(&exact) : 0;
        if (exact)
            value = whole;
        else if (!TryVarAsType(text, TVarType(type), value))
            return false;
    }
    out.Value = value;
    return true;
}

// Discards whatever the document held. The root name and ClassType written here are what
// CheckScopeDocument compares later, so the two must change together.
void InitScopeDocument(pugi::xml_document& document, TSettingsType scope)
{
    document.reset();
    pugi::xml_node root = document.append_child("SettingsClass");
    root.append_attribute("ClassType") = scope <= stNone ? TSettingsTypeNames[scope] : "";
    root.append_attribute("HashValue") = "0";
}

// Only a wrong or missing root is reported; a document of another scope is left to the caller
// without a message.
TScopeDocumentState CheckScopeDocument(const TXMLDocument& document, TSettingsType scope, const QString& method)
{
    const pugi::xml_node root = document.DocumentElement();
    if (!root || std::strcmp(root.name(), "SettingsClass") != 0) {
        ReportHandledError(SettingsManagerName, kFormatError, HandledKind(), kFormatUserText, method, false);
        return TScopeDocumentState::Malformed;
    }
    const QString classType = FromXml(root.attribute("ClassType").value());
    // The range test must come first, because it guards the index into the name table.
    if (scope > stNone || classType.compare(QLatin1String(TSettingsTypeNames[scope]), Qt::CaseInsensitive) != 0)
        return TScopeDocumentState::OtherScope;
    return TScopeDocumentState::Valid;
}

// Values under altId are read only when objectId gives none at all, so the two ids are never mixed
// in one result. A document that fails the check gives an empty list.
TSVArray ReadScopeValues(const TXMLDocument& document, TSettingsType scope, const QString& id1, const QString& objectId,
    const QString& altId)
{
    TSVArray values;
    if (CheckScopeDocument(document, scope, QStringLiteral("TSettingsManager.LoadValues"))
        != TScopeDocumentState::Valid)
        return values;
    const pugi::xml_node root = document.DocumentElement();
    readObjects(root, ToXml(id1), ToXml(objectId), values);
    // Objects stored under an earlier id.
    if (values.empty() && !altId.isEmpty() && altId != objectId)
        readObjects(root, ToXml(id1), ToXml(altId), values);
    return values;
}

// Merges the values into the document: missing elements are created, and stored attributes that
// are not in values stay as they are. The check runs before the first change, so false means an
// untouched document.
bool WriteScopeValues(TXMLDocument& document, TSettingsType scope, const TIDString& id, const QString& objectId,
    const QString& objectClass, const TSVArray& values)
{
    if (CheckScopeDocument(document, scope, QStringLiteral("TSettingsManager.SaveValues"))
        != TScopeDocumentState::Valid)
        return false;
    pugi::xml_node root = document.DocumentElement();
    pugi::xml_node setting = lastSetting(root, id.ID1);
    if (!setting) {
        setting = root.append_child("Setting");
        setting.append_attribute("ID1") = ToXml(id.ID1).constData();
        setting.append_attribute("ID2") = ToXml(id.ID2).constData();
        setting.append_attribute("HashValue") = "0";
    }
    const QByteArray objectKey = ToXml(objectId);
    pugi::xml_node object = lastChildWithAttribute(setting, "Object", "ID", objectKey);
    if (!object) {
        object = setting.append_child("Object");
        object.append_attribute("ID") = objectKey.constData();
        // The class is written only when the object is created; an existing object keeps the class
        // it has, whatever is passed.
        object.append_attribute("ObjectClass") = ToXml(objectClass).constData();
    }
    for (const TSettingValue& value : values) {
        const QByteArray name = ToXml(value.Name);
        pugi::xml_node attribute = object.find_child(
            [&](pugi::xml_node n) { return n.type() == pugi::node_element && name == n.child("Name").text().get(); });
        if (!attribute) {
            // An invalid value does not create an attribute. One that already exists is kept, and
            // its value is overwritten with empty text.
            if (!value.Value.isValid())
                continue;
            attribute = object.append_child("Attribute");
            setElementText(attribute.append_child("Name"), value.Name);
            attribute.append_child("Value");
            attribute.append_child("Type");
        }
        pugi::xml_node valueNode = attribute.child("Value");
        if (!valueNode)
            valueNode = attribute.append_child("Value");
        setElementText(valueNode, SettingValueText(value.Value));
        // The type goes with the value, so that the text always converts to it.
        pugi::xml_node typeNode = attribute.child("Type");
        if (!typeNode)
            typeNode = attribute.append_child("Type");
        setElementText(typeNode, QString::number(int(VarTypeOf(value.Value))));
    }
    return true;
}

// Empties the last Setting of the instance but leaves the element itself. Object elements that
// kept accepts survive; without a kept function everything goes. When there is no such Setting,
// nothing is done and the result is still true.
bool ClearScopeSetting(TXMLDocument& document, TSettingsType scope, const QString& id1,
    const std::function<bool(const QString& objectId)>& kept)
{
    if (CheckScopeDocument(document, scope, QStringLiteral("TSettingsManager.SaveValues"))
        != TScopeDocumentState::Valid)
        return false;
    pugi::xml_node setting = lastSetting(document.DocumentElement(), id1);
    for (pugi::xml_node child = setting.first_child(); child;) {
        // The next sibling is taken before the removal, because a removed node can no longer lead
        // to it.
        const pugi::xml_node next = child.next_sibling();
        if (!kept || std::strcmp(child.name(), "Object") != 0 || !kept(FromXml(child.attribute("ID").value())))
            setting.remove_child(child);
        child = next;
    }
    return true;
}

// Takes no scope, so only the root name is checked. False means either a malformed document, which
// is reported, or an object that was not there, which is not.
bool RemoveScopeObject(TXMLDocument& document, const QString& id1, const QString& objectId)
{
    const pugi::xml_node root = document.DocumentElement();
    if (!root || std::strcmp(root.name(), "SettingsClass") != 0) {
        ReportHandledError(SettingsManagerName, kFormatError, HandledKind(), kFormatUserText,
            QStringLiteral("TSettingsManager.RemoveObject"), false);
        return false;
    }
    pugi::xml_node setting = lastSetting(root, id1);
    // When no Setting matches, the null node passes through this search and the object comes out
    // null as well.
    pugi::xml_node object = lastChildWithAttribute(setting, "Object", "ID", ToXml(objectId));
    return object && setting.remove_child(object);
}

// A missing data layer counts as a failed save and is reported the same way. The document in
// memory keeps its changes in either case.
bool SaveSettingsDocument(TXMLDocument& document, TSettingsType scope, const QString& method)
{
    IDALInterface* dal = GetDALInterface();
    if (dal && dal->SaveXMLDocument(&document, SettingsDatabaseName(scope)))
        return true;
    ReportHandledError(SettingsManagerName, QStringLiteral("Settings: file write error"), HandledKind(),
        QStringLiteral("The settings document %1 could not be saved; the stored settings are unchanged.")
            .arg(document.FileName()),
        method, false);
    return false;
}

// Copies the whole tree, so edits to the copy do not reach the source. A copy can be changed and
// handed to TSettingsDocuments::Store while the cached document stays as it was.
std::unique_ptr<TXMLDocument> CopyDocument(const TXMLDocument& document)
{
    auto copy = std::make_unique<TXMLDocument>(document.FileName(), document.KeepWhiteSpace());
    copy->Document().reset(document.Document());
    return copy;
}

// A known name keeps its position and gets the new value, so each name occurs once and the last
// default read for it counts. Names are compared with case.
void TDefaultSettings::SetValue(const QString& name, const QVariant& value)
{
    for (TSettingValue& v : m_values) {
        if (v.Name == name) {
            v.Value = value;
            return;
        }
    }
    m_values.push_back({name, value});
}

// An unknown name gives an invalid QVariant, the same as a default stored without a value.
QVariant TDefaultSettings::Value(const QString& name) const
{
    for (const TSettingValue& v : m_values)
        if (v.Name == name)
            return v.Value;
    return QVariant();
}

TDefaultsList ReadDefaultsDocument(const TXMLDocument& document)
{
    TDefaultsList list;
    const pugi::xml_node root = document.DocumentElement();
    QString localName = FromXml(root.name());
    // Drops a namespace prefix: for "a:KivoDefaultSettings" the colon is at 1 and the name starts
    // at 2. Without a colon indexOf gives -1, so the text is taken from 0, unchanged.
    localName = localName.mid(localName.indexOf(QLatin1Char(':')) + 1);
    if (!root || localName != QLatin1String("KivoDefaultSettings")) {
        reportDefaultsError(QStringLiteral("TSettingsManager.LoadDefaults"));
        return list;
    }
    // A missing section is a null node without children and adds nothing.
    for (const char* section : kDefaultsSections)
        for (pugi::xml_node element : root.child(section).children())
            if (element.type() == pugi::node_element)
                list.push_back(parseObjClass(element));
    return list;
}

// No data layer and no defaults document both give an empty list without a report from here.
TDefaultsList LoadDefaults()
{
    IDALInterface* dal = GetDALInterface();
    if (!dal)
        return {};
    const std::unique_ptr<TXMLDocument> document
        = dal->GetXMLDocument(QStringLiteral("KIVO"), QStringLiteral("KIVODefaults"), DefaultSessionName, false);
    return document ? ReadDefaultsDocument(*document) : TDefaultsList();
}

// The first entry with the name wins when a class occurs more than once. The list owns the result,
// so the pointer must not outlive it.
const TDefaultSettings* FindDefaults(const TDefaultsList& list, const QString& objectClass)
{
    for (const auto& entry : list)
        if (entry->Name() == objectClass)
            return entry.get();
    return nullptr;
}

// Also the bounds check for the entry array; callers treat nullptr as a scope without a document.
TSettingsDocuments::Entry* TSettingsDocuments::ScopeEntry(TSettingsType scope)
{
    return scope < StoredScopeCount ? &m_entries[scope] : nullptr;
}

// The cached document is reused while its name matches. The pointer stays owned by the entry.
TXMLDocument* TSettingsDocuments::Fetch(TSettingsType scope, const QString& id1)
{
    Entry* e = ScopeEntry(scope);
    if (!e)
        return nullptr;
    const QString name = SettingsDocumentName(scope, {id1, QString()});
    if (e->Document && e->Name == name)
        return e->Document.get();
    // Going from test run 41 to 42 frees the document of 41 here: pointers to it become invalid
    // and unsaved changes are lost. The name is cleared too, so a failed fetch is tried again on
    // the next call.
    e->Document.reset();
    e->Name.clear();
    IDALInterface* dal = GetDALInterface();
    if (!dal)
        return nullptr;
    e->Document = dal->GetXMLDocument(name, SettingsDatabaseName(scope), DefaultSessionName, false);
    if (e->Document)
        e->Name = name;
    return e->Document.get();
}

// A new document gets its root element here but is not saved, so the caller has to save it once it
// holds values.
TXMLDocument* TSettingsDocuments::FetchOrCreate(TSettingsType scope, const QString& id1)
{
    if (TXMLDocument* document = Fetch(scope, id1))
        return document;
    Entry* e = ScopeEntry(scope);
    IDALInterface* dal = e ? GetDALInterface() : nullptr;
    if (!dal)
        return nullptr;
    const QString name = SettingsDocumentName(scope, {id1, QString()});
    e->Document = dal->CreateXMLDocument(name, SettingsDatabaseName(scope), DefaultSessionName, false);
    if (!e->Document)
        return nullptr;
    InitScopeDocument(e->Document->Document(), scope);
    // Set last, because a name beside a document marks the entry as usable for Fetch.
    e->Name = name;
    return e->Document.get();
}

// Takes over the document and saves it before it replaces the cached one. If the save fails, the
// passed document is destroyed and the cached one stays, so memory still matches the state before
// the change.
bool TSettingsDocuments::Store(TSettingsType scope, const QString& id1, std::unique_ptr<TXMLDocument> document)
{
    Entry* e = ScopeEntry(scope);
    IDALInterface* dal = e && document ? GetDALInterface() : nullptr;
    if (!dal)
        return false;
    if (!SaveSettingsDocument(*document, scope, QStringLiteral("TSettingsManager.SaveValues")))
        return false;
    e->Document = std::move(document);
    // Must be built the same way as in Fetch, or the next call would drop this document and load
    // it again.
    e->Name = SettingsDocumentName(scope, {id1, QString()});
    return true;
}

void TSettingsDocuments::Release(TSettingsType scope)
{
    if (Entry* e = ScopeEntry(scope)) {
        e->Document.reset();
        e->Name.clear();
    }
}

// Releases only when the cached document is the one of this instance: with test run 42 cached, a
// call for 41 does nothing. Outside the test-run scope id1 has no effect, since the name does not
// contain it.
void TSettingsDocuments::ReleaseInstance(TSettingsType scope, const QString& id1)
{
    Entry* e = ScopeEntry(scope);
    if (e && e->Name == SettingsDocumentName(scope, {id1, QString()}))
        Release(scope);
}

} // namespace kivo
