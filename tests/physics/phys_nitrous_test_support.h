/*
 * Builds physics vehicles for tests through a fixture that puts engine globals into a known state
 * and restores them afterwards. A definition is written out as vehicle file text, parsed into
 * memory held by a global list, then joined by hand with a test model to a fresh vehicle, whose
 * wheels and body are made last. SetUp has to fill the wheel tag strings before a vehicle is made,
 * and TearDown removes the vehicles before the model and the definitions they point to.
 */
#pragma once
// The physics world with the wheel tags' script strings, and physics vehicles made as the set-up
// makes them from a model and a definition.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_scr_const.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_test_support.h"
#include "support/vehicle_file_writer.h"
#include "support/vehicle_test_model.h"
#include "vehicle/vehicle_def.h"
#include "zk/physics/include/rbc_defs/rbc_wheel.h"


// Owns the blocks DefAlloc hands out. TearDown empties it, so a definition from Def is good until
// its test ends.
inline std::vector<std::unique_ptr<char[]>> g_defMemory;

inline void *DefAlloc(int size)
{
    // The trailing parentheses zero the block. When the vector grows it moves the owning pointers,
    // not the blocks, so addresses given out earlier stay valid.
    g_defMemory.emplace_back(new char[size]());
    return g_defMemory.back().get();
}

class PhysNitrousVehicle : public PhysGameWorldTest {
protected:
    void SetUp() override
    {
        PhysGameWorldTest::SetUp();
        // Loose models: the set-up asks whether the model is the missing-model stand-in.
        const dvar_t *before = Dvar_FindByName("useFastFile");
        // A dvar that does not exist yet counts as true, and TearDown then sets it to true.
        m_fastFilesBefore = !before || Dvar_GetBool(before);
        EngineEnv_SetBool("useFastFile", false);
        m_savedConst = scr_const;
        const std::pair<uint16_t *, const char *> tags[] = {
            {&scr_const.tag_wheel_front_left, "tag_wheel_front_left"},
            {&scr_const.tag_wheel_front_right, "tag_wheel_front_right"},
            {&scr_const.tag_wheel_back_left, "tag_wheel_back_left"},
            {&scr_const.tag_wheel_back_right, "tag_wheel_back_right"},
            {&scr_const.tag_wheel_middle_left, "tag_wheel_middle_left"},
            {&scr_const.tag_wheel_middle_right, "tag_wheel_middle_right"},
            {&scr_const.tag_wheel_front, "tag_wheel_front"},
            {&scr_const.tag_wheel_back, "tag_wheel_back"},
        };
        // Each SL_GetString takes a reference; m_strings notes it so that TearDown can give it
        // back.
        for (const auto &[slot, name] : tags) {
            *slot = static_cast<uint16_t>(SL_GetString(name, 0));
            m_strings.push_back(*slot);
        }
    }
    void TearDown() override
    {
        // A vehicle leaves the registry when its last reference goes, so one added twice under the
        // same key takes two passes.
        while (NitrousVehicle::first())
            NitrousVehicle::remove_vehicle(NitrousVehicle::first());
        m_model.reset();
        for (uint16_t s : m_strings)
            SL_RemoveRefToString(s);
        scr_const = m_savedConst;
        g_defMemory.clear();
        EngineEnv_SetBool("useFastFile", m_fastFilesBefore);
        PhysGameWorldTest::TearDown();
    }

    VehicleDef *Def(const VehicleFileFields &fields, const VehicleFileFields &changes = {})
    {
        const std::string text = VehicleFileText(VehicleFileWith(fields, changes));
        VehicleDef *def = BG_ParseVehicleFileBuffer("test", text.data(), static_cast<int>(text.size()), DefAlloc);
        EXPECT_NE(def, nullptr);
        return def;
    }

    // A vehicle set up as on spawn (at the origin) and unpaused as its first step does.
    NitrousVehicle *Vehicle(VehicleDef *def, const std::vector<VehicleTestWheel> &wheels = VehicleTestModel::FourWheels(),
                            const float *boxHalf = VehicleTestModel::kBoxHalf)
    {
        m_model.reset();
        m_model.emplace(wheels, VehicleTestModel::kBoxCentre, boxHalf);
        NitrousVehicle *v = NitrousVehicle::add_vehicle(-1);
        EXPECT_NE(v, nullptr);
        // The definition, model, parameters and pose have to be in place before the wheels are set
        // up and the vehicle is unpaused.
        v->m_def = def;
        v->m_xmodel = m_model->Get();
        v->m_params = &def->nitrousVehParams;
        v->m_speed_scale = 1.0f;
        for (int i = 0; i < 3; ++i)
            v->m_pose.axis[i][i] = 1.0f;
        v->setup_wheels(0);
        v->unpause();
        // The tests set the drive inputs themselves; those that drive by command set it again.
        v->m_controls.has_cmd = 0;
        return v;
    }

    static int WheelCount(const NitrousVehicle *v)
    {
        int count = 0;
        for (const rbc_wheel *w : v->m_wheel_constraint)
            count += w != nullptr;
        return count;
    }

    std::optional<VehicleTestModel> m_model;
    scr_const_t m_savedConst;
    std::vector<uint16_t> m_strings;
    bool m_fastFilesBefore = true;
};
