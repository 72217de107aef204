#include "data/zip/ZipBits.h"
#include "data/zip/ZipExplode.h"
#include "data/zip/ZipReduce.h"
#include "data/zip/ZipShrink.h"
#include "tests/data/zip/TestEncoders.h"
#include "tests/data/zip/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

using Decoder = std::function<bool(TZipBitReader&, qint64, QByteArray&, QString*)>;

struct Decoded {
    bool Ok = false;
    QByteArray Data;
    QString Error;
};

Decoded decode(const Decoder& decoder, const QByteArray& packed, qint64 size)
{
    TZipBitReader in(TZipBitReader::BytesSource(packed), packed.size());
    Decoded d;
    d.Ok = decoder(in, size, d.Data, &d.Error);
    return d;
}

const Decoder kUnshrink
    = [](TZipBitReader& in, qint64 size, QByteArray& out, QString* e) { return Unshrink(in, size, out, e); };

Decoder unreduce(int factor)
{
    return [factor](TZipBitReader& in, qint64 size, QByteArray& out, QString* e) {
        return Unreduce(in, factor, size, out, e);
    };
}

Decoder explode(int flags)
{
    return [flags](TZipBitReader& in, qint64 size, QByteArray& out, QString* e) {
        return Explode(in, flags, size, out, e);
    };
}

struct Sample {
    const char* Name;
    QByteArray Data;
};

std::vector<Sample> samples()
{
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    QByteArray dles(300, char(144)); // the DLE byte of Reduce, in runs and alone
    dles.append("x\x90y\x90\x90");
    return {
        {"one byte", QByteArray("A")},
        {"equal bytes", QByteArray(5000, 'z')},
        {"all byte values twice", allBytes + allBytes},
        {"DLE bytes", dles},
        {"random", RandomData(20000, 7)},
        {"mixed", MixedData(120000, 3)},
    };
}

} // namespace

TEST(ZipBitReader, TakesBitsLeastSignificantFirstAndFlagsReadingPastTheEntry)
{
    QByteArray bytes("\xA5\x0F\xFF", 3);
    std::vector<qint64> left;
    // Only two of the three bytes belong to the entry.
    TZipBitReader in(TZipBitReader::BytesSource(bytes), 2, [&](qint64 l) { left.push_back(l); });
    EXPECT_EQ(in.Bits(4), 0x5u);
    EXPECT_EQ(in.Bits(8), 0xFAu);
    EXPECT_FALSE(in.Overrun());
    EXPECT_EQ(in.Bits(4), 0x0u);
    EXPECT_FALSE(in.Overrun());
    EXPECT_EQ(in.Bits(1), 0u) << "past the entry: zeros, not the next byte";
    EXPECT_TRUE(in.Overrun());
    EXPECT_EQ(left, (std::vector<qint64> {2, 1}));
}

TEST(ZipShrink, RoundTripsAndWritesNothingForNothing)
{
    EXPECT_TRUE(Shrink("", 0).isEmpty());
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.Name);
        const QByteArray packed = Shrink(s.Data.constData(), s.Data.size());
        const Decoded d = decode(kUnshrink, packed, s.Data.size());
        ASSERT_TRUE(d.Ok) << d.Error.toStdString();
        EXPECT_EQ(d.Data, s.Data);
    }
}

TEST(ZipShrink, FullTablesArePartlyClearedAndStillDecode)
{
    // Several megabytes of varied data fill the 8192 codes many times over.
    const QByteArray data = MixedData(3 << 20, 11) + RandomData(200000, 5) + MixedData(1 << 20, 12);
    const QByteArray packed = Shrink(data.constData(), data.size());
    EXPECT_LT(packed.size(), data.size());
    const Decoded d = decode(kUnshrink, packed, data.size());
    ASSERT_TRUE(d.Ok) << d.Error.toStdString();
    EXPECT_TRUE(d.Data == data);
}

TEST(ZipShrink, ReportsProgressAfterEveryByte)
{
    std::vector<qint64> done;
    Shrink("abcd", 4, [&](qint64 n) { done.push_back(n); });
    EXPECT_EQ(done, (std::vector<qint64> {1, 2, 3, 4}));
}

