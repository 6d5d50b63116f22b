#include "sound/snd_running_fixture.h"

#include "sound/sd_driver_local.h"

void SoundRunningTest::SetUp()
{
    SoundTest::SetUp();
    EngineEnv_InstallClock(1000);
    m_globals.AddGroup("default").attenuationMp = 65535;
    SndVolumeGroup &world = m_globals.AddGroup("world");
    world.attenuationMp = 65535;
    m_globals.AddPan("default");
    SNDL_AddGlobals(m_globals.Record());
    SND_Init();
    // Voices keep what the tests start until a pass of their own (or the shutdown's) runs.
    SD_MixerStop();
}
