/*
 * Keeps a small world of script targets alive while builtins are called on them: two clients, a
 * model, a mover, two vehicles, a turret, a HUD element and a missile. m_entities maps each kind
 * of target to its current number, and RestoreSelves replaces the ones a call destroyed, so
 * numbers can change between calls. One client is the owner, and SetOwnerState puts him in a state
 * such as driving or dead. EnterOwnerState gets him there through script calls, InOwnerState
 * judges from game data whether it worked, and RestoreSelves brings him back when a call threw him
 * out. In such a state AfterCall also runs server frames, so that delayed effects of a call show
 * up.
 */
#include "game/g_builtin_sweep_game.h"

#include <cstring>
#include <iterator>

#include "bgame/bg_pmove.h"
#include "bgame/bg_user_cmd.h"
#include "bgame/bg_vehicle_defs.h"
#include "game/g_client_fields.h"
#include "game/g_client_think.h"
#include "game/g_csindex.h"
#include "game/g_helicopter.h"
#include "game/g_hudelem.h"
#include "game/g_scr_const.h"
#include "game/g_scr_levelflow.h"
#include "game/g_scr_mover.h"
#include "game/g_scr_player_perks.h"
#include "game/g_tagging.h"
#include "game/g_vehicle_spawn.h"
#include "support/guided_weapons.h"
#include "support/turret_weapon.h"
#include "turret/turret.h"
#include "xanim/dobj.h"

namespace {

constexpr int kPlayerNum = 0;
constexpr int kBotNum = 1;
constexpr int kFrameMsec = 50;

// The slot must be in use as well as carry the class, since a freed slot is no target.
bool HasClass(const game_entity_t *ent, unsigned int classname)
{
    return ent->r.inuse && ent->classname == classname;
}

// Indexed by owner state, so the order must follow the enum. A name left off the end would be a
// null pointer, which the array's fixed size does not report.
constexpr const char *kOwnerStateNames[SWEEP_OWNER_STATE_COUNT] = {
    "none", "driver", "gunner", "on turret", "linked", "missile", "dead", "spectator", "bot", "level ending"};

// An entity argument, pushed as scripts pass one.
std::function<void()> EntArg(int entnum)
{
    return [entnum] { Scr_AddEntityNum(SCRIPTINSTANCE_SERVER, entnum, CLASS_NUM_ENTITY, 0); };
}

// Gives the index by which Scr_SetClientField picks a field, or -1 for a name that is not in the
// table.
int ClientFieldIndex(const char *name)
{
    for (int i = 0; i < static_cast<int>(CLIENT_FIELD_COUNT); ++i) {
        if (!std::strcmp(clientFields[i].name, name))
            return i;
    }
    return -1;
}

} // namespace

const char *BuiltinSweep_OwnerStateName(int state)
{
    return state >= 0 && state < SWEEP_OWNER_STATE_COUNT ? kOwnerStateNames[state] : "?";
}

