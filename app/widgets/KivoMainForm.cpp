#include "app/widgets/KivoMainForm.h"

#include <QLabel>

namespace kivo {

QString ProgramName()
{
    return QStringLiteral("Kivo");
}

TKivoForm::TKivoForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("KivoForm"));
    setWindowTitle(ProgramName());
    resize(1024, 720);
    auto* empty = new QLabel(this);
    empty->setObjectName(QStringLiteral("EmptyStateLabel"));
    empty->setAlignment(Qt::AlignCenter);
    setCentralWidget(empty);
}

TKivoForm::~TKivoForm() = default;

} // namespace kivo
