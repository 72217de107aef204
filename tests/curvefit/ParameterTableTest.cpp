// One set of rules for both parameter tables: the program's own TParameterTable and the library's.

#include "curvefit/FitParamTable.h"
#include "model/CurveFitInterface.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {

// The name holds UTF-8 bytes, which the tests turn into a QString with fromUtf8, so that "r²" is
// compared as two characters and not as three bytes.
struct Param {
    const char* name;
    double value;
};
// The order is the index order the tests count on: Vmax at 0, Km at 1. Mixed case and a non-ASCII
// character are there for the lookups without case.
const Param kParams[] = {{"Vmax", 160.25}, {"Km", 0.0477}, {"r²", 0.96}, {"IntSectX", 7.5}};

// The two makers hide that AddParameter differs between the concrete classes: here it also takes a
// display flag. It is true for the four entries, so that both lists hold the same names at the
// same indices and the rename test can read index 0 in either.
struct ProgramTable {
    std::unique_ptr<IFitParameterTable> Make()
    {
        auto t = std::make_unique<TParameterTable>(ftHyperbel);
        for (const Param& p : kParams)
            EXPECT_TRUE(t->AddParameter(QString::fromUtf8(p.name), true, p.value));
        return t;
    }
};
struct LibraryTable {
    std::unique_ptr<IFitParameterTable> Make()
    {
        auto t = std::make_unique<cf::TFitParamTable>(ftHyperbel, nullptr);
        for (const Param& p : kParams)
            EXPECT_TRUE(t->AddParameter(QString::fromUtf8(p.name), p.value));
        return t;
    }
};

template <class F> class ParameterTableRules : public ::testing::Test { };
using Tables = ::testing::Types<ProgramTable, LibraryTable>;
TYPED_TEST_SUITE(ParameterTableRules, Tables);

} // namespace

TYPED_TEST(ParameterTableRules, ReadsAndLookUps)
{
    auto t = TypeParam().Make();
    EXPECT_EQ(t->GetFitType(), ftHyperbel);
    EXPECT_EQ(t->GetState(), 0);
    EXPECT_FALSE(t->IsDisplayList()); // the full list is current at first
    ASSERT_EQ(t->GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->GetName(i), QString::fromUtf8(kParams[i].name));
        EXPECT_EQ(t->GetValue(i), kParams[i].value);
    }
    // NAN marks a name that must not be found. "KM" must find Km and "R²" must find r², while an
    // unknown or empty name gives NaN.
    const struct {
        const char* name;
        double value;
    } lookups[]
        = {{"Km", 0.0477}, {"KM", 0.0477}, {"intSectX", 7.5}, {"IntSectX", 7.5}, {"R²", 0.96}, {"Top", NAN}, {"", NAN}};
    for (const auto& l : lookups) {
        const double v = t->GetValueByName(QString::fromUtf8(l.name));
        // NaN is unequal to itself, so a missing name needs isnan rather than EXPECT_EQ.
        if (std::isnan(l.value))
            EXPECT_TRUE(std::isnan(v)) << l.name;
        else
            EXPECT_EQ(v, l.value) << l.name;
    }
    // Indices 0 to 3 exist; -1 and 4 are the nearest ones outside.
    for (int bad : {-1, 4, 100}) {
        EXPECT_EQ(t->GetName(bad), "");
        EXPECT_TRUE(std::isnan(t->GetValue(bad)));
    }
}

TYPED_TEST(ParameterTableRules, RenameActsInBothListsAndKeepsNamesUnique)
{
    auto t = TypeParam().Make();
    EXPECT_TRUE(t->Rename("vmax", "m"));
    EXPECT_EQ(t->GetName(0), "m");
    EXPECT_EQ(t->GetValueByName("M"), 160.25);
    t->SelectDisplayList(true);
    EXPECT_TRUE(t->IsDisplayList());
    EXPECT_EQ(t->GetName(0), "m");
    EXPECT_EQ(t->GetValue(0), 160.25);
    EXPECT_TRUE(t->Rename("Km", "KM")); // the entry's own name in another case
    EXPECT_EQ(t->GetName(1), "KM");
    // Entry 0 is called "m" by now, and "M" is the same name without case.
    EXPECT_FALSE(t->Rename("KM", "M")); // another entry has it
    EXPECT_FALSE(t->Rename("nothing", "x"));
    EXPECT_FALSE(t->Rename("KM", ""));
    EXPECT_EQ(t->GetName(1), "KM");
    t->SelectDisplayList(false);
    EXPECT_EQ(t->GetName(1), "KM");
}

TYPED_TEST(ParameterTableRules, NamesCompareWithoutCase)
{
    auto t = TypeParam().Make();
    EXPECT_EQ(t->GetCount(), 4);
    // Adding through the concrete classes: a second "KM" is refused.
    if (auto* p = dynamic_cast<TParameterTable*>(t.get()))
        EXPECT_FALSE(p->AddParameter("KM", true, 1));
    else
        EXPECT_FALSE(static_cast<cf::TFitParamTable*>(t.get())->AddParameter("KM", 1));
    EXPECT_EQ(t->GetCount(), 4);
}

TEST(ParameterTable, FullAndDisplayLists)
{
    TParameterTable t(ftLinReg);
    EXPECT_TRUE(t.AddParameter("m", true, 2));
    EXPECT_TRUE(t.AddParameter("hidden", false, 5));
    // The full list becomes first, m, hidden, beyond: position 0 puts "first" in front, and 42
    // lies past the end.
    EXPECT_TRUE(t.AddParameter("first", true, 1, 0));
    EXPECT_TRUE(t.AddParameter("beyond", false, 9, 42)); // appended
    EXPECT_EQ(t.GetFitObject(), nullptr);
    ASSERT_EQ(t.GetCount(), 4);
    EXPECT_EQ(t.GetName(0), "first");
    EXPECT_EQ(t.GetName(3), "beyond");
    t.SelectList(true);
    EXPECT_TRUE(t.IsDisplayListSelected());
    ASSERT_EQ(t.GetCount(), 2); // only the shown ones, in the order they were shown
    EXPECT_EQ(t.GetName(0), "m");
    EXPECT_EQ(t.GetName(1), "first");
    // A lookup by name searches the selected list, whereas Rename below still reaches an entry
    // that is not shown.
    EXPECT_TRUE(std::isnan(t.GetValueByName("hidden")));
    EXPECT_TRUE(t.Rename("hidden", "shy")); // only in the full list
    t.SelectList(false);
    EXPECT_EQ(t.GetValueByName("shy"), 5);
}

TEST(ParameterTable, FitErrorToFitState)
{
    // Indexed by the error code: code 5 gives state 3, code 6 gives 11, and codes 7, 8 and 255
    // give 0.
    const int expected[] = {0, 7, 8, 9, 10, 3, 11, 0, 0};
    for (int code = 0; code < 9; ++code)
        EXPECT_EQ(FitErrorToFitState(uint8_t(code)), expected[code]) << code;
    EXPECT_EQ(FitErrorToFitState(255), 0);
}
