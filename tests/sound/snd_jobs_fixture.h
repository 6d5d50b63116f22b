#pragma once
// Sound running with the job queue on the caller's thread only: jobs run while the caller waits
// for them, so the worker job and the occlusion batches run where a test says.
#include "sound/snd_running_fixture.h"

#include "sound/snd_occlusion.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"
#include "zk/zk_test_support.h"

// The job queue as the sound worker needs it, on the caller's thread only; for a fixture whose
// sound runs another way (the client game's start-up waits for the worker to reset the sound).
class SoundJobQueue {
public:
    void Start()
    {
        Sys_InitMainThread();
        m_capture.Install();
        jqInit();
        jqSetProcessorMask(1);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
    }
    void Stop()
    {
        Com_FinishWorkerCmdsOfType(&updatesound_workerCmd);
        Com_FinishWorkerCmdsOfType(&snd_occlusionCmd);
        jqStop();
        EXPECT_TRUE(m_capture.fatals.empty());
    }

private:
    ZkCapture m_capture;
};

class SoundJobsTest : public SoundRunningTest {
protected:
    void SetUp() override
    {
        SoundRunningTest::SetUp();
        m_jobs.Start();
    }
    void TearDown() override
    {
        m_jobs.Stop();
        SoundRunningTest::TearDown();
    }
    SoundJobQueue m_jobs;
};
