/*
 * Checks which rows, captions and notes the protocol tables draw from a run's parameter list, and
 * that building them on a copy leaves the run's own list unchanged. ListBuilder assembles a small
 * list, a TProtocolTableContent function turns it into content, and Ids or GridCell reduce that
 * content to values a test can compare. Some tests change one parameter between two calls to show
 * what the result depends on. Building injection content can write into the list it is given, so
 * the last two tests build on a copy and compare SavedXml texts taken before and after.
 */
#include "views/protocol/ProtocolTables.h"

#include "core/SemaIds.h"
#include "data/rules/ParameterList.h"
#include "engine/ProcessChain.h"
#include "model/Parameter.h"
#include "tests/data/DalFixture.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/ResultRecords.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <sstream>

using namespace kivo;
using namespace kivo::test;

namespace {

// Stands for a number that is not set. The cases below expect it to act like a missing value: no
// normalization note, a hidden volume group and no shaking after injection.
const double TablesNaN = std::nan("");

TResultRecord TableBool(bool on)
{
    return OrdinalRecord(tpBoolean, on ? 1 : 0);
}

// A small run list: each parameter titled by its id.
class ListBuilder {
public:
    // Replaces the parameter if the id is already in the list, so a test can call Set again on the
    // same builder to change one input. The values array holds one record per window, chromatic or
    // volume group. The title is the id's own text, which is why expected captions read like
    // "SP_ExcitFilter [nm]".
    ListBuilder& Set(TSemaId id, TResultRecordArray values, const QString& unit = {})
    {
        m_list->RemoveParameter(id);
        m_list->AddParameter(std::make_unique<TParameter>(id, SemaIdToStr(id), unit, values, 0));
        return *this;
    }
    ListBuilder& Type(TMessTypID type) { return Set(SP_MeasTyp, {OrdinalRecord(tpMessTypID, type)}); }
    ListBuilder& Reader(const QString& code) { return Set(SP_ReaderType, {TextRecord(code)}); }
    ListBuilder& MessMode(TMessMode mode) { return Set(SP_MessMode, {OrdinalRecord(tpMessMode, mode)}); }
    ListBuilder& Int(TSemaId id, int value) { return Set(id, {IntRecord(value)}); }
    ListBuilder& Dbl(TSemaId id, double value) { return Set(id, {DoubleRecord(value)}); }
    ListBuilder& Bool(TSemaId id, bool value) { return Set(id, {TableBool(value)}); }
    TParameterList& List() { return *m_list; }

private:
    // Makes the builder movable but not copyable; a lambda may still return one by value. The
    // reference from List() is good only while the builder that owns the list exists.
    std::unique_ptr<TParameterList> m_list = std::make_unique<TParameterList>();
};

// Keeps the order of the parameters, so comparing the result with a list of ids checks the row
// order as well as the selection.
std::vector<TSemaId> Ids(const TParamArray& params)
{
    std::vector<TSemaId> ids;
    for (const TParameter* p : params)
        ids.push_back(p->Id());
    return ids;
}

// Saves with every bit of the id set on, so no parameter is left out by the filter. Two equal
// texts mean that nothing which is saved has changed.
QString SavedXml(const TParameterList& list)
{
    pugi::xml_document doc;
    list.SaveToXML(doc.append_child("Parameters"), TSemaIdSet().set());
    std::ostringstream out;
    doc.save(out);
    return QString::fromStdString(out.str());
}

// The shown text of a grid cell.
QString GridCell(const TProtocolTableContent& c, int row, int col)
{
    // An empty ColumnShown is passed as a null pointer, not as an array of zero flags. Row 0 and
    // column 0 hold the captions and titles, so cell (1, 1) is the first parameter's value in the
    // first group.
    const TParamGridCells cells
        = VerticalGridCells(c.GridCaptions, c.GridParams, c.ColumnShown.empty() ? nullptr : &c.ColumnShown);
    return cells.Cell(row, col);
}

} // namespace

