/*
 * Drives a TSettingsManager against XML documents in a temporary folder and checks what it
 * applies, stores, asks and reports. The fixture opens the common, win-user, ZEP-user and test-run
 * scopes, and a test then registers owners whose apply and collect callbacks move values between
 * the manager and a plain state map. A typical test changes that state, saves or closes a scope,
 * and reads the file back through a fresh document. Fakes for the run services and the layouts,
 * recorded errors and scripted message boxes hold the side effects. Opening a scope has to come
 * before registering in it, otherwise the registration is refused.
 */
#include "core/settings/SettingsManager.h"

#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/settings/FormSettings.h"
#include "platform/FileFailureHook.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/FakeDALInterface.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <stdexcept>

using namespace kivo;
using namespace kivo::test;

namespace {

// A run counts as signed once its number is put into signedRuns. The other two calls leave a trace
// in notified and audit, which tests compare or clear between steps.
class FakeTestRunServices : public ISettingsTestRunServices {
public:
    bool HasSignatures(int32_t testRunNo) override { return signedRuns.count(testRunNo) > 0; }
    void NotifyListeners() override { ++notified; }
    // The entry is recorded before the answer is given, so a refused write (auditWritten false)
    // still shows up in audit. That lets a test tell "asked and refused" from "never asked".
    bool WriteAuditTrail(const QString& text, int32_t testRunNo) override
    {
        // The run number goes in front, so run 12 gives "12: Settings have been changed." and a
        // test also sees which run the entry was meant for.
        audit.append(QString::number(testRunNo) + QStringLiteral(": ") + text);
        return auditWritten;
    }

    std::set<int32_t> signedRuns;
    int notified = 0;
    QStringList audit;
    bool auditWritten = true;
};

// The layout half of the form settings: a changed layout is written as a "Layout" element.
class FakeLayouts : public IFormSettings {
public:
    void RegisterRangeSettings(IRangeSettings*) override { }
    void UnregisterRangeSettings(int32_t) override { }
    bool IsLayoutChanged() override { return changed; }
    // An unforced call without a change leaves the node alone. Otherwise the one Layout child is
    // reused or created, so saving twice replaces the wells instead of adding a second element.
    void SaveLayoutToNode(pugi::xml_node root, bool history, bool allWells, bool force) override
    {
        // Noted before the early return, so a call that writes nothing is counted too. The flags
        // read history, allWells, force: "1 1 0" means both of the first two and not forced.
        calls.append(QStringLiteral("%1 %2 %3").arg(history).arg(allWells).arg(force));
        if (!changed && !force)
            return;
        pugi::xml_node layout = root.child("Layout");
        if (!layout)
            layout = root.append_child("Layout");
        // append_attribute does not look for an attribute of the same name, so without the removal
        // a reused Layout element would carry Wells twice.
        layout.remove_attribute("Wells");
        layout.append_attribute("Wells") = wells;
    }

    bool changed = false;
    // Holds a pointer and no copy, so assign string literals or text that outlives the fake.
    const char* wells = "A1-H12";
    QStringList calls;
};

const TIDString kWinUser {QStringLiteral("winuser"), QString()};
const TIDString kZEPUser {QStringLiteral("Operator1"), QString()};
// Both parts identify the run: the number in ID1 and the data folder in ID2. RegistrationResults
// shows that the same number with another folder is not this scope.
const TIDString kRun12 {QStringLiteral("12"), QStringLiteral("C:\\Users\\Operator1\\Data\\")};

// Gives every name the same scope and id. An object that spans two scopes appends its further
// descriptions by hand, as TheCommonScopeHoldsOnlyItsOwnSettings does.
TSettingDescriptions describe(TSettingsType scope, const TIDString& id, const QStringList& names, bool stored = true)
{
    TSettingDescriptions descriptions;
    for (const QString& name : names)
        descriptions.push_back({name, scope, id, stored});
    return descriptions;
}

// Defaults for the class TGridSettings alone; the other classes registered here start without any.
// The type 3 entry 50 is applied as "3:50", while type 256 comes back as 258, so Color is expected
// as "258:red".
const char* const kDefaults = R"(<KivoDefaultSettings><WinUserDefaults>
  <Grid><Name>TGridSettings</Name>
    <D><SettingsAttribute>Width</SettingsAttribute><SettingsDefaultValue>50</SettingsDefaultValue><SettingsType>3</SettingsType></D>
    <D><SettingsAttribute>Height</SettingsAttribute><SettingsDefaultValue>20</SettingsDefaultValue><SettingsType>3</SettingsType></D>
    <D><SettingsAttribute>Color</SettingsAttribute><SettingsDefaultValue>red</SettingsDefaultValue><SettingsType>256</SettingsType></D>
  </Grid></WinUserDefaults></KivoDefaultSettings>)";

