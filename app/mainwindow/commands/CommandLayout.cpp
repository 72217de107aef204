/*
 * Builds one description of the main window's commands, covering captions, shortcuts, ribbon tabs,
 * classic menus, tool bars and the workflow popup, and answers questions about it.
 * MainCommandLayout builds the description once. The places refer to commands by string id, and
 * TCommandLayout::Command resolves an id to its definition. RegisterLayoutCommands then carries
 * the definitions into the live command states, from which ShownPopupItems decides what a popup
 * shows. The remaining functions are free of shared state: they read captions, derive visibility
 * flags from the menu style and normalize a colour scheme name.
 */
#include "app/mainwindow/commands/CommandLayout.h"

#include "app/CommandStates.h"
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCommands.h"

#include <QSet>

#include <iterator>

namespace kivo {

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Turns a braced list of id constants into a string list, keeping order and duplicates. Separators
// and slot names pass through like command ids; AppendOnce sorts them out later.
QStringList Ids(std::initializer_list<const char*> ids)
{
    QStringList list;
    for (const char* id : ids)
        list << S(id);
    return list;
}

// The single calculations in the order of the ribbon group, with the group's captions.
struct TSingleCalc {
    const char* Id;
    // Carries the & mark that AcceleratorOf reads: "C&orrections..." answers to o. The fifteen
    // letters in the table differ from one another, so a new entry needs a letter that is still
    // free in the New Calculation menu.
    const char* Caption;
    const char* RibbonCaption;
};
// The one source for three places: the command definitions, the menu of T::NewCalculation and the
// ribbon group CalcGrpSingle are all filled by looping over this table. A new row therefore
// appears in all three, at the same position.
constexpr TSingleCalc kSingleCalcs[] = {
    {CalcCommand::Corrections, "C&orrections...", "Corrections"},
    {CalcCommand::ReplicateStatistics, "&Replicate Statistics...", "Replicate Statistics"},
    {CalcCommand::ChannelCalculation, "C&hannel calculations...", "Channel calculations"},
    {CalcCommand::Smoothing, "Curve S&moothing...", "Curve Smoothing"},
    {CalcCommand::KineticFitCalc, "Kine&tic Curve Fit Calculation...", "Kinetic Curve Fit"},
    {CalcCommand::KineticCalc, "&Kinetic calculations...", "Kinetic calculations"},
    {CalcCommand::TableCalc, "&Data calculations...", "Data calculations"},
    {CalcCommand::StandardsCurveCalc, "&Standard curve calculations...", "Standard curve"},
    {CalcCommand::ConcentrationsCalc, "Co&ncentration Calculations...", "Concentration Calculations"},
    {CalcCommand::GoodBadDecision, "&Validations...", "Validations"},
    {CalcCommand::QualityCalc, "&Assay Quality...", "Assay Quality"},
    {CalcCommand::WellBasedFormula, "&User Defined Formula...", "User Defined Formula"},
    {CalcCommand::EnzymKinCalc, "Enz&yme Kinetic...", "Enzyme Kinetic"},
    {CalcCommand::CurveScaling, "&Curve scaling...", "Curve scaling"},
    {CalcCommand::SpectrumCalculation, "S&pectrum Calculation", "Spectrum Calculation"},
};

namespace {

// The command definitions in the order they are added; twins are paired once both are there.
class TCommandDefList {
public:
    // Appends a definition and returns a reference into the list, so that a caller can set
    // Shortcut, Checkable or Menu in the same statement. The next Add may reallocate the list, so
    // the reference must not be kept beyond that statement.
    TCommandDef& Add(const char* id, const char* caption, const char* ribbon = "", const char* hint = "")
    {
        // The braces fill the members by position, so the order must match the declaration of
        // TCommandDef. The last four start out empty or false and are set afterwards where a
        // command needs them.
        List.append({S(id), S(caption), S(ribbon), S(hint), {}, false, {}, {}});
        return List.back();
    }
    // Links two commands in both directions, so that either id leads to the other. It only touches
    // definitions already in the list: called before both Adds, it would leave one side without
    // its Twin, and no error would be reported.
    void Twins(const char* a, const char* b)
    {
        for (TCommandDef& def : List) {
            if (def.Id == S(a))
                def.Twin = S(b);
            else if (def.Id == S(b))
                def.Twin = S(a);
        }
    }

