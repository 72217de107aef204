/*
 * Stored values are fed to the restore functions of the user and window groups, and the tests
 * check the global options, the fake main window and the order of its handlers; the collect
 * functions are checked the other way round. The grid tests need no window and work on plain
 * column lists. The last test runs the whole path through the settings manager and documents on
 * disk, then reads them back with a new manager. Much of the state is global, so the fixture
 * resets part of it and single tests put back the rest.
 */
#include "settings/UserSettingsGroups.h"
#include "settings/KivoMainSettings.h"

#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/ProgramOptions.h"
#include "core/settings/SettingsManager.h"
#include "output/PageSetup.h"
#include "output/PrintObjects.h"
#include "tests/settings/RecordingFormHost.h"
#include "tests/support/FakeDALInterface.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include <pugixml.hpp>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The main window as the window and user groups use it: its place, panel, buttons, list and options.
class WindowHost : public RecordingFormHost {
public:
    TWindowPlacement GetWindowPlacement() const override { return Place; }
    // The recorded line lists left, top, width, height, which is the order the expected texts must
    // follow.
    void SetWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height) override
    {
        Place.Left = left, Place.Top = top, Place.Width = width, Place.Height = height;
        Calls.append(QStringLiteral("SetWindowBounds %1 %2 %3 %4").arg(left).arg(top).arg(width).arg(height));
    }
    void SetWindowState(int32_t state) override
    {
        Place.WindowState = state;
        Calls.append(QStringLiteral("SetWindowState %1").arg(state));
    }
    void ApplyRowOptions() override { Calls.append(QStringLiteral("ApplyRowOptions")); }
    void ApplyDisplayOptions() override { Calls.append(QStringLiteral("ApplyDisplayOptions")); }
    void ApplyMenuStyle() override { Calls.append(QStringLiteral("ApplyMenuStyle")); }
    // Answers with the scheme in force after the call, so an unknown name returns the earlier one.
    // The lookup is case-sensitive: asked for "Purple" while Black is set, it keeps and returns
    // Black.
    QString SetColorScheme(const QString& name) override
    {
        if (QStringList {"Blue", "Silver", "Black"}.contains(name))
            Scheme = name;
        return Scheme;
    }
    bool GetNavigationPanel(TDockPanelState& state) const override
    {
        state = Panel;
        return true;
    }
    void SetNavigationPanelVisible(bool visible) override
    {
        Calls.append(QStringLiteral("PanelVisible %1").arg(visible));
    }
    // The attempt is recorded before the site is checked, so a refused docking appears in Calls
    // too. On refusal Panel stays untouched and the caller has to choose another place.
    bool DockNavigationPanel(const QString& parent, int32_t type, int32_t index) override
    {
        Calls.append(QStringLiteral("Dock %1 %2 %3").arg(parent).arg(type).arg(index));
        if (!DockSites.contains(parent))
            return false;
        Panel.ParentDockControl = parent, Panel.DockType = type, Panel.DockIndex = index, Panel.Floating = false;
        return true;
    }
    void FloatNavigationPanel() override
    {
        Panel.Floating = true;
        Calls.append(QStringLiteral("Float"));
    }
    void SetNavigationPanelBounds(int32_t left, int32_t top, int32_t width, int32_t height) override
    {
        Panel.Left = left, Panel.Top = top, Panel.Width = width, Panel.Height = height;
        Calls.append(QStringLiteral("PanelBounds %1 %2 %3 %4").arg(left).arg(top).arg(width).arg(height));
    }
    // Appends to both texts and puts the separator in front of each item: buttons A and B give
    // ";A;B". Both texts must gain one item per button, because names and captions are matched by
    // index.
    void CollectTemplateButtons(QString& names, QString& captions) const override
    {
        for (const auto& [name, caption] : Buttons)
            names += QLatin1Char(';') + name, captions += QLatin1Char(';') + caption;
    }
    void RecreateTemplateButtons(const QString& names, const QString& captions) override
    {
        Calls.append(QStringLiteral("RecreateTemplateButtons"));
        Buttons.clear();
        // Splitting ";A;B" gives an empty first part, which is passed over below. The index still
        // counts it, so name and caption stay paired. A caption list that is too short falls back
        // to the name: ";A;B" with ";X" labels the second button B.
        const QStringList n = names.split(QLatin1Char(';'));
        const QStringList c = captions.split(QLatin1Char(';'));
        for (int i = 0; i < n.size(); ++i)
            if (!n[i].isEmpty())
                Buttons.append({n[i], c.value(i, n[i])});
    }
    QStringList GetMRUList() const override { return Mru; }
    void SetMRUList(const QStringList& list) override { Mru = list; }
    bool GetShowKMandVmax() const override { return KmVmax; }
    // Records the call even when the value stays the same, so an entry in Calls alone does not
    // prove a change.
    void SetShowKMandVmax(bool show) override
    {
        KmVmax = show;
        Calls.append(QStringLiteral("BShowKMAndVMaxClick"));
    }
    QString SaveHeaderFooter(bool header) const override { return header ? Header : Footer; }
    void LoadHeaderFooter(bool header, const QString& xml) override { (header ? Header : Footer) = xml; }

    TWindowPlacement Place {10, 20, 800, 600, 0};
    QString Scheme = QStringLiteral("Blue");
    TDockPanelState Panel;
    // The only site that accepts the panel; any other parent name leads a restore into its
    // floating branch.
    QStringList DockSites {QStringLiteral("DockSiteLeft")};
    QList<QPair<QString, QString>> Buttons;
    QStringList Mru;
    bool KmVmax = true;
    QString Header, Footer;
};

