#include "support/sample_zones.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "client/cl_challenges.h"
#include "client/cl_rank.h"
#include "database/db_assettypes.h"
#include "game/g_hitloc.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_bsp.h"
#include "support/bsp_writer.h"
#include "support/ddl_builder.h"
#include "support/fastfile_writer.h"
#include "support/font_file_writer.h"
#include "support/gamerprofile_ddl.h"
#include "support/gametype_settings_ddl.h"
#include "support/input_graph_files.h"
#include "support/game_script_tree.h"
#include "support/path_world_writer.h"
#include "support/player_anim_files.h"
#include "support/sample_game_scripts.h"
#include "support/sample_zombie_scripts.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/unlockables_tables.h"
#include "support/zone_asset_writer.h"
#include "support/zone_weapon_writer.h"
#include "support/zone_world_writer.h"
#include "support/weapon_data_writers.h"
#include "support/weapon_def_writer.h"
#include "support/zbarrier_zone.h"

namespace {

// Every zone's script strings: empty fields name the first, the animations' closing note the
// second.
const std::vector<std::string> kScriptStrings = {"", "end"};
constexpr uint16_t kEndString = 1;

SampleZone Zone(const std::string &name, const std::vector<ZoneAsset> &assets, const std::string &folder = "dedicated",
                const std::vector<std::string> &scriptStrings = kScriptStrings)
{
    return {folder, name, FastFileWriter().Write(ZoneStream_Build(scriptStrings, {}, assets))};
}

// A milestone table row: id, target, a global stat and its XP reward.
std::vector<std::string> GlobalMilestone(int id, unsigned maxVal, const char *stat, int xpReward)
{
    std::vector<std::string> cells(MILESTONE_COLUMN_XP_GROUP + 1);
    cells[MILESTONE_COLUMN_ID] = std::to_string(id);
    cells[MILESTONE_COLUMN_MAXVAL] = std::to_string(maxVal);
    cells[MILESTONE_COLUMN_STATSTYPE] = "global";
    cells[MILESTONE_COLUMN_STATNAME] = stat;
    cells[MILESTONE_COLUMN_XP_REWARD] = std::to_string(xpReward);
    return cells;
}

// A rank table row: id, XP band, display name and level; no unlock tokens.
std::vector<std::string> Rank(int id, int minXp, int maxXp)
{
    std::vector<std::string> cells(MP_RANKTABLE_COUNT);
    cells[0] = std::to_string(id);
    cells[2] = std::to_string(minXp);
    cells[5] = "RANK_SAMPLE_" + std::to_string(id);
    cells[7] = std::to_string(maxXp);
    cells[14] = std::to_string(id + 1);
    return cells;
}

// What a session mode's zones name and hold: the game types' folder, the sample game type and its
// description, the tables' folder, the maps and the mode's suffix.
struct SampleMode {
    const char *gameTypes;
    const char *gameType;
    const char *description;
    const char *tables;
    std::vector<std::pair<const char *, const char *>> maps; // name, display name
    std::string levelDependencies;
    const char *suffix;
};

// A cell that begins with '/' is skipped; a comma would end it and make the rest a map name.
constexpr char kLevelDependenciesHeader[] = "// each line a map and the zone it depends on\n";

const SampleMode kMultiplayer = {"gametypes", kSampleGameType, "MPUI_DM", "mp",
                                 {{kSampleMapName, "MPUI_MP_ROOM"}, {kSampleYardName, "MPUI_MP_YARD"}},
                                 kLevelDependenciesHeader, "_mp"};
const SampleMode kZombies = {"gametypes_zm",
                             kSampleZombiesGameType,
                             "ZMUI_ZROUNDS",
                             "zm",
                             {{kSampleZombiesMapName, "ZMUI_ZM_ROOM"}},
                             std::string(kLevelDependenciesHeader) + "zm_room,zm_walkers\n",
                             "_zm"};

// The fonts the client side registers, each with its material and glow material: the console
// and UI fonts by their paths at the default font resolution, the distance font and the client
// game's developer fonts by their own. The client game's "smallFont" is the UI's small font.
void AddFonts(std::vector<ZoneAsset> &assets)
{
    const std::pair<const char *, int> fonts[] = {
        {"fonts/720/consoleFont", 16},  {"fonts/720/bigfont", 32},    {"fonts/720/smallfont", 16},
        {"fonts/720/boldfont", 24},     {"fonts/720/normalfont", 24}, {"fonts/720/extrabigfont", 48},
        {"fonts/720/extrasmallfont", 12}, {"fonts/distfont", 32},     {"fonts/smallDevFont", 16},
        {"fonts/bigDevFont", 24},
    };
    for (const auto &[name, pixelHeight] : fonts) {
        FontFileSpec spec;
        spec.name = name;
        spec.material = name;
        spec.pixelHeight = pixelHeight;
        assets.push_back(ZoneAsset_Font(spec));
    }
}

// Read by the map start before the common zone is in: the game types, the level dependencies,
// the maps table and the default assets of the types looked up by name (their script strings
// added to strings); then the statistics tables.
std::vector<ZoneAsset> CodeAssets(const SampleMode &mode, std::vector<std::string> *strings)
{
    const std::string gameTypes = std::string("maps/mp/") + mode.gameTypes + "/";
    const std::string tables = std::string(mode.tables) + "/";
    // The maps table: the map count, the one pack and the sample maps (no factions of their own).
    std::vector<std::vector<std::string>> maps = {
        {"maxnum_map", std::to_string(mode.maps.size()), "", "", "", "", "", "", "", "", "", ""},
        {"mappack_count", "1", "", "", "", "", "", "", "", "", "", ""},
        {"base", "0", "", "", "", "", "", "", "", "", "", ""}};
    for (size_t i = 0; i < mode.maps.size(); ++i)
        maps.push_back({mode.maps[i].first, "", "", mode.maps[i].second, "", std::to_string(i), "", "", "", "", "YES", "0"});
    strings->emplace_back("tag_origin");
    std::vector<ZoneAsset> assets = {
        ZoneAsset_RawFile(gameTypes + "_gametypes.txt", GameScriptTree_GameTypeList({mode.gameType})),
        ZoneAsset_RawFile(gameTypes + mode.gameType + ".txt", GameScriptTree_Description(mode.description, false)),
        ZoneAsset_RawFile("level_dependencies.csv", mode.levelDependencies),
        // A table no zone has reads as an empty one.
        ZoneAsset_StringTable("mp/defaultStringTable.csv", 0, 0, {}),
        ZoneAsset_StringTableRows(tables + "mapsTable.csv", maps),
        // The game types table: the count and the sample game type.
        ZoneAsset_StringTableRows(tables + "gametypesTable.csv",
                                  {{"maxnum_gametype", "1", "", "", "", ""}, {"0", mode.gameType, mode.description, "", "", "0"}}),
        ZoneAsset_ScriptParseTree("common_scripts/default", GscObjWriter("common_scripts/default.gsc").Build()),
        ZoneAsset_Minimal(ASSET_TYPE_SKINNEDVERTS, "skinnedVerts"),
        // The light definitions the renderer's registration takes: the default and the scene's
        // own lights' "mrt", without attenuation images.
        ZoneAsset_Minimal(ASSET_TYPE_LIGHT_DEF, "light_dynamic"),
        ZoneAsset_Minimal(ASSET_TYPE_LIGHT_DEF, "mrt"),
        // What a missing effect or tracer stands on: an effect of no elements, a tracer with no
        // material.
        ZoneAsset_Minimal(ASSET_TYPE_FX, "misc/missing_fx"),
        ZoneAsset_Minimal(ASSET_TYPE_TRACER, "defaulttracer"),
        // The impact table the client game reads from fast files (by the empty name): no effects.
        ZoneAsset_Minimal(ASSET_TYPE_IMPACT_FX, ""),
        // The compass's grid points: none.
        ZoneAsset_StringTable("mp/gridPointsTable.csv", 0, 0, {}),
        // The model a model still in use stands on while its zone unloads: a bare root bone.
        ZoneAsset_BonedXModel("void", {{static_cast<uint16_t>(strings->size() - 1), -1, {0, 0, 0}, 0.0f}}),
        // The data definitions of the stats, the class sets, the profile and the game-type settings.
        ZoneAsset_Ddl(&mode == &kZombies ? ZmStatsDdlTest_Root() : StatsDdlTest_Root()),
        ZoneAsset_Ddl(ClassSetsDdlTest_Root()),
        ZoneAsset_Ddl(GamerProfileDdlTest_Root(true)),
        ZoneAsset_Ddl(GamerProfileDdlTest_Root(false)),
        ZoneAsset_Ddl(GametypeSettingsTest_Root()),
    };
    // The maps' constant config strings (none): a joining client checks them against the server's
    // when the game state arrives, before it loads the map.
    for (const auto &map : mode.maps)
        assets.push_back(ZoneAsset_StringTable(std::string("mp/configStrings/configStrings_") + map.first + ".csv", 0, 0, {}));
    AddFonts(assets);
    for (const SampleStatsTable &table : SampleZones_StatsTables()) {
        assets.push_back(ZoneAsset_StringTableRows(table.name, table.rows));
        // The zombies mode reads its items from a table of its own with the same columns.
        if (&mode == &kZombies && table.name == "mp/statstable.csv")
            assets.push_back(ZoneAsset_StringTableRows("zm/zm_statstable.csv", table.rows));
    }
    return assets;
}

// The player animation files of the loose road as raw files (animation trees deflated as fast
// files keep them) and their animations (the climbs with their root motion), with the default
// animation.
void AddPlayerAnimations(std::vector<ZoneAsset> &assets)
{
    const std::string shared = "main_shared/";
    const std::string xanims = shared + "xanim/";
    assets.push_back(ZoneAsset_StillXAnim("void", 1, 30.0f, false, kEndString));
    for (const auto &[path, contents] : PlayerAnimFiles()) {
        const std::string name = path.substr(shared.size());
        if (path.compare(0, xanims.size(), xanims) == 0) {
            const std::string anim = path.substr(xanims.size());
            const auto climb = std::find_if(std::begin(kMantleAnims), std::end(kMantleAnims),
                                            [&](const MantleAnim &m) { return anim == m.name; });
            if (climb != std::end(kMantleAnims)) {
                assets.push_back(ZoneAsset_MovingXAnim(anim, 10, 30.0f, false, kEndString,
                                                       {climb->forward, 0.0f, climb->up}));
                continue;
            }
            const bool loops = std::find(std::begin(kDogAnimNames), std::end(kDogAnimNames), anim) ==
                                   std::end(kDogAnimNames) ||
                               DogAnimLoops(anim.c_str());
            assets.push_back(ZoneAsset_StillXAnim(anim, 30, 30.0f, loops, kEndString));
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".atr") == 0) {
            const std::vector<uint8_t> tree = AtrRawFile_Build(contents);
            assets.push_back(ZoneAsset_RawFile(name, std::string(tree.begin(), tree.end())));
        } else {
            assets.push_back(ZoneAsset_RawFile(name, contents));
        }
    }
}

