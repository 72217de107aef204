#pragma once
// Makes a folder the process's current folder for the life of the object and then goes back.

#include <QDir>
#include <QString>

namespace kivo::test {

class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const QString& dir)
        : m_saved(QDir::currentPath())
    {
        QDir::setCurrent(dir);
    }
    ~ScopedCurrentDir() { QDir::setCurrent(m_saved); }
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

private:
    QString m_saved;
};

} // namespace kivo::test
