// Definitions a zone brings: the checks that keep every member a read or write can reach inside
// its struct and of a kind the accessors take.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ddl/ddl_runtime.h"

namespace {

// A root of a byte, a float, a string, a fixed-point value and an array of two inner structs,
// the inner struct holding a 16-bit value.
struct TestDef {
    std::vector<ddlMemberDef_t> inner = {{"value", 16, 0, DDL_UINT_TYPE, 0, 1, 0}};
    // Sizes and offsets are in bits and the members lie end to end: 8, 40, 104 and 116 are where
    // the first four end, and the two 16-bit inner structs run from 116 to 148, exactly the root's
    // size. One bit more anywhere at the end no longer fits.
    std::vector<ddlMemberDef_t> root = {
        {"byte", 8, 0, DDL_BYTE_TYPE, 0, 1, 0},          {"float", 32, 8, DDL_FLOAT_TYPE, 0, 1, 0},
        {"text", 64, 40, DDL_STRING_TYPE, 0, 1, 0},      {"fixed", 12, 104, DDL_FIXEDPOINT_TYPE, 0, 1, 4},
        {"inner", 16, 116, DDL_STRUCT_TYPE, 1, 2, 0},
    };
    std::vector<ddlStructDef_t> structs = {{"root", 148, 0, nullptr}, {"inner", 16, 0, nullptr}};
    ddlDef_t def = {1, 148, nullptr, 2};

    // Sets the pointers and counts last, from the vectors as they then are, so a fault put into a
    // member beforehand is kept. The result points into this object and holds only while it lives
    // and its vectors aren't resized.
    const ddlDef_t *Link()
    {
        structs[0].members = root.data();
        structs[0].memberCount = static_cast<int32_t>(root.size());
        structs[1].members = inner.data();
        structs[1].memberCount = static_cast<int32_t>(inner.size());
        def.structList = structs.data();
        def.structCount = static_cast<int32_t>(structs.size());
        return &def;
    }
};

struct Spoil {
    const char *what;
    std::function<void(TestDef &)> spoil;
};

TEST(DdlDefinitionChecks, AWellFormedDefinitionPassesAndEveryFaultIsRefused)
{
    TestDef good;
    EXPECT_TRUE(DDL_IsValidDef(good.Link()));
    EXPECT_FALSE(DDL_IsValidDef(nullptr));

    // Each entry breaks one rule of the good definition. Three inner elements, for instance, would
    // end at 116 + 3 * 16 = 164, past the root's 148 bits.
    const Spoil spoils[] = {
        {"a member past its struct", [](TestDef &d) { d.root[4].arraySize = 3; }},
        {"a negative offset", [](TestDef &d) { d.root[0].offset = -8; }},
        {"no elements", [](TestDef &d) { d.root[0].arraySize = 0; }},
        {"an unknown type", [](TestDef &d) { d.root[0].type = 10; }},
        {"an integer wider than 64 bits", [](TestDef &d) { d.inner[0].size = 65; }},
        {"a float that is not 32 bits", [](TestDef &d) { d.root[1].size = 16; }},
        {"a string off a byte", [](TestDef &d) { d.root[2].offset = 41; }},
        {"a string of no whole byte", [](TestDef &d) { d.root[2].size = 60; }},
        {"a fixed point of 40 fraction bits", [](TestDef &d) { d.root[3].fractionBits = 40; }},
        {"a struct index past the list", [](TestDef &d) { d.root[4].externalIndex = 2; }},
        {"a struct larger than its member", [](TestDef &d) { d.structs[1].size = 24; }},
        {"a root of another size", [](TestDef &d) { d.def.size = 140; }},
        {"a definition too large for a buffer", [](TestDef &d) {
             // Both sizes grow together, so the definition still agrees with its root and the
             // limit is what refuses it.
             d.def.size = DDL_MAX_BITS + 8;
             d.structs[0].size = DDL_MAX_BITS + 8;
         }},
        {"a member without a name", [](TestDef &d) { d.root[0].name = nullptr; }},
    };
    for (const Spoil &spoil : spoils) {
        SCOPED_TRACE(spoil.what);
        // A fresh definition each time keeps the faults from adding up.
        TestDef bad;
        spoil.spoil(bad);
        EXPECT_FALSE(DDL_IsValidDef(bad.Link()));
    }
    TestDef noStructs;
    noStructs.Link();
    // Cleared after Link, which would otherwise set the count back to 2.
    noStructs.def.structCount = 0;
    EXPECT_FALSE(DDL_IsValidDef(&noStructs.def));
}

} // namespace
