#pragma once
// "Define Print Header and Footer": the header and footer tables as rows of three cells inside a box per table,
// texts edited in place as a strip of plain pieces and grey placeholder blocks, pictures, fonts, border boxes and
// the ".KHF" exchange. Thin over THeaderFooterEditor (output/HeaderFooterEditor.h); modeless, kept between uses.

#include "output/HeaderFooterEditor.h"

#include <QDialog>
#include <QLabel>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kivo {

// A cell's label or picture: clickable, framed while the mouse is over it (labels) or while selected (pictures).
class THFCellControl : public QLabel {
    Q_OBJECT

public:
    THFCellControl(QWidget* parent, bool picture);
    std::function<void()> OnClick;
    bool Picture() const { return m_picture; }
    void SetFocusFrame(bool on);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_picture;
    bool m_focusFrame = false;
};

// The controls of one table row: a label and a picture per cell (indexed by tag), a picture delete button per cell
// and the row's delete button beside the box.
class THeaderFooterControlRow {
public:
    THeaderFooterControlRow(QWidget* box, QWidget* form, const THFCell& row);
    ~THeaderFooterControlRow();
    THeaderFooterControlRow(const THeaderFooterControlRow&) = delete;
    THeaderFooterControlRow& operator=(const THeaderFooterControlRow&) = delete;

    THFCell Row; // the row (its tag unused)
    std::array<THFCellControl*, 3> Labels {};
    std::array<THFCellControl*, 3> Images {};
    std::array<QToolButton*, 3> ImageDelete {};
    QToolButton* RowDelete = nullptr;
    int Top = 0;
    int Width = 0;
    // The visible control of the cell (label or picture).
    THFCellControl* Cell(int tag) const;
    // Places the cells in thirds of the width at Top; answers the row's height.
    int LayoutCells();
};

class THeaderFooterDialog : public QDialog {
    Q_OBJECT

public:
    explicit THeaderFooterDialog(THFGetTextEvent onGetText, QWidget* owner = nullptr);
    ~THeaderFooterDialog() override;

    // Copies of the tables; the rows are rebuilt.
    void SetTables(const THeaderFooterTable* header, const THeaderFooterTable* footer);
    THeaderFooterEditor& Editor() { return m_editor; }

    THeaderFooterEditor::TApplyEvent OnApply;
    std::function<void()> OnCancel;

    // For tests and the view: the row controls of a table, the box, the editor panel and its piece controls in
    // order (plain pieces are line edits, placeholders labels with a delete button).
    const std::vector<std::unique_ptr<THeaderFooterControlRow>>& Rows(bool footer) const { return m_rows[footer]; }
    QFrame* Box(bool footer) const { return m_boxes[footer]; }
    QFrame* EditorPanel() const { return m_panel; }
    const std::vector<QWidget*>& PieceControls() const { return m_pieces; }
    QToolButton* PieceDeleteButton(int piece) const;
    QCheckBox* BorderBox(bool footer, int border) const { return m_border[footer][size_t(border)]; }
    QCheckBox* FramedBox(bool footer) const { return m_framed[footer]; }
    QCheckBox* DisableBox(bool footer) const { return m_disable[footer]; }

    void OkClick();
    void CancelClick();
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Runs a handler; an error is logged and never reaches the event loop.
    void Guarded(const char* handler, const std::function<void()>& action);
    // The groups of controls, built once by the constructor.
    void BuildFontControls();
    std::array<QWidget*, 3> BuildFieldControls();
    void BuildSection(bool footer);
    void BuildDialogButtons();
    void RebuildRows();
    void Refresh();
    void RefreshCell(THeaderFooterControlRow& row, int tag);
    void BuildPieces();
    void StylePlaceholders();
    void ShowBorders();
    void LayoutEditor();
    void LayoutDialog();
    void ShowEditFont();
    void EditFontChanged();
    void BorderToggled(bool footer, int border, bool checked);
    void FramedToggled(bool footer, bool checked);
    void DisableToggled(bool footer, bool disabled);
    void InsertGraphicClick();
    void CloseDlg();
    QFont ScreenFont(const TFontRec& font) const;

    THeaderFooterEditor m_editor;
    std::array<std::vector<std::unique_ptr<THeaderFooterControlRow>>, 2> m_rows;
    std::array<QFrame*, 2> m_boxes {};
    std::array<QPushButton*, 2> m_addRow {};
    std::array<QCheckBox*, 2> m_disable {};
    std::array<QCheckBox*, 2> m_framed {};
    std::array<std::array<QCheckBox*, 4>, 2> m_border {};
    std::array<QLabel*, 2> m_sectionCaption {};
    std::array<std::array<QLabel*, 3>, 2> m_columnCaptions {};
    QFrame* m_panel = nullptr;
    std::vector<QWidget*> m_pieces;
    std::vector<QToolButton*> m_pieceDelete;
    QFontComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
    QComboBox* m_fontColor = nullptr;
    std::array<QToolButton*, 4> m_styles {};
    QComboBox* m_fields = nullptr;
    QPushButton* m_fieldOk = nullptr;
    QPushButton* m_insertGraphic = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    bool m_fillingFont = false;
    bool m_settingBorders = false;
};

} // namespace kivo
