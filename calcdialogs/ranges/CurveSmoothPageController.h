#pragma once
// The curve smoothing page: an input, a range of at least four cycles and an odd box-car width, bounded by the
// range. While an input and a range are chosen the page holds the preview data of the moving-average preview;
// every change of either replaces it.

#include "calcdialogs/ranges/PreviewData.h"
#include "calcdialogs/ranges/RangePageController.h"

namespace kivo {

class TCurveSmoothPageController : public TRangePageController {
public:
    static constexpr int32_t MinWidth = 3;

    TCurveSmoothPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpSmoothCurve; }
    void LoadSettings(int32_t width, int32_t rangeNumber);

    QString WidthCaption() const;

    // ---- the width field
    const QString& WidthText() const { return m_widthText; }
    // The entry as typed: an entry that is no odd whole number is refused with its message (empty: refused
    // without one) and the field keeps it, still wrong; a number outside the bounds is held at the nearer one.
    bool EnterWidth(const QString& text, QString& errorText);
    // The entry's message: "Only odd values are allowed" for an even number, empty otherwise.
    static QString ValidateWidth(int32_t width);
    bool WidthValid() const { return m_widthValid; }
    // The width as the field holds it (3 while it is wrong).
    int32_t WidthValue() const;
    bool WidthEnabled() const { return m_widthEnabled; }
    int32_t WidthMaximum() const { return m_widthMax; }
    const QString& WidthBoundsText() const { return m_boundsText; }
    // The width read at the last Apply.
    int32_t Width() const { return m_width; }

    // ---- the preview
    // Nil while no input or no range is chosen; replaced (the old one let go) at every change of either.
    const std::shared_ptr<TPreviewDataWells>& PreviewData() const { return m_preview; }
    // The preview's OK: the width goes into the field.
    void PreviewApplied(int32_t width);

protected:
    void RangeSelected() override;
    void InputChanged() override;

private:
    void UpdateWidthBounds();
    void SetWidthValue(int32_t width);

    TSmoothTypes m_smoothType = ST_FLOATINGAVG;
    int32_t m_width = MinWidth;
    QString m_widthText = QStringLiteral("3");
    bool m_widthValid = true;
    bool m_widthEnabled = false;
    int32_t m_widthMax = MinWidth;
    QString m_boundsText;
    std::shared_ptr<TPreviewDataWells> m_preview;
};

} // namespace kivo
