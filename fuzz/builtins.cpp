// Builtin functions and methods called with hostile arguments on hostile selves, in the started
// multiplayer game of the builtin sweep (spawned players, one a bot, a script model, a mover, a
// vehicle, a helicopter, a HUD element and the world). The input is up to eight calls, one part
// each: the table, the row (two bytes), the self, the argument count within the row's bounds and
// then the arguments, each a kind of the sweep's table or a value of the input's own (an int, a
// float, a vector, a string). What a call spawns goes again and a self it freed is made again;
// every input starts with its selves made anew.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "game/g_builtin_sweep_game.h"
#include "game/g_scr_builtins.h"

namespace {

class FuzzGame : public BuiltinSweepGame {
public:
    FuzzGame()
    {
        SetUpTestSuite();
        SetUp();
    }
    void TestBody() override {}
};

std::unique_ptr<FuzzGame> s_game;

constexpr int kMaxCalls = 8;
constexpr int kMaxExtraArgs = 6;
constexpr int kKinds = SWEEP_GIVEN_STRING + 1;

// Reads the input's bytes in order; past the end it reads zeros.
struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    uint8_t Byte() { return at < size ? data[at++] : 0; }
    void Bytes(void *out, size_t count)
    {
        auto *bytes = static_cast<uint8_t *>(out);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = Byte();
    }
};

SweepValue ReadValue(Reader &in)
{
    SweepValue value(static_cast<uint8_t>(in.Byte() % kKinds));
    switch (value.kind) {
    case SWEEP_GIVEN_INT:
        in.Bytes(&value.number, sizeof(value.number));
        break;
    case SWEEP_GIVEN_FLOAT:
        in.Bytes(&value.vector[0], sizeof(float));
        break;
    case SWEEP_GIVEN_VECTOR:
        in.Bytes(value.vector, sizeof(value.vector));
        break;
    case SWEEP_GIVEN_STRING: {
        const size_t length = in.Byte();
        for (size_t i = 0; i < length && in.at < in.size; ++i) {
            // A script string ends at its first zero.
            const char c = static_cast<char>(in.Byte());
            value.text += c ? c : ' ';
        }
        break;
    }
    default:
        break;
    }
    return value;
}

void CallOne(const FuzzBytes &part)
{
    Reader in{part.data(), part.size()};
    const int table = in.Byte() % BUILTIN_TABLE_COUNT;
    const std::span<const BuiltinDef> rows = GScr_GetBuiltinTable(table);
    const int low = in.Byte();
    const int rowIndex = (low | in.Byte() << 8) % static_cast<int>(rows.size());
    const BuiltinDef &row = rows[rowIndex];
    const int selfKind = in.Byte() % SWEEP_SELF_COUNT;
    if (BuiltinSweep_LeftOut(row.name))
        return;
    // The linker holds every call inside the row's bounds.
    const std::vector<int> counts = BuiltinSweep_ArgCounts(row);
    const int most = std::min(counts.back(), counts.front() + kMaxExtraArgs);
    const int argc = counts.front() + in.Byte() % (most - counts.front() + 1);
    SweepArgs args;
    for (int i = 0; i < argc; ++i)
        args.push_back(ReadValue(in));
    scr_entref_t self{};
    if (!s_game->Self(selfKind, &self))
        s_game->Self(SWEEP_SELF_WORLD, &self);
    BuiltinSweep_Call(*s_game, table, row, self, args);
}

// A call record of the input's form with the arguments of the sweep's kinds.
FuzzBytes Record(int table, int row, int self, const SweepArgs &args, int least)
{
    FuzzBytes bytes = {static_cast<uint8_t>(table), static_cast<uint8_t>(row & 0xff), static_cast<uint8_t>(row >> 8),
                       static_cast<uint8_t>(self), static_cast<uint8_t>(args.size() - least)};
    for (const SweepValue &value : args)
        bytes.push_back(value.kind);
    return bytes;
}

} // namespace

void Fuzz_Init()
{
    s_game = std::make_unique<FuzzGame>();
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    // Each input starts from fresh selves, so that what it finds it finds alone.
    s_game->RemakeSelves();
    const std::vector<FuzzBytes> parts = Fuzz_Split(data, size);
    for (size_t i = 0; i < parts.size() && i < kMaxCalls; ++i)
        CallOne(parts[i]);
}

// Rows of every table, each with a few of the sweep's argument lists; a pair of calls where the
// first sets up what the second uses (a link, then its offset).
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (int table = 0; table < BUILTIN_TABLE_COUNT; ++table) {
        const std::span<const BuiltinDef> rows = GScr_GetBuiltinTable(table);
        for (int row = 0; row < static_cast<int>(rows.size()); row += 7) {
            const int least = BuiltinSweep_ArgCounts(rows[row]).front();
            const std::vector<SweepArgs> lists = BuiltinSweep_ArgLists(BuiltinSweep_ArgCounts(rows[row]).back());
            const int self = row % SWEEP_SELF_COUNT;
            seeds.push_back(Fuzz_Join({Record(table, row, self, lists[(row * 5) % lists.size()], least)}));
        }
    }
    const auto find = [](int table, const char *name) {
        const std::span<const BuiltinDef> rows = GScr_GetBuiltinTable(table);
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            if (!std::strcmp(rows[row].name, name))
                return row;
        }
        return 0;
    };
    constexpr int kCommonMethods = 8;
    const FuzzBytes link = Record(kCommonMethods, find(kCommonMethods, "linkto"), SWEEP_SELF_SCRIPT_MODEL,
                                  {SweepValue(SWEEP_ENTITY_VEHICLE), SweepValue(SWEEP_STRING_TAG)}, 1);
    const FuzzBytes offset = Record(kCommonMethods, find(kCommonMethods, "linktoupdateoffset"),
                                    SWEEP_SELF_SCRIPT_MODEL, {SweepValue(SWEEP_VECTOR_HUGE)}, 1);
    seeds.push_back(Fuzz_Join({link, offset}));
    return seeds;
}
