/*
 * Checks the files of an extraction folder and copies the acceptable ones into a store folder,
 * with a TExchangeDocumentKind supplying the limits, texts and hooks of the kind.
 * ExchangeImportReady belongs before the import, since StoreExtractedDocuments does not test or
 * make the folders itself. That function puts each file through ExchangeDocumentRefusal, where an
 * empty string means accepted, and gathers refusals and write errors for boxes and log entries at
 * the end.
 */
#include "settings/ExchangeDocuments.h"

#include "core/NameRules.h"
#include "core/XMLDocument.h"
#include "core/XmlValues.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/LogInterface.h"
#include "platform/AtomicFile.h"
#include "platform/PosixIo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

namespace kivo {

// The tests run from cheap to costly and the first failure gives the reason. The suffix is what
// follows the last dot, in any case, and the name is all before it: "plate.v2.XML" passes as
// "plate.v2".
QString ExchangeDocumentRefusal(const QFileInfo& file, const TExchangeDocumentKind& kind)
{
    if (file.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("no XML document");
    if (const QString why = FileNameRefusal(file.completeBaseName(), QStringLiteral("xml")); !why.isEmpty())
        return why;
    // Stands before the load, so an oversized file is never parsed. A file of exactly MaxSize
    // bytes passes.
    if (file.size() > kind.MaxSize)
        return QStringLiteral("larger than %1 bytes").arg(kind.MaxSize);
    TXMLDocument document(file.filePath());
    QString error;
    if (!document.LoadFromFile(&error))
        return QStringLiteral("no readable XML document (%1)").arg(error);
    const QString root = FromXml(document.DocumentElement().name());
    if (root != kind.Root)
        return QStringLiteral("its root element is \"%1\", not \"%2\"").arg(ReportedName(root), kind.Root);
    return kind.NameRefusal ? kind.NameRefusal(document.DocumentElement()) : QString();
}

bool ExchangeImportReady(const QString& store, const QTemporaryDir& extraction, const TExchangeDocumentKind& kind)
{
    QString why;
    if (store.isEmpty()) {
        why = QStringLiteral("no folder is set for them");
    } else {
        // Cleared first, so that the error text below does not come from an earlier, unrelated
        // call.
        errno = 0;
        if (!QDir().mkpath(store))
            why = QStringLiteral("the folder %1 could not be made (%2)").arg(store, io::errnoText(errno));
        else if (!extraction.isValid())
            why = QStringLiteral("no temporary folder could be made (%1)").arg(extraction.errorString());
    }
    if (why.isEmpty())
        return true;
    if (ILogManager* log = GetLogManager())
        log->LogInformation(QStringLiteral("%1 not imported: %2").arg(kind.Plural, why));
    Stop(QStringLiteral("No %1 could be imported: %2").arg(kind.Plural, why), kind.Caption);
    return false;
}

bool StoreExtractedDocuments(const QString& extracted, const QString& store, const TExchangeDocumentKind& kind)
{
    QStringList skipped, failed;
    bool moved = false;
    const QDir from(extracted);
    const QDir target(store);
    // Hidden files are listed too, so that they are reported and not silently passed over; sorting
    // by name sets the order of the questions.
    for (const QFileInfo& file : from.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (const QString why = ExchangeDocumentRefusal(file, kind); !why.isEmpty()) {
            skipped << ReportedName(file.fileName()) + QStringLiteral(": ") + why;
            continue;
        }
        const QString name = file.completeBaseName();
        const QString path = kind.StoredPath ? kind.StoredPath(name) : target.filePath(name + QStringLiteral(".xml"));
        // A document the user declines to replace counts as neither skipped nor failed, so no box
        // mentions it.
        if (QFileInfo::exists(path)
            && !AskYesNo(kind.ExistsQuestion + QStringLiteral("\r") + name, kind.ExistsCaption, ICON_WARNING))
            continue;
        // The new document replaces the old one in a single rename, so a failed write keeps the old one.
        QString error;
        if (CopyFileAtomically(file.filePath(), path, kind.MaxSize, &error))
            moved = true;
        else
            failed << name + QStringLiteral(": ") + error;
    }
    // Folders are not searched for documents, only named among the skipped entries.
    for (const QFileInfo& folder : from.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        skipped << ReportedName(folder.fileName()) + QStringLiteral(": a folder");
    ILogManager* log = GetLogManager();
    if (!failed.isEmpty()) {
        if (log)
            log->LogInformation(QStringLiteral("%1 not imported: %2").arg(kind.Plural, failed.join(u';')));
        Stop(QStringLiteral("These %1 could not be imported: \r").arg(kind.Plural) + failed.join(u'\r'), kind.Caption);
    }
    if (!skipped.isEmpty()) {
        if (log)
            log->LogInformation(
                QStringLiteral("Entries of an archive of %1 not imported: %2").arg(kind.Plural, skipped.join(u';')));
        Warn(QStringLiteral("These files are no %1 and were not imported: \r").arg(kind.Plural) + skipped.join(u'\r'),
            kind.Caption);
    }
    // True as soon as one document was written: with one stored, one declined and one failed, the
    // caller still learns that the store changed.
    return moved;
}

} // namespace kivo
