/*
 * Holds a tree of debug menus whose leaves are dvars, commands or graphs, and lets keyboard or
 * gamepad keys walk it and change values. Nodes come from a fixed pool in devguiGlob and refer to
 * each other by 16-bit handles, with 0 for the root or for no node. The add functions check a
 * slash-separated path, make its missing menus and turn the last node into a leaf. DevGui_KeyEvent
 * maps a key to a button and passes it to Browse or, while a row is being edited, to Edit.
 * DevGui_Init has to run first, because it builds the free list and sets the flag that the path
 * functions test.
 */
#include "devgui/devgui.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/cl_cgame.h"
#include "client/cl_keys.h"
#include "client/cl_scrplace.h"
#include "devgui/devgui_draw.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

DevGuiGlob devguiGlob;

namespace {

// Escape drops a pending key bind in DevGui_KeyBindEvent; Tab and F1 are refused there as keys to
// bind.
enum : int {
    KEY_TAB = 9,
    KEY_ESCAPE = 27,
    KEY_F1 = 167,
};

cmd_function_t s_toggleCmd;

// Handle h names menus[h - 1], so handle 1 is menus[0], and 0 is the root. In parent links 0
// therefore means top level, while in child and sibling links it ends the chain. The handle must
// lie in 0 to DEVGUI_MAX_MENUS; DevGui_GetMenu is the lookup that checks the range.
DevMenuItem *Node(uint16_t handle)
{
    return handle ? &devguiGlob.menus[handle - 1] : &devguiGlob.root;
}

// child.menu holds a first-child handle for these two types; test this before following it.
bool IsMenuLike(const DevMenuItem *item)
{
    return item->childType == DEV_CHILD_MENU || item->childType == DEV_CHILD_DVAR_LIST;
}

// A node just made by WalkPath looks like this, so the add functions take it as a sign that the
// node is free to become a leaf.
bool IsEmptyMenu(const DevMenuItem *item)
{
    return item->childType == DEV_CHILD_MENU && !item->child.menu;
}

// Pops the head of the free list, which is threaded through nextSibling. Returns 0 when the pool
// is empty; otherwise the node comes back reset and not yet linked to a parent.
uint16_t TakeFreeNode()
{
    const uint16_t handle = devguiGlob.freeList;
    if (!handle)
        return 0;
    DevMenuItem *item = Node(handle);
    // The next free handle has to be read before the reset below wipes it.
    devguiGlob.freeList = item->nextSibling;
    --devguiGlob.freeCount;
    *item = DevMenuItem{};
    return handle;
}

// Pushes the node on the free list. The reset drops the child without releasing it, so command
// text and submenus must be freed beforehand, as DevGui_FreeMenu does.
void ReturnNode(uint16_t handle)
{
    DevMenuItem *item = Node(handle);
    *item = DevMenuItem{};
    item->nextSibling = devguiGlob.freeList;
    devguiGlob.freeList = handle;
    ++devguiGlob.freeCount;
}

// A command row runs before anything else queued for the primary local client.
void RunCommand(const DevMenuItem *item)
{
    // Ended by a line break so it does not run into the text queued after it.
    Cbuf_InsertText(Com_LocalClients_GetPrimaryOrFirst(), va("%s\n", item->child.command));
}

// Links a node under a parent after the last sibling whose sort key is not above its own.
void LinkChild(uint16_t parentHandle, uint16_t handle)
{
    DevMenuItem *parent = Node(parentHandle);
    DevMenuItem *item = Node(handle);
    item->parent = parentHandle;
    uint16_t before = 0;
    uint16_t after = parent->child.menu;
    // Equal keys are passed over, so siblings with the same key keep the order in which they were
    // added. With keys 1, 3, 3, 5 and a new 3, the walk stops at 5 and the node goes in after the
    // second 3.
    while (after && Node(after)->sortKey <= item->sortKey) {
        before = after;
        after = Node(after)->nextSibling;
    }
    item->prevSibling = before;
    item->nextSibling = after;
    // Without a previous sibling the node is the new first child, so the parent's own link has to
    // change instead.
    if (before)
        Node(before)->nextSibling = handle;
    else
        parent->child.menu = handle;
    if (after)
        Node(after)->prevSibling = handle;
}

// Frees the node, everything below it and also all its later siblings. To free a single subtree,
// unlink it and clear its nextSibling first, as DevGui_RemovePath does.
void DevGui_FreeMenu(uint16_t handle)
{
    while (handle) {
        DevMenuItem *item = Node(handle);
        // Saved now because ReturnNode reuses nextSibling for the free list.
        const uint16_t next = item->nextSibling;
        // A freed handle can soon name a different node, so a selection on it is dropped and the
        // menu closes.
        if (devguiGlob.selected == handle) {
            devguiGlob.selected = 0;
            devguiGlob.isActive = false;
            devguiGlob.editing = false;
        }
        if (item->childType == DEV_CHILD_CMD && item->child.command)
            FreeString(item->child.command);
        else if (IsMenuLike(item))
            DevGui_FreeMenu(item->child.menu);
        ReturnNode(handle);
        handle = next;
    }
}

// One walk of a validated path. Counting, it stops at the first missing label and adds up the
// labels from there; creating, each missing label becomes an empty menu. 0 when a label is
// missing (and nothing is made) or a leaf stands in the way.
uint16_t WalkPath(const char *path, bool create, bool listItem, int *missing)
{
    // The walk starts at the root, so the first label names a top-level menu.
    uint16_t current = 0;
    const char *cursor = path;
    for (;;) {
        char label[DEVGUI_LABEL_SIZE];
        int16_t sortKey = DEVGUI_NO_SORT_KEY;
        const char *rest = nullptr;
        const DevGuiTokenResult result = DevGui_PathToken(cursor, label, &sortKey, &rest);
        if (result == DEVGUI_TOKEN_ERROR)
            return 0;
        uint16_t found = 0;
        // After the first miss there is no real node to search, and current is 0, which would
        // otherwise be taken for the root. With only "a" present, "a/b/c" counts b here as 1 and
        // then c as 2.
        if (missing && *missing) {
            ++*missing; // below a new menu everything is new
        } else {
            // A dvar, command or graph cannot have children, so a path that goes on below one
            // fails.
            if (!IsMenuLike(Node(current)))
                return 0;
            found = DevGui_FindChild(current, label);
            // Only dvars join a dvar list.
            const bool mayCreate = Node(current)->childType != DEV_CHILD_DVAR_LIST ||
                                   (listItem && result == DEVGUI_TOKEN_LAST);
            if (!found && missing) {
                if (!mayCreate)
                    return 0;
                ++*missing;
            } else if (!found) {
                // The pool is asked last, so no node is taken that would not be linked. mayCreate
                // holds back ordinary paths from adding to a dvar list.
                if (!create || !mayCreate || !(found = TakeFreeNode()))
                    return 0;
                DevMenuItem *item = Node(found);
                I_strlcpy(item->label, label, sizeof(item->label));
                // The sort key counts only when the node is made; a later path that names the same
                // label with another key does not move it.
                item->sortKey = sortKey;
                LinkChild(current, found);
            }
        }
        current = found;
        if (result == DEVGUI_TOKEN_LAST)
            return current;
        cursor = rest;
    }
}

// Walks a validated path; with create, the missing labels become empty menus (all of them or
// none: a pool that cannot hold them leaves the tree unchanged). 0 when a label is missing.
// Why the last add found no node: the path itself, or the pool, already said so.
bool s_addRefusedWithMessage;

// With create set, it walks twice: once to count the missing labels, then to make them. A path
// refused because of a leaf or a dvar list leaves the count at 0 and is refused again at the same
// label by the second walk, still before anything is made.
uint16_t DevGui_ResolvePath(const char *path, bool create, bool listItem = false)
{
    if (create) {
        int missing = 0;
        WalkPath(path, false, listItem, &missing);
        // Needing exactly as many nodes as are free is fine; one more is refused before the tree
        // is touched.
        if (missing > devguiGlob.freeCount) {
            Com_PrintError(CON_CHANNEL_DEVGUI, "Path '%s' needs %i new menu entries; only %i are free.\n", path,
                           missing, devguiGlob.freeCount);
            s_addRefusedWithMessage = true;
            return 0;
        }
    }
    return WalkPath(path, create, listItem, nullptr);
}

// The entry for paths from callers: checks the syntax, then resolves. It clears
// s_addRefusedWithMessage first, so that after a 0 the add functions can tell a failure already
// printed here from a path in use, which they report themselves.
uint16_t ValidatedNode(const char *path, bool create)
{
    s_addRefusedWithMessage = false;
    if (!path || !DevGui_IsPathValid(path)) {
        s_addRefusedWithMessage = true;
        return 0;
    }
    return DevGui_ResolvePath(path, create);
}

// The x that ScrPlace_ApplyX gives for 0, rounded to a whole number. DevGui_Init uses it as the
// margin on all four sides.
int ScreenInset()
{
    return static_cast<int>(std::lround(ScrPlace_ApplyX(&g_scrPlaceFull, 0.0f, 1)));
}

} // namespace

