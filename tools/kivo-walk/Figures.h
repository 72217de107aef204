#pragma once
// The figures of a walk, for the report: what it did and what it compared. A child walk prints them as one line
// of "name=value" words, which the parent adds up.

#include <QString>

#include <cstdint>
#include <map>

namespace kivo::walk {

struct TWalkFigures {
    int Steps = 0;
    int RunsOpened = 0;
    int ExportsChecked = 0;
    int ValuesCompared = 0;
    int CalculationsMade = 0;
    int DialogsClosed = 0;
    int Boxes = 0;
    int Applied = 0; // layouts and templates applied, runs merged
    int ResultsCompared = 0; // exported results compared with the chain's values
    int RunsCompared = 0; // runs opened again compared with what they showed or were saved as
    int RefusedChecked = 0; // refused changes of an execute-only user whose files were compared
    int Judged = 0; // boxes shown and errors recorded, judged against what the step may tell
    int Buttons = 0; // commands given by a button or a key tip instead of an action
    int FilesExported = 0; // runs exported to files through the file dialog
    int FilesImported = 0; // files imported through the file dialog
    int RunsReimported = 0; // imported runs compared with their source
    int WorkbooksRead = 0; // workbooks saved through the file dialog and read back
    int FailuresArmed = 0; // changes with a file call made to fail, the call reached
    int FailuresSettled = 0; // ... whose answer matched the files and whose next start settled them
    int Restarts = 0; // the program started again on the walk's installation
    int SavesAudited = 0; // settings stored, each found in the run's audit trail
    int SignaturesVerified = 0; // signatures made and verified afterwards
    int SignsRefused = 0; // signatures tried by a user without the sign role
    int IndependentValues = 0; // results compared with the same computed from kivo-dump's raw values
    int ColumnsMoved = 0; // table columns dragged to another place
    int TreeChecks = 0; // the tree's check boxes or row numbers compared with the page shown
    int DialogsApplied = 0; // dialogs whose choices were changed and applied
    int WrongEntries = 0; // entries that are no number typed into number fields, each to be told
    int CommaEntries = 0; // numbers typed into number fields with a decimal comma
    std::map<int32_t, int> OpenedRuns; // runs opened, by number
    std::map<QString, int> AppliedDialogs; // dialogs applied, by title

    // "steps=200 opened=20 ... run3=2"
    QString Text() const;
    // The figures of a line Text wrote; zeros for what it lacks.
    static TWalkFigures FromText(const QString& text);
    TWalkFigures& operator+=(const TWalkFigures& other);
    // The figures in words, for the end of a walk.
    QString Report() const;
};

} // namespace kivo::walk
