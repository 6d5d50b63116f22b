/*
 * Turns the bookmarks of a loaded demo into a highlight reel and then records that reel as clip
 * segments. String tables supply the event defines and star thresholds. The timeline setup walks
 * the footer's players and bookmarks, merges nearby bookmarks in one preparing slot per entity
 * type, commits finished events and prunes them to a sorted list without overlaps.
 * Demo_UpdateHighlightReel then steps through that list, fast-forwarding to an event, recording it
 * and moving on. All this state lives in DemoPlayback, so the defines must be loaded before the
 * timeline is built, and the timeline built before generating has anything to play.
 */
#include "demo/demo_reel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_clip.h"
#include "demo/demo_camera.h"
#include "demo/demo_dvars.h"
#include "demo/demo_menus.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_client.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_controls.h"
#include "demo/demo_lobby.h"
#include "live/live_base.h"
#include "live/live_friends.h"
#include "universal/com_random.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"

namespace {
// The index is the info type stored in a define and in an event, so the order must match the
// DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE values. It is also the order in which defines are loaded,
// and the lookups return the first match.
const char *const INFO_TYPE_NAMES[DEMO_REEL_INFO_TYPES] = {
    "FIRST_PERSON_PLAYER",
    "FIRST_PERSON_EVENT",
    "FIRST_PERSON_SCORE_EVENT",
    "FIRST_PERSON_MEDAL",
    "FIRST_PERSON_ROUND_RESULT",
    "FIRST_PERSON_GAME_RESULT",
    "ACTOR",
    "HELICOPTER",
    "TURRET",
    "SCRIPTED",
    "MISSILE",
    "VEHICLE",
    "ZM_ROUND_END",
    "ZM_FIRST_PLAYER_DOWNED",
    "ZM_FIRST_PLAYER_REVIVED",
    "ZM_FIRST_PLAYER_BLEDOUT",
    "ZM_FIRST_PLAYER_USE_MAGICBOX",
    "ZM_POWERUP_DROPPED",
    "ZM_FIRST_PLAYER_POWERUP_GRABBED",
    "ZM_FIRST_PLAYER_PERK",
    "ZM_POWER",
    "ZM_FIRST_PLAYER_DOOR",
    "ZM_FIRST_PLAYER_BUILDABLE_PLACED",
    "ZM_FIRST_PLAYER_USE_PACKAPUNCH",
    "ZM_FIRST_PLAYER_RAMPAGE",
    "ZM_FIRST_PLAYER_GRENADE_SPECIAL",
    "ZM_FIRST_PLAYER_GRENADE_MULTIATTACK",
    "ZM_FIRST_PLAYER_MEAT_STINK",
    "ZM_FIRST_PLAYER_GRABBED_MAGICBOX",
    "ZM_FIRST_PLAYER_GRABBED_PACKAPUNCH",
    "ZM_FIRST_PLAYER_GRENADE_SPECIAL_LONG",
};
// The index is both the entity type and the preparing slot its events are built in: ET_MISSILE,
// for example, is entity type 4 and slot 4. A reordered entry would send table rows to the wrong
// slot.
const char *const ENTITY_TYPE_NAMES[DEMO_REEL_PREPARING_SLOTS] = {
    "ET_GENERAL",    "ET_PLAYER",       "ET_PLAYER_CORPSE", "ET_ITEM",      "ET_MISSILE",       "ET_INVISIBLE",
    "ET_SCRIPTMOVER", "ET_SOUND_BLEND", "ET_FX",            "ET_LOOP_FX",   "ET_PRIMARY_LIGHT", "ET_TURRET",
    "ET_HELICOPTER", "ET_PLANE",        "ET_VEHICLE",       "ET_VEHICLE_CORPSE", "ET_ACTOR",    "ET_ACTOR_SPAWNER",
    "ET_ACTOR_CORPSE", "ET_STREAMER_HINT", "ET_ZBARRIER",
};
const int BOOKMARK_REEL_TYPES = 25;
// Milliseconds of pause an open event tolerates for each bookmark it already holds, capped by
// GAP_LIMIT: one bookmark allows 5000, two allow 10000, three or more allow 12000.
const int GAP_PER_BOOKMARK = 5000;
const int GAP_LIMIT = 12000;
const int MIN_EVENT_LENGTH = 1000;
// After a death, a new first-person event may not begin until this many milliseconds have passed.
const int AFTER_DEATH = 2500;
// Bookmarks of one entity count as the same event while they lie within this many milliseconds of
// the event's first bookmark.
const int ENTITY_EVENT_WINDOW = 500;
// Once the timeline holds more than PRUNE_AT events during the build, it is cut to the best
// PRUNE_TO, which leaves room for later players and bookmarks.
const int PRUNE_AT = 48;
const int PRUNE_TO = 20;
const int FAST_FORWARD_LEAD = 1500;
const float MISSILE_FLIGHT_SPEED = 1.3f;
const float MISSILE_IMPACT_SPEED = 0.5f;
// The slot for bookmarks flagged as first person, whatever their entity type. It equals the
// ET_PLAYER index, so ordinary player kills share it.
const int SLOT_FIRST_PERSON = 1;
const int FIRST_PERSON_FLAG = 1;

bool IsResultBookmark(int type)
{
    return type == DEMO_BOOKMARK_ROUND_RESULT || type == DEMO_BOOKMARK_GAME_RESULT;
}

bool IsResultInfoType(int type)
{
    return type == DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_FIRST_PERSON_ROUND_RESULT ||
           type == DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_FIRST_PERSON_GAME_RESULT;
}

// The table pointer starts as null so that callers can test it when the asset lookup sets nothing.
const StringTable *OpenTable(const char *zm, const char *mp)
{
    const StringTable *table = nullptr;
    StringTable_GetAsset(Com_SessionMode_IsZombiesGame() ? zm : mp, &table);
    return table;
}

int NameIndex(const char *name, const char *const *names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!I_stricmp(name, names[i]))
            return i;
    }
    return -1;
}

// A bookmark type by its name, with or without the common prefix; -1 for none.
int BookmarkTypeIndex(const char *name)
{
    const char *prefix = "DEMO_BOOKMARK_";
    if (!I_strnicmp(name, prefix, static_cast<int>(std::strlen(prefix))))
        name += std::strlen(prefix);
    for (int t = 0; t < BOOKMARK_REEL_TYPES; ++t) {
        if (!I_stricmp(name, Demo_GetBookmarkTypeName(t)))
            return t;
    }
    return -1;
}

