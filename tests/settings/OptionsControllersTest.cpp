/*
 * Drives the settings controllers for program, spectrum, CSV and Excel options the way a form
 * would, without showing a window. A test typically calls FormShow to load the stored values,
 * calls setters or click handlers, reads View, and ends with FormClose, whose result tells whether
 * the dialog may close. Results land in process-wide state, namely the program options and the
 * export globals, so the fixture resets that state around a test. Message boxes are answered from
 * a script, and the order of callbacks is checked through a log.
 */
#include "settings/options/ExportOptionsDialogs.h"
#include "settings/options/KivoOptionsDialog.h"

#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/settings/ProgramOptions.h"
#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Records the events of a dialog in the order they fire.
struct EventLog {
    QStringList Fired;
    TOptionsDialogEvents Events()
    {
        // The callbacks keep a pointer to this log, so the log must stay in place and outlive the
        // dialog that holds them. As a fixture member it does, because the dialogs are locals of
        // the test bodies.
        TOptionsDialogEvents e;
        const auto add = [this](const char* name) { return [this, name] { Fired.append(QString::fromLatin1(name)); }; };
        e.OnBarOptionsChanged = add("Bar");
        e.OnTreeOptionsChanged = add("Tree");
        e.OnSpectrumBackgroundChanged = add("Background");
        e.OnSpectrumBarChanged = add("SpectrumBar");
        e.OnWLLineInColorChanged = add("WLLine");
        e.OnCloseDlg = add("Close");
        return e;
    }
};

// The options and export settings are globals shared by the whole test process, so what one test
// stores would otherwise be seen by the next. TearDown also puts back the export values, which
// SetUp leaves alone; a test that changes another global must add it there.
class OptionsControllersTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramOptions(); }
    void TearDown() override
    {
        ResetProgramOptions();
        ExportNameList.reset();
        ExportNamePattern = GetExportNameTag(0);
        CsvSeparator = QStringLiteral(";");
        ExportFormat = QStringLiteral("CSV");
    }
    ScopedScriptedMessageBoxes boxes;
    EventLog log;
};

} // namespace

TEST_F(OptionsControllersTest, ProgramOptionsCloseChecks)
{
    // The rows probe both edges: 4 and 11 rows are refused while 5 and 10 pass, and 0 and 10 list
    // entries pass while 11 is refused. An empty rows text counts as an invalid number. The last
    // row has a valid 7 for the rows, so it shows that a bad second field also keeps the first
    // from being stored.
    const struct {
        const char* rows;
        const char* entries;
        bool closes;
        const char* caption;
    } rows[] = {{"4", "5", false, "Invalid number of rows"}, {"11", "5", false, "Invalid number of rows"},
        {"", "5", false, "Invalid number of rows"}, {"5", "0", true, ""}, {"10", "10", true, ""},
        {"7", "11", false, "Invalid number of list entries"}};
    for (const auto& row : rows) {
        ResetProgramOptions();
        boxes.Clear();
        TKivoSettingsController dialog;
        dialog.FormShow();
        dialog.SetRowsText(QString::fromLatin1(row.rows));
        dialog.SetListEntriesText(QString::fromLatin1(row.entries));
        EXPECT_EQ(dialog.FormClose(), row.closes) << row.rows << " " << row.entries;
        if (row.closes) {
            EXPECT_EQ(boxes.Count(), 0);
            EXPECT_EQ(GetProgramOptions().NumRows, QString::fromLatin1(row.rows).toInt());
        } else {
            // ASSERT rather than EXPECT, since the next line reads the last box and needs one to
            // exist.
            ASSERT_EQ(boxes.Count(), 1);
            EXPECT_EQ(boxes.Last().Caption, QString::fromLatin1(row.caption));
            EXPECT_EQ(GetProgramOptions(), TProgramOptions()) << "nothing stored";
        }
    }
}

