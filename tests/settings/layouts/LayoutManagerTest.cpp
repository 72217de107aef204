/*
 * Drives the layout manager through saving, loading, importing, exporting and assigning plate
 * layouts, and checks the outcome in files, in run chains and in what the user is told. The shared
 * fixture points the document store at a temporary folder and puts scripted message boxes, a
 * recording audit layer and recording window hooks around one manager. A test typically queues the
 * answers to coming questions first, then calls the manager, then compares box texts, the call
 * log, audit lists or file bytes. Wells are addressed from zero in layouts, but from one on the
 * plate of a chain. Program state is global, so it is reset around each test.
 */
#include "settings/layouts/LayoutManager.h"

#include "core/ProgramState.h"
#include "core/XMLDocument.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/users/UserManager.h"
#include "core/widgets/GuiRegistry.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/ViewNames.h"
#include "engine/kinds/CorrectionProcess.h"
#include "platform/FileFailureHook.h"
#include "settings/HeadlessSettings.h"
#include "tests/engine/support/WholeChain.h"
#include "tests/support/FakeDALInterface.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

// Audit entries as "<run>: <text>", modified marks as "<run>: m" or "<run>: M".
class AuditRecorder : public IBusinessLayer {
public:
    ITestRunManager* GetTestRunManager() override { return nullptr; }
    QString GetUserDataPath() override { return {}; }
    bool DeleteChain(int32_t) override { return false; }
    void FillDataSet(TDataSet*) override { }
    QString ReadAuditTrail(int32_t) override { return {}; }
    void LoadIniFile(const QString&) override { }
    bool Relogin() override { return false; }
    void Reset() override { }
    // Reports success without recording anything, so a reset of the mark does not show up in
    // Marks.
    TRunRecordWrite ResetModifiedFlag(int32_t, TDatabaseBusySection*) override { return TRunRecordWrite::Written; }
    // Run 4 with lowerCase set gives "4: m", otherwise "4: M". The answer is always Written, so
    // the tests here do not cover a refused database write.
    TRunRecordWrite WriteModifiedFlag(bool lowerCase, int32_t testRunNo, TDatabaseBusySection*) override
    {
        Marks << QStringLiteral("%1: %2").arg(testRunNo).arg(lowerCase ? QStringLiteral("m") : QStringLiteral("M"));
        return TRunRecordWrite::Written;
    }
    TRunRecordWrite WriteAuditTrail(
        const QString& text, int32_t testRunNo, IProcessChain*, TDatabaseBusySection*) override
    {
        Entries << QStringLiteral("%1: %2").arg(testRunNo).arg(text);
        return TRunRecordWrite::Written;
    }
    // Forwards to WriteAuditTrail, so that entries written by either route land in one list in the
    // order of the calls.
    TRunRecordWrite AppendAuditTrailEntry(const QString& text, int32_t testRunNo, TDatabaseBusySection& held) override
    {
        return WriteAuditTrail(text, testRunNo, nullptr, &held);
    }
    // Both lists grow until a test clears them; a test that checks several changes in turn has to
    // clear them before each one.
    QStringList Entries;
    QStringList Marks;
};

// Closed runs answer their measured wells.
class ClosedRuns : public InMemoryTestRunManager {
public:
    // Sets the count before the lookup, so that it is zero and not left undefined for an unknown
    // run. The lookup by count() comes before operator[], which would otherwise add an empty list
    // for that run and make it look known from then on.
    std::optional<QStringList> GetWellNames(int32_t testRunNo, int32_t& wellCount) override
    {
        wellCount = 0;
        if (!Wells.count(testRunNo))
            return std::nullopt;
        wellCount = int32_t(Wells[testRunNo].size());
        return Wells[testRunNo];
    }
    std::map<int32_t, QStringList> Wells;
};

// Keeps the run numbers in the order they were saved instead of storing an assignment, so that a
// run assigned twice or by mistake shows in the comparison.
class AssignmentStore : public THeadlessKivoFormSettings {
public:
    void SaveLayoutAssignment(int32_t testRunNo) override { Assigned.push_back(testRunNo); }
    std::vector<int32_t> Assigned;
};

