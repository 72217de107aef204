// The saved files read back by another reader: Debian's python3-openpyxl, run by the system's python3 (another
// python3 on PATH may not see Debian's module), compares each file with the model it was saved from. Skipped
// visibly without the module. The fit sheets come from a standards chain on run 1 of the generated installation.
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "output/excel/ExcelExporters.h"
#include "tests/data/DalFixture.h"
#include "tests/output/excel/ExcelTestSupport.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace kivo;
using namespace kivo::test;

namespace {

// Gives an edge the word that openpyxl uses for it. No line gives an empty string, which modelOf
// never writes, since it leaves such edges out.
const char* lineName(int line)
{
    return line == Workbook::LineMedium ? "medium" : line == Workbook::LineThin ? "thin" : "";
}

const char* alignmentName(int alignment)
{
    // General alignment falls to the default and gives an empty string; modelOf skips it before
    // asking.
    switch (alignment) {
    case Workbook::AlignLeft:
        return "left";
    case Workbook::AlignCenter:
        return "center";
    case Workbook::AlignRight:
        return "right";
    default:
        return "";
    }
}

// What the file must hold: every cell of the model with its value and format, the widths, and notes on the cells
// the reader's attention is drawn to.
QJsonObject modelOf(const Workbook& book, const QString& file, const QMap<QString, QString>& notes)
{
    // Cells, widths and sheets are flat lists in which each entry carries its zero-based sheet
    // index. A property is entered only where it differs from the default, so a missing key means
    // not bold, no edge, no pattern and so on.
    QJsonArray cells;
    QJsonArray widths;
    QJsonArray sheets;
    for (int s = 0; s < book.SheetCount(); ++s) {
        sheets.append(book.SheetName(s));
        for (int r = 0; r < book.RowCount(s); ++r)
            for (int c : book.CellColumns(s, r)) {
                QJsonObject cell {{"s", s}, {"r", r}, {"c", c}};
                const QVariant value = book.Value(s, r, c);
                // Doubles are entered as numbers and any other value as text, so a text such as
                // "=1+1" is expected back as a string. A cell with a format but no value gets
                // neither a type nor a value.
                if (value.typeId() == QMetaType::Double) {
                    cell.insert("t", "n");
                    cell.insert("v", value.toDouble());
                } else if (value.isValid()) {
                    cell.insert("t", "s");
                    cell.insert("v", value.toString());
                }
                const Workbook::Format f = book.FormatAt(s, r, c);
                if (f.bold)
                    cell.insert("b", true);
                if (!f.fontName.isEmpty())
                    cell.insert("f", f.fontName);
                if (f.alignment != Workbook::AlignGeneral)
                    cell.insert("a", alignmentName(f.alignment));
                if (f.wrapText)
                    cell.insert("w", true);
                const std::pair<const char*, int> edges[]
                    = {{"L", f.left}, {"T", f.top}, {"R", f.right}, {"B", f.bottom}};
                for (const auto& [key, line] : edges)
                    if (line != Workbook::LineNone)
                        cell.insert(key, lineName(line));
                if (f.lightUpPattern)
                    cell.insert("p", "lightUp");
                // Notes are found by "sheet,row,column", all counted from 0. They change nothing
                // in the comparison data, they only say why a cell matters.
                const QString why = notes.value(QStringLiteral("%1,%2,%3").arg(s).arg(r).arg(c));
                if (!why.isEmpty())
                    cell.insert("why", why);
                cells.append(cell);
            }
        // A negative width means that none was set; only columns given a width are entered.
        for (int c = 0; c < book.ColumnLimit(); ++c)
            if (book.ColumnWidth(s, c) >= 0)
                widths.append(QJsonObject {{"s", s}, {"c", c}, {"chars", book.ColumnWidth(s, c)}});
    }
    return {{"file", file}, {"sheets", sheets}, {"cells", cells}, {"widths", widths}};
}

// Collects the models of all files in one list, so that a single run of the reader covers them
// together.
struct Saved {
    QJsonArray workbooks;
    QString folder;