// Sets up the surroundings for one test: a document folder, the installed fakes and a manager with
// four open scopes. Tests reach files through storeText and stored, so a stored document can be
// prepared or checked without going through the manager.
class SettingsManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written before the manager is made, so that the defaults are there whenever it reads
        // them.
        storeText(QStringLiteral("KIVODefaults"), QStringLiteral("KIVO"), kDefaults);
        manager = std::make_unique<TSettingsManager>();
        // The common scope is opened with an empty id. The other three need one, and descriptions
        // must carry the same id to be accepted.
        manager->SetScopeId(stCommon, TIDString());
        manager->SetScopeId(stWinUser, kWinUser);
        manager->SetScopeId(stZEPUser, kZEPUser);
        manager->SetScopeId(stTestrun, kRun12);
    }

    QString path(const QString& db, const QString& doc) const { return store.DocumentPath(db, doc); }
    // Writes straight into the folder behind the store, as if an earlier session had left the
    // document there. The manager is not told, so a document it has already loaded does not
    // change.
    void storeText(const QString& db, const QString& doc, const QByteArray& text)
    {
        dir.WriteFile(QStringLiteral("%1/%2.xml").arg(db, doc), text);
    }
    // A file that is missing or cannot be opened gives an empty array, so isEmpty() on the result
    // serves as "nothing was stored".
    QByteArray stored(const QString& db, const QString& doc) const
    {
        QFile f(path(db, doc));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray storedRun(int run) const
    {
        return stored(QStringLiteral("TestrunSettings"), QStringLiteral("TestrunProp%1").arg(run));
    }
    // The values of one object in a stored document, read as a new registration would.
    QString storedValues(TSettingsType scope, const TIDString& id, const QString& objectId) const
    {
        // Loaded from disk into a document of its own, so the result shows what was really written
        // and not what the manager holds in memory. A missing file gives a text that no expected
        // value list equals.
        TXMLDocument document(path(SettingsDatabaseName(scope), SettingsDocumentName(scope, id)));
        if (!document.LoadFromFile())
            return QStringLiteral("(no document)");
        return DescribeValues(ReadScopeValues(document, scope, id.ID1, objectId, QString()));
    }
    // Registers in the win-user scope. Calling it again with the same owner and id is a repeated
    // registration, with another owner either a takeover or a duplicate, depending on whether the
    // first owner is still attached.
    TRegisterResult registerGrid(SettingsOwner& owner, const QStringList& names = {"Width", "Height", "Color"},
        const QString& id = QStringLiteral("Grid"))
    {
        return manager->RegisterSettingsObj(&owner, id, QStringLiteral("TGridSettings"), owner.Apply(), owner.Collect(),
            describe(stWinUser, kWinUser, names), QString());
    }
    // Cycles and Title have no defaults, so unless a document is stored their reference is
    // whatever the owner's state holds at this moment.
    TRegisterResult registerChain(SettingsOwner& owner, const QString& id = QStringLiteral("Chain_12"))
    {
        return manager->RegisterSettingsObj(&owner, id, QStringLiteral("TProcessChain"), owner.Apply(), owner.Collect(),
            describe(stTestrun, kRun12, {"Cycles", "Title"}), QString());
    }

    // The declaration order matters: the store is built from this folder's path, so the folder
    // must exist first and be destroyed after it.
    TempDir dir;
    FolderDocumentStore store {dir.Path()};
    ScopedRecordingErrors errors;
    ScopedScriptedMessageBoxes boxes;
    FakeTestRunServices services;
    // Takes the address of services, so the fake has to be declared before its install and outlive
    // it. The same goes for the layouts below.
    TScopedInstall<ISettingsTestRunServices> servicesInstall {SettingsTestRunServicesInstance(), &services};
    FakeLayouts layouts;
    TScopedInstall<IFormSettings> layoutsInstall {FormSettingsInstance(), &layouts};
    // Declared last and so destroyed first, while the store, the fakes and the error recorder are
    // still in place.
    std::unique_ptr<TSettingsManager> manager;
};

// Holds one value that differs from its default (Width 200 against 50) and one name that no
// registration describes. Height and Color are absent and have to come from the defaults.
const char* const kStoredGrid = R"(<SettingsClass ClassType="stWinUser" HashValue="0">
  <Setting ID1="winuser" ID2="" HashValue="0"><Object ID="Grid" ObjectClass="TGridSettings">
    <Attribute><Name>Width</Name><Value>200</Value><Type>3</Type></Attribute>
    <Attribute><Name>Unknown</Name><Value>x</Value><Type>256</Type></Attribute>
  </Object></Setting></SettingsClass>)";

} // namespace

// Registration calls apply twice, once with all defaults and once with the stored values that
// could be read. Height's "2@5" fails its type, costs one reported error and is left out of the
// second call, so the 20 from the first call stands.
TEST_F(SettingsManagerTest, RegistrationAppliesTheDefaultsThenTheStoredValues)
{
    // Height's stored value does not read as its type: it keeps its default.
    storeText(QStringLiteral("WinUserSettings"), QStringLiteral("WinUserProp"),
        QByteArray(kStoredGrid)
            .replace("<Attribute><Name>Unknown",
                "<Attribute><Name>Height</Name><Value>2@5</Value><Type>3</Type></Attribute><Attribute><Name>Unknown"));
    SettingsOwner owner;
    EXPECT_EQ(registerGrid(owner), rrRegistered);
    // The second call carries Unknown although it was not described: apply gets what the document
    // holds for the object.
    EXPECT_EQ(owner.applied,
        QStringList(
            {QStringLiteral("Width=3:50;Height=3:20;Color=258:red"), QStringLiteral("Width=3:200;Unknown=258:x")}));
    // The reference values cover the described settings only. Width comes from the document,
    // Height and Color from the defaults, and Unknown is missing.
    EXPECT_EQ(DescribeValues(manager->LoadedValues(QStringLiteral("Grid"))),
        QStringLiteral("Width=3:200;Height=3:20;Color=258:red"));
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Last().MethodName, QStringLiteral("TSettingsManager.LoadValues"));
    // The values just applied are the reference, so loading alone must not make the scope look
    // changed, or every close would ask to save.
    EXPECT_FALSE(manager->IsScopeModified(stWinUser));
    EXPECT_TRUE(manager->IsObjectRegistered(QStringLiteral("Grid"), QString()));

    // Registered again with a new setting: for each scope its last description decides whether it is loaded.
    const struct {
        QStringList names;
        int applies; // further apply calls
    } rows[] = {{{"Extra", "Width"}, 0}, {{"Width", "Other"}, 2}};
    // With "Extra, Width" the last name is already known, so nothing is loaded and apply is not
    // called. With "Width, Other" the last name is new, so the scope is loaded again: one call for
    // the defaults, one for the stored values.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.names.join(QLatin1Char(',')).toStdString());
        const qsizetype before = owner.applied.size();
        EXPECT_EQ(registerGrid(owner, row.names), rrRegistered);
        EXPECT_EQ(owner.applied.size() - before, row.applies);
    }
    // Extra and Other joined the object in both cases, whether or not a load followed. With
    // neither a default nor a stored value they stay unassigned, shown as "0:".
    EXPECT_EQ(DescribeValues(manager->LoadedValues(QStringLiteral("Grid"))),
        QStringLiteral("Width=3:200;Height=3:20;Color=258:red;Extra=0:;Other=0:"));
}

