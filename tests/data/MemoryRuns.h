#pragma once
// Test runs for the semantic map, parameter list and layout tests: in memory (the generator's rule document over
// a test-run table and measurement tables that each test fills) and in a copy of the generated installation.

#include "core/XMLDocument.h"
#include "data/rules/SemaMap.h"
#include "tests/data/DalFixture.h"
#include "tests/data/MemoryReaderDal.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <utility>

namespace kivo::test {

using Row = QList<QVariant>;
inline const QVariant Null;

inline QByteArray generatedDbMap()
{
    return ReadAll(GeneratedInstallation() + QStringLiteral("/Program/System/Mapping/DbMap.xml"));
}

// The fields of a test-run record that the tests set; the others stay NULL.
struct RunRecord {
    int MessTyp = 3; // absorbance
    int MeasMode = 0; // plate mode
    int Chromatics = 1;
    int Pumps = 0;
    QString ReaderType = QStringLiteral("HA");
    QList<QVariant> PumpUsed {
        QStringLiteral("False"), QStringLiteral("False"), QStringLiteral("False"), QStringLiteral("False")};
    QList<QVariant> InjectionTime {Null, Null, Null, Null};
    QList<QVariant> InjectionCycle {Null, Null, Null, Null};
    int ScanMode = 0;
    double ScanDiameter = 3.0;
};

inline MemoryTable testRunTable(const QList<std::pair<int, RunRecord>>& runs)
{
    QStringList fields {QStringLiteral("NR:N"), QStringLiteral("MESSTYP:N"), QStringLiteral("MEASMODE:N"),
        QStringLiteral("NOCHROMA:N"), QStringLiteral("NOPUMPS:N"), QStringLiteral("READERTYPE"),
        QStringLiteral("NOWELLS:N"), QStringLiteral("PLATENAME"), QStringLiteral("CONCUNIT"),
        QStringLiteral("SCANMODE:N"), QStringLiteral("SCANDIA:N"), QStringLiteral("NOKINWIN:N"),
        QStringLiteral("KINWIN1:N")};
    for (const char* prefix : {"PUMPUSED", "INJTIME", "INJCYC"})
        for (int p = 1; p <= 4; ++p)
            fields << QStringLiteral("%1%2%3")
                          .arg(QLatin1String(prefix))
                          .arg(p)
                          .arg(QLatin1String(qstrcmp(prefix, "PUMPUSED") ? ":N" : ""));
    QList<Row> rows;
    for (const auto& [number, r] : runs) {
        Row row {number, r.MessTyp, r.MeasMode, r.Chromatics, r.Pumps, r.ReaderType, 96, QStringLiteral("Plate"),
            QStringLiteral("ng/ml"), r.ScanMode, r.ScanDiameter, 1, 4};
        row << r.PumpUsed << r.InjectionTime << r.InjectionCycle;
        rows << row;
    }
    return MemoryTable::Of(fields, rows);
}

// WELLNUM, CONTENT, CH, M1-M3, KONZ_MANT, KONZ_CHAR, DILUTION, VOLPUMP1-4, SAMPLEID.
inline MemoryTable measurementTable(const QList<Row>& rows)
{
    return MemoryTable::Of({QStringLiteral("WELLNUM"), QStringLiteral("CONTENT"), QStringLiteral("CH"),
                               QStringLiteral("M1:N"), QStringLiteral("M2:N"), QStringLiteral("M3:N"),
                               QStringLiteral("KONZ_MANT:N"), QStringLiteral("KONZ_CHAR:N"),
                               QStringLiteral("DILUTION:N"), QStringLiteral("VOLPUMP1:N"), QStringLiteral("VOLPUMP2:N"),
                               QStringLiteral("VOLPUMP3:N"), QStringLiteral("VOLPUMP4:N"), QStringLiteral("SAMPLEID")},
        rows);
}

// A well record: name, content, channel row and the first cycle's value.
inline Row well(const char* name, const char* content, QVariant m1 = 0.5, const char* channel = "1")
{
    return Row {QLatin1String(name), QLatin1String(content), QLatin1String(channel), m1, 0.6, 0.7, Null, Null, 1.0,
        10.0, 20.0, 30.0, 40.0, QStringLiteral("id-") + QLatin1String(name)};
}

inline Row header(const char* name, const char* channel)
{
    return Row {QLatin1String(name), Null, QLatin1String(channel), 1.0, 2.0, 3.0};
}

// The in-memory reader: the generator's rule document over tables the test fills.
class MemoryMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dal.DbMap = generatedDbMap();
        ASSERT_FALSE(m_dal.DbMap.isEmpty()) << "the generated installation is missing";
        ASSERT_NE(GetTestrunSemaMap(), nullptr);
    }
    void TearDown() override { FreeTestrunSemaMap(); }

    void SetRun(const RunRecord& run, const QList<Row>& wells, int number = 1)
    {
        m_dal.Tables[QStringLiteral("TESTRUN")] = testRunTable({{number, run}});
        m_dal.Tables[QString::number(number)] = measurementTable(wells);
    }

    std::unique_ptr<TEvalSMMap> Open(int number = 1)
    {
        std::unique_ptr<TXMLDocument> document = GetMappingDocument();
        return document ? TEvalSMMap::Create(document->DocumentElement(), number) : nullptr;
    }

    ScopedRecordingErrors m_errors;
    MemoryReaderDal m_dal;
};

// A copy of a generated installation (base unless a test names its variant) under the program's data access layer.
class GeneratedMapTest : public ::testing::Test {
protected:
    GeneratedMapTest()
        : GeneratedMapTest(QStringLiteral("base"))
    { }
    explicit GeneratedMapTest(const QString& variant)
        : m_installation(variant)
    { }
    void TearDown() override { FreeTestrunSemaMap(); }

    std::unique_ptr<TEvalSMMap> Open(int number)
    {
        std::unique_ptr<TXMLDocument> document = GetMappingDocument();
        return document ? TEvalSMMap::Create(document->DocumentElement(), number) : nullptr;
    }

    ScopedRecordingErrors m_errors;
    TempInstallation m_installation;
    ScopedDataAccessLayer m_layer;
};

} // namespace kivo::test
