/*
 * Builds plate layouts in memory or as XML text, sends them through the writer and the reader, and
 * compares what comes back. The helpers split that path in two: written turns a layout into text
 * under a Root element, and readBack parses such text and hands its Layout child to CreateFromXML,
 * so handmade documents and real output are read alike. Other tests work on the layout directly:
 * path length, group counting, equality and lookup by position. The last two fill a layout from a
 * process chain and read saved layouts from a temporary folder.
 */
#include "settings/layouts/LayoutContainer.h"

#include "core/XMLDocument.h"
#include "core/XmlValues.h"
#include "tests/support/FakeDALInterface.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Appends an entry without looking for another one at the same position. The layout owns it; the
// returned pointer stays good while Wells grows, because the vector moves only the smart pointers
// and not the entries.
TWellContent* put(
    TLayoutContainer& layout, int row, int column, const char* name, TContentID id, const char* group = "A")
{
    auto entry = std::make_unique<TWellContent>();
    entry->Row = row;
    entry->Column = column;
    entry->ContentName = QString::fromUtf8(name);
    entry->ContentID = id;
    entry->Group = QString::fromUtf8(group);
    layout.Wells.push_back(std::move(entry));
    return layout.Wells.back().get();
}

// The writer gets Root as its parent and adds the Layout element below it by itself; readBack
// relies on exactly this nesting.
QByteArray written(const TLayoutContainer& layout, bool allWells)
{
    TXMLDocument document;
    layout.WriteToXML(document.Document().append_child("Root"), allWells);
    return document.SaveToText();
}

// A width of -1 stands for an unknown well width. The shape passed is always square, which is why
// a path length checked after reading uses the width squared.
std::unique_ptr<TLayoutContainer> readBack(const QByteArray& text, double wellWidth = -1.0, int plateSize = 96)
{
    TXMLDocument document;
    EXPECT_TRUE(document.LoadFromText(text));
    return TLayoutContainer::CreateFromXML(document.DocumentElement().child("Layout"), wsSquare, wellWidth, plateSize);
}

QByteArray layoutDocument(const QString& wells)
{
    return QStringLiteral("<Root><Layout><ConcUnit>ng</ConcUnit><Wells>%1</Wells></Layout></Root>").arg(wells).toUtf8();
}

// Row, column and concentration go in unchecked, so a caller can ask for a position off the plate
// or for text that is no number. Name and concentration share one arg call, which fills %3 and %4
// in a single pass; with chained calls a percent sign and digit inside the name would be taken for
// another placeholder.
QString well(int row, int column, const char* name, const char* concentration = "1")
{
    return QStringLiteral("<Well ContentName=\"%3\"><Row>%1</Row><Column>%2</Column><ContentID>CONTID_STANDARD"
                          "</ContentID><Group>A</Group><DilutionFactor>1</DilutionFactor><Concentration>%4"
                          "</Concentration><SampleID/></Well>")
        .arg(row)
        .arg(column)
        .arg(QString::fromUtf8(name), QString::fromUtf8(concentration));
}

} // namespace

// The IDs hold characters that XML must escape and the unit holds one outside ASCII, so a lost
// escape or a wrong encoding shows up as a changed field.
TEST(LayoutContainer, RoundTripKeepsEveryFieldAndNoConcentration)
{
    auto layout = TLayoutContainer::CreateForPlateSize(96);
    layout->ConcUnit = QStringLiteral("µg/mL");
    layout->PlateIDs = {QStringLiteral("P<1>"), QString(), QStringLiteral("third")};
    TWellContent* s1 = layout->FindWell(0, 0);
    s1->ContentID = CONTID_STANDARD;
    s1->ContentName = QStringLiteral("S1");
    s1->Concentration = std::nan("");
    s1->SampleID = QStringLiteral("id & 1");
    // FindWell counts row and column from zero: row 1, column 11 is the well B12 in the used wells
    // text below.
    TWellContent* x1 = layout->FindWell(1, 11);
    x1->ContentID = CONTID_SAMPLE;
    x1->ContentName = QStringLiteral("X1");
    x1->Group = QStringLiteral("B");
    x1->DilutionFactor = 0.125;

    for (bool allWells : {true, false}) {
        const QByteArray text = written(*layout, allWells);
        auto back = readBack(text);
        // Without allWells the 94 untouched wells are not written, and the reader does not create
        // them again.
        EXPECT_EQ(back->Wells.size(), allWells ? 96u : 2u);
        EXPECT_TRUE(std::isnan(back->FindWell(0, 0)->Concentration)) << "NAN reads as no concentration";
        EXPECT_EQ(back->FindWell(1, 11)->DilutionFactor, 0.125);
        EXPECT_EQ(back->PlateIDs, layout->PlateIDs);
        // The test never sets GroupsOn on the source; the layout read back must have it on, with
        // X1 in group B.
        EXPECT_TRUE(back->GroupsOn);
        // Equality can hold only for the full text, since layouts with different numbers of
        // entries are unequal and the short form returns 2 of 96.
        if (allWells) {
            EXPECT_TRUE(LayoutsEqual(layout.get(), back.get())) << text.constData();
        }
        EXPECT_EQ(UsedWellsText(*back), QStringLiteral("A01;B12;"));
    }
    EXPECT_TRUE(written(*layout, false).contains("<Concentration>NAN</Concentration>"));

    // Text that is no number still reads as 0.
    auto broken = readBack(layoutDocument(well(0, 0, "S1", "abc")));
    EXPECT_EQ(broken->FindWell(0, 0)->Concentration, 0.0);
}

