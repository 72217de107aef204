#pragma once
// Replacing table files without a window in which a crash or a failed rename loses the table: the new file is
// written and flushed beside the old one, the old one becomes ".bak", the new one takes its name, the folder is
// flushed and the ".bak" deleted. Pack and the memo rebuild go through replaceFiles(); the merge keeps the ".bak"
// copies until the change that belongs to the new files is stored, and puts them back when it is not.

#include "data/dbase/DbfTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kivo::dbase {

struct FileReplacement {
    QString target; // the file to replace; need not exist
    QString replacement; // written and flushed; takes the target's name
};

// Writes a file (created or truncated) and flushes it to disk.
bool writeFileFlushed(const QString& path, const QByteArray& data, DbError* error);

// Puts every replacement in place of its target. Every rename is checked; when one fails, the targets are
// restored from their ".bak" copies and the replacements removed, and the error names what happened.
bool replaceFiles(const QList<FileReplacement>& files, DbError* error);

// Replacements put in place whose targets' ".bak" copies are still kept.
struct KeptReplacement {
    QList<FileReplacement> files;
    QList<bool> hadTarget; // per file: a target existed and is kept as its ".bak"
    bool isPending() const { return !files.isEmpty(); }
};

// As replaceFiles(), but the ".bak" copies stay: afterwards either commitReplacement() drops them, or
// restoreReplacement() puts every target back as it was. A failure restores at once, as replaceFiles() does, and
// leaves `kept` empty.
bool replaceFilesKeeping(const QList<FileReplacement>& files, KeptReplacement* kept, DbError* error);
// Deletes the kept ".bak" copies; false (with the error) when one could not be deleted: the replacement stands
// either way, and the next replacement of that target removes the leftover.
bool commitReplacement(KeptReplacement* kept, DbError* error);
// Puts every kept ".bak" back in place of its target (a target that did not exist before is removed); false when
// one could not be put back, which the error names.
bool restoreReplacement(KeptReplacement* kept, DbError* error);

// After a replacement was cut short (the process ended within it), from what the files show: rollBack puts every
// target back as it was, finish completes the replacement. Both may run again on their own result. hadTarget tells
// whether each target existed before. False with the error when a file could not be renamed or removed.
bool rollBackReplacement(const KeptReplacement& cut, DbError* error);
bool finishReplacement(const KeptReplacement& cut, DbError* error);

} // namespace kivo::dbase
