#pragma once
// A random walk through the real main window: steps drawn from a seed, each one a user command reached the way the
// user reaches it (the tree, the window's actions, the manager window, the table page's buttons), and after every
// step the checks that the window, the exports and the runs on disk agree. A step names its kind and a number that
// chooses among what the window offers at that moment (which run, node, page or calculation) and seeds the answers
// of the boxes it raises, so a list of steps replays the same way and a shorter list still makes sense.
//
// The walker's routines lie in files by concern: Walker.cpp (the walk and the driving of widgets), Invariants.cpp
// (the checks after every step), RunSteps, ManagerSteps, ExportSteps, CalcSteps and SettingsSteps (the steps),
// Reopening.cpp (runs closed and opened again); Steps, Boxes and Comparisons hold what needs no walker.

#include "app/mainwindow/LegendLabels.h"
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
#include "app/widgets/ribbon/RibbonKeyTips.h"
#include "calcdialogs/widgets/StdCurveWizardDialog.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/FormatSettingsDialogs.h"
#include "charts/widgets/plot/Chart.h"
#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/users/Credentials.h"
#include "core/users/UserManager.h"
#include "core/widgets/GuiRegistry.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/ChangeRecovery.h"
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
#include "views/widgets/TableView.h"

#include <QAbstractSpinBox>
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
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "tools/kivo-walk/Boxes.h"
#include "tools/kivo-walk/Comparisons.h"
#include "tools/kivo-walk/Figures.h"
#include "tools/kivo-walk/Steps.h"
#include "tools/kivo-walk/Told.h"

namespace kivo {
class TChannelCalcProcess;
class TCorrectionProcess;
class TReplStatProcess;
} // namespace kivo

namespace kivo::walk {

using test::MainWindowOnRun;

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

// What the user was told of a change whose file call failed.
struct TFailureTold {
    bool Failed = false; // a box or recorded error said something went wrong
    bool Pending = false; // ... and that the next start finishes or undoes it
    bool Undone = false; // ... and that it was undone
    // A step of two changes (a reset: the deletion, then the settings made anew; a template created, then tied to
    // the run's protocol) said its first change stands: what failed, and was undone or is left to the next start,
    // is the second one.
    bool FirstStands = false;
    QString Texts;
};
// The change a fault step makes fail, chosen by its number.
Step FaultedChange(uint32_t arg);

class TWalker {
public:
    // dumpProgram: kivo-dump; log: one line per step when set.
    TWalker(QString dumpProgram, bool verbose)
        : m_dumpProgram(std::move(dumpProgram))
        , m_verbose(verbose)
    { }

    // Runs the steps from a freshly started window; empty when every check held, else what failed (its first line
    // names the kind of failure, for the shrinking).
    QString Run(const std::vector<Step>& steps);
    // Every box shown and every error recorded appended to the file as the walk goes, one line each.
    void LogTold(const QString& file) { m_toldLog = file; }

    TWalkFigures Figures;

private:
    MainWindowOnRun& W() const { return *m_w; }
    // The program started on the walk's installation, with the walk's boxes and printer; false when it did not
    // start.
    bool StartProgram();
    void StopProgram();
    // The program ended and started again on the same installation, as a user starts it the next time.
    QString StartAgain(bool saveRuns);
    TProcessChain* Chain() const { return W().Chain(); }
    int32_t CurrentRun() const { return Chain() ? Chain()->GetRawDataTestRunID() : -1; }
    // Whether the finding is one KIVO_WALK_TOLERATE passes over.
    static bool Tolerated(const QString& error);
    // A tolerated finding said on stderr and in the told log.
    void NoteTolerated(const Step& step, const QString& finding) const;
    // One step and the checks after it; empty when they held.
    QString RunStep(const Step& step, size_t index);
    // A run's stored settings and its audit trail, to tell that each save is recorded.
    struct TStoredRun {
        QString Settings;
        QString Trail;
    };
    std::map<int32_t, TStoredRun> StoredRuns(const std::vector<int32_t>& runs) const;
    // Every run whose stored settings changed since `before` has a new entry in its audit trail.
    QString SavesAudited(const std::map<int32_t, TStoredRun>& before);
    // The files as they were before a change refused to an execute-only user, compared with the files now.
    QString RefusedLeftFiles(const TFileSnapshot& before);
    // The boxes shown and the errors recorded since the last call.
    std::vector<TTold> TakeTold();
    // The boxes shown since the index, and the errors recorded since the last TakeTold; nothing taken.
    std::vector<TTold> PeekTold(size_t boxesFrom) const;
    static TTold ToldOf(const test::RecordingErrorManager::Entry& error);
    // What the step told the user, judged; empty when every text was one the step may tell.
    QString JudgeStepTold(const Step& step, const std::vector<int32_t>& openBefore, bool limitedBefore);
    // The runs whose settings the user has changed since they were opened or saved, after the step.
    void NoteChanges(const Step& step, const std::vector<int32_t>& openBefore, int32_t currentBefore);
    std::vector<int32_t> OpenRuns() const;

