#pragma once
// The header and footer dialog's logic without widgets: its own copies of the two tables, the cells and their
// states (idle, edited in place, picture selected), the in-place editor's pieces (plain texts and placeholders),
// field and picture insertion, rows, fonts, the border boxes, disabling, the defaults, OK and Cancel, and the
// ".KHF" exchange document built and read in memory. THeaderFooterDialog (output/widgets) shows it.

#include "output/HeaderFooter.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kivo {

inline constexpr int HeaderFooterHelpContext = 80;
inline constexpr const char* HeaderFooterEntryName = "KivoHeaderFooter.XML";
// Pictures make the document large (nine characters per four bytes); anything above is refused unread.
inline constexpr qint64 MaxHeaderFooterXMLSize = 64LL * 1024 * 1024;

// A piece of the in-place editor: plain text, or a placeholder with both "#".
struct THFPiece {
    bool Placeholder = false;
    QString Text;
    friend bool operator==(const THFPiece&, const THFPiece&) = default;
};
// A text cut into pieces: each "#" outside a placeholder ends the plain piece (kept even when empty); a closing
// "#" ends the placeholder; the last plain piece is always added; an unclosed placeholder is dropped.
std::vector<THFPiece> CutHFText(const QString& text);
QString JoinHFPieces(const std::vector<THFPiece>& pieces);

// A cell: the table, its row and the column tag (0 left, 2 centre, 1 right; the label's alignment). Tag 3 is the
// row's delete button.
inline constexpr int HFTagLeft = 0;
inline constexpr int HFTagRight = 1;
inline constexpr int HFTagCenter = 2;
inline constexpr int HFTagRow = 3;
struct THFCell {
    bool Footer = false;
    int Row = 0;
    int Tag = HFTagLeft;
    friend bool operator==(const THFCell&, const THFCell&) = default;
    friend auto operator<=>(const THFCell&, const THFCell&) = default;
};

enum class THFCellState { Idle, Edited, Selected };

enum THFBorder : int { hbLeft, hbTop, hbBottom, hbRight };
struct THFBorderBoxes {
    std::array<bool, 4> Checked {};
    bool Framed = false;
    // The four are disabled while "Framed" is checked.
    bool Locked = false;
    friend bool operator==(const THFBorderBoxes&, const THFBorderBoxes&) = default;
};

// The font size list; a size not in it shows as 9.
extern const std::array<int, 16> HFFontSizes;
int ShownHFFontSize(double pointSize);

// Reads a picture file through QImageReader (its allocation limit applies) and draws it onto a new bitmap of its
// size; the resolution is a BMP's pixels per metre (96 when not positive) and 96 for other formats. False for a
// file that is no readable picture.
bool LoadHFPicture(const QString& path, QImage& picture, int& resolution);

class THeaderFooterEditor {
public:
    // Receives copies that it owns; nullptr for a disabled table.
    using TApplyEvent
        = std::function<void(std::unique_ptr<THeaderFooterTable> header, std::unique_ptr<THeaderFooterTable> footer)>;
    using TDefaultTables = std::function<std::unique_ptr<THeaderFooterTable>(bool footer)>;

    explicit THeaderFooterEditor(THFGetTextEvent onGetText);

    // Copies of the given tables (none for nullptr) replace the editor's own; the rows are rebuilt.
    void SetTables(const THeaderFooterTable* header, const THeaderFooterTable* footer);
    // The same without copying.
    void TakeTables(std::unique_ptr<THeaderFooterTable> header, std::unique_ptr<THeaderFooterTable> footer);
    THeaderFooterTable* Table(bool footer) const { return footer ? m_footer.get() : m_header.get(); }
    int RowCount(bool footer) const;

    bool Disabled(bool footer) const { return m_disabled[footer]; }
    // Ends an open edit; enabling a missing table gives a new empty one.
    void SetDisabled(bool footer, bool disabled);
    const THFBorderBoxes& Borders(bool footer) const { return m_borders[footer]; }
    void SetBorder(bool footer, int border, bool checked);
    void SetFramed(bool footer, bool checked);

