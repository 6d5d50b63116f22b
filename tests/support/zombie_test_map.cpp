/*
 * Supplies the world that zombie tests run in: a small map with actors and a goal volume, an actor
 * type with tiny scripts and two animations, and a row of linked path nodes. ZombieTestType and
 * ZombieTestPathNodes hand pointers to their own storage to the game in their constructors, so the
 * objects must outlive the game's use of them, and their destructors withdraw animation
 * definitions and nodes.
 */
#include "support/zombie_test_map.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include "bgame/bg_animstate_defs.h"
#include "game/actor_spawn.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/pathnode.h"
#include "qcommon/com_bsp_load_obj.h"
#include "support/bsp_writer.h"
#include "support/game_test_model.h"
#include "support/scr_bytecode_assembler.h"
#include "xanim/xanim.h"

namespace {

// The first three nodes are on the floor and the last stands on the step; the gaps are 128, 48 and
// 48 units.
constexpr float kNodeX[ZombieTestPathNodes::kCount] = {-128.0f, 0.0f, 48.0f, 96.0f};

} // namespace

std::string ZombieTestMap_ActorEntity(const char *classname, const float *origin, int spawnflags)
{
    char text[256];
    std::snprintf(text, sizeof(text), "{\n\"classname\" \"%s\"\n\"origin\" \"%g %g %g\"\n\"spawnflags\" \"%d\"\n}\n",
                  classname, origin[0], origin[1], origin[2], spawnflags);
    return text;
}

std::vector<uint8_t> ZombieTestMap_Build(const std::string &moreEntities, const std::vector<uint8_t> *pathLump)
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("caulk", 0, 1);
    const int foliage = map.AddMaterial("foliage", 0, 2);
    std::vector<int> brushes = {
        map.AddBrush({-512, -512, -64}, {512, 512, 0}, solid),
        map.AddBrush({kZombieWallX, -512, 0}, {kZombieWallX + 16, 512, 128}, solid),
        map.AddBrush({kZombieStepX, -64, 0}, {kZombieWallX, 64, kZombieStepHeight}, solid),
        map.AddBrush({kZombieFoliageMins[0], kZombieFoliageMins[1], kZombieFoliageMins[2]},
                     {kZombieFoliageMaxs[0], kZombieFoliageMaxs[1], kZombieFoliageMaxs[2]}, foliage),
    };
    map.AddOneLeafWorld(brushes);
    // Brush model 1: a goal volume, outside the world's leaf.
    const int volumeMaterial = map.AddMaterial("trigger", 0, 0x40000000);
    // The volume's brush is added only after AddOneLeafWorld has been given its list, so it
    // belongs to this model and does not become part of the world.
    map.AddModel({kZombieVolumeMins[0], kZombieVolumeMins[1], kZombieVolumeMins[2]},
                 {kZombieVolumeMaxs[0], kZombieVolumeMaxs[1], kZombieVolumeMaxs[2]},
                 map.AddBrush({kZombieVolumeMins[0], kZombieVolumeMins[1], kZombieVolumeMins[2]},
                              {kZombieVolumeMaxs[0], kZombieVolumeMaxs[1], kZombieVolumeMaxs[2]}, volumeMaterial),
                 1);
    const float spawnerOrigin[3] = {-128.0f, 128.0f, 0.0f};
    // The ready actor comes before the spawner, and the caller's entities follow both, so extra
    // text does not change the order of the built-in ones.
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n" + ZombieTestMap_ActorEntity(kZombieTestClass, kZombieActorOrigin) +
                   ZombieTestMap_ActorEntity(kZombieTestClass, spawnerOrigin, ACTOR_SPAWNFLAG_SPAWNER) + moreEntities;
    // Without a path lump the map is written as it stands; with one, the builder's writer is taken
    // so that the lump can be set before writing.
    if (!pathLump)
        return map.Write();
    BspWriter writer = map.Writer();
    writer.SetLump(LUMP_PATH_CONNECTIONS, *pathLump);
    return writer.Write();
}

