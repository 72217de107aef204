#include "app/startup/StartupSequence.h"
#include "app/widgets/KivoMainForm.h"
#include "app/widgets/StartupWidgets.h"
#include "platform/HeapPolicy.h"

#include <QApplication>

int main(int argc, char** argv)
{
    kivo::KeepFreedHeapForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(kivo::ProgramName());
    kivo::TStartupWidgets windows;
    kivo::TStartupSequence start(windows);
    return start.Run(QApplication::arguments());
}