// Plays the part of stored attributes. What is not listed is absent, not empty, so a test can
// restore one setting and leave the others alone.
TSVArray values(std::initializer_list<std::pair<const char*, QVariant>> list)
{
    TSVArray result;
    for (const auto& [name, value] : list)
        result.push_back({QString::fromLatin1(name), value});
    return result;
}

// Gives a collect function the names to fill, each with an invalid value. An attribute the collect
// does not handle stays invalid and can be found that way.
TSVArray blank(const QStringList& names)
{
    TSVArray result;
    for (const QString& n : names)
        result.push_back({n, QVariant()});
    return result;
}

// The first match wins. A missing name gives an invalid value, which converts to 0 or an empty
// text; expecting one of those would therefore not prove that the attribute was there.
QVariant valueOf(const TSVArray& list, const char* name)
{
    for (const TSettingValue& v : list)
        if (v.Name == QLatin1String(name))
            return v.Value;
    return {};
}

class UserSettingsGroupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These options are global to the process; without the reset a test would start from
        // whatever the one before it restored.
        ResetProgramState();
        ResetProgramOptions();
        PrintOptions() = TPrintOptions();
    }
    void TearDown() override
    {
        ResetProgramState();
        ResetProgramOptions();
        // Drops the list entirely instead of emptying it, so the next test starts with none set.
        ExportNameList.reset();
    }

    // Declared before the host, so errors are recorded for as long as the host exists. Both are
    // constructed before SetUp runs.
    ScopedRecordingErrors errors;
    WindowHost host;
};

} // namespace

