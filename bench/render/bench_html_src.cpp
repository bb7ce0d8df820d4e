// The markup benchmarks' 10 MB text, shared with bench/core.
#include "../core/bench_html.cpp"
