// The one name rule: which names can name a file of the program, which show as names, and how a refused name is
// written in a message.
#include "core/NameRules.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(NameRules, FileNamesAreRefusedWithTheirReason)
{
    const QString rtlOverride = QString(QChar(0x202E));
    const struct {
        const char* what;
        QString name;
        QString extension;
        const char* reason; // part of the reason; nullptr: the name is taken
    } cases[] = {
        {"plain", QStringLiteral("Assay 1"), QStringLiteral("xml"), nullptr},
        {"umlauts and a dot", QStringLiteral("Müller.v2"), QStringLiteral("xml"), nullptr},
        {"the longest that fits with .xml", QString(243, QLatin1Char('a')), QStringLiteral("xml"), nullptr},
        {"one byte more", QString(244, QLatin1Char('a')), QStringLiteral("xml"), "too long"},
        {"300 characters", QString(300, QLatin1Char('n')), QStringLiteral("xml"), "too long"},
        {"long in bytes, not in characters", QString(130, QChar(0x00FC)), QStringLiteral("xml"), "too long"},
        {"empty", QString(), QStringLiteral("xml"), "empty"},
        {"blanks", QStringLiteral("   "), QString(), "empty"},
        {"parent folder", QStringLiteral(".."), QString(), "\"..\""},
        {"this folder", QStringLiteral("."), QString(), "\"..\""},
        {"a slash", QStringLiteral("a/b"), QString(), "\"/\""},
        {"a backslash", QStringLiteral("a\\b"), QString(), "\"/\""},
        {"a colon", QStringLiteral("C:x"), QString(), "< > :"},
        {"a question mark", QStringLiteral("what?"), QString(), "< > :"},
        {"a device", QStringLiteral("CON"), QStringLiteral("xml"), "device"},
        {"a device with an extension", QStringLiteral("com1.txt"), QString(), "device"},
        {"a right-to-left override by reference", QStringLiteral("evil") + rtlOverride + QStringLiteral("gpj.exe"),
            QString(), "<U+202E>"},
        {"a next line", QStringLiteral("a") + QChar(0x0085) + QStringLiteral("b"), QString(), "<U+0085>"},
        {"a paragraph separator", QStringLiteral("a") + QChar(0x2029), QString(), "<U+2029>"},
        {"a zero width space", QStringLiteral("Ass") + QChar(0x200B) + QStringLiteral("ay"), QString(), "<U+200B>"},
        {"a soft hyphen", QStringLiteral("As") + QChar(0x00AD) + QStringLiteral("say"), QString(), "<U+00AD>"},
        {"a word joiner", QStringLiteral("A") + QChar(0x2060), QString(), "<U+2060>"},
        {"a tag character", QStringLiteral("A") + QString::fromUcs4(U"\U000E0041"), QString(), "<U+E0041>"},
        {"a tab", QStringLiteral("a\tb"), QString(), "<U+0009>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString why = FileNameRefusal(c.name, c.extension);
        if (!c.reason) {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
            continue;
        }
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        // A reason never carries a hidden character of the name into the box.
        EXPECT_TRUE(IsShownName(why)) << why.toStdString();
    }
}

TEST(NameRules, ShownNamesMayHoldSeparatorsButNothingHidden)
{
    EXPECT_TRUE(IsShownName(QStringLiteral("Std 1/2 ..")));
    EXPECT_TRUE(IsShownName(QString()));
    EXPECT_FALSE(IsShownName(QStringLiteral("S") + QChar(0x202E) + QStringLiteral("1")));
    EXPECT_FALSE(IsShownName(QStringLiteral("S") + QChar(0x2028)));
    EXPECT_FALSE(IsShownName(QStringLiteral("S") + QChar(0x200D)));
    EXPECT_EQ(ReportedName(QStringLiteral("a") + QChar(0x202E) + QStringLiteral("b")), QStringLiteral("a<U+202E>b"));
    EXPECT_EQ(ReportedName(QStringLiteral("Müller")), QStringLiteral("Müller"));
}
