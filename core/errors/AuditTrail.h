#pragma once
// Audit trails and comments of test runs: the form of an appended line, the date and time texts the reader
// databases store, and the backup file of a run's audit trail, from which the database check tells whether the
// trail was changed outside the program and restores it. Also the well name of a row and column, the
// path-length factor of absorbance and a list search.
//
// A backup file "RODI<run>.asb" in the folder of the database "FDABackup" holds the run's lines, each with its
// length, and an HMAC-SHA-256 under the installation key (core/users/InstallationKey.h) over a domain tag, the run
// number and the lines. A changed, added, removed or reordered line and a file copied from another run fail the
// check. Without a usable key the file is written unprotected and says so; it then reads as "cannot verify",
// never as intact.

#include "core/users/InstallationKey.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

namespace kivo {

// Appends CR LF, the current date and time ("<long date> - <long time>"), ", User '<name>'" when a user is
// given, and ": " + message.
void AppendUserComment(QString& text, const QString& userName, const QString& message);

// "YYYY-MM-DD" (at least 10 characters; year 1900, month and day 1 where the characters are no integer) becomes
// the date in the program's date format. A shorter text stays as it is and gives an invalid date. A date outside
// the calendar (month 13, day 32) leaves the text, gives an invalid date and is reported as a handled error.
QDate IsoDateTextToDate(QString& text);
// "HH:MM:SS" (more than 7 characters; 0 where the characters are no integer) becomes the time in the program's
// time format. A shorter text stays and gives an invalid time; an impossible time (25:00:00) is reported like
// an impossible date.
QTime TimeTextToTime(QString& text);

// The row letter and the column with at least two digits: (1, 1) "A01", (8, 12) "H12", (27, 5) "a05".
QString MakeWellName(int row, int column);
// True when a line of the list equals the text exactly.
bool StringListContains(const QString& text, const QStringList& list);
// 10 / filling height, the height from volume and well width (square: width², round: the circle's area).
// A width or volume that is NaN, a width below 1 or a height of 0 gives the factor 1 (height 0 then).
double PathLengthFactor(bool squareWell, double& height, double width, double volume);

enum TAuditTrailBackupState : quint8 {
    abIntact, // read, and the HMAC under the installation key matches
    abChanged, // damaged, changed, or not this run's
    abCannotVerify, // read, but there is no usable key, or the file was written without one
    abMissing // no file, no backup folder, or no data access layer
};
enum TAuditTrailBackupWrite : quint8 {
    abwProtected, // written with its HMAC
    abwUnprotected, // written without HMAC: no usable installation key
    abwNotWritten
};

// "RODI" + run number + ".asb".
QString AuditTrailBackupFileName(qint32 testRunNo);
// The content of a backup file; key none or invalid writes it unprotected.
QByteArray AuditTrailBackupContent(const QStringList& lines, qint32 testRunNo, const TInstallationKey* key);
// Checks a backup file's content for the run; the lines are appended to *lines whenever the content is well
// formed (whatever the result), so only abIntact vouches for them.
TAuditTrailBackupState ParseAuditTrailBackup(
    const QByteArray& content, qint32 testRunNo, const TInstallationKey* key, QStringList* lines);

// Writes the run's backup file atomically under the installation key; nothing without a data access layer or
// backup folder. No error is shown.
TAuditTrailBackupWrite WriteAuditTrailBackup(const QStringList& lines, qint32 testRunNo);
// Reads the run's backup file and appends its lines to *lines (see ParseAuditTrailBackup).
TAuditTrailBackupState ReadAuditTrailBackup(qint32 testRunNo, QStringList* lines);

} // namespace kivo
