// Weapon items and dropped weapons on the item test map: the dropped-weapon ring and its choice
// of the weapon to free, falling, sliding and landing in the item frame, the ammo items carry,
// and taking an item by walking over it or using it.
#include <gtest/gtest.h>

#include <optional>

#include "bgame/bg_perks.h"
#include "game/g_csindex.h"
#include "clientscript/scr_stringlist.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "game/g_client_endframe.h"
#include "game/g_dvars.h"
#include "game/g_item_drop.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/game_test_weapons.h"
#include "support/item_test_map.h"
#include "support/game_test_model.h"
#include "xanim/dobj.h"

namespace {

// The tests share one map, and their coordinates rely on it: open floor around the origin, an
// overhang at x 150, a no-drop area at x -250 and a steep ramp near x 360. Weapons are dropped
// through Launch, players are set up by Player, and Settle moves time on until an item has come to
// rest or is gone.
class ItemTest : public GameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return ItemTestMap_Build(); }
    void SetUp() override
    {
        GameTest::SetUp();
        // The optional delays registering the weapons until the base SetUp has run;
        // ReleaseTestData destroys them again through the base's hook instead of leaving them to
        // the fixture's destructor.
        m_weapons.emplace();
    }
    void ReleaseTestData() override { m_weapons.reset(); }

    // ENTITYNUM_NONE as the dropper means that no player is kept from taking the item. The weapon
    // still goes through LaunchItem and therefore takes a place in the dropped-weapon ring.
    game_entity_t *Launch(int weapon, float x, float y, float z, const vec3_t velocity = kStill)
    {
        const vec3_t origin = {x, y, z};
        const vec3_t angles = {0, 0, 0};
        return LaunchItem(angles, BG_MakeWeapon(weapon), origin, velocity, ENTITYNUM_NONE);
    }

    // A living, playing player at the origin, holding the weapons.
    game_entity_t *Player(int number, float x, float y, std::initializer_list<int> weapons)
    {
        // The player is not linked into the world and gets no box; a test that looks for touches
        // has to do both itself.
        game_entity_t *ent = &g_entities[number];
        ent->r.inuse = 1;
        ent->client = &g_clients[number];
        ent->health = 100;
        ent->s.number = static_cast<uint16_t>(number);
        ent->r.currentOrigin[0] = x;
        ent->r.currentOrigin[1] = y;
        game_client_t *client = ent->client;
        client->sess.connected = CON_CONNECTED;
        client->sess.sessionState = SESS_STATE_PLAYING;
        client->ps.clientNum = number;
        // Weapons fill the held slots in the order given, and the first one is also the weapon in
        // hand. An empty list leaves both as they were.
        int slot = 0;
        for (int weapon : weapons)
            client->ps.heldWeapons[slot++].weapon = BG_MakeWeapon(weapon);
        if (weapons.size())
            client->ps.weapon = BG_MakeWeapon(*weapons.begin());
        return ent;
    }

    // Runs the item frame until it rests, is freed or the frames run out.
    static void Settle(game_entity_t *item, int frames = 60)
    {
        // The use mark is tested before the trajectory, so the loop ends as soon as the item is
        // freed. Time moves before each run, because the item's position follows from level.time;
        // 60 frames of 50 ms make 3 seconds at most.
        for (int i = 0; i < frames && item->r.inuse && item->s.lerp.pos.trType != TR_STATIONARY; ++i) {
            level.time += 50;
            G_RunItem(item);
        }
    }

    static constexpr vec3_t kStill = {0, 0, 0};
    std::optional<GameTestWeapons> m_weapons;
};

