#pragma once
// A temporary folder for one test, removed afterwards.

#include <QProcessEnvironment>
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

// The environment for a child that a test starts from this program: its temporary folders go below `folder`, a
// folder of the test's own, so a child that the test kills leaves none behind.
QProcessEnvironment ChildEnvironment(const QString& folder);

// The folder of the checked-in test fixtures (tests/fixtures).
QString FixturePath(const QString& relative);

// The reader installation the build's generator wrote for a variant (build/fixtures/<variant>).
QString GeneratedInstallation(const QString& variant = QStringLiteral("base"));
// Copies that installation below target, keeping every file's mode (the key file must stay private); false when
// the installation is missing or a file cannot be copied.
bool CopyGeneratedInstallation(const QString& target, const QString& variant = QStringLiteral("base"));

// The SHA-256 of a file's bytes, to tell whether a call left it as it was; empty when it cannot be read.
QByteArray FileDigest(const QString& path);

} // namespace kivo::test