// Without a stored mode the result is built from two parts: 10 for one cycle, 20 for several
// cycles in plate mode, 30 for several in another mode, plus 5 when flying. Three flying cycles in
// well mode thus give 30 + 5 = 35. A stored SP_MeasMode wins over this: the same three cycles, not
// flying, with 12 stored give 12 and not 30.
TEST(ProtocolTables, MeasurementModeFromCyclesPlateModeAndFlying)
{
    struct Case {
        int cycles;
        TMessMode mode;
        bool flying;
        int stored; // SP_MeasMode, 0: absent
        int expected;
    };
    const Case cases[] = {
        {1, mmPlatemode, false, 0, 10},
        {2, mmPlatemode, false, 0, 20},
        {2, mmWellmode, false, 0, 30},
        {2, mmUnknown, false, 0, 30},
        {1, mmWellmode, true, 0, 15},
        {2, mmPlatemode, true, 0, 25},
        {3, mmWellmode, true, 0, 35},
        {3, mmWellmode, false, 12, 12},
        {1, mmWellmode, false, 50, 50},
    };
    for (const Case& c : cases) {
        ListBuilder b;
        b.Int(SP_NoOfCycles, c.cycles).MessMode(c.mode).Bool(SP_FlyingMeas, c.flying);
        // A 0 in the table means that the parameter is left out of the list, not stored as 0, so
        // these cases exercise the derived mode.
        if (c.stored)
            b.Int(SP_MeasMode, c.stored);
        EXPECT_EQ(MeasurementModeOf(b.List()), c.expected) << c.cycles << " " << c.mode << " " << c.stored;
    }
}

TEST(ProtocolTables, KineticRowsAndCaptions)
{
    // Three windows: a grid with a column per window.
    {
        ListBuilder b;
        b.Type(MESSID_FLUO1).Int(SP_NoOfCycles, 20).MessMode(mmPlatemode).Int(SP_NoOfKinWindows, 3);
        // Three records for each of the two parameters, matching the window count, fill the
        // columns "1" to "3". The rows then belong to the grid, and the plain list has to stay
        // empty.
        b.Set(SP_KineticTime, {DoubleRecord(10), DoubleRecord(20), DoubleRecord(30)});
        b.Set(SP_Flashes, {IntRecord(10), IntRecord(20), IntRecord(30)});
        const TProtocolTableContent c = TProtocolTableContent::Kinetic(b.List());
        EXPECT_EQ(c.GridKind, TParamGridKind::Vertical);
        EXPECT_EQ(c.GridCaptions, (TSArray {"Kinetic window", "1", "2", "3"}));
        EXPECT_EQ(Ids(c.GridParams), (std::vector<TSemaId> {SP_KineticTime, SP_Flashes}));
        EXPECT_TRUE(c.ListParams.empty());
    }
    // Endpoint luminescence: the start time only when not flying and not 0.
    struct Lumi {
        int mode;
        double start;
        std::vector<TSemaId> rows;
    };
    // Mode 10 with a start of 5 keeps both rows. Mode 15 is the flying endpoint and loses the
    // start time although it is 5; in the last case the 0 alone removes it.
    const Lumi lumis[] = {
        {10, 5, {SP_MeasStartTime, SP_LumiIntTime}},
        {15, 5, {SP_LumiIntTime}},
        {10, 0, {SP_LumiIntTime}},
    };
    for (const Lumi& l : lumis) {
        ListBuilder b;
        b.Type(MESSID_LUMI).Int(SP_NoOfCycles, 1).Int(SP_MeasMode, l.mode).Dbl(SP_MeasStartTime, l.start);
        // SP_KineticTime is set too but stands in none of the expected rows: an endpoint
        // measurement must not list it even if the parameter is there.
        b.Dbl(SP_LumiIntTime, 1).Dbl(SP_KineticTime, 1);
        TProtocolTableContent c = TProtocolTableContent::Kinetic(b.List());
        // The list drops a start time of 0 itself (zero means none).
        TParamArray shown;
        // Compares the rows that would be displayed, since ListParams itself may still hold the
        // start time of 0.
        for (const TParamRow& row : VerticalParameterRows(c.ListParams))
            shown.push_back(row.Parameter);
        EXPECT_EQ(Ids(shown), l.rows) << l.mode << " " << l.start;
    }
    // Several windows and no row: nothing to show, the well-scan list does not count.
    {
        ListBuilder b;
        b.Type(MESSID_ABSORP).Int(SP_NoOfKinWindows, 2).Set(SP_ScanMode, {OrdinalRecord(tpGridTypes, gtOrbital)});
        const TProtocolTableContent c = TProtocolTableContent::Kinetic(b.List());
        EXPECT_TRUE(c.HasNoRows());
        EXPECT_EQ(Ids(c.WellScanParams), (std::vector<TSemaId> {SP_ScanMode}));
    }

    struct Caption {
        QString code;
        int cycles;
        TMessMode mode;
        bool flying;
        int wells;
        const char* reader; // nullptr: no SP_Reader
        const char* expected;
    };
    // The cycle count decides first: one cycle is an endpoint whatever the other values are, while
    // several cycles are split by plate mode, well mode and flying. For reader "QU" the name
    // matters as well: with no SP_Reader or with "Quendo" the caption is the bare "Endpoint", and
    // with "Quendo FS" it gets the word "settings".
    const Caption captions[] = {
        {"VP", 1, mmPlatemode, false, 96, nullptr, "Endpoint settings"},
        {"VP", 5, mmPlatemode, false, 1536, nullptr, "Platemode (equidistant) settings"},
        {"VP", 5, mmWellmode, false, 96, nullptr, "Wellmode settings"},
        {"CN", 5, mmWellmode, true, 96, nullptr, "Wellmode flying settings"},
        {"CN", 5, mmPlatemode, false, 1536, nullptr, "Platemode (equidistant) settings"},
        {"QU", 1, mmPlatemode, false, 96, nullptr, "Endpoint"},
        {"QU", 1, mmPlatemode, false, 96, "Quendo", "Endpoint"},
        {"QU", 1, mmPlatemode, false, 96, "Quendo FS", "Endpoint settings"},
    };
    for (const Caption& c : captions) {
        ListBuilder b;
        b.Reader(c.code).Int(SP_NoOfCycles, c.cycles).MessMode(c.mode).Bool(SP_FlyingMeas, c.flying);
        b.Int(SP_NoOfWells, c.wells);
        if (c.reader)
            b.Set(SP_Reader, {TextRecord(QString::fromLatin1(c.reader))});
        EXPECT_EQ(KineticTableCaption(b.List()), QString::fromLatin1(c.expected)) << c.expected;
    }
}

