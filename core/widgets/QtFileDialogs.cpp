#include "core/widgets/QtFileDialogs.h"

#include "core/widgets/WidgetServices.h"

#include <QFileDialog>
#include <QFileInfo>

namespace kivo {

bool TQtFileDialogHandler::ChooseFile(const TFileDialogRequest& request, QString& nativePath)
{
    // Over the window that asks (a dialog that opens it), else over whatever is in front, never behind it.
    auto* asking = qobject_cast<QWidget*>(request.Owner);
    QFileDialog dialog(asking && asking->isVisible() ? asking->window() : DialogOwner(), request.Title);
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.Filters.isEmpty())
        dialog.setNameFilters(request.Filters);
    if (!request.AcceptLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.AcceptLabel);
    if (request.SuggestedName.endsWith(QLatin1Char('/')) || QFileInfo(request.SuggestedName).isDir())
        dialog.setDirectory(request.SuggestedName);
    else if (!request.SuggestedName.isEmpty())
        dialog.selectFile(request.SuggestedName);
    nativePath.clear();
    if (dialog.exec() == QDialog::Accepted && dialog.selectedFiles().size() == 1)
        nativePath = dialog.selectedFiles().constFirst();
    return !nativePath.isEmpty();
}

} // namespace kivo
