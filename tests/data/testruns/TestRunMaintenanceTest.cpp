// Changing and removing test runs on copies of the generated reader installation: the comment only while the run
// passes its check, and a deletion that never leaves a record without its measurement table.
#include "platform/FileFailureHook.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "tests/data/testruns/ReaderOpening.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kivo::test {
namespace {

QString RecordText(TTestRunManager& manager, int32_t number, TSemaId id)
{
    std::unique_ptr<TDataSet> record = manager.GetTestRunRecord(number);
    return record ? record->FieldByName(manager.FieldName(id)).AsString() : QStringLiteral("<none>");
}

// Records in the file, deleted ones included.
int StoredRecords(const QString& nativePath)
{
    dbfio::Table table;
    return table.open(nativePath.toStdString(), false) ? table.recordCount() : -1;
}

TEST(TestRunComment, WrittenWithANewHashWhileTheRunPassesItsCheck)
{
    ReaderOpening opening;
    TTestRunManager& manager = *opening.Manager;
    EXPECT_TRUE(manager.SetTestRunComment(1, QStringLiteral("Probe 30 µl")));
    EXPECT_EQ(RecordText(manager, 1, SP_Comment), QStringLiteral("Probe 30 µl"));
    EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 1), hcUnchanged);
    EXPECT_EQ(opening.Boxes.Count(), 0);
    EXPECT_FALSE(DatabaseBusy);
}

// A run that fails its check, or one opened although a manipulation was detected, keeps its comment; the user is
// told why. A busy table changes nothing either.
TEST(TestRunComment, RefusedForFailingMarkedOrBusyRuns)
{
    ReaderOpening opening;
    TTestRunManager& manager = *opening.Manager;
    const QString before = RecordText(manager, 7, SP_Comment);
    EXPECT_FALSE(manager.SetTestRunComment(7, QStringLiteral("x")));
    ASSERT_EQ(opening.Boxes.Count(), 1);
    EXPECT_TRUE(opening.Boxes.Last().Text.contains(QStringLiteral("failed its hash check")));
    EXPECT_EQ(RecordText(manager, 7, SP_Comment), before);

    opening.Boxes.EnqueueButton(kYes);
    ASSERT_TRUE(opening.Open(7).Loaded());
    opening.Boxes.Clear();
    EXPECT_FALSE(manager.SetTestRunComment(7, QStringLiteral("x")));
    ASSERT_EQ(opening.Boxes.Count(), 1);
    EXPECT_TRUE(opening.Boxes.Last().Text.contains(QStringLiteral("manipulation was detected")));
    EXPECT_EQ(RecordText(manager, 7, SP_Comment), before);

    opening.Boxes.Clear();
    TDatabaseBusySection busy;
    EXPECT_FALSE(manager.SetTestRunComment(1, QStringLiteral("x")));
    EXPECT_EQ(opening.Boxes.Count(), 0);
    busy.Release();
    EXPECT_NE(RecordText(manager, 1, SP_Comment), QStringLiteral("x"));
}

TEST(TestRunDelete, DeletesRecordTableAndSettingsAndLogsTheUser)
{
    ReaderOpening opening;
    TTestRunManager& manager = *opening.Manager;
    int notified = 0;
    manager.AddChangeListener([&](ITestRunManager*) { ++notified; });
    opening.Store.Documents[QStringLiteral("3")] = QStringLiteral("<settings/>");
    const int before = StoredRecords(opening.DataTable(QStringLiteral("TESTRUN")));

    EXPECT_EQ(manager.DeleteTestRun(3, false), 0);
    EXPECT_FALSE(manager.GetTestRunRecord(3));
    EXPECT_FALSE(manager.MeasurementTableExists(3));
    EXPECT_FALSE(opening.Store.Documents.contains(QStringLiteral("3")));
    EXPECT_EQ(
        opening.Log.userActions, QStringList {QStringLiteral("TestRunDeleted | Table/FileName: 3 | TTestRunManager")});
    QCoreApplication::sendPostedEvents(); // the listeners are told once the deletion has released the table
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(StoredRecords(opening.DataTable(QStringLiteral("TESTRUN"))), before); // marked, not packed

    // The pack flag removes the deleted records; the other runs keep valid hashes.
    EXPECT_EQ(manager.DeleteTestRun(4, true), 0);
    EXPECT_EQ(StoredRecords(opening.DataTable(QStringLiteral("TESTRUN"))), before - 2);
    EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 1), hcUnchanged);
    EXPECT_EQ(opening.Boxes.Count(), 0);
    EXPECT_FALSE(DatabaseBusy);
}

