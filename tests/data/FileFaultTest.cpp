// Every file operation, failed at each of its calls in turn: it reports the error and leaves the files as they
// were, with no temporary file behind; run again, it succeeds.
#include "core/GlobalPaths.h"
#include "core/XMLDocument.h"
#include "core/errors/AuditTrail.h"
#include "data/DataSet.h"
#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfTable.h"
#include "platform/FileFailureHook.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "tests/data/DalFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <functional>

using namespace kivo;

namespace {

using Snapshot = QMap<QString, QByteArray>; // file name below the folder -> bytes

// The files of a folder; lock files stay by design and are left out, table dates too (a run may pass midnight).
Snapshot snapshot(const QString& folder)
{
    Snapshot files;
    // Hidden entries are listed as well, so a leftover whose name starts with a dot counts as an
    // extra file when two snapshots are compared.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".lock")))
            continue;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        QByteArray bytes = f.readAll();
        // Bytes 1 to 3 of a dBASE header hold the date of the last update; 03 7C 03 05 is kept as
        // 03 00 00 00. Since restore writes the snapshot back, a restored table starts with a zero
        // date, which still compares equal because both sides are blanked. A file under four bytes
        // is kept as read, so a truncated table shows as a difference.
        if (path.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive) && bytes.size() >= 4)
            bytes.replace(1, 3, QByteArray(3, '\0'));
        // The key is relative so that restore can put the file back under the folder. QMap keeps
        // the keys sorted, which lets two snapshots be compared by their key lists alone.
        files.insert(QDir(folder).relativeFilePath(path), bytes);
    }
    return files;
}

// Rebuilds the folder from a snapshot. Only the folder itself is created, so the snapshot's files
// have to lie directly in it. A failed ASSERT leaves this function, not the test that called it.
void restore(const QString& folder, const Snapshot& files)
{
    // The whole folder goes, not just the files named in the snapshot: lock files and leftovers of
    // the previous run are not in it and would otherwise reach the next one.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f(QDir(folder).filePath(it.key()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << it.key().toStdString();
        f.write(it.value());
    }
}