bool IsTrue(const char *text)
{
    return !I_stricmp(text, "true");
}

// One bit per footer bookmark, 32 to a word: bookmark 70 is bit 6 of word 2. An index outside the
// array is ignored.
void SetFlag(uint32_t *flags, int bookmark)
{
    if (bookmark >= 0 && bookmark < DEMO_BOOKMARK_FLAG_WORDS * 32)
        flags[bookmark / 32] |= 1u << (bookmark % 32);
}

bool HasFlag(const uint32_t *flags, int bookmark)
{
    return bookmark >= 0 && bookmark < DEMO_BOOKMARK_FLAG_WORDS * 32 && (flags[bookmark / 32] >> (bookmark % 32)) & 1;
}

// Decides whether a bookmark counts in the player's favour. A kill counts for clientNum2, while
// clientNum1 is the one who died; rounds, results, power and dropped power-ups count for
// everybody; most others belong to clientNum1.
bool IsRelevant(const DemoBookmarkFields &b, int clientNum)
{
    switch (b.type) {
    case DEMO_BOOKMARK_KILL:
        return b.clientNum2 == clientNum;
    case DEMO_BOOKMARK_ZM_PLAYER_REVIVED:
    case DEMO_BOOKMARK_ZM_PLAYER_MEAT_STINK:
        return b.clientNum1 == clientNum || b.clientNum2 == clientNum;
    case DEMO_BOOKMARK_ZM_ROUND_END:
    case DEMO_BOOKMARK_ROUND_RESULT:
    case DEMO_BOOKMARK_GAME_RESULT:
    case DEMO_BOOKMARK_ZM_POWERUP_DROPPED:
    case DEMO_BOOKMARK_ZM_POWER:
        return true;
    default:
        return b.type < BOOKMARK_REEL_TYPES && b.clientNum1 == clientNum;
    }
}

// Style 0 lets everything through. In zombies, each style from 7 to 11 accepts a fixed list of
// bookmark types, and a type on none of them is dropped. Elsewhere the style sorts kills by the
// entity type behind them, and bookmarks that are neither kills nor events pass under every style.
bool PassesStylesFilter(const DemoPlayback &p, const DemoBookmarkFields &b)
{
    const int style = p.highlightReelStylesFilter;
    if (style == 0)
        return true;
    if (Com_SessionMode_IsZombiesGame()) {
        auto any = [&](std::initializer_list<int> types) {
            return std::find(types.begin(), types.end(), b.type) != types.end();
        };
        switch (style) {
        case 7:
            return any({0, 18, 20});
        case 8:
            return any({4, 21});
        case 9:
            return any({12, 19, 24});
        case 10:
            return any({6, 13, 17, 22, 23});
        case 11:
            return any({14, 15, 16});
        default:
            return false;
        }
    }
    // Plain events appear under style 4, which for kills selects the same ones as style 3.
    if (b.type == DEMO_BOOKMARK_EVENT)
        return style == 4;
    if (b.type != DEMO_BOOKMARK_KILL)
        return true;
    // A missile kill flagged as first person is grouped with the player kills of styles 3 and 4,
    // not with the missiles of style 1.
    const bool firstPerson = b.flag == FIRST_PERSON_FLAG;
    switch (style) {
    case 1:
        return b.entityType == ET_MISSILE && !firstPerson;
    case 2:
        return b.entityType == 12 || b.entityType == 14;
    case 3:
    case 4:
        return b.entityType == ET_PLAYER || (b.entityType == ET_MISSILE && firstPerson);
    case 5:
        return b.entityType == 11;
    case 6:
        return b.entityType == 16;
    default:
        return false;
    }
}

// Working state of one timeline build. The viewer, team mode and used flags hold for the whole
// build, while lastDeath starts over for each player.
struct ReelBuild {
    // Index into the footer's players, not a client number; -1 when the playback user is not among
    // them.
    int viewer;
    // Stays true while no footer player has a team other than 0 or 9; the team filters then
    // compare players with the viewer instead.
    bool noTeams;
    // Bookmarks already contained in saved segments, which are skipped so that a second reel does
    // not repeat them.
    uint32_t usedFlags[DEMO_BOOKMARK_FLAG_WORDS];
    int lastDeath; // -1 none
};

// Filter 0 takes the viewer, 1 friends, 2 both, 3 the viewer's side, 4 the other side, and other
// values everyone. The first three accept nobody while the user is signed out.
bool PassesPlayerFilter(const DemoPlayback &p, const ReelBuild &r, int index)
{
    const DemoConnectedPlayer &player = *Demo_GetFooterPlayer(index);
    const DemoConnectedPlayer *viewer = Demo_GetFooterPlayer(r.viewer);
    const bool signedIn = Live_IsSignedIn(0);
    const bool friendOf = signedIn && LiveFriends_FindFriend(0, player.xuid);
    switch (p.highlightReelPlayerFilter) {
    case 0:
        return signedIn && index == r.viewer;
    case 1:
        return friendOf;
    case 2:
        return signedIn && (index == r.viewer || friendOf);
    // Without teams, the viewer's side is the viewer alone and everyone else is the opposition. If
    // the viewer is not in the demo, filter 3 falls back to team 1, or to secondTeam 2 when there
    // are no teams.
    case 3:
        if (!r.noTeams)
            return player.team == (viewer ? viewer->team : 1);
        return viewer ? index == r.viewer : player.secondTeam == 2;
    case 4:
        if (!r.noTeams)
            return viewer ? player.team != viewer->team : player.team == 2;
        return viewer ? index != r.viewer : player.secondTeam == 1;
    default:
        return true;
    }
}

// Moves a slot's event to the end of the timeline and frees the slot. A zero start or end time
// means there is no event, and a full timeline drops it; the slot is cleared in either case, so
// callers can reuse it at once.
void Commit(DemoPlayback &p, DemoHighlightReelPreparing &slot)
{
    if (slot.active && slot.currentEvent.startTime != 0 && slot.currentEvent.endTime != 0 &&
        p.highlightReelTimelineInformationCount < DEMO_REEL_MAX_EVENTS)
        p.highlightReelTimeline[p.highlightReelTimelineInformationCount++] = slot.currentEvent;
    std::memset(&slot, 0, sizeof(slot));
}

