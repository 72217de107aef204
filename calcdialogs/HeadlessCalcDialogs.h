/*
 * Answers the calculation dialog interfaces with objects that do nothing, so callers can keep
 * their usual calls when there are no widgets. The factory owns them: the controller is created on
 * request and freed on demand, while the wizard and the pictures live as long as the factory.
 * Requests to the controller are dropped, and its queries give fixed values.
 */
#pragma once
// The calculation dialogs of the program run without widgets (and of tests that need no windows): a controller
// whose dialog never shows, a wizard that never runs, no formula pictures.

#include "calcdialogs/CalcDialogsFactory.h"

namespace kivo {

class THeadlessCalculationController : public ICalculationController {
public:
    void CloseDialog() override { }
    void ShowDefineCalculations(TProcessType, TInputChangedEvent) override { }
    void DisableAllPages() override { }
    void ShowChangeCalculation(TProcessType, TInputChangedEvent) override { }
    // The controller keeps no chain, so the answer is fixed.
    int32_t GetChainIdentNr() const override { return -1; }
    TEvaluationProcess* GetPageEditedProcess(TProcessType) const override { return nullptr; }
    TEvaluationProcess* GetPageInputProcess(TProcessType, int32_t) const override { return nullptr; }
    void EditChannelCalc(TChannelCalc, int32_t, bool, bool, const QString&, const QString&, double) override { }
    void EditConcentrationCalc(TConcentrCalc, double) override { }
    void EditCorrection(int32_t, int32_t) override { }
    void EditCurveSmooth(int32_t, int32_t) override { }
    void EditCurveDiff(int32_t, int32_t) override { }
    void EditCurveScaling(int32_t) override { }
    void EditTableCalc(int32_t, int32_t, TRangeCalc, double, const QString&, const QString&, int32_t, int32_t) override
    { }
    void EditEnzymKin(const QString&, int32_t, int32_t, const TEnzymKinObj&) override { }
    // Takes ownership of the formula, which is destroyed unread.
    void EditFormula(std::unique_ptr<TFormulaObject> formula) override;
    void EditGoodBad(const TGoodBadCalcObj&) override { }
    void EditKineticCalc(const TKinCalcObj&, int32_t) override { }
    void EditKineticFit(const TKinFitObj&, const T2SArray&, const TBArray&) override { }
    void EditQuality(const TQualityCalcObj&) override { }
    void EditReplStat(TStatCalc, int32_t) override { }
    void EditStdCalc(const TStdCalcObj&) override { }
    void EditSpecCalc(const TSpecCalcObj&) override { }
    bool IsChangeMode() const override { return false; }
    void EnableCorrections(bool, bool, bool, bool, bool) override { }
    void SetPageEnabled(TProcessType, bool) override { }
    void SetPageEditedProcess(TProcessType, TEvaluationProcess*) override { }
    void SelectPageInput(TProcessType, int32_t, int32_t) override { }
    void SetStdCalcLogScales(bool, bool) override { }
    void UpdateDecimalSeparators() override { }
};

class THeadlessStdCalcWizard : public IStdCalcWizard {
public:
    // Both callbacks are dropped and will not be called, so a caller must not wait for them.
    void SetEvents(std::function<void(IStdCalcWizard*, const std::vector<TEvaluationProcess*>&, TEvaluationProcess*)>,
        std::function<void(IStdCalcWizard*)>) override
    { }
    void Show() override { }
    bool IsVisible() const override { return false; }
};

class THeadlessFormulaPictures : public IFormulaPictures {
public:
    // The image is left untouched; a caller that needs a defined picture must set it beforehand.
    void GetFitFormulaBitmap(TFitType, bool, bool, QImage&, bool, bool, int32_t, bool, bool) override { }
    // -1 lies outside the range of picture indices, so it must not be used to index a list.
    int32_t GetFitPictureIndex(TFitType, bool, bool, bool, int32_t, bool) const override { return -1; }
    void GetFormulaBitmap(int32_t, QImage&) override { }
    void GetFormulaDescBitmap(int32_t, QImage&) override { }
};

class THeadlessCalcDialogsFactory : public ICalcDialogsFactory {
public:
    ICalculationController* AcquireCalculationController(
        IWorkflowProcesses*, IEngineProcessManager*, ICalculationRequests*) override;
    // Pointers from AcquireCalculationController are invalid after this; the next request with a
    // process manager makes a new controller.
    void FreeCalculationController() override { m_controller.reset(); }
    // Open means here that the controller object exists, although no dialog shows.
    bool IsCalculationControllerOpen() const override { return m_controller != nullptr; }
    IStdCalcWizard* GetStdCalcWizard(TProcessChain* chain, bool, bool) override;
    // The wizard is a member, so there is nothing to free and pointers to it stay valid until the
    // factory goes.
    void FreeStdCalcWizard() override { }
    bool IsStdCalcWizardVisible() const override { return false; }
    void ShowKineticRangeDialog(TProcessChain*) override { }
    void CloseKineticRangeDialog() override { }
    IFormulaPictures& GetFormulaPictures() override { return m_pictures; }

private:
    // Null until the first request with a process manager, and again after
    // FreeCalculationController.
    std::unique_ptr<THeadlessCalculationController> m_controller;
    THeadlessStdCalcWizard m_wizard;
    THeadlessFormulaPictures m_pictures;
};

} // namespace kivo
