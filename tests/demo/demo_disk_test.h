#pragma once
// A fixture for demo tests on disk: the demo test environment over a temporary file system with
// demo_usefilesystem on; a file left open is closed and the demo state reset afterwards.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "demo/demo_file.h"
#include "qcommon/dvar_table.h"
#include "support/demo_test_env.h"
#include "support/files_test_support.h"

class DemoDiskTest : public testing::Test {
protected:
    void SetUp() override
    {
        DemoTestEnv_Reset();
        m_fs.Begin();
        Dvar_SetBool(demo_usefilesystem, true);
    }
    void TearDown() override
    {
        Demo_Stop(0);
        DemoTestEnv_Reset();
        m_fs.Stop();
    }

    FilesTestFileSystem m_fs;
};
