// The exchange-file part of the export/import manager's unit.
#include "data/ExpImpManager.h"

#include "core/GlobalPaths.h"
#include "core/boxes/FileDialogs.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/LogInterface.h"
#include "data/zip/ZipArchive.h"
#include "data/zip/ZipStrings.h"

#include <algorithm>

namespace kivo {

namespace {

// Keeps the first error of an export: the ones after it mostly follow from it.
class TZipErrorMgr {
public:
    // The object outlives a single export, so each export through it clears it first; an error
    // left from an earlier one would hide the new text and turn the result to false.
    void Clear()
    {
        m_zipError = false;
        m_errorText.clear();
    }
    void ZipTemplatesError(QObject*, const QString& errorMsg)
    {
        if (m_zipError)
            return;
        m_zipError = true;
        m_errorText = errorMsg;
    }
    bool ZipError() const { return m_zipError; }
    QString ErrorText() const { return m_errorText; }

private:
    bool m_zipError = false;
    QString m_errorText;
};

// The unit's writer and reader. The reader reports its errors in boxes itself.
struct TExchangeZip {
    TZipErrorMgr Errors;
    TZip Zip;
    TUnZip UnZip;

    TExchangeZip()
    {
        Zip.SetOverwrite(true);
        // The callback captures this, so the object must stay at its address; the static in
        // exchangeZip does.
        Zip.OnError = [this](QObject* sender, const QString& text) { Errors.ZipTemplatesError(sender, text); };
        UnZip.SetOverwrite(tuAsk);
    }
};

// One instance serves the file exports and imports and is created at the first call. What one call
// sets stays for the next, so each caller sets its archive name and its other inputs again before
// it runs.
TExchangeZip& exchangeZip()
{
    static TExchangeZip zip;
    return zip;
}

// The one file type of the dialog: the type text with the extension's mask.
QStringList fileTypeFilter(const QString& fileTypeText, const QString& extension)
{
    const QString mask = QStringLiteral("*.") + extension;
    const QString text = fileTypeText.trimmed();
    // The text "Layout" with the extension "klf" gives "Layout (*.klf)", a blank text only
    // "(*.klf)". Both values go into one arg call, so a "%1" inside the text is not replaced by
    // the mask.
    return {text.isEmpty() ? QStringLiteral("(%1)").arg(mask) : QStringLiteral("%1 (%2)").arg(text, mask)};
}

// Where the dialog starts: the folder as a native path with a final "/", empty when it cannot be mapped.
QString nativeFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return QString();
    const QString native = NativePath(folder);
    if (native.isEmpty())
        return QString();
    // The final "/" is needed because ExecuteSaveDialog puts the file name directly behind this
    // result.
    return native.endsWith(QLatin1Char('/')) ? native : native + QLatin1Char('/');
}

// The folder of a path with its final separator; empty for a bare name.
QString folderPart(const QString& path)
{
    // The later of the two separators wins, and lastIndexOf gives -1 for one that is absent, so
    // the maximum is -1 only when the path has neither. "C:\Data\run.klf" gives "C:\Data\".
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return sep < 0 ? QString() : path.left(sep + 1);
}

} // namespace

// Both fileName and folder are proposals on entry and results on exit. They are written only after
// the chosen path has passed every check, so on false the caller still has its own values.
bool ExecuteSaveDialog(QString& fileName, QString& folder, const QString&, QObject* owner, const QString& title,
    const QString& fileTypeText, const QString& extension)
{
    TFileDialogRequest request;
    request.Owner = owner;
    request.Save = true;
    request.Title = title;
    request.SuggestedName = nativeFolder(folder) + ZipStrings::JustFilename(fileName);
    request.Filters = fileTypeFilter(fileTypeText, extension);
    // A cancel answers false even when the given name holds a folder.
    QString chosen;
    if (!ZEPChooseFile(request, chosen))
        return false;
    // The folder is cut from the converted path, so both results have the same Windows form.
    const QString chosenName = WindowsPath(chosen);
    const QString chosenFolder = folderPart(chosenName);
    if (chosenName.isEmpty() || chosenFolder.isEmpty())
        return false;
    fileName = chosenName;
    folder = chosenFolder;
    return true;
}

bool ExecuteOpenDialog(QString& fileName, const QString& initialFolder, const QString&, QObject* owner,
    const QString& buttonText, const QString& title, const QString& fileTypeText, const QString& extension)
{
    // Emptied first because the result is read from it: a cancel and a path that converts to
    // nothing both leave it empty and answer false.
    fileName.clear();
    TFileDialogRequest request;
    request.Owner = owner;
    request.Title = title;
    request.SuggestedName = nativeFolder(initialFolder);
    request.Filters = fileTypeFilter(fileTypeText, extension);
    request.AcceptLabel = buttonText;
    QString chosen;
    if (ZEPChooseFile(request, chosen))
        fileName = WindowsPath(chosen);
    return !fileName.isEmpty();
}

