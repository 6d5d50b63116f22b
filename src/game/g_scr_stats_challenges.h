#pragma once
// Challenge progress for the stat methods: a stat change advances the challenge of its stat (for
// the player, an item, an item group, an attachment or a game type), and each tier it reaches
// pays its XP, counts as a completed challenge and is told to the script.
#include <cstdint>

#include "game/g_scr_stats.h"

struct ChallengeEntry;
struct ddlState_t;
struct game_entity_t;

// A stat's path by the challenge kind: the player's stats, an item, a game type, a group or an
// attachment (the index names which), under its stored name.
bool G_MoveToChallengeStat(int type, int index, const char *stat, const char *member, ddlState_t *state);
// The challenge of the stat makes progress by the delta; true when a tier completed.
bool G_ChallengeProgress(game_entity_t *player, int type, const char *stat, int index, statDelta_t delta);
// After a tier of the item's challenges completed: once every attachment of the item is unlocked,
// each such completion counts towards the item's "mastery" challenge, whose tiers complete as the
// count reaches them. True when a mastery tier completed.
bool G_CheckItemMastery(game_entity_t *player, int item);
// The item reached its last gun level: the next tier of its "maxLevel" challenge completes.
bool G_CompleteItemMaxLevel(game_entity_t *player, int item);
// The lifetime challenge ("lifetime_<stat>") of a stat follows the stat's own new value.
bool G_AdvanceLifetimeChallenge(game_entity_t *player, int type, const char *stat, int index,
                                const statAddResult_t &change);
// The stored name of a stat for an index of the kind (items, game types, groups, attachments); the
// name itself for the player's stats.
const char *G_ChallengeStatStoredName(int type, const char *stat, int index);
// A stat of an item, group, attachment or game type grows by the delta, with its lifetime and its
// own challenge; nothing when the layout does not store it.
void G_AddChallengeKindStat(game_entity_t *player, int type, int index, const char *stat, statDelta_t delta);
// The client's unlock data for an item's attachment (by type): the attachments of items below 64
// as the stats upload found them and the gun levels of the match added; a later item's by its
// stats.
bool G_IsItemAttachmentUnlocked(int clientNum, int item, int attachmentType);
// A gun level unlocked the attachment type for the item (items below 64 keep the mark).
void G_MarkItemAttachmentUnlocked(int clientNum, int item, int attachmentType);
// A player stat grows by the delta, with its lifetime and its own challenge; the error names a
// missing path.
void G_AddPlayerStatWithChallenges(game_entity_t *player, const char *stat, statDelta_t delta, const char *missing);
