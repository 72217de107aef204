/*
 * Runs TTemplateManager through its whole work: giving protocols a measurement type and cycles,
 * listing templates, choosing one for a run that is opened, and turning runs back into templates.
 * Tests fill the stores with sample and store, call the manager, and then check its numeric result
 * together with the files it wrote or left alone. The mapping of measurement types and the
 * reloading flag live outside the manager and outlast it, so they are reset around each test. Most
 * results are plain numbers; their meaning shows in the conditions set up before each call.
 */
#include "settings/templates/Templates.h"

#include "engine/EngineState.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "tests/settings/templates/TemplateStoreFixture.h"

#include <pugixml.hpp>

#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

// The two properties by which a protocol and a template are matched. The defaulted comparison lets
// a test check both at once.
struct ProtocolKind {
    TMessTypID MessTyp;
    bool HasCycles;
    friend bool operator==(const ProtocolKind&, const ProtocolKind&) = default;
};

// Keyed by name, so that tests do not depend on the row order of the protocol table. Looking up an
// absent protocol with at throws and fails the test.
std::map<QString, ProtocolKind> protocolsOf(TTemplateManager& manager)
{
    std::map<QString, ProtocolKind> kinds;
    for (int i = 0; i < manager.ProtocolCount(); ++i)
        kinds[manager.GetProtocol(i)->Name] = {manager.GetProtocol(i)->MessTyp, manager.GetProtocol(i)->HasCycles};
    return kinds;
}

pugi::xml_node chainObject(pugi::xml_document& document, const QString& path)
{
    EXPECT_TRUE(document.load_file(path.toUtf8().constData()));
    return document.document_element().child("Setting").find_child_by_attribute("ObjectClass", "TProcessChain");
}

QString attributeValue(pugi::xml_node object, const char* name)
{
    for (pugi::xml_node attribute : object.children("Attribute"))
        if (QString::fromUtf8(attribute.child("Name").text().get()) == QLatin1String(name))
            return QString::fromUtf8(attribute.child("Value").text().get());
    return QStringLiteral("<none>");
}

class TemplateManager : public TemplateStoreFixture {
protected:
    // Resets the flag here rather than at the end of a test, because a failed ASSERT leaves the
    // test early and the flag would carry over into the next one.
    void TearDown() override
    {
        SetReloadingTestRun(false);
        TemplateStoreFixture::TearDown();
    }
    static QString runFile(int run) { return file(TestRunSettingsDBName, QStringLiteral("TestrunProp%1").arg(run)); }
    static TIDString run(int number) { return {QString::number(number), QStringLiteral("Operator1")}; }
    static QString messTypFile()
    {
        return folder(QStringLiteral("MessTypDB")) + QStringLiteral("/MessTypDefinition.xml");
    }
    // Replaces the whole table file; rows is inserted as finished ROW elements. The file is closed
    // on return, so ReadMessTypes must be called after this, not during it.
    void writeMessTypes(const QByteArray& rows)
    {
        QFile out(messTypFile());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                  "<FIELD attrname=\"Conf\" fieldtype=\"string\" WIDTH=\"10\"/><FIELD attrname=\"Method\" "
                  "fieldtype=\"string\" WIDTH=\"20\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
            + rows + "</ROWDATA></DATAPACKET>");
    }
    // Built with the fixture object, that is before SetUp opens the installation. The protocol
    // table can therefore only be read by later calls, not by the constructor.
    TTemplateManager manager;
};

} // namespace

