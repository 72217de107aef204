// Merging test runs on copies of the generated reader installation: the cycle merge of runs 2 and 10, the
// chromatic merge of runs 1 and 11, the checks and their state codes on tables changed with the raw DBF layer, the
// refusals, and failures at every step of the merge.
#include "data/testruns/TestRunMerge.h"
#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedCredentialsHandler.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberFormats.h"
#include "data/ExpImpManager.h"
#include "data/rules/ParameterList.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/BusinessLayer.h"
#include "data/testruns/DatabaseBusySection.h"
#include "data/testruns/TestRun.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"
#include "platform/FileFailureHook.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "tests/data/DalFixture.h"
#include "tests/data/dbase/DbaseFixtures.h"
#include "tests/data/testruns/DataMapperRuns.h"
#include "tests/data/testruns/ReaderOpening.h"
#include "tests/data/testruns/TestRunFakes.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace kivo::test {
namespace {

const QString kMergeDb = QStringLiteral("ReaderUser");

using MergeRecord = std::map<std::string, std::string>;

// The run's record; empty when the run has none.
MergeRecord mergeRecordOf(const QString& dbf, int run)
{
    const TestRunRecords records = ReadTestRunRecords(dbf);
    const auto found = records.find(run);
    return found == records.end() ? MergeRecord() : found->second;
}

bool mergeSetRunValue(const QString& dbf, int run, const char* field, const std::string& text)
{
    return EditRunRecord(dbf, run, [&](dbfio::Table& t, int r) { return t.setValue(r, field, text); });
}

// Appends a copy of a run's record under a new number.
bool mergeCopyRecord(const QString& dbf, int run, int newRun)
{
    return EditRunRecord(dbf, run, [&](dbfio::Table& t, int r) {
        const int added = t.appendRecord(t.raw(r));
        return t.setNumber(added, "NR", newRun);
    });
}

// Rewrites a measurement table with other fields: values are kept by field name, new fields stay blank; `edit` may
// change the records afterwards.
void mergeRewriteTable(const QString& path, const std::function<void(std::vector<dbfio::Field>&)>& fields,
    const std::function<void(dbfio::Table&)>& edit = {})
{
    const std::string file = QFile::encodeName(path).toStdString();
    std::vector<dbfio::Field> defs;
    std::vector<std::map<std::string, std::string>> rows;
    {
        dbfio::Table old;
        ASSERT_TRUE(old.open(file, false)) << old.error();
        defs = old.fields();
        for (int r = 0; r < old.recordCount(); ++r) {
            auto& row = rows.emplace_back();
            for (int f = 0; f < int(defs.size()); ++f)
                row[defs[size_t(f)].name] = old.value(r, f);
        }
    }
    fields(defs);
    for (dbfio::Field& f : defs)
        f.offset = 0;
    ASSERT_TRUE(QFile::remove(path));
    dbfio::Table t;
    ASSERT_TRUE(t.create(file, dbfio::Level::Dbase3, defs)) << t.error();
    for (const auto& row : rows) {
        const int r = t.appendRecord();
        for (const auto& [name, text] : row)
            if (t.fieldIndex(name) >= 0) {
                ASSERT_TRUE(t.setValue(r, name, text)) << name << ": " << t.error();
            }
    }
    if (edit)
        edit(t);
    ASSERT_TRUE(t.close()) << t.error();
}

// Cycle fields M<from>..M<to> N(16,4), inserted before the field `before`.
void mergeInsertCycles(std::vector<dbfio::Field>& defs, int from, int to, const std::string& before)
{
    auto at = std::find_if(defs.begin(), defs.end(), [&](const dbfio::Field& f) { return f.name == before; });
    std::vector<dbfio::Field> cycles;
    for (int m = from; m <= to; ++m)
        cycles.push_back(dbfio::Field {"M" + std::to_string(m), 'N', 16, 4});
    defs.insert(at, cycles.begin(), cycles.end());
}

std::vector<std::string> mergeFieldNames(const QString& path)
{
    dbfio::Table t;
    EXPECT_TRUE(t.open(QFile::encodeName(path).toStdString(), false)) << t.error();
    std::vector<std::string> names;
    for (const dbfio::Field& f : t.fields())
        names.push_back(f.name);
    return names;
}

// The installation copy of the opening tests, changed by `prepare` before it starts, with the merge's helpers.
class MergeInstallation : public ReaderOpening {
public:
    // realBusiness: the program's business layer writes the audit entries instead of the recording one.
    explicit MergeInstallation(const QString& variant = QStringLiteral("base"),
        const std::function<void(MergeInstallation&)>& prepare = {}, bool realBusiness = false)
        : ReaderOpening(variant, TDeferredStart {})
    {
        if (prepare)
            prepare(*this);
        if (realBusiness) {
            m_business.emplace();
            m_businessInstall.emplace(BusinessLayerInstance(), &*m_business);
        }
        Start();
    }
    ~MergeInstallation()
    {
        Manager.reset();
        m_businessInstall.reset();
        m_business.reset();
        SetDecimalSeparatorMode(m_separatorMode);
        SetFormatSettings(m_formats);
    }
    MergeInstallation(const MergeInstallation&) = delete;
    MergeInstallation& operator=(const MergeInstallation&) = delete;

