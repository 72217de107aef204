#pragma once
// The settings manager: code that owns settings (windows, dialogs, charts, a test run's process chain) registers a
// settings object with its owner, an id, the descriptions of its settings and two callbacks, one that applies
// values to the owner and one that collects the owner's values. The manager applies the defaults and the stored
// values at registration, collects and stores the values of a scope instance, detects changes and asks whether to
// save them when a scope is closed.
//
// Owners mark themselves alive with RegisterValidObject (core/GlobalPaths.h) before they register and, in their
// destructors, call DetachObject or UnregisterSettingsObj, or at least UnregisterValidObject: the manager checks an
// owner only through IsObjectValid and never calls back into one that is gone.

#include "core/Manager.h"
#include "core/settings/SettingsDocuments.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kivo {

// One setting of a registering object.
struct TSettingDescription {
    QString Name; // unique within the object and scope instance
    TSettingsType Scope = stNone;
    TIDString ScopeId;
    bool Stored = true; // only stored settings are saved and compared
};
using TSettingDescriptions = std::vector<TSettingDescription>;

// Sets the owner's state from name/value pairs; names it does not know are ignored.
using TApplySettingsProc = std::function<void(const TSVArray& values)>;
// Replaces the values of the given pairs by the owner's current state, keeping names, order and length.
using TCollectSettingsProc = std::function<void(TSVArray& values)>;

// Results of RegisterSettingsObj.
enum TRegisterResult : int {
    rrRegistered = 0, // new, or already registered for this owner
    rrReattached = 1, // an object whose owner had gone took the new owner
    rrDuplicateId = 2, // the id is registered for another live owner
    rrScopeNotOpen = 3, // the scope of the first description is not open with its id
    rrNoDescriptions = 4
};

// What KeepLoadedValues kept: per object of the scope instance, its attributes' loaded values in order.
struct TKeptLoadedValues {
    TSettingsType Scope = stNone;
    TIDString Id;
    std::vector<std::pair<QString, std::vector<QVariant>>> Objects;
};

class ISettingsManager {
public:
    virtual ~ISettingsManager() = default;
    // Test-run scope only: marks the stored document of the run with "AssignLayout" and the current layout.
    virtual void SaveTestrunLayoutAssignment(TSettingsType scope, const TIDString& scopeId) = 0;
    // Saves on request and unloads the scope's current instance; false when the user cancels.
    virtual bool CloseScope(TSettingsType scope, const QString& question, bool saveWithoutAsking) = 0;
    // Whether CloseScope would find something to save: changed values, for a test run also a changed layout;
    // never for a signed run, which is not saved.
    virtual bool HasUnsavedChanges(TSettingsType scope)
    {
        (void)scope;
        return false;
    }
    // False when the stored document stays (reported).
    virtual bool DeleteScopeSettings(TSettingsType scope, const TIDString& scopeId, bool withHistory) = 0;
    // Collects the object's values and detaches it from its owner; false when not registered.
    virtual bool DetachObject(const QString& id, const QString& altId) = 0;
    virtual void CollectScopeValues(TSettingsType scope) = 0;
    virtual TIDString GetScopeId(TSettingsType scope) const = 0;
    // The stored document as text lines; none when none is stored.
    virtual std::optional<QStringList> GetSettingsDocumentLines(TSettingsType scope, const TIDString& scopeId) = 0;
    // True when the stored document is a scope document; one of another kind is deleted.
    virtual bool HasValidSettingsDocument(TSettingsType scope, const TIDString& scopeId) = 0;
    // An object found by the alternative id takes the id.
    virtual bool IsObjectRegistered(const QString& id, const QString& altId) = 0;
    virtual void UnregisterAllObjects() = 0;
    virtual void SetScopeId(TSettingsType scope, const TIDString& scopeId) = 0;
    virtual TRegisterResult RegisterSettingsObj(const void* owner, const QString& id, const QString& objectClass,
        const TApplySettingsProc& apply, const TCollectSettingsProc& collect, const TSettingDescriptions& descriptions,
        const QString& altId)
        = 0;
    // Drops the settings of that scope instance (and objects left without any) and the scope's loaded document.
    virtual void UnloadScope(TSettingsType scope, const TIDString& scopeId) = 0;
    virtual void SaveTestrunLayoutIfChanged(int32_t testRunNo) = 0;
    // text "no" suppresses the audit-trail entry of a changed test run; any other non-empty text is the entry, made
    // whether or not the values changed. Within a change of the runs (one that
    // journals them) the run's document is a step of that change. False when a document was to be stored and was
    // not (reported).
    virtual bool SaveScopeValues(TSettingsType scope, const TIDString& scopeId, bool force, const QString& text) = 0;
    virtual void SaveObjectToAllScopes(const QString& objectClass, const QString& id, const QString& altId) = 0;
    // Stores a scope document's text (from another test run) with its ids rewritten to the given instance; false
    // when it was not stored (reported).
    virtual bool ImportSettingsText(TSettingsType scope, const TIDString& scopeId, const QString& text) = 0;
    virtual bool RebindSettingsObj(const QString& id, const QString& altId, const void* owner,
        const TApplySettingsProc& apply, const TCollectSettingsProc& collect)
        = 0;
    virtual void ApplyScopeValues(TSettingsType scope) = 0;
    // Removes the object and its stored entries; false when none has the id.
    virtual bool UnregisterSettingsObj(const QString& id) = 0;
    // The ids of the objects of the scope's current instance whose values differ from the stored ones.
    virtual QStringList ChangedObjects(TSettingsType scope)
    {
        Q_UNUSED(scope);
        return {};
    }
    // The same for any instance of the scope: the current one's values as its owners show them now, another one's as
    // they were kept when it was left. None for a signed test run, which is not saved.
    virtual QStringList KeptChangedObjects(TSettingsType scope, const TIDString& scopeId)
    {
        Q_UNUSED(scope);
        Q_UNUSED(scopeId);
        return {};
    }
    // The object's present values (of the scope's current instance) become the ones its changes are counted from,
    // as after a save; nothing is written.
    virtual void AcceptObjectValues(TSettingsType scope, const QString& id)
    {
        Q_UNUSED(scope);
        Q_UNUSED(id);
    }
    // The values the changes of the scope's current instance are counted from, kept before a save that may be taken
    // back; PutBackLoadedValues makes them count again and reads the stored document anew.
    virtual TKeptLoadedValues KeepLoadedValues(TSettingsType scope)
    {
        Q_UNUSED(scope);
        return {};
    }
    virtual void PutBackLoadedValues(const TKeptLoadedValues& kept) { Q_UNUSED(kept); }
};

