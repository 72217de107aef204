#include "core/DirectoryList.h"
#include "tests/support/TwoDriveInstallation.h"

using namespace kivo;
using namespace kivo::test;

namespace {

using DirectoryListTest = TwoDriveInstallation;

} // namespace

TEST_F(DirectoryListTest, FoldersAreExistingOnesOnADriveSpeltAsOnDisk)
{
    const struct {
        QString In;
        const char* Out;
    } cases[] = {
        {QStringLiteral("c:/users/OPERATOR1/"), "C:\\Users\\Operator1"},
        {QStringLiteral("C:\\"), "C:\\"},
        {QStringLiteral("d:"), "D:\\"},
        {native(QStringLiteral("ddrive/Exports")), "D:\\Exports"},
        {QStringLiteral("C:\\afile"), ""}, // a file
        {QStringLiteral("C:\\Missing"), ""},
        {QStringLiteral("Q:\\"), ""}, // no such drive
        {QStringLiteral("/usr"), ""}, // outside the installation
        {QString(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveFolder(c.In), QLatin1String(c.Out)) << c.In.toStdString();

    EXPECT_EQ(DriveLetterOf(QStringLiteral("d:x")), QLatin1Char('D'));
    EXPECT_TRUE(DriveLetterOf(QStringLiteral("\\Users")).isNull());
    EXPECT_TRUE(DriveLetterOf(QStringLiteral("1:\\")).isNull());
}

TEST_F(DirectoryListTest, RowsRunFromTheRootDownThenTheSubfoldersByName)
{
    std::vector<TDirectoryRow> rows = DirectoryRows(QStringLiteral("C:\\Users"));
    QStringList shown;
    for (const TDirectoryRow& r : rows)
        shown.append(QStringLiteral("%1|%2|%3|%4").arg(r.Name, r.Path).arg(r.Level).arg(r.Open));
    EXPECT_EQ(shown,
        (QStringList {"C:\\|C:\\|0|1", "Users|C:\\Users|1|1", "alpha|C:\\Users\\alpha|2|0", "Beta|C:\\Users\\Beta|2|0",
            "Operator1|C:\\Users\\Operator1|2|0"}));

    rows = DirectoryRows(QStringLiteral("D:\\"));
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[1].Path, QStringLiteral("D:\\Exports"));
    EXPECT_EQ(rows[1].Level, 1);
}
