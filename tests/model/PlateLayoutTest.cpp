/*
 * Checks the plate model from the outside: how wells, groups and contents are created, found by
 * name or position, linked to each other and removed again. Objects are handed over as unique_ptr,
 * and the tests go on with the raw pointers the Add calls return. A well is linked from two sides,
 * so the tests compare its own Group() and Content() with the lists kept by the group and the
 * content. BuildPlate fills a whole plate for the tests of lookup, layout info and clearing, while
 * the others build small layouts by hand.
 */
#include "model/PlateLayout.h"

#include "core/PlateGeometry.h"
#include "core/StringUtils.h"
#include "core/errors/HandledException.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {

// Row and column count from 1. Rows after Z go on in lower case, so (8, 12) gives "H12" and (27,
// 1) gives "a1".
QString WellName(int row, int column)
{
    return RowIndexToLetter(row) + QString::number(column);
}

// A full plate: the wells of each row pair go into one group ("A", "B", ...); in each group the first two wells
// hold the blank B, the next two the standard S1, the rest samples X1, X2 ... of one well each.
std::unique_ptr<TPlateManager> BuildPlate(int numberOfWells)
{
    auto manager = std::make_unique<TPlateManager>();
    // The manager takes the plate over; the raw pointer stays good after the return because the
    // plate's address does not change when the unique_ptr to the manager is moved.
    TPlate* plate = manager->AddPlate(std::make_unique<TPlate>("Plate 1", numberOfWells, 6.4, wsRound));
    for (int row = 1; row <= plate->RowCount(); ++row) {
        // Integer division pairs the rows: rows 1 and 2 give 1 ("A"), rows 3 and 4 give 2 ("B").
        // The second row of a pair finds the group that the first one added.
        const QString groupName = NumberToLetters((row + 1) / 2);
        TGroup* group = plate->FindGroup(groupName);
        if (!group)
            group = plate->AddGroup(std::make_unique<TGroup>(groupName, plate));
        for (int column = 1; column <= plate->ColumnCount(); ++column) {
            // The count is read before this well joins the group, so it is the well's position
            // from 0. In a 96-well plate group A has 24 wells: A1 and A2 become B, A3 and A4 S1,
            // A5 (n = 4) X1, and B12 (n = 23) X20.
            const int n = group->WellCount();
            const QString contentName = n < 2 ? "B" : n < 4 ? "S1" : "X" + QString::number(n - 3);
            // B and S1 are each met twice in a group. Without this lookup the second AddContent
            // would be refused with nullptr, and the AddWell below would go through a null
            // pointer.
            TContent* content = group->FindContent(contentName);
            if (!content)
                content = group->AddContent(std::make_unique<TContent>(contentName, test::NaN, "ng/ml", test::NaN));
            TWell* well = plate->AddWell(std::make_unique<TWell>(WellName(row, column)));
            content->AddWell(well);
            // This lists the well in the group and so raises the WellCount from which the next
            // well gets its content name.
            well->SetGroup(group);
        }
    }
    return manager;
}

} // namespace

TEST(PlateLayout, WellNamesGiveRowAndColumn)
{
    // Upper and lower case are different rows: "A1" is row 1 and "a1" row 27, and f as the sixth
    // lower-case letter is 26 + 6 = 32.
    const struct {
        const char* name;
        int row, column;
    } cases[] = {{"A1", 1, 1}, {"H12", 8, 12}, {"Z48", 26, 48}, {"a1", 27, 1}, {"f48", 32, 48}, {"P24", 16, 24}};
    for (const auto& c : cases) {
        TWell well(c.name);
        EXPECT_EQ(well.Row(), c.row) << c.name;
        EXPECT_EQ(well.Column(), c.column) << c.name;
    }
}

TEST(PlateLayout, BadWellNameFailsConstructionWithAClearError)
{
    for (const char* name : {"", "A", "Ax", "A1x", "A1.5", "A 1"}) {
        try {
            TWell well(name);
            // ADD_FAILURE records the failure without leaving the test, so the remaining names are
            // still tried.
            ADD_FAILURE() << "accepted " << name;
        } catch (const EHandledException& e) {
            EXPECT_EQ(e.Kind, "EConvertError") << name;
            if (*name) {
                EXPECT_TRUE(e.Message().contains(QString("'%1'").arg(name))) << e.what();
            }
        }
    }
}

