/*
 * Checks how the program's arguments become start values. The root option is taken out first, then
 * the number of remaining parameters decides their meaning. Parse returns the values, Read stores
 * them in the global program state and flags, and CheckOptions tells whether to run, show the
 * usage or refuse an option.
 */
#include "app/startup/CommandLine.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "platform/InstallationRoot.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// What the installation root option leaves of the arguments, read as the start-up reads it.
TStartValues parse(QStringList arguments)
{
    // The cases list only what the user types; the program's own path comes first, as in argv, and
    // is not a parameter.
    arguments.prepend(QStringLiteral("/opt/kivo/bin/kivo"));
    QString root;
    // Removes the option together with its folder, so that neither adds to the parameter count.
    EXPECT_TRUE(TakeRootOption(arguments, &root));
    return TCommandLine::Parse(arguments);
}

// Takes the values as expected after parsing, so the user is given in upper case. Text and number
// are separate because text such as "abc" is kept while its number stays 0.
TStartValues values(const QString& reader, const QString& user = {}, const QString& path = {},
    const QString& testRun = {}, int32_t testRunNo = 0)
{
    TStartValues v;
    v.StartReaderId = reader;
    v.StartUserName = user;
    v.StartUserPath = path;
    v.StartTestRunText = testRun;
    v.StartTestRunNo = testRunNo;
    // Needs the text as well as the number, so a row without a test run does not expect the
    // automatic mode.
    v.AutomaticMode = testRunNo == AutomaticModeTestRun && !testRun.isEmpty();
    return v;
}

TStartValues debug()
{
    TStartValues v;
    v.DebugMode = true;
    return v;
}

} // namespace

TEST(CommandLine, PositionalParametersGiveTheStartValues)
{
    const QString path = QStringLiteral("C:\\Users\\Operator1");
    struct Case {
        const char* what;
        QStringList arguments;
        TStartValues expected;
    };
    // DEBUG is a switch only when it stands alone and in upper case. Two parameters are no valid
    // form and leave the defaults: "HA1 --root /srv/inst op" shrinks to HA1 and op and so gives
    // nothing. From a fifth parameter on nothing is read, so "12" stays the test run although "-3"
    // follows.
    const Case cases[] = {
        {"none", {}, {}},
        {"DEBUG alone", {"DEBUG"}, debug()},
        {"debug in lower case is a reader", {"debug"}, values("debug")},
        {"one reader", {"HA1"}, values("HA1")},
        {"two parameters count as none", {"HA1", "Operator1"}, {}},
        {"DEBUG among three is a reader", {"DEBUG", "Operator1", path}, values("DEBUG", "OPERATOR1", path)},
        {"three: the user upper-cased", {"HA1", "Operator1", path}, values("HA1", "OPERATOR1", path)},
        {"four with -3: automatic mode", {"HA1", "Operator1", path, "-3"}, values("HA1", "OPERATOR1", path, "-3", -3)},
        {"four with -1, no option", {"HA1", "op", path, "-1"}, values("HA1", "OP", path, "-1", -1)},
        {"four with text", {"HA1", "op", path, "abc"}, values("HA1", "OP", path, "abc")},
        {"four with 0", {"HA1", "op", path, "0"}, values("HA1", "OP", path, "0")},
        {"five: the fifth is ignored", {"HA1", "op", path, "12", "-3"}, values("HA1", "OP", path, "12", 12)},
        {"root in front", {"--root", "/srv/inst", "HA1"}, values("HA1")},
        {"root behind", {"HA1", "op", path, "7", "--root=/srv/inst"}, values("HA1", "OP", path, "7", 7)},
        {"root between", {"HA1", "--root", "/srv/inst", "op"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.arguments), c.expected) << c.what;
}

TEST(CommandLine, ReadWritesEveryStartValueAndTheFlags)
{
    TCommandLine::Read({"kivo", "HA1", "Operator1", "C:\\Users\\Operator1", "-3"});
    EXPECT_EQ(ProgramState().StartReaderId, "HA1");
    EXPECT_EQ(ProgramState().StartUserName, "OPERATOR1");
    EXPECT_EQ(ProgramState().StartUserPath, "C:\\Users\\Operator1");
    EXPECT_EQ(ProgramState().StartTestRunText, "-3");
    EXPECT_EQ(ProgramState().StartTestRunNo, -3);
    EXPECT_TRUE(AutomaticMode);
    EXPECT_FALSE(DebugMode);

    // A second reading leaves nothing of the first.
    TCommandLine::Read({"kivo", "DEBUG"});
    // Compared as a whole with a fresh state, so a field that Read forgets to clear shows up here.
    EXPECT_EQ(ProgramState(), TProgramState());
    EXPECT_TRUE(DebugMode);
    EXPECT_FALSE(AutomaticMode);

    // Read has written process-wide state, which later tests in the same run would otherwise
    // inherit.
    ResetProgramState();
    ResetGlobalPaths();
}

TEST(CommandLine, OptionsAskForTheUsageOrAreRefusedClearly)
{
    using R = TOptionRequest;
    struct Case {
        const char* what;
        QStringList arguments;
        R expected;
    };
    // A leading dash alone does not make an option: "-3" is a test-run number, and whatever
    // follows --root is its folder, even "--weird". Qt's options take their values along, so
    // "offscreen" and "Fusion" raise no error. Help is found behind parameters too.
    const Case cases[] = {
        {"nothing", {}, R::Run},
        {"help", {"--help"}, R::Help},
        {"short help", {"-h"}, R::Help},
        {"help behind parameters", {"HA1", "op", "/u", "--help"}, R::Help},
        {"negative test-run numbers are parameters", {"HA1", "op", "/u", "-3"}, R::Run},
        {"the root and its folder", {"--root", "/srv/inst", "HA1"}, R::Run},
        {"a root folder named like an option", {"--root", "--weird", "HA1"}, R::Run},
        {"the root with its value", {"--root=/srv/inst"}, R::Run},
        {"Qt's platform option and its value", {"--platform", "offscreen", "-style", "Fusion", "HA1"}, R::Run},
        {"Qt's option with its value inline", {"-platform=offscreen"}, R::Run},
        {"an unknown option", {"--verbose"}, R::Error},
        {"an unknown option behind the reader", {"HA1", "--bogus=1"}, R::Error},
    };
    for (const Case& c : cases) {
        QStringList arguments = c.arguments;
        arguments.prepend(QStringLiteral("/opt/kivo/bin/kivo"));
        const TOptionCheck check = TCommandLine::CheckOptions(arguments);
        EXPECT_EQ(check.Request, c.expected) << c.what;
        if (c.expected == R::Error) {
            // Stops at the opening quote, so the name of the refused option itself is not
            // compared.
            EXPECT_TRUE(check.Text.startsWith(QStringLiteral("kivo: unknown option \""))) << c.what;
            EXPECT_TRUE(check.Text.contains(QStringLiteral("kivo --help"))) << c.what;
        }
    }
    const QString usage = TCommandLine::CheckOptions({"/opt/kivo/bin/kivo", "--help"}).Text;
    EXPECT_TRUE(usage.startsWith(QStringLiteral("Usage: kivo [--root FOLDER]")));
    // Looks for the words alone; the layout and wording around them may change.
    for (const char* word : {"--root FOLDER", "KIVO_ROOT", "DEBUG", "READER", "USER USERPATH", "-3"})
        EXPECT_TRUE(usage.contains(QLatin1String(word))) << word;
}
