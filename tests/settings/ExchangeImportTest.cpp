// The imports of template and layout exchange files. Cut short and failed at every file call: a child process of
// this program runs the import with the file layer's kill armed at call n, for every n; in the process itself
// every call of every kind fails in turn, once and from then on (a full disk), with ENOSPC and EIO. The store then
// holds the old document or the imported one, whole; the import answers which; a failed write into the store says
// so with its reason; and the next import replaces the document and leaves nothing behind. An entry whose name
// hides what it is never reaches the store.
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "data/zip/ZipArchive.h"
#include "platform/FileFailureHook.h"
#include "platform/PosixIo.h"
#include "settings/layouts/LayoutManager.h"
#include "settings/templates/ManageTemplates.h"
#include "settings/templates/TemplateFiles.h"
#include "tests/support/FakeDALInterface.h"
#include "tools/harness/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

const char kKindVariable[] = "KIVO_IMPORT_KIND";
const char kRootVariable[] = "KIVO_IMPORT_ROOT";
const char kArchiveVariable[] = "KIVO_IMPORT_ARCHIVE";
const char kKillVariable[] = "KIVO_IMPORT_KILL_AT";
constexpr int kChildDeadlineMs = 60000;
// Calls failed after the first one of a full disk: more than an import makes.
constexpr int kFullDiskCalls = 200;

struct ExchangeKind {
    const char* Name;
    const char* Store;
    const char* Extension;
    const char* Old;
    const char* Imported;
};

void PrintTo(const ExchangeKind& kind, std::ostream* out)
{
    *out << kind.Name;
}

const ExchangeKind kTemplate {"template", "UserTemplateDB", "KTF", "<Template Name=\"Kept\" Version=\"old\"/>",
    "<Template Name=\"Kept\" Version=\"imported\"><Object ID=\"TProcessChain\"/></Template>"};
const ExchangeKind kLayout {"layout", "LayoutTemplateDB", "KLF", "<LayoutTemplate Version=\"old\"/>",
    "<LayoutTemplate Version=\"imported\"><Layout PlateSize=\"96\"/></LayoutTemplate>"};

// The import as the user starts it on a dropped file, answering Yes to replacing the document.
bool runImport(const QString& kind, const QString& archive)
{
    if (kind == QLatin1String(kTemplate.Name))
        return ImportTemplateArchive(archive, nullptr);
    TLayoutManager manager;
    return manager.ImportSavedLayouts(nullptr, archive);
}

QByteArray documentBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

// Runs only as the child that the kill tests start and kill.
TEST(ExchangeImportChild, Import)
{
    const QString root = qEnvironmentVariable(kRootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "the child that the import kill test kills";
    FolderDocumentStore store(root);
    ScopedScriptedMessageBoxes boxes;
    boxes.EnqueueButton(1);
    int calls = 0;
    {
        ScopedFileKill kill(qEnvironmentVariableIntValue(kKillVariable));
        runImport(qEnvironmentVariable(kKindVariable), qEnvironmentVariable(kArchiveVariable));
        calls = kill.calls();
    }
    std::printf("calls %d\n", calls);
    std::fflush(stdout);
}

namespace {

class ExchangeImportFaults : public ::testing::TestWithParam<ExchangeKind> {
protected:
    void SetUp() override
    {
        ResetProgramState();
        const ExchangeKind& kind = GetParam();
        ASSERT_TRUE(QDir().mkpath(dir.FilePath(QLatin1String(kind.Store))));
        restore();
        const QString document = dir.WriteFile(QStringLiteral("in/Kept.xml"), kind.Imported);
        archive = dir.FilePath(QStringLiteral("Kept.") + QLatin1String(kind.Extension));
        TZip zip;
        zip.SetArcName(archive);
        zip.SetFiles(document);
        ASSERT_TRUE(zip.ZipFiles());
    }
    void TearDown() override { ResetProgramState(); }

    QString target() const { return dir.FilePath(QLatin1String(GetParam().Store) + QStringLiteral("/Kept.xml")); }
    QByteArray now() const { return documentBytes(target()); }
    void restore() const
    {
        QFile file(target());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(GetParam().Old);
    }
    // An archive of the imported document under a name (marked UTF-8) that holds the hidden character.
    QString archiveWithHidden(const QByteArray& hidden)
    {
        const QByteArray placeholder = "Kept" + QByteArray(hidden.size(), '_') + ".xml";
        const QString document
            = dir.WriteFile(QStringLiteral("named/") + QLatin1String(placeholder), GetParam().Imported);
        const QString named = dir.FilePath(QStringLiteral("Named.") + QLatin1String(GetParam().Extension));
        TZip zip;
        zip.SetArcName(named);
        zip.SetFiles(document);
        EXPECT_TRUE(zip.ZipFiles());
        QByteArray bytes = documentBytes(named);
        EXPECT_EQ(bytes.count(placeholder), 2); // the local and the central header
        bytes.replace(placeholder, "Kept" + hidden + ".xml");
        const auto markUtf8 = [&bytes](qsizetype flags) { bytes[flags + 1] = char(bytes[flags + 1] | 0x08); };
        markUtf8(6);
        markUtf8(bytes.indexOf("PK\x01\x02") + 8);
        QFile out(named);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size());
        return named;
    }
    QStringList storeEntries() const
    {
        return QDir(dir.FilePath(QLatin1String(GetParam().Store))).entryList(QDir::Files | QDir::Hidden);
    }
    bool importAnsweringYes()
    {
        boxes.Clear();
        boxes.EnqueueButton(1);
        return runImport(QLatin1String(GetParam().Name), archive);
    }
    QString boxTexts() const
    {
        QStringList texts;
        for (const auto& record : boxes.Records())
            texts << record.Text;
        return texts.join(QLatin1Char('|'));
    }
    // What a cut or failed import must leave for the next one: that one replaces the document and leaves only it.
    void expectNextImportFinishes()
    {
        EXPECT_TRUE(importAnsweringYes()) << boxTexts().toStdString();
        EXPECT_EQ(now(), QByteArray(GetParam().Imported));
        EXPECT_EQ(storeEntries(), QStringList {QStringLiteral("Kept.xml")});
        restore();
    }

    TempDir dir;
    FolderDocumentStore store {dir.Path()};
    ScopedScriptedMessageBoxes boxes;
    QString archive;
};

} // namespace

