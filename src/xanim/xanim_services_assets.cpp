/*
 * Asks the asset registry by the animation's name; anim must not be null.
 */
#include "xanim/xanim_services_assets.h"

#include "database/db_registry.h"

bool XAnimIsDefault(const XAnimParts *anim)
{
    return DB_IsXAssetDefault(ASSET_TYPE_XANIMPARTS, anim->name);
}
