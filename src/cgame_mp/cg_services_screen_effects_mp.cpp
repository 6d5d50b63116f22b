/*
 * Keeps one on/off flag per local client for each of the two effects. Setters and readers go
 * through the same range check, so a bad client number writes nothing and reads as off.
 */
#include "cgame_mp/cg_services_screen_effects_mp.h"

#include "qcommon/com_localclients.h"

namespace {

bool s_burning[MAX_LOCAL_CLIENTS];
bool s_electrified[MAX_LOCAL_CLIENTS];

bool Valid(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS;
}

} // namespace

void CG_SetBurningScreenEffect(int localClientNum, bool on)
{
    if (Valid(localClientNum))
        s_burning[localClientNum] = on;
}

void CG_SetElectrifiedScreenEffect(int localClientNum, bool on)
{
    if (Valid(localClientNum))
        s_electrified[localClientNum] = on;
}

bool CG_BurningScreenEffectOnForTest(int localClientNum)
{
    return Valid(localClientNum) && s_burning[localClientNum];
}

bool CG_ElectrifiedScreenEffectOnForTest(int localClientNum)
{
    return Valid(localClientNum) && s_electrified[localClientNum];
}
