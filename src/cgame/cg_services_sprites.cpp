/*
 * Collects sprites in a fixed array with a count, hands both to a reader and empties them by
 * resetting the count.
 */
#include "cgame/cg_services_sprites.h"

namespace {

FxQueuedSprite s_sprites[FX_MAX_QUEUED_SPRITES];
int s_spriteCount;

} // namespace

bool FX_QueueSprite(const Material *material, const float *pos, float radius, uint32_t color, float minScreenRadius,
                    int flags)
{
    // A full queue drops the new sprite and keeps the old ones, so the last index written is 949.
    if (s_spriteCount >= FX_MAX_QUEUED_SPRITES)
        return false;
    // The position is copied, but the material stays a pointer and must live until the queue is
    // cleared.
    s_sprites[s_spriteCount++] = {material, {pos[0], pos[1], pos[2]}, radius, color, minScreenRadius, flags};
    return true;
}

int FX_GetQueuedSprites(const FxQueuedSprite **sprites)
{
    *sprites = s_sprites;
    return s_spriteCount;
}

void FX_ClearQueuedSprites()
{
    // Old entries stay in the array until new sprites overwrite them.
    s_spriteCount = 0;
}
