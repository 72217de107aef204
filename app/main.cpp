#include "app/widgets/GuiWidgets.h"
#include "app/widgets/KivoMainForm.h"
#include "core/ErrorManager.h"
#include "core/MessageBoxes.h"
#include "core/ProgramServices.h"
#include "core/widgets/WidgetServices.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kivo::ProgramName());
    kivo::RegisterProgramMessages();
    // Every box shown with the stop icon ends up in the error log.
    kivo::SetMessageErrorManager(kivo::GetErrorManager());
    // The Qt message, wait and progress boxes; headless runs and tests keep their scripted handlers.
    kivo::TWidgetHandlers boxes;
    // What is built of the GUI folders replaces their null factories and placeholder pages.
    kivo::InstallGuiWidgets();
    kivo::TKivoForm form;
    kivo::SetMainForm(&form);
    form.show();
    const int rc = QApplication::exec();
    kivo::SetMainForm(nullptr);
    return rc;
}
