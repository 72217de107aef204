#pragma once
// The print generator's parts go to the real print job for the test's lifetime; the sink before it comes back.

#include "core/widgets/GuiRegistry.h"
#include "output/PrintContracts.h"
#include "output/widgets/PrintPartSink.h"

namespace kivo::test {

class ScopedPrinterPartSink {
public:
    ScopedPrinterPartSink() { InstallPrinterPartSink(); }
    ScopedPrinterPartSink(const ScopedPrinterPartSink&) = delete;
    ScopedPrinterPartSink& operator=(const ScopedPrinterPartSink&) = delete;

private:
    TScopedGuiMaker<TPrintPartSinkFactory> m_slot {Gui().PrintPartSink, Gui().PrintPartSink};
};

} // namespace kivo::test
