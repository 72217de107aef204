#pragma once
// Wait and progress boxes as non-GUI code calls them. Long operations on the main thread show a modeless box, move
// its bar, check the abort flag between their steps and close the box at the end. The box itself is drawn by an
// installed handler: the Qt boxes in the program, a headless one (logging only) in tests and batch runs.

#include "core/Manager.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace kivo {

struct TProgressBoxRequest {
    QString Title;
    QString Text;
    bool WithBar = false; // false: a plain wait box (text only)
    bool WithAbort = false; // the "Abort" button is shown
};

// What a handler shows for one box.
class IProgressBoxView {
public:
    virtual ~IProgressBoxView() = default;
    // Moves the bar (0..100) and repaints the box.
    virtual void SetBarPosition(int percent) = 0;
    // Fixes the box's top on the screen; -1 centres it on the main window.
    virtual void SetTopPosition(int32_t top) = 0;
    // The user pressed "Abort".
    virtual bool Aborted() const = 0;
    // Replaces the box's text and repaints it.
    virtual void SetText(const QString& text) { (void)text; }
};

class IProgressBoxHandler {
public:
    virtual ~IProgressBoxHandler() = default;
    // Shows the box modelessly and draws it at once.
    virtual std::unique_ptr<IProgressBoxView> ShowBox(const TProgressBoxRequest& request) = 0;
    // The hourglass while an operation runs, the default cursor after it.
    virtual void SetWaitCursor(bool on) = 0;
};

// The holder of the box handler, installed by the widget layer (nothing installed: the headless boxes, which only
// log); tests use TScopedInstall on it.
TManagerInstance<IProgressBoxHandler>& ProgressBoxHandlerInstance();
void SetProgressBoxHandler(IProgressBoxHandler* handler);
IProgressBoxHandler* GetProgressBoxHandler();

class TProgressBox;
using TProgressBoxPtr = std::unique_ptr<TProgressBox>;

// One shown box, held by the caller.
class TProgressBox {
public:
    TProgressBox(std::unique_ptr<IProgressBoxView> view, bool withBar, double rangeLow, double rangeHigh);
    ~TProgressBox();
    TProgressBox(const TProgressBox&) = delete;
    TProgressBox& operator=(const TProgressBox&) = delete;

    bool IsProgressBox() const { return m_withBar; }
    bool Aborted() const;
    double RangeLow() const { return m_rangeLow; }
    double RangeHigh() const { return m_rangeHigh; }
    // The bar position at the last repaint (0 at creation).
    int LastPosition() const { return m_lastPosition; }
    int32_t TopPosition() const { return m_topPosition; }
    // The text shown now.
    const QString& Text() const { return m_text; }
    // -1 centres the box vertically on the main window; a value equal to the current one does nothing.
    void SetTopPosition(int32_t top);

    IProgressBoxView* View() const { return m_view.get(); }

private:
    friend void SetProgressPosition(TProgressBox*, int32_t);
    friend void SetProgressPositionFloat(TProgressBox*, double);
    friend void SetProgressText(TProgressBox*, const QString&);
    friend TProgressBoxPtr ShowProgressMessage(const QString&, const QString&, int32_t, int32_t, bool);
    std::unique_ptr<IProgressBoxView> m_view;
    bool m_withBar;
    double m_rangeLow;
    double m_rangeHigh;
    int m_lastPosition = 0;
    int32_t m_topPosition = -1;
    QString m_text;
};

// A wait box: title and text only.
TProgressBoxPtr ShowWaitMessage(const QString& title, const QString& text);
// A wait box when start = end, else a box with a bar over the range (given either way round) and, when asked,
// an "Abort" button. Sets the hourglass.
TProgressBoxPtr ShowProgressMessage(
    const QString& title, const QString& text, int32_t start, int32_t end, bool withAbort);
// Move the bar. Ignored for no box, a wait box and an aborted box. The integer form repaints only when the bar
// moved; the float form always repaints.
void SetProgressPosition(TProgressBox* box, int32_t value);
void SetProgressPositionFloat(TProgressBox* box, double value);
// Replaces the text of the box; ignored for no box and an aborted box.
void SetProgressText(TProgressBox* box, const QString& text);
// Closes and frees the box (box becomes empty) and puts the default cursor back, also for an empty box.
void CloseProgressMessage(TProgressBoxPtr& box);

// The bar position of a value inside low..high (low <= high) in percent, rounded half to even, within 0..100:
// 100 for an empty range.
int ProgressBarPosition(int32_t value, double low, double high);
int ProgressBarPositionFloat(double value, double low, double high);

} // namespace kivo
