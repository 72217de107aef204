/*
 * Checks how stored parameter values become what a protocol shows: value texts, rows of a vertical
 * list, grid cells with their pixel sizes, and blocks of typed values. The helpers build a
 * parameter from result records and take its text through the same two steps, so a table of cases
 * needs just an id, a record and the expected text. Pixel sizes come from a measure with a fixed
 * width per character, which makes the expected widths plain sums independent of fonts. The tests
 * of individual volumes and of the comment lock also depend on objects that are found without
 * being passed, so there the lifetime of a local manager is part of the test.
 */
#include "views/protocol/ProtocolLabels.h"

#include "core/SemaIds.h"
#include "core/formats/NumberFormats.h"
#include "data/rules/ParameterList.h"
#include "model/Parameter.h"
#include "tests/views/protocol/GeneratedSignatures.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/ResultRecords.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// The values stand at index 0, 1, ... of the parameter, and an empty array gives a parameter with
// a caption but no values. The decimals come before title and unit here, unlike in the
// constructor, because more cases set them.
std::unique_ptr<TParameter> param(TSemaId id, const TResultRecordArray& values, int decimals = 0,
    const QString& title = QStringLiteral("Title"), const QString& unit = {})
{
    return std::make_unique<TParameter>(id, title, unit, values, decimals);
}

TResultRecord boolRecord(bool on)
{
    return OrdinalRecord(tpBoolean, on ? 1 : 0);
}

// Seven pixels per character.
const TTextMeasure chars = [](const QString& text) { return int(text.size()) * 7; };

// The parameter first writes its raw text, then FormatParamValue turns that text into the shown
// one. Both need the same index, since the formatter gets the parameter as well as the text.
QString shown(const TParameter& p, int index = 0)
{
    QString text;
    p.GetValueText(text, index);
    return FormatParamValue(p, index, text);
}

} // namespace

// Row and text are checked separately because they do not follow from each other: a wash volume of
// -2 makes no row yet reads "-2", while a height of -150 makes a row that reads "-".
TEST(ProtocolLabels, ValuesAndListRowsFollowTheParameterRules)
{
    struct Case {
        TSemaId id;
        TResultRecord value;
        bool row; // the vertical list makes a row
        const char* text; // what the row shows
        int decimals = 0;
    };
    // Flags have no common reading. True gives "-" for SP_WashMode but a cross for
    // SP_TimeResolved, and other flags have words of their own, so each id needs both of its
    // states here. The two target temperatures near zero also bring their own decimals, 3 for
    // 0.004 and 1 for 0.1.
    const Case cases[] = {
        {SP_WashVol, DoubleRecord(0), false, "-"},
        {SP_WashVol, DoubleRecord(-2), false, "-2"},
        {SP_WashVol, DoubleRecord(150), true, "150"},
        {SP_PHeight, DoubleRecord(-5), true, "-5"},
        {SP_PHeight, DoubleRecord(-150), true, "-"},
        {SP_PHeight, DoubleRecord(0), false, "-"},
        {SP_WashMode, boolRecord(true), true, "-"},
        {SP_WashMode, boolRecord(false), true, "\u00D7"},
        {SP_TimeResolved, boolRecord(true), true, "\u00D7"},
        {SP_TimeResolved, boolRecord(false), true, "-"},
        {SP_ABSPLCUsed, boolRecord(true), true, "yes"},
        {SP_ABSPLCUsed, boolRecord(false), true, "no"},
        {SP_TRFUseFl, boolRecord(true), true, "Flash lamp"},
        {SP_TRFUseFl, boolRecord(false), true, "Laser"},
        {SP_TargetTemp, DoubleRecord(0.004), true, "set off", 3},
        {SP_TargetTemp, DoubleRecord(0.1), true, "monitoring", 1},
        {SP_ScanMatrixDim, IntRecord(5), true, "5 \u00D7 5"},
        {SP_PumpForVol, IntRecord(9), true, "-"},
        {SP_PumpForVol, IntRecord(2), true, "2"},
        {SP_PippSource, TextRecord("0"), true, "Reagent plate"},
        {SP_PippSource, TextRecord("3"), true, "Reagent position 3"},
        {SP_MeasTyp, OrdinalRecord(tpMessTypID, MESSID_ABSORP), true, "Absorbance"},
        {SP_MeasTyp, OrdinalRecord(tpMessTypID, MESSID_UNDEF), true, "Unknown"},
        {SP_MeasPos, OrdinalRecord(tpMessPos, mpTop), true, "top"},
        {SP_MeasPos, OrdinalRecord(tpMessPos, mpUndef), true, "-"},
        {SP_ScanMode, OrdinalRecord(tpGridTypes, gtMatrix), true, "Matrix scanning"},
        {SP_Version, TextRecord("VP 1.50-0012"), true, "Vasker Pernat 1.50"},
        {SP_TestName, TextRecord(""), true, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TSemaIdNames[c.id]);
        const auto p = param(c.id, {c.value}, c.decimals);
        const std::vector<TParamRow> rows = VerticalParameterRows({p.get()});
        // Must be an ASSERT, as front() of an empty vector below would be undefined. It leaves the
        // whole test, so later cases do not run after a wrong row count.
        ASSERT_EQ(rows.size(), c.row ? 1u : 0u);
        if (c.row) {
            EXPECT_EQ(rows.front().Kind, TParamRowKind::Label);
            EXPECT_EQ(rows.front().Height, ParamRowHeight);
        }
        // Checked for cases without a row too, as the text of a value does not depend on the list
        // taking it.
        EXPECT_EQ(shown(*p), QString::fromUtf8(c.text));
    }
    // 37 degrees as the format manager writes temperatures.
    const auto temp = param(SP_TargetTemp, {DoubleRecord(37)});
    // The expected text is built with the number format itself, so a change of the temperature
    // format does not break the test. The next check pins the digits, which this comparison alone
    // would not do.
    EXPECT_EQ(shown(*temp), FormatValue(37.0, InitNumberFormat(vTemp, tpUnknown), false, tpUnknown));
    EXPECT_TRUE(shown(*temp).startsWith("37"));
    // Texts that do not read as numbers, and unknown names.
    const auto wash = param(SP_WashVol, {DoubleRecord(1)});
    // The text passed in decides, not the stored record: the wash volume holds 1 and still gives
    // "-" for "abc". Likewise a stored luminescence type does not rescue an unknown type name, and
    // a number with a blank between its digits passes unchanged.
    EXPECT_EQ(FormatParamValue(*wash, 0, "abc"), "-");
    EXPECT_EQ(FormatParamValue(*temp, 0, "warm"), "-");
    const auto type = param(SP_MeasTyp, {OrdinalRecord(tpMessTypID, MESSID_LUMI)});
    EXPECT_EQ(FormatParamValue(*type, 0, "no such type"), "Unknown");
    EXPECT_EQ(FormatParamValue(*wash, 0, "12 345.5"), "12 345.5");
}