// The effects the client game registers by name at its start, each with no elements: the blood
// and impact effects, the sensor, laser and dust effects.
const char *const kClientEffects[] = {
    "system_elements/fx_blood_drops_decal_emit", "system_elements/fx_snow_sm_em",
    "impacts/fx_flesh_hit_noblood", "impacts/fx_flesh_hit_knife_mp", "impacts/fx_flesh_hit_knife_noblood",
    "impacts/fx_deathfx_dogbite", "impacts/fx_riotshield_viewmodel",
    "weapon/sensor_grenade/fx_sensor_scan_friendly_runner", "weapon/sensor_grenade/fx_sensor_scan_enemy_runner",
    "weapon/sensor_grenade/fx_sensor_targeting", "weapon/laser/fx_xm25_laser_point_red",
    "weapon/laser/fx_weapon_attchmnt_laser_point_red", "weapon/remote_mortar/fx_rmt_mortar_laser_loop",
    "weapon/ir_scope/fx_ir_scope_heartbeat", "weapon/laser/fx_laser_sight_attchmnt_3p",
    "bio/player/fx_player_arm_dust_slide", "bio/player/fx_player_arm_dust_slide_rk", "bio/player/fx_player_dust_inair",
    "bio/player/fx_player_water_waist_ripple", "bio/player/fx_player_water_knee_ripple",
    "vehicle/treadfx/fx_heli_dust_default", "vehicle/treadfx/fx_heli_water_spray"};

