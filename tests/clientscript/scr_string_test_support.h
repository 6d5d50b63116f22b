#pragma once
// Script memory tree and string list tests: the fixture sets the process-wide state aside and
// puts it back at the end. Memory tree tests run on a fresh pool; the others keep the running
// one, so the strings other code holds (dvar names and values, CopyString texts) stay intact
// while the test interns its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"

class ScriptStringTest : public ::testing::Test {
protected:
    explicit ScriptStringTest(bool freshPool = false);
    ~ScriptStringTest() override;
    void SetUp() override;
    void TearDown() override;

    // Free blocks in the tree of each size class, and all free nodes.
    static int FreeBlocksOfClass(int size);
    static int FreeNodes();
    static const HashEntry &Entry(unsigned int index) { return gScrStringGlob.hashTable[index]; }
    static unsigned int Status(unsigned int index) { return Entry(index).status_next & HASH_STAT_MASK; }
    static unsigned int Next(unsigned int index) { return Entry(index).status_next & HASH_NEXT_MASK; }
    static int RefCount(unsigned int stringValue) { return GetRefString(stringValue)->refCount; }
    // Runs fn and returns the Com_Error text it raised ("" when none), clearing the error state.
    template <class Fn> static std::string RaisedError(Fn &&fn);

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
    bool m_freshPool;
    static std::string TakeError(bool raised);
};

#include "qcommon/com_error.h"

template <class Fn> std::string ScriptStringTest::RaisedError(Fn &&fn)
{
    bool raised = false;
    try {
        fn();
    } catch (const ComErrorUnwind &) {
        raised = true;
    }
    return TakeError(raised);
}
