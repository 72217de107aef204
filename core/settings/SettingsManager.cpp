/*
 * Keeps the settings of registered objects in step with one XML document per scope instance.
 * Registration creates an object's attributes, fills them with defaults and then stored values,
 * and hands these to the owner through its apply callback. Saving asks the owners through their
 * collect callbacks, writes into a copy of the document and, once that is stored, makes the
 * collected values the reference against which changes are detected. An owner that goes away
 * leaves its values in a detached object, which a later registration under the same id takes over.
 * The scope ids held by the manager say which instances are open, so SetScopeId has to come before
 * registration.
 */
#include "core/settings/SettingsManager.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "core/settings/FormSettings.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kivo {

namespace {

// The type is tested before the conversion because a text such as "nan" would convert to NaN as
// well.
bool isNanDouble(const QVariant& value)
{
    return IsFloatVarType(VarTypeOf(value)) && std::isnan(value.toDouble());
}

// Change detection: NaN equals NaN, values of different type classes differ (3 against 3.0 is a change), two
// unassigned values are equal.
bool sameSettingValue(const QVariant& a, const QVariant& b)
{
    const bool nanA = isNanDouble(a);
    const bool nanB = isNanDouble(b);
    // NaN is unequal to itself in a plain comparison, so it is settled here; otherwise a setting
    // that holds NaN could count as changed at every check.
    if (nanA || nanB)
        return nanA && nanB;
    // At least one side is unassigned here, so the two are equal only when both are.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (!SameVarTypeClass(VarTypeOf(a), VarTypeOf(b)))
        return false;
    int result = 0;
    CompareVariantValues(a, b, result, 0);
    return result == 0;
}

// Shows the wait cursor for as long as the instance lives, so every way out of a method, an
// exception included, switches it off again. Copying is barred because the copy's destructor would
// switch the cursor off too early.
class TWaitCursor {
public:
    TWaitCursor() { Set(true); }
    ~TWaitCursor() { Set(false); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    static void Set(bool on)
    {
        // The handler is looked up anew at both ends and may be missing; then nothing is shown.
        if (IProgressBoxHandler* handler = GetProgressBoxHandler())
            handler->SetWaitCursor(on);
    }
};

// May give nullptr. The callers check for that and then work without signatures, journal or audit
// trail.
ISettingsTestRunServices* testRunServices()
{
    return SettingsTestRunServicesInstance().Get();
}

// False when the id is no integer, in which case the callers take it that no test run is meant and
// leave the number unused.
bool testRunNumber(const QString& id1, int& number)
{
    return TryStrToInt(id1, number);
}

// Whether the scope instance has a document: a test run's is named by its number.
bool hasDocument(TSettingsType scope, const TIDString& id)
{
    // stNone has the value 4, equal to StoredScopeCount, and so falls out here. An empty ID1 rules
    // out only a test run, since the common scope has an empty id and a document all the same.
    return scope < StoredScopeCount && !(scope == stTestrun && id.ID1.isEmpty());
}

// Without a journal of the runs: the entry goes through the services' own write, and nothing is left to settle.
class TPlainDocumentChange : public ISettingsDocumentChange {
public:
    // Only a reference is held, so the services must outlive the change.
    TPlainDocumentChange(ISettingsTestRunServices& services, int32_t testRunNo)
        : m_services(services)
        , m_testRunNo(testRunNo)
    { }
    void WriteAuditTrail(const QString& text) override { m_services.WriteAuditTrail(text, m_testRunNo); }
    // Hands the outcome of the store straight back and leaves the reason text untouched; the
    // caller then has nothing further to report.
    bool Complete(bool storeFailed, QString*) override { return !storeFailed; }

private:
    ISettingsTestRunServices& m_services;
    int32_t m_testRunNo;
};

// A change of a run's settings that did not stand: shown, since the user asked for it.
void reportUnsettledChange(const QString& text)
{
    ReportHandledError(SettingsManagerName, QStringLiteral("Settings not saved!"), HandledKind(), text,
        QStringLiteral("TSettingsManager.SaveValues"), true);
}

// Removes the stored document of a scope instance; false when it stays.
bool removeStoredDocument(const QString& name, const QString& database)
{
    IDALInterface* dal = GetDALInterface();
    // A document that is not there counts as removed, so a second deletion succeeds too. The same
    // goes when there is no data access layer.
    if (!dal || !dal->ExistsTable(name, database, DefaultSessionName))
        return true;
    QString folder = dal->GetDirPath(database);
    if (folder.isEmpty())
        return false;
    // The separator is added only when missing: "C:\Data" and "C:\Data\" both lead to "C:\Data\" +
    // name + ".xml".
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    dal->DelFile(folder + name + QStringLiteral(".xml"));
    // Success is judged by looking for the document again, not by anything DelFile gives back.
    return !dal->ExistsTable(name, database, DefaultSessionName);
}

} // namespace

// The default for services that keep no journal: the document's name, database and coming text are
// ignored. It never gives nullptr, so a refusal can come only from an override.
std::unique_ptr<ISettingsDocumentChange> ISettingsTestRunServices::BeginDocumentChange(
    int32_t testRunNo, const QString&, const QString&, const std::optional<QByteArray>&, QString*)
{
    return std::make_unique<TPlainDocumentChange>(*this, testRunNo);
}

// One setting of one object in one scope instance. With default 5 and stored value 7, both values
// are 7 after loading. When the owner shows 9 and is collected, CurrentValue becomes 9 and the
// setting counts as changed until a save raises LoadedValue to 9.
struct TSettingsAttribute {
    QString Name;
    TSettingsType Scope = stNone;
    TIDString ScopeId;
    QVariant LoadedValue; // the reference state: default, then stored, then saved
    QVariant CurrentValue; // last applied to or collected from the owner
    bool Collected = false; // collected and not yet applied to an owner again
    // When false, the setting is still applied and collected, but it is left out of saves and of
    // change checks.
    bool Stored = true;
};

// The attributes registered under one id, with the callbacks of their owner. It is either
// attached, and the owner is asked for the values, or detached, with owner and callbacks cleared
// and CurrentValue as the only source. A TSelection points into Attributes, so it must not be used
// after attributes were added or erased.
class TSettingsObject {
public:
    using TSelection = std::vector<TSettingsAttribute*>;
    using TScopeIds = TIDString[stNone + 1];

    // Serves only for identity and for the IsObjectValid check; it is never dereferenced here.
    const void* Owner = nullptr;
    QString ObjectClass;
    std::vector<TSettingsAttribute> Attributes;
    QString ID;
    QStringList AltIds; // the ids its values were stored under before, which its own now replaces
    TApplySettingsProc Apply;
    TCollectSettingsProc Collect;
    // Points into the manager's list of defaults, which therefore has to live as long as the
    // object; nullptr when the class has no defaults.
    const TDefaultSettings* Defaults = nullptr;
    bool Detached = false;

