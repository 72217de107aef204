// The code the reader libraries share with the generator: canonical message, key file, Stored ZIP, INI texts.
#include "core/users/InstallationKey.h"
#include "readerlibs/common/Canonical.h"
#include "readerlibs/common/Digest.h"
#include "readerlibs/common/Ini.h"
#include "readerlibs/common/KeyFile.h"
#include "readerlibs/common/StoredZip.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "tests/support/ReaderRuns.h"
#include "tools/harness/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivo;
using namespace kivo::krl;

namespace {

// Keeps the bytes a writer sends to the sink, so a test can compare the message text itself and
// not only its digest. Pieces are joined in the order they arrive, so it does not matter how the
// writer cuts them.
class CaptureSink : public ByteSink {
public:
    void update(const unsigned char* data, size_t size) override
    {
        // The explicit size keeps NUL bytes, which a plain C string conversion would cut at.
        text.append(reinterpret_cast<const char*>(data), size);
    }
    std::string text;
};

} // namespace

TEST(CanonicalMessage, HasTheDocumentedFormForHashAndSignature)
{
    test::TempDir dir;
    dbfio::Table run, values;
    ASSERT_TRUE(run.create(dir.FilePath(QStringLiteral("TESTRUN")).toStdString(), dbfio::Level::Dbase3,
        {{"NR", 'N', 3, 0}, {"NAME", 'C', 5, 0}, {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}, {"AMHV", 'C', 4, 0}}));
    const int r = run.appendRecord();
    run.setNumber(r, "NR", 7);
    // The leading blank is content and counts, the padding behind it does not: the message shows
    // this five-wide field as "3: ab".
    run.setValue(r, "NAME", " ab");
    // An undefined logical value goes into the message as "-", the same sign an empty field gets.
    run.setValue(r, "OK", "?");
    run.setMemo(r, 3, "line1\r\nline2");
    run.setValue(r, "AMHV", "ffff");
    ASSERT_TRUE(values.create(dir.FilePath(QStringLiteral("7")).toStdString(), dbfio::Level::Dbase3,
        {{"WELL", 'C', 3, 0}, {"V", 'N', 8, 2}}));
    values.setValue(values.appendRecord(), "WELL", "A01");
    values.setNumber(0, "V", 1.5);
    // The second record is deleted and the third stays blank. The message leaves the deleted one
    // out of both the count and the rows, so it says "N 2" and ends with "--" for the blank one.
    values.setDeleted(values.appendRecord(), true);
    values.appendRecord();

    std::string error;
    CaptureSink hash;
    // The excluded names are matched without regard to case, and one the table does not have,
    // SELEXP, is no error. The table name is given in lower case and comes out as "T TESTRUN".
    ASSERT_TRUE(writeCanonicalMessage({kHashTag, true, 7},
        {recordImage(run, r, "testrun", {"amhv", "SELEXP"}), tableImage(values, "7")}, hash, &error))
        << error;
    // Each filled value is written as its length, a colon and its text, with nothing between
    // values: 7 gives "1:7", " ab" gives "3: ab", the undefined logical "-", and the memo "12:"
    // because CR and LF count (5 + 2 + 5). The number 1.5 takes the field's two decimals and
    // becomes "4:1.50".
    EXPECT_EQ(hash.text,
        "KIVO-HV/1\nRUN 7\n"
        "T TESTRUN\nF NR N 3 0\nF NAME C 5 0\nF OK L 1 0\nF NOTE M 10 0\nN 1\n1:73: ab-12:line1\r\nline2\n"
        "T 7\nF WELL C 3 0\nF V N 8 2\nN 2\n3:A014:1.50\n--\n");

    CaptureSink signature;
    // With false as the second header value the message has no RUN line. The excluded fields
    // vanish from the F lines as well as from the row, which leaves only NAME and OK.
    ASSERT_TRUE(writeCanonicalMessage(
        {kSignatureTag, false}, {recordImage(run, r, "TESTRUN", {"NR", "AMHV", "NOTE"})}, signature, &error));
    EXPECT_EQ(signature.text, "KIVO-SIG/1\nT TESTRUN\nF NAME C 5 0\nF OK L 1 0\nN 1\n3: ab-\n");

    // A memo that cannot be read fails the message instead of hashing around it.
    CanonicalTable broken = recordImage(run, r, "TESTRUN", {});
    // No field is excluded here, so the NOTE memo has to be fetched. The reason set by this reader
    // must reach the caller's error text.
    broken.memo = [](size_t, size_t, std::string*, std::string* why) {
        *why = "damaged";
        return false;
    };
    EXPECT_FALSE(writeCanonicalMessage({kHashTag, true, 7}, {broken}, hash, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos);
}

// SHA-256 and its HMAC give libsodium's digests for messages around the block edges and of megabytes, however the
// message is cut into updates and however long the key (through the processor's SHA instructions where it has them).
TEST(Digests, ShaAndHmacGiveLibsodiumsDigestsForEveryLengthCutAndKey)
{
    // The odd 77 bytes make the longest message end inside a 64-byte block. The generator has a
    // fixed seed, so a failure repeats with the same bytes; the top byte is used because the low
    // bits of such a generator repeat after short periods.
    std::string message(3 * 1024 * 1024 + 77, '\0');
    uint32_t seed = 12345;
    for (char& c : message) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    const auto bytes
        = [&message](size_t offset) { return reinterpret_cast<const unsigned char*>(message.data()) + offset; };
    // SHA-256 appends one marker byte and an eight-byte length. 55 bytes are therefore the most
    // that fit one block (55 + 1 + 8 = 64), and 56 needs a second; 119 and 120 are the same edge
    // one block later.
    const size_t lengths[] = {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, message.size()};
    const size_t cuts[] = {1, 7, 64, 100, 65536};
    // HMAC pads a key of up to 64 bytes and hashes a longer one first, so 64 and 65 lie on either
    // side of that switch.
    const size_t keySizes[] = {0, 1, 32, 64, 65, 200};
    for (const size_t length : lengths)
        for (const size_t cut : cuts) {
            if (length > 100000 && cut < 64)
                continue; // the small cuts of a long message say nothing more
            SCOPED_TRACE(testing::Message() << "length " << length << ", cut " << cut);
            Digest expected {};
            crypto_hash_sha256(expected.data(), bytes(0), length);
            // For length 0 the loop does not run, which tests final() without a single update.
            Sha256Sink sha;
            for (size_t at = 0; at < length; at += cut)
                sha.update(bytes(at), std::min(cut, length - at));
            // This comparison has to come before the key loop, which overwrites expected with the
            // HMAC digests.
            EXPECT_EQ(sha.final(), expected);
            for (const size_t keySize : keySizes) {
                SCOPED_TRACE(keySize);
                crypto_auth_hmacsha256_state state;
                crypto_auth_hmacsha256_init(&state, bytes(1000), keySize);
                crypto_auth_hmacsha256_update(&state, bytes(0), length);
                crypto_auth_hmacsha256_final(&state, expected.data());
                HmacSha256Sink hmac(bytes(1000), keySize);
                for (size_t at = 0; at < length; at += cut)
                    hmac.update(bytes(at), std::min(cut, length - at));
                EXPECT_EQ(hmac.final(), expected);
            }
        }
    // A fixed, widely known digest, so this check does not depend on the libsodium results above.
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Printed and not checked, because the answer depends on the processor the test runs on.
    std::printf("SHA instructions: %s\n", Sha256::accelerated() ? "used" : "not available");
}

// Loads the same file through the reader libraries' HashKey and the program's TInstallationKey and
// requires the same verdict from both. A change to the rules of one loader has to be made in the
// other too.
TEST(KeyFile, AcceptsExactlyTheFilesTheProgramAccepts)
{
    const QByteArray good = test::TestKeyFileText();
    struct Case {
        const char* name;
        QByteArray content;
        mode_t mode;
        bool valid;
    };
    // Each refused case spoils one property of the good file. For the upper-case case the whole
    // text is raised and the first line's tag is then put back in lower case, so that the digits
    // are what is refused.
    const Case cases[] = {
        {"owner only", good, 0600, true},
        {"group may read", good, 0640, true},
        {"CR LF, no final line end", good.left(good.size() - 1).replace("\n", "\r\n"), 0400, true},
        {"others may read", good, 0644, false},
        {"group may write", good, 0660, false},
        {"set-user-id", good, 04600, false},
        {"upper-case hex", good.toUpper().replace("KIVO-HMAC-SHA256/1", "kivo-hmac-sha256/1"), 0600, false},
        {"short key", good.left(good.size() - 3) + "\n", 0600, false},
        {"a further line", good + "x\n", 0600, false},
        {"too large", good + QByteArray(5000, '\n'), 0600, false},
        {"empty", "", 0600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString path = dir.WriteFile(QStringLiteral("kivo-hash.key"), c.content);
        // The mode is set after writing, since the mode a new file gets depends on the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        HashKey key;
        std::string error;
        EXPECT_EQ(key.load(QFile::encodeName(path).toStdString(), &error), c.valid) << error;
        const TInstallationKey program = TInstallationKey::LoadFile(path);
        EXPECT_EQ(program.IsValid(), c.valid);
        // Accepted files must also give the same key bytes. For refused ones the rfind at position
        // 0 checks that the message starts with the fixed prefix.
        if (c.valid)
            EXPECT_EQ(std::memcmp(key.data(), program.Data(), HashKey::Size), 0);
        else
            EXPECT_EQ(error.rfind("key unusable: ", 0), 0u) << error;
    }

    test::TempDir dir;
    const QString real = dir.WriteFile(QStringLiteral("real.key"), good);
    ::chmod(QFile::encodeName(real).constData(), 0600);
    // The link leads to a key file with good content and mode, so being a link is the only reason
    // left to refuse it.
    const QString link = dir.FilePath(QStringLiteral("link.key"));
    ASSERT_TRUE(QFile::link(real, link));
    const QString fifo = dir.FilePath(QStringLiteral("fifo.key"));
    // Opening a FIFO for reading normally blocks until a writer comes, so a loader that opened it
    // plainly would hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {link, fifo, dir.Path(), dir.FilePath(QStringLiteral("missing"))}) {
        HashKey key;
        std::string error;
        EXPECT_FALSE(key.load(QFile::encodeName(path).toStdString(), &error)) << path.toStdString();
        EXPECT_FALSE(TInstallationKey::LoadFile(path).IsValid());
    }
}

TEST(StoredZip, ReadsWhatItWritesAndRefusesEverythingElse)
{
    std::string zip, error;
    // The second entry holds a NUL byte, hence the explicit length of 3.
    ASSERT_TRUE(
        writeStoredZip({{"A.TXT", "alpha"}, {"B.BIN", std::string("\0\x1A\xFF", 3)}}, 1709647353, &zip, &error));
    // The limits are the number of entries, the size of one entry and the size of all together.
    // The two entries have 5 and 3 bytes, so in the cases below 4 is too small for the first and 7
    // too small for the sum of 8.
    const ZipLimits limits {10, 1000, 2000};
    std::vector<ZipEntry> entries;
    ASSERT_TRUE(readStoredZip(zip, limits, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "B.BIN");
    EXPECT_EQ(entries[1].data, std::string("\0\x1A\xFF", 3));
    // The refused write must leave zip as it was, because the cases below are built from it.
    EXPECT_FALSE(writeStoredZip({{"../A", "x"}}, 0, &zip, &error));

    // Flips the given bits in a copy, so the cases do not affect one another.
    auto patchedAt = [&](size_t at, char bits) {
        std::string z = zip;
        z[at] = char(z[at] ^ bits);
        return z;
    };
    // In a central directory header the flags are at offset 8, where bit 0 means encrypted, and
    // the method at offset 10, where 0 is stored and 8 deflated. In the first local header the
    // CRC-32 is at 14 and the name at 30, so 30 + 5 is the first data byte after "A.TXT".
    const size_t central = zip.find("PK\x01\x02");
    std::string twice;
    // The writer accepts a repeated name, so refusing it is left to the reader.
    ASSERT_TRUE(writeStoredZip({{"A.TXT", "a"}, {"A.TXT", "b"}}, 0, &twice, &error));
    struct Case {
        const char* name;
        std::string bytes;
        ZipLimits limits;
        const char* error;
    };
    const Case cases[] = {
        {"deflated", patchedAt(central + 10, 8), limits, "compressed"},
        {"encrypted", patchedAt(central + 8, 1), limits, "encrypted"},
        {"data changed", patchedAt(30 + 5, 1), limits, "CRC-32"},
        {"local header differs", patchedAt(14, 1), limits, "local header"},
        {"same name twice", twice, limits, "twice"},
        {"too many entries", zip, {1, 1000, 2000}, "too many"},
        {"entry too large", zip, {10, 4, 2000}, "too large"},
        {"entries too large together", zip, {10, 1000, 7}, "together"},
        {"trailing bytes", zip + "x", limits, "end of central directory"},
        {"cut", zip.substr(0, zip.size() - 1), limits, "end of central directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(readStoredZip(c.bytes, c.limits, &entries, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The entries read at the top are still in the vector for the first case, so this shows
        // that a failed read empties it.
        EXPECT_TRUE(entries.empty());
    }
}

TEST(IniText, ReadsNamesWithoutRegardToCaseAndRefusesAmbiguity)
{
    IniText ini;
    std::string error;
    // The text mixes both line ends and puts blanks around a name and its value, which are
    // trimmed. A line is split at its first equals sign, so the second value is "a=b".
    ASSERT_TRUE(
        ini.parse("; comment\r\n[Database]\r\n TestRunTable = TESTRUN \r\n\r\n[security]\nHashKeyFile=a=b\n", &error))
        << error;
    EXPECT_EQ(ini.value("DATABASE", "testruntable"), "TESTRUN");
    EXPECT_EQ(ini.value("Security", "HashKeyFile"), "a=b");
    EXPECT_EQ(ini.find("Security", "Other"), nullptr);
    for (const char* bad : {"[A]\nk=1\nK=2\n", "[A]\n[a]\n", "k=1\n[A]\n", "[A]\njunk\n", "[A\n", "[A]\n=1\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ini.parse(bad, &error));
        // Several of these texts open section A correctly before the bad line, so a failed parse
        // must not leave behind what it had read until then.
        EXPECT_FALSE(ini.hasSection("A"));
    }
}
