// A migrated game state as G_InitGame loads it: the input is the save header (its first 1,152
// bytes) and the body, read from the migration buffer. The header's checksum is set to the body's
// so that inputs reach the body's readers; the refusal of a wrong checksum has its own test.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>

#include "clientscript/scr_variable.h"
#include "game/g_main.h"
#include "game/g_save_image.h"
#include "game/g_spawnvars.h"
#include "game/g_test_support.h"
#include "qcommon/com_dvars.h"
#include "qcommon/crc.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "support/save_image_writer.h"

namespace {

class FuzzGame : public GameTest {
public:
    FuzzGame()
    {
        SetUpTestSuite();
        SetUp();
    }
    void TestBody() override {}
};

std::unique_ptr<FuzzGame> s_game;

} // namespace

void Fuzz_Init()
{
    s_game = std::make_unique<FuzzGame>();
    ShutdownGame(1);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < sizeof(save_header_t) + 1)
        return;
    static std::vector<uint8_t> body;
    body.assign(input + sizeof(save_header_t), input + size);
    SaveGame *save = SaveMemory_GetSave(0);
    std::memcpy(&save->header, input, sizeof(save_header_t));
    save->header.checksum = CRC32_Update(body.data(), static_cast<int>(body.size()), 0);
    migrationGlob.buffer = body.data();
    migrationGlob.len = static_cast<int>(body.size());
    G_ResetEntityParsePoint();
    // A refused image ends the level as the server's drop does.
    struct ShutdownAfter {
        ~ShutdownAfter()
        {
            ShutdownGame(1);
            if (gScrVarPub[SCRIPTINSTANCE_SERVER].gameId)
                Scr_FreeGameVariable(SCRIPTINSTANCE_SERVER, true);
            Migration_ClearBuffer();
        }
    } shutdown;
    G_InitGame(1000, 1234, 0, 0, 1);
}

// A consistent image, the same with a bad length in its level header, and one with an objective.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (int kind = 0; kind < 3; ++kind) {
        SaveImageWriter writer(Dvar_GetInt(com_maxclients), {{2500, "saved"}});
        if (kind == 1)
            writer.segments[SAVE_SEGMENT_LEVEL][13] = 0x08;
        if (kind == 2) {
            objective_t objective{};
            objective.state = OBJST_ACTIVE;
            objective.entNum = ENTITY_NUM_NONE;
            objective.ownerNum = ENTITY_NUM_NONE;
            SaveImageWriter::Bytes list;
            SaveImageWriter::PutObjective(list, 3, objective);
            SaveImageWriter::Bytes &history = writer.segments[SAVE_SEGMENT_HISTORY];
            history.insert(history.begin() + static_cast<long>(writer.objectivesAt), list.begin(), list.end());
        }
        writer.Finish();
        FuzzBytes bytes(reinterpret_cast<const uint8_t *>(&writer.header),
                        reinterpret_cast<const uint8_t *>(&writer.header) + sizeof(writer.header));
        bytes.insert(bytes.end(), writer.Body().begin(), writer.Body().end());
        seeds.push_back(bytes);
    }
    return seeds;
}
