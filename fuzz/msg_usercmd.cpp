// User commands as the server reads a client's move message: each command delta-coded against
// the one before it (the first against the command the player state stands for) and XORed with
// the packet's key. The first part of the input holds the key; the second is the message.
#include "fuzz_harness.h"

#include <cstring>

#include "bgame/bg_player_state.h"
#include "bgame/bg_user_cmd.h"
#include "qcommon/msg.h"
#include "qcommon/msg_usercmd.h"
#include "support/engine_env.h"

void Fuzz_Init()
{
    EngineEnv_InitMessages();
}

// A packet carries at most this many commands.
enum : int { FUZZ_MAX_PACKET_CMDS = 32 };

void Fuzz_One(const uint8_t *input, size_t size)
{
    std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2 || parts[0].size() < 4 || parts[1].empty())
        return;
    int key;
    std::memcpy(&key, parts[0].data(), sizeof(key));
    static player_state_t ps;
    user_cmd_t cmds[FUZZ_MAX_PACKET_CMDS + 1];
    MSG_PlayerStateToUsercmd(&ps, &cmds[0]);
    msg_t msg;
    MSG_InitReadOnly(&msg, parts[1].data(), static_cast<int>(parts[1].size()));
    MSG_BeginReading(&msg);
    for (int i = 1; i <= FUZZ_MAX_PACKET_CMDS && !msg.overflowed; ++i)
        MSG_ReadDeltaUsercmdKey(&msg, key, &cmds[i - 1], &cmds[i]);
}

// Moves written by the writer: walking, turning, firing, some unchanged.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    static uint8_t buffer[4096];
    static player_state_t ps;
    const int key = 0x1234567;
    std::vector<FuzzBytes> seeds;
    for (const bool allowNoChange : {true, false}) {
        msg_t msg;
        MSG_Init(&msg, buffer, sizeof(buffer));
        user_cmd_t from;
        MSG_PlayerStateToUsercmd(&ps, &from);
        for (int i = 0; i < 6; ++i) {
            user_cmd_t to = from;
            to.serverTime = from.serverTime + 16;
            if (i % 2) {
                to.angles[1] += 300 * i;
                to.forwardmove = 127;
                to.buttons[0] = i == 3 ? BUTTON_ATTACK : 0;
            }
            MSG_WriteDeltaUsercmdKey(&msg, key, &from, &to, allowNoChange);
            from = to;
        }
        FuzzBytes control(4);
        std::memcpy(control.data(), &key, sizeof(key));
        seeds.push_back(Fuzz_Join({control, FuzzBytes(buffer, buffer + msg.cursize)}));
    }
    return seeds;
}