TEST_F(ItemTest, AFullRingFreesTheWeaponFarthestFromThePlayingClients)
{
    // With room for two weapons, the third launch below has to free one.
    EngineEnv_SetDvar(g_maxDroppedWeapons, 2);
    game_entity_t *first = Launch(m_weapons->rifle, 0, 0, 10);
    game_entity_t *second = Launch(m_weapons->rifle, 500, 0, 10);
    Launch(m_weapons->rifle, 0, 100, 10);
    EXPECT_FALSE(first->r.inuse) << "nobody plays: slot 0's weapon";
    EXPECT_TRUE(second->r.inuse);

    // One place is emptied by hand so that the next launch fills it without pushing anything out.
    // The weapon at (0, 100) keeps the other.
    G_FreeEntity(second);
    game_entity_t *near = Launch(m_weapons->rifle, -400, 0, 10);
    // The player stands 10 units from the weapon at x -400 and about 403 from the one at (0, 100),
    // so the second is the farthest from anyone playing.
    Player(0, -390, 0, {});
    // Entity 0 is only a placeholder for the older weapon. The player has made it in use, so if
    // the search below found nothing, the check that ring[0] was freed would fail.
    game_entity_t *ring[2] = {&g_entities[0], near};
    for (int i = 110; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_ITEM && &g_entities[i] != near)
            ring[0] = &g_entities[i];
    }
    Launch(m_weapons->rifle, 0, 0, 10);
    EXPECT_FALSE(ring[0]->r.inuse) << "the one far from the player";
    EXPECT_TRUE(near->r.inuse);
}

TEST_F(ItemTest, WithNothingToChooseTheFirstSlotNotBeingExchangedIsFreed)
{
    EngineEnv_SetDvar(g_maxDroppedWeapons, 2);
    game_entity_t *exchanged = Launch(m_weapons->rifle, 0, 0, 10);
    game_entity_t *kept = Launch(m_weapons->keeper, 0, 50, 10);
    // The flag rules out slot 0, and the keeper weapon in slot 1 is not offered as a choice
    // either, so nothing is left to choose from. The fallback then passes over the flagged item
    // and frees slot 1.
    exchanged->flags |= FL_ITEM_BEING_EXCHANGED;
    CmdPrintCapture prints;
    Launch(m_weapons->rifle, 0, 100, 10);
    EXPECT_TRUE(prints.Saw("Could not find a suitable weapon entity to free out of 2 possible.  Using index zero.\n"));
    EXPECT_TRUE(exchanged->r.inuse) << "the item a player is taking stays";
    EXPECT_FALSE(kept->r.inuse);
}

TEST_F(ItemTest, ItemsLandOnFloorsAndAreFreedUnderOverhangsAndInNoDrop)
{
    game_entity_t *floor = Launch(m_weapons->rifle, 0, 0, 40);
    Settle(floor);
    ASSERT_TRUE(floor->r.inuse);
    EXPECT_EQ(TR_STATIONARY, floor->s.lerp.pos.trType);
    EXPECT_EQ(ENTITYNUM_WORLD, floor->s.groundEntityNum);
    // A resting item lies about 1 unit above the floor, not on height 0.
    EXPECT_NEAR(1.0f, floor->r.currentOrigin[2], 0.2f);

    // Thrown up against the underside it slips back off; one caught inside the overhang has no
    // floor facing up and is freed.
    const vec3_t up = {0, 0, 400};
    // The launch point is just below the underside and the speed is straight up, so the item hits
    // the overhang at once and then has to fall back to the floor.
    game_entity_t *thrown = Launch(m_weapons->rifle, 150, 0, 62.95f, up);
    Settle(thrown);
    ASSERT_TRUE(thrown->r.inuse);
    EXPECT_NEAR(1.0f, thrown->r.currentOrigin[2], 0.2f);
    // This one starts above the underside, within the solid itself.
    game_entity_t *stuck = Launch(m_weapons->rifle, 150, 0, 80);
    Settle(stuck);
    EXPECT_FALSE(stuck->r.inuse);

    // The floor test's weapon came to rest, while this one is freed because of where it falls.
    game_entity_t *noDrop = Launch(m_weapons->rifle, -250, 0, 100);
    Settle(noDrop);
    EXPECT_FALSE(noDrop->r.inuse);
}

