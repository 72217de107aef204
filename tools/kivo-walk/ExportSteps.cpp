/*
 * Carries out the walk's steps that look at, print or export the current run, and checks what
 * comes out against the table on screen, the dumped run and the results of the calculation chain.
 * DoViewStep picks the step; an empty string means no finding, which includes a step that could
 * not be made, and a text describes what was wrong. The CSV and workbook steps first bring the
 * table page forward, because their files are compared with its first data column. The values to
 * compare with are asked for after the file is read, so the table must not change in between.
 */
#include "tools/kivo-walk/Walker.h"

#include "tools/harness/ShownNumbers.h"

namespace kivo::walk {

// The result has three meanings: nullopt for a kind that is not handled here, an empty string for
// a step without a finding, and a text for a finding. A new kind must return a string even when it
// did nothing, or the caller takes it as not handled.
std::optional<QString> TWalker::DoViewStep(const Step& step)
{
    const uint32_t arg = step.Arg;
    switch (step.Kind) {
    case StepKind::Page: {
        // Only pages a user could reach are counted, so the same number can lead to different
        // pages as tabs come and go. With three such pages, 7 gives 7 % 3 = 1, the second of them.
        QTabWidget& tabs = *W().form->WorkingPages();
        std::vector<int> pages;
        for (int i = 0; i < tabs.count(); ++i)
            if (tabs.isTabVisible(i) && tabs.isTabEnabled(i))
                pages.push_back(i);
        // With no page to choose from, the remainder would be a division by zero.
        if (!pages.empty())
            ShowPage(TPageIndex(pages[arg % pages.size()]));
        return QString();
    }
    case StepKind::Display: {
        static const char* commands[]
            = {ShellCommand::ValueMode, ShellCommand::CurveMode, ShellCommand::ColorMode, ShellCommand::WellScanMode,
                ShellCommand::SpectrumMode, ShellCommand::ZoomIn, ShellCommand::ZoomOut, ShellCommand::WholePlate,
                ShellCommand::FloatFormat, ShellCommand::ScienceFormat, ShellCommand::AddDot, ShellCommand::ReduceDot,
                ShellCommand::DefaultNumberFormat, CalcCommand::ViewOD, CalcCommand::ViewMOD, CalcCommand::ViewTrans};
        // The remainder picks the command and the quotient goes along as a number of its own: 35
        // gives entry 3, WellScanMode, and passes on 2. The divisor 16 is the length of the list
        // above, written out, so it has to be changed together with the list.
        GiveCommand(commands[arg % std::size(commands)], arg / 16);
        return QString();
    }
    case StepKind::Csv:
        return ExportCsv();
    case StepKind::Workbook:
        return ExportWorkbook();
    case StepKind::Print:
        return PrintToPdf(arg);
    case StepKind::ColumnMove:
        return MoveColumn(arg);
    default:
        return std::nullopt;
    }
}

// Judges the print by what RenderPrint hands back: false is no finding, an error text is one, and
// otherwise the text of the PDF must name the current run.
QString TWalker::PrintToPdf(uint32_t arg)
{
    const int32_t run = CurrentRun();
    QString text;
    QString error;
    if (!RenderPrint(arg, text, error))
        return {}; // nothing to print, or a box refused the print
    if (!error.isEmpty())
        return QStringLiteral("print: the PDF of run %1 was not written: %2").arg(run).arg(error);
    // Counted once the PDF is written, even where no tool is set to read its text and the check
    // below is passed over.
    ++Figures.ExportsChecked;
    // The blank and bracket after the number end it, so a print of run 123 does not pass for run
    // 12.
    if (!m_prints->PdfToText.isEmpty() && !text.contains(QStringLiteral("Test run: %1 (").arg(run)))
        return QStringLiteral("print: the PDF printed of run %1 names another run:\n%2").arg(run).arg(text.left(600));
    return {};
}

// Triggers the print command with a script in place of the user at the print dialog. False means
// there is nothing to judge, and text and error are then of no use. True with an error means the
// PDF was not made; text is filled only when it was made and a tool to read it is set.
bool TWalker::RenderPrint(uint32_t kindBits, QString& text, QString& error)
{
    QAction* action = Chain() ? EnabledAction(TestRunCommand::Print) : nullptr;
    if (!action)
        return false;
    const QString pdf = m_prints->Dir.FilePath(QStringLiteral("walk%1.pdf").arg(++m_prints->Count));
    bool rendered = false;
    bool offered = false;
    // The script runs while the command is triggered below and writes to the locals here by
    // reference, so this object and those locals have to live until the results have been read.
    test::ScopedScriptedPrintDialogs dialogs([&](test::ScriptedPrintDialog& dialog) {
        dialog.Script = [&](test::ScriptedPrintDialog& d) {
            const TPrintObjSettings& kinds = *d.Args.Kinds;
            d.Items.clear();
            int bit = 0;
            // Each kind has its own bit in the order of this list: 5, binary 101, asks for the
            // microplate view and the protocol. The bit is counted on before the other conditions
            // are looked at, so a kind that is not available still uses up its place.
            for (const int kind : {pkMicroplateView, pkTableView, pkProtocol, pkSignalCurves, pkStandardCurves,
                     pkStandardFitResults, pkEnzymeKineticResults, pkComment})
                if ((kindBits >> bit++) % 2 && kinds[kind]->Available && kinds[kind]->Enabled)
                    d.AddPrintObject(kinds[kind].get(), QString(), -1, -1, -1, -1, -1, nullptr);
            // When the bits chose nothing that can be printed, the protocol stands in, so that the
            // step still prints something where it can.
            if (d.EntryCount() == 0 && kinds[pkProtocol]->Available && kinds[pkProtocol]->Enabled)
                d.AddPrintObject(kinds[pkProtocol].get(), QString(), -1, -1, -1, -1, -1, nullptr);
            offered = d.EntryCount() > 0;
            TZEPPrintJob job(QStringLiteral("Walk"), d.Header(), d.Footer());
            for (int i = 0; i < d.EntryCount(); ++i) {
                TPrintObj* entry = d.Entry(i);
                if (!entry || !entry->OnPrint)
                    continue;
                // Only sizeable objects fill this in; the others are printed with the size as it
                // is constructed.
                TPrintObjSize size;
                if (auto* sizeable = dynamic_cast<TSizeablePrintObj*>(entry))
                    sizeable->GetSize(size);
                entry->OnPrint(&job, false, ptPDF, size, entry->SubIndex);
            }
            // Objects that hold nothing write no file, as the print dialog has it.
            offered = offered && job.PageCount() > 0;
            if (offered)
                rendered = job.RenderPDF(pdf, nullptr, &error);
        };
    });
    action->trigger();
    // Set again before the returns below, so flags changed during the print do not reach later
    // steps, whether or not a PDF came of it.
    PrintGeneratorFlags() = m_prints->Flags;
    QApplication::processEvents();
    if (dialogs.Made == 0 || !offered)
        return false;
    // PrintToPdf sees a failure only by the error text, so a failure without words is given some.
    if (!rendered && error.isEmpty())
        error = QStringLiteral("not rendered");
    // The last argument sends the text to standard output instead of to a file beside the PDF.
    if (rendered && !m_prints->PdfToText.isEmpty())
        text = test::RunTool(m_prints->PdfToText, {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    return true;
}

// Clicks the tab as a user would, and only when another page is in front. The page is asked again
// afterwards because the click need not have changed it; the callers give up without a finding
// when this returns false.
bool TWalker::ShowTablePage()
{
    if (!Chain())
        return false;
    QTabWidget& tabs = *W().form->WorkingPages();
    if (TPageIndex(tabs.currentIndex()) != TPageIndex::Table)
        QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(int(TPageIndex::Table)).center());
    QApplication::processEvents();
    return TPageIndex(tabs.currentIndex()) == TPageIndex::Table;
}

// Collects the texts by well name, the same key the comparisons build from an exported row. No
// table, no list or a hidden column gives an empty result, and the comparisons then leave out the
// check against the screen.
TWalker::TShownColumn TWalker::ShownFirstColumn() const
{
    TShownColumn shown;
    const TTableViewController* table = Table();
    if (!table || !table->List())
        return shown;
    // The export's first data column is the table's: while that one is hidden (the Layout node's), the user
    // sees nothing there to compare.
    const std::vector<TTableViewColumn>& columns = table->Columns();
    // The fixed columns come first, so their count is also the index of the first data column:
    // with 3 fixed columns it is column 3, counted from zero.
    const int32_t item = table->FixedCount();
    if (size_t(item) >= columns.size() || !columns[size_t(item)].Visible)
        return shown;
    shown.Caption = columns[size_t(item)].Header.Caption;
    for (const int32_t record : table->GetDataRows()) {
        const TTableWellRow row = GetTableWellRow(table->List(), record);
        shown.Texts.insert(
            WalkWellName(RowIndexToLetter(row.Row()), row.Col()), table->List()->GetDisplayText(record, item));
    }
    return shown;
}

// Exports by a click on the button and reads the file back. The name of the file is asked for
// beforehand, since it is needed both to clear away an old file and to find the new one.
QString TWalker::ExportCsv()
{
    if (!ShowTablePage())
        return {};
    const int32_t run = CurrentRun();
    QString error;
    const QString file = TableCsvExportFile(*Chain(), nullptr, &error);
    if (file.isEmpty())
        return QStringLiteral("csv: no export file for run %1: %2").arg(run).arg(error);
    // Without this, a file from an earlier export would be read as the result of a click that
    // wrote nothing.
    QFile::remove(NativePath(file));
    auto* button = W().form->TablePage()->findChild<QPushButton*>(QStringLiteral("ExportCsv"));
    if (!button || !button->isEnabled())
        return {};
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    QFile f(NativePath(file));
    if (!f.open(QIODevice::ReadOnly))
        return {}; // a box refused the export (answered No to a question)
    ++Figures.ExportsChecked;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    const QChar sep = CsvSeparator.isEmpty() ? QLatin1Char(';') : CsvSeparator.front();
    QStringList header;
    QStringList captions;
    std::vector<QStringList> rows;
    // Lines up to the one starting with "Well Row" are the header, that line gives the captions,
    // and what follows are wells. Empty lines are kept in the header but dropped among the wells,
    // such as the one left after the last line break.
    for (const QString& line : lines) {
        if (captions.isEmpty() && line.startsWith(QLatin1String("Well Row")))
            captions = line.split(sep);
        else if (captions.isEmpty())
            header << line;
        else if (!line.isEmpty())
            rows.push_back(line.split(sep));
    }
    const QString head = header.join(QLatin1Char('\n'));
    const TDumpedRun& dumped = Dumped(run);
    if (!head.contains(QStringLiteral("Test run no.: %1").arg(run))
        || !head.contains(QStringLiteral("Test name: ") + dumped.TestName))
        return QStringLiteral("csv: the CSV file of run %1 names another run:\n%2").arg(run).arg(head);
    return CompareExported(QStringLiteral("csv"), run, captions, rows);
}

// Holds each exported well against up to two values: the text on screen, and either the dumped
// value or the computed result. Raw data and results exclude each other, since ChainValuesShown is
// empty whenever the shown column is raw.
QString TWalker::CompareExported(
    const QString& what, int32_t run, const QStringList& captions, const std::vector<QStringList>& rows)
{
    // Row letter and column number stand in fields 0 and 1; a Group column moves the first data
    // column from field 3 to field 4.
    const int column = captions.indexOf(QStringLiteral("Group")) >= 0 ? 4 : 3;
    const TShownColumn shown = ShownFirstColumn();
    const bool raw = IsRawColumnShown();
    const TDumpedRun& dumped = Dumped(run);
    const QHash<QString, double> computed = ChainValuesShown();
    int wrong = 0;
    QStringList first;
    for (const QStringList& row : rows) {
        if (row.size() <= column)
            continue;
        const QString well = WalkWellName(row[0], row[1].toInt());
        const QString text = row[column];
        ++Figures.ValuesCompared;
        // A well the table does not show counts as right here, so that the checks below can still
        // judge it. Those run only while no difference has been found, so a well is counted as
        // wrong once.
        bool right = !shown.Texts.contains(well) || shown.Texts[well].trimmed() == text.trimmed();
        if (right && raw && dumped.Values.contains(well))
            right = test::ShowsValue(text, dumped.Values[well]);
        // A result shows what the chain computed for its well.
        if (right && computed.contains(well) && IsNumberText(text)) {
            // Texts that are not numbers do not get this far, as there is no figure in them to
            // compare with the result.
            right = test::ShowsValue(text, computed[well]);
            ++Figures.ResultsCompared;
        }
        // All wrong wells are counted but only three are described: with five, the message says 5
        // and lists the first 3.
        if (!right && ++wrong <= 3)
            first << QStringLiteral("%1 %2 (shown %3, mapped %4)")
                         .arg(well, text, shown.Texts.value(well))
                         .arg(raw ? dumped.Values.value(well) : computed.value(well), 0, 'g', 6);
    }
    if (wrong)
        return QStringLiteral("%1: %2 wells of run %3 differ%4: %5")
            .arg(what)
            .arg(wrong)
            .arg(run)
            .arg(raw ? QStringLiteral(" (raw data)") : QString())
            .arg(first.join(QStringLiteral(", ")));
    return {};
}

// Finds the tree node behind the first row in display order by comparing its info object with the
// nodes below the root. Null stands for no rows, no chain, no matching node, or a node without
// data or with temperatures; the callers then compare no values.
TWorkflowNode* TWalker::FirstRowNode() const
{
    TRows* rows = W().Workflow().Rows();
    const std::vector<int> order = rows ? rows->GetDisplayOrder(true) : std::vector<int> {};
    if (order.empty() || !Chain())
        return nullptr;
    const IInfoObject* first = rows->InfoObject(order.front());
    TWorkflowTreeDataSource& tree = *W().Workflow().GetDataSource();
    for (TSelectableTreeNode* child : tree.Descendants(W().NodeOf(nullptr))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (static_cast<IInfoObject*>(node) == first)
            return node->DataList() && !node->DataList()->Temperature ? node : nullptr;
    }
    return nullptr;
}

// While one of these two display modes is checked, the shown figures are not held against dumped
// or computed values.
bool TWalker::ShowsUnitAsComputed() const
{
    const TCommandStates& commands = W().form->Controller().Commands();
    for (const char* mode : {CalcCommand::ViewMOD, CalcCommand::ViewTrans})
        if (commands.State(QString::fromLatin1(mode)).Checked)
            return false;
    return true;
}

// The dump is compared with one raw node only: the first in tree order that has data other than
// temperatures. If the table shows a later raw node, this returns false and its values are not
// held against the dump.
bool TWalker::IsRawColumnShown() const
{
    const TWorkflowNode* shown = FirstRowNode();
    if (!shown || shown->NodeProcess != W().Raw() || !ShowsUnitAsComputed())
        return false;
    TWorkflowTreeDataSource& tree = *W().Workflow().GetDataSource();
    for (TSelectableTreeNode* child : tree.Descendants(W().NodeOf(nullptr))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (node->NodeProcess == W().Raw() && node->DataList() && !node->DataList()->Temperature)
            return node == shown;
    }
    return false;
}

// An empty result means there is nothing to compare with. Raw data is left out here because
// IsRawColumnShown answers for it.
QHash<QString, double> TWalker::ChainValuesShown() const
{
    const TWorkflowNode* node = FirstRowNode();
    if (!node || node->NodeProcess == W().Raw() || !ShowsUnitAsComputed())
        return {};
    return EndPointValues(*node);
}

// Saves the table through the scripted file dialog and checks that the desktop was asked to open
// that one file. The count in the name gives each export a new file, so an earlier workbook is not
// taken for this one.
QString TWalker::ExportWorkbook()
{
    if (!ShowTablePage())
        return {};
    const int32_t run = CurrentRun();
    auto* button = W().form->TablePage()->findChild<QPushButton*>(QStringLiteral("TExcelExportButton"));
    if (!button || !button->isEnabled())
        return {};
    // The workbook saved where the file dialog says, then opened by the desktop: read back by another reader.
    const QString file = m_files->FilePath(QStringLiteral("table%1.xlsx").arg(++m_fileCount));
    // The name must wait in the queue before the click, which is when the dialog asks for it, and
    // earlier openings are cleared so that the list holds only what this click caused.
    W().program.Files.EnqueueFile(file);
    m_desktopOpened.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    // A name the click did not use would otherwise answer the file dialog of a later step.
    W().program.Files.ClearQueue();
    if (!QFileInfo::exists(file))
        return {}; // nothing to export, said in a box the step's judging reads
    if (m_desktopOpened != QStringList {file})
        return QStringLiteral("workbook: %1 was saved, but the desktop was asked to open %2")
            .arg(file, m_desktopOpened.join(QStringLiteral(", ")));
    test::ReadBook book;
    QString error;
    // A workbook that cannot be read is a finding only if the reader noted nothing as skipped;
    // otherwise the step ends without one, and the workbook is not counted as checked.
    if (!test::ReadWorkbookFile(file, book, &error))
        return book.Skipped.isEmpty()
            ? QStringLiteral("workbook: %1 of run %2 cannot be read: %3").arg(file).arg(run).arg(error)
            : QString();
    ++Figures.ExportsChecked;
    ++Figures.WorkbooksRead;
    if (book.Sheets.empty())
        return QStringLiteral("workbook: the workbook of run %1 has no sheet").arg(run);
    return CompareWorkbook(book.Sheets.front(), run);
}

// Compares the sheet well by well and returns at the first difference, unlike the CSV comparison,
// which gathers them.
QString TWalker::CompareWorkbook(const test::ReadBook::Sheet& sheet, int32_t run)
{
    int rows = 0;
    // The cells are keyed "row,column" from zero, so a key "12,3" means at least 13 rows.
    for (auto it = sheet.Cells.begin(); it != sheet.Cells.end(); ++it)
        rows = std::max(rows, it.key().section(QLatin1Char(','), 0, 0).toInt() + 1);
    const auto cell = [&](int r, int c) { return sheet.Cells.value(QStringLiteral("%1,%2").arg(r).arg(c)); };
    int captionRow = -1;
    QStringList headerTexts;
    // Gathers the texts of the first 16 columns down to and including the caption row. That row is
    // known by its first cell, where a line break stands in place of the blank in the CSV file.
    for (int r = 0; r < rows && captionRow < 0; ++r) {
        for (int c = 0; c < 16; ++c)
            if (!cell(r, c).isUndefined())
                headerTexts << sheet.Text(r, c);
        if (sheet.Text(r, 0) == QLatin1String("Well\nRow"))
            captionRow = r;
    }
    const QString head = headerTexts.join(QLatin1Char('|'));
    if (captionRow < 0 || !head.contains(QString::number(run)) || !head.contains(Dumped(run).TestName))
        return QStringLiteral("workbook: the workbook of run %1 names another run: %2").arg(run).arg(head);
    const int column = sheet.Text(captionRow, 3) == QLatin1String("Group") ? 4 : 3;
    const TShownColumn shown = ShownFirstColumn();
    const QHash<QString, double> computed = ChainValuesShown();
    const bool raw = IsRawColumnShown();
    for (int r = captionRow + 1; r < rows; ++r) {
        const QJsonValue letter = cell(r, 0);
        const QJsonValue col = cell(r, 1);
        const QJsonValue value = cell(r, column);
        // Rows below the captions that lack a row letter or a column number belong to no well.
        if (letter.isUndefined() || col.isUndefined())
            continue;
        // The dumped value may differ by up to 0.000001: 0.5000004 passes for 0.5, while 0.500002
        // does not.
        const QString well = WalkWellName(letter.toString(), col.toInt());
        // Numbers go in as numbers: compared with the dump's, not as shown texts.
        if (value.isDouble() && raw && Dumped(run).Values.contains(well)
            && std::abs(value.toDouble() - Dumped(run).Values[well]) > 1e-6)
            return QStringLiteral("workbook: well %1 of run %2 holds %3, mapped %4")
                .arg(well)
                .arg(run)
                .arg(value.toDouble())
                .arg(Dumped(run).Values[well]);
        if (value.isDouble() && computed.contains(well)) {
            ++Figures.ResultsCompared;
            // The workbook holds the number rounded as the table shows it.
            if (!test::ShowsValue(QString::number(value.toDouble(), 'g', 12), computed[well]))
                return QStringLiteral("workbook: well %1 of run %2 holds %3, the chain computed %4")
                    .arg(well)
                    .arg(run)
                    .arg(value.toDouble(), 0, 'g', 10)
                    .arg(computed[well], 0, 'g', 10);
        }
        // What the table shows of the well is the workbook's number rounded, or its text.
        if (shown.Texts.contains(well)) {
            // A missing value shows as its text ("n.a.", "<< std range") and goes to the workbook as no value.
            static const QStringList missing {QString(), QStringLiteral("n.a."), QStringLiteral("<< std range"),
                QStringLiteral("<< Y range"), QStringLiteral(">> std range"), QStringLiteral(">> Y range"),
                QStringLiteral("ambiguous")};
            const QString text = shown.Texts[well].trimmed();
            // The kind of cell decides the comparison. An empty cell agrees with "n.a." on screen,
            // but not with "0.512", which would mean that a value was lost on the way.
            const bool same = value.isDouble() ? test::ShowsValue(text, value.toDouble())
                : value.isUndefined()          ? missing.contains(text)
                                               : text == sheet.Text(r, column).trimmed();
            if (!same)
                return QStringLiteral("workbook: well %1 of run %2 holds %3, the table shows \"%4\"")
                    .arg(well)
                    .arg(run)
                    .arg(sheet.Text(r, column), text);
        }
        // Reached only by wells that passed the checks above, whereas the CSV comparison counts a
        // well before judging it.
        ++Figures.ValuesCompared;
    }
    return {};
}

// Drags one data column to the place of another. The key columns keep their places, because both
// positions are counted from the first column after them.
QString TWalker::MoveColumn(uint32_t arg)
{
    if (!ShowTablePage())
        return {};
    auto* view = W().form->TablePage()->findChild<TTableView*>();
    const TTableViewController* table = Table();
    if (!view || !table)
        return {};
    QHeaderView* header = view->Grid()->horizontalHeader();
    // The data columns after the key columns.
    const int first = int(table->FixedCount());
    const int count = header->count() - first;
    // With fewer than two columns nothing can change places, and a count of zero must not reach
    // the remainders below.
    if (count < 2)
        return {};
    // Both positions come from the one number. With 3 key columns and 5 data columns, 24 moves
    // position 3 + 4 = 7 to 3 + 3 = 6, while 23 gives 6 for both and moves nothing.
    const int from = first + int(arg % uint32_t(count));
    const int to = first + int((arg / 7) % uint32_t(count));
    if (from == to)
        return {};
    header->moveSection(from, to);
    QApplication::processEvents();
    ++Figures.ColumnsMoved;
    return {};
}

} // namespace kivo::walk