// Reads one label, its optional sort key and the separator after it. "View//Edit:-3/Draw" gives
// the label "View/Edit", the key -3, DEVGUI_TOKEN_MORE and rest at "Draw"; reading "Draw" then
// gives DEVGUI_TOKEN_LAST with DEVGUI_NO_SORT_KEY. The label buffer must hold DEVGUI_LABEL_SIZE
// bytes. On an error rest is left as it was.
DevGuiTokenResult DevGui_PathToken(const char *path, char *label, int16_t *sortKey, const char **rest)
{
    int length = 0;
    *sortKey = DEVGUI_NO_SORT_KEY;
    label[0] = 0;
    if (!path || !path[0])
        return DEVGUI_TOKEN_ERROR;
    const char *c = path;
    for (;;) {
        // A doubled slash stands for one slash inside the label, and has to be tested before the
        // single slash that ends it.
        if (c[0] == '/' && c[1] == '/') {
            // Characters that do not fit are dropped while the scan goes on, so a long label is
            // cut but the separator after it is still found.
            if (length < DEVGUI_LABEL_SIZE - 1)
                label[length++] = '/';
            c += 2;
            continue;
        }
        if (!c[0] || c[0] == '/' || c[0] == ':')
            break;
        if (length < DEVGUI_LABEL_SIZE - 1)
            label[length++] = c[0];
        ++c;
    }
    label[length] = 0;
    if (c[0] == ':') {
        ++c;
        const bool negative = c[0] == '-';
        if (c[0] == '-' || c[0] == '+')
            ++c;
        // At least one digit must follow the colon and sign, so "a:/b" and "a:-/b" are errors.
        if (c[0] < '0' || c[0] > '9')
            return DEVGUI_TOKEN_ERROR;
        int16_t value = 0;
        while (c[0] >= '0' && c[0] <= '9') {
            value = static_cast<int16_t>(value * 10 + (c[0] - '0'));
            ++c;
        }
        *sortKey = negative ? static_cast<int16_t>(-value) : value;
        // Directly after a sort key a doubled slash is no escape, as the label has already ended:
        // "a:1//b" is refused.
        if (c[0] == '/' && c[1] == '/')
            return DEVGUI_TOKEN_ERROR;
        // After the digits only the end or a separator may come, so "a:1x" is refused.
        if (c[0] && c[0] != '/')
            return DEVGUI_TOKEN_ERROR;
    }
    if (c[0] == '/') {
        *rest = c + 1;
        return DEVGUI_TOKEN_MORE;
    }
    *rest = c;
    // The last label may not be empty: ":5" has a key but no name and is an error.
    return length ? DEVGUI_TOKEN_LAST : DEVGUI_TOKEN_ERROR;
}