// Holds everything the game is given pointers to: script code, type records, animation parts and
// the animation tree. Several members point at each other, so an Impl must stay at one address,
// which the unique_ptr in ZombieTestType ensures.
struct ZombieTestType::Impl {
    ScrAssembler code;
    const char *main = nullptr;
    const char *precache = nullptr;
    const char *spawner = nullptr;
    // A deque keeps its elements in place on push_back, so record addresses already registered
    // stay valid when another type is added; a vector could move them.
    std::deque<actor_type_script_t> records;
    GameTestModel model;
    GameTestModel eyedModel{kZombieEyedModel, "tag_flash", "tag_eye"};
    XAnimParts idle = {};
    XAnimParts walk = {};
    // The root's key frames follow its record, as the loader lays them out.
    struct {
        XAnimPartTrans trans;
        uint8_t moreKeyFrames[4];
    } walkRootBlock = {};
    XAnimPartTrans &walkRoot = walkRootBlock.trans;
    // Byte keys are scaled by range[0] = 64 / 255, so the key 255 means 64 units forward. Over 30
    // frames at 30 per second, the walk covers 64 units a second.
    uint8_t walkKeys[2][3] = {{0, 0, 0}, {255, 0, 0}};
    XAnimRootDelta walkDelta = {};
    // A raw block because the tree's entries run on past the record: two more are reserved behind
    // it for the 3 entries that BuildAnims fills.
    std::vector<uint8_t> animBlock = std::vector<uint8_t>(sizeof(XAnim_s) + 2 * sizeof(XAnimEntry));

    Impl()
    {
        const ScrAssembler::Label mainLabel = code.NewLabel();
        const ScrAssembler::Label precacheLabel = code.NewLabel();
        const ScrAssembler::Label spawnerLabel = code.NewLabel();
        code.Function(mainLabel);
        code.Op(OP_CheckParams);
        code.Op(OP_End);
        code.Function(precacheLabel);
        code.Op(OP_BindParams);
        code.U8(1);
        // The parameter's name is read from scr_const at this point, so the script constants must
        // be set up before a ZombieTestType is made.
        code.U16(scr_const.goal);
        code.Op(OP_End);
        code.Function(spawnerLabel);
        code.Op(OP_CheckParams);
        code.Op(OP_End);
        code.Finish();
        // Positions are taken only after Finish, once all the code has been emitted, so later
        // bytes cannot move what they point to.
        main = code.Pos(mainLabel);
        precache = code.Pos(precacheLabel);
        spawner = code.Pos(spawnerLabel);
        BuildAnims();
    }
    void BuildAnims()
    {
        idle.name = "zombie_test_idle";
        idle.numframes = 30;
        idle.framerate = 30.0f;
        idle.frequency = 1.0f;
        idle.bLoop = 1;
        // Copied once the shared settings are in place, so walk has the same 30 frames, rate and
        // looping as idle and then gets its own name and root motion.
        walk = idle;
        walk.name = "zombie_test_walk";
        walkRoot.lastKey = 1;
        walkRoot.bytePacked = 1;
        walkRoot.u.frames.range[0] = 64.0f / 255.0f; // a key step
        walkRoot.u.frames.keys._1 = walkKeys;
        // Key frames are 0 and 30, one for each entry of walkKeys, so the root moves evenly from
        // the first frame to the last. The spare bytes in walkRootBlock give them room behind the
        // record.
        uint8_t *keyFrames = walkRoot.u.frames.indices._1;
        keyFrames[0] = 0;
        keyFrames[1] = 30;
        walkDelta.pos = &walkRoot;
        walk.rootDelta = &walkDelta;
        walk.hasRootDelta2D = 1;
        XAnim_s *anims = Anims();
        anims->debugName = "zombie_test";
        anims->size = 3;
        // Entry 0 is the parent of two animations, and entries 1 and 2 are its leaves, idle and
        // walk.
        anims->entries[0].numAnims = 2;
        anims->entries[1].isLeafAnim = 1;
        anims->entries[1].u.parts = &idle;
        anims->entries[2].isLeafAnim = 1;
        anims->entries[2].u.parts = &walk;
    }
    XAnim_s *Anims() { return reinterpret_cast<XAnim_s *>(animBlock.data()); }
};

