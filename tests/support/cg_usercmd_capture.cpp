/*
 * Builds a zeroed command from the given input, runs it through CG_ApplyAirburstToCmd and keeps
 * the result for counting.
 */
#include "support/cg_usercmd_capture.h"

#include "cgame/cg_weapon_minigun.h"

const user_cmd_t &CgUserCmdCapture::Frame(uint32_t buttons0, int8_t forward, int8_t right)
{
    user_cmd_t cmd{};
    cmd.buttons[0] = buttons0;
    cmd.forwardmove = forward;
    cmd.rightmove = right;
    CG_ApplyAirburstToCmd(m_localClientNum, &cmd);
    m_cmds.push_back(cmd);
    // The reference holds only until the next Frame, whose push_back may move the vector's
    // storage.
    return m_cmds.back();
}

int CgUserCmdCapture::CountWith(int word, uint32_t bits) const
{
    int count = 0;
    for (const user_cmd_t &cmd : m_cmds)
        count += (cmd.buttons[word & 1] & bits) == bits ? 1 : 0;
    return count;
}
