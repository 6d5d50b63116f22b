/*
 * Resolves the client game's sounds, materials, fonts, models, effects and shell shocks by name,
 * and loads the in-game and HUD menus. Names from the fixed lists end up in the global cgMedia,
 * where a name's position in its list is its slot; models and effects the server names through
 * config strings go into the client's CgameStatic. CG_RegisterGraphics drives the map's load step
 * by step, using the per-index config string functions that can also be called for one entry.
 * Menus take a separate path: loading notes which menus are new in the shared display context, and
 * CG_FreeMenus takes those out again.
 */
#include "cgame/cg_media.h"
#include "cgame/cg_weapons.h"

#include <cstring>

#include "cgame/cg_dvars.h"
#include "client/cl_scrn.h"
#include "client/cl_gamestate.h"
#include "qcommon/files.h"

#include "bgame/bg_shellshock.h"
#include "cgame/cg_impact_effects.h"
#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "cgame_mp/cg_loadingtext.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame/cg_scripts.h"
#include "client/cl_draw.h"
#include "client/client.h"
#include "EffectsCore/fx_load.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_model.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ragdoll/tracer.h"
#include "sound/snd_banks.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "qcommon/com_localclients.h"
#include "ui/ui_menu_parse.h"
#include "ui/ui_main.h"
#include "ui/ui_menus.h"

#include <algorithm>

#include <vector>

// Zeroed at program start as a global, so a slot reads null or 0 until its registration step has
// run. One set serves all local clients.
cg_media_t cgMedia;

