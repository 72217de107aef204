#include "data/dbase/DbfTable.h"
#include "data/dbase/Filter.h"
#include "tests/data/dbase/DbaseFixtures.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::dbase;

namespace {

QStringList visibleNames(DbfTable& t)
{
    QStringList out;
    for (bool more = t.first(); more; more = t.next())
        out << t.text(QStringLiteral("NAME"));
    return out;
}

class DbfFilterTest : public ::testing::Test {
protected:
    void SetUp() override { test::writeSampleTable(dir.Path()); }
    QString table() const { return dir.FilePath(QStringLiteral("SAMPLE")); }
    test::TempDir dir;
};

} // namespace

TEST_F(DbfFilterTest, TextFormsSelectTheExpectedRecords)
{
    const struct {
        const char* filter;
        QStringList names;
    } cases[] = {
        {"NR = 1", {"Alpha"}},
        {"NR <> 1", {"beta", "Gamma", "Delta", "Zeta"}}, // NULL matches no term, not even <>
        {"NR >= 5", {"Delta", "Zeta"}},
        {"NR < 3", {"Alpha", "beta"}},
        {"NR <= 2", {"Alpha", "beta"}},
        {"NR > 5", {"Zeta"}},
        {"NR = 5.0", {"Delta"}},
        {"NR = -1", {}},
        {"NR = 1 or NR = 3", {"Alpha", "Gamma"}},
        {"nr=1   OR\tNr =  3", {"Alpha", "Gamma"}},
        {"NR > 1 and NR < 7", {"beta", "Gamma", "Delta"}},
        {"NR = 1 and NAME = 'beta' or NR = 3", {"Gamma"}}, // and binds before or
        {"NAME = 'beta'", {"beta"}},
        {"NAME = 'Beta'", {}}, // case-sensitive
        {"NAME = 'Gamma   '", {"Gamma"}}, // trailing blanks ignored
        {"NAME < 'Delta'", {"Alpha"}},
        {"NAME = 'it''s'", {}},
        {"CH = 3", {"Gamma", "Delta"}}, // the trimmed text reads as an equal number; "t" and "C" never match
        {"CH <> 3", {"Alpha"}}, // ... not even for <>
        {"CH = '3'", {"Gamma"}}, // the leading blank of " 3" counts
        {"KF = 1.5", {"Alpha"}},
        {"KF < 0", {"Delta"}},
        {"KF = '0.05'", {"beta"}}, // a numeric field and a text that reads as a number
        {"USED = 'T'", {"Alpha"}},
        {"USED = 'false'", {"beta"}},
        {"DAY = '2024-03-05'", {"Alpha"}},
        {"DAY < '2000-01-01'", {"Gamma"}},
    };
    for (const auto& c : cases) {
        const QStringList& expected = c.names;
        DbfTable t;
        ASSERT_TRUE(t.open(table(), OpenMode::ReadOnly, QString::fromLatin1(c.filter)))
            << c.filter << ": " << t.error().message.toStdString();
        EXPECT_EQ(visibleNames(t), expected) << c.filter;
        EXPECT_EQ(t.recordCount(), expected.size()) << c.filter;
    }
}

TEST_F(DbfFilterTest, StructuredFormsEqualTheTextForms)
{
    EXPECT_EQ(*Filter::parse(QStringLiteral("NR = 1 or NR = 2 or NR = 3")), Filter::anyOf("NR", {1, 2, 3}));
    EXPECT_EQ(*Filter::parse(QStringLiteral("WELLNUM = 'A01' and CH >= 2")),
        Filter::eq("WELLNUM", "A01") && Filter::term("CH", CompareOp::GreaterEqual, 2));
    EXPECT_EQ(*Filter::parse(QString()), Filter());
    EXPECT_EQ(*Filter::parse(QStringLiteral("KF = 0.5")), Filter::eq("KF", 0.5));

    DbfTable t;
    ASSERT_TRUE(t.open(table(), OpenMode::ReadOnly, Filter::anyOf("NR", {2, 7}) || Filter::eq("NAME", "Alpha")));
    EXPECT_EQ(visibleNames(t), QStringList({"Alpha", "beta", "Zeta"}));
    ASSERT_TRUE(t.setFilter(Filter::anyOf("NR", {})));
    EXPECT_EQ(t.recordCount(), 0);
    ASSERT_TRUE(t.setFilter(Filter()));
    EXPECT_EQ(t.recordCount(), 6);
}