// Goes through the optic, general and audit tables. The optic part shows the switch from grid to
// list by the number of chromatics; the others show that texts depend on the measurement type, the
// reader and a flag of the call.
TEST(ProtocolTables, OpticGeneralAndAuditContent)
{
    {
        ListBuilder b;
        b.Type(MESSID_ABSORP).Reader("VP").Int(SP_NoOfChroma, 2);
        // Two chromatics give a horizontal grid, with a column per parameter and a line per
        // chromatic. The unit set here ends up in brackets behind the title in the caption.
        b.Set(SP_ExcitFilter, {IntRecord(450), IntRecord(620)}, "nm");
        // Both emission values are 0, yet the column is expected to stay, unlike the shake times
        // of the injection table, where a row of zeros is dropped.
        b.Set(SP_EmissFilter, {IntRecord(0), IntRecord(0)}, "nm");
        const TProtocolTableContent c = TProtocolTableContent::Optic(b.List());
        EXPECT_EQ(c.GridKind, TParamGridKind::Horizontal);
        EXPECT_EQ(c.GridCaptions, (TSArray {"No.", "SP_ExcitFilter [nm]", "SP_EmissFilter [nm]"}));
        EXPECT_TRUE(c.ListParams.empty());
    }
    {
        // One chromatic: the same rows as a list, no captions.
        ListBuilder b;
        b.Type(MESSID_FLUO1).Reader("HA").Int(SP_NoOfChroma, 1).Dbl(SP_ExcitFilter, 485).Dbl(SP_Gain, 1000);
        const TProtocolTableContent c = TProtocolTableContent::Optic(b.List());
        EXPECT_EQ(c.GridKind, TParamGridKind::None);
        EXPECT_EQ(Ids(c.ListParams), (std::vector<TSemaId> {SP_ExcitFilter, SP_Gain}));
    }
    struct Note {
        TMessTypID type;
        double norm;
        bool note;
    };
    // The note needs both a luminescence type and a time that is neither 0 nor NaN. The last case
    // has the valid time 2.5 but the wrong type, so it gets none.
    for (const Note& n : {Note {MESSID_LUMI, 0, false}, Note {MESSID_LUMI, TablesNaN, false},
             Note {MESSID_LUMI, 2.5, true}, Note {MESSID_ABSORP, 2.5, false}}) {
        ListBuilder b;
        b.Type(n.type).Dbl(SP_LumiNormTime, n.norm).Dbl(SP_PositioningDelay, 100);
        const TProtocolTableContent c = TProtocolTableContent::GeneralSetting(b.List());
        EXPECT_EQ(!c.NormNote.isEmpty(), n.note) << n.type << " " << n.norm;
        if (n.note) {
            EXPECT_TRUE(c.NormNote.endsWith(QStringLiteral(" sec."))) << c.NormNote.toStdString();
        }
    }
    {
        ListBuilder b;
        b.Reader("HA").Set(SP_MeasPos, {OrdinalRecord(tpMessPos, mpTop)});
        EXPECT_EQ(TProtocolTableContent::GeneralSetting(b.List()).PositionText, "Top optic used");
        // Changes just the reader; the stored optic position stays in the list. The text therefore
        // has to depend on the reader as well, not only on SP_MeasPos.
        b.Reader("VP");
        EXPECT_EQ(TProtocolTableContent::GeneralSetting(b.List()).PositionText, "");
    }
    {
        ListBuilder b;
        // The signature parameter exists but its text is empty. It still counts as one of the two
        // list parameters, and turns into a label row only when the rows are made.
        b.Set(SP_AuditTrail, {TextRecord("opened")}).Set(SP_Signatures, {TextRecord("")});
        const TProtocolTableContent c = TProtocolTableContent::AuditSign(b.List(), false);
        ASSERT_EQ(c.ListParams.size(), 2u);
        const std::vector<TParamRow> rows = VerticalParameterRows(c.ListParams);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].Kind, TParamRowKind::SingleLabel);
        EXPECT_EQ(rows[1].Text, "No signature");
        // The same list gives no rows when the second argument is true, so the flag suppresses the
        // content even though there is an audit trail.
        EXPECT_TRUE(TProtocolTableContent::AuditSign(b.List(), true).HasNoRows());
    }
}

