/*
 * Lays out data definitions in memory and registers them under the asset names of the stats,
 * class-set and match-record files. A builder collects structs and members while keeping a running
 * size in bits, and Register turns them into the linked arrays the engine reads. Those arrays
 * point back into the builder, so the install functions keep their builders for the life of the
 * process. Each definition is built on first request and reused afterwards. Nested structs have to
 * be finished before they are placed in another one.
 */
#include "support/ddl_builder.h"

#include "bgame/bg_unlockable_items_mp.h"

DdlBuilder::DdlBuilder()
{
    // Register takes index 0 as the root struct, so it has to be the first one added.
    m_structs.push_back({"root", {}, 0});
}

// Returns the index that Member and StructMember take, which is also the struct's index in the
// registered definition.
int DdlBuilder::Struct(const std::string &name)
{
    m_structs.push_back({name, {}, 0});
    return static_cast<int>(m_structs.size()) - 1;
}

// Appends a member at the struct's current end and grows the struct by bits times arraySize.
// Offsets are in bits, so numbers are packed without padding.
void DdlBuilder::Member(int structIndex, const std::string &name, int type, int bits, int arraySize)
{
    PendingStruct &owner = m_structs[structIndex];
    // Strings start on a whole byte: a struct that is 9 bits long is padded to 16 before one is
    // added.
    if (type == DDL_STRING_TYPE)
        owner.size = (owner.size + 7) & ~7;
    // The member keeps a bare pointer to this text, so m_names must never move its strings as it
    // grows.
    m_names.push_back(name);
    owner.members.push_back({m_names.back().c_str(), bits, owner.size, type, 0, arraySize, 0});
    owner.size += bits * arraySize;
}

// Reads the inner struct's size at the time of the call, so members added to that struct later
// would not be counted in the outer one.
void DdlBuilder::StructMember(int structIndex, const std::string &name, int memberStruct, int arraySize)
{
    PendingStruct &owner = m_structs[structIndex];
    // Strings inside the struct stay byte-aligned only when the struct starts on a byte.
    owner.size = (owner.size + 7) & ~7;
    // Each element is rounded up to whole bytes, so that every element of an array starts on a
    // byte. A 1-bit struct takes 8 bits, and an array of three takes 24.
    const int bits = (m_structs[memberStruct].size + 7) & ~7;
    m_names.push_back(name);
    owner.members.push_back({m_names.back().c_str(), bits, owner.size, DDL_STRUCT_TYPE, memberStruct, arraySize, 0});
    owner.size += bits * arraySize;
}

// Freezes the collected structs into a definition and hands it to the engine. The definition
// borrows the names and member arrays of m_structs, so nothing may be added to the builder
// afterwards, and the builder must outlive the registration.
const ddlDef_t *DdlBuilder::Register(const std::string &assetName, int version)
{
    m_structDefs.clear();
    for (PendingStruct &pending : m_structs)
        m_structDefs.push_back({pending.name.c_str(), (pending.size + 7) & ~7, static_cast<int32_t>(pending.members.size()),
                                pending.members.data()});
    // The struct array's address is taken only after its last push_back, since growing it could
    // move it. The definition's overall size is that of the root struct.
    m_def = {version, m_structDefs[0].size, m_structDefs.data(), static_cast<int32_t>(m_structDefs.size())};
    m_names.push_back(assetName);
    m_root = {m_names.back().c_str(), &m_def};
    DDL_AddRoot(&m_root);
    return &m_def;
}

namespace {

// Slots below LOADOUTSLOT_FIRST_GLOBAL are repeated for every custom class, while the remaining
// slots exist once per list. The names come from the game's own slot table, so the layout follows
// that table when it changes.
int CacListStruct(DdlBuilder &ddl)
{
    const int customClass = ddl.Struct("customClass");
    for (int slot = 0; slot < LOADOUTSLOT_FIRST_GLOBAL; ++slot)
        ddl.Member(customClass, BG_UnlockablesGetLoadoutSlotName(slot), DDL_UINT_TYPE, 8);
    const int list = ddl.Struct("cacLoadouts");
    ddl.StructMember(list, "customClass", customClass, CUSTOM_CLASS_COUNT);
    ddl.Member(list, "customClassName", DDL_STRING_TYPE, 16 * 8, CUSTOM_CLASS_COUNT);
    for (int slot = LOADOUTSLOT_FIRST_GLOBAL; slot < LOADOUTSLOT_COUNT; ++slot)
        ddl.Member(list, BG_UnlockablesGetLoadoutSlotName(slot), DDL_UINT_TYPE, 8);
    // One bit per class, packed together, so loadoutVersion after the two arrays may start in the
    // middle of a byte.
    ddl.Member(list, "primarygrenadeStatus", DDL_UINT_TYPE, 1, CUSTOM_CLASS_COUNT);
    ddl.Member(list, "specialgrenadeStatus", DDL_UINT_TYPE, 1, CUSTOM_CLASS_COUNT);
    ddl.Member(list, "loadoutVersion", DDL_UINT_TYPE, 8);
    return list;
}

} // namespace

