#include "platform/PathMap.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kivo {

namespace {

bool isSep(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

bool HasForbiddenNameCharacter(const QString& part)
{
    for (QChar c : part) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F)
            return true;
        switch (u) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '|':
        case '?':
        case '*':
            return true;
        default:
            break;
        }
    }
    return false;
}

namespace {

struct Parsed {
    bool native = false; // a native absolute path: parts below "/"
    QChar drive;
    QStringList parts;
    bool trailing = false;
};

// Adds the components of rest to out.parts: "." and empty ones are dropped, ".." takes the last one back but no
// further than floor (the parts of the base or root). Windows-form components are checked for characters Windows
// refuses; native ones ("/" the only separator) may hold anything but character 0.
bool appendParts(
    const QString& path, const QString& rest, bool windowsForm, qsizetype floor, Parsed& out, QString* error)
{
    qsizetype start = 0;
    const qsizetype n = rest.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !(windowsForm ? isSep(rest.at(i)) : rest.at(i) == QLatin1Char('/')))
            continue;
        const QString part = rest.mid(start, i - start);
        start = i + 1;
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (out.parts.size() <= floor) {
                setError(error,
                    floor > 0 ? QStringLiteral("Path \"%1\" climbs above its base folder").arg(path)
                              : QStringLiteral("Path \"%1\" climbs above its %2 root")
                                    .arg(path, out.native ? QStringLiteral("file system") : QStringLiteral("drive")));
                return false;
            }
            out.parts.removeLast();
            continue;
        }
        if (windowsForm && HasForbiddenNameCharacter(part)) {
            setError(error, QStringLiteral("Path \"%1\": invalid character in \"%2\"").arg(path, part));
            return false;
        }
        out.parts.append(part);
    }
    return true;
}

bool parse(const QString& path, const QString& base, Parsed& out, QString* error)
{
    if (path.isEmpty()) {
        setError(error, QStringLiteral("Empty path"));
        return false;
    }
    if (path.contains(QChar(0))) {
        setError(error, QStringLiteral("Path \"%1\" holds the character 0").arg(QString(path).replace(QChar(0), u'?')));
        return false;
    }
    if (path.at(0) == QLatin1Char('/') && !(path.size() > 1 && isSep(path.at(1)))) {
        out.native = true;
        if (!appendParts(path, path, false, 0, out, error))
            return false;
        out.trailing = path.endsWith(QLatin1Char('/')) && !out.parts.isEmpty();
        return true;
    }
    if (path.size() >= 2 && isSep(path.at(0)) && isSep(path.at(1))) {
        setError(error, QStringLiteral("Path \"%1\": network (UNC) paths are not supported").arg(path));
        return false;
    }

    QString rest;
    qsizetype floor = 0;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && isAsciiLetter(path.at(0))) {
        out.drive = path.at(0).toUpper();
        rest = path.mid(2);
    } else if (isSep(path.at(0))) {
        out.drive = QLatin1Char('C');
        rest = path;
    } else {
        if (base.isEmpty()) {
            setError(error, QStringLiteral("Path \"%1\" is relative and there is no base folder").arg(path));
            return false;
        }
        if (!parse(base, QString(), out, error))
            return false;
        // A relative path stays below its base, native or not.
        floor = out.parts.size();
        rest = path;
    }
    if (!appendParts(path, rest, true, floor, out, error))
        return false;
    out.trailing = !rest.isEmpty() && isSep(rest.back()) && !out.parts.isEmpty();
    return true;
}

QString cleanNative(const QString& path)
{
    return QDir::cleanPath(path);
}

QString nativeText(const Parsed& p)
{
    return QLatin1Char('/') + p.parts.join(QLatin1Char('/'));
}

} // namespace

void PathMap::setDrive(QChar letter, const QString& nativeFolder)
{
    m_drives.insert(letter.toUpper(), cleanNative(nativeFolder));
}

void PathMap::clear()
{
    m_drives.clear();
}

bool PathMap::hasDrive(QChar letter) const
{
    return m_drives.contains(letter.toUpper());
}

QString PathMap::driveFolder(QChar letter) const
{
    return m_drives.value(letter.toUpper());
}

