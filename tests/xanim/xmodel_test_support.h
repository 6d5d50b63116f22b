#pragma once
// Model tests: a file system over a fresh folder with useFastFile off, the files written below
// its game folder, hunk allocators for the loaders, and model records built in memory.
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_stringlist.h"
#include "support/files_test_support.h"
#include "support/xmodel_in_memory.h"
#include "support/xmodel_writer.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "xanim/xmodel.h"

inline void *XModelTestAlloc(int size)
{
    return Hunk_Alloc(size, "XModelTestAlloc", TRACK_RENDERER_MODELS);
}

inline void *XModelTestAllocColl(int size)
{
    return Hunk_Alloc(size, "XModelTestAllocColl", TRACK_COLLISION_MODEL_TRI);
}

class XModelFilesTest : public testing::Test {
protected:
    void SetUp() override { m_fs.Begin({.looseFiles = true}); }
    void TearDown() override { m_fs.Stop(); }
    void Write(const std::string &relative, const std::string &bytes) { m_fs.Write("main_shared/" + relative, bytes); }
    void WriteTwoBoneModel() { XModelFixture::WriteTwoBoneModel(m_fs, "main_shared/"); }

    FilesTestFileSystem m_fs;
};
