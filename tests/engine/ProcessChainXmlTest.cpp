/*
 * Writes process chains to XML text, reads them back and compares bytes, processes and reported
 * errors. Scoped readers put simple copying processes into the reader table. A load then asks that
 * table for each stored process, so the readers must be in place before it starts and live until
 * it ends. A process that cannot be rebuilt is left out and the load still returns 0, while a
 * broken document returns -1 and undoes what was read. The table, the log manager and the
 * absorbance display mode are shared by the whole program, so the tests set them for a scope or
 * per case.
 */
#include "core/XmlValues.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/errors/LogInterface.h"
#include "core/formats/NumberFormats.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessReaders.h"
#include "engine/RawDataProcess.h"
#include "tests/support/RecordingLog.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/ResultRecords.h"

#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

using namespace kivo;
using namespace kivo::test;

namespace {

// A copying kind as the chain stores it: its source, a number and, for a standards calculation, the parameters of
// the template it came from. It reads its source through the chain, as every kind does.
class StoredCopy : public CopyProcess {
public:
    StoredCopy(TProcessChain* chain, int32_t sourceId, TProcessType type, int setting = 0)
        : CopyProcess(chain, sourceId, type)
        , Setting(setting)
    { }

    // Hands everything on to the other constructor. The source must be known before the base class
    // is built, so storedSource is static and runs while no object exists yet.
    StoredCopy(pugi::xml_node node, TProcessChain* chain, TProcessType type)
        : StoredCopy(chain, storedSource(node, chain), type, ReadXMLNodeInt(node, QStringLiteral("Setting"), 0, false))
    {
        // The mere presence of the element makes this a template process, whatever it contains.
        // Its 384 wells differ from the 96 of the test runs, so comparing the template with the
        // run finds a difference to ask the user about.
        if (node.child("FromTemplate")) {
            m_template = std::make_unique<TParameterList>();
            m_template->AddParameter(std::make_unique<TParameter>(
                SP_NoOfWells, QStringLiteral("Wells"), QString(), TResultRecordArray {IntRecord(384)}, 0));
            m_template->AddParameter(std::make_unique<TParameter>(
                SP_PlateName, QStringLiteral("Plate"), QString(), TResultRecordArray {TextRecord("P")}, 0));
        }
    }

    // The own values are written before those of the base class. The golden files are compared
    // byte for byte, so this order is part of what they expect. With FailSave set it stops before
    // writing anything and only its result tells the chain.
    bool SaveToXML(pugi::xml_node node) const override
    {
        if (FailSave)
            return false;
        WriteXMLNodeInt(node, QStringLiteral("Setting"), Setting, false);
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), GetBasedOnID(), false);
        return CopyProcess::SaveToXML(node);
    }
    // Gives null for a process that does not come from a template, so null means that there is
    // nothing to compare.
    const TParameterList* GetTemplateParameters() const override { return m_template.get(); }

    int Setting;
    bool FailSave = false;

private:
    static int32_t storedSource(pugi::xml_node node, TProcessChain* chain)
    {
        // A missing key gives -1. The chain may then change the number, because it is passed by
        // reference. If process 2 on source 1 was left out, a process stored with source 2 gets 1
        // here and is built on the raw data instead.
        int32_t source = ReadXMLNodeInt(node, QStringLiteral("BasedOnProcID"), -1, false);
        chain->ResolveMissingSource(source);
        return source;
    }

    std::unique_ptr<TParameterList> m_template;
};

// A ranged copying kind as stored: its source and its range.
class StoredRangeCopy : public RangeCopyProcess {
public:
    StoredRangeCopy(pugi::xml_node node, TProcessChain* chain)
        : RangeCopyProcess(chain, storedSource(node), TRangeBasedProcess::ReadRangeFromXML(node, chain))
    { }

private:
    // Without "BasedOnProcID" the source is "BasedOnProc1ID", the raw data by default.
    static int32_t storedSource(pugi::xml_node node)
    {
        // Since -1 stands for a missing key, a stored -1 is treated the same way and also goes on
        // to the second key.
        const int32_t source = ReadXMLNodeInt(node, QStringLiteral("BasedOnProcID"), -1, false);
        return source != -1 ? source : ReadXMLNodeInt(node, QStringLiteral("BasedOnProc1ID"), 1, false);
    }
};

// setting: marks the copies this reader made.
TProcessReader storedCopyOf(TProcessType type, int setting = 0)
{
    return [type, setting](pugi::xml_node node, TProcessChain* chain) -> std::unique_ptr<TEvaluationProcess> {
        auto process = std::make_unique<StoredCopy>(node, chain, type);
        // A setting of 0 leaves the value that was read from the document. Any other value
        // replaces it, so a test can tell from the process which reader built it.
        if (setting)
            process->Setting = setting;
        return process;
    };
}

// The test kinds as readers of the table for one test: copies for statistics, corrections (baseline corrections
// marked 100), channel calculations, smoothing, standards and concentrations; a ranged copy for kinetics; a reader
// that finds nothing for good/bad, one that raises for formulas, none for well statistics.
struct TestReaders {
    // Each member puts its reader into the table when it is built and takes it out again when it
    // is destroyed. One object of this type must therefore exist before a chain is loaded and
    // outlive that load.
    TScopedProcessReader statistics {{tpReplicateStat}, storedCopyOf(tpReplicateStat)};
    TScopedProcessReader corrections {{tpCorrections}, storedCopyOf(tpCorrections)};
    // The second part of the key selects the entry for baseline corrections, which is separate
    // from that of the other corrections. The mark 100 then shows in the shape of the loaded chain
    // which of the two was used.
    TScopedProcessReader baseline {{tpCorrections, true}, storedCopyOf(tpCorrections, 100)};
    TScopedProcessReader channels {{tpChannelCalc}, storedCopyOf(tpChannelCalc)};
    TScopedProcessReader smoothing {{tpSmoothCurve}, storedCopyOf(tpSmoothCurve)};
    TScopedProcessReader standards {{tpStandardsCalculation}, storedCopyOf(tpStandardsCalculation)};
    TScopedProcessReader concentrations {{tpConcentrations}, storedCopyOf(tpConcentrations)};
    TScopedProcessReader kinetics {
        {tpKineticCalculation}, [](pugi::xml_node node, TProcessChain* chain) -> std::unique_ptr<TEvaluationProcess> {
            return std::make_unique<StoredRangeCopy>(node, chain);
        }};
    // Returning null drops only this process: the load continues and reports that the calculation
    // could not be read.
    TScopedProcessReader goodBad {
        {tpGoodBad}, [](pugi::xml_node, TProcessChain*) -> std::unique_ptr<TEvaluationProcess> { return nullptr; }};
    // An exception is treated differently from null: it ends the whole load with -1 and nothing of
    // the document is kept.
    TScopedProcessReader formulas {
        {tpFormula}, [](pugi::xml_node, TProcessChain*) -> std::unique_ptr<TEvaluationProcess> {
            throw std::runtime_error("formula unreadable");
        }};
    // An empty reader counts as no reader at all. The message then says that this kind cannot be
    // rebuilt, which differs from the one for a reader that returns null.
    TScopedProcessReader wellStatistics {{tpWellStat}, nullptr};
};

