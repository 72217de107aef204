#pragma once
// The export/import manager: the program's one way to the reader software's libraries, the export/import library
// (hash values, copy, export, import) and the login library (login, signatures). It loads a library by its
// absolute path inside the installation ([Control] ExpImpDLL and LoginDLL in the folder EXEDLLPath, see
// core/GlobalPaths.h) when a routine is first needed, accepts only the interface's major version, hands it the host
// table (credentials and file dialogs, clock, log), frees the export/import library 5000 ms after the last lookup of
// one of its routines and the login library after every call, never while a call into it runs. Answers and failures
// become codes and one collected error text, LastError. Main thread only.

#include "core/Manager.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <mutex>
#include <optional>

namespace kivo {

// Modes of CallExpImp.
enum TExpImpMode : int { emExport = 0, emImport = 1, emCopy = 2, emImportFile = 3 };

// Answers of CheckHashValue.
enum THashCheckAnswer : int {
    hcUnchanged = 0,
    hcManipulated = 1,
    hcCheckFailed = 2, // the check ran and could not confirm the run (see LastError)
    hcNotAvailable = 3, // no library or no routine: also a failed check for every caller
};

// Old and new numbers of the runs a copy or an import added, in the order they were added.
using TNumberMap = QList<QPair<int, int>>;

// What the export/import library last did in a run folder, after it settled an interrupted copy or import there
// (its own journal): the kind ("copy" or "import"), the test-run table's record count before it, whether it was
// done (or undone) and the runs it added.
struct TExpImpReceipt {
    QString Kind; // empty: the library keeps no receipt of the folder
    qint64 RecordsBefore = -1;
    bool Done = false;
    TNumberMap Map;
    bool Busy = false; // set when the library could not settle: a copy or an import runs in the folder now
};

class IExpImpManager {
public:
    virtual ~IExpImpManager() = default;

    // True when the run's hash value was stored.
    virtual bool CalcHashValue(const QString& path, int testRunNo) = 0;
    virtual int CheckHashValue(const QString& path, int testRunNo, quint8 flag = 0) = 0;
    // True when the library's routine ran; aborted when the user cancelled or the library stopped (LastError then
    // says why, unless the user cancelled).
    virtual bool CallExpImp(int mode, const QString& path, const QString& fileName, bool& aborted, bool oldForm,
        TNumberMap* numberMap = nullptr)
        = 0;
    virtual bool ImportFileAvailable() = 0;
    // True when the login routine ran; a refused or cancelled login leaves both texts empty.
    virtual bool LoginUser(QString& userName, QString& userPath, int readerNumber) = 0;
    // True when the user store could be asked: exists for an enabled user of that name who may log in, manage
    // when that user has full rights.
    virtual bool UserExists(const QString& name, bool& exists, bool& manage) = 0;
    // 0 signed, 1 cancelled or wrong password, 2 stored key malformed, 3 key mismatch or none, 4 tables or record
    // missing, 5 hash recalculation failed, 6 refused or failed (LastError), 8 no signing routine, 9 the user may
    // not sign (LastError names the user). Everything but 0 is a run that was not signed, 8 included.
    virtual int SignTestRun(const QString& path, int testRunNo, const QString& meaning = QString()) = 0;
    // False when the signatures could not be verified (also without the routine); text "count:codes".
    virtual bool VerifyTestRunSignatures(const QString& path, int testRunNo, QString& text) = 0;
    virtual void UnloadExpImpLibrary() = 0;
    virtual void UnloadLoginLibrary() = 0;
    virtual bool ExpImpInUse() const = 0;
    virtual bool LoginInUse() const = 0;
    virtual QString LastError() const = 0;
    // The file the user chose in the library's file dialog during the last CallExpImp; empty when none.
    virtual QString LastChosenFile() const { return {}; }
    // Told of each file the user chooses in the library's file dialog, before the library reads it; answering
    // false takes the choice back (the library then finds none chosen). An empty listener tells nobody.
    using TChosenFileListener = std::function<bool(const QString& file)>;
    virtual void SetChosenFileListener(TChosenFileListener listener) { }
    // Settles an interrupted copy or import of the library in the run folder and answers its receipt; false when
    // the library cannot say (missing, without the routine, or its journal unreadable: LastError says why).
    virtual bool RecoverRunFolder(const QString& path, TExpImpReceipt* receipt)
    {
        *receipt = TExpImpReceipt();
        return false;
    }
};

class TExpImpManager : public TManager, public IExpImpManager {
public:
    static constexpr qint64 UnloadDelayMs = 5000;
    using TClock = std::function<qint64()>; // milliseconds, monotonic

    // clock: the unload timer's time base; empty: the steady clock.
    explicit TExpImpManager(TClock clock = {});
    ~TExpImpManager() override;
    TExpImpManager(const TExpImpManager&) = delete;
    TExpImpManager& operator=(const TExpImpManager&) = delete;

    bool CalcHashValue(const QString& path, int testRunNo) override;
    int CheckHashValue(const QString& path, int testRunNo, quint8 flag = 0) override;
    bool CallExpImp(int mode, const QString& path, const QString& fileName, bool& aborted, bool oldForm,
        TNumberMap* numberMap = nullptr) override;
    bool ImportFileAvailable() override;
    bool LoginUser(QString& userName, QString& userPath, int readerNumber) override;
    bool UserExists(const QString& name, bool& exists, bool& manage) override;
    int SignTestRun(const QString& path, int testRunNo, const QString& meaning = QString()) override;
    bool VerifyTestRunSignatures(const QString& path, int testRunNo, QString& text) override;
    void UnloadExpImpLibrary() override;
    void UnloadLoginLibrary() override;
    bool ExpImpInUse() const override { return m_expImpInUse; }
    bool LoginInUse() const override { return m_loginInUse; }
    QString LastError() const override { return m_lastError; }
    QString LastChosenFile() const override;
    void SetChosenFileListener(TChosenFileListener listener) override;
    bool RecoverRunFolder(const QString& path, TExpImpReceipt* receipt) override;

