#pragma once
// Paths stay Windows-style texts inside the program, as the stored data holds them ("C:\Users\Operator1\Data\").
// PathMap turns them into native paths below the installation root at every file-system call: drive letters go
// through the root's drive table, existing names are matched without regard to case.

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kivo {

// A file or folder name holds a character Windows refuses in names (below 0x20, 0x7F, < > : " | ? *): the stored
// data can never have meant it.
bool HasForbiddenNameCharacter(const QString& name);

// Where a path may lead: anywhere, or only into the installation (onto a mapped drive).
enum class PathScope { Anywhere, Installation };

class PathMap {
public:
    // nativeFolder must be absolute; the letter is case-insensitive.
    void setDrive(QChar letter, const QString& nativeFolder);
    void clear();
    bool hasDrive(QChar letter) const;
    QString driveFolder(QChar letter) const;
    // The mapped letters, upper-case, in alphabetical order.
    QList<QChar> driveLetters() const;
    bool isEmpty() const { return m_drives.isEmpty(); }

    // The native path of a Windows-style (or native "/...") path; a relative path is taken from base (a Windows
    // path, normally MainDir) and may not climb above it. A native path comes back with "." and ".." resolved;
    // with PathScope::Installation it has to lie on a drive and is checked as its Windows form. Empty with *error
    // set when the path holds character 0 or a character Windows refuses, names an unmapped drive or a UNC share,
    // climbs above its root or base, or names an ambiguous component.
    QString toNative(const QString& path, const QString& base = QString(), QString* error = nullptr,
        PathScope scope = PathScope::Anywhere) const;
    // The Windows form of a native path by the longest drive prefix; a path outside every drive stays as it is.
    QString toWindows(const QString& nativePath) const;

    // True when path lies strictly below folder, both given in any form toNative accepts.
    bool isBelow(const QString& folder, const QString& path, const QString& base = QString()) const;

    // The lexical form of a Windows path ("C:\A\b\"): drive upper-case, separators "\", "." and ".." resolved;
    // no file-system access and no drive look-up. Native "/..." paths come back cleaned, without a trailing "/".
    static QString normalize(const QString& path, const QString& base = QString(), QString* error = nullptr);

private:
    QHash<QChar, QString> m_drives; // upper-case letter -> cleaned absolute native folder
};

} // namespace kivo
