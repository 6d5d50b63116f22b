#pragma once
// The local-client harness with weapons of the test's own making registered, shooters placed as
// snapshot entities, every sound queued recorded and the client-game clock driven by frames.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_autosims.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_weapon_sounds.h"
#include "support/cg_harness.h"
#include "support/cg_sound_recorder.h"
#include "support/engine_env.h"
#include "qcommon/dvar.h"

class CgWeaponSoundTest : public ::testing::Test {
protected:
    static constexpr int kSelf = 3;

    explicit CgWeaponSoundTest(const CgHarness::Options &options = {}) : harness(options) {}

    void SetUp() override
    {
        BG_RegisterDvars();
        // The client game's own dvars first: a value the tests set must not register one of them
        // with the test's value as its default, which the client game's registration refuses.
        if (!Dvar_FindByName("cg_fovScale"))
            CG_RegisterDvars();
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        cgameGlob->snap->ps.clientNum = kSelf;
        cgameGlob->nextSnap->ps.clientNum = kSelf;
        cgameGlob->predictedPlayerState.clientNum = kSelf;
        cgameGlob->clientNum = kSelf;
        cgameGlob->time = 1000;
        EngineEnv_SetInt("com_maxclients", 18);
        EngineEnv_SetInt("cl_paused", 0);
        EngineEnv_SetBool("snd_autosim_window", true);
        EngineEnv_SetFloat("perk_weapRateMultiplier", 0.75f);
        m_first = BG_GetNumWeapons();
        CG_InitWeaponSounds();
    }
    void TearDown() override
    {
        CG_ClearAutoSims();
        for (int number : m_entities)
            *CG_GetEntity(0, number) = centity_t{};
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        EngineEnv_SetInt("cl_paused", 0);
    }

    // A weapon of the given definition; the variant is named after the fire sound.
    Weapon AddWeapon(const WeaponDef &def)
    {
        m_defs.push_back(std::make_unique<WeaponDef>(def));
        m_variants.push_back(std::make_unique<WeaponVariantDef>());
        WeaponVariantDef &variant = *m_variants.back();
        variant.szInternalName = def.fireSound ? def.fireSound : "cg_test_weapon";
        variant.weapDef = m_defs.back().get();
        const int index = BG_RegisterWeaponVariantDef(&variant);
        return BG_MakeWeapon(index);
    }
    static WeaponDef Rifle(int fireTime = 100, int fireType = 0)
    {
        WeaponDef def{};
        def.fireSound = "cgt_rifle_fire";
        def.fireSoundPlayer = "cgt_rifle_fire_plr";
        def.fireTime = fireTime;
        def.fireType = fireType;
        return def;
    }
    // A snapshot entity of that type holding the weapon, firing or not.
    centity_t *Shooter(int number, Weapon weapon, bool firing = true, int eType = ET_PLAYER)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.clientNum = static_cast<uint8_t>(number < CG_MAX_CLIENTS ? number : 0);
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->nextState.weapon = weapon;
        cent->nextState.lerp.eFlags = firing ? 0x40 : 0;
        cent->pose.origin[0] = 500.0f + static_cast<float>(number);
        // A muzzle without a model is at the entity's trajectory position.
        cent->nextState.lerp.pos.trBase[0] = cent->pose.origin[0];
        m_entities.push_back(number);
        return cent;
    }
    WeaponShotSound Shot(int number, Weapon weapon) const
    {
        WeaponShotSound shot{};
        shot.soundEnt = static_cast<int32_t>(CG_MakeSoundEntHandle(0, number));
        shot.weapon = weapon;
        shot.origin[0] = 500.0f + static_cast<float>(number);
        shot.direction[0] = 1.0f;
        return shot;
    }
    // Client-game frames of ms each, with the automatic-fire update of every frame.
    void Frames(int count, int ms)
    {
        for (int i = 0; i < count; ++i) {
            cgameGlob->time += ms;
            CG_UpdateAutoSims();
            sounds.Collect();
        }
    }
    // The gaps between the recorded starts of an alias.
    std::vector<int> Gaps(const char *alias) const
    {
        std::vector<int> gaps;
        const auto entries = sounds.Of(alias);
        for (size_t i = 1; i < entries.size(); ++i)
            gaps.push_back(entries[i].time - entries[i - 1].time);
        return gaps;
    }

    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
    CgSoundRecorder sounds;
    int m_first = 0;
    std::vector<std::unique_ptr<WeaponDef>> m_defs;
    std::vector<std::unique_ptr<WeaponVariantDef>> m_variants;
    std::vector<int> m_entities;
};