TEST_F(UserSettingsGroupsTest, MainWindowRestoreCases)
{
    // A maximised window moves to the top left corner first.
    RestoreMainFormSettings(values({{"Width", 900}, {"Heigth", 700}, {"Top", 40}, {"Left", 30}, {"WindowState", 2}}));
    // The first call uses the stored place, with Left 30 ahead of Top 40 although the list names
    // Top first. The move to 0 0 keeps the size 900 x 700, and the state comes last.
    EXPECT_EQ(
        host.Calls, (QStringList {"SetWindowBounds 30 40 900 700", "SetWindowBounds 0 0 900 700", "SetWindowState 2"}));

    // The rows build on each other. "black" must arrive as Black despite the different case, and
    // the unknown and the empty name after it must leave Black in place.
    const struct {
        const char* stored;
        const char* scheme;
    } schemes[] = {{"Silver", "Silver"}, {"black", "Black"}, {"Purple", "Black"}, {"", "Black"}};
    for (const auto& row : schemes) {
        RestoreMainFormSettings(values({{"ColorScheme", QString::fromLatin1(row.stored)}}));
        EXPECT_EQ(GetProgramOptions().ColorScheme, QString::fromLatin1(row.scheme)) << row.stored;
    }

    // Row options changed: ApplyRowOptions once, at the end; display and menu handlers for their options.
    host.Calls.clear();
    // Six attributes lead to three calls. The calls do not follow the order of the attributes: the
    // row handler comes last although NumRows is first in the list.
    RestoreMainFormSettings(values({{"NumRows", 7}, {"NumMRUListEntries", 3}, {"ClassicMenuStyle", 2},
        {"Office2007RibbonMenu", false}, {"PrintBlackWhite", true}, {"PrintMicroplates1536Pages", 1}}));
    EXPECT_EQ(host.Calls, (QStringList {"ApplyMenuStyle", "ApplyDisplayOptions", "ApplyRowOptions"}));
    EXPECT_EQ(GetProgramOptions().NumRows, 7);
    EXPECT_FALSE(GetProgramOptions().Office2007RibbonMenu);
    EXPECT_TRUE(PrintOptions().PrintBlackWhite);
    EXPECT_EQ(PrintOptions().PrintMicroplates1536Pages, 1);
    host.Calls.clear();
    // NumRows is still 7 from the restore above, so this one compares equal and runs no handler.
    RestoreMainFormSettings(values({{"NumRows", 7}}));
    EXPECT_TRUE(host.Calls.isEmpty()) << "nothing changed";
}

TEST_F(UserSettingsGroupsTest, FontStyleTextAndAMalformedEntry)
{
    // The codes are 0 bold, 1 italic, 2 underline and 3 strike-out, in any order and with or
    // without a closing semicolon. "x" is no number and counts as skipped; 7 is a number without a
    // style and is passed over uncounted.
    const struct {
        const char* text;
        bool bold, italic, underline, strike;
        int skipped;
    } rows[] = {{"", false, false, false, false, 0}, {"0;1;", true, true, false, false, 0},
        {"3;2;", false, false, true, true, 0}, {"1;x;3", false, true, false, true, 1},
        {"7;", false, false, false, false, 0}};
    for (const auto& row : rows) {
        TFontRec font;
        // Set beforehand so that the reader has to clear it: an empty text means no style at all,
        // not "keep the current one".
        font.Bold = true;
        int skipped = 0;
        ReadFontStyleText(QString::fromLatin1(row.text), font, &skipped);
        EXPECT_EQ(font.Bold, row.bold) << row.text;
        EXPECT_EQ(font.Italic, row.italic) << row.text;
        EXPECT_EQ(font.Underline, row.underline) << row.text;
        EXPECT_EQ(font.StrikeOut, row.strike) << row.text;
        EXPECT_EQ(skipped, row.skipped) << row.text;
    }
    TFontRec font;
    font.Italic = font.StrikeOut = true;
    // The writer puts the codes in ascending order and ends each with a semicolon.
    EXPECT_EQ(FontStyleText(font), QStringLiteral("1;3;"));

    // Through the group: the good entries count, the bad one is reported once and the restore goes on.
    RestoreMainFormSettings(values({{"DefaultEntryFontStyle", QStringLiteral("0;bold;x;")},
        {"DefaultEntryFontName", QStringLiteral("Arial")}, {"DefaultEntryFontSize", 11}}));
    const TFontRec restored = GetProgramOptions().DefaultEntryFont;
    EXPECT_TRUE(restored.Bold);
    EXPECT_EQ(restored.Name, QStringLiteral("Arial"));
    EXPECT_EQ(restored.PointSize, 11);
    // "bold" and "x" are both malformed, yet the attribute raises a single error.
    EXPECT_EQ(errors.Count(), 1);
}

