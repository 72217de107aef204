/*
 * Checks the command line first, then either prints a text and ends or creates the Qt application
 * and gives control to the startup sequence, whose result becomes the exit code.
 */
#include "app/startup/CommandLine.h"
#include "app/startup/StartupSequence.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/startup/StartupWidgets.h"
#include "platform/HeapPolicy.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Answered before the application object exists: the usage needs no display.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const kivo::TOptionCheck options = kivo::TCommandLine::CheckOptions(raw);
    if (options.Request != kivo::TOptionRequest::Run) {
        const bool help = options.Request == kivo::TOptionRequest::Help;
        std::fputs(options.Text.toLocal8Bit().constData(), help ? stdout : stderr);
        // Help goes to stdout with exit code 0; any other request except Run goes to stderr with
        // 2.
        return help ? 0 : 2;
    }
    kivo::KeepFreedHeapForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(kivo::ProgramName());
    kivo::TStartupWidgets windows;
    kivo::TStartupSequence start(windows);
    return start.Run(QApplication::arguments());
}