TEST_F(ItemTest, AWeaponThatLiesAsStowedShowsItsSecondModelUnlessItIsAGrenade)
{
    // The string handle is set aside and zeroed before DObj_InitStrings runs, and returns only
    // after DObj_ShutdownStrings.
    const unsigned int savedEmpty = g_empty;
    g_empty = 0;
    DObj_InitStrings();
    GameTestModel dropped;
    GameTestModel stowed("test_stowed");
    // The models are given their indices as at level start, with initializing raised just for
    // these two calls.
    level.initializing = 1;
    G_ModelIndex(GameTestModel::kName);
    G_ModelIndex("test_stowed");
    level.initializing = 0;
    XModel *models[2] = {dropped.Get(), stowed.Get()};
    WeaponDef *def = BG_GetWeaponDef(BG_MakeWeapon(m_weapons->rifle));
    // The weapon definition is shared, and models is a local array, so the old pointer must be
    // back before the test returns.
    XModel **savedModels = def->worldModel;
    const int savedClass = def->weaponClass;
    def->worldModel = models;
    // Class and flag are set before the launch, since the launch picks the model. The name is
    // copied into a std::string before the item is freed.
    const auto modelName = [&](int weaponClass, int asStowed) {
        def->weaponClass = weaponClass;
        def->useDroppedModelAsStowed = static_cast<uint8_t>(asStowed);
        game_entity_t *item = Launch(m_weapons->rifle, 0, 0, 40);
        const std::string name = SL_ConvertToString(G_ModelName(item->model));
        G_FreeEntity(item);
        return name;
    };
    // Class 0 with the flag shows models[1]; without it, models[0]. Classes 5 and 12 stay with
    // models[0] even with the flag set.
    EXPECT_EQ("test_stowed", modelName(0, 1));
    EXPECT_EQ(GameTestModel::kName, modelName(0, 0));
    EXPECT_EQ(GameTestModel::kName, modelName(5, 1)) << "a grenade";
    EXPECT_EQ(GameTestModel::kName, modelName(12, 1)) << "a stored killstreak weapon";
    def->worldModel = savedModels;
    def->weaponClass = savedClass;
    def->useDroppedModelAsStowed = 0;
    DObj_ShutdownStrings();
    g_empty = savedEmpty;
}

TEST_F(ItemTest, OnASteepRampAnItemSlidesDownInsteadOfStopping)
{
    game_entity_t *item = Launch(m_weapons->rifle, 360, 0, 200);
    // These 12 frames cover the first 600 ms and, unlike Settle, do not end when the item is
    // stationary. The item must survive them before it gets up to 200 more frames to reach the
    // bottom.
    for (int i = 0; i < 12 && item->r.inuse; ++i) {
        level.time += 50;
        G_RunItem(item);
    }
    ASSERT_TRUE(item->r.inuse);
    Settle(item, 200);
    ASSERT_TRUE(item->r.inuse);
    EXPECT_LT(item->r.currentOrigin[0], 340.0f) << "moved down the slope";
}

TEST_F(ItemTest, DropAmmoIsRandomInItsRangesAndAReversedClipRangeIsTakenAsMeant)
{
    game_entity_t *item = G_Spawn();
    // The amounts are drawn at random, so the draw is repeated and each result is held against the
    // limits.
    for (int i = 0; i < 20; ++i) {
        G_SetItemRandomDropAmmo(item, BG_MakeWeapon(m_weapons->rifle));
        const item_ammo_t &record = item->kind.item[0];
        // The drop range applies to both parts together: with 5 rounds in the clip, the reserve
        // may add 5 to 15 for a total of 10 to 20.
        const int total = record.ammoCount + record.clipAmmoCount;
        EXPECT_GE(total, 10);
        EXPECT_LE(total, 20);
        EXPECT_GE(record.clipAmmoCount, 5);
    }
    // Both ranges have their ends swapped: 30 to 10 in all and 6 to 2 in the clip. The draws must
    // still fall between the smaller and the larger number.
    const int reversed = m_weapons->Register("test_reversed_mp", {{"clipSize", "8"}, {"maxAmmo", "40"},
                                                                  {"dropAmmoMin", "30"}, {"dropAmmoMax", "10"},
                                                                  {"dropClipAmmoMin", "6"}, {"dropClipAmmoMax", "2"}});
    for (int i = 0; i < 20; ++i) {
        G_SetItemRandomDropAmmo(item, BG_MakeWeapon(reversed));
        const item_ammo_t &record = item->kind.item[0];
        EXPECT_GE(record.clipAmmoCount, 2);
        EXPECT_LE(record.clipAmmoCount, 6);
        EXPECT_GE(record.ammoCount + record.clipAmmoCount, 10);
    }
    // A map item without a count gets random drop ammo; one with a count larger than its cap gets the cap.
    game_entity_t *counted = G_Spawn();
    // 1000 is far over what the rifle allows, so the clip and the reserve together come to 120.
    counted->kind.count = 1000;
    G_SpawnItem(counted, m_weapons->rifle);
    EXPECT_EQ(120, counted->kind.item[0].ammoCount + counted->kind.item[0].clipAmmoCount);
    // The count is left untouched here, so the amount comes from the same random range of 10 to 20
    // as above.
    game_entity_t *uncounted = G_Spawn();
    G_SpawnItem(uncounted, m_weapons->rifle);
    const int total = uncounted->kind.item[0].ammoCount + uncounted->kind.item[0].clipAmmoCount;
    EXPECT_GE(total, 10);
    EXPECT_LE(total, 20);
}

