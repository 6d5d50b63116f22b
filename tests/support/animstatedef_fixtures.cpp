/*
 * Supplies texts for tests of the anim-state definition parser: one valid text, a table of broken
 * ones with the expected error and line, and two generators for texts of any size. The generators
 * reach counts that would be unwieldy to write out by hand.
 */
#include "support/animstatedef_fixtures.h"

// Covers both brace positions, a comment line and mixed letter case. In "move" the aliases "slow"
// and "fast" come back after other entries, so sub-states of one alias are not always neighbours.
const char kAnimStateDefGood[] =
    "// zombie states\n"
    "IDLE : RESTART notify idle_done {\n"
    "  zm_idle\n"
    "  zm_walk\n"
    "}\n"
    "move : aliased missing_legs\n"
    "{\n"
    "  slow zm_walk\n"
    "  fast zm_run\n"
    "  slow zm_idle\n"
    "  fast zm_attack\n"
    "  other zm_walk\n"
    "}\n"
    "attack : notify DONE {\n"
    "  zm_attack\n"
    "}\n";

const std::vector<AnimStateDefBadCase> &AnimStateDefBadCases()
{
    static const std::vector<AnimStateDefBadCase> cases = {
        {"idle\n{\n}\n", "BG_AnimStateDef_Parse: state 'idle' has no subStates", 4},
        {"restart {\n zm_idle\n}\n", "BG_AnimStateDef_Parse: invalid state name 'restart', cannot be the same as a property name", 2},
        {"idle : {\n zm_idle\n}\n", "BG_AnimStateDef_Parse: for state name 'idle', ':' flag prefix was used, but no flags were specified", 2},
        {"idle : loud {\n zm_idle\n}\n", "BG_AnimStateDef_Parse: for state name 'idle', 'loud' is not a valid flag name", 2},
        {"{\n zm_idle\n}\n", "BG_AnimStateDef_Parse: state declaration missing a name", 2},
        {"idle zm_idle\n", "BG_AnimStateDef_Parse: state 'idle' missing declaration", 2},
        {"idle", "BG_AnimStateDef_Parse: unexpected line break or end of file while parsing state declaration", 2},
        {"idle : aliased {\n fast\n}\n", "unexpected line break or end of file while parsing aliased substate declaration", 3},
        {"idle : aliased {\n fast }\n}\n", "BG_AnimStateDef_Parse: state 'idle' has aliased subState 'fast' with no matching anim", 3},
        {"idle : notify\n{\n zm_idle\n}\n", "unexpected line break or end of file while parsing notify declaration", 2},
        {"idle : notify {\n zm_idle\n}\n", "BG_AnimStateDef_Parse: for state name 'idle', notify was used, but no notify string was specified", 2},
        {"idle : notify aliased {\n zm_idle\n}\n", "BG_AnimStateDef_Parse: invalid state name 'aliased', cannot be the same as a property name", 2},
        {"idle {\n zm_jump\n}\n",
         "BG_AnimStateDef_Parse: state 'idle' has subState with anim 'zm_jump' that was not found in its animtree. A reconvert of "
         "aitypes using this animtree is probably required.",
         3},
        {"idle {\n zm_idle\n", "BG_AnimStateDef_Parse: unexpected end of file while parsing substates", 4},
    };
    return cases;
}

// A count of 2 gives "idle {", two " zm_idle" lines and "}". With 0 the state is empty, which the
// parser rejects, as the first case above shows.
std::string AnimStateDefManySubStates(int count)
{
    std::string text = "idle {\n";
    for (int i = 0; i < count; ++i)
        text += " zm_idle\n";
    return text + "}\n";
}

// The running number keeps the state names distinct: s0, s1 and so on. A count of 0 gives an empty
// text.
std::string AnimStateDefManyStates(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "s" + std::to_string(i) + " {\n zm_idle\n}\n";
    return text;
}
