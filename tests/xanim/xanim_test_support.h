#pragma once
// Animation tests: loose files over a fresh folder with useFastFile off and the default
// animations written, the script debug hunk, the animation system started (pool and strings),
// and helpers that build animation lists, objects and trees. At the end every info is back in
// the pool, the system is shut down and every string the test interned is released.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/xanim_writer.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "xmodel_test_support.h"

class XAnimTestEnv {
public:
    void Begin();
    void End();

    void Write(const std::string &relative, const std::string &bytes);
    // Writes "xanim/<name>" and finds it as the animtree precache does.
    XAnimParts *Load(const std::string &name, const XAnimFileWriter &writer);
    // An interned string the test holds, released at the end.
    unsigned int Intern(const char *text);

    // Infos taken from the pool; string references held across the process (-1 untracked).
    static int InfosInUse();
    static int LiveStringRefs();

    // A list whose entry 0 is a blend node over the given leaves (entries 1..n) with flags.
    XAnim_s *FlatList(const std::vector<std::string> &leaves, unsigned int rootFlags = 0);
    // An object of the model over the list's tree; freed at the end.
    DObj *Object(XModel *model, XAnim_s *anims, int entnum = 0);
    // Frees an object made with new, with its tree.
    static void FreeObject(DObj *obj);

    FilesTestFileSystem m_fs;

private:
    int m_baseStringRefs = 0;
    std::vector<unsigned int> m_strings;
    std::vector<DObj *> m_objects;
};

class XAnimTest : public testing::Test, protected XAnimTestEnv {
protected:
    void SetUp() override { Begin(); }
    void TearDown() override { End(); }
};

// A list in the block whose root (entry 0) blends one leaf (entry 1) of the parts.
XAnim_s *XAnimTestOneLeafList(std::vector<uint8_t> *block, XAnimParts *leaf);

// The zone-memory tree allocator the common layer gives trees (memory type 5).
void *XAnimTestTreeAlloc(int size);
void XAnimTestTreeFree(void *p, int size);
