// The one guarded change of a run's record, on copies of the generated reader installation: each outcome of the
// section, the hash check, the edit and the new hash, with what it leaves in the record and the hash.
#include "data/testruns/RunRecordChange.h"

#include "platform/FileFailureHook.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "tests/data/testruns/ReaderOpening.h"

#include <gtest/gtest.h>

#include <QFile>

#include <stdexcept>

namespace kivo::test {
namespace {

QString CommentOf(TTestRunManager& manager, int32_t number)
{
    std::unique_ptr<TDataSet> record = manager.GetTestRunRecord(number);
    return record ? record->FieldByName(manager.FieldName(SP_Comment)).AsString() : QStringLiteral("<none>");
}

TEST(RunRecordChange, OutcomesOfSectionCheckEditAndHash)
{
    enum Section { Own, Held, Foreign };
    enum Edit { Writes, ThrowsBefore, PostFails, FailsAfterWriting };
    struct Case {
        const char* name;
        int32_t run;
        Section section;
        Edit edit;
        TRunRecordWrite result;
        bool changed;
        int check; // the run's hash check afterwards
        int reports; // through the error manager, each also in the error log
        int recoveries = 0; // the recovery that put the change back at once, in the error log
        bool marked = false;
        bool evenWhenFailing = false;
        const char* library = nullptr;
    };
    const Case cases[] = {
        {"own section", 1, Own, Writes, TRunRecordWrite::Written, true, hcUnchanged, 0},
        {"held section", 1, Held, Writes, TRunRecordWrite::Written, true, hcUnchanged, 0},
        {"busy", 1, Foreign, Writes, TRunRecordWrite::Busy, false, hcUnchanged, 1},
        {"check fails", 7, Own, Writes, TRunRecordWrite::Refused, false, hcManipulated, 1},
        {"marked run", 1, Own, Writes, TRunRecordWrite::Refused, false, hcUnchanged, 1, 0, true},
        {"failing run, entry kept", 7, Own, Writes, TRunRecordWrite::WrittenUnhashed, true, hcManipulated, 1, 0, false,
            true},
        {"edit throws", 1, Own, ThrowsBefore, TRunRecordWrite::NotWritten, false, hcUnchanged, 1},
        {"write fails", 1, Own, PostFails, TRunRecordWrite::NotWritten, false, hcUnchanged, 1},
        {"later step fails", 1, Own, FailsAfterWriting, TRunRecordWrite::NotWritten, false, hcUnchanged, 0},
        // Put back at once from its journal: the run verifies as before.
        {"re-hash fails", 1, Own, Writes, TRunRecordWrite::NotWritten, false, hcUnchanged, 1, 1, false, false,
            "libfailing_calchv.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderOpening opening(QStringLiteral("base"), c.library);
        TTestRunManager& manager = *opening.Manager;
        const QString before = CommentOf(manager, c.run);
        const QString field = manager.FieldName(SP_Comment);
        {
            std::optional<TDatabaseBusySection> section;
            if (c.section != Own)
                section.emplace();
            TRunRecordChange change(c.run, QStringLiteral("the comment"), QStringLiteral("Test.Change"),
                c.section == Held ? &*section : nullptr);
            change.ForMarkedRun(c.marked);
            if (c.evenWhenFailing)
                change.EvenWhenFailing();
            std::optional<ScopedFileFailure> failure;
            if (c.edit == PostFails)
                failure.emplace(FileCall::Write, 1, EIO, opening.DataTable(QStringLiteral("TESTRUN")));
            const TRunRecordWrite result = change.Run([&](TRunRecordChange& run) {
                if (c.edit == ThrowsBefore)
                    throw std::runtime_error("no edit");
                run.Write({{field, QStringLiteral("Guarded")}});
                return c.edit == FailsAfterWriting ? TRunRecordChange::erFailed : TRunRecordChange::erWritten;
            });
            EXPECT_EQ(result, c.result);
            if (failure) {
                EXPECT_TRUE(failure->fired());
            }
            if (section) {
                EXPECT_TRUE(section->Held());
            }
        }
        EXPECT_FALSE(DatabaseBusy);
        EXPECT_EQ(CommentOf(manager, c.run), c.changed ? QStringLiteral("Guarded") : before);
        EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, c.run), c.check);
        EXPECT_EQ(opening.Errors().Count(), c.reports);
        EXPECT_EQ(opening.Log.errors.size(), c.reports + c.recoveries);
        for (const RecordingErrorManager::Entry& report : opening.Errors().Entries()) {
            EXPECT_EQ(report.MethodName, QStringLiteral("Test.Change"));
            EXPECT_TRUE(report.UserText.contains(QStringLiteral("test run %1").arg(c.run)))
                << report.UserText.toStdString();
        }
    }
}

// An open checks its run, and the audit entry it writes afterwards checks the run again (that check may take the
// open's answer while only the change's journal changed the folder) before it stores a new hash: a run changed on
// disk in between keeps failing its check, its entry written without a new hash.
TEST(RunRecordChange, ARunChangedOnDiskBetweenTheOpensCheckAndTheStoreIsCaught)
{
    // The measurement table's first number, or the run's test name in its record.
    const auto changeOnDisk = [](ReaderOpening& opening, const QString& table) {
        dbfio::Table t;
        if (!t.open(QFile::encodeName(opening.DataTable(table)).toStdString(), true))
            return false;
        if (table == QLatin1String("TESTRUN")) {
            const int number = t.fieldIndex(opening.Manager->FieldName(SP_MeasDBNr).toStdString());
            for (int record = 0; record < t.recordCount(); ++record)
                if (!t.isDeleted(record) && t.value(record, number) == "1")
                    return t.setValue(record, opening.Manager->FieldName(SP_TestName).toStdString(), "Changed")
                        && t.close();
            return false;
        }
        for (int field = 0; field < int(t.fields().size()); ++field)
            if (t.fields()[size_t(field)].type == 'N')
                return t.setNumber(0, field, 4321.0) && t.close();
        return false;
    };
    struct Case {
        const char* name;
        const char* table; // changed between the checks; nullptr: nothing
        TRunRecordWrite result;
        int check;
    };
    const Case cases[] = {
        {"unchanged", nullptr, TRunRecordWrite::Written, hcUnchanged},
        {"measurement table changed", "1", TRunRecordWrite::WrittenUnhashed, hcManipulated},
        {"run record changed", "TESTRUN", TRunRecordWrite::WrittenUnhashed, hcManipulated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderOpening opening;
        TTestRunManager& manager = *opening.Manager;
        const QString field = manager.FieldName(SP_Comment);
        ASSERT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 1), hcUnchanged);
        if (c.table) {
            ASSERT_TRUE(changeOnDisk(opening, QLatin1String(c.table)));
        }
        TRunRecordChange change(1, QStringLiteral("the comment"), QStringLiteral("Test.Change"), nullptr);
        change.EvenWhenFailing();
        EXPECT_EQ(change.Run([&](TRunRecordChange& run) {
            run.Write({{field, QStringLiteral("Guarded")}});
            return TRunRecordChange::erWritten;
        }),
            c.result);
        EXPECT_EQ(CommentOf(manager, 1), QStringLiteral("Guarded"));
        EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 1), c.check);
    }
}

// A step of the caller's change neither checks nor re-hashes, and runs only inside the caller's section.
TEST(RunRecordChange, StepOfTheCallersChange)
{
    ReaderOpening opening;
    TTestRunManager& manager = *opening.Manager;
    const QString field = manager.FieldName(SP_Comment);
    const auto step = [&](TDatabaseBusySection* held) {
        TRunRecordChange change(1, QStringLiteral("the comment"), QStringLiteral("Test.Step"), held);
        change.AsStepOfCallersChange();
        return change.Run([&](TRunRecordChange& run) {
            run.Write({{field, QStringLiteral("Step")}});
            return TRunRecordChange::erWritten;
        });
    };
    const QString before = CommentOf(manager, 1);
    EXPECT_EQ(step(nullptr), TRunRecordWrite::Busy);
    EXPECT_EQ(CommentOf(manager, 1), before);
    {
        TDatabaseBusySection held;
        EXPECT_EQ(step(&held), TRunRecordWrite::WrittenUnhashed);
    }
    EXPECT_EQ(CommentOf(manager, 1), QStringLiteral("Step"));
    EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 1), hcManipulated);
    EXPECT_EQ(opening.Errors().Count(), 1);
}

} // namespace
} // namespace kivo::test