// Every record of the tables in a folder, memo texts included, as read through the engine.
QStringList tableRows(const QString& folder)
{
    QStringList rows;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.DBF")}, QDir::Files)) {
        dbase::DbfTable t;
        if (!t.open(QDir(folder).filePath(name))) {
            // A table that does not open adds a row of its own, so it differs from the expected
            // rows instead of looking like a folder without tables.
            rows << QStringLiteral("%1 does not open: %2").arg(name, t.error().message);
            continue;
        }
        // The physical count is part of the result, so an added record shows up whatever its
        // values are.
        rows << QStringLiteral("%1: %2 records").arg(name).arg(t.physicalRecordCount());
        for (bool more = t.first(); more; more = t.next()) {
            QStringList values;
            for (int i = 0; i < t.fieldCount(); ++i)
                values << t.text(i);
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// One file operation under test. The test calls run both on freshly prepared files and on the
// result of an earlier run, so run has to succeed repeatedly and must not rely on state kept in
// memory between calls.
struct Operation {
    const char* name;
    // The test deletes this folder with everything in it, so it must hold nothing that another
    // part of the test still needs.
    QString folder; // native; everything the operation writes lies below it
    std::function<void()> prepare; // the files before the operation
    // Returns false with a non-empty error on failure. Operations that report by exception go
    // through caught to meet this.
    std::function<bool(QString* error)> run;
    // An append may leave unused bytes behind the records it did not add: its tables are compared by their records.
    bool append = false;
};

// What is compared before and after a run. The rows are filled only for operations marked append
// and stay empty for the others.
struct State {
    Snapshot files;
    QStringList rows;
};

class FileFaultTest : public ::testing::Test {
protected:
    QString native(const QString& windowsFolder) { return NativePath(windowsFolder); }

    // Members are built in this order and destroyed in reverse, so the installation is there
    // before the data access layer and outlives it.
    test::TempInstallation inst;
    ScopedScriptedMessageBoxes boxes;
    test::ScopedRecordingErrors errors;
    test::ScopedDataAccessLayer dal;
};

const QString kFaultLogging = QStringLiteral("Logging");
// A heading line and two records, each ended by CR LF. The append adds a third record; the rewrite
// changes the second.
const QByteArray kLog = "'Type','Entry','Detail','LoggedBy','Time'\r\n'1','a','b','c','d'\r\n'2','e','f','g','h'\r\n";

QList<dbase::FieldDef> faultRunFields()
{
    // Each entry gives name, type, width and decimals. The 10 of the memo field is the width of
    // the block number kept in the record; the text itself lies in the separate memo file, so a
    // post with a memo concerns two files.
    return {{QStringLiteral("NR"), dbase::FieldType::Numeric, 6, 0},
        {QStringLiteral("NAME"), dbase::FieldType::Character, 8, 0},
        {QStringLiteral("NOTE"), dbase::FieldType::Memo, 10, 0}};
}

// RUNS with records 1 to 3 (memo texts), record 2 deleted.
void writeRuns(const QString& folder)
{
    const QString path = folder + QStringLiteral("/RUNS");
    dbase::DbError error;
    ASSERT_TRUE(dbase::createTable(path, faultRunFields(), dbase::TableLevel::Dbase3, &error))
        << error.message.toStdString();
    dbase::DbfTable t;
    ASSERT_TRUE(t.open(path, dbase::OpenMode::ReadWrite));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(t.append());
        t.setNumber(QStringLiteral("NR"), i);
        t.setText(QStringLiteral("NAME"), QStringLiteral("Run %1").arg(i));
        // "note 1 " has 7 characters, so each text is 700 long and takes more than one 512-byte
        // memo block.
        t.setText(QStringLiteral("NOTE"), QStringLiteral("note %1 ").arg(i).repeated(100));
        ASSERT_TRUE(t.post());
    }
    // The position counts from zero, so 1 is the record with NR 2. Its deletion gives the pack
    // operation a record to remove; the test insists that an operation changes the files.
    ASSERT_TRUE(t.moveTo(1));
    ASSERT_TRUE(t.deleteRecord());
}

void writeFaultTestFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Turns an exception into the false-and-message result that Operation::run promises. Only
// exceptions derived from std::exception are translated; others pass through.
bool caught(const std::function<void()>& f, QString* error)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        // The test requires a message from each failed run, so an exception without text gets a
        // stand-by word.
        if (error->isEmpty())
            *error = QStringLiteral("raised");
        return false;
    }
}

} // namespace