    // An owner destroyed without detaching leaves its pointer behind, so the callbacks are run
    // only after this check.
    bool OwnerAlive() const { return Owner && IsObjectValid(Owner); }

    // stNone selects every scope of the id, and with the empty id every attribute. The common scope's id is empty
    // too: with a scope given, the empty id selects only that scope's attributes.
    static bool Selects(const TSettingsAttribute& a, const TIDString& id, TSettingsType scope)
    {
        return scope == stNone ? id.IsEmpty() || a.ScopeId == id : a.ScopeId == id && a.Scope == scope;
    }
    // The result keeps the order of Attributes. Value lists are matched to selections by position,
    // which holds only while the arguments and the attributes are the same for both.
    TSelection Select(const TIDString& id, TSettingsType scope, bool storedOnly = false)
    {
        TSelection selection;
        for (TSettingsAttribute& a : Attributes)
            if (Selects(a, id, scope) && (!storedOnly || a.Stored))
                selection.push_back(&a);
        return selection;
    }
    // The attributes of the scope instances that are open now.
    TSelection SelectCurrent(const TScopeIds& scopeIds)
    {
        TSelection selection;
        // The range check keeps the scope within the array of ids before it is used as an index.
        for (TSettingsAttribute& a : Attributes)
            if (a.Scope <= stNone && a.ScopeId == scopeIds[a.Scope])
                selection.push_back(&a);
        return selection;
    }
    // The member pointer chooses which of the two values goes into the list, LoadedValue or
    // CurrentValue.
    static TSVArray Pairs(const TSelection& selection, QVariant TSettingsAttribute::*value)
    {
        TSVArray pairs;
        pairs.reserve(selection.size());
        for (const TSettingsAttribute* a : selection)
            pairs.push_back({a->Name, a->*value});
        return pairs;
    }

    // An exception from the owner passes through to the caller; only collecting has a quiet form.
    void CallApply(const TSVArray& values)
    {
        if (Apply && OwnerAlive())
            Apply(values);
    }
    // The owner fills in its values; only the values at the positions given are taken over, whatever the callback
    // did to the list.
    void CallCollect(TSVArray& values)
    {
        if (!Collect || !OwnerAlive())
            return;
        // The callback works on a copy, so the values are untouched when it throws halfway. If it
        // returns two entries for three, the third keeps its old value, and changed names are
        // ignored.
        TSVArray filled = values;
        Collect(filled);
        for (size_t i = 0; i < values.size() && i < filled.size(); ++i)
            values[i].Value = filled[i].Value;
    }
    // For callers that must carry on when one owner fails. Saving uses GetValues instead, whose
    // exception stops it before anything is written.
    void CallCollectQuietly(TSVArray& values)
    {
        try {
            CallCollect(values);
        } catch (...) { // the values stay as they were
        }
    }

    // Takes a snapshot of the owner's values into CurrentValue. The Collected mark makes a later
    // registration of the same settings apply them again instead of leaving the new controls as
    // they are.
    void CollectValues(const TIDString& id, TSettingsType scope)
    {
        if (!Collect)
            return;
        const TSelection selection = Select(id, scope);
        TSVArray values = Pairs(selection, &TSettingsAttribute::CurrentValue);
        CallCollectQuietly(values);
        for (size_t i = 0; i < selection.size(); ++i) {
            selection[i]->CurrentValue = values[i].Value;
            selection[i]->Collected = true;
        }
    }
    // A detached object gives the values it kept. An attached one starts from the loaded values
    // and lets the owner overwrite them, so a setting the owner does not fill in goes back as it
    // was loaded.
    TSVArray GetValues(const TIDString& id, TSettingsType scope, bool storedOnly)
    {
        TSVArray values = Pairs(Select(id, scope, storedOnly),
            Detached ? &TSettingsAttribute::CurrentValue : &TSettingsAttribute::LoadedValue);
        if (!Detached)
            CallCollect(values);
        return values;
    }
    void SetLoadedValues(const TIDString& id, TSettingsType scope, const TSVArray& values)
    {
        const TSelection selection = Select(id, scope);
        // Equal length is taken to mean the same selection. A list made with storedOnly is shorter
        // when the object has unstored settings: two values for three attributes do not fit by
        // position, so the owner is asked again below.
        if (values.size() == selection.size()) {
            for (size_t i = 0; i < selection.size(); ++i)
                selection[i]->LoadedValue = values[i].Value;
            return;
        }
        TSVArray collected = Pairs(selection, &TSettingsAttribute::CurrentValue);
        if (!Detached)
            CallCollectQuietly(collected);
        for (size_t i = 0; i < selection.size(); ++i)
            selection[i]->LoadedValue = collected[i].Value;
    }
    // The marks are cleared only after the callback returned; when it throws, the values still
    // count as collected and can be applied again.
    void ReapplyValues(const TIDString& id, TSettingsType scope)
    {
        const TSelection selection = Select(id, scope);
        if (selection.empty() || !Apply || !OwnerAlive())
            return;
        CallApply(Pairs(selection, &TSettingsAttribute::CurrentValue));
        for (TSettingsAttribute* a : selection)
            a->Collected = false;
    }
    // Asks the living owner, and an exception from it reaches the caller. Settings that are not
    // stored are left out.
    bool HasChanged(const TIDString& id, TSettingsType scope)
    {
        const TSelection selection = Select(id, scope, true);
        // A detached object holds the values its owner had when it let go; they are saved as such.
        if (Detached)
            return HasKeptChange(id, scope);
        if (!Collect)
            return false;
        // Starting from the loaded values makes a setting the owner leaves alone, or an owner that
        // is gone, compare as unchanged.
        TSVArray values = Pairs(selection, &TSettingsAttribute::LoadedValue);
        CallCollect(values);
        for (size_t i = 0; i < selection.size(); ++i)
            if (!sameSettingValue(values[i].Value, selection[i]->LoadedValue))
                return true;
        return false;
    }
    // The values kept (collected or applied last) against the stored ones, without asking the owner.
    bool HasKeptChange(const TIDString& id, TSettingsType scope)
    {
        const TSelection selection = Select(id, scope, true);
        return std::any_of(selection.begin(), selection.end(),
            [](const TSettingsAttribute* a) { return !sameSettingValue(a->CurrentValue, a->LoadedValue); });
    }
    bool HasCollectedValues(const TIDString& id, TSettingsType scope)
    {
        const TSelection selection = Select(id, scope);
        return std::any_of(
            selection.begin(), selection.end(), [](const TSettingsAttribute* a) { return a->Collected; });
    }
    // A default counts as a loaded value too, so true does not prove that the document holds
    // anything for the object.
    bool HasLoadedValues(const TIDString& id, TSettingsType scope)
    {
        const TSelection selection = Select(id, scope);
        return std::any_of(
            selection.begin(), selection.end(), [](const TSettingsAttribute* a) { return a->LoadedValue.isValid(); });
    }

