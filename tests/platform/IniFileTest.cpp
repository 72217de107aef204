/*
 * Checks an in-memory INI store from text to lookup, and from writes through a saved file back to
 * a second store. Each test builds its own store, so none depends on another. Saved output is
 * compared byte for byte, which makes line ends, section order and key spelling part of the tested
 * behaviour.
 */
#include "platform/IniFile.h"
#include "tools/harness/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kivo;

TEST(MemIniFile, LooksUpWithoutRegardToCaseInFileOrder)
{
    TMemIniFile ini;
    // [AppPath] appears twice and the line ends are mixed, so one text covers section merging and
    // both CRLF and LF. The key stray stands before the first header and belongs to no section.
    ini.setText("; comment\r\nstray=1\r\n[AppPath]\r\n System = System\\ \r\nImages=Img\\\r\n"
                "[appsettings]\nNoOfMaxOpendTestruns=20\nnoofmaxopendtestruns=99\n;Off=1\n"
                "[AppPath]\nHelpFile=KivoHelp.chm\n[Empty]\n");
    EXPECT_EQ(
        ini.readString(QStringLiteral("APPPATH"), QStringLiteral("system"), QString()), QStringLiteral("System\\"));
    EXPECT_EQ(ini.readString(QStringLiteral("AppSettings"), QStringLiteral("NoOfMaxOpendTestruns"), QString()),
        QStringLiteral("20")); // the first of two equal keys
    EXPECT_EQ(ini.readString(QStringLiteral("AppSettings"), QStringLiteral("Off"), QStringLiteral("dflt")),
        QStringLiteral("dflt"));
    EXPECT_EQ(
        ini.readString(QStringLiteral("None"), QStringLiteral("stray"), QStringLiteral("d")), QStringLiteral("d"));
    // Both [AppPath] blocks answer as one: System and Images come from the first, HelpFile from
    // the second.
    EXPECT_EQ(ini.readSection(QStringLiteral("apppath")), (QStringList {"System", "Images", "HelpFile"}));
    EXPECT_EQ(ini.readSections(), (QStringList {"AppPath", "appsettings", "Empty"}));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("EMPTY")));
    EXPECT_TRUE(ini.readSection(QStringLiteral("Missing")).isEmpty());
}

TEST(MemIniFile, WritesCrLfAtomicallyAndReadsBack)
{
    test::TempDir dir;
    TMemIniFile ini;
    ini.writeString(QStringLiteral("Service"), QStringLiteral("RepairPassword"), QStringLiteral("$argon2id$x"));
    // A raw line break here would let the value open a section of its own on reading. Each CR and
    // each LF is written as one space, so CR LF becomes two.
    ini.writeString(QStringLiteral("service"), QStringLiteral("Note"), QStringLiteral("a\r\n[Evil]\r\nk=v"));
    ini.writeString(QStringLiteral("LogManager"), QStringLiteral("Logging"), QStringLiteral("On"));
    ini.writeString(QStringLiteral("LOGMANAGER"), QStringLiteral("logging"), QStringLiteral("Off"));
    const QString file = dir.FilePath(QStringLiteral("KIVO.INI"));
    ASSERT_TRUE(ini.saveToFile(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The second write to Logging replaced On but kept the first spelling of section and key.
    EXPECT_EQ(f.readAll(),
        QByteArray("[Service]\r\nRepairPassword=$argon2id$x\r\nNote=a  [Evil]  k=v\r\n\r\n"
                   "[LogManager]\r\nLogging=Off\r\n"));
    TMemIniFile again;
    ASSERT_TRUE(again.loadFromFile(file));
    EXPECT_FALSE(again.sectionExists(QStringLiteral("Evil")));
    again.deleteKey(QStringLiteral("service"), QStringLiteral("note"));
    again.eraseSection(QStringLiteral("logmanager"));
    EXPECT_EQ(again.toText(), QByteArray("[Service]\r\nRepairPassword=$argon2id$x\r\n"));
    QString error;
    EXPECT_FALSE(again.loadFromFile(dir.FilePath(QStringLiteral("missing.ini")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(MemIniFile, ReadsLatin1WhenTheBytesAreNoUtf8)
{
    TMemIniFile ini;
    // A lone byte FC is not valid UTF-8, so the text is read as Latin-1; C3 BC below is the UTF-8
    // form of the same letter.
    ini.setText("[S]\nName=M\xfcller\n");
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("Name"), QString()), QStringLiteral("M\u00fcller"));
    ini.setText("[S]\nName=M\xc3\xbcller\n");
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("Name"), QString()), QStringLiteral("M\u00fcller"));
}