namespace {

// Bases of the config string ranges: entry i of a kind is read from base + i, so model 3 comes
// from config string 1081 and effect 3 from 1593. They have to match the numbering the server
// writes.
constexpr int CS_MODELS = 1078;
constexpr int CS_EFFECT_NAMES = 1590;
constexpr int CS_SHELLSHOCKS = 2042;
// The map load walks slots 1 to 15, config strings 2043 to 2057, and leaves slot 0 alone.
constexpr int CG_SHELLSHOCKS = 16;
constexpr int IMAGE_TRACK_WORLD = 6;
constexpr int IMAGE_TRACK_SCREEN = 7;

// The position of a name is its slot in cgMedia.sounds; fly_sprint_gasp, for example, is slot 6. A
// name inserted in the middle shifts the later ones, so code that reads a slot by number has to
// move with it. New names belong at the end.
const char *const s_soundNames[] = {
    "chr_launch_exert_npc", "chr_launch_exert_plr", "fly_dtp_launch_plr", "fly_dtp_launch_npc",
    "fly_dtp_collide_plr", "fly_dtp_collide_npc", "fly_sprint_gasp", "prj_whizbyuw", "prj_whizby", "prj_crack",
    "fly_death_gurgle", "wpn_melee_hit", "wpn_melee_hit_other", "wpn_melee_knife_hit_body",
    "wpn_melee_knife_hit_other", "chr_melee_dog_hit", "chr_melee_dog_hit_other", "fly_riotshield_impact_knife",
    "fly_nightvision_on", "fly_nightvision_off", "wpn_sniper_heartbeat", "wpn_sniper_breathin",
    "wpn_sniper_breathout", "wpn_sniper_breathgasp", "fly_range_finder_lp", "fly_sensor_alert",
    "wpn_metalstormsnp_mms", "wpn_metalstormsnp_charge_loop", "wpn_metalstormsnp_power_down",
    "wpn_metalstormsnp_charge_plr_1", "wpn_metalstormsnp_charge_plr_2", "wpn_metalstormsnp_charge_plr_3",
    "wpn_metalstormsnp_charge_plr_4", "wpn_metalstormsnp_charge_plr_5", "wpn_offhand_select", "mpl_minimap_scan",
    "mpl_minimap_beep", "prj_bullet_impact_headshot_helmet_nodie_2d",
};
static_assert(sizeof(s_soundNames) / sizeof(s_soundNames[0]) <= sizeof(cg_media_t::sounds) / sizeof(uint32_t));

// Five names for the five slots of cgMedia.keptHudMaterials. The registration writes by list
// position without a bound of its own, so list and array have to grow together.
const char *const s_keptHudMaterials[] = {"hud_dpad_arrow", "hud_dpad_eqip_count_backing",
                                          "hud_dpad_outer_frame_highlight_side", "life_counter_alive",
                                          "life_counter_dead"};
// Registered so that they are resident, not kept.
const char *const s_residentMaterials[] = {
    "code_warning_soundcpu", "code_warning_snapshotents", "code_warning_maxeffects",
    "code_warning_models", "code_warning_file", "code_warning_fps", "code_warning_serverfps",
    "code_warning_collision", "killicondied", "killiconcrush", "killiconfalling", "killiconsuicide",
    "killiconheadshot", "killiconmelee"};

// Nine names, which must stay within the 16 slots of cgMedia.worldMaterials; CG_MediaWorldMaterial
// finds them by name afterwards.
const char *const s_worldMaterials[] = {"gfx_tracer_thermal", "gfx_red_tracer", "gfx_green_tracer", "gfx_bullet",
                                        "gfx_laser", "gfx_laser_viewmodel", "gfx_laser_light", "mc/rope",
                                        "gfx_dollycam_tracer"};

// Some names stand here twice, such as compass_waypoint_second_chance in slots 13 and 16. Both
// slots are filled, while a lookup by name gives the first. The talk balloon must stay last,
// because CG_RegisterGraphics splits the list just before it.
const char *const s_screenMaterials[] = {
    "lagometer", "headicondisconnected", "headiconyouinkillcam", "killiconsuicide", "killicondied",
    "mtl_q7_wpn_launch_fhj18_ui3d_background", "mtl_q7_attach_optic_rangefinder_ui3d_background",
    "mtl_q7_attach_bcpu_ui3d_background", "mtl_q7_wpn_tac_insert_screen_background",
    "mtl_q7_wpn_briefcase_bomb_progress_background", "mtl_q7_wpn_pda_ui3d_background", "scope_overlay_envg_emp",
    "compassping_friendly_mp", "compass_waypoint_second_chance", "compassping_squad_mp", "objective_friendly_chat",
    "compass_waypoint_second_chance", "hint_mantle", "compassping_player", "compassping_player_bracket",
    "compassping_playerfiring_mp_shoutcast", "compassping_friendlyfiring_mp", "compassping_friendlyyelling_mp",
    "compassping_decoyfiring", "compassping_squad_fire_mp", "compassping_squadyelling_mp", "compassping_enemy",
    "compassping_enemydirectional", "compassping_enemysatellite", "compassping_enemyfiring",
    "compassping_enemyyelling", "compassping_grenade", "compassping_firstplace", "compass_radarline",
    "compass_acoustic_ping", "compassping_blank_mp", "compassping_enemyfiring", "compassping_blankfiring_mp",
    "watch_face", "watch_hour", "watch_minute", "watch_second", "acoustic_ping", "compass_scrambler_large",
    "waypoint_recon_artillery_strike", "compass_objpoint_mortar_busy", "compass_objpoint_mortar_friendly",
    "compassping_dog", "waypoint_recon_artillery_strike", "compass_turret_white", "compass_sg_white",
    "compass_supply_drop_white", "remotemissile_target", "compass_hk", "compass_talon_top", "hud_grenadeicon",
    "hud_grenadethrowback", "hud_grenadepointer", "hud_offscreenobjectivepointer", "demo_timeline_faded",
    "demo_timeline_solid", "demo_timeline_arrow", "demo_timeline_bookmark", "demo_pause", "demo_play", "demo_stop",
    "demo_step", "demo_forward_fast", "demo_forward_slow", "hudcolorbar", "emp_filter_overlay",
    "headicontalkballoon"};
// The 3 leaves room for the slots behind the list: the hit direction and the two zombies revive
// waypoints. With 72 names these are slots 72, 73 and 74.
static_assert(sizeof(s_screenMaterials) / sizeof(s_screenMaterials[0]) + 3 <=
              sizeof(cg_media_t::screenMaterials) / sizeof(Material *));

// The second member of "impacts/fx_flesh_hit_knife_mp" also joins the grenade list; the
// zombies session swaps the slide dust.
const char *const s_effectNames[] = {"impacts/fx_flesh_hit_noblood",
                                     "impacts/fx_flesh_hit_knife_mp",
                                     "impacts/fx_flesh_hit_knife_noblood",
                                     "impacts/fx_deathfx_dogbite",
                                     "impacts/fx_flesh_hit_knife_noblood",
                                     "weapon/sensor_grenade/fx_sensor_scan_friendly_runner",
                                     "weapon/sensor_grenade/fx_sensor_scan_enemy_runner",
                                     "weapon/sensor_grenade/fx_sensor_targeting",
                                     "weapon/laser/fx_xm25_laser_point_red",
                                     "weapon/laser/fx_weapon_attchmnt_laser_point_red",
                                     "weapon/laser/fx_weapon_attchmnt_laser_point_red",
                                     "weapon/remote_mortar/fx_rmt_mortar_laser_loop",
                                     "impacts/fx_riotshield_viewmodel",
                                     "bio/player/fx_player_arm_dust_slide",
                                     "bio/player/fx_player_arm_dust_slide_rk",
                                     nullptr,
                                     "bio/player/fx_player_dust_inair",
                                     "vehicle/treadfx/fx_heli_dust_default",
                                     "vehicle/treadfx/fx_heli_water_spray",
                                     "bio/player/fx_player_water_waist_ripple",
                                     "bio/player/fx_player_water_knee_ripple",
                                     "weapon/ir_scope/fx_ir_scope_heartbeat",
                                     "weapon/laser/fx_laser_sight_attchmnt_3p"};
// Both indices are positions in s_effectNames. The slide dust index must point at the null entry,
// as RegisterEffects puts in a name for that position alone; moving entries means changing these
// numbers as well.
constexpr int kKnifeEffect = 1;
constexpr int kSlideDustEffect = 15;
static_assert(sizeof(s_effectNames) / sizeof(s_effectNames[0]) <= sizeof(cg_media_t::effects) / sizeof(FxEffectDef *));

Material *RegisterMaterial(const char *name, int imageTrack)
{
    return Material_RegisterHandle(name, imageTrack, true, -1);
}

// Entries first .. end - 1 of a list, each into the same slot of out.
template <size_t N>
void RegisterMaterials(const char *const (&names)[N], int imageTrack, Material **out, size_t first = 0, size_t end = N)
{
    // The index into out is the position in the whole list, not the distance from first. That lets
    // a list be registered in two parts that fill one array without gaps.
    for (size_t i = first; i < end; ++i) {
        Material *material = RegisterMaterial(names[i], imageTrack);
        // A null out registers the materials and drops the handles.
        if (out)
            out[i] = material;
    }
}

// A server-named shell shock counts as missing when its name is no plain file name.
bool LoadShellShock(const char *name, shellshock_parms_t *parms)
{
    // The name is checked before it is used to load anything. The file's values pass through the
    // shell shock dvars, so each load overwrites the values the previous one left there, and they
    // must be copied into parms right away. On failure parms is left untouched.
    if (!BG_ShellShockNameIsSafe(name) || !BG_LoadShellShockDvars(name))
        return false;
    BG_SetShellShockParmsFromDvars(parms);
    return true;
}

// A media name of the server becomes part of a file path: an empty one names nothing, one that
// could leave the media folders is refused with a print.
bool ServerMediaNameFits(const char *name, const char *kind, int index)
{
    // An unused config string is a normal case and gets no print, unlike a refused name.
    if (!name[0])
        return false;
    if (CG_IsSafeServerFileName(name))
        return true;
    Com_PrintWarning(20, "The server's %s %i has a bad name\n", kind, index);
    return false;
}

void RegisterConfigStringModels(CgameStatic *cgs)
{
    // Index 0 stands for no model, so the walk starts at 1.
    for (int i = 1; i < CG_GAME_MODELS; ++i) {
        char name[MAX_QPATH];
        CL_GetConfigString(CS_MODELS + i, name, sizeof(name));
        // The name is read here just to pass over unused entries without a screen update;
        // CG_RegisterConfigStringModel reads it again and checks it.
        if (!name[0])
            continue;
        // A map with many models shows its progress between them.
        CL_UpdateScreenIfEnabled();
        CG_RegisterConfigStringModel(cgs, i);
    }
}

void RegisterConfigStringEffects(CgameStatic *cgs)
{
    for (int i = 1; i < CG_EFFECTS; ++i)
        CG_RegisterConfigStringEffect(cgs, i);
}

void RegisterConfigStringShocks()
{
    for (int i = 1; i < CG_SHELLSHOCKS; ++i) {
        // An unnamed shock counts as loaded, so the error is raised for a name that was refused or
        // has no file. The loader returns no more than a bool, hence the second read of the name
        // for the message.
        if (!CG_LoadConfigStringShock(i)) {
            char name[MAX_QPATH];
            CL_GetConfigString(CS_SHELLSHOCKS + i, name, sizeof(name));
            Com_Error(ERR_DROP, "\x15" "couldn't register shell shock '%s' -- see console\n", name);
        }
    }
}

void RegisterEffects(int localClientNum)
{
    const bool zombies = Com_SessionMode_IsZombiesGame();
    for (size_t i = 0; i < sizeof(s_effectNames) / sizeof(s_effectNames[0]); ++i) {
        const char *name = s_effectNames[i];
        // The list holds null at this position, so the name has to be chosen here before
        // FX_Register sees it.
        if (static_cast<int>(i) == kSlideDustEffect)
            name = zombies ? "maps/zombie_highrise/fx_highrise_slide_dust" : "system_elements/fx_snow_sm_em";
        cgMedia.effects[i] = FX_Register(name);
        // The knife hit effect is kept twice, in its cgMedia slot and in the client's grenade
        // list.
        if (static_cast<int>(i) == kKnifeEffect)
            CG_AddGrenadeFx(localClientNum, cgMedia.effects[i]);
    }
}

void LoadingLabel(const char *label)
{
    CG_LoadingString(0, label);
}

} // namespace