void BuiltinSweepGame::SetUp()
{
    // The server's start-up makes the physics world that launched entities go into; the game's
    // memory comes from it.
    m_physics.Start();
    PlayerBuiltinTest::SetUp();
    BeginWorld();
    // Given back in ReleaseTestData and not in TearDown, so the zero holds until the test's models
    // and weapons are released.
    m_savedEmpty = g_empty;
    g_empty = 0;
    DObj_InitStrings();
    m_model.emplace();
    m_turretModel.emplace();
    m_weapons.emplace(false);
    m_weapons->Register(kTurretWeapon, TurretWeapon_Fields());
    // The world's missile creeps (until a link steers it): it stays in the room for many calls.
    WeaponFields hellfire = GuidedWeapon_Rocket("Hellfire");
    for (auto &[key, value] : hellfire) {
        if (key == "projectileSpeed")
            value = "1";
    }
    // The weapons are registered before anything below spawns, because the car's definition and
    // the turret refer to them by name.
    m_weapons->Register(kHellfire, hellfire);
    m_weapons->Register(kTvGuided, GuidedWeapon_Rocket("TVGuided"));
    // With the seat tags a player rides on.
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_driver", 0.0f, 0.0f, 30.0f});
    tags.push_back({"tag_gunner1", -10.0f, 0.0f, 30.0f});
    tags.push_back({"tag_flash", 40.0f, 0.0f, 40.0f});
    tags.push_back({"tag_barrel", 30.0f, 0.0f, 40.0f});
    tags.push_back({"tag_gunner_barrel1", -10.0f, 0.0f, 40.0f});
    tags.push_back({"tag_flash_gunner1", 0.0f, 0.0f, 40.0f});
    m_vehicleModel.emplace(tags, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf, true);
    m_carDef.name = "sweep_car";
    m_carDef.type = VEH_TYPE_4_WHEEL;
    m_carDef.isDrivable = 1;
    // Two seats are the driver and one gunner. EnterOwnerState uses them as seat 0 and seat 1.
    m_carDef.numberOfSeats = 2;
    m_carDef.numberOfGunners = 1;
    m_carDef.driverControlledGunPos = -1;
    m_carDef.gunnerRotRate = 90.0f;
    // The driver fires Hellfire rockets, the gunner TV-guided ones that take his view.
    m_carDef.turretWeapon = kHellfire;
    m_carDef.gunnerWeapon[0] = kTvGuided;
    m_heliDef.name = "sweep_heli";
    m_heliDef.type = VEH_TYPE_HELICOPTER;
    m_heliDef.heliCollisionScalar = 1.0f;
    m_heliDef.numberOfSeats = 1;
    // The global table points at members of this fixture, so TearDown has to clear it before the
    // fixture is gone. Both spawns of a vehicle name one of these definitions, so the table is
    // filled first.
    bg_vehicleDefs[0] = &m_carDef;
    bg_vehicleDefs[1] = &m_heliDef;
    bg_numVehicleDefs = 2;
    svs.clients[kBotNum].bIsTestClient = 1;
    // As the server's connect leaves them.
    for (int clientNum : {kPlayerNum, kBotNum})
        svs.clients[clientNum].gentity = &g_entities[clientNum];
    m_entities[SWEEP_SELF_PLAYER] = kPlayerNum;
    m_entities[SWEEP_SELF_BOT] = kBotNum;
    m_entities[SWEEP_SELF_WORLD] = ENTITYNUM_WORLD;
    m_entities[SWEEP_SELF_SCRIPT_MODEL] = SpawnScriptModel()->s.number;
    m_entities[SWEEP_SELF_MOVER] = SpawnMover()->s.number;
    m_entities[SWEEP_SELF_VEHICLE] = SpawnVehicle(false)->s.number;
    m_entities[SWEEP_SELF_HELICOPTER] = SpawnVehicle(true)->s.number;
    // This entry is an index into g_hudelems, not an entity number. Self gives it its own class
    // number for that reason.
    m_entities[SWEEP_SELF_HUDELEM] = static_cast<int>(HudElem_Alloc(ENTITYNUM_NONE, 0) - g_hudelems);
    m_entities[SWEEP_SELF_TURRET] = SpawnTurret()->s.number;
    // FireMissile reads this entry to remove an older missile, so it needs a value that means
    // none. It comes last because the shot needs its owner's entry.
    m_entities[SWEEP_SELF_MISSILE] = -1;
    FireMissile();
}

void BuiltinSweepGame::TearDown()
{
    // With no owner state set, nothing below can try to put the owner back into one. The next two
    // lines undo what the level-ending state leaves behind.
    m_ownerState = SWEEP_OWNER_NONE;
    level.exitLevel = EXIT_LEVEL_NONE;
    sv.killServer = false;
    // Vehicles and turrets are freed while the world, the physics and the vehicle definitions
    // still exist. A slot with vehicle data is freed even when it is not marked in use; a turret
    // must be in use.
    for (int i = MAX_GENTITY_CLIENTS; i < MAX_GENTITY_COUNT; ++i) {
        if (g_entities[i].vehicle || (g_entities[i].r.inuse && g_entities[i].pTurretInfo))
            G_FreeEntity(&g_entities[i]);
    }
    svs.clients[kBotNum].bIsTestClient = 0;
    EndWorld();
    PlayerBuiltinTest::TearDown();
    m_physics.Stop();
    // Comes after the entities are gone, as the definitions were theirs to read.
    BG_ClearVehicleDefs();
}

void BuiltinSweepGame::ReleaseTestData()
{
    PlayerBuiltinTest::ReleaseTestData();
    m_weapons.reset();
    m_turretModel.reset();
    m_vehicleModel.reset();
    m_model.reset();
    // The strings go after the models, in the reverse of the order in which SetUp made them.
    DObj_ShutdownStrings();
    g_empty = m_savedEmpty;
}

