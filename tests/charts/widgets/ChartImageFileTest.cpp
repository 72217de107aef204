/*
 * Saves a chart through the controller to a Windows-style path and reads the picture back through
 * the matching native path in a temporary installation. Scripted message boxes record what the
 * user would be shown, so the tests compare the file, the boxes and the controller's Busy flag.
 * They cover a normal save, a rename that fails over an existing file, and a folder that does not
 * exist.
 */
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "platform/FileFailureHook.h"
#include "tests/charts/widgets/ChartTestController.h"
#include "tests/data/DalFixture.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// A chart of 640 x 480 and the export folder of a copy of the generated installation.
class ChartImageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(640, 480);
        chart.show();
        controller.AddLineSeries(TDArray {0, 1, 2}, TDArray {1, 3, 2});
        ASSERT_TRUE(QDir().mkpath(installation.Native(QStringLiteral("Users/Operator1/Report"))));
    }

    QString native() const { return installation.Native(QStringLiteral("Users/Operator1/Report/Signal.bmp")); }

    TempInstallation installation {QStringLiteral("base")};
    ScopedScriptedMessageBoxes boxes;
    const QString fileName = QStringLiteral("C:\\Users\\Operator1\\Report\\Signal.bmp");
    TChart chart;
    TTestChartController controller {&chart};
};

} // namespace

TEST_F(ChartImageFile, SavedPictureReadsBackAtTheChartsSize)
{
    controller.SaveChartImage(fileName, {}, {}, false, false);
    QImage image(native());
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(controller.StoredLabelWidths, 1);
    EXPECT_EQ(controller.RestoredLabelWidths, 1);
    EXPECT_FALSE(controller.Busy);

    // The fourth argument doubles the picture, from 640 x 480 to 1280 x 960, and the file of the
    // first save is replaced.
    controller.SaveChartImage(fileName, {}, {}, true, false);
    EXPECT_EQ(QImage(native()).size(), QSize(1280, 960));
}

TEST_F(ChartImageFile, FailedWriteKeepsTheOldFileAndShowsWhy)
{
    controller.SaveChartImage(fileName, {}, {}, false, false);
    const QByteArray old = ReadAll(native());
    ASSERT_FALSE(old.isEmpty());

    // Another curve changes the picture, so the byte comparison below would notice a new image in
    // the old file.
    controller.AddLineSeries(TDArray {0, 2}, TDArray {0, 4});
    {
        ScopedFileFailure failure(FileCall::Rename, 1);
        controller.SaveChartImage(fileName, {}, {}, false, false);
        EXPECT_TRUE(failure.fired());
    }
    EXPECT_EQ(ReadAll(native()), old);
    // Hidden files are listed too, so that a temporary file left by the failed save would show up.
    const QStringList left = QDir(installation.Native(QStringLiteral("Users/Operator1/Report")))
                                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList({"Signal.bmp"}));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().Text.contains(fileName)) << boxes.Last().Text.toStdString();
    // Forty characters beyond the path leave room for a reason, not just the file name.
    EXPECT_GT(boxes.Last().Text.size(), fileName.size() + 40);
    EXPECT_EQ(boxes.Last().Icon, ICON_STOP);
    EXPECT_FALSE(controller.Busy);
}

TEST_F(ChartImageFile, AFolderThatIsNoneIsShown)
{
    controller.SaveChartImage(QStringLiteral("Q:\\nowhere\\Signal.bmp"), {}, {}, false, false);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("Q:\\nowhere\\Signal.bmp")));
}