// Overwrites the slot without saving what it held, so an open event must be committed first. With
// a lead time of 3000 and a tail of 2000, a bookmark at 50000 starting at its normal lead gives an
// event from 47000 to 52000.
void StartEvent(DemoHighlightReelPreparing &slot, const DemoHighlightReelDefine &define, const DemoBookmarkFields &b,
                int bookmark, int playerIndex, int relation, int start)
{
    std::memset(&slot, 0, sizeof(slot));
    DemoHighlightReelEvent &e = slot.currentEvent;
    e.infoType = define.type;
    e.startTime = start;
    e.endTime = b.time + define.tailTime;
    e.thumbnailTime = b.time + define.thumbnailOffset;
    e.priority = define.baseScore;
    e.playerIndex = playerIndex;
    e.relation = relation;
    // -1 stands for no entity; the memset alone would leave entity 0, which is a real number.
    // EntityBookmark fills both fields in afterwards.
    e.lookAtEntity = -1;
    e.entityNum = -1;
    e.isResult = IsResultBookmark(b.type) ? 1 : 0;
    SetFlag(e.bookmarkFlags, bookmark);
    slot.bookmarkCount = 1;
    slot.active = 1;
}

// Extends the slot's open event or closes it and opens another. Chainable bookmarks can lengthen
// and raise an event but cannot open one; other relevant bookmarks can do both.
void FirstPersonBookmark(DemoPlayback &p, ReelBuild &r, DemoHighlightReelPreparing &slot,
                         const DemoHighlightReelDefine &define, const DemoBookmarkFields &b, int bookmark,
                         int playerIndex, int clientNum, int relation)
{
    const bool relevant = IsRelevant(b, clientNum);
    DemoHighlightReelEvent &e = slot.currentEvent;
    if (slot.active && relevant) {
        const int count = b.value > 0 ? b.value : 1;
        // A chainable bookmark joins if its lead time reaches back into the event. Its value
        // multiplies the score, and the chain score is added from the event's third bookmark on,
        // since bookmarkCount is still the count before this one.
        if (define.chainable && b.time - define.leadTime <= e.endTime) {
            e.endTime = b.time + define.tailTime;
            e.priority += count * (define.baseScore + (slot.bookmarkCount > 1 ? define.chainScore : 0));
            SetFlag(e.bookmarkFlags, bookmark);
            ++slot.bookmarkCount;
            return;
        }
        // Example: an event with one bookmark ends at 20000 and the lead time is 3000. A kill at
        // 28000 still joins, as 28000 - 3000 - 5000 is not beyond the end; one at 28001 commits
        // the event and may open the next. Results get no such allowance.
        int gap = IsResultBookmark(b.type) ? 0 : std::min(slot.bookmarkCount * GAP_PER_BOOKMARK, GAP_LIMIT);
        if (e.endTime < b.time - define.leadTime - gap) {
            Commit(p, slot);
        } else {
            e.endTime = b.time + define.tailTime;
            // The count is the one before this bookmark, so longer streaks gain more each time.
            // With base 100 and chain 50, the priority runs 100, 250, 550.
            e.priority += (define.baseScore + define.chainScore) * slot.bookmarkCount;
            SetFlag(e.bookmarkFlags, bookmark);
            ++slot.bookmarkCount;
            return;
        }
    }
    // Commit may just have emptied the slot, so the code below can be opening the first event or
    // the follow-up to a closed one.
    if (!relevant || define.chainable)
        return;
    // Under filter 2, a round result may extend an event that is already open but does not get one
    // of its own.
    if (b.type == DEMO_BOOKMARK_ROUND_RESULT && p.highlightReelGameResultFilter == 2)
        return;
    // A kill's event does not reach back before birthTime when that lies before the kill.
    int start = b.time - define.leadTime;
    if (b.type == DEMO_BOOKMARK_KILL && b.birthTime < b.time && start < b.birthTime)
        start = b.birthTime;
    // Keeps the player's own death and the time just after it out of the event. After a death at
    // 10000, a kill at 11000 with lead 3000 would start at 12500.
    if (r.lastDeath >= 0)
        start = std::max(b.time - define.leadTime, r.lastDeath + AFTER_DEATH);
    // With the death delay, the start can fall past the end. In the example above, a tail of 1000
    // ends at 12000, before the start at 12500, so no event is made.
    if (start < b.time + define.tailTime)
        StartEvent(slot, define, b, bookmark, playerIndex, relation, start);
}

// Builds events seen from an entity such as a missile or helicopter. Outside zombies, the player
// must be the attacker and not his own victim.
void EntityBookmark(DemoPlayback &p, DemoHighlightReelPreparing &slot, const DemoHighlightReelDefine &define,
                    const DemoBookmarkFields &b, int bookmark, int playerIndex, int clientNum, int relation)
{
    if (b.entityType != define.eType)
        return;
    const bool attacker = b.clientNum2 == clientNum && b.clientNum1 != b.clientNum2;
    if (!Com_SessionMode_IsZombiesGame() && !attacker)
        return;
    DemoHighlightReelEvent &e = slot.currentEvent;
    if (slot.active) {
        // startTime + leadTime gives back the time of the first bookmark, since these events start
        // exactly one lead time before it. Another entity, or more than 500 ms of distance, closes
        // the event and a new one opens below.
        if (b.entityNum != e.entityNum || std::abs(b.time - (e.startTime + define.leadTime)) > ENTITY_EVENT_WINDOW) {
            Commit(p, slot);
        } else {
            // The count is raised before it multiplies the score, unlike in first-person events.
            // With base 100 and chain 50, the priority runs 100, 400, 850.
            ++slot.bookmarkCount;
            e.priority += (define.baseScore + define.chainScore) * slot.bookmarkCount;
            SetFlag(e.bookmarkFlags, bookmark);
            return;
        }
    }
    StartEvent(slot, define, b, bookmark, playerIndex, relation, b.time - define.leadTime);
    // StartEvent has just cleared the slot, so these fields must be set after it. keyTime later
    // decides when a missile event switches to slow motion.
    slot.currentEvent.keyTime = b.birthTime;
    slot.currentEvent.entityNum = b.entityNum;
    slot.currentEvent.lookAtEntity =
        b.type == DEMO_BOOKMARK_ZM_PLAYER_GRENADE_SPECIAL ? b.extra + 22 : b.clientNum1;
}

