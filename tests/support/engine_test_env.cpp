/*
 * Readies the hunk and the assertion count before each engine test, and captures standard output
 * once per object.
 */
#include "support/engine_test_env.h"

#include "universal/assertive.h"

StdoutCapture::StdoutCapture() : m_active(true)
{
    testing::internal::CaptureStdout();
}

StdoutCapture::~StdoutCapture()
{
    // GoogleTest allows one capture at a time, so one that was never read is ended here.
    if (m_active)
        testing::internal::GetCapturedStdout();
}

std::string StdoutCapture::Text()
{
    if (m_active) {
        m_text = testing::internal::GetCapturedStdout();
        m_active = false;
    }
    return m_text;
}

int g_assertCount;

bool CountingAssertHandler(const char *, int, int, const char *, const char *)
{
    ++g_assertCount;
    return true;
}

void EngineTest::SetUp()
{
    EngineEnv_InitHunk();
    g_assertCount = 0;
}

void EngineTest::TearDown()
{
    Assert_SetHandler(nullptr);
}