    QList<TCommandDef> List;
};

// The test run's commands, with the twins of the two menu styles.
void addTestRunCommandDefs(TCommandDefList& c)
{
    using namespace ShellCommand;
    namespace T = TestRunCommand;
    namespace C = CalcCommand;
    // The usual desktop keys; each sits on one action, which the window holds in both menu styles.
    c.Add(C::OpenMeasurement, "Open", "", "Open test runs").Shortcut = QStringLiteral("Ctrl+O");
    c.Add(T::CloseTestRun, "Close", "", "Close Test Run");
    c.Add(T::Close, "&Close Test Run").Shortcut = QStringLiteral("Ctrl+W");
    c.Add(C::CloseAll, "Close &All Test Runs");
    c.Add(T::Export, "Export", "", "Export the current test run");
    c.Add(T::ExportTestRun, "&Export Test Run");
    c.Add(T::SignCurrentTestRun, "Si&gn Current Test Run...");
    c.Add(T::SignTestRun, "Si&gn Test Run...");
    c.Add(T::SaveTestRunSettings, "&Save Test Run Settings");
    c.Add(T::ResetTestRunSettings, "&Reset Test Run Settings");
    c.Add(T::ClearTestRunSettings, "Clear &Test Run Settings");
    c.Add(T::Print, "Print", "", "Print the current test run");
    c.Add(T::PrintPages, "Create print pages").Shortcut = QStringLiteral("Ctrl+P");
    c.Add(ChangeUser, "Change &User");
    // "Export" stands beside it in the application menu: the letter is x, as desktop programs have it.
    c.Add(Exit, "E&xit Kivo");
    // The pairs are made last because Twins searches the definitions added above. For
    // T::CloseTestRun and T::Close, each definition ends up holding the other's id.
    c.Twins(T::CloseTestRun, T::Close);
    c.Twins(T::Export, T::ExportTestRun);
    c.Twins(T::SignCurrentTestRun, T::SignTestRun);
    c.Twins(T::Print, T::PrintPages);
}

void addCalculationCommandDefs(TCommandDefList& c)
{
    using namespace ShellCommand;
    namespace T = TestRunCommand;
    namespace C = CalcCommand;
    // Calculations.
    c.Add(T::Calculations, "Calculations", "", "Define calculations");
    c.Add(T::Wizard, "Wizard", "", "Standard curve wizard");
    c.Add(Ranges, "Ranges", "", "Kinetic ranges");
    // Only ids are collected here, and they are resolved through TCommandLayout::Command when the
    // menu is walked. That is why the menu may name the single calculations before they are
    // defined below.
    QStringList singles;
    for (const TSingleCalc& calc : kSingleCalcs)
        singles << S(calc.Id);
    c.Add(T::NewCalculation, "&New Calculation").Menu = singles;
    for (const TSingleCalc& calc : kSingleCalcs)
        c.Add(calc.Id, calc.Caption, calc.RibbonCaption);
    c.Add(T::ChangeCalculation, "C&hange Calculation...");
    c.Add(T::DeleteNode, "&Delete Node").Shortcut = QStringLiteral("Del");
    c.Add(C::WellStatistic, "&Statistic over Selected Wells...", "Statistic over Selected Wells");
    c.Add(C::DeselectNodes, "Select/Deselect &Node");
}

void addTemplateAndLayoutCommandDefs(TCommandDefList& c)
{
    using namespace ShellCommand;
    namespace T = TestRunCommand;
    namespace C = CalcCommand;
    // Templates and layouts.
    c.Add(T::CreateTemplate, "&Create Template from Current Test Run...", "Create Template");
    c.Add(T::AssignTemplate, "&Assign Template to Current Test Run...", "Assign Template");
    c.Add(TemplateList, "Templates", "", "List with assignable templates for current test run");
    c.Add(ManageTemplates, "&Manage Templates...");
    c.Add(ManageTemplateButtons, "Manage Template Buttons...");
    c.Add(T::AddButton, "Add Button", "", "Add a new predefined template button");
    c.Add(T::LayoutView, "Layout", "", "Layout View Dialog");
    c.Add(T::ChangeTestRunLayout, "Change Test Run &Layout...", "Change Layout");
    c.Add(T::CreateLayoutFromRun, "&Create Layout from Test Run Layout...", "Create Layout");
    c.Add(T::AssignLayout, "&Assign Layout to Test Run...", "Assign Layout");
    c.Add(ManageLayouts, "&Manage Layouts...");
    c.Add(T::ResetLayout, "&Reset Layout");
}

// Display of the plate and table pages.
void addDisplayCommandDefs(TCommandDefList& c)
{
    using namespace ShellCommand;
    namespace T = TestRunCommand;
    namespace C = CalcCommand;
    // The caption is empty on purpose of the data: RegisterLayoutCommands keeps a caption that the
    // command state already has, and otherwise the state's caption stays empty.
    c.Add(C::AbsUnit, "");
    // The three ViewMOD, ViewOD and ViewTrans commands are reached through this menu. Wherever
    // AbsViewMode stands on the ribbon or in a classic menu, AppendWithMenus lists them right
    // after it.
    c.Add(C::AbsViewMode, "&Absorbance display mode").Menu = Ids({C::ViewMOD, C::ViewOD, C::ViewTrans});
    c.Add(C::ViewMOD, "&Absorbance Data in &mOD").Checkable = true;
    c.Add(C::ViewOD, "Absorbance Data in &OD").Checkable = true;
    c.Add(C::ViewTrans, "&Transmission in %").Checkable = true;
    c.Add(ValueMode, "Display Values", "", "Display data values").Checkable = true;
    c.Add(CurveMode, "Display Kinetic", "", "Display kinetic curves").Checkable = true;
    c.Add(ColorMode, "Display Colors").Checkable = true;
    c.Add(WellScanMode, "Display Well Scan").Checkable = true;
    c.Add(SpectrumMode, "Display Spectrum", "", "Display spectrum curves").Checkable = true;
    c.Add(ZoomIn, "Zoom In", "", "Zoom into the plate");
    c.Add(ZoomOut, "Zoom Out", "", "Zoom out of the plate");
    c.Add(WholePlate, "Zoom to whole plate");
    c.Add(PlateCommand::WellDetails, "Well &Details...");
    c.Add(PlateCommand::WellScan, "&Well Scanning Data...");
    c.Add(ColorSettings, "&Color Mode Settings...");
}

// Number formats, charts, settings, the window and help.
void addSettingsCommandDefs(TCommandDefList& c)
{
    using namespace ShellCommand;
    namespace T = TestRunCommand;
    namespace C = CalcCommand;
    c.Add(T::ChangeFormatSettings, "&Change Format Settings of Selected Node...", "Change Format Settings");
    c.Add(DefaultNumberFormat, "Number Format Settings");
    c.Add(FloatFormat, "Floating-point presentation", "Float", "Floating-point presentation").Checkable = true;
    c.Add(ScienceFormat, "Scientific Presentation", "Scientific", "Scientific Presentation").Checkable = true;
    c.Add(AddDot, "Increase Decimal");
    c.Add(ReduceDot, "Decrease Decimal");
    c.Add(FixDigits, "Fix Digits").Checkable = true;
    // Charts.
    c.Add(AxisSettings, "&Axis Settings...");
    c.Add(CurveSettings, "&Curves Settings...");
    c.Add(ShowKmAndVmax, "Show Km and Vmax in plot", "Show Km and Vmax").Checkable = true;
    // Settings and the window.
    c.Add(KivoSettings, "&KIVO Settings...");
    c.Add(PrintSettings, "&Print Settings...");
    c.Add(FileExportSettings, "&File Export Settings...");
    c.Add(ExcelExportSettings, "&Excel Export Settings...");
    c.Add(SpectrumSettings, "&Spectrum Display Settings...");
    c.Add(NumberFormatSettings, "&Number Format Settings...");
    c.Add(ShowNavTree, "Show &Navigation Tree").Checkable = true;
    c.Add(FixToolBar, "&Fix Tool Bar Menu").Checkable = true;
    c.Add(ModernMenu, "Modern Menu Style").Checkable = true;
    c.Add(ClassicMenu, "Classic Menu Style").Checkable = true;
    // Help.
    c.Add(HelpContent, "&Content");
    c.Add(ContactAddresses, "Contact &Addresses");
    c.Add(WebPage, "ZEP NORIMAT &Web page");
    c.Add(About, "About &KIVO");
}

} // namespace

// Joins the command groups into one list. Its order is the order in which RegisterLayoutCommands
// adds missing states. An id should be defined once, because TCommandLayout::Command returns the
// first match and a later definition would never be found.
QList<TCommandDef> Commands()
{
    TCommandDefList c;
    addTestRunCommandDefs(c);
    addCalculationCommandDefs(c);
    addTemplateAndLayoutCommandDefs(c);
    addDisplayCommandDefs(c);
    addSettingsCommandDefs(c);
    return c.List;
}

TRibbonItem L(const char* id)
{
    return {S(id), TRibbonButtonSize::Large, {}};
}

TRibbonItem Sm(const char* id)
{
    return {S(id), TRibbonButtonSize::Small, {}};
}

// A ribbon place that is named by a slot and not by a command. Its Id stays empty, and AppendOnce
// drops empty ids, so slots do not turn up in the lists of command ids.
TRibbonItem Slot(const char* slot)
{
    return {{}, TRibbonButtonSize::Large, S(slot)};
}

// Describes the ribbon from left to right: tabs, their groups and the items of each group. The
// order matters beyond the display, since the key tips are assigned by position and
// RibbonCommandIds lists a command where it first occurs.
QList<TRibbonTab> Tabs()
{
    using namespace ShellCommand;
    namespace T = TestRunCommand;
    namespace C = CalcCommand;
    // The same group value is placed on both the Home and the Templates tab, so the group id
    // HomeGrpTemplates occurs twice and does not identify a single tab.
    const TRibbonGroup templates {QStringLiteral("HomeGrpTemplates"), QStringLiteral("Predefined Templates"),
        {L(TemplateList), Slot(TemplateButtonsSlot), L(T::AddButton)}};
    TRibbonGroup single {QStringLiteral("CalcGrpSingle"), QStringLiteral("Single Calculations"), {}};
    for (const TSingleCalc& calc : kSingleCalcs)
        single.Items << Sm(calc.Id);
    QList<TRibbonTab> tabs {
        {QStringLiteral("HomeTab"), QStringLiteral("Home"),
            {{QStringLiteral("HomeGrpTestRun"), QStringLiteral("Test Run"),
                 {L(C::OpenMeasurement), L(T::CloseTestRun), L(T::Export), L(T::Print), Sm(C::CloseAll),
                     Sm(T::SaveTestRunSettings), Sm(T::SignCurrentTestRun)}},
                {QStringLiteral("HomeGrpDataReduction"), QStringLiteral("Data Reduction"),
                    {L(T::Calculations), L(T::Wizard), L(Ranges)}},
                {QStringLiteral("HomeGrpView"), QStringLiteral("View"),
                    {L(T::LayoutView), L(C::AbsUnit), Sm(ValueMode), Sm(ColorMode), Sm(WellScanMode), Sm(CurveMode),
                        Sm(SpectrumMode), Sm(PlateCommand::WellDetails), Sm(PlateCommand::WellScan)}},
                templates}},
        {QStringLiteral("CalcTab"), QStringLiteral("Calculations"),
            {single,
                {QStringLiteral("CalcGrpCommon"), QStringLiteral("Common"),
                    {L(T::Wizard), Sm(T::NewCalculation), Sm(T::ChangeCalculation), Sm(T::DeleteNode),
                        Sm(C::WellStatistic), Sm(C::DeselectNodes)}}}},
        {QStringLiteral("TemplatesTab"), QStringLiteral("Templates"),
            {{QStringLiteral("TplGrpUse"), QStringLiteral("Use Templates"),
                 {L(T::CreateTemplate), L(T::AssignTemplate), L(ManageTemplates), Sm(ManageTemplateButtons)}},
                templates}},
        {QStringLiteral("LayoutTab"), QStringLiteral("Layout"),
            {{QStringLiteral("LayoutGrpView"), QStringLiteral("View"), {L(T::LayoutView)}},
                {QStringLiteral("LayoutGrpTestRun"), QStringLiteral("Test Run Layout"),
                    {L(T::ChangeTestRunLayout), Sm(T::CreateLayoutFromRun), Sm(T::AssignLayout), Sm(T::ResetLayout)}},
                {QStringLiteral("LayoutGrpManage"), QStringLiteral("Manage"), {L(ManageLayouts)}}}},
        {QStringLiteral("FormatsTab"), QStringLiteral("Formats"),
            {{QStringLiteral("FormatsGrpNumber"), QStringLiteral("Number Format"),
                 {L(T::ChangeFormatSettings), Sm(DefaultNumberFormat), Sm(FloatFormat), Sm(ScienceFormat), Sm(AddDot),
                     Sm(ReduceDot), Sm(FixDigits), Slot(DecimalSeparatorSlot)}},
                {QStringLiteral("FormatsGrpDisplay"), QStringLiteral("Plate"),
                    {Sm(C::AbsViewMode), Sm(ZoomIn), Sm(ZoomOut), Sm(WholePlate), Sm(ColorSettings)}}}},
        {QStringLiteral("ChartTab"), QStringLiteral("Chart"),
            {{QStringLiteral("FormatsGrpAxis"), QStringLiteral("Axis Settings"),
                 {Slot(AxisSlot), Sm(AxisSettings), Sm(CurveSettings)}},
                {QStringLiteral("FormatsGrpChart"), QStringLiteral("Chart"), {L(ShowKmAndVmax)}}}},
        {QStringLiteral("OptionsTab"), QStringLiteral("Options"),
            {{QStringLiteral("OptGrpSettings"), QStringLiteral("Settings"),
                 {L(KivoSettings), Sm(PrintSettings), Sm(FileExportSettings), Sm(ExcelExportSettings),
                     Sm(SpectrumSettings), Sm(NumberFormatSettings)}},
                {QStringLiteral("OptGrpWindow"), QStringLiteral("Window"),
                    {Sm(ShowNavTree), Sm(FixToolBar), Sm(ModernMenu), Sm(ClassicMenu), Slot(ColorSchemeSlot)}}}},
        {QStringLiteral("HelpTab"), QStringLiteral("Help"),
            {{QStringLiteral("HelpGrpHelp"), QStringLiteral("Help"),
                {L(HelpContent), L(ContactAddresses), L(WebPage), L(About)}}}},
    };
    // Office ribbons' letters where they fit; Templates, Formats, Options and Help step around the letters the
    // working pages' controls and the application button already answer to.
    const char tips[] = {'H', 'C', 'M', 'L', 'S', 'A', 'N', 'E'};
    // Letters and tabs are paired by index: tab 0, Home, gets H and tab 2, Templates, gets M.
    // Inserting or moving a tab shifts the letters after it, so both lists have to change
    // together. The double bound stops at the shorter one; a ninth tab would stay without a key
    // tip.
    for (qsizetype i = 0; i < tabs.size() && i < qsizetype(std::size(tips)); ++i)
        tabs[i].KeyTip = QLatin1Char(tips[i]);
    return tabs;
}

// The classic menu bar, from left to right. The & letters of the nine titles are distinct (f, n,
// a, m, l, v, c, s, h), and a new menu has to keep them so. Submenus are not spelled out here:
// T::NewCalculation and C::AbsViewMode bring theirs through the Menu list of their definitions.
QList<TMenuDef> Menus()
{
    using namespace ShellCommand;
    namespace T = TestRunCommand;
    namespace C = CalcCommand;
    const char* sep = MenuSeparator;
    return {
        {QStringLiteral("MenuFile"), QStringLiteral("&File"),
            Ids({C::OpenMeasurement, T::Close, C::CloseAll, sep, T::PrintPages, sep, RecentRunsSlot, sep, ChangeUser,
                Exit})},
        {QStringLiteral("MenuTestRun"), QStringLiteral("Test Ru&n"),
            Ids({T::ExportTestRun, T::SignTestRun, sep, T::SaveTestRunSettings, T::ResetTestRunSettings,
                T::ClearTestRunSettings, sep, C::DeselectNodes})},
        {QStringLiteral("MenuCalculations"), QStringLiteral("C&alculations"),
            Ids({T::Calculations, T::Wizard, T::NewCalculation, T::ChangeCalculation, T::DeleteNode, sep,
                C::WellStatistic, Ranges})},
        {QStringLiteral("MenuTemplates"), QStringLiteral("Te&mplates"),
            Ids({T::CreateTemplate, T::AssignTemplate, TemplateList, sep, ManageTemplates, ManageTemplateButtons,
                T::AddButton})},
        {QStringLiteral("MenuLayouts"), QStringLiteral("&Layouts"),
            Ids({T::LayoutView, T::ChangeTestRunLayout, T::CreateLayoutFromRun, T::AssignLayout, ManageLayouts, sep,
                T::ResetLayout})},
        {QStringLiteral("MenuView"), QStringLiteral("&View"),
            Ids({ShowNavTree, FixToolBar, sep, ModernMenu, ClassicMenu, sep, C::AbsViewMode, ValueMode, ColorMode,
                WellScanMode, CurveMode, SpectrumMode, ZoomIn, ZoomOut, WholePlate, sep, PlateCommand::WellDetails,
                PlateCommand::WellScan, sep, T::ChangeFormatSettings, DefaultNumberFormat, FloatFormat, ScienceFormat,
                AddDot, ReduceDot, FixDigits})},
        {QStringLiteral("MenuChart"), QStringLiteral("&Chart"), Ids({AxisSettings, CurveSettings, ShowKmAndVmax})},
        {QStringLiteral("MenuSettings"), QStringLiteral("&Settings"),
            Ids({KivoSettings, PrintSettings, FileExportSettings, ExcelExportSettings, SpectrumSettings,
                NumberFormatSettings, MenuSeparator, ColorSettings})},
        {QStringLiteral("MenuHelp"), QStringLiteral("&Help"),
            Ids({HelpContent, ContactAddresses, WebPage, sep, About})},
    };
}

// Each item runs its window command; the popup rows only decide whether it shows.
QList<TPopupItem> WorkflowPopup()
{
    namespace T = TestRunCommand;
    namespace C = CalcCommand;
    namespace P = WorkflowPopupItem;
    // The third argument names the command whose Visible state shows the row; left empty, the row
    // is shown regardless. It can differ from the command that runs: the row for C::DeselectNodes
    // is shown by C::DeselectDataRow.
    const auto item = [](const char* caption, const char* runs, const char* shownBy = "", const char* keys = "") {
        return TPopupItem {S(caption), S(runs), S(shownBy), S(keys)};
    };
    // A default item has an empty caption, and that is how ShownPopupItems recognizes a separator.
    // A real row must therefore have a caption.
    const TPopupItem separator;
    return {
        item("&Close Test Run", T::Close),
        separator,
        item("C&hange Calculation ", T::ChangeCalculation, P::ChangeProcessSettings),
        item("&Delete", C::DeletePopup, C::DeletePopup, "Del"),
        item("Select/Deselect Data R&ow", C::DeselectNodes, C::DeselectDataRow),
        item("Change &Format Settings...", T::ChangeFormatSettings, C::ChangeFormatPopup),
        separator,
        item("Create &Template...", T::CreateTemplateFromRun),
        item("&Assign Template...", T::AssignTemplate, P::AssignTemplate),
        separator,
        item("Sa&ve Test Run Settings", T::SaveTestRunSettings, P::SaveTestRunSettings),
        item("&Reset Test Run Settings", T::ResetTestRunSettings, P::ResetTestRunSettings),
        item("Clear Test Run Settings", T::ClearTestRunSettings, P::ClearTestRunSettings),
    };
}

// Fills the layout step by step. QuickAccessChoices has to come last, because RibbonCommandIds
// reads the commands, tabs, application menu, quick-access list and help button set before it;
// computed earlier, it would miss ids.
TCommandLayout Build()
{
    using namespace ShellCommand;
    namespace T = TestRunCommand;
    namespace C = CalcCommand;
    TCommandLayout layout;
    layout.Commands = Commands();
    layout.Tabs = Tabs();
    layout.ApplicationMenu = Ids({C::OpenMeasurement, C::CloseAll, MenuSeparator, T::Export, T::SignCurrentTestRun,
        T::SaveTestRunSettings, T::ResetTestRunSettings, T::ClearTestRunSettings, MenuSeparator, T::Print,
        PrintSettings, KivoSettings, MenuSeparator, ChangeUser, Exit});
    layout.QuickAccess = Ids({C::OpenMeasurement, T::SaveTestRunSettings, T::Print});
    layout.HelpButton = S(HelpContent);
    layout.Menus = Menus();
    layout.TestRunButtons = Ids({C::OpenMeasurement, T::CloseTestRun, T::Export, T::Print, T::Wizard, T::Calculations,
        Ranges, T::LayoutView, C::AbsUnit, T::AddButton, TemplateList});
    layout.ToolBars = {
        {QStringLiteral("TestRunBar"), QStringLiteral("Test Run"),
            Ids({C::OpenMeasurement, T::CloseTestRun, T::Export, T::Print, T::Wizard, T::Calculations, Ranges,
                C::AbsUnit}),
            true},
        {QStringLiteral("CalcBar"), QStringLiteral("Calculations"),
            Ids({T::NewCalculation, T::ChangeCalculation, T::DeleteNode, C::WellStatistic}), false},
        {QStringLiteral("UserButtonBar"), QStringLiteral("Button Bar"),
            Ids({TemplateList, T::LayoutView, TemplateButtonsSlot, T::AddButton}), false},
    };
    // These ids have no definition in the command lists above, so RegisterLayoutCommands does not
    // add states for them. Some still matter to the workflow popup, where C::DeletePopup, for
    // instance, both shows and runs the Delete row.
    layout.ShownElsewhere = Ids({T::CreateTemplateFromRun, T::PageClose, T::TestRunInfoGroup,
        T::SingleCalculationsGroup, T::Delete, C::DeselectDataRow, C::ChangeFormatPopup, C::DeletePopup});
    layout.WorkflowPopup = WorkflowPopup();
    // Everything on the ribbon may go onto the quick-access bar.
    layout.QuickAccessChoices = RibbonCommandIds(layout);
    return layout;
}

void AppendOnce(QStringList& ids, QSet<QString>& seen, const QString& id)
{
    // Four kinds of entry are passed over: the empty ids of ribbon slots, separators, ids that
    // begin with '@' and ids already listed. An id therefore keeps the position of its first
    // occurrence.
    if (id.isEmpty() || id == QLatin1String(MenuSeparator) || id.startsWith(QLatin1Char('@')) || seen.contains(id))
        return;
    seen.insert(id);
    ids << id;
}

// The ids with the items of their menus, depth first.
void AppendWithMenus(const TCommandLayout& layout, QStringList& ids, QSet<QString>& seen, const QString& id)
{
    // Also ends the recursion if menus refer to each other: an id enters the set before its menu
    // is walked, so a second visit stops here.
    if (seen.contains(id))
        return;
    AppendOnce(ids, seen, id);
    // Separators, slots and ids without a definition give nil and so have no menu to follow.
    if (const TCommandDef* def = layout.Command(id))
        for (const QString& item : def->Menu)
            AppendWithMenus(layout, ids, seen, item);
}

} // namespace

