#pragma once
// The print generator's parts go to the real print job for the test's lifetime; the sink before it comes back.

#include "output/PrintContracts.h"
#include "output/widgets/PrintPartSink.h"

namespace kivo::test {

class ScopedPrinterPartSink {
public:
    ScopedPrinterPartSink()
        : m_saved(PrintPartSinkFactory())
    {
        InstallPrinterPartSink();
    }
    ~ScopedPrinterPartSink() { PrintPartSinkFactory() = m_saved; }
    ScopedPrinterPartSink(const ScopedPrinterPartSink&) = delete;
    ScopedPrinterPartSink& operator=(const ScopedPrinterPartSink&) = delete;

private:
    TPrintPartSinkFactory m_saved;
};

} // namespace kivo::test