    QString Data(const QString& file) const
    {
        return Installation().Native(QStringLiteral("Users/Operator1/Data/") + file);
    }
    QString TestRuns() const { return Data(QStringLiteral("TESTRUN.DBF")); }
    QString Table(int run) const { return Data(QStringLiteral("%1.DBF").arg(run)); }
    int Check(int run) { return Libraries.CheckHashValue(kOpeningRunPath, run); }
    bool Rehash(int run) { return Libraries.CalcHashValue(kOpeningRunPath, run); }
    // The check of the kind's manager alone.
    uint8_t CheckMerge(uint8_t kind, int a, int b)
    {
        std::unique_ptr<TCopyManager> manager = CreateCopyManager(kind, GetTestrunSemaMap(), a, b, kMergeDb, nullptr);
        return manager ? manager->CheckMerge() : 255;
    }
    // The manager's merge alone (no hash check of the runs before), with the new hash its record change gives.
    uint8_t MergeDirectly(uint8_t kind, int a, int b)
    {
        TDatabaseBusySection busy;
        std::unique_ptr<TCopyManager> manager = CreateCopyManager(kind, GetTestrunSemaMap(), a, b, kMergeDb, &busy);
        uint8_t state = 255;
        if (manager->Merge(state)) {
            EXPECT_TRUE(Rehash(manager->Target()));
        }
        return state;
    }
    // Files of the data folder besides the runs' tables and the test-run table.
    QStringList Leftovers() const
    {
        QStringList files;
        for (const QString& name : QDir(Data(QString())).entryList(QDir::Files))
            if (name.contains(QLatin1String("tmp"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(".bak"))
                || name.endsWith(QLatin1String(".new")))
                files << name;
        return files;
    }

private:
    // The business layer sets its own separators.
    uint16_t m_separatorMode = GetDecimalSeparatorMode();
    TFormatSettings m_formats = GetFormatSettings();
    std::optional<TBusinessLayer> m_business;
    std::optional<TScopedInstall<IBusinessLayer>> m_businessInstall;
};

// Both runs as they are stored: their records and the bytes of their tables.
struct MergeSnapshot {
    MergeRecord Target, Source;
    QByteArray TargetTable, SourceTable;
    friend bool operator==(const MergeSnapshot&, const MergeSnapshot&) = default;
};

MergeSnapshot mergeSnapshot(const MergeInstallation& m, int target, int source)
{
    return {mergeRecordOf(m.TestRuns(), target), mergeRecordOf(m.TestRuns(), source), ReadAll(m.Table(target)),
        ReadAll(m.Table(source))};
}

int32_t mergeParameter(const TParameterList& parameters, TSemaId id)
{
    int32_t value = -1;
    EXPECT_TRUE(parameters.GetIntValue(id, 0, value));
    return value;
}

} // namespace

TEST(TestRunMerge, CyclesOfRuns2And10)
{
    // A joined table left behind by an interrupted merge is never taken for this one's.
    MergeInstallation m(
        QStringLiteral("base"),
        [](MergeInstallation& m) { ASSERT_TRUE(QFile::copy(m.Table(4), m.Data(QStringLiteral("2tmp.DBF")))); }, true);
    // Copies: an open table is never replaced or removed.
    TempDir copies;
    ASSERT_TRUE(QFile::copy(m.Table(10), copies.FilePath(QStringLiteral("10.DBF"))));
    dbfio::Table before;
    ASSERT_TRUE(before.open(QFile::encodeName(copies.FilePath(QStringLiteral("10.DBF"))).toStdString(), false));

    uint8_t state = 255;
    EXPECT_EQ(m.Manager->MergeTestruns(10, 2, state, mkCycles), 0);
    EXPECT_EQ(state, msMerged);

    dbfio::Table merged;
    ASSERT_TRUE(merged.open(QFile::encodeName(m.Table(2)).toStdString(), false)) << merged.error();
    std::vector<std::string> expected {"WELLNUM", "CONTENT", "CH"};
    for (int c = 1; c <= 40; ++c)
        expected.push_back("M" + std::to_string(c));
    for (const char* rest : {"KONZ_MANT", "KONZ_CHAR", "DILUTION", "MTIME", "TEMP", "VOLPUMP1", "VOLPUMP2", "VOLPUMP3",
             "VOLPUMP4", "SAMPLEID"})
        expected.push_back(rest);
    EXPECT_EQ(mergeFieldNames(m.Table(2)), expected);
    ASSERT_EQ(merged.recordCount(), before.recordCount());
    // The cycle times go on from 960 s, 30 s apart; the values are run 10's.
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(std::stod(merged.value(0, "M" + std::to_string(31 + c))), 960.0 + 30 * c) << c;
        for (int r = 1; r < merged.recordCount(); r += 17)
            EXPECT_EQ(merged.value(r, "M" + std::to_string(31 + c)), before.value(r, "M" + std::to_string(1 + c)));
    }
    EXPECT_EQ(std::stod(merged.value(0, "M30")), 870.0);