TEST_F(UserSettingsGroupsTest, MainWindowCollectHasEveryAttribute)
{
    // Pins the size of the stored set. A new attribute needs this number raised and a value from
    // the collect, or the validity loop below fails for its name.
    EXPECT_EQ(MainFormAttributes().size(), 25);
    host.Header = QStringLiteral("<Header/>");
    TSVArray list = blank(MainFormAttributes());
    // Fills the values in place, in the list that already carries the names.
    CollectMainFormSettings(list);
    for (const TSettingValue& v : list)
        EXPECT_TRUE(v.Value.isValid()) << v.Name.toStdString();
    // The height comes from the host's initial place and the header text from the field set above.
    // The scheme and the font name are what the options hold after the reset.
    EXPECT_EQ(valueOf(list, "Heigth").toInt(), 600);
    EXPECT_EQ(valueOf(list, "PrintHeader").toString(), QStringLiteral("<Header/>"));
    EXPECT_EQ(valueOf(list, "ColorScheme").toString(), QStringLiteral("Blue"));
    EXPECT_EQ(valueOf(list, "DefaultEntryFontName").toString(), QStringLiteral("Tahoma"));
}

TEST_F(UserSettingsGroupsTest, NavigationPanelDocksOrFloats)
{
    // Counts how often the restore asks for the floating form to be registered; docking must not
    // ask for it.
    int floatForms = 0;
    const auto registerFloat = [&] { ++floatForms; };
    RestoreNavigationPanel(
        values({{"Width", 250}, {"Heigth", 400}, {"Top", 5}, {"Left", 6}, {"AutoHide", false}, {"DockIndex", 1},
            {"DockType", 3}, {"ParentDockControl", QStringLiteral("DockSiteLeft")}}),
        registerFloat);
    // Docking comes first and the bounds follow. They are passed as left 6, top 5, width 250,
    // height 400, not in the order of the stored list.
    EXPECT_EQ(host.Calls, (QStringList {"Dock DockSiteLeft 3 1", "PanelBounds 6 5 250 400"}));
    EXPECT_EQ(floatForms, 0);
    // The values come from the panel state that the successful docking has just written.
    TSVArray collected = blank(NavigationPanelAttributes());
    CollectNavigationPanel(collected);
    EXPECT_EQ(valueOf(collected, "ParentDockControl").toString(), QStringLiteral("DockSiteLeft"));
    EXPECT_EQ(valueOf(collected, "DockIndex").toInt(), 1);

    host.Calls.clear();
    // Type and index are not stored here. The 2 and -1 in the expected call are fallbacks, not the
    // panel's present values, which are still 3 and 1 from the docking above. The refusal then
    // leads to floating and to one registration.
    RestoreNavigationPanel(values({{"ParentDockControl", QStringLiteral("Gone")}}), registerFloat);
    EXPECT_EQ(host.Calls, (QStringList {"Dock Gone 2 -1", "Float"}));
    EXPECT_EQ(floatForms, 1);
}

TEST_F(UserSettingsGroupsTest, TemplateButtonsAndRecentRuns)
{
    RestoreTemplateButtonSettings(values(
        {{"TemplateNames", QStringLiteral(";A;B")}, {"TemplateButtonNames", QStringLiteral(";Assay A;Assay B")}}));
    // Stops the test if there are fewer buttons, since the next check indexes into the list.
    ASSERT_EQ(host.Buttons.size(), 2);
    EXPECT_EQ(host.Buttons[1], (QPair<QString, QString>("B", "Assay B")));
    host.Calls.clear();
    RestoreTemplateButtonSettings(
        values({{"TemplateNames", QStringLiteral("  ")}, {"TemplateButtonNames", QString()}}));
    EXPECT_TRUE(host.Calls.isEmpty()) << "a blank names text keeps the buttons";
    EXPECT_EQ(host.Buttons.size(), 2);
    // The collected text equals the stored one, leading semicolon included, so saving and
    // restoring can be repeated without change.
    TSVArray collected = blank({"TemplateNames", "TemplateButtonNames"});
    CollectTemplateButtonSettings(collected);
    EXPECT_EQ(valueOf(collected, "TemplateNames").toString(), QStringLiteral(";A;B"));

    // The stored order is the reverse of the list: "C;B;A;" reads as A, B, C. Empty parts are
    // dropped, so the closing semicolon is optional. An empty text clears the list, unlike the
    // template names above, where a blank text keeps what is there.
    const struct {
        const char* stored;
        QStringList list;
    } rows[] = {{"C;B;A;", {"A", "B", "C"}}, {"", {}}, {"C;B;A", {"A", "B", "C"}}, {";;X;", {"X"}}};
    for (const auto& row : rows) {
        // A leftover entry in front of each row shows that the restore replaces the list and does
        // not append to it.
        host.Mru = {QStringLiteral("old")};
        RestoreMRUList(values({{"MRUList", QString::fromLatin1(row.stored)}}));
        EXPECT_EQ(host.Mru, row.list) << row.stored;
    }
    host.Mru = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    TSVArray mru = blank({"MRUList"});
    CollectMRUList(mru);
    EXPECT_EQ(valueOf(mru, "MRUList").toString(), QStringLiteral("C;B;A;"));
}