    // Keeps the values of the open scope instances (the owner's, when it can still give them) without the owner.
    void CollectAndDetach(const TScopeIds& scopeIds)
    {
        // The values kept at the first detaching stand; there is no owner left to ask for newer
        // ones.
        if (Detached)
            return;
        // Only attributes of the open instances are refreshed from the owner; those of another
        // instance keep the value they had.
        const TSelection selection = SelectCurrent(scopeIds);
        TSVArray values = Pairs(selection, &TSettingsAttribute::CurrentValue);
        // Detaching runs in the owner's destructor: a failing callback must not take the program down.
        CallCollectQuietly(values);
        for (size_t i = 0; i < selection.size(); ++i)
            selection[i]->CurrentValue = values[i].Value;
        for (TSettingsAttribute& a : Attributes)
            a.Collected = true;
        DropOwner();
    }
    // Leaves CurrentValue alone. The callbacks go together with the owner so that none can be
    // called for an object that no longer exists.
    void DropOwner()
    {
        Detached = true;
        Owner = nullptr;
        Apply = nullptr;
        Collect = nullptr;
    }
    void Reattach(const TScopeIds& scopeIds, const void* owner, const TApplySettingsProc& apply,
        const TCollectSettingsProc& collect, bool applyNow)
    {
        if (!Detached)
            return;
        // The new owner is given the kept values before the object counts as attached: if its
        // callback throws, the object stays detached and loses nothing.
        const TSVArray values = Pairs(SelectCurrent(scopeIds), &TSettingsAttribute::CurrentValue);
        const void* liveOwner = IsObjectValid(owner) ? owner : nullptr;
        if (applyNow && apply && liveOwner && !values.empty())
            apply(values);
        // Cleared even when nothing was applied; otherwise RegisterSettingsObj, which goes through
        // the descriptions next, would apply the same values a second time.
        for (TSettingsAttribute& a : Attributes)
            a.Collected = false;
        Detached = false;
        Owner = liveOwner;
        Apply = apply;
        Collect = collect;
    }
    // An object whose owner went without detaching is taken over like a detached one.
    void DetachGoneOwner()
    {
        // The owner can no longer be asked, so the values last applied or collected are the ones
        // kept.
        if (!Detached && !OwnerAlive())
            DropOwner();
    }
};

// Created without a factory, unlike the settings manager's own instance.
TManagerInstance<ISettingsTestRunServices>& SettingsTestRunServicesInstance()
{
    static TManagerInstance<ISettingsTestRunServices> instance;
    return instance;
}

// The defaults are read once for the life of the manager, and the objects point into this list. To
// take up changed defaults the manager has to be recreated.
TSettingsManager::TSettingsManager()
    : m_defaults(LoadDefaults())
{ }

// Defined here because unique_ptr needs the complete TSettingsObject to delete it, and that type
// is known only in this unit.
TSettingsManager::~TSettingsManager() = default;

// More than a lookup: an object found under altId takes the new id. With id "A_2", altId "A_1" and
// an object "A_1", the object is "A_2" from then on and is no longer found as "A_1".
TSettingsObject* TSettingsManager::FindObject(const QString& id, const QString& altId)
{
    for (const auto& object : m_objects)
        if (object->ID == id)
            return object.get();
    if (altId.isEmpty())
        return nullptr;
    // A second pass, so that an object which already has the wanted id wins over one with the old
    // id, whatever their order.
    for (const auto& object : m_objects) {
        if (object->ID == altId) {
            object->ID = id;
            return object.get();
        }
    }
    return nullptr;
}

// An empty ID1 stands for the open instance of the scope, even when ID2 is set; the result is
// still empty when none is open.
TIDString TSettingsManager::Resolve(TSettingsType scope, const TIDString& scopeId) const
{
    return scopeId.ID1.isEmpty() && scope <= stNone ? m_scopeIds[scope] : scopeId;
}

// Compares the instance id only; the scope just helps to resolve it. An object may therefore be
// listed without a setting of that scope, which is why the callers pass the scope on to the
// object's own selection. The pointers are void once values are unloaded or the object is
// unregistered.
std::vector<TSettingsObject*> TSettingsManager::GetObjectsOfScope(TSettingsType scope, const TIDString& scopeId) const
{
    const TIDString id = Resolve(scope, scopeId);
    std::vector<TSettingsObject*> objects;
    for (const auto& object : m_objects)
        if (std::any_of(object->Attributes.begin(), object->Attributes.end(),
                [&](const TSettingsAttribute& a) { return a.ScopeId == id; }))
            objects.push_back(object.get());
    return objects;
}

TIDString TSettingsManager::GetScopeId(TSettingsType scope) const
{
    return scope <= stNone ? m_scopeIds[scope] : TIDString();
}

// Only notes the id. Nothing is loaded, saved or unloaded, and attributes of the former instance
// stay until UnloadValues takes them.
void TSettingsManager::SetScopeId(TSettingsType scope, const TIDString& scopeId)
{
    if (scope <= stNone)
        m_scopeIds[scope] = scopeId;
}

bool TSettingsManager::IsObjectRegistered(const QString& id, const QString& altId)
{
    // Goes through FindObject, so asking with an altId can rename the object.
    return FindObject(id, altId) != nullptr;
}

TSVArray TSettingsManager::LoadedValues(const QString& id) const
{
    // Searched by the exact id, without the renaming of FindObject. The empty id with stNone
    // selects the attributes of all scopes, so a name used in two scopes appears twice.
    for (const auto& object : m_objects)
        if (object->ID == id)
            return TSettingsObject::Pairs(object->Select(TIDString(), stNone), &TSettingsAttribute::LoadedValue);
    return {};
}

// Finds or creates the object, settles who owns it, adds the settings it does not know yet, and
// then loads or reapplies scope by scope. The result tells how the object was taken on, not
// whether stored values were found.
TRegisterResult TSettingsManager::RegisterSettingsObj(const void* owner, const QString& id, const QString& objectClass,
    const TApplySettingsProc& apply, const TCollectSettingsProc& collect, const TSettingDescriptions& descriptions,
    const QString& altId)
{
    TWaitCursor wait;
    if (descriptions.empty())
        return rrNoDescriptions;
    const TSettingDescription& first = descriptions.front();
    const TIDString current = GetScopeId(first.Scope);
    // Only the first description is checked against the open scopes, and nothing has been
    // registered at this point.
    if (current.ID1.isEmpty() || current != first.ScopeId)
        return rrScopeNotOpen;

    TRegisterResult result = rrRegistered;
    TSettingsObject* object = FindObject(id, altId);
    if (object) {
        // Has to come before the test below: a window destroyed without detaching and built again
        // under the same id would otherwise be refused as a duplicate.
        object->DetachGoneOwner();
        if (object->Detached) {
            object->Reattach(m_scopeIds, owner, apply, collect, true);
            result = rrReattached;
        } else if (IsObjectValid(owner) && object->Owner != owner) {
            ReportHandledError(SettingsManagerName, QStringLiteral("Register settings: dublicate id"), HandledKind(),
                QStringLiteral("Registering setting objects failed: Dublicate IDs!. ID: ") + id
                    + QStringLiteral(" (ObjectClass: ") + objectClass + QStringLiteral("). Please contact support"),
                QStringLiteral("TSettingsManager.RegisterSettingsObj"), false);
            // The first owner keeps the object, and the descriptions are still worked through
            // against it.
            result = rrDuplicateId;
        }
    } else {
        auto created = std::make_unique<TSettingsObject>();
        created->Owner = IsObjectValid(owner) ? owner : nullptr;
        created->ID = id;
        created->ObjectClass = objectClass;
        created->Apply = apply;
        created->Collect = collect;
        created->Defaults = FindDefaults(m_defaults, objectClass);
        object = created.get();
        // The raw pointer stays good after the move, since the object itself lives on the heap and
        // does not move when the list grows.
        m_objects.push_back(std::move(created));
    }
    // Saving clears the groups stored under these ids too; without the note the old group would
    // remain in the document beside the new one.
    if (!altId.isEmpty() && altId != id && !object->AltIds.contains(altId))
        object->AltIds << altId;

    // Per scope the last of its descriptions decides whether the scope is loaded or its values applied again.
    struct TWork {
        bool Load = false;
        bool Reapply = false;
        bool Described = false;
        TIDString ScopeId;
    } work[stNone + 1];
    for (const TSettingDescription& d : descriptions) {
        // A scope beyond stNone would index past the end of the work array.
        if (d.Scope > stNone)
            continue;
        TWork& w = work[d.Scope];
        w.Load = false;
        w.Reapply = false;
        w.Described = true;
        w.ScopeId = d.ScopeId;
        // Selected anew for each description, because adding an attribute below can move the
        // vector and leave older pointers dangling.
        const TSettingsObject::TSelection selection = object->Select(d.ScopeId, d.Scope);
        const bool known = std::any_of(
            selection.begin(), selection.end(), [&](const TSettingsAttribute* a) { return a->Name == d.Name; });
        if (!known) {
            TSettingsAttribute a;
            a.Name = d.Name;
            a.Scope = d.Scope;
            a.ScopeId = d.ScopeId;
            a.Stored = d.Stored;
            // Unassigned when the class gives no default; LoadObject then takes the reference from
            // the stored value or from the owner.
            a.LoadedValue = object->Defaults ? object->Defaults->Value(d.Name) : QVariant();
            object->Attributes.push_back(a);
            w.Load = true;
        } else if (object->HasCollectedValues(d.ScopeId, d.Scope)) {
            w.Reapply = true;
        }
    }
    // Runs after all descriptions are in, so that a scope's document is read once for all its
    // settings. The scopes follow in the order of the enum.
    for (int s = stCommon; s <= stNone; ++s) {
        const TWork& w = work[s];
        // The common scope's id is empty: its settings are loaded all the same.
        if (!w.Described || (w.ScopeId.ID1.isEmpty() && s != stCommon))
            continue;
        if (w.Load)
            LoadObject(object, id, altId, w.ScopeId, TSettingsType(s));
        else if (w.Reapply)
            object->ReapplyValues(w.ScopeId, TSettingsType(s));
    }
    return result;
}

// Fills the scope's attributes in three steps: defaults, stored values, and for what is still
// unassigned the owner's own state. With default 5 and stored 7 the owner is given 5 and then 7,
// and 7 is the reference; with nothing stored it stays 5.
void TSettingsManager::LoadObject(
    TSettingsObject* object, const QString& id, const QString& altId, const TIDString& scopeId, TSettingsType scope)
{
    const TIDString sid = Resolve(scope, scopeId);
    TSVArray stored;
    if (const TXMLDocument* document = m_documents.Fetch(scope, sid.ID1))
        stored = ReadScopeValues(*document, scope, sid.ID1, id, altId);

    const TSettingsObject::TSelection selection = object->Select(sid, scope);
    TSVArray defaults;
    for (TSettingsAttribute* a : selection) {
        const QVariant value = object->Defaults ? object->Defaults->Value(a->Name) : QVariant();
        if (!value.isValid())
            continue;
        // LoadedValue is not set here; a new attribute has had the default there since its
        // registration.
        a->CurrentValue = value;
        defaults.push_back({a->Name, value});
    }
    // Applied as a call of its own before the stored values, so that a setting missing from the
    // document, or unreadable in it, shows its default.
    if (!defaults.empty() && !object->Detached)
        object->CallApply(defaults);

    if (!stored.empty()) {
        for (TSettingsAttribute* a : selection) {
            // The search does not stop at the first hit: when several groups in the document hold
            // the same name, the last one in document order counts.
            for (const TSettingValue& v : stored) {
                if (v.Name == a->Name) {
                    a->LoadedValue = v.Value;
                    a->CurrentValue = v.Value;
                }
            }
        }
        // The owner is given the whole stored list, including names that are not registered, and
        // has to cope with these.
        if (!object->Detached)
            object->CallApply(stored);
    }
    // A setting neither stored nor given a default counts its changes from what its owner shows as it joins: a
    // group that appears with a page the user only looked at is not changed by that.
    if (object->Detached || std::all_of(selection.begin(), selection.end(), [](const TSettingsAttribute* a) {
            return a->LoadedValue.isValid();
        }))
        return;
    TSVArray values = TSettingsObject::Pairs(selection, &TSettingsAttribute::CurrentValue);
    object->CallCollectQuietly(values);
    // Only settings without a reference take the owner's value; for the others a difference from
    // the owner remains a change.
    for (size_t i = 0; i < selection.size(); ++i)
        if (!selection[i]->LoadedValue.isValid()) {
            selection[i]->LoadedValue = values[i].Value;
            selection[i]->CurrentValue = values[i].Value;
        }
}

bool TSettingsManager::DetachObject(const QString& id, const QString& altId)
{
    TSettingsObject* object = FindObject(id, altId);
    if (!object)
        return false;
    // The object stays in the list, so its kept values are still saved with their scope until that
    // is unloaded.
    object->CollectAndDetach(m_scopeIds);
    return true;
}

bool TSettingsManager::RebindSettingsObj(const QString& id, const QString& altId, const void* owner,
    const TApplySettingsProc& apply, const TCollectSettingsProc& collect)
{
    TSettingsObject* object = FindObject(id, altId);
    if (!object)
        return false;
    object->DetachGoneOwner();
    // No descriptions are involved, so nothing is read from the document. An object whose owner is
    // alive stays with it, and the result is true all the same.
    object->Reattach(m_scopeIds, owner, apply, collect, true);
    return true;
}

// Keeps what the owners show now without storing it; ApplyScopeValues hands the same values back.
// An owner that fails does not stop the others.
void TSettingsManager::CollectScopeValues(TSettingsType scope)
{
    const TIDString current = GetScopeId(scope);
    if (current.ID1.isEmpty())
        return;
    for (TSettingsObject* object : GetObjectsOfScope(scope, current))
        object->CollectValues(current, scope);
}

void TSettingsManager::ApplyScopeValues(TSettingsType scope)
{
    const TIDString current = GetScopeId(scope);
    for (TSettingsObject* object : GetObjectsOfScope(scope, current))
        object->ReapplyValues(current, scope);
}

// Asks the owners afresh and stops at the first difference. Detached objects count by the values
// they kept; a changed layout is not looked at here.
bool TSettingsManager::IsScopeModified(TSettingsType scope)
{
    const TIDString current = GetScopeId(scope);
    for (TSettingsObject* object : GetObjectsOfScope(scope, current))
        if (object->HasChanged(current, scope))
            return true;
    return false;
}

QStringList TSettingsManager::ChangedObjects(TSettingsType scope)
{
    QStringList ids;
    const TIDString current = GetScopeId(scope);
    if (current.ID1.isEmpty())
        return ids;
    for (TSettingsObject* object : GetObjectsOfScope(scope, current))
        if (object->HasChanged(current, scope))
            ids << object->ID;
    return ids;
}

// Also answers for an instance that is not open, whose owners cannot be asked: there the kept
// values are compared. A signed test run has none to report, whatever its objects hold.
QStringList TSettingsManager::KeptChangedObjects(TSettingsType scope, const TIDString& scopeId)
{
    int number = 0;
    ISettingsTestRunServices* services = testRunServices();
    if (scope > stNone || scopeId.ID1.isEmpty()
        || (scope == stTestrun && testRunNumber(scopeId.ID1, number) && services && services->HasSignatures(number)))
        return {};
    // For the open instance the owners know better than the kept values, so they are asked.
    if (scopeId == GetScopeId(scope))
        return ChangedObjects(scope);
    QStringList ids;
    for (TSettingsObject* object : GetObjectsOfScope(scope, scopeId))
        if (object->HasKeptChange(scopeId, scope))
            ids << object->ID;
    return ids;
}

// Makes what the object shows now the reference without storing it: it no longer counts as
// changed, while the document keeps the old values until the next save.
void TSettingsManager::AcceptObjectValues(TSettingsType scope, const QString& id)
{
    const TIDString current = GetScopeId(scope);
    TSettingsObject* object = current.ID1.isEmpty() ? nullptr : FindObject(id, QString());
    if (!object)
        return;
    object->SetLoadedValues(current, scope, object->GetValues(current, scope, false));
}

void TSettingsManager::AddTestrunComment(const QString& text)
{
    int number = 0;
    // Without an open test run there is nothing to attach the text to, and the call does nothing.
    if (!testRunNumber(m_scopeIds[stTestrun].ID1, number))
        return;
    if (ISettingsTestRunServices* services = testRunServices())
        services->WriteAuditTrail(text, number);
}

// Must succeed before the document is touched. On nullptr the user has already been told, and the
// caller has to stop. An "after" without value announces the removal of the document.
std::unique_ptr<ISettingsDocumentChange> TSettingsManager::BeginTestRunChange(
    int32_t testRunNo, const TIDString& scopeId, const std::optional<QByteArray>& after)
{
    ISettingsTestRunServices* services = testRunServices();
    QString why;
    std::unique_ptr<ISettingsDocumentChange> change = services
        ? services->BeginDocumentChange(
            testRunNo, SettingsDatabaseName(stTestrun), SettingsDocumentName(stTestrun, scopeId), after, &why)
        : nullptr;
    if (!change)
        reportUnsettledChange(QStringLiteral("The settings of test run %1 were not saved: %2").arg(testRunNo).arg(why));
    return change;
}

// Gathers the values, writes them into a copy, stores it as one change together with the audit
// trail entry, and only then moves the reference. A false result leaves the values counted as
// changed.
bool TSettingsManager::SaveScopeValues(TSettingsType scope, const TIDString& scopeId, bool force, const QString& text)
{
    const TIDString id = Resolve(scope, scopeId);
    // A scope without a document has nothing to save, which is no failure.
    if (!hasDocument(scope, id))
        return true;
    // Bears only on the audit trail entry; the document is written even when nothing changed. It
    // has to be asked now, since the save resets the reference it compares with.
    const bool changed = force || IsScopeModified(scope);
    // Everything the owners give is gathered before the document is touched: a failing callback leaves the
    // stored scope as it was.
    const std::vector<TSettingsObject*> objects = GetObjectsOfScope(scope, id);
    // Runs parallel to the objects: values[i] belongs to objects[i] in both loops below.
    std::vector<TSVArray> values;
    values.reserve(objects.size());
    for (TSettingsObject* object : objects)
        values.push_back(object->GetValues(id, scope, true));

    // The loaded document may already carry a layout that was put into it in memory; the copy
    // takes it along, and that is how the layout gets stored.
    const TXMLDocument* loaded = m_documents.FetchOrCreate(scope, id.ID1);
    if (!loaded)
        return false;
    std::unique_ptr<TXMLDocument> document = CopyDocument(*loaded);
    // The groups of what was not built for the scope this time (a chart page not shown) keep their stored values.
    QSet<QString> written;
    for (const TSettingsObject* object : objects) {
        // For an object "A_2" with the earlier id "A_1" both groups are cleared and only "A_2" is
        // written again, which moves the values to the new id.
        written.insert(object->ID);
        for (const QString& alt : object->AltIds)
            written.insert(alt);
    }
    // A malformed document or one of another scope ends the save here, before anything is stored.
    if (!ClearScopeSetting(
            *document, scope, id.ID1, [&written](const QString& objectId) { return !written.contains(objectId); }))
        return false;
    for (size_t i = 0; i < objects.size(); ++i)
        WriteScopeValues(*document, scope, id, objects[i]->ID, objects[i]->ObjectClass, values[i]);
    // A changed run's document and the entry of its audit trail are one change: both stand, or neither. Within a
    // change of the runs the document is one of its steps, which that change undoes with the rest.
    int number = 0;
    ISettingsTestRunServices* services = testRunServices();
    const bool isRun = scope == stTestrun && services && testRunNumber(id.ID1, number);
    // "no": the program's own save, no entry; a text of the caller's own is the entry of the document it stores.
    const bool ownEntry = !text.isEmpty() && text != QLatin1String("no");
    // An empty text gives the standard entry, but only for a changed run. A text of the caller's
    // own is entered even without a change, and "no" suppresses the entry in both cases.
    const bool entry = isRun && (changed || ownEntry) && text != QLatin1String("no");
    // Within a change of the runs the document is journaled even without an entry, so that it can
    // be undone with the rest.
    const bool journaled = entry || (isRun && services->InRunsChange());
    // Begun before the store, so that a refusal leaves everything as it was. The text is taken now
    // because the document is moved away below.
    std::unique_ptr<ISettingsDocumentChange> change
        = journaled ? BeginTestRunChange(number, id, document->SaveToText()) : nullptr;
    if (journaled && !change)
        return false;
    const bool stored = m_documents.Store(scope, id.ID1, std::move(document));
    if (change) {
        // The entry is written only for a document that was stored; Complete is called either way,
        // because a change once begun has to be settled.
        if (stored && entry)
            change->WriteAuditTrail(ownEntry ? text : QStringLiteral("Settings have been changed."));
        QString why;
        if (!change->Complete(!stored, &why)) {
            // Put back, or left to be: the document is read anew, and the values still count as changed.
            m_documents.ReleaseInstance(scope, id.ID1);
            if (!why.isEmpty())
                reportUnsettledChange(why);
            return false;
        }
    }
    if (!stored)
        return false;
    // Reached only when the store stands. An object with unstored settings has a shorter list
    // here, and SetLoadedValues then asks its owner once more.
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i]->SetLoadedValues(id, scope, values[i]);
    return true;
}

