#include "core/BaseClasses.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {

struct Tracked : TNamedObject {
    explicit Tracked(const QString& n, int* deaths = nullptr)
        : TNamedObject(n)
        , deaths(deaths)
    { }
    ~Tracked() override
    {
        if (deaths)
            ++*deaths;
    }
    int* deaths;
};

} // namespace

TEST(StrIndexedList, RefusesDuplicateNamesCaseSensitively)
{
    TStrIndexedList<Tracked> list;
    EXPECT_EQ(list.Add(new Tracked("Well")), 0);
    auto* dup = new Tracked("Well");
    EXPECT_EQ(list.Add(dup), -1);
    delete dup;
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Add(new Tracked("well")), 1);
    EXPECT_EQ(list.Add(nullptr), -1);
    EXPECT_EQ(list.IndexOfName("well"), 1);
    EXPECT_EQ(list.IndexOfName("WELL"), -1);
    EXPECT_EQ(list.GetByName("missing"), nullptr);
    EXPECT_FALSE(list.ContainsName(""));
}

TEST(StrIndexedList, SortedAddReturnsAppendPositionAndIndexFollowsSort)
{
    TStrIndexedList<Tracked> list(true);
    EXPECT_EQ(list.Add(new Tracked("C")), 0);
    EXPECT_EQ(list.Add(new Tracked("A")), 1); // appended at 1, then sorted to 0
    EXPECT_EQ(list.Add(new Tracked("B")), 2);
    EXPECT_EQ(list.GetItem(0)->Name(), "A");
    EXPECT_EQ(list.IndexOfName("C"), 2);
    EXPECT_EQ(list.IndexOfName("A"), 0);
}

TEST(StrIndexedList, IndexSurvivesRemoveAndRename)
{
    int deaths = 0;
    TStrIndexedList<Tracked> list;
    std::vector<Tracked*> items;
    for (int i = 0; i < 1536; ++i) {
        items.push_back(new Tracked(QString("W%1").arg(i), &deaths));
        list.Add(items.back());
    }
    EXPECT_EQ(list.IndexOfName("W1000"), 1000);
    EXPECT_EQ(list.Remove(items[10]), 10);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(list.IndexOfName("W1000"), 999);
    EXPECT_EQ(list.IndexOfName("W10"), -1);
    items[20]->SetName("Renamed");
    EXPECT_EQ(list.IndexOfName("W20"), -1);
    EXPECT_EQ(list.IndexOfName("Renamed"), 19);
    // Renaming onto a present name: a look-up finds the first, as a front-to-back search would.
    items[30]->SetName("W25");
    EXPECT_EQ(list.IndexOfName("W25"), 24);
    auto stranger = std::make_unique<Tracked>("W5");
    EXPECT_EQ(list.Remove(stranger.get()), -1);
    list.Clear();
    EXPECT_EQ(deaths, 1536);
}

TEST(ItemList, OutOfRangeAndForeignRemove)
{
    int deaths = 0;
    TItemList<Tracked> list;
    list.Add(new Tracked("a", &deaths));
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.GetItem(1), nullptr);
    auto outside = std::make_unique<Tracked>("x", &deaths);
    EXPECT_EQ(list.Remove(outside.get()), -1);
    EXPECT_EQ(deaths, 0);

    TItemList<Tracked> notOwning;
    notOwning.SetOwnsObjects(false);
    auto kept = std::make_unique<Tracked>("k", &deaths);
    notOwning.Add(kept.get());
    EXPECT_EQ(notOwning.Remove(kept.get()), 0);
    EXPECT_EQ(deaths, 0);

    list.SetCompareFunction([](const Tracked* a, const Tracked* b) { return CompareNamedObjects(b, a); });
    list.Add(new Tracked("c", &deaths));
    list.Sort();
    EXPECT_EQ(list.GetItem(0)->Name(), "c");
}

TEST(NoRefCountInterfacedObject, ReferenceCountingDoesNothing)
{
    struct IFoo {
        virtual ~IFoo() = default;
    };
    struct Impl : TNoRefCountInterfacedObject, IFoo { };
    Impl obj;
    EXPECT_EQ(obj._AddRef(), -1);
    EXPECT_EQ(obj._Release(), -1);
    EXPECT_EQ(obj._Release(), -1);
    EXPECT_EQ(obj.QueryInterface<IFoo>(), static_cast<IFoo*>(&obj));
}

TEST(FloatList, RefusesNaNAndFindsValues)
{
    TFloatList l;
    EXPECT_TRUE(std::isnan(l.MinValue()));
    EXPECT_TRUE(std::isnan(l.MaxValue()));
    EXPECT_EQ(l.Add(test::NaN), -1);
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Add(2.0), 0);
    EXPECT_EQ(l.Add(-1.0), 1);
    EXPECT_EQ(l.Add(2.0), 2);
    EXPECT_EQ(l.Add(2.0, true), 0); // appended, answered with the first equal
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(l.MinValue(), -1.0);
    EXPECT_EQ(l.MaxValue(), 2.0);
    EXPECT_EQ(l.IndexOf(test::NaN), -1);
    EXPECT_EQ(l.Delete(4), 0);
    EXPECT_EQ(l.Delete(-1), 0);
    EXPECT_EQ(l.Delete(1), 1);
    l.RemoveValue(2.0);
    EXPECT_EQ(l.Count(), 2);
    l.RemoveValue(7.0);
    EXPECT_EQ(l.Count(), 2);
}

TEST(NamedObject, XmlRoundTrip)
{
    pugi::xml_document doc;
    auto node = doc.append_child("Well");
    TNamedObject a("Std B2");
    EXPECT_TRUE(a.SaveToXML(node));
    TNamedObject b(node);
    EXPECT_EQ(b.Name(), "Std B2");
    TNamedObject c(doc.append_child("Empty"));
    EXPECT_EQ(c.Name(), "");
}