void CG_RegisterConfigStringModel(CgameStatic *cgs, int index)
{
    // Config string numbers reach this function as plain indices, so the range is checked before
    // it is used to address gameModels.
    if (index <= 0 || index >= CG_GAME_MODELS)
        return;
    char name[MAX_QPATH];
    CL_GetConfigString(CS_MODELS + index, name, sizeof(name));
    // An empty or refused name leaves the slot as it was; it does not reset it to null.
    if (ServerMediaNameFits(name, "model", index))
        cgs->gameModels[index] = R_RegisterModel(name);
}

void CG_RegisterConfigStringEffect(CgameStatic *cgs, int index)
{
    if (index <= 0 || index >= CG_EFFECTS)
        return;
    char name[MAX_QPATH];
    CL_GetConfigString(CS_EFFECT_NAMES + index, name, sizeof(name));
    // As with models, the earlier entry in fxs survives an empty or refused name.
    if (!ServerMediaNameFits(name, "effect", index))
        return;
    // A name of no effect gives the fallback effect, never null.
    cgs->fxs[index] = FX_Register(name);
    ASSERT_MSG((cgs->fxs[index]), "(cgs->fxs[num - CS_EFFECT_NAMES])");
}

bool CG_LoadConfigStringShock(int index)
{
    // Out of range is reported as success, since false is reserved for a named shock that fails to
    // load. Index 0 is accepted here, unlike for models and effects.
    if (index < 0 || index >= CG_SHELLSHOCKS)
        return true;
    char name[MAX_QPATH];
    CL_GetConfigString(CS_SHELLSHOCKS + index, name, sizeof(name));
    // With an empty name the parameter set keeps its previous contents.
    return !name[0] || LoadShellShock(name, BG_GetShellshockParms(index));
}

