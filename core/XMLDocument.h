#pragma once
// An XML document of a document store: a DOM tree with the file it belongs to. The data access layer creates or
// loads it; the caller changes the tree and hands it back to be saved. The file name is in the program's
// Windows form and mapped at every file access. No DTD is read and no external entity is resolved.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <pugixml.hpp>

namespace kivo {

// Parses XML text into the document as every reader of the program does: pugixml's parse, and no character
// reference that names a character XML does not allow (U+0000, a surrogate, U+FFFE, U+FFFF, a code point beyond
// U+10FFFF however many digits it takes). pugixml itself would end a value at U+0000, let a reference of more than
// 32 bits wrap around, and keep the others as bytes that are no UTF-8. False with *error and an empty document
// when the text is not well-formed or holds such a reference.
bool ParseXml(pugi::xml_document& document, QByteArrayView text, QString* error = nullptr,
    unsigned options = pugi::parse_default, pugi::xml_encoding encoding = pugi::encoding_auto);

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
    // Why the last SaveToFile failed (for callers that save through a layer that answers only true or false);
    // empty after one that succeeded.
    const QString& LastSaveError() const { return m_saveError; }

    // The first line of every stored document.
    static const char* Declaration();

private:
    pugi::xml_document m_document;
    QString m_fileName;
    bool m_keepWhiteSpace;
    mutable QString m_saveError;
};

} // namespace kivo