// Linear search; nil when no definition has the id. The pointer goes into the layout's own
// Commands list, so it is valid only as long as that layout lives and the list is unchanged.
const TCommandDef* TCommandLayout::Command(const QString& id) const
{
    for (const TCommandDef& def : Commands)
        if (def.Id == id)
            return &def;
    return nullptr;
}

const TCommandLayout& MainCommandLayout()
{
    // Built on the first call and kept until the program ends, so references and the pointers from
    // Command stay usable. The language guarantees a single initialization even when threads call
    // at the same time.
    static const TCommandLayout layout = Build();
    return layout;
}

// The commands reachable in the ribbon style, each once, in order of first appearance: tabs first,
// then application menu, quick access and help button. C::OpenMeasurement stands in three of these
// places but is listed at its Home position. T::NewCalculation adds just itself, since the group
// before it already brought its fifteen menu items.
QStringList RibbonCommandIds(const TCommandLayout& layout)
{
    QStringList ids;
    QSet<QString> seen;
    for (const TRibbonTab& tab : layout.Tabs)
        for (const TRibbonGroup& group : tab.Groups)
            for (const TRibbonItem& item : group.Items)
                AppendWithMenus(layout, ids, seen, item.Id);
    for (const QString& id : layout.ApplicationMenu + layout.QuickAccess + QStringList {layout.HelpButton})
        AppendWithMenus(layout, ids, seen, id);
    return ids;
}