// Taken before a save that may yet be undone together with other steps; PutBackLoadedValues then
// restores the reference, and the values count as changed again. Values are kept by position,
// without names.
TKeptLoadedValues TSettingsManager::KeepLoadedValues(TSettingsType scope)
{
    TKeptLoadedValues kept {scope, GetScopeId(scope), {}};
    if (kept.Id.ID1.isEmpty())
        return kept;
    for (TSettingsObject* object : GetObjectsOfScope(scope, kept.Id)) {
        std::vector<QVariant> values;
        for (const TSettingsAttribute* a : object->Select(kept.Id, scope))
            values.push_back(a->LoadedValue);
        kept.Objects.emplace_back(object->ID, std::move(values));
    }
    return kept;
}

void TSettingsManager::PutBackLoadedValues(const TKeptLoadedValues& kept)
{
    if (kept.Scope > stNone || kept.Id.ID1.isEmpty())
        return;
    for (const auto& [objectId, values] : kept.Objects) {
        TSettingsObject* object = FindObject(objectId, QString());
        const TSettingsObject::TSelection selection
            = object ? object->Select(kept.Id, kept.Scope) : TSettingsObject::TSelection();
        // An object that is gone or has gained or lost settings since is passed over, as the
        // positions would no longer match.
        if (selection.size() != values.size())
            continue;
        for (size_t i = 0; i < selection.size(); ++i)
            selection[i]->LoadedValue = values[i];
    }
    // The stored document is the one from before the save again: the layout is compared with it.
    m_documents.ReleaseInstance(kept.Scope, kept.Id.ID1);
}