// Runs the tokenizer over the whole path and prints the reason when it refuses, so the tree walk
// afterwards meets no syntax error. The path must not be null; callers test that first.
bool DevGui_IsPathValid(const char *path)
{
    const int length = static_cast<int>(std::strlen(path));
    if (length > DEVGUI_MAX_PATH) {
        Com_PrintError(CON_CHANNEL_DEVGUI, "Path '%s' must be no longer than %i characters (currently %i).\n", path,
                       DEVGUI_MAX_PATH, length);
        return false;
    }
    const char *cursor = path;
    bool first = true;
    for (;;) {
        char label[DEVGUI_LABEL_SIZE];
        int16_t sortKey;
        const char *rest = nullptr;
        const DevGuiTokenResult result = DevGui_PathToken(cursor, label, &sortKey, &rest);
        // "foo" alone is refused, so a valid path has at least two labels and a leaf added through
        // it sits inside some menu.
        if (result == DEVGUI_TOKEN_LAST && first) {
            Com_PrintError(CON_CHANNEL_DEVGUI, "Path '%s' must have at least one menu separator ('/' character).\n",
                           path);
            return false;
        }
        // The second test catches a trailing slash such as "a/b/", which the tokenizer reports as
        // MORE with nothing left. The order matters: after an error rest can still be null.
        if (result == DEVGUI_TOKEN_ERROR || (result == DEVGUI_TOKEN_MORE && !rest[0])) {
            Com_PrintError(CON_CHANNEL_DEVGUI,
                           "path '%s' is invalid.  Format is 'menu name:sortkey/submenu/...', where 'sortkey' is any "
                           "(possibly signed) integer.\n",
                           path);
            return false;
        }
        if (result == DEVGUI_TOKEN_LAST)
            return true;
        first = false;
        cursor = rest;
    }
}

// Climbs the parent links to collect the chain, then writes it from the top down. Sort keys are
// left out, as a lookup does not need them.
void DevGui_GetPathText(uint16_t handle, char *buffer, int size)
{
    buffer[0] = 0;
    // One slot for each node of the pool, so even the deepest chain fits.
    uint16_t chain[DEVGUI_MAX_MENUS];
    int depth = 0;
    for (uint16_t h = handle; h && depth < DEVGUI_MAX_MENUS; h = Node(h)->parent)
        chain[depth++] = h;
    for (int i = depth - 1; i >= 0; --i) {
        if (i != depth - 1)
            I_strncat(buffer, size, "/");
        I_strncat(buffer, size, Node(chain[i])->label);
    }
}

void DevGui_Init()
{
    DevGui_RegisterDvars();
    devguiGlob.freeList = 0;
    devguiGlob.freeCount = 0;
    // Runs downwards so that handle 1 ends up at the head of the free list and is given out first.
    // ReturnNode also counts freeCount up from 0 to DEVGUI_MAX_MENUS.
    for (int handle = DEVGUI_MAX_MENUS; handle >= 1; --handle)
        ReturnNode(static_cast<uint16_t>(handle));
    devguiGlob.root = DevMenuItem{};
    devguiGlob.isActive = false;
    devguiGlob.selected = 0;
    devguiGlob.editing = false;
    devguiGlob.waitingForKey = false;
    devguiGlob.editingKnot = false;
    devguiGlob.selectedComponent = -1;
    int width = 0;
    int height = 0;
    float aspect = 0.0f;
    CL_GetScreenDimensions(&width, &height, &aspect);
    devguiGlob.left = devguiGlob.top = ScreenInset();
    devguiGlob.right = width - devguiGlob.left;
    devguiGlob.bottom = height - devguiGlob.top;
    // For a screen 1280 wide with an inset of 40, left is 40 and right 1240, so the edit width is
    // 1200 * 3 / 4 = 900 and the list label width 225.
    devguiGlob.editWidth = (devguiGlob.right - devguiGlob.left) * 3 / 4;
    devguiGlob.listLabelWidth = devguiGlob.editWidth / 4;
    Cmd_AddCommand("devgui", DevGui_Toggle_f, &s_toggleCmd);
    static bool s_tracked;
    // DevGui_Init can run again after a shutdown, but the static block is reported to the memory
    // tracker once.
    if (!s_tracked) {
        track_static_alloc_internal(&devguiGlob, sizeof(devguiGlob), "devguiGlob", TRACK_DEBUG);
        s_tracked = true;
    }
    devguiGlob.initialised = true;
}

void DevGui_Shutdown()
{
    Cmd_RemoveCommand("devgui");
    // The root's first child leads to all the top-level menus through its siblings, so this one
    // call frees the whole tree with its command texts.
    DevGui_FreeMenu(devguiGlob.root.child.menu);
    devguiGlob.root = DevMenuItem{};
    devguiGlob.selected = 0;
    devguiGlob.isActive = false;
    devguiGlob.editing = false;
    devguiGlob.initialised = false;
}

// Puts a dvar at the path, making the menus above it. Adding the same dvar there again succeeds
// quietly; a node that holds anything else is left alone and an error printed. The node keeps the
// pointer, so the dvar has to outlive it.
void DevGui_AddDvar(const char *path, const dvar_t *dvar)
{
    if (!devguiGlob.initialised || !dvar)
        return;
    const uint16_t handle = ValidatedNode(path, true);
    DevMenuItem *item = handle ? Node(handle) : nullptr;
    if (item && (IsEmptyMenu(item) || (item->childType == DEV_CHILD_DVAR && item->child.dvar == dvar))) {
        item->childType = DEV_CHILD_DVAR;
        item->child.dvar = dvar;
        return;
    }
    if (!s_addRefusedWithMessage)
        Com_PrintError(CON_CHANNEL_DEVGUI,
                       "Path '%s' can't be used for dvar '%s' because it is already used for something else.\n", path,
                       dvar->name);
}