// Ends the event in the slot of the death's define at the moment of death. An event cut short this
// way loses half a base score, and one left with less than 1000 ms is thrown away instead of
// committed.
void PlayerDied(DemoPlayback &p, ReelBuild &r, const DemoBookmarkFields &b, int bookmark)
{
    Demo_DebugPrintf(0x80000, "Player Death at Time %d Bookmark Index: %d\n", b.time, bookmark);
    const DemoHighlightReelDefine *define = Demo_FindHighlightReelDefine(b.type, b.entityType);
    if (define && define->eType >= 0 && define->eType < DEMO_REEL_PREPARING_SLOTS) {
        DemoHighlightReelPreparing &slot = p.highlightReelPreparing[define->eType];
        if (slot.active) {
            DemoHighlightReelEvent &e = slot.currentEvent;
            if (b.time < e.endTime) {
                e.endTime = b.time;
                e.priority -= define->baseScore / 2;
            }
            if (e.endTime - e.startTime < MIN_EVENT_LENGTH)
                std::memset(&slot, 0, sizeof(slot));
            else
                Commit(p, slot);
        }
    }
    // Recorded even when no define or open event was found, because the next first-person event's
    // start depends on it.
    r.lastDeath = b.time;
}

// Passes one bookmark through the result and style filters, handles deaths, and hands the rest to
// the slot it belongs in. Bookmarks without a usable define are ignored.
void TakeBookmark(DemoPlayback &p, ReelBuild &r, int bookmark, int playerIndex, int relation)
{
    const DemoConnectedPlayer &player = *Demo_GetFooterPlayer(playerIndex);
    const DemoBookmarkFields b = Demo_UnpackBookmark(demo.footer.defaultBookmarks[bookmark]);
    // Commit appends at the count, and pruning leaves the survivors packed at the front, so this
    // can happen in the middle of a build. Events still open in the preparing slots are not
    // affected.
    if (p.highlightReelTimelineInformationCount > PRUNE_AT)
        Demo_PruneHighlightReelTimeline(PRUNE_TO);
    if (p.highlightReelTimelineInformationCount > PRUNE_AT)
        return;
    // Filter 0 keeps no results and 1 keeps the game result alone. With 2, round results get this
    // far but can merely extend an event.
    if (IsResultBookmark(b.type)) {
        const int filter = p.highlightReelGameResultFilter;
        if (filter == 0 || (filter == 1 && b.type != DEMO_BOOKMARK_GAME_RESULT))
            return;
    }
    if (!PassesStylesFilter(p, b))
        return;
    const bool death = b.type == DEMO_BOOKMARK_KILL || b.type == DEMO_BOOKMARK_ZM_PLAYER_DOWNED ||
                       b.type == DEMO_BOOKMARK_ZM_PLAYER_BLEDOUT;
    // Comes before the define lookup so that the player's own death closes an event rather than
    // scoring as a highlight.
    if (death && (b.clientNum1 == player.clientNum || b.clientNum1 == b.clientNum2)) {
        PlayerDied(p, r, b, bookmark);
        return;
    }
    Demo_DebugPrintf(0x80000, "Bookmark type '%s' for eType '%s' at Time '%d', Bookmark Index: '%d'\n",
                     Demo_GetBookmarkTypeName(b.type),
                     b.entityType < DEMO_REEL_PREPARING_SLOTS ? ENTITY_TYPE_NAMES[b.entityType] : "", b.time, bookmark);
    const DemoHighlightReelDefine *define = Demo_FindHighlightReelDefine(b.type, b.entityType);
    if (!define || define->eType < 0 || define->eType >= DEMO_REEL_PREPARING_SLOTS)
        return;
    // A chainable bookmark goes to the lowest-numbered slot with an open event, whatever entity
    // type that event has, so a medal can raise the kill it came with.
    int slot = define->eType;
    if (define->chainable) {
        for (int s = 0; s < DEMO_REEL_PREPARING_SLOTS; ++s) {
            if (p.highlightReelPreparing[s].active) {
                slot = s;
                break;
            }
        }
    }
    // Placed after the chain search because the first-person flag overrides whichever slot was
    // found.
    if (b.flag == FIRST_PERSON_FLAG)
        slot = SLOT_FIRST_PERSON;
    if (slot <= SLOT_FIRST_PERSON)
        FirstPersonBookmark(p, r, p.highlightReelPreparing[slot], *define, b, bookmark, playerIndex, player.clientNum,
                            relation);
    else
        EntityBookmark(p, p.highlightReelPreparing[slot], *define, b, bookmark, playerIndex, player.clientNum,
                       relation);
}

// Client slots can be reused, so the number alone does not identify a player: the bookmark must
// also fall within the player's connection. Bookmarks naming him in either role pass, since his
// deaths are needed as well as his successes.
bool Involves(const DemoBookmarkFields &b, const DemoConnectedPlayer &player)
{
    if (b.time < player.connectTime || b.time > player.disconnectTime)
        return false;
    return IsRelevant(b, player.clientNum) || b.clientNum1 == player.clientNum || b.clientNum2 == player.clientNum;
}

// Walks all footer bookmarks for one player. Slots and lastDeath are reset first, so that neither
// an open event nor a death carries over from the previous player.
void BuildForPlayer(DemoPlayback &p, ReelBuild &r, int playerIndex)
{
    const DemoConnectedPlayer &player = *Demo_GetFooterPlayer(playerIndex);
    // 2 for the viewer, 1 for a friend, 0 for others; this breaks ties between overlapping events
    // of equal priority.
    const int relation =
        playerIndex == r.viewer ? 2 : (Live_IsSignedIn(0) && LiveFriends_FindFriend(0, player.xuid) ? 1 : 0);
    Demo_DebugPrintf(0x80000, "Demo_SetupHighlightReelTimeline() - Highlight Reel Timeline for playerIndex %d with xuid %lld\n",
                     playerIndex, static_cast<long long>(player.xuid));
    std::memset(p.highlightReelPreparing, 0, sizeof(p.highlightReelPreparing));
    r.lastDeath = -1;
    const int count = std::min<int>(demo.footer.bookmarkCount, DEMO_MAX_BOOKMARKS);
    for (int i = 0; i < count; ++i) {
        if (HasFlag(r.usedFlags, i))
            continue;
        if (Involves(Demo_UnpackBookmark(demo.footer.defaultBookmarks[i]), player))
            TakeBookmark(p, r, i, playerIndex, relation);
    }
    // The last event of each slot has no later bookmark to close it, so whatever is still open is
    // committed here.
    for (DemoHighlightReelPreparing &slot : p.highlightReelPreparing)
        Commit(p, slot);
}