// A change of a test run's stored settings document together with the entry of its audit trail that tells of it:
// begun before either is written, it is one change, which the next start (or the next change of the runs) undoes
// whole when it is cut short.
class ISettingsDocumentChange {
public:
    virtual ~ISettingsDocumentChange() = default;
    // Appends the entry to the run's audit trail, within the change.
    virtual void WriteAuditTrail(const QString& text) = 0;
    // Ends the change: true when the document and the entry stand. Otherwise (storing the document failed, or the
    // entry) the change is undone at once or left to the next start, and *error says why and which.
    virtual bool Complete(bool storeFailed, QString* error) = 0;
};

// What the manager needs of the test runs; the data layer installs it (nothing installed: no run is signed, there
// are no listeners and no audit trail).
class ISettingsTestRunServices {
public:
    virtual ~ISettingsTestRunServices() = default;
    virtual bool HasSignatures(int32_t testRunNo) = 0;
    // The windows that list test runs read them again.
    virtual void NotifyListeners() = 0;
    // Appends an entry to the run's audit trail; false when it was not written.
    virtual bool WriteAuditTrail(const QString& text, int32_t testRunNo) = 0;
    // Whether a change of the runs runs on this thread: a run's document saved now is a step of it.
    virtual bool InRunsChange() { return false; }
    // Begins the change of the run's document (database, document name) that the bytes `after` replace (none: the
    // change removes it); nullptr with *error when it cannot begin, nothing written then. Without a journal of the
    // runs, a change whose entry goes through WriteAuditTrail.
    virtual std::unique_ptr<ISettingsDocumentChange> BeginDocumentChange(int32_t testRunNo, const QString& database,
        const QString& document, const std::optional<QByteArray>& after, QString* error);
};
TManagerInstance<ISettingsTestRunServices>& SettingsTestRunServicesInstance();

class TSettingsObject;

class TSettingsManager : public TManager, public ISettingsManager {
public:
    // Reads the defaults through the data access layer.
    TSettingsManager();
    ~TSettingsManager() override;

