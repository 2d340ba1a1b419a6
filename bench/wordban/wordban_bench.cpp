// The name check scans both word lists with substring searches for each of its three
// variants; these figures show how long one check takes on the main thread.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/MessageFormat.h"
#include "settings/WordBanClass.h"

namespace {

std::vector<std::string> Shipped(const std::string& name) {
  std::ifstream in(std::string(VARNOK_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return WordBanClass::SplitWordList(s.str());
}

// The shipped lists repeated with numbered copies of every word, `times` times.
WordBanClass Filter(int times) {
  std::vector<std::string> banned, allowed;
  for (const char* lang : {"ko", "en", "ja", "zhrcn", "zhrtw"}) {
    for (const std::string& w : Shipped(std::string("jd911_") + lang + ".bwf")) banned.push_back(w);
  }
  allowed = Shipped("jd902.bwf");
  std::vector<std::string> b2, a2;
  for (int k = 0; k < times; ++k) {
    for (const std::string& w : banned) if (!w.empty()) b2.push_back(w + std::to_string(k));
    for (const std::string& w : allowed) if (!w.empty()) a2.push_back(w + std::to_string(k));
  }
  return WordBanClass(b2, a2);
}

void BM_NameCheck(benchmark::State& state) {
  WordBanClass filter = Filter(static_cast<int>(state.range(0)));
  const std::vector<std::string> names = {"김철수123", "badminton_kid", "a.d.m.i.n", "たなか", "小明", "운1영2자"};
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(filter.CheckBanWord(names[k++ % names.size()]));
  }
  state.counters["banned"] = static_cast<double>(filter.BannedWords().size());
  state.counters["allowed"] = static_cast<double>(filter.AllowedWords().size());
}
BENCHMARK(BM_NameCheck)->Arg(1)->Arg(100);

void BM_FormatChecked(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatChecked("Maintenance starts in %d%s and lasts about %d%s.", {3, "h", 45, "m"}));
  }
}
BENCHMARK(BM_FormatChecked);

}  // namespace

BENCHMARK_MAIN();