// Joins each recorded box to "Caption | Text", so that a single list comparison checks the number
// of boxes, their order and their wording.
QStringList texts(const ScriptedMessageBoxHandler& boxes)
{
    QStringList list;
    for (const auto& record : boxes.Records())
        list << record.Caption + QStringLiteral(" | ") + record.Text;
    return list;
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one compare
// equal.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a script and returns what it printed to standard output, without surrounding white space.
// Error text goes to another channel, so a script that fails before printing gives an empty
// string, which a comparison with the expected output catches. The wait is limited to a minute.
QString python(const QString& script)
{
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class LayoutManagerTest : public ::testing::Test {
protected:
    // Prepares what the tests take for granted: the layout folder exists, because some tests list
    // it or write into it directly, and the manager's hooks and callbacks are connected.
    void SetUp() override
    {
        ResetProgramState();
        QDir().mkpath(dir.Path() + QStringLiteral("/LayoutTemplateDB"));
        // The hooks and the two callbacks append a word to the same list. Comparing that list
        // checks the order of calls across windows, dialog hooks and callbacks at once, for
        // example "release" before "before".
        windows.ReleaseEditor = [this] { calls << QStringLiteral("release"); };
        windows.ReloadManageLayouts = [this] { calls << QStringLiteral("reload"); };
        hooks.ReloadTestRunList = [this] { calls << QStringLiteral("run list"); };
        hooks.SaveTestRunSettings = [this] { calls << QStringLiteral("save settings"); };
        // Tests that change a hook later pass the hooks to the manager again.
        manager.SetDialogHooks(hooks);
        manager.SetCallbacks(
            [this] { calls << QStringLiteral("before"); }, [this] { calls << QStringLiteral("after"); });
    }
    // Runs after the locals of the test body, its process manager among them, have been destroyed,
    // so the manager has to cope with being cleared when its chain is already gone.
    void TearDown() override
    {
        manager.Clear();
        ResetProgramState();
    }

    // Builds the path without the manager, so that the tests can look at, remove or overwrite a
    // saved file behind its back.
    QString layoutPath(const QString& name) const
    {
        return dir.Path() + QStringLiteral("/LayoutTemplateDB/") + name + QStringLiteral(".xml");
    }
    // A 96-well layout holding S1 in A01 and X1 in the given well.
    void saveLayout(const QString& name, int row = 1, int column = 11)
    {
        // Replaces the manager's current layout and leaves the new one current after saving, which
        // some tests use to go on editing it. Rows and columns count from zero: the default 1/11
        // is B12, 2/2 is C03 and 7/11 is H12.
        manager.NewLayout(96);
        TLayoutContainer* layout = manager.CurrentLayout();
        layout->FindWell(0, 0)->ContentID = CONTID_STANDARD;
        layout->FindWell(0, 0)->ContentName = QStringLiteral("S1");
        layout->FindWell(row, column)->ContentID = CONTID_SAMPLE;
        layout->FindWell(row, column)->ContentName = QStringLiteral("X1");
        // A fatal check in a helper ends only the helper; the calling test goes on and fails at
        // its own expectations.
        ASSERT_TRUE(manager.SaveLayoutAs(name));
    }
    // Sorted, so that the comparisons do not depend on the order in which the store lists its
    // files.
    QStringList savedNames()
    {
        QStringList names;
        for (const auto& [name, size] : manager.ReadSavedLayouts())
            names << name;
        names.sort();
        return names;
    }

    // The order of these members matters. The store is built from the folder's path, and
    // destruction runs backwards, so the manager goes first and the folder outlives everything
    // that works in it.
    TempDir dir;
    FolderDocumentStore store {dir.Path()};
    ScopedScriptedMessageBoxes boxes;
    AuditRecorder audit;
    // Declared after the recorder, so that the recorder is uninstalled before it is destroyed.
    TScopedInstall<IBusinessLayer> auditInstall {BusinessLayerInstance(), &audit};
    // The manager's windows, scripted; back to what they were after the test.
    TScopedGuiMaker<TLayoutWindows> windowsGuard {Gui().LayoutWindows, {}};
    // Refers to the global window hooks, so an assignment through it takes effect for the whole
    // program. The guard above has to be constructed first, while the previous hooks are still in
    // place.
    TLayoutWindows& windows = Gui().LayoutWindows;
    TLayoutManager manager;
    TLayoutDialogHooks hooks;
    QStringList calls;
};

} // namespace

// Takes two saved layouts through their whole life. Each part builds on the files the part before
// it left: the name check writes nothing even when it accepts a name, so the renaming still finds
// exactly Plate A and Plate B.
TEST_F(LayoutManagerTest, SavedLayoutsAreSavedListedRenamedAndDeleted)
{
    saveLayout(QStringLiteral("Plate A"));
    saveLayout(QStringLiteral("Plate B"));
    const TSavedLayoutList saved = kivo::ReadSavedLayouts();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].PlateSize, 96);
    // Row 1 and column 11 read as B12. Both layouts use the same wells, so the check holds
    // whichever of them is listed first.
    EXPECT_EQ(saved[0].UsedWells, QStringLiteral("A01;B12;"));
    TXMLDocument document(layoutPath(QStringLiteral("Plate A")));
    ASSERT_TRUE(document.LoadFromFile());
    EXPECT_EQ(document.DocumentElement().child("Layout").child("Wells").select_nodes("Well").size(), 2u)
        << "empty wells are left out";

    // The new name's check.
    const struct {
        const char* name;
        // Zero queues no answer, either because no box is expected or because the box only
        // informs.
        int answer;
        bool accepted;
        // A null text means that no box may appear at all. For "a<b/|" the signs are reported as
        // "/ < |", in an order of the manager's own and not in the order they have in the name.
        const char* box;
    } names[] = {
        {"  ", 0, false, "Wrong layout name | Please enter a valid name for the layout!\rInvalid signs:"},
        {"a<b/|", 0, false, "Wrong layout name | Please enter a valid name for the layout!\rInvalid signs: / < |"},
        {"Plate A", IDNO, false, "Layout file exists | A layout with this name already exists! Overwrite?"},
        {"Plate A", IDYES, true, "Layout file exists | A layout with this name already exists! Overwrite?"},
        {"Plate C", 0, true, nullptr},
    };
    for (const auto& row : names) {
        boxes.Clear();
        // The boxes are scripted by button position: 1 stands for Yes and 2 for No.
        if (row.answer)
            boxes.EnqueueButton(row.answer == IDYES ? 1 : 2);
        EXPECT_EQ(manager.CheckNewLayoutName(QString::fromUtf8(row.name)), row.accepted) << row.name;
        EXPECT_EQ(texts(boxes), row.box ? QStringList {QString::fromUtf8(row.box)} : QStringList()) << row.name;
    }

    // Renaming: the same name and a missing file do nothing; an invalid and a taken name are refused.
    const struct {
        const char* from;
        const char* to;
        bool renamed;
        const char* box;
    } renames[] = {
        {"Plate A", "Plate A", false, nullptr},
        {"Missing", "Other", false, nullptr},
        {"Plate A", "A\"B", false,
            "Wrong layout name | The name is not a valid name for the layout!\rInvalid signs: \""},
        {"Plate A", "Plate B", false, "Dublicate layout name | A layout with named Plate B already exists!"},
        {"Plate A", "Plate Z", true, nullptr},
    };
    for (const auto& row : renames) {
        boxes.Clear();
        calls.clear();
        EXPECT_EQ(manager.RenameSavedLayout(QString::fromUtf8(row.from), QString::fromUtf8(row.to)), row.renamed)
            << row.to;
        EXPECT_EQ(texts(boxes), row.box ? QStringList {QString::fromUtf8(row.box)} : QStringList()) << row.to;
        // The list in the manage window is reloaded exactly when a file was renamed; a refused
        // rename must not trigger it.
        EXPECT_EQ(calls.contains(QStringLiteral("reload")), row.renamed);
    }
    EXPECT_EQ(savedNames(), (QStringList {QStringLiteral("Plate B"), QStringLiteral("Plate Z")}));

    // Deleting: none selected, one (No, then Yes), several.
    boxes.Clear();
    // An empty selection is answered with a notice and no question, so no button is queued for it.
    manager.DeleteSavedLayouts({});
    // With Plate B and Plate Z left from the renaming, this makes three files. The count must
    // still be three after the No below, and the two left after Plate Z is deleted serve for the
    // deletion of several at once.
    saveLayout(QStringLiteral("Plate C"));
    boxes.EnqueueButton(2);
    manager.DeleteSavedLayouts({QStringLiteral("Plate Z")});
    EXPECT_EQ(savedNames().size(), 3);
    boxes.EnqueueButton(1);
    manager.DeleteSavedLayouts({QStringLiteral("Plate Z")});
    boxes.EnqueueButton(1);
    manager.DeleteSavedLayouts({QStringLiteral("Plate B"), QStringLiteral("Plate C")});
    // The boxes were cleared before the first call, so the list covers all four calls. One name is
    // mentioned in the question, while two get the general wording.
    EXPECT_EQ(texts(boxes),
        (QStringList {QStringLiteral("Delete Layouts... | Please select a layout first!"),
            QStringLiteral("Delete Layouts... | Do you really want to delete layout Plate Z?"),
            QStringLiteral("Delete Layouts... | Do you really want to delete layout Plate Z?"),
            QStringLiteral("Delete Layouts... | Do you really want to delete selected layouts?")}));
    EXPECT_TRUE(savedNames().isEmpty());
}

