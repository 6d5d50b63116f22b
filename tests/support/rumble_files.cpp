/*
 * Builds rumble definitions and motor graphs as text, puts them in a harness's files under a
 * config string, and can also fill an active slot directly without any file. Only the text
 * functions are free of side effects.
 */
#include "support/rumble_files.h"

#include <cstdio>

namespace {

std::string Number(float value)
{
    char text[32];
    snprintf(text, sizeof(text), "%g", value);
    return text;
}

} // namespace

std::string RumbleInfoFileText(const RumbleInfoSpec &spec)
{
    // Keys and values alternate, parted by single backslashes.
    return "RUMBLE\\duration\\" + Number(spec.duration) + "\\range\\" + Number(spec.range) + "\\fadeWithDistance\\" +
           (spec.fadeWithDistance ? "1" : "0") + "\\broadcast\\" + (spec.broadcast ? "1" : "0") +
           "\\highRumbleFile\\" + spec.highRumbleFile + "\\lowRumbleFile\\" + spec.lowRumbleFile;
}

std::string RumbleGraphFileText(const std::vector<std::pair<float, float>> &knots, int declaredCount)
{
    // Any negative count means the real number of knots; zero or more is written as given, even
    // when it differs from the knots that follow.
    std::string text = "RUMBLEGRAPHFILE\n\n" +
                       std::to_string(declaredCount < 0 ? static_cast<int>(knots.size()) : declaredCount) + "\n";
    for (const auto &[x, y] : knots)
        text += Number(x) + " " + Number(y) + "\n";
    return text;
}

std::string RumbleRampGraphText(float from, float to)
{
    return RumbleGraphFileText({{0.0f, from}, {1.0f, to}});
}

#include "cgame/cg_rumble.h"
#include "support/cg_harness.h"

void RumbleFiles_Add(CgHarness &harness, int index, const std::string &name, const RumbleInfoSpec &spec)
{
    harness.WriteFile("main_shared/rumble/high.rmb", RumbleRampGraphText(1.0f, 0.0f));
    harness.WriteFile("main_shared/rumble/low.rmb", RumbleRampGraphText(0.5f, 0.5f));
    harness.WriteFile("main_shared/rumble/" + name, RumbleInfoFileText(spec));
    harness.SetConfigString(CG_RUMBLE_FIRST_CONFIGSTRING + index, name);
}

void RumbleFiles_Plant(ActiveRumble *slot, int startTime)
{
    // The slot keeps pointers to these records, so they are static and outlive the call. Every
    // planted slot shares them, and a change made through one shows in all.
    static RumbleGraph graph = {"planted", {{0.0f, 0.25f}, {1.0f, 0.25f}}, 2, {}};
    static RumbleInfo info = {CG_RUMBLE_FIRST_CONFIGSTRING + 1, 1.0e6f, 1.0e6f, &graph, &graph, 0, 1, nullptr, nullptr};
    *slot = ActiveRumble{};
    slot->rumbleInfo = &info;
    slot->startTime = startTime;
    slot->sourceType = RUMBLESOURCE_POS;
}