    const MergeRecord record = mergeRecordOf(m.TestRuns(), 2);
    EXPECT_EQ(record.at("KINWIN1"), "20");
    EXPECT_EQ(record.at("KINWIN2"), "20");
    EXPECT_EQ(record.at("MODE"), "25");
    EXPECT_TRUE(mergeRecordOf(m.TestRuns(), 10).empty());
    EXPECT_FALSE(QFile::exists(m.Table(10)));
    EXPECT_TRUE(m.Leftovers().isEmpty()) << m.Leftovers().join(' ').toStdString();
    EXPECT_TRUE(QString::fromStdString(record.at("AUDIT"))
                    .endsWith(QStringLiteral("Appended test run 10 to this test run (added data as new cycle(s))")))
        << record.at("AUDIT");
    EXPECT_EQ(m.Check(2), hcUnchanged);
    // The entry is a step of the merge, which gives the new hash itself: nothing reads as a failed write.
    EXPECT_EQ(m.Errors().Count(), 0);

    // The merged run opens with the cycle count its kinetic windows give.
    int32_t number = 2;
    std::unique_ptr<TParameterList> parameters;
    std::unique_ptr<TPlateManager> plates;
    std::unique_ptr<TSpectraDataGroup> spectra;
    QString hash, version;
    bool aborted = false;
    const TMeasuredData data = m.Manager->OpenTestRun(number, parameters, plates, hash, version, aborted, spectra);
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(parameters);
    EXPECT_EQ(mergeParameter(*parameters, SP_NoOfCycles), 40);
    EXPECT_EQ(mergeParameter(*parameters, SP_NoOfChroma), 2);
    EXPECT_EQ(data.size(), 2u);
}

TEST(TestRunMerge, ChromaticsOfRuns1And11)
{
    MergeInstallation m(QStringLiteral("base"), {}, true);
    TempDir copies;
    ASSERT_TRUE(QFile::copy(m.Table(1), copies.FilePath(QStringLiteral("1.DBF"))));
    ASSERT_TRUE(QFile::copy(m.Table(11), copies.FilePath(QStringLiteral("11.DBF"))));
    dbfio::Table target, source;
    ASSERT_TRUE(target.open(QFile::encodeName(copies.FilePath(QStringLiteral("1.DBF"))).toStdString(), false));
    ASSERT_TRUE(source.open(QFile::encodeName(copies.FilePath(QStringLiteral("11.DBF"))).toStdString(), false));

    uint8_t state = 255;
    EXPECT_EQ(m.Manager->MergeTestruns(1, 11, state, mkChromatics), 0);
    EXPECT_EQ(state, msMerged);

    dbfio::Table merged;
    ASSERT_TRUE(merged.open(QFile::encodeName(m.Table(1)).toStdString(), false)) << merged.error();
    // The time and second-value rows come once; every other row is followed by the source's row of that well as
    // chromatic 2, its times moved by the later start (15:30:00 less 14:02:33).
    ASSERT_EQ(merged.recordCount(), target.recordCount() + source.recordCount() - 2);
    EXPECT_EQ(merged.value(0, "CH"), target.value(0, "CH"));
    EXPECT_EQ(merged.value(1, "CH"), target.value(1, "CH"));
    for (int r = 2, t = 2, s = 2; r < merged.recordCount(); r += 2, ++t, ++s) {
        SCOPED_TRACE(r);
        EXPECT_EQ(merged.raw(r), target.raw(t));
        EXPECT_EQ(merged.value(r + 1, "WELLNUM"), target.value(t, "WELLNUM"));
        EXPECT_EQ(merged.value(r + 1, "CH"), "2");
        EXPECT_EQ(merged.value(r + 1, "M1"), source.value(s, "M1"));
        const std::string time = source.value(s, "MTIME");
        if (time.find_first_not_of(' ') != std::string::npos) {
            EXPECT_DOUBLE_EQ(std::stod(merged.value(r + 1, "MTIME")), std::stod(time) + 5247);
        }
    }
    const MergeRecord record = mergeRecordOf(m.TestRuns(), 1);
    EXPECT_EQ(record.at("EXFILT"), "450;620;");
    EXPECT_EQ(record.at("NOCHROMA"), "2");
    EXPECT_EQ(record.at("MESSTYP"), "3");
    EXPECT_TRUE(mergeRecordOf(m.TestRuns(), 11).empty());
    EXPECT_FALSE(QFile::exists(m.Table(11)));
    EXPECT_TRUE(m.Leftovers().isEmpty()) << m.Leftovers().join(' ').toStdString();
    EXPECT_TRUE(
        QString::fromStdString(record.at("AUDIT"))
            .endsWith(QStringLiteral("Appended test run 11 to this test run (added data as new wavelength(s))")))
        << record.at("AUDIT");
    EXPECT_EQ(m.Check(1), hcUnchanged);
}

