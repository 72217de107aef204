#pragma once
// Where the main window's commands stand: the ribbon's tabs, groups and buttons, the application menu, the
// quick-access bar, the classic menus and tool bars, all as tables of command ids. Both menu styles are built from
// these tables over one action per id, so a command reads the same in either style; the tables are data, so tests
// walk them without a window.

#include <QList>
#include <QString>
#include <QStringList>

namespace kivo {

class TCommandStates;

// The shell's commands that have no rules of their own elsewhere.
namespace ShellCommand {
inline constexpr const char* Exit = "actExit";
inline constexpr const char* ChangeUser = "actChangeUser";
inline constexpr const char* PrintSettings = "actPrintSettings";
inline constexpr const char* KivoSettings = "actKivoSettings";
inline constexpr const char* FileExportSettings = "actFileExportSettings";
inline constexpr const char* ExcelExportSettings = "actExcelExportSettings";
inline constexpr const char* SpectrumSettings = "actSpectrumSettings";
inline constexpr const char* ShowNavTree = "actShowNavTree";
inline constexpr const char* FixToolBar = "actFixToolBar";
inline constexpr const char* ModernMenu = "actModernMenu";
inline constexpr const char* ClassicMenu = "actClassicMenu";
inline constexpr const char* HelpContent = "actHelpContent";
inline constexpr const char* ContactAddresses = "actContactAddresses";
inline constexpr const char* WebPage = "actWebPage";
inline constexpr const char* About = "actAbout";
inline constexpr const char* Ranges = "actRanges";
inline constexpr const char* TemplateList = "actTemplateList";
inline constexpr const char* ManageTemplates = "actManageTemplates";
inline constexpr const char* ManageTemplateButtons = "actManageTemplateButtons";
inline constexpr const char* ManageLayouts = "actManageLayouts";
inline constexpr const char* ZoomIn = "actZoomIn";
inline constexpr const char* ZoomOut = "actZoomOut";
inline constexpr const char* WholePlate = "actWholePlate";
inline constexpr const char* ColorSettings = "actColorSettings";
inline constexpr const char* ValueMode = "actValueMode";
inline constexpr const char* CurveMode = "actCurveMode";
inline constexpr const char* ColorMode = "actColorMode";
inline constexpr const char* WellScanMode = "actWellScanMode";
inline constexpr const char* SpectrumMode = "actSpectrumMode";
inline constexpr const char* DefaultNumberFormat = "actDefaultNumberFormat";
inline constexpr const char* NumberFormatSettings = "actNumberFormatSettings";
inline constexpr const char* FloatFormat = "actFloat";
inline constexpr const char* ScienceFormat = "actScience";
inline constexpr const char* AddDot = "actAddDot";
inline constexpr const char* ReduceDot = "actReduceDot";
inline constexpr const char* FixDigits = "actFixDigits";
inline constexpr const char* AxisSettings = "actAxisSettings";
inline constexpr const char* CurveSettings = "actCurveSettings";
inline constexpr const char* ShowKmAndVmax = "actShowKmAndVmax";
} // namespace ShellCommand

// One command as the bars first show it; the command states may change the caption later.
struct TCommandDef {
    QString Id;
    QString Caption; // with its "&" accelerator where it has one
    QString RibbonCaption; // the ribbon's shorter text; empty: the caption without "&" and "..."
    QString Hint;
    QString Shortcut; // QKeySequence text; empty: none
    bool Checkable = false;
    // Its drop-down (ribbon) and submenu (classic menus): command ids, "-" a separator.
    QStringList Menu;
    // The twin that does the same in the other menu style (a ribbon button and its menu item).
    QString Twin;
};

enum class TRibbonButtonSize { Large, Small };

// A button (a drop-down when its command has a menu), or with Slot set the place of widgets the bar makes
// itself (the template buttons, the axis controls, boxes).
struct TRibbonItem {
    QString Id;
    TRibbonButtonSize Size = TRibbonButtonSize::Large;
    QString Slot;
};

struct TRibbonGroup {
    QString Name; // objectName
    QString Caption;
    QList<TRibbonItem> Items;
};

struct TRibbonTab {
    QString Name;
    QString Caption;
    QList<TRibbonGroup> Groups;
    // The letter of its key tip and of Alt+letter; none of the working pages' own letters, nor "F" (the
    // application button) or a digit (the quick-access buttons).
    QChar KeyTip {};
};

// A classic menu: command ids, "-" a separator; a command with a menu shows it as a submenu.
struct TMenuDef {
    QString Name;
    QString Caption;
    QStringList Ids;
};

struct TToolBarDef {
    QString Name;
    QString Caption;
    QStringList Ids;
    bool BreakBefore = false; // starts a new row of bars
};

// An item of a pop-up menu: its caption, the command it runs, and the row whose visibility shows it (empty: always
// shown). An empty caption is a separator.
struct TPopupItem {
    QString Caption;
    QString Runs;
    QString ShownBy;
    QString Shortcut;
};

// An item as the menu shows it now.
struct TShownPopupItem {
    TPopupItem Item; // a separator when its caption is empty
    bool Enabled = true;
};

struct TCommandLayout {
    QList<TCommandDef> Commands;
    QList<TRibbonTab> Tabs;
    QStringList ApplicationMenu;
    QStringList QuickAccess; // the designed quick-access bar
    QStringList QuickAccessChoices; // what the user may add to it
    QString HelpButton; // the command of the ribbon's help button
    QList<TMenuDef> Menus;
    QList<TToolBarDef> ToolBars;
    QStringList TestRunButtons; // the eleven large buttons whose captions follow the option
    // Ids of the command rows that are shown elsewhere (pop-up menus, page buttons, whole groups).
    QStringList ShownElsewhere;
    // The workflow tree's pop-up menu, top to bottom.
    QList<TPopupItem> WorkflowPopup;