// Loading takes the well contents from the file but keeps what belongs to the plate at hand: its
// plate IDs and the well width. The values set below differ from what the saved layout could bring
// along, so that a mix-up would show.
TEST_F(LayoutManagerTest, LoadingASavedLayoutKeepsThePlateAndReportsACorruptOne)
{
    saveLayout(QStringLiteral("Two wells"));
    // Root element and plate size are fine and only the Layout element is absent, so the refusal
    // has to come from that check.
    dir.WriteFile(QStringLiteral("LayoutTemplateDB/Corrupt.xml"),
        "<LayoutTemplate><LayoutContent PlateSize=\"96\">A01;</LayoutContent></LayoutTemplate>");

    manager.NewLayout(96);
    TLayoutContainer* current = manager.CurrentLayout();
    current->PlateIDs = {QStringLiteral("id1"), QString(), QString()};
    current->FindWell(7, 0)->ContentID = CONTID_BLANK;
    current->WellWidth = 6.9;
    EXPECT_FALSE(manager.LoadSavedLayout(QStringLiteral("Corrupt")));
    EXPECT_EQ(texts(boxes),
        QStringList {QStringLiteral("Layout File Error | Selected layout file corrupt!\rIt holds no layout.")});
    // Compares the pointer, not the contents: a refused load must fail before it puts a new layout
    // in place of the current one.
    EXPECT_EQ(manager.CurrentLayout(), current) << "the current layout stays";

    ASSERT_TRUE(manager.LoadSavedLayout(QStringLiteral("Two wells")));
    const TLayoutContainer* loaded = manager.CurrentLayout();
    // The one step is the state before this load, as the undo further down confirms; the refused
    // load left no step behind.
    EXPECT_EQ(manager.UndoCount(), 1);
    EXPECT_EQ(loaded->Wells.size(), 96u);
    EXPECT_EQ(UsedWellsText(*loaded), QStringLiteral("A01;B12;")) << "the current entries are emptied";
    EXPECT_EQ(loaded->PlateIDs[0], QStringLiteral("id1"));
    EXPECT_EQ(loaded->WellWidth, 6.9);
    // The flags follow what the load could have altered. Plate IDs and path length correction were
    // taken over from the current layout, so they must not count as changed and must not lead to
    // audit entries.
    EXPECT_TRUE(loaded->ContentChanged && loaded->ConcentrationsChanged && loaded->SampleIDsChanged);
    EXPECT_FALSE(loaded->PlateIDsChanged || loaded->PLCChanged);
    EXPECT_TRUE(manager.Undo());
    // H01 is the well at row 7, column 0 that was filled before the load.
    EXPECT_EQ(UsedWellsText(*manager.CurrentLayout()), QStringLiteral("H01;"));

    // The undo stack keeps the newest hundred.
    for (int i = 0; i < TLayoutManager::UndoDepth + 5; ++i)
        manager.PushUndo();
    // The five pushes beyond the depth must not raise the count.
    EXPECT_EQ(manager.UndoCount(), TLayoutManager::UndoDepth);
}

// Exports two layouts, changes the store and imports the archive again, answering No for one
// layout and Yes for the other.
TEST_F(LayoutManagerTest, ExportedArchiveHoldsOneDocumentPerLayoutAndImportsBackAfterAsking)
{
    ScopedScriptedFileDialogs files;
    saveLayout(QStringLiteral("First"));
    saveLayout(QStringLiteral("Second"), 2, 2);
    const QString archive = dir.Path() + QStringLiteral("/out.KLF");
    files.EnqueueFile(archive);
    ASSERT_TRUE(manager.ExportSavedLayouts({QStringLiteral("First"), QStringLiteral("Second")}));
    // The archive is read with Python's zipfile, so that the check does not rest on the program's
    // own reading of archives. The names are sorted because their order in the archive does not
    // matter.
    EXPECT_EQ(
        python(
            QStringLiteral("import zipfile; print(';'.join(sorted(zipfile.ZipFile('%1').namelist())))").arg(archive)),
        QStringLiteral("First.xml;Second.xml"));

    // Importing it back asks before each replacement: No keeps "First", Yes replaces "Second".
    QFile::remove(layoutPath(QStringLiteral("Second")));
    saveLayout(QStringLiteral("Second"), 7, 7);
    const QByteArray firstBefore = readAll(layoutPath(QStringLiteral("First")));
    boxes.Clear();
    // The answers are used in the order of the questions, so this No meets "First" and the
    // following Yes meets "Second".
    boxes.EnqueueButton(2);
    boxes.EnqueueButton(1);
    EXPECT_TRUE(manager.ImportSavedLayouts(nullptr, archive));
    EXPECT_EQ(boxes.Count(), 2);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Layout file exists"));
    // Comparing the bytes also rules out that the kept file was rewritten with other content.
    EXPECT_EQ(readAll(layoutPath(QStringLiteral("First"))), firstBefore);
    bool secondReplaced = false;
    // Searched by name, since the order of the list is not relied on.
    for (const TSavedLayout& layout : kivo::ReadSavedLayouts())
        if (layout.Name == QStringLiteral("Second"))
            secondReplaced = layout.UsedWells == QStringLiteral("A01;C03;");
    EXPECT_TRUE(secondReplaced);
}

// Feeds the import four archives, each bad in its own way: a path that climbs out of the folder,
// documents that are no layouts, a huge document and a hidden character. The measure is the layout
// folder, which has to stay empty after each. In the first archive even the good document must not
// come in next to the bad one.
TEST_F(LayoutManagerTest, HostileArchivesMoveNothingIn)
{
    const QString zips = dir.Path() + QStringLiteral("/zips");
    QDir().mkpath(zips);
    // The smallest layout the import accepts, as its use for the dropped file at the end shows. A
    // refusal of an archive that carries it is therefore due to something else.
    const QString layout
        = QStringLiteral("<LayoutTemplate><LayoutContent PlateSize=\"96\"/><Layout/></LayoutTemplate>");
    // A content name that a character reference turns around where it is shown.
    const QString hiddenLayout = QStringLiteral(
        "<LayoutTemplate><LayoutContent PlateSize=\"96\"/><Layout><Wells><Well ContentName=\"S&#x202E;1\">"
        "<Row>0</Row><Column>0</Column><Group>A</Group></Well></Wells></Layout></LayoutTemplate>");
    // The three texts are filled in by one arg() call, which does not look for place markers
    // inside text it has just inserted. The XML uses double quotes throughout, so it fits into the
    // single-quoted Python strings. The big document is 100 MiB of spaces, which compresses to a
    // small archive, so the size shows only on unpacking.
    const QString script
        = QStringLiteral("import zipfile\n"
                         "d='%1'\n"
                         "ok='%2'\n"
                         "with zipfile.ZipFile(d+'/climb.KLF','w') as z:\n"
                         "  z.writestr('Good.xml', ok); z.writestr('../x.xml', ok)\n"
                         "with zipfile.ZipFile(d+'/other.KLF','w') as z:\n"
                         "  z.writestr('Template.xml', '<Template/>'); z.writestr('note.txt', ok)\n"
                         "with zipfile.ZipFile(d+'/big.KLF','w') as z:\n"
                         "  z.writestr('Big.xml', '<LayoutTemplate>' + ' '*(100*1024*1024) + '</LayoutTemplate>')\n"
                         "with zipfile.ZipFile(d+'/hidden.KLF','w') as z:\n"
                         "  z.writestr('Hidden.xml', '%3')\n"
                         "print('made')\n")
              .arg(zips, layout, hiddenLayout);
    // The word is printed last, so it proves that all four archives were written before the
    // imports start.
    ASSERT_EQ(python(script), QStringLiteral("made"));

    for (const char* name : {"climb", "other", "big", "hidden"}) {
        manager.ImportSavedLayouts(nullptr, zips + QLatin1Char('/') + QString::fromUtf8(name) + ".KLF");
        EXPECT_TRUE(QDir(dir.Path() + QStringLiteral("/LayoutTemplateDB")).entryList(QDir::Files).isEmpty()) << name;
    }
    // This is where "../x.xml" leads when it is resolved from the layout folder.
    EXPECT_FALSE(QFile::exists(dir.Path() + QStringLiteral("/x.xml")));
    // note.txt contains a proper layout and is still reported as no XML document, so the file name
    // counts and not just the content.
    EXPECT_TRUE(texts(boxes).contains(
        QStringLiteral("Import Layouts! | These files are no layouts and were not imported: \rTemplate.xml: its root "
                       "element is \"Template\", not \"LayoutTemplate\"\rnote.txt: no XML document")))
        << texts(boxes).join('\n').toStdString();
    // The message spells the character out as <U+202E>, so that the text of the message is not
    // itself turned around. Well 0/0 is given as row and column counted from zero.
    EXPECT_TRUE(texts(boxes).contains(
        QStringLiteral("Import Layouts! | These files are no layouts and were not imported: \rHidden.xml: The content "
                       "name \"S<U+202E>1\" of well 0/0 holds a control, text direction or invisible character.")))
        << texts(boxes).join('\n').toStdString();

    // Put into the store by hand, the layout is refused when loaded, with the reason.
    {
        // Writes past the import and its checks, so loading has to do its own. The enclosing block
        // closes the file, which makes sure its content is on disk before the manager reads it.
        QFile hidden(dir.Path() + QStringLiteral("/LayoutTemplateDB/Hidden.xml"));
        ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
        hidden.write(hiddenLayout.toUtf8());
    }
    boxes.Clear();
    EXPECT_FALSE(manager.LoadSavedLayout(QStringLiteral("Hidden")));
    EXPECT_EQ(texts(boxes),
        QStringList {QStringLiteral("Layout File Error | Selected layout file corrupt!\rThe content name "
                                    "\"S<U+202E>1\" of well 0/0 holds a control, text direction or invisible "
                                    "character.")});
    // Removed so that the listing after the drop holds only what the drop brought in.
    QFile::remove(dir.Path() + QStringLiteral("/LayoutTemplateDB/Hidden.xml"));

    // Dropped files: ".klf" in any case is imported, the others are listed.
    boxes.Clear();
    const QString good = zips + QStringLiteral("/good.klf");
    python(QStringLiteral("import zipfile\nwith zipfile.ZipFile('%1','w') as z: z.writestr('Dropped.xml', '%2')")
               .arg(good, layout));
    calls.clear();
    // The two text files do not exist on disk; they are sorted out by their suffix alone and
    // listed together in one box. One reload of the list is expected for the whole drop.
    manager.ImportDroppedLayouts({good, zips + QStringLiteral("/a.txt"), zips + QStringLiteral("/b.TXT")});
    EXPECT_EQ(savedNames(), QStringList {QStringLiteral("Dropped")});
    EXPECT_EQ(calls, QStringList {QStringLiteral("reload")});
    EXPECT_EQ(texts(boxes),
        QStringList {QStringLiteral(
            "Import Layouts! | Only .KLF files can be imported! These files are not imported: \ra.txt\rb.TXT")});
}

