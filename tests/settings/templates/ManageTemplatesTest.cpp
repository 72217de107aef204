/*
 * Drives the template manager, its assign dialog and the template button list through their
 * controllers, without windows. Templates are first written to stores on disk; ShowManager then
 * lists them, and SetSelection determines what the button clicks act on. Answers to message boxes
 * are queued before the click that raises them, and the texts are read back afterwards. Results
 * are checked in the list and again in the stored files, so a change that was never saved is
 * noticed. The button list works against a host that owns the buttons and records the commands
 * sent to it.
 */
#include "settings/templates/ManageTemplates.h"

#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "data/zip/ZipArchive.h"
#include "tests/settings/RecordingFormHost.h"
#include "tests/settings/templates/TemplateStoreFixture.h"
#include "tools/harness/TempDir.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>

using namespace kivo;
using namespace kivo::test;

namespace {

class ManageTemplates : public TemplateStoreFixture {
protected:
    ScriptedMessageBoxHandler& boxes() { return access->Boxes(); }
    // Loads the template afresh from the user store, so that checks see what was saved and not the
    // manager's copy in memory.
    std::unique_ptr<TTemplateXMLFile> stored(const QString& name)
    {
        return TTemplateManager::LoadTemplateFile(name, false, false, UserTemplateDBName);
    }
    // Looks the template up by name, because its row depends on the sorting. A missing name marks
    // the test as failed and gives null.
    TTemplateXMLFile* row(const QString& name)
    {
        for (int i = 0; i < manage.Model()->rowCount(); ++i)
            if (manage.Model()->TemplateAt(i)->Name == name)
                return manage.Model()->TemplateAt(i);
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return nullptr;
    }
    // Reads the name column in the current row order, so comparisons also check the sorting.
    QStringList listedNames() const
    {
        QStringList names;
        for (int i = 0; i < manage.Model()->rowCount(); ++i)
            names << manage.Model()->Text(i, 0);
        return names;
    }
    // An archive of the files, each written with its bytes first.
    QString archive(const QString& name, const std::vector<std::pair<QString, QByteArray>>& files)
    {
        QStringList paths;
        for (const auto& [file, bytes] : files) {
            const QString path = QDir(sources.Path()).filePath(file);
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            paths << path;
        }
        const QString target = QDir(sources.Path()).filePath(name);
        TZip zip;
        zip.SetArcName(target);
        // The archiver takes its files as one string, with the paths joined by its separator.
        zip.SetFiles(paths.join(kZipSpecSeparator));
        EXPECT_TRUE(zip.ZipFiles());
        // The sources go once they are packed, leaving only the archive to import from.
        for (const QString& path : paths)
            QFile::remove(path);
        return target;
    }
    // The raw bytes in the store, to tell an untouched file from a replaced one.
    static QByteArray templateBytes(const QString& name) { return ReadAll(file(UserTemplateDBName, name)); }

    // Holds the archives and the files packed into them, under a path of its own beside the
    // stores.
    TempDir sources;
    TManageTemplateController manage;
};

} // namespace

