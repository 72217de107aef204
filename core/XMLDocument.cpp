#include "core/XMLDocument.h"

#include "core/GlobalPaths.h"
#include "platform/AtomicFile.h"
#include "platform/PosixIo.h"

#include <cstring>
#include <sstream>

namespace kivo {

namespace {

// Finds a carriage return in a node whose text a character reference cannot stand in (CDATA, comment, processing
// instruction, document type).
struct RawCarriageReturn : pugi::xml_tree_walker {
    bool found = false;
    bool for_each(pugi::xml_node& node) override
    {
        const pugi::xml_node_type t = node.type();
        if (t != pugi::node_pcdata && t != pugi::node_element && std::strchr(node.value(), '\r'))
            found = true;
        return !found;
    }
};

// Whether the text holds a character reference to U+0000 ("&#0;", "&#x00;" ...).
bool nulReference(const QByteArray& text)
{
    for (qsizetype at = text.indexOf("&#"); at >= 0; at = text.indexOf("&#", at + 2)) {
        qsizetype i = at + 2;
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X'))
            ++i;
        const qsizetype digits = i;
        while (i < text.size() && text[i] == '0')
            ++i;
        if (i > digits && i < text.size() && text[i] == ';')
            return true;
    }
    return false;
}

// Finds a text or an attribute value that holds a character reference to U+0000, in a tree parsed without
// resolving references (where CDATA and comments keep theirs as plain text).
struct NulReferenceFinder : pugi::xml_tree_walker {
    bool found = false;
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_pcdata)
            found = nulReference(QByteArray::fromRawData(node.value(), qsizetype(std::strlen(node.value()))));
        for (pugi::xml_attribute a = node.first_attribute(); a && !found; a = a.next_attribute())
            found = nulReference(QByteArray::fromRawData(a.value(), qsizetype(std::strlen(a.value()))));
        return !found;
    }
};

} // namespace

TXMLDocument::TXMLDocument(const QString& fileName, bool keepWhiteSpace)
    : m_fileName(fileName)
    , m_keepWhiteSpace(keepWhiteSpace)
{ }

const char* TXMLDocument::Declaration()
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
}

bool TXMLDocument::LoadFromText(const QByteArray& text, QString* error)
{
    unsigned options = pugi::parse_default;
    if (m_keepWhiteSpace)
        options |= pugi::parse_ws_pcdata;
    const pugi::xml_parse_result result
        = m_document.load_buffer(text.constData(), size_t(text.size()), options, pugi::encoding_auto);
    // Only a text that may hold such a reference is looked at again (one in UTF-16 or UTF-32 holds zero bytes).
    if (result && !nulReference(text) && !text.contains('\0'))
        return true;
    // The character U+0000 is no XML character: a value holding it would end there and lose the rest on saving.
    if (result) {
        pugi::xml_document unresolved;
        NulReferenceFinder nul;
        if (unresolved.load_buffer(
                text.constData(), size_t(text.size()), options & ~pugi::parse_escapes, pugi::encoding_auto))
            unresolved.traverse(nul);
        if (!nul.found)
            return true;
    }
    m_document.reset();
    if (error)
        *error = result
            ? QStringLiteral("A character reference to U+0000 (\"&#0;\"), which no XML text may hold")
            : QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(result.description())).arg(result.offset);
    return false;
}

bool TXMLDocument::LoadFromFile(QString* error)
{
    QString mapError;
    const QString native = NativePath(m_fileName, &mapError);
    if (native.isEmpty()) {
        if (error)
            *error = mapError;
        return false;
    }
    QByteArray text;
    QString readError;
    if (!io::readFile(native, &text, &readError)) {
        if (error)
            *error = readError;
        return false;
    }
    return LoadFromText(text, error);
}

QByteArray TXMLDocument::SaveToText() const
{
    std::ostringstream out;
    m_document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    QByteArray tree = QByteArray::fromStdString(out.str());
    // pugixml writes a carriage return in element text as it is, and every reader turns it into a line feed; as a
    // character reference it reads back. Attribute values have theirs escaped already.
    if (tree.contains('\r')) {
        RawCarriageReturn raw;
        pugi::xml_node root = m_document;
        root.traverse(raw);
        if (!raw.found)
            tree.replace("\r", "&#13;");
    }
    QByteArray text(Declaration());
    text += "\r\n";
    text += tree;
    return text;
}

bool TXMLDocument::SaveToFile(QString* error) const
{
    QString mapError;
    const QString native = NativePath(m_fileName, &mapError);
    if (native.isEmpty()) {
        if (error)
            *error = mapError;
        return false;
    }
    return WriteFileAtomically(native, SaveToText(), error);
}

} // namespace kivo
