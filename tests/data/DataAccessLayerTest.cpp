/*
 * Runs the data access layer against a temporary reader installation and checks what comes back:
 * datasets, files on disk, recorded errors and message boxes. Each test gets its own installation,
 * error recorder and scripted boxes from the fixture, then writes the repository rows or tables it
 * needs and only after that creates the layer, because registration reads the repository at once.
 * The dispatch tests pin the exact report for databases and datasets that no adapter serves. The
 * later ones move records between dBASE tables, text files and memory datasets, and require
 * structured filters and selects to pick the same runs whichever dataset answers.
 */
#include "data/DataAccessLayer.h"
#include "core/GlobalPaths.h"
#include "core/errors/Termination.h"
#include "data/ASCIIAdapter.h"
#include "data/BDEAdapter.h"
#include "data/ClientDataSet.h"
#include "tests/data/DalFixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

class DataAccessLayerTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, and a layer that is local to a test goes before all
    // of them, so the folder tree is still there while the layer closes its files.
    test::TempInstallation inst;
    test::ScopedRecordingErrors errors;
    ScopedScriptedMessageBoxes boxes;
};

// A dataset of a class no adapter handles.
class ForeignDataSet : public TClientDataSet { };

// Looks at the last recorded entry only, so callers clear the recorder before the call they check.
// Sender, message and kind are the same for every unserved request; only the user text and the
// method name tell the cases apart.
void expectNoAdapterReport(const test::RecordingErrorManager& errors, const QString& userText, const QString& method)
{
    // Keeps Last() from being asked of an empty recorder. The assertion leaves just this helper,
    // so the calling test goes on to its next step.
    ASSERT_GE(errors.Count(), 1);
    const test::RecordingErrorManager::Entry e = errors.Last();
    EXPECT_EQ(e.Sender, QStringLiteral("TDALWrapper"));
    EXPECT_EQ(e.Message, QStringLiteral("DatabaseWrapper: No Adapter Error!"));
    EXPECT_EQ(e.Kind, QStringLiteral("EHandledException"));
    EXPECT_EQ(e.UserText, userText);
    EXPECT_EQ(e.MethodName, method);
    EXPECT_TRUE(e.Show);
}

} // namespace

TEST_F(DataAccessLayerTest, WithoutRepositoryNothingIsCreatedUntilOneIsSet)
{
    // Both the layer and the repository have to go: a layer left over from earlier would be handed
    // out again, and the path that creates one would not run.
    FreeDALInterface();
    SetDALRepository(nullptr);
    EXPECT_EQ(GetDALInterface(), nullptr);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Application ERROR: No Repository defined!"));
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Init DataAccessLayer ERROR"));
    EXPECT_EQ(boxes.Last().Icon, ICON_STOP);
    EXPECT_TRUE(ApplicationTerminating());
    // Peeking does not try to create a layer; the box count is still one at the end of the test.
    EXPECT_EQ(PeekDALInterface(), nullptr);

    TDALRepository repo;
    SetDALRepository(&repo);
    IDALInterface* dal = GetDALInterface();
    ASSERT_NE(dal, nullptr);
    // The layer is created once and then handed out again, so the pointer stays the same and no
    // second box appears.
    EXPECT_EQ(GetDALInterface(), dal);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(dal->GetDirPath(QStringLiteral("KIVODefaults")), QStringLiteral("C:\\Program\\System\\"));
}

