#pragma once
// The main window's answers to the workflow tree's events: clicks on chart pages (check boxes and the active
// curve), a click on empty tree space, double click and Select/Deselect Node, the row editor, node hints, the
// selection, and the redraw that waits while a range change is being passed on. Styles and images come from the
// tree controller through the tree's model. The window
// reports what the mouse hit; timers are injected so tests fire them by hand.

#include "output/WorkingPageIndex.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kivo {

class IMainWindowViews;
class TCommandStates;
class TTestRunActivation;
class TWorkflowGUIController;
class TWorkflowNode;
class IWorkingPages;
struct TMainCharts;

// A single-shot timer of the window; the program's runs on a QTimer.
class ITreeTimer {
public:
    virtual ~ITreeTimer() = default;
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};
using TTreeTimerFactory = std::function<std::unique_ptr<ITreeTimer>(std::function<void()> timeout)>;
// The program's timers, on QTimer.
TTreeTimerFactory QtTreeTimers();

// How the "Row" editor behaves for the node under the mouse.
struct TRowEditorSetup {
    bool ReadOnly = false;
    int DropDownRows = 0;
    bool ButtonVisible = true;
    friend bool operator==(const TRowEditorSetup&, const TRowEditorSetup&) = default;
};

class TWorkflowTreeEvents : public QObject {
    Q_OBJECT

public:
    static constexpr int HintShowMs = 5000;
    static constexpr int HintHideMs = 3000;
    static constexpr int RedrawMs = 100;
    // The check box lies this many pixels left of the node's text.
    static constexpr int CheckBoxNearest = 16;
    static constexpr int CheckBoxFarthest = 33;

    // An empty factory makes QTimers. Becomes the tree controller's redraw callback.
    TWorkflowTreeEvents(IWorkingPages& pages, IMainWindowViews& views, const TMainCharts& charts,
        TCommandStates& commands, TWorkflowGUIController& workflow, TTestRunActivation& activation,
        TTreeTimerFactory timers = {});
    ~TWorkflowTreeEvents() override;

    static bool IsCheckBoxHit(int clickX, int textLeft);

    // node: the node under the mouse; emptySpace: the click hit no row at all; checkBox: IsCheckBoxHit.
    void Click(TWorkflowNode* node, bool emptySpace, bool checkBox);
    // Also Select/Deselect Node and Select/Deselect Data Row.
    void DoubleClick();
    // The left button down over the node (nil: none); the editor's set-up for it.
    TRowEditorSetup MouseDown(bool leftButton, TWorkflowNode* node);
    // True when the open row editor is to be closed (a spectrum node takes no row).
    bool MouseUp(bool leftButton, TWorkflowNode* node, bool editorOpen);
    void MouseMove(int x, int y);
    void HintStarterTimer();
    void HintHideTimer();
    void SelectionChanged();
    // A node's data row changed (chosen in the "Row" editor, or by DoubleClick).
    void RowsChanged();
    void RedrawTree();

    // The node under the mouse for the hint; nil when the hit test fails.
    std::function<TWorkflowNode*()> NodeUnderMouse;

    bool RedrawPending() const { return m_redrawPending; }
    bool HintsEnabled() const { return m_hintsEnabled; }
    ITreeTimer& HintStarter() const { return *m_hintStarter; }
    ITreeTimer& HintHide() const { return *m_hintHide; }
    ITreeTimer& RedrawTimer() const { return *m_redrawTimer; }

private:
    bool SpectrumGroupLocked(TWorkflowNode* node) const;
    void SelectActiveCurve(TWorkflowNode* node, TPageIndex page);

    IWorkingPages& m_pages;
    IMainWindowViews& m_views;
    const TMainCharts& m_charts;
    TCommandStates& m_commands;
    TWorkflowGUIController& m_workflow;
    TTestRunActivation& m_activation;
    std::unique_ptr<ITreeTimer> m_hintStarter;
    std::unique_ptr<ITreeTimer> m_hintHide;
    std::unique_ptr<ITreeTimer> m_redrawTimer;
    bool m_hintsEnabled = true;
    bool m_redrawPending = false;
    int m_lastX = 0;
    int m_lastY = 0;
};

} // namespace kivo