// For each operation the test records the state before, after one and after two undisturbed runs,
// then repeats the run with the nth call of one kind failing, for n = 1, 2 and so on. If an
// operation makes three writes, n = 1 to 3 hit a write and n = 4 hits none, which ends that kind.
TEST_F(FileFaultTest, EveryFailedCallLosesNothing)
{
    const QString logFolder = native(dal->GetDirPath(kFaultLogging));
    const QString settings = native(dal->GetDirPath(QStringLiteral("WinUserSettings")));
    const QString backups = native(dal->GetDirPath(QStringLiteral("FDABackup")));
    const QString work = inst.Native(QStringLiteral("Work"));
    const QString runs = work + QStringLiteral("/dbf/RUNS");

    // The lambdas capture the folder names above by reference, so those must live as long as the
    // array. Several operations share a folder; that works because the loop empties it and calls
    // prepare before each operation.
    const Operation operations[] = {
        {"registry write", work + QStringLiteral("/reg"),
            [&] {
                writeFaultTestFile(work + QStringLiteral("/reg/registry-user.json"),
                    R"({ "format": "kivo-registry/1", "keys": { "Software\\Kivo": { "First": "one" } } })");
            },
            [&](QString* error) {
                // A new store is opened in each run, so it starts from the file just restored and
                // not from values an earlier run left in memory.
                TRegistryStore store;
                store.open(work + QStringLiteral("/reg/registry-user.json"), false);
                return store.setValue(QStringLiteral("Software\\Kivo"), QStringLiteral("Second"),
                    TRegValue::string(QStringLiteral("two")), error);
            }},
        {"INI save", work + QStringLiteral("/ini"),
            [&] { writeFaultTestFile(work + QStringLiteral("/ini/KIVO.INI"), "[A]\r\nKey=old\r\n"); },
            [&](QString* error) {
                TMemIniFile ini;
                const QString file = work + QStringLiteral("/ini/KIVO.INI");
                if (!ini.loadFromFile(file, error))
                    return false;
                ini.writeString(QStringLiteral("A"), QStringLiteral("Key"), QStringLiteral("new"));
                return ini.saveToFile(file, error);
            }},
        {"text-table append", logFolder, [&] { writeFaultTestFile(logFolder + QStringLiteral("/userlog.txt"), kLog); },
            [&](QString* error) {
                return caught(
                    [&] {
                        std::unique_ptr<TDataSet> d = dal->CreateDataSet(
                            QStringLiteral("userlog"), kFaultLogging, omPrepare, DefaultSessionName, false);
                        // A missing data set is thrown like any other error, so that caught
                        // reports it with a message.
                        if (!d)
                            throw std::runtime_error("not prepared");
                        d->Append();
                        // Each run adds one more record: the two of kLog become three after the
                        // first run and four after the second. This is why the states after one
                        // and two runs are kept apart.
                        d->FieldByName(QStringLiteral("Entry")).SetAsString(QString(3000, QLatin1Char('x')));
                        d->Post();
                    },
                    error);
            }},
        {"text-table rewrite", logFolder, [&] { writeFaultTestFile(logFolder + QStringLiteral("/userlog.txt"), kLog); },
            [&](QString* error) {
                return caught(
                    [&] {
                        std::unique_ptr<TDataSet> d = dal->CreateDataSet(
                            QStringLiteral("userlog"), kFaultLogging, omOpen, DefaultSessionName, false);
                        if (!d)
                            throw std::runtime_error("not opened");
                        d->Last();
                        d->Edit();
                        // A second run writes the same value into the same last record, so unlike
                        // the append it adds nothing further.
                        d->FieldByName(QStringLiteral("Entry")).SetAsString(QStringLiteral("changed"));
                        d->Post();
                    },
                    error);
            }},
        {"XML document save", settings,
            [&] { writeFaultTestFile(settings + QStringLiteral("/Doc.xml"), "<?xml version=\"1.0\"?><Old/>"); },
            [&](QString* error) {
                std::unique_ptr<TXMLDocument> doc = dal->CreateXMLDocument(
                    QStringLiteral("Doc"), QStringLiteral("WinUserSettings"), DefaultSessionName, false);
                if (!doc || !doc->LoadFromText("<Settings><A>new</A></Settings>", error))
                    return false;
                // The save reports only success or failure here, so the message is supplied below.
                if (dal->SaveXMLDocument(doc.get(), QStringLiteral("WinUserSettings")))
                    return true;
                *error = QStringLiteral("not saved");
                return false;
            }},
        {"dBASE append with a memo", work + QStringLiteral("/dbf"), [&] { writeRuns(work + QStringLiteral("/dbf")); },
            [&](QString* error) {
                dbase::DbfTable t;
                // The chain stops at the first step that fails, and the table's error is read
                // before the table goes out of scope. Starting from three physical records, one
                // run gives four and a second gives five.
                bool ok = t.open(runs, dbase::OpenMode::ReadWrite) && t.append() && t.setNumber(QStringLiteral("NR"), 9)
                    && t.setText(QStringLiteral("NOTE"), QStringLiteral("added")) && t.post();
                *error = t.error().message;
                return ok;
            },
            true},
        {"pack", work + QStringLiteral("/dbf"), [&] { writeRuns(work + QStringLiteral("/dbf")); },
            [&](QString* error) {
                dbase::DbError e;
                const bool ok = dbase::packTable(runs, &e);
                *error = e.message;
                return ok;
            }},
        {"memo rebuild", work + QStringLiteral("/dbf"), [&] { writeRuns(work + QStringLiteral("/dbf")); },
            [&](QString* error) {
                dbase::DbError e;
                const bool ok = dbase::clearMemoFields(runs, &e);
                *error = e.message;
                return ok;
            }},
        {"audit-trail backup", backups,
            [&] { ASSERT_NE(WriteAuditTrailBackup({QStringLiteral("Created")}, 7), abwNotWritten); },
            [&](QString* error) {
                // The prepared backup lists one entry and this one lists two, so the run has
                // something to change. Any result other than abwNotWritten counts as done.
                if (WriteAuditTrailBackup({QStringLiteral("Created"), QStringLiteral("Changed")}, 7) != abwNotWritten)
                    return true;
                *error = QStringLiteral("not written");
                return false;
            }},
    };
    // Each kind is counted on its own: the second Write is the second write call, however many
    // opens or reads come between.
    const FileCall calls[] = {FileCall::Open, FileCall::Read, FileCall::Write, FileCall::Fsync, FileCall::Rename,
        FileCall::Unlink, FileCall::Lock};

    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        QDir(op.folder).removeRecursively();
        QDir().mkpath(op.folder);
        op.prepare();
        auto capture = [&] { return State {snapshot(op.folder), op.append ? tableRows(op.folder) : QStringList()}; };
        // Whether the folder holds the expected state; extra files only when allowed.
        auto holds = [&](const State& expected, bool extraFiles) -> ::testing::AssertionResult {
            // Missing files are looked for first, then unexpected ones, then differing contents.
            // With extra files allowed, only the expected names are compared, so an extra file's
            // content plays no part.
            const State now = capture();
            for (const QString& name : expected.files.keys())
                if (!now.files.contains(name))
                    return ::testing::AssertionFailure() << name.toStdString() << " is missing";
            if (!extraFiles && now.files.keys() != expected.files.keys())
                return ::testing::AssertionFailure()
                    << "files " << now.files.keys().join(QLatin1Char(' ')).toStdString() << " instead of "
                    << expected.files.keys().join(QLatin1Char(' ')).toStdString();
            // Append operations are judged by their rows and return here, after the file names
            // have been checked but without a comparison of bytes.
            if (op.append) {
                if (now.rows != expected.rows)
                    return ::testing::AssertionFailure()
                        << "records " << now.rows.join(QLatin1Char('\n')).toStdString();
                return ::testing::AssertionSuccess();
            }
            for (auto it = expected.files.cbegin(); it != expected.files.cend(); ++it)
                if (now.files.value(it.key()) != it.value())
                    return ::testing::AssertionFailure() << it.key().toStdString() << " differs";
            return ::testing::AssertionSuccess();
        };

        const State before = capture();
        QString error;
        ASSERT_TRUE(op.run(&error)) << error.toStdString();
        const State once = capture();
        // The second run supplies the expected state for a repeat that follows a run which
        // succeeded despite the failed call.
        ASSERT_TRUE(op.run(&error)) << error.toStdString();
        const State twice = capture();
        // If the operation left the files as they were, the states before and after would be equal
        // and the checks below could not tell an undone run from a finished one.
        ASSERT_FALSE(holds(before, false)) << "the operation changes nothing";

        for (FileCall call : calls) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(std::string("failing ") + fileCallName(call) + " call " + std::to_string(n));
                // Stops a loop that would otherwise go on for ever if the failure kept firing. As
                // an ASSERT it ends the whole test, so later operations are not tried.
                ASSERT_LT(n, 200) << "the operation never runs out of calls";
                restore(op.folder, before.files);
                error.clear();
                bool ok = false;
                bool fired = false;
                {
                    // The failure lives only in this block: the checks and the repeated run below
                    // use files themselves and must not be hit by it. For the same reason fired is
                    // read before the block ends.
                    const ScopedFileFailure failure(call, n, EIO);
                    ok = op.run(&error);
                    fired = failure.fired();
                }
                // The operation made fewer than n calls of this kind, so nothing was disturbed and
                // the result must equal a plain run. A kind it does not use at all ends here at n
                // = 1.
                if (!fired) {
                    EXPECT_TRUE(ok) << error.toStdString();
                    EXPECT_TRUE(holds(once, false));
                    break;
                }
                if (!ok) {
                    EXPECT_FALSE(error.isEmpty());
                    EXPECT_TRUE(holds(before, false));
                } else {
                    // A failure that costs nothing (a folder flush, removing what is no longer needed): the
                    // operation is done; only a failed removal may leave a file for the next write to remove.
                    EXPECT_TRUE(holds(once, call == FileCall::Unlink));
                }
                QString again;
                // The folder is deliberately not restored first: the repeat has to cope with
                // whatever the failed call left. After a refused run it is the first to take
                // effect, after a completed one the second. No extra file is allowed now, even
                // after a failed removal.
                EXPECT_TRUE(op.run(&again)) << again.toStdString();
                EXPECT_TRUE(holds(ok ? twice : once, false));
            }
        }
    }
}
