/*
 * Starts real programs through StartProgram and reads back what it reports: the output of a
 * started program shows how its arguments arrived, and a refused start is judged by its se code
 * and its text.
 */
#include "platform/Processes.h"
#include "tools/harness/TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kivo;

TEST(Processes, ArgumentsTravelApartFromTheProgram)
{
    QProcess process;
    const QStringList args {QStringLiteral("a b"), QStringLiteral("\"quoted\" & ; $(x)"), QString()};
    int code = -1;
    QString text;
    // printf repeats its format until the arguments are used up, so each argument comes back in
    // its own brackets; the empty third one must still arrive and prints [].
    const TProgramStart start {QStringLiteral("printf"), QStringList {QStringLiteral("[%s]")} + args, QString()};
    ASSERT_TRUE(StartProgram(process, start, &code, &text)) << text.toStdString();
    EXPECT_EQ(code, seNone);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("[a b][\"quoted\" & ; $(x)][]"));
}

TEST(Processes, StartFailuresGiveTheirReason)
{
    test::TempDir dir;
    const QString plain = dir.WriteFile(QStringLiteral("plain.txt"), "not a program");
    struct Case {
        TProgramStart start;
        int code;
    } cases[] = {
        {{QStringLiteral("kivo-no-such-program-here"), {}, {}}, seFileNotFound},
        {{dir.FilePath(QStringLiteral("missing.exe")), {}, {}}, seFileNotFound},
        {{dir.FilePath(QStringLiteral("nofolder/x")), {}, {}}, sePathNotFound},
        {{plain, {}, {}}, seAccessDenied},
        {{QStringLiteral("true"), {}, dir.FilePath(QStringLiteral("nofolder"))}, seInvalidDirectory},
        {{QString(), {}, {}}, seFileNotFound},
    };
    // A new QProcess and code per case keep one result from passing for the next.
    for (const auto& c : cases) {
        QProcess process;
        int code = -1;
        QString text;
        EXPECT_FALSE(StartProgram(process, c.start, &code, &text)) << c.start.Program.toStdString();
        EXPECT_EQ(code, c.code) << c.start.Program.toStdString();
        EXPECT_FALSE(text.isEmpty());
    }
    // A file that is executable but no program.
    QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess process;
    int code = -1;
    // Execute permission moves the same file from seAccessDenied to seBadFormat. The text argument
    // is left out, so callers may ask for the code alone.
    EXPECT_FALSE(StartProgram(process, {plain, {}, {}}, &code));
    EXPECT_EQ(code, seBadFormat);
}