// Adds a dvar as one row of a list that is edited as a whole. The first item turns its parent menu
// into a dvar list, which is possible only while the parent's other children are dvars. A node
// made for a refused item is removed again.
void DevGui_AddDvarListItem(const char *path, const dvar_t *dvar)
{
    if (!devguiGlob.initialised || !dvar || !path || !DevGui_IsPathValid(path))
        return;
    // Checked before anything is made: a list item needs a parent menu, and lists do not nest.
    const uint16_t existing = DevGui_ResolvePath(path, false);
    // Looks for an existing node first, so that the refusals below know whether there is a new
    // node to take back. The last argument lets a new node join a parent that is already a dvar
    // list.
    const uint16_t handle = existing ? existing : DevGui_ResolvePath(path, true, true);
    if (!handle)
        return;
    DevMenuItem *item = Node(handle);
    const uint16_t parent = item->parent;
    if (!parent) {
        Com_PrintError(CON_CHANNEL_DEVGUI, "dvar_list items must have a parent: '%s'\n", path);
        if (!existing)
            DevGui_RemovePath(path);
        return;
    }
    const uint16_t grandparent = Node(parent)->parent;
    if (Node(grandparent)->childType == DEV_CHILD_DVAR_LIST || Node(parent)->childType == DEV_CHILD_DVAR ||
        Node(parent)->childType == DEV_CHILD_CMD || Node(parent)->childType == DEV_CHILD_GRAPH) {
        Com_PrintError(CON_CHANNEL_DEVGUI, "Can't have a dvar_list within another dvar_list: '%s'\n", path);
        if (!existing)
            DevGui_RemovePath(path);
        return;
    }
    // The other children of the parent must be dvars too.
    for (uint16_t h = Node(parent)->child.menu; h; h = Node(h)->nextSibling) {
        // The item itself is skipped because a node just made is still an empty menu, not a dvar.
        if (h != handle && Node(h)->childType != DEV_CHILD_DVAR) {
            Com_PrintError(CON_CHANNEL_DEVGUI, "Path '%s' can't be a dvar_list item: '%s' is not a dvar.\n", path,
                           Node(h)->label);
            if (!existing)
                DevGui_RemovePath(path);
            return;
        }
    }
    // A menu that already has rows is not replaced, since overwriting its child link would lose
    // them from the pool.
    if (IsMenuLike(item) && item->child.menu) {
        Com_PrintError(CON_CHANNEL_DEVGUI,
                       "Path '%s' can't be used for dvar '%s' because it is already used for something else.\n", path,
                       dvar->name);
        return;
    }
    // The node owns its command text, so it is released before the dvar takes its place.
    if (item->childType == DEV_CHILD_CMD && item->child.command)
        FreeString(item->child.command);
    item->childType = DEV_CHILD_DVAR;
    item->child.dvar = dvar;
    // From here on an ordinary add can make no new child in this menu; only another list item can.
    Node(parent)->childType = DEV_CHILD_DVAR_LIST;
}

void DevGui_AddCommand(const char *path, const char *text)
{
    if (!devguiGlob.initialised || !text)
        return;
    const uint16_t handle = ValidatedNode(path, true);
    DevMenuItem *item = handle ? Node(handle) : nullptr;
    if (item && (IsEmptyMenu(item) || (item->childType == DEV_CHILD_CMD && item->child.command == text))) {
        if (item->childType == DEV_CHILD_CMD && item->child.command)
            FreeString(item->child.command);
        item->childType = DEV_CHILD_CMD;
        item->child.command = CopyString(text);
        return;
    }
    if (!s_addRefusedWithMessage)
        Com_PrintError(CON_CHANNEL_DEVGUI,
                       "Path '%s' can't be used for command '%s' because it is already used for something else.\n",
                       path, text);
}

// knots and knotCount are pointers into the owner's data, and the graph is kept by pointer, so all
// of it must live as long as the node. The count itself can change later, which is why EditGraph
// checks it on each key.
void DevGui_AddGraph(const char *path, DevGraph *graph)
{
    if (!devguiGlob.initialised || !graph || !graph->knots || !graph->knotCount || graph->knotCountMax <= 0 || !path)
        return;
    const uint16_t handle = ValidatedNode(path, true);
    DevMenuItem *item = handle ? Node(handle) : nullptr;
    if (item && (IsEmptyMenu(item) || (item->childType == DEV_CHILD_GRAPH && item->child.graph == graph))) {
        item->childType = DEV_CHILD_GRAPH;
        item->child.graph = graph;
        return;
    }
    if (!s_addRefusedWithMessage)
        Com_PrintError(CON_CHANNEL_DEVGUI,
                       "Path '%s' can't be used for a graph because it is already used for something else.\n", path);
}

// A malformed path gives false and also prints the error from the path check.
bool DevGui_PathExists(const char *path)
{
    return devguiGlob.initialised && ValidatedNode(path, false) != 0;
}

// Removes the node with everything below it. The menus above it stay, even when they end up empty.
void DevGui_RemovePath(const char *path)
{
    if (!devguiGlob.initialised)
        return;
    const uint16_t handle = ValidatedNode(path, false);
    if (!handle)
        return;
    DevMenuItem *item = Node(handle);
    DevMenuItem *parent = Node(item->parent);
    // The first child of a dvar list is kept, so a list does not become empty this way.
    if (parent->childType == DEV_CHILD_DVAR_LIST && parent->child.menu == handle) {
        Com_PrintError(CON_CHANNEL_DEVGUI, "Can't remove '%s': the first item of a dvar_list stays.\n", path);
        return;
    }
    if (item->prevSibling)
        Node(item->prevSibling)->nextSibling = item->nextSibling;
    else
        parent->child.menu = item->nextSibling;
    if (item->nextSibling)
        Node(item->nextSibling)->prevSibling = item->prevSibling;
    // DevGui_FreeMenu goes on to later siblings, so without this the rows after the removed one
    // would be freed too.
    item->nextSibling = 0;
    item->prevSibling = 0;
    DevGui_FreeMenu(handle);
}