namespace {

// The builder lives as long as the registered definition that points into it.
DdlBuilder *BuildStatsDdl(const char *assetName)
{
    DdlBuilder *ddl = new DdlBuilder();
    // The structs are made from the inside out, because StructMember needs the final size of what
    // it embeds. A stat is two 32-bit values, 64 bits in all.
    const int stat = ddl->Struct("stat");
    ddl->Member(stat, "statValue", DDL_UINT_TYPE, 32);
    ddl->Member(stat, "challengeValue", DDL_UINT_TYPE, 32);
    const int playerStats = ddl->Struct("playerStats");
    for (const char *name :
         {"RANKXP", "PLEVEL", "RANK", "SCORE", "CURRENCYSPENT", "VRNPOINTS", "kills", "MINXP", "MAXXP", "challenges",
          "total_shots", "hits", "misses", "HIGHLIGHTS_CREATED", "FILMS_SHOUTCASTED"})
        ddl->StructMember(playerStats, name, stat);
    const int itemChallengeStats = ddl->Struct("itemChallengeStats");
    for (const char *name : {"kills", "shots", "hits", "challenges", "challenge1", "challenge2", "challenge3",
                             "challenge4", "challenge5", "challenge6"})
        ddl->StructMember(itemChallengeStats, name, stat);
    // The packing shows here: purchased is at bit 0, markedOld at 1, xp at 2 and pLevel at 34,
    // which ends at 42. The stats struct is then moved up to bit 48 and takes 640 bits, so an item
    // is 688 bits long.
    const int item = ddl->Struct("itemStat");
    ddl->Member(item, "purchased", DDL_UINT_TYPE, 1);
    ddl->Member(item, "markedOld", DDL_UINT_TYPE, 1);
    ddl->Member(item, "xp", DDL_UINT_TYPE, 32);
    ddl->Member(item, "pLevel", DDL_UINT_TYPE, 8);
    ddl->StructMember(item, "stats", itemChallengeStats);
    const int tokenTypes = ddl->Struct("tokenTypes");
    for (const char *name : {"PRESTIGE_RESPEC", "PRESTIGE_RESET_STATS", "PRESTIGE_EXTRA_CAC"})
        ddl->Member(tokenTypes, name, DDL_UINT_TYPE, 1);
    // tokenSpent uses bit 0, tokenType starts at 8 with its three flags padded to a byte, and
    // itemUnlocked follows at 16. A token is therefore 24 bits.
    const int token = ddl->Struct("prestigeToken");
    ddl->Member(token, "tokenSpent", DDL_UINT_TYPE, 1);
    ddl->StructMember(token, "tokenType", tokenTypes);
    ddl->Member(token, "itemUnlocked", DDL_UINT_TYPE, 8);
    const int feature = ddl->Struct("clanTagFeature");
    ddl->Member(feature, "purchased", DDL_UINT_TYPE, 1);
    const int features = ddl->Struct("clanTagFeatures");
    for (const char *name : {"tag_free", "tag_gold", "tag_prestige"})
        ddl->StructMember(features, name, feature);
    // The three one-bit features take a byte each, so features covers bits 8 to 31 and clanName
    // starts at 32 without extra padding.
    const int clanTag = ddl->Struct("clanTagStats");
    ddl->Member(clanTag, "selectedFeature", DDL_UINT_TYPE, 8);
    ddl->StructMember(clanTag, "features", features);
    ddl->Member(clanTag, "clanName", DDL_STRING_TYPE, 5 * 8);
    // The two flags are padded to 8 bits per entry, which makes each array of eight entries below
    // 64 bits long.
    const int emblemEntry = ddl->Struct("emblemEntry");
    ddl->Member(emblemEntry, "purchased", DDL_UINT_TYPE, 1);
    ddl->Member(emblemEntry, "unlocked", DDL_UINT_TYPE, 1);
    const int emblems = ddl->Struct("emblemStats");
    ddl->Member(emblems, "layersPurchased", DDL_UINT_TYPE, 8);
    ddl->StructMember(emblems, "icons", emblemEntry, 8);
    ddl->StructMember(emblems, "backgrounds", emblemEntry, 8);
    // One struct serves all three loadout lists in the root. They share a layout, but each has its
    // own offset and so its own data.
    const int cacList = CacListStruct(*ddl);
    ddl->StructMember(DdlBuilder::ROOT, "PlayerStatsList", playerStats);
    ddl->StructMember(DdlBuilder::ROOT, "itemStats", item, STATS_DDL_TEST_ITEMS);
    ddl->Member(DdlBuilder::ROOT, "unlocks", DDL_UINT_TYPE, 8, 20);
    ddl->StructMember(DdlBuilder::ROOT, "prestigeTokens", token, 16);
    ddl->StructMember(DdlBuilder::ROOT, "clanTagStats", clanTag);
    ddl->StructMember(DdlBuilder::ROOT, "emblemStats", emblems);
    ddl->StructMember(DdlBuilder::ROOT, "CacLoadouts", cacList);
    ddl->StructMember(DdlBuilder::ROOT, "customMatchCacLoadouts", cacList);
    ddl->StructMember(DdlBuilder::ROOT, "leagueCacLoadouts", cacList);
    const int afterAction = ddl->Struct("afterActionReportStats");
    ddl->Member(afterAction, "nemesisXuid", DDL_INT64_TYPE, 64);
    ddl->StructMember(DdlBuilder::ROOT, "AfterActionReportStats", afterAction);
    const int groupChallengeStats = ddl->Struct("groupChallengeStats");
    for (const char *name : {"kills", "noAttkills", "challenges", "challenge1", "challenge2"})
        ddl->StructMember(groupChallengeStats, name, stat);
    const int group = ddl->Struct("groupStat");
    ddl->StructMember(group, "stats", groupChallengeStats);
    const int groups = ddl->Struct("groupStats");
    ddl->StructMember(groups, "weapon_smg", group);
    ddl->StructMember(DdlBuilder::ROOT, "GroupStats", groups);
    const int attachment = ddl->Struct("attachmentStat");
    ddl->StructMember(attachment, "stats", itemChallengeStats);
    const int attachments = ddl->Struct("attachmentStats");
    for (const char *name : {"acog", "grip"})
        ddl->StructMember(attachments, name, attachment);
    ddl->StructMember(DdlBuilder::ROOT, "Attachments", attachments);
    const int gameType = ddl->Struct("gametypeStat");
    ddl->StructMember(gameType, "stats", itemChallengeStats);
    const int gameTypes = ddl->Struct("gametypeStatsList");
    ddl->StructMember(gameTypes, "zclassic", gameType);
    ddl->StructMember(DdlBuilder::ROOT, "gametypeStats", gameTypes);
    const int playthrough = ddl->Struct("playthroughStats");
    ddl->Member(playthrough, "levelScore", DDL_UINT_TYPE, 32);
    const int levelStat = ddl->Struct("levelStat");
    ddl->Member(levelStat, "HighestDifficulty", DDL_UINT_TYPE, 8);
    ddl->Member(levelStat, "challengesComplete", DDL_UINT_TYPE, 8);
    ddl->StructMember(levelStat, "bestPlaythrough", playthrough);
    const int levels = ddl->Struct("playerLevelStats");
    for (const char *name : {"angola", "myanmar", "afghanistan", "nicaragua", "pakistan", "karma", "panama", "yemen",
                             "blackout", "la", "haiti"})
        ddl->StructMember(levels, name, levelStat);
    ddl->StructMember(DdlBuilder::ROOT, "PlayerLevelStats", levels);
    ddl->Member(DdlBuilder::ROOT, "skill_rating", DDL_FLOAT_TYPE, 32);
    ddl->Member(DdlBuilder::ROOT, "skill_variance", DDL_FLOAT_TYPE, 32);
    ddl->Register(assetName);
    return ddl;
}

DdlBuilder *ClassSetsDdl()
{
    static DdlBuilder *ddl;
    // Only the first call builds and registers the definition; later calls return the same
    // builder.
    if (ddl)
        return ddl;
    ddl = new DdlBuilder();
    const int customClass = ddl->Struct("customClass");
    for (int slot = 0; slot < LOADOUTSLOT_FIRST_GLOBAL; ++slot)
        ddl->Member(customClass, BG_UnlockablesGetLoadoutSlotName(slot), DDL_UINT_TYPE, 8);
    const int set = ddl->Struct("classSet");
    // Every class set holds its own classes and names, and each of the three root lists holds ten
    // sets.
    ddl->StructMember(set, "customclass", customClass, CUSTOM_CLASS_COUNT);
    ddl->Member(set, "customClassName", DDL_STRING_TYPE, 16 * 8, CUSTOM_CLASS_COUNT);
    ddl->Member(set, "classSetName", DDL_STRING_TYPE, 32 * 8);
    for (const char *name : {"publicMatchClassSets", "customMatchClassSets", "leagueMatchClassSets"})
        ddl->StructMember(DdlBuilder::ROOT, name, set, 10);
    ddl->Register("ddl_mp/class_sets.ddl");
    return ddl;
}

// The function-local static makes the build and registration happen once, on the first call,
// however many tests ask for it. ZmStatsDdl has the same layout under another asset name and in a
// separate builder.
DdlBuilder *StatsDdl()
{
    static DdlBuilder *ddl = BuildStatsDdl("ddl_mp/stats.ddl");
    return ddl;
}

DdlBuilder *ZmStatsDdl()
{
    static DdlBuilder *ddl = BuildStatsDdl("ddl_zm/stats.ddl");
    return ddl;
}

} // namespace

