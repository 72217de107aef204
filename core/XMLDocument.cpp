#include "core/XMLDocument.h"

#include "core/GlobalPaths.h"
#include "platform/AtomicFile.h"
#include "platform/PosixIo.h"

#include <algorithm>
#include <cstring>
#include <optional>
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

// Beyond every code point: what a longer reference saturates at.
constexpr qint64 kBeyondUnicode = 0x110000;

// A character reference as pugixml resolves it: "&#" decimal digits ";" or "&#x" hexadecimal digits ";" (a
// lower-case x only, any number of leading zeros). pugixml keeps any other form as text, which saving escapes.
struct Reference {
    qsizetype At = -1;
    qsizetype End = -1;
    qint64 Code = 0; // saturated at kBeyondUnicode: pugixml's 32 bits wrap around instead
};

// The reference at `at`, if the text holds one there.
std::optional<Reference> referenceAt(QByteArrayView text, qsizetype at)
{
    qsizetype i = at + 2;
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex)
        ++i;
    const qsizetype digits = i;
    qint64 code = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const char lower = char(c | 0x20);
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && lower >= 'a' && lower <= 'f')
            digit = lower - 'a' + 10;
        else
            break;
        code = std::min(code * (hex ? 16 : 10) + digit, kBeyondUnicode);
    }
    if (i == digits || i >= text.size() || text[i] != ';')
        return std::nullopt;
    return Reference {at, i + 1, code};
}

// The characters of the XML 1.0 Char production, and the C0 controls: pugixml writes those as references itself
// (a value holding a vertical tab saves as "&#11;"), and a document the program saved must load again.
bool referenceAllowed(qint64 code)
{
    return (code >= 0x1 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD)
        || (code >= 0x10000 && code < kBeyondUnicode);
}

// The first reference in the text to a character XML does not allow.
std::optional<Reference> refusedReference(QByteArrayView text)
{
    for (qsizetype at = text.indexOf("&#"); at >= 0; at = text.indexOf("&#", at + 2))
        if (const std::optional<Reference> r = referenceAt(text, at); r && !referenceAllowed(r->Code))
            return r;
    return std::nullopt;
}

QString refusalText(QByteArrayView text, const Reference& r)
{
    constexpr qsizetype kShown = 24;
    QByteArrayView reference = text.sliced(r.At, r.End - r.At);
    const QString shown = reference.size() > kShown
        ? QString::fromLatin1(reference.first(kShown)) + QStringLiteral("...")
        : QString::fromLatin1(reference);
    const QString named = r.Code >= kBeyondUnicode
        ? QStringLiteral("a code point beyond U+10FFFF")
        : QStringLiteral("U+%1").arg(r.Code, 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("A character reference (\"%1\") to %2, which no XML text may hold").arg(shown, named);
}

// Finds, in a tree parsed without resolving references (where CDATA and comments keep theirs as plain text), a
// text or an attribute value that holds a reference XML does not allow.
struct RefusedReferenceFinder : pugi::xml_tree_walker {
    QString found;
    void look(const char* value)
    {
        const QByteArrayView text(value, qsizetype(std::strlen(value)));
        if (const std::optional<Reference> r = refusedReference(text))
            found = refusalText(text, *r);
    }
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_pcdata)
            look(node.value());
        for (pugi::xml_attribute a = node.first_attribute(); a && found.isEmpty(); a = a.next_attribute())
            look(a.value());
        return found.isEmpty();
    }
};

} // namespace

bool ParseXml(
    pugi::xml_document& document, QByteArrayView text, QString* error, unsigned options, pugi::xml_encoding encoding)
{
    const pugi::xml_parse_result result = document.load_buffer(text.data(), size_t(text.size()), options, encoding);
    if (!result) {
        document.reset();
        if (error)
            *error = QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(result.description())).arg(result.offset);
        return false;
    }
    // Only a text that may hold such a reference is looked at again (one in UTF-16 or UTF-32 holds zero bytes).
    if (!(options & pugi::parse_escapes) || (!refusedReference(text) && !text.contains('\0')))
        return true;
    pugi::xml_document unresolved;
    RefusedReferenceFinder finder;
    if (unresolved.load_buffer(text.data(), size_t(text.size()), options & ~pugi::parse_escapes, encoding))
        unresolved.traverse(finder);
    if (finder.found.isEmpty())
        return true;
    document.reset();
    if (error)
        *error = finder.found;
    return false;
}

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
    return ParseXml(m_document, text, error, options);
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
    m_saveError.clear();
    const QString native = NativePath(m_fileName, &m_saveError);
    const bool saved = !native.isEmpty() && WriteFileAtomically(native, SaveToText(), &m_saveError);
    if (!saved && m_saveError.isEmpty())
        m_saveError = QStringLiteral("%1 cannot be written.").arg(m_fileName);
    if (!saved && error)
        *error = m_saveError;
    return saved;
}

} // namespace kivo
