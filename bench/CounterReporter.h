// Keeps Google Benchmark's console output and remembers one counter and the
// real time of every repetition of each benchmark, for the ratio lines a
// program prints after its runs: the minimum and the median over the
// repetitions, never one repetition alone.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Minimum and median of a set of figures; zeros when there are none.
struct Spread {
  double min = 0;
  double median = 0;
  size_t count = 0;
  explicit operator bool() const { return count > 0; }
};

inline Spread spreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.min = v.front();
  s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  s.count = v.size();
  return s;
}

// Adds "--benchmark_repetitions=<n>" and random interleaving of the
// repetitions to the command line unless it names repetitions itself, so
// that both sides of a comparison are measured in turn and a busy spell of
// the machine does not fall on one side only. `storage` keeps the added
// arguments alive.
inline void repeatByDefault(int& argc, char**& argv, int n, std::vector<std::string>& storage,
                            std::vector<char*>& args) {
  args.assign(argv, argv + argc);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) return;
  storage = {"--benchmark_repetitions=" + std::to_string(n), "--benchmark_enable_random_interleaving=true"};
  for (std::string& s : storage) args.insert(args.begin() + 1, s.data());
  argc = static_cast<int>(args.size());
  argv = args.data();
}

class CounterReporter : public benchmark::ConsoleReporter {
 public:
  // `counter` names the counter kept (empty: the run's last counter by name);
  // its value is multiplied by `scale`.
  explicit CounterReporter(std::string counter = {}, double scale = 1)
      : m_counter(std::move(counter)), m_scale(scale) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
      const std::string name = run.benchmark_name();
      // The named counter, or else the run's last one by name.
      const benchmark::Counter* kept = nullptr;
      for (const auto& [counter, value] : run.counters)
        if (m_counter.empty() || counter == m_counter) kept = &value;
      if (kept) {
        m_values[name].push_back(kept->value * m_scale);
        figure[name] = spreadOf(m_values[name]).median;
      }
      if (run.iterations > 0) {
        m_ms[name].push_back(run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3);
        ms[name] = spreadOf(m_ms[name]).median;
      }
    }
  }

  // The kept counter of a benchmark over its repetitions.
  Spread counter(const std::string& name) const { return find(m_values, name); }
  // Real milliseconds per iteration over the repetitions.
  Spread time(const std::string& name) const { return find(m_ms, name); }

  // Medians by benchmark name: the kept counter, and real milliseconds.
  std::map<std::string, double> figure;
  std::map<std::string, double> ms;

 private:
  static Spread find(const std::map<std::string, std::vector<double>>& m, const std::string& name) {
    auto it = m.find(name);
    return it == m.end() ? Spread{} : spreadOf(it->second);
  }
  std::string m_counter;
  double m_scale;
  std::map<std::string, std::vector<double>> m_values;
  std::map<std::string, std::vector<double>> m_ms;
};

// Runs the program's benchmarks into `reporter`, repeated as
// repeatByDefault() sets. False when the command line holds words that
// Google Benchmark does not know.
inline bool runRepeated(int argc, char** argv, CounterReporter& reporter, int repetitions = 5) {
  std::vector<std::string> added;
  std::vector<char*> args;
  repeatByDefault(argc, argv, repetitions, added, args);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

// How a goal came out, as every benchmark prints it.
inline const char* goalVerdict(bool met) { return met ? "met" : "NOT met"; }

// "ratio <min> (min) / <median> (median)" of two spreads, a over b, where
// the minimum ratio takes the two minima and the median the two medians.
inline void printRatio(Spread a, Spread b) {
  if (a && b && a.min > 0 && b.min > 0)
    std::printf("ratio %.2f (min) / %.2f (median)", a.min / b.min, a.median / b.median);
  else
    std::printf("ratio not measured");
}
