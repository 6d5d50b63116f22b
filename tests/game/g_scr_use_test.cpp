// The use-trigger methods: hint strings shared through their config strings up to the registry's
// size, the plain empty text as "no hint", cursor hint types, and trigger class checks.
#include <gtest/gtest.h>

#include <string>

#include "game/g_scr_native_support.h"
#include "game/g_use.h"
#include "game/g_utils.h"
#include "game/g_weapon_register.h"
#include "server/sv_init.h"
#include "support/engine_test_env.h"

namespace {

// Each test spawns entities by class name, calls the use-trigger methods on them and compares the
// returned error text, which is empty on success, and then the entity fields that were written.
// Hint strings are kept as an index in s.un1 and cursor hints in s.un3. Whether a call is allowed
// depends on the entity's class or its eType, so the tests change eType to move one entity from
// refused to accepted or back. The entities are freed by the test that spawned them.
class ScrUseTest : public ScrNativeGameTest {};

TEST_F(ScrUseTest, HintStringsShareAConfigStringUntilTheRegistryIsFull)
{
    game_entity_t *a = Spawned("trigger_use");
    game_entity_t *b = Spawned("trigger_radius");
    EXPECT_EQ("", Method(a, "sethintstring", {S("Press use")}));
    EXPECT_EQ("", Method(b, "sethintstring", {S("Press use")}));
    EXPECT_EQ(a->s.un1, b->s.un1);
    char text[64];
    // The index in s.un1 counts from CS_HINTSTRINGS, and the stored text carries a leading \x15
    // byte.
    SV_GetConfigstring(CS_HINTSTRINGS + a->s.un1, text, sizeof(text));
    EXPECT_STREQ("\x15Press use", text);

    // "Press use" already holds one place, so the loop starts at 1 and its 95 new texts fill the
    // 96. Texts that b no longer uses keep their places.
    for (int i = 1; i < MAX_HINTSTRINGS; ++i) {
        const std::string hint = "hint " + std::to_string(i);
        ASSERT_EQ("", Method(b, "sethintstring", {S(hint.c_str())})) << i;
    }
    const int old = b->s.un1;
    EXPECT_EQ("Too many different hintstring values. Max allowed is 96 different strings",
              Method(b, "sethintstring", {S("one too many")}));
    EXPECT_EQ(old, b->s.un1);

    // The empty text needs no place in the registry, so it works even now that it is full.
    EXPECT_EQ("", Method(a, "sethintstring", {S("")}));
    EXPECT_EQ(HINTSTRING_NONE, a->s.un1);
    G_FreeEntity(a);
    G_FreeEntity(b);
}

TEST_F(ScrUseTest, HintStringsNeedAUseTriggerOrAMover)
{
    game_entity_t *model = Spawned("script_model");
    EXPECT_EQ("The setHintString command only works on trigger_use, trigger_radius, trigger_box, trigger_radius_use, "
              "trigger_use_touch, or script mover entities.\n",
              Method(model, "sethintstring", {S("x")}));
    EXPECT_EQ("The SetHintStringForPerk command only works on script mover entities.\n",
              Method(model, "sethintstringforperk", {S("specialty_quieter"), S("x")}));
    // The same entity is accepted once its eType is that of a mover; its class name has not
    // changed.
    model->s.eType = ET_SCRIPTMOVER;
    EXPECT_EQ("", Method(model, "sethintstringforperk", {S("no_such_perk"), S("perk hint")}));
    EXPECT_EQ(63, model->s.un2.moverState.fov);
    G_FreeEntity(model);
}

TEST_F(ScrUseTest, CursorHintTypesAndTheInheritOfUseTriggers)
{
    game_entity_t *trigger = Spawned("trigger_use");
    // Names match without regard to case, as the lower-case form shows.
    EXPECT_EQ("", Method(trigger, "setcursorhint", {S("hint_inherit")}));
    EXPECT_EQ(HINT_INHERIT, trigger->s.un3);
    EXPECT_EQ("", Method(trigger, "setcursorhint", {S("HINT_TEAMPOT")}));
    EXPECT_EQ(6, trigger->s.un3);

    // The capture has to exist before the failing call, which prints the list of valid types.
    EnginePrintCapture prints;
    game_entity_t *model = Spawned("script_model");
    EXPECT_EQ("HINT_INHERIT is not a valid hint type. See above for list of valid hint types\n",
              Method(model, "setcursorhint", {S("HINT_INHERIT")}));
    EXPECT_TRUE(prints.Saw("List of valid hint type strings\n"));
    // The list leaves out the inherit type for an entity that cannot use it.
    EXPECT_FALSE(prints.Saw("HINT_INHERIT (for trigger_use"));

    model->s.eType = ET_MISSILE;
    EXPECT_EQ("setCursorHint cannot be used on a missile", Method(model, "setcursorhint", {S("HINT_NOICON")}));
    G_FreeEntity(trigger);
    G_FreeEntity(model);
}

TEST_F(ScrUseTest, TriggerOptionsCheckTheirClasses)
{
    game_entity_t *use = Spawned("trigger_use");
    game_entity_t *radius = Spawned("trigger_radius");
    game_entity_t *damage = Spawned("trigger_damage");
    EXPECT_EQ("", Method(use, "usetriggerrequirelookat", {}));
    EXPECT_EQ(1, use->trigger.requireLookAt);
    EXPECT_EQ("The UseTriggerRequireLookAt command only works on trigger_use entities.\n",
              Method(damage, "usetriggerrequirelookat", {}));
    EXPECT_EQ("triggerignoreteam: trigger entity must be of type trigger_radius, trigger_box or trigger_radius_use",
              Method(use, "triggerignoreteam", {}));
    EXPECT_EQ("", Method(radius, "triggerignoreteam", {}));
    EXPECT_EQ(1, radius->trigger.ignoreTeam);
    EXPECT_EQ("Currently on supported on damage triggers", Method(use, "enablegrenadetouchdamage", {}));
    EXPECT_EQ("", Method(damage, "enablegrenadetouchdamage", {}));
    EXPECT_EQ(FL_GRENADE_TOUCH_DAMAGE, damage->flags & FL_GRENADE_TOUCH_DAMAGE);
    EXPECT_EQ("", Method(damage, "disablegrenadetouchdamage", {}));
    EXPECT_EQ(0, damage->flags & FL_GRENADE_TOUCH_DAMAGE);
    // A second bit is set beside CONTENTS_USE to show that makeunusable clears only the use bit
    // and leaves 1.
    use->r.contents = CONTENTS_USE | 1;
    EXPECT_EQ("", Method(use, "makeunusable", {}));
    EXPECT_EQ(1, use->r.contents);
    G_FreeEntity(use);
    G_FreeEntity(radius);
    G_FreeEntity(damage);
}

} // namespace