// Sets the change flags of the current layout directly, row by row, and checks which audit entries
// and which modified mark a write of the layout produces.
TEST_F(LayoutManagerTest, AuditEntriesAndModifiedMarkPerKindOfChange)
{
    ScopedProcessManager processes;
    TProcessChain& chain
        = processes.OpenRun(TestRunBuilder(96)
                                .Content(QStringLiteral("A"), QStringLiteral("B"), {QStringLiteral("A01")})
                                .FillPlate()
                                .Build(),
            4);
    manager.ApplyUserLayout(&chain, false);
    ASSERT_TRUE(manager.CurrentLayout());

    const struct {
        // Pointers to the flag members, so that a row can name any combination of changes to
        // switch on.
        std::vector<bool TLayoutContainer::*> flags;
        // The entries have an order of their own, independent of the order in the row: the fourth
        // row lists sample IDs, dilutions and concentrations, but the entries come as
        // concentrations, dilutions and sample IDs.
        QStringList entries;
        // A change of plate IDs alone gives the small "m"; as soon as another change is involved
        // it is "M". Null stands for no mark at all.
        const char* mark;
    } rows[] = {
        {{&TLayoutContainer::PlateIDsChanged}, {QStringLiteral("4: Plate IDs changed!")}, "4: m"},
        {{&TLayoutContainer::PlateIDsChanged, &TLayoutContainer::ContentChanged},
            {QStringLiteral("4: Layout content changed!"), QStringLiteral("4: Plate IDs changed!")}, "4: M"},
        {{&TLayoutContainer::ConcUnitChanged, &TLayoutContainer::PLCChanged},
            {QStringLiteral("4: Concentration unit changed!"), QStringLiteral("4: Path Length Correction changed!")},
            "4: M"},
        {{&TLayoutContainer::SampleIDsChanged, &TLayoutContainer::DilutionsChanged,
             &TLayoutContainer::ConcentrationsChanged},
            {QStringLiteral("4: Standard concentration values changed!"),
                QStringLiteral("4: Dilution factors changed!"), QStringLiteral("4: Sample IDs changed!")},
            "4: M"},
        {{}, {}, nullptr},
    };
    for (const auto& row : rows) {
        audit.Entries.clear();
        audit.Marks.clear();
        calls.clear();
        manager.CurrentLayout()->ClearChangeFlags();
        for (bool TLayoutContainer::*flag : row.flags)
            manager.CurrentLayout()->*flag = true;
        // Without this mark an unforced write puts nothing into the node, as the last part of the
        // test shows.
        chain.SetUserLayout(true);
        TXMLDocument document;
        pugi::xml_node root = document.Document().append_child("TestrunProp");
        manager.SaveLayoutToNode(root, true, true, false);
        EXPECT_TRUE(root.child("Layout"));
        EXPECT_EQ(audit.Entries, row.entries);
        EXPECT_EQ(audit.Marks, row.mark ? QStringList {QString::fromUtf8(row.mark)} : QStringList());
        // The run list is reloaded just for changed plate IDs; whether that applies to the row is
        // read from the expected entry texts.
        EXPECT_EQ(calls.contains(QStringLiteral("run list")), row.entries.join(' ').contains("Plate IDs"));
    }

    // Without the user-layout mark only a forced write writes; never an entry without history.
    chain.SetUserLayout(false);
    audit.Entries.clear();
    TXMLDocument document;
    pugi::xml_node root = document.Document().append_child("TestrunProp");
    manager.SaveLayoutToNode(root, true, true, false);
    EXPECT_FALSE(root.child("Layout"));
    // Makes an entry due, so that the empty list below shows that the call left it out and not
    // that there was nothing to report.
    manager.CurrentLayout()->ContentChanged = true;
    manager.SaveLayoutToNode(root, false, false, true);
    EXPECT_TRUE(root.child("Layout"));
    EXPECT_TRUE(audit.Entries.isEmpty());
}

