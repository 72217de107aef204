/*
 * These tests check the command layout tables that feed both the ribbon and the classic menus, and
 * the store that keeps a user's ribbon layout in the registry. The layout tests read the table
 * from MainCommandLayout and compare it with the command id lists, with captions and accelerator
 * letters, and with the rows that registration adds to a TCommandStates. One test covers the pure
 * mapping from menu style to visible bars. The store tests share a fixture that loads a registry
 * root before each test and clears the installation root afterwards.
 */
#include "app/mainwindow/commands/CommandLayout.h"

#include "app/CommandStates.h"
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/RibbonLayoutStore.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "platform/InstallationRoot.h"
#include "platform/Registry.h"
#include "tests/support/EmptyRegistryRoot.h"
#include "tools/harness/TempDir.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// The ids a table refers to, drop-downs included.
QStringList ReferencedIds(const TCommandLayout& layout)
{
    // Ids are gathered from the ribbon, the classic menus, the toolbars and the test run buttons,
    // so a bad reference in one of these places is found by a single lookup loop.
    QStringList ids = RibbonCommandIds(layout) + ClassicCommandIds(layout);
    for (const TToolBarDef& bar : layout.ToolBars)
        ids += bar.Ids;
    ids += layout.TestRunButtons;
    // The separator and the two slots are placeholders with no command entry; left in, they would
    // fail the lookup made on each returned id.
    ids.removeAll(QString::fromLatin1(MenuSeparator));
    ids.removeAll(QString::fromLatin1(TemplateButtonsSlot));
    ids.removeAll(QString::fromLatin1(RecentRunsSlot));
    ids.removeDuplicates();
    return ids;
}

// A command counts as shown when its twin is. If A names B as its twin and only B is in the list,
// A still passes. An id without an entry passes only by standing in the list itself.
bool Shows(const QStringList& shown, const TCommandLayout& layout, const QString& id)
{
    const TCommandDef* def = layout.Command(id);
    return shown.contains(id) || (def && !def->Twin.isEmpty() && shown.contains(def->Twin));
}

} // namespace

TEST(CommandLayout, EveryCommandRowStandsInBothMenuStyles)
{
    const TCommandLayout& layout = MainCommandLayout();
    const QStringList ribbon = RibbonCommandIds(layout);
    const QStringList classic = ClassicCommandIds(layout);
    // The ids come from the command lists as well as from the table, so a command added to a list
    // but forgotten in the layout fails here.
    QStringList rows = TestRunCommandIds() + CalcCommandIds();
    for (const TCommandDef& def : layout.Commands)
        rows << def.Id;
    rows.removeDuplicates();
    for (const QString& id : rows) {
        // A command shown elsewhere must have no entry at all, and the menu checks below do not
        // apply to it.
        if (layout.ShownElsewhere.contains(id)) {
            EXPECT_FALSE(layout.Command(id)) << id.toStdString() << " is on the bars although shown elsewhere";
            continue;
        }
        ASSERT_TRUE(layout.Command(id)) << id.toStdString() << " has no entry";
        EXPECT_TRUE(Shows(ribbon, layout, id)) << id.toStdString() << " missing from the ribbon";
        EXPECT_TRUE(Shows(classic, layout, id)) << id.toStdString() << " missing from the classic menus";
    }
    // Nothing in the tables points at a command without an entry, and ids are unique.
    for (const QString& id : ReferencedIds(layout))
        EXPECT_TRUE(layout.Command(id)) << id.toStdString();
    QSet<QString> seen;
    for (const TCommandDef& def : layout.Commands)
        EXPECT_TRUE(Shows(ribbon + classic, layout, def.Id) && !seen.contains(def.Id)) << def.Id.toStdString();
    // Twins point at each other.
    for (const TCommandDef& def : layout.Commands)
        if (!def.Twin.isEmpty()) {
            // The link must run both ways because Shows only follows the twin of the id it is
            // asked about.
            EXPECT_EQ(layout.Command(def.Twin)->Twin, def.Id) << def.Id.toStdString();
        }
    // This is the raw list size, so a placeholder in the list would count too. Adding or removing
    // a button means changing the number.
    EXPECT_EQ(layout.TestRunButtons.size(), 11);
}

