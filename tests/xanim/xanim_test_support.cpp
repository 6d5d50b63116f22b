/*
 * Implements the shared set-up, clean-up and builders of the animation tests. Begin takes a
 * baseline of string references before the animation system starts, and End releases things in
 * dependency order before comparing against it. Objects and interned strings are recorded as they
 * are made, so a test that stops early still gives them back.
 */
#include "xanim_test_support.h"

#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"
#include "support/engine_env.h"
#include "universal/com_hunk.h"
#include "universal/hunk_user.h"

void *XAnimTestTreeAlloc(int size)
{
    return MT_Alloc(size, 5);
}

void XAnimTestTreeFree(void *p, int size)
{
    MT_Free(p, size);
}

// The list lives inside the vector's zeroed storage, so the block must outlive the list and must
// not be resized while it is used.
XAnim_s *XAnimTestOneLeafList(std::vector<uint8_t> *block, XAnimParts *leaf)
{
    block->assign(sizeof(XAnim_s) + sizeof(XAnimEntry), 0);
    XAnim_s *anims = reinterpret_cast<XAnim_s *>(block->data());
    anims->size = 2;
    anims->entries[0].numAnims = 1;
    anims->entries[1].isLeafAnim = 1;
    anims->entries[1].u.parts = leaf;
    return anims;
}

void XAnimTestEnv::Begin()
{
    m_fs.Begin({.looseFiles = true});
    // An error's clean-up elsewhere restarts the animation system; start from it shut down so
    // the string count covers only the test.
    XAnim_Shutdown();
    DObj_ShutdownStrings();
    m_baseStringRefs = LiveStringRefs();
    XAnimFixture::WriteDefaults(m_fs, "main_shared/");
    EngineEnv_InitScriptDebugHunk();
    XAnim_Init();
    XAnim_InitStrings();
}

void XAnimTestEnv::End()
{
    // Objects go first: their trees hold the infos counted next and refer to lists that the hunk
    // clear releases.
    for (DObj *obj : m_objects)
        FreeObject(obj);
    m_objects.clear();
    EXPECT_EQ(InfosInUse(), 0) << "infos left in the pool";
    // The hunk clear releases the lists' debug data and the animations' and models' names.
    Hunk_Clear();
    XAnim_Shutdown();
    DObj_ShutdownStrings();
    // Intern records each call, even for a repeated text, so each reference is released once.
    for (unsigned int s : m_strings)
        SL_RemoveRefToString(s);
    m_strings.clear();
    EXPECT_EQ(LiveStringRefs(), m_baseStringRefs) << "string references left";
    m_fs.Stop();
}

void XAnimTestEnv::Write(const std::string &relative, const std::string &bytes)
{
    m_fs.Write("main_shared/" + relative, bytes);
}

XAnimParts *XAnimTestEnv::Load(const std::string &name, const XAnimFileWriter &writer)
{
    Write("xanim/" + name, writer.Bytes());
    return XAnimFindOrLoadParts(name.c_str(), Hunk_AllocXAnimPrecache);
}

unsigned int XAnimTestEnv::Intern(const char *text)
{
    const unsigned int s = SL_GetString(text, 0);
    m_strings.push_back(s);
    return s;
}

int XAnimTestEnv::LiveStringRefs()
{
    // Without tracking, both the baseline and the final count are -1, and the comparison in End
    // passes without telling anything.
    return gScrStringDebugGlob ? gScrStringDebugGlob->totalRefCount : -1;
}

int XAnimTestEnv::InfosInUse()
{
    // Walks the free list, which starts at entry 0. That head is not usable itself, hence the
    // extra 1 taken off the total.
    int freeCount = 0;
    for (unsigned int i = g_xAnimInfo[0].next; i; i = g_xAnimInfo[i].next)
        ++freeCount;
    return XANIM_INFO_COUNT - 1 - freeCount;
}

XAnim_s *XAnimTestEnv::FlatList(const std::vector<std::string> &leaves, unsigned int rootFlags)
{
    const unsigned int size = static_cast<unsigned int>(leaves.size()) + 1;
    XAnim_s *anims = XAnimCreateAnimList("flat", size, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, size - 1, rootFlags);
    for (unsigned int i = 1; i < size; ++i)
        XAnimCreate(anims, i, leaves[i - 1].c_str());
    XAnimProcessListFlags(anims);
    return anims;
}

void XAnimTestEnv::FreeObject(DObj *obj)
{
    // The pointer has to be read before DObjFree; the tree itself is freed after the object that
    // uses it.
    XAnimTree *tree = obj->tree;
    DObjFree(obj);
    if (tree)
        XAnimFreeTree(tree, XAnimTestTreeFree);
    delete obj;
}

DObj *XAnimTestEnv::Object(XModel *model, XAnim_s *anims, int entnum)
{
    DObj *obj = new DObj();
    m_objects.push_back(obj);
    DObjModel dobjModel = {};
    dobjModel.model = model;
    // Without a list the object gets no tree, and FreeObject allows for that.
    XAnimTree *tree = anims ? XAnimCreateTree(anims, XAnimTestTreeAlloc) : nullptr;
    DObjCreate(&dobjModel, 1, tree, obj, entnum, true, false, -1);
    return obj;
}