TEST_F(SettingsManagerTest, RegistrationResults)
{
    SettingsOwner owner;
    SettingsOwner other;
    const auto chain = [&](SettingsOwner& o, const TIDString& id) {
        return manager->RegisterSettingsObj(&o, QStringLiteral("Chain"), QStringLiteral("TProcessChain"), o.Apply(),
            o.Collect(), describe(stTestrun, id, {"Cycles"}), QString());
    };
    // Run 12 is open, so run 15 is refused; the next line keeps the number and changes only the
    // folder, which is refused as well.
    EXPECT_EQ(chain(owner, {QStringLiteral("15"), kRun12.ID2}), rrScopeNotOpen);
    EXPECT_EQ(chain(owner, {QStringLiteral("12"), QStringLiteral("D:\\Other\\")}), rrScopeNotOpen);
    EXPECT_EQ(
        manager->RegisterSettingsObj(&owner, QStringLiteral("Chain"), {}, owner.Apply(), {}, {}, {}), rrNoDescriptions);
    // A refused registration leaves no entry behind. Otherwise the first accepted call below would
    // meet a leftover.
    EXPECT_FALSE(manager->IsObjectRegistered(QStringLiteral("Chain"), QString()));

    EXPECT_EQ(chain(owner, kRun12), rrRegistered);
    // The same owner may register the same id again without an error; only a second owner, while
    // the first is alive and attached, is a duplicate.
    EXPECT_EQ(chain(owner, kRun12), rrRegistered);
    EXPECT_EQ(errors.Count(), 0);
    EXPECT_EQ(chain(other, kRun12), rrDuplicateId);
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Last().Message, QStringLiteral("Register settings: dublicate id"));
    EXPECT_EQ(errors.Last().UserText,
        QStringLiteral("Registering setting objects failed: Dublicate IDs!. ID: Chain (ObjectClass: TProcessChain). "
                       "Please contact support"));

    // The empty question means no box and no saving. After this the scope has no id, so even the
    // id that was accepted before is refused, and the object went with the scope.
    manager->CloseScope(stTestrun, QString(), false);
    EXPECT_EQ(chain(owner, kRun12), rrScopeNotOpen);
    EXPECT_FALSE(manager->IsObjectRegistered(QStringLiteral("Chain"), QString()));
}

// An object's values can outlive its owner. They stay with the manager under the object's id until
// another owner registers or is bound to it, which then gets them in a single apply call.
TEST_F(SettingsManagerTest, DetachedValuesGoToTheNextOwner)
{
    storeText(QStringLiteral("WinUserSettings"), QStringLiteral("WinUserProp"), kStoredGrid);
    auto first = std::make_unique<SettingsOwner>();
    ASSERT_EQ(registerGrid(*first), rrRegistered);
    first->state[QStringLiteral("Width")] = 300;
    // Detaching collects from the owner one last time, which is how 300 gets into the manager. It
    // must happen while the owner still exists, hence before the reset.
    EXPECT_TRUE(manager->DetachObject(QStringLiteral("Grid"), QString()));
    first.reset();

    // The new owner gets the values collected at detaching, without defaults or a second load.
    SettingsOwner second;
    EXPECT_EQ(registerGrid(second), rrReattached);
    // One call with 300 and not the stored 200. A second load would have applied the defaults and
    // then the document, and the user's change would be lost.
    EXPECT_EQ(second.applied, QStringList({QStringLiteral("Width=3:300;Height=3:20;Color=258:red")}));
    EXPECT_EQ(errors.Count(), 0);
    // Taking over does not move the reference: 300 still differs from the loaded 200, so the
    // change is still waiting to be saved.
    EXPECT_TRUE(manager->IsScopeModified(stWinUser));

    // An owner that went without detaching is taken over the same way.
    auto gone = std::make_unique<SettingsOwner>();
    // The owner is destroyed below without DetachObject. The manager has to notice that it is
    // gone, otherwise the next owner would be turned away as a duplicate.
    ASSERT_EQ(manager->RegisterSettingsObj(gone.get(), QStringLiteral("Chart"), QStringLiteral("TChart"), gone->Apply(),
                  gone->Collect(), describe(stWinUser, kWinUser, {"Zoom"}), QString()),
        rrRegistered);
    gone.reset();
    SettingsOwner third;
    EXPECT_EQ(manager->RegisterSettingsObj(&third, QStringLiteral("Chart"), QStringLiteral("TChart"), third.Apply(),
                  third.Collect(), describe(stWinUser, kWinUser, {"Zoom"}), QString()),
        rrReattached);

    // Rebinding moves a detached object to another owner.
    EXPECT_TRUE(manager->DetachObject(QStringLiteral("Grid"), QString()));
    SettingsOwner fourth;
    // Binds without descriptions or a collect callback; the held values are applied at once, so
    // the new owner sees the same text as the second one did.
    EXPECT_TRUE(manager->RebindSettingsObj(QStringLiteral("Grid"), QString(), &fourth, fourth.Apply(), {}));
    EXPECT_EQ(fourth.applied, second.applied);
    // An id that was never registered gives false from both calls and creates nothing.
    EXPECT_FALSE(manager->RebindSettingsObj(QStringLiteral("None"), QString(), &fourth, fourth.Apply(), {}));
    EXPECT_FALSE(manager->DetachObject(QStringLiteral("None"), QString()));
}

// A repeated registration hands out the values the manager last collected, not the owner's current
// state and not the defaults.
TEST_F(SettingsManagerTest, CollectedValuesAreAppliedAgainOnTheNextRegistration)
{
    SettingsOwner owner;
    ASSERT_EQ(registerGrid(owner), rrRegistered);
    owner.state[QStringLiteral("Height")] = 33;
    // Takes 33 as Height's value. The 44 set afterwards is never collected, so the next
    // registration puts the owner back to 33.
    manager->CollectScopeValues(stWinUser);
    owner.state[QStringLiteral("Height")] = 44;
    owner.applied.clear();
    // One apply call with the collected values: Height is 33 here, while the default is 20.
    EXPECT_EQ(registerGrid(owner), rrRegistered);
    EXPECT_EQ(owner.applied, QStringList({QStringLiteral("Width=3:50;Height=3:33;Color=258:red")}));
    owner.applied.clear();
    // Sends the held values to the owner again without reading the document.
    manager->ApplyScopeValues(stWinUser);
    EXPECT_EQ(owner.applied, QStringList({QStringLiteral("Width=3:50;Height=3:33;Color=258:red")}));
}