void CG_RegisterSounds()
{
    // Stores alias ids, not loaded sounds; the slot follows the order of s_soundNames.
    for (size_t i = 0; i < sizeof(s_soundNames) / sizeof(s_soundNames[0]); ++i)
        cgMedia.sounds[i] = SND_GetAliasId(s_soundNames[i]);
}

void CG_RegisterFixedMedia()
{
    cgMedia.whiteMaterial = RegisterMaterial("white", IMAGE_TRACK_SCREEN);
    cgMedia.graphlineMaterial = RegisterMaterial("graphline", IMAGE_TRACK_SCREEN);
    cgMedia.smallDevFont = CL_RegisterFont("fonts/smallDevFont", 0);
    cgMedia.bigDevFont = CL_RegisterFont("fonts/bigDevFont", 0);
    cgMedia.extraBigFont = CL_RegisterFont(R_GetFontPath("extrabigfont"), 0);
    cgMedia.smallFont = CL_RegisterFont(R_GetFontPath("smallFont"), 0);
    cgMedia.textFxMaterial = RegisterMaterial("text_fx_letters", IMAGE_TRACK_SCREEN);
    cgMedia.textFxGlowMaterial = RegisterMaterial("text_fx_letters_glow", IMAGE_TRACK_SCREEN);
    // The handle is dropped: registering is what counts here, as for the s_residentMaterials
    // below.
    RegisterMaterial("net_disconnect", IMAGE_TRACK_SCREEN);
    RegisterMaterials(s_keptHudMaterials, IMAGE_TRACK_SCREEN, cgMedia.keptHudMaterials);
    RegisterMaterials(s_residentMaterials, IMAGE_TRACK_SCREEN, nullptr);
}