    void CloseStrayModals();

    // What the runs look like before the walk: their dumps and hash checks, their audit trails.
    QString Baseline();
    // What kivo-dump maps of the run; a copy the walk made is mapped from the walk's installation when first met.
    const TDumpedRun& Dumped(int32_t run);
    bool HashPasses(int32_t run) const;

    // Every run that passed its hash check still does, unless the walk deleted it; its audit trail only grew.
    QString CheckRunsOnDisk();

    // An audit trail grows only by what the step did: the steps that only look and export write no entry, the
    // others only to the runs they had open, opened, or merged.
    QString CheckTrails(StepKind kind, const std::vector<int32_t>& openBefore);

    // ---- the checks after every step

    QString Check();

    QString CheckTreeCurrent(TWorkflowTreeDataSource& tree, const TProcessChain& chain) const;
    // On a chart page, the tree offers check boxes only on the nodes that page draws.
    QString CheckTreeTicks(TWorkflowTreeDataSource& tree, const TProcessChain& chain);
    // On the plate and table pages, each shown row's number in the tree is its place in the page's legend.
    QString CheckTreeNumbers(TWorkflowTreeDataSource& tree, const TProcessChain& chain);
    static QString DisplayRowsText(const TRows& rows);

    TTableViewController* Table() const;

    // ---- the steps

    // One routine per group of steps; each answers nothing for a step not of its group.
    QString Do(const Step& step);

    // Opening, switching and closing runs.
    std::optional<QString> DoRunStep(const Step& step);

    // The "Manage Test Runs" window: its buttons, keys and pop-up menu.
    std::optional<QString> DoManagerStep(const Step& step);

    // Pages, display modes and what leaves the program: exports and prints.
    std::optional<QString> DoViewStep(const Step& step);

    // Calculations made, changed and deleted, also through the tree's keys and pop-up menu.
    std::optional<QString> DoCalcStep(const Step& step);

    // The run's settings, layouts, templates, the user and the dialogs.
    std::optional<QString> DoSettingsStep(const Step& step);

    QAction* EnabledAction(const char* id) const;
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
            // A modal dialog is worked once its own event loop runs: a dialog that handles events while it shows
            // would otherwise be closed before exec waits for it.
            if (shown && shown->testAttribute(Qt::WA_ShowModal) && QApplication::activeModalWidget() != shown)
                shown = nullptr;
            if (!shown) {
                if (!deadline.hasExpired())
                    QTimer::singleShot(20, &pending, poll);
                return;
            }
            // Found: a box or dialog the driving raises is the watch's again.
            m_driving = false;
            ran = true;
            m_worked = shown;
            drive(*shown);
            m_worked = nullptr;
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
    static void PickItem(QComboBox& box, int index);
    // Some of a dialog's choices changed as the user makes them: an entry of a list, a box ticked. A choice may
    // rebuild the dialog's page: boxes it deleted or hid are passed over.
    static void ChangeSomeChoices(QWidget& dialog, uint32_t arg);
    // Some of a dialog's numbers changed as the user types them: a value nearby, then Tab; spin boxes stepped. The
    // fields typed into, with their texts before. A number field may get its number with a decimal comma, which it
    // reads as the number, or an entry that is no number, which it refuses with "Wrong Input Value!" (m_entryFinding
    // when either is not so).
    using TTypedFields = QList<QPair<QPointer<QLineEdit>, QString>>;
    TTypedFields EditSomeNumbers(QWidget& dialog, uint32_t arg);
    // The refusal a dialog says of a number its field took, typed by the walk: the digits of a number format beyond
    // the smallest exponent's. Empty when the dialog takes the number.
    static QString RefusalOfEntry(const TZEPNumberEntryField& field);
    // The refusal a wizard's range says of a cycle its edit is stepped to: a start after the stop, a stop before the
    // start. Empty when the range takes it.
    static QString RefusalOfStep(const QSpinBox& spin, int value);
    // What typing `typed` into the number field told and left: empty when the field did as it should.
    QString JudgeNumberEntry(TZEPNumberEntryField& field, const QString& typed, bool wrong, size_t toldBefore);
    // Some entries added where a dialog adds them by a button (print objects, page breaks, ranges).
    static void AddSomeEntries(QDialog& dialog, uint32_t arg);
    // The dialog's OK, else its Apply, else the Close of a dialog whose changes take effect as made; nil without.
    static QAbstractButton* ApplyButton(QDialog& dialog);
    // A command that shows a dialog (DialogCommand): the dialog cancelled, or its choices and numbers changed and
    // applied.
    QString UseDialog(uint32_t arg);
    // A row of a grid clicked, as the user picks it; false when the grid is empty.
    static bool ClickRow(QTableView* grid, uint32_t arg);