TEST_F(SettingsManagerTest, ChangesAreComparedByTypeClassAndValue)
{
    SettingsOwner owner;
    ASSERT_EQ(registerGrid(owner), rrRegistered); // loaded: Width 50 as an integer
    const struct {
        QVariant collected;
        bool changed;
    } rows[] = {
        {50, false},
        {qlonglong(50), false}, // another integer type
        {50.0, true}, // 3 against 3.0
        {51, true},
        {QStringLiteral("50"), true},
        {QVariant(), true},
    };
    // IsScopeModified does not move the reference, so each row is compared with the loaded integer
    // 50 and not with the row before.
    for (const auto& row : rows) {
        SCOPED_TRACE(DescribeValue(row.collected).toStdString());
        owner.state[QStringLiteral("Width")] = row.collected;
        EXPECT_EQ(manager->IsScopeModified(stWinUser), row.changed);
    }
    // NaN equals NaN; unassigned equals unassigned.
    owner.state.clear();
    // Plot shares the owner with Grid, so both collect from one state map. Min and Max are not in
    // it and have no defaults: unassigned on both sides.
    ASSERT_EQ(manager->RegisterSettingsObj(&owner, QStringLiteral("Plot"), QStringLiteral("TPlot"), owner.Apply(),
                  owner.Collect(), describe(stWinUser, kWinUser, {"Min", "Max"}), QString()),
        rrRegistered);
    // Clearing the state removed Width for Grid too. It is set back to its reference so that the
    // check below depends on Plot's unassigned settings alone.
    owner.state[QStringLiteral("Width")] = 50;
    EXPECT_FALSE(manager->IsScopeModified(stWinUser));
    manager->SaveScopeValues(stWinUser, kWinUser, false, QString());
    owner.state[QStringLiteral("Min")] = std::numeric_limits<double>::quiet_NaN();
    // Saving makes NaN the reference for Min. An ordinary comparison finds NaN unequal to itself,
    // so without a special case the scope would look changed for ever after.
    manager->SaveScopeValues(stWinUser, kWinUser, false, QString());
    EXPECT_FALSE(manager->IsScopeModified(stWinUser));
}

// A setting without a stored value or a default counts its changes from what its owner shows as it registers; a
// change the program makes itself is accepted as the new reference, nothing written.
TEST_F(SettingsManagerTest, TheOwnersFirstValuesAndAcceptedOnesAreUnchanged)
{
    SettingsOwner run;
    run.state[QStringLiteral("Cycles")] = 30;
    run.state[QStringLiteral("Title")] = QStringLiteral("Kinetic");
    ASSERT_EQ(registerChain(run), rrRegistered);
    // Nothing was stored and no defaults exist, so 30 and "Kinetic", present before registering,
    // became the reference.
    EXPECT_FALSE(manager->IsScopeModified(stTestrun));
    EXPECT_TRUE(manager->ChangedObjects(stTestrun).isEmpty());
    run.state[QStringLiteral("Cycles")] = 31;
    EXPECT_EQ(manager->ChangedObjects(stTestrun), QStringList {QStringLiteral("Chain_12")});

    // Moves the reference from 30 to 31 in memory only. A later edit, such as the title below, is
    // then measured against the accepted values.
    manager->AcceptObjectValues(stTestrun, QStringLiteral("Chain_12"));
    EXPECT_FALSE(manager->IsScopeModified(stTestrun));
    EXPECT_TRUE(storedRun(12).isEmpty()) << "accepting writes nothing";
    run.state[QStringLiteral("Title")] = QStringLiteral("Changed");
    EXPECT_TRUE(manager->IsScopeModified(stTestrun));
}

// The document is written on each save, changed or not; what varies is the audit entry. An empty
// text gives the standard entry if something changed or the save is forced, "no" suppresses it,
// and a different text is used as the entry itself.
TEST_F(SettingsManagerTest, SavingATestRunWritesOneAuditEntryWhenChanged)
{
    SettingsOwner owner;
    ASSERT_EQ(registerChain(owner), rrRegistered);
    const struct {
        QVariant cycles;
        bool force;
        const char* text;
        const char* audit; // nullptr: none
    } rows[] = {
        {QVariant(), false, "", nullptr}, // nothing changed: written and saved, no entry
        {5, false, "", "12: Settings have been changed."},
        {6, false, "no", nullptr},
        {6, true, "", "12: Settings have been changed."},
        // A text of the caller's own is the entry, changed or not.
        {QVariant(), false, "No settings available: Initialized settings.",
            "12: No settings available: Initialized settings."},
    };
    int saves = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(DescribeValue(row.cycles).toStdString() + " " + row.text);
        services.audit.clear();
        // An invalid value leaves the state as the previous row left it. The forced row sets 6
        // again, which the "no" row has already saved, so its entry comes from the force flag and
        // not from a change.
        if (row.cycles.isValid())
            owner.state[QStringLiteral("Cycles")] = row.cycles;
        // An empty id stands for the scope's open id: the entries and the document belong to run
        // 12.
        manager->SaveScopeValues(stTestrun, TIDString(), row.force, QString::fromUtf8(row.text));
        EXPECT_EQ(store.Saves(QStringLiteral("TestrunSettings")), ++saves);
        EXPECT_EQ(services.audit, row.audit ? QStringList({QString::fromUtf8(row.audit)}) : QStringList());
        // A save makes the saved values the new reference, also when no audit entry was written.
        EXPECT_FALSE(manager->IsScopeModified(stTestrun));
    }
    // Title never got a value, and an unassigned setting is not stored, so Cycles stands alone.
    EXPECT_EQ(storedValues(stTestrun, kRun12, QStringLiteral("Chain_12")), QStringLiteral("Cycles=3:6"));
    EXPECT_NE(storedRun(12).indexOf(R"(<Setting ID1="12" ID2="C:\Users\Operator1\Data\" HashValue="0">)"), -1);

    // A run whose audit trail refuses the hash (a marked run) still gets its settings saved.
    services.audit.clear();
    // The entry is still offered once, and its refusal neither stops the save nor undoes it: the
    // file holds 7 afterwards.
    services.auditWritten = false;
    owner.state[QStringLiteral("Cycles")] = 7;
    manager->SaveScopeValues(stTestrun, TIDString(), false, QString());
    EXPECT_EQ(services.audit.size(), 1);
    EXPECT_EQ(storedValues(stTestrun, kRun12, QStringLiteral("Chain_12")), QStringLiteral("Cycles=3:7"));
}

