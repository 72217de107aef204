/*
 * Checks template and run settings files on a real disk folder, from both sides. Files get there
 * through SaveTemplate or as raw XML, and are then judged by their layout, read with pugixml, and
 * by what a new TTemplateXMLFile or TSettingIDXMLFile makes of them. Refusals are tested as
 * closely as successes: bad names, missing files and a failing rename must leave the stores as
 * they were. Expected object counts and attribute positions rest on the two objects that the
 * fixture's sample builds.
 */
#include "settings/templates/TemplateFiles.h"

#include "platform/FileFailureHook.h"
#include "tests/settings/templates/TemplateStoreFixture.h"

#include <pugixml.hpp>

using namespace kivo;
using namespace kivo::test;

namespace {

// Text nodes would appear here as empty names, so comparing the list also shows that no stray text
// sits between the elements. Indentation does not count, because pugixml drops text of pure
// whitespace by default.
QStringList childNames(pugi::xml_node node)
{
    QStringList names;
    for (pugi::xml_node child : node.children())
        names << QString::fromUtf8(child.name());
    return names;
}

// Keeps document order, so a comparison checks the order of the attributes as well as their
// presence.
QStringList attributeNames(pugi::xml_node node)
{
    QStringList names;
    for (pugi::xml_attribute attribute : node.attributes())
        names << QString::fromUtf8(attribute.name());
    return names;
}

// A failed ASSERT leaves only this helper, not the calling test. The file is closed when out goes
// out of scope, so the bytes can be read as soon as the call returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

using TemplateFiles = TemplateStoreFixture;

} // namespace

TEST_F(TemplateFiles, ATemplateIsWrittenInDocumentOrderAndReadBack)
{
    auto made = sample(QStringLiteral("Elisa"), ttProtocol, {MESSID_ABSORP, MESSID_SPECTRO}, true,
        {QStringLiteral("ABS Standard"), QStringLiteral("ABS Orbital")});
    ASSERT_TRUE(made->SaveTemplate(false));

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(file(UserTemplateDBName, QStringLiteral("Elisa")).toUtf8().constData()));
    const pugi::xml_node root = document.document_element();
    EXPECT_STREQ(root.name(), "Template");
    EXPECT_EQ(attributeNames(root), QStringList({"ClassType", "TempType", "Name", "HasCycles"}));
    EXPECT_STREQ(root.attribute("ClassType").value(), "stTestrun");
    EXPECT_STREQ(root.attribute("TempType").value(), "ttProtocol");
    EXPECT_STREQ(root.attribute("HasCycles").value(), "True");
    EXPECT_EQ(childNames(root), QStringList({"Description", "AllowedMethods", "AssignedProtocols", "Setting"}));
    EXPECT_STREQ(root.child("Description").text().get(), "first line\nsecond line");
    // Methods are stored by their MESSID names, and the second of the two given must come last.
    EXPECT_STREQ(root.child("AllowedMethods").last_child().text().get(), "MESSID_SPECTRO");
    EXPECT_STREQ(root.child("AssignedProtocols").first_child().name(), "Protocol");
    const pugi::xml_node object = root.child("Setting").first_child();
    EXPECT_EQ(attributeNames(object), QStringList({"ID", "ObjectClass"}));
    EXPECT_EQ(childNames(object.first_child()), QStringList({"Name", "Value", "Type"}));
    EXPECT_STREQ(object.first_child().child("Value").text().get(), "(1;1)");

    TTemplateXMLFile read(QStringLiteral("Elisa"), ttProtocol);
    read.Load();
    ASSERT_TRUE(read.Loaded);
    EXPECT_EQ(read.Description, made->Description);
    EXPECT_EQ(read.AllowedMethods, made->AllowedMethods);
    EXPECT_EQ(read.AssignedProtocols, made->AssignedProtocols);
    EXPECT_TRUE(read.HasCycles);
    // An ASSERT, because the lines below index Objects directly.
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Objects[1]->ObjectClass, QStringLiteral("TPlateView"));
    EXPECT_EQ(read.Objects[0]->Attributes, made->Objects[0]->Attributes);
    // The first object has attributes 0 and 1 only. An index past the end gives a default
    // TAttribute instead of failing.
    EXPECT_EQ(read.Objects[0]->GetAttribute(2), TAttribute());
    // FindObject hands out a plain pointer to the object that Objects still owns.
    EXPECT_EQ(read.FindObject(QStringLiteral("PlateView")), read.Objects[1].get());
}