TEST_F(DataAccessLayerTest, DispatchReportsWhatNoAdapterServes)
{
    // The extra row goes in just before the closing tag, so the packet stays well formed. It must
    // be written before the layer is constructed, since the report checked first comes from
    // registration.
    inst.WriteRepository(inst.RepositoryPacket().replace(
        "</ROWDATA>", R"(<ROW DBNAME="Odd" DBTYPE="atUnknown" PATH="C:\Odd" USERDB="0"/></ROWDATA>)"));
    test::ScopedDataAccessLayer dal;
    ASSERT_TRUE(dal.Get());
    // Registration already reported the row nobody serves.
    expectNoAdapterReport(errors,
        QStringLiteral("Database type not supported: No Adapter found for Database (Odd) type (atUnknown)"),
        QStringLiteral("DALWrapper.FillDatabaseLists"));

    errors.Clear();
    EXPECT_EQ(
        dal->CreateDataSet(QStringLiteral("T"), QStringLiteral("Odd"), omOpen, DefaultSessionName, true), nullptr);
    expectNoAdapterReport(errors,
        QStringLiteral("Database type not supported: No Adapter found for Database (Odd) type (atUnknown)"),
        QStringLiteral("DALWrapper.CreateDataSet"));

    errors.Clear();
    EXPECT_EQ(
        dal->CreateDataSet(QStringLiteral("T"), QStringLiteral("NoSuchDb"), omOpen, DefaultSessionName, true), nullptr);
    // An unknown database name finds no row at all, so the report shows empty brackets for both
    // name and type instead of the name that was asked for.
    expectNoAdapterReport(errors,
        QStringLiteral("Database type not supported: No Adapter found for Database () type ()"),
        QStringLiteral("DALWrapper.CreateDataSet"));
    EXPECT_TRUE(dal->GetDirPath(QStringLiteral("NoSuchDb")).isEmpty());

    errors.Clear();
    std::unique_ptr<TDataSet> foreign = std::make_unique<ForeignDataSet>();
    foreign->SetName(QStringLiteral("Foreign"));
    foreign->FieldDefs().append(TFieldDef {QStringLiteral("A")});
    // Makes the dataset active, so that the check after the refused close can tell whether it was
    // left alone.
    static_cast<ForeignDataSet*>(foreign.get())->CreateDataSet();
    dal->CloseDataSet(foreign);
    // A refused close leaves ownership with the caller: the pointer is still set and the dataset
    // still open.
    ASSERT_TRUE(foreign);
    EXPECT_TRUE(foreign->Active());
    // The texts are compared exactly, including the two blanks before the bracket.
    expectNoAdapterReport(errors,
        QStringLiteral("Database type not supported: No Adapter found to handle the DataSet  (Foreign)"),
        QStringLiteral("TDALWrapper.CloseDataSet"));

    errors.Clear();
    EXPECT_TRUE(dal->CreateCSVFile(QStringLiteral("DataBaseRepository"), QStringLiteral("ZEPConfig"),
                       DefaultSessionName, QStringLiteral("x"))
                    .isEmpty());
    expectNoAdapterReport(errors,
        QStringLiteral("No Adapter found to write csv files: Missing Adapter which implements the WriteCSV method "),
        QStringLiteral("DALWrapper.WriteCSV"));
}

TEST_F(DataAccessLayerTest, FindAdapterByTypeName)
{
    TDALWrapper wrapper;
    // A dynamic_cast of a null result is null too, so each of these lines fails both for a missing
    // adapter and for one of the wrong class.
    EXPECT_NE(dynamic_cast<TBDEAdapter*>(wrapper.FindAdapter(QStringLiteral("ttDBase"))), nullptr);
    EXPECT_NE(dynamic_cast<TBDEAdapter*>(wrapper.FindAdapter(QStringLiteral("ttParadox"))), nullptr);
    EXPECT_NE(dynamic_cast<TASCIIAdapter*>(wrapper.FindAdapter(QStringLiteral("atXML"))), nullptr);
    EXPECT_NE(dynamic_cast<TASCIIAdapter*>(wrapper.FindAdapter(QStringLiteral("atBinary"))), nullptr);
    // Type names must match completely and in case: "ttdbase" is not "ttDBase", and "xml" lacks
    // the prefix of "atXML".
    for (const char* none : {"", "atUnknown", "ttdbase", "xml"})
        EXPECT_EQ(wrapper.FindAdapter(QLatin1String(none)), nullptr) << none;
}

