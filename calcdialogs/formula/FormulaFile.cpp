/*
 * Turns a formula and its name into an XML document held in memory, reads such a document back,
 * and joins both to the ZIP export and import dialogs. Export builds the bytes first and hands
 * them to the archive routine; import gets the bytes from the archive and passes them to
 * ReadFormulaDocument. A read has three outcomes: refused, taken in part, or taken whole, told
 * apart by its result together with the reason text, and import words its warning from the two.
 */
#include "calcdialogs/formula/FormulaFile.h"

#include "core/boxes/UserMessages.h"
#include "data/ExpImpManager.h"

#include <cstring>
#include <string>

namespace kivo {

namespace {

const QString kFolder = QStringLiteral("External");
const QString kFilter = QStringLiteral("ZEP Norimat Formula file (*.KWF)|*.KWF");
const QString kTitle = QStringLiteral("ZEP Norimat Formula file");
const QString kExtension = QStringLiteral("KWF");
const QString kImportCaption = QStringLiteral("Import Formula");

// The XML writer may deliver the document in several pieces, so each call appends to what is
// already there.
struct ByteWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

} // namespace

QByteArray BuildFormulaDocument(const QString& name, const TFormula* formula)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    pugi::xml_node root = doc.append_child("KivoFormula");
    root.append_child("FormulaName").text().set(name.toUtf8().constData());
    if (formula)
        formula->SaveToXML(root);
    ByteWriter w;
    doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
    return w.out;
}

bool ReadFormulaDocument(const QByteArray& text, TFormulaFileContents& contents, QString* why)
{
    contents = TFormulaFileContents();
    QString reason;
    // The reason is captured by reference, so *why gets the text as it stands at the return; after
    // a complete read that clears whatever the caller had in it.
    const auto answer = [&](bool read) {
        if (why)
            *why = reason;
        return read;
    };
    pugi::xml_document doc;
    // The size test comes first so that an oversized text never reaches the parser; a text of
    // exactly the limit still passes.
    if (text.size() > kMaxFormulaXMLSize)
        reason = QStringLiteral("The document is larger than %1 bytes.").arg(kMaxFormulaXMLSize);
    else if (!ParseFormulaXML(text, doc))
        reason = QStringLiteral("The document is no well-formed XML.");
    else if (std::strcmp(doc.document_element().name(), "KivoFormula") != 0)
        reason = QStringLiteral("The document is no formula: its root element is not \"KivoFormula\".");
    if (!reason.isEmpty())
        return answer(false);
    const pugi::xml_node root = doc.document_element();
    // An element that is present but empty gives an empty name, while a missing one leaves Name
    // without a value.
    if (const pugi::xml_node name = root.child("FormulaName"))
        contents.Name = QString::fromUtf8(name.child_value());
    if (const pugi::xml_node node = root.child("Formula")) {
        uint8_t code = 0;
        contents.Formula = CreateFormulaFromXML(node, code);
        if (!contents.Formula)
            reason = QStringLiteral("Its formula can not be read (error %1)").arg(code)
                + (contents.Name ? QStringLiteral(": only its name was taken.") : QStringLiteral("."));
    }
    // True even when the formula was refused or neither element was there: the root alone decides,
    // and the reason carries the rest.
    return answer(true);
}

bool ExportFormulaFile(const QString& name, const TFormula* formula, QObject* owner)
{
    if (!formula)
        return true;
    return ExportDocumentToZip(QString::fromLatin1(FormulaFileEntryName), BuildFormulaDocument(name, formula), kFolder,
        kFilter, kExtension, kTitle, owner, QStringLiteral("KivoFormula"));
}

bool ImportFormulaFile(TFormulaFileContents& contents, QObject* owner)
{
    contents = TFormulaFileContents();
    QByteArray document;
    if (!ImportDocumentFromZip(QString::fromLatin1(FormulaFileEntryName), kMaxFormulaXMLSize, document, kFolder,
            kFilter, kExtension, kTitle, owner))
        return false;
    // The page changes nothing for a document it cannot read; the user learns why.
    QString why;
    const bool read = ReadFormulaDocument(document, contents, &why);
    if (!why.isEmpty())
        Warn((read ? QStringLiteral("The formula file was read only in part!\r")
                   : QStringLiteral("The formula file can not be read!\r"))
                + why,
            kImportCaption);
    return read;
}

} // namespace kivo