bool TSettingsManager::HasUnsavedChanges(TSettingsType scope)
{
    if (scope > stNone)
        return false;
    // For a test run a changed layout counts as well, and a signed run never has anything to save.
    if (scope == stTestrun) {
        int number = 0;
        if (!testRunNumber(m_scopeIds[scope].ID1, number))
            return false;
        ISettingsTestRunServices* services = testRunServices();
        if (services && services->HasSignatures(number))
            return false;
        if (IFormSettings* layouts = GetFormSettings(); layouts && layouts->IsLayoutChanged())
            return true;
    }
    return IsScopeModified(scope);
}

// Offers to save what changed, then unloads the instance and clears its id. False only when the
// user cancels; everything then stays open as it was.
bool TSettingsManager::CloseScope(TSettingsType scope, const QString& question, bool saveWithoutAsking)
{
    if (scope > stNone)
        return true;
    // A copy, since the member is cleared at the end while the id is still in use.
    const TIDString id = m_scopeIds[scope];
    ISettingsTestRunServices* services = testRunServices();
    IFormSettings* layouts = GetFormSettings();
    bool saving = true;
    bool layoutChanged = false;
    if (scope == stTestrun) {
        int number = 0;
        if (!testRunNumber(id.ID1, number))
            return true;
        // A signed run is not to be changed any more: it is closed without a question and without
        // saving.
        if (services && services->HasSignatures(number))
            saving = false;
        else
            layoutChanged = layouts && layouts->IsLayoutChanged();
    }
    // A detached object never counts as changed; saving without asking stores its values all the same.
    if (saving && (saveWithoutAsking || layoutChanged || IsScopeModified(scope))) {
        // Stays in force when there is neither a question to ask nor an order to save: the changes
        // are then dropped.
        int answer = IDNO;
        if (saveWithoutAsking)
            answer = IDYES;
        else if (!question.isEmpty())
            answer = AskYesNoCancel(question, QStringLiteral("Save changes?"));
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES) {
            TWaitCursor wait;
            // The layout has to be in the loaded document before SaveScopeValues copies and stores
            // that document; afterwards it would stay in memory only.
            if (layoutChanged) {
                if (TXMLDocument* document = m_documents.FetchOrCreate(scope, id.ID1))
                    layouts->SaveLayoutToNode(document->DocumentElement(), true, true, false);
                if (services)
                    services->NotifyListeners();
            }
            SaveScopeValues(scope, id, false, QString());
        }
    }
    // Drops the values but not the loaded document, which stays until it is released or another
    // instance of the scope is fetched.
    UnloadValues(scope, id);
    m_scopeIds[scope] = TIDString();
    return true;
}