// A command at the path is run at once, without opening the menu. Otherwise the menu opens at the
// node: a dvar list, graph or editable dvar goes straight into editing, and a plain menu is
// entered at its first row.
void DevGui_OpenPath(const char *path)
{
    if (!devguiGlob.initialised)
        return;
    const uint16_t handle = ValidatedNode(path, false);
    if (!handle)
        return;
    DevMenuItem *item = Node(handle);
    if (item->childType == DEV_CHILD_CMD) {
        RunCommand(item);
        return;
    }
    devguiGlob.isActive = true;
    devguiGlob.selected = handle;
    devguiGlob.editing = DevGui_IsItemEditable(item);
    if (item->childType == DEV_CHILD_MENU && !devguiGlob.editing)
        devguiGlob.selected = item->child.menu;
    devguiGlob.selectedComponent = 0;
}

bool DevGui_IsActive()
{
    return devguiGlob.isActive;
}

void DevGui_Toggle_f()
{
    if (!devguiGlob.root.child.menu)
        return;
    // Only without a selection is one looked for, starting in the first top-level menu; if that
    // has no rows, nothing opens. A selection kept from before is left alone, so closing and
    // reopening returns to the same row.
    if (!devguiGlob.selected) {
        devguiGlob.selected = devguiGlob.root.child.menu;
        DevGui_EnterTopMenu();
        if (!devguiGlob.selected)
            return;
    }
    devguiGlob.isActive = !devguiGlob.isActive;
}

// Moves a selection on a top-level menu down to its remembered row. A selection that already has a
// parent is left as it is.
void DevGui_EnterTopMenu()
{
    const uint16_t selected = devguiGlob.selected;
    if (!selected || Node(selected)->parent)
        return;
    const DevMenuItem *top = Node(selected);
    // An empty top-level menu has nothing to select.
    devguiGlob.selected = IsMenuLike(top) ? top->child.menu : 0;
    if (devguiGlob.selected)
        DevGui_AdvanceSelection(top->selectedChild);
}

// Moves the selection up to count siblings on. When the rows run out it stays on the last one and
// 0 is returned: from the first of three rows, a count of 5 selects the third and returns 0, while
// a count of 2 selects and returns the third.
uint16_t DevGui_AdvanceSelection(int count)
{
    uint16_t handle = devguiGlob.selected;
    for (int i = 0; i < count && handle; ++i) {
        const uint16_t next = Node(handle)->nextSibling;
        if (!next)
            return 0;
        handle = next;
        devguiGlob.selected = handle;
    }
    return handle;
}

void DevGui_KeyBindEvent(int key)
{
    if (!devguiGlob.waitingForKey)
        return;
    // Cleared before any check, so one key ends the wait even when it is refused.
    devguiGlob.waitingForKey = false;
    if (key == KEY_ESCAPE)
        return;
    if (key == KEY_TAB || key == KEY_F1) {
        Com_PrintError(CON_CHANNEL_DEVGUI, "Can't rebind 'tab' or 'F1'\n");
        return;
    }
    uint16_t handle = devguiGlob.selected;
    if (!handle)
        return;
    const DevMenuItem *item = Node(handle);
    // On a submenu row, or a dvar that is only highlighted, the bind is for the menu around it. A
    // dvar being edited, a command, a graph or a dvar list is bound by its own path.
    if (item->parent && (item->childType == DEV_CHILD_MENU || (item->childType == DEV_CHILD_DVAR && !devguiGlob.editing)))
        handle = item->parent;
    char path[DEVGUI_MAX_PATH + 1];
    DevGui_GetPathText(handle, path, sizeof(path));
    Key_SetCommandText(Com_LocalClients_GetPrimaryOrFirst(), key, va("devgui_open \"%s\"", path));
}

