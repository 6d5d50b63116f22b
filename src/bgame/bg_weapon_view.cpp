#include "bgame/bg_weapon_view.h"

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"

void PM_AdvanceIdleTime(player_state_t *ps, float stepSeconds)
{
    const float fraction = ps->fWeaponPosFrac;
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    if (fraction == 0.0f || !BG_GetWeaponIndex(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    float speed = def->hipIdleSpeed;
    if (def->aimDownSight)
        speed += (def->adsIdleSpeed - def->hipIdleSpeed) * fraction;
    const float scale = ps->holdBreathScale;
    const float ms = stepSeconds * 1000.0f * speed;
    if (BG_GetAdsOverlayReticle(weapon))
        ps->weaponIdleTime += static_cast<int>(scale * ms);
    const float slowed = scale <= 1.0f ? scale : 1.0f + (scale - 1.0f) * 0.5f;
    ps->weaponIdleTime += static_cast<int>(slowed * ms);
}