// What the client game reads at its start beside the weapons: its effects; the shell shocks of
// held breath and of the fallback, and the vision sets of its view modes and the default, all
// neutral; its footstep tables; the aim-assist view input graphs, straight lines.
void AddClientGameAssets(std::vector<ZoneAsset> &assets)
{
    for (const char *effect : kClientEffects)
        assets.push_back(ZoneAsset_Minimal(ASSET_TYPE_FX, effect));
    for (const char *shock : {"shock/hold_breath_mp.shock", "shock/default.shock"})
        assets.push_back(ZoneAsset_RawFile(shock, ShockFile_Text({})));
    for (const char *vision : {"default", "infrared", "tvguided_mp", "camera_spike_mp", "flare"})
        assets.push_back(ZoneAsset_RawFile(std::string("vision/") + vision + ".vision", ""));
    // The footstep tables the client scripts' start loads and the multiplayer footstep effects:
    // no sounds, no effects.
    for (const char *table : {"default_1st_person", "default_3rd_person", "default_1st_person_quiet",
                              "default_3rd_person_quiet", "default_3rd_person_loud", "default_ai"})
        assets.push_back(ZoneAsset_Minimal(ASSET_TYPE_FOOTSTEP_TABLE, table));
    assets.push_back(ZoneAsset_Minimal(ASSET_TYPE_FOOTSTEPFX_TABLE, "mp_default_footstepfxtable"));
    for (int graph = 0; graph < 4; ++graph)
        assets.push_back(ZoneAsset_RawFile("aim_assist/view_input_" + std::to_string(graph) + ".graph",
                                           GraphFloatFileText({{0.0f, 0.0f}, {1.0f, 1.0f}})));
    // The renderer's per-map overlay materials, registered at the client game's start.
    for (const char *material : {"flamethrowerfx_color_distort_overlay_bloom", "zombie_electric_shock_overlay",
                                 "zombie_transporter_overlay", "watersheeting_color_distort_blur"})
        assets.push_back(ZoneAsset_Material(material));
}