ZombieTestType::ZombieTestType() : m_impl(std::make_unique<Impl>())
{
    // Skips the "actor_" prefix, so the type is registered under the rest of the class name;
    // kZombieTestClass must begin with that prefix.
    RegisterType(kZombieTestClass + std::strlen("actor_"));
    BG_PrecacheAnimStateDef(0, m_impl->Anims(), "zombie_test");
    BG_PrecacheAnimStateDef(1, m_impl->Anims(), "zombie_test");
}

std::pair<std::string, std::string> ZombieTestType::AnimStateDefFile()
{
    // The names in the braces must match those set in BuildAnims, since the states refer to the
    // animations by name.
    return {"main_shared/animstatedefs/zombie_test.asd", "idle\n{\n  zombie_test_idle\n}\nwalk\n{\n  zombie_test_walk\n}\n"};
}

ZombieTestType::~ZombieTestType()
{
    // Runs before m_impl is destroyed, while the tree that the definitions were precached with
    // still exists.
    BG_FreeAnimStateDefs();
}

void ZombieTestType::RegisterType(const char *typeName)
{
    m_impl->records.push_back({m_impl->main, m_impl->precache, m_impl->spawner, 0});
    Actor_RegisterTypeScript(typeName, &m_impl->records.back());
}

void ZombieTestType::SetModel(game_entity_t *ent, const char *model) const
{
    // Raised only around G_ModelIndex and then put back to its earlier value, so a call made
    // during real initialization does not end it. The DObj is rebuilt after the entity has its new
    // model index.
    const int initializing = level.initializing;
    level.initializing = 1;
    ent->model = static_cast<uint16_t>(G_ModelIndex(model));
    level.initializing = initializing;
    G_UpdateEntityDObj(ent);
}

ZombieTestPathNodes::ZombieTestPathNodes()
{
    for (int i = 0; i < kCount; ++i) {
        path_node_t &node = m_nodes[i];
        node.constant.type = NODE_PATHNODE;
        node.constant.wOverlapNode[0] = node.constant.wOverlapNode[1] = -1;
        node.constant.origin[0] = kNodeX[i];
        node.constant.Links = m_links[i];
        for (const int other : {i - 1, i + 1}) {
            if (other < 0 || other >= kCount)
                continue;
            // The running link count doubles as the index of the next free slot: end nodes get one
            // link, middle nodes two.
            pathlink_t &link = m_links[i][node.constant.totalLinkCount++];
            link.nodeNum = static_cast<uint16_t>(other);
            link.fDist = kNodeX[other] > kNodeX[i] ? kNodeX[other] - kNodeX[i] : kNodeX[i] - kNodeX[other];
        }
        node.dynamic.wLinkCount = static_cast<int16_t>(node.constant.totalLinkCount);
    }
    // The last two nodes become the start and end of a climb. Only the end's origin is raised, and
    // the link between them keeps its horizontal length of 48.
    m_nodes[2].constant.type = NODE_NEGOTIATION_BEGIN;
    m_nodes[3].constant.type = NODE_NEGOTIATION_END;
    m_nodes[3].constant.origin[2] = kZombieStepHeight;
    Path_SetNodes(m_nodes, kCount);
}

ZombieTestPathNodes::~ZombieTestPathNodes()
{
    // Clears the game's node pointer before the arrays in this object go away.
    Path_SetNodes(nullptr, 0);
}
