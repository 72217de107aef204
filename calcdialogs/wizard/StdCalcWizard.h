#pragma once
// The standard-curve wizard: builds a standard curve together with the calculations it needs (blank correction,
// polarisation data, a wavelength calculation, kinetic calculations over one or two ranges and a calculation
// between them) in one run through the process manager, each process based on the one before. A run that fails at
// any step closes again what it created, leaves first, so the chain is left as it was. There is one wizard in the
// program, kept by the calculation dialogs' factory; its form only hides when closed.

#include "calcdialogs/CalcDialogContracts.h"
#include "calcdialogs/wizard/StdCalcWizardSteps.h"
#include "core/Manager.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class IEngineProcessManager;
class TProcessChain;
class TStdCalcWizard;

inline constexpr int32_t StdCalcWizardHelpContext = 3200;
inline constexpr int StdCalcWizardClientWidth = 630;

// The wizard's form as the wizard drives it; it reads everything it shows from the wizard and its steps.
class IStdCalcWizardView {
public:
    virtual ~IStdCalcWizardView() = default;
    // Shows the wizard's state again: header, steps, places, form height.
    virtual void Refresh() = 0;
    virtual void ShowForm() = 0;
    virtual void HideForm() = 0;
    virtual bool IsShown() const = 0;
};

class THeadlessStdCalcWizardView : public IStdCalcWizardView {
public:
    void Refresh() override { ++Refreshes; }
    void ShowForm() override { Shown = true; }
    void HideForm() override { Shown = false; }
    bool IsShown() const override { return Shown; }
    bool Shown = false;
    int Refreshes = 0;
};

using TStdCalcWizardViewMaker = std::function<std::unique_ptr<IStdCalcWizardView>(TStdCalcWizard&)>;

class TStdCalcWizard : public TManager, public IStdCalcWizard {
public:
    using TConfirmedEvent = std::function<void(
        IStdCalcWizard* wizard, const std::vector<TEvaluationProcess*>& created, TEvaluationProcess* standards)>;
    using TCalculatingEvent = std::function<void(IStdCalcWizard* wizard)>;

    // Raises an EHandledException for a chain that is not ready. requestFree: frees this wizard; run queued, after
    // a range notification that asked for it.
    TStdCalcWizard(TProcessChain* chain, bool logX, bool logY, TEvaluationProcess* source,
        const TStdCalcWizardViewMaker& viewMaker = {}, std::function<void()> requestFree = {});
    ~TStdCalcWizard() override;

    // ---- IStdCalcWizard
    void SetEvents(TConfirmedEvent confirmed, TCalculatingEvent calculating) override;
    void Show() override;
    bool IsVisible() const override { return m_form->IsShown(); }
    // Hides the form; a shown form tells the confirm event with nothing.
    void Close();

    // The OK button: runs every enabled step.
    void PerformCalculations();
    void HelpClick();

    TProcessChain* Chain() const { return m_chain; }
    TEvaluationProcess* Source() const { return m_source; }
    const std::vector<std::unique_ptr<TGroupController>>& Steps() const { return m_steps; }
    // The step of that kind, nil when not offered.
    template <class T> T* Step(TWizardStepKind kind) const
    {
        for (const auto& step : m_steps)
            if (step->Kind() == kind)
                return dynamic_cast<T*>(step.get());
        return nullptr;
    }
    int32_t InjectionCycle() const { return m_injectionCycle; }
    const QString& MethodText() const { return m_methodText; }
    const QString& BasedOnText() const { return m_basedOnText; }
    int FormHeight() const { return m_formHeight; }
    IStdCalcWizardView& Form() const { return *m_form; }

private:
    int AddStep(TWizardStepKind kind);
    std::unique_ptr<TGroupController> CreateStep(TWizardStepKind kind, int position);
    void ArrangeSteps();
    void ShowMethodText();
    double RatioMultiplier() const;
    void Changed();

    struct TRun;
    bool CheckStepResult(TRun& run, const QString& message, int32_t result, int32_t id, TEvaluationProcess*& target);
    // Closes what the run created, leaves first; the message names a process the chain keeps.
    void RollBack(TRun& run, const QString& message);
    void AbortCalculation(TRun& run);
    // The steps of PerformCalculations.
    bool CalcStep(TRun& run, const QString& message, int32_t result, TEvaluationProcess*& target);
    void CalcChromatics(TRun& run, TChromCalcController& chrom);
    void CalcKinetics(TRun& run, TKinCalcController& kinetic, bool hasRangeStep);
    void CalcRanges(TRun& run, TRangeCalcController& range);
    void CalcStandardCurve(TRun& run, TStdCalcController& curve);
    void NotifyClosed();

    TConfirmedEvent m_onConfirmed;
    TCalculatingEvent m_onCalculating;
    TProcessChain* m_chain;
    TEvaluationProcess* m_source;
    bool m_logX;
    bool m_logY;
    QString m_firstChannel = QStringLiteral("A");
    QString m_secondChannel = QStringLiteral("A");
    int32_t m_firstChromatic = 0;
    int32_t m_secondChromatic = 0;
    std::vector<std::unique_ptr<TGroupController>> m_steps;
    int32_t m_injectionCycle = 0;
    QString m_methodText;
    QString m_basedOnText;
    int m_formHeight = 0;
    bool m_running = false;
    bool m_arranging = false;
    std::function<void()> m_requestFree;
    std::unique_ptr<IStdCalcWizardView> m_form;
};

} // namespace kivo