// Fills ref and returns true when the kind has a target now. It returns false and leaves ref alone
// for a kind out of range, for the actor kind, which has no entity here, and when no missile of
// the owner is flying. The other kinds are not checked, so RestoreSelves should have run since the
// last call that could free one.
bool BuiltinSweepGame::Self(int kind, scr_entref_t *ref)
{
    if (kind < 0 || kind >= SWEEP_SELF_COUNT || kind == SWEEP_SELF_ACTOR)
        return false;
    if (kind == SWEEP_SELF_MISSILE && LiveMissile() < 0)
        return false;
    const uint16_t classnum = kind == SWEEP_SELF_HUDELEM ? CLASS_NUM_HUDELEM : CLASS_NUM_ENTITY;
    *ref = {static_cast<uint16_t>(m_entities[kind]), classnum, 0};
    return true;
}

bool BuiltinSweepGame::IsPlaying(int clientNum)
{
    const game_entity_t *ent = &g_entities[clientNum];
    // The connection has to be active too: a script call can leave the entity and its client in
    // place while the connection is no longer playing.
    return ent->r.inuse && ent->client && svs.clients[clientNum].header.state == CS_ACTIVE;
}

// Gives the client a fresh start in the same slot. A client still connected is disconnected first,
// so that Join does not meet the old one, and the bot flag is set before Join runs.
void BuiltinSweepGame::RejoinPlayer(int clientNum)
{
    if (g_entities[clientNum].r.inuse && g_entities[clientNum].client)
        ClientDisconnect(clientNum);
    svs.clients[clientNum].bIsTestClient = clientNum == kBotNum;
    Join(clientNum);
    svs.clients[clientNum].gentity = &g_entities[clientNum];
}

game_entity_t *BuiltinSweepGame::SpawnScriptModel()
{
    game_entity_t *ent = G_Spawn();
    Scr_SetString(&ent->classname, scr_const.script_model);
    // The level counts as starting just while the model is set. The flag is down again before the
    // spawn function runs.
    level.initializing = 1;
    G_EntitySetModelIndex(ent, GameTestModel::kName);
    level.initializing = 0;
    SP_script_model(ent, nullptr);
    return ent;
}

game_entity_t *BuiltinSweepGame::SpawnMover()
{
    // An existing brush model is taken over before a new one is made, so the entity returned is
    // not always fresh.
    for (game_entity_t &ent : g_entities) {
        if (HasClass(&ent, scr_const.script_brushmodel))
            return &ent;
    }
    // The map's crate went: another mover on the same brush model ("*1").
    game_entity_t *ent = G_Spawn();
    Scr_SetString(&ent->classname, scr_const.script_brushmodel);
    ent->s.index = 1;
    SP_script_brushmodel(ent, nullptr);
    return ent;
}

game_entity_t *BuiltinSweepGame::SpawnVehicle(bool helicopter)
{
    game_entity_t *ent = G_SpawnVehicleEntity();
    Scr_SetString(&ent->classname, scr_const.script_vehicle);
    // The slot keeps where its last vehicle went.
    const vec3_t origin = {0.0f, 0.0f, helicopter ? 100.0f : 0.0f};
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    G_SetEntityOrigin(ent, origin);
    G_SetEntityAngles(ent, angles);
    level.initializing = 1;
    if (helicopter) {
        G_SpawnHelicopter(ent, nullptr, m_heliDef.name, VehicleTestModel::kName);
    } else {
        G_EntitySetModelIndex(ent, VehicleTestModel::kName);
        G_SpawnVehicle(ent, m_carDef.name, false);
    }
    level.initializing = 0;
    // Set after the spawn, so whatever health the spawn gave is replaced and both kinds of vehicle
    // start equal.
    ent->health = 100;
    return ent;
}

