// The hash check, the hash recalculation and the repair of the test-run table, on copies of the generated reader
// installation with the built export/import library.
#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "core/errors/AuditTrail.h"
#include "data/ExpImpManager.h"
#include "platform/FileFailureHook.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "tests/data/DalFixture.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace kivo;
using kivo::test::EditRunRecord;

namespace {

const QString kRepairDb = QStringLiteral("ReaderUser");
const QString kRepairTable = QStringLiteral("TESTRUN");
// The same folder that Data() gives as a native path. The hash calls of the manager take this
// form, direct file access in the tests takes the native one.
const QString kRepairRunPath = QStringLiteral("C:\\Users\\Operator1\\Data\\");

// A generated installation with the data access layer and the export/import manager over it.
class RepairInstallation {
public:
    // The order matters: the editor entry goes into the INI file first, LoadIniFile then reads it,
    // and the data access layer is created last, when the settings and the control software
    // directory are in place.
    explicit RepairInstallation(const QString& variant, const QByteArray& editor = QByteArray())
        : inst(variant)
    {
        if (!editor.isEmpty()) {
            const QString ini = inst.Native(QStringLiteral("Program/KIVO.INI"));
            QByteArray text = test::ReadAll(ini);
            // Puts the entry straight below the section header, keeping the CRLF line ends of the
            // file.
            text.replace("[AppPath]\r\n", "[AppPath]\r\nEditor=" + editor + "\r\n");
            // The file object lives only in this block, so it is closed and its text written out
            // before LoadIniFile reads the file.
            QFile f(ini);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        }
        LoadIniFile();
        ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
        dal.emplace();
    }
    ~RepairInstallation()
    {
        // The library is unloaded and the data access layer closed before the members go, the
        // installation's files last of all.
        manager.UnloadExpImpLibrary();
        dal.reset();
    }
    QString Data(const QString& file) const { return inst.Native(QStringLiteral("Users/Operator1/Data/") + file); }
    // The tests expect false from every call, even when the table was repaired, because runs 7 and
    // 8 still fail their check. To tell a finished repair from a stopped one, look at the report
    // file, the message boxes and the recorded errors. The progress box may be null.
    bool Repair(TProgressBox* progress = nullptr)
    {
        return (*dal)->RepairDatabase(kRepairDb, kRepairTable, QStringLiteral("NR"), QStringLiteral("AUDIT"),
            QStringLiteral("SIGNATURES"), QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("ST_MISC"),
            nullptr, progress);
    }

