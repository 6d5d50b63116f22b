/*
 * Copies the client's debug lines, strings and spheres into plain structs that a test can inspect.
 * A clear call empties one kind and, once per test, marks the renderer as started; a listener
 * undoes that when the test ends. Each count or pointer call gathers its kind afresh into a static
 * vector, so what it returns reflects the lists at that moment.
 */
#include "support/cl_debug_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/client.h"

namespace {

bool s_started;
int32_t s_savedRendererStarted;

void StartForTest()
{
    // A later clear in the same test must not save the forced 1 as the value to restore.
    if (s_started)
        return;
    s_started = true;
    s_savedRendererStarted = cls.rendererStarted;
    cls.rendererStarted = 1;
}

class RestoreAfterTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override
    {
        // The listener hears the end of every test, so tests that cleared no list are left alone.
        if (!s_started)
            return;
        CL_ShutdownDebugData();
        cls.rendererStarted = s_savedRendererStarted;
        s_started = false;
    }
};

// The comma expression yields true, which lets a static initialiser do the registering before the
// tests run. Append hands the listener over to googletest, which deletes it.
const bool s_registered = (testing::UnitTest::GetInstance()->listeners().Append(new RestoreAfterTest), true);

std::vector<TestDebugLine> s_lines;
std::vector<TestDebugString> s_strings;
std::vector<TestDebugSphere> s_spheres;

// The member pointer picks the entry array, so one loop serves all three list types. Durations sit
// in a parallel array under the same index, which is why they are set here and not in the fill
// functions.
template <typename List, typename Entry, typename Out, typename Fill>
void Gather(const List &list, Entry *List::*entries, std::vector<Out> &out, Fill fill)
{
    // A list whose entry array is null yields nothing, whatever its num says.
    for (int i = 0; i < list.num && list.*entries; ++i) {
        Out o = {};
        fill(o, (list.*entries)[i]);
        o.duration = list.durations[i];
        out.push_back(o);
    }
}

void FillLine(TestDebugLine &o, const trDebugLine_t &e)
{
    std::memcpy(o.start, e.start, sizeof(o.start));
    std::memcpy(o.end, e.end, sizeof(o.end));
    std::memcpy(o.color, e.color, sizeof(o.color));
    o.depthTest = e.depthTest;
}

void FillString(TestDebugString &o, const trDebugString_t &e)
{
    std::memcpy(o.origin, e.xyz, sizeof(o.origin));
    std::memcpy(o.color, e.color, sizeof(o.color));
    o.scale = e.scale;
    std::memcpy(o.text, e.text, sizeof(o.text));
}

void FillSphere(TestDebugSphere &o, const trDebugSphere_t &e)
{
    std::memcpy(o.center, e.center, sizeof(o.center));
    o.radius = e.radius;
    o.sides = e.sides;
    std::memcpy(o.color, e.color, sizeof(o.color));
    o.depthTest = e.depthTest;
}

const std::vector<TestDebugLine> &Lines()
{
    // Rebuilt from empty on each call. With two client and three server lines, the client's are at
    // 0 and 1 and the server's at 2 to 4.
    s_lines.clear();
    Gather(cls.debug.clLines, &clientDebugLineInfo_t::lines, s_lines, FillLine);
    Gather(cls.debug.svLines, &clientDebugLineInfo_t::lines, s_lines, FillLine);
    return s_lines;
}

const std::vector<TestDebugString> &Strings()
{
    s_strings.clear();
    Gather(cls.debug.clStrings, &clientDebugStringInfo_t::strings, s_strings, FillString);
    Gather(cls.debug.svStrings, &clientDebugStringInfo_t::strings, s_strings, FillString);
    return s_strings;
}

const std::vector<TestDebugSphere> &Spheres()
{
    s_spheres.clear();
    Gather(cls.debug.clSpheres, &clientDebugSphereInfo_t::spheres, s_spheres, FillSphere);
    Gather(cls.debug.svSpheres, &clientDebugSphereInfo_t::spheres, s_spheres, FillSphere);
    return s_spheres;
}

} // namespace

void TestDebug_ClearLines()
{
    StartForTest();
    // The server's buffer list is emptied too, although Lines reads only clLines and svLines.
    cls.debug.clLines.num = cls.debug.svLines.num = cls.debug.svLinesBuffer.num = 0;
}

void TestDebug_ClearStrings()
{
    StartForTest();
    cls.debug.clStrings.num = cls.debug.svStrings.num = cls.debug.svStringsBuffer.num = 0;
}

void TestDebug_ClearSpheres()
{
    StartForTest();
    cls.debug.clSpheres.num = cls.debug.svSpheres.num = cls.debug.svSpheresBuffer.num = 0;
}

int TestDebug_LineCount()
{
    // Count and pointer come from separate gathers, so they agree only if the lists do not change
    // between the two calls.
    return static_cast<int>(Lines().size());
}

const TestDebugLine *TestDebug_Lines()
{
    return Lines().data();
}

int TestDebug_StringCount()
{
    return static_cast<int>(Strings().size());
}

const TestDebugString *TestDebug_Strings()
{
    return Strings().data();
}

int TestDebug_SphereCount()
{
    return static_cast<int>(Spheres().size());
}

const TestDebugSphere *TestDebug_Spheres()
{
    return Spheres().data();
}