TEST(LayoutContainer, EmptyLayoutWritesEmptyWells)
{
    auto layout = TLayoutContainer::CreateForPlateSize(24);
    EXPECT_EQ(layout->Wells.size(), 24u);
    EXPECT_EQ(layout->PlateIDs.size(), 3u);
    EXPECT_EQ(UsedWellsText(*layout), QString());
    const QByteArray text = written(*layout, false);
    EXPECT_TRUE(text.contains("<Wells/>")) << text.constData();
    EXPECT_FALSE(text.contains("PLCUsed")) << "no correction and no well width";
    // An unsupported plate size still gives a layout object, just one without wells, so the result
    // can be used without a null check.
    EXPECT_TRUE(TLayoutContainer::CreateForPlateSize(100)->Wells.empty());
}

TEST(LayoutContainer, PathLengthCorrectionSurvivesAnUnknownWellWidth)
{
    // The element is written when the correction is on or the well width is known, so only the
    // second row leaves it out. What is read back depends on the volume too: 0.5 is written as
    // used but comes back as not used.
    const struct {
        double wellWidth;
        bool used;
        double volume;
        bool writesUsed;
        bool readsUsed;
    } rows[] = {
        {-1.0, true, 200, true, true}, // used to be lost without a known width
        {-1.0, false, 0, false, false}, {6.5, false, 0, true, false}, {6.5, true, 200, true, true},
        {6.5, true, 0.5, true, false}, // below 1 µL the correction is off
    };
    for (const auto& row : rows) {
        TLayoutContainer layout;
        layout.WellWidth = row.wellWidth;
        layout.PLCUsed = row.used;
        layout.PLCVolume = row.volume;
        const QByteArray text = written(layout, true);
        EXPECT_EQ(text.contains("<PLCUsed>"), row.writesUsed) << row.wellWidth << row.used;
        auto back = readBack(text, row.wellWidth);
        EXPECT_EQ(back->PLCUsed, row.readsUsed) << row.wellWidth << row.volume;
        // The source layout never calls UpdatePathLength, so the length has to come out of the
        // round trip. For 200 µL in a square well of 6.5 mm it is 200 / 42.25, about 4.73 mm.
        if (back->PLCUsed && row.wellWidth > 0) {
            EXPECT_NEAR(back->PathLength, 200 / (6.5 * 6.5), 1e-12);
        }
    }
}

TEST(LayoutContainer, PathLengthByShape)
{
    TLayoutContainer layout;
    layout.PLCVolume = 100;
    layout.WellWidth = 5;
    layout.SquareWells = true;
    layout.UpdatePathLength();
    // A microlitre is a cubic millimetre, so 100 µL over a 5 by 5 mm base stands 4 mm high. The
    // factor 2.5 equals 10 / 4, the scaling to a light path of 10 mm.
    EXPECT_DOUBLE_EQ(layout.PathLength, 4.0);
    EXPECT_DOUBLE_EQ(layout.PLCFactor, 2.5);
    layout.SquareWells = false;
    layout.UpdatePathLength();
    // For round wells the width is the diameter: radius 2.5 gives an area of 6.25 π and a height
    // of about 5.09 mm.
    EXPECT_NEAR(layout.PathLength, 100 / (M_PI * 6.25), 1e-12);
    // Widths that cannot be used switch the correction to neutral values. NaN needs its own case
    // because each ordered comparison with it is false, so a guard asking only whether the width
    // is too small would let it pass.
    for (double width : {0.5, std::nan("")}) {
        layout.WellWidth = width;
        layout.UpdatePathLength();
        EXPECT_EQ(layout.PathLength, 0.0);
        EXPECT_EQ(layout.PLCFactor, 1.0);
    }
    layout.WellWidth = 5;
    layout.PLCVolume = 0;
    layout.UpdatePathLength();
    EXPECT_EQ(layout.PLCFactor, 1.0);
}