// Whatever step fails, the old file has to survive byte for byte, the change has to stay pending
// and no audit entry may claim a save. The last part repeats the save without a failure to prove
// that nothing was lost.
TEST_F(SettingsManagerTest, AFailedSaveLeavesTheStoredDocumentAsItWas)
{
    SettingsOwner owner;
    ASSERT_EQ(registerChain(owner), rrRegistered);
    owner.state[QStringLiteral("Cycles")] = 5;
    owner.state[QStringLiteral("Title")] = QStringLiteral("first");
    manager->SaveScopeValues(stTestrun, TIDString(), false, QString());
    const QByteArray before = storedRun(12);
    ASSERT_FALSE(before.isEmpty());
    // Drops the entry of the successful first save, so that an entry found later can only come
    // from the attempts below.
    services.audit.clear();
    owner.state[QStringLiteral("Cycles")] = 6;

    // Forced, so that the values are asked for first when the document is written.
    owner.failCollect = true;
    // The collect callback throws in the middle of the save. The exception reaches the caller, and
    // the stored file is still the one with Cycles 5.
    EXPECT_THROW(manager->SaveScopeValues(stTestrun, TIDString(), true, QString()), std::runtime_error);
    EXPECT_EQ(storedRun(12), before);
    owner.failCollect = false;

    for (const FileCall call : {FileCall::Write, FileCall::Rename}) {
        SCOPED_TRACE(fileCallName(call));
        errors.Clear();
        {
            // The inner block ends the injected failure before the file is read back. fired()
            // proves that the save really reached the failing call, without which the unchanged
            // file would mean nothing.
            ScopedFileFailure failure(call, 1);
            manager->SaveScopeValues(stTestrun, TIDString(), false, QString());
            EXPECT_TRUE(failure.fired());
        }
        EXPECT_EQ(storedRun(12), before);
        ASSERT_EQ(errors.Count(), 1);
        EXPECT_EQ(errors.Last().Message, QStringLiteral("Settings: file write error"));
        // The reference is still 5 because the save did not complete, so 6 keeps counting as a
        // change and can be saved again.
        EXPECT_TRUE(manager->IsScopeModified(stTestrun));
        EXPECT_TRUE(services.audit.isEmpty());
    }
    manager->SaveScopeValues(stTestrun, TIDString(), false, QString());
    EXPECT_EQ(
        storedValues(stTestrun, kRun12, QStringLiteral("Chain_12")), QStringLiteral("Cycles=3:6;Title=258:first"));
    EXPECT_EQ(services.audit, QStringList({QStringLiteral("12: Settings have been changed.")}));
}

// Yes saves and unloads, No unloads without saving, and Cancel returns false and leaves the scope
// open with its objects registered.
TEST_F(SettingsManagerTest, ClosingAScopeAsksSavesAndUnloads)
{
    const struct {
        const char* question;
        int button; // 1 Yes, 2 No, 3 Cancel; 0: no box expected
        bool result;
        bool saved;
    } rows[] = {
        {"Save the test run's settings?", 1, true, true}, {"Save the test run's settings?", 2, true, false},
        {"Save the test run's settings?", 3, false, false}, {"", 0, true, false}, // no question: the answer is No
    };
    int cycles = 100;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.question) + " " + std::to_string(row.button));
        // Removes what the Yes row stored; otherwise the later rows would find a document and
        // could not tell whether their own close wrote one.
        QFile::remove(path(QStringLiteral("TestrunSettings"), QStringLiteral("TestrunProp12")));
        // Opens the scope again for the rows that follow a successful close. After Cancel it is
        // still open under the same id.
        manager->SetScopeId(stTestrun, kRun12);
        boxes.Clear();
        SettingsOwner owner;
        ASSERT_EQ(registerChain(owner), rrRegistered);
        // Set after registering, so it differs from the unassigned reference and the scope counts
        // as changed.
        owner.state[QStringLiteral("Cycles")] = ++cycles;
        if (row.button)
            boxes.EnqueueButton(row.button);
        EXPECT_EQ(manager->CloseScope(stTestrun, QString::fromUtf8(row.question), false), row.result);
        EXPECT_EQ(boxes.Count(), row.button ? 1 : 0);
        if (row.button) {
            EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Save changes?"));
            EXPECT_EQ(boxes.Last().Icon, ICON_QUESTION);
        }
        EXPECT_EQ(!storedRun(12).isEmpty(), row.saved);
        EXPECT_EQ(manager->GetScopeId(stTestrun) == kRun12, !row.result);
        EXPECT_EQ(manager->IsObjectRegistered(QStringLiteral("Chain_12"), QString()), !row.result);
        // After Cancel the object is still registered while its owner is about to go. Left there,
        // the next row would get rrReattached instead of rrRegistered.
        manager->UnregisterSettingsObj(QStringLiteral("Chain_12"));
    }
}

TEST_F(SettingsManagerTest, ClosingWithoutQuestions)
{
    // Signed run: nothing is saved, the scope is unloaded all the same.
    SettingsOwner owner;
    ASSERT_EQ(registerChain(owner), rrRegistered);
    owner.state[QStringLiteral("Cycles")] = 9;
    services.signedRuns.insert(12);
    // With the last argument true no question is asked, even though a text is given. The signature
    // still wins: 9 is not stored.
    EXPECT_TRUE(manager->CloseScope(stTestrun, QStringLiteral("Save?"), true));
    EXPECT_TRUE(storedRun(12).isEmpty());
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(manager->GetScopeId(stTestrun).IsEmpty());

    // A test-run id that is no number: nothing is touched.
    manager->SetScopeId(stTestrun, {QStringLiteral("x12"), QString()});
    // Returns true although the scope stays open, so a caller cannot take true as proof that the
    // id was cleared.
    EXPECT_TRUE(manager->CloseScope(stTestrun, QStringLiteral("Save?"), false));
    EXPECT_EQ(manager->GetScopeId(stTestrun).ID1, QStringLiteral("x12"));

    // Only a detached object holds new values, the ones its owner had as it let go: they count as changed, so the
    // close asks for them and Yes stores them.
    SettingsOwner grid;
    ASSERT_EQ(registerGrid(grid), rrRegistered);
    grid.state[QStringLiteral("Width")] = 70;
    ASSERT_TRUE(manager->DetachObject(QStringLiteral("Grid"), QString()));
    EXPECT_TRUE(manager->IsScopeModified(stWinUser));
    // No button is queued, so the scripted box gives its default answer, which acts as Yes here:
    // the 70 is stored below.
    EXPECT_TRUE(manager->CloseScope(stWinUser, QStringLiteral("Save?"), false));
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(storedValues(stWinUser, kWinUser, QStringLiteral("Grid")),
        QStringLiteral("Width=3:70;Height=3:20;Color=258:red"));

    // The close cleared the id and dropped the object, so both are set up again. The registration
    // is a new one that reads the stored document and does not take over the detached values.
    manager->SetScopeId(stWinUser, kWinUser);
    SettingsOwner again;
    ASSERT_EQ(registerGrid(again), rrRegistered);
    again.state[QStringLiteral("Width")] = 80;
    ASSERT_TRUE(manager->DetachObject(QStringLiteral("Grid"), QString()));
    // An empty question together with true saves without asking; with false, as in the test above,
    // the same empty question discards the change.
    EXPECT_TRUE(manager->CloseScope(stWinUser, QString(), true));
    EXPECT_EQ(storedValues(stWinUser, kWinUser, QStringLiteral("Grid")),
        QStringLiteral("Width=3:80;Height=3:20;Color=258:red"));
}

