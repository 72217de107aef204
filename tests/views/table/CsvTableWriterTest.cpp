/*
 * Turns table snapshots into CSV text and checks it, first on the writer's bytes in memory, then
 * through the export to files in a temporary directory. Message boxes and handled errors go to
 * recorders, so a test can count them, read their texts and choose the pressed button. The export
 * takes its settings from globals, so a CsvSettings object has to live across each call and puts
 * the old values back when it goes. The last test feeds a fake set of fit results to the function
 * that makes the lines for the header block.
 */
#include "views/table/CsvTableWriter.h"

#include "core/GlobalPaths.h"
#include "core/Manager.h"
#include "core/boxes/MessageBoxes.h"
#include "core/errors/HandledException.h"
#include "core/formats/NumberFormats.h"
#include "model/CurveFitInterface.h"
#include "platform/FileFailureHook.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kivo;

namespace csv_test {

// A file that can't be opened reads as empty bytes, just like an empty file, so tests that need
// the difference ask QFile::exists.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that; a failed open ends only this function and the
// calling test goes on. The bytes are flushed when the local QFile closes on return.
void WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Answers each box with the button given and keeps the requests.
class BoxRecorder : public IMessageBoxHandler {
public:
    // Press is read when the box comes up, so a test can change the answer between two exports.
    TMessageBoxAnswer Show(const TMessageBoxRequest& request) override
    {
        Requests.push_back(request);
        TMessageBoxAnswer answer;
        answer.PressedButton = Press;
        return answer;
    }
    std::vector<TMessageBoxRequest> Requests;
    // In the overwrite question 1 goes on and 2 cancels; the default lets an export run through.
    int Press = 1;
};

// Keeps the reports of handled errors.
class ErrorRecorder : public IErrorManager {
public:
    void HandleError(const QString&, const std::exception& e) override
    {
        // An exception of another type leaves no report, so a count of reports covers
        // EHandledException only.
        if (auto* handled = dynamic_cast<const EHandledException*>(&e))
            Reports << handled->UserText;
    }
    QStringList Reports;
};

// The CSV settings and the mode, restored afterwards.
class CsvSettings {
public:
    // The initialisers copy the globals before the body changes them; saving them later would keep
    // the new values.
    CsvSettings(const QString& separator, bool withHeader, bool overwrite, bool automatic)
        : m_separator(CsvSeparator)
        , m_withHeader(CsvWithHeader)
        , m_overwrite(CsvOverwriteWithoutAsking)
        , m_automatic(AutomaticMode)
    {
        CsvSeparator = separator;
        CsvWithHeader = withHeader;
        CsvOverwriteWithoutAsking = overwrite;
        AutomaticMode = automatic;
    }
    // Runs also when a failed ASSERT leaves the test early, so the next test starts from the old
    // settings.
    ~CsvSettings()
    {
        CsvSeparator = m_separator;
        CsvWithHeader = m_withHeader;
        CsvOverwriteWithoutAsking = m_overwrite;
        AutomaticMode = m_automatic;
    }

private:
    QString m_separator;
    bool m_withHeader, m_overwrite, m_automatic;
};

THeaderInfo Header()
{
    THeaderInfo header;
    header.User = "Ann";
    header.Path = "/data/ann";
    header.TestRunNo = 17;
    header.TestName = "Assay";
    header.Date = "2024-03-01";
    header.Time = "10:15:00";
    // Only the middle ID has text. The blank and the empty one give no line, but the number still
    // follows the position: "Plate 7" at index 1 is written as ID2.
    header.IDs = {"  ", "Plate 7", ""};
    header.MeasurementType = "Absorbance";
    return header;
}

// Three well columns and a data column.
TTableSnapshot Table()
{
    TTableSnapshot table;
    // The captions hold both kinds of line break. Each break character becomes a blank, so
    // "Well\nRow" gives one blank and "Well\r\nCol" gives two.
    table.Captions = {"Well\nRow", "Well\r\nCol", "Content", "Raw Data, 1\n450"};
    table.Rows = {{"A", "1", "Sample 1", "0.123"}, {"B", "1", "Blank B", "n.a."}};
    return table;
}

// The order of the members matters: each recorder stands before the install that points to it, so
// the installs are destroyed first and never outlive their recorder.
class CsvExport : public ::testing::Test {
protected:
    // A fatal failure here makes gtest leave out the test body, so no export runs without a
    // directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString File(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
    BoxRecorder boxes;
    TScopedInstall<IMessageBoxHandler> install {MessageBoxHandlerInstance(), &boxes};
    ErrorRecorder errors;
    TScopedInstall<IErrorManager> installErrors {ErrorManagerInstance(), &errors};
};

// A field is put in quotes when it holds the separator in use, a quote or a line break, and inner
// quotes are doubled. The separator decides: "a;b" is quoted under ";" but stays bare under ",".
TEST(CsvTableWriter, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    struct Case {
        const char* Separator;
        const char* Text;
        const char* Written;
    } cases[] = {
        {";", "Sample 1", "Sample 1"},
        {";", "a;b", "\"a;b\""},
        {",", "1,5", "\"1,5\""}, // a decimal comma under ","
        {",", "a;b", "a;b"},
        {";", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {";", "two\nlines", "\"two\nlines\""},
        {";", "cr\r", "\"cr\r\""},
        {";", "=1+2", "=1+2"}, // left as written: consumers read fields as they are
        {"\t", "a\tb", "\"a\tb\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCsvTableWriter(c.Separator).Field(c.Text), QString::fromUtf8(c.Written)) << c.Text;
}

TEST(CsvTableWriter, UsedRangesNameBaselinesAndRanges)
{
    // Negative numbers are baselines counted from -1, so -2 is "Baseline 2"; the others are ranges
    // counted from 0, so 3 is "Range 4". The order of the list is kept and each entry ends with
    // the separator. An empty list gives no text at all, not even the label.
    EXPECT_EQ(UsedRangesText({}, ";"), QString());
    EXPECT_EQ(UsedRangesText({-1, 0}, ";"), "Used range(s): Baseline 1;Range 1;");
    EXPECT_EQ(UsedRangesText({3, -2}, ","), "Used range(s): Range 4,Baseline 2,");
}

TEST(CsvTableWriter, HeaderBlockCaptionsAndRows)
{
    THeaderInfo header = Header();
    // The header block writes the note it finds in the header, so a test that uses the writer
    // directly has to fill it in; ExportCsvTable does this for its callers.
    header.RangesNote = UsedRangesText({-1, 0}, ";");
    TCsvTableWriter writer(";");
    // The fit lines arrive already joined and go out unquoted, separators included. An empty line
    // stands before each section title and another before the captions.
    writer.AppendHeaderBlock(
        header, {{"Standards", {"4PL fit", "Filter 450;a;1.5;", ";b;-;"}}, {"Standards (2)", {"No Concentrations"}}});
    writer.AppendCaptions(Table().Captions, false);
    for (const QStringList& row : Table().Rows)
        writer.AppendRow(row);
    // The first two header lines end without a separator, while caption and data lines close each
    // field with one, the last included.
    EXPECT_EQ(writer.Data(),
        QByteArray("User: Ann;Path: /data/ann;Test run no.: 17\r\n"
                   "Test name: Assay;Date: 2024-03-01;Time: 10:15:00\r\n"
                   "Used range(s): Baseline 1;Range 1;\r\n"
                   "ID2: Plate 7;\r\n"
                   "Absorbance\r\n"
                   "\r\n"
                   "Standards\r\n"
                   "4PL fit\r\n"
                   "Filter 450;a;1.5;\r\n"
                   ";b;-;\r\n"
                   "\r\n"
                   "Standards (2)\r\n"
                   "No Concentrations\r\n"
                   "\r\n"
                   "Well Row;Well  Col;Content;Raw Data, 1 450;\r\n"
                   "A;1;Sample 1;0.123;\r\n"
                   "B;1;Blank B;n.a.;\r\n"));
}

TEST(CsvTableWriter, CommaSeparatorAndSpectrumLine)
{
    TCsvTableWriter writer(",");
    THeaderInfo header;
    // With nothing filled in, the labels of the first two lines stay, and the lines for ranges and
    // IDs drop out.
    header.IDs = {"", ""};
    writer.AppendHeaderBlock(header, {});
    // The flag adds a second line with the wavelength read from each caption: "Blank
    // corrected\nLambda -5 nm" gives -5. Columns without a wavelength get an empty field, which
    // keeps the line as wide as the captions.
    writer.AppendCaptions({"Well\nRow", "Content", "Lambda 450 nm", "Blank corrected\nLambda -5 nm"}, true);
    writer.AppendRow({"A", "Std, high", "1,5", "2"});
    EXPECT_EQ(writer.Data(),
        QByteArray("User: ,Path: ,Test run no.: \r\n"
                   "Test name: ,Date: ,Time: \r\n"
                   "\r\n" // the measurement type, always
                   "\r\n"
                   "Well Row,Content,Lambda 450 nm,Blank corrected Lambda -5 nm,\r\n"
                   ",,450,-5,\r\n"
                   "A,\"Std, high\",\"1,5\",2,\r\n"));
    // Captions are treated differently from fields: a field such as "Std, high" is quoted, but a
    // caption has its comma replaced.
    TCsvTableWriter comma(",");
    comma.AppendCaptions({"Data, 1"}, false);
    EXPECT_EQ(comma.Data(), QByteArray("Data; 1,\r\n")) << "a comma in a caption becomes a semicolon under \",\"";
}

TEST_F(CsvExport, WritesTheTableWithOrWithoutHeader)
{
    for (const bool withHeader : {true, false}) {
        // Overwriting without asking is off, yet no question comes, because each pass writes a
        // file name of its own in a fresh directory.
        CsvSettings settings(";", withHeader, false, false);
        const QString file = File(withHeader ? "with.csv" : "without.csv");
        boxes.Requests.clear();
        THeaderInfo header = Header();
        EXPECT_EQ(ExportCsvTable(file, Table(), header, {-1, 0}, {}, false), 0);
        EXPECT_EQ(header.RangesNote, "Used range(s): Baseline 1;Range 1;") << "set also without a header block";
        const QByteArray data = ReadAll(file);
        EXPECT_EQ(data.startsWith("User: Ann;"), withHeader);
        EXPECT_EQ(data.startsWith("Well Row;"), !withHeader);
        EXPECT_TRUE(data.endsWith("B;1;Blank B;n.a.;\r\n"));
        // These are the bytes of a UTF-8 byte order mark; the file has to begin with its text.
        EXPECT_FALSE(data.startsWith("\xEF\xBB\xBF"));
        ASSERT_EQ(boxes.Requests.size(), 1u) << "the export tells the user once";
        EXPECT_EQ(boxes.Requests[0].Text, "Table exported to " + file + "!");
        EXPECT_EQ(boxes.Requests[0].Caption, "Create CSV File");
    }
}

TEST_F(CsvExport, NoDataGivesMinusTwo)
{
    for (const bool automatic : {false, true}) {
        CsvSettings settings(";", true, false, automatic);
        THeaderInfo header = Header();
        // There are two ways to have no data: captions without rows, and a row without columns.
        // Both end with -2 before a file is created.
        TTableSnapshot noRows = Table();
        noRows.Rows.clear();
        TTableSnapshot noColumns;
        noColumns.Rows = {{}};
        EXPECT_EQ(ExportCsvTable(File("none.csv"), noRows, header, {}, {}, false), -2);
        EXPECT_EQ(ExportCsvTable(File("none.csv"), noColumns, header, {}, {}, false), -2);
        EXPECT_FALSE(QFile::exists(File("none.csv")));
    }
    // The requests add up over both passes. The first, outside automatic mode, shows one box for
    // each of its two exports and the automatic pass adds none.
    ASSERT_EQ(boxes.Requests.size(), 2u) << "a box each outside automatic mode only";
    EXPECT_EQ(boxes.Requests[0].Text, "No data available for export");
    EXPECT_EQ(boxes.Requests[0].Caption, "Create CSV File!");
}

TEST_F(CsvExport, ExistingFileIsReplacedOnlyWhenAllowed)
{
    const QString file = File("old.csv");
    // Each case gives the two settings, the button pressed and the outcome. The last two press 2,
    // which would cancel, so a replaced file proves that no question was asked.
    struct Case {
        bool Overwrite, Automatic;
        int Press;
        int32_t Result;
        bool Asked, Replaced;
    } cases[] = {
        {false, false, 2, -1, true, false}, // Cancel: the file is untouched
        {false, false, 1, 0, true, true},
        {true, false, 2, 0, false, true},
        {false, true, 2, 0, false, true},
    };
    for (const Case& c : cases) {
        // Written again for each case, because the case before may have replaced it.
        WriteAll(file, "old");
        CsvSettings settings(";", false, c.Overwrite, c.Automatic);
        boxes.Requests.clear();
        boxes.Press = c.Press;
        THeaderInfo header;
        EXPECT_EQ(ExportCsvTable(file, Table(), header, {}, {}, false), c.Result);
        // The question, then the word on the written file outside automatic mode.
        const bool told = c.Result == 0 && !c.Automatic;
        // One box for the question and one for the success message: cancelling gives 1, agreeing
        // gives 2, overwriting without asking gives 1 and automatic mode gives 0.
        ASSERT_EQ(boxes.Requests.size(), (c.Asked ? 1u : 0u) + (told ? 1u : 0u));
        if (c.Asked) {
            EXPECT_EQ(boxes.Requests[0].Text, "File " + file + " already exists!\rOverwrite File?");
            EXPECT_EQ(boxes.Requests[0].Caption, "File Exists!");
            EXPECT_EQ(boxes.Requests[0].Icon, ICON_WARNING);
        }
        EXPECT_EQ(ReadAll(file) == "old", !c.Replaced);
    }
}

TEST_F(CsvExport, FailedWriteKeepsTheOldFile)
{
    const QString file = File("keep.csv");
    for (const bool automatic : {false, true}) {
        WriteAll(file, "old");
        // Overwriting is allowed, so no question comes first and the one box expected below is the
        // error box.
        CsvSettings settings(";", true, true, automatic);
        boxes.Requests.clear();
        THeaderInfo header;
        {
            // The write fails as on a full disk. The inner scope ends the failure before the old
            // file is read back.
            ScopedFileFailure failure(FileCall::Write, 1, ENOSPC);
            EXPECT_EQ(ExportCsvTable(file, Table(), header, {}, {}, false), automatic ? -2 : -1);
        }
        EXPECT_EQ(ReadAll(file), QByteArray("old"));
        if (automatic) {
            EXPECT_TRUE(boxes.Requests.empty()) << "no box stalls the automatic loop";
            // The reports are not cleared between passes, so a count of 1 here also shows that the
            // first pass, which used a box, reported nothing.
            ASSERT_EQ(errors.Reports.size(), 1);
            EXPECT_FALSE(errors.Reports[0].isEmpty());
            continue;
        }
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Caption, "Error Creating File!");
        EXPECT_EQ(boxes.Requests[0].Icon, ICON_STOP);
        EXPECT_FALSE(boxes.Requests[0].Text.contains(". "));
    }
}

// Two groups (the second without standards), one channel with two chromatics; the tables per chromatic and group.
class FakeFit : public ICsvFitResults {
public:
    FakeFit(int validGroups, QStringList channels, bool emptyTables = false)
        : m_valid(validGroups)
        , m_channels(std::move(channels))
        , m_empty(emptyTables)
    {
        // The NaN parameter stands for a value that could not be fitted and is written as "-".
        a1.AddParameter("a", true, 1.5);
        a1.AddParameter("b", true, std::numeric_limits<double>::quiet_NaN());
        a3.AddParameter("a", true, 2);
        a3.AddParameter("b", true, 0.25);
    }
    QStringList Channels() const override { return m_channels; }
    QStringList ChromaticTexts(const QString&) const override { return {"450", "620"}; }
    int ValidGroupCount() const override { return m_valid; }
    // The count includes group 1, which has no results, so the lines come from groups 0 and 2. The
    // number of valid groups is set apart from it and decides between the layouts for one and for
    // several groups.
    int GroupCount() const override { return 3; }
    bool GroupHasResults(int group) const override { return group != 1; }
    // The chromatic comes as its number counted from 1, not as its text "450". A null table and a
    // table without parameters are different cases: the first adds no chromatic line, the second
    // still adds "450".
    void FitResult(const QString&, const QString& chromatic, int group, IFitParameterTable*& table, QString& text,
        QString& name) const override
    {
        table = chromatic == "1" ? (m_empty ? &none : group == 0 ? &a1 : &a3) : nullptr;
        text = chromatic == "1" && group == 0 ? "y = a * x + b" : "No Concentrations";
        name = group == 0 ? "A" : "C";
    }

private:
    int m_valid;
    QStringList m_channels;
    bool m_empty;
    // Mutable because the const FitResult hands out plain pointers to them. The tables stay with
    // the fake, so the pointers last only as long as it does.
    mutable TParameterTable a1 {ftLinReg}, a3 {ftLinReg}, none {ftLinReg};
};

TEST(CsvFitResults, OneOrSeveralGroups)
{
    InitNumberFormats();
    QStringList lines;
    // The first field names the chromatic and is empty on the following lines. Each group then
    // takes a name and a value, with an empty field between groups.
    AppendFitResults(FakeFit(1, {"Ch"}), ";", lines);
    EXPECT_EQ(lines,
        QStringList({"y = a * x + b", "450;a;" + FormatFloatGeneral(1.5) + ";;a;" + FormatFloatGeneral(2) + ";",
            ";b;-;;b;" + FormatFloatGeneral(0.25) + ";"}))
        << "groups without standards are skipped; a chromatic without a table adds no line";

    // The lines are appended to the list, so it is emptied before each further call.
    lines.clear();
    AppendFitResults(FakeFit(2, {"Ch1", "Ch2"}), ";", lines);
    // One fit text, then for each of two channels three lines for the first chromatic (groups, a,
    // b) and one for the second: 1 + 2 * 4 = 9. The second channel therefore starts at index 5 and
    // its parameter a stands at index 6.
    ASSERT_EQ(lines.size(), 1 + 2 * (3 + 1));
    EXPECT_EQ(lines[1], ";A;;C;;") << "the group line: an empty field, then per group its name and an empty field";
    EXPECT_TRUE(lines[2].startsWith("450 / Ch1;a;")) << "the channel follows with several channels";
    EXPECT_EQ(lines[4], ";A;;C;;") << "the second chromatic has no table: its group line only";
    EXPECT_TRUE(lines[6].startsWith("450 / Ch2;a;"));

    // Tables without parameters (failed fits): the chromatic's line alone, with one group and with several.
    lines.clear();
    AppendFitResults(FakeFit(1, {"Ch"}, true), ";", lines);
    EXPECT_EQ(lines, QStringList({"y = a * x + b", "450"}));
    lines.clear();
    AppendFitResults(FakeFit(2, {"Ch"}, true), ";", lines);
    EXPECT_EQ(lines, QStringList({"y = a * x + b", ";A;;C;;", "450", ";A;;C;;"}));
}

} // namespace csv_test
