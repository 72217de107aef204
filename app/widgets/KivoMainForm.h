#pragma once
// The program's main window. For now the empty frame; the ribbon, trees and pages come with their work.

#include <QMainWindow>

namespace kivo {

class TKivoForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TKivoForm(QWidget* parent = nullptr);
    ~TKivoForm() override;
};

// The program's name as windows show it.
QString ProgramName();

} // namespace kivo
