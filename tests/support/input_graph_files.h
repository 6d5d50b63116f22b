#pragma once
// "GRAPH_FLOAT_FILE" texts: the float graphs the engine loads (the aim-assist view input graphs
// "aim_assist/view_input_%d.graph" among them).
#include <string>
#include <utility>
#include <vector>

// The knots as "x y" pairs after the count; a declared count of -1 is the number of knots.
std::string GraphFloatFileText(const std::vector<std::pair<float, float>> &knots, int declaredCount = -1);
