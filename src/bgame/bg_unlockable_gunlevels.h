#pragma once
// Weapon progression: the gun-level rows of "mp/gunlevels.csv" that unlock attachments by gun XP,
// gun XP and weapon prestige in the stats, the locks of attachments, weapon options and emblems
// (by gun XP, prestige and challenges), and the per-client bit masks of purchased items and
// usable attachments.
#include <cstdint>

#include "bgame/bg_unlockable_items_mp.h"

enum : int {
    MAX_EMBLEM_CHALLENGE_LINKS = 1024,
};

// The challenge that unlocks an emblem icon or backing, and the item it may name.
struct UnlockableEmblemLink {
    int16_t itemIndex;
    uint8_t challengeIndex;
    bool present;
};

void BG_UnlockablesLoadGunLevels();
int BG_UnlockablesGetGunXp(const uint8_t *statsBuffer, int item);
int BG_UnlockablesGetGunPLevel(const uint8_t *statsBuffer, int item);
void BG_UnlockablesSetGunXp(int controller, int item, int xp);
int BG_UnlockablesGetAttachmentXp(int item, int attachmentNumber);
const gunLevelRow *BG_UnlockablesGetNextGunLevelRow(int item, int xp);
bool BG_UnlockablesIsWeaponMastered(const uint8_t *statsBuffer, int item);

bool BG_UnlockablesIsItemAttachmentLockedForStats(const uint8_t *statsBuffer, int item, int attachmentNumber);
bool BG_UnlockablesIsItemAttachmentLocked(int controller, int item, int attachmentNumber);
bool BG_UnlockablesItemOptionLockedByChallenge(int controller, int item, int option);
bool BG_UnlockablesItemOptionLocked(int controller, int item, int option);

// Links of the emblem set's icons and backings to their challenges, set as the set is bound.
void BG_UnlockablesSetEmblemChallengeLink(bool backing, int index, int item, int challengeIndex);
void BG_UnlockablesClearEmblemChallengeLinks();
bool BG_UnlockablesEmblemOrBackingLockedByChallenge(bool useSecondLocation, const UnlockableEmblemLink *entry,
                                                    int controller);
bool BG_UnlockablesEmblemLockedByChallenge(int controller, int icon);
bool BG_UnlockablesEmblemBackingLockedByChallenge(int controller, int backing, bool useSecondLocation);

// bits: 32 bytes, cleared by the caller.
void BG_UnlockablesGetPurchasedItemBits(const uint8_t *statsBuffer, uint8_t *bits);
void BG_UnlockablesGetUnlockedAttachmentBits(const uint8_t *statsBuffer, uint32_t *list, int byteSize);