    bool IsExpImpLoaded() const { return m_expImp.handle != nullptr; }
    // How often the export/import library was loaded.
    int ExpImpLoadCount() const { return m_expImp.loads; }
    // The unload timer's event: frees the export/import library once UnloadDelayMs have passed since the last
    // lookup and no call runs; while one runs it waits for the next event.
    void UnloadTimerEvent();

private:
    struct Library {
        void* handle = nullptr;
        int depth = 0; // calls running
        bool unloadPending = false;
        int loads = 0;
    };

    // The last check that answered "unchanged", with the state of the run folder's files it saw: while no file
    // of the folder changes, a second check of the run (the guarded change after the open) gets the same answer
    // without reading the tables again.
    struct TCheckedRun {
        QString Folder;
        int TestRunNo = 0;
        QByteArray FolderState;
        qint64 CheckedAt = 0; // ms of the steady clock
    };

    void AddError(const QString& text);
    bool Load(Library& lib, bool expImp);
    // The routine's address; nullptr when the library or the routine is missing.
    void* Find(Library& lib, bool expImp, const char* routine);
    void Free(Library& lib);
    // Runs a call into the library: counts it as running and reads the library's error text afterwards.
    template <class F> auto Call(Library& lib, QString* libraryText, F&& call);
    QString NativeRunPath(const QString& path, const QString& context);

    TClock m_clock;
    QTimer m_timer;
    Library m_expImp;
    std::optional<TCheckedRun> m_checked;
    std::mutex m_checkedMutex;
    Library m_login;
    qint64 m_lastLookup = 0;
    bool m_expImpInUse = false;
    bool m_loginInUse = false;
    QString m_lastError;
};

// The program-wide manager.
TManagerInstance<IExpImpManager>& ExpImpManagerInstance();
IExpImpManager* GetExpImpManager();

// Makes the export/import manager the program's login service (core/users/LoginService.h) for the user manager.
void InstallExpImpLoginService();

// Reads "old>new;old>new"; false for any other text.
bool ParseNumberMap(const QString& text, TNumberMap* map);

// ---------------------------------------------------------------------------------------------------------------
// Exchange files (data/zip/ExchangeFiles.cpp): templates (.KTF), layouts (.KLF), headers and footers (.KHF) and
// formulas (.KWF) packed into ZIP archives by the unit's one writer and reader, with the file dialogs around them.
// The calling windows give the documents' files, the folders and the dialog texts. The file dialogs are the one
// dialog of core/boxes/FileDialogs.h: it shows the file type text with the mask "*." + extension and owns its window
// itself, so the filter text and the owner are kept for the callers and not used. Main thread only.

// Packs the files (native or Windows paths) into an archive the user names in a save dialog that proposes
// defaultArcName + "." + extension for one file and defaultArcName + "+." + extension for several. True when the
// list is empty, the dialog was cancelled or the archive was written without error; the first error of the writer
// is shown in an "Export Error" box and the answer is false.
bool ExportFilesToZip(const QStringList& fileNames, const QString& initialFolder, const QString& filterText,
    const QString& extension, const QString& fileTypeText, QObject* owner, const QString& defaultArcName);
// Extracts every entry of arcName (asked for in an open dialog when empty) into extractFolder, each replaced file
// after a question when askBeforeReplacing. True only when an archive was chosen and every entry was extracted or
// kept by the user's answer; errors are shown by the reader, a damaged entry leaves the file it would replace as it
// was.
bool ImportFilesFromZip(const QString& extractFolder, const QString& initialFolder, const QString& filterText,
    const QString& extension, const QString& fileTypeText, bool askBeforeReplacing, QObject* owner,
    const QString& arcName = QString());
// Packs one document held in memory as the only entry entryName of an archive the user names in a save dialog
// (defaultArcName + "." + extension proposed); the archive replaces its target atomically and nothing else is
// written. True when the dialog was cancelled or the archive was written; a failure is shown in the "Export Error"
// box of ExportFilesToZip.
bool ExportDocumentToZip(const QString& entryName, const QByteArray& document, const QString& initialFolder,
    const QString& filterText, const QString& extension, const QString& fileTypeText, QObject* owner,
    const QString& defaultArcName);
// Asks for an archive and reads its root entry entryName (any case; at most maxSize bytes) into memory; nothing is
// written. False when the dialog was cancelled, when the archive holds no such entry (one error log line names the
// archive, and the warning box says so) and when it is damaged or the entry is refused (the reader's warning box).
bool ImportDocumentFromZip(const QString& entryName, qint64 maxSize, QByteArray& document, const QString& initialFolder,
    const QString& filterText, const QString& extension, const QString& fileTypeText, QObject* owner);
// A save dialog that starts in folder with fileName and asks before replacing a file. True when a file was chosen:
// fileName is then its path (Windows form on a drive of the installation) and folder its folder with the final
// separator.
bool ExecuteSaveDialog(QString& fileName, QString& folder, const QString& filterText, QObject* owner,
    const QString& title, const QString& fileTypeText, const QString& extension);
// An open dialog for one existing file, starting in initialFolder, its confirming button captioned buttonText.
// fileName is emptied first; true when a file was chosen.
bool ExecuteOpenDialog(QString& fileName, const QString& initialFolder, const QString& filterText, QObject* owner,
    const QString& buttonText, const QString& title, const QString& fileTypeText, const QString& extension);

} // namespace kivo
