#include "app/mainwindow/commands/KeyTips.h"

#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/testruns/TestRunCommands.h"

#include <QKeySequence>
#include <QSet>

#include <gtest/gtest.h>

using namespace kivo;

TEST(KeyTips, TipsComeFromTheCaptionsAndNameOneItemEach)
{
    struct Case {
        QStringList Captions;
        QStringList Taken;
        QStringList Tips;
    };
    const Case cases[] = {
        // The "&" letter first, then the first letters of the words, then any letter of the caption.
        {{"&Open", "Close", "Clear &Test Run Settings", "Co&ncentration"}, {}, {"O", "C", "T", "N"}},
        {{"Save Test Run Settings", "Sign Test Run", "Settings"}, {}, {"S", "T", "E"}},
        // Taken letters are stepped around; a caption whose letters are all used takes a free digit.
        {{"Home", "Help", "He"}, {"H", "E", "1"}, {"O", "L", "2"}},
        // Digits of a caption count as its letters; "0" is never a tip of its own.
        {{"Zoom 100%", "Page 0"}, {"Z", "O", "M"}, {"1", "P"}},
        // Nothing of the caption and no digit left: "0" and a letter, never the prefix of a one-letter tip.
        {{"ab", "ab", "ab", ""}, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, {"A", "B", "0A", "0B"}},
    };
    for (const Case& c : cases) {
        QSet<QChar> taken;
        for (const QString& t : c.Taken)
            taken.insert(t[0]);
        EXPECT_EQ(AssignKeyTips(c.Captions, taken), c.Tips) << c.Captions.join('|').toStdString();
    }
    // A full ribbon page: every tip distinct and no tip the start of another.
    QStringList captions;
    for (int i = 0; i < 40; ++i)
        captions << QStringLiteral("Calculation %1").arg(i);
    const QStringList tips = AssignKeyTips(captions);
    EXPECT_EQ(QSet<QString>(tips.begin(), tips.end()).size(), tips.size());
    for (const QString& a : tips)
        for (const QString& b : tips)
            EXPECT_TRUE(a == b || !b.startsWith(a)) << a.toStdString() << " starts " << b.toStdString();
}

TEST(KeyTips, TypedKeysMatchATipExactlyOrBeginOne)
{
    const QStringList tips {"A", "0A", "0B", "C"};
    int index = -1;
    EXPECT_EQ(MatchKeyTip(tips, "c", &index), TKeyTipMatch::Exact);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(MatchKeyTip(tips, "0", &index), TKeyTipMatch::Partial);
    EXPECT_EQ(MatchKeyTip(tips, "0b", &index), TKeyTipMatch::Exact);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(MatchKeyTip(tips, "X", &index), TKeyTipMatch::None);
    EXPECT_EQ(MatchKeyTip(tips, "", &index), TKeyTipMatch::None);
}

// The tabs' designed letters are distinct, avoid the application button's "F" and the digits, and the usual
// desktop keys sit on one command each.
TEST(KeyTips, RibbonTabLettersAndTheWindowsShortcuts)
{
    const TCommandLayout& layout = MainCommandLayout();
    QSet<QChar> letters;
    for (const TRibbonTab& tab : layout.Tabs) {
        ASSERT_FALSE(tab.KeyTip.isNull()) << tab.Name.toStdString();
        EXPECT_TRUE(tab.KeyTip.isUpper() && tab.KeyTip != QLatin1Char('F')) << tab.Name.toStdString();
        EXPECT_TRUE(tab.Caption.contains(tab.KeyTip, Qt::CaseInsensitive)) << tab.Name.toStdString();
        EXPECT_FALSE(letters.contains(tab.KeyTip)) << tab.Name.toStdString();
        letters.insert(tab.KeyTip);
    }

    struct Key {
        const char* Id;
        const char* Keys;
    };
    const Key keys[] = {{CalcCommand::OpenMeasurement, "Ctrl+O"}, {TestRunCommand::PrintPages, "Ctrl+P"},
        {TestRunCommand::Close, "Ctrl+W"}, {TestRunCommand::DeleteNode, "Del"}};
    QHash<QKeySequence, QString> owners;
    for (const TCommandDef& def : layout.Commands) {
        if (def.Shortcut.isEmpty())
            continue;
        const QKeySequence sequence(def.Shortcut);
        EXPECT_FALSE(sequence.isEmpty()) << def.Shortcut.toStdString();
        EXPECT_FALSE(owners.contains(sequence)) << def.Shortcut.toStdString() << " on two commands";
        owners.insert(sequence, def.Id);
    }
    for (const Key& k : keys)
        EXPECT_EQ(owners.value(QKeySequence(QString::fromLatin1(k.Keys))), QString::fromLatin1(k.Id)) << k.Keys;
}