TEST(ProtocolTables, PauseAndShakingContent)
{
    ListBuilder pause;
    // A pause cycle alone is not enough: with a duration of 0 the whole table is empty, including
    // the cycle row. Setting the duration to 20 brings both rows back.
    pause.Int(SP_PauseCycle, 3).Dbl(SP_PauseDuration, 0);
    EXPECT_TRUE(TProtocolTableContent::PauseSetting(pause.List()).HasNoRows());
    pause.Dbl(SP_PauseDuration, 20);
    EXPECT_EQ(Ids(TProtocolTableContent::PauseSetting(pause.List()).ListParams),
        (std::vector<TSemaId> {SP_PauseCycle, SP_PauseDuration}));

    struct Case {
        QString code;
        TMessMode mode;
        TShakeMode shake;
        QStringList labels;
        bool empty;
    };
    // The same shake mode reads differently by measurement mode: smShakeAfCycl gives "Shaking
    // before each cycle" in plate mode but "No shaking" in well mode. That label is not the same
    // as smNoShake, which gives no label and an empty table.
    const Case cases[] = {
        {"TD", mmPlatemode, smShakeAfCycl, {"Shaking before each cycle"}, false},
        {"TD", mmWellmode, smShakeBfPlRead, {"Shaking before plate reading"}, false},
        {"TD", mmWellmode, smShakeAfCycl, {"No shaking"}, false},
        {"TD", mmWellmode, smNoShake, {}, true},
        {"VP", mmPlatemode, smNoShake, {}, true},
    };
    for (const Case& c : cases) {
        ListBuilder b;
        b.Reader(c.code).MessMode(c.mode).Set(SP_ShakeMode, {OrdinalRecord(tpShakeMode, c.shake)});
        // A width is present in every case, so the two empty results also show that a leftover
        // width does not bring up the table when shaking is off.
        b.Dbl(SP_ShakeWidthDia, 3);
        const TProtocolTableContent content = TProtocolTableContent::Shaking(b.List());
        EXPECT_EQ(content.ShakeModeTexts, c.labels) << c.code.toStdString() << " " << c.shake;
        // Content counts as empty only if both parts are: a label can be there without a parameter
        // row, so HasNoRows alone would not tell.
        EXPECT_EQ(content.HasNoRows() && content.ShakeModeTexts.isEmpty(), c.empty)
            << c.code.toStdString() << " " << c.shake;
    }
    // The additional shaking time reads as one text: number, unit, a blank and the shake mode's text.
    ListBuilder b;
    b.Reader("VP").MessMode(mmPlatemode).Int(SP_NoOfCycles, 5).Set(SP_ShakeMode, {OrdinalRecord(tpShakeMode, 1)});
    b.Set(SP_AddShakingTime, {DoubleRecord(5)}, "s");
    const TProtocolTableContent content = TProtocolTableContent::Shaking(b.List());
    ASSERT_EQ(content.ListParams.size(), 1u);
    QString text;
    content.ListParams[0]->GetValueText(text, 0);
    // Number and unit stand together without a blank, and the mode's text follows after one. The
    // expected mode is smShakeBfCycl, for the ordinal 1 stored above. The title stays the plain
    // parameter title.
    EXPECT_EQ(text, "5s " + ShakeModeDisplayText(smShakeBfCycl));
    EXPECT_EQ(content.ListParams[0]->Title(), "SP_AddShakingTime");
}