// Letters must be unique within one menu, one drop-down, the application menu or the menu bar, not
// across them: 'w' is used in both MenuView and MenuHelp below.
TEST(CommandLayout, MenuAcceleratorsAreUniqueAndAsDesigned)
{
    const TCommandLayout& layout = MainCommandLayout();
    // Maps each letter to the ids that use it, so a clash is a letter with two or more ids. Ids
    // without an entry, such as separators, and captions without an accelerator are left out.
    auto accelerators = [&](const QStringList& ids) {
        QMap<QChar, QStringList> letters;
        for (const QString& id : ids)
            if (const TCommandDef* def = layout.Command(id); def && !AcceleratorOf(def->Caption).isNull())
                letters[AcceleratorOf(def->Caption)] << id;
        return letters;
    };
    auto expectUnique = [](const QMap<QChar, QStringList>& letters, const QString& where) {
        for (auto it = letters.begin(); it != letters.end(); ++it)
            EXPECT_EQ(it.value().size(), 1) << where.toStdString() << ": '" << QString(it.key()).toStdString() << "' "
                                            << it.value().join(QLatin1Char(' ')).toStdString();
    };
    QStringList topLevel;
    for (const TMenuDef& menu : layout.Menus) {
        topLevel << menu.Caption;
        expectUnique(accelerators(menu.Ids), menu.Caption);
        // A drop-down is a scope of its own, so its letters may repeat those of the menu that
        // holds it.
        for (const QString& id : menu.Ids)
            if (const TCommandDef* def = layout.Command(id); def && !def->Menu.isEmpty())
                expectUnique(accelerators(def->Menu), def->Caption);
    }
    expectUnique(accelerators(layout.ApplicationMenu), QStringLiteral("application menu"));
    // Captions without an accelerator are not skipped here: two such menus would both land under
    // the null character and fail as a clash.
    QMap<QChar, QStringList> top;
    for (const QString& caption : topLevel)
        top[AcceleratorOf(caption)] << caption;
    expectUnique(top, QStringLiteral("menu bar"));

    struct TCase {
        const char* Menu;
        const char* Id;
        char Letter;
    };
    // Letters are written in lower case because AcceleratorOf returns them so, even for a capital
    // in the caption.
    const TCase cases[] = {
        {"MenuFile", CalcCommand::CloseAll, 'a'},
        {"MenuFile", ShellCommand::Exit, 'x'},
        {"MenuFile", ShellCommand::ChangeUser, 'u'},
        {"MenuTestRun", TestRunCommand::SignTestRun, 'g'},
        {"MenuTestRun", TestRunCommand::ClearTestRunSettings, 't'},
        {"MenuCalculations", TestRunCommand::ChangeCalculation, 'h'},
        {"MenuCalculations", TestRunCommand::DeleteNode, 'd'},
        {"MenuLayouts", TestRunCommand::ChangeTestRunLayout, 'l'},
        {"MenuView", ShellCommand::ShowNavTree, 'n'},
        {"MenuView", PlateCommand::WellDetails, 'd'},
        {"MenuView", PlateCommand::WellScan, 'w'},
        {"MenuSettings", ShellCommand::KivoSettings, 'k'},
        {"MenuHelp", ShellCommand::WebPage, 'w'},
        {"MenuHelp", ShellCommand::About, 'k'},
    };
    for (const TCase& c : cases) {
        const auto menu = std::find_if(layout.Menus.begin(), layout.Menus.end(),
            [&](const TMenuDef& m) { return m.Name == QLatin1String(c.Menu); });
        // The iterator is dereferenced next, so a missing menu has to end the test here.
        ASSERT_NE(menu, layout.Menus.end()) << c.Menu;
        EXPECT_TRUE(menu->Ids.contains(QString::fromLatin1(c.Id))) << c.Id;
        EXPECT_EQ(AcceleratorOf(layout.Command(QString::fromLatin1(c.Id))->Caption), QChar::fromLatin1(c.Letter))
            << c.Id;
    }
    // The single calculations keep their designed letters in the submenu.
    const TCommandDef* newCalc = layout.Command(QString::fromLatin1(TestRunCommand::NewCalculation));
    // The string follows the submenu's order, so moving an entry fails the comparison just as
    // changing its letter does.
    QString letters;
    for (const QString& id : newCalc->Menu)
        letters += AcceleratorOf(layout.Command(id)->Caption);
    EXPECT_EQ(letters, QStringLiteral("orhmtkdsnvauycp"));
}