    // The wizard with some of its choices changed, then its OK.
    QString RunWizard(uint32_t arg);

    // The walk's saved layouts, as a user saves them in the layout editor: samples only, and standards with samples.
    static void SaveWalkLayouts();

    // Load/Assign Layout: a saved layout picked and assigned (sometimes cancelled instead).
    QString AssignLayout(uint32_t arg);

    // Without a template of the user's, one is made of the current run; else one is assigned to it.
    QString UseTemplate(uint32_t arg);

    // Print: the pages dialog scripted to some of the kinds the run offers, the job rendered to a PDF whose page
    // header names the current run.
    QString PrintToPdf(uint32_t arg);
    // The kinds whose bits are set (microplate, table, protocol, signal curves, standard curves; the protocol when
    // none of those is offered) printed through the Print command to a PDF; its text, when pdftotext is there, in
    // `text`, what kept the PDF from being written in `error`. False when nothing was printed.
    bool RenderPrint(uint32_t kindBits, QString& text, QString& error);

    // Two of the runs merged in the manager window (closing those open), their kind's button clicked.
    QString MergeInManager(uint32_t arg);

    bool TriggerIfEnabled(const char* id);
    // The command given when enabled, the way the number chooses: its action, its ribbon button clicked, or its
    // button's key tips typed after Alt (the action when the way is not there); false when disabled.
    bool GiveCommand(const char* id, uint32_t how);
    // Alt, the tab's key tip, the button's: true when the button took the keys.
    bool PressKeyTips(TRibbonBar& ribbon, QToolButton& button);

    // The manager window as the Open command shows it, its list read; nil when it does not show.
    TTestRunManagerController* ManagerWindow();
    // The run selected alone in the manager window, as a click on its row selects it; false when its list does not
    // hold it.
    static bool SelectInManager(TTestRunManagerController& manager, int32_t run);

    QString OpenFromManager(int32_t run);
    // ---- files given through the file dialogs

    // The runs the installation lists (numbers up to kHighestRun).
    std::set<int32_t> ListedRuns() const;
    // The runs listed now and not before are the walk's too: compared like the runs it started with.
    void NoteNewRuns(const std::set<int32_t>& before);
    // The runs the walk started with and those it added (copies, imports).
    std::vector<int32_t> KnownRuns() const;
    // The manager window's command on the run alone (0: on what is selected), by its button or its pop-up menu's
    // entry; false when it is disabled or not there.
    bool ManagerCommandOn(int32_t run, const char* button, const char* menuEntry, bool viaMenu);
    // A run exported to a file and the file imported again: the imported run holds what the run held.
    QString ExportAndImport(uint32_t arg);
    // A run exported to a file; the file stays empty when none was (refused, said so).
    struct TExported {
        QString File;
        int32_t Run = 0;
        TDumpedRun Source; // the run as it was exported
    };
    QString ExportRun(uint32_t arg, TExported& exported);
    QString ImportAndCompare(const QString& file, int32_t run, const TDumpedRun& source, uint32_t arg);
    bool FailsCheck(int32_t run) { return m_hashed.contains(run) ? !m_hashed[run] : !HashPasses(run); }

    // The run whose measurement table is missing stays closed and the boxes since toldBefore say why.
    QString MissingTableTold(size_t toldBefore);
    void NoteOpened(int32_t run);

    // A calculation of the current run, never the raw data; nil when there is none.
    TEvaluationProcess* SomeCalculation(uint32_t arg) const;

    // The dialog's Apply, then its Cancel: the dialog closes whatever Apply made of the settings.
    void ApplyAndClose(uint32_t arg);