// The number fields take whole numbers typed with either decimal mark; a wrong entry is refused, keeps the held number
// and stays in the field (not cleared), and the range waits for the close.
TEST_F(OptionsControllersTest, ProgramOptionsNumberFields)
{
    const struct {
        QChar separator;
        const char* entered;
        bool refused;
        int32_t value; // held after the entry, from 5
    } rows[] = {
        {QLatin1Char('.'), "7", false, 7},
        {QLatin1Char('.'), " 10 ", false, 10},
        {QLatin1Char('.'), "11", false, 11}, // out of range only on close
        {QLatin1Char('.'), "6.9", false, 6}, // whole numbers: the fraction goes
        {QLatin1Char(','), "6,9", false, 6},
        {QLatin1Char(','), "6.9", false, 6}, // either decimal mark
        {QLatin1Char('.'), "abc", true, 5},
        {QLatin1Char('.'), "", true, 5},
        {QLatin1Char('.'), "5", false, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.entered) + " with " + QString(row.separator).toStdString());
        // Must come before the rule is created, which is expected to report the separator in
        // force; the setting ends with this pass of the loop.
        test::ScopedFormatSettings format(test::WithDecimalSeparator(row.separator));
        TNumberEntryRule rule = TKivoSettingsController::NumberFieldRule();
        EXPECT_FALSE(rule.AllowFloat());
        EXPECT_EQ(rule.DecimalSeparator(), row.separator);
        // A start value that the refused rows can be checked against: after "abc" or an empty text
        // the rule must still hold 5.
        rule.SetValue(5);
        const TNumberEntryRule::TResult result = rule.Validate(QString::fromLatin1(row.entered));
        EXPECT_EQ(result.Refused, row.refused);
        EXPECT_EQ(rule.IntValue(), row.value);
        EXPECT_EQ(rule.IsValid(), !row.refused);
        EXPECT_FALSE(rule.StoredText().isEmpty()) << "a wrong entry is not cleared";
    }
}

TEST_F(OptionsControllersTest, ProgramOptionsEventsInOrder)
{
    TKivoSettingsController dialog;
    dialog.Events = log.Events();
    dialog.FormShow();
    EXPECT_TRUE(dialog.FormClose());
    EXPECT_EQ(log.Fired, QStringList {"Close"}) << "nothing changed";

    log.Fired.clear();
    dialog.FormShow();
    // The check box and the option are opposites: clearing the box stores WorkflowAppendMode as
    // true, as checked below. The Tree event fires during the close, before Close.
    dialog.SetAppendModeChecked(false);
    EXPECT_TRUE(dialog.FormClose());
    EXPECT_EQ(log.Fired, (QStringList {"Tree", "Close"}));
    EXPECT_TRUE(GetProgramOptions().WorkflowAppendMode);

    // Live changes write the option before the event.
    log.Fired.clear();
    // This handler replaces the logging one for a single call, so the colour change leaves no
    // "Bar" in the log. The two entries expected below come from the menu style change and from
    // switching the button captions off.
    bool seenBeforeEvent = false;
    dialog.Events.OnBarOptionsChanged = [&] { seenBeforeEvent = GetProgramOptions().ColorScheme == "Black"; };
    dialog.CBColorSchemeChange(2);
    EXPECT_TRUE(seenBeforeEvent);
    dialog.Events = log.Events();
    dialog.CBMenuStyleChange(1);
    dialog.RBMenuStyleChange(true); // unchanged: nothing
    dialog.CBShowButtonCaptionsClick(true); // unchanged
    dialog.CBShowButtonCaptionsClick(false);
    EXPECT_EQ(log.Fired, (QStringList {"Bar", "Bar"}));
    EXPECT_EQ(GetProgramOptions().ClassicMenuStyle, 1);
}

