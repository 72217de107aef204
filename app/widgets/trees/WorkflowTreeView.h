#pragma once
// The workflow tree of the main window: a QTreeView over the tree controller's model that reports focus,
// selection, clicks, double clicks, mouse moves and keys to the main window's tree events, with the name
// delegate (rich text; the check box 16 to 33 pixels left of the text, the node's image between) and the "Row"
// delegate (a combo box of the data rows, none for spectrum nodes).

#include "app/mainwindow/WorkflowTreeEvents.h"

#include <QStyledItemDelegate>
#include <QTreeView>

namespace kivo {

class TTestRunActivation;
class TWorkflowGUIController;
class TWorkflowNode;

class TWorkflowNameDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // From the cell's left edge: the check box, then the image, then the text.
    static constexpr int CheckBoxLeft = 1;
    static constexpr int CheckBoxSize = 14;
    static constexpr int ImageLeft = 17;
    static constexpr int ImageSize = 16;
    static constexpr int TextWithCheckBox = 33;
    static constexpr int TextWithoutCheckBox = 18;

    using QStyledItemDelegate::QStyledItemDelegate;
    // The text's left edge inside the cell.
    static int TextOffset(const QModelIndex& index);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // Checks change only through the tree events' rules.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        return false;
    }
};

class TRowComboDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Set by the mouse down over a node.
    TRowEditorSetup Setup;
    // A row chosen in the editor is written at once; then this runs when the node's row changed.
    std::function<void()> RowChanged;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class TWorkflowTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit TWorkflowTreeView(QWidget* parent = nullptr);

    // The controller's model must be on the view already (TTreeViewControl).
    void Bind(TWorkflowGUIController& workflow, TTestRunActivation& activation, TWorkflowTreeEvents& events);
    // Focus and selection reach the window only while attached.
    void SetEventsAttached(bool attached) { m_attached = attached; }
    // The node's text's left edge in viewport coordinates.
    int TextLeft(const QModelIndex& index) const;
    TWorkflowNode* NodeAt(const QPoint& viewportPoint) const;
    TRowComboDelegate* RowDelegate() const { return m_rowDelegate; }
    // The "Row" column (the nodes' display rows) shown or hidden; the names take the width it leaves.
    void SetSelectionColumnVisible(bool visible);
    // The view's width that shows every shown name whole, with "Row", the frame and a vertical scroll bar.
    int ContentWidth() const;

Q_SIGNALS:
    // The longest shown name changed its width.
    void NamesWidthChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    TWorkflowNode* NodeOf(const QModelIndex& index) const;
    // The names' column is as wide as the longest shown name, at least the viewport less "Row": long names scroll
    // instead of being cut off. Fitted once per turn of the event loop after a change.
    void ScheduleFit();
    void FitNameColumn();

    TWorkflowGUIController* m_workflow = nullptr;
    TTestRunActivation* m_activation = nullptr;
    TWorkflowTreeEvents* m_events = nullptr;
    TRowComboDelegate* m_rowDelegate = nullptr;
    bool m_attached = true;
    bool m_fitPending = false;
    int m_namesWidth = 0;
    QPoint m_pressPos;
    // The node under the press, compared only: a check box toggles when pressed and released on the same node.
    const void* m_pressedNode = nullptr;
};

} // namespace kivo
