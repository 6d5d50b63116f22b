#pragma once
// The debug geometry the code under test queued, read back from the client's debug lists: the
// client side's entries, then the server thread's. The lists take requests only while the
// renderer runs, so clearing them marks it running for the current test; when the test ends the
// lists are freed and the mark is put back.
#include "client/cl_debug.h"

struct TestDebugLine {
    float start[3];
    float end[3];
    float color[4];
    int depthTest;
    int duration;
};

struct TestDebugString {
    float origin[3];
    float color[4];
    float scale;
    char text[CL_DEBUG_STRING_TEXT];
    int duration;
};

struct TestDebugSphere {
    float center[3];
    float radius;
    int sides;
    float color[4];
    int depthTest;
    int duration;
};

// Empty the lists of one kind and let requests in until the test ends.
void TestDebug_ClearLines();
void TestDebug_ClearStrings();
void TestDebug_ClearSpheres();
// Snapshots of the lists, valid until the next call of the same kind.
int TestDebug_LineCount();
const TestDebugLine *TestDebug_Lines();
int TestDebug_StringCount();
const TestDebugString *TestDebug_Strings();
int TestDebug_SphereCount();
const TestDebugSphere *TestDebug_Spheres();
