/*
 * Small dBASE tables are created, closed, reopened and damaged in a temporary directory to fix
 * what the table code accepts and how it reports the rest. Values go in as UTF-8, are stored in
 * CP-1252 within the width of their field, and must read back the same after the file is opened
 * again. Files the library would not write itself are made by patching the bytes of one it did
 * write. Refusals come back as a false result, with the reason in error() where the tests look for
 * it.
 */
#include "readerlibs/dbfio/Dbfio.h"
#include "tools/harness/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace kivo;
using namespace kivo::dbfio;

TEST(Dbfio, WritesReadsAndRefusesWhatDoesNotFit)
{
    test::TempDir dir;
    const std::string path = dir.FilePath(QStringLiteral("T")).toStdString();
    Table t;
    // Each field is given as name, type, width and decimals. The width of 4 with one decimal
    // decides the number cases below.
    ASSERT_TRUE(t.create(path, Level::Dbase3, {{"nr", 'N', 4, 1}, {"TXT", 'C', 3, 0}, {"NOTE", 'M', 10, 0}}))
        << t.error();
    const int i = t.appendRecord();
    EXPECT_TRUE(t.setNumber(i, "NR", 12.25));
    EXPECT_EQ(t.value(i, "nr"), "12.2"); // half to even
    // With one decimal this needs five characters, "123.4", and the field has four. It is refused
    // and not cut.
    EXPECT_FALSE(t.setNumber(i, "NR", 123.4));
    EXPECT_FALSE(t.setValue(i, "TXT", "four"));
    EXPECT_FALSE(t.setValue(i, "TXT", "\xCE\xA9")); // not in CP-1252
    // The width counts stored bytes: these are five bytes in UTF-8 but two in CP-1252, so they fit
    // into three.
    EXPECT_TRUE(t.setValue(i, "TXT", "\xC3\xA4\xE2\x82\xAC"));
    EXPECT_FALSE(t.setValue(i, "NR", "1,5"));
    // The length is above 65535, so a memo size kept in 16 bits would show up when it is read
    // back.
    EXPECT_TRUE(t.setMemo(i, t.fieldIndex("NOTE"), std::string(70000, 'm')));
    ASSERT_TRUE(t.close()) << t.error();

    ASSERT_TRUE(t.open(dir.FilePath(QStringLiteral("T.DBF")).toStdString(), false)) << t.error();
    EXPECT_EQ(t.fields()[0].name, "NR");
    EXPECT_EQ(t.value(0, "TXT"), "\xC3\xA4\xE2\x82\xAC");
    std::string memo;
    ASSERT_TRUE(t.memo(0, t.fieldIndex("NOTE"), &memo)) << t.error();
    EXPECT_EQ(memo.size(), 70000u);

    std::vector<Field> many;
    // 129 fields are one more than the 128 a dBASE III table may have.
    for (int k = 0; k < 129; ++k)
        many.push_back({"F" + std::to_string(k), 'C', 1, 0});
    Table u;
    EXPECT_FALSE(u.create(dir.FilePath(QStringLiteral("U")).toStdString(), Level::Dbase3, many));
    EXPECT_FALSE(u.create(dir.FilePath(QStringLiteral("U")).toStdString(), Level::Dbase3, {{"X", 'Q', 1, 0}}));
}

TEST(Dbfio, DamagedFilesGiveErrors)
{
    test::TempDir dir;
    QFile f(dir.FilePath(QStringLiteral("BAD.DBF")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x03\x7E\x01\x01", 4));
    f.close();
    Table t;
    EXPECT_FALSE(t.open(dir.FilePath(QStringLiteral("BAD.DBF")).toStdString(), false));
    EXPECT_NE(t.error().find("truncated"), std::string::npos) << t.error();
    EXPECT_FALSE(t.open(dir.FilePath(QStringLiteral("NONE.DBF")).toStdString(), false));
}

TEST(Dbfio, Cp1252Conversions)
{
    bool ok = false;
    // The literals are split before "A" because a hex escape takes in every hex digit that
    // follows, and A is one.
    EXPECT_EQ(utf8ToCp1252("\xE2\x82\xAC\xC3\xBF"
                           "A",
                  &ok),
        std::string("\x80\xFF"
                    "A"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(cp1252ToUtf8(std::string("\x80\xFF\x81", 3)), "\xE2\x82\xAC\xC3\xBF\xC2\x81");
    utf8ToCp1252("\xE6\xBC\xA2", &ok);
    EXPECT_FALSE(ok);
    utf8ToCp1252("\xC3", &ok); // cut sequence
    EXPECT_FALSE(ok);
    // The value rounds to zero at two decimals, and the minus sign goes with it. The result is
    // padded on the left to the width of 5.
    EXPECT_EQ(formatNumber(-0.004, 5, 2), " 0.00");
}

TEST(Dbfio, ForeignHeaders)
{
    test::TempDir dir;
    const QString path = dir.FilePath(QStringLiteral("F.DBF"));
    {
        Table t;
        ASSERT_TRUE(t.create(path.toStdString(), Level::Dbase3, {{"A", 'C', 3, 0}, {"B", 'C', 3, 0}})) << t.error();
        t.setValue(t.appendRecord(), "A", "x");
        ASSERT_TRUE(t.close()) << t.error();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    // A 32-byte file header, two field descriptors of 32 bytes each and the one-byte end mark: 97
    // bytes.
    const int headerLength = 32 + 2 * 32 + 1;
    // Every change starts from the bytes first read, so the edits of one step do not reach the
    // next.
    auto rewrite = [&](const std::function<void(QByteArray&)>& change) {
        QByteArray bytes = original;
        change(bytes);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };

    // CP-1252 names come out as UTF-8, and are found without regard to case in ASCII.
    rewrite([](QByteArray& b) {
        // The descriptors start at offsets 32 and 64, each with its name first. The second
        // replacement brings its own NUL to end the name.
        b.replace(32, 3, QByteArray("Ma\xDF", 3));
        b.replace(64, 2, QByteArray("\x80\0", 2));
    });
    Table t;
    ASSERT_TRUE(t.open(path.toStdString(), false)) << t.error();
    EXPECT_EQ(t.fields()[0].name, "Ma\xC3\x9F");
    EXPECT_EQ(t.fields()[1].name, "\xE2\x82\xAC");
    EXPECT_EQ(t.fieldIndex("MA\xC3\x9F"), 0);
    EXPECT_EQ(t.fieldIndex("MASS"), -1);
    EXPECT_EQ(t.fieldIndex("\xE2\x82\xAC"), 1);
    EXPECT_EQ(t.value(0, "ma\xC3\x9F"), "x");
    t.close();

    // Descriptors that fill the header without their end mark are refused, as the engine refuses them.
    rewrite([&](QByteArray& b) {
        // Without the mark the descriptors end exactly at the stated header length. That length,
        // now 96, still fits into its low byte at offset 8.
        b.remove(headerLength - 1, 1);
        b[8] = char(headerLength - 1);
    });
    EXPECT_FALSE(t.open(path.toStdString(), false));
    EXPECT_NE(t.error().find("end mark"), std::string::npos) << t.error();
}
