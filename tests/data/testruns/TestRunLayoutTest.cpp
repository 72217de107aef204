/*
 * Checks the path from a run's stored records to its plate layout: a map opened by the fixture
 * goes through build(), which makes the parameter list and then the plate manager, and the tests
 * compare groups, contents, wells and injections with expected values. The first tests compose a
 * run with SetRun before Open; the later ones open numbered runs of a generated installation, and
 * several also check the fixture's error list. Some stop at the map or the parameter list, to
 * check filters, channel rows, scan parameters and memo reads.
 */
#include "data/BDEAdapter.h"
#include "data/rules/LayoutFactory.h"
#include "data/rules/ParameterList.h"
#include "tests/data/MemoryRuns.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <sstream>

using namespace kivo;
using namespace kivo::test;

namespace {

// Serves a whole plate and a single group alike. Names come in index order, which the comparisons
// below rely on.
QStringList wellNames(const TWellGroup& group)
{
    QStringList names;
    for (int i = 0; i < group.WellCount(); ++i)
        names << group.GetWell(i)->Name();
    return names;
}

QStringList groupNames(const TPlate& plate)
{
    QStringList names;
    for (int i = 0; i < plate.GroupCount(); ++i)
        names << plate.GetGroup(i)->Name();
    return names;
}

// Keeps the three stages of one build together. Members are destroyed in reverse, so the plates go
// before the parameters and the map they were built from.
struct Built {
    std::unique_ptr<TEvalSMMap> Map;
    std::unique_ptr<TParameterList> Parameters;
    std::unique_ptr<TPlateManager> Plates;
    // Null after a failed build and also when there is not exactly one plate, so one null check in
    // a test covers both.
    TPlate* Plate() const { return Plates && Plates->PlateCount() == 1 ? Plates->GetPlate(0) : nullptr; }
};

Built build(std::unique_ptr<TEvalSMMap> map, const TDArray& cycleTimes = {})
{
    Built b;
    b.Map = std::move(map);
    // A map that did not open leaves all three members null instead of being dereferenced below.
    if (!b.Map)
        return b;
    // The list has to exist before the factory, which takes it and the map by reference; both
    // already sit in b, so the references hold for the whole call.
    b.Parameters = TParameterList::Create(*b.Map);
    TLayoutFactory factory(*b.Map, *b.Parameters, cycleTimes);
    b.Plates = factory.CreatePlateManager();
    return b;
}

} // namespace

// ---- in memory

using MemoryLayoutTest = MemoryMapTest;

TEST_F(MemoryLayoutTest, RecordsMakeGroupsContentsAndWells)
{
    Row standard = well("A02", "S1", 0.5);
    // Mantissa and exponent: 1.0 times ten to the power 2 gives the 100.0 expected of S1 further
    // down.
    standard[6] = 1.0; // KONZ_MANT
    standard[7] = 2; // KONZ_CHAR
    Row sample = well("A03", "X1", 0.5);
    // The sample gets a value as well, 5.0 with exponent 0, yet X1 is expected to have NaN as its
    // concentration, unlike the standard.
    sample[6] = 5.0;
    sample[7] = 0;
    // The text of a record splits into content and group: "S1B" is S1 in group B, and "S1" without
    // a letter goes to group A. The header rows must not turn into wells.
    SetRun(RunRecord(),
        {header("", "t"), header("0ABS", "1"), header("1ABS", "1"), well("A1", "S1B"), standard, sample,
            well("A03", "X2"), well("A04", "X1%"), well("A05", "X3")});
    const Built b = build(Open());
    const TPlate* plate = b.Plate();
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->NumberOfWells(), 96);
    EXPECT_EQ(plate->Name(), "Plate");
    // Groups by name, each with its own S1; the repeated A03 adds no well, the "%" group ends the layout.
    EXPECT_EQ(groupNames(*plate), (QStringList {"A", "B"}));
    EXPECT_EQ(wellNames(*plate), (QStringList {"A1", "A02", "A03"}));
    const TGroup* a = plate->FindGroup(QStringLiteral("A"));
    const TGroup* groupB = plate->FindGroup(QStringLiteral("B"));
    // Stops on a null, since the checks below dereference both groups.
    ASSERT_TRUE(a && groupB);
    ASSERT_NE(groupB->FindContent(QStringLiteral("S1")), nullptr);
    ASSERT_NE(a->FindContent(QStringLiteral("S1")), nullptr);
    EXPECT_NE(groupB->FindContent(QStringLiteral("S1")), a->FindContent(QStringLiteral("S1")));
    EXPECT_EQ(wellNames(*groupB), QStringList {"A1"});
    EXPECT_EQ(a->FindContent(QStringLiteral("S1"))->WellCount(), 1);
    EXPECT_DOUBLE_EQ(a->FindContent(QStringLiteral("S1"))->Concentration, 100.0);
    EXPECT_EQ(a->FindContent(QStringLiteral("S1"))->ConcentrationUnit, "ng/ml");
    EXPECT_DOUBLE_EQ(a->FindContent(QStringLiteral("S1"))->Dilution, 1.0);
    EXPECT_TRUE(std::isnan(a->FindContent(QStringLiteral("X1"))->Concentration));
    // The second A03 record made its content X2 before its well was dropped.
    ASSERT_NE(a->FindContent(QStringLiteral("X2")), nullptr);
    EXPECT_EQ(a->FindContent(QStringLiteral("X2"))->WellCount(), 0);
    const TWell* a03 = plate->FindWell(QStringLiteral("A03"));
    ASSERT_NE(a03, nullptr);
    EXPECT_EQ(a03->Content()->Name(), "X1");
    // Compares pointers: the well must refer to the very group that the plate finds by name.
    EXPECT_EQ(a03->Group(), a);
    EXPECT_EQ(a03->SampleId(), "id-A03");
    EXPECT_EQ(a03->InjectionCount(), 0);
}

