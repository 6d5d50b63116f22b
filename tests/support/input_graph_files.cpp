/*
 * Writes header, count and knots as text; a non-negative declared count goes in unchecked, so it
 * can disagree with the knots that follow.
 */
#include "support/input_graph_files.h"

#include <cstdio>

std::string GraphFloatFileText(const std::vector<std::pair<float, float>> &knots, int declaredCount)
{
    std::string text = "GRAPH_FLOAT_FILE\n\n" +
                       std::to_string(declaredCount < 0 ? static_cast<int>(knots.size()) : declaredCount) + "\n";
    for (const auto &[x, y] : knots) {
        char line[64];
        snprintf(line, sizeof(line), "%g %g\n", x, y);
        text += line;
    }
    return text;
}