TEST_F(DbfFilterTest, BadFiltersLeaveTheCursorClosed)
{
    const struct {
        const char* filter;
        quint8 sub;
        const char* message; // nullptr: not checked
    } cases[] = {
        {"NRX = 1", DbStmtUnknownField, "NRX"}, {"NR = 1 or Kinetics = 2", DbStmtUnknownField, "Kinetics"},
        {"KF = 'abc'", DbStmtBadValue, nullptr}, {"AUDIT = 'x'", DbStmtBadValue, nullptr},
        {"USED = 5", DbStmtBadValue, nullptr}, {"DAY = 20240305", DbStmtBadValue, nullptr},
        {"NR = ", DbStmtShape, nullptr}, {"NR == 5", DbStmtShape, nullptr}, {"NR = 5 and", DbStmtShape, nullptr},
        {"NR = 'abc", DbStmtShape, nullptr}, {"NR = 5 xor NR = 6", DbStmtShape, nullptr},
        {"NR = 5or NR = 6", DbStmtShape, nullptr}, {"1NR = 5", DbStmtShape, nullptr}, {"NR = 1.", DbStmtShape, nullptr},
        {"NR = 99999999999999999999", DbStmtShape, nullptr}, {"NR = 1; drop", DbStmtShape, nullptr},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 = 1", DbStmtShape, nullptr}, // 32 characters
    };
    for (const auto& c : cases) {
        DbfTable t;
        EXPECT_FALSE(t.open(table(), OpenMode::ReadOnly, QString::fromLatin1(c.filter))) << c.filter;
        EXPECT_FALSE(t.isOpen());
        EXPECT_EQ(t.error().category, DbCatStatement) << c.filter;
        EXPECT_EQ(t.error().subCode, c.sub) << c.filter;
        if (c.message) {
            EXPECT_EQ(t.error().message, QString::fromLatin1(c.message));
        }
    }
    DbfTable t;
    ASSERT_TRUE(t.open(table()));
    EXPECT_FALSE(t.setFilter(Filter::eq("Nope", 1)));
    EXPECT_FALSE(t.isOpen());
    EXPECT_EQ(t.error().message, QStringLiteral("Nope"));
}

TEST_F(DbfFilterTest, EditsKeepTheViewTrue)
{
    DbfTable t;
    ASSERT_TRUE(t.open(table(), OpenMode::ReadWrite, QStringLiteral("CH = 3")));
    ASSERT_EQ(visibleNames(t), QStringList({"Gamma", "Delta"}));
    // A record that stops matching after post leaves the view.
    ASSERT_TRUE(t.first());
    ASSERT_TRUE(t.edit());
    ASSERT_TRUE(t.setText(QStringLiteral("CH"), QStringLiteral("4")));
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.text(QStringLiteral("NAME")), QStringLiteral("Delta"));
    // An appended record joins the view when it matches, and only then.
    ASSERT_TRUE(t.append());
    t.setText(QStringLiteral("NAME"), QStringLiteral("Eta"));
    t.setText(QStringLiteral("CH"), QStringLiteral("3"));
    ASSERT_TRUE(t.post());
    ASSERT_TRUE(t.append());
    t.setText(QStringLiteral("NAME"), QStringLiteral("Theta"));
    t.setText(QStringLiteral("CH"), QStringLiteral("9"));
    ASSERT_TRUE(t.post());
    EXPECT_EQ(visibleNames(t), QStringList({"Delta", "Eta"}));
    // Deleting leaves the view at once.
    ASSERT_TRUE(t.first());
    ASSERT_TRUE(t.deleteRecord());
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.text(QStringLiteral("NAME")), QStringLiteral("Eta"));

    DbfTable all;
    ASSERT_TRUE(all.open(table()));
    EXPECT_EQ(visibleNames(all), QStringList({"Alpha", "beta", "Gamma", "Epsilon", "Zeta", "Eta", "Theta"}));
}
