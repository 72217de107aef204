/*
 * Turns step lists into text and back, draws them from a seed, and maps a step's number to a run
 * list, command, key or menu entry. The choices take the number modulo the table size, so any
 * number is valid, and the questions about a step's effects use the same functions as the code
 * that carries it out. Reordering or resizing a table therefore changes what existing step texts
 * and seeds mean.
 */
#include "tools/kivo-walk/Steps.h"

#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"

#include <QRegularExpression>
#include <QStringList>

#include <iterator>
#include <random>
#include <string_view>

namespace kivo::walk {

// Words are parted by spaces or commas, so "open:17, csv:4" gives two steps. A missing colon, an
// unknown name, or a number that is negative or too large for 32 bits returns false; steps read
// before that word stay in the vector. Empty text gives true and adds nothing.
bool ParseSteps(const QString& text, std::vector<Step>& steps)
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

QString StepsText(const std::vector<Step>& steps)
{
    QStringList words;
    for (const Step& step : steps)
        words << step.Text();
    return words.join(QLatin1Char(' '));
}

// The same seed gives the same steps, and a larger count only adds to the end, because each step
// takes exactly two draws: kind, then number. The plain remainder is used since standard
// distributions may differ between libraries.
std::vector<Step> DrawSteps(uint32_t seed, int count)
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
        {StepKind::TreeDelete, 2}, {StepKind::TreeMenu, 3}, {StepKind::CloseReopen, 3}, {StepKind::Comment, 1},
        {StepKind::ExportImport, 2}, {StepKind::Fault, 2}, {StepKind::ColumnMove, 2}};
    int total = 0;
    for (const auto& w : weights)
        total += w.Weight;
    std::mt19937 rng(seed);
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        int pick = int(rng() % uint32_t(total));
        StepKind kind = StepKind::Open;
        // Walks the weights, taking each off the pick until it fits. A pick of 18 passes Open (12,
        // leaves 6) and Recent (4, leaves 2) and lands on ClickRun. The pick is below the total,
        // so some kind is found.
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

// Built on the first call and shared afterwards, so the reference stays valid.
const std::vector<int32_t>& WalkRuns()
{
    static const std::vector<int32_t> runs {1, 2, 4, 9, 5, 6, 7, 10, 11, 3, 8, 12};
    return runs;
}

const char* DialogCommand(uint32_t arg)
{
    static const char* commands[] = {TestRunCommand::Wizard, TestRunCommand::AssignLayout,
        TestRunCommand::AssignTemplate, TestRunCommand::ChangeTestRunLayout, TestRunCommand::ResetLayout,
        TestRunCommand::Print, TestRunCommand::PrintPages, TestRunCommand::ChangeFormatSettings, ShellCommand::Ranges,
        ShellCommand::KivoSettings, ShellCommand::ColorSettings, ShellCommand::AxisSettings,
        ShellCommand::CurveSettings, ShellCommand::NumberFormatSettings};
    return commands[arg % std::size(commands)];
}

// The number wraps around the four keys: 5 gives Insert.
Qt::Key ManagerKeyOf(uint32_t arg)
{
    static const Qt::Key keys[] = {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Return, Qt::Key_Escape};
    return keys[arg % std::size(keys)];
}

// The number wraps around eleven entries: 13 gives MDelete.
const char* ManagerMenuEntryOf(uint32_t arg)
{
    static const char* entries[] = {"MOpen", "MCopy", "MDelete", "MExport", "MImport", "MMergeCycle", "MMergeChrom",
        "MMergeSpectrum", ManagerCommand::SelectAll, ManagerCommand::ResetSettings, ManagerCommand::AssignLayout};
    return entries[arg % std::size(entries)];
}

// The key, menu and dialog kinds depend on the number, so their choice is looked up again here.
bool IsRefusedChange(const Step& step)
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
        // Lists the harmless entries instead of the refused ones, so an entry added to the table
        // counts as a refused change until it is named here.
        return !QStringList {
            QStringLiteral("MOpen"), QStringLiteral("MExport"), QString::fromLatin1(ManagerCommand::SelectAll)}
                    .contains(entry);
    }
    case StepKind::Dialog: {
        // A string_view compares the characters; two plain pointers would compare addresses.
        const std::string_view command = DialogCommand(step.Arg);
        return command == TestRunCommand::AssignLayout || command == TestRunCommand::ChangeTestRunLayout
            || command == TestRunCommand::ResetLayout;
    }
    default:
        return false;
    }
}
// Goes by the kind alone and ignores the number, so it says that a change is possible, not that it
// happened.
bool ChangesShownRun(const Step& step)
{
    static const StepKind changing[] = {StepKind::ClickNode, StepKind::TreeKey, StepKind::Page, StepKind::Display,
        StepKind::NewCalc, StepKind::ChangeCalc, StepKind::DeleteCalc, StepKind::Reset, StepKind::Clear, StepKind::Sign,
        StepKind::Csv, StepKind::Workbook, StepKind::Dialog, StepKind::Wizard, StepKind::Layout, StepKind::Template,
        StepKind::Print, StepKind::TreeDelete, StepKind::TreeMenu, StepKind::Comment};
    return std::find(std::begin(changing), std::end(changing), step.Kind) != std::end(changing);
}

// A dialog step counts whichever command its number picks, while a menu step counts only for the
// two entries that reset settings or assign a layout.
bool ChangesAllOpenRuns(const Step& step)
{
    if (step.Kind == StepKind::ManagerMenu) {
        const std::string_view entry = ManagerMenuEntryOf(step.Arg);
        return entry == ManagerCommand::ResetSettings || entry == ManagerCommand::AssignLayout;
    }
    return step.Kind == StepKind::Dialog;
}

} // namespace kivo::walk