namespace {

// What a key does in the shown menu, keyboard and gamepad alike; the index is the button byte the
// drawing reads.
enum DevGuiButton : int {
    // Not a valid index into the button bytes; DevGui_KeyEvent returns before using it.
    DEVGUI_BUTTON_NONE = -1,
    DEVGUI_BUTTON_UP = 0,
    DEVGUI_BUTTON_DOWN = 1,
    DEVGUI_BUTTON_LEFT = 2,
    DEVGUI_BUTTON_RIGHT = 3,
    DEVGUI_BUTTON_CONFIRM = 4,
    DEVGUI_BUTTON_CANCEL = 5,
    DEVGUI_BUTTON_BIND = 6,
    DEVGUI_BUTTON_PREV_MENU = 7, // also adds a graph knot
    DEVGUI_BUTTON_NEXT_MENU = 8, // also removes a graph knot
    DEVGUI_BUTTON_EDIT_KNOT = 9,
    DEVGUI_BUTTON_SAVE = 10,
};

DevGuiButton ButtonOfKey(int key)
{
    switch (key) {
    case KEYNUM_UPARROW: case KEYNUM_KP_UPARROW: case 20:
        return DEVGUI_BUTTON_UP;
    case KEYNUM_DOWNARROW: case KEYNUM_KP_DOWNARROW: case 21:
        return DEVGUI_BUTTON_DOWN;
    case KEYNUM_LEFTARROW: case KEYNUM_KP_LEFTARROW: case 22:
        return DEVGUI_BUTTON_LEFT;
    case KEYNUM_RIGHTARROW: case KEYNUM_KP_RIGHTARROW: case 23:
        return DEVGUI_BUTTON_RIGHT;
    case KEYNUM_ENTER: case KEYNUM_KP_ENTER: case 1: // A
        return DEVGUI_BUTTON_CONFIRM;
    case KEYNUM_ESCAPE: case KEYNUM_BACKSPACE: case 2: // B
        return DEVGUI_BUTTON_CANCEL;
    case 'b': case 3: // X
        return DEVGUI_BUTTON_BIND;
    case KEYNUM_PGUP: case KEYNUM_INS: case 5: // left shoulder
        return DEVGUI_BUTTON_PREV_MENU;
    case KEYNUM_PGDN: case KEYNUM_DEL: case 6: // right shoulder
        return DEVGUI_BUTTON_NEXT_MENU;
    case KEYNUM_SPACE: case 4: // Y
        return DEVGUI_BUTTON_EDIT_KNOT;
    case 's': case 14: // START
        return DEVGUI_BUTTON_SAVE;
    default:
        return DEVGUI_BUTTON_NONE;
    }
}

int SiblingIndex(uint16_t handle)
{
    int index = 0;
    for (uint16_t h = Node(handle)->prevSibling; h; h = Node(h)->prevSibling)
        ++index;
    return index;
}

// A top-level menu remembers the row last highlighted under it, to come back to it.
void Select(uint16_t handle)
{
    devguiGlob.selected = handle;
    const uint16_t parent = Node(handle)->parent;
    // The remembered row is one byte, so row 300 is kept as 255 instead of wrapping round to 44.
    // Deeper menus remember nothing.
    if (parent && !Node(parent)->parent)
        Node(parent)->selectedChild = static_cast<uint8_t>(std::min(SiblingIndex(handle), 255));
}

// The top-level menu a step before or after the one the selection is under, entered at its
// remembered row; top-level menus without rows are passed over.
void SwitchTopMenu(bool forward)
{
    uint16_t top = devguiGlob.selected;
    while (top && Node(top)->parent)
        top = Node(top)->parent;
    if (!top)
        return;
    // There is no wrapping: past the first or last top-level menu the selection stays where it is.
    for (uint16_t h = forward ? Node(top)->nextSibling : Node(top)->prevSibling; h;
         h = forward ? Node(h)->nextSibling : Node(h)->prevSibling) {
        if (IsMenuLike(Node(h)) && Node(h)->child.menu) {
            // DevGui_EnterTopMenu works on the current selection, so the top-level menu itself is
            // selected for a moment.
            devguiGlob.selected = h;
            DevGui_EnterTopMenu();
            return;
        }
    }
}

// Handles a button while no row is being edited. The caller makes sure that something is selected,
// as handle 0 would give the root.
void Browse(DevGuiButton button)
{
    const uint16_t selected = devguiGlob.selected;
    DevMenuItem *item = Node(selected);
    switch (button) {
    case DEVGUI_BUTTON_UP:
        if (item->prevSibling)
            Select(item->prevSibling);
        return;
    case DEVGUI_BUTTON_DOWN:
        if (item->nextSibling)
            Select(item->nextSibling);
        return;
    case DEVGUI_BUTTON_RIGHT:
    case DEVGUI_BUTTON_CONFIRM:
        // Right opens menus and starts editing, but only confirm runs a command, so moving
        // sideways does not set one off.
        if (item->childType == DEV_CHILD_CMD) {
            if (button == DEVGUI_BUTTON_CONFIRM)
                RunCommand(item);
        } else if (DevGui_IsItemEditable(item)) {
            devguiGlob.editing = true;
            devguiGlob.selectedComponent = 0;
        } else if (item->childType == DEV_CHILD_MENU && item->child.menu) {
            Select(item->child.menu);
        }
        return;
    case DEVGUI_BUTTON_LEFT:
    case DEVGUI_BUTTON_CANCEL:
        // A top-level menu is left only for another one.
        if (item->parent && Node(item->parent)->parent)
            Select(item->parent);
        return;
    case DEVGUI_BUTTON_PREV_MENU:
    case DEVGUI_BUTTON_NEXT_MENU:
        SwitchTopMenu(button == DEVGUI_BUTTON_NEXT_MENU);
        return;
    case DEVGUI_BUTTON_BIND:
        devguiGlob.waitingForKey = true;
        return;
    default:
        return;
    }
}

// One step is a hundredth of the range: with 0 to 50 it is 0.5, and 49.8 stepped up gives 50.3,
// clamped to 50. When the range is too wide for a float, max - min is infinite and the step is 1.
// A result that is not finite leaves the value unchanged.
float StepFloat(float value, float min, float max, int direction)
{
    const float range = max - min;
    const float step = std::isfinite(range) && range > 0.0f ? range / 100.0f : 1.0f;
    const float next = value + step * static_cast<float>(direction);
    return std::isfinite(next) ? std::clamp(next, min, max) : value;
}

// One step of the edited component's latched value, set as a console change would be, so that
// read-only, write-protected and cheat dvars keep their checks.
void StepDvar(const dvar_t *dvar, int component, int direction)
{
    const DvarValue &value = dvar->latched;
    const DvarSetSource source = DVAR_SOURCE_EXTERNAL;
    switch (dvar->type) {
    // Left and right both flip a bool; the direction does not matter.
    case DVAR_TYPE_BOOL:
        Dvar_SetBoolFromSource(dvar, !value.enabled, source);
        return;
    case DVAR_TYPE_INT: {
        // Added in 64 bits so that a step from the largest int does not overflow before the clamp.
        const int64_t next = static_cast<int64_t>(value.integer) + direction;
        Dvar_SetIntFromSource(dvar,
                              static_cast<int>(std::clamp<int64_t>(next, dvar->domain.integer.min,
                                                                   dvar->domain.integer.max)),
                              source);
        return;
    }
    case DVAR_TYPE_ENUM: {
        const int count = dvar->domain.enumeration.stringCount;
        // With no strings the upper bound would be -1, below the lower one, which std::clamp does
        // not allow.
        if (count > 0)
            Dvar_SetIntFromSource(dvar, std::clamp(value.integer + direction, 0, count - 1), source);
        return;
    }
    case DVAR_TYPE_FLOAT:
        Dvar_SetFloatFromSource(dvar, StepFloat(value.value, dvar->domain.value.min, dvar->domain.value.max, direction),
                                source);
        return;
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
    case DVAR_TYPE_LINEAR_COLOR_RGB:
    case DVAR_TYPE_COLOR_XYZ: {
        // The setters take the whole vector, so the other components are copied and written back
        // unchanged.
        float v[4] = {value.vector[0], value.vector[1], value.vector[2], value.vector[3]};
        const int c = std::clamp(component, 0, 3);
        v[c] = StepFloat(v[c], dvar->domain.vector.min, dvar->domain.vector.max, direction);
        if (dvar->type == DVAR_TYPE_FLOAT_2)
            Dvar_SetVec2FromSource(dvar, v[0], v[1], source);
        else if (dvar->type == DVAR_TYPE_FLOAT_4)
            Dvar_SetVec4FromSource(dvar, v[0], v[1], v[2], v[3], source);
        else
            Dvar_SetVec3FromSource(dvar, v[0], v[1], v[2], source);
        return;
    }
    case DVAR_TYPE_COLOR: {
        float v[4];
        // Colours are stored as bytes but stepped in 0 to 1. A step of 0.01 is about 2.55 byte
        // levels, so it is larger than one level.
        for (int i = 0; i < 4; ++i)
            v[i] = static_cast<float>(value.color[i]) / 255.0f;
        const int c = std::clamp(component, 0, 3);
        v[c] = StepFloat(v[c], 0.0f, 1.0f, direction);
        Dvar_SetColorFromSource(dvar, v[0], v[1], v[2], v[3], source);
        return;
    }
    default:
        return;
    }
}

// The dvar the component belongs to, and the component's index within that dvar.
const dvar_t *EditedComponent(const DevMenuItem *item, int *component)
{
    *component = devguiGlob.selectedComponent;
    if (item->childType == DEV_CHILD_DVAR)
        return item->child.dvar;
    // Skips whole dvars until the index falls inside one. For a list of a bool and a three-float
    // dvar, component 2 passes the bool, becomes 1 and names the second float of the other dvar.
    for (uint16_t h = item->child.menu; h; h = Node(h)->nextSibling) {
        const int count = DevGui_GetComponentCount(Node(h));
        if (*component < count)
            return Node(h)->childType == DEV_CHILD_DVAR ? Node(h)->child.dvar : nullptr;
        *component -= count;
    }
    return nullptr;
}

void EditGraph(DevGraph *graph, DevGuiButton button)
{
    // Both references point into the graph, so the edits below change the owner's data directly.
    int &count = *graph->knotCount;
    if (count < 1 || count > graph->knotCountMax)
        return;
    int &knot = graph->selectedKnot;
    // The owner may have removed knots since the last key, so the selection is brought back into
    // range first.
    knot = std::clamp(knot, 0, count - 1);
    constexpr float kStep = 0.01f;
    switch (button) {
    case DEVGUI_BUTTON_EDIT_KNOT:
        devguiGlob.editingKnot = !devguiGlob.editingKnot;
        return;
    case DEVGUI_BUTTON_PREV_MENU: // add a knot halfway to the next one
        // Needs room for one more and a knot to the right, so nothing is added after the last one.
        // With knots at x 0 and 1 and the first selected, the second moves to index 2, the new one
        // gets x 0.5 at index 1 and becomes the selection.
        if (count < graph->knotCountMax && knot + 1 < count) {
            // Copies from the end backwards, so that no knot is overwritten before it has been
            // moved.
            for (int i = count; i > knot + 1; --i) {
                graph->knots[i][0] = graph->knots[i - 1][0];
                graph->knots[i][1] = graph->knots[i - 1][1];
            }
            graph->knots[knot + 1][0] = (graph->knots[knot][0] + graph->knots[knot + 2][0]) * 0.5f;
            graph->knots[knot + 1][1] = (graph->knots[knot][1] + graph->knots[knot + 2][1]) * 0.5f;
            ++count;
            ++knot;
        }
        return;
    case DEVGUI_BUTTON_NEXT_MENU: // remove an inner knot; the two ends stay
        if (knot > 0 && knot + 1 < count) {
            for (int i = knot; i + 1 < count; ++i) {
                graph->knots[i][0] = graph->knots[i + 1][0];
                graph->knots[i][1] = graph->knots[i + 1][1];
            }
            --count;
            --knot;
        }
        return;
    case DEVGUI_BUTTON_SAVE:
        if (graph->eventCallback)
            graph->eventCallback(graph, DEVGUI_GRAPH_EVENT_SAVE, Com_LocalClients_GetPrimaryOrFirst());
        return;
    default:
        break;
    }
    // Until a knot is taken hold of, left and right only choose which one is selected.
    if (!devguiGlob.editingKnot) {
        if (button == DEVGUI_BUTTON_LEFT && knot > 0)
            --knot;
        else if (button == DEVGUI_BUTTON_RIGHT && knot + 1 < count)
            ++knot;
        return;
    }
    // A knot moves within [0, 1], and never past its neighbours; the ends keep their x.
    float *k = graph->knots[knot];
    if (button == DEVGUI_BUTTON_UP || button == DEVGUI_BUTTON_DOWN) {
        k[1] = std::clamp(k[1] + (button == DEVGUI_BUTTON_UP ? kStep : -kStep), 0.0f, 1.0f);
    } else if ((button == DEVGUI_BUTTON_LEFT || button == DEVGUI_BUTTON_RIGHT) && knot > 0 && knot + 1 < count) {
        const float x = k[0] + (button == DEVGUI_BUTTON_RIGHT ? kStep : -kStep);
        // Clamping to both neighbours keeps the knots ordered by x; two of them may end up at the
        // same x.
        k[0] = std::clamp(x, graph->knots[knot - 1][0], graph->knots[knot + 1][0]);
    }
}

// Handles a button while the selected row is being edited. Cancel and bind work the same for all
// rows; after that a graph goes to EditGraph, and dvars and dvar lists step by component.
void Edit(DevGuiButton button)
{
    DevMenuItem *item = Node(devguiGlob.selected);
    if (button == DEVGUI_BUTTON_CANCEL) {
        devguiGlob.editing = false;
        devguiGlob.editingKnot = false;
        return;
    }
    if (button == DEVGUI_BUTTON_BIND) {
        devguiGlob.waitingForKey = true;
        return;
    }
    if (item->childType == DEV_CHILD_GRAPH) {
        if (item->child.graph && item->child.graph->knotCount)
            EditGraph(item->child.graph, button);
        return;
    }
    const int components = DevGui_GetComponentCount(item);
    switch (button) {
    case DEVGUI_BUTTON_UP:
        devguiGlob.selectedComponent = std::max(devguiGlob.selectedComponent - 1, 0);
        return;
    case DEVGUI_BUTTON_DOWN:
        devguiGlob.selectedComponent = std::min(devguiGlob.selectedComponent + 1, components - 1);
        return;
    case DEVGUI_BUTTON_LEFT:
    case DEVGUI_BUTTON_RIGHT: {
        int component = 0;
        if (const dvar_t *dvar = EditedComponent(item, &component))
            StepDvar(dvar, component, button == DEVGUI_BUTTON_RIGHT ? 1 : -1);
        return;
    }
    default:
        return;
    }
}

} // namespace

