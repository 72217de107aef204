#pragma once
// A random walk through the real main window: steps drawn from a seed, each one a user command reached the way the
// user reaches it (the tree, the window's actions, the manager window, the table page's buttons), and after every
// step the checks that the window, the exports and the runs on disk agree. A step names its kind and a number that
// chooses among what the window offers at that moment (which run, node, page or calculation) and seeds the answers
// of the boxes it raises, so a list of steps replays the same way and a shorter list still makes sense.

#include "app/mainwindow/UserSwitch.h"
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/pages/ParameterPages.h"
#include "app/mainwindow/pages/TablePage.h"
#include "app/mainwindow/testruns/MruList.h"
#include "app/mainwindow/testruns/TestRunInfoTexts.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/trees/FlatTreeModel.h"
#include "app/widgets/OpenTestWindow.h"
#include "app/widgets/ribbon/MainCommandBars.h"
#include "app/widgets/ribbon/RibbonBar.h"
#include "calcdialogs/widgets/StdCurveWizardDialog.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "core/GlobalPaths.h"
#include "core/users/Credentials.h"
#include "core/users/UserManager.h"
#include "core/widgets/GuiRegistry.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRunManager.h"
#include "data/testruns/TestRunMerge.h"
#include "model/EvaluationData.h"
#include "output/PrintObjects.h"
#include "output/excel/Workbook.h"
#include "output/widgets/PrintJob.h"
#include "settings/layouts/LayoutContainer.h"
#include "settings/layouts/LayoutManager.h"
#include "settings/templates/Templates.h"
#include "settings/widgets/ManageLayoutDialog.h"
#include "settings/widgets/TemplateDialogs.h"
#include "tools/harness/CommentMemo.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/PrintGeneratorFakes.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/ScopedPrinterPartSink.h"
#include "tools/harness/TempDir.h"
#include "tools/harness/XlsxReadBack.h"
#include "views/table/TableViewController.h"
#include "views/widgets/ProtocolLabelWidgets.h"
#include "views/widgets/ProtocolTableWidgets.h"
#include "views/widgets/ProtocolViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace kivo::walk {

using test::MainWindowOnRun;

enum class StepKind {
    Open, // through the manager window
    Recent, // the recent-runs list
    ClickRun, // a run's node in the tree
    ClickNode, // any node of the current run
    TreeKey, // up or down in the tree
    CloseCurrent,
    CloseAll,
    ManagerDelete, // an open run deleted in the manager window
    Page,
    Display, // display modes, number formats, zoom
    NewCalc,
    ChangeCalc,
    DeleteCalc,
    Reset,
    Clear,
    Save,
    Sign,
    Csv,
    Workbook,
    ChangeUser,
    Reopen, // Close All, then the same runs again: their saved settings come back
    Dialog, // a command that shows a dialog (wizard, layouts, templates, print, settings), cancelled
    Wizard, // the standard-curve wizard, its OK
    Layout, // a saved layout assigned through Load/Assign Layout
    Template, // a template made of the current run, or one assigned to it
    Print, // the report printed to a PDF
    Merge, // two closed or open runs merged in the manager window
    ManagerKey, // Delete, Insert, Enter or Escape pressed in the manager window's list
    ManagerMenu, // an entry of the manager window's pop-up menu
    TreeDelete, // Delete pressed on a node of the workflow tree
    TreeMenu, // an entry of the workflow tree's pop-up menu
    CloseReopen, // Close All answered Save All or Save None, then the same runs again
    Comment, // text typed into the run's comment
    Count
};

inline const char* KindName(StepKind kind)
{
    static const char* names[] = {"open", "recent", "clickrun", "clicknode", "treekey", "close", "closeall",
        "mgrdelete", "page", "display", "newcalc", "changecalc", "deletecalc", "reset", "clear", "save", "sign", "csv",
        "workbook", "user", "reopen", "dialog", "wizard", "layout", "template", "print", "merge", "mgrkey", "mgrmenu",
        "treedelete", "treemenu", "closereopen", "comment"};
    static_assert(std::size(names) == size_t(StepKind::Count));
    return names[int(kind)];
}

struct Step {
    StepKind Kind = StepKind::Open;
    uint32_t Arg = 0;
    QString Text() const { return QStringLiteral("%1:%2").arg(QLatin1String(KindName(Kind))).arg(Arg); }
};

// "open:17 csv:4 ..." back into steps; false on a word that names no step.
inline bool ParseSteps(const QString& text, std::vector<Step>& steps)
{
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char(':'));
        bool ok = parts.size() == 2;
        const uint32_t arg = ok ? parts[1].toUInt(&ok) : 0;
        int kind = 0;
        while (ok && kind < int(StepKind::Count) && parts[0] != QLatin1String(KindName(StepKind(kind))))
            ++kind;
        if (!ok || kind == int(StepKind::Count))
            return false;
        steps.push_back({StepKind(kind), arg});
    }
    return true;
}

inline QString StepsText(const std::vector<Step>& steps)
{
    QStringList words;
    for (const Step& step : steps)
        words << step.Text();
    return words.join(QLatin1Char(' '));
}

// Steps drawn from the seed; opening and switching runs come more often than the rest, so most steps have runs to
// work on.
inline std::vector<Step> DrawSteps(uint32_t seed, int count)
{
    static const struct {
        StepKind Kind;
        int Weight;
    } weights[] = {{StepKind::Open, 12}, {StepKind::Recent, 4}, {StepKind::ClickRun, 8}, {StepKind::ClickNode, 8},
        {StepKind::TreeKey, 4}, {StepKind::CloseCurrent, 4}, {StepKind::CloseAll, 2}, {StepKind::ManagerDelete, 1},
        {StepKind::Page, 8}, {StepKind::Display, 6}, {StepKind::NewCalc, 8}, {StepKind::ChangeCalc, 4},
        {StepKind::DeleteCalc, 3}, {StepKind::Reset, 2}, {StepKind::Clear, 1}, {StepKind::Save, 3}, {StepKind::Sign, 1},
        {StepKind::Csv, 4}, {StepKind::Workbook, 3}, {StepKind::ChangeUser, 3}, {StepKind::Reopen, 2},
        {StepKind::Dialog, 2}, {StepKind::Wizard, 3}, {StepKind::Layout, 2}, {StepKind::Template, 2},
        {StepKind::Print, 2}, {StepKind::Merge, 1}, {StepKind::ManagerKey, 3}, {StepKind::ManagerMenu, 3},
        {StepKind::TreeDelete, 2}, {StepKind::TreeMenu, 3}, {StepKind::CloseReopen, 3}, {StepKind::Comment, 1}};
    int total = 0;
    for (const auto& w : weights)
        total += w.Weight;
    std::mt19937 rng(seed);
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        int pick = int(rng() % uint32_t(total));
        StepKind kind = StepKind::Open;
        for (const auto& w : weights) {
            if (pick < w.Weight) {
                kind = w.Kind;
                break;
            }
            pick -= w.Weight;
        }
        steps.push_back({kind, uint32_t(rng() % 100000)});
    }
    return steps;
}

// The runs the walk opens: absorbance, kinetic fluorescence, spectrum, the two-chromatic kinetic, the signed runs,
// the run changed after its hash value, and the two runs made to merge with runs 1 and 2.
inline const std::vector<int32_t>& WalkRuns()
{
    static const std::vector<int32_t> runs {1, 2, 4, 9, 5, 6, 7, 10, 11};
    return runs;
}

// The commands of the dialog step; those of layouts change what an execute-only user may not change.
inline const char* DialogCommand(uint32_t arg)
{
    static const char* commands[] = {TestRunCommand::Wizard, TestRunCommand::AssignLayout,
        TestRunCommand::AssignTemplate, TestRunCommand::ChangeTestRunLayout, TestRunCommand::ResetLayout,
        TestRunCommand::Print, TestRunCommand::PrintPages, TestRunCommand::ChangeFormatSettings, ShellCommand::Ranges,
        ShellCommand::KivoSettings, ShellCommand::ColorSettings, ShellCommand::AxisSettings,
        ShellCommand::CurveSettings, ShellCommand::NumberFormatSettings};
    return commands[arg % std::size(commands)];
}

// The key a manager-window step presses in the list.
inline Qt::Key ManagerKeyOf(uint32_t arg)
{
    static const Qt::Key keys[] = {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Return, Qt::Key_Escape};
    return keys[arg % std::size(keys)];
}

// The entry a manager-window step picks from the list's pop-up menu, by its name.
inline const char* ManagerMenuEntryOf(uint32_t arg)
{
    static const char* entries[] = {"MOpen", "MCopy", "MDelete", "MExport", "MImport", "MMergeCycle", "MMergeChrom",
        "MMergeSpectrum", ManagerCommand::SelectAll, ManagerCommand::ResetSettings, ManagerCommand::AssignLayout};
    return entries[arg % std::size(entries)];
}

// Whether the step, as its number chooses, is a change an execute-only user is refused: it must leave every file
// as it was. Steps that choose in the window what they do (the tree's menu) say so themselves.
inline bool IsRefusedChange(const Step& step)
{
    switch (step.Kind) {
    case StepKind::ManagerDelete:
    case StepKind::Merge:
    case StepKind::Reset:
    case StepKind::Clear:
    case StepKind::Save:
    case StepKind::Layout:
    case StepKind::Comment:
    case StepKind::Reopen:
        return true;
    case StepKind::ManagerKey:
        return ManagerKeyOf(step.Arg) == Qt::Key_Delete || ManagerKeyOf(step.Arg) == Qt::Key_Insert;
    case StepKind::ManagerMenu: {
        const QString entry = QString::fromLatin1(ManagerMenuEntryOf(step.Arg));
        return !QStringList {
            QStringLiteral("MOpen"), QStringLiteral("MExport"), QString::fromLatin1(ManagerCommand::SelectAll)}
                    .contains(entry);
    }
    case StepKind::Dialog: {
        const std::string_view command = DialogCommand(step.Arg);
        return command == TestRunCommand::AssignLayout || command == TestRunCommand::ChangeTestRunLayout
            || command == TestRunCommand::ResetLayout;
    }
    default:
        return false;
    }
}

// Answers each box with one of the buttons it offers, drawn from the step's number; password boxes go to the
// installation's handler (cancelled unless a step queued an entry).
class TWalkBoxes : public IMessageBoxHandler {
public:
    explicit TWalkBoxes(IMessageBoxHandler& passwords)
        : m_passwords(passwords)
    { }
    void Seed(uint32_t seed) { m_rng.seed(seed); }
    TMessageBoxAnswer Show(const TMessageBoxRequest& request) override
    {
        ++Shown;
        Last = request.Text.left(200);
        // Questions with buttons of their own captions too (Save All / Save None / Ask Each / Cancel).
        const bool question = request.Kind == TBoxKind::MessageBox || request.Kind == TBoxKind::DefMessageBox;
        if (!question || request.PasswordButton > 0 || request.Verifier)
            return m_passwords.Show(request);
        TMessageBoxAnswer answer;
        answer.PressedButton = request.Buttons.isEmpty() ? -1 : int(m_rng() % uint32_t(request.Buttons.size())) + 1;
        // A step that answers a box itself: the button of that caption, when the box offers it.
        if (const qsizetype forced = request.Buttons.indexOf(Forced.value(request.Caption)); forced >= 0)
            answer.PressedButton = int(forced) + 1;
        return answer;
    }
    int Shown = 0;
    QString Last;
    QHash<QString, QString> Forced; // box caption -> the caption of the button pressed

private:
    IMessageBoxHandler& m_passwords;
    TScopedInstall<IMessageBoxHandler> m_install {MessageBoxHandlerInstance(), this};
    std::mt19937 m_rng;
};

// What kivo-dump maps of a run: its test name and the first cycle's values of its first data item by well.
struct TDumpedRun {
    QString TestName;
    QHash<QString, double> Values;
};

