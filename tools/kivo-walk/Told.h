#pragma once
// What the user may be told after a step: every box shown and every error the program recorded is judged against
// the table of expected questions, refusals and notes (Told.cpp); anything else, an error box among it, is a
// finding. Some texts are expected only in their case: "Save changes?" only for a run the user changed, a refusal
// for lack of rights only to an execute-only user, a note on a run failing its check only for a run that fails it.

#include "tools/kivo-walk/Boxes.h"
#include "tools/kivo-walk/Steps.h"

#include <functional>
#include <vector>

namespace kivo::walk {

// What the walk knows when it judges a step's texts.
struct TToldContext {
    StepKind Kind = StepKind::Open;
    bool ExecuteOnly = false; // the user had limited rights at some point of the step
    // A file call of the step was made to fail: what the program says of it is judged by the failure's own check.
    bool FilesFailing = false;
    std::function<bool(int32_t run)> Changed; // the user changed the run's settings since they were opened or saved
    std::function<bool(int32_t run)> FailsCheck; // the run failed its hash check before the walk, or was made to
    std::function<bool(int32_t run)> Gone; // the run was deleted or merged away
    QStringList WrongEntries; // entries that are no number, typed into number fields in the step
    // What a dialog says of numbers its fields took and it refuses, typed or stepped in the step: the whole texts.
    QStringList RefusedEntries;
};

// Empty when every text is one the user may be told in the context; else the finding, naming the first text that
// is not.
QString JudgeTold(const std::vector<TTold>& told, const TToldContext& context);

// The run number a "Save changes?" question or a "not saved" note names; 0 when the text is neither.
int32_t UnsavedRunOf(const TTold& told);

} // namespace kivo::walk