TEST_F(TemplateManager, ProtocolsTakeTheirKindsFromEveryFormOfTheProtocolTable)
{
    const ProtocolKind absorbance {MESSID_ABSORP, false};
    // The expected kinds for one variant of the table. "ABS Standard" is the same in all of them
    // and is kept outside.
    struct Case {
        const char* variant;
        ProtocolKind kinetic, polarisation, spectrum;
    };
    const Case cases[] = {
        // Mode 20 (plate) and 25 (well) measure cycles; the kinetic windows or the kinetics count tell.
        {"base", {MESSID_FLUOM, true}, {MESSID_POLAR1, true}, {MESSID_SPECTRO, false}},
        // Only the kinetics count: no chromatics, so a multi-chromatic fluorescence stays what its Conf says.
        {"testdef-dbase3", {MESSID_FLUOM, true}, {MESSID_POLAR1, true}, {MESSID_SPECTRO, false}},
        {"testdef-no-mode", {MESSID_FLUOM, true}, {MESSID_POLAR1, true}, {MESSID_SPECTRO, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        open(QString::fromLatin1(c.variant));
        // Each variant gets its own manager, so no protocols read from the previous table can
        // answer for this one.
        TTemplateManager fresh;
        const auto kinds = protocolsOf(fresh);
        EXPECT_TRUE(fresh.ProtocolsRead());
        EXPECT_EQ(kinds.at(QStringLiteral("ABS Standard")), absorbance);
        EXPECT_EQ(kinds.at(QStringLiteral("FL Kinetic")), c.kinetic);
        EXPECT_EQ(kinds.at(QStringLiteral("FP Binding")), c.polarisation);
        EXPECT_EQ(kinds.at(QStringLiteral("ABS Spectrum")), c.spectrum);
        // The text is looked up in MessTypeNames with the type as index, so both must stay in the
        // same order.
        EXPECT_EQ(fresh.GetProtocol(0)->MethodText, QString::fromLatin1(MessTypeNames[fresh.GetProtocol(0)->MessTyp]));
        // The count is one past the last index and gives null, which callers can test for.
        EXPECT_EQ(fresh.GetProtocol(fresh.ProtocolCount()), nullptr);
        EXPECT_EQ(errors.Count(), 0);
    }
}

TEST_F(TemplateManager, TheMappingTakesTheLastEntryAndSkipsWhatItCannotRead)
{
    // Five rows give three entries. Conf 4 occurs twice and its later row wins, so it means
    // MESSID_ABSORP and not MESSID_LUMI. Of the row with the Conf "x" and the row with the unknown
    // method text, one leaves no entry.
    writeMessTypes("<ROW Conf=\"4\" Method=\"MESSID_LUMI\"/><ROW Conf=\"4\" Method=\"MESSID_ABSORP\"/>"
                   "<ROW Conf=\"x\" Method=\"MESSID_NEPHEL\"/><ROW Conf=\"2\" Method=\"Fluorescence\"/>"
                   "<ROW Conf=\"1\" Method=\"MESSID_FLUO1\"/>");
    Templates::ReadMessTypes();
    EXPECT_EQ(MessTypeMapping().size(), 3u);
    EXPECT_EQ(MessTypIdFromConf(4, 1), MESSID_ABSORP);
    EXPECT_EQ(MessTypIdFromConf(2, 1), MESSID_UNDEF);
    EXPECT_EQ(MessTypIdFromConf(1, 1), MESSID_FLUO1);
    // The same Conf 1 gives MESSID_FLUO1 with a second argument of 1 but MESSID_FLUOM with 2, so
    // the table entry alone does not settle the type.
    EXPECT_EQ(MessTypIdFromConf(1, 2), MESSID_FLUOM);
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(TemplateManager, WithoutMeasurementTypesNothingIsCleanedUp)
{
    // One assignment is valid and one names a protocol that does not exist, so a normal clean-up
    // would have to change this file.
    store(*sample(QStringLiteral("Abs"), ttProtocol, {MESSID_ABSORP}, false,
              {QStringLiteral("ABS Standard"), QStringLiteral("Gone")}),
        UserTemplateDBName);
    const QByteArray before = ReadAll(file(UserTemplateDBName, QStringLiteral("Abs")));
    ASSERT_TRUE(QFile::remove(messTypFile()));

    // Without the table no protocol has a known type, and every assignment would look wrong. The
    // clean-up must stop before it saves anything.
    manager.CleanUpAssignedProtocols();
    // Exactly one error, however many protocols there are. The ASSERT also guards the calls to
    // Last below.
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Last().UserText,
        QStringLiteral("Error reading the file with the measurement types. Please contact support!"));
    EXPECT_EQ(errors.Last().MethodName, QStringLiteral("ReadMessTypes"));
    EXPECT_TRUE(errors.Last().Show);
    for (int i = 0; i < manager.ProtocolCount(); ++i)
        EXPECT_EQ(manager.GetProtocol(i)->MessTyp, MESSID_UNDEF);
    // Comparing bytes shows that even the assignment to "Gone" is still there.
    EXPECT_EQ(ReadAll(file(UserTemplateDBName, QStringLiteral("Abs"))), before);

    // With the table back, the assignment to a protocol that no longer exists goes.
    open();
    // "FL Kinetic" does exist, but it measures fluorescence in cycles while the template allows
    // absorbance without cycles. Its assignment has to go too, which leaves "ABS Standard" alone.
    store(*sample(QStringLiteral("Abs"), ttProtocol, {MESSID_ABSORP}, false,
              {QStringLiteral("ABS Standard"), QStringLiteral("Gone"), QStringLiteral("FL Kinetic")}),
        UserTemplateDBName);
    // The fixture's manager still holds the protocols it read as MESSID_UNDEF, so a new one is
    // needed.
    TTemplateManager again;
    again.CleanUpAssignedProtocols();
    auto read = again.LoadTemplateFile(QStringLiteral("Abs"), false, false);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->AssignedProtocols, QStringList({"ABS Standard"}));
}

TEST_F(TemplateManager, AListedTemplateIsReadWrittenAndDeletedInTheStoreItWasListedFrom)
{
    auto common
        = sample(QStringLiteral("Shared"), ttProtocol, {MESSID_ABSORP}, false, {QStringLiteral("ABS Standard")});
    // Zoom 75 marks the common copy; the user copy keeps the 100 from sample. The common one is
    // stored first, since storing it passes through the user store.
    common->Objects[1]->Attributes[0].Value = QStringLiteral("75");
    store(*common, CommonTemplateDBName);
    store(*sample(QStringLiteral("Shared"), ttProtocol, {MESSID_LUMI}), UserTemplateDBName);

    manager.LoadTemplates(MESSID_UNDEF, false, false);
    // Equal names in two stores are both listed, the common one first.
    ASSERT_EQ(manager.GetTemplateNames(), QStringList({"Shared", "Shared"}));
    EXPECT_EQ(manager.GetTemplate(0)->AllowedMethods, TAMessTypID {MESSID_ABSORP});
    EXPECT_EQ(manager.GetTemplate(1)->AllowedMethods, TAMessTypID {MESSID_LUMI});
    // Only the common copy allows absorbance, so from here on entry 0 stands for it.
    manager.LoadTemplates(MESSID_ABSORP, false, false);
    ASSERT_EQ(manager.GetTemplateNames(), QStringList({"Shared"}));

    // Applied, its own objects go into the run.
    EXPECT_EQ(
        manager.ApplyTemplateOnOpen(QStringLiteral("ABS Standard"), stTestrun, run(1), MESSID_ABSORP, false, false), 6);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(runFile(1).toUtf8().constData()));
    const pugi::xml_node view
        = document.document_element().child("Setting").find_child_by_attribute("ObjectClass", "TPlateView");
    // A lookup by name alone would find the user copy and write 100. The value 75 shows that the
    // listed store was used.
    EXPECT_EQ(attributeValue(view, "Zoom"), QStringLiteral("75"));

    // Saved, it lands in the user store and is read from there; deleted, it goes from there only.
    TTemplateXMLFile* listed = manager.GetTemplate(0);
    // Brings in the objects, because a template without any is not saved.
    listed->Load();
    listed->AssignedProtocols.clear();
    // Overwrites the user copy that allowed MESSID_LUMI. Store changes along with it, so the next
    // Load reads the new file and finds "mine".
    ASSERT_TRUE(manager.SaveTemplateAs(listed, listed->Name, QStringLiteral("mine"), true));
    EXPECT_EQ(listed->Store, UserTemplateDBName);
    listed->Load();
    EXPECT_EQ(listed->Description, QStringLiteral("mine"));
    // Naming the store reaches the common copy, which the user copy of the same name would
    // otherwise hide.
    auto fromCommon = TTemplateManager::LoadTemplateFile(QStringLiteral("Shared"), false, false, CommonTemplateDBName);
    ASSERT_NE(fromCommon, nullptr);
    fromCommon->DeleteTemplate();
    EXPECT_FALSE(QFile::exists(file(CommonTemplateDBName, QStringLiteral("Shared"))));
    EXPECT_TRUE(QFile::exists(file(UserTemplateDBName, QStringLiteral("Shared"))));
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(TemplateManager, ListsFollowTheFilterAndTheStoreOrder)
{
    // "B Abs" sorts after "A Abs" but lies in the common store, so the list shows that the store
    // order comes before the names.
    store(*sample(QStringLiteral("B Abs"), ttProtocol, {MESSID_ABSORP}, false, {QStringLiteral("ABS Standard")}),
        CommonTemplateDBName);
    store(*sample(QStringLiteral("A Abs"), ttProtocol, {MESSID_ABSORP, MESSID_SPECTRO}, false,
              {QStringLiteral("ABS Standard")}),
        UserTemplateDBName);
    store(*sample(QStringLiteral("Kin"), ttProtocol, {MESSID_ABSORP}, true), UserTemplateDBName);
    store(*sample(QStringLiteral("Lumi"), ttProtocol, {MESSID_LUMI}), UserTemplateDBName);
    store(*sample(QStringLiteral("Method Abs"), ttMethod, {MESSID_ABSORP}), MethodTemplateDBName);
    QFile broken(file(UserTemplateDBName, QStringLiteral("Broken")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Cut-off XML must drop out of the lists without stopping the rest from being read.
    broken.write("<Template");
    broken.close();

    // The last argument adds the method templates, which come first. "Kin" is missing because it
    // has cycles, "Lumi" because of its method.
    manager.LoadTemplates(MESSID_ABSORP, false, true);
    EXPECT_EQ(manager.GetTemplateNames(), QStringList({"Method Abs", "B Abs", "A Abs"}));
    // The same protocol in two templates: the first listed wins, the common store before the user store.
    EXPECT_EQ(manager.FindProtocolTemplate(QStringLiteral("ABS Standard"))->Name, QStringLiteral("B Abs"));
    EXPECT_EQ(manager.FindMethodTemplate(MESSID_ABSORP)->Name, QStringLiteral("Method Abs"));
    // "A Abs" allows MESSID_SPECTRO, but it is a protocol template, and only method templates are
    // searched here.
    EXPECT_EQ(manager.FindMethodTemplate(MESSID_SPECTRO), nullptr);
    EXPECT_EQ(manager.GetTemplate(3), nullptr);

    // MESSID_UNDEF filters nothing: the given value for cycles does not keep "Kin" out either. The
    // method template is gone since it was not asked for.
    manager.LoadTemplates(MESSID_UNDEF, false, false);
    EXPECT_EQ(manager.GetTemplateNames(), QStringList({"B Abs", "A Abs", "Kin", "Lumi"}));

    struct Check {
        TMessTypID messTyp;
        bool cycles;
        int code;
    };
    // "Kin" allows absorbance and has cycles. Luminescence gives 2 for the wrong method,
    // absorbance without cycles gives 3, and absorbance with cycles gives 5, a match. The method
    // is judged before the cycles matter.
    auto kin = manager.LoadTemplateFile(QStringLiteral("Kin"), false, false);
    for (const Check& c :
        {Check {MESSID_LUMI, true, 2}, Check {MESSID_ABSORP, false, 3}, Check {MESSID_ABSORP, true, 5}})
        EXPECT_EQ(TTemplateManager::CheckTemplate(kin.get(), c.messTyp, c.cycles), c.code);
    // The reverse of code 3: the measurement has cycles and "B Abs" does not. A null template
    // gives 1.
    EXPECT_EQ(TTemplateManager::CheckTemplate(manager.GetTemplate(0), MESSID_ABSORP, true), 4);
    EXPECT_EQ(TTemplateManager::CheckTemplate(nullptr, MESSID_ABSORP, true), 1);

    // The second argument chooses between the method store and the other two, so a name is found
    // on one side only.
    EXPECT_TRUE(manager.TemplateExists(QStringLiteral("B Abs"), false));
    EXPECT_FALSE(manager.TemplateExists(QStringLiteral("B Abs"), true));
    EXPECT_TRUE(manager.TemplateExists(QStringLiteral("Method Abs"), true));
    EXPECT_EQ(manager.LoadTemplateFile(QStringLiteral("Nothing"), false, false), nullptr);
    // With the second argument true the object comes back even though no file was read. Callers
    // must look at Loaded, not just at the pointer.
    auto full = manager.LoadTemplateFile(QStringLiteral("Nothing"), true, false);
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(full->Loaded);
}

TEST_F(TemplateManager, OpeningARunChoosesTheTemplateByTheSwitches)
{
    // Both templates fit an absorbance run, so the one that gets written depends only on the
    // switches.
    store(*sample(QStringLiteral("Abs Protocol"), ttProtocol, {MESSID_ABSORP}, false, {QStringLiteral("ABS Standard")}),
        UserTemplateDBName);
    store(*sample(QStringLiteral("Abs Method"), ttMethod, {MESSID_ABSORP}), MethodTemplateDBName);
    const QString protocol = QStringLiteral("ABS Standard");
    // The text is copied out before the local document goes away, so no node leaves the lambda.
    auto basedOn = [&](int number) {
        pugi::xml_document document;
        return attributeValue(chainObject(document, runFile(number)), "BasedOnTemplate");
    };

    // 6 stands for a protocol template, 7 for a method template.
    EXPECT_EQ(manager.ApplyTemplateOnOpen(protocol, stTestrun, run(1), MESSID_ABSORP, false, false), 6);
    EXPECT_EQ(basedOn(1), QStringLiteral("Abs Protocol"));
    pugi::xml_document written;
    ASSERT_TRUE(written.load_file(runFile(1).toUtf8().constData()));
    // On the way into a run, the object ID gets the run number: TProcessChain becomes
    // TProcessChain_1.
    EXPECT_STREQ(written.document_element().first_child().first_child().attribute("ID").value(), "TProcessChain_1");
    // Settings there: nothing else happens.
    const QByteArray stored = ReadAll(runFile(1));
    // 9 means that the run already has settings. The different protocol and method are not even
    // considered.
    EXPECT_EQ(manager.ApplyTemplateOnOpen(QStringLiteral("Other"), stTestrun, run(1), MESSID_LUMI, true, false), 9);
    EXPECT_EQ(ReadAll(runFile(1)), stored);

    // Reopened: the protocol template is passed over for the method template.
    SetReloadingTestRun(true);
    // Run 6 has no settings yet, otherwise the result would be 9 and the flag would not be tested.
    EXPECT_EQ(manager.ApplyTemplateOnOpen(protocol, stTestrun, run(6), MESSID_ABSORP, false, false), 7);
    EXPECT_EQ(basedOn(6), QStringLiteral("Abs Method"));
    // Cleared: the protocol template or nothing, never the method template.
    manager.SetSettingsReset(true, true);
    // The reloading flag is still set here, so the reset switches take precedence over it.
    EXPECT_EQ(manager.ApplyTemplateOnOpen(protocol, stTestrun, run(7), MESSID_ABSORP, false, false), 6);
    EXPECT_EQ(basedOn(7), QStringLiteral("Abs Protocol"));
    // No template is assigned to "FP Binding". The method template would allow absorbance, yet the
    // result is 8 and no file is written.
    EXPECT_EQ(
        manager.ApplyTemplateOnOpen(QStringLiteral("FP Binding"), stTestrun, run(11), MESSID_ABSORP, false, false), 8);
    EXPECT_FALSE(QFile::exists(runFile(11)));
    manager.SetSettingsReset(false, false);
    SetReloadingTestRun(false);
    // The switches are off again, but neither a protocol template nor a method template fits
    // polarisation with cycles.
    EXPECT_EQ(
        manager.ApplyTemplateOnOpen(QStringLiteral("FP Binding"), stTestrun, run(3), MESSID_POLAR1, true, false), 8);

    // The reader software's evaluation wins, and the method template is still written.
    ASSERT_TRUE(EditRunRecord(runTable(), 10,
        [](dbfio::Table& t, int r) { return t.setMemo(r, t.fieldIndex("ST_RAWDATA"), "RdR1Start:2;RdR1Stop:10;"); }));
    EXPECT_EQ(manager.ApplyTemplateOnOpen(protocol, stTestrun, run(10), MESSID_ABSORP, false, false), 10);
    // The protocol has its own template, but with code 10 it is passed over for the method
    // template.
    EXPECT_EQ(basedOn(10), QStringLiteral("Abs Method"));
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(TemplateManager, TemplatesGoIntoRunsAndComeBackOut)
{
    auto made = sample(QStringLiteral("Abs"), ttProtocol, {MESSID_ABSORP});
    // Removes the inactive wells, the first attribute of the sample, and leaves only the caption.
    // This must happen before the template is stored.
    made->Objects[0]->Attributes.erase(made->Objects[0]->Attributes.begin());
    store(*made, UserTemplateDBName);
    auto stored = manager.LoadTemplateFile(QStringLiteral("Abs"), false, false);
    const TCellArray inactive {{1, 2}, {8, 12}};

    // The codes are those of CheckTemplate: 2 for a method that is not allowed, 4 for cycles the
    // template does not have. In both cases no run file is created.
    EXPECT_EQ(
        manager.SaveSettingsFromTemplate(stored.get(), stTestrun, run(1), MESSID_LUMI, false, inactive, false, {}), 2);
    EXPECT_EQ(
        manager.SaveSettingsFromTemplate(stored.get(), stTestrun, run(1), MESSID_ABSORP, true, inactive, false, {}), 4);
    EXPECT_FALSE(QFile::exists(runFile(1)));
    // The chain object had no inactive wells: the run's are added, not lost.
    EXPECT_EQ(
        manager.SaveSettingsFromTemplate(stored.get(), stTestrun, run(1), MESSID_ABSORP, false, inactive, false, {}),
        6);
    pugi::xml_document document;
    pugi::xml_node chain = chainObject(document, runFile(1));
    EXPECT_EQ(attributeValue(chain, "InaktiveWells"), QStringLiteral("(1;2)(8;12)"));
    EXPECT_EQ(attributeValue(chain, "BasedOnTemplate"), QStringLiteral("Abs"));
    // The template itself stays as stored.
    EXPECT_EQ(stored->Objects[0]->AttributeCount(), 1);

    auto withWells = sample(QStringLiteral("Wells"), ttMethod, {MESSID_ABSORP});
    store(*withWells, MethodTemplateDBName);
    auto method = manager.LoadTemplateFile(QStringLiteral("Wells"), true, true);
    EXPECT_EQ(
        manager.SaveSettingsFromTemplate(method.get(), stTestrun, run(6), MESSID_ABSORP, false, inactive, false, {}),
        7);
    // The wells of template and run are joined: (1;1) from the sample, then (1;2) and (8;12) from
    // the run.
    EXPECT_EQ(attributeValue(chainObject(document, runFile(6)), "InaktiveWells"), QStringLiteral("(1;1)(1;2)(8;12)"));

    // Name stays empty for the caller to fill in, and the cycles follow the argument, not the
    // template the run came from.
    auto back = manager.CreateTemplateFromTestRun(stTestrun, run(6), ttProtocol, true, MESSID_SPECTRO);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Name.isEmpty());
    EXPECT_TRUE(back->HasCycles);
    // The methods come from the given type: MESSID_SPECTRO brings MESSID_ABSORP with it.
    EXPECT_EQ(back->AllowedMethods, TAMessTypID({MESSID_ABSORP, MESSID_SPECTRO}));
    ASSERT_EQ(back->Count(), 2);
    // The run number is cut off again, so TProcessChain_6 becomes TProcessChain and can be applied
    // to another run.
    EXPECT_EQ(back->Objects[0]->ID, QStringLiteral("TProcessChain"));
    EXPECT_EQ(back->Objects[0]->GetAttribute(0).Value, QString());
    // A settings class other than stTestrun is refused with null.
    EXPECT_EQ(manager.CreateTemplateFromTestRun(stCommon, run(6), ttProtocol, true, MESSID_SPECTRO), nullptr);

    // A run without settings gives an empty template, not null. It cannot be stored, because
    // SaveTemplateAs refuses a template without objects.
    auto empty = manager.CreateTemplateFromTestRun(stTestrun, run(3), ttProtocol, false, MESSID_POLAR1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_FALSE(manager.SaveTemplateAs(empty.get(), QStringLiteral("Nothing"), QString(), true));
    EXPECT_FALSE(QFile::exists(file(UserTemplateDBName, QStringLiteral("Nothing"))));

    struct Defaults {
        TMessTypID messTyp;
        TAMessTypID methods;
    };
    // A type allows its related types as well: MESSID_TRF brings the fluorescence group,
    // MESSID_DUALLUMI also plain luminescence. Polarisation and nephelometry stand alone, and
    // MESSID_UNDEF allows nothing.
    const Defaults defaults[] = {
        // The generated reader is of type HA, which measures AlphaScreen.
        {MESSID_TRF, {MESSID_FLUO1, MESSID_FLUOM, MESSID_DUALFLUO, MESSID_TRF, MESSID_TRF2, MESSID_ALPHA}},
        {MESSID_POLAR1, {MESSID_POLAR1}},
        {MESSID_DUALLUMI, {MESSID_LUMI, MESSID_DUALLUMI}},
        {MESSID_NEPHEL, {MESSID_NEPHEL}},
        {MESSID_UNDEF, {}},
    };
    for (const Defaults& d : defaults)
        EXPECT_EQ(TTemplateManager::DefaultAllowedMethods(d.messTyp), d.methods) << d.messTyp;
}

TEST_F(TemplateManager, AssignmentsMoveBetweenTemplatesAndSurviveOverwriting)
{
    store(*sample(QStringLiteral("Old"), ttProtocol, {MESSID_ABSORP}, false, {QStringLiteral("ABS Standard")}),
        UserTemplateDBName);
    store(*sample(QStringLiteral("New"), ttProtocol, {MESSID_ABSORP}), UserTemplateDBName);
    // Listing also links the protocols: afterwards AssignedTemplate points to the listed template
    // that names the protocol.
    manager.LoadTemplates(MESSID_UNDEF, false, false);
    TProtocol* protocol = nullptr;
    for (int i = 0; i < manager.ProtocolCount(); ++i)
        if (manager.GetProtocol(i)->Name == QLatin1String("ABS Standard"))
            protocol = manager.GetProtocol(i);
    ASSERT_NE(protocol, nullptr);
    ASSERT_NE(protocol->AssignedTemplate, nullptr);
    EXPECT_EQ(protocol->AssignedTemplate->Name, QStringLiteral("Old"));

    // "New" was stored later but is listed ahead of "Old".
    TTemplateXMLFile* target = manager.GetTemplate(0);
    ASSERT_EQ(target->Name, QStringLiteral("New"));
    // 8 means that the protocol already belongs to this template and nothing changes.
    EXPECT_EQ(manager.AssignProtocolToTemplate(protocol->AssignedTemplate, protocol), 8);
    EXPECT_EQ(manager.AssignProtocolToTemplate(target, protocol), 6);
    // The link is cleared by the move and not set to the new template, so it must not be used
    // until the templates are listed again.
    EXPECT_EQ(protocol->AssignedTemplate, nullptr);
    EXPECT_EQ(target->AssignedProtocols, QStringList({"ABS Standard"}));
    // The template that held it was saved at once.
    EXPECT_TRUE(manager.LoadTemplateFile(QStringLiteral("Old"), false, false)->AssignedProtocols.isEmpty());
    // Load takes the assignments from the file again, so the list is set once more before it is
    // saved.
    target->Load();
    target->AssignedProtocols = {QStringLiteral("ABS Standard")};
    ASSERT_TRUE(manager.SaveTemplateAs(target, target->Name, QStringLiteral("assigned"), true));

    // Overwriting with a template of its own assignments keeps the stored ones.
    auto replacement = sample(QStringLiteral("Other"), ttProtocol, {MESSID_ABSORP}, false, {QStringLiteral("Mine")});
    ASSERT_TRUE(manager.SaveTemplateAs(replacement.get(), QStringLiteral("New"), QStringLiteral("replaced"), false));
    auto read = manager.LoadTemplateFile(QStringLiteral("New"), false, false);
    EXPECT_EQ(read->Description, QStringLiteral("replaced"));
    EXPECT_EQ(read->AssignedProtocols, QStringList({"ABS Standard"}));

    auto kinetic = sample(QStringLiteral("Kin"), ttProtocol, {MESSID_ABSORP}, true);
    // "ABS Standard" has no cycles and this template does, which gives the same code 3 as
    // CheckTemplate.
    EXPECT_EQ(manager.AssignProtocolToTemplate(kinetic.get(), protocol), 3);
}