    // The cell's column; nullptr outside the tables.
    THeaderFooterCol* Column(const THFCell& cell) const;
    bool IsPicture(const THFCell& cell) const;
    // The label text: resolved for page 1 of 5 titled "Page Title", or "Page Titel" after the cell's edit.
    QString CellCaption(const THFCell& cell) const;
    TFontRec CellFont(const THFCell& cell) const;
    THFCellState State(const THFCell& cell) const;
    std::optional<THFCell> Selected() const { return m_selected; }
    bool EditorOpen() const { return m_selected && !IsPicture(*m_selected); }
    // Selects the cell (ending the selection before; an open edit is committed); nullopt only ends.
    void SelectCell(std::optional<THFCell> cell);

    // The open editor.
    const std::vector<THFPiece>& Pieces() const { return m_pieces; }
    int CurrentPiece() const { return m_currentPiece; }
    int SelectedPlaceholder() const { return m_selectedPlaceholder; }
    // A plain piece's caret or selection (characters [start, end)).
    void SetCaret(int piece, int start, int end);
    void SetPieceText(int piece, const QString& text);
    // A placeholder gets selected; a plain piece becomes the current text piece and deselects.
    void ClickPiece(int piece);
    // The queued delete of a placeholder's button: the selected placeholder goes; false when none is selected.
    bool DeleteSelectedPlaceholder();
    const TFontRec& EditFont() const { return m_editFont; }
    void SetEditFont(const TFontRec& font) { m_editFont = font; }

    // The placeholder descriptions in table order, and the code of one (a description found nowhere stays).
    static QStringList FieldDescriptions();
    static QString FieldCode(const QString& description);
    void InsertField(const QString& description);
    void InsertPicture(const QImage& picture, int resolution);
    // A row's delete button (tag 3) or a picture's delete button.
    void RowButtonClick(const THFCell& cell);
    void AddRow(bool footer);
    // Replaces both tables by the defaults (DefaultTables; none without it).
    void CreateDefaults();

    // OK commits an open edit and hands copies (nullptr for a disabled table) to OnApply; Cancel ends an open edit
    // into the editor's own tables. Escape ends an open edit, else acts as Cancel; true when the dialog closes.
    void Ok();
    void Cancel();
    bool Escape();

    // The exchange document: both tables (also a disabled one) under "HeaderAndFooterDefinition".
    QByteArray ExchangeDocument() const;
    // Replaces both tables from such a document; false (nothing changed, *why saying why) when it cannot be read.
    bool ReadExchangeDocument(const QByteArray& document, QString* why = nullptr);
    // Through the exchange dialogs: ".KHF" archives with the one entry; nothing else is written or read. A document
    // that cannot be read is named with the reason in a box.
    bool Export(QObject* owner) const;
    bool Import(QObject* owner);

    THFGetTextEvent OnGetText;
    TApplyEvent OnApply;
    TDefaultTables DefaultTables;
    // The rows were rebuilt (the view makes its row controls again).
    std::function<void()> OnRebuild;

private:
    std::unique_ptr<THeaderFooterCol>* ColumnSlot(const THFCell& cell) const;
    void StartEdit();
    void FinishEdit();
    void Rebuild();
    void ApplyBorders(bool footer);

    std::unique_ptr<THeaderFooterTable> m_header;
    std::unique_ptr<THeaderFooterTable> m_footer;
    std::array<bool, 2> m_disabled {true, true};
    std::array<THFBorderBoxes, 2> m_borders {};
    std::optional<THFCell> m_selected;
    std::set<THFCell> m_editedCells;
    std::vector<THFPiece> m_pieces;
    int m_currentPiece = -1;
    int m_caretStart = 0;
    int m_caretEnd = 0;
    int m_selectedPlaceholder = -1;
    TFontRec m_editFont;
};

} // namespace kivo