// The checks of the managers, each on an installation changed before the test-run map is read.
TEST(TestRunMerge, StateCodes)
{
    struct Case {
        const char* name;
        const char* variant;
        std::function<void(MergeInstallation&)> prepare;
        uint8_t kind;
        int a, b;
        uint8_t state;
        const char* readerCode = "HA";
    };
    auto setValue = [](int run, const char* field, const char* text) {
        return [=](MergeInstallation& m) { ASSERT_TRUE(mergeSetRunValue(m.TestRuns(), run, field, text)); };
    };
    auto both = [](std::function<void(MergeInstallation&)> a, std::function<void(MergeInstallation&)> b) {
        return [=](MergeInstallation& m) {
            a(m);
            b(m);
        };
    };
    // A second spectrum: run 13, a copy of run 4.
    auto secondSpectrum = [](MergeInstallation& m) {
        ASSERT_TRUE(mergeCopyRecord(m.TestRuns(), 4, 13));
        ASSERT_TRUE(QFile::copy(m.Table(4), m.Table(13)));
    };
    // The well scan compared by the map: the layout read from WELLSHAPE.
    auto scanLayoutInMap = [](MergeInstallation& m) {
        const QString path = m.Installation().Native(QStringLiteral("Program/System/Mapping/DbMap.xml"));
        QByteArray xml = ReadAll(path);
        const qsizetype start = xml.indexOf("<ListElem ID=\"25\" ClassType=\"TDBFldSema\"><SemaId>SP_ScanMode<");
        ASSERT_GE(start, 0);
        const qsizetype end = xml.indexOf("<ListElem ID=\"26\"", start);
        QByteArray rule = xml.mid(start, end - start);
        rule.replace("ID=\"25\" ClassType=\"TDBFldSema\"><SemaId>SP_ScanMode",
            "ID=\"900\" ClassType=\"TDBFldSema\"><SemaId>SP_ScanLayout");
        rule.replace("<SourceName>SCANMODE<", "<SourceName>WELLSHAPE<");
        xml.insert(end, rule);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(xml) == xml.size());
    };
    auto extraField = [](int run, const char* name, char type, int length, const char* before) {
        return [=](MergeInstallation& m) {
            mergeRewriteTable(m.Table(run), [=](std::vector<dbfio::Field>& defs) {
                auto at
                    = std::find_if(defs.begin(), defs.end(), [&](const dbfio::Field& f) { return f.name == before; });
                defs.insert(at, dbfio::Field {name, type, length, 0});
            });
        };
    };
    // Run 10 with that many cycles (blank) in its table and its kinetic window.
    auto sourceCycles = [](int cycles) {
        return [=](MergeInstallation& m) {
            mergeRewriteTable(m.Table(10),
                [&](std::vector<dbfio::Field>& defs) { mergeInsertCycles(defs, 11, cycles, "KONZ_MANT"); });
            ASSERT_TRUE(mergeSetRunValue(m.TestRuns(), 10, "KINWIN1", std::to_string(cycles)));
        };
    };
    // Run 2 with that many more text fields of 254 bytes (577 bytes per record before).
    auto wideTarget = [](int fields) {
        return [=](MergeInstallation& m) {
            mergeRewriteTable(m.Table(2), [&](std::vector<dbfio::Field>& defs) {
                for (int i = 0; i < fields; ++i)
                    defs.insert(defs.end() - 1, dbfio::Field {"NOTE" + std::to_string(i), 'C', 254, 0});
            });
        };
    };
    auto renameWell = [](int run, int record, const char* field, const char* text) {
        return [=](MergeInstallation& m) {
            dbfio::Table t;
            ASSERT_TRUE(t.open(QFile::encodeName(m.Table(run)).toStdString(), true));
            ASSERT_TRUE(t.setValue(record, field, text) && t.close());
        };
    };
    // The run's table without its last `count` records.
    auto dropLastRecords = [](int run, int count) {
        return [=](MergeInstallation& m) {
            const std::string file = QFile::encodeName(m.Table(run)).toStdString();
            std::vector<dbfio::Field> defs;
            std::vector<std::string> rows;
            {
                dbfio::Table old;
                ASSERT_TRUE(old.open(file, false)) << old.error();
                defs = old.fields();
                for (int r = 0; r + count < old.recordCount(); ++r)
                    rows.emplace_back(old.raw(r));
            }
            for (dbfio::Field& f : defs)
                f.offset = 0;
            ASSERT_TRUE(QFile::remove(m.Table(run)));
            dbfio::Table t;
            ASSERT_TRUE(t.create(file, dbfio::Level::Dbase3, defs)) << t.error();
            for (const std::string& row : rows)
                t.appendRecord(row);
            ASSERT_TRUE(t.close()) << t.error();
        };
    };
    const std::vector<Case> cases {
        {"cycles of runs 2 and 10", "base", {}, mkCycles, 2, 10, msMerged},
        {"a run merged with itself", "base", {}, mkCycles, 2, 2, msError},
        {"different measurement modes", "base", setValue(10, "MEASMODE", "0"), mkCycles, 2, 10, msMeasMode},
        {"an orbital scan beside none", "base", both(scanLayoutInMap, setValue(10, "SCANMODE", "1")), mkCycles, 2, 10,
            msMerged},
        {"a matrix scan beside none", "base", both(scanLayoutInMap, setValue(10, "SCANMODE", "2")), mkCycles, 2, 10,
            msWellScan},
        {"matrix scans of other layouts", "base",
            both(scanLayoutInMap,
                both(
                    both(setValue(2, "SCANMODE", "2"), setValue(10, "SCANMODE", "2")), setValue(10, "WELLSHAPE", "1"))),
            mkCycles, 2, 10, msWellScan},
        {"equal matrix scans", "base",
            both(scanLayoutInMap, both(setValue(2, "SCANMODE", "2"), setValue(10, "SCANMODE", "2"))), mkCycles, 2, 10,
            msMerged},
        {"cycles: another content", "base", renameWell(10, 5, "CONTENT", "X99"), mkCycles, 2, 10, msLayout},
        {"chromatics: another well", "base", renameWell(11, 7, "WELLNUM", "Z01"), mkChromatics, 1, 11, msLayout},
        {"chromatics: a source without the last wells", "base", dropLastRecords(11, 3), mkChromatics, 1, 11, msLayout},
        {"chromatics: a target without the last wells", "base", dropLastRecords(1, 3), mkChromatics, 1, 11, msLayout},
        {"chromatics of runs 1 and 11", "base", {}, mkChromatics, 1, 11, msMerged},
        {"9 chromatics in a field of width 1", "chroma-width-1", setValue(1, "NOCHROMA", "8"), mkChromatics, 1, 11,
            msMerged},
        {"10 chromatics in a field of width 1", "chroma-width-1", setValue(1, "NOCHROMA", "9"), mkChromatics, 1, 11,
            msChromatics},
        {"a dual emission target of 4 counts twice", "chroma-width-1",
            both(setValue(1, "MESSTYP", "8"), setValue(1, "NOCHROMA", "4")), mkChromatics, 1, 11, msMerged, "QU"},
        {"a dual emission target of 5 counts twice", "chroma-width-1",
            both(setValue(1, "MESSTYP", "8"), setValue(1, "NOCHROMA", "5")), mkChromatics, 1, 11, msChromatics, "QU"},
        {"a dual emission source counts twice", "chroma-width-1",
            both(setValue(11, "MESSTYP", "8"), setValue(1, "NOCHROMA", "8")), mkChromatics, 1, 11, msChromatics, "QU"},
        {"two dual emission runs both count twice", "chroma-width-1",
            both(both(setValue(1, "MESSTYP", "8"), setValue(11, "MESSTYP", "8")), setValue(1, "NOCHROMA", "4")),
            mkChromatics, 1, 11, msChromatics, "QU"},
        // Elsewhere a second channel would be read as chromatics and the source's rows never.
        {"a dual emission source on other readers", "chroma-width-1",
            both(setValue(11, "MESSTYP", "8"), setValue(1, "NOCHROMA", "8")), mkChromatics, 1, 11, msLayout},
        {"a dual emission target on other readers", "base", setValue(1, "MESSTYP", "8"), mkChromatics, 1, 11, msLayout},
        {"chromatics: other field counts", "base", extraField(11, "M2", 'N', 16, "KONZ_MANT"), mkChromatics, 1, 11,
            msFieldCount},
        // Fields are copied by name: one the target lacks would be lost with the source run.
        {"chromatics: a source field the target lacks", "base",
            both(extraField(11, "M2", 'N', 16, "KONZ_MANT"), extraField(1, "REMARK", 'N', 16, "KONZ_MANT")),
            mkChromatics, 1, 11, msFieldCount},
        {"chromatics: a sample id only the source has", "base",
            [](MergeInstallation& m) {
                mergeRewriteTable(m.Table(1), [](std::vector<dbfio::Field>& defs) { defs.pop_back(); });
            },
            mkChromatics, 1, 11, msMerged},
        {"128 fields", "base", sourceCycles(85), mkCycles, 2, 10, msMerged},
        {"129 fields", "base", sourceCycles(86), mkCycles, 2, 10, msFieldCount},
        {"a record of 4039 bytes", "base", wideTarget(13), mkCycles, 2, 10, msFieldCount},
        {"a record of 3785 bytes", "base", wideTarget(12), mkCycles, 2, 10, msMerged},
        {"cycles of a spectrum", "base", secondSpectrum, mkCycles, 4, 13, msSpectrum},
        {"chromatics of a spectrum", "base", secondSpectrum, mkChromatics, 4, 13, msSpectrum},
        {"two spectra", "base", secondSpectrum, mkSpectrum, 4, 13, msMerged},
        {"spectra of other ranges", "base", both(secondSpectrum, setValue(13, "LAMBDARNG", "400-690")), mkSpectrum, 4,
            13, msLambdaRange},
        {"a spectrum merge of cycle runs", "base", {}, mkSpectrum, 2, 10, msNotSpectra},
        {"a spectrum merge of one spectrum", "base", {}, mkSpectrum, 1, 4, msNotSpectra},
        {"cycles: the source started earlier", "base", setValue(10, "DATE", "2024-03-04"), mkCycles, 2, 10,
            msStartedEarlier},
        {"chromatics: the source started earlier", "base", setValue(11, "TIME", "14:02:32"), mkChromatics, 1, 11,
            msStartedEarlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergeInstallation m(QLatin1String(c.variant), c.prepare);
        ScopedReader reader(QLatin1String(c.readerCode), QStringLiteral("5.20"));
        EXPECT_EQ(m.CheckMerge(c.kind, c.a, c.b), c.state);
        if (c.a == c.b) {
            EXPECT_EQ(m.Errors().Last().UserText, "CopyManager: Error! Test run can not be merged to itself!");
        }
    }
}

