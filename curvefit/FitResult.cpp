/*
 * Builds the result object of a fit, keeps its ECx entries in step with its parameter table, and
 * recycles the memory such objects occupy. The constructor completes the model's numbers, then
 * fills the table with the model parameters first and the ECx entries after them, in the order of
 * m_percents. The later edits rely on that layout: entry ParamCount + k belongs to m_percents[k],
 * so table and list must change together. The class's own new and delete work on a store per
 * thread, which needs no lock.
 */
#include "curvefit/FitResult.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
// Without the sanitizer header both macros only evaluate and discard their arguments, so the
// callers need no condition of their own.
#define ASAN_POISON_MEMORY_REGION(block, size) ((void)(block), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(block, size) ((void)(block), (void)(size))
#endif

namespace kivo::cf {

namespace {

// The blocks of dropped results a thread keeps for its next results. Trivially destructible, so that a result
// dropped while the thread ends (after the release below) still finds it; it then frees its block at once.
struct TResultBlocks {
    static constexpr int kKept = 8;
    // The first count slots hold raw storage of exactly sizeof(TFitResult) bytes, whose objects
    // are already destroyed.
    void* blocks[kKept];
    int count;
    bool closed;
};
thread_local TResultBlocks t_resultBlocks {};

// Frees a thread's kept blocks when it ends; made in a thread by its first use.
struct TResultBlocksRelease {
    // Not read: writing it is the use that constructs the object in a thread and so registers its
    // destructor.
    bool armed = false;
    TResultBlocksRelease() = default;
    TResultBlocksRelease(const TResultBlocksRelease&) = delete;
    TResultBlocksRelease& operator=(const TResultBlocksRelease&) = delete;
    ~TResultBlocksRelease()
    {
        TResultBlocks& kept = t_resultBlocks;
        // Set before the blocks are freed: a result dropped later in this thread must not be kept,
        // as nothing would release it. New results then find count at 0 and use the heap.
        kept.closed = true;
        while (kept.count > 0) {
            void* block = kept.blocks[--kept.count];
            ASAN_UNPOISON_MEMORY_REGION(block, sizeof(TFitResult));
            ::operator delete(block);
        }
    }
};
thread_local TResultBlocksRelease t_resultBlocksRelease;

} // namespace

void* TFitResult::operator new(std::size_t size)
{
    TResultBlocks& kept = t_resultBlocks;
    // A derived class of another size arrives here too; a kept block would not fit it.
    if (size != sizeof(TFitResult) || kept.count == 0)
        return ::operator new(size);
    void* block = kept.blocks[--kept.count];
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    return block;
}

void TFitResult::operator delete(void* block, std::size_t size) noexcept
{
    TResultBlocks& kept = t_resultBlocks;
    // The block joins the store of the thread that drops the result, whichever thread allocated
    // it. With 8 blocks kept, a ninth goes back to the heap.
    if (size != sizeof(TFitResult) || kept.closed || kept.count == TResultBlocks::kKept) {
        ::operator delete(block);
        return;
    }
    // The first block kept sets up its release at the thread's end.
    if (kept.count == 0)
        t_resultBlocksRelease.armed = true;
    kept.blocks[kept.count++] = block;
    // A result used after it was dropped is still caught under the address sanitizer.
    ASAN_POISON_MEMORY_REGION(block, size);
}

// Values outside 1 to 99 are dropped and duplicates merged, so {90, 0, 10, 90} gives 10, 50, 90.
// An empty request still gives 50.
TPercentList NormalisedPercents(const std::vector<int>& requested)
{
    TPercentList out;
    out.reserve(qsizetype(requested.size()) + 1);
    for (int p : requested)
        if (p >= 1 && p <= 99)
            out.push_back(p);
    out.push_back(50);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

TFitResult::TFitResult(TFitModel model, const QString& midpointName, TPercentList percents, int ecNameIndex,
    const FitDiagnostics& diagnostics, const std::vector<QString>* names)
    : m_model(std::move(model))
    , m_midpointName(midpointName)
    , m_percents(std::move(percents))
    , m_ecNameIndex(ecNameIndex)
    , m_diagnostics(diagnostics)
    , m_table(m_model.type, this)
{
    const int count = ParamCount(m_model.type);
    // Missing parameters become NaN and surplus ones are cut, so the loops below can index all
    // count of them.
    m_model.params.resize(count, kNaN);
    if (!m_model.valid) {
        std::fill(m_model.params.begin(), m_model.params.end(), kNaN);
        m_model.knotX.clear();
        m_model.knotY.clear();
        m_model.xSwitch = kNaN;
    }
    // Comes after the resizing and clearing above, so that it works on the final numbers.
    m_model.Prepare();
    const ParamNameList ownNames = ParamNames(m_model.type, m_midpointName);
    m_table.Reserve(count + (hasECEntries() ? int(m_percents.size()) : 0));
    // A list of any other length is ignored as a whole. If the table refuses a single given name,
    // that parameter is added under the model's own name instead.
    const bool renamed = names && int(names->size()) == count;
    for (int i = 0; i < count; ++i)
        if (!m_table.AddParameter(renamed ? (*names)[size_t(i)] : ownNames[size_t(i)], m_model.params[i]))
            m_table.AddParameter(ownNames[size_t(i)], m_model.params[i]);
    if (hasECEntries()) {
        // Keeps the percents whose entry was added, in place.
        qsizetype kept = 0;
        // kept never passes k, so no percent is overwritten before it is read. If the entry for 10
        // is refused in 10, 50, 90, the list becomes 50, 90.
        for (qsizetype k = 0; k < m_percents.size(); ++k)
            if (m_table.AddParameter(ecName(m_percents[k]), ECValue(m_percents[k])))
                m_percents[kept++] = m_percents[k];
        m_percents.resize(kept);
    }
}

QString TFitResult::GetEquation() const
{
    return GetFitEquationText(m_model.type, m_model.xLog, m_model.yLog);
}

QString TFitResult::ecName(int percent) const
{
    // "EC1" ... "IC99", made once: the tables share them instead of allocating a name per result.
    static const auto names = [] {
        // A percent is its own index; slot 0 stays empty.
        std::array<std::array<QString, 100>, 2> n;
        for (int p = 1; p <= 99; ++p) {
            n[0][size_t(p)] = QStringLiteral("EC") + QString::number(p);
            n[1][size_t(p)] = QStringLiteral("IC") + QString::number(p);
        }
        return n;
    }();
    return names[m_ecNameIndex == 1 ? 1 : 0][size_t(percent)];
}

double TFitResult::ECValue(int percent) const
{
    if (m_model.type != ftDoseResp || !m_model.valid || percent < 1 || percent > 99)
        return kNaN;
    // The fabs makes rising and falling curves give the same x for a percent. With ip = 10 and
    // slope 2 or -2, EC90 is 10 * (90/10)^(1/2) = 30.
    const double ip = m_model.params[2], slope = m_model.params[1];
    // pow(1, y) is 1 for every y: EC50 is IP.
    const double x
        = percent == 50 ? ip : ip * std::pow(double(percent) / double(100 - percent), 1.0 / std::fabs(slope));
    // Written as a negation so that a NaN x or bound fails the test as well.
    if (!(x >= m_model.lo - m_model.tol && x <= m_model.hi + m_model.tol))
        return kNaN;
    return x;
}

void TFitResult::SetECNameIndex(int index)
{
    // Stored even without ECx entries, so that ECNameIndex and a clone report it.
    m_ecNameIndex = index;
    if (!hasECEntries())
        return;
    const int first = ParamCount(m_model.type);
    for (qsizetype k = 0; k < m_percents.size(); ++k)
        m_table.SetNameAt(first + int(k), ecName(m_percents[k]));
}

bool TFitResult::AddECValue(int percent)
{
    if (!hasECEntries() || percent < 1 || percent > 99
        || std::find(m_percents.begin(), m_percents.end(), percent) != m_percents.end())
        return false;
    // The position keeps the list ascending: adding 20 to 10, 50, 90 gives k = 1, and the table
    // entry goes to the same place after the parameters.
    const auto at = std::lower_bound(m_percents.begin(), m_percents.end(), percent);
    const int k = int(at - m_percents.begin());
    // The table goes first because it can refuse the entry; the list is then still unchanged.
    if (!m_table.AddParameter(ecName(percent), ECValue(percent), ParamCount(m_model.type) + k))
        return false;
    m_percents.insert(m_percents.begin() + k, percent);
    return true;
}

bool TFitResult::RemoveECValue(const QString& name)
{
    if (!hasECEntries())
        return false;
    const int first = ParamCount(m_model.type);
    const int i = m_table.IndexOf(name);
    // Indexes below first are the model's own parameters, which cannot be removed here.
    if (i < first)
        return false;
    const qsizetype k = i - first;
    // 50 is a fixed member of the list of a 4-parameter fit.
    if (m_percents[k] == 50)
        return false;
    m_table.RemoveAt(i);
    m_percents.erase(m_percents.begin() + k);
    return true;
}

std::unique_ptr<TCurveFitResult> TFitResult::Clone() const
{
    // Read from the table rather than made anew, so that renamed parameters carry over.
    std::vector<QString> names;
    const int count = ParamCount(m_model.type);
    for (int i = 0; i < count; ++i)
        names.push_back(m_table.GetName(i));
    // The constructor computes the ECx values again from the copied model and gives their entries
    // standard names.
    auto copy = std::make_unique<TFitResult>(m_model, m_midpointName, m_percents, m_ecNameIndex, m_diagnostics, &names);
    // Renamed ECx entries keep their names in the copy.
    for (int i = count; i < m_table.GetCount() && i < copy->m_table.GetCount(); ++i)
        copy->m_table.SetNameAt(i, m_table.GetName(i));
    // The constructor takes no such setting, so it is carried over separately.
    copy->m_table.SelectDisplayList(m_table.IsDisplayList());
    return copy;
}

} // namespace kivo::cf
