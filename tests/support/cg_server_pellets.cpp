/*
 * Calls the server's Bullet_Endpos once per pellet and keeps the directions. One seed made from
 * the game time goes by pointer through all the calls, so what one pellet does to it carries to
 * the next and the order matters.
 */
#include "support/cg_server_pellets.h"

#include "game/bullet.h"
#include "universal/com_vector.h"

std::vector<std::array<float, 3>> CgServerPelletDirections(int gameTime, float spreadDegrees, float range,
                                                           const vec3_t muzzle, const vec3_t axis[3], int count)
{
    weaponParms wp{};
    Vec3Copy(axis[0], wp.forward);
    Vec3Copy(axis[1], wp.right);
    Vec3Copy(axis[2], wp.up);
    Vec3Copy(muzzle, wp.muzzleTrace);
    int32_t seed = Bullet_SeedForTime(gameTime);
    std::vector<std::array<float, 3>> dirs;
    for (int i = 0; i < count; ++i) {
        vec3_t end;
        vec3_t dir;
        Bullet_Endpos(&seed, spreadDegrees, end, dir, &wp, range, i, count);
        dirs.push_back({dir[0], dir[1], dir[2]});
    }
    return dirs;
}
