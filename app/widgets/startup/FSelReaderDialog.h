#pragma once
// The reader selection window "Select a Reader": the installed readers in a grid, OK (also a double click and
// Enter), Cancel (also Escape and the window's close button) and Help. Not modal: the start happens when it
// closes, whichever way.

#include <QDialog>

#include <functional>

class QPushButton;
class QTableView;

namespace kivo {

class TReaderListModel;

class TFSelReaderDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int HelpContext = 7;

    // The list outlives the window; closed runs once, from the event loop, after the window closed.
    TFSelReaderDialog(TReaderListModel& readers, std::function<void()> closed, QWidget* parent = nullptr);
    ~TFSelReaderDialog() override;

    QTableView* Grid() const { return m_grid; }

    void done(int result) override;

private:
    void ChooseCurrent();

    TReaderListModel& m_readers;
    std::function<void()> m_closed;
    QTableView* m_grid = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
};

} // namespace kivo
