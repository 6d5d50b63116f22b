#pragma once
// What the float graphs ask of the developer menu: adding a graph at a menu path. The dedicated
// server draws no developer menu, so the menu keeps nothing and never calls back.

enum : int {
    DEVGUI_GRAPH_EVENT_SAVE = 5,
};

struct DevGraph;
// The menu's events on a graph (DEVGUI_GRAPH_EVENT_SAVE among them) and the text it shows for a
// point of the curve.
typedef void (*DevGraphEventFn)(const DevGraph *graph, int event);
typedef void (*DevGraphTextFn)(const DevGraph *graph, float fraction, float value, char *text, int textSize);

// The record the menu keeps for one editable curve.
struct DevGraph {
    float (*knots)[2];
    int *knotCount;
    int knotCountMax;
    DevGraphEventFn eventCallback;
    DevGraphTextFn textCallback;
    void *data;
};

void DevGui_AddGraph(const char *path, DevGraph *graph);