TEST(ProtocolLabels, ListRowsOfFreeTextsMemosAndPictures)
{
    const auto text = TParameter::CreateText("Free text");
    const auto comment = param(SP_Comment, {TextRecord("")});
    const auto audit = param(SP_AuditTrail, {TextRecord("Created")});
    const auto direction = param(SP_ReadingDir, {OrdinalRecord(tpDirections, dUniLeftVerTop)});
    const auto name = param(SP_TestName, {TextRecord("Test 1")});
    // The null entry is skipped without leaving a gap: six entries give five rows, and the audit
    // trail after it lands at index 2.
    const std::vector<TParamRow> rows
        = VerticalParameterRows({text.get(), comment.get(), nullptr, audit.get(), direction.get(), name.get()});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].Kind, TParamRowKind::SingleLabel);
    EXPECT_EQ(rows[0].Text, "Free text");
    // An empty comment is a memo still: it is where the user writes one.
    EXPECT_EQ(rows[1].Kind, TParamRowKind::Memo);
    EXPECT_EQ(rows[1].Height, ParamMemoHeight);
    EXPECT_EQ(rows[2].Kind, TParamRowKind::Memo);
    EXPECT_EQ(rows[3].Kind, TParamRowKind::Image);
    EXPECT_EQ(rows[3].Height, ParamImageRowHeight);
    EXPECT_EQ(rows[4].Kind, TParamRowKind::Label);

    // The unit goes in brackets between title and colon. Without a unit the brackets go too, as
    // the next check shows with the helper's default title.
    EXPECT_EQ(ParamCaption(*param(SP_WashVol, {}, 0, "Wash volume", QString::fromUtf8("\u00B5l"))),
        QString::fromUtf8("Wash volume [\u00B5l]:"));
    EXPECT_EQ(ParamCaption(*name), "Title:");
    EXPECT_EQ(QString::fromLatin1(ReadingDirectionTexts[dUniLeftVerTop]),
        "unidirectional, vertical left to right, top to bottom");
    EXPECT_EQ(MessTypeImageIndex(MESSID_DUALFLUO, 0), 2);
    EXPECT_EQ(MessTypeImageIndex(MESSID_DUALLUMI, 1), 5);
    EXPECT_EQ(MessTypeImageIndex(MESSID_SPECTRO, 1), 1);
    EXPECT_EQ(MessTypeImageIndex(MESSID_NEPHEL, 1), 0);
    EXPECT_EQ(MessTypeImageIndex(MESSID_ALPHA, 0), 6);
    // An undefined measurement type gives -1, which is no valid index, so a caller has to test for
    // it before picking an image.
    EXPECT_EQ(MessTypeImageIndex(MESSID_UNDEF, 0), -1);
}