// Assigns the same layout twice, first untouched and then edited, and uses the call log to tell
// the two paths apart.
TEST_F(LayoutManagerTest, AnEqualLayoutRunsNoCallbackAndAChangedOneRebuildsThePlate)
{
    ScopedProcessManager processes;
    TProcessChain& chain
        = processes.OpenRun(TestRunBuilder(96)
                                .Content(QStringLiteral("A"), QStringLiteral("B"), {QStringLiteral("A01")})
                                .Content(QStringLiteral("A"), QStringLiteral("X1"), {QStringLiteral("A02")})
                                .Build(),
            5);
    manager.ApplyUserLayout(&chain, false);
    manager.ShowChangeLayoutDialog(false);
    calls.clear();
    QObject editor;
    manager.AssignLayoutToTestRuns(&editor);
    // An equal layout still releases the editor, but skips the callbacks and the saving, and the
    // run does not become a user-layout run.
    EXPECT_EQ(calls, QStringList {QStringLiteral("release")}) << "neither callback for an equal layout";
    EXPECT_FALSE(chain.IsUserLayout());

    // A second group named like the letters of the first ("a" and "AG") gets contents of its own.
    manager.ShowChangeLayoutDialog(false);
    TLayoutContainer* layout = manager.CurrentLayout();
    // A01 and A02 both end up as X1 but in different groups, so they must not share one content
    // object on the plate.
    layout->FindWell(0, 1)->Group = QStringLiteral("AG");
    // The blanks around the name must be trimmed; the group is expected as "a" below.
    layout->FindWell(0, 0)->Group = QStringLiteral(" a ");
    layout->FindWell(0, 0)->ContentName = QStringLiteral("X1");
    layout->FindWell(0, 0)->ContentID = CONTID_SAMPLE;
    layout->FindWell(0, 0)->SampleID = QStringLiteral("sid");
    layout->PlateIDs = {QStringLiteral("P1"), QString(), QString()};
    calls.clear();
    // The test sets no change flag, so the manager has to notice the difference from the layout's
    // data.
    manager.AssignLayoutToTestRuns(&editor);
    // The two callbacks enclose the rebuilding of the plate, and the settings are saved after it.
    // The editor is released at the start and again at the end.
    EXPECT_EQ(calls,
        (QStringList {QStringLiteral("release"), QStringLiteral("before"), QStringLiteral("after"),
            QStringLiteral("save settings"), QStringLiteral("release")}));
    EXPECT_TRUE(chain.IsUserLayout());
    EXPECT_EQ(chain.GetIDText(0), QStringLiteral("P1"));
    const TPlate* plate = chain.PlateManager()->GetPlate(0);
    // The plate counts wells from one and the layout from zero: GetWellAt(1, 2) is the well set
    // through FindWell(0, 1).
    const TWell* a01 = plate->GetWellAt(1, 1);
    const TWell* a02 = plate->GetWellAt(1, 2);
    ASSERT_TRUE(a01->Content() && a02->Content());
    EXPECT_NE(a01->Content(), a02->Content());
    EXPECT_EQ(a01->Group()->Name(), QStringLiteral("a"));
    EXPECT_EQ(a02->Group()->Name(), QStringLiteral("AG"));
    EXPECT_EQ(a01->SampleId(), QStringLiteral("sid"));
    // The original group "A" has to disappear with its last well; otherwise there would be three
    // groups.
    EXPECT_EQ(plate->GroupCount(), 2);
}

// The spectrum selection lists follow the blanks of the applied layout: the blank-corrected spectra and their
// entry go with the last blank and come back with a new one; a run without spectra never offers them.
TEST_F(LayoutManagerTest, AppliedBlanksDecideTheBlankCorrectedSpectraAndTheirSelectionEntry)
{
    struct Case {
        const char* name;
        bool spectral;
        TContentID a01;
        bool available;
        // When the blank-corrected spectra are offered, their entry takes index 1 and the next
        // free index is 2. Otherwise the index is -1 and the next entry moves up to 1.
        int secondIndex;
        int nextIndex;
    };
    const Case cases[] = {
        {"spectra, blank removed", true, CONTID_SAMPLE, false, -1, 1},
        {"spectra, blank back", true, CONTID_BLANK, true, 1, 2},
        {"no spectra, blank", false, CONTID_BLANK, false, -1, 1},
    };
    ScopedProcessManager processes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRunBuilder builder(96);
        if (c.spectral)
            builder.MeasurementType(MESSID_SPECTRO).Spectra(400, 450, 10);
        TProcessChain& chain = processes.OpenRun(
            builder.Content(QStringLiteral("A"), QStringLiteral("B"), {QStringLiteral("A01")})
                .Content(QStringLiteral("A"), QStringLiteral("X1"), {QStringLiteral("A02"), QStringLiteral("A03")})
                .Build(),
            20);
        manager.ApplyUserLayout(&chain, false);
        // Used again after the first apply, so this relies on applying a layout without replacing
        // the well entries of the current one.
        TWellContent* a01 = manager.CurrentLayout()->FindWell(0, 0);
        // Removed first, so that the blank comes back as a change.
        if (c.a01 == CONTID_BLANK) {
            a01->ContentID = CONTID_SAMPLE;
            a01->ContentName = QStringLiteral("X2");
            manager.ApplyLayoutToChain(true);
        }
        // Starts from the opposite of the expected value, so that a value left over from the
        // previous case cannot pass for a result.
        BlankCorrectedSpectraAvailable = !c.available;
        a01->ContentID = c.a01;
        a01->ContentName = c.a01 == CONTID_BLANK ? QStringLiteral("B") : QStringLiteral("X3");
        manager.ApplyLayoutToChain(true);
        EXPECT_EQ(BlankCorrectedSpectraAvailable, c.available);
        EXPECT_EQ(SpectrumSelectionState().SecondSpectraIndex, c.secondIndex);
        EXPECT_EQ(SpectrumSelectionState().NextIndex, c.nextIndex);
        // The flag and the process have to agree: the spectra exist exactly when they are offered.
        EXPECT_EQ(chain.GetRawDataProcess()->BlankCorrectedSpectra() != nullptr, c.available);
        manager.Clear();
    }
    // The flag and the view state are global and outlive the test, so they are put back here.
    BlankCorrectedSpectraAvailable = false;
    SetViewStateFromProcess(0);
}

// Two closed runs answer with their measured wells, and the chosen layout fits only one of them.
// The run that fits is assigned and marked; the other is reported and left alone.
TEST_F(LayoutManagerTest, AssignmentToClosedRunsChecksTheirMeasuredWells)
{
    ClosedRuns runs;
    runs.Wells[1] = PlateGeometryWellNames(96);
    QStringList withoutH = PlateGeometryWellNames(96);
    // The names run row by row with 12 wells each, so keeping the first 84 leaves rows A to G and
    // drops row H.
    withoutH.erase(withoutH.begin() + 84, withoutH.end());
    runs.Wells[2] = withoutH;
    AssignmentStore settings;
    TScopedInstall<IFormSettings> settingsInstall {FormSettingsInstance(), &settings};
    ScopedProcessManager processes;

    // Besides A01 the layout needs H12, which run 1 has measured and run 2 has not.
    saveLayout(QStringLiteral("Uses H12"), 7, 11);
    manager.Clear();
    manager.ShowAssignLayoutDialogForRuns(96, true, {1, 2}, nullptr);
    manager.SetAssignRuns({{1, QStringLiteral("Run one")}, {2, QStringLiteral("Run two")}});
    // Code 0 assigns the selected layout. Other tests use 2 for editing a saved layout and 3 for a
    // new one.
    manager.ManageLayoutsConfirm(0, QStringLiteral("Uses H12"));
    EXPECT_EQ(settings.Assigned, std::vector<int32_t> {1});
    EXPECT_EQ(audit.Marks, QStringList {QStringLiteral("1: M")});
    // A run that was left out is named by its title with the run number in brackets, both taken
    // from the list passed to SetAssignRuns.
    EXPECT_EQ(texts(boxes),
        QStringList {
            QStringLiteral("Assign Layout | The Layout of the following test runs \rdoes not contain the "
                           "selected layout.\rThe layout was not assigned for these test runs: \rRun two (2)")});
}

