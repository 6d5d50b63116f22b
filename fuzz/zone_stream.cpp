// A zone stream (the XFile header with the block sizes, then the asset list and the assets'
// records with their pointer codes) wrapped in a valid fast file as the fixture writer makes
// one, so that every input reaches the stream loader. The DDL definitions a zone brings are then
// used as the DDL layer uses them: every member of every struct is reached by name from the
// root and read and written in a buffer made for the definition. Its models and animations are
// used as the server uses them: an object over each model, its skeleton, radius and traces, and
// each animation played on an object of each model.
#include "ddl/ddl_runtime.h"
#include "dobj_use.h"
#include "fastfile_load.h"
#include "support/zone_asset_writer.h"

void Fuzz_Init()
{
    Fuzz_InitFastFiles();
    Fuzz_InitObjects();
}

namespace {

// Every member of the struct a state stands in, read, written and, for arrays, indexed.
void UseStruct(const ddlState_t &at, const ddlStructDef_t &ddlStruct, std::vector<uint8_t> &buffer, int depth)
{
    if (depth > 4)
        return;
    for (int m = 0; m < ddlStruct.memberCount; ++m) {
        ddlState_t member;
        if (!DDL_MoveToName(&at, ddlStruct.members[m].name, &member))
            continue;
        ddlState_t element = member;
        if (member.member->arraySize > 1 && !DDL_MoveToName(&member, "0", &element))
            continue;
        DDL_SetUInt(&element, 0xFFFFFFFFu, buffer.data());
        DDL_GetInt64(&element, buffer.data());
        DDL_SetFixedPoint(&element, 3.5f, buffer.data());
        DDL_SetString(&element, "fuzz", buffer.data());
        DDL_GetFloat(&element, buffer.data());
        DDL_ZeroMember(&member, buffer.data());
        if (element.member->type == DDL_STRUCT_TYPE)
            UseStruct(element, element.ddlDef->structList[element.member->externalIndex], buffer, depth + 1);
    }
}

void UseDefinition(const XAssetEntry *entry, void *)
{
    for (const ddlDef_t *def = entry->asset.header.ddlAsset->ddlDef; def; def = def->next) {
        std::vector<uint8_t> buffer(DDL_GetBufferSize(def));
        DDL_InitBuffer(buffer.data(), static_cast<int>(buffer.size()), def);
        ddlState_t root;
        DDL_GetRootState(&root, def);
        UseStruct(root, def->structList[0], buffer, 0);
    }
}

} // namespace

void Fuzz_One(const uint8_t *input, size_t size)
{
    FastFileWriter writer;
    writer.level = 0;
    writer.blockRawSize = 32000;
    const FuzzBytes file = writer.Write(FuzzBytes(input, input + size));
    Fuzz_LoadFastFileThen(file.data(), file.size(), [] {
        DB_ForEachXAssetEntry(ASSET_TYPE_DDL, false, UseDefinition, nullptr);
        Fuzz_UseZoneModelsAndAnimations();
    });
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    static const ddlMemberDef_t inner[] = {{"score", 16, 0, DDL_UINT_TYPE, 0, 1, 0}};
    static const ddlMemberDef_t members[] = {{"count", 8, 0, DDL_UINT_TYPE, 0, 1, 0},
                                             {"name", 64, 8, DDL_STRING_TYPE, 0, 1, 0},
                                             {"entries", 16, 72, DDL_STRUCT_TYPE, 1, 3, 0}};
    static const ddlStructDef_t structs[] = {{"root", 120, 3, members}, {"entry", 16, 1, inner}};
    static const ddlDef_t def = {1, 120, structs, 2};
    static const ddlRoot_t root = {"ddl_mp/fuzz.ddl", &def};
    std::vector<FuzzBytes> seeds = Fuzz_ZoneStreams();
    seeds.push_back(ZoneStream_Build({""}, {}, {ZoneAsset_Ddl(root)}));
    return seeds;
}
