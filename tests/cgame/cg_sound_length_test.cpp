// A sound's length the sound system measured goes to the server as "sl <entity> <length>" while
// the local server runs, and nowhere otherwise.
#include <gtest/gtest.h>

#include <string>

#include "cgame/cg_sound.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"

namespace {

std::string QueuedText()
{
    const CmdText &buffer = cmd_textArray[0];
    return buffer.data ? std::string(reinterpret_cast<const char *>(buffer.data), buffer.cmdsize) : std::string();
}

} // namespace

TEST(CgSoundLengthTest, TheLengthOfAnEntitysSoundGoesToTheLocalServerOnly)
{
    CgHarness harness;
    Cbuf_Execute(0, 0);
    const dvar_t *running = Dvar_FindByName("sv_running");
    ASSERT_TRUE(running && Dvar_GetBool(running));
    // The sound system reports the length first and the entity second.
    CG_SoundServerCommandCallback(1500, 7);
    EXPECT_NE(QueuedText().find("sl 7 1500\n"), std::string::npos) << QueuedText();
    Cbuf_Execute(0, 0);
    Dvar_SetBool(running, false);
    CG_SoundServerCommandCallback(900, 8);
    EXPECT_EQ(QueuedText().find("sl 8"), std::string::npos);
    Dvar_SetBool(running, true);
}