// One object holds settings of two scopes, among them Width in both. Checking, saving and
// reloading the common scope must touch the common Width alone, although its empty id could be
// mistaken for "any scope".
TEST_F(SettingsManagerTest, TheCommonScopeHoldsOnlyItsOwnSettings)
{
    // The common scope's id is empty: its operations take the common settings alone, also where a setting of
    // another scope has the same name.
    SettingsOwner owner;
    TSettingDescriptions descriptions = describe(stWinUser, kWinUser, {"Left", "Width"});
    descriptions.push_back({QStringLiteral("Width"), stCommon, TIDString(), true});
    ASSERT_EQ(manager->RegisterSettingsObj(&owner, QStringLiteral("Main"), QStringLiteral("TMain"), owner.Apply(),
                  owner.Collect(), descriptions, QString()),
        rrRegistered);
    // Width is listed twice, first for the win user and then for the common scope, in the order of
    // the descriptions.
    EXPECT_EQ(
        DescribeValues(manager->LoadedValues(QStringLiteral("Main"))), QStringLiteral("Left=0:;Width=0:;Width=0:"));
    owner.state[QStringLiteral("Left")] = 4;
    EXPECT_FALSE(manager->IsScopeModified(stCommon));
    EXPECT_TRUE(manager->IsScopeModified(stWinUser));
    owner.state[QStringLiteral("Width")] = 9;
    // The owner's single Width of 9 is a new value for both scopes. Only the common one is stored
    // and gets 9 as its reference; the win-user entry stays unassigned.
    manager->SaveScopeValues(stCommon, TIDString(), false, QString());
    EXPECT_EQ(storedValues(stCommon, TIDString(), QStringLiteral("Main")), QStringLiteral("Width=3:9"));
    EXPECT_EQ(
        DescribeValues(manager->LoadedValues(QStringLiteral("Main"))), QStringLiteral("Left=0:;Width=0:;Width=3:9"));

    // Read back into the common setting only (a registration opens with a scope whose id is not empty).
    manager->CloseScope(stCommon, QString(), false);
    manager->SetScopeId(stCommon, TIDString());
    // Closing the common scope took its setting out of the object, which lives on through its
    // win-user settings.
    EXPECT_EQ(DescribeValues(manager->LoadedValues(QStringLiteral("Main"))), QStringLiteral("Left=0:;Width=0:"));
    owner.applied.clear();
    ASSERT_EQ(manager->RegisterSettingsObj(&owner, QStringLiteral("Main"), QStringLiteral("TMain"), owner.Apply(),
                  owner.Collect(), descriptions, QString()),
        rrRegistered);
    // One apply call with the common value alone: the win-user settings were still loaded and are
    // not applied again.
    EXPECT_EQ(owner.applied, QStringList({QStringLiteral("Width=3:9")}));
    EXPECT_EQ(
        DescribeValues(manager->LoadedValues(QStringLiteral("Main"))), QStringLiteral("Left=0:;Width=0:;Width=3:9"));
    EXPECT_EQ(manager->GetScopeId(stWinUser), kWinUser);
}

// The layout is not a registered setting but travels in the run's document. A change to it alone
// is enough for the close to ask, to write the document and to notify the listeners once.
TEST_F(SettingsManagerTest, AChangedLayoutIsStoredWithTheRunSettings)
{
    SettingsOwner owner;
    ASSERT_EQ(registerChain(owner), rrRegistered);
    layouts.changed = true; // nothing else changed, and no document stored yet
    boxes.EnqueueButton(1);
    EXPECT_TRUE(manager->CloseScope(stTestrun, QStringLiteral("Save?"), false));
    EXPECT_EQ(layouts.calls, QStringList({QStringLiteral("1 1 0")}));
    EXPECT_EQ(services.notified, 1);
    EXPECT_NE(storedRun(12).indexOf(R"(<Layout Wells="A1-H12"/>)"), -1);
    EXPECT_TRUE(services.audit.isEmpty()); // the layout writes its own history entries

    // Between saves the layout waits in the loaded document.
    manager->SetScopeId(stTestrun, kRun12);
    SettingsOwner next;
    ASSERT_EQ(registerChain(next), rrRegistered);
    layouts.wells = "B2";
    // Puts "B2" into the loaded document and notifies, but writes no file. The stored layout is
    // still the old one until the next save of the scope.
    manager->SaveTestrunLayoutIfChanged(12);
    EXPECT_EQ(services.notified, 2);
    EXPECT_NE(storedRun(12).indexOf(R"(<Layout Wells="A1-H12"/>)"), -1);
    manager->SaveScopeValues(stTestrun, TIDString(), false, QString());
    EXPECT_NE(storedRun(12).indexOf(R"(<Layout Wells="B2"/>)"), -1);
    services.signedRuns.insert(12);
    // A signed run is skipped: the count of notifications stays at 2 although the layout still
    // reports a change.
    manager->SaveTestrunLayoutIfChanged(12);
    EXPECT_EQ(services.notified, 2);
}

TEST_F(SettingsManagerTest, LayoutAssignmentMarksTheStoredDocument)
{
    // Run 20 is not open and has no document yet, so a new one is made with AssignLayout as its
    // root. The call is forced, which is why the layout is written although it reports no change.
    manager->SaveTestrunLayoutAssignment(stTestrun, {QStringLiteral("20"), QString()});
    EXPECT_EQ(layouts.calls, QStringList({QStringLiteral("0 0 1")}));
    EXPECT_TRUE(storedRun(20).endsWith(R"(<AssignLayout><Layout Wells="A1-H12"/></AssignLayout>)"));

    // Opening the run finds a valid settings document that keeps the marker and the layout.
    EXPECT_TRUE(manager->HasValidSettingsDocument(stTestrun, {QStringLiteral("20"), QString()}));
    EXPECT_TRUE(storedRun(20).endsWith(
        R"(<SettingsClass ClassType="stTestrun" HashValue="0"><AssignLayout/><Layout Wells="A1-H12"/></SettingsClass>)"));
    manager->SetScopeId(stTestrun, {QStringLiteral("20"), kRun12.ID2});
    SettingsOwner owner;
    ASSERT_EQ(
        manager->RegisterSettingsObj(&owner, QStringLiteral("Chain_20"), QStringLiteral("TProcessChain"), owner.Apply(),
            owner.Collect(), describe(stTestrun, {QStringLiteral("20"), kRun12.ID2}, {"Cycles"}), QString()),
        rrRegistered);
    owner.state[QStringLiteral("Cycles")] = 3;
    manager->SaveScopeValues(stTestrun, TIDString(), false, QStringLiteral("no"));
    // An ordinary save appends the settings group behind the marker and the layout and keeps both.
    EXPECT_NE(storedRun(20).indexOf(R"(<AssignLayout/><Layout Wells="A1-H12"/><Setting ID1="20")"), -1);

    // An existing document gets the marker as a child; other scopes are left alone.
    manager->SaveTestrunLayoutAssignment(stTestrun, {QStringLiteral("20"), QString()});
    // The document already had the marker, and assigning again does not add a second one.
    EXPECT_EQ(storedRun(20).count("<AssignLayout/>"), 1);
    manager->SaveTestrunLayoutAssignment(stWinUser, kWinUser);
    // The two assignments to run 20 account for both calls; the win-user request did not reach the
    // layouts.
    EXPECT_EQ(layouts.calls.size(), 2);
}