TEST(TestRunMerge, SpecialTablesMergeAsTheyShould)
{
    {
        // A "PLATZ" field takes the place of the new cycles and goes.
        MergeInstallation m(QStringLiteral("base"), [](MergeInstallation& m) {
            mergeRewriteTable(m.Table(2), [](std::vector<dbfio::Field>& defs) {
                auto at = std::find_if(
                    defs.begin(), defs.end(), [](const dbfio::Field& f) { return f.name == "KONZ_MANT"; });
                defs.insert(at, dbfio::Field {"PLATZ", 'C', 4, 0});
            });
        });
        EXPECT_EQ(m.MergeDirectly(mkCycles, 2, 10), msMerged);
        const std::vector<std::string> names = mergeFieldNames(m.Table(2));
        ASSERT_EQ(names.size(), 53u);
        EXPECT_EQ(std::count(names.begin(), names.end(), "PLATZ"), 0);
        EXPECT_EQ(names[33], "M31");
        EXPECT_EQ(names[42], "M40");
        EXPECT_EQ(names[43], "KONZ_MANT");
        EXPECT_EQ(m.Check(2), hcUnchanged);
    }
    {
        // Two spectra: the cycles follow the four leading fields.
        MergeInstallation m(QStringLiteral("base"), [](MergeInstallation& m) {
            ASSERT_TRUE(mergeCopyRecord(m.TestRuns(), 4, 13));
            ASSERT_TRUE(mergeSetRunValue(m.TestRuns(), 13, "TIME", "15:05:47"));
            ASSERT_TRUE(QFile::copy(m.Table(4), m.Table(13)));
        });
        EXPECT_EQ(m.MergeDirectly(mkSpectrum, 4, 13), msMerged);
        const std::vector<std::string> names = mergeFieldNames(m.Table(4));
        ASSERT_GE(names.size(), 7u);
        EXPECT_EQ(std::vector<std::string>(names.begin() + 3, names.begin() + 7),
            std::vector<std::string>({"WAVELENGTH", "M1", "M2", "KONZ_MANT"}));
        dbfio::Table merged;
        ASSERT_TRUE(merged.open(QFile::encodeName(m.Table(4)).toStdString(), false));
        EXPECT_EQ(merged.value(0, "M2"), "600.0000");
        EXPECT_EQ(merged.value(5, "M2"), merged.value(5, "M1"));
        EXPECT_EQ(mergeRecordOf(m.TestRuns(), 4).at("KINWIN1"), "2");
        EXPECT_EQ(m.Check(4), hcUnchanged);
    }
    {
        // Dual emission on a "QU" reader: the target's texts and chromatics count twice, its type becomes single.
        MergeInstallation m(QStringLiteral("base"), [](MergeInstallation& m) {
            ASSERT_TRUE(mergeSetRunValue(m.TestRuns(), 1, "MESSTYP", "8"));
            ASSERT_TRUE(mergeSetRunValue(m.TestRuns(), 1, "EMFILTB", "535;"));
            ASSERT_TRUE(mergeSetRunValue(m.TestRuns(), 1, "GAINB", "90;"));
        });
        ScopedReader reader(QStringLiteral("QU"), QStringLiteral("5.20"));
        const MergeRecord target = mergeRecordOf(m.TestRuns(), 1);
        const MergeRecord source = mergeRecordOf(m.TestRuns(), 11);
        EXPECT_EQ(m.MergeDirectly(mkChromatics, 1, 11), msMerged);
        const MergeRecord record = mergeRecordOf(m.TestRuns(), 1);
        EXPECT_EQ(record.at("MESSTYP"), "1");
        EXPECT_EQ(record.at("NOCHROMA"), "3");
        EXPECT_EQ(record.at("EXFILT"), "450;450;620;");
        EXPECT_EQ(record.at("EMFILT"), target.at("EMFILT") + "535;" + source.at("EMFILT"));
        EXPECT_EQ(record.at("GAIN"), target.at("GAIN") + "90;" + source.at("GAIN"));
        EXPECT_EQ(record.at("EMFILTB"), "");
        EXPECT_EQ(record.at("GAINB"), "");
        EXPECT_EQ(m.Check(1), hcUnchanged);
    }
}

