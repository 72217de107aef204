#pragma once
// Export file names: the tokens a name pattern may hold ("<ID1>", "<date:yyyymmdd>" ...), the predefined
// patterns, and the cleaning that keeps values from test runs from steering a file anywhere but the export folder.

#include <QString>
#include <QStringList>

#include <optional>

namespace kivo {

// The ten tokens and an empty eleventh.
inline constexpr const char* const ExportNameTokens[11] = {"automatic filename creation", "test run name / protocol",
    "method", "ID1", "ID2", "ID3", "date:yyyymmdd", "date:yymmdd", "time:hhmmss", "time:hhmm", ""};

// The file name patterns the file export settings offer; none until first used (then the predefined ones).
extern std::optional<QStringList> ExportNameList;

// "<" + token + ">".
QString GetExportNameTag(int index);
// The index of the first token equal to the text; 10 when none.
int ExportTokenIndex(const QString& text);
// The 11 predefined patterns: the tags of the bits set in 1, 2, 4 ... 512 and 640, lowest first, joined by "_".
QStringList GetExportNamePatterns();

// A token value from test-run data made fit for a file name: path separators, drive colons, the characters
// Windows refuses and control, text direction and invisible characters become "_", leading dots and blanks and
// trailing dots and blanks go, device names (CON, NUL, COM1 ...) get a leading "_", and the result has at most 64
// characters.
QString CleanExportNameToken(const QString& value);
// The export file: exportDir + fileName (a name built from a pattern, usually starting with "\"), normalised.
// Empty with *error when the result would not lie inside the export folder or the name is invalid.
QString MakeExportFilePath(const QString& exportDir, const QString& fileName, QString* error = nullptr);

} // namespace kivo