TEST_F(UserSettingsGroupsTest, CsvExcelAndTableColumns)
{
    // A blank text brings the built-in patterns. Otherwise the text is split at each bar and empty
    // parts stay, so "a|b|" gives three entries, the last one empty.
    const struct {
        const char* stored;
        QStringList list;
    } lists[]
        = {{"", GetExportNamePatterns()}, {"  ", GetExportNamePatterns()}, {"a|b|", {"a", "b", ""}}, {"a", {"a"}}};
    for (const auto& row : lists) {
        RestoreCSVSettings(values({{"CSVFileList", QString::fromLatin1(row.stored)}}));
        // Has to stop the test here, because the next line dereferences the optional.
        ASSERT_TRUE(ExportNameList.has_value());
        EXPECT_EQ(*ExportNameList, row.list) << row.stored;
    }
    TSVArray csv = blank(CSVSettingsAttributes());
    CollectCSVSettings(csv);
    // The last row of the table left one pattern, and the writer closes every entry with a bar.
    EXPECT_EQ(valueOf(csv, "CSVFileList").toString(), QStringLiteral("a|"));

    // An unusable stored separator keeps the current one.
    CsvSeparator = QStringLiteral(";");
    // Refused are an empty text, the quote character and anything that contains a line break.
    // "a\r" is refused as a whole and not cut down to "a".
    for (const char* bad : {"", "\"", "a\r", "\n"}) {
        RestoreCSVSettings(values({{"CSVSep", QString::fromLatin1(bad)}}));
        EXPECT_EQ(CsvSeparator, QStringLiteral(";")) << bad;
    }
    RestoreCSVSettings(values({{"CSVSep", QStringLiteral("#")}}));
    EXPECT_EQ(CsvSeparator, QStringLiteral("#"));

    // 0 to 2 are taken as they are and anything outside becomes 1. The row with 3 follows the one
    // with 2, so the 1 is a fixed fallback and not the value kept from before.
    const struct {
        int stored;
        int read;
    } positions[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}};
    for (const auto& row : positions) {
        RestoreExcelSettings(values({{"ExcelExportHeaderPos", row.stored}}));
        EXPECT_EQ(GetProgramOptions().ExcelExportHeaderPos, row.read) << row.stored;
    }

    EXPECT_EQ(TableColumnAttributes().size(), 16);
    // Sort orders are stored by name. An unknown name such as "bogus" reads as soNone, and the
    // other attributes of the same restore still take effect.
    RestoreTableColumns(values({{"TableViewGroupSortOrder", QStringLiteral("soDescending")},
        {"TableViewWellRowWidth", 44}, {"TableViewContentSortOrder", QStringLiteral("bogus")}}));
    EXPECT_EQ(TableViewGroupSettings().SortOrder, soDescending);
    EXPECT_EQ(TableViewWellRowSettings().Width, 44);
    EXPECT_EQ(TableViewContentSettings().SortOrder, soNone);
    TSVArray columns = blank(TableColumnAttributes());
    CollectTableColumns(columns);
    EXPECT_EQ(valueOf(columns, "TableViewGroupSortOrder").toString(), QStringLiteral("soDescending"));
}