// The counterpart for the classic style, from menus and then tool bars. Here T::NewCalculation is
// followed directly by its fifteen calculations, and only then comes T::ChangeCalculation. The
// tool bars add only what no menu had, such as T::CloseTestRun, where the File menu holds
// T::Close.
QStringList ClassicCommandIds(const TCommandLayout& layout)
{
    QStringList ids;
    QSet<QString> seen;
    for (const TMenuDef& menu : layout.Menus)
        for (const QString& id : menu.Ids)
            AppendWithMenus(layout, ids, seen, id);
    for (const TToolBarDef& bar : layout.ToolBars)
        for (const QString& id : bar.Ids)
            AppendWithMenus(layout, ids, seen, id);
    return ids;
}

// Merges the layout into the command states without overriding them: an unknown id is added with
// the layout's caption, while a known one keeps its state and takes the caption only if it has
// none. A repeated call with the same layout therefore does not replace captions set in the
// meantime.
void RegisterLayoutCommands(const TCommandLayout& layout, TCommandStates& states)
{
    for (const TCommandDef& def : layout.Commands) {
        if (!states.Contains(def.Id)) {
            states.Add(def.Id, {.Caption = def.Caption, .ImageIndex = -1});
            continue;
        }
        if (states.State(def.Id).Caption.isEmpty())
            states.SetCaption(def.Id, def.Caption);
    }
}