// The root element decides, not the ClassType attribute: a SettingsClass marked stCommon is valid
// for a run. AssignLayout was accepted for a run in the test above, but for a ZEP user it is a
// foreign document.
TEST_F(SettingsManagerTest, StoredDocumentsOfAnotherKindAreDeleted)
{
    const struct {
        const char* text; // nullptr: none stored
        TSettingsType scope;
        bool valid;
        bool kept;
    } rows[] = {
        {R"(<SettingsClass ClassType="stTestrun" HashValue="0"/>)", stTestrun, true, true},
        {R"(<SettingsClass ClassType="stCommon"/>)", stTestrun, true, true},
        {"<Layouts/>", stTestrun, false, false},
        {"<AssignLayout/>", stZEPUser, false, false},
        {nullptr, stTestrun, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(none)");
        const TIDString id {QStringLiteral("30"), QString()};
        const QString db = SettingsDatabaseName(row.scope);
        const QString doc = SettingsDocumentName(row.scope, id);
        QFile::remove(path(db, doc));
        if (row.text)
            storeText(db, doc, row.text);
        // The check has a side effect: a document found invalid is deleted, so the file is gone
        // right after the call.
        EXPECT_EQ(manager->HasValidSettingsDocument(row.scope, id), row.valid);
        EXPECT_EQ(QFile::exists(path(db, doc)), row.kept);
    }
}

// Moving settings to another run renames more than the group's ids: objects whose id ends in the
// old run number follow, while values, the layout's id and similar-looking ids must stay as they
// are.
TEST_F(SettingsManagerTest, ImportedSettingsMoveToTheNewRun)
{
    // Stored by an older program in Latin-1.
    storeText(QStringLiteral("TestrunSettings"), QStringLiteral("TestrunProp12"),
        QStringLiteral(R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<SettingsClass ClassType="stTestrun" HashValue="0">
  <Setting ID1="12" ID2="C:\Users\Operator1\Data\" HashValue="0">
    <Object ID="Chain_12" ObjectClass="TProcessChain">
      <Attribute><Name>Title</Name><Value>Plate_12" Größe</Value><Type>256</Type></Attribute>
    </Object>
    <Object ID="Range_120" ObjectClass="TRange"/>
    <Object ID="Range1_12" ObjectClass="TRange"/>
  </Setting>
  <Layout ID="Layout_12"/>
</SettingsClass>)")
            .toLatin1());
    // The file's many lines come back as two, so the text is written anew from the parsed document
    // and not split from the file.
    const std::optional<QStringList> lines = manager->GetSettingsDocumentLines(stTestrun, kRun12);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->size(), 2);
    EXPECT_FALSE(manager->GetSettingsDocumentLines(stTestrun, {QStringLiteral("99"), QString()}).has_value());

    const TIDString run15 {QStringLiteral("15"), QStringLiteral("D:\\Other\\")};
    // "Chain_12" becomes "Chain_15" and "Range1_12" becomes "Range1_15". "Range_120" merely
    // contains the number, and the title Plate_12" has the number followed by a quote, as a plain
    // text replacement would look for; both stay.
    manager->ImportSettingsText(stTestrun, run15, lines->join(QStringLiteral("\r\n")));
    // The source was Latin-1 and the import stores UTF-8. The title check below would fail on its
    // umlaut if the encoding were mixed up on the way.
    const QString imported = QString::fromUtf8(storedRun(15));
    EXPECT_TRUE(imported.contains(R"(<Setting ID1="15" ID2="D:\Other\" HashValue="0">)"));
    EXPECT_TRUE(imported.contains(R"(<Object ID="Chain_15" ObjectClass="TProcessChain">)"));
    EXPECT_TRUE(imported.contains(R"(<Object ID="Range1_15")"));
    EXPECT_TRUE(imported.contains(R"(<Object ID="Range_120")"));
    EXPECT_TRUE(imported.contains(R"(<Layout ID="Layout_12"/>)"));
    EXPECT_EQ(storedValues(stTestrun, run15, QStringLiteral("Chain_15")), QStringLiteral("Title=258:Plate_12\" Größe"));

    // Text that is no XML is reported and stores nothing.
    manager->ImportSettingsText(stTestrun, {QStringLiteral("16"), QString()}, QStringLiteral("<SettingsClass>"));
    EXPECT_TRUE(storedRun(16).isEmpty());
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Last().MethodName, QStringLiteral("TSettingsManager.ImportSettingsText"));
}

// For a run that is open the import has to replace the document in memory as well. If the manager
// kept the old one, the next save would write it back and the imported layout would be lost.
TEST_F(SettingsManagerTest, ImportingIntoTheLoadedRunReplacesItsDocument)
{
    SettingsOwner owner;
    ASSERT_EQ(registerChain(owner), rrRegistered);
    owner.state[QStringLiteral("Cycles")] = 5;
    manager->SaveScopeValues(stTestrun, TIDString(), false, QStringLiteral("no"));
    manager->ImportSettingsText(stTestrun, kRun12,
        R"(<SettingsClass ClassType="stTestrun"><Setting ID1="7" ID2="x"/><Layout Wells="C3"/></SettingsClass>)");
    manager->SaveScopeValues(stTestrun, TIDString(), false, QStringLiteral("no"));
    EXPECT_NE(storedRun(12).indexOf(R"(<Layout Wells="C3"/>)"), -1);
    EXPECT_NE(storedRun(12).indexOf(R"(<Object ID="Chain_12")"), -1);
}

