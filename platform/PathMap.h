#pragma once
// Paths stay Windows-style texts inside the program, as the stored data holds them ("C:\Users\Operator1\Data\").
// PathMap turns them into native paths below the installation root at every file-system call: drive letters go
// through the root's drive table, existing names are matched without regard to case.

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

namespace kivo {

class PathMap {
public:
    // nativeFolder must be absolute; the letter is case-insensitive.
    void setDrive(QChar letter, const QString& nativeFolder);
    void clear();
    bool hasDrive(QChar letter) const;
    QString driveFolder(QChar letter) const;
    bool isEmpty() const { return m_drives.isEmpty(); }

    // The native path of a Windows-style (or native "/...") path; a relative path is taken from base (a Windows
    // path, normally MainDir). Empty with *error set when the path is invalid, names an unmapped drive or a UNC
    // share, climbs above its drive root, or names an ambiguous component.
    QString toNative(const QString& path, const QString& base = QString(), QString* error = nullptr) const;
    // The Windows form of a native path by the longest drive prefix; a path outside every drive stays as it is.
    QString toWindows(const QString& nativePath) const;

    // True when path lies strictly below folder, both given in any form toNative accepts.
    bool isBelow(const QString& folder, const QString& path, const QString& base = QString()) const;

    // The lexical form of a Windows path ("C:\A\b\"): drive upper-case, separators "\", "." and ".." resolved;
    // no file-system access and no drive look-up. Native "/..." paths come back cleaned.
    static QString normalize(const QString& path, const QString& base = QString(), QString* error = nullptr);

private:
    QHash<QChar, QString> m_drives; // upper-case letter -> cleaned absolute native folder
};

} // namespace kivo
