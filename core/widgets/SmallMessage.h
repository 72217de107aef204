#pragma once
// The small modeless boxes of long operations: a wait box with a title and a text, and a progress box with a
// percentage bar and, when the operation can be stopped, an "Abort" button. The caller's loop moves the bar and
// reads the abort flag; TQtProgressBoxHandler gives them to the core's progress functions.

#include "core/boxes/ProgressBoxes.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kivo {

class TFMessageWindow : public QWidget {
    Q_OBJECT

public:
    explicit TFMessageWindow(QWidget* owner = nullptr);

    bool Aborted() const { return m_aborted; }
    int32_t TopPosition() const { return m_topPosition; }
    // -1 centres the box vertically on the main window; a value equal to the current one does nothing.
    void SetTopPosition(int32_t top);
    // Left centred on the main window, top at the fixed position or centred.
    void PlaceBox();

    QLabel* LMessage() const { return m_message; }
    QProgressBar* ProgressBar() const { return m_bar; }
    QPushButton* BCancel() const { return m_cancel; }

    void BCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QLabel* m_message;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_aborted = false;
    Qt::CursorShape m_savedCursor = Qt::ArrowCursor;
    bool m_cursorSaved = false;
    int32_t m_topPosition = -1;
};

class TFProgressMessageWindow : public TFMessageWindow {
    Q_OBJECT

public:
    TFProgressMessageWindow(QWidget* owner, bool withAbort);
    // Moves the bar and repaints, unless the last repaint is younger than the repaint interval.
    void SetBarPosition(int percent);
    void SetRepaintInterval(qint64 milliseconds) { m_repaintInterval = milliseconds; }

private:
    QElapsedTimer m_lastRepaint;
    qint64 m_repaintInterval = 100;
};

class TQtProgressBoxHandler : public IProgressBoxHandler {
public:
    ~TQtProgressBoxHandler() override;
    std::unique_ptr<IProgressBoxView> ShowBox(const TProgressBoxRequest& request) override;
    void SetWaitCursor(bool on) override;

private:
    int m_cursorPushes = 0;
};

} // namespace kivo