// Each case has one well and four pumps in use, so the well must carry four injections, even for
// pumps whose time and cycle are both null.
TEST_F(MemoryLayoutTest, InjectionStartCyclesAndPumps)
{
    const TDArray cycleTimes {0, 10, 20, 30};
    const QVariant used = QStringLiteral("True");
    const struct {
        const char* name;
        const char* readerType;
        int measMode; // 1 well mode, 0 plate mode
        QList<QVariant> times;
        QList<QVariant> cycles;
        // Counted from 1, with -1 for none. In well mode the time decides: 15 lies between 10 and
        // 20, the starts of cycles 2 and 3, and gives 2; 35 is past the last start and gives 4; -5
        // gives none. In plate mode the stored cycle is taken instead, so the same 15 goes with
        // cycle 3.
        QList<int> startCycles;
        // A stored time is passed on even when it yields no cycle, as with -5. Null becomes -1,
        // and so do the TD case's times, although 15 and 35 are stored.
        QList<double> startTimes;
        // Counted from 1 in the TD case, so pump index 0 has 1 here; the HA cases expect -1.
        QList<int> pumpsForVolume;
    } cases[] = {
        {"well mode", "HA", 1, {15.0, 35.0, -5.0, Null}, {Null, Null, Null, Null}, {2, 4, -1, -1}, {15, 35, -5, -1},
            {-1, -1, -1, -1}},
        {"plate mode", "HA", 0, {15.0, Null, Null, Null}, {3, 1, Null, Null}, {3, 1, -1, -1}, {15, -1, -1, -1},
            {-1, -1, -1, -1}},
        {"TD in plate mode", "TD", 0, {15.0, 35.0, Null, Null}, {3, 1, Null, Null}, {3, 1, -1, -1}, {-1, -1, -1, -1},
            {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunRecord run;
        run.ReaderType = QLatin1String(c.readerType);
        run.MeasMode = c.measMode;
        run.Pumps = 4;
        run.PumpUsed = {used, used, used, used};
        run.InjectionTime = c.times;
        run.InjectionCycle = c.cycles;
        SetRun(run, {well("A01", "X1")});
        const Built b = build(Open(), cycleTimes);
        ASSERT_NE(b.Plate(), nullptr);
        const TWell* a01 = b.Plate()->FindWell(QStringLiteral("A01"));
        ASSERT_NE(a01, nullptr);
        // The count must hold before the loop fetches injections by index.
        ASSERT_EQ(a01->InjectionCount(), 4);
        for (int pump = 0; pump < 4; ++pump) {
            SCOPED_TRACE(pump);
            const TInjection* injection = a01->GetInjection(pump);
            EXPECT_EQ(injection->PumpIndex, pump);
            EXPECT_EQ(injection->StartCycle, c.startCycles[pump]);
            EXPECT_DOUBLE_EQ(injection->StartTime, c.startTimes[pump]);
            EXPECT_EQ(injection->PumpForVolume, c.pumpsForVolume[pump]);
            // The pumps have volumes of 10, 20, 30 and 40, so a mix-up between them would show.
            EXPECT_DOUBLE_EQ(injection->Volume, 10.0 * (pump + 1));
            EXPECT_EQ(injection->Speed, -1);
        }
    }
}

// One record such as "AB", which has no column number, is enough: no plate manager comes back
// although A01 is valid.
TEST_F(MemoryLayoutTest, WellNameThatIsNoWellFailsTheBuild)
{
    SetRun(RunRecord(), {well("A01", "X1"), well("AB", "X2")});
    const Built b = build(Open());
    // Shows that the map did open, so the missing plates come from the layout step.
    ASSERT_NE(b.Map, nullptr);
    EXPECT_EQ(b.Plates, nullptr);
}

// The diameter is stored in both cases and only the scan mode changes, so a difference in the list
// comes from the mode.
TEST_F(MemoryLayoutTest, ParameterListSkipsPerRecordIdsAndBuildsTheScanParameter)
{
    const struct {
        int scanMode;
        bool orbital;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scanMode);
        RunRecord run;
        run.ScanMode = c.scanMode;
        run.ScanDiameter = 3.0;
        SetRun(run, {well("A01", "X1")});
        const auto map = Open();
        ASSERT_NE(map, nullptr);
        const auto list = TParameterList::Create(*map);
        int32_t wells = 0;
        EXPECT_TRUE(list->GetIntValue(SP_NoOfWells, 0, wells));
        EXPECT_EQ(wells, 96);
        // Well name and measured values belong to single records, so the list for the whole run
        // leaves them out, while the pump volume stays.
        EXPECT_FALSE(list->HasParameter(SM_Wellname));
        EXPECT_FALSE(list->HasParameter(SM_MeasValues));
        EXPECT_TRUE(list->HasParameter(SM_VolOfPump));
        EXPECT_EQ(list->HasParameter(SP_ScanDiameter), c.orbital);
        EXPECT_FALSE(list->HasParameter(SP_ScanLayout));
        const TParameter* scan = nullptr;
        EXPECT_EQ(list->GetObjectValue(SN_ScanParameter, scan), c.orbital);
        if (c.orbital) {
            // The list hands out the base type; the cast gives null if the object is not an
            // orbital parameter.
            const auto* orbital = dynamic_cast<const TOrbitalScanParameter*>(scan);
            ASSERT_NE(orbital, nullptr);
            EXPECT_DOUBLE_EQ(orbital->Diameter(), 3.0);
        }
    }
}

namespace {

// A map without the scan mode gives an orbital run no scan parameter, and the run's other parameters stay.
void ExpectNoScanParameter(TEvalSMMap& map)
{
    const auto list = TParameterList::Create(map);
    EXPECT_FALSE(list->HasParameter(SP_ScanMode));
    EXPECT_FALSE(list->HasParameter(SN_ScanParameter));
    EXPECT_FALSE(list->HasParameter(SP_ScanDiameter));
    // Proves that the list was filled, so the absences above are not those of an empty list.
    EXPECT_TRUE(list->HasParameter(SP_NoOfWells));
}

} // namespace

TEST_F(MemoryLayoutTest, MapWithoutScanModeHasNoScanParameter)
{
    pugi::xml_document document;
    // Keeps the whitespace between the nodes as text; format_raw below then adds no indentation of
    // its own.
    ASSERT_TRUE(document.load_buffer(
        m_dal.DbMap.constData(), size_t(m_dal.DbMap.size()), pugi::parse_default | pugi::parse_ws_pcdata));
    pugi::xml_node semas = document.document_element().child("SemaMap");
    int removed = 0;
    for (pugi::xml_node sema = semas.first_child(); sema;) {
        // Fetched before the removal, as a removed node can no longer lead to its sibling.
        // Whitespace nodes have no SemaId child, so they never match.
        pugi::xml_node next = sema.next_sibling();
        if (QString::fromUtf8(sema.child_value("SemaId")) == QLatin1String("SP_ScanMode")) {
            semas.remove_child(sema);
            ++removed;
        }
        sema = next;
    }
    // Guards the premise: with nothing removed, the checks below would run on the full map.
    ASSERT_EQ(removed, 1);
    std::ostringstream text;
    document.save(text, "", pugi::format_raw);
    m_dal.DbMap = QByteArray::fromStdString(text.str());
    RunRecord run;
    // The run itself asks for an orbital scan, so only the shortened map can explain a missing
    // scan parameter.
    run.ScanMode = 1;
    SetRun(run, {well("A01", "X1")});
    const auto map = Open();
    ASSERT_NE(map, nullptr);
    ExpectNoScanParameter(*map);
}

// ---- copies of the generated installation

using GeneratedRunTest = GeneratedMapTest;

// Each block closes its map before the next run opens. Whether SP_ABS0 is read per record depends
// on the run: not in run 1, but in run 4.
TEST_F(GeneratedRunTest, ReferenceRowsChannelsAndMissingValues)
{
    {
        const auto run1 = Open(1);
        ASSERT_NE(run1, nullptr);
        EXPECT_EQ(run1->GetStringValue(SM_Wellname), "A01");
        EXPECT_FALSE(run1->IsPerRecordSema(SP_ABS0));
        EXPECT_EQ(run1->ChannelRowNumber(0, 0), 1);
    }
    {
        const auto run4 = Open(4);
        ASSERT_NE(run4, nullptr);
        EXPECT_TRUE(run4->IsPerRecordSema(SP_ABS0));
    }
    {
        const auto run3 = Open(3); // one chromatic, two channels
        ASSERT_NE(run3, nullptr);
        // The arguments are chromatic and channel from 0, the result is a row from 1. The second
        // channel of a single chromatic is row 2, and so is the second chromatic of a single
        // channel in run 2.
        EXPECT_EQ(run3->ChannelRowNumber(0, 1), 2);
    }
    const auto run2 = Open(2);
    ASSERT_NE(run2, nullptr);
    EXPECT_EQ(run2->ChannelRowNumber(1, 0), 2);
    ASSERT_TRUE(run2->FilterChannel(1, 0));
    // Replaces the channel filter rather than narrowing it: B03 keeps two records, one for each
    // chromatic, where both filters together would leave one.
    ASSERT_TRUE(run2->FilterWell(QStringLiteral("B03")));
    EXPECT_EQ(run2->MeasCursor()->DataSet()->RecordCount(), 2);
    // Set anew to drop the well filter, so that the loop meets all 48 wells, one record each.
    ASSERT_TRUE(run2->FilterChannel(1, 0));
    int nans = 0;
    int wells = 0;
    for (; !run2->Eof(); run2->Next()) {
        const TDArray values = run2->GetArrayValue(SM_MeasValues, 30);
        // Must hold before the loop below indexes 30 values.
        ASSERT_EQ(values.size(), 30u);
        for (int c = 0; c < 30; ++c)
            if (std::isnan(values[size_t(c)])) {
                // A missing value arrives as NaN. This channel has one, at well B03 and index 16,
                // which is the 17th cycle.
                ++nans;
                EXPECT_EQ(run2->GetStringValue(SM_Wellname), "B03");
                EXPECT_EQ(c, 16);
            }
        ++wells;
    }
    EXPECT_EQ(wells, 48);
    EXPECT_EQ(nans, 1);
    // A missing value is ordinary data and must not be reported as an error.
    EXPECT_EQ(m_errors.Count(), 0);
}

// A run that cannot be opened gives null and exactly one error, whose message names the run.
TEST_F(GeneratedRunTest, RunWithoutMeasurementTableIsReported)
{
    EXPECT_EQ(Open(8), nullptr);
    ASSERT_EQ(m_errors.Count(), 1);
    EXPECT_TRUE(m_errors.Last().Message.contains(QStringLiteral("Test run 8")))
        << m_errors.Last().Message.toStdString();
}

TEST_F(GeneratedRunTest, ProtocolParametersAndLayouts)
{
    TDArray cycleTimes;
    // Start times of 30 cycles, from 0 to 870 in steps of 30, to match the cycle count expected of
    // run 2.
    for (int c = 0; c < 30; ++c)
        cycleTimes.push_back(30.0 * c);
    const Built run2 = build(Open(2), cycleTimes);
    ASSERT_NE(run2.Plate(), nullptr);
    // These start values differ from the expected ones, so a getter that returned true without
    // writing would be noticed.
    int32_t cycles = 0;
    int32_t chromatics = 0;
    int32_t channels = 0;
    TMessMode mode = mmUnknown;
    EXPECT_TRUE(run2.Parameters->GetIntValue(SP_NoOfCycles, 0, cycles));
    EXPECT_TRUE(run2.Parameters->GetIntValue(SP_NoOfChroma, 0, chromatics));
    EXPECT_TRUE(run2.Parameters->GetIntValue(SP_NoOfChannels, 0, channels));
    EXPECT_TRUE(run2.Parameters->GetMessModeValue(SP_MessMode, 0, mode));
    EXPECT_EQ(cycles, 30);
    EXPECT_EQ(chromatics, 2);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(mode, mmWellmode);
    EXPECT_EQ(run2.Plate()->NumberOfWells(), 96);
    // The 96 above is the size of the plate; only the 48 wells that have records are created.
    EXPECT_EQ(run2.Plate()->WellCount(), 48);
    const TWell* a01 = run2.Plate()->FindWell(QStringLiteral("A01"));
    ASSERT_NE(a01, nullptr);
    ASSERT_EQ(a01->InjectionCount(), 1);
    EXPECT_EQ(a01->GetInjection(0)->PumpIndex, 0);
    EXPECT_EQ(a01->GetInjection(0)->StartCycle, 1);

    // Built without cycle times, as nothing checked on this run concerns injections.
    const Built run1 = build(Open(1));
    ASSERT_NE(run1.Plate(), nullptr);
    EXPECT_EQ(run1.Plate()->WellCount(), 96);
    const TGroup* a = run1.Plate()->FindGroup(QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->FindContent(QStringLiteral("S1")) && a->FindContent(QStringLiteral("S6")));
    EXPECT_DOUBLE_EQ(a->FindContent(QStringLiteral("S1"))->Concentration, 1.0);
    EXPECT_DOUBLE_EQ(a->FindContent(QStringLiteral("S6"))->Concentration, 100.0);
    EXPECT_TRUE(std::isnan(a->FindContent(QStringLiteral("X1"))->Concentration));
    // Two wells share one S1 content, so replicates must not create a second one.
    EXPECT_EQ(a->FindContent(QStringLiteral("S1"))->WellCount(), 2);
    EXPECT_EQ(m_errors.Count(), 0);
}

// Repeats the scan check on a stored run, with run 3 as the counterpart that must have no scan
// parameter.
TEST_F(GeneratedRunTest, OrbitalRunHasItsScanParameter)
{
    const auto map = Open(12);
    ASSERT_NE(map, nullptr);
    const auto list = TParameterList::Create(*map);
    EXPECT_TRUE(list->HasParameter(SP_ScanDiameter));
    EXPECT_FALSE(list->HasParameter(SP_ScanLayout));
    const TParameter* scan = nullptr;
    ASSERT_TRUE(list->GetObjectValue(SN_ScanParameter, scan));
    const auto* orbital = dynamic_cast<const TOrbitalScanParameter*>(scan);
    ASSERT_NE(orbital, nullptr);
    EXPECT_DOUBLE_EQ(orbital->Diameter(), 3.0);
    // The run of the same layout without a scan has none.
    const auto plain = Open(3);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(TParameterList::Create(*plain)->HasParameter(SN_ScanParameter));
    EXPECT_EQ(m_errors.Count(), 0);
}

// The name given to the base fixture selects a map that lacks the scan mode; the tests otherwise
// work as with GeneratedMapTest.
class MapWithoutScanModeTest : public GeneratedMapTest {
protected:
    MapWithoutScanModeTest()
        : GeneratedMapTest(QStringLiteral("map-without-scanmode"))
    { }
};

// Run 12 has its scan parameter in the test above, so its absence here is due to the map.
TEST_F(MapWithoutScanModeTest, OrbitalRunHasNoScanParameter)
{
    const auto map = Open(12);
    ASSERT_NE(map, nullptr);
    ExpectNoScanParameter(*map);
}

TEST_F(GeneratedRunTest, ParameterListReadsOnlyTheMappedMemos)
{
    const auto map = Open(5);
    ASSERT_NE(map, nullptr);
    // The memo counter belongs to the concrete data set, so the cast has to succeed before
    // anything can be counted.
    const auto* query = dynamic_cast<const TBDEDataSet*>(map->ParamCursor()->DataSet());
    ASSERT_NE(query, nullptr);
    // Opening the map must not read a memo; otherwise the count further down would not be that of
    // the list alone.
    EXPECT_EQ(query->MemoReadCount(), 0u);
    const auto list = TParameterList::Create(*map);
    QString audit;
    QString signatures;
    EXPECT_TRUE(list->GetStringValue(SP_AuditTrail, 0, audit));
    // The result is not checked because a run may have no signatures. The text then sets the
    // expected count: one read if it is empty, two if not.
    list->GetStringValue(SP_Signatures, 0, signatures);
    EXPECT_FALSE(audit.isEmpty());
    // AUDIT and SIGNATURES (where the run holds one), never ST_MISC, which run 5 holds, or the evaluation memos.
    EXPECT_EQ(query->MemoReadCount(), signatures.isEmpty() ? 1u : 2u);
    // Has to follow the count, since this access reads a memo itself. It shows that ST_MISC does
    // hold text, so its absence from the count means it was skipped, not empty.
    EXPECT_FALSE(map->ParamCursor()->DataSet()->FieldByName(QStringLiteral("ST_MISC")).AsString().isEmpty());
}