    test::TempInstallation inst;
    ScopedScriptedMessageBoxes boxes;
    test::ScopedRecordingErrors errors;
    std::optional<test::ScopedDataAccessLayer> dal;
    TExpImpManager manager;
    // Declared after the manager and so destroyed before it: the installed pointer is withdrawn
    // while the manager still exists.
    TScopedInstall<IExpImpManager> installed {ExpImpManagerInstance(), &manager};
};

// Changes the memo text only. A run that should still pass its check afterwards needs
// CalcHashValue.
bool setRunMemo(const QString& dbf, int run, const char* field, const std::string& text)
{
    return EditRunRecord(dbf, run, [&](dbfio::Table& t, int r) { return t.setMemo(r, t.fieldIndex(field), text); });
}

// The run numbers of the report lines "Wrong hash value found: Test run no.: N".
QList<int> wrongHashRuns(const QStringList& lines)
{
    QList<int> runs;
    // Anchored at both ends, so a line with more text around the phrase does not count. Runs are
    // returned in report order, and repeats are kept.
    static const QRegularExpression wrong(QStringLiteral("^Wrong hash value found: Test run no\\.: (\\d+)$"));
    for (const QString& line : lines)
        if (const QRegularExpressionMatch m = wrong.match(line); m.hasMatch())
            runs << m.captured(1).toInt();
    return runs;
}

// The script writes its first argument to opened.txt. If that file exists the editor was started,
// and its content names the file that was opened.
QString repairEditorScript(const test::TempDir& dir)
{
    const QString path = dir.WriteFile(QStringLiteral("editor.sh"),
        "#!/bin/sh\nprintf '%s' \"$1\" > \"" + dir.FilePath(QStringLiteral("opened.txt")).toUtf8() + "\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// In the base installation run 7 counts as manipulated and run 8 as not checkable; the other ten
// pass. The check must name exactly these two, and the recalculation must leave them alone, since
// a fresh hash would make a failed run look valid.
TEST(DatabaseRepair, CheckListsFailingRunsAndRecalculationSkipsThem)
{
    const QList<int> baseRuns {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    {
        RepairInstallation r(QStringLiteral("base"));
        ScopedScriptedProgressBoxes boxes;
        TProgressBoxPtr progress = ShowProgressMessage(QStringLiteral("Check"), QString(), 0, 100, false);
        const QStringList report = r.dal.value()->CheckHashValues(kRepairDb, kRepairTable, "NR", progress.get());
        EXPECT_EQ(wrongHashRuns(report), QList<int>({7, 8})) << report.join('\n').toStdString();
        EXPECT_TRUE(boxes.Last().Texts.contains(QStringLiteral("Checking hash value of test run no. 12")));
        EXPECT_EQ(boxes.Last().Positions.back(), 100);

        const QString errors = r.dal.value()->RecalcHashValues(kRepairDb, kRepairTable, "NR", progress.get());
        // The messages come back as one string with '\r' between them; other messages are filtered
        // out before comparing.
        const QStringList skipped = errors.split('\r').filter(QStringLiteral("not recalculated"));
        EXPECT_EQ(skipped,
            QStringList({QStringLiteral("Hash value of test run no. 7 not recalculated: its hash check failed."),
                QStringLiteral("Hash value of test run no. 8 not recalculated: its hash check failed.")}))
            << errors.toStdString();
        EXPECT_TRUE(boxes.Last().Texts.contains(QStringLiteral("Recalc hash value of test run no. 1")));
        // The skipped runs still fail, the others still pass.
        for (int run : baseRuns)
            EXPECT_EQ(r.manager.CheckHashValue(kRepairRunPath, run),
                run == 7 ? hcManipulated : (run == 8 ? hcCheckFailed : hcUnchanged))
                << run;
        CloseProgressMessage(progress);
    }
    {
        // Without the library nothing is valid and nothing is recalculated.
        RepairInstallation r(QStringLiteral("no-libraries"));
        const QStringList report = r.dal.value()->CheckHashValues(kRepairDb, kRepairTable, "NR", nullptr);
        // Run 9 is the one not listed. The recalculation below must refuse the same number of
        // runs, 11.
        EXPECT_EQ(wrongHashRuns(report), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}));
        const QString errors = r.dal.value()->RecalcHashValues(kRepairDb, kRepairTable, "NR", nullptr);
        EXPECT_EQ(errors.split('\r').filter(QStringLiteral("not recalculated")).size(), 11) << errors.toStdString();
        // A table that cannot be opened is never "every run valid".
        EXPECT_FALSE(r.dal.value()->CheckHashValues(kRepairDb, "NOSUCH", "NR", nullptr).isEmpty());
        EXPECT_FALSE(r.dal.value()->RecalcHashValues(kRepairDb, "NOSUCH", "NR", nullptr).isEmpty());
    }
}

// Each run gets its own kind of damage, and the records are compared before and after. Blank audit
// text in run 5 and a leading control character in run 4 are replaced, unreadable settings in run
// 6 are emptied, and the long but sound text in run 3 must survive. Run 10 is left with too few
// values and is kept. Run 7 fails its check and is not corrected.
TEST(DatabaseRepair, RepairKeepsEveryRunAndCorrectsOnlyThoseThatPassed)
{
    test::TempDir bin;
    RepairInstallation r(QStringLiteral("base"), repairEditorScript(bin).toUtf8());
    const QString dbf = r.Data(QStringLiteral("TESTRUN.DBF"));
    // Longer than 1 MiB (1048576 bytes). Run 3 keeps this text while run 4, with one control
    // character in front of it, loses it, so length alone is no reason for a correction.
    const std::string longAudit(1100000, 'a');
    // Damage that leaves the runs' hashes valid: the control software would have hashed these states.
    ASSERT_TRUE(setRunMemo(dbf, 5, "AUDIT", "  \r\n"));
    ASSERT_TRUE(setRunMemo(dbf, 3, "AUDIT", longAudit));
    ASSERT_TRUE(setRunMemo(dbf, 4, "AUDIT", std::string(1, '\x01') + longAudit));
    ASSERT_TRUE(setRunMemo(dbf, 6, "ST_MISC", "no settings"));
    {
        dbfio::Table values;
        ASSERT_TRUE(values.open(QFile::encodeName(r.Data(QStringLiteral("10.DBF"))).toStdString(), true));
        // Starts at 1 so that record 0 stays: one measurement record, fewer than the 2 the report
        // asks for.
        for (int rec = 1; rec < values.recordCount(); ++rec)
            values.setDeleted(rec, true);
        ASSERT_TRUE(values.close());
    }
    // Run 7's audit trail is damaged as well, but the run fails its check: it must stay as it is.
    ASSERT_TRUE(setRunMemo(dbf, 7, "AUDIT", ""));
    // Renews the hashes of the runs damaged on purpose. Run 7 is left out so that it goes on
    // failing.
    for (int run : {3, 4, 5, 6, 10})
        ASSERT_TRUE(r.manager.CalcHashValue(kRepairRunPath, run)) << run;
    {
        // A record without a number: no backup file can name it, yet its memo texts must come back.
        dbfio::Table t;
        // The table holds 12 records, so this one gets index 12 and appears in the report as
        // record 13. ReadTestRunRecords lists it under the key -1.
        ASSERT_TRUE(t.open(QFile::encodeName(dbf).toStdString(), true));
        const int orphan = t.appendRecord();
        ASSERT_TRUE(t.setMemo(orphan, t.fieldIndex("AUDIT"), "orphan entry") && t.close());
    }
    // Read after the damage, so "before" is the damaged state that the repair starts from.
    const test::TestRunRecords before = test::ReadTestRunRecords(dbf);

    ScopedScriptedProgressBoxes progressBoxes;
    TProgressBoxPtr progress = ShowProgressMessage(QStringLiteral("Repair"), QString(), 0, 100, false);
    r.boxes.EnqueueButton(1); // "OK" on the report message
    EXPECT_FALSE(r.Repair(progress.get()));
    CloseProgressMessage(progress);
    EXPECT_EQ(r.errors.Count(), 0) << r.errors.Last().UserText.toStdString();

    const test::TestRunRecords after = test::ReadTestRunRecords(dbf);
    // Equal sizes together with the at() lookups below mean that no run was lost and none was
    // added.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [run, fields] : before) {
        SCOPED_TRACE(run);
        for (const auto& [name, text] : fields) {
            const std::string& now = after.at(run).at(name);
            // The fields that the repair may change. AMHV can differ in any run after the
            // recalculation, so it is skipped here and compared for run 7 alone further down.
            if (name == "AMHV" || (run == 5 && (name == "AUDIT" || name == "SIGNATURES"))
                || (run == 4 && name == "AUDIT") || (run == 6 && name == "ST_MISC"))
                continue;
            EXPECT_EQ(now.size(), text.size()) << name;
            // Compared as a bool so that a mismatch does not print more than a million characters.
            EXPECT_TRUE(now == text) << name;
        }
    }
    // Accepts an entry that starts on a new line and ends with the repair user and the given text;
    // what stands between them is left open.
    const auto ends = [](const std::string& text, const char* entry) {
        return QString::fromStdString(text).startsWith(QStringLiteral("\r\n"))
            && QString::fromStdString(text).endsWith(QStringLiteral(", User 'RepairDBEntry': ") + entry);
    };
    EXPECT_TRUE(ends(after.at(5).at("AUDIT"), "Audit trail entry missing or wrong!"));
    EXPECT_TRUE(ends(after.at(5).at("SIGNATURES"), "Signature invalid because of missing or wrong audit trail!"));
    EXPECT_TRUE(ends(after.at(4).at("AUDIT"), "Audit trail entry missing or wrong!"));
    // Unreadable settings are emptied, with no entry put in their place.
    EXPECT_EQ(after.at(6).at("ST_MISC"), "");
    // A run that failed its check gets no new hash.
    EXPECT_EQ(after.at(7).at("AMHV"), before.at(7).at("AMHV"));
    EXPECT_EQ(after.at(-1).at("AUDIT"), "orphan entry");
    // The record without a number cannot be checked by run number, so its key -1 is passed over.
    for (const auto& [run, fields] : after)
        if (run > 0) {
            EXPECT_EQ(r.manager.CheckHashValue(kRepairRunPath, run),
                run == 7 ? hcManipulated : (run == 8 ? hcCheckFailed : hcUnchanged))
                << run;
        }

    const QString report = QString::fromUtf8(test::ReadAll(r.Data(QStringLiteral("chvErrorReport.txt"))));
    const QStringList lines = report.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(wrongHashRuns(lines), QList<int>({7, 8}));
    // Keeping is reported line by line, and one run can have several lines: run 8 lacks a date or
    // time and also has too few measurement records.
    for (const char* kept : {"Test run without a valid number (record 13): not checked.",
             "Test run no. 8 has no date or time: kept.", "Test run no. 8 has fewer than 2 measurement records: kept.",
             "Test run no. 10 has fewer than 2 measurement records: kept."})
        EXPECT_TRUE(lines.contains(QLatin1String(kept))) << kept << "\n" << report.toStdString();
    const ScriptedMessageBoxHandler::Record box = r.boxes.Last();
    EXPECT_EQ(box.Text,
        "Checking of hash values failed for some test runs.\rSee report file: chvErrorReport.txt in the data path");
    EXPECT_EQ(box.Caption, "Repaire database...");
    EXPECT_EQ(box.Buttons, QStringList({"OK", "Open File"}));
    // Answering "OK" must not start the editor. The second repair below answers with button 2,
    // "Open File", and then the file has to exist.
    EXPECT_FALSE(QFile::exists(bin.FilePath(QStringLiteral("opened.txt"))));
    const QStringList texts = progressBoxes.Last().Texts;
    // The count of 13 includes the record without a number, so its memo texts are saved too.
    for (const char* step : {"Save memo entries (1 of 13)", "Check hash values...", "Clear memo fields...",
             "Refill memo fields...", "Recalc hash values..."})
        EXPECT_TRUE(texts.contains(QLatin1String(step))) << step;

    // Again, now opening the report: the repaired runs stay as they are.
    r.boxes.EnqueueButton(2);
    // Called without a progress box, which the repair has to accept.
    EXPECT_FALSE(r.Repair());
    const test::TestRunRecords again = test::ReadTestRunRecords(dbf);
    // The repair's own entry is no signature: a second repair replaces it by the plain "invalid" entry.
    EXPECT_TRUE(ends(again.at(5).at("SIGNATURES"), "Signature invalid!"));
    for (const auto& [run, fields] : after)
        for (const auto& [name, text] : fields)
            if (run != 5 || (name != "SIGNATURES" && name != "AMHV")) {
                EXPECT_TRUE(again.at(run).at(name) == text) << run << " " << name;
            }
    EXPECT_TRUE(QString::fromUtf8(test::ReadAll(bin.FilePath(QStringLiteral("opened.txt"))))
                    .endsWith(QStringLiteral("chvErrorReport.txt")));
}

// A run number stored in two records: the first record's memo texts have the run's backup file, the repeat has
// none and is named in the report; both records keep their own texts.
TEST(DatabaseRepair, RepeatedRunNumberKeepsTheFirstRecordsBackup)
{
    RepairInstallation r(QStringLiteral("base"));
    const QString dbf = r.Data(QStringLiteral("TESTRUN.DBF"));
    // Gives the first record a text of its own, so that the backup and the final table show which
    // record each text came from.
    ASSERT_TRUE(setRunMemo(dbf, 3, "AUDIT", "first record"));
    int repeat = -1;
    {
        dbfio::Table t;
        ASSERT_TRUE(t.open(QFile::encodeName(dbf).toStdString(), true));
        repeat = t.appendRecord();
        // Both records now carry run number 3 and differ in their audit text.
        ASSERT_TRUE(t.setNumber(repeat, "NR", 3) && t.setMemo(repeat, t.fieldIndex("AUDIT"), "second record"));
        ASSERT_TRUE(t.close());
    }
    r.boxes.EnqueueButton(1); // "OK" on the report message
    EXPECT_FALSE(r.Repair());

    QStringList backup;
    // Only a missing backup is ruled out here; the text itself is checked next.
    ASSERT_NE(ReadAuditTrailBackup(3, &backup), abMissing);
    ASSERT_FALSE(backup.isEmpty());
    EXPECT_EQ(backup.first(), QStringLiteral("first record"));
    const QStringList lines = QString::fromUtf8(test::ReadAll(r.Data(QStringLiteral("chvErrorReport.txt"))))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The report counts records from 1 and the table from 0, so index 12 is named as record 13.
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "Test run no. 3 appears more than once: kept unchanged; record %1 has no backup file of its own.")
                                   .arg(repeat + 1)))
        << lines.join('\n').toStdString();
    dbfio::Table t;
    ASSERT_TRUE(t.open(QFile::encodeName(dbf).toStdString(), false));
    std::vector<std::string> audits;
    // Goes through the records in table order, so the expected list also shows that the two texts
    // have not changed places.
    for (int rec = 0; rec < t.recordCount(); ++rec) {
        std::string text;
        if (!t.isDeleted(rec) && t.value(rec, "NR") == "3" && t.memo(rec, t.fieldIndex("AUDIT"), &text))
            audits.push_back(text);
    }
    EXPECT_EQ(audits, std::vector<std::string>({"first record", "second record"}));
}