    const TCommandDef* Command(const QString& id) const;
};

inline constexpr const char* MenuSeparator = "-";
// In a menu's ids: where the list of last opened test runs stands.
inline constexpr const char* RecentRunsSlot = "@RecentRuns";
inline constexpr const char* TemplateButtonsSlot = "TemplateButtons";
inline constexpr const char* AxisSlot = "Axis";
inline constexpr const char* ColorSchemeSlot = "ColorScheme";
inline constexpr const char* DecimalSeparatorSlot = "DecimalSeparator";

// The main window's layout, built once.
const TCommandLayout& MainCommandLayout();

// Every command id the ribbon (tabs, application menu, quick access, help button, drop-downs) shows, once.
QStringList RibbonCommandIds(const TCommandLayout& layout);
// Every command id the classic menus and tool bars (and their submenus) show, once.
QStringList ClassicCommandIds(const TCommandLayout& layout);

// Adds a row for every command of the layout that has none, and gives rows without a caption the layout's.
void RegisterLayoutCommands(const TCommandLayout& layout, TCommandStates& states);

// The items a pop-up menu shows now: those whose row hides them left out, a separator only between shown items,
// each enabled as the command it runs.
QList<TShownPopupItem> ShownPopupItems(const QList<TPopupItem>& items, const TCommandStates& states);

// The letter after the first single "&" (lower case), or a null char; "&&" is a literal "&".
QChar AcceleratorOf(const QString& caption);
// The caption as the ribbon shows it: the "&" markers and a trailing "..." removed.
QString PlainCaption(const QString& caption);

// What the two menu styles show. The classic style forces the tab-groups flag on, so that switching back to the
// modern style shows the groups again.
struct TMenuStyleState {
    bool Modern = true;
    bool ShowTabGroups = true; // the flag after the switch
    bool RibbonVisible = true; // enabled, tab headers, quick-access bar, caption area
    bool RibbonGroupsVisible = true;
    bool ClassicBarsVisible = false; // the classic menu bar and the test-run, calculation and template bars
    bool ClassicStatusBar = false;
    bool RibbonStatusBar = true;
    bool TemplateGroupVisible = true; // the Home tab's template group
};
TMenuStyleState MenuStyleState(bool modern, bool showTabGroups);

// The ribbon's colour schemes; an unknown name falls back to the first.
QStringList RibbonColorSchemes();
QString NormalizedColorScheme(const QString& name);

} // namespace kivo