TEST_F(ItemTest, AnItemCarryingMoreThanTheClipHoldsFillsTheClip)
{
    game_entity_t *player = Player(0, 0, 0, {m_weapons->rifle});
    const Weapon smg = BG_MakeWeapon(m_weapons->smg);
    game_entity_t *item = Launch(m_weapons->smg, 0, 0, 10);
    // The order is reserve, clip, weapon: 5 spare rounds and 50 in a clip that holds 20.
    item->kind.item[0] = {5, 50, smg};
    item->active = 1;
    // The last argument is 0 when a player uses an item and 1 when he walks over it. With one
    // weapon held there is room for the smg, so nothing is dropped for it.
    G_ItemTouched(item, player, 0);
    EXPECT_FALSE(item->r.inuse);
    // The clip is filled to 20, and the 30 rounds that do not fit are not moved to the reserve,
    // which gets just the item's own 5.
    EXPECT_EQ(20, BG_GetAmmoInClip(&player->client->ps, smg));
    EXPECT_EQ(5, BG_GetAmmoNotInClip(&player->client->ps, smg));
}

TEST_F(ItemTest, WalkingOverACarriedWeaponTakesItsAmmoWithTheClipAndFreesTheItem)
{
    game_entity_t *player = Player(0, 0, 0, {m_weapons->rifle});
    player_state_t *ps = &player->client->ps;
    BG_SetAmmoInClip(ps, ps->weapon, 10);
    game_entity_t *item = Launch(m_weapons->rifle, 0, 0, 1);
    item->kind.item[0] = {15, 5, ps->weapon};
    item->active = 1;
    G_ItemTouched(item, player, 1);
    // The 10 rounds held and the item's 15 and 5 make 30. The sum is checked, so the test does not
    // depend on how they are split between clip and reserve.
    EXPECT_EQ(30, BG_GetAmmoInClip(ps, ps->weapon) + BG_GetAmmoNotInClip(ps, ps->weapon));
    EXPECT_FALSE(item->r.inuse);
}

TEST_F(ItemTest, APlayerWalkingOverAnItemTouchesItWithinItsBox)
{
    game_entity_t *player = Player(0, 0, 0, {m_weapons->rifle});
    player_state_t *ps = &player->client->ps;
    const vec3_t mins = {-15, -15, 0};
    const vec3_t maxs = {15, 15, 70};
    Vec3Copy(mins, player->r.mins);
    Vec3Copy(maxs, player->r.maxs);
    player->r.contents = 0x2000000;
    // Linking comes after the box and contents are set, so the world holds the player with these
    // values when touches are looked up.
    SV_LinkEntity(player);
    game_entity_t *far = Launch(m_weapons->rifle, 40, 0, 10);
    game_entity_t *near = Launch(m_weapons->rifle, 30, 0, 10);
    Settle(far);
    Settle(near);
    // Both items carry the same weapon and ammo, so distance alone decides: x 30 is within reach
    // and x 40 is not.
    near->kind.item[0] = {15, 5, ps->weapon};
    far->kind.item[0] = {15, 5, ps->weapon};
    G_CheckEntityTouches(player);
    EXPECT_FALSE(near->r.inuse) << "within 36 units";
    EXPECT_TRUE(far->r.inuse);
    // The player began with no rounds, so 20 is exactly one item's 15 and 5; the far one gave
    // nothing.
    EXPECT_EQ(20, BG_GetAmmoInClip(ps, ps->weapon) + BG_GetAmmoNotInClip(ps, ps->weapon));
}