// Forgets the values without saving them or telling the owners. An object that also has settings
// in other scopes survives with those; one left without attributes is destroyed.
void TSettingsManager::UnloadValues(TSettingsType scope, const TIDString& scopeId)
{
    const TIDString id = Resolve(scope, scopeId);
    for (TSettingsObject* object : GetObjectsOfScope(scope, id)) {
        auto& attributes = object->Attributes;
        attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                             [&](const TSettingsAttribute& a) { return TSettingsObject::Selects(a, id, scope); }),
            attributes.end());
    }
    // Comes after the loop because the loop still uses pointers to these objects.
    m_objects.erase(std::remove_if(m_objects.begin(), m_objects.end(),
                        [](const std::unique_ptr<TSettingsObject>& o) { return o->Attributes.empty(); }),
        m_objects.end());
}

void TSettingsManager::UnloadScope(TSettingsType scope, const TIDString& scopeId)
{
    UnloadValues(scope, scopeId);
    // A layout that was only put into the document in memory goes with it. The scope id stays set,
    // unlike in CloseScope.
    m_documents.Release(scope);
}

// Removes the stored document only; values held by registered objects are not reset. The id is
// taken as given, so an empty one does not stand for the open test run.
bool TSettingsManager::DeleteScopeSettings(TSettingsType scope, const TIDString& scopeId, bool withHistory)
{
    if (!hasDocument(scope, scopeId))
        return true;
    m_documents.ReleaseInstance(scope, scopeId.ID1);
    const QString name = SettingsDocumentName(scope, scopeId);
    const QString database = SettingsDatabaseName(scope);
    // The entry and the removal are one change of the run.
    int number = 0;
    const bool entry = scope == stTestrun && withHistory && testRunServices() && testRunNumber(scopeId.ID1, number);
    std::unique_ptr<ISettingsDocumentChange> change
        = entry ? BeginTestRunChange(number, scopeId, std::nullopt) : nullptr;
    if (entry && !change)
        return false;
    // Here the entry comes before the removal, and Complete is told when the document stayed, so
    // that the two can be settled together.
    if (change)
        change->WriteAuditTrail(QStringLiteral("Settings deleted / reseted..."));
    const bool removed = removeStoredDocument(name, database);
    QString why;
    if (change && !change->Complete(!removed, &why)) {
        if (!why.isEmpty())
            reportUnsettledChange(why);
        return false;
    }
    return removed;
}