TEST_F(DataAccessLayerTest, DelFileReportsButAnswersTrue)
{
    test::ScopedDataAccessLayer dal;
    const QString file = inst.Native(QStringLiteral("Users/Operator1/Data/old.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    // The file was created as old.txt and is deleted as OLD.TXT: paths of drive C are matched
    // without regard to case, even on a file system that distinguishes it.
    EXPECT_TRUE(dal->DelFile(QStringLiteral("C:\\Users\\Operator1\\Data\\OLD.TXT")));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(errors.Count(), 0);

    // The file is already gone, yet the answer is still true. A caller learns of the failure from
    // the error report, not from the return value.
    EXPECT_TRUE(dal->DelFile(QStringLiteral("C:\\Users\\Operator1\\Data\\old.txt")));
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Last().Message, QStringLiteral("DataAccess: File not exits!"));
    EXPECT_EQ(errors.Last().UserText,
        QStringLiteral("File C:\\Users\\Operator1\\Data\\old.txt not deleted!: File does "
                       "not exist or cannot be deleted "));
    EXPECT_EQ(errors.Last().MethodName, QStringLiteral("TDALInterface.DelFile"));
}

TEST_F(DataAccessLayerTest, CheckBlobFileSizeBounds)
{
    inst.WriteReaderTables();
    test::ScopedDataAccessLayer dal;
    const QString dbt = inst.Native(QStringLiteral("Users/Operator1/Data/TESTRUN.DBT"));
    struct Case {
        qint64 fileSize;
        qint32 expected;
        quint8 code;
    };
    // For an expected size of 1000 the accepted range is 1000 to 2001000 with both ends included:
    // 999 gives 1 (too small) and 2001001 gives 2 (too large). The last case expects 2147483000,
    // only 647 below the largest qint32, and gives 3 although 10 bytes would also be too small, so
    // that code takes precedence.
    const Case cases[] = {{999, 1000, 1}, {1000, 1000, 0}, {2001000, 1000, 0}, {2001001, 1000, 2}, {10, 2147483000, 3}};
    for (const Case& c : cases) {
        QFile f(dbt);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(c.fileSize));
        // Closed before the check, so that the layer sees the new length on disk. The last case
        // leaves 10 bytes, which the size query after the loop relies on.
        f.close();
        EXPECT_EQ(dal->CheckBlobFileSize(c.expected, QStringLiteral("TESTRUN"), QStringLiteral("ReaderUser")), c.code)
            << c.fileSize;
    }
    EXPECT_EQ(dal->BlobFileSize(QStringLiteral("TESTRUN"), QStringLiteral("ReaderUser")), 10);
    // A missing table counts as size 0, which is why an expected size of 1 then gives the code for
    // too small.
    EXPECT_EQ(dal->BlobFileSize(QStringLiteral("NOSUCH"), QStringLiteral("ReaderUser")), 0);
    EXPECT_EQ(dal->CheckBlobFileSize(1, QStringLiteral("NOSUCH"), QStringLiteral("ReaderUser")), 1);
}

