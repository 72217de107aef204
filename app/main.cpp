#include "app/KivoMainForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kivo::ProgramName());
    kivo::TKivoForm form;
    form.show();
    return QApplication::exec();
}
