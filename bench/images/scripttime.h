// Iterations timed by an outside program: a script that runs it and prints its
// own seconds, reported as the iteration's manual time.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

inline void TimeByScript(benchmark::State& state, const std::string& ACommand, const char* AError) {
  for (auto _ : state) {
    FILE* p = popen(ACommand.c_str(), "r");
    double seconds = -1;
    if (!p || std::fscanf(p, "%lf", &seconds) != 1 || pclose(p) != 0 || seconds < 0) {
      state.SkipWithError(AError);
      break;
    }
    state.SetIterationTime(seconds);
  }
}
