/*
 * Turns the counts of a walk into one line of name=value words, reads such a line back, adds
 * counts together and words them for a report. All four go through the same table of fields, so a
 * count behaves alike in each of them. The counts by run number and by dialog title have no fixed
 * names; they are kept in maps and handled beside the table.
 */
#include "tools/kivo-walk/Figures.h"

#include <QStringList>

#include <array>

namespace kivo::walk {

namespace {

// Ties a counter to its two spellings through a pointer to the member, which lets the methods
// below loop over the counters instead of naming them.
struct TFigureField {
    // The key in the text form. It must hold no blank and no equals sign, and must not begin with
    // "run" or "dialog:", which FromText takes for the maps: "runs=5" would also add 5 to run 0.
    const char* Name;
    int TWalkFigures::*Field;
    const char* Words; // for the report: "%1 steps"
};

// A counter without an entry here is not written, read, added or reported. The order is that of
// the text and the report, and "settled" has to follow "failures" directly, since its words "of
// them" refer to the entry before.
const std::array kFields {
    TFigureField {"steps", &TWalkFigures::Steps, "%1 steps"},
    TFigureField {"opened", &TWalkFigures::RunsOpened, "%1 runs opened"},
    TFigureField {"exports", &TWalkFigures::ExportsChecked, "%1 exports checked"},
    TFigureField {"values", &TWalkFigures::ValuesCompared, "%1 exported values compared"},
    TFigureField {"results", &TWalkFigures::ResultsCompared, "%1 results compared with the chain's"},
    TFigureField {"calculations", &TWalkFigures::CalculationsMade, "%1 calculations made"},
    TFigureField {"cancelled", &TWalkFigures::DialogsClosed, "%1 dialogs cancelled"},
    TFigureField {"boxes", &TWalkFigures::Boxes, "%1 boxes answered"},
    TFigureField {"judged", &TWalkFigures::Judged, "%1 boxes and recorded errors judged"},
    TFigureField {"applied", &TWalkFigures::Applied, "%1 layouts/templates applied or runs merged"},
    TFigureField {"reopened", &TWalkFigures::RunsCompared, "%1 runs compared after Close All and reopening"},
    TFigureField {"refused", &TWalkFigures::RefusedChecked, "%1 refused changes checked against the files"},
    TFigureField {"independent", &TWalkFigures::IndependentValues, "%1 results computed again from the dump"},
    TFigureField {"columns", &TWalkFigures::ColumnsMoved, "%1 table columns moved"},
    TFigureField {"tree", &TWalkFigures::TreeChecks, "%1 trees compared with the page shown"},
    TFigureField {"dialogsapplied", &TWalkFigures::DialogsApplied, "%1 dialogs applied"},
    TFigureField {"wrongentries", &TWalkFigures::WrongEntries, "%1 wrong number entries told"},
    TFigureField {"commaentries", &TWalkFigures::CommaEntries, "%1 numbers typed with a decimal comma"},
    TFigureField {"buttons", &TWalkFigures::Buttons, "%1 commands by button or key tip"},
    TFigureField {"exported", &TWalkFigures::FilesExported, "%1 runs exported to files"},
    TFigureField {"imported", &TWalkFigures::FilesImported, "%1 files imported"},
    TFigureField {"workbooks", &TWalkFigures::WorkbooksRead, "%1 workbooks saved and read back"},
    TFigureField {"failures", &TWalkFigures::FailuresArmed, "%1 changes with a failed file call"},
    TFigureField {"settled", &TWalkFigures::FailuresSettled, "%1 of them answered as the files hold and settled"},
    TFigureField {"restarts", &TWalkFigures::Restarts, "%1 starts again"},
    TFigureField {"saves", &TWalkFigures::SavesAudited, "%1 saved settings found in the audit trail"},
    TFigureField {"signatures", &TWalkFigures::SignaturesVerified, "%1 signatures verified after signing"},
    TFigureField {"unsigned", &TWalkFigures::SignsRefused, "%1 signatures tried without the sign role"},
    TFigureField {"reimported", &TWalkFigures::RunsReimported, "%1 imported runs compared with their source"},
};

} // namespace

// Zero counts are written too. Blanks separate the words, so none may stand inside one: a title
// "Plate Layout" applied twice becomes "dialog:Plate_Layout=2".
QString TWalkFigures::Text() const
{
    QStringList words;
    for (const TFigureField& f : kFields)
        words << QStringLiteral("%1=%2").arg(QLatin1String(f.Name)).arg(this->*f.Field);
    for (const auto& [run, count] : OpenedRuns)
        words << QStringLiteral("run%1=%2").arg(run).arg(count);
    // A dialog's title as one word: its blanks as underscores.
    for (const auto& [title, count] : AppliedDialogs)
        words << QStringLiteral("dialog:%1=%2")
                     .arg(QString(title).replace(QLatin1Char(' '), QLatin1Char('_')))
                     .arg(count);
    return words.join(QLatin1Char(' '));
}

// Takes the words in whatever order they come and passes over names it does not know. A value that
// is not a number is read as 0.
TWalkFigures TWalkFigures::FromText(const QString& text)
{
    TWalkFigures figures;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = word.section(QLatin1Char('='), 0, 0);
        const int value = word.section(QLatin1Char('='), 1).toInt();
        // Entries of the maps are added up while plain counters are replaced: "run5=2 run5=3"
        // gives 5 for run 5, but "steps=2 steps=3" gives 3.
        if (name.startsWith(QLatin1String("run")))
            figures.OpenedRuns[name.mid(3).toInt()] += value;
        // The 7 is the length of "dialog:"; what follows is the title, with its underscores turned
        // back into blanks.
        if (name.startsWith(QLatin1String("dialog:")))
            figures.AppliedDialogs[name.mid(7).replace(QLatin1Char('_'), QLatin1Char(' '))] += value;
        for (const TFigureField& f : kFields)
            if (name == QLatin1String(f.Name))
                figures.*f.Field = value;
    }
    return figures;
}

// Adds the maps key by key, so a run or title known only to the other side is taken over with its
// count, starting from 0.
TWalkFigures& TWalkFigures::operator+=(const TWalkFigures& other)
{
    for (const TFigureField& f : kFields)
        this->*f.Field += other.*f.Field;
    for (const auto& [run, count] : other.OpenedRuns)
        OpenedRuns[run] += count;
    for (const auto& [title, count] : other.AppliedDialogs)
        AppliedDialogs[title] += count;
    return *this;
}

// Meant for reading, not for FromText: each counter is put into its words, so 12 steps become "12
// steps", and the two maps follow as lists in brackets, which stay empty when nothing was opened
// or applied.
QString TWalkFigures::Report() const
{
    QStringList parts;
    for (const TFigureField& f : kFields)
        parts << QString::fromLatin1(f.Words).arg(this->*f.Field);
    QStringList runs;
    for (const auto& [run, count] : OpenedRuns)
        runs << QStringLiteral("%1: %2").arg(run).arg(count);
    parts << QStringLiteral("runs opened by number (%1)").arg(runs.join(QStringLiteral(", ")));
    QStringList dialogs;
    for (const auto& [title, count] : AppliedDialogs)
        dialogs << QStringLiteral("%1: %2").arg(title).arg(count);
    parts << QStringLiteral("dialogs applied by title (%1)").arg(dialogs.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral(", "));
}

} // namespace kivo::walk
