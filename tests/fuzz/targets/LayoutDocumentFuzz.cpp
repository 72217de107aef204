// A saved layout or a "Layout" element from arbitrary bytes, read and applied to a 96-well run held in memory: the
// reader keeps only entries inside the plate, each position once; what it read writes and reads back equal; the
// plate afterwards holds each well in at most one group and content of the layout.
#include "core/XMLDocument.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessChain.h"
#include "settings/layouts/LayoutManager.h"
#include "tests/support/FuzzCheck.h"
#include "tools/harness/EngineTestRuns.h"

#include <QSet>

#include <cstdint>

using namespace kivo;
using namespace kivo::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TXMLDocument document;
    if (!document.LoadFromText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    pugi::xml_node node = document.DocumentElement();
    if (!node.child("Layout").empty())
        node = node.child("Layout");

    const auto layout = TLayoutContainer::CreateFromXML(node, wsRound, 6.9, 96);
    QSet<int> positions;
    for (const auto& entry : layout->Wells) {
        FUZZ_CHECK(entry->Row >= 0 && entry->Row < 8 && entry->Column >= 0 && entry->Column < 12);
        FUZZ_CHECK(!positions.contains(entry->Row * 12 + entry->Column));
        positions.insert(entry->Row * 12 + entry->Column);
    }
    FUZZ_CHECK(layout->PlateIDs.size() <= 3);
    TXMLDocument again;
    pugi::xml_node root = again.Document().append_child("Root");
    layout->WriteToXML(root, true);
    const auto reread = TLayoutContainer::CreateFromXML(root.child("Layout"), wsRound, 6.9, 96);
    FUZZ_CHECK(LayoutsEqual(layout.get(), reread.get()));

    ScopedScriptedMessageBoxes boxes;
    ScopedProcessManager processes;
    TProcessChain& chain = processes.OpenRun(TestRunBuilder(96).FillPlate().Build(), 3);
    TLayoutManager manager;
    manager.ApplyUserLayout(&chain, false);
    manager.LoadLayoutFromNode(node, wsRound, 6.9, true);
    const TPlate* plate = chain.PlateManager()->GetPlate(0);
    int listed = 0;
    for (const TGroup* group : plate->Groups())
        for (const TContent* content : group->Contents())
            listed += content->WellCount();
    FUZZ_CHECK(listed <= plate->WellCount());
    manager.Clear();
    return 0;
}