// A group stored earlier whose owner was not made this time (a page not shown) keeps its values through a save; one
// stored under an earlier id is replaced by its owner's group under the new id, not kept beside it.
TEST_F(SettingsManagerTest, ASaveKeepsTheStoredGroupsOfOwnersNotMade)
{
    // Axis_12 has no owner in this test, and OldChain_12 is the earlier id of the chain registered
    // below.
    storeText(QStringLiteral("TestrunSettings"), QStringLiteral("TestrunProp12"),
        R"(<SettingsClass ClassType="stTestrun" HashValue="0"><Setting ID1="12" ID2="" HashValue="0">
  <Object ID="Axis_12" ObjectClass="TAxis"><Attribute><Name>Autoscale</Name><Value>True</Value><Type>11</Type></Attribute></Object>
  <Object ID="OldChain_12" ObjectClass="TProcessChain"><Attribute><Name>Cycles</Name><Value>4</Value><Type>3</Type></Attribute></Object>
</Setting></SettingsClass>)");
    SettingsOwner owner;
    // The last argument names the earlier id. Nothing is stored under Chain_12, so Cycles 4 is
    // read from the OldChain_12 group.
    ASSERT_EQ(
        manager->RegisterSettingsObj(&owner, QStringLiteral("Chain_12"), QStringLiteral("TProcessChain"), owner.Apply(),
            owner.Collect(), describe(stTestrun, kRun12, {"Cycles", "Title"}), QStringLiteral("OldChain_12")),
        rrRegistered);
    EXPECT_EQ(owner.state[QStringLiteral("Cycles")].toInt(), 4);
    // The first pass saves without any change and must already move the group to its new id; the
    // second repeats it with a new value.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        if (changed)
            owner.state[QStringLiteral("Cycles")] = 5;
        manager->SaveScopeValues(stTestrun, TIDString(), false, QString());
        EXPECT_EQ(storedValues(stTestrun, kRun12, QStringLiteral("Axis_12")), QStringLiteral("Autoscale=11:True"));
        EXPECT_EQ(storedValues(stTestrun, kRun12, QStringLiteral("Chain_12")),
            changed ? QStringLiteral("Cycles=3:5") : QStringLiteral("Cycles=3:4"));
        EXPECT_EQ(storedRun(12).indexOf("OldChain_12"), -1);
    }
}

TEST_F(SettingsManagerTest, DeletingAndUnregistering)
{
    SettingsOwner owner;
    ASSERT_EQ(registerChain(owner), rrRegistered);
    ASSERT_EQ(registerChain(owner, QStringLiteral("Range1_12")), rrRegistered);
    owner.state[QStringLiteral("Cycles")] = 1;
    manager->SaveScopeValues(stTestrun, TIDString(), false, QStringLiteral("no"));
    EXPECT_TRUE(manager->UnregisterSettingsObj(QStringLiteral("Chain_12")));
    EXPECT_FALSE(manager->UnregisterSettingsObj(QStringLiteral("Chain_12")));
    // Unregistering also removes the object's group from the stored document, without a further
    // save. The sibling Range1_12, registered by the same owner, keeps its group.
    EXPECT_EQ(storedRun(12).indexOf("Chain_12"), -1);
    EXPECT_NE(storedRun(12).indexOf("Range1_12"), -1);

    storeText(QStringLiteral("TestrunSettings"), QStringLiteral("TestrunProp20"), "<SettingsClass/>");
    // Deletes the document of a run that is not open and leaves the open run 12 alone. The last
    // argument decides about the audit entry.
    manager->DeleteScopeSettings(stTestrun, {QStringLiteral("20"), QString()}, true);
    EXPECT_TRUE(storedRun(20).isEmpty());
    EXPECT_EQ(services.audit, QStringList({QStringLiteral("20: Settings deleted / reseted...")}));
    EXPECT_EQ(manager->GetScopeId(stTestrun), kRun12);
    // Run 21 has no document; deleting it is no error, and with false no entry is added.
    manager->DeleteScopeSettings(stTestrun, {QStringLiteral("21"), QString()}, false);
    EXPECT_EQ(services.audit.size(), 1);
    EXPECT_EQ(errors.Count(), 0);

    // Drops the objects and also clears the scope ids, so a scope has to be opened again before
    // anything can register in it.
    manager->UnregisterAllObjects();
    EXPECT_FALSE(manager->IsObjectRegistered(QStringLiteral("Range1_12"), QString()));
    EXPECT_TRUE(manager->GetScopeId(stWinUser).IsEmpty());
}

// Grid is registered for the win user only, yet its current values are written to the document of
// each open scope. For its own scope this counts as a save, so nothing is left pending.
TEST_F(SettingsManagerTest, OneObjectIntoEveryOpenScope)
{
    SettingsOwner owner;
    ASSERT_EQ(registerGrid(owner), rrRegistered);
    owner.state[QStringLiteral("Width")] = 64;
    manager->SaveObjectToAllScopes(QStringLiteral("TGridSettings"), QStringLiteral("Grid"), QString());
    const QString expected = QStringLiteral("Width=3:64;Height=3:20;Color=258:red");
    EXPECT_EQ(storedValues(stCommon, TIDString(), QStringLiteral("Grid")), expected);
    EXPECT_EQ(storedValues(stWinUser, kWinUser, QStringLiteral("Grid")), expected);
    EXPECT_EQ(storedValues(stZEPUser, kZEPUser, QStringLiteral("Grid")), expected);
    EXPECT_EQ(storedValues(stTestrun, kRun12, QStringLiteral("Grid")), expected);
    EXPECT_FALSE(manager->IsScopeModified(stWinUser));
}

// Works on the shared instance and not on the fixture's own manager, so it builds its own folder
// and store.
TEST(SettingsManagerInstance, RecreatingReadsTheDefaultsAgain)
{
    TempDir dir;
    FolderDocumentStore store(dir.Path());
    // Drops an instance that an earlier test may have left, which could already hold defaults from
    // another folder.
    SettingsManagerInstance().Release();
    auto* first = dynamic_cast<TSettingsManager*>(GetSettingsManager());
    ASSERT_NE(first, nullptr);
    // The folder has no defaults document yet. An absent one gives an empty set and not a failed
    // creation.
    EXPECT_TRUE(first->Defaults().empty());
    EXPECT_EQ(GetSettingsManager(), first);
    dir.WriteFile(QStringLiteral("KIVODefaults/KIVO.xml"), kDefaults);
    // The defaults stored in between are picked up by making a new manager; the single entry below
    // is the Grid class.
    auto* second = dynamic_cast<TSettingsManager*>(RecreateSettingsManager());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Defaults().size(), 1u);
    // The shared instance would otherwise outlive the store and the folder, which end with this
    // test.
    SettingsManagerInstance().Release();
}
