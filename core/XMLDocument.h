#pragma once
// An XML document of a document store: a DOM tree with the file it belongs to. The data access layer creates or
// loads it; the caller changes the tree and hands it back to be saved. The file name is in the program's
// Windows form and mapped at every file access. No DTD is read and no external entity is resolved.

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

namespace kivo {

class TXMLDocument {
public:
    // keepWhiteSpace: text nodes of white space only are kept when loading (the rule document needs them);
    // otherwise they are dropped.
    explicit TXMLDocument(const QString& fileName = QString(), bool keepWhiteSpace = false);
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;

    pugi::xml_document& Document() { return m_document; }
    const pugi::xml_document& Document() const { return m_document; }
    // The root element; empty for a new document.
    pugi::xml_node DocumentElement() const { return m_document.document_element(); }

    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }
    bool KeepWhiteSpace() const { return m_keepWhiteSpace; }

    // Replaces the tree by the parsed text; false with *error (and an empty tree) when it is not well-formed.
    bool LoadFromText(const QByteArray& text, QString* error = nullptr);
    bool LoadFromFile(QString* error = nullptr);
    // The document as stored: the declaration (version 1.0, UTF-8, standalone), then the tree as it is.
    QByteArray SaveToText() const;
    // Replaces the file atomically; false with *error, the old file untouched.
    bool SaveToFile(QString* error = nullptr) const;

    // The first line of every stored document.
    static const char* Declaration();

private:
    pugi::xml_document m_document;
    QString m_fileName;
    bool m_keepWhiteSpace;
};

} // namespace kivo
