#include "data/zip/ZipStrings.h"
#include "data/zip/ZipArchive.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::ZipStrings;

TEST(ZipStrings, UpperCasesTheLettersOfTheCodePageOnly)
{
    const unsigned char lower[] = {0xFC, 0xE9, 0xEF, 0xE4, 0xE8, 0xEC, 0xE5, 0xBE, 0x9E, 0xF4, 0xF6, 0xF9, 0xFD, 0x9D,
        0xE1, 0xED, 0xF3, 0xFA, 0xF2, 0x9A, 0xF8, 0xE0};
    const unsigned char upper[] = {0xDC, 0xC9, 0xCF, 0xC4, 0xC8, 0xCC, 0xC5, 0xBC, 0x8E, 0xD4, 0xD6, 0xD9, 0xDD, 0x8D,
        0xC1, 0xCD, 0xD3, 0xDA, 0xD2, 0x8A, 0xD8, 0xC0};
    for (size_t i = 0; i < sizeof(lower); ++i) {
        EXPECT_EQ(quint8(ZipUpperChar(char(lower[i]))), upper[i]) << i;
        // The same letter as Unicode.
        const QChar u = ZipNameFromBytes(QByteArray(1, char(lower[i]))).at(0);
        EXPECT_EQ(ZipUpperChar(u), ZipNameFromBytes(QByteArray(1, char(upper[i]))).at(0)) << i;
    }
    int changed = 0;
    for (int b = 0; b < 256; ++b)
        changed += ZipUpperChar(char(b)) != char(b);
    EXPECT_EQ(changed, 26 + 22) << "a-z and the 22 letters, nothing else (not ß, ą, ł, ś, ź, ż)";
    EXPECT_EQ(ZipUpperCase(QStringLiteral("příliš žluťoučký kůň ąęł 1.xml")),
        QStringLiteral("PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ąęł 1.XML"));
}

TEST(ZipStrings, NamesRoundTripThroughTheCodePage)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(ZipNameToBytes(ZipNameFromBytes(all)), all);
    EXPECT_EQ(ZipNameToBytes(QStringLiteral("€ Šárka 日本")), QByteArray("\x80 \x8A\xE1rka __"));
}

TEST(ZipStrings, WordAndPathFunctions)
{
    const QString delims(QStringLiteral("\x01;"));
    EXPECT_EQ(WordCount(QStringLiteral("\x01"
                                       "a\x01\x01"
                                       "b;c\x01"),
                  delims),
        3);
    EXPECT_EQ(WordCount(QString(), delims), 0);
    EXPECT_EQ(ExtractWord(2,
                  QStringLiteral("\x01"
                                 "a\x01\x01"
                                 "bb;c"),
                  delims),
        "bb");
    EXPECT_EQ(ExtractWord(4, QStringLiteral("a;b;c"), delims), "");
    EXPECT_EQ(ExtractWord(0, QStringLiteral("a;b"), delims), "");

    EXPECT_EQ(Trim(QStringLiteral("\t a b \r\n")), "a b");
    EXPECT_EQ(TrimLead(QStringLiteral(" \x01x ")), "x ");
    EXPECT_EQ(TrimTrail(QStringLiteral(" x \x1F")), " x");
    EXPECT_EQ(CharStr('-', 3), "---");
    EXPECT_EQ(CharStr('-', -1), "");
    EXPECT_EQ(BlankStr(2), "  ");
    EXPECT_EQ(Reverse(QStringLiteral("abc")), "cba");
    EXPECT_EQ(AddCharIfMissing(QStringLiteral("C:\\x"), '\\'), "C:\\x\\");
    EXPECT_EQ(AddCharIfMissing(QStringLiteral("C:\\x\\"), '\\'), "C:\\x\\");
    EXPECT_EQ(IntToText(-42), "-42");

    struct Case {
        const char* Path;
        int Dot;
        const char* Ext;
        const char* File;
        const char* Dir;
        const char* Name;
        const char* Forced;
    };
    const Case cases[] = {
        {"C:\\DATA\\T.KTF", 9, "KTF", "T.KTF", "C:\\DATA", "T", "C:\\DATA\\T.ZIP"},
        {"C:\\DIR.D\\ARC", -1, "", "ARC", "C:\\DIR.D", "ARC", "C:\\DIR.D\\ARC.ZIP"},
        {"a.b.c", 3, "c", "a.b.c", "", "a.b", "a.b.ZIP"},
        {"C:x.y", 3, "y", "x.y", "C:", "x", "C:x.ZIP"},
        {"/tmp/x/arc", -1, "", "arc", "/tmp/x", "arc", "/tmp/x/arc.ZIP"},
        {"\\x", -1, "", "x", "\\", "x", "\\x.ZIP"},
    };
    for (const Case& c : cases) {
        const QString p = QString::fromUtf8(c.Path);
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(ExtensionDotPos(p), c.Dot);
        EXPECT_EQ(JustExtension(p), c.Ext);
        EXPECT_EQ(JustFilename(p), c.File);
        EXPECT_EQ(JustPathname(p), c.Dir);
        EXPECT_EQ(JustName(p), c.Name);
        EXPECT_EQ(ForceExtension(p, QStringLiteral("ZIP")), c.Forced);
    }
}

TEST(ZipMatch, WildcardsOnEitherSide)
{
    struct Case {
        const char* A;
        const char* B;
        bool Match;
    };
    const Case cases[] = {
        {"ABC", "abc", true},
        {"A?C", "abc", true},
        {"abc", "a?c", true},
        {"*", "", true},
        {"", "*", true},
        {"a*", "abc", true},
        {"*c", "abc", true},
        {"a*c", "ac", true},
        {"a*d", "abc", false},
        {"ab", "abc", false},
        {"?", "", false},
        {"a*b*c", "a*c", true},
        {"a?", "*", true},
        {"x*", "*y", true},
        {"ž*", "Ž", true},
        {"ß", "SS", false},
        {"****************************a", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.A << " ~ " << c.B);
        EXPECT_EQ(MatchWildcards(QString::fromUtf8(c.A), QString::fromUtf8(c.B)), c.Match);
    }
}

TEST(ZipMatch, FileSpecsCompareFolderNameAndExtension)
{
    struct Case {
        const char* Name;
        const char* Mask;
        bool Match;
    };
    const Case cases[] = {
        {"template.xml", "*.XML", true},
        {"template.xml", "*.*", true},
        {"README", "*.*", true},
        {"README", "*", true},
        {"a.xml", "*", false},
        {"a.xmlx", "*.xml", true}, // extensions count three characters
        {"a.b.xml", "a.*", true}, // the name ends at the first dot
        {"a.b.xml", "*.b", false},
        {"T.KTF", "T.KT?", true},
        {"T.KTF", "??.KTF", false},
        {"C:\\X\\A.TXT", "C:\\x\\*.txt", true},
        {"C:\\X\\A.TXT", "C:\\Y\\*.txt", false},
        {"A.TXT", "C:\\X\\*.TXT", false},
        {"C:A.TXT", "C:*.*", true},
        {"A.", "A", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << " ~ " << c.Mask);
        EXPECT_EQ(MatchFileSpec(QString::fromUtf8(c.Name), QString::fromUtf8(c.Mask)), c.Match);
    }
}