// Returns the same definition on every call, and only the first call registers it.
const ddlDef_t *StatsDdlTest_Install()
{
    return StatsDdl()->Root().ddlDef;
}

const ddlDef_t *ZmStatsDdlTest_Install()
{
    return ZmStatsDdl()->Root().ddlDef;
}

const ddlDef_t *ClassSetsDdlTest_Install()
{
    return ClassSetsDdl()->Root().ddlDef;
}

// Asking for the root also installs the definition if that has not happened yet, so no separate
// install call is needed.
const ddlRoot_t &StatsDdlTest_Root()
{
    return StatsDdl()->Root();
}

const ddlRoot_t &ZmStatsDdlTest_Root()
{
    return ZmStatsDdl()->Root();
}

const ddlRoot_t &ClassSetsDdlTest_Root()
{
    return ClassSetsDdl()->Root();
}

namespace {

// The player entry both match records share.
int MatchRecordPlayerStruct(DdlBuilder *ddl)
{
    // Two byte counters make medals 16 bits. In the player struct they start at bit 296, right
    // after score, and bring the entry to 312 bits, or 39 bytes.
    const int medals = ddl->Struct("medals");
    ddl->Member(medals, "headshot", DDL_BYTE_TYPE, 8);
    ddl->Member(medals, "firstblood", DDL_BYTE_TYPE, 8);
    const int player = ddl->Struct("player");
    ddl->Member(player, "xuid", DDL_INT64_TYPE, 64);
    ddl->Member(player, "UTCStartTime", DDL_UINT_TYPE, 32);
    ddl->Member(player, "UTCLeaveTime", DDL_UINT_TYPE, 32);
    ddl->Member(player, "UTCMatchPlayTime", DDL_UINT_TYPE, 32);
    ddl->Member(player, "xp_end", DDL_INT_TYPE, 32);
    ddl->Member(player, "rankAtEnd", DDL_BYTE_TYPE, 8);
    ddl->Member(player, "skill_rating", DDL_FLOAT_TYPE, 32);
    ddl->Member(player, "skill_variance", DDL_FLOAT_TYPE, 32);
    ddl->Member(player, "score", DDL_INT_TYPE, 32);
    ddl->StructMember(player, "medals", medals);
    return player;
}

// A match record registered under the name: the shared player entry, then the layout's members.
const ddlDef_t *RegisterMatchRecord(const char *assetName, void (*layout)(DdlBuilder *ddl, int player))
{
    // Kept for good: the registered definition points into it.
    DdlBuilder *ddl = new DdlBuilder();
    // The player struct is built while the arguments are evaluated, so medals and player take
    // indices 1 and 2 and any struct the layout makes comes after them. The layout is a plain
    // function pointer, which means the lambdas passed in cannot capture anything.
    layout(ddl, MatchRecordPlayerStruct(ddl));
    return ddl->Register(assetName);
}

} // namespace