// A log manager that keeps the information entries.
class InformationLog : public RecordingLog {
public:
    // The object registers itself for the whole program. Its destructor leaves no log manager
    // behind instead of an earlier one, so two of these must not overlap.
    InformationLog() { SetLogManager(this); }
    ~InformationLog() override { SetLogManager(nullptr); }
    void LogInformation(const QString& detail) override { information << detail; }
    QStringList information;
};

// Three cycles; X1 in A01 and A02 (a replicate), X2 in B01.
TestRunBuilder replicatesRun()
{
    return TestRunBuilder(96).Cycles(3).Content("A", "X1", {"A01", "A02"}).Content("A", "X2", {"B01"});
}

// With one well for each content the plate has no replicates, and stored replicate statistics are
// left out of a chain on this run.
TestRunBuilder singlesRun()
{
    return TestRunBuilder(96).Cycles(3).Content("A", "X1", {"A01"}).Content("A", "X2", {"B01"});
}

// A chain document around the process elements; raw: the raw-data element's keys.
QString chainText(
    const QString& processes, const QString& head = QStringLiteral("<IsSigned>0</IsSigned>"), const QString& raw = {})
{
    // The stored LastProcessNum of 9 is higher than any number the tests use, which shows whether
    // a load takes it over. The identity 46024@5 is a fixed text because another test replaces it
    // by searching for exactly these characters.
    return QStringLiteral("<?xml version=\"1.0\"?><ProcessChain><ChainIdentNr>46024@5</ChainIdentNr>") + head
        + QStringLiteral("<LastProcessNum>9</LastProcessNum><Processes><Process ID=\"1\"><TestRunID>7</TestRunID>")
        + raw + QStringLiteral("<ProcessType>tpRawData</ProcessType></Process>") + processes
        + QStringLiteral("</Processes></ProcessChain>");
}

// The extra elements go in front of the source and the type. They are filled in before the later
// values, so they must not contain place markers such as %3, which the next steps would replace.
QString process(int id, const char* type, int source, const QString& more = {})
{
    return QStringLiteral("<Process ID=\"%1\">%2<BasedOnProcID>%3</BasedOnProcID><ProcessType>%4</ProcessType>"
                          "</Process>")
        .arg(id)
        .arg(more)
        .arg(source)
        .arg(QLatin1String(type));
}

// "id:source" of every process after the raw data, in chain order, with ":setting" for a marked stored copy.
QStringList shape(const TProcessChain& chain)
{
    QStringList ids;
    // Starts at 1 because index 0 is the raw data process, which every loaded chain has.
    for (int i = 1; i < chain.GetProcessCount(); ++i) {
        const TEvaluationProcess* p = chain.GetProcessByIndex(i);
        QString text = QStringLiteral("%1:%2").arg(p->GetID()).arg(p->GetBasedOnID());
        // Only a StoredCopy has a setting to show. A ranged copy, or a copy with setting 0,
        // appears without the third part, such as 4:1.
        if (const auto* copy = dynamic_cast<const StoredCopy*>(p); copy && copy->Setting)
            text += QStringLiteral(":%1").arg(copy->Setting);
        ids << text;
    }
    return ids;
}

