// Loads stored fit results from arbitrary bytes. Whatever loads must compute without harm, save, and load back
// to the same text.
#include "curvefit/CurveFitManager.h"
#include "tests/support/FuzzXml.h"

#include <cstdint>
#include <cstdlib>

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size))
        return 0;
    const cf::TCurveFitManager manager(CurveFitConfig {});
    TResultRecChromArray results;
    if (!manager.LoadResults(doc.document_element(), results))
        return 0;
    for (TResultRecChrom& chrom : results)
        for (TResultRecGrp& grp : chrom.groups) {
            if (!grp.result)
                continue;
            TCurveFitResult& r = *grp.result;
            for (double v : {-1.0, 0.0, 1e-3, 0.5, 1.0, 7.0, 1e3, 1e300}) {
                double out;
                r.CalcY(out, v);
                r.CalcX(out, v);
            }
            IFitParameterTable* t = r.GetParameterTable();
            for (int i = -1; i <= t->GetCount(); ++i)
                t->GetValueByName(t->GetName(i));
            r.GetEquation();
            r.Clone();
        }
    pugi::xml_document first, second;
    if (!manager.SaveResults(results, first))
        std::abort();
    TResultRecChromArray again;
    if (!manager.LoadResults(first.document_element(), again) || !manager.SaveResults(again, second))
        std::abort();
    if (test::XmlText(first) != test::XmlText(second))
        std::abort();
    // Changes made after loading survive as well.
    for (TResultRecChrom& chrom : again)
        for (TResultRecGrp& grp : chrom.groups)
            if (grp.result) {
                grp.result->AddECValue(20);
                grp.result->RemoveECValue(QStringLiteral("EC10"));
                grp.result->SetECNameIndex(1);
            }
    pugi::xml_document third;
    if (!manager.SaveResults(again, third))
        std::abort();
    return 0;
}
