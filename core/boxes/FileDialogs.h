#pragma once
// The file dialogs as non-GUI code calls them (the reader libraries through the export/import manager, the
// exchange files). An installed handler shows them: the Qt dialogs in the program, a scripted handler in tests and
// headless runs. Without a handler nothing can be chosen.

#include "core/Manager.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace kivo {

struct TFileDialogRequest {
    bool Save = false; // a file to write (the dialog asks before replacing one), else an existing file to read
    QString Title {};
    QString SuggestedName {}; // a name, a path, or a folder ending in "/" the dialog starts with; may be empty
    QStringList Filters {}; // "Test runs (*.RUN)" ...; empty: all files
    QString AcceptLabel {}; // the caption of the confirming button; empty: the dialog's own
    QObject* Owner = nullptr; // the window the dialog opens over; nil: the window in front
};

class IFileDialogHandler {
public:
    virtual ~IFileDialogHandler() = default;
    // Shows the dialog modally; true with the chosen native path, false when cancelled.
    virtual bool ChooseFile(const TFileDialogRequest& request, QString& nativePath) = 0;
};

// The holder of the handler, installed by the widget layer (nothing installed: nothing can be chosen); tests use
// TScopedInstall on it.
TManagerInstance<IFileDialogHandler>& FileDialogHandlerInstance();
IFileDialogHandler* GetFileDialogHandler();

// Through the installed handler; false without one (logged) or when the user cancels.
bool ZEPChooseFile(const TFileDialogRequest& request, QString& nativePath);

} // namespace kivo
