#pragma once
// A loose-file game folder for client tests, in the development layout that serves any loose file
// written to it; the former layout comes back at the end.
#include <gtest/gtest.h>

#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"

class ClientLooseFiles {
public:
    void Start()
    {
        FilesTestFsOptions options;
        options.looseFiles = true;
        fs.Prepare(options);
        fs.Write("main/keep.txt", "");
        fs.Start();
        m_devDirDvar = Dvar_FindByName("fs_usedevdir");
        ASSERT_NE(nullptr, m_devDirDvar);
        m_devDir = Dvar_GetBool(m_devDirDvar);
        EngineEnv_SetDvar(m_devDirDvar, 1);
        FS_Restart(0);
    }
    void Stop()
    {
        fs.Stop();
        if (m_devDirDvar)
            EngineEnv_SetDvar(m_devDirDvar, m_devDir ? 1 : 0);
    }

    FilesTestFileSystem fs;

private:
    const dvar_t *m_devDirDvar = nullptr;
    bool m_devDir = false;
};