TEST(ProtocolTables, InjectionGroupsAndPlaceholders)
{
    // Builds a well mode list in which the given number of volume groups is used and has a pump.
    // Tests then override single parameters to switch off a pump or add times. SP_PumpForVol gets
    // two records even for one group, so that case has one value more than it has groups.
    auto injection = [](int groups) {
        ListBuilder b;
        b.Reader("VP").MessMode(mmWellmode);
        TResultRecordArray used;
        TResultRecordArray volume;
        TResultRecordArray speed;
        TResultRecordArray zeros;
        for (int j = 0; j < groups; ++j) {
            used.push_back(TableBool(true));
            // Gives the groups different volumes, 10 and 11, so that a cell text shows which group
            // it came from.
            volume.push_back(DoubleRecord(10 + j));
            speed.push_back(IntRecord(300));
            zeros.push_back(DoubleRecord(0));
        }
        b.Set(SP_VolumeUsed, used).Set(SP_PumpUsed, used).Set(SM_VolOfPump, volume, "µl");
        b.Set(SP_PumpForVol, {IntRecord(1), IntRecord(2)}).Set(SP_InjectionSpeed, speed);
        b.Set(SP_InjectionStartTime, zeros).Set(SP_ShakeTimeAfterInj, zeros);
        return b;
    };
    {
        // With two groups, both time parameters are zero throughout, but only the shaking time
        // disappears; a start time of 0 is a real value and keeps its row.
        ListBuilder b = injection(2);
        const TProtocolTableContent c = TProtocolTableContent::Injection(b.List());
        EXPECT_EQ(c.GridKind, TParamGridKind::Vertical);
        EXPECT_EQ(c.GridCaptions, (TSArray {"Volume group", "1", "2"}));
        // All shake times 0: no row.
        EXPECT_EQ(Ids(c.GridParams),
            (std::vector<TSemaId> {SM_VolOfPump, SP_PumpForVol, SP_InjectionSpeed, SP_InjectionStartTime}));
    }
    {
        ListBuilder b = injection(1);
        const TProtocolTableContent c = TProtocolTableContent::Injection(b.List());
        EXPECT_EQ(c.GridKind, TParamGridKind::None);
        EXPECT_FALSE(c.ListParams.empty());
        // The only group is the first, so the parameter has to point at index 0 for the list to
        // show that group's volume.
        EXPECT_EQ(b.List().GetParameter(SM_VolOfPump)->GetUsedIndex(), 0);
    }
    // Group 2 is used but its pump is not: hidden with a TablesNaN start time, shown with placeholders at 5.
    struct Case {
        double start;
        bool shown;
    };
    // A start time that is NaN or negative hides a group without pump; one of 5 keeps it visible.
    // NaN compares false with any number, so a check written only as "below 0" would let it
    // through.
    for (const Case& c : {Case {TablesNaN, false}, Case {-1, false}, Case {5, true}}) {
        ListBuilder b = injection(2);
        b.Set(SP_PumpUsed, {TableBool(true), TableBool(false)})
            .Set(SP_InjectionStartTime, {DoubleRecord(0), DoubleRecord(c.start)});
        TBArray blank;
        TBArray shown;
        VolumeGroupFlags(b.List(), blank, shown);
        // The two flags for group 2 go together here: it is either hidden and not blank, or shown
        // and blank. Group 1 has its pump and is unaffected in all three cases.
        EXPECT_EQ(shown, (TBArray {true, c.shown})) << c.start;
        EXPECT_EQ(blank, (TBArray {false, c.shown})) << c.start;
        const TProtocolTableContent content = TProtocolTableContent::Injection(b.List());
        if (!c.shown) {
            // One group left: a list of its values.
            EXPECT_EQ(content.GridKind, TParamGridKind::None);
            continue;
        }
        ASSERT_EQ(content.GridKind, TParamGridKind::Vertical);
        EXPECT_EQ(GridCell(content, 1, 1), "10") << "group 1 keeps its volume";
        // Rows 1 to 3 are volume, pump and speed, which mean nothing without a pump. The start
        // time in the next row is what keeps the group visible, so it is left out of this check.
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(GridCell(content, row, 2), "-") << "placeholder row " << row;
    }
    // Plate mode outside "TD": a group without pump whose start cycle is below 1 is hidden.
    {
        ListBuilder b = injection(2);
        b.MessMode(mmPlatemode).Set(SP_PumpUsed, {TableBool(true), TableBool(false)});
        b.Set(SP_InjectionStartTime, {DoubleRecord(0), DoubleRecord(5)});
        // Group 2 has a start time of 5, which would keep it visible in well mode. Here its start
        // cycle of 0 has to hide it all the same.
        b.Set(SP_InjectionStartCycle, {IntRecord(1), IntRecord(0)});
        TBArray blank;
        TBArray shown;
        VolumeGroupFlags(b.List(), blank, shown);
        EXPECT_EQ(shown, (TBArray {true, false}));
        // "TD" in plate mode keeps it, as a blank group.
        b.Reader("TD");
        // Passes the arrays that the first call has filled. The function has to replace their
        // content; appending would leave four flags and fail the comparison.
        VolumeGroupFlags(b.List(), blank, shown);
        EXPECT_EQ(shown, (TBArray {true, true}));
        EXPECT_EQ(blank, (TBArray {false, true}));
    }
    {
        ListBuilder b = injection(2);
        // The NaN next to a 0 must not count as a shaking time. The second half replaces it with
        // 3, and one such group is enough.
        b.Set(SP_ShakeTimeAfterInj, {DoubleRecord(0), DoubleRecord(TablesNaN)});
        EXPECT_FALSE(AnyShakeAfterInjection(b.List()));
        b.Set(SP_ShakeTimeAfterInj, {DoubleRecord(0), DoubleRecord(3)});
        EXPECT_TRUE(AnyShakeAfterInjection(b.List()));
    }
    // Corvin: wash rows only with a wash volume, the extra list only with an air gap.
    struct Corvin {
        double wash;
        bool airGap;
        std::vector<TSemaId> extra;
    };
    // In the second case the air gap is on for group 2 only, and that suffices for both air volume
    // rows. In the third the wash volume is 50 for group 1 only, and that suffices for the wash
    // rows.
    for (const Corvin& c : {Corvin {0, false, {}}, Corvin {0, true, {SP_AspAirVol, SP_DAirVol}},
             Corvin {50, false, {SP_WashSpeed, SP_WashDepth}}}) {
        ListBuilder b = injection(2);
        b.Reader("CN").Set(SP_WashVol, {DoubleRecord(c.wash), DoubleRecord(0)});
        // Wash speed and depth are set in every case, so their presence cannot be what brings them
        // into the extra list; the wash volume decides.
        b.Set(SP_UseAirGap, {TableBool(false), TableBool(c.airGap)}).Dbl(SP_WashSpeed, 3).Dbl(SP_WashDepth, 2);
        b.Set(SP_AspAirVol, {DoubleRecord(5), DoubleRecord(6)}).Set(SP_DAirVol, {DoubleRecord(5), DoubleRecord(6)});
        const TProtocolTableContent content = TProtocolTableContent::CorvinInjection(b.List());
        EXPECT_EQ(Ids(content.ExtraParams), c.extra) << c.wash << " " << c.airGap;
        const std::vector<TSemaId> rows = Ids(content.GridParams);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), SP_WashVol), c.wash != 0 ? 1 : 0);
    }
}