// Headers as other programs or older versions left them.
TEST_F(TemplateFiles, HeadersAreReadWithTheirOddities)
{
    // One raw document and what each way of reading makes of it. The last two fields are checked
    // after a full Load.
    struct Case {
        const char* name;
        const char* root;
        bool header; // ReadHeaderOnly
        int objects; // after Load
        bool hasCycles;
        TAMessTypID methods;
    };
    // Unknown: "Absorbance" is no known method and is dropped, while the element M counts like
    // Method, which leaves two methods. Yes: only "True" switches cycles on, and a ttMethod
    // document is accepted by a ttProtocol reader. NoType and OtherClass: without a TempType, or
    // with a foreign ClassType, the header is refused and the object in the document is not taken.
    // Renamed: a path in the Name attribute has no effect.
    const Case cases[] = {
        {"Unknown",
            "<Template ClassType='stTestrun' TempType='ttProtocol' Name='Unknown' HasCycles='True'>"
            "<AllowedMethods><Method>MESSID_ABSORP</Method><Method>Absorbance</Method>"
            "<M>MESSID_LUMI</M></AllowedMethods><Setting><Object ID='A' ObjectClass='B'/></Setting></Template>",
            true, 1, true, {MESSID_ABSORP, MESSID_LUMI}},
        {"Yes", "<Template ClassType='stTestrun' TempType='ttMethod' Name='Yes' HasCycles='yes'/>", true, 0, false, {}},
        {"NoType",
            "<Template ClassType='stTestrun' Name='NoType'><Setting><Object ID='A' ObjectClass='B'/></Setting>"
            "</Template>",
            false, 0, false, {}},
        {"OtherClass",
            "<Template ClassType='stCommon' TempType='ttProtocol'><Setting><Object ID='A'/></Setting>"
            "</Template>",
            false, 0, false, {}},
        {"Renamed", "<Template ClassType='stTestrun' TempType='ttProtocol' Name='..\\Other' HasCycles='False'/>", true,
            0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file(UserTemplateDBName, QString::fromLatin1(c.name)), c.root);
        TTemplateXMLFile header(QString::fromLatin1(c.name), ttProtocol);
        EXPECT_EQ(header.ReadHeaderOnly(), c.header);
        // The header alone brings no objects, even for the document that contains one.
        EXPECT_EQ(header.Count(), 0);
        TTemplateXMLFile full(QString::fromLatin1(c.name), ttProtocol);
        full.Load();
        // Loaded is true for the refused headers too. It says that the file was read, not that its
        // content was accepted; a missing file leaves it false.
        EXPECT_TRUE(full.Loaded);
        EXPECT_EQ(full.Count(), c.objects);
        EXPECT_EQ(full.HasCycles, c.hasCycles);
        EXPECT_EQ(full.AllowedMethods, c.methods);
        // The file name is the name, whatever the document says.
        EXPECT_EQ(full.Name, QString::fromLatin1(c.name));
    }
    TTemplateXMLFile missing(QStringLiteral("Missing"), ttProtocol);
    EXPECT_FALSE(missing.ReadHeaderOnly());
    missing.Load();
    EXPECT_FALSE(missing.Loaded);
}

TEST_F(TemplateFiles, LookupDeletionAndRemovalFollowTheStores)
{
    // The common copy has to be stored first. store writes it into the user store and moves it
    // from there, which would take a user template of the same name with it.
    auto common = sample(QStringLiteral("Shared"));
    common->Description = QStringLiteral("common");
    store(*common, CommonTemplateDBName);
    auto user = sample(QStringLiteral("Shared"));
    user->Description = QStringLiteral("user");
    store(*user, UserTemplateDBName);
    store(*sample(QStringLiteral("Shared"), ttMethod), MethodTemplateDBName);

    // The name exists in both stores, and the description shows that the user store is searched
    // before the common one.
    TTemplateXMLFile read(QStringLiteral("Shared"), ttProtocol);
    ASSERT_TRUE(read.ReadHeaderOnly());
    EXPECT_EQ(read.Description, QStringLiteral("user"));

    // Deleting a method template does nothing: the file stays and the object keeps its two loaded
    // objects.
    TTemplateXMLFile method(QStringLiteral("Shared"), ttMethod);
    method.Load();
    method.DeleteTemplate();
    EXPECT_TRUE(QFile::exists(file(MethodTemplateDBName, QStringLiteral("Shared"))));
    EXPECT_EQ(method.Count(), 2);

    // The file goes from the store it was found in, and the object itself is emptied of its name.
    read.DeleteTemplate();
    EXPECT_FALSE(QFile::exists(file(UserTemplateDBName, QStringLiteral("Shared"))));
    EXPECT_TRUE(QFile::exists(file(CommonTemplateDBName, QStringLiteral("Shared"))));
    EXPECT_TRUE(read.Name.isEmpty());
    EXPECT_FALSE(read.Loaded);
    // With the user copy gone, the same lookup falls through to the common store, and a deletion
    // now acts there.
    TTemplateXMLFile again(QStringLiteral("Shared"), ttProtocol);
    ASSERT_TRUE(again.ReadHeaderOnly());
    EXPECT_EQ(again.Description, QStringLiteral("common"));
    again.DeleteTemplate();
    EXPECT_FALSE(QFile::exists(file(CommonTemplateDBName, QStringLiteral("Shared"))));

    TTemplateXMLFile twice(QStringLiteral("Twice"), ttProtocol);
    twice.AssignedProtocols = {QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("P"), QStringLiteral("R")};
    // One call removes one entry, and it is the last match: P, Q, P, R becomes P, Q, R, not Q, P,
    // R.
    twice.RemoveProtocol(QStringLiteral("P"));
    EXPECT_EQ(twice.AssignedProtocols, QStringList({"P", "Q", "R"}));
    // The comparison is case-sensitive, so "p" matches nothing and the three entries stay.
    twice.RemoveProtocol(QStringLiteral("p"));
    EXPECT_EQ(twice.AssignedProtocols.size(), 3);
}

