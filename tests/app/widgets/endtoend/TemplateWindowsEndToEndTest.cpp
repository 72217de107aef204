// The template windows reached through the main window's commands on run 2 of the generated installation: a
// template created from the run and assigned to its protocol, assigned to the run, exported, imported over itself,
// deleted and dropped back in; a hostile archive moves nothing in.

#include "app/mainwindow/ChainParameters.h"
#include "app/mainwindow/commands/TemplateCommands.h"
#include "core/GlobalPaths.h"
#include "data/zip/ZipArchive.h"
#include "platform/FileFailureHook.h"
#include "settings/templates/Templates.h"
#include "settings/widgets/TemplateDialogs.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

#include <pugixml.hpp>

using namespace kivo;
using namespace kivo::test;

namespace {

// One name serves as the text typed into the dialog, the stem of the stored file ("Assay
// kinetic.xml"), the archive's entry and the grid row looked for, so these checks stay in step.
const QString Assay = QStringLiteral("Assay kinetic");

// Finds the window by type among the visible top-level widgets. A hidden one is passed over, and
// null means that none shows. The caller gets a plain pointer and does not own the window.
TManageTemplateDialog* manageForm()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TManageTemplateDialog*>(window); form && form->isVisible())
            return form;
    return nullptr;
}

// The entry names python3's zipfile module reads from the archive.
QStringList zipEntries(const QString& archive)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
            QStringLiteral("import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"),
            archive});
    // A python3 that does not start, runs past 30 seconds or exits with an error yields a marker
    // entry instead of an empty list, so the failure shows up in the comparison and cannot pass
    // for an archive without entries.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {QStringLiteral("<python3 failed>")};
    // print ends its output with a newline, so "Assay kinetic.xml\n" would split into the name and
    // an empty string; skipping empty parts leaves just the name.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Sorted by name, so two snapshots of an unchanged store compare equal. Hidden files are not
// listed.
QStringList storeFiles()
{
    return QDir(NativePath(TTemplateManager::GetUserTemplateDir())).entryList(QDir::Files, QDir::Name);
}

} // namespace