TEST(ProtocolTables, DisplayCopyTakesPlaceholdersAndUsedIndexes)
{
    ListBuilder b;
    b.Reader("VP").MessMode(mmWellmode);
    // Group 2 is used but has no pump, and its start time of 5 below keeps it visible, so building
    // the table has to replace its values with placeholders.
    b.Set(SP_VolumeUsed, {TableBool(true), TableBool(true)}).Set(SP_PumpUsed, {TableBool(true), TableBool(false)});
    b.Set(SM_VolOfPump, {DoubleRecord(10), DoubleRecord(20)}).Set(SP_PumpForVol, {IntRecord(1), IntRecord(2)});
    b.Set(SP_InjectionSpeed, {IntRecord(300), IntRecord(200)});
    b.Set(SP_InjectionStartTime, {DoubleRecord(0), DoubleRecord(5)});
    b.Set(SP_Comment, {TextRecord("run comment")});
    // Taken before the copy is made and before any table is built, as the reference for both
    // lists: the copy must first equal it and later differ, while the original must still match.
    const QString before = SavedXml(b.List());
    std::unique_ptr<TParameterList> copy = CopyParameterList(b.List());
    EXPECT_EQ(SavedXml(*copy), before);
    const TProtocolTableContent content = TProtocolTableContent::Injection(*copy);
    ASSERT_EQ(content.GridKind, TParamGridKind::Vertical);
    // Row 2 is the pump number. Group 2 has a 2 stored there, so "-" proves that the placeholder
    // has taken its place.
    EXPECT_EQ(GridCell(content, 2, 2), "-");
    EXPECT_EQ(SavedXml(b.List()), before);
    EXPECT_NE(SavedXml(*copy), before);
}