TEST(PlateLayout, GeometryOfTheStandardPlates)
{
    // A count that is not a known format gives 0 x 0, even 16, which would fill a 4 x 4 square.
    // Loops over the rows of such a plate then do nothing.
    const struct {
        int wells, rows, columns;
    } cases[] = {{6, 2, 3}, {12, 3, 4}, {24, 4, 6}, {48, 6, 8}, {96, 8, 12}, {384, 16, 24}, {1536, 32, 48}, {100, 0, 0},
        {16, 0, 0}, {0, 0, 0}, {-96, 0, 0}};
    for (const auto& c : cases) {
        TPlate plate("P", c.wells);
        EXPECT_EQ(plate.RowCount(), c.rows) << c.wells;
        EXPECT_EQ(plate.ColumnCount(), c.columns) << c.wells;
        // The extra parentheses are needed because the preprocessor would split the macro
        // arguments at the comma inside the braces.
        EXPECT_EQ(PlateGeometry(c.wells), (TPlateDimensions {c.rows, c.columns}));
    }
}

TEST(PlateLayout, FullPlatesAreFoundByNameAndPosition)
{
    // Of these sizes only 1536 has more than 26 rows, so it alone reaches the lower-case row
    // letters.
    for (int wells : {6, 96, 384, 1536}) {
        SCOPED_TRACE(wells);
        auto manager = BuildPlate(wells);
        ASSERT_EQ(manager->PlateCount(), 1);
        const TPlate* plate = manager->GetPlate(0);
        ASSERT_EQ(plate->WellCount(), wells);
        EXPECT_EQ(plate->GroupCount(), (plate->RowCount() + 1) / 2);
        for (int row = 1; row <= plate->RowCount(); ++row)
            for (int column = 1; column <= plate->ColumnCount(); ++column) {
                // Every route to a well must end at the same object: by position, by name, through
                // its group and through its content. ASSERT is used because later lines go through
                // the pointer, and because one broken index would otherwise report up to 1536
                // failures.
                const TWell* well = plate->GetWellAt(row, column);
                ASSERT_NE(well, nullptr);
                ASSERT_EQ(well->Name(), WellName(row, column));
                ASSERT_EQ(plate->FindWell(well->Name()), well);
                ASSERT_EQ(well->Group()->GetWellAt(row, column), well);
                ASSERT_TRUE(well->Content()->Wells().ContainsName(well->Name()));
                ASSERT_EQ(well->Group()->FindContent(well->Content()->Name()), well->Content());
            }
        // Positions count from 1, so column 0 is as far outside as the row after the last one.
        EXPECT_EQ(plate->GetWellAt(plate->RowCount() + 1, 1), nullptr);
        EXPECT_EQ(plate->GetWellAt(1, 0), nullptr);
        // Row 27 exists in the 1536-well plate only. The smaller plates do have an "A1", so
        // nullptr there also shows that the lookup does not fold case.
        EXPECT_EQ(plate->FindWell("a1"), wells == 1536 ? plate->GetWellAt(27, 1) : nullptr);
        EXPECT_EQ(plate->FindWell("nonsense"), nullptr);
        // List indexes count from 0, unlike rows and columns, so the index equal to the count is
        // the first one outside.
        EXPECT_EQ(plate->GetWell(wells), nullptr);
        EXPECT_EQ(plate->GetGroup(-1), nullptr);
        EXPECT_EQ(manager->GetPlate(1), nullptr);
    }
}