// The in-game and HUD menu lists the client game loads in the mode, and the default list: empty.
void AddClientGameMenuLists(std::vector<ZoneAsset> &assets, const SampleMode &mode)
{
    std::vector<std::string> lists = {"ui/default.menu", "ui_mp/ingame.txt", "ui_mp/patch_ingame_menus.txt",
                                      std::string("ui_mp/hud_") + mode.gameType + ".txt", "ui_mp/hud_popups.txt",
                                      "ui_mp/hud_demo.txt"};
    if (mode.suffix == std::string("_zm")) {
        lists.push_back("ui_mp/hud_zombies.txt");
    } else {
        for (const char *list : {"ui_mp/hud_hardcore.txt", "ui_mp/hud_spectator.txt", "ui_mp/hud.txt"})
            lists.push_back(list);
    }
    for (const std::string &list : lists)
        assets.push_back(ZoneAsset_Minimal(ASSET_TYPE_MENULIST, list));
}

// The weapons, the player animations, the tables a game start reads and the game-mode scripts with
// the sample game type's.
std::vector<ZoneAsset> CommonAssets(const SampleMode &mode)
{
    std::vector<ZoneAsset> assets = {
        ZoneAsset_WeaponFile("none", WeaponDef_WeaponFile({{"weaponType", "bullet"}})),
        ZoneAsset_WeaponAttachment("defaultattachment"),
        ZoneAsset_WeaponFile("defaultweapon_mp", SampleMap_DefaultWeaponFile()),
    };
    // The weapon table names the default weapon as well, with the mode's suffix.
    if (std::string(mode.suffix) != "_mp")
        assets.push_back(ZoneAsset_WeaponFile(std::string("defaultweapon") + mode.suffix, SampleMap_DefaultWeaponFile()));
    // The rifle's hip reticle is what the client's HUD draws every frame of a plain match.
    const std::string rifle = std::string("sample_rifle") + mode.suffix;
    for (const auto &[name, text] : SampleGame_WeaponFiles(mode.suffix))
        assets.push_back(ZoneAsset_WeaponFile(name, text,
                                              name == rifle ? ZoneWeaponReticle{kSampleReticleCenter, kSampleReticleSide}
                                                            : ZoneWeaponReticle{}));
    AddPlayerAnimations(assets);
    AddClientGameAssets(assets);
    AddClientGameMenuLists(assets, mode);
    assets.push_back(ZoneAsset_RawFile("info/bullet_penetration_mp", SampleMap_PenetrationTable()));
    assets.push_back(ZoneAsset_RawFile("info/mp_lochit_dmgtable", SampleMap_HitLocTable()));
    // The entity keys of the level editor add no script fields.
    assets.push_back(ZoneAsset_RawFile("velmoor/keys.txt", ""));
    const bool zombies = &mode == &kZombies;
    std::vector<GameScriptFile> scripts = zombies ? SampleZombieScripts_GameType() : SampleGameScripts_GameType();
    if (zombies) {
        for (const GameScriptFile &file : SampleZombieScripts_AnimScripts())
            scripts.push_back(file);
    }
    // The mode's scripts the sample writes no version of its own of.
    for (const GameScriptFile &file : GameScriptTree_ModeFiles(zombies)) {
        if (std::none_of(scripts.begin(), scripts.end(), [&](const GameScriptFile &own) { return own.first == file.first; }))
            scripts.push_back(file);
    }
    // The client scripts a client game's start loads.
    if (!zombies) {
        for (const GameScriptFile &file : SampleGameScripts_Client(mode.gameType))
            scripts.push_back(file);
    }
    for (const GameScriptFile &file : scripts)
        assets.push_back(ZoneAsset_ScriptParseTree(file.first, file.second));
    return assets;
}

