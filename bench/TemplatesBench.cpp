// Listing 200 templates of 50 KB each (headers only) must stay under 250 ms; applying a template of 20 process
// objects to a run opened without settings under 30 ms.
#include "settings/templates/Templates.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "tests/data/DalFixture.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

using namespace kivo;

namespace TemplatesBench {

// Maps a store name to its native folder and creates the folder with its parents. mkpath also
// succeeds on an existing folder, so repeated calls do no harm.
QString storeFolder(const QString& store)
{
    const QString folder = NativePath(GetDALInterface()->GetDirPath(store));
    QDir().mkpath(folder);
    return folder;
}

// A protocol template of `objects` process objects whose attributes fill about `bytes` bytes.
std::unique_ptr<TTemplateXMLFile> makeTemplate(const QString& name, int objects, int bytes, const QString& protocol)
{
    auto made = std::make_unique<TTemplateXMLFile>(name, ttProtocol);
    made->Description = QStringLiteral("benchmark template");
    made->AllowedMethods = {MESSID_ABSORP, MESSID_SPECTRO};
    made->AssignedProtocols = {protocol};
    // One attribute is written as about 92 bytes.
    const int attributes = std::max(1, bytes / 92 / objects);
    // Integer division rounds down: 51200 bytes over 5 objects give 556 / 5 = 111 attributes each,
    // 40960 over 20 give 445 / 20 = 22. The floor of 1 keeps an object from being empty when bytes
    // is small.
    for (int o = 0; o < objects; ++o) {
        // Object 0 is the chain itself, the others are blank corrections named by their index, so
        // 20 objects are one chain and 19 corrections.
        auto object = std::make_unique<TTemplateSettingObject>(
            o == 0 ? QStringLiteral("TProcessChain") : QStringLiteral("Process%1").arg(o),
            o == 0 ? QStringLiteral("TProcessChain") : QStringLiteral("TBlankCorrection"));
        for (int a = 0; a < attributes; ++a)
            object->Attributes.push_back({QStringLiteral("Attribute%1").arg(a),
                QStringLiteral("value %1 of %2").arg(a).arg(o), QStringLiteral("256")});
        made->Objects.push_back(std::move(object));
    }
    return made;
}

// Writes the files once, untimed, then reloads them through the same manager in each iteration.
void BM_LoadTemplates200x50KB(benchmark::State& state)
{
    test::GeneratedRunAccess access;
    storeFolder(MethodTemplateDBName);
    storeFolder(CommonTemplateDBName);
    const QString user = storeFolder(UserTemplateDBName);
    // The number is padded to three digits, Template 000 to Template 199; the fileKB counter below
    // opens the first of them by that name in the user store.
    for (int i = 0; i < 200; ++i)
        if (!makeTemplate(QStringLiteral("Template %1").arg(i, 3, 10, QLatin1Char('0')), 5, 50 * 1024,
                QStringLiteral("P%1").arg(i))
                 ->SaveTemplate(false)) {
            state.SkipWithError("cannot write the templates");
            return;
        }
    TTemplateManager manager;
    for (auto _ : state) {
        manager.LoadTemplates(MESSID_ABSORP, false, true);
        benchmark::DoNotOptimize(manager.TemplateCount());
    }
    // LoadTemplates has to replace the manager's list: if entries of an earlier iteration stayed,
    // the count would exceed 200.
    if (manager.TemplateCount() != 200)
        state.SkipWithError("not every template was listed");
    state.counters["fileKB"] = double(QFile(user + QStringLiteral("/Template 000.xml")).size()) / 1024.0;
}
BENCHMARK(BM_LoadTemplates200x50KB)->Unit(benchmark::kMillisecond);

// The template is assigned to the protocol ABS Standard, the same name the run is opened with; the
// two strings must stay equal for the template to be found.
void BM_ApplyTemplateOnOpen20Processes(benchmark::State& state)
{
    test::GeneratedRunAccess access;
    storeFolder(MethodTemplateDBName);
    storeFolder(CommonTemplateDBName);
    storeFolder(UserTemplateDBName);
    const QString runs = storeFolder(TestRunSettingsDBName);
    if (!makeTemplate(QStringLiteral("Twenty"), 20, 20 * 2 * 1024, QStringLiteral("ABS Standard"))
             ->SaveTemplate(false)) {
        state.SkipWithError("cannot write the template");
        return;
    }
    const TIDString run {QStringLiteral("1"), QStringLiteral("Operator1")};
    // The settings file of run 1, whose number is also the ID in run above.
    const QString written = runs + QStringLiteral("/TestrunProp1.xml");
    TTemplateManager manager;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this removal the second iteration would already find settings for the run. On
        // the first there is nothing to remove, and the result is ignored.
        QFile::remove(written);
        state.ResumeTiming();
        // Any result but 6 ends the benchmark with an error, so a call that did something else is
        // not reported as a timing.
        if (manager.ApplyTemplateOnOpen(QStringLiteral("ABS Standard"), stTestrun, run, MESSID_ABSORP, false, false)
            != 6) {
            state.SkipWithError("the template was not applied");
            return;
        }
    }
}
BENCHMARK(BM_ApplyTemplateOnOpen20Processes)->Unit(benchmark::kMillisecond);

} // namespace TemplatesBench