    // Saves the kept workbook and notes what it must hold.
    void Add(const Workbook& book, const QString& file, const QMap<QString, QString>& notes = {})
    {
        // A failed save leaves only this function, before the workbook is added, so the model
        // never lists a file that was not written.
        QString error;
        ASSERT_TRUE(book.Save(folder + "/" + file, &error)) << error.toStdString();
        workbooks.append(modelOf(book, file, notes));
    }
};

// A plate sheet per cycle, added last first, with the header above, an unused cell, a description and the note.
void exportPlates()
{
    LineDescriber describer;
    describer.Lines = {"Blank correction", "(0.5)"};
    // Serves only as an address that is not null, as the describer ignores the node it is given.
    int node = 0;
    TPlateInfo block(0, 0);
    block.SetSize(8, 12);
    block.Node = reinterpret_cast<IInfoObject*>(&node);
    THeaderInfo header;
    // A test name that looks like a formula and an ID that looks like a subtraction; both must be
    // read back as texts.
    header.TestName = "=1+1";
    header.IDs = QStringList {"1-2"};
    TExcelPlateExporter exporter(&block);
    // Each new sheet goes before the current one, so adding cycle 3 first leaves the tabs in the
    // order 1, 2, 3.
    for (int cycle = 3; cycle >= 1; --cycle) {
        ASSERT_TRUE(exporter.AddSheet(QStringLiteral("Cycle %1").arg(cycle), false));
        // Fixes the rows that the notes in the test name: the header starts in row 2, the block in
        // row 9, its values run from 11 to 18, and the note on unused values lands in 19. A change
        // here moves them all.
        exporter.CurrentRow = 2;
        exporter.WriteHeaderBlock(header);
        block.Caption = QStringLiteral("Raw data");
        // The cycle is part of each value, 1000.25 for the first well of cycle 1 and 3095.25 for
        // the last of cycle 3, so values on the wrong sheet would be noticed.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 12; ++c)
                block.SetCell(r, c, !(r == 0 && c == 0), cycle * 1000 + r * 12 + c + 0.25);
        ASSERT_TRUE(exporter.WritePlate());
        exporter.StartNewBand();
        exporter.WriteRow({0}, {QStringLiteral("Gray fields contain unused values")}, 1, true);
        exporter.CurrentRow = 0;
    }
}

// A table with both caption rows, texts that look like formulas, dates and numbers, and an unused cell.
void exportTable()
{
    TExcelTableExporter exporter(false);
    TListInfo list(0, 0);
    list.Caption = "Table";
    list.SetSize(3, 5);
    list.ColumnAlignments = {0, 0, 0, 1, 1};
    // "_x0041_" has the form in which xlsx files escape characters and would read back as "A" if
    // written as it is. The bell character is not allowed in XML 1.0 at all, so it can't be stored
    // unescaped.
    const QVariant rows[3][5] = {{"A", 1, "=1+1", "12.5", "01.02.2024"}, {"A", 2, "1-2", "-3e2", "@SUM(A1)"},
        {"B", 1, "_x0041_", "NaN", QStringLiteral("bell\u0007")}};
    for (int c = 0; c < 5; ++c) {
        list.ColumnCaptions[c] = QStringLiteral("Column %1").arg(c);
        // Two columns with a second caption give the table its second caption row. The notes in
        // the test count on captions in rows 4 and 5 and values in 6 to 8.
        list.SecondCaptions[c] = c >= 3 ? QVariant(QStringLiteral("%1 s").arg(c * 10)) : QVariant();
        for (int r = 0; r < 3; ++r)
            list.SetCell(r, c, !(r == 1 && c == 3), rows[r][c]);
    }
    EXPECT_TRUE(exporter.ExportTable(list, THeaderInfo()));
}

void exportProtocol()
{
    // Declared before the exporter, which gets its address, so that it outlives it.
    THeaderInfo header;
    TExcelParamViewExporter exporter(&header);
    ASSERT_TRUE(exporter.AddSheet(QStringLiteral("Protocol Information"), false));
    TParamListInfo table(0, 0);
    table.Captions = {QStringLiteral("Name"), QStringLiteral("Value")};
    table.SetCell(0, 0, true, QStringLiteral("Cycles"));
    table.SetCell(0, 1, true, QStringLiteral("110"));
    exporter.WriteTitle(table, QStringLiteral("Basic parameters"));
    // The same object is written twice, first as a table with captions and then as a list, which
    // gives both layouts in one sheet.
    exporter.WriteParamTable(table);
    exporter.WriteParamList(table);
}

// Run 1 of the generated installation ("ABS Standard"): standards S1 to S6 twice, fitted with the 4-parameter fit
// and a linear regression.
void exportRunOneFits(KeptWorkbooks& kept)
{
    // Set up before the chain is opened, so that errors met while reading the run are counted and
    // can be shown if no root process results.
    ScopedRecordingErrors errors;
    GeneratedRunAccess access;
    {
        ScopedProcessManager manager;
        const int32_t chainId = manager.NewChain();
        int32_t id = -1;
        manager.CreateRawDataProcess(1, id, chainId);
        TProcessChain* chain = manager.GetChain(chainId);
        ASSERT_NE(chain, nullptr);
        ASSERT_NE(RootOf(*chain), nullptr) << errors.Count();
        std::vector<TEvaluationProcess*> processes;
        // The order decides the tabs: the fit exported last comes first, so the linear regression
        // is sheet 0 and the 4-parameter fit sheet 1.
        for (TFitType type : {ftDoseResp, ftLinReg}) {
            TStdCalcObj settings;
            settings.SetFitTypeClass(TFitTypeClass(type, GetFitTypeName(type), GetFitTypeName(type)));
            processes.push_back(AddProcess<TStandardsCalcProcess>(*chain, RootOf(*chain)->GetID(), settings));
        }
        THeaderInfo header;
        header.TestName = "ABS Standard";
        header.TestRunNo = 1;
        TExcelExporter exporter;
        EXPECT_TRUE(exporter.ExportFitResults(header, processes));
        IFitParameterTable* table = nullptr;
        QString equation;
        QString name;
        // Makes sure that the 4-parameter fit really gave parameters; otherwise the file would be
        // compared without the numbers this export is here for.
        static_cast<TFitCalcProcess*>(processes[0])->GetFitResult("A", "1", 0, table, equation, name);
        ASSERT_NE(table, nullptr) << "the 4-parameter fit of run 1";
    }
    ASSERT_EQ(kept.Books.size(), 1u);
    const Workbook& book = *kept.Books[0];
    EXPECT_EQ(SheetNames(book), (QStringList {"Linear regression fit", "4-Parameter fit"}));
    EXPECT_EQ(CellText(book, 1, 7, 0), "Formula:");
    EXPECT_FALSE(CellText(book, 1, 7, 1).isEmpty());
    EXPECT_EQ(CellText(book, 1, 8, 1), "Fit results are based on OD values");
    // With the note on OD values in row 8, the parameters start at row 10; a number there shows
    // that results were written and not a message.
    EXPECT_EQ(book.Value(1, 10, 2).typeId(), QMetaType::Double); // the first parameter's value
}

} // namespace

