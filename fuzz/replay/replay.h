// The fuzz targets as the replay program holds them: each target's entry points
// under its own name (the build renames them per source).
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzReplayTarget {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
  int (*initialize)(int* argc, char*** argv);  // null when the target has none
};

// Generated at configure time from the sources under fuzz/.
const FuzzReplayTarget* FuzzReplayTargets(size_t& count);