QByteArray fixture(const char* name)
{
    // The path starts at the source folder, so the working directory does not matter. A file that
    // cannot be opened gives an empty array, and the comparison with the written text then fails.
    QFile file(QStringLiteral(KIVO_SOURCE_DIR "/tests/engine/fixtures/chains/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A spectral run of 3 cycles over 400..420 nm, with a blank in A01 or without.
TestRunBuilder spectralRun(bool blank = true)
{
    // Without a blank, well A01 holds an ordinary sample instead. The layout stays the same and
    // only the possibility of a blank correction goes away.
    return TestRunBuilder(96)
        .MeasurementType(MESSID_SPECTRO)
        .Cycles(3)
        .Spectra(400, 420, 10)
        .Content("A", blank ? "B" : "X2", {"A01"})
        .Content("A", "X1", {"B01"})
        .Parameter(SP_MessMode, OrdinalRecord(tpMessMode, mmPlatemode));
}

} // namespace

TEST(ProcessReaders, ReadersPutInPlaceForAScopeAndNeverForTheRawDataOrUnknownKinds)
{
    auto reader = [](pugi::xml_node, TProcessChain*) -> std::unique_ptr<TEvaluationProcess> { return nullptr; };
    // The entries are remembered before the scope, whatever they are. The checks at the end then
    // hold both for a table that already has readers for these kinds and for one that has none.
    const TProcessReader* before = FindProcessReader({tpReplicateStat});
    const TProcessReader* beforeBaseline = FindProcessReader({tpCorrections, true});
    {
        TScopedProcessReader statistics({tpReplicateStat}, reader);
        TScopedProcessReader baseline({tpCorrections, true}, reader);
        // Readers for these four keys are accepted without an error but never become visible. The
        // raw data process comes from the run and not from a reader, and 99 lies outside the known
        // types, so it must not reach an entry of the table.
        TScopedProcessReader raw({tpRawData}, reader);
        TScopedProcessReader unknown({tpUnknown}, reader);
        TScopedProcessReader spectral({tpSpecCalc}, reader);
        TScopedProcessReader outside({TProcessType(99)}, reader);
        EXPECT_TRUE(FindProcessReader({tpReplicateStat}));
        EXPECT_TRUE(FindProcessReader({tpCorrections, true}));
        // The key without the flag must not return the baseline reader, otherwise each correction
        // would be read as a baseline correction.
        EXPECT_NE(FindProcessReader({tpCorrections}), FindProcessReader({tpCorrections, true}));
        for (TProcessType type : {tpRawData, tpUnknown, tpSpecCalc, TProcessType(99), TProcessType(-1)})
            EXPECT_EQ(FindProcessReader({type}), nullptr) << type;
    }
    EXPECT_EQ(FindProcessReader({tpReplicateStat}), before);
    EXPECT_EQ(FindProcessReader({tpCorrections, true}), beforeBaseline);
}

TEST(ProcessChainXml, GoldenDocumentsAreWrittenByteForByteAndComeBackTheSame)
{
    TestReaders readers;
    {
        SCOPED_TRACE("raw data only");
        auto chain = OpenTestRun(singlesRun().Build());
        // The identity is part of the text, so it is set to a fixed moment. Without that the bytes
        // could not match a stored file.
        chain->SetChainIdentNr(QDateTime(QDate(2026, 1, 2), QTime(12, 0)));
        QString text;
        ASSERT_TRUE(chain->SaveProcessChainToText(false, text));
        EXPECT_EQ(text.toUtf8(), fixture("raw-only.xml"));
    }
    {
        SCOPED_TRACE("spectra with their calculations, in mOD");
        auto chain = OpenTestRun(spectralRun().Build(), 12);
        chain->SetChainIdentNr(QDateTime(QDate(2026, 1, 2), QTime(12, 0)));
        TRawDataProcess* raw = RootOf(*chain);
        int index = -1;
        // The two calculations differ in type, in the order of their cycles and in both flags. A
        // value that is mixed up or lost on the way would change the text.
        ASSERT_TRUE(raw->AddSpectrumKineticCalc({0, 2, scDifference, true, false}, index));
        ASSERT_TRUE(raw->AddSpectrumKineticCalc({2, 1, scRatio, false, true}, index));
        raw->SetAbsDisplayType(dsAbsAsmOD);
        QString text;
        ASSERT_TRUE(chain->SaveProcessChainToText(false, text));
        EXPECT_EQ(text.toUtf8(), fixture("spectral.xml"));

        // Loading into a fresh chain and saving again must give the same text. This finds values
        // that are written but not read back, which the comparison with the file alone would miss.
        auto again = OpenTestRun(spectralRun().Build(), 12);
        ASSERT_EQ(again->LoadProcessChainFromText(text), 0);
        EXPECT_EQ(RootOf(*again)->AbsDispType(), dsAbsAsmOD);
        ASSERT_EQ(RootOf(*again)->GetSpectrumKineticCalcCount(), 2);
        EXPECT_TRUE(RootOf(*again)->GetSpectrumKineticCalc(0)->IsBlankCorrected());
        QString saved;
        ASSERT_TRUE(again->SaveProcessChainToText(false, saved));
        EXPECT_EQ(saved, text);
    }
    {
        SCOPED_TRACE("calculations of several kinds");
        auto chain = OpenTestRun(replicatesRun().Build());
        chain->SetChainIdentNr(QDateTime(QDate(2026, 1, 2), QTime(12, 0)));
        chain->MarkSigned();
        const int32_t raw = chain->GetRawDataProcessID();
        // The numbers follow from the order of adding: the statistics get 2, the channel
        // calculation on top of them gets 3 and the ranged copy on the raw data gets 4. The stored
        // text and the expected shape below rely on it.
        auto* statistics = AddProcess<StoredCopy>(*chain, raw, tpReplicateStat, 3);
        AddProcess<StoredCopy>(*chain, statistics->GetID(), tpChannelCalc, 4);
        AddProcess<RangeCopyProcess>(*chain, raw, nullptr);
        const QByteArray golden = fixture("kinds.xml");
        QString text;
        ASSERT_TRUE(chain->SaveProcessChainToText(false, text));
        EXPECT_EQ(text.toUtf8(), golden);

        // Loaded twice into fresh chains of the run: the same processes, numbers and text.
        for (int i = 0; i < 2; ++i) {
            auto loaded = OpenTestRun(replicatesRun().Build());
            ASSERT_EQ(loaded->LoadProcessChainFromText(QString::fromUtf8(golden)), 0);
            // Reads as process 2 on source 1 with setting 3, then process 3 on source 2 with
            // setting 4, then process 4 on source 1. The highest number must be 4 afterwards, so
            // the raw data process was not added a second time.
            EXPECT_EQ(shape(*loaded), (QStringList {"2:1:3", "3:2:4", "4:1"}));
            EXPECT_EQ(loaded->LastProcessNum(), 4);
            EXPECT_TRUE(loaded->IsSigned());
            EXPECT_FALSE(loaded->LoadFailures());
            QString saved;
            ASSERT_TRUE(loaded->SaveProcessChainToText(false, saved));
            EXPECT_EQ(saved.toUtf8(), golden);
        }
        // Without the raw data: the settings of the calculations only.
        ASSERT_TRUE(chain->SaveProcessChainToText(true, text));
        // Leaving out the raw data does not renumber the others. Process 2 keeps its number and
        // can still be referred to by those that depend on it.
        EXPECT_FALSE(text.contains("tpRawData"));
        EXPECT_TRUE(text.contains("<Process ID=\"2\">"));
    }
}

TEST(ProcessChainXml, ProcessesThatCannotBeRebuiltAreLeftOutAndTheirDependantsTakeTheirSources)
{
    struct Case {
        const char* name;
        TestRunBuilder run;
        QString processes;
        QStringList shape;
        // Each pair holds the number of a process that was left out and the source it had, which
        // its dependants use from then on.
        std::vector<std::pair<int32_t, int32_t>> failed;
        QString reported; // empty: nothing shown
        QString logged;
    };
    // With an unknown correction 2 on source 1, process 3 moves to source 1 while 4 stays on 3.
    // When an ID is used twice, the first process keeps it and the second is left out. A later
    // reference to 2 then means the second one and leads to its source, so process 4 ends on 3.
    // Kind names may differ in case, as corrid_blank shows. An ID that is no number gets the next
    // free one: 2 after the raw data, not 10 after the stored 9.
    const Case cases[] = {
        {"the old name of smoothing", singlesRun(), process(2, "tpFloatingAvg", 1), {"2:1"}, {}, {}, {}},
        {"a correction of an unknown kind", singlesRun(),
            process(2, "tpCorrections", 1, "<CorrTypeID>CORRID_MAGIC</CorrTypeID>") + process(3, "tpChannelCalc", 2)
                + process(4, "tpChannelCalc", 3),
            {"3:1", "4:3"}, {{2, 1}},
            "Process 2 (tpCorrections): Correction Process not created, because of "
            "unknown Correction CalcType:  CORRID_MAGIC; its dependants use process 1",
            {}},
        {"corrections by their stored kind", singlesRun(),
            process(2, "tpCorrections", 1, "<CorrTypeID>CORRID_BASELINE</CorrTypeID>")
                + process(3, "tpCorrections", 1, "<CorrTypeID>corrid_blank</CorrTypeID>"),
            {"2:1:100", "3:1"}, {}, {}, {}},
        {"replicate statistics on a plate without replicates", singlesRun(),
            process(2, "tpChannelCalc", 1) + process(3, "tpReplicateStat", 2) + process(4, "tpChannelCalc", 3),
            {"2:1", "4:2"}, {{3, 2}}, {}, "Process 3 (tpReplicateStat): the plate has no replicates"},
        {"replicate statistics on a plate with replicates", replicatesRun(), process(2, "tpReplicateStat", 1), {"2:1"},
            {}, {}, {}},
        {"an unknown kind, named", singlesRun(), process(5, "tpTeleport", 1) + process(6, "tpChannelCalc", 5), {"6:1"},
            {{5, 1}},
            "Process 5 (tpTeleport): Process not created, because of unknown ProcessType:  "
            "tpTeleport",
            {}},
        {"an ID in use", singlesRun(),
            process(2, "tpChannelCalc", 1) + process(3, "tpChannelCalc", 2) + process(2, "tpSmoothCurve", 3)
                + process(4, "tpChannelCalc", 2),
            {"2:1", "3:2", "4:3"}, {{2, 3}}, "Process 2 (tpSmoothCurve): its ID is in use by another process", {}},
        {"a reader that finds nothing", singlesRun(), process(2, "tpGoodBad", 1), {}, {{2, 1}},
            "Process 2 (tpGoodBad): the calculation could not be read", {}},
        {"a kind without reader", singlesRun(), process(2, "tpWellStat", 1), {}, {{2, 1}},
            "Process 2 (tpWellStat): this kind of calculation cannot be rebuilt", {}},
        {"no results without a source", singlesRun(), process(2, "tpChannelCalc", 8), {}, {{2, 8}},
            "Process 2 (tpChannelCalc): the calculation has no results", {}},
        {"concentrations need a standards calculation", singlesRun(),
            process(2, "tpStandardsCalculation", 1) + process(3, "tpConcentrations", 2)
                + process(4, "tpConcentrations", 1),
            {"2:1", "3:2"}, {{4, 1}}, "Process 4 (tpConcentrations): its source is no standards calculation", {}},
        {"an ID that is no number takes the next", singlesRun(),
            process(2, "tpChannelCalc", 1).replace("ID=\"2\"", "ID=\"two\"") + process(3, "tpChannelCalc", 2),
            {"2:1", "3:2"}, {}, {}, {}},
    };
    TestReaders readers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRecordingErrors errors;
        InformationLog log;
        // The cases are constant, so each run is built from a copy of the builder.
        auto chain = OpenTestRun(TestRunBuilder(c.run).Build());
        // Processes left out do not make the load fail. Callers that need to know must ask
        // LoadFailures or FailedProcesses, since the result is 0 either way.
        EXPECT_EQ(chain->LoadProcessChainFromText(chainText(c.processes)), 0);
        EXPECT_EQ(shape(*chain), c.shape);
        EXPECT_EQ(chain->FailedProcesses(), c.failed);
        EXPECT_EQ(chain->LoadFailures(), !c.failed.empty());
        EXPECT_FALSE(chain->LoadAborted());
        if (c.reported.isEmpty()) {
            EXPECT_EQ(errors.Count(), 0);
        } else {
            // All the processes left out share one message, so a document with many of them does
            // not show many boxes.
            ASSERT_EQ(errors.Count(), 1);
            EXPECT_EQ(errors.Last().Message, "Calculations not rebuilt!");
            EXPECT_TRUE(errors.Last().UserText.contains(c.reported)) << errors.Last().UserText.toStdString();
            EXPECT_TRUE(errors.Last().Show);
        }
        EXPECT_EQ(log.information.join(";").contains(c.logged), true) << log.information.join(";").toStdString();
        // A case without an expected entry must log nothing. The previous check alone cannot tell
        // that, because an empty text is contained in any log.
        EXPECT_EQ(log.information.isEmpty(), c.logged.isEmpty());
    }
}

TEST(ProcessChainXml, HostileDocumentsLeaveTheRawDataAsItWasWithOneError)
{
    // Opens 300 levels against a limit of 256, so the depth is exceeded whatever stands around it.
    const QString deep = QStringLiteral("<a>").repeated(300) + QStringLiteral("</a>").repeated(300);
    QString manyProcesses;
    // This alone is exactly the allowed number. The raw data and the two calculations of the
    // document are counted too and take it over the limit.
    for (int i = 0; i < MaxStoredProcesses; ++i)
        manyProcesses += QStringLiteral("<Process/>");
    QString manyCalculations;
    // One more than the limit, because here the calculations are counted on their own and nothing
    // else adds to them.
    for (int i = 0; i <= MaxStoredProcesses; ++i)
        manyCalculations += QStringLiteral("<KineticCalculation/>");
    // Signed, in mOD, with a spectral calculation and two calculations, one on a range of its own: everything a
    // load changes before a later element fails.
    const QString head = QStringLiteral("<IsSigned>-1</IsSigned><AbsDispType>dsAbsAsmOD</AbsDispType>");
    const QString raw = QStringLiteral("<AbsDispType>dsAbsAsTrans</AbsDispType><SpectrumKineticCalculations>"
                                       "<KineticCalculation Index=\"0\"><Cycle1>1</Cycle1></KineticCalculation>"
                                       "</SpectrumKineticCalculations>");
    const QString built = process(2, "tpChannelCalc", 1) + process(3, "tpKineticCalculation", 2);
    // New elements are put behind the valid ones, so a load has already built processes 2 and 3
    // when it reaches the faulty one. That makes the checks below test the undoing and not just an
    // early refusal. An empty head stands for the default one.
    auto document = [&](const QString& more, const QString& chainHead = {}) {
        return chainText(built + more, chainHead.isEmpty() ? head : chainHead, raw);
    };
    const QString valid = document({});
    struct Case {
        const char* name;
        QString text;
        QString message;
        QString userText;
        bool shown;
    };
    // Padding the valid text with as many spaces as the limit allows makes it too long by the
    // length of the document, while the XML itself stays well formed. Cutting off 40 characters
    // takes the 27 of the two last closing tags, the 10 of the last process and 3 more, so the
    // elements are left open. The exception of a reader is the one failure that is recorded
    // without being shown.
    const Case cases[] = {
        {"a text over the size limit", valid + QString(MaxProcessChainTextBytes, QLatin1Char(' ')),
            "Process chain not loaded!", "larger than 16 MiB", true},
        {"nesting too deep", document("<Process ID=\"4\">" + deep + "</Process>"), "Process chain not loaded!",
            "deeper than 256 levels", true},
        {"too many processes", document(manyProcesses), "Process chain not loaded!", "more than 4096 processes", true},
        {"too many spectral calculations",
            document("<Process ID=\"1\"><SpectrumKineticCalculations>" + manyCalculations
                + "</SpectrumKineticCalculations><ProcessType>tpRawData</ProcessType></Process>"),
            "Process chain not loaded!", "more than 4096 spectral calculations", true},
        {"a truncated text", valid.left(valid.size() - 40), "XMLDocument not loaded!", "not readable XML", true},
        {"a Boolean that is none", document({}, "<IsSigned>maybe</IsSigned>"), "Error in the XML Structure!",
            "The XML structure has a wrong or old format. Data not loaded!", true},
        {"an entity of a document type, which is never expanded",
            document({}, "<IsSigned>&yes;</IsSigned>")
                .replace("<ProcessChain>", "<!DOCTYPE ProcessChain [<!ENTITY yes \"-1\">]><ProcessChain>"),
            "Error in the XML Structure!", "wrong or old format", true},
        {"a source that is no number", document(process(4, "tpChannelCalc", 3).replace(">3<", ">three<")),
            "Error in the XML Structure!", "wrong or old format", true},
        {"a kind's value that is no number", document(process(4, "tpChannelCalc", 2, "<Setting>4.5</Setting>")),
            "Error in the XML Structure!", "wrong or old format", true},
        {"a reader that raises", document(process(4, "tpFormula", 2)), "Reading XML error!", "formula unreadable",
            false},
    };
    TestReaders readers;
    {
        SCOPED_TRACE("the valid document loads everything");
        auto chain = OpenTestRun(spectralRun().Build());
        RootOf(*chain)->AddSpectrumWavelength(410);
        // Proves that the common part of the documents loads. Without it, a mistake in that part
        // would make each case below fail for the wrong reason and still pass.
        ASSERT_EQ(chain->LoadProcessChainFromText(valid), 0);
        EXPECT_EQ(shape(*chain), (QStringList {"2:1", "3:2"}));
        EXPECT_EQ(RootOf(*chain)->GetSpectrumKineticCalcCount(), 1);
        EXPECT_EQ(RootOf(*chain)->AbsDispType(), dsAbsAsmOD);
        EXPECT_TRUE(chain->IsSigned());
        // The kinetics process brought one range of its own into the chain. The failed loads below
        // must remove it again and leave 0.
        EXPECT_EQ(chain->Ranges().Count(), 1);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spectra for the spectral calculation, measured values for the calculations.
        auto chain = OpenTestRun(spectralRun().Build());
        TRawDataProcess* root = RootOf(*chain);
        root->AddSpectrumWavelength(410);
        // Setting the comment marks the chain as changed before the load. A failed load must not
        // clear that mark, or the user's change would look as if it were saved.
        chain->SetComment("kept");
        const QDateTime ident = chain->ChainIdentNr();
        // This mode is shared by the whole program and could be left over from an earlier case. It
        // is set to a value other than the dsAbsAsmOD of the document, so a load that fails to put
        // it back is noticed.
        SetAbsorbanceDisplayMode(dsAbsAsTrans);
        ScopedRecordingErrors errors;
        EXPECT_EQ(chain->LoadProcessChainFromText(c.text), -1);
        EXPECT_EQ(chain->GetProcessCount(), 1);
        EXPECT_EQ(chain->Ranges().Count(), 0);
        // Neither the stored 9 nor the 3 of the processes already built may remain, otherwise the
        // next process would skip numbers.
        EXPECT_EQ(chain->LastProcessNum(), 1);
        EXPECT_EQ(root->AbsDispType(), dsEqual);
        EXPECT_EQ(root->GetData(0)->UnitKind, 2);
        EXPECT_EQ(root->GetSpectrumKineticCalcCount(), 0);
        EXPECT_EQ(GetAbsorbanceDisplayMode(), dsAbsAsTrans);
        EXPECT_EQ(chain->ChainIdentNr(), ident);
        EXPECT_FALSE(chain->IsSigned());
        EXPECT_TRUE(chain->IsChanged());
        EXPECT_TRUE(chain->LoadAborted());
        // A failed load is reported as aborted and names no single processes, even if some had
        // been left out before it stopped. The two kinds of failure are asked for separately.
        EXPECT_TRUE(chain->FailedProcesses().empty());
        ASSERT_EQ(errors.Count(), 1);
        EXPECT_EQ(errors.Last().Message, c.message);
        EXPECT_TRUE(errors.Last().UserText.contains(c.userText)) << errors.Last().UserText.toStdString();
        EXPECT_EQ(errors.Last().Show, c.shown);
        EXPECT_EQ(errors.Last().MethodName, "TProcessChain.LoadProcessChain");

        // Silent loads show nothing.
        ScopedRecordingErrors quiet;
        EXPECT_EQ(chain->LoadProcessChainFromText(c.text, true), -1);
        ASSERT_EQ(quiet.Count(), 1);
        EXPECT_FALSE(quiet.Last().Show);
    }
}

TEST(ProcessChainXml, TheRawDataElementBringsItsDisplayTypeAndCalculations)
{
    const QString raw = QStringLiteral(
        "<AbsDispType>dsAbsAsTrans</AbsDispType><SpectrumKineticCalculations>"
        "<KineticCalculation Index=\"0\"><Method>scRatio</Method><Cycle1>1</Cycle1><BlankCorrected>-1</BlankCorrected>"
        "</KineticCalculation>"
        "<KineticCalculation Index=\"1\"><Cycle1>1</Cycle1></KineticCalculation>"
        "<KineticCalculation Index=\"2\"><Cycle1>1</Cycle1></KineticCalculation>" // the same again: once
        "<KineticCalculation Index=\"3\"><Cycle1>0</Cycle1><Cycle2>0</Cycle2></KineticCalculation>" // refused
        "</SpectrumKineticCalculations>");
    struct Case {
        const char* name;
        TestRunBuilder run;
        bool blankCorrected;
    };
    // The stored document asks for a blank correction in both cases. On a run without blanks the
    // flag has no effect, and the calculation is still created.
    const Case cases[] = {
        {"with blanks", spectralRun(), true},
        {"without blanks the stored flag is not read", spectralRun(false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chain = OpenTestRun(TestRunBuilder(c.run).Build());
        // The result is 0 although two of the four calculations are not kept: the third repeats
        // the second and the last one uses the same cycle twice.
        ASSERT_EQ(chain->LoadProcessChainFromText(chainText({}, "<AbsDispType>dsAbsAsmOD</AbsDispType>", raw)), 0);
        const TRawDataProcess* process = RootOf(*chain);
        // The chain's display type comes last.
        EXPECT_EQ(process->AbsDispType(), dsAbsAsmOD);
        EXPECT_EQ(GetAbsorbanceDisplayMode(), dsAbsAsmOD);
        ASSERT_EQ(process->GetSpectrumKineticCalcCount(), 2);
        const TKinCalcSpectraDataGroup* ratio = process->GetSpectrumKineticCalc(0);
        EXPECT_EQ(ratio->CalcType(), scRatio);
        // Cycles are stored from 0 but returned from 1, so the stored 1 gives 2. The missing
        // second cycle becomes the last of the three.
        EXPECT_EQ(ratio->GetFirstCycle(), 2);
        EXPECT_EQ(ratio->GetSecondCycle(), 3) << "the last cycle by default";
        EXPECT_EQ(ratio->IsBlankCorrected(), c.blankCorrected);
        // The second calculation names no method, and the difference is what such a calculation
        // gets.
        EXPECT_EQ(process->GetSpectrumKineticCalc(1)->CalcType(), scDifference);
    }
}

TEST(ProcessChainXml, TemplateStandardsAreComparedWithTheRunUnlessTheLoadIsSilent)
{
    const QString text
        = chainText(process(2, "tpStandardsCalculation", 1, "<FromTemplate/>") + process(3, "tpConcentrations", 2));
    struct Case {
        const char* name;
        bool silent;
        // The number of the button in the box, counted from 1: Continue is 1 and Cancel is 3. With
        // 0 nothing is prepared, because no box may appear.
        int pressed;
        QStringList shape;
        int boxes;
        int errors;
        QString logged;
    };
    const Case cases[] = {
        {"continue", false, 1, {"2:1", "3:2"}, 1, 0, {}},
        {"cancelled by the user: by design", false, 3, {}, 1, 1, "the user cancelled"},
        {"silent: cancelled without asking, reported", true, 0, {}, 0, 1, "not applied in a load without questions"},
    };
    TestReaders readers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedMessageBoxes boxes;
        ScopedRecordingErrors errors;
        InformationLog log;
        // The answer has to be queued before the load, since the box is asked for in the middle of
        // it.
        if (c.pressed)
            boxes.EnqueueButton(c.pressed);
        auto chain = OpenTestRun(singlesRun().Build());
        // Cancelling the template only leaves out the processes that need it. The load as a whole
        // still succeeds.
        EXPECT_EQ(chain->LoadProcessChainFromText(text, c.silent), 0);
        EXPECT_EQ(shape(*chain), c.shape);
        ASSERT_EQ(boxes.Count(), c.boxes);
        if (c.boxes) {
            const auto box = boxes.Last();
            EXPECT_EQ(box.Kind, TBoxKind::DefMessageBoxWithGrid);
            EXPECT_EQ(box.Caption, "Warning");
            EXPECT_EQ(box.Text,
                "Differences in parameters detected!\nTo apply the standard calculation from this template to the "
                "test run the following test run parameters should be identical:");
            EXPECT_EQ(box.Buttons, (QStringList {"Continue", "Help", "Cancel"}));
            EXPECT_EQ(box.Icon, ICON_WARNING);
            EXPECT_EQ(box.HelpContext, 4500);
        }
        // The concentrations lose their standards and are left out with them; only what was not by design shows.
        ASSERT_EQ(errors.Count(), c.errors);
        if (c.errors) {
            EXPECT_EQ(errors.Last().Show, !c.silent);
            EXPECT_TRUE(errors.Last().UserText.contains("Process 3 (tpConcentrations)"));
            // The user who cancelled knows about process 2, so it goes only to the log and the
            // message names just process 3, which was lost with it. In a silent load nobody
            // decided, so process 2 is reported as well, but not shown.
            EXPECT_EQ(errors.Last().UserText.contains("Process 2"), c.silent);
        }
        EXPECT_EQ(log.information.isEmpty(), c.logged.isEmpty());
        EXPECT_TRUE(log.information.join(";").contains(c.logged)) << log.information.join(";").toStdString();
    }
}

TEST(ProcessChainXml, TemplateParametersPairWithTheRunsOfTheSameId)
{
    TParameterList run;
    run.AddParameter(std::make_unique<TParameter>(SP_NoOfWells, "Wells", "", TResultRecordArray {IntRecord(96)}, 0));
    TParameterList stored;
    stored.AddParameter(
        std::make_unique<TParameter>(SP_PlateName, "Plate", "", TResultRecordArray {TextRecord("P")}, 0));
    // The run's parameter is added second here, so a pairing by position instead of by Id would
    // match the wrong one.
    stored.AddParameter(
        std::make_unique<TParameter>(SP_NoOfWells, "Wells", "", TResultRecordArray {IntRecord(384)}, 0));
    // The pairs follow the order of the template. Each has the template's parameter first and the
    // run's second, or null if the run has none with that Id. A missing run list gives the same
    // pairs with null throughout.
    const TParameterPairs pairs = PairTemplateParameters(&run, stored);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first->Id(), SP_PlateName);
    EXPECT_EQ(pairs[0].second, nullptr);
    EXPECT_EQ(pairs[1].second, run.GetParameter(SP_NoOfWells));
    EXPECT_EQ(PairTemplateParameters(nullptr, stored)[1].second, nullptr);

    // The grid comes from the installed factory with the pairs.
    struct CountingGrid : IParameterGridMaker {
        QObject* CreateGrid(QObject*, const TParameterPairs& given) override
        {
            // Only the number of pairs matters here, so no grid is made and null is returned.
            seen = given.size();
            return nullptr;
        }
        size_t seen = 0;
    } grid;
    TScopedInstall<IParameterGridMaker> gridInstalled {ParameterGridMakerInstance(), &grid};
    struct GridBoxes : ScopedScriptedMessageBoxes {
        TMessageBoxAnswer Show(const TMessageBoxRequest& request) override
        {
            // The request carries a function that makes the grid. It is called here, with null for
            // its parent, so that the installed factory runs, and the queued button is then
            // returned by the base class.
            if (request.Grid)
                request.Grid(nullptr);
            return ScopedScriptedMessageBoxes::Show(request);
        }
    } boxes;
    boxes.EnqueueButton(3);
    auto chain = OpenTestRun(singlesRun().Build());
    // The comparison returns the number of the pressed button and leaves it to the caller to act
    // on it.
    EXPECT_EQ(chain->CompareTemplateParameters(chain->GetParameters(), stored), 3);
    EXPECT_EQ(grid.seen, 2u);
}

TEST(ProcessChainXml, AProcessThatCannotBeWrittenFailsTheSaveLoudly)
{
    auto chain = OpenTestRun(singlesRun().Build());
    auto* first = AddProcess<StoredCopy>(*chain, chain->GetRawDataProcessID(), tpChannelCalc);
    // This second process could be written, but one failing process is enough to refuse the whole
    // chain. A text that lacked its source could not be read back as it was.
    AddProcess<StoredCopy>(*chain, first->GetID(), tpChannelCalc);
    first->FailSave = true;
    ScopedRecordingErrors errors;
    // The old content must be gone after a failed save, so that a caller who ignores the result
    // cannot store an outdated chain.
    QString text = QStringLiteral("old");
    EXPECT_FALSE(chain->SaveProcessChainToText(false, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(chain->SaveProcessChain(false), nullptr);
    // One error for each of the two attempts. The message names the failing process by its number,
    // which is 2 because it was the first one added after the raw data.
    ASSERT_EQ(errors.Count(), 2);
    EXPECT_EQ(errors.Last().Message, "Process chain not saved!");
    EXPECT_TRUE(errors.Last().UserText.contains("2 "));
    EXPECT_TRUE(errors.Last().Show);

    TProcessChain empty;
    // A chain without a run has nothing to save. Both ways of saving say so by their result and do
    // not raise.
    EXPECT_EQ(empty.SaveProcessChain(false), nullptr);
    EXPECT_FALSE(empty.SaveProcessChainToText(false, text));
}

TEST(ProcessChainXml, ChainIdentityFromTheRoot)
{
    struct Case {
        QString stored;
        QDateTime expected;
    };
    // Stored dates count days from this one, with the time as a fraction of a day. It is also what
    // results when the text cannot be read as a date.
    const QDateTime dayZero(QDate(1899, 12, 30), QTime(0, 0));
    // The @ stands in the place of the decimal separator: 46024@5 is day 46024 and half a day, so
    // noon. A quarter of a day gives six o'clock. Text, a number far out of range and a missing
    // value all give day zero, and the chain still loads.
    const Case cases[] = {
        {"46024@5", QDateTime(QDate(2026, 1, 2), QTime(12, 0))},
        {"46024.25", QDateTime(QDate(2026, 1, 2), QTime(6, 0))},
        {"soon", dayZero},
        {"1e300", dayZero},
        {"", dayZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        auto chain = OpenTestRun(singlesRun().Build());
        QString text = chainText({});
        text.replace("46024@5", c.stored);
        ASSERT_EQ(chain->LoadProcessChainFromText(text), 0);
        EXPECT_EQ(chain->ChainIdentNr(), c.expected);
    }
}

// A signed run reads the text kept from before its signature again (a run switch re-applies the settings held for
// it): it stays signed. A text read into an unsigned chain brings its own mark.
TEST(ProcessChainXml, AStoredMarkNeverTakesBackASignature)
{
    struct Case {
        bool signedBefore;
        const char* stored;
        bool expected;
    };
    // Only the unsigned chain with a stored 0 stays unsigned. In the first case a stored 0 meets a
    // signed chain and loses.
    const Case cases[] = {{true, "0", true}, {true, "-1", true}, {false, "-1", true}, {false, "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signedBefore ? "signed" : "unsigned") + ", stored " + c.stored);
        auto chain = OpenTestRun(singlesRun().Build());
        if (c.signedBefore)
            chain->MarkSigned();
        ASSERT_EQ(chain->LoadProcessChainFromText(
                      chainText({}, QStringLiteral("<IsSigned>%1</IsSigned>").arg(QLatin1String(c.stored))), true),
            0);
        EXPECT_EQ(chain->IsSigned(), c.expected);
        // The mark has to be in the next saved text too, where -1 stands for true. Otherwise the
        // signature would be lost with the following load.
        QString saved;
        ASSERT_TRUE(chain->SaveProcessChainToText(false, saved));
        EXPECT_EQ(saved.contains(QStringLiteral("<IsSigned>-1</IsSigned>")), c.expected);
    }
}

TEST(ProcessChainXml, PrintSettingsComeBackAsTheyWereWritten)
{
    auto chain = OpenTestRun(singlesRun().Build());
    TPrintSettings& settings = chain->PrintSettings();
    settings.Orientation = 1;
    settings.MVSeparated = true;
    settings.FitCharts = false;
    TPrintSetting commented;
    commented.ObjType = 3;
    commented.SubObjNr = 2;
    // Contains the characters that have a meaning in XML, so the name only survives if it is
    // escaped on writing.
    commented.PrevName = "Plate <1> & \"more\"";
    commented.HasComment = true;
    // An XML reader turns a plain carriage return and line feed into a single line feed. The exact
    // comparison below therefore needs the carriage return to be written in a protected form.
    commented.Comment.Text = "Line 1\r\nLine 2";
    commented.Comment.Align = taCenter;
    // The four flags alternate between true and false, so two that are swapped with their
    // neighbours would be noticed.
    commented.Comment.Font = TFontSpec {"DejaVu Sans", 11, 0x0000FF, true, false, true, false};
    commented.HasSize = true;
    commented.Left = 5;
    commented.Top = 10;
    commented.Width = 90;
    commented.Height = 40;
    TPrintSetting plain;
    plain.ObjType = 7;
    // Has a comment without a font. After loading, the font must still be missing instead of being
    // filled with default values.
    TPrintSetting unstyled;
    unstyled.HasComment = true;
    settings.Objects = {commented, plain, unstyled};
    const QString text = chain->SavePrintSettings();

    auto other = OpenTestRun(singlesRun().Build());
    // The target starts with three objects that all have a comment and a size. Anything the load
    // fails to reset would show up in the second object, which has neither.
    other->PrintSettings().Objects = {commented, commented, commented};
    ASSERT_TRUE(other->LoadPrintSettings(text));
    const TPrintSettings& loaded = other->PrintSettings();
    EXPECT_EQ(loaded.Orientation, 1);
    EXPECT_TRUE(loaded.MVSeparated);
    EXPECT_FALSE(loaded.FitCharts);
    ASSERT_EQ(loaded.Objects.size(), 3u);
    const TPrintSetting& first = loaded.Objects[0];
    EXPECT_EQ(first.PrevName, commented.PrevName);
    EXPECT_EQ(first.Comment.Text, commented.Comment.Text);
    EXPECT_EQ(first.Comment.Align, taCenter);
    ASSERT_TRUE(first.Comment.Font);
    EXPECT_EQ(first.Comment.Font->Name, "DejaVu Sans");
    EXPECT_EQ(first.Comment.Font->Color, 0x0000FF);
    EXPECT_TRUE(first.Comment.Font->Bold && first.Comment.Font->Underline);
    EXPECT_FALSE(first.Comment.Font->Italic || first.Comment.Font->StrikeOut);
    EXPECT_EQ((std::array {first.Left, first.Top, first.Width, first.Height}), (std::array {5, 10, 90, 40}));
    // The second had no comment and gets none, though the first had one.
    EXPECT_FALSE(loaded.Objects[1].HasComment);
    EXPECT_FALSE(loaded.Objects[1].HasSize);
    EXPECT_EQ(loaded.Objects[1].ObjType, 7);
    EXPECT_TRUE(loaded.Objects[2].HasComment);
    EXPECT_FALSE(loaded.Objects[2].Comment.Font);
    EXPECT_EQ(other->SavePrintSettings(), text);

    // Missing keys keep their values; a text that does not read, or a value that does not convert, changes nothing.
    ScopedRecordingErrors errors;
    // Single values that are missing stay as they are, but the list of objects is always replaced.
    // A text without objects therefore empties it, while MVSeparated keeps its earlier value.
    ASSERT_TRUE(other->LoadPrintSettings("<PrintSettings><Orientation>2</Orientation></PrintSettings>"));
    EXPECT_EQ(other->PrintSettings().Orientation, 2);
    EXPECT_TRUE(other->PrintSettings().MVSeparated);
    EXPECT_TRUE(other->PrintSettings().Objects.empty());
    // The first text is cut off, the second has a value that does not convert, and in the third
    // the wrong value sits deep inside an object. The settings must stay at 2 each time, so values
    // are taken over only after everything has been read.
    for (const char* bad : {"<PrintSettings><Orientation>3",
             "<PrintSettings><Orientation>x</Orientation>"
             "</PrintSettings>",
             "<PrintSettings><Objects><PrintObjSetting ObjType=\"1\"><ObjSize Left=\"l\"/></PrintObjSetting></Objects>"
             "</PrintSettings>"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(other->LoadPrintSettings(bad));
        EXPECT_EQ(other->PrintSettings().Orientation, 2);
    }
    EXPECT_EQ(errors.Count(), 3);
}

// A stored place or size beyond what the preview sets reads as none, so the object keeps its default size and the
// printing's arithmetic stays within an int; those within their bounds come back as stored.
TEST(ProcessChainXml, PrintSizesBeyondTheirBoundsReadAsNone)
{
    auto chain = OpenTestRun(singlesRun().Build());
    // Each number is judged on its own, and -1 stands for none. A left or top of 100000 and a
    // width or height of 1000 are still accepted, while 100001 and 1001 are not. In the third case
    // only the width is dropped and the other three remain.
    const struct {
        const char* size;
        std::array<int, 4> read;
    } cases[] = {
        {R"(Left="5" Top="10" Width="90" Height="40")", {5, 10, 90, 40}},
        {R"(Left="100000" Top="0" Width="1000" Height="1000")", {100000, 0, 1000, 1000}},
        {R"(Left="5" Top="10" Width="3000000" Height="40")", {5, 10, -1, 40}},
        {R"(Left="2147483647" Top="100001" Width="90" Height="1001")", {-1, -1, 90, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // All the cases use the same chain. That works because each load replaces the objects of
        // the one before, so there is exactly one to look at.
        ASSERT_TRUE(chain->LoadPrintSettings(
            QStringLiteral("<PrintSettings><Objects><PrintObjSetting ObjType=\"7\"><ObjSize %1/></PrintObjSetting>"
                           "</Objects></PrintSettings>")
                .arg(QLatin1String(c.size))));
        ASSERT_EQ(chain->PrintSettings().Objects.size(), 1u);
        const TPrintSetting& s = chain->PrintSettings().Objects[0];
        EXPECT_EQ((std::array {s.Left, s.Top, s.Width, s.Height}), c.read);
    }
}
