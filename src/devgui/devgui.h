#pragma once
// The developer menu: a tree of menus whose leaves are dvars to tweak, command texts to run and
// curves to edit, filled at run time by path ("menu name:sortkey/submenu/..."). It exists only
// beside a local client; the dedicated server never starts it.
#include <cstdint>

struct dvar_t;

enum : int {
    DEVGUI_MAX_MENUS = 2048,
    DEVGUI_MAX_PATH = 120,
    DEVGUI_LABEL_SIZE = 26,
    DEVGUI_NO_SORT_KEY = 0x7fff,
    DEVGUI_GRAPH_EVENT_DRAW = 4,
    DEVGUI_GRAPH_EVENT_SAVE = 5,
    DEVGUI_GRAPH_TEXT_SIZE = 256,
};

enum DevChildType : uint8_t {
    DEV_CHILD_MENU = 0,
    DEV_CHILD_DVAR = 1,
    DEV_CHILD_DVAR_LIST = 2,
    DEV_CHILD_CMD = 3,
    DEV_CHILD_GRAPH = 4,
};

enum DevGuiTokenResult : int {
    DEVGUI_TOKEN_ERROR = 0,
    DEVGUI_TOKEN_MORE = 1,
    DEVGUI_TOKEN_LAST = 2,
};

struct DevGraph;
typedef void (*DevGraphEventFn)(const DevGraph *graph, int event, int localClientNum);
typedef void (*DevGraphTextFn)(const DevGraph *graph, float x, float y, char *text, int textSize);

// One editable curve, owned by the caller, which keeps it alive while it is registered.
struct DevGraph {
    float (*knots)[2];
    int *knotCount;
    int knotCountMax;
    int selectedKnot;
    DevGraphEventFn eventCallback;
    DevGraphTextFn textCallback;
    void *data;
};

struct DevMenuItem {
    char label[DEVGUI_LABEL_SIZE];
    uint8_t childType;
    uint8_t selectedChild;
    uint16_t nextSibling;
    uint16_t prevSibling;
    uint16_t parent;
    int16_t sortKey; // orders siblings, lowest first; equal keys keep the order of adding
    union {
        uint16_t menu;
        const dvar_t *dvar;
        const char *command;
        DevGraph *graph;
    } child;
};

struct DevGuiGlob {
    DevMenuItem menus[DEVGUI_MAX_MENUS];
    uint16_t freeList; // handle of the first free node, chained through nextSibling
    int freeCount;
    DevMenuItem root;
    bool isActive;
    uint16_t selected;
    bool editing;
    int selectedComponent;
    bool waitingForKey;
    bool editingKnot;
    bool initialised;
    int left, top, right, bottom;
    int editWidth;
    int listLabelWidth;
    float mousePos[2];
    uint8_t buttons[16];
};

extern DevGuiGlob devguiGlob;

// Reads one label of a path into label (at most 25 characters) and its sort key; *rest gets the
// text after it.
DevGuiTokenResult DevGui_PathToken(const char *path, char *label, int16_t *sortKey, const char **rest);
bool DevGui_IsPathValid(const char *path);
void DevGui_GetPathText(uint16_t handle, char *buffer, int size);

void DevGui_Init();
void DevGui_Shutdown();
void DevGui_AddDvar(const char *path, const dvar_t *dvar);
void DevGui_AddDvarListItem(const char *path, const dvar_t *dvar);
void DevGui_AddCommand(const char *path, const char *text);
void DevGui_AddGraph(const char *path, DevGraph *graph);
bool DevGui_PathExists(const char *path);
void DevGui_RemovePath(const char *path);
void DevGui_OpenPath(const char *path);
bool DevGui_IsActive();
void DevGui_Toggle_f();
void DevGui_EnterTopMenu();
uint16_t DevGui_AdvanceSelection(int count);
void DevGui_KeyBindEvent(int key);
// A key going down or up while the menu is shown: the key-binding prompt takes the next press;
// otherwise arrows (or the d-pad) browse or change the edited value, confirm enters, runs or
// starts editing, cancel leaves, and the button states the drawing shows follow the keys.
void DevGui_KeyEvent(int key, bool down);
void DevGui_SetMousePos(int x, int y);
bool DevGui_IsButtonDown(int button);

DevMenuItem *DevGui_GetMenu(uint16_t handle);
uint16_t DevGui_GetParent(uint16_t handle);
uint16_t DevGui_FindChild(uint16_t parent, const char *label);
bool DevGui_IsItemEditable(const DevMenuItem *item);
int DevGui_GetComponentCount(const DevMenuItem *item);
const dvar_t *DevGui_GetEditDvar(const DevMenuItem *item);

bool Vec4Equal(const float *a, const float *b);
float FloatSign(float x);
