#pragma once
// The small controls that show protocol parameters inside the protocol tables' group boxes: caption and value
// rows, free texts, memos, pictures and three kinds of parameter grids, placed in pixels (rows 17 high), and the
// vertical list that stacks them. What they show comes from views/protocol/ProtocolLabels.h; these classes own
// their Qt controls (parented to the table, freed hidden with the view) and measure texts in the controls' fonts.

#include "core/Manager.h"
#include "views/protocol/ProtocolLabels.h"

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>

#include <memory>
#include <vector>

namespace kivo {

class TParameterMemo;

// The main window's two image lists: measurement types (pictures 0-6) and reading directions (one per TDirections).
class IParamImageProvider {
public:
    virtual ~IParamImageProvider() = default;
    // A null pixmap outside the list.
    virtual QPixmap MessTypImage(int index) const = 0;
    virtual int ReadingDirImageCount() const = 0;
    virtual QPixmap ReadingDirImage(int index) const = 0;
};
// Installed by the main window; nothing installed: no pictures.
TManagerInstance<IParamImageProvider>& ParamImageProviderInstance();

// What the protocol pages hear of their memos.
class IParamMemoEvents {
public:
    virtual ~IParamMemoEvents() = default;
    // The user changed the memo's text.
    virtual void CommentEdited(TParameterMemo* sender) = 0;
    virtual void MemoFocusChanged(TParameterMemo* sender, bool focused) = 0;
};

struct TParamMemoOptions {
    IParamMemoEvents* Events = nullptr; // not owned
    // The shown run's comment must not change (IsCommentLocked).
    bool CommentLocked = false;
};

class TParameterView {
public:
    virtual ~TParameterView();
    TParameterView(const TParameterView&) = delete;
    TParameterView& operator=(const TParameterView&) = delete;

    // Nil once its parent freed it.
    QWidget* Control() const { return m_control; }

    virtual int GetTitleWidth() const { return 0; }
    virtual int GetValueWidth() const { return 0; }
    virtual void SetTitleWidth(int width);
    virtual void SetValueWidth(int /*width*/) { }
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual int GetTop() const;
    virtual void SetTop(int top);

protected:
    // Takes the control: parented to the table at (left, top), 17 high.
    TParameterView(QWidget* control, QWidget* parent, int left, int top);
    int TextWidth(const QString& text) const;

    QPointer<QWidget> m_control;
};

// One free text; wraps onto two lines when it does not fit the parent.
class TSingleLabel : public TParameterView {
public:
    TSingleLabel(QWidget* parent, const QString& text, int left, int top);
    int GetTitleWidth() const override;
    int GetValueWidth() const override;
    void SetValueWidth(int width) override;
    QString GetText() const;
    bool IsEmpty() const { return GetText().isEmpty(); }
    QLabel* Label() const { return qobject_cast<QLabel*>(m_control); }
};

// The caption of one parameter.
class TTitledParam : public TParameterView {
public:
    TTitledParam(QWidget* parent, const TParameter* parameter, int left, int top);
    ~TTitledParam() override;
    int GetTitleWidth() const override;
    // The value part, when there is one, follows the caption's width and top.
    void SetTitleWidth(int width) override;
    void SetValueWidth(int width) override;
    void SetTop(int top) override;
    QString GetCaptionText() const;
    QLabel* Caption() const { return qobject_cast<QLabel*>(m_control); }
    const TParameter* Parameter() const { return m_parameter; }

protected:
    // The right end of the caption plus the gap: where the value part starts.
    int ValueLeft() const;
    // The one control right of the caption (memo, picture).
    QPointer<QWidget> m_valuePart;
    // Hidden and freed with the view.
    template <class W> W* AddPart(W* widget)
    {
        m_parts.emplace_back(widget);
        return widget;
    }

    const TParameter* m_parameter;

private:
    std::vector<QPointer<QWidget>> m_parts;
};

// Caption and formatted value.
class TParameterLabel : public TTitledParam {
public:
    TParameterLabel(QWidget* parent, const TParameter* parameter, int left, int top);
    int GetValueWidth() const override;
    void SetTitleWidth(int width) override;
    void SetValueWidth(int width) override;
    int GetWidth() const override;
    // The value labels move with the caption.
    void SetTop(int top) override;
    // The first value label's text; empty without one.
    QString GetValueText() const;
    QLabel* ValueLabel(int index) const;
    int ValueLabelCount() const { return int(m_values.size()); }

private:
    std::vector<QPointer<QLabel>> m_values;
};

// Caption and a memo: comment, audit trail or signatures.
class TParameterMemo : public TTitledParam {
public:
    TParameterMemo(QWidget* parent, const TParameter* parameter, int left, int top, int memoHeight,
        TParamMemoOptions options = {});
    // The page hears nothing of the memo once the view goes.
    ~TParameterMemo() override;
    int GetValueWidth() const override;
    int GetHeight() const override;
    int GetTop() const override;