TEST(CommandLayout, CaptionsAsTheRibbonAndTheMenusShowThem)
{
    struct TCase {
        const char* Caption;
        char Accelerator; // 0: none
        const char* Plain;
    };
    // With two marks the first one gives the accelerator and both vanish from the plain text. A
    // doubled ampersand is a literal one and gives no accelerator. The plain form also loses the
    // closing dots, and a lone ampersand at the end together with the space before it.
    const TCase cases[] = {
        {"Close &All Test Runs", 'a', "Close All Test Runs"},
        {"&Absorbance Data in &mOD", 'a', "Absorbance Data in mOD"},
        {"Save && Close", 0, "Save & Close"},
        {"S&pectrum Calculation", 'p', "Spectrum Calculation"},
        {"&KIVO Settings...", 'k', "KIVO Settings"},
        {"Open", 0, "Open"},
        {"trailing &", 0, "trailing"},
        {"", 0, ""},
    };
    for (const TCase& c : cases) {
        const QString caption = QString::fromUtf8(c.Caption);
        EXPECT_EQ(AcceleratorOf(caption), c.Accelerator ? QChar::fromLatin1(c.Accelerator) : QChar()) << c.Caption;
        EXPECT_EQ(PlainCaption(caption), QString::fromUtf8(c.Plain)) << c.Caption;
    }
}

TEST(CommandLayout, RegistrationFillsMissingRowsAndCaptionsOnly)
{
    TCommandStates states;
    const QString close = QString::fromLatin1(TestRunCommand::CloseTestRun);
    const QString channel = QString::fromLatin1(CalcCommand::ChannelCalculation);
    // Both rows exist before registration: this one has no caption and should receive the
    // layout's, while the next has its own and should keep it.
    states.Add(close, {.Enabled = false, .Caption = {}});
    states.Add(channel, {.Caption = QStringLiteral("FP Calculations")});
    const TCommandLayout& layout = MainCommandLayout();
    RegisterLayoutCommands(layout, states);
    for (const TCommandDef& def : layout.Commands)
        EXPECT_TRUE(states.Contains(def.Id)) << def.Id.toStdString();
    EXPECT_EQ(states.State(close).Caption, "Close");
    EXPECT_FALSE(states.State(close).Enabled); // the rules' state stays
    EXPECT_EQ(states.State(channel).Caption, "FP Calculations");
    // This row was not added beforehand, so its caption comes from the layout, with the
    // accelerator mark still in it.
    EXPECT_EQ(states.State(QString::fromLatin1(ShellCommand::Exit)).Caption, "E&xit Kivo");
}

TEST(CommandLayout, MenuStylesShowOneSetOfBars)
{
    // TabGroupsBefore is the flag passed in and TabGroupsAfter the one returned. For example,
    // classic style with the flag off returns it on, yet the groups stay hidden because they need
    // the modern style as well.
    struct TCase {
        bool Modern;
        bool TabGroupsBefore;
        bool TabGroupsAfter;
        bool GroupsShown;
    };
    // The classic style forces the flag on, so going back to modern shows the groups.
    const TCase cases[] = {
        {true, true, true, true}, {true, false, false, false}, {false, false, true, false}, {false, true, true, false}};
    for (const TCase& c : cases) {
        const TMenuStyleState s = MenuStyleState(c.Modern, c.TabGroupsBefore);
        EXPECT_EQ(s.ShowTabGroups, c.TabGroupsAfter);
        EXPECT_EQ(s.RibbonGroupsVisible, c.GroupsShown);
        // The remaining bars depend on the style alone, so the ribbon and the classic bars are
        // never visible together.
        EXPECT_EQ(s.RibbonVisible, c.Modern);
        EXPECT_EQ(s.RibbonStatusBar, c.Modern);
        EXPECT_EQ(s.TemplateGroupVisible, c.Modern);
        EXPECT_EQ(s.ClassicBarsVisible, !c.Modern);
        EXPECT_EQ(s.ClassicStatusBar, !c.Modern);
    }
    // Surrounding blanks are trimmed, and an unknown or empty name falls back to Blue.
    EXPECT_EQ(NormalizedColorScheme(QStringLiteral(" silver ")), "Silver");
    EXPECT_EQ(NormalizedColorScheme(QStringLiteral("Black")), "Black");
    EXPECT_EQ(NormalizedColorScheme(QStringLiteral("Purple")), "Blue");
    EXPECT_EQ(NormalizedColorScheme(QString()), "Blue");
}

class RibbonLayoutStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(test::LoadEmptyRegistryRoot(dir, &error)) << error.toStdString();
    }
    // The installation root outlives the fixture object, so it is cleared to keep one test's
    // setting from reaching the next.
    void TearDown() override { InstallationRoot().clear(); }

    test::TempDir dir;
    // These are the command ids the store accepts as quick-access items; StartWith drops others.
    TRibbonLayoutStore store {{QStringLiteral("actA"), QStringLiteral("actB"), QStringLiteral("actC")}};
};

TEST_F(RibbonLayoutStoreTest, SavedLayoutReadsBack)
{
    TRibbonLayout layout;
    // With nothing stored yet, Load reports false instead of handing out a default layout.
    EXPECT_FALSE(store.Load(layout));
    const TRibbonLayout saved {{QStringLiteral("actC"), QStringLiteral("actA")}, false, 3, QByteArray("\x01\x02", 2)};
    ASSERT_TRUE(store.Save(saved));
    ASSERT_TRUE(store.Load(layout));
    EXPECT_EQ(layout, saved);
    TRegistry reg;
    // The path is spelled out rather than taken from Key(), so moving the key, which would lose
    // users' stored layouts, fails here.
    ASSERT_TRUE(reg.openKeyReadOnly(QStringLiteral("\\Software\\ZEP Norimatics\\KIVO")));
    EXPECT_EQ(reg.readString(QStringLiteral("QuickAccessItems")), "actC;actA");
}

TEST_F(RibbonLayoutStoreTest, StartKeepsOnlyTheUsersQuickAccessSettings)
{
    const TRibbonLayout designed {{QStringLiteral("actA")}, true, 0, QByteArray("designed")};
    // Nothing stored: the designed layout, now stored.
    EXPECT_EQ(store.StartWith(designed), designed);
    TRibbonLayout layout;
    ASSERT_TRUE(store.Load(layout));
    EXPECT_EQ(layout, designed);

    // A stored layout: its quick-access items (unknown and doubled ones dropped) and tab-group flag survive; the
    // rest is the designed one again.
    TRegistry reg;
    ASSERT_TRUE(reg.openKey(TRibbonLayoutStore::Key(), true));
    // Traced through: actB is kept, actGone is unknown, the empty item and the second actB are
    // dropped, and actC is kept, leaving actB and actC in stored order.
    reg.writeString(QStringLiteral("QuickAccessItems"), QStringLiteral("actB;actGone;;actB;actC"));
    reg.writeBool(QStringLiteral("ShowTabGroups"), false);
    reg.writeInteger(QStringLiteral("ActiveTab"), 4);
    // A value the store does not use; it must be gone after StartWith, so overwriting the known
    // values alone would not be enough.
    reg.writeString(QStringLiteral("Stale"), QStringLiteral("x"));
    const TRibbonLayout started = store.StartWith(designed);
    EXPECT_EQ(started.QuickAccess, (QStringList {QStringLiteral("actB"), QStringLiteral("actC")}));
    EXPECT_FALSE(started.ShowTabGroups);
    EXPECT_EQ(started.ActiveTab, 0);
    EXPECT_EQ(started.ToolBars, QByteArray("designed"));
    TRegistry after;
    ASSERT_TRUE(after.openKeyReadOnly(TRibbonLayoutStore::Key()));
    EXPECT_FALSE(after.valueExists(QStringLiteral("Stale")));

    // Values of the wrong kind read as missing, never as a layout.
    ASSERT_TRUE(reg.openKey(TRibbonLayoutStore::Key(), true));
    // One value of the wrong type is enough to make the whole load fail.
    reg.writeInteger(QStringLiteral("QuickAccessItems"), 5);
    EXPECT_FALSE(store.Load(layout));
}