void DevGui_KeyEvent(int key, bool down)
{
    if (!devguiGlob.isActive)
        return;
    // Comes before the button lookup, so keys with no menu meaning can be bound too. Releases go
    // past it and still clear their button byte.
    if (down && devguiGlob.waitingForKey) {
        DevGui_KeyBindEvent(key);
        return;
    }
    const DevGuiButton button = ButtonOfKey(key);
    if (button == DEVGUI_BUTTON_NONE)
        return;
    // Recorded for press and release alike, before the selection test; the actions below follow
    // presses only.
    devguiGlob.buttons[button] = down ? 1 : 0;
    if (!down || !devguiGlob.selected)
        return;
    if (devguiGlob.editing)
        Edit(button);
    else
        Browse(button);
}

void DevGui_SetMousePos(int x, int y)
{
    devguiGlob.mousePos[0] = static_cast<float>(x);
    devguiGlob.mousePos[1] = static_cast<float>(y);
}

bool DevGui_IsButtonDown(int button)
{
    return button >= 0 && button < static_cast<int>(sizeof(devguiGlob.buttons)) && devguiGlob.buttons[button];
}

// Null for 0 and for handles beyond the pool, unlike Node, which gives the root for 0.
DevMenuItem *DevGui_GetMenu(uint16_t handle)
{
    return handle >= 1 && handle <= DEVGUI_MAX_MENUS ? &devguiGlob.menus[handle - 1] : nullptr;
}