    // Shows the vertical scroll bar only when the lines need it; byUser also reports the edit.
    void MemoChanged(bool byUser);
    void SetMemoHeight(int height);
    QString GetMemoText() const;
    TSemaId SemaId() const { return m_semaId; }
    QPlainTextEdit* Memo() const { return m_memo; }

private:
    QPointer<QPlainTextEdit> m_memo;
    QPointer<QObject> m_focusFilter;
    QMetaObject::Connection m_changed;
    TSemaId m_semaId;
    TParamMemoOptions m_options;
};

// Caption and a picture: the measurement type (the caption then shows nothing) or the reading direction.
class TParameterImage : public TTitledParam {
public:
    // positionFlag 0: bottom optic, any other value top optic.
    TParameterImage(QWidget* parent, const TParameter* parameter, int left, int top, int positionFlag);
    int GetValueWidth() const override;
    int GetHeight() const override;
    QLabel* Image() const { return m_image; }

    QString Description = QStringLiteral("-");

private:
    QPointer<QLabel> m_image;
};

// A parameter grid: a table without scrolling or input, sized to its texts.
class TParameterGrid : public TParameterView {
public:
    int GetTitleWidth() const override;
    int GetValueWidth() const override;
    void SetTitleWidth(int width) override;
    void SetValueWidth(int width) override;
    int GetColCount() const { return m_cells.ColCount(); }
    int GetRowCount() const { return m_cells.RowCount(); }
    const TParamGridCells& Cells() const { return m_cells; }
    QTableWidget* Grid() const { return qobject_cast<QTableWidget*>(m_control); }
    // Hands the table to the caller, who keeps it after the view is gone.
    QTableWidget* ReleaseGrid();
    // Column widths and size from the texts.
    virtual void AdjustSize() = 0;

    TParamArray Params;
    QColor BackColour = Qt::white;
    bool HasHeader = false;
    int SizeOverride = -1;

protected:
    TParameterGrid(QWidget* parent, const TSArray& captions, const TParamArray& params, int left, int top,
        int sizeOverride, bool paintsOnlyWithVisibleParent);
    // Writes the cells (the first column left-aligned when leftFirstColumn), sizes the grid and shows it.
    void Fill(TParamGridCells cells, int tag, bool leftFirstColumn);
    void ApplySize(const TParamGridSize& size);
    TTextMeasure Measure() const;

    TParamGridCells m_cells;
};

// One column per parameter, one row per value.
class THorizontalParameterGrid : public TParameterGrid {
public:
    THorizontalParameterGrid(
        QWidget* parent, const TSArray& captions, const TParamArray& params, int left, int top, int sizeOverride = -1);
    int GetTitleWidth() const override;
    void AdjustSize() override;
};

// One row per parameter, one column per value.
class TVerticalParameterGrid : public TParameterGrid {
public:
    // Every value column shown.
    TVerticalParameterGrid(
        QWidget* parent, const TSArray& captions, const TParamArray& params, int left, int top, int sizeOverride = -1);
    static std::unique_ptr<TVerticalParameterGrid> CreateWithColumns(QWidget* parent, const TSArray& captions,
        const TParamArray& params, int left, int top, const TBArray& columnShown);
    void AdjustSize() override;

    TBArray ColumnShown;

protected:
    // Without cells yet.
    TVerticalParameterGrid(QWidget* parent, const TSArray& captions, const TParamArray& params, int left, int top,
        int sizeOverride, const TBArray& columnShown, bool fill);
};

// The differing values of compared parameter pairs: caption, first and second value.
class TCompareParameterGrid : public TVerticalParameterGrid {
public:
    TCompareParameterGrid(QWidget* panel, const TSArray& captions, const TParameterPairArray& pairs, int left, int top);
    QTableWidget* GetGrid() const { return Grid(); }
    void AdjustSize() override;

    TParamArray SecondParams;
};

// The comparison grid of the template-parameter box under the panel; the panel owns it.
QTableWidget* CreateTemplateCompareGrid(QWidget* panel, const TParameterPairArray& pairs);

// A column of views, one per row of VerticalParameterRows, values aligned in one column.
class TVerticalParameterList {
public:
    TVerticalParameterList(
        QWidget* parent, const TParamArray& params, int left, int top, const TParamMemoOptions& memoOptions = {});
    int Count() const { return int(m_views.size()); }
    int TotalHeight() const;
    TParameterView* Item(int index) const;
    // Each view below the one before, from the first view's top.
    void Restack();
    int MaxTitleWidth() const;
    int MaxValueWidth() const;
    void SetValueWidths(int width);
    // What the export writes of each view.
    std::vector<TParamListEntry> Entries() const;

private:
    std::vector<std::unique_ptr<TParameterView>> m_views;
};

// False when the view is no grid or its table has no rows or columns.
bool GridToParamInfo(const TParameterView* view, std::unique_ptr<TParamListInfo>& block);
bool ListToParamInfo(const TVerticalParameterList& list, std::unique_ptr<TParamListInfo>& block);

} // namespace kivo