// Covers the second half of an assignment to a closed run: the settings file holds the layout and
// an AssignLayout marker, and opening the run puts the layout onto its plate.
TEST_F(LayoutManagerTest, AnAssignedLayoutIsTakenOverWhenTheRunOpens)
{
    ScopedProcessManager processes;
    TProcessChain& chain = processes.OpenRun(TestRunBuilder(96).FillPlate().Build(), 1);
    // Describes a single well, H12 at row 7 and column 11, and a new plate ID. The other wells of
    // the filled plate are not part of the layout.
    const QByteArray assigned
        = "<SettingsClass><AssignLayout/><Layout><ConcUnit>mg</ConcUnit><PlateIDs><PlateID Nr=\"0\">new</PlateID>"
          "</PlateIDs><Wells><Well ContentName=\"B\"><Row>7</Row><Column>11</Column>"
          "<ContentID>CONTID_BLANK</ContentID><Group>A</Group><DilutionFactor>1</DilutionFactor>"
          "<Concentration>1</Concentration><SampleID/></Well></Wells></Layout></SettingsClass>";
    // Written after the run was opened but before the layout is applied, so it is ApplyUserLayout
    // that has to find it. The number in the file name is the run number.
    dir.WriteFile(QStringLiteral("TestrunSettings/TestrunProp1.xml"), assigned);
    manager.ApplyUserLayout(&chain, true);
    EXPECT_TRUE(audit.Entries.contains(QStringLiteral("1: User defined layout assigned!")))
        << audit.Entries.join('\n').toStdString();
    EXPECT_TRUE(chain.IsUserLayout());
    const TWell* h12 = chain.PlateManager()->GetPlate(0)->GetWellAt(8, 12);
    ASSERT_TRUE(h12->Content());
    EXPECT_EQ(h12->Content()->ContentId(), CONTID_BLANK);
    EXPECT_EQ(chain.PlateManager()->GetPlate(0)->GetWellAt(1, 1)->State(), 1) << "outside the layout";
    EXPECT_EQ(chain.GetIDText(0), QStringLiteral("new"));
    // Reads the file again, since the marker has to be gone from disk and not just from memory;
    // the next opening would meet it again.
    TXMLDocument taken(store.DocumentPath(QStringLiteral("TestrunSettings"), QStringLiteral("TestrunProp1")));
    ASSERT_TRUE(taken.LoadFromFile());
    EXPECT_FALSE(taken.DocumentElement().child("AssignLayout")) << "the marker is gone";
    EXPECT_TRUE(taken.DocumentElement().child("Layout"));
}

// A layout stored with a run, or assigned to it, whose content name a character reference turns around never
// reaches the plate: the user learns why, and the run shows its measured layout.
TEST_F(LayoutManagerTest, AStoredLayoutWithAHiddenNameIsRefused)
{
    ScopedProcessManager processes;
    for (const int32_t run : {1, 2}) {
        // Run 1 has the layout simply stored, run 2 has it assigned through the marker, and both
        // ways in must refuse it.
        const bool assign = run == 2;
        SCOPED_TRACE(assign);
        TProcessChain& chain = processes.OpenRun(TestRunBuilder(96).FillPlate().Build(), run);
        const QByteArray stored = QByteArray("<SettingsClass>") + (assign ? "<AssignLayout/>" : "")
            + "<Layout><Wells><Well ContentName=\"S&#x202E;1\"><Row>7</Row><Column>11</Column>"
              "<ContentID>CONTID_BLANK</ContentID><Group>A</Group></Well></Wells></Layout></SettingsClass>";
        dir.WriteFile(QStringLiteral("TestrunSettings/TestrunProp%1.xml").arg(run), stored);
        boxes.Clear();
        manager.ApplyUserLayout(&chain, true);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("The content name \"S<U+202E>1\" of well 7/11")))
            << boxes.Last().Text.toStdString();
        EXPECT_FALSE(chain.IsUserLayout());
        const TWell* h12 = chain.PlateManager()->GetPlate(0)->GetWellAt(8, 12);
        ASSERT_TRUE(h12->Content());
        // FillPlate gave H12 a measured content, and the blank from the refused layout must not
        // have replaced it.
        EXPECT_NE(h12->Content()->ContentId(), CONTID_BLANK);
        // For the assigned run this also means that no assignment may be recorded when the layout
        // was refused.
        EXPECT_TRUE(audit.Entries.isEmpty()) << audit.Entries.join('\n').toStdString();
    }
}

// Closing a run deletes its chain without telling the manager: the manager forgets it and a later run opened into
// a chain at the same place reads its own stored layout.
TEST_F(LayoutManagerTest, AClosedRunsChainIsForgotten)
{
    ScopedProcessManager processes;
    TProcessChain& chain = processes.OpenRun(TestRunBuilder(96).FillPlate().Build(), 1);
    manager.ApplyUserLayout(&chain, false);
    // Sets the mark on the chain, so that the later false from the manager can only come from
    // having let go of the chain.
    chain.SetUserLayout(true);
    ASSERT_EQ(manager.Chain(), &chain);
    ASSERT_TRUE(manager.IsUserLayout());
    // From here on the reference to the chain is dangling, so the checks below ask only the
    // manager.
    processes.DeleteChain(chain.GetChainID());
    EXPECT_EQ(manager.Chain(), nullptr);
    EXPECT_FALSE(manager.IsUserLayout());
    EXPECT_FALSE(manager.IsLayoutChanged());
    EXPECT_EQ(manager.CurrentLayout(), nullptr);
    TProcessChain& next = processes.OpenRun(TestRunBuilder(96).FillPlate().Build(), 2);
    manager.ApplyUserLayout(&next, false);
    EXPECT_EQ(manager.Chain(), &next);
    EXPECT_NE(manager.CurrentLayout(), nullptr);
}

// Checks two reasons for refusal in turn: a signed run and a user without the right to change
// layouts. The number of times the editor was shown and the number of boxes tell whether a call
// was refused with a message.
TEST_F(LayoutManagerTest, ExecuteOnlyUsersAndSignedRunsAreRefused)
{
    ScopedProcessManager processes;
    TProcessChain& chain = processes.OpenRun(TestRunBuilder(96).FillPlate().Build(), 6);
    manager.ApplyUserLayout(&chain, false);
    chain.MarkSigned();
    int shown = 0;
    windows.ShowEditor = [&](TLayoutManager&, bool) { ++shown; };
    manager.SetDialogHooks(hooks);
    // Opens the layout of the run, which is signed, so a box must come instead of the editor. The
    // same call with true edits a saved layout and is not bound by the signature.
    manager.ShowChangeLayoutDialog(false);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(boxes.Count(), 1);
    manager.ShowChangeLayoutDialog(true);
    EXPECT_EQ(shown, 1) << "a saved layout is no run's";

    // An execute-only user may open the run's layout only as it was stored for it.
    TUserManager users;
    TScopedInstall<IUserManager> usersInstall {UserManagerInstance(), &users};
    ASSERT_TRUE(users.SetUser(QStringLiteral("Operator"), QStringLiteral("C:\\D\\"), QStringLiteral("C:\\U\\"), 1));
    boxes.Clear();
    // Each of the five actions has to end in exactly one box. The editor count stays at the one
    // opening from before, and no file may appear.
    for (const auto& action : std::vector<std::function<void()>> {
             [&] { manager.ShowChangeLayoutDialog(true); },
             [&] { EXPECT_FALSE(manager.SaveLayoutAs(QStringLiteral("Any"))); },
             [&] { manager.DeleteSavedLayouts({QStringLiteral("Any")}); },
             [&] { EXPECT_FALSE(manager.ImportSavedLayouts(nullptr, QStringLiteral("x.KLF"))); },
             [&] { manager.ManageLayoutsConfirm(3, QString()); },
         })
        action();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(boxes.Count(), 5);
    EXPECT_FALSE(QFile::exists(layoutPath(QStringLiteral("Any"))));
}