// The path nodes bots roam over, compiled as the map zone holds them.
PathWorld RoamNodes(const char *map, const std::string &bspName)
{
    const std::vector<SampleMapNode> nodes = SampleMap_RoamNodes(map);
    PathWorld world;
    world.name = bspName;
    for (size_t i = 0; i < nodes.size(); ++i) {
        PathWorldNode node;
        std::copy(std::begin(nodes[i].origin), std::end(nodes[i].origin), node.origin);
        for (int neighbour : nodes[i].neighbours)
            node.links.push_back({static_cast<uint16_t>(neighbour), 0, SampleMap_NodeDistance(nodes, i, neighbour)});
        world.nodes.push_back(node);
    }
    return world;
}

// The level script a sample map's zone holds.
GameScriptFile LevelScript(const char *map)
{
    return std::string(map) == kSampleZombiesMapName ? SampleGameScripts_LevelThread("", nullptr, map)
                                                     : SampleGameScripts_Level(map);
}

} // namespace

SampleZone SampleZones_MapZone(const char *map, const GameScriptFile &level)
{
    const std::string bspName = std::string("maps/mp/") + map + ".d3dbsp";
    const PathWorld nodes = RoamNodes(map, bspName);
    const std::string entities = SampleMap_Entities(SampleMap_NodeEntities(map), map);
    BspLoadScope scope;
    scope.LoadMap(SampleMap_Build("", nullptr, map), bspName.c_str());
    std::vector<ZoneAsset> assets = {
        ZoneAsset_ClipMap(cm, ZoneAsset_MapEnts(bspName, entities)),
        ZoneAsset_ComWorld(comWorld),
        ZoneAsset_PathWorld(nodes),
        ZoneAsset_ScriptParseTree(level.first, level.second),
    };
    std::vector<std::string> strings = kScriptStrings;
    if (std::string(map) != kSampleZombiesMapName) {
        const GameScriptFile client = SampleGameScripts_ClientLevel(map);
        assets.push_back(ZoneAsset_ScriptParseTree(client.first, client.second));
    } else {
        // The windows' barriers: boards off in a second each, back in one and a half.
        const ZBarrierZoneType barrier = ZBarrierZone_Type(kSampleBarrierType, kSampleBarrierBoards, 1000, 1500);
        if (ZBarrierZone_FrameModel(barrier) != kSampleBarrierModel)
            throw std::logic_error("the barrier's frame model is not the map's");
        ZBarrierZone_Add(barrier, &strings, &assets);
    }
    return Zone(map, assets, "dedicated", strings);
}

