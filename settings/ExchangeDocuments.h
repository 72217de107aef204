#pragma once
// The import of extracted exchange documents (layouts, templates) into their store: each file of the extraction
// folder that is a document of the kind, under a name that can be its file name, replaces or joins the store's
// documents in a single rename; every other file is named with the reason it was not imported.

#include <QString>

#include <pugixml.hpp>

#include <functional>

class QFileInfo;
class QTemporaryDir;

namespace kivo {

struct TExchangeDocumentKind {
    QString Root; // the root element of a document of the kind
    qint64 MaxSize = 0;
    QString Plural; // "layouts"
    QString ExistsQuestion; // asked, with the name, before a stored document is replaced
    QString ExistsCaption;
    QString Caption; // of the boxes that name what was not imported
    // Why the names a document holds cannot be shown (root element given); empty when they can.
    std::function<QString(pugi::xml_node root)> NameRefusal;
    // The stored file of a name (native); none: the store folder's name + ".xml".
    std::function<QString(const QString& name)> StoredPath;
};

// Why the file is no document of the kind that may be stored under its name; empty when it is one.
QString ExchangeDocumentRefusal(const QFileInfo& file, const TExchangeDocumentKind& kind);

// Whether the store folder (native) exists or could be made and the extraction folder is there; when not, the box
// and the log say why nothing was imported.
bool ExchangeImportReady(const QString& store, const QTemporaryDir& extraction, const TExchangeDocumentKind& kind);

// Moves the documents of the extraction folder into the store folder (both native), asking before one replaces a
// stored document; the files not imported, and the documents that could not be written, are named in a box each
// with their reasons, and logged. Whether any document was stored.
bool StoreExtractedDocuments(const QString& extracted, const QString& store, const TExchangeDocumentKind& kind);

} // namespace kivo