    void SaveTestrunLayoutAssignment(TSettingsType scope, const TIDString& scopeId) override;
    bool CloseScope(TSettingsType scope, const QString& question, bool saveWithoutAsking) override;
    bool HasUnsavedChanges(TSettingsType scope) override;
    bool DeleteScopeSettings(TSettingsType scope, const TIDString& scopeId, bool withHistory) override;
    bool DetachObject(const QString& id, const QString& altId) override;
    void CollectScopeValues(TSettingsType scope) override;
    TIDString GetScopeId(TSettingsType scope) const override;
    std::optional<QStringList> GetSettingsDocumentLines(TSettingsType scope, const TIDString& scopeId) override;
    bool HasValidSettingsDocument(TSettingsType scope, const TIDString& scopeId) override;
    bool IsObjectRegistered(const QString& id, const QString& altId) override;
    void UnregisterAllObjects() override;
    void SetScopeId(TSettingsType scope, const TIDString& scopeId) override;
    TRegisterResult RegisterSettingsObj(const void* owner, const QString& id, const QString& objectClass,
        const TApplySettingsProc& apply, const TCollectSettingsProc& collect, const TSettingDescriptions& descriptions,
        const QString& altId) override;
    void UnloadScope(TSettingsType scope, const TIDString& scopeId) override;
    void SaveTestrunLayoutIfChanged(int32_t testRunNo) override;
    bool SaveScopeValues(TSettingsType scope, const TIDString& scopeId, bool force, const QString& text) override;
    TKeptLoadedValues KeepLoadedValues(TSettingsType scope) override;
    void PutBackLoadedValues(const TKeptLoadedValues& kept) override;
    void SaveObjectToAllScopes(const QString& objectClass, const QString& id, const QString& altId) override;
    bool ImportSettingsText(TSettingsType scope, const TIDString& scopeId, const QString& text) override;
    bool RebindSettingsObj(const QString& id, const QString& altId, const void* owner, const TApplySettingsProc& apply,
        const TCollectSettingsProc& collect) override;
    void ApplyScopeValues(TSettingsType scope) override;
    bool UnregisterSettingsObj(const QString& id) override;
    QStringList ChangedObjects(TSettingsType scope) override;
    QStringList KeptChangedObjects(TSettingsType scope, const TIDString& scopeId) override;
    void AcceptObjectValues(TSettingsType scope, const QString& id) override;

    // Some object of the scope's current instance holds values that differ from the stored ones.
    bool IsScopeModified(TSettingsType scope);
    const TDefaultsList& Defaults() const { return m_defaults; }
    // The reference values (stored or saved, else the default) of a registered object's settings; empty when the
    // object is not registered.
    TSVArray LoadedValues(const QString& id) const;

private:
    TSettingsObject* FindObject(const QString& id, const QString& altId);
    std::vector<TSettingsObject*> GetObjectsOfScope(TSettingsType scope, const TIDString& scopeId) const;
    TIDString Resolve(TSettingsType scope, const TIDString& scopeId) const;
    void LoadObject(TSettingsObject* object, const QString& id, const QString& altId, const TIDString& scopeId,
        TSettingsType scope);
    void UnloadValues(TSettingsType scope, const TIDString& scopeId);
    void AddTestrunComment(const QString& text);
    // The change of the run's document and its entry; nullptr (reported) when it cannot begin.
    std::unique_ptr<ISettingsDocumentChange> BeginTestRunChange(
        int32_t testRunNo, const TIDString& scopeId, const std::optional<QByteArray>& after);
    void RemoveStoredObject(TSettingsType scope, const TIDString& scopeId, const QString& objectId);

    std::vector<std::unique_ptr<TSettingsObject>> m_objects;
    TDefaultsList m_defaults;
    TIDString m_scopeIds[stNone + 1];
    TSettingsDocuments m_documents;
};

TManagerInstance<ISettingsManager>& SettingsManagerInstance();
// The program's settings manager, created on first use.
ISettingsManager* GetSettingsManager();
// Frees the manager with every registered object and creates a new one, which reads the defaults again.
ISettingsManager* RecreateSettingsManager();
// The ids of the common, Windows-user and program-user scopes of the installed manager.
using TUserScopeIds = std::array<TIDString, stTestrun>;
TUserScopeIds OpenUserScopeIds();
// As above; the new manager opens the given scopes again (they were saved and closed in the old one).
ISettingsManager* RecreateSettingsManager(const TUserScopeIds& scopes);

} // namespace kivo
