// Iterations timed by an outside program: a script that runs it and prints its
// own seconds, reported as the iteration's manual time.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

// Answers the fastest iteration's seconds, or -1 when the script did not run.
inline double TimeByScript(benchmark::State& state, const std::string& ACommand, const char* AError) {
  double best = -1;
  for (auto _ : state) {
    FILE* p = popen(ACommand.c_str(), "r");
    double seconds = -1;
    if (!p || std::fscanf(p, "%lf", &seconds) != 1 || pclose(p) != 0 || seconds < 0) {
      state.SkipWithError(AError);
      return -1;
    }
    state.SetIterationTime(seconds);
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}