// 0 stands both for a top-level menu and for a handle that names no node.
uint16_t DevGui_GetParent(uint16_t handle)
{
    const DevMenuItem *item = DevGui_GetMenu(handle);
    return item ? item->parent : 0;
}

// Compares labels without regard to case, so "Draw" and "draw" are the same child. Parent 0
// searches the top-level menus; a leaf has no children and gives 0.
uint16_t DevGui_FindChild(uint16_t parent, const char *label)
{
    const DevMenuItem *item = Node(parent);
    if (!IsMenuLike(item))
        return 0;
    for (uint16_t h = item->child.menu; h; h = Node(h)->nextSibling) {
        if (!I_stricmp(Node(h)->label, label))
            return h;
    }
    return 0;
}

// Strings, and enums without any value, are left out because StepDvar has no step to make for
// them.
bool DevGui_IsItemEditable(const DevMenuItem *item)
{
    switch (item->childType) {
    case DEV_CHILD_DVAR_LIST:
    case DEV_CHILD_GRAPH:
        return true;
    case DEV_CHILD_DVAR: {
        const dvar_t *dvar = item->child.dvar;
        return dvar && dvar->type != DVAR_TYPE_STRING &&
               !(dvar->type == DVAR_TYPE_ENUM && dvar->domain.enumeration.stringCount <= 0);
    }
    default:
        return false;
    }
}

// The number of values the up and down buttons can reach while editing. A list adds up its items:
// a bool, a three-float dvar and a colour give 1 + 3 + 4 = 8. EditedComponent relies on the same
// counts to find the dvar.
int DevGui_GetComponentCount(const DevMenuItem *item)
{
    if (item->childType == DEV_CHILD_DVAR_LIST) {
        int count = 0;
        for (uint16_t h = item->child.menu; h; h = Node(h)->nextSibling)
            count += DevGui_GetComponentCount(Node(h));
        return count;
    }
    if (item->childType != DEV_CHILD_DVAR || !item->child.dvar)
        return 1;
    switch (item->child.dvar->type) {
    case DVAR_TYPE_FLOAT_2:
        return 2;
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_LINEAR_COLOR_RGB:
    case DVAR_TYPE_COLOR_XYZ:
        return 3;
    case DVAR_TYPE_FLOAT_4:
    case DVAR_TYPE_COLOR:
        return 4;
    default:
        return 1;
    }
}

const dvar_t *DevGui_GetEditDvar(const DevMenuItem *item)
{
    if (item->childType == DEV_CHILD_DVAR)
        return item->child.dvar;
    if (item->childType != DEV_CHILD_DVAR_LIST)
        return nullptr;
    uint16_t h = item->child.menu;
    for (int i = 0; i < devguiGlob.selectedComponent && h && Node(h)->nextSibling; ++i)
        h = Node(h)->nextSibling;
    return h && Node(h)->childType == DEV_CHILD_DVAR ? Node(h)->child.dvar : nullptr;
}

// Exact comparison with no tolerance: 0 and -0 are equal, and a NaN in either vector makes the
// result false.
bool Vec4Equal(const float *a, const float *b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// Zero counts as positive, -0 included, so the result is 1 or -1 and not 0.
float FloatSign(float x)
{
    return x >= 0.0f ? 1.0f : -1.0f;
}