TEST_P(ExchangeImportFaults, AKillAtAnyFileCallLeavesTheOldOrTheImportedDocument)
{
    const ExchangeKind& kind = GetParam();
    int cutInStore = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        QProcess child;
        QProcessEnvironment env = ChildEnvironment(dir.FilePath(QStringLiteral("child-tmp")));
        env.insert(QLatin1String(kKindVariable), QLatin1String(kind.Name));
        env.insert(QLatin1String(kRootVariable), dir.Path());
        env.insert(QLatin1String(kArchiveVariable), archive);
        env.insert(QLatin1String(kKillVariable), QString::number(n));
        child.setProcessEnvironment(env);
        child.start(
            QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ExchangeImportChild.Import")});
        ASSERT_TRUE(child.waitForFinished(kChildDeadlineMs));
        const QByteArray document = now();
        EXPECT_TRUE(document == kind.Old || document == kind.Imported) << document.toStdString();
        if (child.exitStatus() != QProcess::CrashExit) {
            // The import ran whole: n passed its last changing call.
            const QByteArray out = child.readAllStandardOutput();
            EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("calls %1\n").arg(n - 1).toLatin1())) << out.toStdString();
            EXPECT_EQ(document, QByteArray(kind.Imported));
            break;
        }
        if (storeEntries().size() > 1)
            ++cutInStore;
        expectNextImportFinishes();
    }
    // Some kills cut the write into the store itself, leaving its temporary file there.
    EXPECT_GT(cutInStore, 0);
}

TEST_P(ExchangeImportFaults, AFailedFileCallOnceOrFromThenOnIsAnsweredAsWhatItLeft)
{
    const ExchangeKind& kind = GetParam();
    int reported = 0;
    for (FileCall call : {FileCall::Open, FileCall::Read, FileCall::Write, FileCall::Fsync, FileCall::Rename,
             FileCall::Unlink, FileCall::Lock})
        for (int error : {ENOSPC, EIO})
            for (bool fromThenOn : {false, true})
                for (int n = 1;; ++n) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 from call %3%4")
                                     .arg(QLatin1String(fileCallName(call)), io::errnoText(error))
                                     .arg(n)
                                     .arg(fromThenOn ? QStringLiteral(" on") : QString())
                                     .toStdString());
                    bool answer = false;
                    bool fired = false;
                    {
                        std::vector<std::unique_ptr<ScopedFileFailure>> failures;
                        for (int k = 0; k < (fromThenOn ? kFullDiskCalls : 1); ++k)
                            failures.push_back(std::make_unique<ScopedFileFailure>(call, n + k, error));
                        answer = importAnsweringYes();
                        fired = failures.front()->fired();
                    }
                    const QByteArray document = now();
                    EXPECT_TRUE(document == kind.Old || document == kind.Imported) << document.toStdString();
                    EXPECT_EQ(answer, document == kind.Imported);
                    if (document == kind.Old) {
                        // Never in silence; a failed write into the store names its reason.
                        EXPECT_FALSE(boxes.Records().empty());
                        if (boxTexts().contains(QStringLiteral("could not be imported"))) {
                            ++reported;
                            EXPECT_TRUE(boxTexts().contains(io::errnoText(error))) << boxTexts().toStdString();
                        }
                    }
                    expectNextImportFinishes();
                    if (!fired)
                        break;
                }
    EXPECT_GT(reported, 0);
}

// A C1 control, a direction control or a byte order mark would show the name as another one (an override turns
// "Kept\u202Elmx.exe" into what looks like "Keptexe.xml"): refused at the extraction, named with the character
// written out, and nothing reaches the store.
TEST_P(ExchangeImportFaults, AnEntryWhoseNameHidesCharactersIsRefused)
{
    const struct {
        const char* hidden;
        const char* shown;
    } cases[] = {
        {"\xC2\x85", "<U+0085>"},
        {"\xE2\x80\xAE", "<U+202E>"},
        {"\xE2\x81\xA7", "<U+2067>"},
        {"\xE2\x80\x8F", "<U+200F>"},
        {"\xD8\x9C", "<U+061C>"},
        {"\xEF\xBB\xBF", "<U+FEFF>"},
        {"\xE2\x80\x8B", "<U+200B>"},
        {"\xC2\xAD", "<U+00AD>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const QString named = archiveWithHidden(c.hidden);
        boxes.Clear();
        EXPECT_FALSE(runImport(QLatin1String(GetParam().Name), named));
        EXPECT_TRUE(boxTexts().contains(QStringLiteral("Kept") + QLatin1String(c.shown)
            + QStringLiteral(".xml refused: its name holds a control, text direction or invisible character!")))
            << boxTexts().toStdString();
        EXPECT_EQ(storeEntries(), QStringList {QStringLiteral("Kept.xml")});
        EXPECT_EQ(now(), QByteArray(GetParam().Old));
    }
}

INSTANTIATE_TEST_SUITE_P(Exchange, ExchangeImportFaults, ::testing::Values(kTemplate, kLayout),
    [](const ::testing::TestParamInfo<ExchangeKind>& info) { return std::string(info.param.Name); });
