#include "core/TypeDefs.h"
#include "core/Manager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

TEST(FieldNames, EvalSrcOfFieldName)
{
    struct Case {
        const char* name;
        TEvalSrc src;
    } cases[] = {
        {"konz_mant", esMeasDB},
        {"WELLNUM", esMeasDB},
        {"M12_3", esMeasDB},
        {"m7", esMeasDB},
        {"M", esMeasDB},
        {"M1X", esMeasDB}, // the last character is not checked
        {"MX1", esParamDB},
        {"GAIN", esParamDB},
        {"VOLPUMP2", esMeasDB},
        {"VOLPUMPA1", esParamDB},
        {"MESSTYP", esParamDB},
        {"", esParamDB},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvalSrcOfFieldName(c.name), c.src) << c.name;
}

TEST(FieldNames, MakeIndexedFieldName)
{
    struct Case {
        const char* name;
        int pos;
        int index;
        const char* result;
    } cases[] = {
        {"GAIN1", 0, 2, "GAIN3"},
        {"GAIN", 0, 0, "GAIN"},
        {"GAIN1", 0, 0, "GAIN1"},
        {"CH1VAL", 3, 4, "CH5VAL"},
        {"CH1VAL", 3, 0, "CH1VAL"},
        {"CH12VAL", 3, 9, "CH10VAL"},
        {"M", 1, 1, "2M"},
        {"AB", 9, 1, "AB2"},
        {"", 0, 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeIndexedFieldName(TFldName {c.name, c.pos, esMeasDB}, c.index), c.result)
            << c.name << " " << c.pos << " " << c.index;
}

TEST(Records, EmptyValuesAndPrintDefaults)
{
    const TResultRecord empty;
    EXPECT_EQ(empty.Kind, tpUndef);
    EXPECT_TRUE(std::isnan(empty.Double));
    EXPECT_EQ(empty.Ordinal, 0);

    TPrintSettings ps;
    ps.FitCharts = false;
    ps.MVSeparated = true;
    ps.Orientation = 1;
    ps.Objects.resize(2);
    InitPrintSettings(ps);
    EXPECT_TRUE(ps.FitCharts);
    EXPECT_FALSE(ps.MVSeparated);
    EXPECT_EQ(ps.Orientation, 0);
    EXPECT_TRUE(ps.Objects.empty());
}

namespace {

class IThing {
public:
    virtual ~IThing() = default;
    virtual int Id() const = 0;
};

class TThing : public TManager, public IThing {
public:
    explicit TThing(int id)
        : m_id(id)
    {
        ++s_alive;
    }
    ~TThing() override { --s_alive; }
    int Id() const override { return m_id; }
    static inline int s_alive = 0;

private:
    int m_id;
};

} // namespace

TEST(Manager, InstanceIsCreatedOnceAndCanBeReplacedInTests)
{
    int created = 0;
    TManagerInstance<IThing> holder([&] { return std::make_unique<TThing>(++created); });
    EXPECT_EQ(holder.Peek(), nullptr);
    IThing* first = holder.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(holder.Get(), first);
    EXPECT_EQ(created, 1);

    TThing fake(42);
    holder.Install(&fake);
    EXPECT_EQ(holder.Get()->Id(), 42);
    holder.Install(nullptr);
    EXPECT_EQ(holder.Get(), first);

    holder.Release();
    EXPECT_EQ(TThing::s_alive, 1); // only the fake
    EXPECT_EQ(holder.Get()->Id(), 2);

    TManagerInstance<IThing> noFactory;
    EXPECT_EQ(noFactory.Get(), nullptr);
}
