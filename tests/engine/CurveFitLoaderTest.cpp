#include "engine/CurveFitLoader.h"
#include "core/GlobalPaths.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace kivo;
using namespace std::chrono_literals;

namespace {

const QString kUserText = "Curve fit package not found! No standards calculation possible! Please contact support!";

TCurveFitLoaderOptions quickOptions(const QString& path)
{
    TCurveFitLoaderOptions o;
    o.libraryPath = path;
    o.failedWaitInterval = 5ms;
    o.loadWaitInterval = 1000ms; // a wait that ends early when the load ends
    return o;
}

} // namespace

TEST(CurveFitLoader, LoadsTheLibraryBesideTheProgram)
{
    // Tests run from build/tests, so ../lib/kivo is the build tree's library folder.
    ASSERT_FALSE(DefaultCurveFitLibraryPath().isEmpty());
    EXPECT_TRUE(QDir::isAbsolutePath(DefaultCurveFitLibraryPath()));
    test::ScopedRecordingErrors errors;
    TCurveFitLoader loader; // GetCurveFitMgr starts the loader itself
    ICurveFitManager* manager = loader.GetCurveFitMgr();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(loader.LoadFailed());
    EXPECT_EQ(loader.GetCurveFitMgr(), manager);
    EXPECT_TRUE(loader.CurveFitVersion().startsWith("CurveFitPackage 1.0.0"));
    EXPECT_EQ(loader.MathLibVersion(), "Eigen 3.4.0");
    EXPECT_EQ(manager->GetFitterCount(), 9);
    EXPECT_EQ(errors.Count(), 0);

    // A fit across the boundary, and its result used after the fitter is gone.
    std::unique_ptr<TCurveFitResult> result;
    {
        auto fitter = manager->GetFitterByName("ftLinReg");
        ASSERT_NE(fitter, nullptr);
        TFitObj settings;
        const std::vector<double> x = {1, 2, 3}, y = {3, 5, 7};
        ASSERT_EQ(fitter->Fit(x, y, 1, settings), 0);
        ASSERT_EQ(fitter->GetResult(result), 4);
    }
    double v;
    EXPECT_EQ(result->CalcY(v, 2.5), 15);
    EXPECT_DOUBLE_EQ(v, 6);
    EXPECT_EQ(result->GetParameterTable()->GetName(2), "r²");
}

TEST(CurveFitLoader, MissingOrForeignLibraryGivesNoManagerAndOneMessage)
{
    test::TempDir dir;
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"missing file", dir.Path() + "/libCurveFitPackage.so"},
        {"wrong interface version", QStringLiteral(KIVO_BINARY_DIR) + "/tests/fixtures/libcurvefit_wrong_abi.so"},
        {"not a library", QStringLiteral(KIVO_SOURCE_DIR) + "/tests/engine/CurveFitLoaderTest.cpp"},
        {"relative path", "lib/kivo/libCurveFitPackage.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedRecordingErrors errors;
        TCurveFitLoader loader(quickOptions(c.path));
        loader.StartCurveFitLoader();
        EXPECT_EQ(loader.GetCurveFitMgr(), nullptr);
        EXPECT_EQ(loader.GetCurveFitMgr(), nullptr);
        EXPECT_TRUE(loader.LoadFailed());
        ASSERT_EQ(errors.Count(), 1);
        const auto e = errors.Last();
        EXPECT_TRUE(e.Handled);
        EXPECT_EQ(e.Message, "Error loading curve fit package!");
        EXPECT_EQ(e.UserText, kUserText);
        EXPECT_EQ(e.MethodName, "Process.GetCurveFitMgr");
        EXPECT_EQ(e.Sender, "TProcessManager");
        EXPECT_TRUE(e.Show);
        EXPECT_TRUE(loader.CurveFitVersion().isEmpty());
    }
}

TEST(CurveFitLoader, WaitsForFailedLoadsOnlyAsLongAsTold)
{
    test::ScopedRecordingErrors errors;
    TCurveFitLoaderOptions o = quickOptions("/nonexistent/libCurveFitPackage.so");
    o.failedWaitInterval = 40ms;
    TCurveFitLoader loader(o);
    EXPECT_EQ(loader.GetCurveFitMgr(), nullptr); // fails during its own load attempt
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(loader.GetCurveFitMgr(), nullptr); // then waits 5 x 40 ms for a new attempt
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 190ms);
    EXPECT_EQ(errors.Count(), 1);
}

TEST(CurveFitLoader, MaxIterationsFromTheIniReachTheLibrary)
{
    const int saved = CurveFitMaxIterations;
    const struct {
        int ini, used;
    } cases[] = {{200, 200}, {500, 500}, {3, 10}, {200000, 10000}};
    for (const auto& c : cases) {
        CurveFitMaxIterations = c.ini;
        EXPECT_EQ(CurrentCurveFitConfig().maxIterations, c.used) << c.ini;
    }
    CurveFitMaxIterations = saved;

    // A noisy 4-parameter curve that needs more than 10 iterations fails with state 6 at the lowest setting.
    std::vector<double> x, y;
    for (int i = 0; i < 8; ++i) {
        x.push_back(0.01 * std::pow(10.0, i * 4 / 7.0));
        y.push_back(100 + 2000 / (1 + std::pow(30 / x.back(), 2.5)) + ((i * 7) % 5 - 2) * 15);
    }
    auto fit = [&](int maxIterations) {
        TCurveFitLoaderOptions o;
        o.config = [maxIterations] { return CurveFitConfig {maxIterations}; };
        TCurveFitLoader loader(o);
        ICurveFitManager* m = loader.GetCurveFitMgr();
        EXPECT_NE(m, nullptr);
        auto fitter = m->GetFitterByName("4-Parameter fit");
        TFitObj settings;
        EXPECT_EQ(fitter->Fit(x, y, 1, settings), 0);
        std::unique_ptr<TCurveFitResult> r;
        const uint8_t state = fitter->GetResult(r);
        return std::make_pair(int(state), r->GetDiagnostics().iterations);
    };
    const auto [state, iterations] = fit(200);
    ASSERT_EQ(state, 4);
    ASSERT_GT(iterations, 10);
    EXPECT_EQ(fit(1).first, 6); // clamped to 10
}