// Filters the popup rows by the current states and tidies the separators: none at the start, none
// at the end and never two in a row. Example: if all four rows between the first two separators
// are hidden, the result begins with Close Test Run, one separator, Create Template. The result is
// a snapshot, so it has to be made anew whenever the popup opens on changed states.
QList<TShownPopupItem> ShownPopupItems(const QList<TPopupItem>& items, const TCommandStates& states)
{
    QList<TShownPopupItem> shown;
    bool separatorDue = false;
    for (const TPopupItem& item : items) {
        if (item.Caption.isEmpty()) {
            // A separator is only noted here and is not added until a visible row follows. With
            // nothing shown yet it is forgotten, which removes a leading one.
            separatorDue = !shown.isEmpty();
            continue;
        }
        // A hidden row leaves separatorDue alone, so the pending separator waits for the next row
        // that is shown.
        if (!item.ShownBy.isEmpty() && !states.State(item.ShownBy).Visible)
            continue;
        if (separatorDue)
            shown.append({TPopupItem {}, false});
        separatorDue = false;
        // Visibility comes from ShownBy, but whether the row is enabled comes from the command it
        // runs. A row can thus be shown and greyed out.
        shown.append({item, states.State(item.Runs).Enabled});
    }
    return shown;
}

// The lower-case letter after the first single &, or a null character when there is none. "Save &&
// E&xit" gives x: the double && stands for a written ampersand and is skipped as a pair.
QChar AcceleratorOf(const QString& caption)
{
    // The bound leaves room for the character after the &, so an & at the very end is ignored and
    // an empty caption ends the loop at once.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            // Together with the loop's own step this passes both characters; otherwise the second
            // & would be taken for a mark of its own.
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

// The caption as readable text: marks removed, && turned into one &, a final "..." and outer
// spaces cut. "Save && E&xit..." becomes "Save & Exit".
QString PlainCaption(const QString& caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // The index moves onto the second &, which is copied, and the loop then steps past it.
            // A single & falls through to the continue and is dropped.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                text += caption[++i];
            continue;
        }
        text += caption[i];
    }
    // The dots go before the trimming, so a space in front of them disappears as well: "Open ..."
    // becomes "Open".
    if (text.endsWith(QLatin1String("...")))
        text.chop(3);
    return text.trimmed();
}