TEST(LayoutContainer, ReaderDropsEntriesOutsideThePlateAndRepeatedPositions)
{
    // On 96 wells the valid rows are 0 to 7 and the columns 0 to 11. S1 and S2 sit on opposite
    // corners, S3 and S4 are one step outside, S5 is negative and S6 repeats the position of S1.
    const QString wells = well(0, 0, "S1") + well(7, 11, "S2") + well(8, 0, "S3") + well(0, 12, "S4")
        + well(-1, 0, "S5") + well(0, 0, "S6") + QStringLiteral("<Other/>");
    auto layout = readBack(layoutDocument(wells), -1.0, 96);
    ASSERT_EQ(layout->Wells.size(), 2u);
    EXPECT_EQ(layout->FindWell(0, 0)->ContentName, QStringLiteral("S1")) << "the first entry stays";
    EXPECT_EQ(layout->FindWell(7, 11)->ContentName, QStringLiteral("S2"));
    // A 384-well plate has 16 rows and 24 columns, so S3 and S4 now fit; S5 and S6 are still
    // dropped.
    EXPECT_EQ(readBack(layoutDocument(wells), -1.0, 384)->Wells.size(), 4u);

    // Not a layout: nothing is read, the given shape and width stay.
    TXMLDocument document;
    ASSERT_TRUE(document.LoadFromText("<Root><Layouts><Wells/></Layouts><Layout/></Root>"));
    for (const char* name : {"Layouts", "Layout", "Missing"}) {
        // The three names cover an element with the wrong name, a Layout without children and a
        // child that does not exist. Each must still return a usable object.
        auto empty = TLayoutContainer::CreateFromXML(document.DocumentElement().child(name), wsSquare, 6.9);
        EXPECT_TRUE(empty->Wells.empty()) << name;
        EXPECT_TRUE(empty->SquareWells);
        EXPECT_EQ(empty->WellWidth, 6.9);
    }

    // Plate IDs by "Nr": an index out of range is ignored; more than three are not read.
    ASSERT_TRUE(document.LoadFromText("<Root><Layout><PlateIDs><PlateID Nr=\"1\">b</PlateID><PlateID Nr=\"5\">x"
                                      "</PlateID><PlateID Nr=\"0\">a</PlateID><PlateID Nr=\"3\">d</PlateID>"
                                      "</PlateIDs></Layout></Root>"));
    // Nr decides the slot, not the order in the text: b comes first but lands in slot 1. Numbers 3
    // and 5 lie beyond the three slots, and slot 2 has no entry and stays empty.
    auto ids = TLayoutContainer::CreateFromXML(document.DocumentElement().child("Layout"), wsRound, -1);
    EXPECT_EQ(ids->PlateIDs, (TSArray {QStringLiteral("a"), QStringLiteral("b"), QString()}));
}