TEST_F(UserSettingsGroupsTest, NumberFormatsAndPrinter)
{
    // The format settings are global and the fixture does not reset them, so a copy is kept for
    // the end of this part.
    const TFormatSettings saved = GetFormatSettings();
    // Only the first character of the separator text is used: ".x" gives a full stop.
    RestoreNumberFormats(values({{"MaxAfterDecDigits", 4}, {"TimeSeparator", QStringLiteral(".x")}}));
    EXPECT_EQ(GetNumberFormatOptions().MaxAfterDecDigits, 4);
    EXPECT_EQ(GetFormatSettings().TimeSeparator, QLatin1Char('.'));
    RestoreNumberFormats(values({{"TimeSeparator", QString()}}));
    EXPECT_EQ(GetFormatSettings().TimeSeparator, QLatin1Char('.')) << "an empty text keeps it";
    // Puts the separator back and sets up the formats again, so the 4 digits and the full stop do
    // not reach other tests. The checks before it are EXPECTs, which do not leave the function, so
    // a failed one does not skip this.
    SetTimeSeparator(saved.TimeSeparator);
    InitNumberFormats();

    // A copy, not a reference: it serves as the expected value for the untouched field and is
    // written back below.
    const TPageSetup before = PageSetup();
    RestorePrinterSettings(values({{"PrintPageLeftMargin", 3.5}, {"PrintHeaderSpace", QStringLiteral("x")},
        {"LastUsedPDFPrintingPath", QStringLiteral("C:\\pdf")}}));
    EXPECT_EQ(PageSetup().LeftMargin, 3.5);
    EXPECT_EQ(PageSetup().HeaderSpace, before.HeaderSpace) << "no number keeps the current one";
    TSVArray printer = blank(PrinterSettingsAttributes());
    CollectPrinterSettings(printer);
    EXPECT_EQ(valueOf(printer, "LastUsedPDFPrintingPath").toString(), QStringLiteral("C:\\pdf"));
    PageSetup() = before;

    // The field starts as true, so false proves that the restore reached the host.
    RestoreMichaelisSettings(values({{"ShowKMandVmax", false}}));
    EXPECT_FALSE(host.KmVmax);
    EXPECT_EQ(host.Calls.last(), QStringLiteral("BShowKMAndVMaxClick"));
}