// The half star is cut off, so 2.5 stars count as 2 and fail a minimum of 3.
int EventStars(const DemoHighlightReelEvent &e)
{
    return static_cast<int>(Demo_GetStarsForScore(e.priority));
}

// Which of two overlapping events goes: true when a should be dropped for b.
bool LosesTo(const DemoHighlightReelEvent &a, const DemoHighlightReelEvent &b)
{
    // A result wins over any other event regardless of score; then priority, relation and finally
    // the longer duration decide.
    if (a.isResult != b.isResult)
        return !a.isResult;
    if (a.priority != b.priority)
        return a.priority < b.priority;
    if (a.relation != b.relation)
        return a.relation < b.relation;
    return a.endTime - a.startTime < b.endTime - b.startTime;
}
} // namespace

// Star levels are needed both for creating a reel and for playing a clip; the defines are needed
// for creating one alone.
void Demo_ResetHighlightReel()
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    if (Demo_IsCreateHighlightReelMode())
        Demo_LoadHighlightReelDefines();
    if (Demo_IsCreateHighlightReelMode() || Demo_IsClipPlaying())
        Demo_LoadHighlightReelStarLevels();
}

// Reads one row for each info type, found by its full or its short name. Skipped rows leave no
// hole in the array, so a define's position is not its type and must be searched for. Without a
// table the list stays empty, and no bookmark can become an event.
void Demo_LoadHighlightReelDefines()
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    p->highlightReelInformationDefineCount = 0;
    const StringTable *table =
        OpenTable("zm/highlightReelInfoDefines_zm.csv", "mp/highlightReelInfoDefines_mp.csv");
    if (!table)
        return;
    for (int type = 0; type < DEMO_REEL_INFO_TYPES; ++type) {
        char name[96];
        std::snprintf(name, sizeof(name), "DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_%s", INFO_TYPE_NAMES[type]);
        int row = StringTable_FindRowForValue(table, 0, name);
        if (row < 0)
            row = StringTable_FindRowForValue(table, 0, INFO_TYPE_NAMES[type]);
        if (row < 0)
            continue;
        auto cell = [&](int column) { return StringTable_GetColumnValueForRow(table, row, column); };
        // The tables are data: a row naming an unknown bookmark or entity type is left out.
        const int bookmarkType = BookmarkTypeIndex(cell(1));
        const int eType = NameIndex(cell(2), ENTITY_TYPE_NAMES, DEMO_REEL_PREPARING_SLOTS);
        if (bookmarkType < 0 || eType < 0)
            continue;
        DemoHighlightReelDefine &d = p->highlightReelInformationDefines[p->highlightReelInformationDefineCount++];
        d.type = type;
        d.bookmarkType = bookmarkType;
        d.eType = eType;
        d.leadTime = std::atoi(cell(3));
        d.tailTime = std::atoi(cell(4));
        d.thumbnailOffset = std::atoi(cell(5));
        d.baseScore = std::atoi(cell(6));
        // The chain score has a column of its own.
        d.chainScore = std::atoi(cell(7));
        d.chainable = IsTrue(cell(8));
        d.killcamAvailable = IsTrue(cell(9));
    }
}

void Demo_LoadHighlightReelStarLevels()
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    p->highlightReelStarLevelCount = 0;
    const StringTable *table = OpenTable("zm/highlightReelStarLevels_zm.csv", "mp/highlightReelStarLevels_mp.csv");
    if (!table)
        return;
    for (int level = 0; level < DEMO_REEL_STAR_LEVELS; ++level) {
        // Levels run in half stars, and the text form is the table's key: level 0 looks for "1.0",
        // level 3 for "2.5".
        const float stars = 1.0f + 0.5f * static_cast<float>(level);
        char key[16];
        std::snprintf(key, sizeof(key), "%0.1f", static_cast<double>(stars));
        const int row = StringTable_FindRowForValue(table, 0, key);
        if (row < 0) {
            Com_PrintError(CON_CHANNEL_DONT_FILTER, "Missing star level for %0.1f", static_cast<double>(stars));
            continue;
        }
        DemoHighlightReelStarLevel &l = p->highlightReelStarLevels[p->highlightReelStarLevelCount++];
        l.stars = stars;
        l.score = std::atoi(StringTable_GetColumnValueForRow(table, row, 1));
    }
}

const DemoHighlightReelDefine *Demo_GetHighlightReelInformationDefine(int type)
{
    const DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return nullptr;
    for (int i = 0; i < p->highlightReelInformationDefineCount; ++i) {
        if (p->highlightReelInformationDefines[i].type == type)
            return &p->highlightReelInformationDefines[i];
    }
    return nullptr;
}

// Returns the first match in load order. A kill is matched by its entity type alone and other
// bookmarks by their type alone, so the order of INFO_TYPE_NAMES decides when several defines fit.
const DemoHighlightReelDefine *Demo_FindHighlightReelDefine(int bookmarkType, int eType)
{
    const DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return nullptr;
    for (int i = 0; i < p->highlightReelInformationDefineCount; ++i) {
        const DemoHighlightReelDefine &d = p->highlightReelInformationDefines[i];
        if (bookmarkType != DEMO_BOOKMARK_KILL ? d.bookmarkType == bookmarkType : d.eType == eType)
            return &d;
    }
    return nullptr;
}

// Takes the level with the highest threshold not above the score, in whatever order the levels
// were loaded. With thresholds of 0, 200 and 500 for 1.0, 1.5 and 2.0 stars, a score of 300 gives
// 1.5. A score of zero or less gives 1.
float Demo_GetStarsForScore(int score)
{
    const DemoPlayback *p = Demo_GetPlayback();
    if (!p || score <= 0)
        return 1.0f;
    float stars = 1.0f;
    int best = -1;
    for (int i = 0; i < p->highlightReelStarLevelCount; ++i) {
        const DemoHighlightReelStarLevel &l = p->highlightReelStarLevels[i];
        if (l.score <= score && l.score > best) {
            best = l.score;
            stars = l.stars;
        }
    }
    return std::clamp(stars, 1.0f, 5.0f);
}