TEST_F(OptionsControllersTest, ProgramOptionsShowAndFont)
{
    TProgramOptions o;
    o.Office2007RibbonMenu = false;
    o.ColorScheme = QStringLiteral("Purple");
    SetProgramOptions(o);
    TKivoSettingsController dialog;
    dialog.Events = log.Events();
    // Selects index 1 in the controller, which also writes the option. Storing "Purple" afterwards
    // leaves FormShow with a text that matches no entry, so the index can only come from the
    // earlier selection.
    dialog.CBColorSchemeChange(1); // Silver, then the stored text goes back to the unknown one
    o.ColorScheme = QStringLiteral("Purple");
    SetProgramOptions(o);
    dialog.FormShow();
    EXPECT_FALSE(dialog.View().Modern);
    EXPECT_FALSE(dialog.View().ColorSchemeEnabled);
    EXPECT_TRUE(dialog.View().ClassicEnabled);
    EXPECT_EQ(dialog.View().ColorSchemeIndex, 1) << "an unknown scheme keeps the selection";
    // Showing the dialog must not overwrite a stored scheme that it cannot display.
    EXPECT_EQ(GetProgramOptions().ColorScheme, QStringLiteral("Purple"));
    dialog.RBMenuStyleChange(true);
    EXPECT_TRUE(dialog.View().ColorSchemeEnabled);

    // Stands in for the font dialog: it edits the font in place, and the return value tells
    // whether the choice was accepted.
    dialog.ChooseFont = [](TFontRec& font) {
        font.Name = QStringLiteral("DejaVu Serif");
        font.PointSize = 12;
        font.Italic = true;
        font.Color = 0xFF;
        return true;
    };
    dialog.BFontClick();
    // The text is the font name followed by a space, even though size and italic were changed too.
    EXPECT_EQ(dialog.View().FontText, QStringLiteral("DejaVu Serif "));
    const TFontRec stored = GetProgramOptions().DefaultEntryFont;
    EXPECT_EQ(stored.Name, QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(stored.Italic);
    EXPECT_EQ(stored.Color, 0u) << "the colour is not kept";
    // A false return means cancelled, so the font stored before must remain unchanged.
    dialog.ChooseFont = [](TFontRec&) { return false; };
    dialog.BFontClick();
    EXPECT_EQ(GetProgramOptions().DefaultEntryFont, stored);
}

TEST_F(OptionsControllersTest, SpectrumPositionsAndFactors)
{
    // The factor is 100 / (100 - position): position 25 gives 100 / 75, and 90 gives 10. Position
    // 100 would divide by zero and gives 0 instead.
    const struct {
        int position;
        double factor;
    } positions[] = {{0, 1}, {25, 100.0 / 75}, {50, 2}, {90, 10}, {100, 0}};
    for (const auto& row : positions)
        EXPECT_DOUBLE_EQ(TSpectrumSettingsController::FactorOfPosition(row.position), row.factor) << row.position;
    // The way back is 100 - 100 / factor with the quotient rounded, so 1.333333 gives 100 - 75 =
    // 25. Factors 0 and 0.5 both give 100; the formula would divide by zero for the first and
    // yield -100 for the second.
    const struct {
        double factor;
        int position;
    } factors[] = {{0, 100}, {0.5, 100}, {10, 90}, {1.333333, 25}, {1, 0}, {8, 88}, {1.6, 38}};
    // 100 / 8 = 12.5 rounds to 12 (even), 100 / 1.6 = 62.5 to 62.
    for (const auto& row : factors)
        EXPECT_EQ(TSpectrumSettingsController::PositionOfFactor(row.factor), row.position) << row.factor;

    TSpectrumSettingsController dialog;
    dialog.Events = log.Events();
    dialog.FormShow();
    EXPECT_EQ(dialog.View().Position, 25);
    EXPECT_FALSE(dialog.View().IntensityVisible);
    dialog.CBShowSpectrumBackgroundClick(true);
    EXPECT_TRUE(dialog.View().IntensityVisible);
    dialog.TBIntensityChange(50);
    dialog.CBShowSpectrumBackgroundClick(false);
    EXPECT_FALSE(dialog.View().IntensityVisible);
    dialog.CBShowSpectrumBackgroundClick(true);
    EXPECT_EQ(dialog.View().Position, 50) << "the previous position shows again";
    dialog.CBSHowSpectrumBarClick(false);
    dialog.CBWLinColorClick(false);
    EXPECT_TRUE(dialog.FormClose());
    // Four Background events: three from the check box clicks and one from moving the slider. They
    // fire on the change itself, in call order, and Close comes last.
    EXPECT_EQ(log.Fired,
        (QStringList {"Background", "Background", "Background", "Background", "SpectrumBar", "WLLine", "Close"}));
    // Slider position 50 is stored as its factor, 100 / (100 - 50) = 2.
    EXPECT_DOUBLE_EQ(GetProgramOptions().SpectrumBackgroundPaleFactor, 2);
    EXPECT_FALSE(GetProgramOptions().ShowSpectrumBar);
}

TEST_F(OptionsControllersTest, CsvSeparators)
{
    // With a comma as decimal mark, choosing a comma as the CSV separator is a conflict, which is
    // what makes the question appear below.
    test::ScopedFormatSettings comma(test::WithDecimalSeparator(QLatin1Char(',')));
    CsvSeparator = QStringLiteral(";");
    TCSVSettingsController dialog;
    dialog.FormShow();
    EXPECT_EQ(dialog.View().SepIndex, 0);

    // The answer has to be queued before the call, because the box is opened and answered inside
    // CBSepChange.
    boxes.EnqueueButton(2); // No
    dialog.CBSepChange(QStringLiteral(","));
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Separator conflict"));
    EXPECT_EQ(CsvSeparator, QStringLiteral(";"));
    EXPECT_EQ(dialog.View().SepText, QStringLiteral(";"));
    // After a No the old separator comes back as text only, without a selected list entry,
    // although the same ";" had index 0 when the dialog was shown.
    EXPECT_EQ(dialog.View().SepIndex, -1);
    boxes.EnqueueButton(1); // Yes
    dialog.CBSepChange(QStringLiteral(","));
    EXPECT_EQ(CsvSeparator, QStringLiteral(","));

    // Refused are an empty text, a quote and anything containing a line break, even in the middle
    // as in "a\nb".
    for (const char* bad : {"", "\"", "a\nb", "\r"}) {
        boxes.Clear();
        dialog.CBSepChange(QString::fromLatin1(bad));
        ASSERT_EQ(boxes.Count(), 1) << bad;
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Invalid separator"));
        EXPECT_EQ(CsvSeparator, QStringLiteral(",")) << "the stored one stays";
        EXPECT_EQ(dialog.View().SepText, QStringLiteral(","));
    }
    boxes.Clear();
    dialog.CBSepChange(QStringLiteral(" | "));
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(CsvSeparator, QStringLiteral(" | ")) << "stored untrimmed";

    // Unlike the separator, the extension is trimmed before it is stored.
    dialog.CBExtChange(QStringLiteral(" txt "));
    EXPECT_EQ(ExportFormat, QStringLiteral("txt"));
}

TEST_F(OptionsControllersTest, CsvFileNames)
{
    const QString newPattern = GetExportNameTag(3) + QStringLiteral("_x");
    // The last row contains "<", "/" and ">", which the error message lists as invalid, yet it is
    // accepted. A plain search of the typed text for those signs would therefore be wrong.
    const struct {
        QString typed;
        bool closes;
        QString stored;
    } rows[] = {
        {newPattern, true, newPattern},
        {GetExportNamePatterns()[2], true, GetExportNamePatterns()[2]},
        {QStringLiteral("a|b"), false, GetExportNameTag(0)},
        {QString(), false, GetExportNameTag(0)},
        {QStringLiteral("<test run name / protocol>_run"), true, QStringLiteral("<test run name / protocol>_run")},
    };
    for (const auto& row : rows) {
        // Start without a list, so that the names shown must be the built-in patterns and nothing
        // added by an earlier row.
        ExportNameList.reset();
        ExportNamePattern = GetExportNameTag(0);
        boxes.Clear();
        TCSVSettingsController dialog;
        dialog.Events = log.Events();
        dialog.FormShow();
        EXPECT_EQ(dialog.View().Names, GetExportNamePatterns());
        dialog.SetNameText(row.typed);
        EXPECT_EQ(dialog.FormClose(), row.closes) << row.typed.toStdString();
        EXPECT_EQ(ExportNamePattern, row.stored);
        if (!row.closes) {
            EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Invalid File Name"));
            EXPECT_TRUE(boxes.Last().Text.endsWith(QStringLiteral("Invalid signs: \" / < > \\ |")));
            // A refused name must not be added to the list.
            EXPECT_EQ(*ExportNameList, GetExportNamePatterns());
        } else {
            EXPECT_EQ(ExportNameList->indexOf(row.stored) >= 0, true);
        }
    }
    // The new pattern is kept for the next showing.
    ExportNameList.reset();
    TCSVSettingsController dialog;
    dialog.FormShow();
    dialog.SetNameText(newPattern);
    ASSERT_TRUE(dialog.FormClose());
    dialog.FormShow();
    // A new pattern goes to the end of the list, after the built-in ones.
    EXPECT_EQ(dialog.View().Names.last(), newPattern);
    EXPECT_EQ(dialog.View().NameText, newPattern);
}

TEST_F(OptionsControllersTest, CsvResetListThenTwoCloses)
{
    // Button 1 is Yes and 2 is No. Yes swaps the one-entry list for 11 entries at once, No keeps
    // it, while the pattern in use stays the same either way.
    for (int answer : {1, 2}) {
        ExportNameList = QStringList {QStringLiteral("mine")};
        ExportNamePattern = QStringLiteral("mine");
        log.Fired.clear();
        TCSVSettingsController dialog;
        dialog.Events = log.Events();
        dialog.FormShow();
        boxes.EnqueueButton(answer);
        dialog.BResetListClick();
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Reset file name list"));
        EXPECT_EQ(ExportNameList->size(), answer == 1 ? 11 : 1);
        EXPECT_EQ(ExportNamePattern, QStringLiteral("mine")) << "not until the close";
        // The first close after the reset button is refused and fires no event, whichever answer
        // was given; the second one goes through.
        EXPECT_FALSE(dialog.FormClose());
        EXPECT_TRUE(log.Fired.isEmpty());
        EXPECT_TRUE(dialog.FormClose());
        EXPECT_EQ(log.Fired, QStringList {"Close"});
    }
}

TEST_F(OptionsControllersTest, ExcelHeaderSwitch)
{
    TExcelSettingsController dialog;
    dialog.FormShow();
    EXPECT_TRUE(dialog.View().AddHeader);
    dialog.SetPositionIndex(1);
    EXPECT_TRUE(dialog.FormClose());
    // The stored position is the index plus one, so index 1 becomes 2, which leaves 0 free to mean
    // no header.
    EXPECT_EQ(GetProgramOptions().ExcelExportHeaderPos, 2);

    dialog.FormShow();
    dialog.CBAddHeaderClick(false);
    EXPECT_FALSE(dialog.View().PositionEnabled);
    EXPECT_EQ(GetProgramOptions().ExcelExportHeaderPos, 2) << "nothing stored before the close";
    dialog.SetAllInOne(false);
    EXPECT_TRUE(dialog.FormClose());
    EXPECT_EQ(GetProgramOptions().ExcelExportHeaderPos, 0);
    EXPECT_FALSE(GetProgramOptions().ExcelExportCycleInOneSheet);

    dialog.FormShow();
    EXPECT_FALSE(dialog.View().AddHeader);
    dialog.CBAddHeaderClick(true);
    // The stored 0 no longer tells the position, so the index must have been kept by the
    // controller across the close and the new showing.
    EXPECT_EQ(dialog.View().PositionIndex, 1) << "the previous selection";
    EXPECT_FALSE(dialog.View().AllInOne);
}