// Reads the document from storage, past the loaded one, so changes held in memory do not show. No
// value means that there is no document.
std::optional<QStringList> TSettingsManager::GetSettingsDocumentLines(TSettingsType scope, const TIDString& scopeId)
{
    IDALInterface* dal = hasDocument(scope, scopeId) ? GetDALInterface() : nullptr;
    if (!dal)
        return std::nullopt;
    const std::unique_ptr<TXMLDocument> document = dal->GetXMLDocument(
        SettingsDocumentName(scope, scopeId), SettingsDatabaseName(scope), DefaultSessionName, false);
    if (!document)
        return std::nullopt;
    // Split at the line breaks the stored form has; joined with CR LF the lines give the text back exactly.
    return QString::fromUtf8(document->SaveToText()).split(QStringLiteral("\r\n"));
}

// Not a mere check: an assigned layout is turned into a settings document and stored, and a
// document with some other root is deleted.
bool TSettingsManager::HasValidSettingsDocument(TSettingsType scope, const TIDString& scopeId)
{
    IDALInterface* dal = hasDocument(scope, scopeId) ? GetDALInterface() : nullptr;
    if (!dal)
        return false;
    const QString database = SettingsDatabaseName(scope);
    const std::unique_ptr<TXMLDocument> document
        = dal->GetXMLDocument(SettingsDocumentName(scope, scopeId), database, DefaultSessionName, false);
    if (!document)
        return false;
    const pugi::xml_node root = document->DocumentElement();
    if (std::strcmp(root.name(), "SettingsClass") == 0)
        return true;
    if (scope == stTestrun && std::strcmp(root.name(), "AssignLayout") == 0) {
        // A layout assigned to a run that had no settings yet: the run's settings document with the marker and
        // the layout, as the layout manager reads it.
        TXMLDocument rewritten(document->FileName(), document->KeepWhiteSpace());
        InitScopeDocument(rewritten.Document(), stTestrun);
        pugi::xml_node newRoot = rewritten.DocumentElement();
        newRoot.append_child("AssignLayout");
        // The marker has just been added, so an existing one is not copied again. A root
        // "AssignLayout" with the child "X" becomes a "SettingsClass" with the children
        // "AssignLayout" and "X".
        for (pugi::xml_node child : root.children())
            if (std::strcmp(child.name(), "AssignLayout") != 0)
                newRoot.append_copy(child);
        if (!SaveSettingsDocument(rewritten, scope, QStringLiteral("TSettingsManager.HasValidSettingsDocument")))
            return false;
        // The loaded document may still be the one from before the rewriting; the next fetch has
        // to read the new one.
        m_documents.ReleaseInstance(scope, scopeId.ID1);
        return true;
    }
    // Removed without an entry in the audit trail, as the history argument is false.
    DeleteScopeSettings(scope, scopeId, false);
    return false;
}

// Parses the text, moves its first instance to the given id and stores it over the existing
// document. Objects already registered are not given the new values; these reach them when they
// are loaded again.
bool TSettingsManager::ImportSettingsText(TSettingsType scope, const TIDString& scopeId, const QString& text)
{
    IDALInterface* dal = hasDocument(scope, scopeId) ? GetDALInterface() : nullptr;
    if (!dal)
        return false;
    const QString database = SettingsDatabaseName(scope);
    const QString name = SettingsDocumentName(scope, scopeId);
    std::unique_ptr<TXMLDocument> document = dal->CreateXMLDocument(name, database, DefaultSessionName, false);
    if (!document)
        return false;
    // The text is decoded already, whatever its declaration says.
    const QByteArray bytes = text.toUtf8();
    // Stands for a text that parses but has no root element.
    QString why = QStringLiteral("no element");
    if (!ParseXml(document->Document(), bytes, &why, pugi::parse_default, pugi::encoding_utf8)
        || !document->DocumentElement()) {
        ReportHandledError(SettingsManagerName, QStringLiteral("Settings: file format error"), HandledKind(),
            QStringLiteral("The settings text for %1 is no XML document (%2) and was not imported. Please contact "
                           "support")
                .arg(name, why),
            QStringLiteral("TSettingsManager.ImportSettingsText"), false);
        return false;
    }
    // The instance ids of the text are those of the first "Setting"; its settings move to the new instance, and
    // the object ids that end in "_" and the old id take the new one.
    pugi::xml_node root = document->DocumentElement();
    const pugi::xml_node first
        = root.find_child([](pugi::xml_node n) { return std::strcmp(n.name(), "Setting") == 0 && n.attribute("ID1"); });
    if (first) {
        // Copied, because the loop overwrites the very attribute this value comes from and still
        // needs it for comparison.
        const QByteArray oldId1 = first.attribute("ID1").value();
        const QByteArray oldSuffix = "_" + oldId1;
        const QByteArray newSuffix = "_" + ToXml(scopeId.ID1);
        for (pugi::xml_node setting : root.children("Setting")) {
            pugi::xml_attribute id1 = setting.attribute("ID1");
            // Settings of other instances in the same text keep their ids.
            if (!id1 || oldId1 != id1.value())
                continue;
            id1.set_value(ToXml(scopeId.ID1).constData());
            if (pugi::xml_attribute id2 = setting.attribute("ID2"))
                id2.set_value(ToXml(scopeId.ID2).constData());
            // With an empty old id the suffix would be a bare "_", and every object id that
            // happens to end in one would be changed.
            if (oldId1.isEmpty())
                continue;
            for (pugi::xml_node object : setting.children("Object")) {
                pugi::xml_attribute objectId = object.attribute("ID");
                QByteArray value = objectId.value();
                // With old id "12" and new id "40", "Chart_12" loses its last three characters and
                // becomes "Chart_40"; "Chart_112" does not end in "_12" and stays.
                if (value.endsWith(oldSuffix)) {
                    value.chop(oldSuffix.size());
                    objectId.set_value((value + newSuffix).constData());
                }
            }
        }
    }
    const bool stored = SaveSettingsDocument(*document, scope, QStringLiteral("TSettingsManager.ImportSettingsText"));
    // Released whether or not the store succeeded, so that the next fetch goes by what is really
    // stored.
    m_documents.ReleaseInstance(scope, scopeId.ID1);
    return stored;
}