// Builds the timeline once; later calls return at once until highlightReelTimelineBuilt is
// cleared.
void Demo_SetupHighlightReelTimeline(int localClientNum)
{
    (void)localClientNum;
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || p->highlightReelTimelineBuilt)
        return;
    Demo_DebugPrintf(0x80000, "Demo_SetupHighlightReelTimeline() - Starting Highlight Reel Timeline Preparation\n");
    ReelBuild r = {};
    r.viewer = -1;
    const uint64_t xuid = Demo_GetPlaybackXuid(0);
    r.noTeams = true;
    for (int i = 0; const DemoConnectedPlayer *player = Demo_GetFooterPlayer(i); ++i) {
        // A user may have several entries after reconnecting; the first one with a connection
        // longer than zero becomes the viewer.
        if (r.viewer < 0 && xuid != 0 && player->xuid == xuid && player->disconnectTime - player->connectTime > 0)
            r.viewer = i;
        if (player->team != 0 && player->team != 9)
            r.noTeams = false;
    }
    std::memset(p->highlightReelTimeline, 0, sizeof(p->highlightReelTimeline));
    std::memset(p->highlightReelPreparing, 0, sizeof(p->highlightReelPreparing));
    p->highlightReelTimelineInformationCount = 0;
    p->highlightReelKeptCount = 0;
    p->highlightReelCurrentEvent = -1;
    for (int s = 0; s < p->segmentCount; ++s) {
        for (int w = 0; w < DEMO_BOOKMARK_FLAG_WORDS; ++w)
            r.usedFlags[w] |= p->segments[s].eventFlags[w];
    }
    // The filters are copied before any player is processed, because the build and the pruning
    // read them from the playback state. They then stay fixed until the next rebuild.
    p->highlightReelPlayerFilter = Dvar_GetIntOr(demo_highlightReelPlayerFilter, 0);
    p->highlightReelTransitionFilter = Dvar_GetIntOr(demo_highlightReelTransitionFilter, 0);
    p->highlightReelStylesFilter = Dvar_GetIntOr(demo_highlightReelStylesFilter, 0);
    p->highlightReelNumberOfSegments = Dvar_GetIntOr(demo_highlightReelNumberOfSegments, DEMO_MAX_SEGMENTS);
    p->highlightReelMinimumStarsFilter = Dvar_GetIntOr(demo_highlightReelMinimumStarsFilter, 1);
    p->highlightReelGameResultFilter = Dvar_GetIntOr(demo_highlightReelGameResultFilter, 0);
    for (int i = 0; Demo_GetFooterPlayer(i); ++i) {
        if (PassesPlayerFilter(*p, r, i))
            BuildForPlayer(*p, r, i);
    }
    // Needed even for a short timeline: events were appended player by player, and this pass sorts
    // them, removes overlaps and applies the star filter.
    Demo_PruneHighlightReelTimeline(p->highlightReelNumberOfSegments);
    p->highlightReelTimelineBuilt = 1;
}

// Marks the losers, moves them behind the rest, keeps the best max events and puts those back in
// time order. A negative max keeps none.
void Demo_PruneHighlightReelTimeline(int max)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    DemoHighlightReelEvent *events = p->highlightReelTimeline;
    const int count = std::clamp(p->highlightReelTimelineInformationCount, 0, static_cast<int>(DEMO_REEL_MAX_EVENTS));
    auto byStart = [](const DemoHighlightReelEvent &a, const DemoHighlightReelEvent &b) {
        return a.startTime < b.startTime;
    };
    std::stable_sort(events, events + count, byStart);
    // Index of the latest surviving event. Comparing with it alone is enough: events come sorted
    // by start, and survivors do not overlap, so an event replacing it starts no earlier than the
    // previous survivor's end.
    int last = -1;
    for (int i = 0; i < count; ++i) {
        DemoHighlightReelEvent &e = events[i];
        // Result events skip the star filter but can still lose an overlap to another result or be
        // cut by max.
        if (!IsResultInfoType(e.infoType) &&
            (e.priority <= 0 || EventStars(e) < p->highlightReelMinimumStarsFilter)) {
            e.priority = DEMO_REEL_DROPPED;
            continue;
        }
        if (last >= 0 && e.startTime < events[last].endTime) {
            if (LosesTo(e, events[last])) {
                e.priority = DEMO_REEL_DROPPED;
                continue;
            }
            events[last].priority = DEMO_REEL_DROPPED;
        }
        last = i;
    }
    // Dropped events must end up last for the count below, which requires DEMO_REEL_DROPPED to be
    // lower than the priority of a surviving event.
    std::stable_sort(events, events + count, [](const DemoHighlightReelEvent &a, const DemoHighlightReelEvent &b) {
        return a.priority > b.priority;
    });
    int kept = 0;
    while (kept < count && events[kept].priority != DEMO_REEL_DROPPED)
        ++kept;
    kept = std::min(kept, std::max(max, 0));
    // The reel is recorded in a single forward run of the demo, so the survivors must be in order
    // of start time again.
    std::stable_sort(events, events + kept, byStart);
    for (int i = kept; i < DEMO_REEL_MAX_EVENTS; ++i)
        std::memset(&events[i], 0, sizeof(events[i]));
    p->highlightReelTimelineInformationCount = kept;
    p->highlightReelKeptCount = kept;
}

// Sets a flag and no more; the next Demo_UpdateHighlightReel ends the recording and the killcam.
void Demo_RequestHighlightReelStop()
{
    if (DemoPlayback *p = Demo_GetPlayback())
        p->highlightReelStopRequested = 1;
}

// Filter 2 picks at random and 1 gives a fade; any other value, or no playback, gives a cut.
void Demo_ChooseSegmentTransition(int *out)
{
    const DemoPlayback *p = Demo_GetPlayback();
    const int filter = p ? p->highlightReelTransitionFilter : 0;
    if (filter == 2)
        *out = RandomIntRange(0, 2);
    else
        *out = filter == 1 ? DEMO_CLIP_TRANSITION_FADE : DEMO_CLIP_TRANSITION_CUT;
}

void Demo_FillHighlightReelSegment(DemoSegment &segment)
{
    // The priority and bookmark flags came with the recording's start.
    Demo_ChooseSegmentTransition(&segment.transition);
}