const ddlDef_t *MatchRecordDdlTest_Install()
{
    // The static keeps a second call from registering the record again.
    static const ddlDef_t *def = RegisterMatchRecord("ddl_mp/matchrecord.ddl", [](DdlBuilder *ddl, int player) {
        ddl->Member(DdlBuilder::ROOT, "playerCount", DDL_BYTE_TYPE, 8);
        ddl->Member(DdlBuilder::ROOT, "playerCountStart", DDL_BYTE_TYPE, 8);
        ddl->Member(DdlBuilder::ROOT, "playerCountJoined", DDL_BYTE_TYPE, 8);
        ddl->Member(DdlBuilder::ROOT, "isWager", DDL_BYTE_TYPE, 8);
        ddl->Member(DdlBuilder::ROOT, "teamCount", DDL_BYTE_TYPE, 8);
        ddl->Member(DdlBuilder::ROOT, "isDraw", DDL_BYTE_TYPE, 8);
        ddl->Member(DdlBuilder::ROOT, "winningTeam", DDL_BYTE_TYPE, 8);
        // The seven byte members before this end at bit 56. The four 32-bit members from here on
        // bring the root to 152, where the players array starts.
        ddl->Member(DdlBuilder::ROOT, "UTCStartTime", DDL_UINT_TYPE, 32);
        ddl->Member(DdlBuilder::ROOT, "utcOffset", DDL_INT_TYPE, 32);
        ddl->Member(DdlBuilder::ROOT, "killsTotal", DDL_INT_TYPE, 32);
        ddl->StructMember(DdlBuilder::ROOT, "players", player, MATCHRECORD_DDL_TEST_PLAYERS);
    });
    return def;
}