TEST_F(TemplateFiles, NamesThatAreNoPlainFileNamesNeverReachAStore)
{
    // Both kinds of slash, a control character, an empty name, blanks only and a pipe.
    for (const QString& name : {QStringLiteral("../escape"), QStringLiteral("a\\b"), QStringLiteral("tab\there"),
             QStringLiteral(""), QStringLiteral("  "), QStringLiteral("a|b")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(SafeTemplateName(name));
        // The sample has objects, so a refused save can only be due to its name.
        auto made = sample(name);
        EXPECT_FALSE(made->SaveTemplate(false));
        EXPECT_FALSE(made->ReadHeaderOnly());
    }
    EXPECT_TRUE(SafeTemplateName(QStringLiteral("ELISA 96 (v2); copy")));
    EXPECT_EQ(QDir(folder(UserTemplateDBName)).entryList(QDir::Files).size(), 0);
    // "../escape" would have landed one level above the user store, so that folder is searched as
    // well.
    EXPECT_EQ(
        QDir(folder(UserTemplateDBName) + QStringLiteral("/..")).entryList({QStringLiteral("escape*")}).size(), 0);

    // The name is fine here, but a template without objects is not saved and leaves no file.
    TTemplateXMLFile empty(QStringLiteral("Empty"), ttProtocol);
    EXPECT_FALSE(empty.SaveTemplate(false));
    EXPECT_FALSE(QFile::exists(file(UserTemplateDBName, QStringLiteral("Empty"))));
}

TEST_F(TemplateFiles, RunSettingsReadEveryMatchingSettingAndAFailedSaveKeepsTheOld)
{
    const QString path = file(TestRunSettingsDBName, QStringLiteral("TestrunProp7"));
    // Two settings carry ID1 7 with different ID2 values, and one belongs to run 8. The second
    // attribute has no Value element.
    writeFile(path,
        "<SettingsClass ClassType='stTestrun' HashValue='0'>"
        "<Setting ID1='7' ID2='a'><Object ID='TProcessChain_7' ObjectClass='TProcessChain'><Attribute><Name>N</Name>"
        "<Value>1</Value><Type>3</Type></Attribute><Attribute><Name>Empty</Name><Type>256</Type></Attribute></Object>"
        "</Setting><Setting ID1='8'><Object ID='Other_8' ObjectClass='X'/></Setting>"
        "<Setting ID1='7' ID2='b'><Object ID='View_7' ObjectClass='TView'/></Setting></SettingsClass>");
    // Only ID1 selects what is read: both settings of run 7 are merged into two objects although
    // neither has the ID2 "Operator1", and the object of run 8 is left out.
    TSettingIDXMLFile run({QStringLiteral("7"), QStringLiteral("Operator1")});
    run.Load();
    ASSERT_TRUE(run.Loaded);
    ASSERT_EQ(run.Count(), 2);
    EXPECT_EQ(run.Objects[1]->ID, QStringLiteral("View_7"));
    EXPECT_EQ(
        run.Objects[0]->GetAttribute(1), (TAttribute {QStringLiteral("Empty"), QString(), QStringLiteral("256")}));
    // IDs in run settings end in the run number, and FindObject wants the whole ID.
    EXPECT_EQ(run.FindObject(QStringLiteral("TProcessChain")), nullptr);
    EXPECT_NE(run.FindObject(QStringLiteral("TProcessChain_7")), nullptr);

    const QByteArray before = ReadAll(path);
    {
        // fired proves that Save got as far as the rename, so the unchanged bytes are not due to
        // an earlier refusal. The block ends the failure before the next Save.
        ScopedFileFailure failure(FileCall::Rename, 1);
        EXPECT_FALSE(run.Save(false, {}));
        EXPECT_TRUE(failure.fired());
    }
    EXPECT_EQ(ReadAll(path), before);

    ASSERT_TRUE(run.Save(false, {}));
    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file(path.toUtf8().constData()));
    const pugi::xml_node root = saved.document_element();
    EXPECT_EQ(attributeNames(root), QStringList({"ClassType", "HashValue"}));
    EXPECT_EQ(attributeNames(root.first_child()), QStringList({"ID1", "ID2", "HashValue"}));
    // The merged objects are written under the ID2 of the object that saves, replacing "a" and
    // "b".
    EXPECT_STREQ(root.first_child().attribute("ID2").value(), "Operator1");
    EXPECT_EQ(childNames(root.first_child()).size(), 2);

    // Nothing was read for run 99, so Save refuses and creates no file.
    TSettingIDXMLFile none({QStringLiteral("99"), QString()});
    none.Load();
    EXPECT_FALSE(none.Loaded);
    EXPECT_FALSE(none.Save(false, {}));
    EXPECT_FALSE(QFile::exists(file(TestRunSettingsDBName, QStringLiteral("TestrunProp99"))));
}