TEST(TestRunMerge, RefusedRunsAndOpenRuns)
{
    MergeInstallation m;
    // Run 7 fails its check, run 5 is signed: refused, named, nothing changed.
    for (const auto& [failing, other] : {std::pair {7, 1}, std::pair {1, 5}}) {
        const int named = failing == 7 ? 7 : 5;
        SCOPED_TRACE(named);
        const MergeSnapshot before = mergeSnapshot(m, std::min(failing, other), std::max(failing, other));
        m.Boxes.Clear();
        uint8_t state = 255;
        EXPECT_EQ(m.Manager->MergeTestruns(failing, other, state, mkChromatics), 1);
        EXPECT_EQ(state, msError);
        ASSERT_EQ(m.Boxes.Count(), 1);
        EXPECT_TRUE(m.Boxes.Last().Text.startsWith(QStringLiteral("Test run no. %1 ").arg(named)))
            << m.Boxes.Last().Text.toStdString();
        EXPECT_EQ(mergeSnapshot(m, std::min(failing, other), std::max(failing, other)), before);
        EXPECT_TRUE(m.Business.Entries.isEmpty());
    }
    // An open run: cancelled, nothing happens; confirmed, it is closed first.
    m.Processes.Chain = std::make_unique<FakeProcessChain>();
    m.Processes.Chain->TestRunNo = 10;
    QList<int32_t> closed;
    m.Manager->SetCloseTestRunEvent([&](int32_t number) {
        closed << number;
        m.Processes.Chain.reset();
    });
    const MergeSnapshot before = mergeSnapshot(m, 2, 10);
    uint8_t state = 255;
    m.Boxes.EnqueueButton(2);
    EXPECT_EQ(m.Manager->MergeTestruns(2, 10, state, mkCycles), 2);
    EXPECT_EQ(m.Boxes.Last().Text, "Test run no. 10 is opened!\rClose and merge the test run?");
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_EQ(mergeSnapshot(m, 2, 10), before);
    m.Boxes.EnqueueButton(1);
    EXPECT_EQ(m.Manager->MergeTestruns(2, 10, state, mkCycles), 0);
    EXPECT_EQ(state, msMerged);
    EXPECT_EQ(closed, QList<int32_t>({10}));
}

