#pragma once
// The walk's steps: their kinds, their text form ("open:17 csv:4"), the draw from a seed, and what a step's number
// chooses where that needs no window (runs, dialog commands, manager keys and menu entries).

#include <QString>

#include <cstdint>
#include <vector>

namespace kivo::walk {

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
    ExportImport, // a run exported to a file in the manager window, the file imported again
    Fault, // the next change with one of its file calls failing, the program then started again
    ColumnMove, // a column of the table dragged to another place
    Count
};

inline const char* KindName(StepKind kind)
{
    static const char* names[] = {"open", "recent", "clickrun", "clicknode", "treekey", "close", "closeall",
        "mgrdelete", "page", "display", "newcalc", "changecalc", "deletecalc", "reset", "clear", "save", "sign", "csv",
        "workbook", "user", "reopen", "dialog", "wizard", "layout", "template", "print", "merge", "mgrkey", "mgrmenu",
        "treedelete", "treemenu", "closereopen", "comment", "expimp", "fault", "colmove"};
    static_assert(std::size(names) == size_t(StepKind::Count));
    return names[int(kind)];
}

struct Step {
    StepKind Kind = StepKind::Open;
    uint32_t Arg = 0;
    QString Text() const { return QStringLiteral("%1:%2").arg(QLatin1String(KindName(Kind))).arg(Arg); }
};

// "open:17 csv:4 ..." back into steps; false on a word that names no step.
bool ParseSteps(const QString& text, std::vector<Step>& steps);
QString StepsText(const std::vector<Step>& steps);
// Steps drawn from the seed; opening and switching runs come more often than the rest, so most steps have runs to
// work on.
std::vector<Step> DrawSteps(uint32_t seed, int count);

// The runs the walk opens: absorbance, kinetic fluorescence, spectrum, the two-chromatic kinetic, the signed runs,
// the run changed after its hash value, the two runs made to merge with runs 1 and 2, polarisation, the run whose
// measurement table is missing, and the orbital scan.
const std::vector<int32_t>& WalkRuns();
// The run whose measurement table is missing: it is listed, and opening it says why it cannot be opened.
constexpr int32_t kMissingTableRun = 8;
// The highest run number the walk looks for: the installation's runs and those the walk copies and imports.
constexpr int32_t kHighestRun = 64;
// The commands of the dialog step; those of layouts change what an execute-only user may not change.
const char* DialogCommand(uint32_t arg);
// The key a manager-window step presses in the list.
Qt::Key ManagerKeyOf(uint32_t arg);
// The entry a manager-window step picks from the list's pop-up menu, by its name.
const char* ManagerMenuEntryOf(uint32_t arg);
// Whether the step, as its number chooses, is a change an execute-only user is refused: it must leave every file
// as it was. Steps that choose in the window what they do (the tree's menu) say so themselves.
bool IsRefusedChange(const Step& step);
// Whether the step may change the settings of the run shown before or after it (its pages, nodes, calculations,
// layout, prints), so that closing the run may ask to save them.
bool ChangesShownRun(const Step& step);
// Whether the step may change settings the program keeps for every run (the manager's reset and layout of a run, the
// program's settings dialogs).
bool ChangesAllOpenRuns(const Step& step);

} // namespace kivo::walk
