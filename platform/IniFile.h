#pragma once
// An INI file held in memory: read once, looked up many times, written back atomically with CR LF line ends.
// Section and key names compare without regard to case; sections and keys keep the order of the file.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kivo {

class TMemIniFile {
public:
    TMemIniFile() = default;

    // Reads the native file; false with *error when it cannot be read (the contents are then empty).
    bool loadFromFile(const QString& nativePath, QString* error = nullptr);
    // Parses INI text: UTF-8, or Latin-1 when the bytes are no valid UTF-8. Lines starting with ";" are comments.
    void setText(const QByteArray& text);
    QByteArray toText() const;
    // Writes the contents atomically to the native file.
    bool saveToFile(const QString& nativePath, QString* error = nullptr) const;
    void clear() { m_sections.clear(); }

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // The keys of the section in file order; empty when there is no such section.
    QStringList readSection(const QString& section) const;
    QStringList readSections() const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);

    QList<Section> m_sections;
};

} // namespace kivo
