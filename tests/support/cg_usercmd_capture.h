#pragma once
// The commands a local client builds, as far as the client game writes them: each frame's held
// buttons and moves go through the client game's step of the client input, and the button words
// and airburstMarkDistance it leaves are kept.
#include <cstdint>
#include <vector>

#include "bgame/bg_user_cmd.h"

class CgUserCmdCapture {
public:
    explicit CgUserCmdCapture(int localClientNum = 0) : m_localClientNum(localClientNum) {}

    // One command with the first button word held and the moves given.
    const user_cmd_t &Frame(uint32_t buttons0, int8_t forward = 0, int8_t right = 0);
    const std::vector<user_cmd_t> &Commands() const { return m_cmds; }
    // Commands whose button word (0 or 1) has all of the bits.
    int CountWith(int word, uint32_t bits) const;

private:
    int m_localClientNum;
    std::vector<user_cmd_t> m_cmds;
};
