/*
 * Keeps a barrel angle and spin for each client number, zero until a test sets them. Reads ignore
 * the local client, so all views share one table.
 */
#include "cgame/cg_services_weaponbones.h"

namespace {

constexpr int kMaxClients = 18;

struct Spin {
    float barrelAngle;
    float spin;
};
Spin s_spin[kMaxClients];

// Guards each table access: 0 to 17 are valid, and other numbers read as 0 or are not stored.
bool IsClient(int clientNum)
{
    return clientNum >= 0 && clientNum < kMaxClients;
}

} // namespace

float CG_GetClientBarrelAngle(int, int clientNum)
{
    return IsClient(clientNum) ? s_spin[clientNum].barrelAngle : 0.0f;
}

float CG_GetClientWeaponSpin(int, int clientNum)
{
    return IsClient(clientNum) ? s_spin[clientNum].spin : 0.0f;
}

void CG_SetClientWeaponSpinForTest(int clientNum, float barrelAngle, float spin)
{
    if (IsClient(clientNum))
        s_spin[clientNum] = {barrelAngle, spin};
}