const ddlDef_t *ZmMatchRecordDdlTest_Install()
{
    static const ddlDef_t *def = RegisterMatchRecord("ddl_zm/matchrecord.ddl", [](DdlBuilder *ddl, int player) {
        // The nested structs are made before the root members that use them, and roundPlayer
        // before round, since each embedding reads a finished size.
        const int roundPlayer = ddl->Struct("roundPlayer");
        ddl->Member(roundPlayer, "xuid", DDL_INT64_TYPE, 64);
        const int round = ddl->Struct("round");
        ddl->Member(round, "roundStart", DDL_INT_TYPE, 32);
        ddl->Member(round, "roundEnd", DDL_INT_TYPE, 32);
        ddl->Member(round, "numPlayers", DDL_BYTE_TYPE, 8);
        // The round's own fields end at bit 72, already a whole byte, so the 64-bit player entries
        // follow without padding.
        ddl->StructMember(round, "player", roundPlayer, ZM_MATCHRECORD_DDL_TEST_ROUND_PLAYERS);
        ddl->Member(DdlBuilder::ROOT, "UTCStartTime", DDL_UINT_TYPE, 32);
        ddl->Member(DdlBuilder::ROOT, "utcOffset", DDL_INT_TYPE, 32);
        ddl->Member(DdlBuilder::ROOT, "numZombieRounds", DDL_BYTE_TYPE, 8);
        ddl->Member(DdlBuilder::ROOT, "roundEnd", DDL_INT_TYPE, 32);
        // The numbers before this end at bit 104, so the three 128-bit strings need no padding and
        // the rounds array starts at 488.
        ddl->Member(DdlBuilder::ROOT, "mapLocation", DDL_STRING_TYPE, 16 * 8);
        ddl->Member(DdlBuilder::ROOT, "gametype", DDL_STRING_TYPE, 16 * 8);
        ddl->Member(DdlBuilder::ROOT, "gameTypeGroup", DDL_STRING_TYPE, 16 * 8);
        ddl->StructMember(DdlBuilder::ROOT, "rounds", round, ZM_MATCHRECORD_DDL_TEST_ROUNDS);
        ddl->StructMember(DdlBuilder::ROOT, "players", player, MATCHRECORD_DDL_TEST_PLAYERS);
    });
    return def;
}