// An open run is closed first, through the main window's event; without that event, or when the run stays open (its
// closing was cancelled), nothing is deleted.
TEST(TestRunDelete, OpenRunIsDeletedOnlyAfterItWasClosed)
{
    struct Case {
        int button; // 1 OK, 2 Cancel
        bool closeEvent;
        bool closes;
        int result;
    };
    const Case cases[] = {{1, false, false, 2}, {2, true, true, 2}, {1, true, false, 2}, {1, true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button * 100 + c.closeEvent * 10 + c.closes);
        ReaderOpening opening;
        TTestRunManager& manager = *opening.Manager;
        opening.Processes.Chain = std::make_unique<FakeProcessChain>();
        opening.Processes.Chain->TestRunNo = 2;
        QList<int32_t> closed;
        if (c.closeEvent)
            manager.SetCloseTestRunEvent([&](int32_t number) {
                closed << number;
                if (c.closes)
                    opening.Processes.Chain.reset();
            });
        opening.Boxes.EnqueueButton(c.button);

        EXPECT_EQ(manager.DeleteTestRun(2, false), c.result);
        opening.ExpectBox(QStringLiteral("Test run no. 2 is opened!\rClose and delete the test run?"),
            QStringLiteral("Delete Test Run(s)"));
        EXPECT_EQ(closed, c.button == 1 && c.closeEvent ? QList<int32_t> {2} : QList<int32_t> {});
        EXPECT_EQ(manager.MeasurementTableExists(2), c.result != 0);
        EXPECT_EQ(bool(manager.GetTestRunRecord(2)), c.result != 0);
    }
}

// The measurement table cannot be deleted: the record, deleted first, is recalled, and the run is as it was.
TEST(TestRunDelete, FailedTableDeletionRecallsTheRecord)
{
    ReaderOpening opening;
    TTestRunManager& manager = *opening.Manager;
    opening.Store.Documents[QStringLiteral("3")] = QStringLiteral("<settings/>");
    {
        ScopedFileFailure failure(FileCall::Unlink, 1, EIO, opening.DataTable(QStringLiteral("3")));
        EXPECT_EQ(manager.DeleteTestRun(3, true), 1);
        EXPECT_TRUE(failure.fired());
    }
    EXPECT_TRUE(manager.GetTestRunRecord(3));
    EXPECT_TRUE(manager.MeasurementTableExists(3));
    EXPECT_TRUE(opening.Store.Documents.contains(QStringLiteral("3")));
    EXPECT_TRUE(opening.Log.userActions.isEmpty());
    EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 3), hcUnchanged);
    EXPECT_TRUE(opening.Open(3).Loaded());
}

// The service functions run only with the authorisation for them, which only the right password gives.
TEST(TestRunService, ServiceFunctionsRunOnlyWithTheirPassword)
{
    ReaderOpening opening;
    TTestRunManager& manager = *opening.Manager;
    const auto uses = [&] {
        QStringList found;
        for (const QString& entry : opening.Log.errors)
            if (entry.contains(QStringLiteral("started by user")))
                found << entry.section(QStringLiteral(" started"), 0, 0);
        return found;
    };
    manager.RecalcHashValues(TServiceAuthorisation(), nullptr);
    EXPECT_FALSE(manager.RepairDatabase(TServiceAuthorisation(), nullptr));

    opening.Boxes.EnqueuePassword(QStringLiteral("HashService-2"));
    EXPECT_FALSE(AuthoriseServiceFunction(TServicePassword::HashRecalculation, QStringLiteral("Password:"))
                     .Grants(TServicePassword::HashRecalculation));
    opening.Boxes.EnqueuePassword(QStringLiteral("HashService-1"));
    const TServiceAuthorisation hash
        = AuthoriseServiceFunction(TServicePassword::HashRecalculation, QStringLiteral("Password:"));
    ASSERT_TRUE(hash.Grants(TServicePassword::HashRecalculation));
    EXPECT_FALSE(manager.RepairDatabase(hash, nullptr)); // granted for the other function
    {
        TDatabaseBusySection busy;
        manager.RecalcHashValues(hash, nullptr);
    }
    EXPECT_TRUE(uses().isEmpty());
    opening.Boxes.Clear();

    manager.RecalcHashValues(hash, nullptr);
    EXPECT_EQ(uses(), QStringList {QStringLiteral("Recalculation of hash values")});
    // The run that fails its check keeps its hash and is named.
    ASSERT_EQ(opening.Boxes.Count(), 1);
    EXPECT_TRUE(opening.Boxes.Last().Text.contains(QStringLiteral("test run no. 7")))
        << opening.Boxes.Last().Text.toStdString();
    EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 7), hcManipulated);

    opening.Boxes.EnqueuePassword(QStringLiteral("Repair-1"));
    const TServiceAuthorisation repair
        = AuthoriseServiceFunction(TServicePassword::Repair, QStringLiteral("Password:"));
    manager.RepairDatabase(repair, nullptr);
    EXPECT_EQ(uses(),
        (QStringList {QStringLiteral("Recalculation of hash values"), QStringLiteral("Database check and repair")}));
    EXPECT_FALSE(DatabaseBusy);

    // A reader database without memo fields needs no repair.
    ScopedReader reader {QStringLiteral("TD1"), QStringLiteral("5.20")};
    opening.Boxes.Clear();
    EXPECT_TRUE(manager.RepairDatabase(repair, nullptr));
    EXPECT_EQ(
        opening.BoxTexts(), QStringList {QStringLiteral("Database has no Memofields: Repaire DB not necessary!")});
    EXPECT_EQ(uses().size(), 2);
}

} // namespace
} // namespace kivo::test