TEST_F(DataAccessLayerTest, CopyingBetweenAdapters)
{
    inst.WriteReaderTables();
    test::ScopedDataAccessLayer dal;
    std::unique_ptr<TDataSet> source
        = dal->CreateDataSet(QStringLiteral("1"), QStringLiteral("ReaderUser"), omOpen, DefaultSessionName, true);
    ASSERT_TRUE(source->Active());
    // Prepared but not opened: this dataset only carries the field list from the dBASE table to
    // the text database.
    std::unique_ptr<TDataSet> shape
        = dal->CreateDataSet(QStringLiteral("wells"), QStringLiteral("Logging"), omPrepare, DefaultSessionName, false);
    dal->CopyFieldDefs(shape.get(), source.get());
    EXPECT_FALSE(shape->Active());
    ASSERT_EQ(shape->FieldCount(), 3);
    std::unique_ptr<TDataSet> target = dal->CreateTableFromDataSet(shape.get(), QStringLiteral("wells"), true);
    ASSERT_TRUE(target && target->Active());
    dal->CopyRecords(target.get(), source.get());
    // The file is read while the target is still open, so copying must already have brought the
    // header and both records to disk.
    EXPECT_EQ(test::ReadAll(inst.Native(QStringLiteral("AppData/Local/KIVO/Log/wells.txt"))),
        QByteArray("'WELLNUM','CH','M1'\r\n'A01','1','0.5'\r\n'A02','1','0.5'\r\n"));

    // One record more, field by field of the target; a field the source lacks is an error.
    source->First();
    dal->CopyCurRecord(target.get(), source.get());
    EXPECT_EQ(target->RecordCount(), 3);
    std::unique_ptr<TDataSet> runs
        = dal->CreateDataSet(QStringLiteral("TESTRUN"), QStringLiteral("ReaderUser"), omOpen, DefaultSessionName, true);
    // TESTRUN has none of the target's measurement fields. The copy throws instead of leaving
    // blanks, and the count below stays at 3, so no half-filled record remains.
    EXPECT_THROW(dal->CopyCurRecord(target.get(), runs.get()), EDatabaseError);
    EXPECT_EQ(target->RecordCount(), 3);
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(DataAccessLayerTest, SignaturesOfAmbiguousRunsAreNotRead)
{
    inst.WriteReaderTables();
    test::ScopedDataAccessLayer dal;
    std::unique_ptr<TDataSet> runs = dal->CreateDataSet(
        QStringLiteral("TESTRUN"), QStringLiteral("ReaderUser"), omOpen, DefaultSessionName, false);
    // WriteReaderTables already wrote runs 1 to 3, so this record makes number 2 occur twice.
    runs->Append();
    runs->FieldByName(QStringLiteral("NR")).SetAsInteger(2);
    runs->FieldByName(QStringLiteral("SIGNATURES")).SetAsString(QStringLiteral("Name=Other"));
    runs->Post();
    // ReadSignatures is given names, not the open dataset, so it finds the duplicate only because
    // Post stored it. With two candidates it returns nothing rather than the first match, and
    // shows no box.
    EXPECT_TRUE(dal->ReadSignatures(QStringLiteral("TESTRUN"), QStringLiteral("ReaderUser"), 2, QStringLiteral("NR"),
                       QStringLiteral("SIGNATURES"))
                    .isEmpty());
    EXPECT_EQ(boxes.Count(), 0);
}

namespace {

// The NR values of the visible records.
QList<int> dalNumbers(TDataSet* dataset)
{
    // Moves the dataset's cursor to the end; the position it had before is lost.
    QList<int> result;
    for (dataset->First(); !dataset->Eof(); dataset->Next())
        result << dataset->FieldByName(QStringLiteral("NR")).AsInteger();
    return result;
}

} // namespace

TEST_F(DataAccessLayerTest, StructuredFiltersSelectTheSameRecordsOnEveryDataset)
{
    inst.WriteReaderTables();
    test::ScopedDataAccessLayer layer;
    std::unique_ptr<TDataSet> table = layer->CreateDataSet(
        QStringLiteral("TESTRUN"), QStringLiteral("ReaderUser"), omOpen, DefaultSessionName, true);
    ASSERT_TRUE(table && table->Active());
    // Makes sure the comparison is between two different implementations, a table on disk and a
    // dataset in memory.
    ASSERT_NE(dynamic_cast<TTable*>(table.get()), nullptr);
    TClientDataSet memory;
    memory.FieldDefs()
        = {TFieldDef {QStringLiteral("NR"), ftFloat, 6, 0}, TFieldDef {QStringLiteral("TESTNAME"), ftString, 40}};
    memory.CreateDataSet();
    for (table->First(); !table->Eof(); table->Next()) {
        memory.Append();
        // Fields are set by position, so 0 and 1 must follow the order of the field definitions
        // above.
        memory.SetFieldValue(0, table->FieldByName(QStringLiteral("NR")).AsInteger());
        memory.SetFieldValue(1, table->FieldByName(QStringLiteral("TESTNAME")).AsString());
        memory.Post();
    }
    // The value with a quote must be compared as a whole: were it read as filter text, "or NR > 0"
    // would let all three runs through. In the combined case run 2 matches by its name, run 3 by
    // being greater than 2, and run 1 by neither.
    const struct {
        const char* name;
        dbase::Filter filter;
        QList<int> expected;
    } cases[] = {
        {"any of", dbase::Filter::anyOf(QStringLiteral("NR"), {1, 3}), {1, 3}},
        {"text with a quote", dbase::Filter::eq(QStringLiteral("TESTNAME"), QStringLiteral("Test 2' or NR > 0")), {}},
        {"text or number",
            dbase::Filter::eq(QStringLiteral("TESTNAME"), QStringLiteral("Test 2"))
                || dbase::Filter::term(QStringLiteral("NR"), dbase::CompareOp::Greater, 2),
            {2, 3}},
        {"none", dbase::Filter(), {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (TDataSet* dataset : {table.get(), static_cast<TDataSet*>(&memory)}) {
            // Setting the filter also switches filtering on, or off for an empty one. The datasets
            // are reused from case to case, so each filter must fully replace the one before.
            dataset->SetFilterObject(c.filter);
            EXPECT_EQ(dataset->Filtered(), !c.filter.isEmpty());
            EXPECT_EQ(dalNumbers(dataset), c.expected);
            EXPECT_EQ(dataset->RecordCount(), c.expected.size());
        }
    }
    // A filter text replaces the structured filter.
    table->SetFilter(QStringLiteral("NR = 2"));
    // The last case above left filtering off, and a filter text takes effect only once it is
    // switched on.
    table->SetFiltered(true);
    EXPECT_FALSE(table->FilterObject().has_value());
    EXPECT_EQ(dalNumbers(table.get()), QList<int> {2});
    layer->CloseDataSet(table);
}

TEST_F(DataAccessLayerTest, StructuredSelects)
{
    inst.WriteReaderTables();
    test::ScopedDataAccessLayer layer;
    IStructuredQueries* queries = StructuredQueriesOf(layer.Get());
    ASSERT_NE(queries, nullptr);
    DBErrorResult error;
    std::unique_ptr<TDataSet> query = queries->SetUpSelect(QStringLiteral("ReaderUser"),
        dbase::Select::all(QStringLiteral("TESTRUN")).where(dbase::Filter::eq(QStringLiteral("NR"), 2)), error);
    ASSERT_TRUE(query && query->Active());
    EXPECT_EQ(error.ErrorCategory, 0);
    EXPECT_EQ(dalNumbers(query.get()), QList<int> {2});
    EXPECT_EQ(query->FieldByName(QStringLiteral("AUDIT")).AsString(), "Created run 2\r\nChecked");
    // Running it again keeps the statement.
    layer->FillDataSet(query.get());
    // The result would be empty or unfiltered if refilling lost the condition on NR.
    EXPECT_EQ(dalNumbers(query.get()), QList<int> {2});
    layer->CloseDataSet(query);

    // The message is just the name that was not found. An unknown field gives the same codes
    // whether it stands in the condition or in the column list; a missing table has its own pair.
    const struct {
        const char* name;
        dbase::Select select;
        quint8 category;
        quint8 subCode;
        const char* message;
    } failures[] = {
        {"unknown field in the filter",
            dbase::Select::all(QStringLiteral("TESTRUN")).where(dbase::Filter::eq(QStringLiteral("NUMMER"), 2)), 39, 54,
            "NUMMER"},
        {"unknown column",
            dbase::Select::columns(
                QStringLiteral("TESTRUN"), {dbase::col(QStringLiteral("NR")), dbase::col(QStringLiteral("Mode"))}),
            39, 54, "Mode"},
        {"missing table", dbase::Select::all(QStringLiteral("NOSUCH")), 33, 2, "NOSUCH"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<TDataSet> failed = queries->SetUpSelect(QStringLiteral("ReaderUser"), f.select, error);
        // A failed select still returns a dataset, though an inactive one, so callers must look at
        // Active() or at the error and not test for null.
        ASSERT_NE(failed, nullptr);
        EXPECT_FALSE(failed->Active());
        EXPECT_EQ(error.ErrorCategory, f.category);
        EXPECT_EQ(error.ErrorSubCode, f.subCode);
        EXPECT_EQ(error.ErrorMsg, QLatin1String(f.message));
        layer->CloseDataSet(failed);
    }
}
