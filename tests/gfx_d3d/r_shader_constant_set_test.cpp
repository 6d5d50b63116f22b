/*
 * The used mask decides which slots of a constant set can be written, found and copied. Each test
 * starts from SetWithSlots, which gives all slots the same constant, so the mask alone tells them
 * apart.
 */
#include <gtest/gtest.h>

#include "gfx_d3d/r_material_args.h"
#include "gfx_d3d/r_shader_constant_set.h"

namespace {

// A plain code constant of the name table (not a group).
const CodeSourceInfo &SomeCodeConstant()
{
    int count;
    const CodeSourceInfo *table = Material_CodeConstantTable(&count);
    for (int i = 0; i < count; ++i) {
        if (!table[i].members)
            return table[i];
    }
    // Reached only when no entry is plain.
    return table[0];
}

GfxShaderConstantSet SetWithSlots(uint8_t usedMask, uint8_t constant)
{
    GfxShaderConstantSet set{};
    set.usedMask = usedMask;
    for (uint8_t &c : set.constants)
        c = constant;
    return set;
}

TEST(ShaderConstantSet, SettersWriteOnlyUsedSlotsBelowSeven)
{
    // Mask 0x05 opens slots 0 and 2. Slot 6 is in range but unused; 7 and -1 are out of range.
    GfxShaderConstantSet set = SetWithSlots(0x05, 1);
    struct Case {
        int slot;
        bool stored;
    } const cases[] = {{0, true}, {1, false}, {2, true}, {6, false}, {7, false}, {-1, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(R_ShaderConstantSetSetFloat4(&set, c.slot, 1, 2, 3, 4), c.stored) << c.slot;
        EXPECT_EQ(R_ShaderConstantSetSetW(&set, c.slot, 9), c.stored) << c.slot;
    }
    EXPECT_EQ(set.values[2][0], 1.0f);
    // SetW ran after SetFloat4 and replaced its fourth value, 4.
    EXPECT_EQ(set.values[2][3], 9.0f);
    EXPECT_EQ(set.values[1][0], 0.0f);
    set.usedMask = 0xFF; // a stray eighth bit never opens slot 7
    EXPECT_FALSE(R_ShaderConstantSetSetX(&set, 7, 1.0f));
    R_ShaderConstantSetClear(&set);
    EXPECT_FALSE(R_ShaderConstantSetIsUsed(&set));
}

TEST(ShaderConstantSet, FindIndexGivesTheLowestUsedSlotOfTheConstant)
{
    const CodeSourceInfo &info = SomeCodeConstant();
    // Mask 0x0C uses slots 2 and 3, which hold the same constant, so the lower one is returned.
    GfxShaderConstantSet set = SetWithSlots(0x0C, static_cast<uint8_t>(info.index & 0xFF));
    EXPECT_EQ(R_ShaderConstantSetFindIndex(&set, info.name), 2);
    // The constants still hold the index, but an unused slot must not match.
    set.usedMask = 0;
    EXPECT_EQ(R_ShaderConstantSetFindIndex(&set, info.name), -1);
    EXPECT_EQ(R_ShaderConstantSetFindIndex(&set, "no_such_constant"), -1);
}

TEST(ShaderConstantSet, CopyTakesUsedSlotsOnly)
{
    GfxShaderConstantSet from = SetWithSlots(0x08, 5);
    from.values[3][1] = 7.0f;
    // Slot 0 is unused in the source, so this 3 must not replace the destination's 11.
    from.values[0][0] = 3.0f;
    GfxShaderConstantSet to = SetWithSlots(0x7F, 9);
    to.values[0][0] = 11.0f;
    R_ShaderConstantSetCopy(&from, &to);
    // The mask is replaced, not merged: 0x7F becomes 0x08.
    EXPECT_EQ(to.usedMask, 0x08);
    EXPECT_EQ(to.values[3][1], 7.0f);
    EXPECT_EQ(to.constants[3], 5);
    EXPECT_EQ(to.values[0][0], 11.0f);
    EXPECT_EQ(to.constants[0], 9);
}

} // namespace
