#pragma once
// Text helpers of the ZIP archive unit: the upper-casing of names as archives of the Windows-1250 code page
// compare them, the conversion of entry names between that code page and QString, and the small word and
// path functions the archive code splits its command texts with.

#include <QByteArray>
#include <QChar>
#include <QString>

namespace kivo {

// a-z and the 22 lower-case letters of the Windows-1250 code page (ü é ď ä č ě ĺ ľ ž ô ö ů ý ť á í ó ú ň š ř ŕ)
// become upper case; every other byte stays.
char ZipUpperChar(char c);
// The same on the Unicode form of those characters.
QChar ZipUpperChar(QChar c);
QString ZipUpperCase(const QString& text);

// Entry names are stored as Windows-1250 bytes. A character without a byte of that code page becomes '_'.
QByteArray ZipNameToBytes(const QString& name);
QString ZipNameFromBytes(const QByteArray& bytes);

namespace ZipStrings {

QString CharStr(QChar c, int n);
QString BlankStr(int n);
// Trimming removes the characters with codes up to 32.
QString TrimLead(const QString& s);
QString TrimTrail(const QString& s);
QString Trim(const QString& s);
// Words are the non-empty runs between characters of delims.
int WordCount(const QString& s, const QString& delims);
// The n-th word (1-based); empty when there is none.
QString ExtractWord(int n, const QString& s, const QString& delims);
QString Reverse(const QString& s);
// Path functions accept '\\', '/' and ':' as separators.
// Index of the dot that starts the extension of the last path component; -1 when it has none.
int ExtensionDotPos(const QString& path);
// The path with its extension replaced by ext (given without dot), or ext added.
QString ForceExtension(const QString& path, const QString& ext);
QString JustExtension(const QString& path);
QString JustFilename(const QString& path);
// The directory part without its final separator ("C:" stays "C:").
QString JustPathname(const QString& path);
// The file name without extension.
QString JustName(const QString& path);
QString AddCharIfMissing(const QString& s, QChar c);
QString IntToText(qint64 n);

} // namespace ZipStrings

} // namespace kivo
