/*
 * Converts names between QString and Windows-1250 through one table, upper-cases them by a fixed
 * list of byte pairs, and takes words and paths apart. The QChar form of the upper-casing goes
 * through the byte form, so both change the same letters. The path functions rest on the position
 * of the last separator, which decides whether a dot belongs to the file name or to a folder.
 */
#include "data/zip/ZipStrings.h"

#include <algorithm>
#include <array>

namespace kivo {

namespace {

// Unicode of the Windows-1250 bytes 0x80..0xFF; the five unassigned bytes keep their C1 code so names round-trip.
constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, //
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, //
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, //
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, //
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, //
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, //
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, //
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, //
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, //
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, //
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, //
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, //
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, //
};

struct CasePair {
    unsigned char lower;
    unsigned char upper;
};
// Only these pairs and a-z change case, whatever the locale. A letter not listed stays as it is
// even if the code page has its capital: 0xB9 does not become 0xA5.
constexpr std::array<CasePair, 22> kUpperTable = {{
    {0xFC, 0xDC},
    {0xE9, 0xC9},
    {0xEF, 0xCF},
    {0xE4, 0xC4},
    {0xE8, 0xC8},
    {0xEC, 0xCC},
    {0xE5, 0xC5},
    {0xBE, 0xBC},
    {0x9E, 0x8E},
    {0xF4, 0xD4},
    {0xF6, 0xD6},
    {0xF9, 0xD9},
    {0xFD, 0xDD},
    {0x9D, 0x8D},
    {0xE1, 0xC1},
    {0xED, 0xCD},
    {0xF3, 0xD3},
    {0xFA, 0xDA},
    {0xF2, 0xD2},
    {0x9A, 0x8A},
    {0xF8, 0xD8},
    {0xE0, 0xC0},
}};

char16_t unicodeOf(unsigned char b)
{
    return b < 0x80 ? char16_t(b) : kCp1250High[b - 0x80];
}

// The code-page byte of a character; -1 when the code page has none.
int byteOf(char16_t u)
{
    if (u < 0x80)
        return u;
    // A linear search, run for each character from 0x80 up. U+0160 is found at index 10 and gives
    // 0x8A; U+0080 is not in the table and gives -1, while U+0081 maps to its own byte.
    for (int i = 0; i < 128; ++i)
        if (kCp1250High[size_t(i)] == u)
            return 0x80 + i;
    return -1;
}

bool isPathSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':');
}

// Index of the last separator; -1 when there is none.
qsizetype lastSeparator(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isPathSeparator(path.at(i)))
            return i;
    return -1;
}

} // namespace

char ZipUpperChar(char c)
{
    // Where char is signed, 0xFC would be negative and match no pair, hence the unsigned copy.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
        return char(b - 'a' + 'A');
    for (const CasePair& p : kUpperTable)
        if (p.lower == b)
            return static_cast<char>(p.upper);
    return c;
}

// Takes the way over the code-page byte: U+017E is 0x9E, whose pair is 0x8E, which is U+017D. A
// character the code page lacks comes back unchanged, not as '_'.
QChar ZipUpperChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return QChar(char16_t(static_cast<unsigned char>(ZipUpperChar(char(u)))));
    const int b = byteOf(u);
    if (b < 0)
        return c;
    return QChar(unicodeOf(static_cast<unsigned char>(ZipUpperChar(char(b)))));
}

QString ZipUpperCase(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = ZipUpperChar(c);
    return out;
}

// Works per UTF-16 unit, so a character stored as a surrogate pair becomes two underscores.
// Different names can therefore end up as the same bytes.
QByteArray ZipNameToBytes(const QString& name)
{
    QByteArray out;
    out.reserve(name.size());
    for (QChar c : name) {
        const int b = byteOf(c.unicode());
        out.append(b < 0 ? '_' : char(b));
    }
    return out;
}

// The table holds no value twice and none below 0x80, so ZipNameToBytes turns the result back into
// exactly these bytes.
QString ZipNameFromBytes(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out.append(QChar(unicodeOf(static_cast<unsigned char>(c))));
    return out;
}

namespace ZipStrings {

QString CharStr(QChar c, int n)
{
    // A zero or negative n gives an empty string; callers can pass a computed width without
    // checking it.
    return n > 0 ? QString(n, c) : QString();
}

QString BlankStr(int n)
{
    return CharStr(QLatin1Char(' '), n);
}

QString TrimLead(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).unicode() <= 32)
        ++i;
    return s.mid(i);
}

QString TrimTrail(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).unicode() <= 32)
        --n;
    return s.left(n);
}

QString Trim(const QString& s)
{
    return TrimLead(TrimTrail(s));
}

int WordCount(const QString& s, const QString& delims)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : s) {
        const bool delim = delims.contains(c);
        // Counts the starts of words, so repeated, leading and trailing delimiters add nothing:
        // "a,,b" with "," has 2 words.
        if (!delim && !inWord)
            ++count;
        inWord = !delim;
    }
    return count;
}

QString ExtractWord(int n, const QString& s, const QString& delims)
{
    int count = 0;
    qsizetype start = -1;
    // Runs one step past the last character and treats the end as a delimiter, so a word that
    // reaches the end is closed too. For n = 2 in "a,,b" the word opens at 3, closes at 4 and
    // gives "b". An n below 1 matches no count and gives an empty string.
    for (qsizetype i = 0; i <= s.size(); ++i) {
        const bool delim = i == s.size() || delims.contains(s.at(i));
        if (!delim && start < 0) {
            start = i;
        } else if (delim && start >= 0) {
            if (++count == n)
                return s.mid(start, i - start);
            start = -1;
        }
    }
    return QString();
}

QString Reverse(const QString& s)
{
    QString out = s;
    std::reverse(out.begin(), out.end());
    return out;
}

int ExtensionDotPos(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // In "dir.x/file" the dot at 3 lies before the separator at 5, so there is no extension. With
    // neither present both are -1 and the result is -1 as well. A leading dot counts: ".cfg" gives
    // 0.
    return dot > lastSeparator(path) ? int(dot) : -1;
}

QString ForceExtension(const QString& path, const QString& ext)
{
    const int dot = ExtensionDotPos(path);
    return (dot < 0 ? path : path.left(dot)) + QLatin1Char('.') + ext;
}

QString JustExtension(const QString& path)
{
    const int dot = ExtensionDotPos(path);
    return dot < 0 ? QString() : path.mid(dot + 1);
}

QString JustFilename(const QString& path)
{
    // Without a separator the index is -1, and the whole path is returned.
    return path.mid(lastSeparator(path) + 1);
}

QString JustPathname(const QString& path)
{
    const qsizetype sep = lastSeparator(path);
    if (sep < 0)
        return QString();
    // A drive or the root keeps its separator character: "C:" and "\".
    if (path.at(sep) == QLatin1Char(':') || sep == 0)
        return path.left(sep + 1);
    return path.left(sep);
}

QString JustName(const QString& path)
{
    // The folder is cut off first, so the dot position counts from the start of name.
    const QString name = JustFilename(path);
    const int dot = ExtensionDotPos(name);
    return dot < 0 ? name : name.left(dot);
}

QString AddCharIfMissing(const QString& s, QChar c)
{
    // An empty s does not end with c, so the result is c alone.
    return s.endsWith(c) ? s : s + c;
}

QString IntToText(qint64 n)
{
    return QString::number(n);
}

} // namespace ZipStrings

} // namespace kivo
