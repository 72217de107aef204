/*
 * Checks what the start and about windows show without opening a window: the version texts, the
 * opacity steps of the fades and the list model for choosing a reader.
 */
#include "app/startup/StartWindowTexts.h"
#include "app/startup/ReaderListModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kivo;

TEST(StartWindowTexts, VersionBuildAndLibrariesOfTheWindows)
{
    // Version and build number come out of one text: the version stands in front of the carriage
    // return, the build number is what follows the last dot. So v0.4.1 gives "1" and
    // v0.4.1-7-g2f0c9e1 gives "1-7-g2f0c9e1".
    const TProgramVersion released {true, "0.4.1\r\t\t         Build: \tv0.4.1", false};
    const TProgramVersion preliminary {true, "0.4.1\r\t\t         Build: \tv0.4.1-7-g2f0c9e1", true};
    const TProgramVersion none;

    EXPECT_EQ(MakeStartImageTexts({true, "0.4.1", false}).Version, "Program version: 0.4.1");
    EXPECT_TRUE(MakeStartImageTexts({true, "0.4.1", true}).Preliminary);
    EXPECT_EQ(MakeStartImageTexts(none).Version, "Programm version: no version info available");
    EXPECT_FALSE(MakeStartImageTexts(none).Preliminary);

    const TAboutTexts a = MakeAboutTexts(released, "Halvar", QString(), "2.1", "Eigen 3.4");
    EXPECT_EQ(a.Version, "0.4.1");
    EXPECT_EQ(a.BuildNumber, "1");
    EXPECT_FALSE(a.Preliminary);
    EXPECT_EQ(a.ReaderName, "Halvar");
    EXPECT_EQ(a.MapVersion, "unknown");
    EXPECT_EQ(a.CurveFitVersion, "2.1");
    EXPECT_EQ(a.MathLibVersion, "Eigen 3.4");

    const TAboutTexts p = MakeAboutTexts(preliminary, "Halvar", "DbMap 3", QString(), QString());
    EXPECT_EQ(p.BuildNumber, "1-7-g2f0c9e1");
    EXPECT_TRUE(p.Preliminary);
    EXPECT_EQ(p.MapVersion, "DbMap 3");

    // Without version info the message appears in the build number's place, and the version stays
    // empty.
    const TAboutTexts n = MakeAboutTexts(none, QString(), QString(), QString(), QString());
    EXPECT_EQ(n.Version, QString());
    EXPECT_EQ(n.BuildNumber, "Programm version: no version info available");
}

TEST(StartWindowTexts, FadesStepUntilTheirLimits)
{
    // Records the first value before any step, so the size is one more than the steps that
    // returned true. The fade is taken by value and starts afresh.
    const auto steps = [](TOpacityFade fade) {
        std::vector<int> values {fade.Value()};
        while (fade.Step())
            values.push_back(fade.Value());
        return values;
    };
    const std::vector<int> start = steps(StartWindowFade());
    EXPECT_EQ(start.front(), 15);
    EXPECT_EQ(start.size(), 25u); // 15, 25 ... 245, then 255
    EXPECT_EQ(start[23], 245);
    EXPECT_EQ(start.back(), 255);
    const std::vector<int> in = steps(AboutFadeIn());
    // Fits steps of one from 1 to 255, much finer than the start window's steps of ten.
    EXPECT_EQ(in.size(), 255u);
    EXPECT_EQ(in.back(), 255);
    const std::vector<int> out = steps(AboutFadeOut());
    EXPECT_EQ(out.front(), 255);
    EXPECT_EQ(out.back(), 15);
    // 24 steps of ten lead from 255 down to 15; the fade ends there and not at 0.
    EXPECT_EQ(out.size(), 25u);
}

TEST(ReaderList, RowsChoiceAndFind)
{
    TReaderListModel list;
    // Attached before the rows are set, so it watches that change too. In Warning mode it logs a
    // broken model rule but does not fail the test.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Warning);
    TReaderType halvar {"Halvar", "HA", "Halvar", 8, "C:\\Reader\\", 1, 5, 20};
    TReaderType quendo {"Quendo", "QU", "Quendo", 6, "C:\\Quendo\\", 2, 6, 1};
    list.SetReaders({halvar, quendo});
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.headerData(0, Qt::Horizontal).toString(), "");
    EXPECT_EQ(list.headerData(1, Qt::Horizontal).toString(), "Readername");
    EXPECT_EQ(list.headerData(4, Qt::Horizontal).toString(), "Control software path");
    // One entry per column: the loop runs to columnCount(), so a new column needs a new entry
    // here.
    const QStringList second {"2", "Quendo", "2", "V 6.1", "C:\\Quendo\\"};
    for (int column = 0; column < list.columnCount(); ++column)
        EXPECT_EQ(list.data(list.index(1, column)).toString(), second[column]);

    // The first reader is chosen until something else is.
    EXPECT_EQ(list.SelectedShortId(), "HA1");
    EXPECT_TRUE(list.Choose(1));
    EXPECT_EQ(list.SelectedModelName(), "Quendo");
    // The short id joins the letters and the number: "QU" and 2.
    EXPECT_EQ(list.SelectedShortId(), "QU2");
    EXPECT_EQ(list.SelectedVersion(), "6.1");
    EXPECT_EQ(list.SelectedControlSoftwarePath(), "C:\\Quendo\\");
    // Only rows 0 and 1 exist. A refused choice keeps the former one.
    EXPECT_FALSE(list.Choose(2));
    EXPECT_EQ(list.SelectedRow(), 1);
    list.ChooseNone();
    EXPECT_EQ(list.SelectedReader(), nullptr);
    EXPECT_EQ(list.SelectedDisplayName(), QString());

    EXPECT_TRUE(list.FindReader("ha", 1));
    EXPECT_EQ(list.SelectedRow(), 0);
    // QU exists, but with number 2. Unlike a refused Choose, a failed search clears the choice.
    EXPECT_FALSE(list.FindReader("QU", 1));
    EXPECT_EQ(list.SelectedReader(), nullptr);
}