TEST(PlateLayout, DuplicateNamesAreRefusedAndTheRefusedObjectFreed)
{
    TPlateManager manager;
    TPlate* plate = manager.AddPlate(std::make_unique<TPlate>("P", 96));
    // Ownership goes into the call even when the plate is refused, so nullptr is all that the
    // caller gets back.
    EXPECT_EQ(manager.AddPlate(std::make_unique<TPlate>("P", 96)), nullptr);
    TWell* a1 = plate->AddWell(std::make_unique<TWell>("A1"));
    EXPECT_EQ(plate->AddWell(std::make_unique<TWell>("A1")), nullptr);
    EXPECT_NE(plate->AddWell(std::make_unique<TWell>("a1")), nullptr); // names are case-sensitive
    TGroup* group = plate->AddGroup(std::make_unique<TGroup>("A"));
    EXPECT_EQ(plate->AddGroup(std::make_unique<TGroup>("A")), nullptr);
    TContent* s1 = group->AddContent(std::make_unique<TContent>("S1", 10, "ng", 1));
    EXPECT_EQ(group->AddContent(std::make_unique<TContent>("S1", 20, "ng", 1)), nullptr);
    EXPECT_EQ(group->ContentCount(), 1);
    // The refused S1 had concentration 20; the stored one must keep its 10 and not be overwritten.
    EXPECT_EQ(s1->Concentration, 10);
    EXPECT_EQ(plate->WellCount(), 2);
    EXPECT_EQ(plate->GetWellAt(1, 1), a1);
    // A group does not own its wells, so AddWell takes a raw pointer here and answers with the
    // list index, or -1 for a well it already lists.
    EXPECT_EQ(group->AddWell(a1), 0);
    EXPECT_EQ(group->AddWell(a1), -1);
    EXPECT_EQ(group->WellCount(), 1);
}

TEST(PlateLayout, ContentKindComesFromTheFirstLetter)
{
    // The letter's case does not matter here, as "s1" shows, although well, group and content
    // names are looked up case-sensitively.
    const struct {
        const char* name;
        TContentID id;
    } cases[] = {{"X12", CONTID_SAMPLE}, {"B", CONTID_BLANK}, {"s1", CONTID_STANDARD}, {"C2", CONTID_CONTROL},
        {"N1", CONTID_NEGCONTROL}, {"P1", CONTID_POSCONTROL}, {"Q1", CONTID_UNDEF}, {"", CONTID_UNDEF}};
    for (const auto& c : cases)
        EXPECT_EQ(TContent(c.name, test::NaN, "", test::NaN).ContentId(), c.id) << c.name;
}

TEST(PlateLayout, SetContentMovesTheWellAndListsItOnce)
{
    TGroup group("A");
    TContent* s1 = group.AddContent(std::make_unique<TContent>("S1", 1, "", test::NaN));
    TContent* s2 = group.AddContent(std::make_unique<TContent>("S2", 2, "", test::NaN));
    TWell well("A1");
    well.SetContent(s1);
    // Setting the same content again must not list the well twice.
    well.SetContent(s1);
    EXPECT_EQ(s1->WellCount(), 1);
    EXPECT_EQ(well.Content(), s1);
    well.SetContent(s2);
    EXPECT_EQ(s1->WellCount(), 0);
    EXPECT_EQ(s2->GetWell(0), &well);
    EXPECT_EQ(well.Content(), s2);
    well.SetContent(nullptr);
    EXPECT_EQ(s2->WellCount(), 0);
    EXPECT_EQ(well.Content(), nullptr);
    // Linking from the content's side has to keep the well's own pointer in step, so after
    // RemoveWell both ends are empty.
    s1->AddWell(&well);
    s1->RemoveWell(&well);
    EXPECT_EQ(well.Content(), nullptr);
    EXPECT_EQ(s1->WellCount(), 0);
    s1->AddWell(nullptr);
    EXPECT_EQ(s1->GetWell(0), nullptr);
}

TEST(PlateLayout, SetGroupTakesTheWellOffItsFormerGroup)
{
    TPlate plate("P", 96);
    TGroup* a = plate.AddGroup(std::make_unique<TGroup>("A", &plate));
    TGroup* b = plate.AddGroup(std::make_unique<TGroup>("B", &plate));
    TWell* well = plate.AddWell(std::make_unique<TWell>("C3"));
    well->SetGroup(a);
    well->SetGroup(a);
    EXPECT_EQ(a->WellCount(), 1);
    well->SetGroup(b);
    EXPECT_EQ(well->Group(), b);
    EXPECT_EQ(a->WellCount(), 0);
    EXPECT_EQ(a->FindWell("C3"), nullptr);
    EXPECT_EQ(a->GetWellAt(3, 3), nullptr); // the position index follows the removal
    EXPECT_EQ(b->GetWellAt(3, 3), well);
    well->SetGroup(nullptr);
    EXPECT_EQ(b->WellCount(), 0);
    EXPECT_EQ(well->Group(), nullptr);
    // The plate holds the well independently of any group, so leaving both groups does not remove
    // it from the plate.
    EXPECT_EQ(plate.GetWellAt(3, 3), well);
}

