#pragma once
// The assay quality page: Z', signal to blank, signal to noise and a percentage calculation between a 100 % and a
// 0 % reference. A reference is a content of the input (of one group, or of every group) or, for the percentage
// calculation, a typed number. One settings object per measure; Apply fires the chosen one.

#include "calcdialogs/pages/PageLists.h"
#include "calcdialogs/pages/ReferencePages.h"
#include "core/formats/NumberEntryRule.h"
#include "model/CalcObjects.h"

#include <utility>
#include <vector>

namespace kivo {

// Where the reference boxes stand: beside the percent fields or in their place.
inline constexpr int QualityPercentLeft = 118;
inline constexpr int QualityBaseWidthBeside = 165;
inline constexpr int QualityBaseWidthAlone = 195;

class TQualityPageController : public TBuiltPageController {
public:
    TQualityPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpQuality; }
    void ShowPage() override;
    // Unlike the other pages the first entry becomes the input.
    void FillInputList(TProcessCaptionList list) override;
    void InputSelected(int index) override;

    void EditQuality(const TQualityCalcObj& settings);

    // ---- the user's changes
    void MethodSelected(int index);
    // which 1: the first reference, 2: the second.
    void BaseSelected(int which, int index);
    void BaseTyped(int which, const QString& text);
    void PercentEntered(int which, const QString& text);
    void GroupHandlingSelected(int index);

    const TComboState& MethodBox() const { return m_methodBox; }
    const TReferenceBox& Base1() const { return m_base1; }
    const TReferenceBox& Base2() const { return m_base2; }
    QString Base1Caption() const { return m_base1Caption; }
    QString Base2Caption() const { return m_base2Caption; }
    bool PercentFieldsVisible() const { return m_percentVisible; }
    QString PercentText(int which) const { return which == 1 ? m_p100Text : m_p0Text; }
    // The reference boxes' left and width.
    int BaseLeft() const { return m_percentVisible ? QualityPercentLeft + 30 : QualityPercentLeft; }
    int BaseWidth() const { return m_percentVisible ? QualityBaseWidthBeside : QualityBaseWidthAlone; }
    // 0 all groups, 1 each group, 2 ignore groups.
    int GroupHandling() const { return m_groupHandling; }
    bool GroupHandlingVisible() const { return m_severalGroups; }
    // The measure's picture; -1 without a measure.
    int PictureIndex() const { return m_selected ? int(m_selected->QCalcTypeID) : -1; }
    const TQualityCalcObj* SelectedMeasure() const { return m_selected; }

private:
    void InputChange();
    void RefreshBases();
    void ClearBaseLists();
    void ShowPercentFields(bool shown);
    void SelectDefaultBases();
    // The reference as Apply writes it: the content's name, with its group when the groups count.
    QString ReferenceText(const TContentObj& entry, bool withGroup) const;
    // False with the message when the text is no number.
    bool ReadReference(const TReferenceBox& box, QString& base, double& fixed, const QString& message) const;
    void SelectReference(TReferenceBox& box, const QString& base, double fixed, double otherFixed, bool withGroup,
        const TNumberFormatRec& format);
    QString ContentName(const TReferenceBox& box) const;

    TQualityCalcObj* m_selected = nullptr;
    int m_firstPosControl = -1;
    int m_firstNegControl = -1;
    int m_firstBlank = -1;
    bool m_severalGroups = false;
    std::vector<TQualityCalcObj> m_measures;
    std::vector<TContentObj> m_contents;
    TComboState m_methodBox;
    TReferenceBox m_base1;
    TReferenceBox m_base2;
    QString m_base1Caption;
    QString m_base2Caption;
    bool m_percentVisible = false;
    TNumberEntryRule m_p100;
    TNumberEntryRule m_p0;
    QString m_p100Text;
    QString m_p0Text;
    int m_groupHandling = 0;
    // The typed values EditQuality showed, with their exact numbers.
    std::pair<QString, double> m_kept1;
    std::pair<QString, double> m_kept2;
};

} // namespace kivo
