// The 10 MB HTML text that the markup benchmarks read: the Python documentation
// pages when installed (in path order, cut at 10 MB), else a generated page
// repeated.
#pragma once

#include <string>

const std::string& BenchHtml();