game_entity_t *BuiltinSweepGame::SpawnTurret()
{
    game_entity_t *ent = G_SpawnTurretEntity();
    // SL_GetString returns the string with a reference of its own. The entity takes another
    // through Scr_SetString, so the first is dropped here and the entity's is the one left.
    const unsigned int classname = SL_GetString("misc_turret", 0);
    Scr_SetString(&ent->classname, classname);
    SL_RemoveRefToString(classname);
    const vec3_t origin = {-60.0f, -80.0f, 0.0f};
    Vec3Copy(origin, ent->r.currentOrigin);
    level.initializing = 1;
    G_EntitySetModelIndex(ent, TurretTestModel::kName);
    G_SpawnTurret(ent, kTurretWeapon, nullptr);
    level.initializing = 0;
    return ent;
}

// Frees the targets and leaves their old numbers in m_entities. RestoreSelves then finds the slots
// empty and spawns replacements. The missile is not freed here: RestoreSelves fires another if the
// old one no longer counts as live.
void BuiltinSweepGame::RemakeSelves()
{
    for (int kind : {SWEEP_SELF_SCRIPT_MODEL, SWEEP_SELF_MOVER, SWEEP_SELF_VEHICLE, SWEEP_SELF_HELICOPTER,
                     SWEEP_SELF_TURRET}) {
        game_entity_t *ent = &g_entities[m_entities[kind]];
        if (ent->r.inuse)
            G_FreeEntity(ent);
    }
    game_hudelem_t *hud = &g_hudelems[m_entities[SWEEP_SELF_HUDELEM]];
    if (hud->elem.type != HE_TYPE_FREE)
        HudElem_Free(hud);
    for (int clientNum : {kPlayerNum, kBotNum})
        RejoinPlayer(clientNum);
    RestoreSelves();
}

void BuiltinSweepGame::RestoreSelves()
{
    // Clients come first, because the missile is fired in the owner's name and the owner states
    // need him connected.
    for (int clientNum : {kPlayerNum, kBotNum}) {
        if (!IsPlaying(clientNum))
            RejoinPlayer(clientNum);
    }
    // Another bot or player a call connected leaves again.
    for (int i = kBotNum + 1; i < MAX_GENTITY_CLIENTS; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].client)
            ClientDisconnect(i);
        // Done for a slot without a player too, so a connection that never got as far as an entity
        // is also dropped.
        svs.clients[i].header.state = CS_FREE;
    }
    game_entity_t *model = &g_entities[m_entities[SWEEP_SELF_SCRIPT_MODEL]];
    // The class is compared because a freed slot may already hold some other entity. Being in use
    // would not prove that it is still the script model.
    if (!HasClass(model, scr_const.script_model))
        m_entities[SWEEP_SELF_SCRIPT_MODEL] = SpawnScriptModel()->s.number;
    game_entity_t *mover = &g_entities[m_entities[SWEEP_SELF_MOVER]];
    if (!HasClass(mover, scr_const.script_brushmodel))
        m_entities[SWEEP_SELF_MOVER] = SpawnMover()->s.number;
    for (int kind : {SWEEP_SELF_VEHICLE, SWEEP_SELF_HELICOPTER}) {
        const game_entity_t *vehicle = &g_entities[m_entities[kind]];
        if (!vehicle->r.inuse || !vehicle->vehicle)
            m_entities[kind] = SpawnVehicle(kind == SWEEP_SELF_HELICOPTER)->s.number;
    }
    if (g_hudelems[m_entities[SWEEP_SELF_HUDELEM]].elem.type == HE_TYPE_FREE)
        m_entities[SWEEP_SELF_HUDELEM] = static_cast<int>(HudElem_Alloc(ENTITYNUM_NONE, 0) - g_hudelems);
    const game_entity_t *turret = &g_entities[m_entities[SWEEP_SELF_TURRET]];
    if (!turret->r.inuse || !turret->pTurretInfo)
        m_entities[SWEEP_SELF_TURRET] = SpawnTurret()->s.number;
    if (LiveMissile() < 0)
        FireMissile();
    // m_restoring stops recursion: the retry below calls RemakeSelves, which calls this method
    // again, and that inner call has to end here after rebuilding the targets.
    if (m_ownerState == SWEEP_OWNER_NONE || m_restoring || InOwnerState())
        return;
    // Back into the state; when what the call left stands in the way, from fresh selves.
    m_restoring = true;
    if (!EnterOwnerState()) {
        level.exitLevel = EXIT_LEVEL_NONE;
        RemakeSelves();
        EnterOwnerState();
    }
    m_restoring = false;
    EXPECT_TRUE(InOwnerState()) << "the owner is not " << BuiltinSweep_OwnerStateName(m_ownerState) << " again";
}