std::vector<SampleStatsTable> SampleZones_StatsTables()
{
    return {
        // The items of the weapon table (the null weapon, the default weapon, the rifle and the
        // pistol), the attachments (none), the gun levels and clan tag features the unlockables
        // read.
        {"mp/statstable.csv",
         UnlockablesTables_StatsRows({{0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
                                      {1, "WEAPON_DEFAULTWEAPON", "defaultweapon", "weapon_assault", "primary", "", ""},
                                      {2, "WEAPON_SAMPLE_RIFLE", "sample_rifle", "weapon_assault", "primary", "", ""},
                                      {3, "WEAPON_SAMPLE_PISTOL", "sample_pistol", "weapon_pistol", "secondary", "", ""}})},
        {"mp/attachmenttable.csv", UnlockablesTables_AttachmentRows({{0, "none", "none", ""}})},
        {"mp/gunlevels.csv", {{"1", "0", "sample_rifle", "", "0"}}},
        {"mp/clantagfeatures.csv", {{"0", "tag_free", "0", "0", "0"}}},
        {"mp/statsmilestones1.csv", {GlobalMilestone(1, 3, "kills", 200), GlobalMilestone(2, 10, "kills", 400)}},
        {"mp/statsmilestones2.csv", {GlobalMilestone(3, 50, "SCORE", 300)}},
        {"mp/statsmilestones3.csv", {GlobalMilestone(4, 2, "challenges", 250)}},
        {"mp/statsmilestones4.csv", {GlobalMilestone(5, 500, "SCORE", 600)}},
        {"mp/rankTable.csv", {Rank(0, 0, 500), Rank(1, 500, 1000), Rank(2, 1000, 2000), Rank(3, 2000, 3500)}},
        {"mp/rankicontable.csv",
         {{"0", "rank_sample_0", "rank_sample_0_p1", "rank_sample_0_p2"},
          {"1", "rank_sample_1", "rank_sample_1_p1", "rank_sample_1_p2"},
          {"2", "rank_sample_2", "rank_sample_2_p1", "rank_sample_2_p2"},
          {"3", "rank_sample_3", "rank_sample_3_p1", "rank_sample_3_p2"},
          {"maxprestige", "2", "", ""}}},
    };
}

namespace {

// The zombies of the zombies map, a level dependency of it: their type's script, model, animation
// tree, animations and animation state definition.
SampleZone ZombieZone()
{
    std::vector<std::string> strings = kScriptStrings;
    const auto string = [&](const char *text) {
        strings.emplace_back(text);
        return static_cast<uint16_t>(strings.size() - 1);
    };
    // The model's root at its feet, its chest above and its eye 40 units up, inside the actor's
    // box; bullets find them by their hit locations.
    const std::vector<ZoneModelBone> bones = {{string("tag_origin"), -1, {0, 0, 0}, 12.0f, HITLOC_TORSO_LWR},
                                              {string("j_spine4"), 0, {0, 0, 24}, 12.0f, HITLOC_TORSO_UPR},
                                              {string("tag_eye"), 0, {0, 0, 40}, 6.0f, HITLOC_HEAD}};
    const GameScriptFile type = SampleZombieScripts_ActorType();
    const std::vector<uint8_t> tree = AtrRawFile_Build(SampleZombieScripts_AnimTree());
    constexpr uint16_t kFrames = 30;
    constexpr float kRate = 30.0f;
    const std::vector<ZoneAsset> assets = {
        ZoneAsset_BonedXModel(kSampleZombieModel, bones),
        ZoneAsset_StillXAnim(kSampleZombieIdleAnim, kFrames, kRate, true, kEndString),
        ZoneAsset_WalkXAnim(kSampleZombieWalkAnim, kFrames, kRate, true, kEndString, kSampleZombieWalkSpeed),
        ZoneAsset_StillXAnim(kSampleZombieDeathAnim, kFrames / 2, kRate, false, kEndString),
        ZoneAsset_RawFile(std::string("animtrees/") + kSampleZombieType + ".atr", std::string(tree.begin(), tree.end())),
        ZoneAsset_RawFile(std::string("animstatedefs/") + kSampleZombieType + ".asd", SampleZombieScripts_AnimStateDef()),
        ZoneAsset_ScriptParseTree(type.first, type.second),
    };
    return Zone("zm_walkers", assets, "dedicated", strings);
}

// The zones start-up queues in the mode, with the English code zone and the mode's maps.
void AddModeZones(std::vector<SampleZone> &zones, const SampleMode &mode)
{
    const std::string suffix = mode.suffix;
    zones.push_back(Zone("code_pre_gfx" + suffix, {}));
    std::vector<std::string> codeStrings = kScriptStrings;
    zones.push_back(Zone("code_post_gfx" + suffix, CodeAssets(mode, &codeStrings), "dedicated", codeStrings));
    for (const char *name : {"patch", "dev", "patch_ui", "ui", "common_patch"})
        zones.push_back(Zone(name + suffix, {}));
    zones.push_back(Zone("common" + suffix, CommonAssets(mode)));
    zones.push_back(Zone("en_code_post_gfx" + suffix,
                         {ZoneAsset_Localize("WEAPON_SAMPLE_RIFLE", "Rifle"), ZoneAsset_Localize("WEAPON_SAMPLE_PISTOL", "Pistol")},
                         "english"));
    for (const auto &map : mode.maps)
        zones.push_back(SampleZones_MapZone(map.first, LevelScript(map.first)));
}

} // namespace

std::vector<SampleZone> SampleZones_Build()
{
    std::vector<SampleZone> zones;
    AddModeZones(zones, kMultiplayer);
    AddModeZones(zones, kZombies);
    zones.push_back(ZombieZone());
    return zones;
}