    QString NewCalculation(uint32_t arg);

    QString ChangeCalculation(uint32_t arg);

    // Shows the current run's table page; false without a run or when the page did not come.
    bool ShowTablePage();

    // The first data column of the table as it shows: its caption and values by well.
    struct TShownColumn {
        QString Caption;
        QHash<QString, QString> Texts;
    };
    TShownColumn ShownFirstColumn() const;

    QString ExportCsv();

    // The exported first data column against what the table shows, and against the dump while it shows the raw
    // data in its own unit.
    QString CompareExported(
        const QString& what, int32_t run, const QStringList& captions, const std::vector<QStringList>& rows);

    // The node whose list the table's first display row holds; nil without one.
    TWorkflowNode* FirstRowNode() const;
    // The values show as computed: not as absorbance turned into another unit.
    bool ShowsUnitAsComputed() const;
    // The table's first data row holds the raw data's first list (what the dump maps as data 0), and absorbance
    // shows as measured.
    bool IsRawColumnShown() const;
    // What the chain computed for the calculation whose list the table's first data row holds: its value by well,
    // for a list of one end-point result (one value per group); empty otherwise.
    QHash<QString, double> ChainValuesShown() const;

    QString ExportWorkbook();
    // The first sheet of a workbook read back against the table shown, the dump and the chain.
    QString CompareWorkbook(const test::ReadBook::Sheet& sheet, int32_t run);

    // The open runs' settings saved, Close All, the same runs opened again: each run comes back with the
    // calculations it was saved with.
    QString Reopen();
    bool SwitchTo(int32_t run);
    // The end-point results of the current run's calculations by node: the node's path of captions.
    std::map<QString, QHash<QString, double>> Results() const;
    QStringList ProcessCaptions() const;

    // ---- runs opened, switched and deleted

    QString OpenRecent(uint32_t arg);

    QString ClickRun(uint32_t arg);

    // A node of the current run; nil without one.
    TWorkflowNode* SomeNode(uint32_t arg) const;

    // A run the manager window deleted is no longer compared; one still open was refused.
    void NoteDeleted(int32_t run);

    static bool IsExecuteOnly();

    // Change User: a user with full rights or the execute-only Guest1 logs in; the runs open are closed first, as
    // the boxes answer.
    QString ChangeUser(uint32_t arg);

    // ---- the manager window's keys and pop-up menu

    // A key pressed in the manager window's list on one run's row, as the user presses it. Delete only on the
    // plain copies, as the delete step.
    QString PressInManager(uint32_t arg);
    // A run Enter or the menu opened is current, unless a box answered for it.
    QString AfterOpening(const QString& what, int32_t run, int boxes);

    // The pop-up menu a right-click at the point of the widget's viewport shows; nil when none shows.
    QMenu* RightClick(QAbstractScrollArea& view, const QPoint& at);
    // The menu's entry clicked as the user clicks it (a disabled one does nothing), else the menu closed.
    void ClickEntry(QMenu& menu, QAction* entry);

    // An entry of the manager window's pop-up menu on a run's row (two runs for a merge, a plain copy for Delete).
    QString PickInManagerMenu(uint32_t arg);
    void NoteMerged(int32_t target, int32_t source);

    // ---- the workflow tree's key and pop-up menu

    // A calculation's node selected, then Delete pressed in the tree.
    QString DeleteKeyInTree(uint32_t arg);

    // A node right-clicked in the tree and an entry of its menu picked; a calculation dialog it shows gets its
    // Apply and Cancel.
    QString PickInTreeMenu(uint32_t arg);

    // Sign Current Test Run: by the signer, the signature verifies afterwards; by a user without the sign role,
    // refused with its reason and every file left as it was.
    QString SignCurrentRun(uint32_t arg);
    // The signatures the run carries as the login library verifies them; -1 when it cannot.
    int SignatureCount(int32_t run) const;

    // ---- results computed again from the dump

    // The current run's replicate statistics, corrections and channel figures on its raw data against the same
    // computed from kivo-dump's values.
    QString CheckIndependentResults();
    QString CompareReplicateStatistics(
        const TReplStatProcess& stats, const TEvaluationProcess& raw, const TPlate& plate, const TDumpedRun& dumped);
    QString CompareCorrection(const TCorrectionProcess& correction, const TEvaluationProcess& raw, const TPlate& plate,
        const TDumpedRun& dumped);
    QString CompareChannels(const TChannelCalcProcess& channels, const TDumpedRun& dumped);
    // The raw data's item of that channel and chromatic; nil without one.