TEST_F(ManageTemplates, OpeningCleansUpTheAssignmentsAndListsNoMethodTemplate)
{
    // Of the three assigned names only "ABS Standard" is expected to survive for this absorbance
    // template.
    store(*sample(QStringLiteral("Abs"), ttProtocol, {MESSID_ABSORP}, false,
              {QStringLiteral("ABS Standard"), QStringLiteral("Gone"), QStringLiteral("FL Kinetic")}),
        UserTemplateDBName);
    store(*sample(QStringLiteral("Common"), ttProtocol, {MESSID_FLUO1}), CommonTemplateDBName);
    // Kept in the method store, whose templates must not appear in the list.
    store(*sample(QStringLiteral("Method"), ttMethod), MethodTemplateDBName);

    ASSERT_TRUE(manage.ShowManager());
    // Stays attached to the model for the rest of the test and aborts at the first breach of the
    // item model rules, which covers the sort below too.
    QAbstractItemModelTester tester(manage.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(listedNames(), QStringList({"Abs", "Common"}));
    EXPECT_EQ(stored(QStringLiteral("Abs"))->AssignedProtocols, QStringList({"ABS Standard"}))
        << "the names that no longer exist or fit were removed and saved before the list showed";
    EXPECT_EQ(manage.Model()->Text(0, 1), QStringLiteral("Absorbance"));
    EXPECT_EQ(manage.Model()->Text(0, 2), QStringLiteral("end point"));
    EXPECT_EQ(manage.Model()->Text(0, 3), QStringLiteral("ABS Standard"));
    EXPECT_EQ(manage.Model()->Text(1, 3), QString());
    // Sorted last, because the checks above count on "Abs" being row 0.
    manage.Model()->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(listedNames(), QStringList({"Common", "Abs"}));
}

TEST_F(ManageTemplates, TheSelectionDecidesTheFourButtons)
{
    // A has an assigned protocol and B has none, which is the difference the remove button depends
    // on.
    store(*sample(QStringLiteral("A"), ttProtocol, {MESSID_ABSORP}, false, {QStringLiteral("ABS Standard")}),
        UserTemplateDBName);
    store(*sample(QStringLiteral("B"), ttProtocol, {MESSID_FLUO1, MESSID_LUMI}), UserTemplateDBName);
    ASSERT_TRUE(manage.ShowManager());
    struct Case {
        QStringList selected;
        bool assign, remove, exportAndDelete;
    };
    // Assigning needs exactly one template, removing needs exactly one that has a protocol, and
    // export and delete need at least one. A and B together therefore allow only the last two.
    const Case cases[] = {
        {{}, false, false, false},
        {{"A"}, true, true, true},
        {{"B"}, true, false, true},
        {{"A", "B"}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.join(u',').toStdString());
        std::vector<TTemplateXMLFile*> selection;
        for (const QString& name : c.selected)
            selection.push_back(row(name));
        manage.SetSelection(selection);
        EXPECT_EQ(manage.AssignEnabled(), c.assign);
        EXPECT_EQ(manage.RemoveEnabled(), c.remove);
        EXPECT_EQ(manage.DeleteEnabled(), c.exportAndDelete);
        EXPECT_EQ(manage.ExportEnabled(), c.exportAndDelete);
    }
    // The last selected template fills the memo and the lists.
    EXPECT_EQ(manage.MethodItems(), QStringList({"Fluorescence (FI)", "Luminescence"}));
    // B was selected last and has no protocols, so the list is empty although A, also selected,
    // has one.
    EXPECT_TRUE(manage.ProtocolItems().isEmpty());
    manage.FilterChanged(false);
    EXPECT_TRUE(manage.Description().isEmpty());
}

TEST_F(ManageTemplates, ProtocolsAreAssignedAndRemoved)
{
    store(*sample(QStringLiteral("Abs"), ttProtocol, {MESSID_ABSORP, MESSID_SPECTRO}), UserTemplateDBName);
    ASSERT_TRUE(manage.ShowManager());
    // The assign dialog offers the protocols of its own manager.
    TTemplateXMLFile* opened = nullptr;
    // Captures the template instead of opening a window; the test then runs the dialog's
    // controller itself.
    manage.OpenAssignDialog = [&](TTemplateXMLFile* file) { opened = file; };
    manage.SetSelection({row(QStringLiteral("Abs"))});
    manage.BAssignClick();
    // Stops here on a mismatch, since the dialog below is built on this pointer.
    ASSERT_EQ(opened, row(QStringLiteral("Abs")));
    TTemplateDialogController dialog(opened);
    dialog.FormShow();
    std::vector<TProtocol*> chosen;
    for (int i = 0; i < dialog.Manager()->ProtocolCount(); ++i)
        if (QStringList({"ABS Standard", "ABS Spectrum"}).contains(dialog.Manager()->GetProtocol(i)->Name))
            chosen.push_back(dialog.Manager()->GetProtocol(i));
    // Both names must have been found, or the assignment below would prove less than it seems to.
    ASSERT_EQ(chosen.size(), 2u);
    // The way back from the dialog: confirming passes its selected protocols to the manager, which
    // stores them in the template. It must be set before the assign click.
    dialog.OnConfirm
        = [&](TTemplateDialogController& sender) { manage.AssignSelectedProtocols(sender.SelectedProtocols()); };
    dialog.SetSelectedProtocols(chosen);
    ASSERT_TRUE(dialog.AssignEnabled());
    dialog.BAssignClick();
    EXPECT_EQ(boxes().Count(), 0);
    QStringList assigned = stored(QStringLiteral("Abs"))->AssignedProtocols;
    // Sorted first, so the test does not depend on the order in which the protocols were assigned.
    assigned.sort();
    EXPECT_EQ(assigned, QStringList({"ABS Spectrum", "ABS Standard"}));

    // Several: the chooser names them; the ticked one goes.
    QStringList offered;
    // Stands in for the chooser and returns the names to remove. It records what it was offered,
    // which also shows later whether it was called at all.
    manage.ChooseProtocols = [&](const QString& name, const QStringList& protocols) -> std::optional<QStringList> {
        EXPECT_EQ(name, QStringLiteral("Abs"));
        offered = protocols;
        return QStringList {QStringLiteral("ABS Spectrum")};
    };
    // Selected anew through row(), so the selection points at the entry listed now, after the
    // assignment.
    manage.SetSelection({row(QStringLiteral("Abs"))});
    manage.BRemoveProtClick();
    EXPECT_EQ(offered.size(), 2);
    EXPECT_EQ(stored(QStringLiteral("Abs"))->AssignedProtocols, QStringList({"ABS Standard"}));

    // The only one goes without a question.
    offered.clear();
    manage.SetSelection({row(QStringLiteral("Abs"))});
    manage.BRemoveProtClick();
    // Still empty, so the chooser was not called: with a single protocol there is nothing to
    // choose.
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(boxes().Count(), 0);
    EXPECT_TRUE(stored(QStringLiteral("Abs"))->AssignedProtocols.isEmpty());
}

TEST_F(ManageTemplates, SeveralTemplatesGoAfterOneQuestion)
{
    for (const char* name : {"One", "Two", "Three", "Stays"})
        store(*sample(QString::fromLatin1(name)), UserTemplateDBName);
    ASSERT_TRUE(manage.ShowManager());
    int changed = 0;
    manage.OnTemplateListChanged = [&] { ++changed; };
    // Nothing is selected yet, so this click only brings up the request to select a template.
    manage.BDeleteTemplateClick();
    EXPECT_EQ(boxes().Last().Text, QStringLiteral("Please select a template first!"));

    manage.SetSelection({row(QStringLiteral("One")), row(QStringLiteral("Two")), row(QStringLiteral("Three"))});
    boxes().Clear();
    // Button 2 answers No, button 1 Yes. The answer has to be queued before the click that asks.
    boxes().EnqueueButton(2);
    manage.BDeleteTemplateClick();
    EXPECT_EQ(listedNames().size(), 4) << "No deletes nothing";
    // The same three are selected again, so the two attempts differ only in the answer.
    manage.SetSelection({row(QStringLiteral("One")), row(QStringLiteral("Two")), row(QStringLiteral("Three"))});
    boxes().EnqueueButton(1);
    manage.BDeleteTemplateClick();
    // Two boxes since the clearing, one for each click and not one for each template.
    EXPECT_EQ(boxes().Count(), 2);
    EXPECT_EQ(boxes().Last().Text, QStringLiteral("Do you really want to delete selected templates?"));
    EXPECT_EQ(listedNames(), QStringList({"Stays"}));
    // The selection holds plain pointers, so it must not keep templates that have been deleted.
    EXPECT_TRUE(manage.Selection().empty());
    // One notification for all three templates, and none for the attempt answered with No.
    EXPECT_EQ(changed, 1);
    for (const char* name : {"One", "Two", "Three"})
        EXPECT_FALSE(QFile::exists(file(UserTemplateDBName, QString::fromLatin1(name))));
}

TEST_F(ManageTemplates, DroppedArchivesBringOnlyTemplatesIn)
{
    store(*sample(QStringLiteral("Arrived")), UserTemplateDBName);
    // Storing a template and removing it again yields valid bytes while the store has no
    // "Arrived", so its import counts as new.
    const QByteArray arrived = templateBytes(QStringLiteral("Arrived"));
    ASSERT_TRUE(QFile::remove(file(UserTemplateDBName, QStringLiteral("Arrived"))));
    store(*sample(QStringLiteral("Old"), ttProtocol, {MESSID_FLUO1}), UserTemplateDBName);
    const QByteArray older = templateBytes(QStringLiteral("Old"));
    // The archive's "Old.xml" carries these bytes, which differ from the stored ones, so an
    // overwrite shows up in a byte comparison.
    const QByteArray replacement = arrived;
    ASSERT_TRUE(manage.ShowManager());
    int changed = 0;
    manage.OnTemplateListChanged = [&] { ++changed; };

    // A lower-case extension is a template archive; the text file is named.
    const QString ktf = archive(QStringLiteral("in.ktf"),
        {{QStringLiteral("Arrived.xml"), arrived}, {QStringLiteral("Layout.xml"), QByteArray("<Layout/>")},
            {QStringLiteral("tool.exe"), QByteArray("MZ")}, {QStringLiteral("Old.xml"), replacement}});
    // Only a path, no such file is written: the extension alone is enough to turn it down.
    const QString notes = QDir(sources.Path()).filePath(QStringLiteral("notes.txt"));
    boxes().EnqueueButton(2); // "Old" stays
    manage.FilesDropped({ktf, notes});
    const auto records = boxes().Records();
    // One box for the name conflict, one naming all entries that are no templates, and one for the
    // dropped file that is no archive.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Text, QStringLiteral("A template with this name already exists! Overwrite?\rOld"));
    EXPECT_EQ(records[1].Text,
        QStringLiteral("These files are no templates and were not imported: \rLayout.xml: its root element is "
                       "\"Layout\", not \"Template\"\rtool.exe: no XML document"));
    EXPECT_EQ(
        records[2].Text, QStringLiteral("Only .KTF files can be imported! These files are not imported: \r") + notes);
    EXPECT_EQ(templateBytes(QStringLiteral("Arrived")), arrived);
    EXPECT_EQ(templateBytes(QStringLiteral("Old")), older);
    EXPECT_FALSE(QFile::exists(QDir(folder(UserTemplateDBName)).filePath(QStringLiteral("tool.exe"))));
    EXPECT_FALSE(QFile::exists(file(UserTemplateDBName, QStringLiteral("Layout"))));
    EXPECT_EQ(listedNames(), QStringList({"Arrived", "Old"}));
    // The archive counts as one change, even though some of its entries were turned down.
    EXPECT_EQ(changed, 1);

    // Yes replaces it.
    boxes().Clear();
    boxes().EnqueueButton(1);
    manage.FilesDropped({ktf});
    EXPECT_EQ(templateBytes(QStringLiteral("Old")), replacement);

    // An archive of nothing that is a template moves nothing in and changes nothing.
    changed = 0;
    boxes().Clear();
    // A protocol name that a character reference ends with a next line, one that it turns around.
    QByteArray nextLine = arrived;
    // Both spellings of the empty element are tried, since either may stand in the stored file.
    for (const char* empty : {"<AssignedProtocols/>", "<AssignedProtocols />"})
        nextLine.replace(empty, "<AssignedProtocols><Protocol>P&#x85;1</Protocol></AssignedProtocols>");
    QByteArray turned = arrived;
    turned.replace("Name=\"Arrived\"", "Name=\"Arr&#x202E;ived\"");
    // A replacement that found nothing would leave a valid template, and the refusals checked
    // below would then not be tested.
    ASSERT_NE(nextLine, arrived);
    ASSERT_NE(turned, arrived);
    // Three different reasons to be turned down: valid content under a name containing "<", XML
    // that breaks off, and a script that is not XML.
    const QString hostile = archive(QStringLiteral("bad.KTF"),
        {{QStringLiteral("a<b.xml"), arrived}, {QStringLiteral("other.XML"), QByteArray("<Template")},
            {QStringLiteral("script.sh"), QByteArray("rm -rf /")}});
    const QString hidden = archive(
        QStringLiteral("hidden.KTF"), {{QStringLiteral("Next.xml"), nextLine}, {QStringLiteral("Turned.xml"), turned}});
    manage.FilesDropped({hostile, hidden});
    ASSERT_GE(boxes().Count(), 1);
    // The texts are joined, so the checks do not depend on how many boxes the messages are spread
    // over.
    QStringList all;
    for (const auto& box : boxes().Records())
        all << box.Text;
    const QString said = all.join(QLatin1Char('|'));
    // The message spells the control character out as its code point, since it could not be seen
    // in the text otherwise.
    EXPECT_TRUE(said.contains(QStringLiteral("Next.xml: the name \"P<U+0085>1\" it holds has a control")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Turned.xml: the name \"Arr<U+202E>ived\" it holds has a control")))
        << said.toStdString();
    // Only "Arrived" and "Old" from the first import are there.
    EXPECT_EQ(QDir(folder(UserTemplateDBName)).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(changed, 0);
}

TEST_F(ManageTemplates, AStoreThatCannotBeMadeIsNamedAndNothingImported)
{
    store(*sample(QStringLiteral("Abs")), UserTemplateDBName);
    // Packed before the store is removed, because the bytes are read from a template in it.
    const QString ktf
        = archive(QStringLiteral("in.KTF"), {{QStringLiteral("New.xml"), templateBytes(QStringLiteral("Abs"))}});
    ASSERT_TRUE(manage.ShowManager());
    // A file where the store folder belongs: the folder cannot be made.
    const QString store = folder(UserTemplateDBName);
    // The folder has to go first, so that a file can take its name.
    ASSERT_TRUE(QDir(store).removeRecursively());
    {
        // Opening for writing creates the file, and the inner block closes it before the import
        // runs.
        QFile blocker(store);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    boxes().Clear();
    manage.FilesDropped({ktf});
    ASSERT_EQ(boxes().Count(), 1);
    // Only the beginning is compared, because the reason in brackets follows and is not fixed
    // here.
    EXPECT_TRUE(boxes().Last().Text.startsWith(
        QStringLiteral("No templates could be imported: the folder %1 could not be made (").arg(store)))
        << boxes().Last().Text.toStdString();
    // The import must leave what stands in the folder's place untouched.
    EXPECT_TRUE(QFileInfo(store).isFile());
}

TEST_F(ManageTemplates, AnExecuteOnlyUserIsRefused)
{
    store(*sample(QStringLiteral("Abs")), UserTemplateDBName);
    // The template is stored before this, so the restriction applies only to what the manager does
    // from here on.
    ScopedExecuteOnly executeOnly;
    EXPECT_FALSE(manage.ShowManager());
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_EQ(boxes().Last().Text, QStringLiteral("You are not allowed to manage templates!"));
    const QString ktf
        = archive(QStringLiteral("in.KTF"), {{QStringLiteral("New.xml"), templateBytes(QStringLiteral("Abs"))}});
    // Dropping files does not need an open manager, so it has to refuse by itself, with a second
    // box.
    manage.FilesDropped({ktf});
    EXPECT_EQ(boxes().Count(), 2);
    EXPECT_FALSE(QFile::exists(file(UserTemplateDBName, QStringLiteral("New"))));
}

namespace {

// Plays the main window: it owns the buttons and notes each command. Only deleting changes its
// list, so a refill after a delete can be told from the old content.
class ButtonsHost : public RecordingFormHost {
public:
    std::vector<TTemplateButtonItem> Buttons;
    QStringList Calls;
    std::vector<TTemplateButtonItem> GetTemplateButtons() const override { return Buttons; }
    void AddTemplateButton() override { Calls << QStringLiteral("add"); }
    void EditTemplateButton(int32_t index) override { Calls << QStringLiteral("edit %1").arg(index); }
    void DeleteTemplateButton(int32_t index) override
    {
        Calls << QStringLiteral("delete %1").arg(index);
        // The index is used unchecked, so the caller must pass one that lies within the list.
        Buttons.erase(Buttons.begin() + index);
    }
};

} // namespace

TEST(ManageTemplateButtons, TheListFollowsTheMainWindowsButtons)
{
    ButtonsHost host;
    host.Buttons = {{QStringLiteral("Go"), QStringLiteral("Abs"), 12}, {QStringLiteral("Kin"), QStringLiteral("K"), 15},
        {QStringLiteral("Z"), QStringLiteral("Z'"), 10}};
    TManageTemplateButtonsController buttons(&host);
    buttons.UpdateList();
    EXPECT_EQ(buttons.Items(), QStringList({"Go (Abs)", "Kin (K)", "Z (Z')"}));
    // The image index is the button's number less 9: 12 gives 3, 15 gives 6 and 10 gives 1.
    EXPECT_EQ(buttons.ImageIndexes(), std::vector<int>({3, 6, 1}));
    EXPECT_TRUE(buttons.AddEnabled());
    EXPECT_FALSE(buttons.DeleteEnabled());
    EXPECT_EQ(buttons.SelectedButton(), -1);

    buttons.SetCurrentItem(1);
    EXPECT_TRUE(buttons.DeleteEnabled());
    EXPECT_TRUE(buttons.ChangeEnabled());
    // Changing comes before deleting, because the delete refills the list and drops the selection
    // that both commands need.
    buttons.BChangeClick();
    buttons.BDeleteClick();
    // Adding needs no selection, so it still works after the delete has cleared it.
    buttons.BAddClick();
    EXPECT_EQ(host.Calls, QStringList({"edit 1", "delete 1", "add"}));
    EXPECT_EQ(buttons.Items(), QStringList({"Go (Abs)", "Z (Z')"}));
    EXPECT_EQ(buttons.CurrentItem(), -1) << "no item selected after a refill";
    EXPECT_FALSE(buttons.DeleteEnabled());
    EXPECT_FALSE(buttons.ChangeEnabled());
    buttons.BDeleteClick();
    EXPECT_EQ(host.Calls.size(), 3) << "no button, no command";

    // Without a host there are no buttons to list and nothing to send commands to, so adding is
    // disabled as well, and selecting item 0 does not enable deleting.
    TManageTemplateButtonsController alone(nullptr);
    alone.UpdateList();
    alone.SetCurrentItem(0);
    EXPECT_FALSE(alone.AddEnabled());
    EXPECT_FALSE(alone.DeleteEnabled());
}
