#pragma once
// The validations page: a good / bad (or good / bad / unknown) classification of an input by thresholds, one row of
// threshold controls per wavelength of the input. A threshold is a fixed value or a percentage of a content's value;
// each class gets a display text and a colour. Apply reads every row before it fires anything.

#include "calcdialogs/pages/PageLists.h"
#include "calcdialogs/pages/ReferencePages.h"
#include "calcdialogs/pages/SharedEntries.h"
#include "core/formats/NumberEntryRule.h"
#include "model/CalcObjects.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace kivo {

// Geometry of the threshold rows and of the display group, in pixels.
inline constexpr int ThresholdRowHeight = 22;
inline constexpr int ThresholdBoxHeight = 21;
inline constexpr int ThresholdsBoxHeight = 148;
inline constexpr int ThresholdsWidthUnknown = 589;
inline constexpr int ThresholdsWidthGoodBad = 389;
inline constexpr int BetweenLabelLeft = 210;
inline constexpr int UnknownTextLeft = 285;
inline constexpr int HigherLabelLeftUnknown = 410;
inline constexpr int UpperTextLeftUnknown = 485;

// One colour a class may take: its colour value ($00BBGGRR) and name.
struct TGoodBadColor {
    quint32 Value;
    const char* Name;
};
// Blue, aqua, lime, fuchsia, red, yellow, navy, teal, green, purple, maroon, olive, white, silver, gray, black.
const std::array<TGoodBadColor, 16>& GoodBadColors();
// "+", "good", "true", "-", "bad", "false", "?", "~", "unknown".
QStringList GoodBadDisplayTexts();

// The controls of one threshold row (one wavelength), as the page's widget builds them in the scroll box.
struct TGoodBadThresholdGuis {
    static constexpr int LabelLeft = 6;
    static constexpr std::array<int, 2> PercentLeft {166, 373};
    static constexpr int PercentWidth = 29;
    static constexpr std::array<int, 2> ThresholdLeft {203, 410};
    static constexpr int ThresholdWidth = 128;

    explicit TGoodBadThresholdGuis(int rowIndex);

    // which: 1 the first (or only) threshold, 2 the upper one.
    QString LabelName() const;
    QString PercentName(int which) const;
    QString ThresholdName(int which) const;

    int Top;
    int Number; // row index + 1
    QString LabelText;
    std::array<TNumberEntryRule, 2> Percent;
    std::array<QString, 2> PercentText;
    std::array<TReferenceBox, 2> Threshold;
    // The value a threshold box shows, with its exact number.
    std::array<std::pair<QString, double>, 2> Kept;
};

class TGoodBadCalcPageController : public TBuiltPageController {
public:
    TGoodBadCalcPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpGoodBad; }
    void ShowPage() override;
    void ReapplyDecimalSeparators() override;
    void FillInputList(TProcessCaptionList list) override;
    void InputSelected(int index) override;

    // The settings of the process being changed; run after ShowPage.
    void LoadSettings(const TGoodBadCalcObj& settings);

    // ---- the user's changes; which 1 or 2 as for the rows
    void ModeSelected(int index);
    void PercentEntered(int row, int which, const QString& text);
    void ThresholdSelected(int row, int which, int index);
    void ThresholdTyped(int row, int which, const QString& text);
    // kind 0 lower, 1 unknown, 2 upper.
    void DisplayTextTyped(int kind, const QString& text);
    void ColorSelected(int kind, int index);

    const std::vector<TGoodBadThresholdGuis>& Rows() const { return m_rows; }
    const TComboState& ModeBox() const { return m_modeBox; }
    const TReferenceBox& DisplayText(int kind) const { return m_texts[size_t(kind)]; }
    // The index in GoodBadColors; -1 for a colour outside the list.
    int ColorIndex(int kind) const;
    quint32 Color(int kind) const { return m_colors[size_t(kind)]; }
    bool SecondThresholdVisible() const { return m_secondVisible; }
    QString Threshold1Caption() const { return m_threshold1Caption; }
    QString LowerCaption() const { return m_lowerCaption; }
    QString HigherCaption() const { return m_higherCaption; }
    int HigherLeft() const { return m_secondVisible ? HigherLabelLeftUnknown : BetweenLabelLeft; }
    int UpperTextLeft() const { return m_secondVisible ? UpperTextLeftUnknown : UnknownTextLeft; }
    int ThresholdsWidth() const { return m_secondVisible ? ThresholdsWidthUnknown : ThresholdsWidthGoodBad; }
    // The scroll box's vertical range: 5 pixels below the last row.
    int ScrollRange() const;
    const TGoodBadCalcObj& Settings() const { return *m_settings; }

private:
    void FreeRows();
    void BuildRows(bool withDefaults);
    void FillContentLists();
    void DefaultThresholds();
    void FillThresholdRow(size_t row);
    // False with the message of the row's first failure; the thresholds are written only when the row is sound.
    bool ReadThresholdRow(size_t row, TThreshold& first, TThreshold& second, QString& message) const;
    void ModeChanged(bool withDefaults);
    QString ReferenceOf(const TContentObj& entry) const;

    std::vector<TGoodBadThresholdGuis> m_rows;
    std::unique_ptr<TGoodBadCalcObj> m_settings;
    std::vector<TWavelengthEntry> m_wavelengths;
    std::vector<TContentObj> m_contents;
    TComboState m_modeBox;
    std::array<TReferenceBox, 3> m_texts;
    std::array<quint32, 3> m_colors {};
    bool m_secondVisible = false;
    QString m_threshold1Caption;
    QString m_lowerCaption;
    QString m_higherCaption;
};

} // namespace kivo
