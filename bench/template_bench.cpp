// Reading and writing templates of growing size: objects linked to
// variables, the shape of a data-heavy label sheet.
//
// BM_OpenTemplate pairs, in the same loop and from the same file, a bare
// pugixml parse of the template's bytes (the least any reader must do)
// with our open of it (the document made, the file read, parsed and its
// objects, variables and fonts set up) and our close of it (the document
// destroyed). Counters: each side's time per template, open_ratio = our
// open / the bare parse, and close_per_open = our close / our open.
//
// BM_OpenTemplateXmlApi pairs the same way a bare pugixml parse of a
// template's UTF-8 bytes with the public open from XML text, as the print
// client opens (KVZOpenDocumentXMLW on the UTF-16 text, then
// KVZCloseDocument): by object count, and for the fixture full.mvdx
// (argument 0). open_ratio = our open / the bare parse.
//
// BM_SaveTemplate pairs, in the same loop, pugixml writing out a tree of
// the saved template (the least any writer must do) with our save of the
// open document as KVZSaveDocument makes it (the tree built from the
// objects, variables and formats, then written indented), short of the
// file itself. save_ratio = our save / pugixml's write.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "engine/api/korvane.h"
#include "engine/core/xml_helpers.h"
#include "engine/document/document.h"

namespace {

std::string MakeTemplate(int objects) {
  std::string xml = "<mirovaddocument docid='b'><labelform><labellayer><labelobjects>";
  std::string link;
  for (int i = 1; i <= objects; ++i) {
    const std::string id = std::to_string(i);
    xml += "<drawobj type='drawtext' id='" + id +
           "' left='0' top='0' right='100' bottom='100'><font facename='Arial' height='900'/>"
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

// Microseconds per iteration of a total measured over the run.
double MicrosEach(std::chrono::steady_clock::duration total, const benchmark::State& state) {
  return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
}

// Sets the counters of a pair timed in one loop: each side's microseconds
// per iteration and their ratio, ours over the peer's.
void CountPair(benchmark::State& state, std::chrono::steady_clock::duration peer,
               std::chrono::steady_clock::duration ours, const char* peer_name, const char* our_name,
               const char* ratio_name) {
  const double peer_us = MicrosEach(peer, state);
  const double our_us = MicrosEach(ours, state);
  state.counters[peer_name] = peer_us;
  state.counters[our_name] = our_us;
  state.counters[ratio_name] = peer_us > 0 ? our_us / peer_us : 0;
}

// A template written to a file of its own for the run, removed after.
class TemplateFile {
 public:
  explicit TemplateFile(int objects)
      : m_path("/tmp/kvz_template_bench_" + std::to_string(::getpid()) + "_" + std::to_string(objects) +
               ".mvdx") {
    const std::string xml = MakeTemplate(objects);
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    if (f != nullptr) {
      m_ok = std::fwrite(xml.data(), 1, xml.size(), f) == xml.size();
      m_ok = std::fclose(f) == 0 && m_ok;
    }
  }
  ~TemplateFile() { std::remove(m_path.c_str()); }
  TemplateFile(const TemplateFile&) = delete;
  TemplateFile& operator=(const TemplateFile&) = delete;

  bool ok() const { return m_ok; }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  bool m_ok = false;
};

void BM_OpenTemplate(benchmark::State& state) {
  const TemplateFile file(static_cast<int>(state.range(0)));
  if (!file.ok()) {
    state.SkipWithError("the template file cannot be written");
    return;
  }
  const platform::UString path = platform::FromUtf8(file.path());
  using Clock = std::chrono::steady_clock;
  Clock::duration bare{}, open{}, close{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      pugi::xml_document parsed;
      benchmark::DoNotOptimize(parsed.load_file(file.path().c_str()));
    }
    const auto t1 = Clock::now();
    auto doc = std::make_unique<CMVDocument>();
    if (!doc->Open(path)) {
      state.SkipWithError("the template does not open");
      return;
    }
    const auto t2 = Clock::now();
    doc.reset();
    const auto t3 = Clock::now();
    bare += t1 - t0;
    open += t2 - t1;
    close += t3 - t2;
  }
  CountPair(state, bare, open, "parse_us", "open_us", "open_ratio");
  CountPair(state, open, close, "open_us", "close_us", "close_per_open");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenTemplate)->RangeMultiplier(8)->Range(8, 32768)->Unit(benchmark::kMicrosecond);

void BM_OpenTemplateXmlApi(benchmark::State& state) {
  std::string utf8;
  if (state.range(0) == 0) {
    std::ifstream in(KVZ_FULL_TEMPLATE, std::ios::binary);
    utf8.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    utf8 = MakeTemplate(static_cast<int>(state.range(0)));
  }
  const platform::UString text = platform::FromUtf8(utf8);
  using Clock = std::chrono::steady_clock;
  Clock::duration bare{}, open{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      pugi::xml_document parsed;
      benchmark::DoNotOptimize(parsed.load_buffer(utf8.data(), utf8.size()));
    }
    const auto t1 = Clock::now();
    int handle = 0;
    if (KVZOpenDocumentXMLW(text.c_str(), &handle, 0) != KVZ_OK) {
      state.SkipWithError("the template does not open");
      return;
    }
    KVZCloseDocument(handle);
    const auto t2 = Clock::now();
    bare += t1 - t0;
    open += t2 - t1;
  }
  CountPair(state, bare, open, "parse_us", "open_us", "open_ratio");
}
BENCHMARK(BM_OpenTemplateXmlApi)->Arg(0)->Arg(8)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond);

void BM_SaveTemplate(benchmark::State& state) {
  CMVDocument doc;
  if (!doc.LoadFromXmlText(platform::FromUtf8(MakeTemplate(static_cast<int>(state.range(0)))))) {
    state.SkipWithError("the template does not open");
    return;
  }
  pugi::xml_document saved;
  doc.WriteXml(saved, true);
  using Clock = std::chrono::steady_clock;
  Clock::duration bare{}, save{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(XmlDocumentText(saved, true));
    const auto t1 = Clock::now();
    {
      pugi::xml_document tree;
      doc.WriteXml(tree, true);
      benchmark::DoNotOptimize(XmlDocumentText(tree, true));
    }
    const auto t2 = Clock::now();
    bare += t1 - t0;
    save += t2 - t1;
  }
  CountPair(state, bare, save, "write_us", "save_us", "save_ratio");
}
BENCHMARK(BM_SaveTemplate)->Arg(8)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond);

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
