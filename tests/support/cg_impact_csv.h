#pragma once
// Impact-effect files as the loose loader reads them: comma-separated lines of impact kind,
// surface or flesh type and effect name, with "include" lines naming other files.
#include <string>
#include <vector>

struct CgImpactCsvLine {
    std::string kind;
    std::string target;
    std::string effect;
};

// The text of one file: its include lines first, then its effect lines.
std::string CgImpactCsv_Write(const std::vector<std::string> &includes, const std::vector<CgImpactCsvLine> &lines);
// One line for every impact kind on every surface type with no effect, so that a table built
// from it leaves nothing unset.
std::vector<CgImpactCsvLine> CgImpactCsv_AllSurfaces();