// A failure at each step of the cycle merge of runs 2 and 10: up to the stored protocol fields both runs stay as
// they were and verify; afterwards the merge is finished at once by its recovery, and where that fails too (a step
// that keeps failing) its journal stays for the next start, which finishes it.
TEST(TestRunMerge, FailuresLeaveBothRunsOrTheMergedRun)
{
    enum Outcome { BothIntact, Merged, MergedUnhashed };
    struct Case {
        const char* name;
        FileCall call;
        int nth;
        QString file; // below the data folder
        uint8_t state;
        Outcome outcome;
        bool auditRefused = false;
        bool realBusiness = false;
        QString heldOpen = QString(); // a table another user has open
        const char* library = nullptr; // the export/import library instead of the built one
    };
    const std::vector<Case> cases {
        {"creating the joined table", FileCall::Open, 1, "2tmp.DBF.new", msCopy, BothIntact},
        {"committing the joined table", FileCall::Write, 1, "2tmp.DBF", msCopy, BothIntact},
        {"renaming the target's table", FileCall::Rename, 1, "2.DBF", msReplace, BothIntact},
        {"renaming the joined table", FileCall::Rename, 1, "2tmp.DBF", msReplace, BothIntact},
        {"storing the protocol fields", FileCall::Write, 1, "TESTRUN.DBF", msReplace, BothIntact},
        {"marking the source deleted", FileCall::Write, 2, "TESTRUN.DBF", msMerged, Merged},
        {"removing the source's table", FileCall::Unlink, 1, "10.DBF", msMerged, Merged},
        {"the source's table open elsewhere", FileCall::Write, 1, "nothing", msReplace, BothIntact, false, false,
            "10.DBF"},
        {"the target's table open elsewhere", FileCall::Write, 1, "nothing", msReplace, BothIntact, false, false,
            "2.DBF"},
        {"recalculating the hash value", FileCall::Write, 1, "nothing", msHash, MergedUnhashed, false, true, QString(),
            "libfailing_calchv.so"},
        {"writing the audit entry", FileCall::Write, 1, "nothing", msAuditTrail, MergedUnhashed, true},
        {"writing the audit entry's memo", FileCall::Write, 1, "TESTRUN.DBT", msMerged, Merged, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergeInstallation m(
            QStringLiteral("base"),
            [&](MergeInstallation& m) {
                if (c.library)
                    m.Installation().UseTestLibrary("ExpImpDLL=libkivo_expimp.so", c.library);
            },
            c.realBusiness);
        const MergeSnapshot before = mergeSnapshot(m, 2, 10);
        if (c.auditRefused)
            m.Business.Answer = TRunRecordWrite::NotWritten;
        uint8_t state = 255;
        {
            ShortLockWait quick;
            dbfio::Table other;
            if (!c.heldOpen.isEmpty()) {
                ASSERT_TRUE(other.open(QFile::encodeName(m.Data(c.heldOpen)).toStdString(), false));
            }
            const ScopedFileFailure failure(c.call, c.nth, EIO, m.Data(c.file));
            EXPECT_EQ(m.Manager->MergeTestruns(2, 10, state, mkCycles), 0);
            EXPECT_EQ(failure.fired(), c.file != QLatin1String("nothing"));
        }
        EXPECT_EQ(state, c.state);
        // A merge that stopped while it joined the data names the system's reason for the window's message.
        if (c.state == msCopy) {
            EXPECT_TRUE(m.Manager->LastMergeFailure().contains(QStringLiteral("Input/output error")))
                << m.Manager->LastMergeFailure().toStdString();
        }
        EXPECT_TRUE(m.Leftovers().isEmpty()) << m.Leftovers().join(' ').toStdString();
        // Only a merge that its recovery could not finish leaves its journal, and says so.
        EXPECT_EQ(QFile::exists(m.Data(QStringLiteral("TESTRUN.JNL"))), c.outcome == MergedUnhashed);
        if (c.outcome == MergedUnhashed) {
            ASSERT_GT(m.Errors().Count(), 0);
            EXPECT_TRUE(m.Errors().Last().UserText.contains(QStringLiteral("finished when the program starts again")))
                << m.Errors().Last().UserText.toStdString();
        }
        const MergeSnapshot after = mergeSnapshot(m, 2, 10);
        if (c.outcome == BothIntact) {
            EXPECT_TRUE(after == before);
            EXPECT_EQ(m.Check(2), hcUnchanged);
            EXPECT_EQ(m.Check(10), hcUnchanged);
            EXPECT_TRUE(m.Business.Entries.isEmpty());
            continue;
        }
        EXPECT_EQ(after.Target.at("KINWIN2"), "20");
        EXPECT_EQ(mergeFieldNames(m.Table(2)).size(), 53u);
        EXPECT_TRUE(after.Source.empty());
        EXPECT_FALSE(QFile::exists(m.Table(10)));
        if (c.outcome == Merged) {
            EXPECT_EQ(m.Check(2), hcUnchanged);
        } else {
            // Without its audit entry or its new hash the merged run reads as changed until the next start.
            EXPECT_EQ(m.Check(2), hcManipulated);
            EXPECT_EQ(QString::fromStdString(after.Target.at("AUDIT"))
                          .endsWith(QStringLiteral("(added data as new cycle(s))")),
                c.state == msHash);
        }
    }
}

} // namespace kivo::test
