/*
 * Passes a file request to the one installed handler and turns a missing handler into a logged
 * cancel.
 */
#include "core/boxes/FileDialogs.h"

#include <QDebug>

namespace kivo {

TManagerInstance<IFileDialogHandler>& FileDialogHandlerInstance()
{
    static TManagerInstance<IFileDialogHandler> instance;
    return instance;
}

IFileDialogHandler* GetFileDialogHandler()
{
    return FileDialogHandlerInstance().Peek();
}

bool ZEPChooseFile(const TFileDialogRequest& request, QString& nativePath)
{
    // Cleared first, so that without a handler no path from an earlier call is left behind.
    nativePath.clear();
    if (IFileDialogHandler* h = GetFileDialogHandler())
        return h->ChooseFile(request, nativePath);
    qInfo().noquote() << "[file dialog]" << request.Title << ": no dialog available -> cancelled";
    return false;
}

} // namespace kivo