// Lets each step of writing a file fail once and checks that the saved layout keeps its old bytes
// until a write has gone through completely.
TEST_F(LayoutManagerTest, AFailedWriteLeavesTheSavedLayoutAsItWas)
{
    saveLayout(QStringLiteral("Kept"));
    const QByteArray before = readAll(layoutPath(QStringLiteral("Kept")));
    // Changes the layout in memory, so that a completed save would produce other bytes; without
    // this the comparisons could not tell a failed write from a finished one.
    manager.CurrentLayout()->FindWell(5, 5)->ContentID = CONTID_BLANK;
    for (FileCall call : {FileCall::Open, FileCall::Write, FileCall::Fsync, FileCall::Rename}) {
        ScopedFileFailure failure(call, 1);
        EXPECT_FALSE(manager.SaveLayoutAs(QStringLiteral("Kept"))) << fileCallName(call);
        // Shows that the save really reached this kind of call; if it did not, the row would prove
        // nothing.
        EXPECT_TRUE(failure.fired()) << fileCallName(call);
        EXPECT_EQ(readAll(layoutPath(QStringLiteral("Kept"))), before) << fileCallName(call);
    }
    // The failure ended with its scope, and the changes in memory survived the failed attempts, so
    // the same save now succeeds.
    EXPECT_TRUE(manager.SaveLayoutAs(QStringLiteral("Kept")));
    EXPECT_NE(readAll(layoutPath(QStringLiteral("Kept"))), before);
}

// First imports without disturbance to learn the bytes before and after, then repeats the import
// with one file call failing at a time. The archive holds C03 and the store H08, so the two states
// differ.
TEST_F(LayoutManagerTest, AFailedImportKeepsTheLayoutItWouldReplace)
{
    ScopedScriptedFileDialogs files;
    saveLayout(QStringLiteral("Kept"), 2, 2);
    const QString archive = dir.Path() + QStringLiteral("/kept.KLF");
    files.EnqueueFile(archive);
    ASSERT_TRUE(manager.ExportSavedLayouts({QStringLiteral("Kept")}));
    QFile::remove(layoutPath(QStringLiteral("Kept")));
    saveLayout(QStringLiteral("Kept"), 7, 7);
    const QString path = layoutPath(QStringLiteral("Kept"));
    const QByteArray before = readAll(path);
    // Writes the old bytes directly and not through the manager, so that each round starts from
    // the same file whatever the round before did to it.
    const auto restore = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(before);
    };
    const auto importAnsweringYes = [&] {
        boxes.Clear();
        boxes.EnqueueButton(1);
        return manager.ImportSavedLayouts(nullptr, archive);
    };
    ASSERT_TRUE(importAnsweringYes());
    const QByteArray imported = readAll(path);
    // If both were equal, the check for old or imported content below would be meaningless.
    ASSERT_NE(imported, before);
    restore();

    // Every call of the file layer in turn fails: the saved layout is then the old one or the imported one, whole;
    // a failed write into the store says so and keeps the old one.
    int keptAndReported = 0;
    for (FileCall call : {FileCall::Open, FileCall::Read, FileCall::Write, FileCall::Fsync, FileCall::Rename}) {
        // Lets the first call of a kind fail, then the second, and so on. The loop ends when an
        // import finishes without the failure firing: if an import made three such calls, round
        // four would be the last.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(fileCallName(call))).arg(n).toStdString());
            bool fired = false;
            {
                // The inner block lifts the failure before the file is read and restored, so that
                // it hits the import and not the test's own access.
                ScopedFileFailure failure(call, n);
                importAnsweringYes();
                fired = failure.fired();
            }
            const QByteArray now = readAll(path);
            EXPECT_TRUE(now == before || now == imported);
            // Counts the rounds in which the old layout was kept and the user was told. Not every
            // failure leads to this text, so it is counted and not demanded in each round.
            if (now == before && texts(boxes).join(QLatin1Char('\n')).contains(QStringLiteral("could not be imported")))
                ++keptAndReported;
            // Comes before the break, so that the next kind of call also starts from the old file.
            restore();
            if (!fired)
                break;
        }
    }
    // At least one failure must have taken the path with the message, or that path was never
    // tried.
    EXPECT_GT(keptAndReported, 0);
}

namespace {

// An open run with a chain of evaluations and its layout in the editor, plus a recalculation
// counter on each process. Tests change the layout, assign it and then ask which processes
// calculated again.
struct AssayRun {
    explicit AssayRun(TLayoutManager& manager)
        : chain(processes.OpenRun(AssayKineticRun(96, 6, 1), 2))
        , assay(BuildAssayChain(chain))
    {
        manager.ApplyUserLayout(&chain, false);
        manager.ShowChangeLayoutDialog(false);
        // Attached only after the chain is built and the layout applied, so the counters see just
        // what the test causes. The processes keep pointers into the map, which stay valid because
        // a std::map does not move its entries when others are added.
        for (int i = 0; i < chain.GetProcessCount(); ++i)
            chain.GetProcessByIndex(i)->AddObserver(&counters[chain.GetProcessByIndex(i)]);
    }
    // Takes the counters off before the map is destroyed. It goes through the processes that exist
    // now, because a test may have closed some of them.
    ~AssayRun()
    {
        for (int i = 0; i < chain.GetProcessCount(); ++i)
            chain.GetProcessByIndex(i)->RemoveObserver(&counters[chain.GetProcessByIndex(i)]);
    }
    int recalculations(TEvaluationProcess* process) { return counters[process].Count; }

    // The order matters: the chain is opened from this manager and the evaluations are built on
    // the chain, and members are initialised in the order they are declared.
    ScopedProcessManager processes;
    TProcessChain& chain;
    AssayChain assay;
    std::map<const TEvaluationProcess*, RecalcCounter> counters;
};

} // namespace

// Concentrations matter only from the standard calculation on, so the steps before it must not run
// again.
TEST_F(LayoutManagerTest, AChangedStandardConcentrationRecalculatesOnlyTheStandards)
{
    AssayRun run(manager);
    TLayoutContainer* layout = manager.CurrentLayout();
    int changed = 0;
    for (auto& entry : layout->Wells)
        if (entry->ContentID == CONTID_STANDARD && entry->ContentName == QStringLiteral("S1")) {
            // Changes all wells of S1 alike, so that the replicates still agree on one
            // concentration.
            entry->Concentration *= 2;
            ++changed;
        }
    // Makes sure the run has S1 wells at all; without them the assignment would have nothing to
    // recalculate.
    ASSERT_GT(changed, 0);
    layout->ConcentrationsChanged = true;
    boxes.EnqueueButton(1);
    QObject editor;
    manager.AssignLayoutToTestRuns(&editor);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Changing Layout"));
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("Changing the standard concentration values leads to "
                                                          "recalculation\rof the performed standard calculation(s)")))
        << boxes.Last().Text.toStdString();
    EXPECT_EQ(run.recalculations(run.assay.Raw), 0);
    EXPECT_EQ(run.recalculations(run.assay.Correction), 0);
    EXPECT_EQ(run.recalculations(run.assay.Statistics), 0);
    EXPECT_EQ(run.recalculations(run.assay.Slope), 0);
    // At least one, since the number of passes is not fixed here; the zeros above are exact.
    EXPECT_GE(run.recalculations(run.assay.Standards), 1);
    // Recalculating must not close any process, so the six from the start are still there.
    EXPECT_EQ(run.chain.GetProcessCount(), 6);
}

