#pragma once
// A temporary folder for one test, removed afterwards.

#include <QString>
#include <QTemporaryDir>

namespace kivo::test {

class TempDir {
public:
    TempDir();
    bool IsValid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }
    // Path of a file or folder below the temporary folder.
    QString FilePath(const QString& relative) const { return m_dir.filePath(relative); }
    // Writes a file (creating its folders) and returns its path.
    QString WriteFile(const QString& relative, const QByteArray& content) const;

private:
    QTemporaryDir m_dir;
};

// The folder of the checked-in test fixtures (tests/fixtures).
QString FixturePath(const QString& relative);

} // namespace kivo::test