// The steps build on one another: the template created first is the one assigned, exported,
// overwritten, deleted and restored, and the exported archive is the source for both the import
// and the drop. A step moved or left out takes away what the later ones need, which is why the
// preconditions are ASSERTs.
TEST(TemplateWindowsEndToEnd, AssayKineticGoesThroughCreateAssignExportImportAndDelete)
{
    MainWindowOnRun w({2});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    ScriptedMessageBoxHandler& boxes = w.program.Boxes;
    const QString protocol = ChainStringParameter(w.Chain(), SP_TestName);
    ASSERT_FALSE(protocol.isEmpty());

    // Create: the run's description, the name typed, the protocol ticked.
    ASSERT_TRUE(w.Trigger(TestRunCommand::CreateTemplate));
    // The QPointer turns null when the dialog is destroyed, so the wait after the confirming click
    // can ask about the dialog without touching a deleted object.
    QPointer<TOpenOrSaveTemplateDialog> create = OpenOrSaveTemplateDialog();
    ASSERT_FALSE(create.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(create.data()));
    EXPECT_TRUE(create->DescriptionMemo()->toPlainText().contains(QStringLiteral("- Start with page:")));
    EXPECT_EQ(create->ProtocolCheck()->text(), protocol);
    EXPECT_TRUE(create->ProtocolCheck()->isChecked());
    // Selecting the whole text first lets the typed keys replace whatever name the field holds
    // instead of adding to it.
    create->NameEdit()->selectAll();
    QTest::keyClicks(create->NameEdit(), Assay);
    const int boxesBefore = boxes.Count();
    QTest::mouseClick(create->ConfirmButton(), Qt::LeftButton);
    EXPECT_EQ(boxes.Count(), boxesBefore) << w.LastBox();
    EXPECT_TRUE(QTest::qWaitFor([&] { return create.isNull() || !create->isVisible(); }, 5000));

    const QString path = QDir(NativePath(TTemplateManager::GetUserTemplateDir())).filePath(Assay + ".xml");
    {
        // The file is parsed with pugixml directly instead of being loaded through
        // TTemplateManager, so the checks see what was really written to disk.
        pugi::xml_document document;
        ASSERT_TRUE(document.load_file(path.toUtf8().constData())) << path.toStdString();
        const pugi::xml_node root = document.document_element();
        EXPECT_STREQ(root.name(), "Template");
        EXPECT_EQ(QString::fromUtf8(root.attribute("Name").value()), Assay);
        EXPECT_STREQ(root.attribute("HasCycles").value(), "True") << "run 2 is kinetic";
        EXPECT_EQ(QString::fromUtf8(root.child("AssignedProtocols").child("Protocol").text().get()), protocol);
        EXPECT_TRUE(root.child("Setting"));
    }

    // Assign it to the run: the run is loaded again from the template.
    ASSERT_TRUE(w.Trigger(TestRunCommand::AssignTemplate));
    QPointer<TOpenOrSaveTemplateDialog> assign = AssignTemplateDialog();
    ASSERT_FALSE(assign.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(assign.data()));
    ASSERT_TRUE(ClickRowShowing(assign->TemplateGrid(), Assay));
    EXPECT_TRUE(assign->ConfirmButton()->isEnabled());
    EXPECT_EQ(assign->Controller().AttributeCell(1, 3).Text, QStringLiteral("yes"));
    // The answer is queued before the click, because a box raised while the click is handled takes
    // its answer at once.
    boxes.EnqueueButton(1);
    QTest::mouseClick(assign->ConfirmButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return assign.isNull(); }, 10000));
    // The chain is asked for again here, since the reload may have replaced the one from before
    // the assignment; a pointer kept from then must not be used.
    ASSERT_NE(w.Chain(), nullptr);
    EXPECT_EQ(w.Chain()->GetRawDataTestRunID(), 2);

    // Manage Templates: export the template.
    ASSERT_TRUE(w.Trigger(TemplateCommand::ManageTemplates));
    TManageTemplateDialog* manage = manageForm();
    ASSERT_NE(manage, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manage));
    ASSERT_TRUE(ClickRowShowing(manage->Grid(), Assay));
    const QString archive = w.program.Native(QStringLiteral("assay.KTF"));
    w.program.Files.EnqueueFile(archive);
    QTest::mouseClick(manage->ExportButton(), Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(archive));
    // The whole list is compared: one entry, with no folder in front of its name.
    EXPECT_EQ(zipEntries(archive), QStringList({Assay + ".xml"}));

    // Importing it over the stored template asks first.
    boxes.Clear();
    // The boxes have just been cleared, so the first record below is the first box of this import.
    // The file and the answer must both be waiting before the click.
    w.program.Files.EnqueueFile(archive);
    boxes.EnqueueButton(1);
    QTest::mouseClick(manage->ImportButton(), Qt::LeftButton);
    ASSERT_GE(boxes.Count(), 1);
    EXPECT_EQ(
        boxes.Records().front().Text, QStringLiteral("A template with this name already exists! Overwrite?\r") + Assay);

    // Deleted, then dropped back in with its assignment.
    ASSERT_TRUE(ClickRowShowing(manage->Grid(), Assay));
    boxes.EnqueueButton(1);
    QTest::mouseClick(manage->DeleteButton(), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(w.form->Controller().Templates().TemplateListNames().contains(Assay));
    DropFiles(*manage, {archive});
    ASSERT_TRUE(QFile::exists(path));
    auto back = TTemplateManager::LoadTemplateFile(Assay, false, false, UserTemplateDBName);
    ASSERT_NE(back, nullptr);
    // The protocol ticked at creation comes back although the stored file was deleted, so the
    // assignment travels inside the archived XML.
    EXPECT_EQ(back->AssignedProtocols, QStringList({protocol}));
    EXPECT_TRUE(ClickRowShowing(manage->Grid(), Assay));
    EXPECT_TRUE(w.form->Controller().Templates().TemplateListNames().contains(Assay));

    // A hostile archive: nothing in it is a template, nothing moves in.
    const QString sources = w.program.Native(QStringLiteral("hostile"));
    QDir().mkpath(sources);
    QStringList files;
    // Each file fails for a different reason: no XML extension, well-formed XML with another root
    // element, and XML that breaks off inside its first tag.
    for (const auto& [name, bytes] : {std::pair {QStringLiteral("payload.sh"), QByteArray("rm -rf ~")},
             std::pair {QStringLiteral("Layout.xml"), QByteArray("<Layout/>")},
             std::pair {QStringLiteral("broken.xml"), QByteArray("<Template")}}) {
        // The file object ends with each pass, which flushes and closes the file before the
        // archive is packed from it.
        QFile out(QDir(sources).filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        files << out.fileName();
    }
    const QString hostile = w.program.Native(QStringLiteral("hostile.KTF"));
    TZip zip;
    zip.SetArcName(hostile);
    zip.SetFiles(files.join(kZipSpecSeparator));
    ASSERT_TRUE(zip.ZipFiles());
    // Taken after the drop put the template back, so the snapshot contains it; equal lists
    // afterwards mean that no file name was added or lost.
    const QStringList before = storeFiles();
    boxes.Clear();
    DropFiles(*manage, {hostile});
    EXPECT_EQ(storeFiles(), before);
    const QString said = boxes.Last().Text;
    // The wording after the opening parenthesis is left out of the comparison; only the start and
    // the end of the message are fixed. payload.sh was packed first but is named last.
    EXPECT_TRUE(said.startsWith(QStringLiteral("These files are no templates and were not imported: \rLayout.xml: its "
                                               "root element is \"Layout\", not \"Template\"\rbroken.xml: no "
                                               "readable XML document (")))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("\rpayload.sh: no XML document"))) << said.toStdString();
    manage->close();
}