TEST(PlateLayout, ContentQuestionsOverTheWells)
{
    // Group of blanks B (2 wells), standard S1 (1), sample X1 (2), negative control N1 (2), unknown kind Q1 (2),
    // with dilutions that do and do not count.
    struct Entry {
        const char* content;
        double dilution;
        int wells;
    };
    // The column runs on across the entries, which keeps the well names distinct: two blanks take
    // A1 and A2, the standard after them A3. The caller's vector owns the wells; group and
    // contents only point to them.
    auto build = [](std::initializer_list<Entry> entries, TGroup& group, std::vector<std::unique_ptr<TWell>>& wells) {
        int column = 1;
        for (const Entry& s : entries) {
            TContent* content = group.AddContent(std::make_unique<TContent>(s.content, test::NaN, "", s.dilution));
            for (int i = 0; i < s.wells; ++i) {
                wells.push_back(std::make_unique<TWell>(WellName(1, column++)));
                content->AddWell(wells.back().get());
                wells.back()->SetGroup(&group);
            }
        }
    };
    {
        TGroup group("A");
        std::vector<std::unique_ptr<TWell>> wells;
        build({{"B", test::NaN, 2}, {"S1", 1, 1}, {"N1", 0, 2}, {"Q1", 0.5, 2}}, group, wells);
        EXPECT_FALSE(group.HasReplicates(CONTID_UNDEF)); // only blanks, controls and unknown kinds repeat
        EXPECT_TRUE(group.HasReplicates(CONTID_BLANK));
        EXPECT_TRUE(group.HasReplicates(CONTID_NEGCONTROL));
        EXPECT_FALSE(group.HasReplicates(CONTID_STANDARD));
        EXPECT_FALSE(group.HasReplicates(CONTID_SAMPLE));
        EXPECT_TRUE(group.HasDilutedContent()); // Q1 has 0.5
        EXPECT_EQ(group.CountWellsOfContentType(CONTID_BLANK), 2);
        // Here CONTID_UNDEF is a kind like the others and matches the two wells of Q1, whereas
        // HasReplicates takes it as a question across the kinds.
        EXPECT_EQ(group.CountWellsOfContentType(CONTID_UNDEF), 2);
        EXPECT_TRUE(group.HasContentType(CONTID_STANDARD));
        EXPECT_FALSE(group.HasContentType(CONTID_SAMPLE));
        EXPECT_TRUE(group.ContainsContentName("S1"));
        EXPECT_FALSE(group.ContainsContentName("s1"));
    }
    {
        TGroup group("A");
        std::vector<std::unique_ptr<TWell>> wells;
        build({{"S1", 1, 1}, {"X1", 0, 2}, {"B", test::NaN, 1}}, group, wells);
        EXPECT_TRUE(group.HasReplicates(CONTID_UNDEF)); // the single standard does not stop the search
        EXPECT_TRUE(group.HasReplicates(CONTID_SAMPLE));
        EXPECT_FALSE(group.HasDilutedContent()); // 1, 0 and NaN do not count
    }
}

TEST(PlateLayout, WellLayoutInfoWritesOnlyWhatTheWellHas)
{
    auto manager = BuildPlate(96);
    TPlate* plate = manager->GetPlate(0);
    const IPlateLayoutInfo& info = *plate;
    EXPECT_EQ(info.GroupCount(), 4);
    plate->GetWellAt(1, 3)->SetState(3);

    // None of these start values can come from BuildPlate or the state set above, so an output
    // that was not written can be recognised.
    QString content = "keep", group = "keep";
    TContentID id = CONTID_CONTROL;
    uint8_t state = 9;
    // Row 9 lies below the 8 rows of the plate; the call must then leave all four outputs alone.
    EXPECT_FALSE(info.GetWellLayoutInfo(9, 1, content, id, group, state));
    EXPECT_EQ(content, "keep");
    EXPECT_EQ(group, "keep");
    EXPECT_EQ(id, CONTID_CONTROL);
    EXPECT_EQ(state, 9);

    EXPECT_TRUE(info.GetWellLayoutInfo(1, 3, content, id, group, state));
    EXPECT_EQ(content, "S1"); // A3 is the third well of group A: two blanks, two standards, then samples
    EXPECT_EQ(id, CONTID_STANDARD);
    EXPECT_EQ(group, "A");
    EXPECT_EQ(state, 3);

    TWell* bare = plate->GetWellAt(3, 1);
    bare->SetContent(nullptr);
    bare->SetGroup(nullptr);
    content = group = "keep";
    id = CONTID_CONTROL;
    EXPECT_TRUE(info.GetWellLayoutInfo(3, 1, content, id, group, state));
    EXPECT_EQ(content, "keep");
    EXPECT_EQ(group, "keep");
    EXPECT_EQ(id, CONTID_CONTROL);
    // The variable still held 3 from the call before, so 0 shows that the state is written even
    // for a well without content and group.
    EXPECT_EQ(state, 0);
}