void BuiltinSweepGame::AfterCall()
{
    // Two frames give one with the trigger held and one with it released, since RunFrames counts
    // from 0 on each call.
    if (m_ownerState != SWEEP_OWNER_NONE)
        RunFrames(2);
}

void BuiltinSweepGame::RunFrames(int count)
{
    for (int frame = 0; frame < count; ++frame) {
        // Commands carry the time of the frame about to run. At level time 1000 both clients send
        // 1050 and the game then runs frame 1050.
        const int time = level.time + kFrameMsec;
        // Every other frame with the trigger held and the stick forward: turrets and vehicles fire
        // and drive.
        for (int clientNum = 0; clientNum < MAX_GENTITY_CLIENTS; ++clientNum) {
            game_entity_t *ent = &g_entities[clientNum];
            if (!ent->r.inuse || !ent->client)
                continue;
            user_cmd_t cmd = {};
            cmd.serverTime = time;
            if (!(frame & 1)) {
                cmd.buttons[0] = BUTTON_ATTACK;
                cmd.forwardmove = 127;
            }
            G_RunClientCommand(ent, &cmd);
        }
        // The frame is entered with bgs null. It is pointed at the level's state again for the
        // client commands and builtin calls that follow.
        bgs = nullptr;
        G_RunFrame(time);
        bgs = &level_bgs;
    }
}

// Gives the missile's number, or -1 when it has gone, when its slot holds something else or when
// it belongs to another owner. Switching the owner from player to bot therefore makes the player's
// missile count as gone, and the next RestoreSelves fires one for the bot.
int BuiltinSweepGame::LiveMissile() const
{
    const int missile = m_entities[SWEEP_SELF_MISSILE];
    if (missile < 0)
        return -1;
    const game_entity_t *ent = &g_entities[missile];
    const game_entity_t *owner = &g_entities[m_entities[OwnerSelf()]];
    const bool owned = ent->r.ownerNum.isDefined() && ent->r.ownerNum.ent() == owner;
    return ent->r.inuse && ent->s.eType == ET_MISSILE && owned ? missile : -1;
}

void BuiltinSweepGame::FireMissile()
{
    const int old = m_entities[SWEEP_SELF_MISSILE];
    if (old >= 0 && g_entities[old].r.inuse && g_entities[old].s.eType == ET_MISSILE)
        G_FreeEntity(&g_entities[old]);
    // Cleared before the shot, so a launch that fails leaves -1 and not the number of a freed
    // entity.
    m_entities[SWEEP_SELF_MISSILE] = -1;
    const int owner = m_entities[OwnerSelf()];
    // Along the north wall, clear of everything in the room.
    Function("magicbullet", {S(kHellfire), V(-110.0f, 110.0f, 100.0f), V(110.0f, 110.0f, 100.0f), EntArg(owner)});
    // The missile is found by a scan for one with this owner. The search runs from the top slot
    // down and the first match wins, so with several in flight the highest number is kept.
    for (int i = MAX_GENTITY_COUNT - 1; i >= MAX_GENTITY_CLIENTS; --i) {
        const game_entity_t *ent = &g_entities[i];
        if (ent->r.inuse && ent->s.eType == ET_MISSILE && ent->r.ownerNum.isDefined() &&
            ent->r.ownerNum.ent() == &g_entities[owner]) {
            m_entities[SWEEP_SELF_MISSILE] = i;
            return;
        }
    }
}

int BuiltinSweepGame::OwnerSelf() const
{
    return m_ownerState == SWEEP_OWNER_BOT ? SWEEP_SELF_BOT : SWEEP_SELF_PLAYER;
}

// Starts from fresh targets, so the new state does not inherit a seat, link or ended level from
// the last one. The state is none during the rebuild, which keeps RestoreSelves from entering
// anything. Returns whether the owner really reached the state.
bool BuiltinSweepGame::SetOwnerState(int state)
{
    m_ownerState = SWEEP_OWNER_NONE;
    level.exitLevel = EXIT_LEVEL_NONE;
    sv.killServer = false;
    RemakeSelves();
    m_ownerState = state;
    if (state == SWEEP_OWNER_NONE)
        return true;
    m_restoring = true;
    const bool entered = EnterOwnerState();
    m_restoring = false;
    return entered;
}