TEST(ProtocolLabels, SignatureTextOfTheGeneratedSignedRunShowsNoKeyOrSignature)
{
    const QString stored = GeneratedRunSignatures(5);
    // Without a key in the stored memo the checks below for its absence would pass on any text.
    // This also stops the test when the memo could not be read and came back empty.
    ASSERT_TRUE(stored.contains("PublicKey=")) << stored.toStdString();

    const QString text = SignatureDisplayText(stored);
    EXPECT_TRUE(text.startsWith("\r\n[Signature 1]\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Name=Reviewer1\r\n"));
    EXPECT_TRUE(text.contains("Date=2024-03-06 09:15:00"));
    EXPECT_TRUE(text.contains("Meaning=Reviewed"));
    EXPECT_FALSE(text.contains("PublicKey"));
    // The equals sign matters: the heading "[Signature 1]" has to stay, and only the entry holding
    // the signature value has to go.
    EXPECT_FALSE(text.contains("Signature="));

    struct Case {
        const char* stored;
        const char* shown;
    };
    // The cases take one rule at a time: signature entries are dropped with their line break, the
    // count gets a readable label, a heading gets a line break in front even at the very start,
    // and a tab between entries becomes a line break.
    const Case cases[] = {
        {"SignatureString=abc\r\nName=A\r\n", "Name=A\r\n"},
        {"NumberOfSignatures=2\r\n", "Number of signatures=2\r\n"},
        {"[Signature 1]\r\n[Signature 2]\r\n", "\r\n[Signature 1]\r\n\r\n[Signature 2]\r\n"},
        {"Name=A\tMeaning=B", "Name=A\r\nMeaning=B"},
        // A signature on the last line without a line break goes as well.
        {"Name=A\r\nSignature=QUJD", "Name=A\r\n"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SignatureDisplayText(c.stored), c.shown) << c.stored;
}

TEST(ProtocolLabels, ReaderVersionTexts)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    // The letters before the blank choose the reader name, and the version runs from the blank to
    // the "-", or to the end if there is none: "HA 5.20-7" gives "Halvar" and "5.20". With neither
    // blank nor "-" the version is empty, and the blank after "Unknown reader" remains.
    const Case cases[] = {
        {"VP 1.50-0012", "Vasker Pernat 1.50"},
        {"VP 2.10-0012", "Pernat 2.10"},
        {"QU 3.01", "Quendo 3.01"},
        {"HA 5.20-7", "Halvar 5.20"},
        {"XX 1.0", "Unknown reader 1.0"},
        // Without a blank the part after "-" is kept.
        {"1.20-build7", "Unknown reader build7"},
        {"plain", "Unknown reader "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProtocolLabels::ReaderVersionText(c.text), c.shown) << c.text;
}

TEST(ProtocolLabels, ReaderTypeCodeAndCommentLock)
{
    TParameterList list;
    EXPECT_EQ(GetReaderTypeCode(&list), "");
    EXPECT_EQ(GetReaderTypeCode(nullptr), "");
    list.AddParameter(param(SP_ReaderType, {TextRecord("HA")}));
    list.AddParameter(param(SP_MeasDBNr, {IntRecord(7)}));
    // A signature memo of blanks counts as unsigned. Otherwise the list would be locked before any
    // manager exists.
    list.AddParameter(param(SP_Signatures, {TextRecord("  ")}));
    EXPECT_EQ(GetReaderTypeCode(&list), "HA");
    EXPECT_FALSE(IsCommentLocked(&list));
    EXPECT_FALSE(IsCommentLocked(nullptr));

    // Opened read-only by the test-run manager.
    struct ReadOnlyRuns : InMemoryTestRunManager {
        // Run 7 is the number in the first list, so the same list that was unlocked above becomes
        // locked once this manager exists. IsCommentLocked is not handed the manager, so the
        // checks without it have to come before this declaration.
        bool IsTestRunReadOnly(int32_t run) const override { return run == 7; }
    } manager;
    EXPECT_TRUE(IsCommentLocked(&list));
    TParameterList other;
    other.AddParameter(param(SP_MeasDBNr, {IntRecord(8)}));
    EXPECT_FALSE(IsCommentLocked(&other));
    // Signed.
    other.AddParameter(param(SP_Signatures, {TextRecord("[Signature 1]\r\nName=Reviewer1\r\n")}));
    // Run 8 is not read-only for the manager, so the signature alone causes the lock here.
    EXPECT_TRUE(IsCommentLocked(&other));
}

TEST(ProtocolLabels, IndividualVolumeComparesTheFirstWellsInjectionOfThePump)
{
    struct Case {
        const char* name;
        std::vector<std::vector<double>> volumes; // per well: the volumes of pumps 0, 1, ...
        int pump;
        bool individual;
    };
    const double nan = std::nan("");
    // The comparison ends at the first well that lacks the injection: with {10, 20}, {10}, {10,
    // 25} the 25 is not reached and the result is false. A NaN volume has to be handled apart,
    // since NaN differs from any number and a plain comparison with 20 would report an individual
    // volume.
    const Case cases[] = {
        {"equal volumes", {{10, 20}, {10, 20}, {10, 20}}, 1, false},
        {"one differing", {{10, 20}, {10, 20}, {10, 25}}, 1, true},
        {"a well with fewer injections comes first", {{10, 20}, {10}, {10, 25}}, 1, false},
        {"the other pump", {{10, 20}, {10, 20}, {10, 25}}, 0, false},
        {"no such pump", {{10, 20}, {10, 20}, {10, 25}}, 3, false},
        {"no volume in the first well", {{10, nan}, {10, 20}, {10, 25}}, 1, false},
        {"no volume in another well", {{10, 20}, {10, nan}, {10, 20}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew in each pass so that no injections carry over from the case before. It is
        // gone after the loop, which the last check of this test needs.
        ScopedProcessManager manager;
        TProcessChain& chain = manager.OpenRun(TestRunBuilder(96).FillPlate().Build());
        ASSERT_TRUE(chain.IsReady());
        TPlate* plate = chain.PlateManager()->GetPlate(0);
        // The wells after the third are injected as the first.
        for (int w = 0; w < plate->WellCount(); ++w) {
            // Wells 0, 1 and 2 take their own entry; from well 3 on, min(w, 3) % 3 is 3 % 3 = 0,
            // the entry of the first well. So a difference can come just from the second or third
            // well.
            const std::vector<double>& volumes = c.volumes[size_t(std::min(w, 3) % 3)];
            for (size_t p = 0; p < volumes.size(); ++p)
                plate->GetWell(w)->AddInjection(std::make_unique<TInjection>(int32_t(p), volumes[p], 1, -1.0, -1, 100));
        }
        EXPECT_EQ(IsIndividualVolume(c.pump), c.individual);
        const auto volume = param(SM_VolOfPump, {DoubleRecord(20), DoubleRecord(20)});
        // The value index is the pump number. For "no such pump" it is 3, beyond the two values of
        // the parameter, and must still not give "indiv.".
        EXPECT_EQ(FormatParamValue(*volume, c.pump, "20") == "indiv.", c.individual);
    }
    EXPECT_FALSE(IsIndividualVolume(0)); // no process manager
}

TEST(ProtocolLabels, GridCellsAndSizes)
{
    const auto volumes = param(SP_WashVol, {DoubleRecord(100), DoubleRecord(200), DoubleRecord(300)}, 0, "Volume");
    const auto speeds = param(SP_InjectionSpeed, {IntRecord(5), TextRecord("")}, 0, "Speed");
    const auto flag = param(SP_TimeResolved, {boolRecord(false), boolRecord(false), boolRecord(false)}, 0, "Flag");

    // Horizontal: a missing value shows "-"; the row numbers come first.
    const TParamGridCells h = HorizontalGridCells({"#", "Volume", "Speed"}, {volumes.get(), speeds.get()});
    // The longest parameter sets the number of rows: three volumes and the caption row make 4. The
    // speeds have an empty text at index 1 and nothing at index 2, and both show "-".
    ASSERT_EQ(h.RowCount(), 4);
    ASSERT_EQ(h.ColCount(), 3);
    EXPECT_EQ(h.Cells[0], (std::vector<QString> {"#", "Volume", "Speed"}));
    EXPECT_EQ(h.Cells[1], (std::vector<QString> {"1", "100", "5"}));
    EXPECT_EQ(h.Cells[2], (std::vector<QString> {"2", "200", "-"}));
    EXPECT_EQ(h.Cells[3], (std::vector<QString> {"3", "300", "-"}));
    const TParamGridSize hs = HorizontalGridSize(h, chars);
    // A column is its widest text plus 8: "#" gives 7 + 8 = 15, "Volume" 42 + 8 = 50 and "Speed"
    // 35 + 8 = 43. These add up to 108, and the grid is one pixel wider.
    EXPECT_EQ(hs.ColWidths, (std::vector<int> {15, 50, 43}));
    EXPECT_EQ(hs.Width, 109);
    EXPECT_EQ(hs.Height, 4 * 18 - 2);

    // Vertical: a parameter whose shown columns are all "-" leaves no row.
    const TBArray shown = {true, false, true};
    const TParamGridCells v = VerticalGridCells({"", "1", "2", "3"}, {volumes.get(), flag.get(), speeds.get()}, &shown);
    ASSERT_EQ(v.RowCount(), 3);
    // A column masked out keeps its place and shows "-" instead of the stored 200, so the cells
    // stay under their captions.
    EXPECT_EQ(v.Cells[1], (std::vector<QString> {"Volume:", "100", "-", "300"}));
    EXPECT_EQ(v.Cells[2], (std::vector<QString> {"Speed:", "5", "-", "-"}));
    const TBArray hideSpeed = {false, true, false};
    // The one speed that would show, 5, is in a hidden column, so its row goes, while the volume
    // keeps its 200. That leaves the caption row and one more.
    EXPECT_EQ(VerticalGridCells({"", "1", "2", "3"}, {volumes.get(), speeds.get()}, &hideSpeed).RowCount(), 2);
    const TParamGridSize vs = VerticalGridSize(v, chars, false);
    // "Volume:" has 7 characters, so the caption column is 49 + 10 = 59. The value columns share
    // one width, taken from the widest text: "300" gives 21 + 25 = 46, also for columns with
    // shorter texts.
    EXPECT_EQ(vs.ColWidths, (std::vector<int> {7 * 7 + 10, 21 + 25, 46, 46}));
    EXPECT_EQ(vs.Width, 59 + 3 * 46 + 2);
    EXPECT_EQ(vs.Height, 3 * 18 - 2);
    // Without parameters there is no column and no row, with or without captions.
    EXPECT_EQ(VerticalGridCells({"", "1"}, {}, nullptr).RowCount(), 0);
    EXPECT_EQ(VerticalGridCells({}, {}, nullptr).ColCount(), 0);
    // All columns of the first parameter, without captions.
    const TParamGridCells all = VerticalGridCells({}, {speeds.get(), volumes.get()}, nullptr);
    ASSERT_EQ(all.RowCount(), 2);
    // The speeds come first and have two values, so the third volume, 300, is left out. With no
    // captions there is no caption row, and index 1 is already the second parameter.
    EXPECT_EQ(all.Cells[1], (std::vector<QString> {"Volume:", "100", "200"}));
}

TEST(ProtocolLabels, CompareGridShowsOnlyDifferingValues)
{
    const TSArray captions = {"     ", "   Template   ", "   Testrun   "};
    const auto a1 = param(SP_TestName, {TextRecord("Run")}, 0, "Name");
    const auto b1 = param(SP_TestName, {TextRecord("Run")}, 0, "Name");
    const auto a2 = param(SP_WashVol, {DoubleRecord(1), DoubleRecord(2), DoubleRecord(3), DoubleRecord(4)}, 0, "Gain");
    const auto b2 = param(SP_WashVol, {DoubleRecord(1), DoubleRecord(5), DoubleRecord(3), DoubleRecord(6)}, 0, "Gain");

    // The names are separate objects with equal texts, so it is the shown values that are compared
    // and not the pointers.
    const TParamGridCells equal = CompareGridCells(captions, {{a1.get(), b1.get()}, {a2.get(), a2.get()}}, chars);
    EXPECT_EQ(equal.RowCount(), 1);
    EXPECT_EQ(equal.Cells[0], (std::vector<QString> {"     ", "   Template   ", "   Testrun   "}));

    const TParamGridCells differ
        = CompareGridCells(captions, {{a1.get(), nullptr}, {a2.get(), b2.get()}, {nullptr, b1.get()}}, chars);
    // The caption row, one row for the name and two for the gains at indices 1 and 3, numbered
    // from one as [2] and [4]. A missing second parameter shows "-", but the last pair, which
    // lacks the first one, adds no row.
    ASSERT_EQ(differ.RowCount(), 4);
    EXPECT_EQ(differ.Cells[1], (std::vector<QString> {"Name:", "Run", "-"}));
    EXPECT_EQ(differ.Cells[2], (std::vector<QString> {"Gain:  [2]", "2", "5"}));
    // Blanks as wide as "Gain:" (5 characters) stand in for the caption.
    EXPECT_EQ(differ.Cells[3], (std::vector<QString> {"       [4]", "4", "6"}));
    // The value width counts the captions.
    const TParamGridSize size = VerticalGridSize(differ, chars, true);
    // "Gain:  [2]" has 10 characters. Both value columns take the 14 characters of the wider
    // caption, although "   Testrun   " has just 13.
    EXPECT_EQ(size.ColWidths, (std::vector<int> {10 * 7 + 10, 14 * 7 + 25, 14 * 7 + 25}));
    // A measure that gives blanks no width still ends.
    const TTextMeasure noBlanks = [](const QString& t) { return int(QString(t).remove(' ').size()) * 7; };
    // Here added blanks do not widen the text, so padding until the width of "Gain:" is reached
    // would not end by itself. Row 2 is the second differing value, after the captions and the row
    // of [2].
    EXPECT_TRUE(CompareGridCells(captions, {{a2.get(), b2.get()}}, noBlanks).Cells[2][0].endsWith("  [4]"));
}

TEST(ProtocolLabels, GridsAndListsBecomeParameterBlocks)
{
    TParamGridCells cells;
    cells.Cells = {{"", "A", "B"}, {"Gain:", "12.5", "n.a."}, {"Mode:", "NaN", "-"}};
    std::unique_ptr<TParamListInfo> block;
    // The first grid row becomes the captions but still counts as a row, whose values stay
    // invalid. Other cells become doubles if they read as numbers and text otherwise; "NaN" is the
    // exception and gives an empty string, which is not the same as an invalid value.
    ASSERT_TRUE(GridToParamInfo(cells, block));
    EXPECT_EQ(block->Col, 0);
    EXPECT_EQ(block->Row, 0);
    EXPECT_EQ(block->Captions, (QStringList {"", "A", "B"}));
    ASSERT_EQ(block->RowCount(), 3);
    EXPECT_EQ(block->ColCount(), 3);
    EXPECT_FALSE(block->Values[0][1].isValid());
    EXPECT_EQ(block->Values[1][0], QVariant("Gain:"));
    EXPECT_EQ(block->Values[1][1].typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(block->Values[1][1].toDouble(), 12.5);
    EXPECT_EQ(block->Values[1][2], QVariant("n.a."));
    EXPECT_EQ(block->Values[2][1], QVariant(QString()));
    EXPECT_EQ(block->Values[2][2], QVariant("-"));

    // The block still holds the result from above, so this also shows that a refused grid clears
    // it rather than leaving old values behind.
    EXPECT_FALSE(GridToParamInfo(TParamGridCells {}, block));
    EXPECT_FALSE(block);
    TParamGridCells noColumns;
    noColumns.Cells = {{}};
    EXPECT_FALSE(GridToParamInfo(noColumns, block));

    // The last field decides whether a value may become a number: "25.5" turns into a double,
    // while "42" in the comment stays text. An empty entry keeps its row with invalid cells, so
    // the rows after it do not move up.
    std::vector<TParamListEntry> entries(3);
    entries[0] = {false, "Volume:", "25.5", true};
    entries[1].Empty = true;
    entries[2] = {false, "Comment:", "42", false};
    ASSERT_TRUE(ListToParamInfo(entries, block));
    ASSERT_EQ(block->RowCount(), 3);
    EXPECT_TRUE(block->Captions.isEmpty());
    EXPECT_DOUBLE_EQ(block->Values[0][1].toDouble(), 25.5);
    EXPECT_EQ(block->Values[0][1].typeId(), QMetaType::Double);
    EXPECT_FALSE(block->Values[1][0].isValid());
    EXPECT_FALSE(block->Values[1][1].isValid());
    EXPECT_EQ(block->Values[2][1], QVariant("42"));
    EXPECT_FALSE(ListToParamInfo({}, block));
    EXPECT_FALSE(block);
}
