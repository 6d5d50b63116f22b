#pragma once
// Rumble fixtures: the "RUMBLE" info file of a definition and the "RUMBLEGRAPHFILE" text of a
// motor graph, as the client game reads them from "rumble/<name>".
#include <string>
#include <utility>
#include <vector>

struct RumbleInfoSpec {
    float duration = 1.0f; // seconds
    float range = 0.0f;
    bool fadeWithDistance = false;
    bool broadcast = false;
    std::string highRumbleFile = "high.rmb";
    std::string lowRumbleFile = "low.rmb";
};

std::string RumbleInfoFileText(const RumbleInfoSpec &spec);
// The knots as "x y" pairs after the count; a declared count of -1 is the number of knots.
std::string RumbleGraphFileText(const std::vector<std::pair<float, float>> &knots, int declaredCount = -1);
// A straight graph from (0, from) to (1, to).
std::string RumbleRampGraphText(float from, float to);

class CgHarness;
struct ActiveRumble;

// Writes "rumble/<name>" for the definition (and, once, the ramps "high.rmb" from 1 to 0 and
// "low.rmb" at 0.5 that the default definition names) and sets its config string 1010 + index.
// CG_RegisterRumbles then loads it.
void RumbleFiles_Add(CgHarness &harness, int index, const std::string &name, const RumbleInfoSpec &spec = {});
// A loaded-looking broadcast rumble of the test's own (flat graphs, long duration) placed in an
// active slot at a position, for tests that watch what clears the slots.
void RumbleFiles_Plant(ActiveRumble *slot, int startTime);