// The blocks share one installation and build on each other: the first two must leave both files
// byte for byte as they were, so the saved copies stay valid. The block without a memo file comes
// last because it takes that file away.
TEST(DatabaseRepair, FailuresBeforeClearingChangeNothing)
{
    RepairInstallation r(QStringLiteral("base"));
    const QString dbf = r.Data(QStringLiteral("TESTRUN.DBF"));
    const QString dbt = r.Data(QStringLiteral("TESTRUN.DBT"));
    const QByteArray dbfBefore = test::ReadAll(dbf);
    const QByteArray dbtBefore = test::ReadAll(dbt);

    // A backup that cannot be written stops the repair before the table is touched.
    {
        ScopedScriptedProgressBoxes progressBoxes;
        std::optional<ScopedFileFailure> failure;
        progressBoxes.OnBarMoved = [&](int) {
            const QStringList& texts = progressBoxes.Last().Texts;
            // The failure is set when the third save is announced, so the next write to fail
            // belongs to run 4. Testing "failure" first keeps it from being set again on later bar
            // moves.
            if (!failure && !texts.isEmpty() && texts.last() == QLatin1String("Save memo entries (3 of 12)"))
                failure.emplace(FileCall::Write, 1);
        };
        TProgressBoxPtr progress = ShowProgressMessage(QStringLiteral("Repair"), QString(), 0, 100, false);
        EXPECT_FALSE(r.Repair(progress.get()));
        CloseProgressMessage(progress);
        ASSERT_TRUE(failure && failure->fired());
        ASSERT_EQ(r.errors.Count(), 1);
        EXPECT_EQ(r.errors.Last().Message, "Repair stopped!");
        EXPECT_TRUE(r.errors.Last().UserText.contains("test run no. 4")) << r.errors.Last().UserText.toStdString();
        // A failed backup ends the repair with a recorded error and asks nothing.
        EXPECT_EQ(r.boxes.Count(), 0);
        EXPECT_TRUE(test::ReadAll(dbf) == dbfBefore);
        EXPECT_TRUE(test::ReadAll(dbt) == dbtBefore);
    }
    // A failing replacement while the memo fields are cleared: the question names the failing disk after the
    // usual text; "Cancel" leaves the table as it was.
    {
        // Fails one rename, and only for the table file. The error is EIO, whose system text is
        // expected in the question.
        ScopedFileFailure failure(FileCall::Rename, 1, EIO, dbf);
        r.boxes.EnqueueButton(2);
        EXPECT_FALSE(r.Repair());
        EXPECT_TRUE(failure.fired());
        ASSERT_GE(r.boxes.Count(), 1);
        EXPECT_TRUE(r.boxes.Last().Text.startsWith("Error clearing memo fields! ErrorCode: "));
        EXPECT_TRUE(r.boxes.Last().Text.contains("\rCheck if an other process is using the database!\r"));
        EXPECT_TRUE(r.boxes.Last().Text.contains("Input/output error")) << r.boxes.Last().Text.toStdString();
        EXPECT_EQ(r.boxes.Last().Buttons, QStringList({"Retry", "Cancel"}));
        EXPECT_TRUE(test::ReadAll(dbf) == dbfBefore);
        EXPECT_TRUE(test::ReadAll(dbt) == dbtBefore);
    }
    // "Retry" clears the table once the replacement works again.
    {
        const test::TestRunRecords before = test::ReadTestRunRecords(dbf);
        ScopedFileFailure failure(FileCall::Rename, 1, EIO, dbf);
        r.boxes.Clear();
        // Answers are used in the order they are queued: first the question about clearing, then
        // the report message.
        r.boxes.EnqueueButton(1); // Retry
        r.boxes.EnqueueButton(1); // OK on the report of runs 7 and 8
        EXPECT_FALSE(r.Repair());
        EXPECT_TRUE(failure.fired());
        ASSERT_EQ(r.boxes.Count(), 2);
        // This table has no damage to correct, so after clearing, refilling and recalculating
        // every record must read as it did before.
        EXPECT_TRUE(test::ReadTestRunRecords(dbf) == before);
        // The old memo texts must really be gone after clearing. Refilling behind them would make
        // the file grow by the size of all texts, while less than 4096 bytes are allowed.
        EXPECT_LT(test::ReadAll(dbt).size(), dbtBefore.size() + 4096);
    }
    // Missing files: a message and nothing else.
    r.boxes.Clear();
    // Moved aside only now, when nothing further needs the memo file.
    ASSERT_TRUE(QFile::rename(dbt, dbt + ".away"));
    EXPECT_FALSE(r.Repair());
    // One message means the repair stopped at once: neither a retry question nor the report
    // message follows.
    ASSERT_EQ(r.boxes.Count(), 1);
    EXPECT_TRUE(
        r.boxes.Last().Text.startsWith("Blobfile not found!\rPlease check if the Memofile exists in the path:\r"));
    EXPECT_EQ(r.boxes.Last().Icon, 48);
}