bool Demo_IsCreatingHighlightReelKillcam()
{
    const DemoPlayback *p = Demo_GetPlayback();
    return Demo_IsCreateHighlightReelMode() && p && p->highlightReelKillcam;
}

namespace {
// Common end of a reel, whether finished, stopped or empty: normal speed, no killcam, playback
// paused. The caller decides whether the segment menu opens.
void StopGenerating(int localClientNum, DemoPlayback &p, bool openMenu)
{
    p.highlightReelGenerating = 0;
    p.highlightReelStopRequested = 0;
    Demo_EndHighlightReelKillcam(localClientNum);
    Demo_SetTimeScale(1.0f);
    if (demo_pause)
        Dvar_SetBool(demo_pause, true);
    if (openMenu)
        Demo_OpenMenu(localClientNum, "demo_manage_segments");
}

// Switches only if the player was connected when the event starts, since the client slot might
// otherwise belong to someone else.
void SwitchToEventPlayer(int localClientNum, const DemoHighlightReelEvent &e)
{
    const DemoConnectedPlayer *player = Demo_GetFooterPlayer(e.playerIndex);
    if (player && player->connectTime <= e.startTime && e.startTime <= player->disconnectTime)
        Demo_SwitchViewedClient(player->clientNum, localClientNum, 0, false);
}
} // namespace

// Returns without effect while the entity is not in the snapshot. The update tries again during
// the recording, so the killcam can begin later than the clip.
void Demo_StartHighlightReelKillcam(const DemoHighlightReelEvent &event, int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    const DemoHighlightReelDefine *define = Demo_GetHighlightReelInformationDefine(event.infoType);
    if (!p || !define || !define->killcamAvailable)
        return;
    // The entity must be in the snapshot and still be of the kind the event is.
    const entity_state_t *entity = Demo_GetSnapshotEntity(event.entityNum);
    if (!entity || entity->eType != define->eType)
        return;
    Demo_ResetClientGameKillcam(localClientNum);
    Demo_SetClientGameKillcam(localClientNum, event.entityNum, event.lookAtEntity);
    p->highlightReelKillcam = 1;
    p->highlightCameraEntity = -1;
    Demo_SetCameraMode(localClientNum, DEMO_CAMERA_MODE_FREECAM);
}

void Demo_UpdateHighlightReelKillcam(const DemoHighlightReelEvent &event, int localClientNum)
{
    if (!Demo_IsCreatingHighlightReelKillcam())
        return;
    Demo_SetClientGameKillcam(localClientNum, event.entityNum, event.lookAtEntity);
}

// The highlightReelKillcam test makes repeated calls harmless and leaves a camera alone that no
// killcam has taken over.
void Demo_EndHighlightReelKillcam(int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || !p->highlightReelKillcam)
        return;
    p->highlightReelKillcam = 0;
    p->highlightCameraEntity = -1;
    Demo_ResetClientGameKillcam(localClientNum);
    // Demo_CaptureHighlightKillcam overwrote the playback's field of view with the killcam's, so
    // it is set back from cg_fov.
    if (const dvar_t *fov = Dvar_FindVar("cg_fov"))
        p->fov = Dvar_GetFloat(fov);
    Demo_SetCameraMode(localClientNum, DEMO_CAMERA_MODE_FIRSTPERSON);
}

// Copies the view the client game has computed for the killcam into the free camera, together with
// the field of view and the followed entity. Does nothing while a clip is played or previewed.
void Demo_CaptureHighlightKillcam(int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    const CgameGlobals *cgameGlob = cgArray ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!p || !cgameGlob || !Demo_IsCreatingHighlightReelKillcam() || Demo_IsClipPlaying() ||
        Demo_IsClipPreviewRunning())
        return;
    const float fov = cgameGlob->refdef.fov_x;
    const float *origin = cgameGlob->refdef.vieworg;
    const float *angles = cgameGlob->refdefViewAngles;
    // The view comes from the film's entities: one that is not finite would go into the clip.
    bool finite = std::isfinite(fov) && fov > 0.0f;
    for (int i = 0; i < 3; ++i)
        finite = finite && std::isfinite(origin[i]) && std::isfinite(angles[i]);
    if (!finite)
        return;
    p->fov = fov;
    Demo_SetFreeCameraPose(origin, angles);
    // Anything outside the range of real entity numbers is stored as -1, meaning that no entity is
    // followed.
    const int followed = cgameGlob->killCamFollowedEntityNum;
    p->highlightCameraEntity = followed >= 0 && followed < ENTITYNUM_NONE ? followed : -1;
}

// Sets the speed once at the start of a recording and, for missile events, a second time after
// keyTime has passed.
void Demo_UpdateHighlightReelSpeed(int localClientNum, const DemoHighlightReelEvent &event)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    const DemoHighlightReelDefine *define = Demo_GetHighlightReelInformationDefine(event.infoType);
    const bool missile = define && define->eType == ET_MISSILE &&
                         event.infoType != DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_ZM_FIRST_PLAYER_GRENADE_SPECIAL_LONG;
    // Set when the recording starts and consumed by the first call, so the starting speed is
    // applied a single time and does not undo the later slow motion.
    const bool pending = p->highlightReelSlowMotionPending != 0;
    p->highlightReelSlowMotionPending = 0;
    if (!missile) {
        if (pending)
            Demo_SetTimeScale(1.0f);
        return;
    }
    // A missile's flight runs a little fast, its impact slowly.
    if (pending) {
        Demo_SetTimeScale(MISSILE_FLIGHT_SPEED);
        return;
    }
    // keyTime must lie inside the event. For events from 10000 to 15000, a keyTime of 13000 gives
    // slow motion after 13000, while 0 or 16000 gives none. The timeScale test keeps the slow
    // speed from being set again.
    const bool impactInside = event.keyTime > event.startTime && event.keyTime <= event.endTime;
    if (impactInside && Demo_GetSnapshotTime(localClientNum) > event.keyTime && p->timeScale >= 1.0f)
        Demo_SetTimeScale(MISSILE_IMPACT_SPEED);
}

