#pragma once
// Recovery of a change of the test runs that ended within itself (the process was killed, the machine stopped):
// before anything reads a run, the business layer's start, kivo-dump and any change that finds a journal left in
// the run folder (data/testruns/ChangeJournal.h) call it. It takes the folder's change lock first and touches
// nothing while another instance holds it. Then the temporary files of writes cut short are removed and the
// export/import library settles its own copies and imports; then the program's journal is carried on: a change past its
// commit is finished (a merge's source removed, its audit entry and new hash written; an import's audit entries
// written), any other is undone (the records' former bytes put back, a kept ".bak" restored, half-written tables
// removed). Each run it changed gets an audit entry saying so, and the recovery is logged. A journal that does not read
// is reported and left as it is: nothing is guessed. Without the program's settings store (kivo-dump) a change past its
// commit that stores the runs' settings documents is not finished: it is reported and left for the program.

#include "data/testruns/RunRecordChange.h"

#include <QString>

namespace kivo {

// The recovery of the current user's run folder. `held`: the busy section the caller holds; without it, one of
// its own. True when nothing is left to recover (also when there was nothing, or another program instance is
// changing the folder now); false with *error when a journal is left that could not be recovered.
bool RecoverInterruptedChanges(TDatabaseBusySection* held = nullptr, QString* error = nullptr);

// The edit of Copy and Open on the working copy of sourceNo (also when its recovery finishes it): the signatures
// emptied, with one audit entry naming the source run and its signers; one new hash covers both.
TRunRecordChange::TEdit WorkingCopyUnsigning(int32_t sourceNo);

} // namespace kivo
