#pragma once
// Builds data definitions in memory: structs of members laid out one after another (strings
// byte-aligned), struct 0 being the root, registered under a name as a loaded DDL asset is.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ddl/ddl_runtime.h"

class DdlBuilder {
public:
    DdlBuilder();
    DdlBuilder(const DdlBuilder &) = delete;
    DdlBuilder &operator=(const DdlBuilder &) = delete;

    // A struct other members may hold; add its members before any member of that struct's type.
    int Struct(const std::string &name);
    void Member(int structIndex, const std::string &name, int type, int bits, int arraySize = 1);
    void StructMember(int structIndex, const std::string &name, int memberStruct, int arraySize = 1);
    // Lays the root out and registers the definition (the last one of a name wins).
    const ddlDef_t *Register(const std::string &assetName, int version = 1);
    // The registered definition under its name, as a DDL asset holds it.
    const ddlRoot_t &Root() const { return m_root; }
    static constexpr int ROOT = 0;

private:
    struct PendingStruct {
        std::string name;
        std::vector<ddlMemberDef_t> members;
        int size = 0;
    };
    std::deque<std::string> m_names;
    std::deque<PendingStruct> m_structs;
    std::vector<ddlStructDef_t> m_structDefs;
    ddlDef_t m_def = {};
    ddlRoot_t m_root = {};
};

enum : int { STATS_DDL_TEST_ITEMS = 65 };
// The stats DDL the unlockables read: player stats, item stats (purchase, new flag, gun XP, weapon
// prestige, the "kills", "shots", "hits", "challenges" and "challenge1" to "challenge6" challenge
// stats) of items 0 to 64 and of the attachments "acog" and "grip", unlock pools, prestige tokens,
// the clan tag stats (the features "tag_free", "tag_gold" and "tag_prestige", and "clanName"), the emblem stats of 8 icons and 8
// backgrounds, and the three create-a-class lists with ten classes of the 40 per-class slots, names,
// the four killstreak slots and the class version, the after-action nemesis, the campaign's level
// stats of its eleven levels ("HighestDifficulty", "challengesComplete", "bestPlaythrough"
// "levelScore"), and the skill rating and variance. Registered once as "ddl_mp/stats.ddl".
const ddlDef_t *StatsDdlTest_Install();
// The same layout as the zombies session mode's "ddl_zm/stats.ddl".
const ddlDef_t *ZmStatsDdlTest_Install();
// The class-sets DDL "ddl_mp/class_sets.ddl": three arrays of ten class sets.
const ddlDef_t *ClassSetsDdlTest_Install();
// The installed definitions above, as the DDL assets a zone would carry.
const ddlRoot_t &StatsDdlTest_Root();
const ddlRoot_t &ZmStatsDdlTest_Root();
const ddlRoot_t &ClassSetsDdlTest_Root();
enum : int {
    MATCHRECORD_DDL_TEST_PLAYERS = 4,
    ZM_MATCHRECORD_DDL_TEST_ROUNDS = 3,
    ZM_MATCHRECORD_DDL_TEST_ROUND_PLAYERS = 2,
};
// A match record "ddl_mp/matchrecord.ddl": the root's "playerCount", "playerCountStart",
// "playerCountJoined", "isWager", "teamCount", "isDraw" and "winningTeam" (bytes), "UTCStartTime"
// (uint), "utcOffset" and "killsTotal" (ints), then "players" of 4 entries, each with "xuid"
// (int64), "UTCStartTime", "UTCLeaveTime", "UTCMatchPlayTime" (uints), "xp_end" (int), "rankAtEnd"
// (byte), "skill_rating" and "skill_variance" (floats), "score" (int) and "medals" with the byte
// counters "headshot" and "firstblood".
const ddlDef_t *MatchRecordDdlTest_Install();
// The zombies match record "ddl_zm/matchrecord.ddl": the root's "UTCStartTime", "utcOffset",
// "numZombieRounds" (byte), "roundEnd" (int), the 16-byte strings "mapLocation", "gametype" and
// "gameTypeGroup", "rounds" of 3 entries ("roundStart", "roundEnd", "numPlayers" and a "player"
// list of 2 "xuid"s) and the "players" of the multiplayer record.
const ddlDef_t *ZmMatchRecordDdlTest_Install();
