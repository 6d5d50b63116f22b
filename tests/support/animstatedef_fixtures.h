#pragma once
// Anim-state definition texts ("animstatedefs/%s.asd") over the anims "zm_idle", "zm_walk",
// "zm_run" and "zm_attack": one that uses every flag, and one broken text per parse error with
// the message it raises.
#include <string>
#include <vector>

// States: "idle" (restart, notify "idle_done": zm_idle, zm_walk), "move" (aliased, missing_legs:
// five sub-states, two of them "fast"), "attack" (notify DONE: zm_attack).
extern const char kAnimStateDefGood[];

struct AnimStateDefBadCase {
    std::string text;
    std::string message; // the message before ": (file ..., line %i)"
    int line;            // the session's line at the error, plus one
};

const std::vector<AnimStateDefBadCase> &AnimStateDefBadCases();
// A state with count sub-states, or count states of one sub-state each.
std::string AnimStateDefManySubStates(int count);
std::string AnimStateDefManyStates(int count);