TEST(PlateLayout, ClearGroupsLeavesNoReferenceIntoFreedGroups)
{
    auto manager = BuildPlate(96);
    TPlate* plate = manager->GetPlate(0);
    // The contents go with their groups while the wells belong to the plate. Both pointers of
    // every well must therefore be cleared, or they would point to freed objects.
    plate->ClearGroups();
    EXPECT_EQ(plate->GroupCount(), 0);
    EXPECT_EQ(plate->WellCount(), 96);
    for (const TWell* well : plate->Wells()) {
        EXPECT_EQ(well->Group(), nullptr);
        EXPECT_EQ(well->Content(), nullptr);
    }
    EXPECT_FALSE(plate->HasContentType(CONTID_BLANK));
}

TEST(PlateLayout, GroupsSortByName)
{
    TPlate plate("P", 96);
    for (const char* name : {"C", "A", "B"})
        plate.AddGroup(std::make_unique<TGroup>(name));
    plate.Groups().SetSorted(true);
    EXPECT_EQ(plate.GetGroup(0)->Name(), "A");
    EXPECT_EQ(plate.GetGroup(2)->Name(), "C");
    // The lookup by name must still hit the right group after sorting has changed the positions.
    EXPECT_EQ(plate.FindGroup("C"), plate.GetGroup(2));
}

TEST(PlateLayout, InjectionsAndTheirDuration)
{
    TInjectionList injections;
    injections.push_back(std::make_unique<TInjection>(0, 50, 2, 15.0, 1, 100));
    injections.push_back(std::make_unique<TInjection>(1, 50, -1, -1.0, -1, -1));
    TWell well("B7", nullptr, nullptr, std::move(injections), "sample 17");
    EXPECT_EQ(well.InjectionCount(), 2);
    // 50 / 100 = 0.5, the second argument divided by the last.
    EXPECT_DOUBLE_EQ(well.GetInjection(0)->GetDuration(), 0.5);
    // The last argument is -1 here; dividing by it would give a duration of -50.
    EXPECT_EQ(well.GetInjection(1)->GetDuration(), 0); // no speed
    EXPECT_EQ(TInjection(0, 0, 1, 0, 1, 100).GetDuration(), 0); // no volume
    EXPECT_EQ(well.GetInjection(2), nullptr);
    EXPECT_EQ(well.GetInjection(-1), nullptr);
    EXPECT_EQ(well.SampleId(), "sample 17");
}

TEST(PlateLayout, SortIndexByContentOrdersGroupsByLetterValue)
{
    TPlate plate("P", 96);
    for (const char* name : {"C", "A", "AB", "B", "A", "c"})
        plate.AddGroup(std::make_unique<TGroup>(name)); // the second "A" is refused
    ASSERT_EQ(plate.GroupCount(), 5);
    // Values: C 3, A 1, AB 28, B 2, c 35 (lower case is not folded).
    EXPECT_EQ(SortIndexByContent(5, &plate), (TIArray {1, 3, 0, 2, 4}));
    // Positions beyond the groups count as "A" and replace group A; "??" falls outside 1..125 and counts as 1.
    EXPECT_EQ(SortIndexByContent(7, &plate), (TIArray {6, 3, 0, 2, 4, 0, 0}));
    plate.AddGroup(std::make_unique<TGroup>("??"));
    EXPECT_EQ(SortIndexByContent(6, &plate), (TIArray {5, 3, 0, 2, 4, 0}));
    EXPECT_EQ(SortIndexByContent(0, &plate), TIArray {});
    // Without a plate every position counts as 1, so position 1 replaces position 0 and the rest
    // is 0.
    EXPECT_EQ(SortIndexByContent(2, nullptr), (TIArray {1, 0}));
}