TEST(ZipUnshrink, RefusesDamagedCodeStreams)
{
    auto codes = [](std::initializer_list<std::pair<int, int>> list) {
        BitWriter w;
        for (auto [code, bits] : list)
            w.Put(quint32(code), bits);
        return w.Finish();
    };
    struct Case {
        const char* Name;
        QByteArray Packed;
        QString Error;
    };
    const Case cases[] = {
        {"control code 3", codes({{'a', 9}, {256, 9}, {3, 9}}), "unknown compression code found during uncompress!"},
        {"code above the table",
            codes({{'a', 9}, {256, 9}, {1, 9}, {256, 10}, {1, 10}, {256, 11}, {1, 11}, {256, 12}, {1, 12}, {256, 13},
                {1, 13}, {9000, 14}}),
            "uncompress error (CurrCode > LZW_TABLE_SIZE)!"},
        {"undefined first code", codes({{300, 9}}), "uncompress error (code 300 is not defined)!"},
        {"undefined code later", codes({{'a', 9}, {'b', 9}, {400, 9}}), "uncompress error (code 400 is not defined)!"},
        // "ab" makes 257 = a+b; "ab" again makes 258 = b+a. Both are leaves, so the clear frees them and the
        // next entry (257 + 'c') lands in 257 itself: its string never ends.
        {"code that is its own prefix", codes({{'a', 9}, {'b', 9}, {257, 9}, {256, 9}, {2, 9}, {'c', 9}, {257, 9}}),
            "uncompress error (StackIdx > LZW_STACK_SIZE) (8193)!"},
        {"ends early", codes({{'a', 9}, {'b', 9}}), ZipDataEndsEarlyText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Decoded d = decode(kUnshrink, c.Packed, 100);
        EXPECT_FALSE(d.Ok);
        EXPECT_EQ(d.Error, c.Error);
    }
}

TEST(ZipExplode, BuildsTheCodesOfTheApplicationNoteExample)
{
    // Lengths 3,3,3,3,3,2,4,4 give, read first bit first: 101 001 110 010 100 11 1000 0000.
    std::vector<TShannonFanoCode> codes;
    ASSERT_TRUE(BuildShannonFanoCodes({3, 3, 3, 3, 3, 2, 4, 4}, codes));
    const int expected[][2]
        = {{0b101, 3}, {0b001, 3}, {0b110, 3}, {0b010, 3}, {0b100, 3}, {0b11, 2}, {0b1000, 4}, {0b0000, 4}};
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i].Code, expected[i][0]) << i;
        EXPECT_EQ(codes[i].Bits, expected[i][1]) << i;
    }
    EXPECT_FALSE(BuildShannonFanoCodes({1, 1, 1}, codes)) << "more codes than the space holds";
    EXPECT_FALSE(BuildShannonFanoCodes({0, 1}, codes));
    EXPECT_FALSE(BuildShannonFanoCodes({17, 1}, codes));
}

TEST(ZipExplode, DecodesWhatImplodeWritesForBothWindowsAndTreeCounts)
{
    for (bool bigWindow : {false, true}) {
        for (bool literalTree : {false, true}) {
            for (const Sample& s : samples()) {
                SCOPED_TRACE(testing::Message() << s.Name << " 8K " << bigWindow << " literals " << literalTree);
                const QByteArray packed = Implode(s.Data, bigWindow, literalTree);
                const Decoded d = decode(explode(ImplodeFlags(bigWindow, literalTree)), packed, s.Data.size());
                ASSERT_TRUE(d.Ok) << d.Error.toStdString();
                EXPECT_TRUE(d.Data == s.Data);
            }
        }
    }
}