// Exports three kinds of sheets, saves each with a model of its contents, then lets the Python
// script compare files and models. The saving and the checks on the workbooks run even where
// Python is missing.
TEST(ExcelReadBack, SavedFilesHoldWhatTheModelHolds)
{
    // Has to live until the script has ended, as the files and the model lie in this folder.
    TempDir dir;
    Saved saved {{}, dir.Path()};
    {
        // Each block has its own sink, so its books are counted from zero and the previous sink is
        // gone before the next is installed.
        KeptWorkbooks kept;
        exportPlates();
        ASSERT_EQ(kept.Books.size(), 1u);
        const Workbook& book = *kept.Books[0];
        EXPECT_EQ(SheetNames(book), (QStringList {"Cycle 1", "Cycle 2", "Cycle 3"}));
        saved.Add(book, "plate.xlsx",
            {{"0,11,1", "an unused value, patterned, in the frame's corner"},
                {"0,19,0", "the note on unused values, bold"}, {"0,3,0", "the test name"},
                {"0,4,0", "an ID like a subtraction"}, {"0,18,12", "the frame's other corner"},
                {"0,11,0", "a row letter, centred, in a column 3.5 wide"},
                {"0,9,14", "the description beside the block"}, {"0,10,14", "a bracketed number, right-aligned"}});
    }
    {
        KeptWorkbooks kept;
        exportTable();
        exportProtocol();
        // Each exporter makes a workbook of its own, and they arrive in the order of the calls:
        // the table first, then the protocol.
        ASSERT_EQ(kept.Books.size(), 2u);
        saved.Add(*kept.Books[0], "table.xlsx",
            {{"0,6,2", "a formula text"}, {"0,7,2", "a subtraction text"}, {"0,6,4", "a date text"},
                {"0,4,1", "a caption over a medium edge"}, {"0,7,3", "an unused number"},
                {"0,8,4", "a control character"}, {"0,8,2", "a text like the format's own escape"}});
        saved.Add(*kept.Books[1], "protocol.xlsx");
    }
    {
        KeptWorkbooks kept;
        exportRunOneFits(kept);
        // An ASSERT that fails in exportRunOneFits ends only that function, so the book may be
        // missing here; the test then goes on with the other files.
        if (kept.Books.size() == 1)
            saved.Add(*kept.Books[0], "fits.xlsx", {{"1,7,0", "the formula caption"}});
    }

    const QString modelFile = dir.FilePath("readback.json");
    QFile file(modelFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject {{"workbooks", saved.workbooks}}).toJson());
    // Closing writes out what is still buffered, so the script finds the whole model.
    file.close();

    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "/usr/bin/python3 is missing";
    QProcess python;
    // Joins error output to normal output, so a Python traceback shows up in the test's message.
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(
        "/usr/bin/python3", {QStringLiteral(KIVO_SOURCE_DIR "/tests/output/excel/xlsx_readback.py"), modelFile});
    // Waits up to two minutes; the exit code below means something only once the script has ended.
    ASSERT_TRUE(python.waitForFinished(120000));
    const QString output = QString::fromUtf8(python.readAll());
    // The script ends with 77 when it cannot run the comparison, and its output then becomes the
    // reason for the skip. Any other code but 0 is a failure.
    if (python.exitCode() == 77)
        GTEST_SKIP() << output.toStdString();
    EXPECT_EQ(python.exitCode(), 0) << output.toStdString();
}
