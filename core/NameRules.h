#pragma once
// The one rule for names the program keeps as files or folders or shows as names (layouts, templates, users,
// contents, entries of exchange archives). Its character part is the reader libraries' own (KrlNameTextSafe in
// readerlibs/kivo_readerlib.h), so that the program and the libraries refuse the same names.

#include <QString>

namespace kivo {

// A character that would not show as itself in a name: a control, text direction, separator or invisible one.
bool IsHiddenNameCharacter(char32_t c);

// A name that shows as what it is: well-formed, without control, text direction, separator or invisible characters.
bool IsShownName(const QString& name);

// Why the name cannot be the name of a file or folder (with "." + extension appended when one is given), empty
// when it can: it is blank, does not show as what it is, is "." or "..", holds a path separator or a character
// Windows refuses in names, is a device name (CON, NUL, COM1 ...) or is too long for a file.
QString FileNameRefusal(const QString& name, const QString& extension = QString());

// Whether the name is a device name of Windows ("CON", "nul.txt", "COM1" ...), which names no file there.
bool IsDeviceFileName(const QString& name);

// The name for a message: its hidden characters written as <U+XXXX>, so that none of them turns the text around.
QString ReportedName(const QString& name);

} // namespace kivo