// One step of the reel. Each call handles a stop first, then either watches the running recording,
// fast-forwards towards the next event or starts recording it.
void Demo_UpdateHighlightReel(int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    // The reel switches players and reads their entities: it waits for the client game.
    if (!p || !Demo_IsCreateHighlightReelMode() || !p->highlightReelGenerating ||
        !CL_LocalClient_IsCGameInitialized(localClientNum))
        return;
    if (p->highlightReelTimelineInformationCount == 0) {
        StopGenerating(localClientNum, *p, false);
        return;
    }
    if (p->highlightReelStopRequested) {
        if (Demo_IsClipRecording())
            Demo_StopClipRecord(localClientNum);
        Demo_EndHighlightReelKillcam(localClientNum);
        // Read and cleared before stopping: a reel that ends because a recording could not start
        // does not open the segment menu.
        const bool failed = p->highlightReelStartFailed;
        p->highlightReelStartFailed = 0;
        StopGenerating(localClientNum, *p, !failed);
        return;
    }
    // highlightReelCurrentEvent is the last finished event, -1 before the first, so the next one
    // is worked on until its recording has ended.
    const int index = p->highlightReelCurrentEvent + 1;
    if (index >= p->highlightReelTimelineInformationCount) {
        StopGenerating(localClientNum, *p, true);
        return;
    }
    const DemoHighlightReelEvent &e = p->highlightReelTimeline[index];
    const int now = Demo_GetSnapshotTime(localClientNum);
    if (Demo_IsClipRecording()) {
        const DemoHighlightReelDefine *define = Demo_GetHighlightReelInformationDefine(e.infoType);
        // An active killcam is refreshed; if its entity was missing before, starting it is tried
        // again on this call.
        if (Demo_IsCreatingHighlightReelKillcam())
            Demo_UpdateHighlightReelKillcam(e, localClientNum);
        else if (define && define->killcamAvailable)
            Demo_StartHighlightReelKillcam(e, localClientNum);
        Demo_UpdateHighlightReelSpeed(localClientNum, e);
        const DemoSegment &segment = p->segments[p->segmentCount];
        // The queued flag covers the time between the command being added and the thumbnail
        // arriving, which would otherwise add the command again on each call.
        if (now >= e.thumbnailTime && segment.thumbnailSize == 0 && !p->highlightReelThumbnailQueued) {
            Cbuf_AddText(localClientNum, "demo_capturesegmentthumbnail\n");
            p->highlightReelThumbnailQueued = 1;
        }
        if (now >= e.endTime) {
            Demo_StopClipRecord(localClientNum);
            Demo_SetTimeScale(1.0f);
            p->highlightReelCurrentEvent = index;
            Demo_EndHighlightReelKillcam(localClientNum);
            if (p->segmentCount + 1 >= DEMO_MAX_SEGMENTS || index + 1 >= p->highlightReelTimelineInformationCount)
                StopGenerating(localClientNum, *p, true);
        }
        return;
    }
    // Example: with an event at 20000, playback runs at 5 times speed up to 18500 and then at
    // normal speed, so that it does not overshoot the start by much.
    if (now < e.startTime) {
        SwitchToEventPlayer(localClientNum, e);
        Demo_SetTimeScale(e.startTime - now > FAST_FORWARD_LEAD ? 5.0f : 1.0f);
        return;
    }
    SwitchToEventPlayer(localClientNum, e);
    // Set before the recording starts so that the priority is already in the playback state when
    // Demo_StartClipRecord runs.
    p->highlightReelPriority = e.priority;
    if (Demo_StartClipRecord(localClientNum)) {
        p->highlightReelSlowMotionPending = 1;
        p->highlightReelThumbnailQueued = 0;
        const DemoHighlightReelDefine *define = Demo_GetHighlightReelInformationDefine(e.infoType);
        if (define && define->killcamAvailable)
            Demo_StartHighlightReelKillcam(e, localClientNum);
        // The segment being recorded sits just past the finished ones. Its bookmark flags are what
        // a later timeline build reads to leave these bookmarks out.
        DemoSegment &segment = p->segments[p->segmentCount];
        segment.highlightReelPriority = e.priority;
        std::memcpy(segment.eventFlags, e.bookmarkFlags, sizeof(segment.eventFlags));
    } else {
        // The stop goes through the same path as a requested one, on the next call.
        p->highlightReelStartFailed = 1;
        p->highlightReelStopRequested = 1;
    }
}

// The built flag has to be cleared first, or the setup would return without doing anything.
void Demo_RebuildHighlightReelTimeline()
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    p->highlightReelTimelineBuilt = 0;
    Demo_SetupHighlightReelTimeline(0);
}

// Starts the reel over, either with a fresh timeline from the demo's start or with the present one
// from shortly before its first event. Refused with an error when no segment is free.
void Demo_RegenerateHighlightReel(bool rebuildTimeline)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    if (p->segmentCount >= DEMO_MAX_SEGMENTS) {
        Demo_ShowError(0, "MENU_ERROR", "MENU_DEMO_MAX_SEGMENTS_REACHED");
        return;
    }
    Demo_SetTimeScale(1.0f);
    Demo_ChooseViewedClient(0, -1);
    if (rebuildTimeline) {
        Demo_JumpToStart();
    } else {
        // The reel starts again 1500 msec before its first event, where a keyframe allows.
        Demo_SetupHighlightReelTimeline(0);
        const int first = p->highlightReelTimelineInformationCount > 0 ? p->highlightReelTimeline[0].startTime : 0;
        // A first event at 9000 gives a target of 7500; one at 1500 or earlier gives 0.
        const int target = first > FAST_FORWARD_LEAD ? first - FAST_FORWARD_LEAD : 0;
        const ClientActive *cl = CL_GetLocalClientGlobals(0);
        // Without a usable keyframe, a restart is needed only if the target is already past. If it
        // is still ahead, playback simply runs on to it.
        const bool behind = cl && target < cl->snap.serverTime;
        if (Demo_FindBackKeyframe(0, target) >= 0)
            Demo_JumpBack(target);
        else if (behind)
            Demo_JumpToStart();
    }
    if (Demo_IsPaused())
        Demo_TogglePause();
    Demo_StartFade(0, DEMO_FADE_TRANSITION);
    if (rebuildTimeline) {
        p->highlightReelTimelineBuilt = 0;
        Demo_SetupHighlightReelTimeline(0);
    }
    // An existing timeline is not reset by the setup, so the position goes back to the beginning
    // here before generating is switched on.
    p->highlightReelCurrentEvent = -1;
    p->highlightReelGenerating = 1;
}