TEST_F(ItemTest, TheDropperCannotTakeItsWeaponForASecond)
{
    game_entity_t *player = Player(0, 0, 0, {m_weapons->smg});
    player_state_t *ps = &player->client->ps;
    BG_SetAmmoInClip(ps, ps->weapon, 10);
    const vec3_t still = {0, 0, 0};
    const vec3_t origin = {0, 0, 10};
    // LaunchItem is called directly because Launch cannot name a dropper; here it is client 0, the
    // player who then tries to take the weapon.
    game_entity_t *item = LaunchItem(still, BG_MakeWeapon(m_weapons->rifle), origin, still, 0);
    EXPECT_EQ(0, item->s.clientNum);
    item->active = 1;
    G_ItemTouched(item, player, 0);
    EXPECT_TRUE(item->r.inuse);
    EXPECT_FALSE(BG_PlayerHasWeapon(ps, BG_MakeWeapon(m_weapons->rifle)));
    // 20 frames of 50 ms bring the time to exactly 1000 ms after the drop.
    for (int i = 0; i < 20; ++i) {
        level.time += 50;
        G_RunItem(item);
    }
    ASSERT_TRUE(item->r.inuse);
    EXPECT_EQ(ITEM_NO_DROPPER, item->s.clientNum) << "the dropped-item think ran at 1000 ms";
}

TEST_F(ItemTest, UsingAPrimaryWhileHoldingTwoDropsTheCurrentOneWhereTheItemLies)
{
    // The smg comes first and is therefore in hand, so it is the weapon to be given up, while the
    // rifle stays.
    game_entity_t *player = Player(0, 0, 0, {m_weapons->smg, m_weapons->rifle});
    player_state_t *ps = &player->client->ps;
    const Weapon smg = BG_MakeWeapon(m_weapons->smg);
    BG_SetAmmoInClip(ps, smg, 20);
    game_entity_t *item = Launch(m_weapons->keeper, 40, 0, 30);
    Settle(item);
    // The ammo is written after the item has settled, so these are the numbers it carries when it
    // is used.
    item->kind.item[0] = {12, 4, BG_MakeWeapon(m_weapons->keeper)};
    item->active = 1;
    // The item's "trigger" gives the player, then the weapon dropped for it.
    static unsigned int s_itemId;
    static std::vector<int> s_triggerArgs; // entity numbers, -1 for anything else
    // The id is taken now because the item is freed during the touch. It and the list are static
    // so that the listener, which captures nothing, can reach them.
    s_itemId = GetEntityId(SCRIPTINSTANCE_SERVER, item->s.number, 0, 0);
    s_triggerArgs.clear();
    Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, [](unsigned int objectId, unsigned int name) {
        // The arguments lie on the stack with the first on top, so top[0] is the player and
        // top[-1] the dropped weapon.
        const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
        if (objectId != s_itemId || name != scr_const.trigger)
            return;
        for (const VariableValue *arg : {&top[0], &top[-1]})
            s_triggerArgs.push_back(arg->type == VAR_POINTER
                                        ? Scr_GetEntityIdRef(SCRIPTINSTANCE_SERVER, arg->u.pointerValue).entnum
                                        : -1);
    });
    G_ItemTouched(item, player, 0);
    // The listener is removed at once, so later notifies do not reach it.
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
    EXPECT_FALSE(item->r.inuse);
    EXPECT_FALSE(BG_PlayerHasWeapon(ps, smg));
    EXPECT_TRUE(BG_PlayerHasWeapon(ps, BG_MakeWeapon(m_weapons->keeper)));
    EXPECT_EQ(4, BG_GetAmmoInClip(ps, BG_MakeWeapon(m_weapons->keeper)));
    game_entity_t *dropped = nullptr;
    // The used item is already free, so the item still found in use is the smg dropped in
    // exchange.
    for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_ITEM)
            dropped = &g_entities[i];
    }
    ASSERT_TRUE(dropped);
    EXPECT_EQ(m_weapons->smg, BG_GetWeaponIndex(dropped->s.weapon));
    // The smg lies at x 40, where the keeper was, and not at the player's x 0. It takes along the
    // 20 rounds that were in its clip.
    EXPECT_NEAR(40.0f, dropped->r.currentOrigin[0], 0.01f);
    EXPECT_EQ(20, dropped->kind.item[0].clipAmmoCount);
    EXPECT_EQ((std::vector<int>{0, dropped->s.number}), s_triggerArgs);
}

} // namespace

