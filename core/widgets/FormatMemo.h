#pragma once
// A scrollable panel that draws formatted lines, small pictures and rules: the process information panel of the
// main window. Process descriptions are written into it through IDisplayInfo; the lines' texts are kept so the
// panel's text can be read back.

#include "core/settings/DisplayInfo.h"

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QStringList>

class QScrollBar;

namespace kivo {

class TZEPFormatMemo : public QFrame, public IDisplayInfo {
    Q_OBJECT
    Q_PROPERTY(bool AllowRedraw READ AllowRedraw WRITE SetAllowRedraw)

public:
    explicit TZEPFormatMemo(QWidget* parent = nullptr);
    ~TZEPFormatMemo() override;

    // When false, texts are still recorded and the line positions advance, but nothing is drawn.
    bool AllowRedraw() const { return m_allowRedraw; }
    void SetAllowRedraw(bool allow) { m_allowRedraw = allow; }

    QString GetText() const override;
    void SetText(const QString& text) override;
    int32_t GetDrawWidth() const override;
    int32_t GetInternalWidth() const override;
    int32_t GetLastSignPos() const override { return m_lastPos; }
    int32_t GetWidth() const override { return width(); }
    void SetWidth(int32_t width) override;
    void NewLine() override;
    void AddLine(const QString& text, int32_t x) override;
    void AddLineFormatted(const QString& text, int32_t x, const TDisplayFont& font) override;
    void AddText(const QString& text, int32_t x) override;
    void AddTextFormatted(const QString& text, int32_t x, const TDisplayFont& font) override;
    bool CanDrawGraphics() const override { return true; }
    void Clear() override;
    void DrawGraphic(int32_t x, const TDisplayGraphic& graphic) override;
    void DrawLine(int32_t x1, int32_t x2, int32_t lineWidth, quint32 color) override;
    int32_t TextWidth(const QString& text) const override;
    void SetFont(const TDisplayFont& font) override;

    // Brings the scroll bars up to date.
    void Show();
    // Room for a few lines of a description: a splitter gives the panel that much at first.
    QSize sizeHint() const override;

    const QStringList& Lines() const { return m_lines; }
    int32_t DrawHeight() const { return m_drawHeight; }
    int32_t ContentWidth() const { return m_contentWidth; }
    int32_t LineTop() const { return m_lineTop; }
    int32_t NextLineTop() const { return m_nextLineTop; }
    const QImage& Surface() const { return m_surface; }
    QPoint SurfacePos() const { return m_surfacePos; }
    QScrollBar* HorzBar() const { return m_horzBar; }
    QScrollBar* VertBar() const { return m_vertBar; }
    int VisibleWidth() const;
    int VisibleHeight() const;

Q_SIGNALS:
    // The panel's own resize notification, after the surface followed the new size.
    void Resized();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void WriteText(const QString& text, int x, int y);
    QSize SurfaceSizeNeeded() const;
    void FitHeight();
    void FitWidth();
    void ResizeSurface(int width, int height);
    void UpdateScrollBars();
    void UpdateBar(QScrollBar* bar, bool horizontal);
    void ClampPosition();
    void Scrolled();
    int TextHeight(const QString& text) const;

    QStringList m_lines;
    int32_t m_drawHeight = 0;
    int32_t m_fittedHeight = 0;
    int32_t m_contentWidth = 0;
    int32_t m_lastPos = 0;
    int32_t m_lineTop = -1;
    int32_t m_nextLineTop = 0;
    QScrollBar* m_horzBar;
    QScrollBar* m_vertBar;
    QImage m_surface;
    QPoint m_surfacePos;
    QFont m_font;
    QColor m_penColor = Qt::black;
    QColor m_brushColor;
    Qt::BrushStyle m_brushStyle = Qt::SolidPattern;
    bool m_allowRedraw = true;
    bool m_updatingBars = false;
};

} // namespace kivo
