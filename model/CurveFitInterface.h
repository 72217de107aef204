#pragma once
// The contract between the program and the curve-fit library (libCurveFitPackage.so), which the engine loads at
// run time: the interfaces, the result records the fit processes fill, and the program's own parameter table.
// The library compiles against this header, so it stays free of anything but QtCore and pugixml.

#include "core/BaseClasses.h"
#include "model/FitObj.h"
#include "model/FitTypes.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kivo {

// Raised whenever a declaration below changes in a way that breaks a library built against the old one.
inline constexpr int KIVO_CURVEFIT_ABI = 1;

struct CurveFitConfig {
    int maxIterations = 200;
};

struct FitDiagnostics {
    int iterations = 0, evaluations = 0;
    double sse = NAN, condition = NAN;
    uint8_t solverStatus = 0;
};

class TCurveFitResult;

class IFitParameterTable {
public:
    virtual ~IFitParameterTable() = default;
    virtual int GetCount() const = 0; // of the current list
    virtual TFitType GetFitType() const = 0;
    virtual QString GetName(int index) const = 0; // "" out of range
    virtual double GetValue(int index) const = 0; // NaN out of range
    virtual double GetValueByName(const QString& name) const = 0; // case-insensitive, NaN when missing
    virtual bool Rename(const QString& oldName, const QString& newName) = 0;
    virtual int GetState() const = 0; // always 0
    virtual bool IsDisplayList() const = 0;
    virtual void SelectDisplayList(bool display) = 0;
    virtual TCurveFitResult* GetFitObject() = 0; // nullptr for the program's own tables
};

// Status codes of CalcY and CalcX.
enum : uint8_t {
    cfNotComputable = 1,
    cfBelowStdRange = 8,
    cfAboveStdRange = 9,
    cfBelowYRange = 10,
    cfAboveYRange = 11,
    cfAmbiguous = 14,
    cfComputed = 15,
};

class TCurveFitResult {
public:
    virtual ~TCurveFitResult() = default;
    virtual bool IsValid() const = 0;
    virtual bool IsXLog() const = 0;
    virtual bool IsYLog() const = 0;
    virtual TFitType GetFitType() const = 0;
    virtual QString GetEquation() const = 0;
    virtual IFitParameterTable* GetParameterTable() = 0; // owned by the result
    virtual uint8_t CalcY(double& y, double x) const = 0; // 15 = computed
    virtual uint8_t CalcX(double& x, double y) const = 0; // 15 = computed
    virtual void SetECNameIndex(int index) = 0; // 0 "EC", 1 "IC"
    virtual bool AddECValue(int percent) = 0;
    virtual bool RemoveECValue(const QString& name) = 0;
    virtual std::unique_ptr<TCurveFitResult> Clone() const = 0;
    virtual FitDiagnostics GetDiagnostics() const = 0; // for the log only
};

class ICurveFitter {
public:
    virtual ~ICurveFitter() = default;
    virtual TFitType GetFitType() const = 0;
    virtual uint8_t Fit(std::span<const double> x, std::span<const double> y, int mode,
        const TFitObj& settings)
        = 0; // 0, or an error code 1..6
    virtual uint8_t GetResult(std::unique_ptr<TCurveFitResult>& result) = 0; // fit state, 4 = OK
    virtual void SetForceThroughZero(bool on) = 0;
    virtual QString GetMidpointName() const = 0;
    virtual bool SetMidpointName(const QString& name) = 0;
};

struct TResultRecGrp;
struct TResultRecChrom;
using TResultRecChromArray = std::vector<TResultRecChrom>;

class ICurveFitManager {
public:
    virtual ~ICurveFitManager() = default;
    virtual QString GetVersion() const = 0;
    virtual QString GetMathLibVersion() const = 0;
    virtual int GetFitterCount() const = 0;
    virtual std::unique_ptr<ICurveFitter> GetFitter(int index) const = 0;
    virtual std::unique_ptr<ICurveFitter> GetFitterByName(const QString& name) const = 0;
    virtual bool SaveResults(const TResultRecChromArray& results, pugi::xml_node parent) const = 0;
    virtual bool LoadResults(pugi::xml_node node, TResultRecChromArray& results) const = 0;
};

// The fit of one plate group.
struct TResultRecGrp {
    std::unique_ptr<TCurveFitResult> result; // none until fitted
    QString name;
    int32_t number = 0; // LettersToNumber(name)
    double xMin = 1.7e308, xMax = 0; // standards' concentration range
    std::vector<double> x, y, deviations; // one per standard point, ascending x
    QStringList names;
    std::vector<TCellArray> cells; // never saved
    bool hasResult = false;
    uint8_t fitState = 0;
};
struct TResultRecChrom {
    std::vector<TResultRecGrp> groups;
    QString channel, chromatic;
};

// The fit of one well's kinetic curve.
struct TResultRecWell {
    std::unique_ptr<TCurveFitResult> result;
    QString name;
    int32_t number = 0;
    TDArray values;
    uint8_t fitState = 0;
};
struct TResultRecChromWell {
    std::vector<TResultRecWell> wells;
    QString channel, chromatic;
};
using TResultRecGrpArray = std::vector<TResultRecGrp>;
using TResultRecWellArray = std::vector<TResultRecWell>;
using TResultRecChromWellArray = std::vector<TResultRecChromWell>;

// The fit state (an index of FitErrorTexts) for an error code of ICurveFitter::Fit; 0 for any other code.
uint8_t FitErrorToFitState(uint8_t code);

// The program's own parameter table (the enzyme kinetics results build on it): a full list and a display list;
// names are unique without regard to case.
class TParameterTable : public TNoRefCountInterfacedObject, public IFitParameterTable {
public:
    explicit TParameterTable(TFitType fitType);

    // False when the full list has the name already. Inserts at index into the full list (appends at -1 or an
    // index beyond the end) and, when shown, appends to the display list.
    virtual bool AddParameter(const QString& name, bool show, double value, int index = -1);
    void SelectList(bool display) { SelectDisplayList(display); }
    bool IsDisplayListSelected() const { return IsDisplayList(); }

    int GetCount() const override;
    TFitType GetFitType() const override { return m_fitType; }
    QString GetName(int index) const override;
    double GetValue(int index) const override;
    double GetValueByName(const QString& name) const override;
    // Renames in both lists, keeping the values; false for a missing name or one another entry has.
    bool Rename(const QString& oldName, const QString& newName) override;
    int GetState() const override { return 0; }
    bool IsDisplayList() const override { return m_displayCurrent; }
    void SelectDisplayList(bool display) override { m_displayCurrent = display; }
    TCurveFitResult* GetFitObject() override { return nullptr; }

private:
    struct Entry {
        QString name;
        TDoubleObj value;
    };
    const std::vector<Entry>& current() const { return m_displayCurrent ? m_display : m_full; }

    std::vector<Entry> m_full;
    std::vector<Entry> m_display;
    bool m_displayCurrent = false;
    TFitType m_fitType;
};

} // namespace kivo
