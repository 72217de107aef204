// The positions of an item's data groups per content and group of the plate: the sort the calculations use per
// calculation answers what the index by name gives for each pair, in the same order, on shuffled random layouts.
#include "engine/kinds/fits/GroupIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>

using namespace kivo;

namespace {

struct RandomLayout {
    TPlate Plate {QStringLiteral("Plate"), 96};
    std::vector<std::unique_ptr<TEvaluationData>> Items;
};

// Groups A, B and C (C holding only some contents), contents S1, S2, N and B per group; a well holds one of its
// group's contents, a content of another group, no content, or lies in no group. Each item lists a random part of
// the wells in random order, some groups with a second well or none.
std::unique_ptr<RandomLayout> randomLayout(unsigned seed)
{
    auto layout = std::make_unique<RandomLayout>();
    std::mt19937 rng(seed);
    auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };
    TPlate& plate = layout->Plate;
    std::vector<TGroup*> groups;
    std::vector<TContent*> contents;
    for (const char* name : {"A", "B", "C"}) {
        TGroup* group = plate.AddGroup(std::make_unique<TGroup>(QString::fromLatin1(name), &plate));
        groups.push_back(group);
        for (const char* content : {"S1", "S2", "N", "B"})
            if (group->Name() != QLatin1String("C") || chance(50))
                contents.push_back(
                    group->AddContent(std::make_unique<TContent>(QString::fromLatin1(content), NAN, QString(), NAN)));
    }
    std::vector<TWell*> wells;
    for (int row = 1; row <= plate.RowCount(); ++row)
        for (int column = 1; column <= plate.ColumnCount(); ++column) {
            TWell* well = plate.AddWell(
                std::make_unique<TWell>(QChar(QLatin1Char(char('A' + row - 1))) + QString::number(column)));
            wells.push_back(well);
            TGroup* group = chance(10) ? nullptr : groups[rng() % groups.size()];
            if (group)
                well->SetGroup(group);
            if (chance(10))
                continue;
            TContent* content = contents[rng() % contents.size()];
            // Mostly one of the well's own group.
            if (group && group->ContentCount() > 0 && !chance(10))
                content = group->GetContent(int(rng() % unsigned(group->ContentCount())));
            content->AddWell(well);
        }
    for (int i = 0; i < 2; ++i) {
        auto item = std::make_unique<TEvaluationData>();
        std::vector<TWell*> order = wells;
        std::shuffle(order.begin(), order.end(), rng);
        order.resize(order.size() * 3 / 4);
        for (TWell* well : order) {
            TDataGroupWells groupWells;
            if (!chance(5))
                groupWells.push_back(well);
            if (chance(10))
                groupWells.push_back(wells[rng() % wells.size()]);
            auto values = std::make_unique<TSingleDataList>();
            values->Add(1, 0);
            item->AddDataGroup(std::move(groupWells), std::move(values), NAN, NAN);
        }
        layout->Items.push_back(std::move(item));
    }
    return layout;
}

} // namespace

TEST(GroupIndex, PairPositionsMatchTheIndexByNameOnRandomLayouts)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const auto layout = randomLayout(seed);
        const std::vector<TGroupContent> pairs = ListGroupContents(layout->Plate);
        ASSERT_FALSE(pairs.empty());
        for (bool byGroup : {true, false}) {
            SCOPED_TRACE(byGroup);
            // One sort per calculation, assigned item after item as the calculations do.
            TPairPositions positions(pairs, byGroup);
            for (const auto& item : layout->Items) {
                const TDataGroupIndex index(*item);
                positions.Assign(*item);
                size_t listed = 0;
                for (size_t p = 0; p < pairs.size(); ++p) {
                    const QString& content = pairs[p].Content->Name();
                    const std::vector<int>& expected
                        = byGroup ? index.ByContentAndGroup(content, pairs[p].Group->Name()) : index.ByContent(content);
                    const std::span<const int> got = positions.Of(p);
                    EXPECT_EQ(std::vector<int>(got.begin(), got.end()), expected) << content.toStdString();
                    listed += got.size();
                }
                EXPECT_GT(listed, 0u);
            }
            EXPECT_TRUE(positions.Of(pairs.size()).empty());
        }
    }
}

TEST(GroupIndex, PairPositionsOfAnItemWithoutGroupsOrPairsAreEmpty)
{
    TPlate plate(QStringLiteral("Plate"), 96);
    TGroup* group = plate.AddGroup(std::make_unique<TGroup>(QStringLiteral("A"), &plate));
    TContent* content = group->AddContent(std::make_unique<TContent>(QStringLiteral("S1"), NAN, QString(), NAN));
    TWell* well = plate.AddWell(std::make_unique<TWell>(QStringLiteral("A1")));
    well->SetGroup(group);
    content->AddWell(well);
    const std::vector<TGroupContent> pairs = ListGroupContents(plate);
    ASSERT_EQ(pairs.size(), 1u);

    TPairPositions positions(pairs, true);
    TEvaluationData empty;
    positions.Assign(empty);
    EXPECT_TRUE(positions.Of(0).empty());

    TPairPositions none({}, false);
    TEvaluationData item;
    item.AddDataGroup({well}, std::make_unique<TSingleDataList>(), NAN, NAN);
    none.Assign(item);
    EXPECT_TRUE(none.Of(0).empty());
}
