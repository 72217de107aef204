#pragma once
// Recovery of a change of the test runs that ended within itself (the process was killed, the machine stopped):
// before anything reads a run, the business layer's start, kivo-dump and any change that finds a journal left in
// the run folder (data/testruns/ChangeJournal.h) call it. It takes the folder's change lock first and touches
// nothing while another instance holds it. Then the temporary files of writes cut short are removed and the
// export/import library settles its own copies and imports; then the program's journal is carried on: a change past its
// commit is finished (a merge's source removed, its audit entry and new hash written; an import's audit entries
// written), any other is undone (the records' former bytes put back, a kept ".bak" restored, half-written tables
// removed). Each run it changed gets an audit entry saying so, and the recovery is logged. A journal that does not read
// is reported and left as it is, with what the user can do: nothing is guessed. Without the program's settings store
// (kivo-dump) a change past its commit that stores the runs' settings documents is not finished: it is reported and
// left for the program.
//
// A change whose step failed while the program goes on is settled the same way at once (SettleChangeNow), so that
// what it answers is what it left: done, undone, or left for the next start, which then does what it said.

#include "data/testruns/ChangeJournal.h"
#include "data/testruns/RunRecordChange.h"

#include <QString>

namespace kivo {

class TChangeJournal;

// The recovery of the current user's run folder. `held`: the busy section the caller holds; without it, one of
// its own. True when nothing is left to recover (also when there was nothing, or another program instance is
// changing the folder now); false with *error when a journal is left that could not be recovered. *outcome tells
// which way it went, *settled also which change it was.
bool RecoverInterruptedChanges(TDatabaseBusySection* held = nullptr, QString* error = nullptr,
    TChangeOutcome* outcome = nullptr, TSettledChange* settled = nullptr);

// The sentence that tells the user that a change left earlier was settled now: "The import of file X interrupted
// earlier was finished."; empty when nothing was settled.
QString SettledChangeText(const TSettledChange& settled);
// Says it in a box.
void TellSettledChange(const TSettledChange& settled);

// Settles the change of a journal that cannot complete (a step failed): the journal is left and recovered at
// once, within `held`. *error tells why it could not be settled.
TChangeOutcome SettleChangeNow(TChangeJournal& journal, TDatabaseBusySection& held, QString* error = nullptr);

// The sentence that tells the user what became of a change that did not end as planned, for its message:
// "<change> was undone." and so on; empty for Nothing. `change` names it ("The import of file X").
QString ChangeOutcomeText(TChangeOutcome outcome, const QString& change);

// The edit of Copy and Open on the working copy of sourceNo (also when its recovery finishes it): the signatures
// emptied, with one audit entry naming the source run and its signers; one new hash covers both.
TRunRecordChange::TEdit WorkingCopyUnsigning(int32_t sourceNo);

} // namespace kivo