// Create Template with a name that cannot be a file name: refused in the dialog with the reason, the dialog stays
// open and the store holds nothing new, no temporary file either. A name that can be one but whose save fails on a
// full disk is said with the system's reason.
TEST(TemplateWindowsEndToEnd, CreateRefusesAnUnstorableNameAndSaysAFailedSave)
{
    MainWindowOnRun w({2});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    ScriptedMessageBoxHandler& boxes = w.program.Boxes;
    const QDir store(NativePath(TTemplateManager::GetUserTemplateDir()));
    // Unlike storeFiles, this lists hidden and system files too, so a temporary file left under a
    // hidden name would be noticed.
    const auto storeEntries = [&] { return store.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); };
    const QStringList before = storeEntries();

    ASSERT_TRUE(w.Trigger(TestRunCommand::CreateTemplate));
    QPointer<TOpenOrSaveTemplateDialog> create = OpenOrSaveTemplateDialog();
    ASSERT_FALSE(create.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(create.data()));
    create->ProtocolCheck()->setChecked(false);
    // The 300 letters exceed the 255 that common file systems allow for a name, NUL is a reserved
    // device name on Windows, and U+200B has no visible shape, so the box has to spell out its
    // code.
    const struct {
        const char* what;
        QString name;
        QString says;
    } refused[] = {
        {"300 characters", QString(300, QLatin1Char('n')), QStringLiteral("too long for a file name")},
        {"a device name", QStringLiteral("NUL"), QStringLiteral("device")},
        {"an invisible character", QStringLiteral("Assay") + QChar(0x200B), QStringLiteral("<U+200B>")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        create->NameEdit()->setText(c.name);
        const int boxesBefore = boxes.Count();
        QTest::mouseClick(create->ConfirmButton(), Qt::LeftButton);
        // Exactly one new box per click makes sure that the last box read below belongs to this
        // name and not to the one before.
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("The name is not a valid Filename!\r")))
            << boxes.Last().Text.toStdString();
        EXPECT_TRUE(boxes.Last().Text.contains(c.says)) << boxes.Last().Text.toStdString();
        EXPECT_FALSE(create.isNull());
        EXPECT_TRUE(create->isVisible());
        EXPECT_EQ(storeEntries(), before);
    }

    create->NameEdit()->setText(QStringLiteral("Full disk"));
    const int boxesBefore = boxes.Count();
    {
        // The simulated failure lasts as long as this object, so the inner braces confine it to
        // the click; the wait and the checks run without it.
        const ScopedChangeFailure full(1, ENOSPC, true);
        QTest::mouseClick(create->ConfirmButton(), Qt::LeftButton);
    }
    // Here the dialog may close although nothing was saved, whereas a refused name keeps it open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return create.isNull() || !create->isVisible(); }, 5000));
    QStringList texts;
    // Collects just the boxes raised since the click: with 3 boxes before it, reading starts at
    // index 3, the fourth record. Joined into one text, the checks hold whether the message and
    // the system's reason come in one box or in several.
    for (int i = boxesBefore; i < boxes.Count(); ++i)
        texts << boxes.Records()[size_t(i)].Text;
    const QString said = texts.join(QLatin1Char('|'));
    EXPECT_TRUE(said.contains(QStringLiteral("The template Full disk could not be saved!\r"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("No space left on device"))) << said.toStdString();
    // No template; at most the temporary file a disk that refuses its removal too keeps, which the next write of
    // the name removes.
    EXPECT_EQ(store.entryList(QDir::Files, QDir::Name), before);
}