QList<QChar> PathMap::driveLetters() const
{
    QList<QChar> letters = m_drives.keys();
    std::sort(letters.begin(), letters.end());
    return letters;
}

QString PathMap::normalize(const QString& path, const QString& base, QString* error)
{
    Parsed p;
    if (!parse(path, base, p, error))
        return QString();
    if (p.native)
        return nativeText(p);
    QString out = QString(p.drive) + QStringLiteral(":\\") + p.parts.join(QLatin1Char('\\'));
    if (p.trailing)
        out += QLatin1Char('\\');
    return out;
}

QString PathMap::toNative(const QString& path, const QString& base, QString* error, PathScope scope) const
{
    Parsed p;
    if (!parse(path, base, p, error))
        return QString();
    if (p.native) {
        QString native = nativeText(p);
        if (p.trailing)
            native += QLatin1Char('/');
        if (scope == PathScope::Anywhere)
            return native;
        // Inside the installation a native path has to name a place on a drive, and then passes the checks of
        // the Windows form of it.
        const QString windows = toWindows(native);
        if (windows.startsWith(QLatin1Char('/'))) {
            setError(error, QStringLiteral("Path \"%1\" lies outside the installation").arg(path));
            return QString();
        }
        return toNative(windows, QString(), error, PathScope::Anywhere);
    }
    const auto it = m_drives.constFind(p.drive);
    if (it == m_drives.constEnd()) {
        setError(error, QStringLiteral("Path \"%1\": drive %2: is not mapped").arg(path, QString(p.drive)));
        return QString();
    }
    QString current = it.value();
    bool matching = true;
    for (const QString& part : std::as_const(p.parts)) {
        const QString joined = current == QLatin1String("/") ? current + part : current + QLatin1Char('/') + part;
        if (!matching || QFileInfo::exists(joined)) {
            current = joined;
            continue;
        }
        // No exact name: look for the one spelling that differs only in case.
        const QStringList entries
            = QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString found;
        int matches = 0;
        for (const QString& e : entries) {
            if (e == part) { // a dangling link or the like: exact still wins
                found = e;
                matches = 1;
                break;
            }
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = e;
                ++matches;
            }
        }
        if (matches > 1) {
            setError(error, QStringLiteral("Path \"%1\": ambiguous name \"%2\" in %3").arg(path, part, current));
            return QString();
        }
        if (matches == 1) {
            current = current == QLatin1String("/") ? current + found : current + QLatin1Char('/') + found;
        } else {
            // New names keep the program's spelling, and so does everything below them.
            matching = false;
            current = joined;
        }
    }
    if (p.parts.isEmpty() || p.trailing)
        if (!current.endsWith(QLatin1Char('/')))
            current += QLatin1Char('/');
    return current;
}

QString PathMap::toWindows(const QString& nativePath) const
{
    if (!nativePath.startsWith(QLatin1Char('/')))
        return nativePath;
    const QString clean = cleanNative(nativePath);
    QChar best;
    qsizetype bestLength = -1;
    for (auto it = m_drives.constBegin(); it != m_drives.constEnd(); ++it) {
        const QString& folder = it.value();
        const bool inside
            = clean == folder || folder == QLatin1String("/") || clean.startsWith(folder + QLatin1Char('/'));
        if (inside && folder.size() > bestLength) {
            best = it.key();
            bestLength = folder.size();
        }
    }
    if (bestLength < 0)
        return nativePath;
    QString rel = clean.mid(bestLength);
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QString out = QString(best) + QStringLiteral(":\\") + rel;
    if (!rel.isEmpty() && nativePath.endsWith(QLatin1Char('/')))
        out += QLatin1Char('\\');
    return out;
}

bool PathMap::isBelow(const QString& folder, const QString& path, const QString& base) const
{
    QString f = toNative(folder, base);
    QString p = toNative(path, base);
    if (f.isEmpty() || p.isEmpty())
        return false;
    f = cleanNative(f);
    p = cleanNative(p);
    if (f == QLatin1String("/"))
        return p.size() > 1;
    return p.startsWith(f + QLatin1Char('/'));
}

} // namespace kivo