    // ---- file calls made to fail

    // The next change (FaultedChange of the step's number) with one of its file calls failing: its answer matches
    // the files, and the next start settles what it left.
    QString FailNextChange(uint32_t arg);
    // Empty when what the program said of a failed change is what the files hold.
    // keepsFailing: every call after the failed one failed too.
    QString AnswerMatchesFiles(
        const TFailureTold& said, const TFileSnapshot& before, bool exported, bool keepsFailing) const;
    // Whether the change journal beside the run table holds a change for the next start.
    bool JournalPending() const;
    static bool IsExport(const Step& step);

    // Text typed into the run's comment on the protocol page, when the page shows.
    QString TypeComment(uint32_t arg);
    // A column of the table dragged to another place, as the user drags its header: its display row moves.
    QString MoveColumn(uint32_t arg);

    void ShowPage(TPageIndex page);

    // ---- Close All answered Save All or Save None, the runs opened again

    struct TSavedRun {
        TRunShown Shown;
        QString Stored; // the settings document it was shown from
        // The runs opened again with it, in order, and their stored settings: the window's display rows are theirs.
        std::vector<std::pair<int32_t, QString>> With;
    };

    TChartShown ChartShown(TPageIndex page);

    // The lists checked on each chart page the run offers, named by the page. Which nodes offer a check box follows
    // the last chart page shown (the plate and table pages keep it), so each page is shown before its lists are read.
    QStringList CheckedLists();

    // The print kinds that show what the run's settings make of it, not what the window shows at the moment (the
    // plate and the table of the node selected): the protocol, the signal and standard curves, the fit and enzyme
    // results, the comment. Tables print as pictures: their text is not compared.
    static constexpr uint32_t kStablePrintKinds = 0xFC;
    TRunShown ReadShown();

    static QString StoredText(int32_t run);

    // Close All answered Save All (even numbers) or Save None with two to four runs open, then the same runs opened
    // again: after Save All each shows what it showed; after Save None, or for a run whose settings the user may not
    // save (signed, or an execute-only user), the stored settings are those of before and a run comes back as it was
    // last saved.
    QString CloseAndReopen(uint32_t arg);

    QString ReopenAndCompare(const std::vector<int32_t>& order, const QString& answer, const std::set<int32_t>& saved,
        const std::map<int32_t, TRunShown>& shown, const std::map<int32_t, QString>& stored);

    // The installation's files, for a change that must leave them as they were.
    TFileSnapshot SnapshotFiles() const { return walk::SnapshotFiles(W().program.Root()); }

    QString m_dumpProgram;
    QString m_root; // the installation the walk works on
    std::unique_ptr<MainWindowOnRun> m_window;
    std::unique_ptr<TWalkBoxes> m_ownBoxes;
    std::unique_ptr<TWalkPrinting> m_printing;
    bool m_refused = false; // the step made a change an execute-only user is refused
    std::map<int32_t, TSavedRun> m_lastSaved;
    bool m_verbose = false;
    QString m_toldLog;
    size_t m_errorsSeen = 0; // the recorded errors TakeTold has taken
    MainWindowOnRun* m_w = nullptr;
    TWalkBoxes* m_boxes = nullptr;
    TWalkPrinting* m_prints = nullptr;
    bool m_driving = false;
    QPointer<QWidget> m_worked; // the window a step drives, which the watch leaves alone
    QString m_runPath;
    QHash<int32_t, TDumpedRun> m_dumps;
    std::map<int32_t, bool> m_hashed;
    std::map<int32_t, QString> m_trails;
    QSet<int32_t> m_deleted;
    QSet<int32_t> m_openedInStep;
    std::vector<int32_t> m_added; // runs copied or imported by the walk
    test::TempDir* m_files = nullptr; // the files the walk gives the program
    int m_fileCount = 0;
    QStringList m_desktopOpened; // the files the program asked the desktop to open
    std::set<int32_t> m_changed; // open runs whose settings the user changed since they were opened or saved
    bool m_saved = false; // the save step saved the current run's settings
    bool m_failing = false; // a file call of the step was made to fail
    QStringList m_wrongEntries; // entries that are no number, typed into number fields in the step
    QStringList m_refusedEntries; // what dialogs may say of numbers typed or stepped in the step that they refuse
    QString m_entryFinding; // a number field that did not read or refuse an entry as it should
};

} // namespace kivo::walk