// The tables of generated runs, built on display copies: the run's own list saves as before.
TEST(ProtocolTables, GeneratedRunsKeepTheirParameters)
{
    // Destroyed in reverse order: the manager goes first and the error recorder last, so the
    // recorder is there for the manager's whole life.
    ScopedRecordingErrors errors;
    GeneratedRunAccess access;
    ScopedProcessManager manager;
    for (int run : {2, 5, 12}) {
        const int32_t chainId = manager.NewChain();
        int32_t id = -1;
        manager.CreateRawDataProcess(run, id, chainId);
        TProcessChain* chain = manager.GetChain(chainId);
        // Stops the test before a null chain is used. A failure here ends the whole test, so the
        // remaining runs are not tried.
        ASSERT_NE(chain, nullptr) << run;
        const TParameterList* parameters = chain->GetParameters();
        ASSERT_NE(parameters, nullptr) << run;
        const QString before = SavedXml(*parameters);
        std::unique_ptr<TParameterList> copy = CopyParameterList(*parameters);
        std::vector<TProtocolTableContent> tables;
        // Builds the tables in the order of the enum, so a kind's number is also its index in the
        // vector; the lookups below rely on that. The loop needs Shaking to be the last kind, and
        // one added after it would not be covered. One copy serves all the builds, so what one of
        // them writes is there for the next.
        for (int kind = 0; kind <= int(TProtocolTableKind::Shaking); ++kind)
            tables.push_back(TProtocolTableContent::Build(TProtocolTableKind(kind), *copy));
        EXPECT_EQ(SavedXml(*parameters), before) << run;
        EXPECT_FALSE(tables[int(TProtocolTableKind::Basics)].ListParams.empty()) << run;
        if (run == 2) {
            const TProtocolTableContent& kinetic = tables[int(TProtocolTableKind::Kinetic)];
            EXPECT_FALSE(kinetic.HasNoRows()) << kinetic.Title.toStdString();
        }
        if (run == 12) {
            EXPECT_FALSE(tables[int(TProtocolTableKind::Kinetic)].WellScanParams.empty());
        }
    }
}
