// The CSV export of the table view over runs of the generated reader installation, opened into the real workflow
// tree controller, against checked-in files, byte for byte. With KIVO_UPDATE_GOLDEN=1 in the environment the tests
// write the files instead (then review the difference).
#include "app/trees/WorkflowGUIController.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessChain.h"
#include "tests/app/trees/TableRunFixture.h"
#include "tools/harness/TempDir.h"
#include "views/table/TableViewController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace table_csv_golden_test {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares with the checked-in file, or writes it when asked to.
void ExpectGolden(const QString& name, const QByteArray& data)
{
    const QString path = QStringLiteral(KIVO_SOURCE_DIR "/tests/app/trees/golden/") + name;
    if (qEnvironmentVariableIntValue("KIVO_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(data);
        return;
    }
    const QByteArray expected = ReadFile(path);
    ASSERT_FALSE(expected.isEmpty()) << "no golden file " << path.toStdString();
    if (expected == data)
        return;
    // The first differing line says more than two whole files.
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = data.split('\n');
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i)
        if (want.value(i) != got.value(i)) {
            ADD_FAILURE() << path.toStdString() << " line " << i + 1 << "\nexpected: " << want.value(i).toStdString()
                          << "\nactual:   " << got.value(i).toStdString();
            return;
        }
}

// The CSV settings and the mode, restored afterwards.
class CsvSettings {
public:
    CsvSettings(const QString& separator, bool withHeader)
        : m_separator(CsvSeparator)
        , m_withHeader(CsvWithHeader)
        , m_overwrite(CsvOverwriteWithoutAsking)
    {
        CsvSeparator = separator;
        CsvWithHeader = withHeader;
        CsvOverwriteWithoutAsking = true;
    }
    ~CsvSettings()
    {
        CsvSeparator = m_separator;
        CsvWithHeader = m_withHeader;
        CsvOverwriteWithoutAsking = m_overwrite;
    }

private:
    QString m_separator;
    bool m_withHeader, m_overwrite;
};

class TableCsvGolden : public TableRunFixture {
protected:
    QByteArray exportCsv(const THeaderInfo& header)
    {
        const QString file = dir.FilePath(QStringLiteral("table.csv"));
        EXPECT_EQ(table.ExportCSV(file, header, {}), 0);
        return ReadFile(file);
    }
};

// Run 2 with all cycles and the header block; B03 misses a value ("n.a.").
TEST_F(TableCsvGolden, AllCyclesOfRun2WithHeader)
{
    // The cycle box is disabled while all cycles are shown.
    ASSERT_TRUE(open(2, 30, {false, 30, 1}));
    const CsvSettings settings(QStringLiteral(";"), true);
    const QByteArray data = exportCsv(Header(2));
    EXPECT_TRUE(data.contains("\r\nWell Row;Well Col;Content;1 - 1 0 min"));
    EXPECT_TRUE(data.contains(";n.a.;")) << "B03 misses a value";
    ExpectGolden(QStringLiteral("table-run2-all.csv"), data);
}

// Run 2, the fifth cycle, under "," without header; then sorted descending by content and grouped by it: the
// file holds the data rows in display order.
TEST_F(TableCsvGolden, OneCycleOfRun2SortedAndGrouped)
{
    ASSERT_TRUE(open(2, 30, {true, 30, 5}));
    const CsvSettings settings(QStringLiteral(","), false);
    ExpectGolden(QStringLiteral("table-run2-cycle5.csv"), exportCsv(Header(2)));
    int32_t content = -1;
    for (size_t i = 0; i < table.Columns().size(); ++i)
        if (table.Columns()[i].Header.Caption == u"Content")
            content = int32_t(i);
    ASSERT_GE(content, 0);
    table.HeaderClicked(content, false);
    table.HeaderClicked(content, false);
    table.GroupByColumns({content});
    ExpectGolden(QStringLiteral("table-run2-cycle5-grouped.csv"), exportCsv(Header(2)));
}

// Run 3 has the "Group" column.
TEST_F(TableCsvGolden, Run3WithItsGroupColumn)
{
    ASSERT_TRUE(open(3, 1, {false, 1, 1}));
    EXPECT_TRUE(table.GroupColumn());
    const CsvSettings settings(QStringLiteral(";"), true);
    const QByteArray data = exportCsv(Header(3));
    EXPECT_TRUE(data.contains("\r\nWell Row;Well Col;Content;Group;1;2;\r\n"));
    ExpectGolden(QStringLiteral("table-run3.csv"), data);
}

// Run 1 measured absorbances: its CSV holds OD values with their decimals, neither whole units ("1" for 1.4791)
// nor engineering forms ("451.8E-3").
TEST_F(TableCsvGolden, Run1WritesItsAbsorbancesAsOD)
{
    const struct MeasTypeKept {
        TMessTypID saved = ProgramState().CurrentMeasType;
        ~MeasTypeKept() { ProgramState().CurrentMeasType = saved; }
    } kept;
    ProgramState().CurrentMeasType = MESSID_ABSORP; // as the main window sets it for the run
    ASSERT_TRUE(open(1, 1, {false, 1, 1}));
    const CsvSettings settings(QStringLiteral(";"), false);
    const QList<QByteArray> lines = exportCsv(Header(1)).split('\n');
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size() && header < 0; ++i)
        if (lines[i].startsWith("Well Row;Well Col;Content;"))
            header = i;
    ASSERT_GE(header, 0);
    const QRegularExpression od(QStringLiteral("^\\d\\.\\d{1,3}$"));
    int values = 0, aboveOne = 0;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].trimmed().split(';');
        for (qsizetype f = 3; f < fields.size(); ++f) {
            const QString field = QString::fromLatin1(fields[f]);
            if (field.isEmpty() || field == QLatin1String("n.a."))
                continue;
            ++values;
            aboveOne += field.startsWith(QLatin1Char('1')) ? 1 : 0;
            EXPECT_TRUE(od.match(field).hasMatch()) << "line " << i + 1 << ": " << field.toStdString();
        }
    }
    EXPECT_GE(values, 8);
    EXPECT_GT(aboveOne, 0) << "the standards above 1 OD";
}

} // namespace table_csv_golden_test
