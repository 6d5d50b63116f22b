/*
 * Holds one list of talking clients, shared by the local clients, that a set call replaces.
 */
#include "cgame_mp/cg_services_slots_mp.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_services_hud_mp.h"

namespace {

constexpr int kMaxTalkers = 18;
int s_talkers[kMaxTalkers];
int s_talkerCount;

} // namespace

int UI_GetTalkingClient(int, int index)
{
    return index >= 0 && index < s_talkerCount ? s_talkers[index] : -1;
}

void UI_SetTalkingClientsForTest(const int *clients, int count)
{
    // The clamp keeps the copy inside the array: a count of 20 stores the first 18, a negative one
    // none.
    s_talkerCount = clients ? std::clamp(count, 0, kMaxTalkers) : 0;
    for (int i = 0; i < s_talkerCount; ++i)
        s_talkers[i] = clients[i];
}
