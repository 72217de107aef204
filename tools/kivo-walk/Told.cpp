#include "tools/kivo-walk/Told.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace kivo::walk {

namespace {

// When a text is expected: always, or only in its case. The run a text names is its group "run".
enum class TWhen {
    Always,
    ExecuteOnly, // a refusal for lack of rights, or the note that says the rights are limited
    RunChanged, // a question or note on unsaved changes: the user changed the run
    RunFailsCheck, // the run failed its hash check
    RunGone, // the run was deleted or merged away
    WrongEntry, // a number field refused an entry the walk typed, which is no number
    EntryRefused, // a dialog refused a number the walk typed or stepped, which its field took
};

struct TExpectedTold {
    const char* Caption; // a box's caption; nullptr: any (a recorded error is matched by its text alone)
    const char* Text; // the whole text, lines joined by "\n"
    TWhen When;
};

// The questions, refusals and notes a walk may meet. Texts the program builds from names and numbers are matched
// by pattern; an error box is a finding unless it is listed here as a refusal of what the step asked.
const TExpectedTold kExpected[] = {
    // Questions before a change.
    {"Save changes\\?", "Save changed settings of test run no\\. (?<run>\\d+)", TWhen::RunChanged},
    {"Close All Testruns",
        "Settings of one or more open test runs not saved!\nChoose one of the following options:", TWhen::Always},
    {"Delete Test Run\\(s\\)", "Selected test run data will be deleted\\.\nDo you want to proceed", TWhen::Always},
    {"Delete Test Run\\(s\\)", "Test run no\\. \\d+ is opened!\nClose and delete the test run\\?", TWhen::Always},
    {"Delete Test Run\\(s\\)", "NOT all selected test runs deleted!", TWhen::Always},
    {"Delete Node", "Do you really want to delete .*\n.*", TWhen::Always},
    {"Changing Layout",
        "Attention: Changing the layout can change your calculations![\\s\\S]*Do you want to proceed\\?",
        TWhen::Always},
    {"Reset Test Run settings\\.\\.\\.",
        "Do you really want to reset the settings of test run: .*\\(ID: \\d+\\)\nAll settings will be set to default "
        "and all calculations will be closed!",
        TWhen::Always},
    {"Clear Test Run settings\\.\\.\\.",
        "Do you really want to clear all settings of test run: .*\\(ID: \\d+\\)\nAll settings and all calculations "
        "will be removed!",
        TWhen::Always},
    {"Reset Settings and Layout", "Reset settings of selected test run\\?", TWhen::Always},
    {"Reset Test Run layout\\.\\.\\.",
        "Do you really want to reset the settings and the layout of test run: .*\\(ID: \\d+\\)\nThe layout will be "
        "reset "
        "to protocol layout\\.\nAll settings will be set to default and all calculations will be closed!",
        TWhen::Always},
    {"Reset Test Run Settings",
        "At least one test run was signed!\nSettings and layout changes can not be reseted for signed test runs!",
        TWhen::Always},
    {"Reset settings\\.\\.\\.",
        "Test run no\\. \\d+ is opened!\nClose test run first to reset the settings\nor use the reset test run "
        "settings in the main menu!",
        TWhen::Always},
    {"Merge Test Runs",
        "Merging (Cycles/Intervals|Wavelengths|Spectra) of test run  \\d+ and test run \\d+!\nAttention: settings of "
        "both test runs will be lost!\nDo you want to proceed",
        TWhen::Always},
    {"Saving Template\\.\\.\\.", "Templatename already exists! Overwrite\\?", TWhen::Always},
    {"Merge Test Run\\(s\\)", "Test run no\\. \\d+ is opened!\nClose and merge the test run\\?", TWhen::Always},
    {"Assigning to test run\\.\\.\\.",
        "Assign template to test run and overwrite existing settings\\?\n\\(The test run will then be closed and "
        "reopened again!\\)",
        TWhen::Always},
    {"No range selected",
        "Please select a range for [a-z ]+!\nCreate a range first, if no range is in the drop down list!",
        TWhen::Always},
    {"Print Comment", "Enter a comment:", TWhen::Always},
    {"Open Test Run", "Manipulation of selected test run detected! Open anyway\\?", TWhen::Always},
    {"Open Test Run",
        "Test run can not be opened because \nit contains a signature created with an old software version\\.\nCreate "
        "a copy of the test run and open the copy!\nThe copy will not be signed\\.",
        TWhen::Always},
    // Notes on what was done.
    {"Create CSV File", "Table exported to .*\\.CSV!", TWhen::Always},
    {"Creating Signature", "Test run signed successfully", TWhen::Always},
    {"Merge test runs",
        "Test runs merged to test run no\\.: \\d+\n\\((Cycle\\(s\\)/intervals\\(s\\)|Wavelength\\(s\\)|Spectra) "
        "appended\\)",
        TWhen::Always},
    {"Changes not saved",
        "The changes to test runs? no\\. (?<run>\\d+(, \\d+)*) were not saved: user \\S+ has limited rights \\(read "
        "only\\)\\.",
        TWhen::RunChanged},
    {"Limited rights: read only", "The user store does not allow user \\S+ to manage settings, [\\s\\S]*",
        TWhen::ExecuteOnly},
    {"Test run not found",
        "Test run .* \\((?<run>\\d+)\\) cannot be found in the data base\\.\nPlease use the test run manager to find "
        "your test run\\.",
        TWhen::RunGone},
    {nullptr, "Values lower or equal to zero have been excluded!", TWhen::Always},
    // Refusals of what the step asked, said as such.
    {"Creating Signature Error", "Error creating Signature!\nUser \\S+ may not sign \\(no role sign\\)\\.",
        TWhen::Always},
    {nullptr, "User \\S+ has limited rights \\(read only\\): .*!", TWhen::ExecuteOnly},
    {"Open Test Run",
        "Test run no\\. (?<run>8) is listed, but its measurement table is missing from the database: it cannot be "
        "opened\\.",
        TWhen::Always},
    {"Standards calculation wizard", "Standard curve calculation (wizard not applicable|not possible): \n[\\s\\S]*",
        TWhen::Always},
    {"Merge test runs", "Test runs not merged\n.* not appendable because .*", TWhen::Always},
    {"Process already exists!", "A Process \".*\"\nbased on \".*\"\nalready exists in the Workflow!", TWhen::Always},
    {"Incomplete Input", "Please select a (first|second) process!", TWhen::Always},
    {"Invalid Value", "Please insert a valid 100% value or select a content that defines the 100% value!",
        TWhen::Always},
    {"Create CSV File!|Copy to Excel!", "No data available for export", TWhen::Always},
    // Numbers a dialog refuses, typed by the walk.
    {"Invalid number of rows", "Number of rows must be between 5 and 10!", TWhen::Always},
    {"Invalid number of list entries", "Number of list entries must be between 0 and 10!", TWhen::Always},
    {nullptr, "Wrong Input Value!", TWhen::Always},
    {"Wrong Input Value!",
        "(\"(?<typed>[^\n]*)\"|An empty entry) is not a number\\.\nPlease type a number such as 2\\.5 or 2,5\\.",
        TWhen::WrongEntry},
    {"Invalid digits!", "Please enter a integer number between 0 and \\d+", TWhen::EntryRefused},
    {"Creating Process\\.\\.\\.",
        "The (stop cycle must be higher or equal the start|start cycle must be less or equal the stop) cycle!\n"
        "Please change the range boundaries!",
        TWhen::EntryRefused},
    {"Creating Signature Error", "Test run (?<run>\\d+) was opened read-only and can not be signed!",
        TWhen::RunFailsCheck},
    {nullptr,
        "Error creating (standard curve|standards calculations process):(\n(Group [^\n:]+: )?Not enough standards for "
        "this calculation method!!?)+",
        TWhen::Always},
    // A kinetic fit that finds no curve in a well's points (a hyperbola on logarithmic times) says so well by well.
    {nullptr, "Error creating kinetic fit calculation process:(\nWell [A-Z]+\\d+: [^\n]+)+!", TWhen::Always},
    {nullptr,
        "Signed Test runs can NOT be merged\\.\nPlease copy the signed test run first and merge the copied test run",
        TWhen::Always},
    {nullptr, "These test runs failed their hash check; nothing was (copied|exported):\n(?<run>\\d+)",
        TWhen::RunFailsCheck},
    // What a change to a run that fails its check records: the entry is written, the run keeps failing.
    {nullptr,
        "The (audit-trail entry|modified flag) of test run (?<run>\\d+) was (written without a new hash value|not "
        "changed): the test run fails its check\\.\n(The test run was opened although a manipulation was "
        "detected\\.|The hash value of the test run could not be confirmed\\.|Hash value check failed! [\\s\\S]*)",
        TWhen::RunFailsCheck},
};

QString Joined(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

const QRegularExpression& Pattern(const char* text)
{
    static std::map<const char*, QRegularExpression> made;
    auto it = made.find(text);
    if (it == made.end())
        it = made.emplace(text, QRegularExpression(QStringLiteral("^(?:%1)$").arg(QLatin1String(text)))).first;
    return it->second;
}

// The entry the text matches in its case; nullptr when none.
const TExpectedTold* Expected(const TTold& told, const TToldContext& context)
{
    const QString text = Joined(told.Text);
    for (const TExpectedTold& e : kExpected) {
        // An error a box reported is recorded without the box's caption.
        if (e.Caption && told.Box && !Pattern(e.Caption).match(told.Caption).hasMatch())
            continue;
        const QRegularExpressionMatch m = Pattern(e.Text).match(text);
        if (!m.hasMatch())
            continue;
        // A note may name several runs: each counts.
        std::vector<int32_t> runs;
        for (const QString& number : m.captured(QStringLiteral("run")).split(QStringLiteral(", "), Qt::SkipEmptyParts))
            runs.push_back(number.toInt());
        if (runs.empty())
            runs.push_back(0);
        const auto all = [&](const std::function<bool(int32_t)>& holds) {
            return holds && std::all_of(runs.begin(), runs.end(), holds);
        };
        switch (e.When) {
        case TWhen::Always:
            return &e;
        case TWhen::ExecuteOnly:
            if (context.ExecuteOnly)
                return &e;
            break;
        case TWhen::RunChanged:
            if (all(context.Changed))
                return &e;
            break;
        case TWhen::RunFailsCheck:
            if (all(context.FailsCheck))
                return &e;
            break;
        case TWhen::RunGone:
            if (all(context.Gone))
                return &e;
            break;
        case TWhen::WrongEntry:
            if (context.WrongEntries.contains(m.captured(QStringLiteral("typed"))))
                return &e;
            break;
        case TWhen::EntryRefused:
            if (context.RefusedEntries.contains(text))
                return &e;
            break;
        }
    }
    return nullptr;
}

} // namespace

int32_t UnsavedRunOf(const TTold& told)
{
    for (const TExpectedTold& e : kExpected)
        if (e.When == TWhen::RunChanged && told.Box && Pattern(e.Caption).match(told.Caption).hasMatch())
            if (const QRegularExpressionMatch m = Pattern(e.Text).match(Joined(told.Text)); m.hasMatch())
                return m.captured(QStringLiteral("run")).section(QLatin1Char(','), 0, 0).toInt();
    return 0;
}

QString JudgeTold(const std::vector<TTold>& told, const TToldContext& context)
{
    for (const TTold& t : told) {
        if (Expected(t, context))
            continue;
        // A failed file call is said in words of its own; the failure step judges them.
        if (context.FilesFailing)
            continue;
        if (const int32_t run = UnsavedRunOf(t))
            return QStringLiteral("told: the user is told of unsaved changes to run %1, which the user did not "
                                  "change: %2")
                .arg(run)
                .arg(t.Line());
        return QStringLiteral("told: the user is told what no step of the kind may tell: %1").arg(t.Line());
    }
    return {};
}

} // namespace kivo::walk