// Asks twice with the same edited layout: No must leave the run and the editor as they were, Yes
// must carry the removal through.
TEST_F(LayoutManagerTest, RemovingTheBlanksAsksAndClosesTheBlankCorrectionAndItsDependants)
{
    AssayRun run(manager);
    TLayoutContainer* layout = manager.CurrentLayout();
    for (auto& entry : layout->Wells)
        if (entry->ContentID == CONTID_BLANK) {
            // The wells stay in the layout and only lose their content, so the plate keeps its
            // shape.
            entry->ContentID = CONTID_UNDEF;
            entry->ContentName.clear();
        }
    layout->ContentChanged = true;
    QObject editor;
    boxes.EnqueueButton(2);
    calls.clear();
    manager.AssignLayoutToTestRuns(&editor);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Attention: Changing the layout can change your "
                                                            "calculations!\r\rChanging contents of wells leads to "
                                                            "recalculation of the already performed calculations!\r"
                                                            "Removing blanks deletes the performed blank correction")))
        << boxes.Last().Text.toStdString();
    EXPECT_TRUE(boxes.Last().Text.endsWith(QStringLiteral("\rDo you want to proceed?")));
    EXPECT_TRUE(calls.isEmpty()) << "No keeps the editor open and the run unchanged";
    EXPECT_EQ(run.chain.GetProcessCount(), 6);
    EXPECT_TRUE(run.chain.PlateManager()->GetPlate(0)->HasContentType(CONTID_BLANK));

    // The editor's layout still has the blanks removed, so nothing has to be edited again before
    // the second attempt.
    boxes.EnqueueButton(1);
    manager.AssignLayoutToTestRuns(&editor);
    EXPECT_FALSE(run.chain.PlateManager()->GetPlate(0)->HasContentType(CONTID_BLANK));
    // Down from six processes to one, as the rest depended directly or indirectly on the blanks.
    EXPECT_EQ(run.chain.GetProcessCount(), 1) << "the correction and everything based on it are closed";
}

// Follows a layout from the button for a new one through naming and saving to the button for
// editing it. The editor, the plate size choice and the name dialog are scripted.
TEST_F(LayoutManagerTest, ManageLayoutsButtonsOpenTheEditorOnANewOrASavedLayout)
{
    std::vector<bool> editorModes;
    std::optional<int> plateChoice;
    windows.ShowEditor = [&](TLayoutManager&, bool savedMode) { editorModes.push_back(savedMode); };
    windows.CloseManageLayouts = [this] { calls << QStringLiteral("close manage"); };
    // Reads the variable at the time of the call, so the test changes the answer by assigning to
    // it. An empty value stands for a cancelled choice.
    hooks.SelectPlateSize = [&] { return plateChoice; };
    QObject caller;
    hooks.CallerFormDone = [&](QObject* form) { calls << (form == &caller ? QStringLiteral("caller") : QString()); };
    manager.SetDialogHooks(hooks);

    // New, cancelled: nothing opens.
    manager.ManageLayoutsConfirm(3, QString());
    EXPECT_TRUE(editorModes.empty());
    EXPECT_FALSE(manager.CurrentLayout());

    // The choice is a position in the list of sizes, not a number of wells: 5 leads to the
    // 384-well plate.
    plateChoice = 5;
    manager.ManageLayoutsConfirm(3, QString());
    ASSERT_EQ(editorModes, std::vector<bool> {true});
    EXPECT_EQ(manager.CurrentLayout()->PlateSize, 384);
    EXPECT_EQ(manager.CurrentLayout()->Wells.size(), 384u);
    // An empty name marks the layout as not saved yet, which is why saving it has to ask for one.
    EXPECT_TRUE(manager.EditedLayoutName().isEmpty());

    // Saving the new layout asks for its name; the check runs on what was entered.
    QStringList offered;
    // Plays the dialog: offers names until the check accepts one, then hands that one over.
    // "bad|name" fails because of the "|", so two names are offered in total.
    windows.AskNewLayoutName
        = [&](std::function<bool(const QString&)> check, std::function<void(const QString&)> accepted) {
              for (const QString& name : {QStringLiteral("bad|name"), QStringLiteral("Big plate")}) {
                  offered << name;
                  if (check(name)) {
                      accepted(name);
                      return;
                  }
              }
          };
    manager.SetDialogHooks(hooks);
    // Row 15 and column 23 are the last well of the 384-well plate, listed as P24 below.
    manager.CurrentLayout()->FindWell(15, 23)->ContentID = CONTID_BLANK;
    calls.clear();
    manager.SaveEditedLayout();
    EXPECT_EQ(offered.size(), 2);
    EXPECT_EQ(manager.EditedLayoutName(), QStringLiteral("Big plate"));
    EXPECT_EQ(calls, (QStringList {QStringLiteral("release"), QStringLiteral("reload")}));
    const TSavedLayoutList saved = kivo::ReadSavedLayouts();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].PlateSize, 384);
    EXPECT_EQ(saved[0].UsedWells, QStringLiteral("P24;"));

    // Edit on a missing or no selection is refused; Edit of the saved one opens it in saved-layout mode.
    boxes.Clear();
    manager.ManageLayoutsConfirm(2, QString());
    manager.ManageLayoutsConfirm(2, QStringLiteral("Gone"));
    EXPECT_EQ(texts(boxes),
        (QStringList {QStringLiteral("No layout selected | Please select one layout!"),
            QStringLiteral("Layout file not exists | A layout with this name does not exists! Please select a valid "
                           "layout!")}));
    // Makes the caller known to the manager, which has to report back to this form once the manage
    // window closes.
    manager.ShowAssignLayoutDialogForRuns(384, false, {}, &caller);
    calls.clear();
    manager.ManageLayoutsConfirm(2, QStringLiteral("Big plate"));
    EXPECT_EQ(editorModes, (std::vector<bool> {true, true}));
    EXPECT_EQ(manager.EditedLayoutName(), QStringLiteral("Big plate"));
    EXPECT_EQ(UsedWellsText(*manager.CurrentLayout()), QStringLiteral("P24;"));
    // The manage window closes first, then the form that opened it is told.
    EXPECT_EQ(calls, (QStringList {QStringLiteral("close manage"), QStringLiteral("caller")}));
}

// Follows the comparison from a manager without a chain, through a run with nothing stored, to a
// run with a stored layout.
TEST_F(LayoutManagerTest, TheLayoutCountsAsChangedAgainstTheStoredOne)
{
    ScopedProcessManager processes;
    TProcessChain& chain = processes.OpenRun(TestRunBuilder(96).FillPlate().Build(), 8);
    EXPECT_FALSE(manager.IsLayoutChanged()) << "no chain";
    manager.ApplyUserLayout(&chain, true);
    EXPECT_FALSE(manager.IsLayoutChanged());
    chain.SetUserLayout(true);
    EXPECT_TRUE(manager.IsLayoutChanged()) << "nothing stored: the chain's mark";

    TXMLDocument document;
    pugi::xml_node root = document.Document().append_child("SettingsClass");
    manager.SaveLayoutToNode(root, false, true, false);
    // Stores the current layout where the manager looks for that of run 8. The chain's mark is
    // still set, so the following false shows that a stored layout takes precedence over the mark.
    dir.WriteFile(QStringLiteral("TestrunSettings/TestrunProp8.xml"), document.SaveToText());
    EXPECT_FALSE(manager.IsLayoutChanged()) << "equal to the stored layout";
    // No change flag is set, so the difference has to come from comparing the wells with the
    // stored ones.
    manager.CurrentLayout()->FindWell(0, 0)->SampleID = QStringLiteral("new");
    EXPECT_TRUE(manager.IsLayoutChanged());
}