namespace {

// The archive the user names for an export, proposed as defaultName; false when cancelled.
bool askExportArchive(QString& arcName, const QString& defaultName, const QString& initialFolder,
    const QString& filterText, const QString& extension, const QString& fileTypeText, QObject* owner)
{
    const QString dotExtension = QStringLiteral(".") + extension;
    // The proposal is written before the dialog opens, so after a cancel arcName holds the default
    // name and must not be taken for a choice.
    arcName = defaultName;
    QString folder = initialFolder;
    if (!ExecuteSaveDialog(arcName, folder, filterText, owner, QStringLiteral("Export..."), fileTypeText, extension))
        return false;
    // Without regard to case: "x.klf" stays the archive that an import of "x.klf" reads back.
    const int dot = ZipStrings::ExtensionDotPos(arcName);
    // With the extension "klf", "run" becomes "run.klf" and "run.zip" becomes "run.zip.klf", while
    // "run.KLF" stays as it is.
    if (dot < 0 || arcName.mid(dot).compare(dotExtension, Qt::CaseInsensitive) != 0)
        arcName += dotExtension;
    return true;
}

void showExportError(const QString& arcName, const QString& errorText)
{
    Stop(QStringLiteral("During exporting into file \"%1\" the following error happened:\r%2").arg(arcName, errorText),
        QStringLiteral("Export Error"));
}

} // namespace

// True also stands for an empty list and a cancelled dialog, so it does not prove that an archive
// exists. False means that the export was tried and failed.
bool ExportFilesToZip(const QStringList& fileNames, const QString& initialFolder, const QString& filterText,
    const QString& extension, const QString& fileTypeText, QObject* owner, const QString& defaultArcName)
{
    TExchangeZip& zip = exchangeZip();
    zip.Errors.Clear();
    if (fileNames.isEmpty())
        return true;
    const QString dotExtension = QStringLiteral(".") + extension;
    QString arcName;
    if (!askExportArchive(arcName,
            defaultArcName + (fileNames.size() == 1 ? dotExtension : QStringLiteral("+") + dotExtension), initialFolder,
            filterText, extension, fileTypeText, owner))
        return true;

    zip.Zip.SetArcName(arcName);
    zip.Zip.SetFiles(fileNames.join(kZipSpecSeparator));
    const bool written = zip.Zip.ZipFiles();
    // The callback fills Errors while ZipFiles runs, so it is read only afterwards. A reported
    // error makes the result false even when ZipFiles itself answered true.
    if (zip.Errors.ZipError())
        showExportError(arcName, zip.Errors.ErrorText());
    return written && !zip.Errors.ZipError();
}

// The document goes from memory into the archive as a single entry, without the shared writer, so
// its error comes back in a string and not through the callback. A cancel answers true, as in
// ExportFilesToZip.
bool ExportDocumentToZip(const QString& entryName, const QByteArray& document, const QString& initialFolder,
    const QString& filterText, const QString& extension, const QString& fileTypeText, QObject* owner,
    const QString& defaultArcName)
{
    QString arcName;
    if (!askExportArchive(arcName, defaultArcName + QStringLiteral(".") + extension, initialFolder, filterText,
            extension, fileTypeText, owner))
        return true;
    QString error;
    if (WriteZipOneEntry(arcName, entryName, document, &error))
        return true;
    showExportError(arcName, QStringLiteral("Open output file failed (") + error + QLatin1Char(')'));
    return false;
}

// Unlike the exports, a cancel answers false here: the caller may use the document only on true,
// which is returned just for an entry that was read.
bool ImportDocumentFromZip(const QString& entryName, qint64 maxSize, QByteArray& document, const QString& initialFolder,
    const QString& filterText, const QString& extension, const QString& fileTypeText, QObject* owner)
{
    QString arcName;
    if (!ExecuteOpenDialog(arcName, initialFolder, filterText, owner, QStringLiteral("Import"),
            QStringLiteral("Import..."), fileTypeText, extension))
        return false;
    QString error;
    // A missing entry gets its own text below, while a failed read keeps the one the reader put
    // into error; both then end in the same warning.
    switch (ReadZipRootEntry(arcName, entryName, maxSize, document, &error)) {
    case TZipEntryRead::Read:
        return true;
    case TZipEntryRead::Missing:
        // The log manager may be absent; the user is warned either way.
        if (ILogManager* log = GetLogManager())
            log->LogError(QStringLiteral("The archive \"%1\" holds no entry \"%2\".").arg(arcName, entryName),
                QStringLiteral("KIVO Import"), QStringLiteral("ImportDocumentFromZip"));
        // Another kind of exchange file, or one whose entry sits in a folder: the user learns what it lacks.
        error = QStringLiteral("the archive holds no entry %1!").arg(entryName);
        break;
    case TZipEntryRead::Failed:
        break;
    }
    Warn(QStringLiteral("unzip of [") + ZipUpperCase(arcName) + QStringLiteral("]: ") + error,
        QStringLiteral("Warning"));
    return false;
}

// A name in arcName skips the dialog; an empty or blank one opens it, and a cancel there answers
// false before the shared reader is touched.
bool ImportFilesFromZip(const QString& extractFolder, const QString& initialFolder, const QString& filterText,
    const QString& extension, const QString& fileTypeText, bool askBeforeReplacing, QObject* owner,
    const QString& arcName)
{
    QString name = arcName.trimmed();
    if (name.isEmpty()
        && !ExecuteOpenDialog(name, initialFolder, filterText, owner, QStringLiteral("Import"),
            QStringLiteral("Import..."), fileTypeText, extension))
        return false;
    TUnZip& unzip = exchangeZip().UnZip;
    // Set on every import, because the shared reader would otherwise keep the mode of the import
    // before it.
    unzip.SetOverwrite(askBeforeReplacing ? tuAsk : tuYes);
    unzip.SetExtrPath(extractFolder);
    unzip.SetArcName(name);
    return unzip.UnzipFiles();
}

} // namespace kivo