namespace {

// Adds a single-step pickup to the item fixture, so a test can state a rule as taken or not taken
// and then look at the ammo.
class ItemPickupRuleTest : public ItemTest {
protected:
    // Touches a fresh item of the weapon carrying 15 rounds and 5 in the clip; true when taken.
    bool Touch(game_entity_t *player, int weapon, int touched, int eFlags2 = 0)
    {
        game_entity_t *item = Launch(weapon, 0, 0, 1);
        item->kind.item[0] = {15, 5, BG_MakeWeapon(weapon)};
        item->s.lerp.eFlags2 = eFlags2;
        item->active = 1;
        G_ItemTouched(item, player, touched);
        const bool taken = !item->r.inuse;
        // A refused item is removed, so nothing of it is left on the map or in the ring for the
        // next touch.
        if (item->r.inuse)
            G_FreeEntity(item);
        return taken;
    }
    static int Ammo(const player_state_t *ps, int weapon)
    {
        // Clip and reserve are added up, so a check holds however a pickup is divided between
        // them.
        return BG_GetAmmoInClip(ps, BG_MakeWeapon(weapon)) + BG_GetAmmoNotInClip(ps, BG_MakeWeapon(weapon));
    }
};

TEST_F(ItemPickupRuleTest, InLastStandOnlyGrenadesAreTaken)
{
    game_entity_t *player = Player(0, 0, 0, {m_weapons->rifle, m_weapons->frag});
    player->client->ps.pm_type = 7;
    // The rifle is carried and has no ammo, so only the last stand can be the reason for the
    // refusal.
    EXPECT_FALSE(Touch(player, m_weapons->rifle, 1));
    EXPECT_EQ(0, Ammo(&player->client->ps, m_weapons->rifle));
    // The call returns the number of rounds added. It shows that the frag has room, and the pool
    // is emptied again so that the touch below finds the same room.
    EXPECT_EQ(1, G_AddAmmoToPlayer(player, BG_MakeWeapon(m_weapons->frag), 1, 0)) << "room for one more frag";
    BG_SetAmmoInPool(&player->client->ps, BG_MakeWeapon(m_weapons->frag), 0);
    EXPECT_TRUE(Touch(player, m_weapons->frag, 1));
}

TEST_F(ItemPickupRuleTest, ACarriedKillstreakInHandTakesOnlyAmmoForWhatElseIsHeld)
{
    const int killstreak = m_weapons->Register(
        "test_killstreak_mp", {{"weaponType", "bullet"}, {"inventoryType", "primary"}, {"clipSize", "1"},
                               {"maxAmmo", "1"}, {"isCarriedKillstreakWeapon", "1"}});
    // The killstreak weapon is listed first and so is in hand, with the rifle as the other weapon
    // held.
    game_entity_t *player = Player(0, 0, 0, {killstreak, m_weapons->rifle});
    EXPECT_FALSE(Touch(player, m_weapons->smg, 0)) << "no weapon of another ammo while the killstreak is in hand";
    // Walking over a rifle is allowed because it only adds ammo to a weapon already held: 15 and 5
    // make the 20 checked next.
    EXPECT_TRUE(Touch(player, m_weapons->rifle, 1));
    EXPECT_EQ(20, Ammo(&player->client->ps, m_weapons->rifle));
    // Only the weapon in hand changes, and the smg refused above is now taken.
    player->client->ps.weapon = BG_MakeWeapon(m_weapons->rifle);
    EXPECT_TRUE(Touch(player, m_weapons->smg, 0)) << "with the rifle in hand the smg is exchanged";
}

TEST_F(ItemPickupRuleTest, AScavengerItemIsTakenWholeOnlyWithTheScavengerPerk)
{
    game_entity_t *player = Player(0, 0, 0, {m_weapons->rifle});
    player_state_t *ps = &player->client->ps;
    EXPECT_TRUE(Touch(player, m_weapons->rifle, 1, EF2_SCAVENGER_ITEM));
    EXPECT_EQ(20, Ammo(ps, m_weapons->rifle)) << "without the perk it is an ordinary ammo pickup";
    const int scavenger = BG_GetPerkIndexForName("specialty_scavenger");
    // Perks are bits in 32-bit words: index 37, for example, would be bit 5 of word 1.
    ps->perks[scavenger / 32] |= 1u << (scavenger % 32);
    EXPECT_TRUE(Touch(player, m_weapons->rifle, 1, EF2_SCAVENGER_ITEM));
    // The 20 rounds are those of the first pickup; a second ordinary one could have raised the
    // number.
    EXPECT_EQ(20, Ammo(ps, m_weapons->rifle)) << "with the perk the item goes and gives nothing itself";
}

} // namespace