// Puts the current layout and the "AssignLayout" marker into a run's stored document. A run
// without one gets a document whose root is the marker itself, which HasValidSettingsDocument
// later turns into a settings document.
void TSettingsManager::SaveTestrunLayoutAssignment(TSettingsType scope, const TIDString& scopeId)
{
    IDALInterface* dal = scope == stTestrun && hasDocument(scope, scopeId) ? GetDALInterface() : nullptr;
    if (!dal)
        return;
    const QString database = SettingsDatabaseName(scope);
    const QString name = SettingsDocumentName(scope, scopeId);
    std::unique_ptr<TXMLDocument> document = dal->GetXMLDocument(name, database, DefaultSessionName, false);
    if (!document)
        document = dal->CreateXMLDocument(name, database, DefaultSessionName, false);
    if (!document)
        return;
    pugi::xml_node root = document->DocumentElement();
    if (!root)
        root = document->Document().append_child("AssignLayout");
    else if (!root.child("AssignLayout"))
        root.append_child("AssignLayout");
    if (IFormSettings* layouts = GetFormSettings())
        layouts->SaveLayoutToNode(root, false, false, true);
    SaveSettingsDocument(*document, scope, QStringLiteral("TSettingsManager.SaveTestrunLayoutAssignment"));
    m_documents.ReleaseInstance(scope, scopeId.ID1);
}

// Stores nothing itself: unless SaveScopeValues follows before the scope's document is released or
// another run's is fetched, the layout is lost. A signed run is left alone.
void TSettingsManager::SaveTestrunLayoutIfChanged(int32_t testRunNo)
{
    ISettingsTestRunServices* services = testRunServices();
    if (services && services->HasSignatures(testRunNo))
        return;
    IFormSettings* layouts = GetFormSettings();
    if (!layouts || !layouts->IsLayoutChanged())
        return;
    // The layout goes into the run's document in memory; SaveScopeValues stores it.
    TXMLDocument* document = m_documents.FetchOrCreate(stTestrun, QString::number(testRunNo));
    if (!document)
        return;
    layouts->SaveLayoutToNode(document->DocumentElement(), true, true, false);
    if (services)
        services->NotifyListeners();
}

// Writes one and the same list, the stored settings of the object from all its scopes, into the
// document of every open scope. The other objects in those documents are not touched.
void TSettingsManager::SaveObjectToAllScopes(const QString& objectClass, const QString& id, const QString& altId)
{
    TSettingsObject* object = FindObject(id, altId);
    if (!object)
        return;
    const TSVArray values = object->GetValues(TIDString(), stNone, true);
    for (int s = stCommon; s < StoredScopeCount; ++s) {
        const TSettingsType scope = TSettingsType(s);
        const TIDString& current = m_scopeIds[scope];
        if (!hasDocument(scope, current))
            continue;
        const TXMLDocument* loaded = m_documents.FetchOrCreate(scope, current.ID1);
        if (!loaded)
            continue;
        std::unique_ptr<TXMLDocument> document = CopyDocument(*loaded);
        // Each scope is stored by itself, so one that fails does not keep the others from being
        // written.
        if (WriteScopeValues(*document, scope, current, object->ID, objectClass, values))
            m_documents.Store(scope, current.ID1, std::move(document));
    }
    object->SetLoadedValues(TIDString(), stNone, values);
}

// Uses Fetch, so no document is created merely to remove something from it, and it stores only
// when the group was really there.
void TSettingsManager::RemoveStoredObject(TSettingsType scope, const TIDString& scopeId, const QString& objectId)
{
    const TXMLDocument* loaded = m_documents.Fetch(scope, scopeId.ID1);
    if (!loaded)
        return;
    std::unique_ptr<TXMLDocument> document = CopyDocument(*loaded);
    if (RemoveScopeObject(*document, scopeId.ID1, objectId))
        m_documents.Store(scope, scopeId.ID1, std::move(document));
}

// Unlike unloading, this also deletes the object's stored group from the document of each open
// scope; its values are gone for the next registration.
bool TSettingsManager::UnregisterSettingsObj(const QString& id)
{
    const auto it = std::find_if(
        m_objects.begin(), m_objects.end(), [&](const std::unique_ptr<TSettingsObject>& o) { return o->ID == id; });
    if (it == m_objects.end())
        return false;
    TSettingsObject* object = it->get();
    for (int s = stCommon; s < StoredScopeCount; ++s) {
        const TSettingsType scope = TSettingsType(s);
        const TIDString current = m_scopeIds[scope];
        if (!hasDocument(scope, current))
            continue;
        // True for mere defaults as well; RemoveStoredObject then finds no group and writes
        // nothing.
        if (object->HasLoadedValues(current, scope))
            RemoveStoredObject(scope, current, object->ID);
    }
    // Comes last because the loop still needs the object and its id.
    m_objects.erase(it);
    return true;
}

// Saves nothing: values not stored before are lost, and no scope is open afterwards. Loaded
// documents are not released.
void TSettingsManager::UnregisterAllObjects()
{
    m_objects.clear();
    for (TIDString& id : m_scopeIds)
        id = TIDString();
}

TManagerInstance<ISettingsManager>& SettingsManagerInstance()
{
    static TManagerInstance<ISettingsManager> instance([] { return std::make_unique<TSettingsManager>(); });
    return instance;
}

ISettingsManager* GetSettingsManager()
{
    return SettingsManagerInstance().Get();
}

// Registered objects and scope ids do not carry over to the new manager, and a pointer fetched
// earlier must not be used any more.
ISettingsManager* RecreateSettingsManager()
{
    SettingsManagerInstance().Release();
    return GetSettingsManager();
}

// The position in the result is the number of the scope. To be taken before the manager is
// recreated, as the new one starts without open scopes.
TUserScopeIds OpenUserScopeIds()
{
    TUserScopeIds ids;
    if (ISettingsManager* settings = GetSettingsManager())
        for (size_t scope = 0; scope < ids.size(); ++scope)
            ids[scope] = settings->GetScopeId(TSettingsType(scope));
    return ids;
}

// Opens the scopes again but registers nothing: the owners have to register anew. Empty ids are
// skipped and leave their scope closed.
ISettingsManager* RecreateSettingsManager(const TUserScopeIds& scopes)
{
    ISettingsManager* settings = RecreateSettingsManager();
    if (settings)
        for (size_t scope = 0; scope < scopes.size(); ++scope)
            if (!scopes[scope].ID1.isEmpty())
                settings->SetScopeId(TSettingsType(scope), scopes[scope]);
    return settings;
}

} // namespace kivo