template <size_t N> static int MediaNameIndex(const char *const (&names)[N], const char *name)
{
    // Compares with case and returns the first match, so a repeated name always gives its lower
    // slot.
    for (size_t i = 0; i < N; ++i) {
        if (!std::strcmp(names[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

int CG_MediaScreenMaterialIndex(const char *name)
{
    // Covers the names of the list alone. The hit direction and the revive waypoints, which sit
    // behind it, are not found by name.
    return MediaNameIndex(s_screenMaterials, name);
}

Material *CG_MediaWorldMaterial(const char *name)
{
    const int index = MediaNameIndex(s_worldMaterials, name);
    return index >= 0 ? cgMedia.worldMaterials[index] : nullptr;
}

Material *CG_MediaScreenMaterial(const char *name)
{
    // The handle can still be null for a listed name when its registration step has not run yet.
    const int index = CG_MediaScreenMaterialIndex(name);
    return index >= 0 ? cgMedia.screenMaterials[index] : nullptr;
}

void CG_RegisterGraphics(int localClientNum, const char *mapName)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    ASSERT((cgs));
    LoadingLabel(" - textures");
    cgMedia.defaultTracer = Tracer_Register("defaulttracer");
    RegisterMaterials(s_worldMaterials, IMAGE_TRACK_WORLD, cgMedia.worldMaterials);
    // The list's length is the first slot behind it, 72 here, which puts the talk balloon in slot
    // 71.
    constexpr int kHitDirection = sizeof(s_screenMaterials) / sizeof(s_screenMaterials[0]);
    // The talk balloon, last of the list, belongs to the models' step.
    constexpr int kTalkBalloon = kHitDirection - 1;
    RegisterMaterials(s_screenMaterials, IMAGE_TRACK_SCREEN, cgMedia.screenMaterials, 0, kTalkBalloon);
    const bool zombies = Com_SessionMode_IsZombiesGame();
    // The literal 7 is the same track as IMAGE_TRACK_SCREEN.
    cgMedia.screenMaterials[kHitDirection] = RegisterMaterial(zombies ? "hit_direction_zm" : "hit_direction", 7);
    // Outside a zombies session these two slots are not written.
    if (zombies) {
        cgMedia.screenMaterials[kHitDirection + 1] = RegisterMaterial("waypoint_revive", IMAGE_TRACK_SCREEN);
        cgMedia.screenMaterials[kHitDirection + 2] = RegisterMaterial("waypoint_revive_zm", IMAGE_TRACK_SCREEN);
    }
    LoadingLabel(" - models");
    // Registers the one remaining name, the talk balloon, into slot 71 of the same array.
    RegisterMaterials(s_screenMaterials, IMAGE_TRACK_SCREEN, cgMedia.screenMaterials, kTalkBalloon, kHitDirection);
    CG_ScoreboardRegisterMaterials();
    LoadingLabel(" - items");
    CG_RegisterWeaponsFromConfigString(localClientNum);
    LoadingLabel(" - inline models");
    LoadingLabel(" - server models");
    RegisterConfigStringModels(cgs);
    RegisterConfigStringEffects(cgs);
    // Added before RegisterEffects adds the knife effect, so it gets the lower index unless one of
    // them was already listed. Reordering these calls changes grenade effect indices.
    CG_AddGrenadeFx(localClientNum, FX_Register("system_elements/fx_blood_drops_decal_emit"));
    RegisterConfigStringShocks();
    // Unlike the server's shocks this one is named by the code and required, so a missing file
    // ends the load with an error.
    if (!LoadShellShock("hold_breath_mp", &cgs->holdBreathShock))
        Com_Error(ERR_DROP, "Couldn't find shock file [hold_breath_mp.shock]\n");
    CG_RegisterRumbles(localClientNum);
    // The map's impact effects, by its base name.
    ImpactFx *impactFx = CG_RegisterImpactEffects(mapName);
    if (!impactFx)
        Com_Error(ERR_DROP, "\x15" "Error reading CSV files in the fx directory to identify impact effects");
    CG_SetImpactEffects(impactFx);
    RegisterEffects(localClientNum);
    LoadingLabel(" - game media done");
}

int CG_AddGrenadeFx(int localClientNum, FxEffectDef *effect)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    ASSERT((cgs));
    // Looked for first, so that an effect already listed never counts against the limit.
    for (int i = 0; i < cgs->grenadeFxCount; ++i) {
        if (cgs->grenadeFx[i] == effect)
            return i;
    }
    // The test comes after the search, so a full list still returns the index of an effect it
    // already holds. A null effect ends here as well, with the same message.
    if (!effect || cgs->grenadeFxCount >= CG_GRENADE_FX) {
        Com_PrintWarning(20, "CG_AddGrenadeFx: no room for another grenade effect (%i in use)\n", cgs->grenadeFxCount);
        return -1;
    }
    // The old count is both the slot and the result: with three effects listed, the new one goes
    // into slot 3, 3 is returned and the count becomes 4.
    cgs->grenadeFx[cgs->grenadeFxCount] = effect;
    return cgs->grenadeFxCount++;
}

namespace {

// The menus the client game added to the display context (which the front end shares), so that
// its shutdown takes back those and never one the front end registered.
std::vector<MenuDef *> s_clientGameMenus;

template <class Load> void NoteAddedMenus(UiContext *dc, Load load)
{
    // The registry is copied before the load, because the load changes it in place and the
    // comparison below needs the earlier state.
    const std::vector<MenuRegistryEntry> before(dc->Menus, dc->Menus + dc->menuCount);
    load();
    for (int i = 0; i < dc->menuCount; ++i) {
        MenuDef *menu = dc->Menus[i].menu;
        // Menus are compared by pointer and not by position, so the result does not depend on
        // where the load puts its entries. A menu that was registered before is not noted, and so
        // stays out of what CG_FreeMenus removes.
        if (std::none_of(before.begin(), before.end(), [&](const MenuRegistryEntry &entry) { return entry.menu == menu; }))
            s_clientGameMenus.push_back(menu);
    }
}

} // namespace

int CG_HudMenuFiles(int localClientNum, char (*names)[CG_HUD_MENU_NAME_SIZE], int maxNames)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const dvar_t *gametypeDvar = CG_FindDvar("g_gametype");
    const char *gametype = gametypeDvar ? Dvar_GetString(gametypeDvar) : "";
    // The game type becomes part of a file name below, so it has to pass the same check as the
    // server's media names.
    const bool ownGametypeMenu = gametype[0] && CG_IsSafeServerFileName(gametype);
    const bool splitscreen = CL_IsSplitscreenActive();
    const char *suffix = splitscreen ? "_splitscreen" : "";
    // With this flag set the standard HUD and the game type's own menu are both left out. Without
    // client records the standard HUD is assumed.
    const bool standardHud = !(cgameGlob && (cgameGlob->gameStateFlags & 0x200));
    int count = 0;
    // Copies each name at once, since va hands out a buffer that later calls reuse. Names beyond
    // maxNames are dropped without a word, so the caller's array decides how many files load.
    auto add = [&](const char *name) {
        if (count < maxNames)
            I_strlcpy(names[count++], name, CG_HUD_MENU_NAME_SIZE);
    };
    if (Com_SessionMode_IsZombiesGame()) {
        add(va("ui_mp/hud_zombies%s.txt", suffix));
        if (ownGametypeMenu)
            add(va("ui_mp/hud_%s%s.txt", gametype, suffix));
    } else {
        // For game type tdm without splitscreen and with the standard HUD the order is
        // hud_hardcore, hud_spectator, hud, hud_tdm, hud_popups, hud_demo: six files, within
        // CG_HUD_MENU_FILES.
        add(va("ui_mp/hud_hardcore%s.txt", suffix));
        add(va("ui_mp/hud_spectator%s.txt", suffix));
        if (standardHud) {
            add(va("ui_mp/hud%s.txt", suffix));
            if (ownGametypeMenu)
                add(va("ui_mp/hud_%s%s.txt", gametype, suffix));
        }
    }
    add(va("ui_mp/hud_popups%s.txt", suffix));
    // The demo menu has no splitscreen variant, so it takes no suffix.
    add("ui_mp/hud_demo.txt");
    return count;
}

void CG_LoadIngameMenus(int localClientNum)
{
    NoteAddedMenus(UI_GetContext(localClientNum), [&] { UI_LoadIngameMenus(localClientNum); });
}

void CG_LoadHudMenus(int localClientNum)
{
    char names[CG_HUD_MENU_FILES][CG_HUD_MENU_NAME_SIZE];
    const int count = CG_HudMenuFiles(localClientNum, names, CG_HUD_MENU_FILES);
    UiContext *dc = UI_GetContext(localClientNum);
    for (int i = 0; i < count; ++i) {
        MenuList *list = UI_LoadMenuList(names[i], 7);
        // Noted list by list, so each comparison sees the menus that the previous lists added as
        // already known.
        NoteAddedMenus(dc, [&] { Menus_AddList(localClientNum, dc, list, 0); });
    }
    // The compass draws inside its menu's window.
    const char *compassName = Com_LocalClients_GetUsedCount() == 1 ? "Compass" : "Compass_mp";
    // The name depends on how many local clients are in use. When that menu is not found,
    // compassWindow keeps its former values.
    if (const MenuDef *compass = Menus_FindByName(dc, compassName)) {
        CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
        cgs->compassWindow[0] = compass->window.rect.x;
        cgs->compassWindow[1] = compass->window.rect.y;
        cgs->compassWindow[2] = compass->window.rect.w;
    }
}

void CG_FreeMenus(int localClientNum)
{
    // The noted menus are taken out before the list is cleared and the in-game menus are reset.
    // Clearing keeps old pointers from being handed to UI_RemoveOpenMenu by a later call. The list
    // is shared by all local clients, so one call empties it for all of them.
    for (MenuDef *menu : s_clientGameMenus)
        UI_RemoveOpenMenu(menu);
    s_clientGameMenus.clear();
    UI_ResetIngameMenus(localClientNum);
}