inline TDumpedRun DumpRun(const QString& dumpProgram, const QString& root, int run)
{
    TDumpedRun dumped;
    QProcess dump;
    dump.start(dumpProgram, {root, QString::number(run)});
    if (!dump.waitForFinished(300000) || dump.exitCode() != 0)
        return dumped;
    static const QRegularExpression testName(QStringLiteral("^\\s*SP_TestName .*: \"(.*)\"$"));
    static const QRegularExpression wellValues(QStringLiteral("^  group ([A-Za-z]+\\d+) time \\S+ temp \\S+: (\\S+)"));
    bool inData = false;
    for (const QString& line : QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (const auto m = testName.match(line); m.hasMatch() && dumped.TestName.isEmpty())
            dumped.TestName = m.captured(1);
        if (line.startsWith(QLatin1String("data ")))
            inData = line.startsWith(QLatin1String("data 0 "));
        if (const auto m = wellValues.match(line); inData && m.hasMatch())
            dumped.Values.insert(m.captured(1), m.captured(2).toDouble());
    }
    return dumped;
}

// A cell that shows a number, not a mark such as "invalid" or an empty cell.
inline bool IsNumberText(QString text)
{
    bool ok = false;
    QLocale::c().toDouble(text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok;
}

// A shown number within half a unit of its last digit of the mapped one ("1.479", "451.8E-3", "1").
inline bool WalkShowsValue(QString text, double mapped)
{
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double shown = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return false;
    const qsizetype e = text.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    const QString mantissa = e < 0 ? text : text.left(e);
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(mantissa.size() - point - 1);
    const int exponent = e < 0 ? 0 : text.mid(e + 1).toInt();
    return std::abs(shown - mapped) <= 0.5 * std::pow(10.0, exponent - decimals) * 1.000001 + 1e-12;
}

inline QString WalkWellName(const QString& row, int column)
{
    return row + QStringLiteral("%1").arg(column, 2, 10, QLatin1Char('0'));
}
// "A1" and "A01" alike as "A01".
inline QString WalkWellName(const QString& well)
{
    qsizetype digits = 0;
    while (digits < well.size() && !well[digits].isDigit())
        ++digits;
    return WalkWellName(well.left(digits), well.mid(digits).toInt());
}

// Figures of a walk, for the report.
struct TWalkFigures {
    int Steps = 0;
    int RunsOpened = 0;
    int ExportsChecked = 0;
    int ValuesCompared = 0;
    int CalculationsMade = 0;
    int DialogsClosed = 0;
    int Boxes = 0;
    int Applied = 0; // layouts and templates applied, runs merged
    int ResultsCompared = 0; // exported results compared with the chain's values
    int RunsCompared = 0; // runs opened again compared with what they showed or were saved as
    int RefusedChecked = 0; // refused changes of an execute-only user whose files were compared
};

// The printer the walk prints through: a fake device, the page setup and the generator's flags kept, the PDFs in a
// folder of their own.
struct TWalkPrinting {
    TWalkPrinting() { ReadPrinterPhysicalArea(); }
    test::ScopedPageSetup PageSetup;
    TPrintGeneratorFlags Flags = PrintGeneratorFlags();
    test::FakePrinterDevice Device {300};
    TScopedGuiSlot<IPrinterDevice> Installed {Gui().PrinterDevice, &Device};
    test::ScopedPrinterPartSink Sinks;
    test::TempDir Dir;
    QString PdfToText = test::PopplerTool(QStringLiteral("pdftotext"));
    int Count = 0;
};

class TWalker {
public:
    // dumpProgram: kivo-dump; log: one line per step when set.
    TWalker(QString dumpProgram, bool verbose)
        : m_dumpProgram(std::move(dumpProgram))
        , m_verbose(verbose)
    { }

    // Runs the steps from a freshly started window; empty when every check held, else what failed (its first line
    // names the kind of failure, for the shrinking).
    QString Run(const std::vector<Step>& steps)
    {
        MainWindowOnRun window(std::vector<int32_t> {});
        if (!window.started || !window.exposed)
            return QStringLiteral("start: the program did not start on the generated installation");
        m_w = &window;
        TWalkBoxes boxes(window.program.Boxes);
        m_boxes = &boxes;
        // The login and signature dialogs get what the current step queued, none left over from an earlier step
        // that never asked for it (a sign command greyed, a Change User cancelled); else they are cancelled.
        window.program.Credentials.ClearQueue();
        TWalkPrinting printing;
        m_prints = &printing;
        // A modal dialog a command shows is cancelled, a popup closed: the walk drives the window, not them.
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [this] { CloseStrayModals(); });
        watchdog.start(50);
        QString failure = Baseline();
        for (size_t i = 0; i < steps.size() && failure.isEmpty(); ++i) {
            boxes.Seed(steps[i].Arg * 2654435761u + 1);
            window.program.Credentials.ClearQueue();
            m_openedInStep.clear();
            const std::vector<int32_t> openBefore = OpenRuns();
            // The step begun, for the one who watches this process: a crash names its step.
            std::printf("STEP %zu\n", i);
            std::fflush(stdout);
            if (m_verbose)
                std::fprintf(stderr, "step %zu %s\n", i, qPrintable(steps[i].Text()));
            // A change an execute-only user is refused leaves every file as it was; the tree's menu says itself
            // whether its entry is one.
            const bool mayBeRefused
                = IsExecuteOnly() && (IsRefusedChange(steps[i]) || steps[i].Kind == StepKind::TreeMenu);
            const TFileSnapshot files = mayBeRefused ? SnapshotFiles() : TFileSnapshot {};
            m_refused = mayBeRefused && IsRefusedChange(steps[i]);
            QString error = Do(steps[i]);
            // A dialog shown without its own event loop is cancelled like one with.
            QApplication::processEvents();
            CloseStrayModals();
            QApplication::processEvents();
            if (error.isEmpty() && m_refused) {
                ++Figures.RefusedChecked;
                if (const QString changed = FileChanges(files, SnapshotFiles()); !changed.isEmpty())
                    error = QStringLiteral("refused: a change refused to execute-only user %1 changed files: %2")
                                .arg(GetUserManager()->GetUser()->Name, changed);
            }
            if (error.isEmpty())
                error = Check();
            // The runs on disk after the steps that write them.
            static const StepKind writing[]
                = {StepKind::Save, StepKind::Sign, StepKind::Reset, StepKind::Clear, StepKind::Reopen,
                    StepKind::CloseCurrent, StepKind::CloseAll, StepKind::ManagerDelete, StepKind::ManagerKey,
                    StepKind::ManagerMenu, StepKind::CloseReopen, StepKind::ChangeUser, StepKind::Merge};
            if (error.isEmpty()
                && std::find(std::begin(writing), std::end(writing), steps[i].Kind) != std::end(writing))
                error = CheckRunsOnDisk();
            if (error.isEmpty())
                error = CheckTrails(steps[i].Kind, openBefore);
            ++Figures.Steps;
            if (!error.isEmpty())
                failure = error + QStringLiteral("\n  at step %1 (%2)").arg(i).arg(steps[i].Text());
        }
        if (failure.isEmpty())
            failure = CheckRunsOnDisk();
        watchdog.stop();
        CloseStrayModals();
        window.form->Controller().Closer().CloseAllTestRuns(false);
        QApplication::processEvents();
        Figures.Boxes += boxes.Shown;
        m_boxes = nullptr;
        m_prints = nullptr;
        m_w = nullptr;
        return failure;
    }

    TWalkFigures Figures;

private:
    MainWindowOnRun& W() const { return *m_w; }
    TProcessChain* Chain() const { return W().Chain(); }
    int32_t CurrentRun() const { return Chain() ? Chain()->GetRawDataTestRunID() : -1; }
    std::vector<int32_t> OpenRuns() const
    {
        // Opening a signed run may open a copy of it under a new number: every number the installation may hold.
        std::vector<int32_t> open;
        for (int32_t run = 1; run <= 64; ++run)
            if (W().form->Controller().Lifecycle().FindOpenChain(run) >= 0)
                open.push_back(run);
        return open;
    }

    void CloseStrayModals()
    {
        if (m_driving)
            return;
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++Figures.DialogsClosed;
            dialog->reject();
        }
    }

    // What the runs look like before the walk: their dumps and hash checks, their audit trails.
    QString Baseline()
    {
        auto* runs = dynamic_cast<TTestRunManager*>(GetTestRunManager());
        if (!runs)
            return QStringLiteral("start: no test-run manager");
        m_runPath = runs->TestRunPath();
        SaveWalkLayouts();
        for (const int32_t run : WalkRuns()) {
            m_hashed[run] = HashPasses(run);
            m_trails[run] = GetBusinessLayer()->ReadAuditTrail(run);
        }
        return {};
    }
    // What kivo-dump maps of the run; a copy the walk made is mapped from the walk's installation when first met.
    const TDumpedRun& Dumped(int32_t run)
    {
        if (!m_dumps.contains(run)) {
            m_dumps.insert(run, DumpRun(m_dumpProgram, W().program.Root(), run));
            if (m_dumps[run].TestName.isEmpty())
                std::fprintf(stderr, "kivo-walk: kivo-dump maps nothing of run %d\n", run);
        }
        return m_dumps[run];
    }
    bool HashPasses(int32_t run) const
    {
        IExpImpManager* libraries = GetExpImpManager();
        return libraries && libraries->CheckHashValue(m_runPath, run, 0) == hcUnchanged;
    }

    // Every run that passed its hash check still does, unless the walk deleted it; its audit trail only grew.
    QString CheckRunsOnDisk()
    {
        for (const int32_t run : WalkRuns()) {
            if (m_deleted.contains(run))
                continue;
            if (m_hashed[run] && !HashPasses(run))
                return QStringLiteral("hash: run %1 no longer passes its hash check").arg(run);
            const QString trail = GetBusinessLayer()->ReadAuditTrail(run);
            if (!trail.startsWith(m_trails[run]))
                return QStringLiteral("audit: the audit trail of run %1 lost entries\n  before: %2\n  now: %3")
                    .arg(run)
                    .arg(m_trails[run].right(300), trail.right(300));
        }
        return {};
    }

    // An audit trail grows only by what the step did: the steps that only look and export write no entry, the
    // others only to the runs they had open, opened, or merged.
    QString CheckTrails(StepKind kind, const std::vector<int32_t>& openBefore)
    {
        static const StepKind looking[] = {StepKind::ClickNode, StepKind::TreeKey, StepKind::Page, StepKind::Display,
            StepKind::Csv, StepKind::Workbook, StepKind::Print};
        const bool looks = std::find(std::begin(looking), std::end(looking), kind) != std::end(looking);
        const std::vector<int32_t> openAfter = OpenRuns();
        for (const int32_t run : WalkRuns()) {
            if (m_deleted.contains(run))
                continue;
            const QString trail = GetBusinessLayer()->ReadAuditTrail(run);
            if (trail == m_trails[run])
                continue;
            if (!trail.startsWith(m_trails[run]))
                return QStringLiteral("audit: the audit trail of run %1 lost entries\n  before: %2\n  now: %3")
                    .arg(run)
                    .arg(m_trails[run].right(300), trail.right(300));
            const QString added = trail.mid(m_trails[run].size()).left(400);
            // The manager window's steps write to the runs they select (a merge's target, a copy's source).
            const bool touched = kind == StepKind::Merge || kind == StepKind::ManagerMenu
                || kind == StepKind::ManagerKey || m_openedInStep.contains(run)
                || std::find(openBefore.begin(), openBefore.end(), run) != openBefore.end()
                || std::find(openAfter.begin(), openAfter.end(), run) != openAfter.end();
            if (looks || !touched)
                return QStringLiteral("audit: the step wrote to the audit trail of run %1, which it %2: %3")
                    .arg(run)
                    .arg(looks ? QStringLiteral("only looked at") : QStringLiteral("never had open"), added);
            m_trails[run] = trail;
        }
        return {};
    }

    // ---- the checks after every step

    QString Check()
    {
        if (QApplication::activeModalWidget())
            return QStringLiteral("modal: a dialog stays open after the step: %1")
                .arg(QApplication::activeModalWidget()->windowTitle());
        const std::vector<int32_t> open = OpenRuns();
        IEngineProcessManager& engine = *GetEngineProcessManager();
        if (engine.GetChainCount() != int(open.size()) && m_deleted.isEmpty())
            return QStringLiteral("chains: %1 chains for %2 open runs").arg(engine.GetChainCount()).arg(open.size());
        TWorkflowTreeDataSource& tree = *W().Workflow().GetDataSource();
        for (const int32_t run : open) {
            int32_t chainId = -1;
            if (!engine.FindChainOfTestRun(run, chainId) || !tree.GetTestRunNode(chainId))
                return QStringLiteral("tree: open run %1 has no node in the tree").arg(run);
        }
        auto* infoGroup = W().form->TestRunInfoGroup();
        auto* name = W().form->findChild<QLabel*>(QStringLiteral("TestRunName"));
        TProcessChain* chain = Chain();
        if (!chain && !open.empty())
            (void)QTest::qWaitFor([&] { return Chain() != nullptr; }, 3000);
        chain = Chain();
        if (!chain) {
            if (!open.empty())
                return QStringLiteral("current: runs are open but none is current");
            if (infoGroup->isVisibleTo(W().form.get()))
                return QStringLiteral("info: the test-run information shows with no run open: %1").arg(name->text());
            return {};
        }
        const int32_t run = chain->GetRawDataTestRunID();
        if (std::find(open.begin(), open.end(), run) == open.end())
            return QStringLiteral("current: the current run %1 is not among the open runs").arg(run);
        // The information panel names the current run.
        const QString testName = Dumped(run).TestName;
        // Work queued while a load ran replays once the window is idle: a moment is allowed for it.
        if (!QTest::qWaitFor(
                [&] {
                    return infoGroup->isVisibleTo(W().form.get())
                        && name->text().startsWith(QStringLiteral("Test Name: ") + testName);
                },
                3000))
            return QStringLiteral("info: the panel shows \"%1\" for run %2 (%3)")
                .arg(name->text())
                .arg(run)
                .arg(testName);
        // The tree's selection is a node of the current run.
        if (TWorkflowNode* selected = W().Workflow().FirstSelected()) {
            TWorkflowNode* top = selected;
            while (top->ParentNode())
                top = top->ParentNode();
            if (top != tree.GetTestRunNode(chain->GetChainID()))
                return QStringLiteral("tree: the selected node \"%1\" is not of the current run %2")
                    .arg(selected->Caption)
                    .arg(run);
        }
        // The tree has a current node, of the current run, and a selection: the keys and the node commands start
        // from them.
        if (QString error = CheckTreeCurrent(tree, *chain); !error.isEmpty())
            return error;
        // The plate page shows the current run's plate; a hidden one is prepared once shown.
        const TPlate* plate = chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
        if (plate && W().form->WorkingPages()->currentIndex() == TPageIndex::Plate
            && !QTest::qWaitFor([&] { return W().form->PlatePage()->ShownPlate() == plate; }, 5000))
            return QStringLiteral("plate: the plate page does not show the plate of run %1").arg(run);
        // The table page's list is the current run's.
        if (const auto* table = Table();
            table && table->List() && W().form->WorkingPages()->currentIndex() == TPageIndex::Table) {
            if (table->GetDataRows().empty())
                return QStringLiteral("table: the table of run %1 shows no rows").arg(run);
        }
        return {};
    }

    QString CheckTreeCurrent(TWorkflowTreeDataSource& tree, const TProcessChain& chain) const
    {
        TWorkflowTreeView* view = W().form->WorkflowTree();
        TFlatTreeModel* model = W().Workflow().Model();
        if (!view || !model)
            return {};
        TWorkflowNode* runNode = tree.GetTestRunNode(chain.GetChainID());
        const auto currentTop = [&]() -> TWorkflowNode* {
            auto* node = static_cast<TWorkflowNode*>(model->NodeOf(view->currentIndex()));
            while (node && node->ParentNode())
                node = node->ParentNode();
            return node;
        };
        if (QTest::qWaitFor([&] { return currentTop() == runNode && !W().Workflow().SelectedNodes().empty(); }, 3000))
            return {};
        const auto* current = static_cast<TWorkflowNode*>(model->NodeOf(view->currentIndex()));
        if (!current)
            return QStringLiteral("tree: the tree has no current node while run %1 is current")
                .arg(chain.GetRawDataTestRunID());
        if (currentTop() != runNode)
            return QStringLiteral("tree: the tree's current node \"%1\" is not of the current run %2")
                .arg(current->Caption)
                .arg(chain.GetRawDataTestRunID());
        return QStringLiteral("tree: the tree selects no node while run %1 is current")
            .arg(chain.GetRawDataTestRunID());
    }

    TTableViewController* Table() const
    {
        return dynamic_cast<TTableViewController*>(W().form->GetTableViewController());
    }

    // ---- the steps

    // One routine per group of steps; each answers nothing for a step not of its group.
    QString Do(const Step& step)
    {
        for (const auto group : {&TWalker::DoRunStep, &TWalker::DoManagerStep, &TWalker::DoViewStep,
                 &TWalker::DoCalcStep, &TWalker::DoSettingsStep})
            if (std::optional<QString> done = (this->*group)(step))
                return *done;
        return {};
    }

    // Opening, switching and closing runs.
    std::optional<QString> DoRunStep(const Step& step)
    {
        const uint32_t arg = step.Arg;
        switch (step.Kind) {
        case StepKind::Open:
            return OpenFromManager(WalkRuns()[arg % WalkRuns().size()]);
        case StepKind::Recent:
            return OpenRecent(arg);
        case StepKind::ClickRun:
            return ClickRun(arg);
        case StepKind::ClickNode: {
            if (!Chain())
                return QString();
            TWorkflowNode* node = SomeNode(arg);
            if (!node)
                return QString();
            const QString caption = node->Caption;
            if (!W().ClickNode(node))
                return QStringLiteral("clicknode: the node \"%1\" could not be clicked").arg(caption);
            return QString();
        }
        case StepKind::TreeKey: {
            TWorkflowTreeView* view = W().form->WorkflowTree();
            if (!view || !Chain())
                return QString();
            view->setFocus();
            QTest::keyClick(view, arg % 2 ? Qt::Key_Down : Qt::Key_Up);
            QApplication::processEvents();
            return QString();
        }
        case StepKind::CloseCurrent:
            W().Trigger(TestRunCommand::CloseTestRun);
            return QString();
        case StepKind::CloseAll:
            W().Trigger(CalcCommand::CloseAll);
            return QString();
        case StepKind::CloseReopen:
            return CloseAndReopen(arg);
        default:
            return std::nullopt;
        }
    }

    // The "Manage Test Runs" window: its buttons, keys and pop-up menu.
    std::optional<QString> DoManagerStep(const Step& step)
    {
        const uint32_t arg = step.Arg;
        switch (step.Kind) {
        case StepKind::ManagerDelete: {
            // Only the plain copies: the walk keeps its runs with values to compare.
            const int32_t run = arg % 2 ? 6 : 7;
            if (m_deleted.contains(run))
                return QString();
            TTestRunManagerController* manager = ManagerWindow();
            if (!manager)
                return QStringLiteral("mgrdelete: the manager window shows no runs");
            if (!SelectInManager(*manager, run))
                return QString();
            manager->DeleteSelected();
            QApplication::processEvents();
            W().form->CloseManagerWindow();
            NoteDeleted(run);
            return QString();
        }
        case StepKind::Merge:
            return MergeInManager(arg);
        case StepKind::ManagerKey:
            return PressInManager(arg);
        case StepKind::ManagerMenu:
            return PickInManagerMenu(arg);
        default:
            return std::nullopt;
        }
    }

    // Pages, display modes and what leaves the program: exports and prints.
    std::optional<QString> DoViewStep(const Step& step)
    {
        const uint32_t arg = step.Arg;
        switch (step.Kind) {
        case StepKind::Page: {
            QTabWidget& tabs = *W().form->WorkingPages();
            std::vector<int> pages;
            for (int i = 0; i < tabs.count(); ++i)
                if (tabs.isTabVisible(i) && tabs.isTabEnabled(i))
                    pages.push_back(i);
            if (!pages.empty())
                ShowPage(pages[arg % pages.size()]);
            return QString();
        }
        case StepKind::Display: {
            static const char* commands[] = {ShellCommand::ValueMode, ShellCommand::CurveMode, ShellCommand::ColorMode,
                ShellCommand::WellScanMode, ShellCommand::SpectrumMode, ShellCommand::ZoomIn, ShellCommand::ZoomOut,
                ShellCommand::WholePlate, ShellCommand::FloatFormat, ShellCommand::ScienceFormat, ShellCommand::AddDot,
                ShellCommand::ReduceDot, ShellCommand::DefaultNumberFormat, CalcCommand::ViewOD, CalcCommand::ViewMOD,
                CalcCommand::ViewTrans};
            TriggerIfEnabled(commands[arg % std::size(commands)]);
            return QString();
        }
        case StepKind::Csv:
            return ExportCsv();
        case StepKind::Workbook:
            return ExportWorkbook();
        case StepKind::Print:
            return PrintToPdf(arg);
        default:
            return std::nullopt;
        }
    }

    // Calculations made, changed and deleted, also through the tree's keys and pop-up menu.
    std::optional<QString> DoCalcStep(const Step& step)
    {
        const uint32_t arg = step.Arg;
        switch (step.Kind) {
        case StepKind::NewCalc:
            return NewCalculation(arg);
        case StepKind::ChangeCalc:
            return ChangeCalculation(arg);
        case StepKind::DeleteCalc: {
            TEvaluationProcess* process = SomeCalculation(arg);
            if (process && W().Click(process))
                TriggerIfEnabled(TestRunCommand::DeleteNode);
            return QString();
        }
        case StepKind::Wizard:
            return RunWizard(arg);
        case StepKind::TreeDelete:
            return DeleteKeyInTree(arg);
        case StepKind::TreeMenu:
            return PickInTreeMenu(arg);
        default:
            return std::nullopt;
        }
    }

    // The run's settings, layouts, templates, the user and the dialogs.
    std::optional<QString> DoSettingsStep(const Step& step)
    {
        const uint32_t arg = step.Arg;
        switch (step.Kind) {
        case StepKind::Reset:
            TriggerIfEnabled(TestRunCommand::ResetTestRunSettings);
            return QString();
        case StepKind::Clear:
            TriggerIfEnabled(TestRunCommand::ClearTestRunSettings);
            return QString();
        case StepKind::Save:
            TriggerIfEnabled(TestRunCommand::SaveTestRunSettings);
            return QString();
        case StepKind::Sign:
            if (Chain()) {
                W().program.Credentials.EnqueueCredentials(QStringLiteral("Reviewer1"), QStringLiteral("Reviewer-1"));
                TriggerIfEnabled(TestRunCommand::SignCurrentTestRun);
            }
            return QString();
        case StepKind::ChangeUser:
            return ChangeUser(arg);
        case StepKind::Reopen:
            return Reopen();
        case StepKind::Dialog:
            // Their dialogs are modal: the watch cancels each once it shows.
            TriggerIfEnabled(DialogCommand(arg));
            QApplication::processEvents();
            // The windows of these commands that are not modal are closed as the user closes them.
            CloseShown<TManageLayoutDialog>();
            CloseShown<TOpenOrSaveTemplateDialog>();
            CloseShown<TStdCurveWizardDialog>();
            return QString();
        case StepKind::Layout:
            return AssignLayout(arg);
        case StepKind::Template:
            return UseTemplate(arg);
        case StepKind::Comment:
            return TypeComment(arg);
        default:
            return std::nullopt;
        }
    }

    QAction* EnabledAction(const char* id) const
    {
        QAction* action = W().form->CommandAction(QString::fromLatin1(id));
        return action && action->isEnabled() && action->isVisible() ? action : nullptr;
    }
    template <class Form> static Form* ShownWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<Form*>(w); shown && shown->isVisible())
                return shown;
        return nullptr;
    }
    // Runs `trigger`; once a window of class Form shows (within two seconds), `drive` works it, also while
    // `trigger` waits in the window's own event loop. False when none showed.
    template <class Form>
    bool DriveWindow(const std::function<void()>& trigger, const std::function<void(Form&)>& drive)
    {
        bool ran = false;
        const QDeadlineTimer deadline(2000);
        QObject pending; // its end cancels a poll still waiting
        std::function<void()> poll = [&] {
            Form* shown = ShownWindow<Form>();
            if (!shown) {
                if (!deadline.hasExpired())
                    QTimer::singleShot(20, &pending, poll);
                return;
            }
            // Found: a box or dialog the driving raises is the watch's again.
            m_driving = false;
            ran = true;
            drive(*shown);
        };
        m_driving = true;
        QTimer::singleShot(0, &pending, poll);
        trigger();
        (void)QTest::qWaitFor([&] { return ran || deadline.hasExpired(); }, 3000);
        m_driving = false;
        // A window its buttons left open is closed as the user closes it.
        CloseShown<Form>();
        return ran;
    }
    template <class Form> void CloseShown()
    {
        if (Form* left = ShownWindow<Form>()) {
            ++Figures.DialogsClosed;
            static_cast<QDialog*>(left)->reject();
            (void)QTest::qWaitFor([] { return !ShownWindow<Form>(); }, 3000);
        }
    }
    // An entry of a list picked as the user picks it from the box's list: the box takes it, then tells of the
    // choice by `activated` and `textActivated` (also for the entry it held), which is all many dialogs listen to.
    // An entry shown disabled cannot be picked.
    static void PickItem(QComboBox& box, int index)
    {
        const QModelIndex item = box.model()->index(index, box.modelColumn(), box.rootModelIndex());
        if (!item.isValid() || !(box.model()->flags(item) & Qt::ItemIsEnabled))
            return;
        box.setCurrentIndex(index);
        const QString text = box.itemText(index);
        emit box.activated(index);
        emit box.textActivated(text);
    }
    // Some of a dialog's choices changed as the user makes them: an entry of a list, a box ticked. A choice may
    // rebuild the dialog's page: boxes it deleted or hid are passed over.
    static void ChangeSomeChoices(QWidget& dialog, uint32_t arg)
    {
        std::mt19937 rng(arg);
        QList<QPointer<QComboBox>> boxes;
        for (QComboBox* box : dialog.findChildren<QComboBox*>())
            boxes << box;
        for (const QPointer<QComboBox>& box : boxes) {
            if (box && box->isVisible() && box->isEnabled() && !box->isEditable() && box->count() > 1
                && rng() % 3 == 0) {
                PickItem(*box, int(rng() % uint32_t(box->count())));
                QApplication::processEvents();
            }
        }
        QList<QPointer<QCheckBox>> checks;
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            checks << box;
        for (const QPointer<QCheckBox>& box : checks)
            if (box && box->isVisible() && box->isEnabled() && rng() % 4 == 0)
                box->click();
        QApplication::processEvents();
    }
    // A row of a grid clicked, as the user picks it; false when the grid is empty.
    static bool ClickRow(QTableView* grid, uint32_t arg)
    {
        const int rows = grid && grid->model() ? grid->model()->rowCount() : 0;
        if (rows == 0)
            return false;
        const QModelIndex index = grid->model()->index(int(arg % uint32_t(rows)), 0);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        QApplication::processEvents();
        return true;
    }

    // The wizard with some of its choices changed, then its OK.
    QString RunWizard(uint32_t arg)
    {
        QAction* action = Chain() ? EnabledAction(TestRunCommand::Wizard) : nullptr;
        if (!action)
            return {};
        const int before = W().Processes();
        DriveWindow<TStdCurveWizardDialog>([action] { action->trigger(); },
            [arg](TStdCurveWizardDialog& wizard) {
                ChangeSomeChoices(wizard, arg);
                if (wizard.OkButton()->isEnabled())
                    QTest::mouseClick(wizard.OkButton(), Qt::LeftButton);
            });
        QApplication::processEvents();
        if (Chain() && W().Processes() > before)
            ++Figures.CalculationsMade;
        return {};
    }

    // The walk's saved layouts, as a user saves them in the layout editor: samples only, and standards with samples.
    static void SaveWalkLayouts()
    {
        TLayoutManager* manager = GetLayoutManager();
        if (!manager)
            return;
        const struct {
            const char* Name;
            int Standards;
        } layouts[] = {{"Walk samples", 0}, {"Walk standards", 4}};
        for (const auto& l : layouts) {
            manager->NewLayout(96);
            for (int column = 0; column < 8; ++column) {
                TWellContent* well = manager->CurrentLayout()->FindWell(0, column);
                if (!well)
                    continue;
                const bool standard = column < l.Standards;
                well->ContentID = standard ? CONTID_STANDARD : CONTID_SAMPLE;
                well->ContentName = standard ? QStringLiteral("S%1").arg(column + 1) : QStringLiteral("X1");
                well->Concentration = standard ? std::pow(10.0, column) : std::nan("");
            }
            manager->SaveLayoutAs(QString::fromLatin1(l.Name));
        }
        manager->Clear();
    }

    // Load/Assign Layout: a saved layout picked and assigned (sometimes cancelled instead).
    QString AssignLayout(uint32_t arg)
    {
        QAction* action = Chain() ? EnabledAction(TestRunCommand::AssignLayout) : nullptr;
        if (!action)
            return {};
        bool assigned = false;
        DriveWindow<TManageLayoutDialog>([action] { action->trigger(); },
            [&](TManageLayoutDialog& dialog) {
                const bool picked = ClickRow(dialog.List(), arg);
                QPushButton* ok = dialog.Button("BOK");
                assigned = picked && ok && ok->isEnabled() && arg % 4 != 0;
                QTest::mouseClick(assigned ? ok : dialog.Button("BCancelOrClose"), Qt::LeftButton);
            });
        QApplication::processEvents();
        Figures.Applied += assigned ? 1 : 0;
        return {};
    }

    // Without a template of the user's, one is made of the current run; else one is assigned to it.
    QString UseTemplate(uint32_t arg)
    {
        if (!Chain())
            return {};
        const bool none = QDir(NativePath(TTemplateManager::GetUserTemplateDir()))
                              .entryList({QStringLiteral("*.xml")}, QDir::Files)
                              .isEmpty();
        if (none || arg % 5 == 0) {
            QAction* create = EnabledAction(TestRunCommand::CreateTemplate);
            if (!create)
                return {};
            DriveWindow<TOpenOrSaveTemplateDialog>([create] { create->trigger(); },
                [arg](TOpenOrSaveTemplateDialog& form) {
                    form.NameEdit()->selectAll();
                    QTest::keyClicks(form.NameEdit(), QStringLiteral("Walk %1").arg(arg % 3));
                    if (form.ConfirmButton()->isEnabled())
                        QTest::mouseClick(form.ConfirmButton(), Qt::LeftButton);
                });
            return {};
        }
        QAction* assign = EnabledAction(TestRunCommand::AssignTemplate);
        if (!assign)
            return {};
        bool confirmed = false;
        DriveWindow<TOpenOrSaveTemplateDialog>([assign] { assign->trigger(); },
            [&](TOpenOrSaveTemplateDialog& form) {
                if (ClickRow(form.TemplateGrid(), arg) && form.ConfirmButton()->isEnabled()) {
                    confirmed = true;
                    QTest::mouseClick(form.ConfirmButton(), Qt::LeftButton);
                }
            });
        // The run is loaded again from the template: a moment for it.
        (void)QTest::qWaitFor([this] { return Chain() != nullptr; }, 5000);
        Figures.Applied += confirmed ? 1 : 0;
        return {};
    }

    // Print: the pages dialog scripted to some of the kinds the run offers, the job rendered to a PDF whose page
    // header names the current run.
    QString PrintToPdf(uint32_t arg)
    {
        const int32_t run = CurrentRun();
        QString text;
        QString error;
        if (!RenderPrint(arg, text, error))
            return {}; // nothing to print, or a box refused the print
        if (!error.isEmpty())
            return QStringLiteral("print: the PDF of run %1 was not written: %2").arg(run).arg(error);
        ++Figures.ExportsChecked;
        if (!m_prints->PdfToText.isEmpty() && !text.contains(QStringLiteral("Test run: %1 (").arg(run)))
            return QStringLiteral("print: the PDF printed of run %1 names another run:\n%2")
                .arg(run)
                .arg(text.left(600));
        return {};
    }
    // The kinds whose bits are set (microplate, table, protocol, signal curves, standard curves; the protocol when
    // none of those is offered) printed through the Print command to a PDF; its text, when pdftotext is there, in
    // `text`, what kept the PDF from being written in `error`. False when nothing was printed.
    bool RenderPrint(uint32_t kindBits, QString& text, QString& error)
    {
        QAction* action = Chain() ? EnabledAction(TestRunCommand::Print) : nullptr;
        if (!action)
            return false;
        const QString pdf = m_prints->Dir.FilePath(QStringLiteral("walk%1.pdf").arg(++m_prints->Count));
        bool rendered = false;
        bool offered = false;
        test::ScopedScriptedPrintDialogs dialogs([&](test::ScriptedPrintDialog& dialog) {
            dialog.Script = [&](test::ScriptedPrintDialog& d) {
                const TPrintObjSettings& kinds = *d.Args.Kinds;
                d.Items.clear();
                int bit = 0;
                for (const int kind : {pkMicroplateView, pkTableView, pkProtocol, pkSignalCurves, pkStandardCurves,
                         pkStandardFitResults, pkEnzymeKineticResults, pkComment})
                    if ((kindBits >> bit++) % 2 && kinds[kind]->Available && kinds[kind]->Enabled)
                        d.AddPrintObject(kinds[kind].get(), QString(), -1, -1, -1, -1, -1, nullptr);
                if (d.EntryCount() == 0 && kinds[pkProtocol]->Available && kinds[pkProtocol]->Enabled)
                    d.AddPrintObject(kinds[pkProtocol].get(), QString(), -1, -1, -1, -1, -1, nullptr);
                offered = d.EntryCount() > 0;
                TZEPPrintJob job(QStringLiteral("Walk"), d.Header(), d.Footer());
                for (int i = 0; i < d.EntryCount(); ++i) {
                    TPrintObj* entry = d.Entry(i);
                    if (!entry || !entry->OnPrint)
                        continue;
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
        PrintGeneratorFlags() = m_prints->Flags;
        QApplication::processEvents();
        if (dialogs.Made == 0 || !offered)
            return false;
        if (!rendered && error.isEmpty())
            error = QStringLiteral("not rendered");
        if (rendered && !m_prints->PdfToText.isEmpty())
            text = test::RunTool(m_prints->PdfToText, {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        return true;
    }

    // Two of the runs merged in the manager window (closing those open), their kind's button clicked.
    QString MergeInManager(uint32_t arg)
    {
        // Run 10 continues run 2's cycles, run 11 measured run 1's plate with another filter; the signed run and
        // the changed one are refused.
        static const std::pair<int32_t, int32_t> pairs[] = {{2, 10}, {1, 11}, {6, 7}};
        const auto [a, b] = pairs[arg % std::size(pairs)];
        if (m_deleted.contains(a) || m_deleted.contains(b))
            return {};
        TTestRunManagerController* manager = ManagerWindow();
        TOpenTestWindow* form = W().form->ManagerWindow();
        if (!manager || !form)
            return QStringLiteral("merge: the manager window shows no runs");
        if (!SelectInManager(*manager, a))
            return {};
        const int rowA = manager->Model().RowOfTestRun(a);
        const int rowB = manager->Model().RowOfTestRun(b);
        if (rowA < 0 || rowB < 0)
            return {};
        form->SelectRows({rowA, rowB});
        QApplication::processEvents();
        static const char* buttons[]
            = {ManagerCommand::MergeCycles, ManagerCommand::MergeWavelengths, ManagerCommand::MergeSpectra};
        // Mostly the kind the pair was made for, sometimes another.
        const uint32_t kind = (arg / 4) % 4 == 0 ? (arg / 16) % 3 : (a == 1 ? 1 : 0);
        QPushButton* button = form->Button(buttons[kind]);
        if (!button || !button->isEnabled() || manager->SelectedTestRuns().size() != 2)
            return {};
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        W().form->CloseManagerWindow();
        QApplication::processEvents();
        NoteMerged(a, b);
        return {};
    }

    bool TriggerIfEnabled(const char* id)
    {
        QAction* action = W().form->CommandAction(QString::fromLatin1(id));
        if (!action || !action->isEnabled() || !action->isVisible())
            return false;
        action->trigger();
        QApplication::processEvents();
        return true;
    }

    // The manager window as the Open command shows it, its list read; nil when it does not show.
    TTestRunManagerController* ManagerWindow()
    {
        if (!TriggerIfEnabled(CalcCommand::OpenMeasurement))
            W().form->Controller().OpenManagerWindow();
        TOpenTestWindow* form = W().form->ManagerWindow();
        if (!form)
            return nullptr;
        TTestRunManagerController* manager = &form->Controller();
        if (!QTest::qWaitFor(
                [manager] { return manager->AvailableTestRuns() > 0 && !manager->ReloadPending() && !manager->Busy(); },
                5000))
            return nullptr;
        return manager;
    }
    // The run selected alone in the manager window, as a click on its row selects it; false when its list does not
    // hold it.
    static bool SelectInManager(TTestRunManagerController& manager, int32_t run)
    {
        // The run monitor reloads the list when a run changes on disk, which clears the selection: selected again
        // until it holds. A window left open by an earlier step may still hold two runs chosen to merge.
        const auto alone = [&] {
            return manager.SelectedTestRuns().size() == 1 && manager.GetSelectedTestRun(0, nullptr, nullptr) == run;
        };
        return QTest::qWaitFor(
            [&] {
                if (!alone())
                    manager.SelectTestRun(run);
                return alone();
            },
            5000);
    }

    QString OpenFromManager(int32_t run)
    {
        if (m_deleted.contains(run))
            return {};
        // Opened and closed again within one step (Close All and reopening), it may still have written its trail.
        m_openedInStep.insert(run);
        TTestRunManagerController* manager = ManagerWindow();
        if (!manager)
            return QStringLiteral("open: the manager window shows no runs");
        if (!SelectInManager(*manager, run))
            return QStringLiteral("open: the manager window does not list run %1").arg(run);
        manager->OpenSelected(true);
        QApplication::processEvents();
        if (W().form->Controller().Lifecycle().FindOpenChain(run) < 0)
            return {}; // a box refused it (the signed run's question, a cancelled answer)
        ++Figures.RunsOpened;
        if (!QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000))
            return QStringLiteral("open: run %1 opened but run %2 is current").arg(run).arg(CurrentRun());
        return {};
    }

    // A calculation of the current run, never the raw data; nil when there is none.
    TEvaluationProcess* SomeCalculation(uint32_t arg) const
    {
        if (!Chain() || W().Processes() < 2)
            return nullptr;
        return Chain()->GetProcessByIndex(1 + int(arg % uint32_t(W().Processes() - 1)));
    }

    // The dialog's Apply, then its Cancel: the dialog closes whatever Apply made of the settings.
    void ApplyAndClose(uint32_t arg)
    {
        // Some of the dialog's choices changed as the user makes them: an entry of a list, a box ticked.
        if (TCalculationsDialog* dialog = W().Dialog())
            ChangeSomeChoices(*dialog, arg);
        if (auto* apply = W().Find<QPushButton>("BApply"); apply && apply->isEnabled()) {
            m_driving = false;
            QTest::mouseClick(apply, Qt::LeftButton);
            QApplication::processEvents();
        }
        m_driving = false;
        if (W().Dialog() && W().Dialog()->isVisible()) {
            if (auto* cancel = W().Dialog()->findChild<QAbstractButton*>(QStringLiteral("Cancel")))
                QTest::mouseClick(cancel, Qt::LeftButton);
            (void)QTest::qWaitFor([this] { return !W().Dialog() || !W().Dialog()->isVisible(); }, 5000);
        }
    }

    QString NewCalculation(uint32_t arg)
    {
        if (!Chain())
            return {};
        static const char* commands[]
            = {CalcCommand::Corrections, CalcCommand::ReplicateStatistics, CalcCommand::ChannelCalculation,
                CalcCommand::Smoothing, CalcCommand::KineticCalc, CalcCommand::StandardsCurveCalc,
                CalcCommand::ConcentrationsCalc, CalcCommand::ProcessCalc, CalcCommand::GoodBadDecision,
                CalcCommand::QualityCalc, CalcCommand::WellBasedFormula, CalcCommand::CurveScaling,
                CalcCommand::KineticFitCalc, CalcCommand::EnzymKinCalc, CalcCommand::SpectrumCalculation};
        const char* command = commands[arg % std::size(commands)];
        // On the raw data or on a calculation.
        TEvaluationProcess* on = (arg / 16) % 2 ? SomeCalculation(arg / 32) : nullptr;
        if (!on)
            on = W().Raw();
        if (!W().CloseDialog() || !W().Click(on))
            return {};
        QAction* action = W().form->CommandAction(QString::fromLatin1(command));
        if (!action || !action->isEnabled())
            return {};
        const int before = W().Processes();
        m_driving = true;
        action->trigger();
        QApplication::processEvents();
        if (!W().Dialog() || !QTest::qWaitFor([this] { return W().Dialog()->isVisible(); }, 2000)) {
            m_driving = false;
            return {};
        }
        ApplyAndClose(arg);
        if (Chain() && W().Processes() > before)
            ++Figures.CalculationsMade;
        return {};
    }

    QString ChangeCalculation(uint32_t arg)
    {
        TEvaluationProcess* process = SomeCalculation(arg);
        if (!process || !W().CloseDialog() || !W().Click(process))
            return {};
        QAction* action = W().form->CommandAction(QString::fromLatin1(TestRunCommand::ChangeCalculation));
        if (!action || !action->isEnabled())
            return {};
        m_driving = true;
        action->trigger();
        QApplication::processEvents();
        if (!W().Dialog() || !QTest::qWaitFor([this] { return W().Dialog()->isVisible(); }, 2000)) {
            m_driving = false;
            return {};
        }
        ApplyAndClose(arg);
        return {};
    }

    void ShowTablePage()
    {
        QTabWidget& tabs = *W().form->WorkingPages();
        if (tabs.currentIndex() != TPageIndex::Table)
            QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(TPageIndex::Table).center());
        QApplication::processEvents();
    }

    // The first data column of the table as it shows: its caption and values by well.
    struct TShownColumn {
        QString Caption;
        QHash<QString, QString> Texts;
    };
    TShownColumn ShownFirstColumn() const
    {
        TShownColumn shown;
        const TTableViewController* table = Table();
        if (!table || !table->List())
            return shown;
        // The export's first data column is the table's: while that one is hidden (the Layout node's), the user
        // sees nothing there to compare.
        const std::vector<TTableViewColumn>& columns = table->Columns();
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

    QString ExportCsv()
    {
        if (!Chain())
            return {};
        ShowTablePage();
        if (W().form->WorkingPages()->currentIndex() != TPageIndex::Table)
            return {};
        const int32_t run = CurrentRun();
        QString error;
        const QString file = TableCsvExportFile(*Chain(), nullptr, &error);
        if (file.isEmpty())
            return QStringLiteral("csv: no export file for run %1: %2").arg(run).arg(error);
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

    // The exported first data column against what the table shows, and against the dump while it shows the raw
    // data in its own unit.
    QString CompareExported(
        const QString& what, int32_t run, const QStringList& captions, const std::vector<QStringList>& rows)
    {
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
            bool right = !shown.Texts.contains(well) || shown.Texts[well].trimmed() == text.trimmed();
            if (right && raw && dumped.Values.contains(well))
                right = WalkShowsValue(text, dumped.Values[well]);
            // A result shows what the chain computed for its well.
            if (right && computed.contains(well) && IsNumberText(text)) {
                right = WalkShowsValue(text, computed[well]);
                ++Figures.ResultsCompared;
            }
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

    // The node whose list the table's first display row holds; nil without one.
    TWorkflowNode* FirstRowNode() const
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
    // The values show as computed: not as absorbance turned into another unit.
    bool ShowsUnitAsComputed() const
    {
        const TCommandStates& commands = W().form->Controller().Commands();
        for (const char* mode : {CalcCommand::ViewMOD, CalcCommand::ViewTrans})
            if (commands.State(QString::fromLatin1(mode)).Checked)
                return false;
        return true;
    }
    // The table's first data row holds the raw data's first list (what the dump maps as data 0), and absorbance
    // shows as measured.
    bool IsRawColumnShown() const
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
    // What the chain computed for the calculation whose list the table's first data row holds: its value by well,
    // for a list of one end-point result (one value per group); empty otherwise.
    QHash<QString, double> ChainValuesShown() const
    {
        const TWorkflowNode* node = FirstRowNode();
        if (!node || node->NodeProcess == W().Raw() || !ShowsUnitAsComputed())
            return {};
        return EndPointValues(*node);
    }
    static QHash<QString, double> EndPointValues(const TWorkflowNode& node)
    {
        QHash<QString, double> values;
        const TEvaluationDataList* list = node.DataList();
        if (!list)
            return values;
        if (list->Count() != 1 || !list->GetData(0))
            return values;
        const TEvaluationData* data = list->GetData(0);
        if (const auto* cycles = dynamic_cast<const TEvaluationCycleData*>(data); cycles && cycles->CycleCount() > 1)
            return values;
        for (int position = 0; position < data->DataGroupCount(); ++position) {
            if (data->IsValueInvalid(position))
                continue;
            const double value = data->GetTransformedValue(position);
            for (int i = 0; const TWell* well = data->GetWell(position, i); ++i)
                if (std::isfinite(value))
                    values.insert(WalkWellName(well->Name()), value);
        }
        return values;
    }

    QString ExportWorkbook()
    {
        if (!Chain())
            return {};
        ShowTablePage();
        if (W().form->WorkingPages()->currentIndex() != TPageIndex::Table)
            return {};
        const int32_t run = CurrentRun();
        test::KeptBooks kept;
        auto* button = W().form->TablePage()->findChild<QPushButton*>(QStringLiteral("TExcelExportButton"));
        if (!button || !button->isEnabled())
            return {};
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        if (kept.Books.empty())
            return {};
        ++Figures.ExportsChecked;
        const Workbook& book = *kept.Books.front();
        if (book.SheetCount() == 0)
            return QStringLiteral("workbook: the workbook of run %1 has no sheet").arg(run);
        int captionRow = -1;
        QStringList headerTexts;
        for (int r = 0; r < book.RowCount(0) && captionRow < 0; ++r) {
            for (const int c : book.CellColumns(0, r))
                headerTexts << book.Value(0, r, c).toString();
            if (book.Value(0, r, 0).toString() == QLatin1String("Well\nRow"))
                captionRow = r;
        }
        const QString head = headerTexts.join(QLatin1Char('|'));
        if (captionRow < 0 || !head.contains(QString::number(run)) || !head.contains(Dumped(run).TestName))
            return QStringLiteral("workbook: the workbook of run %1 names another run: %2").arg(run).arg(head);
        QStringList captions;
        for (const int c : book.CellColumns(0, captionRow))
            captions << book.Value(0, captionRow, c).toString();
        std::vector<QStringList> rows;
        const int column = captions.indexOf(QStringLiteral("Group")) >= 0 ? 4 : 3;
        const TShownColumn shown = ShownFirstColumn();
        const QHash<QString, double> computed = ChainValuesShown();
        for (int r = captionRow + 1; r < book.RowCount(0); ++r) {
            const QVariant letter = book.Value(0, r, 0);
            const QVariant col = book.Value(0, r, 1);
            const QVariant value = book.Value(0, r, column);
            if (!letter.isValid() || !col.isValid())
                continue;
            const QString well = WalkWellName(letter.toString(), col.toInt());
            // Numbers go in as numbers: compared with the dump's, not as shown texts.
            if (value.typeId() == QMetaType::Double && IsRawColumnShown() && Dumped(run).Values.contains(well)
                && std::abs(value.toDouble() - Dumped(run).Values[well]) > 1e-6)
                return QStringLiteral("workbook: well %1 of run %2 holds %3, mapped %4")
                    .arg(well)
                    .arg(run)
                    .arg(value.toDouble())
                    .arg(Dumped(run).Values[well]);
            if (value.typeId() == QMetaType::Double && computed.contains(well)) {
                ++Figures.ResultsCompared;
                // The workbook holds the number rounded as the table shows it.
                if (!WalkShowsValue(QString::number(value.toDouble(), 'g', 12), computed[well]))
                    return QStringLiteral("workbook: well %1 of run %2 holds %3, the chain computed %4")
                        .arg(well)
                        .arg(run)
                        .arg(value.toDouble(), 0, 'g', 10)
                        .arg(computed[well], 0, 'g', 10);
            }
            ++Figures.ValuesCompared;
        }
        Q_UNUSED(shown);
        return {};
    }

    // The open runs' settings saved, Close All, the same runs opened again: each run comes back with the
    // calculations it was saved with.
    QString Reopen()
    {
        const std::vector<int32_t> open = OpenRuns();
        if (open.empty() || open.size() > 3)
            return {};
        std::map<int32_t, QStringList> saved;
        std::map<int32_t, std::map<QString, QHash<QString, double>>> results;
        for (const int32_t run : open) {
            if (!SwitchTo(run))
                return {};
            if (!TriggerIfEnabled(TestRunCommand::SaveTestRunSettings))
                return {}; // signed, or nothing to save
            saved[run] = ProcessCaptions();
            results[run] = Results();
        }
        W().form->Controller().Closer().CloseAllTestRuns(false);
        QApplication::processEvents();
        if (!OpenRuns().empty())
            return QStringLiteral("reopen: Close All left runs open");
        for (const auto& [run, captions] : saved) {
            if (!OpenFromManager(run).isEmpty() || CurrentRun() != run)
                return {};
            const QStringList now = ProcessCaptions();
            if (now != captions)
                return QStringLiteral("reopen: run %1 came back with other calculations\n  saved: %2\n  now: %3")
                    .arg(run)
                    .arg(captions.join(QStringLiteral(" | ")), now.join(QStringLiteral(" | ")));
            // The same settings compute the same results.
            const std::map<QString, QHash<QString, double>> again = Results();
            for (const auto& [caption, values] : results[run]) {
                const auto it = again.find(caption);
                if (it == again.end())
                    continue;
                for (auto v = values.begin(); v != values.end(); ++v)
                    if (it->second.contains(v.key())
                        && std::abs(it->second[v.key()] - v.value()) > 1e-9 * std::max(1.0, std::abs(v.value())))
                        return QStringLiteral("reopen: run %1 computes %2 = %3 for well %4, saved with %5")
                            .arg(run)
                            .arg(caption)
                            .arg(it->second[v.key()], 0, 'g', 10)
                            .arg(v.key())
                            .arg(v.value(), 0, 'g', 10);
                Figures.ResultsCompared += int(values.size());
            }
        }
        return {};
    }
    bool SwitchTo(int32_t run)
    {
        int32_t chainId = -1;
        if (!GetEngineProcessManager()->FindChainOfTestRun(run, chainId))
            return false;
        return W().ClickNode(W().Workflow().GetDataSource()->GetTestRunNode(chainId))
            && QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000);
    }
    // The end-point results of the current run's calculations by node: the node's path of captions.
    std::map<QString, QHash<QString, double>> Results() const
    {
        std::map<QString, QHash<QString, double>> results;
        TWorkflowTreeDataSource& tree = *W().Workflow().GetDataSource();
        for (TSelectableTreeNode* child : tree.Descendants(W().NodeOf(nullptr))) {
            auto* node = static_cast<TWorkflowNode*>(child);
            if (!node->NodeProcess || node->NodeProcess == W().Raw() || !node->DataList()
                || node->DataList()->Temperature)
                continue;
            if (QHash<QString, double> values = EndPointValues(*node); !values.isEmpty())
                results.emplace(NodePath(*node), std::move(values));
        }
        return results;
    }
    // The node's path of captions from its run's node.
    static QString NodePath(TWorkflowNode& node)
    {
        QString path = node.Caption;
        for (TWorkflowNode* up = node.ParentNode(); up; up = up->ParentNode())
            path = up->Caption + QLatin1Char('/') + path;
        return path;
    }
    QStringList ProcessCaptions() const
    {
        QStringList captions;
        for (int i = 0; Chain() && i < W().Processes(); ++i)
            captions << GetProcessCaption(Chain()->GetProcessByIndex(i), false);
        return captions;
    }

    // ---- runs opened, switched and deleted

    QString OpenRecent(uint32_t arg)
    {
        const QList<QAction*> entries = W().form->CommandBars().Ribbon()->RecentRunActions();
        QList<QAction*> usable;
        for (QAction* action : entries)
            if (action->isVisible() && action->isEnabled() && TMruList::TestRunNoOf(action->text()))
                usable << action;
        if (usable.isEmpty())
            return {};
        QAction* entry = usable[int(arg % uint32_t(usable.size()))];
        const int32_t run = *TMruList::TestRunNoOf(entry->text());
        const int boxes = m_boxes->Shown;
        entry->trigger();
        QApplication::processEvents();
        // A box may have refused it (a run gone, a signed run's question answered No).
        if (m_deleted.contains(run) || !Chain() || m_boxes->Shown != boxes)
            return {};
        if (!QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000))
            return QStringLiteral("recent: run %1 from the recent list did not become current").arg(run);
        return {};
    }

    QString ClickRun(uint32_t arg)
    {
        const std::vector<int32_t> open = OpenRuns();
        if (open.empty())
            return {};
        const int32_t run = open[arg % open.size()];
        int32_t chainId = -1;
        if (!GetEngineProcessManager()->FindChainOfTestRun(run, chainId))
            return {};
        const int boxes = m_boxes->Shown;
        // Switching may select the run's own last node instead of the run's: the current run is what counts.
        const bool selected = W().ClickNode(W().Workflow().GetDataSource()->GetTestRunNode(chainId));
        if (!QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000) && m_boxes->Shown == boxes)
            return selected
                ? QStringLiteral("clickrun: a click on run %1 left run %2 current").arg(run).arg(CurrentRun())
                : QStringLiteral("clickrun: the node of run %1 could not be clicked").arg(run);
        return {};
    }

    // A node of the current run; nil without one.
    TWorkflowNode* SomeNode(uint32_t arg) const
    {
        if (!Chain())
            return nullptr;
        TWorkflowTreeDataSource& tree = *W().Workflow().GetDataSource();
        const std::vector<TSelectableTreeNode*> nodes = tree.Descendants(W().NodeOf(nullptr));
        return nodes.empty() ? nullptr : static_cast<TWorkflowNode*>(nodes[arg % nodes.size()]);
    }

    // A run the manager window deleted is no longer compared; one still open was refused.
    void NoteDeleted(int32_t run)
    {
        if (W().form->Controller().Lifecycle().FindOpenChain(run) >= 0)
            return;
        ITestRunManager* runs = GetTestRunManager();
        if (runs && !runs->GetTestRunRecord(run))
            m_deleted.insert(run);
    }

    static bool IsExecuteOnly()
    {
        IUserManager* users = GetUserManager();
        return users && users->GetUser()->IsExecuteOnly();
    }

    // Change User: a user with full rights or the execute-only Guest1 logs in; the runs open are closed first, as
    // the boxes answer.
    QString ChangeUser(uint32_t arg)
    {
        const bool guest = arg % 2 == 0;
        if (guest)
            W().program.Credentials.EnqueueCredentials(QStringLiteral("Guest1"), QStringLiteral("Guest-1"));
        else
            W().program.Credentials.EnqueueCredentials(
                QStringLiteral("Operator1"), QString::fromLatin1(test::StartedInstallation::Operator1Password));
        const bool hadRuns = !OpenRuns().empty();
        if (!TriggerIfEnabled(MainCommand::ChangeUser))
            return {};
        const TUser* user = GetUserManager()->GetUser();
        // A Cancel on the question to close the runs keeps the user; else the login decides.
        if (hadRuns && !OpenRuns().empty())
            return {};
        const QString expected = guest ? QStringLiteral("Guest1") : QStringLiteral("Operator1");
        if (user->Name != expected || user->IsExecuteOnly() != guest)
            return QStringLiteral("user: after logging in as %1 the user is %2 (%3)")
                .arg(expected, user->Name,
                    user->IsExecuteOnly() ? QStringLiteral("execute only") : QStringLiteral("full rights"));
        return {};
    }

    // ---- the manager window's keys and pop-up menu

    // A key pressed in the manager window's list on one run's row, as the user presses it. Delete only on the
    // plain copies, as the delete step.
    QString PressInManager(uint32_t arg)
    {
        const Qt::Key key = ManagerKeyOf(arg);
        const int32_t run = key == Qt::Key_Delete ? ((arg / 4) % 2 ? 6 : 7) : WalkRuns()[(arg / 4) % WalkRuns().size()];
        if (m_deleted.contains(run))
            return {};
        TTestRunManagerController* manager = ManagerWindow();
        TOpenTestWindow* form = W().form->ManagerWindow();
        if (!manager || !form)
            return QStringLiteral("mgrkey: the manager window shows no runs");
        if (!SelectInManager(*manager, run))
            return {};
        const int boxes = m_boxes->Shown;
        form->Grid()->setFocus();
        QTest::keyClick(form->Grid(), key);
        QApplication::processEvents();
        if (key == Qt::Key_Delete) {
            W().form->CloseManagerWindow();
            NoteDeleted(run);
        }
        if (key == Qt::Key_Return)
            return AfterOpening(QStringLiteral("mgrkey"), run, boxes);
        return {};
    }
    // A run Enter or the menu opened is current, unless a box answered for it.
    QString AfterOpening(const QString& what, int32_t run, int boxes)
    {
        if (W().form->Controller().Lifecycle().FindOpenChain(run) < 0 || m_boxes->Shown != boxes)
            return {};
        ++Figures.RunsOpened;
        if (!QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000))
            return QStringLiteral("%1: run %2 opened but run %3 is current").arg(what).arg(run).arg(CurrentRun());
        return {};
    }

    // The pop-up menu a right-click at the point of the widget's viewport shows; nil when none shows.
    QMenu* RightClick(QAbstractScrollArea& view, const QPoint& at)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // The menu's entry clicked as the user clicks it (a disabled one does nothing), else the menu closed.
    void ClickEntry(QMenu& menu, QAction* entry)
    {
        m_driving = false;
        if (!entry) {
            menu.close();
            return;
        }
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(entry).center());
        QApplication::processEvents();
        if (menu.isVisible())
            menu.close();
    }

    // An entry of the manager window's pop-up menu on a run's row (two runs for a merge, a plain copy for Delete).
    QString PickInManagerMenu(uint32_t arg)
    {
        const QString name = QString::fromLatin1(ManagerMenuEntryOf(arg));
        static const std::pair<int32_t, int32_t> pairs[] = {{2, 10}, {1, 11}, {6, 7}};
        const bool merge = name.startsWith(QLatin1String("MMerge"));
        const auto [a, b] = merge ? pairs[(arg / 16) % std::size(pairs)] : std::pair<int32_t, int32_t> {0, 0};
        const int32_t run = merge              ? a
            : name == QLatin1String("MDelete") ? ((arg / 16) % 2 ? 6 : 7)
                                               : WalkRuns()[(arg / 16) % WalkRuns().size()];
        if (m_deleted.contains(run) || (merge && m_deleted.contains(b)))
            return {};
        TTestRunManagerController* manager = ManagerWindow();
        TOpenTestWindow* form = W().form->ManagerWindow();
        if (!manager || !form)
            return QStringLiteral("mgrmenu: the manager window shows no runs");
        if (!SelectInManager(*manager, run))
            return {};
        if (merge) {
            const int rowB = manager->Model().RowOfTestRun(b);
            if (rowB < 0)
                return {};
            form->SelectRows({manager->Model().RowOfTestRun(a), rowB});
            QApplication::processEvents();
        }
        QTableView* grid = form->Grid();
        const QModelIndex index = grid->currentIndex().isValid() ? grid->currentIndex() : grid->model()->index(0, 0);
        m_driving = true;
        QMenu* menu = RightClick(*grid, grid->visualRect(index).center());
        if (!menu) {
            m_driving = false;
            return QStringLiteral("mgrmenu: a right-click on the list shows no menu");
        }
        const int boxes = m_boxes->Shown;
        ClickEntry(*menu, menu->findChild<QAction*>(name));
        if (name == QLatin1String("MDelete")) {
            W().form->CloseManagerWindow();
            NoteDeleted(run);
        }
        if (merge) {
            W().form->CloseManagerWindow();
            QApplication::processEvents();
            NoteMerged(a, b);
        }
        if (name == QLatin1String("MOpen"))
            return AfterOpening(QStringLiteral("mgrmenu"), run, boxes);
        return {};
    }
    void NoteMerged(int32_t target, int32_t source)
    {
        ITestRunManager* runs = GetTestRunManager();
        if (runs && !runs->GetTestRunRecord(source)) {
            m_deleted.insert(source);
            // The target holds other data now: mapped anew when next compared.
            m_dumps.remove(target);
            ++Figures.Applied;
        }
    }

    // ---- the workflow tree's key and pop-up menu

    // A calculation's node selected, then Delete pressed in the tree.
    QString DeleteKeyInTree(uint32_t arg)
    {
        TEvaluationProcess* process = SomeCalculation(arg);
        TWorkflowTreeView* view = W().form->WorkflowTree();
        if (!process || !view || !W().CloseDialog() || !W().Click(process))
            return {};
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        QApplication::processEvents();
        return {};
    }

    // A node right-clicked in the tree and an entry of its menu picked; a calculation dialog it shows gets its
    // Apply and Cancel.
    QString PickInTreeMenu(uint32_t arg)
    {
        TWorkflowNode* node = SomeNode(arg);
        TWorkflowTreeView* view = W().form->WorkflowTree();
        if (!node || !view || !W().CloseDialog() || !W().ClickNode(node))
            return {};
        const QModelIndex index = test::WorkflowTreeIndexOf(view, node);
        if (!index.isValid())
            return {};
        m_driving = true;
        QMenu* menu = RightClick(*view, QPoint(view->TextLeft(index) + 4, view->visualRect(index).center().y()));
        if (!menu) {
            m_driving = false;
            return QStringLiteral("treemenu: a right-click on the node \"%1\" shows no menu").arg(node->Caption);
        }
        QList<QAction*> entries;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                entries << action;
        QAction* entry = entries.isEmpty() ? nullptr : entries[int((arg / 64) % uint32_t(entries.size()))];
        // The entry's command: a refused change for an execute-only user when it saves, resets or clears.
        for (const TShownPopupItem& shown :
            ShownPopupItems(MainCommandLayout().WorkflowPopup, W().form->Controller().Commands()))
            if (entry && shown.Item.Caption == entry->text())
                m_refused = IsExecuteOnly()
                    && QStringList {QString::fromLatin1(TestRunCommand::SaveTestRunSettings),
                        QString::fromLatin1(TestRunCommand::ResetTestRunSettings),
                        QString::fromLatin1(TestRunCommand::ClearTestRunSettings)}
                           .contains(shown.Item.Runs);
        ClickEntry(*menu, entry);
        if (W().Dialog() && W().Dialog()->isVisible()) {
            m_driving = true;
            ApplyAndClose(arg);
        }
        CloseShown<TOpenOrSaveTemplateDialog>();
        return {};
    }

    // Text typed into the run's comment on the protocol page, when the page shows.
    QString TypeComment(uint32_t arg)
    {
        QTabWidget& tabs = *W().form->WorkingPages();
        if (!Chain() || !tabs.isTabVisible(TPageIndex::Protocol) || !tabs.isTabEnabled(TPageIndex::Protocol))
            return {};
        ShowPage(TPageIndex::Protocol);
        auto* page = dynamic_cast<TViewController*>(&W().form->ParameterPages().Protocol());
        TParameterMemo* memo = page ? test::CommentMemo(*page) : nullptr;
        if (!memo || !memo->Memo()->isVisible())
            return {};
        const QString before = Chain()->Comment();
        MainWindowOnRun::Activate(W().form.get());
        memo->Memo()->setFocus();
        memo->Memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo->Memo(), QStringLiteral(" walk %1").arg(arg % 100));
        QApplication::processEvents();
        if (m_verbose)
            std::fprintf(stderr, "  comment of run %d typed into: %s\n", CurrentRun(), qPrintable(Chain()->Comment()));
        if (IsExecuteOnly() && Chain() && Chain()->Comment() != before)
            return QStringLiteral("comment: an execute-only user changed the comment of run %1").arg(CurrentRun());
        return {};
    }

    void ShowPage(int page)
    {
        QTabBar* bar = W().form->WorkingPages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        QApplication::processEvents();
    }

    // ---- Close All answered Save All or Save None, the runs opened again

    // What a chart page shows of the run: its first value axis and its curves.
    struct TChartShown {
        bool Shown = false;
        bool Visible = false;
        bool Automatic = false;
        double Minimum = 0;
        double Maximum = 0;
        int Curves = -1;
    };
    // What a run shows: its calculations and their results, its standard-curve and signal charts, the lists checked
    // on its chart pages, and the text of its protocol's print.
    struct TRunShown {
        QStringList Calculations;
        std::map<QString, QHash<QString, double>> Results;
        TChartShown Standards;
        TChartShown Signal;
        QStringList Checked;
        QString Print;
    };
    struct TSavedRun {
        TRunShown Shown;
        QString Stored; // the settings document it was shown from
        // The runs opened again with it, in order, and their stored settings: the window's display rows are theirs.
        std::vector<std::pair<int32_t, QString>> With;
    };

    TChartShown ChartShown(int page)
    {
        TChartShown shown;
        QTabWidget& tabs = *W().form->WorkingPages();
        if (!tabs.isTabVisible(page) || !tabs.isTabEnabled(page))
            return shown;
        ShowPage(page);
        auto* chart = dynamic_cast<TCurveController*>(W().form->PageChart(page));
        if (!chart)
            return shown;
        // A page shown fills its chart once the window is idle: a moment for it. A chart left empty shows no curves.
        shown.Shown = true;
        if (!QTest::qWaitFor([chart] { return !chart->Axes.empty() && chart->Axes.front()->Axis; }, 2000)) {
            shown.Curves = 0;
            return shown;
        }
        TChartAxis* axis = chart->Axes.front()->Axis;
        shown.Visible = axis->Visible();
        shown.Automatic = axis->Scale().Automatic;
        axis->GetRange(shown.Minimum, shown.Maximum);
        shown.Curves = int(chart->GetChart()->SeriesList().size());
        return shown;
    }

    // The lists checked on each chart page the run offers, named by the page. Which nodes offer a check box follows
    // the last chart page shown (the plate and table pages keep it), so each page is shown before its lists are read.
    QStringList CheckedLists()
    {
        static constexpr std::array<std::tuple<int, uint8_t, const char*>, 4> pages {{
            {TPageIndex::Signal, dmSignalCurves, "signal"},
            {TPageIndex::Spectrum, dmSpectrum, "spectrum"},
            {TPageIndex::Standards, dmStandardCurves, "standard-curve"},
            {TPageIndex::Enzyme, dmEnzymeKinetics, "enzyme"},
        }};
        QStringList checked;
        QTabWidget& tabs = *W().form->WorkingPages();
        TWorkflowTreeDataSource& tree = *W().Workflow().GetDataSource();
        for (const auto& [page, mode, name] : pages) {
            if (!tabs.isTabVisible(page) || !tabs.isTabEnabled(page))
                continue;
            ShowPage(page);
            if (!QTest::qWaitFor([this, mode] { return W().Workflow().DisplayMode() == mode; }, 2000)) {
                checked << QStringLiteral("%1: tree offers the check boxes of mode %2")
                               .arg(QLatin1String(name))
                               .arg(W().Workflow().DisplayMode());
                continue;
            }
            for (TSelectableTreeNode* child : tree.Descendants(W().NodeOf(nullptr)))
                if (auto* node = static_cast<TWorkflowNode*>(child); node->Checkable && node->Checked)
                    checked << QStringLiteral("%1: %2").arg(QLatin1String(name), NodePath(*node));
        }
        return checked;
    }

    // The print kinds that show what the run's settings make of it, not what the window shows at the moment (the
    // plate and the table of the node selected): the protocol, the signal and standard curves, the fit and enzyme
    // results, the comment. Tables print as pictures: their text is not compared.
    static constexpr uint32_t kStablePrintKinds = 0xFC;
    TRunShown ReadShown()
    {
        TRunShown shown;
        // The pages a run offers follow the node selected: read from its raw data's. A chart page draws the nodes
        // below the selection it was filled for, and a click on a node refills none: the node is clicked on the plate
        // page, so that each chart page is shown anew for it (one already showing kept its earlier selection's curves).
        ShowPage(TPageIndex::Plate);
        if (!W().Click(W().Raw()) && m_verbose)
            std::fprintf(stderr, "  run %d: its raw data's node could not be clicked\n", CurrentRun());
        shown.Calculations = ProcessCaptions();
        shown.Results = Results();
        shown.Standards = ChartShown(TPageIndex::Standards);
        shown.Signal = ChartShown(TPageIndex::Signal);
        shown.Checked = CheckedLists();
        QString error;
        if (!m_prints->PdfToText.isEmpty() && RenderPrint(kStablePrintKinds, shown.Print, error) && !error.isEmpty())
            shown.Print = error;
        // What the time of printing and the user who prints write into the print is no part of the run.
        // The printing date is written out too ("17 Dec 2026"): a walk over midnight prints another.
        static const QRegularExpression clock(
            QStringLiteral("\\d{1,2}:\\d{2}|\\d{4}-\\d{2}-\\d{2}|\\d{1,2}[./]\\d{1,2}[./]\\d{2,4}|\\d{1,2} "
                           "[A-Z][a-z]{2} \\d{4}|User: "));
        // An axis's labels may be spaced anew for the chart's size: lines of numbers only, with their time or
        // wavelength units, are left out.
        static const QRegularExpression numbers(QStringLiteral("^([0-9.E+-]+|min|s|ms|h|nm| )*$"));
        QStringList lines = shown.Print.split(QLatin1Char('\n'));
        lines.removeIf([](const QString& line) {
            return clock.match(line).hasMatch() || numbers.match(line.trimmed()).hasMatch();
        });
        shown.Print = lines.join(QLatin1Char('\n'));
        return shown;
    }

    static QStringList ChartDifferences(const QString& name, const TChartShown& was, const TChartShown& now)
    {
        QStringList differences;
        if (was.Shown != now.Shown) {
            differences << QStringLiteral("%1 chart %2").arg(name, now.Shown ? "shows now" : "no longer shows");
            return differences;
        }
        if (!was.Shown)
            return differences;
        if (was.Visible != now.Visible || was.Automatic != now.Automatic)
            differences << QStringLiteral("%1 axis visible %2 -> %3, automatic %4 -> %5")
                               .arg(name)
                               .arg(was.Visible)
                               .arg(now.Visible)
                               .arg(was.Automatic)
                               .arg(now.Automatic);
        const double tolerance = 1e-9 * std::max({1.0, std::abs(was.Minimum), std::abs(was.Maximum)});
        if (std::abs(was.Minimum - now.Minimum) > tolerance || std::abs(was.Maximum - now.Maximum) > tolerance)
            differences << QStringLiteral("%1 axis range %2..%3 -> %4..%5")
                               .arg(name)
                               .arg(was.Minimum)
                               .arg(was.Maximum)
                               .arg(now.Minimum)
                               .arg(now.Maximum);
        if (was.Curves != now.Curves)
            differences << QStringLiteral("%1 curves %2 -> %3").arg(name).arg(was.Curves).arg(now.Curves);
        return differences;
    }

    static QStringList ShownDifferences(const TRunShown& was, const TRunShown& now)
    {
        QStringList differences;
        if (was.Calculations != now.Calculations)
            differences << QStringLiteral("calculations %1 -> %2")
                               .arg(was.Calculations.join(QStringLiteral(" | ")), now.Calculations.join(" | "));
        for (const auto& [caption, values] : was.Results) {
            const auto it = now.Results.find(caption);
            for (auto v = values.begin(); it != now.Results.end() && v != values.end(); ++v)
                if (it->second.contains(v.key())
                    && std::abs(it->second[v.key()] - v.value()) > 1e-9 * std::max(1.0, std::abs(v.value()))) {
                    differences << QStringLiteral("%1 of well %2: %3 -> %4")
                                       .arg(caption, v.key())
                                       .arg(v.value(), 0, 'g', 10)
                                       .arg(it->second[v.key()], 0, 'g', 10);
                    break;
                }
        }
        differences << ChartDifferences(QStringLiteral("standard-curve"), was.Standards, now.Standards);
        differences << ChartDifferences(QStringLiteral("signal"), was.Signal, now.Signal);
        if (was.Checked != now.Checked)
            differences << QStringLiteral("checked lists %1 -> %2")
                               .arg(was.Checked.join(QStringLiteral(" | ")), now.Checked.join(" | "));
        if (was.Print != now.Print) {
            const QStringList a = was.Print.split(QLatin1Char('\n'));
            const QStringList b = now.Print.split(QLatin1Char('\n'));
            qsizetype line = 0;
            while (line < a.size() && line < b.size() && a[line] == b[line])
                ++line;
            differences
                << QStringLiteral("print line %1: \"%2\" -> \"%3\"").arg(line + 1).arg(a.value(line), b.value(line));
        }
        return differences;
    }

    static QString StoredText(int32_t run)
    {
        IKivoFormSettings* settings = GetKivoFormSettings();
        const std::optional<QStringList> lines
            = settings ? settings->GetTestRunSettingsText(QString::number(run)) : std::nullopt;
        return lines ? lines->join(QLatin1Char('\n')) : QString();
    }

    // Close All answered Save All (even numbers) or Save None with two to four runs open, then the same runs opened
    // again: after Save All each shows what it showed; after Save None, or for a run whose settings the user may not
    // save (signed, or an execute-only user), the stored settings are those of before and a run comes back as it was
    // last saved.
    QString CloseAndReopen(uint32_t arg)
    {
        // Fewer than two runs open: runs opened first, so the box asks.
        for (uint32_t more = 0; more < 2 && OpenRuns().size() < 2; ++more)
            if (QString error = OpenFromManager(WalkRuns()[(arg / 2 + more * 5) % WalkRuns().size()]); !error.isEmpty())
                return error;
        const std::vector<int32_t> open = OpenRuns();
        const int32_t current = CurrentRun();
        if (open.size() < 2 || open.size() > 4 || current < 0)
            return {};
        const bool saveAll = arg % 2 == 0;
        const bool limited = IsExecuteOnly();
        std::vector<int32_t> order;
        for (const int32_t run : open)
            if (run != current)
                order.push_back(run);
        order.push_back(current); // the current run last, as the user left it
        std::map<int32_t, TRunShown> shown;
        std::map<int32_t, QString> stored;
        std::set<int32_t> saved; // the runs whose settings Save All saves: those the user may save (not signed ones)
        for (const int32_t run : order) {
            if (!SwitchTo(run))
                return {};
            shown[run] = ReadShown();
            if (m_verbose)
                std::fprintf(stderr, "  run %d before: signal curves %d, axis %g..%g, lists checked: %s\n", run,
                    shown[run].Signal.Curves, shown[run].Signal.Minimum, shown[run].Signal.Maximum,
                    qPrintable(shown[run].Checked.join(QStringLiteral(" | "))));
            stored[run] = StoredText(run);
            if (saveAll && !limited && EnabledAction(TestRunCommand::SaveTestRunSettings))
                saved.insert(run);
        }
        const TFileSnapshot files = limited ? SnapshotFiles() : TFileSnapshot {};
        const QString answer = saveAll ? QStringLiteral("Save All") : QStringLiteral("Save None");
        m_boxes->Forced.insert(QStringLiteral("Close All Testruns"), answer);
        const bool triggered = TriggerIfEnabled(CalcCommand::CloseAll);
        m_boxes->Forced.clear();
        if (!triggered)
            return {};
        if (!OpenRuns().empty())
            return QStringLiteral("closereopen: Close All answered %1 left runs open").arg(answer);
        if (limited)
            if (QString changed = FileChanges(files, SnapshotFiles()); !changed.isEmpty())
                return QStringLiteral("refused: Close All > %1 by an execute-only user changed files: %2")
                    .arg(answer, changed);
        for (const int32_t run : order)
            if (!saved.contains(run) && StoredText(run) != stored[run])
                return QStringLiteral("closereopen: Close All > %1 changed the stored settings of run %2")
                    .arg(answer)
                    .arg(run);
        return ReopenAndCompare(order, answer, saved, shown, stored);
    }

    QString ReopenAndCompare(const std::vector<int32_t>& order, const QString& answer, const std::set<int32_t>& saved,
        const std::map<int32_t, TRunShown>& shown, const std::map<int32_t, QString>& stored)
    {
        std::vector<int32_t> reopened;
        for (const int32_t run : order) {
            if (QString error = OpenFromManager(run); !error.isEmpty())
                return error;
            if (CurrentRun() == run)
                reopened.push_back(run);
        }
        std::vector<std::pair<int32_t, QString>> with;
        for (const int32_t run : reopened)
            with.emplace_back(run, StoredText(run));
        for (const int32_t run : reopened) {
            if (!SwitchTo(run))
                continue;
            const TRunShown now = ReadShown();
            const bool saves = saved.contains(run);
            const auto last = m_lastSaved.find(run);
            // After Save None, a run shown as it was last saved from the same settings, among the same runs with the
            // same settings: the lists checked are those with display rows, which the window's runs share.
            const bool asSaved
                = last != m_lastSaved.end() && last->second.Stored == stored.at(run) && last->second.With == with;
            const TRunShown* expected = saves ? &shown.at(run) : asSaved ? &last->second.Shown : nullptr;
            if (m_verbose)
                std::fprintf(stderr,
                    "  run %d %s: %lld calculations, standard curves %d, signal curves %d, lists checked: %s; %lld "
                    "lines printed\n",
                    run, expected ? "compared" : "reopened", qsizetype(now.Calculations.size()), now.Standards.Curves,
                    now.Signal.Curves, qPrintable(now.Checked.join(QStringLiteral(" | "))),
                    qsizetype(now.Print.count(QLatin1Char('\n'))));
            if (expected) {
                ++Figures.RunsCompared;
                if (const QStringList differences = ShownDifferences(*expected, now); !differences.isEmpty())
                    return QStringLiteral("closereopen: run %1 after Close All > %2 shows %3 what it %4:\n  %5")
                        .arg(run)
                        .arg(answer, saves ? QStringLiteral("not") : QStringLiteral("other than"),
                            saves ? QStringLiteral("showed") : QStringLiteral("was last saved as"),
                            differences.join(QStringLiteral("\n  ")));
            }
            m_lastSaved[run] = {now, StoredText(run), with};
        }
        return {};
    }

    // ---- the files an execute-only user's refused change must leave alone

    // A file as the snapshot saw it: its size and content hash, and the text of a small settings file, so that a
    // finding names the first line that changed.
    struct TFileSeen {
        QByteArray Digest;
        QByteArray Text;
    };
    using TFileSnapshot = std::map<QString, TFileSeen>; // by path below the installation
    TFileSnapshot SnapshotFiles() const
    {
        TFileSnapshot files;
        const QDir root(W().program.Root());
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The user's own window places and program options are the user's to change, whatever the rights.
            if (path.endsWith(QLatin1String("/WinUserProp.xml")) || path.endsWith(QLatin1String("/ZEPUserProp.xml")))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = file.readAll();
            TFileSeen& seen = files[root.relativeFilePath(path)];
            seen.Digest = QByteArray::number(content.size()) + ' '
                + QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex();
            if (content.size() < (1 << 18) && !path.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
                seen.Text = content;
        }
        return files;
    }
    static QString FileChanges(const TFileSnapshot& before, const TFileSnapshot& after)
    {
        QStringList changes;
        for (const auto& [path, seen] : before) {
            const auto it = after.find(path);
            if (it == after.end()) {
                changes << path + QStringLiteral(" removed");
            } else if (it->second.Digest != seen.Digest) {
                const QByteArray& a = seen.Text;
                const QByteArray& b = it->second.Text;
                qsizetype at = 0;
                while (at < a.size() && at < b.size() && a[at] == b[at])
                    ++at;
                const qsizetype from = std::max<qsizetype>(0, at - 120);
                changes << path
                        + QStringLiteral(" changed (at %1: \"%2\" -> \"%3\")")
                              .arg(at)
                              .arg(QString::fromUtf8(a.mid(from, 200)), QString::fromUtf8(b.mid(from, 200)));
            }
        }
        for (const auto& [path, seen] : after)
            if (!before.contains(path))
                changes << path + QStringLiteral(" added");
        return changes.mid(0, 6).join(QStringLiteral(", "));
    }

    QString m_dumpProgram;
    bool m_refused = false; // the step made a change an execute-only user is refused
    std::map<int32_t, TSavedRun> m_lastSaved;
    bool m_verbose = false;
    MainWindowOnRun* m_w = nullptr;
    TWalkBoxes* m_boxes = nullptr;
    TWalkPrinting* m_prints = nullptr;
    bool m_driving = false;
    QString m_runPath;
    QHash<int32_t, TDumpedRun> m_dumps;
    std::map<int32_t, bool> m_hashed;
    std::map<int32_t, QString> m_trails;
    QSet<int32_t> m_deleted;
    QSet<int32_t> m_openedInStep;
};

} // namespace kivo::walk