TEST(GridViewGroup, PositionListPlan)
{
    // Builds visible columns whose index equals their place in the list, without a name, so
    // matching goes by caption.
    const auto cols = [](QStringList captions) {
        std::vector<TGridColumnState> list;
        for (int i = 0; i < captions.size(); ++i)
            list.push_back({captions[i], i, true});
        return list;
    };
    using Plan = std::vector<std::pair<int32_t, bool>>;
    // A plan lists pairs of a column's place and its visibility, in the new order. For
    // (C;2;True)(A;0;False) that is C at place 2 shown, A at place 0 hidden, then B, which the
    // text does not mention, with its own visibility. With two columns A, the second A entry takes
    // place 2 although it says 1: the captions decide, used up from left to right.
    const struct {
        QStringList columns;
        const char* text;
        Plan plan;
    } rows[] = {
        {{"A", "B", "C"}, "(C;2;True)(A;0;False)", {{2, true}, {0, false}, {1, true}}},
        {{"A", "B"}, "(A;0;True)(A;1;False)", {{0, true}, {1, true}}}, // one A only
        {{"A", "B", "A"}, "(A;0;True)(A;1;False)", {{0, true}, {2, false}, {1, true}}},
        {{"A", "B"}, "(X;0;True)(B;1;False)", {{1, false}, {0, true}}}, // unknown skipped
        {{"A"}, "", {{0, true}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PlanColumnPositions(cols(row.columns), QString::fromLatin1(row.text)), row.plan) << row.text;

    std::vector<TGridColumnState> columns = cols({"A", "B", "C"});
    columns[1].Visible = false;
    // The sort indexes run against the column order, C with 0 and A with 1, so the text lists C
    // first. A text built in column order would fail the check.
    columns[2].SortOrder = soAscending, columns[2].SortIndex = 0;
    columns[0].SortOrder = soDescending, columns[0].SortIndex = 1;
    columns[1].GroupIndex = 0;
    // All columns are listed, the hidden B with False. The sorted and the grouped text name only
    // the columns that take part.
    EXPECT_EQ(GridPositionListText(columns), QStringLiteral("(A;0;True)(B;1;False)(C;2;True)"));
    EXPECT_EQ(GridSortedColsText(columns), QStringLiteral("(C;soAscending)(A;soDescending)"));
    EXPECT_EQ(GridGroupedColsText(columns), QStringLiteral("(B;0)"));
}

// A view that names its columns (the test-run list) keeps its order by the names, so that a column added anywhere
// or captions that change with the reader leave it; orders written by index before are still read by index.
TEST(GridViewGroup, PositionListPlanByName)
{
    // In view order: the third column shown first; two columns without a caption.
    const std::vector<TGridColumnState> columns = {
        {QStringLiteral("Test Name"), 2, true, soNone, -1, -1, QStringLiteral("TestName")},
        {QString(), 0, true, soNone, -1, -1, QStringLiteral("Modified")},
        {QString(), 1, false, soNone, -1, -1, QStringLiteral("Signed")},
        {QStringLiteral("Test ID"), 10, true, soNone, -1, -1, QStringLiteral("TestId")},
    };
    using Plan = std::vector<std::pair<int32_t, bool>>;
    // The first number of a pair is the place in the list above, not the stored index: the column
    // with index 1 stands at place 2, so (;1;True) becomes {2, true}. An index or a name beats the
    // caption, which is why "Testname" with index 2 still finds place 0. Columns the text leaves
    // out follow in view order with their present visibility, so place 2 stays hidden when nothing
    // is stored.
    const struct {
        const char* what;
        const char* text;
        Plan plan;
    } rows[] = {
        {"old order by index", "(;1;True)(Test ID;10;False)(;0;True)(Test Name;2;True)",
            {{2, true}, {3, false}, {1, true}, {0, true}}},
        {"old order, a caption changed since", "(Testname;2;False)(;0;True)",
            {{0, false}, {1, true}, {2, false}, {3, true}}},
        {"by name", "(;Signed;True)(Test ID;TestId;False)(;Modified;True)(Test Name;TestName;True)",
            {{2, true}, {3, false}, {1, true}, {0, true}}},
        {"by name, captions changed", "(ID;TestId;True)(Name;TestName;False)",
            {{3, true}, {0, false}, {1, true}, {2, false}}},
        {"unknown names and indexes skipped", "(Barcode;Barcode;True)(;99;True)(;Signed;True)(X;TestName;False)",
            {{2, true}, {0, false}, {1, true}, {3, true}}},
        {"a name twice: the first counts", "(;Signed;True)(;Signed;False)",
            {{2, true}, {0, true}, {1, true}, {3, true}}},
        {"missing columns follow in their order", "(Test ID;TestId;True)",
            {{3, true}, {0, true}, {1, true}, {2, false}}},
        {"nothing stored", "", {{0, true}, {1, true}, {2, false}, {3, true}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PlanColumnPositions(columns, QString::fromLatin1(row.text)), row.plan) << row.what;

    // Named columns put their name in the middle field where unnamed ones have the index. A
    // missing caption leaves the first field empty but keeps its semicolon.
    EXPECT_EQ(GridPositionListText(columns),
        QStringLiteral("(Test Name;TestName;True)(;Modified;True)(;Signed;False)(Test ID;TestId;True)"));
    // What is written is read back as it was.
    EXPECT_EQ(PlanColumnPositions(columns, GridPositionListText(columns)),
        (Plan {{0, true}, {1, true}, {2, false}, {3, true}}));
}

// Through the settings manager on a folder of documents: one "TemplateButtons" registration, the user's groups in
// "ZEPUserProp", the window's in "WinUserProp", and the values back after a new manager reads them.
TEST_F(UserSettingsGroupsTest, UserAndWindowDocumentsCarryTheGroups)
{
    TempDir dir;
    // Declared outside both runs below, so the folder and its documents outlast the first manager
    // and are there for the second.
    FolderDocumentStore store {dir.Path()};
    ScopedScriptedMessageBoxes boxes;
    const QString user = QStringLiteral("Operator1");
    {
        // The block stands for one run of the program. Its objects go in reverse order, so the
        // registry is withdrawn and destroyed while the manager it works with still exists.
        TSettingsManager manager;
        TScopedInstall<ISettingsManager> managerInstall {SettingsManagerInstance(), &manager};
        TKivoFormSettings registry;
        TScopedInstall<IFormSettings> registryInstall {FormSettingsInstance(), &registry};
        // The window and the user scope get their ids before their groups are registered.
        manager.SetScopeId(stWinUser, {QStringLiteral("WinUser"), QString()});
        registry.SetUserScope(user);
        registry.RegisterWindowSettings();
        registry.RegisterUserSettings();
        registry.RegisterUserSettings(); // again after a user change: still one group each
        EXPECT_TRUE(manager.IsObjectRegistered(TemplateButtonsGroupId, QString()));
        // Changed after the registration, because registering reads stored values in, as the
        // second run below relies on.
        host.Buttons = {{QStringLiteral("A"), QStringLiteral("Assay A")}};
        PageSetup().TopMargin = 3.25;
        CsvSeparator = QStringLiteral("#");
        // One call has to write both documents; the user's and the window's are each looked up
        // afterwards.
        EXPECT_TRUE(registry.SaveAndCloseAll());
        EXPECT_EQ(boxes.Count(), 0) << "the user scope is saved without asking";
    }
    // The stored document of a scope, found by its name in the store's folders.
    const auto read = [&](const char* prefix) {
        auto xml = std::make_unique<pugi::xml_document>();
        QDirIterator it(dir.Path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).fileName().startsWith(QString::fromLatin1(prefix)))
                xml->load_file(path.toLocal8Bit().constData());
        }
        return xml;
    };
    const auto zep = read("ZEPUserProp");
    // The ids are the stored spellings and are compared exactly. A node without an ID attribute
    // yields an empty text in pugixml, so the comparison is valid for every node.
    for (const char* id : {"TemplateButtons", "TestRunMRUList", "TableViewColSettings", "StandardNumberFormats",
             "PrinterSettings", "CSVSettings", "ExcelExporSettings", "MichaelisChartSettings"})
        EXPECT_TRUE(zep->find_node([&](pugi::xml_node n) {
            return std::strcmp(n.name(), "Object") == 0 && std::strcmp(n.attribute("ID").value(), id) == 0;
        })) << id;
    const auto win = read("WinUserProp");
    for (const char* id : {"KivoForm", "NavigationPanel"})
        EXPECT_TRUE(win->find_node([&](pugi::xml_node n) {
            return std::strcmp(n.name(), "Object") == 0 && std::strcmp(n.attribute("ID").value(), id) == 0;
        })) << id;

    // A new run of the program reads them back.
    PageSetup().TopMargin = 2;
    // The values in memory are made to differ from the saved ones: 2 against 3.25, ";" against
    // "#", no buttons against one. The checks below can then pass only if the document was read.
    CsvSeparator = QStringLiteral(";");
    host.Buttons.clear();
    {
        TSettingsManager manager;
        TScopedInstall<ISettingsManager> managerInstall {SettingsManagerInstance(), &manager};
        TKivoFormSettings registry;
        TScopedInstall<IFormSettings> registryInstall {FormSettingsInstance(), &registry};
        registry.SetUserScope(user);
        // Registering is what restores: the checks follow directly, with no separate load call.
        // Only the user's groups are registered in this run.
        registry.RegisterUserSettings();
        EXPECT_EQ(PageSetup().TopMargin, 3.25);
        EXPECT_EQ(CsvSeparator, QStringLiteral("#"));
        ASSERT_EQ(host.Buttons.size(), 1);
        EXPECT_EQ(host.Buttons[0].second, QStringLiteral("Assay A"));
        // Closes the scope while the manager and the registry are still installed.
        registry.CloseUserScope();
    }
    // The fixture resets neither the page setup nor the separator, so they are put back here for
    // the tests that follow.
    PageSetup() = TPageSetup();
    CsvSeparator = QStringLiteral(";");
}
