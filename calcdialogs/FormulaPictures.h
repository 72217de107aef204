#pragma once
// The formula pictures of the calculation pages and process descriptions: 25 fit formulas in a large and a small
// size, five calculation formulas and their explanations. Drawn once per picture with QPainter from a small markup
// (superscripts, subscripts, fractions) in DejaVu Sans, black on white; each fit formula lies inside its cut
// rectangle. Needs a QGuiApplication for the fonts; without one every request leaves the image as it was.

#include "calcdialogs/CalcDialogContracts.h"

#include <QImage>
#include <QRect>

#include <array>

namespace kivo {

inline constexpr int FitPictureCount = 25;
inline constexpr int FormulaPictureCount = 5;
inline constexpr QSize FitPictureSize {348, 100};
inline constexpr QSize SmallFitPictureSize {255, 50};
inline constexpr QSize FormulaPictureSize {275, 80};
inline constexpr QSize FormulaDescPictureSize {450, 40};

// The part of fit picture index that holds the formula (large or small list).
QRect FitPictureCutRect(int index, bool small);

class TFFormulaBmpProvider : public IFormulaPictures {
public:
    void GetFitFormulaBitmap(TFitType fitType, bool logX, bool logY, QImage& image, bool logForm, bool cut,
        int32_t ecIc, bool small, bool alternative) override;
    // Takes the fit type modulo 128.
    int32_t GetFitPictureIndex(
        TFitType fitType, bool logX, bool logY, bool logForm, int32_t ecIc, bool alternative) const override;
    void GetFormulaBitmap(int32_t index, QImage& image) override;
    void GetFormulaDescBitmap(int32_t index, QImage& image) override;

private:
    const QImage& FitPicture(int index, bool small);

    std::array<QImage, FitPictureCount> m_fit;
    std::array<QImage, FitPictureCount> m_fitSmall;
    std::array<QImage, FormulaPictureCount> m_formula;
    std::array<QImage, FormulaPictureCount> m_desc;
};

// The program's one set of pictures; each is drawn when first asked for.
TFFormulaBmpProvider& FormulaBmpProvider();

} // namespace kivo
