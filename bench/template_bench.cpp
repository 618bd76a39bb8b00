// Reading and writing templates of growing size: objects linked to
// variables, the shape of a data-heavy label sheet.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/document/document.h"

namespace {

std::string MakeTemplate(int objects) {
  std::string xml = "<mirovaddocument docid='b'><labelform><labellayer><labelobjects>";
  std::string link;
  for (int i = 1; i <= objects; ++i) {
    const std::string id = std::to_string(i);
    xml += "<drawobj type='drawtext' id='" + id +
           "' left='0' top='0' right='100' bottom='100'><font size='900'/>"
           "</drawobj>";
    link += ":" + id + "," + id;
  }
  xml += "</labelobjects><objvarlink link='" + link + "'/></labellayer><variables>";
  for (int i = 1; i <= objects; ++i)
    xml += "<variable type='serial' id='" + std::to_string(i) + "' data='MQ=='/>";
  xml +=
      "</variables></labelform><database><Connection type='1'><fields/></Connection></database>"
      "</mirovaddocument>";
  return xml;
}

void BM_OpenTemplateXml(benchmark::State& state) {
  const platform::UString xml = platform::FromUtf8(MakeTemplate(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    CMVDocument doc;
    benchmark::DoNotOptimize(doc.LoadFromXmlText(xml));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenTemplateXml)->RangeMultiplier(8)->Range(8, 32768)->Complexity();

void BM_WriteTemplateXml(benchmark::State& state) {
  CMVDocument doc;
  doc.LoadFromXmlText(platform::FromUtf8(MakeTemplate(static_cast<int>(state.range(0)))));
  platform::UString out;
  for (auto _ : state) {
    doc.GetXml(out);
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteTemplateXml)->RangeMultiplier(8)->Range(8, 32768)->Complexity();

}  // namespace
