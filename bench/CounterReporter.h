// Keeps Google Benchmark's console output and remembers one counter of each
// benchmark, for the ratio lines a program prints after its runs.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class CounterReporter : public benchmark::ConsoleReporter {
 public:
  // `counter` names the counter kept (empty: whichever counter a run has);
  // its value is multiplied by `scale`.
  explicit CounterReporter(std::string counter = {}, double scale = 1)
      : m_counter(std::move(counter)), m_scale(scale) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      for (const auto& [name, value] : run.counters)
        if (m_counter.empty() || name == m_counter) figure[run.benchmark_name()] = value.value * m_scale;
    }
  }

  std::map<std::string, double> figure;

 private:
  std::string m_counter;
  double m_scale;
};