TEST(ZipExplode, RefusesBrokenTrees)
{
    // Two trees of 64 values; a tree is (bytes - 1) then bytes of (count - 1) << 4 | (length - 1).
    auto stream = [](const QByteArray& lengthTree, const QByteArray& distanceTree, const QByteArray& data) {
        return lengthTree + distanceTree + data;
    };
    const QByteArray flat6("\x03\xF5\xF5\xF5\xF5", 5); // 64 codes of 6 bits: complete
    struct Case {
        const char* Name;
        QByteArray Packed;
        QString Error;
    };
    const Case cases[] = {
        {"too few values", stream(QByteArray("\x02\xF5\xF5\xF5", 4), flat6, QByteArray(8, 0)), "Bad_SF_Tree error!"},
        {"too many values", stream(QByteArray("\x04\xF5\xF5\xF5\xF5\x05", 6), flat6, QByteArray(8, 0)),
            "Bad_SF_Tree error!"},
        // 64 codes of 5 bits need twice the space there is.
        {"over-full", stream(QByteArray("\x03\xF4\xF4\xF4\xF4", 5), flat6, QByteArray(8, 0)), "Bad_SF_Tree error!"},
        {"cut inside the trees", flat6 + QByteArray("\x03\xF5", 2), ZipDataEndsEarlyText()},
        // 64 distance codes of 7 bits fill half the space: all of them start with a 0 bit. A match (bit 0, six
        // low distance bits) whose distance code starts with a 1 bit names no value.
        {"code not in the tree",
            stream(flat6, QByteArray("\x03\xF6\xF6\xF6\xF6", 5), QByteArray("\xFE", 1) + QByteArray(15, char(0xFF))),
            "Bad_SF_Data error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Decoded d = decode(explode(0), c.Packed, 10);
        EXPECT_FALSE(d.Ok);
        EXPECT_EQ(d.Error, c.Error);
    }
}

TEST(ZipUnreduce, DecodesHandMadeStreams)
{
    // All 256 follower sets empty (256 x 6 zero bits = 192 bytes), then plain bytes. Factor 1:
    // "abc", DLE, V = 0x01 (length 1 + 3), distance byte 2 (D = 3): "abca"; then DLE 0 for the byte 144.
    const QByteArray plain = QByteArray(192, 0) + QByteArray("abc\x90\x01\x02\x90\x00", 8);
    Decoded d = decode(unreduce(1), plain, 8);
    ASSERT_TRUE(d.Ok) << d.Error.toStdString();
    EXPECT_EQ(d.Data, QByteArray("abcabca\x90"));

    // Factor 4, V = 0x1F: distance high bits 1, length 15 + the next byte 2 = 17 + 3 bytes from 256 + 0 + 1 back,
    // before the start: zeros.
    d = decode(unreduce(4), QByteArray(192, 0) + QByteArray("\x90\x1F\x02\x00", 4), 20);
    ASSERT_TRUE(d.Ok) << d.Error.toStdString();
    EXPECT_EQ(d.Data, QByteArray(20, 0));

    // Follower sets: 255 empty sets (1530 bits), then set 0 = {'x'}: count 1 in bits 1530-1535 (byte 191 = 0x04)
    // and 'x' (byte 192). Data from bit 1544: 0 (follower), 1-bit index 0 -> 'x'; set 'x' is empty: 8 bits 'y'
    // (0x79) in bits 1546-1553: byte 193 = 0xE4, byte 194 = 0x01.
    const QByteArray followers = QByteArray(191, 0) + QByteArray("\x04\x78\xE4\x01", 4);
    d = decode(unreduce(2), followers, 2);
    ASSERT_TRUE(d.Ok) << d.Error.toStdString();
    EXPECT_EQ(d.Data, QByteArray("xy"));
}

TEST(ZipUnreduce, DecodesWhatReduceWritesForEveryFactor)
{
    for (int factor = 1; factor <= 4; ++factor) {
        for (const Sample& s : samples()) {
            SCOPED_TRACE(testing::Message() << s.Name << " factor " << factor);
            const QByteArray packed = Reduce(s.Data, factor);
            const Decoded d = decode(unreduce(factor), packed, s.Data.size());
            ASSERT_TRUE(d.Ok) << d.Error.toStdString();
            EXPECT_TRUE(d.Data == s.Data);
        }
    }
}

TEST(ZipUnreduce, RefusesDamagedFollowerSets)
{
    // The first set (byte 255) claims 33 followers.
    BitWriter tooMany;
    tooMany.Put(33, 6);
    const Decoded a = decode(unreduce(1), tooMany.Finish() + QByteArray(300, 0), 4);
    EXPECT_FALSE(a.Ok);
    EXPECT_EQ(a.Error, "unreduce error (follower set of 33 bytes)!");

    // Set 0 = {'x', 'y', 'z'} (2-bit index); the data asks for index 3.
    BitWriter w;
    for (int x = 255; x > 0; --x)
        w.Put(0, 6);
    w.Put(3, 6);
    for (char c : {'x', 'y', 'z'})
        w.Put(quint32(c), 8);
    w.Put(0, 1);
    w.Put(3, 2);
    const Decoded b = decode(unreduce(1), w.Finish() + QByteArray(4, 0), 4);
    EXPECT_FALSE(b.Ok);
    EXPECT_EQ(b.Error, "unreduce error (follower 3 of 3)!");

    const Decoded c = decode(unreduce(3), QByteArray(100, 0), 4);
    EXPECT_EQ(c.Error, ZipDataEndsEarlyText());
}