TEST(LayoutContainer, GroupCountAndEquality)
{
    // A single group counts as 0, not 1, whichever letter it has, and blank names add no group. In
    // the third row " AG " is trimmed and falls together with "AG", which leaves two.
    const struct {
        std::vector<const char*> groups;
        int count;
    } groupRows[] = {
        {{"A", " ", ""}, 0},
        {{"A", "B"}, 2},
        {{"a", "AG", " AG "}, 2},
        {{"B"}, 0},
    };
    for (const auto& row : groupRows) {
        TLayoutContainer layout;
        int column = 0;
        for (const char* group : row.groups)
            put(layout, 0, column++, "X1", CONTID_SAMPLE, group);
        EXPECT_EQ(layout.GetVolumeGroupCount(), row.count) << row.groups.size();
        EXPECT_EQ(layout.HasGroups(), row.count > 1);
    }

    TLayoutContainer base;
    put(base, 0, 0, "S1", CONTID_STANDARD)->Concentration = std::nan("");
    put(base, 1, 0, "X1", CONTID_SAMPLE);
    const std::function<void(TLayoutContainer&)> changes[] = {
        [](TLayoutContainer& l) { l.ConcUnit = QStringLiteral("NG"); },
        [](TLayoutContainer& l) { l.PLCUsed = true; },
        [](TLayoutContainer& l) { l.PlateIDs.push_back(QString()); },
        [](TLayoutContainer& l) { l.FindWell(0, 0)->Concentration = 0; },
        [](TLayoutContainer& l) { l.FindWell(1, 0)->DilutionFactor = 2; },
        [](TLayoutContainer& l) { l.FindWell(1, 0)->ContentID = CONTID_BLANK; },
        [](TLayoutContainer& l) { l.FindWell(1, 0)->Row = 2; },
        [](TLayoutContainer& l) { l.FindWell(1, 0)->Group = QStringLiteral("B"); },
        [](TLayoutContainer& l) { l.FindWell(1, 0)->SampleID = QStringLiteral("s"); },
        [](TLayoutContainer& l) { l.Wells.pop_back(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // Every change gets a fresh clone, so one difference cannot hide another. The check before
        // the change also shows that two NaN concentrations count as equal, which a plain == would
        // deny.
        auto other = base.Clone();
        EXPECT_TRUE(LayoutsEqual(&base, other.get()));
        changes[i](*other);
        EXPECT_FALSE(LayoutsEqual(&base, other.get())) << "change " << i;
    }
    // Not compared: trimmed blanks, plate size, flags and the editor's state; the factor only with the correction.
    auto same = base.Clone();
    same->FindWell(1, 0)->ContentName = QStringLiteral(" X1 ");
    same->PlateSize = 384;
    same->ContentChanged = true;
    same->ReplicateCount = 4;
    same->PLCFactor = 3;
    // Wells are matched by position, so their order in the vector carries no meaning.
    std::swap(same->Wells[0], same->Wells[1]);
    EXPECT_TRUE(LayoutsEqual(&base, same.get()));
    EXPECT_TRUE(LayoutsEqual(nullptr, nullptr));
    EXPECT_FALSE(LayoutsEqual(&base, nullptr));

    QString name = QStringLiteral("keep");
    TContentID id = CONTID_BLANK;
    QString group = QStringLiteral("keep");
    bool notInLayout = true;
    // GetWellLayout counts from one, unlike FindWell: (2, 1) below finds the entry stored at row
    // 1, column 0. For a position without an entry the name passed in is left as it was.
    base.GetWellLayout(5, 5, name, id, group, notInLayout);
    EXPECT_EQ(name, QStringLiteral("keep"));
    EXPECT_TRUE(notInLayout);
    base.GetWellLayout(2, 1, name, id, group, notInLayout);
    EXPECT_EQ(name, QStringLiteral("X1"));
    EXPECT_EQ(id, CONTID_SAMPLE);
    EXPECT_FALSE(notInLayout);
}

TEST(LayoutContainer, UsedAndMeasuredWells)
{
    const QStringList a123 {QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("A03")};
    // Names are compared exactly: A1 does not match A01, and a01 does not match A01. Empty pieces
    // between semicolons are ignored, so a text without any well passes even when there is no
    // measured list at all.
    const struct {
        std::optional<QStringList> measured;
        const char* used;
        bool all;
    } rows[] = {
        {a123, "A01;A02;", true},
        {QStringList {QStringLiteral("A1"), QStringLiteral("A2")}, "A01;A02;", false},
        {std::nullopt, "A01;", false},
        {std::nullopt, "  ", true},
        {a123, "A01;A02;A03;A04;", false},
        {a123, "a01;", false},
        {QStringList(), ";", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AllUsedWellsMeasured(row.measured, QString::fromUtf8(row.used)), row.all) << row.used;

    const QStringList all = PlateGeometryWellNames(1536);
    ASSERT_EQ(all.size(), 1536);
    EXPECT_EQ(all.first(), QStringLiteral("A01"));
    EXPECT_EQ(all[48], QStringLiteral("B01"));
    // Names run row by row, 48 to a row. The 32 rows use A to Z and then a to f, so upper and
    // lower case name different wells.
    EXPECT_EQ(all.last(), QStringLiteral("f48"));
    EXPECT_TRUE(PlateGeometryWellNames(7).isEmpty());
}

TEST(LayoutContainer, TakenFromAChain)
{
    ScopedProcessManager processes;
    TProcessChain& chain = processes.OpenRun(
        TestRunBuilder(96)
            .Content(QStringLiteral("A"), QStringLiteral("S1"), {QStringLiteral("A01")}, std::nan(""), 4.0)
            .Content(QStringLiteral("B"), QStringLiteral("X1"), {QStringLiteral("B02")}, 5.0, std::nan(""))
            .Content(QStringLiteral("A"), QStringLiteral("X2"), {QStringLiteral("B03")}, 5.0, 3.0)
            .Build(),
        3);
    const TSArray ids {QStringLiteral("one"), QStringLiteral("two"), QString()};
    auto layout = TLayoutContainer::CreateFromChain(&chain, ids);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->PlateSize, 96);
    EXPECT_EQ(layout->PlateIDs, ids);
    const TWellContent* s1 = layout->FindWell(0, 0);
    ASSERT_TRUE(s1);
    // S1 was built with a dilution of 4, X1 with NaN and X2 with 3; only the value of X2 reaches
    // the layout.
    EXPECT_EQ(s1->ContentID, CONTID_STANDARD);
    EXPECT_TRUE(std::isnan(s1->Concentration));
    EXPECT_EQ(s1->DilutionFactor, 1.0) << "only samples take a dilution";
    const TWellContent* x1 = layout->FindWell(1, 1);
    ASSERT_TRUE(x1);
    EXPECT_EQ(x1->Group, QStringLiteral("B"));
    EXPECT_EQ(x1->DilutionFactor, 1.0) << "a NaN dilution reads as 1";
    // X1 was built with 5.0, yet the layout holds 1: that number is not taken over for a sample.
    EXPECT_EQ(x1->Concentration, 1.0);
    EXPECT_EQ(layout->FindWell(1, 2)->DilutionFactor, 3.0);
    EXPECT_EQ(UsedWellsText(*layout).count(QLatin1Char(';')), 3);
    EXPECT_TRUE(LayoutFitsPlate(*chain.PlateManager()->GetPlate(0), UsedWellsText(*layout)));
    EXPECT_FALSE(LayoutFitsPlate(*chain.PlateManager()->GetPlate(0), QStringLiteral("A13;")));

    // Without a well the entry gets defaults, and row -1 marks it as having no place on the plate.
    auto defaults = TWellContent::CreateFromWell(nullptr);
    EXPECT_EQ(defaults->Row, -1);
    EXPECT_EQ(defaults->Group, QStringLiteral("A"));
    TProcessChain notReady;
    EXPECT_FALSE(TLayoutContainer::CreateFromChain(&notReady, ids));
}

TEST(LayoutContainer, SavedLayoutsAndStoredPlateIDs)
{
    TempDir dir;
    // The read functions below take no folder or store, so this object has to live as long as they
    // are called. Being declared after dir, it is also destroyed before the folder.
    FolderDocumentStore store {dir.Path()};
    dir.WriteFile(QStringLiteral("LayoutTemplateDB/First.xml"),
        "<LayoutTemplate><LayoutContent PlateSize=\"384\">A01;</LayoutContent><Layout/></LayoutTemplate>");
    // Each of the next four files fails for one reason: another root element, no LayoutContent,
    // XML that is cut off, and a different file extension. The reader skips them and still returns
    // First, named after its file without the extension.
    dir.WriteFile(QStringLiteral("LayoutTemplateDB/Other.xml"), "<Template><LayoutContent/></Template>");
    dir.WriteFile(QStringLiteral("LayoutTemplateDB/NoContent.xml"), "<LayoutTemplate><Layout/></LayoutTemplate>");
    dir.WriteFile(QStringLiteral("LayoutTemplateDB/Broken.xml"), "<LayoutTemplate><LayoutContent>");
    dir.WriteFile(QStringLiteral("LayoutTemplateDB/Note.txt"), "x");
    const TSavedLayoutList saved = ReadSavedLayouts();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Name, QStringLiteral("First"));
    EXPECT_EQ(saved[0].PlateSize, 384);
    EXPECT_EQ(saved[0].UsedWells, QStringLiteral("A01;"));

    TSArray ids {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_FALSE(ReadStoredPlateIDs(5, ids));
    dir.WriteFile(QStringLiteral("TestrunSettings/TestrunProp5.xml"),
        "<SettingsClass><Layout><PlateIDs><PlateID Nr=\"0\">x</PlateID><PlateID Nr=\"1\">y</PlateID></PlateIDs>"
        "</Layout></SettingsClass>");
    EXPECT_TRUE(ReadStoredPlateIDs(5, ids));
    // ids is both input and output: only the slots found in the file are overwritten, so the third
    // keeps its c.
    EXPECT_EQ(ids, (TSArray {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("c")}));
}
