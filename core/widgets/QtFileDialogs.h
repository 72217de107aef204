#pragma once
// The Qt file dialogs behind the program-wide file-dialog entry points (core/boxes/FileDialogs.h).

#include "core/boxes/FileDialogs.h"

namespace kivo {

class TQtFileDialogHandler : public IFileDialogHandler {
public:
    bool ChooseFile(const TFileDialogRequest& request, QString& nativePath) override;
};

} // namespace kivo
