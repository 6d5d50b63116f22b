/*
 * Builds impact-effect text in memory: one function lists a line for each kind and surface, the
 * other joins such lines into comma-separated text.
 */
#include "support/cg_impact_csv.h"

#include "universal/com_surfacetypes.h"

namespace {

const char *const kKinds[] = {
    "bullet_small_normal", "bullet_small_exit",  "bullet_small_underwater", "bullet_large_normal",
    "bullet_large_exit",   "shotgun_normal",     "shotgun_exit",            "bullet_ap_normal",
    "bullet_ap_exit",      "bullet_xtreme_normal", "bullet_xtreme_exit",    "grenade_bounce",
    "grenade_explode",     "rocket_explode",     "rocket_explode_xtreme",   "projectile_dud",
    "mortar_shell",        "tank_shell",         "physics_impact",          "bolt",
    "blade"};

} // namespace

// Fields are written unquoted, so none may hold a comma or line break. An empty effect leaves a
// trailing comma, as in "bolt,<surface>,".
std::string CgImpactCsv_Write(const std::vector<std::string> &includes, const std::vector<CgImpactCsvLine> &lines)
{
    std::string text = "# impact effects\n";
    for (const std::string &include : includes)
        text += "include," + include + "\n";
    for (const CgImpactCsvLine &line : lines)
        text += line.kind + "," + line.target + "," + line.effect + "\n";
    return text;
}

std::vector<CgImpactCsvLine> CgImpactCsv_AllSurfaces()
{
    std::vector<CgImpactCsvLine> lines;
    for (const char *kind : kKinds) {
        // Surface numbers 0 to 31 for each of the 21 kinds make 672 lines.
        for (int surface = 0; surface < 32; ++surface)
            lines.push_back({kind, Com_SurfaceTypeToName(surface), ""});
    }
    return lines;
}