// Derives every visibility flag from the two settings, so that ribbon and classic bars exclude
// each other, as do their status bars.
TMenuStyleState MenuStyleState(bool modern, bool showTabGroups)
{
    TMenuStyleState state;
    state.Modern = modern;
    // The classic style always reports the tab groups as shown; the setting counts only in the
    // modern style.
    state.ShowTabGroups = showTabGroups || !modern;
    state.RibbonVisible = modern;
    // Needs the value computed above and the modern test too: with both arguments false,
    // ShowTabGroups is true, yet the ribbon groups stay hidden.
    state.RibbonGroupsVisible = modern && state.ShowTabGroups;
    state.ClassicBarsVisible = !modern;
    state.ClassicStatusBar = !modern;
    state.RibbonStatusBar = modern;
    state.TemplateGroupVisible = modern;
    return state;
}

// The order has a meaning: NormalizedColorScheme falls back to the first entry. The list must not
// become empty, since that function calls front() on it.
QStringList RibbonColorSchemes()
{
    return {QStringLiteral("Blue"), QStringLiteral("Silver"), QStringLiteral("Black")};
}

// Maps a name to the exact spelling in the list, ignoring case and outer spaces: " silver " gives
// "Silver". An empty or unknown name gives "Blue", so the result is always one of the listed
// schemes.
QString NormalizedColorScheme(const QString& name)
{
    const QStringList schemes = RibbonColorSchemes();
    for (const QString& scheme : schemes)
        if (scheme.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return scheme;
    return schemes.front();
}

} // namespace kivo