bool BuiltinSweepGame::EnterOwnerState()
{
    const int owner = m_entities[OwnerSelf()];
    const int vehicle = m_entities[SWEEP_SELF_VEHICLE];
    switch (m_ownerState) {
    case SWEEP_OWNER_DRIVER:
    case SWEEP_OWNER_GUNNER:
        // Errors from the script calls in this switch are not looked at; the check at the end
        // decides.
        Method(vehicle, "usevehicle", {EntArg(owner), I(m_ownerState == SWEEP_OWNER_DRIVER ? 0 : 1)});
        break;
    case SWEEP_OWNER_ON_TURRET:
        Method(m_entities[SWEEP_SELF_TURRET], "useby", {EntArg(owner)});
        break;
    case SWEEP_OWNER_LINKED:
        Method(owner, "playerlinkto", {EntArg(m_entities[SWEEP_SELF_SCRIPT_MODEL])});
        break;
    case SWEEP_OWNER_MISSILE:
        if (LiveMissile() < 0)
            FireMissile();
        if (LiveMissile() >= 0)
            Method(owner, "linktomissile", {EntArg(LiveMissile())});
        break;
    case SWEEP_OWNER_DEAD:
        // As the game type's killed callback does.
        Method(owner, "suicide", {});
        // InOwnerState looks at the session state for this case, so the suicide alone is not
        // relied on.
        SetSessionState(owner, "dead");
        break;
    case SWEEP_OWNER_SPECTATOR:
        SetSessionState(owner, "spectator");
        break;
    case SWEEP_OWNER_LEVEL_ENDING:
        Function("exitlevel", {I(0)});
        break;
    default:
        break;
    }
    return InOwnerState();
}

void BuiltinSweepGame::SetSessionState(int entnum, const char *state)
{
    // Goes through the script field setter, with the state as its one pushed argument, so the
    // change takes the path a script's assignment would.
    AsNative({Str(state)}, [&] { Scr_SetClientField(g_entities[entnum].client, ClientFieldIndex("sessionstate")); });
}

bool BuiltinSweepGame::InOwnerState() const
{
    const game_entity_t *owner = &g_entities[m_entities[OwnerSelf()]];
    if (!owner->r.inuse || !owner->client)
        return false;
    const player_state_t &ps = owner->client->ps;
    const int sessionState = owner->client->sess.sessionState;
    switch (m_ownerState) {
    case SWEEP_OWNER_DRIVER:
    case SWEEP_OWNER_GUNNER:
        // The flag alone would accept any vehicle and any seat. The view lock ties it to this
        // vehicle, and the position tells driver (0) from gunner (1).
        return (ps.eFlags & EF_VEHICLE) && ps.viewlocked_entNum == m_entities[SWEEP_SELF_VEHICLE] &&
               ps.vehiclePos == (m_ownerState == SWEEP_OWNER_DRIVER ? 0 : 1);
    case SWEEP_OWNER_ON_TURRET: {
        const game_entity_t *turret = &g_entities[m_entities[SWEEP_SELF_TURRET]];
        // Checked from both sides: the player is locked to the turret and the turret names him as
        // its owner.
        return (ps.eFlags & EF_TURRET) && ps.viewlocked_entNum == turret->s.number &&
               turret->r.ownerNum.isDefined() && turret->r.ownerNum.ent() == owner;
    }
    case SWEEP_OWNER_LINKED:
        return owner->tagInfo && owner->tagInfo->parent == &g_entities[m_entities[SWEEP_SELF_SCRIPT_MODEL]];
    case SWEEP_OWNER_MISSILE:
        // The first test keeps a missing missile, -1, from being compared with the view lock.
        return LiveMissile() >= 0 && ps.viewlocked_entNum == LiveMissile() &&
               (ps.eFlags2 & EF2_REMOTE_CONTROL);
    case SWEEP_OWNER_DEAD:
        return sessionState == SESS_STATE_DEAD;
    case SWEEP_OWNER_SPECTATOR:
        return sessionState == SESS_STATE_SPECTATOR;
    case SWEEP_OWNER_LEVEL_ENDING:
        return level.exitLevel != EXIT_LEVEL_NONE;
    // The none and bot states ask for no more than the connected owner checked at the top.
    default:
        return true;
    }
}
