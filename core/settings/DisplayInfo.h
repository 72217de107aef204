#pragma once
// A target for formatted text lines and small drawings. Process descriptions are written once against it and
// come out as plain text (TTextInfo), on the process information panel, or in a workbook sheet.

#include "core/BaseClasses.h"
#include "core/boxes/MessageBoxes.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kivo {

// Brush styles in the order stored values use: 0 solid, 1 clear, then the hatches.
enum TBrushStyle : int { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// Font and fill of formatted output. Colours are $00BBGGRR.
struct TDisplayFont {
    TFontRec Font;
    quint32 BrushColor = 0xFFFFFF;
    TBrushStyle BrushStyle = bsClear;
    friend bool operator==(const TDisplayFont&, const TDisplayFont&) = default;
};

// A small picture: Width x Height pixels, row by row, as $AARRGGBB.
struct TDisplayGraphic {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<quint32> Pixels;
};

// Coordinates are pixels of the target's drawing surface, X from its left edge; targets without a surface count
// characters instead, and writers lay out their columns with TextWidth, InternalWidth and LastSignPos.
class IDisplayInfo {
public:
    virtual ~IDisplayInfo() = default;
    // The whole text, lines separated by carriage returns.
    virtual QString GetText() const = 0;
    virtual void SetText(const QString& text) = 0;
    virtual int32_t GetDrawWidth() const = 0;
    virtual int32_t GetInternalWidth() const = 0;
    // X just after the last item written.
    virtual int32_t GetLastSignPos() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual void NewLine() = 0;
    virtual void AddLine(const QString& text, int32_t x) = 0;
    virtual void AddLineFormatted(const QString& text, int32_t x, const TDisplayFont& font) = 0;
    virtual void AddText(const QString& text, int32_t x) = 0;
    virtual void AddTextFormatted(const QString& text, int32_t x, const TDisplayFont& font) = 0;
    // Writers ask before they draw pictures or rules.
    virtual bool CanDrawGraphics() const = 0;
    virtual void Clear() = 0;
    virtual void DrawGraphic(int32_t x, const TDisplayGraphic& graphic) = 0;
    // A horizontal rule from x1 to x2 inclusive, as a line of its own.
    virtual void DrawLine(int32_t x1, int32_t x2, int32_t lineWidth, quint32 color) = 0;
    virtual int32_t TextWidth(const QString& text) const = 0;
    virtual void SetFont(const TDisplayFont& font) = 0;
};

// Collects plain text; widths and positions are character counts, formats and drawings are ignored.
class TTextInfo : public TNoRefCountInterfacedObject, public IDisplayInfo {
public:
    QString GetText() const override { return m_text; }
    void SetText(const QString& text) override { m_text = text; }
    int32_t GetDrawWidth() const override { return -1; }
    int32_t GetInternalWidth() const override { return -1; }
    int32_t GetLastSignPos() const override { return int32_t(m_text.size()); }
    int32_t GetWidth() const override { return int32_t(m_text.size()); }
    // Pads the text with blanks to the width, or cuts it there.
    void SetWidth(int32_t width) override;
    void NewLine() override;
    void AddLine(const QString& text, int32_t x) override;
    void AddLineFormatted(const QString& text, int32_t x, const TDisplayFont&) override { AddLine(text, x); }
    void AddText(const QString& text, int32_t x) override;
    void AddTextFormatted(const QString& text, int32_t x, const TDisplayFont&) override { AddText(text, x); }
    bool CanDrawGraphics() const override { return false; }
    void Clear() override { m_text.clear(); }
    void DrawGraphic(int32_t, const TDisplayGraphic&) override { }
    void DrawLine(int32_t, int32_t, int32_t, quint32) override { }
    int32_t TextWidth(const QString& text) const override { return int32_t(text.size()); }
    void SetFont(const TDisplayFont&) override { }

private:
    QString m_text;
};

} // namespace kivo
