/*
 * Builds and serves the table that gives the effect for an impact type (row) on a surface or flesh
 * type (column). CG_RegisterImpactEffects takes the table from the fast file, or from the hunk
 * when it was built before, or else reads it from csv files. For these, CG_BuildImpactFileList
 * flattens the tree of includes into one list, CG_ParseImpactEffects fills a table of names from
 * the list's end to its start, and the names are then registered as effects. CG_GetImpactEffect
 * answers null until a table is handed to CG_SetImpactEffects.
 */
#include "cgame/cg_impact_effects.h"

#include <cstring>
#include <memory>

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "EffectsCore/fx_load.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/com_surfacetypes.h"
#include "universal/q_shared.h"

namespace {

constexpr int kPrintChannel = 20;
// The surface column that flesh columns without an effect of their own fall back on.
constexpr int kFleshSurface = 7;
// A map's table built from its files stays in the hunk's file-data table while its hunk memory
// lives: the client game started again on the map finds it there.
constexpr int FILE_DATA_KIND_IMPACT_EFFECTS = 43;

// Has the shape of an allocation callback, as it is also handed to Hunk_SetDataForFile.
void *ImpactAlloc(int size)
{
    return Hunk_AllocAlign(size, 4, "CG_RegisterImpactEffects", 0);
}

ImpactFx *s_impactFx;

// A name's position is its row in the table and the impact type that CG_GetImpactEffect expects,
// so the order must match those numbers: "bullet_small_exit" is row 1.
const char *const kImpactTypeNames[IMPACT_TYPE_COUNT] = {
    "bullet_small_normal", "bullet_small_exit",  "bullet_small_underwater", "bullet_large_normal",
    "bullet_large_exit",   "shotgun_normal",     "shotgun_exit",            "bullet_ap_normal",
    "bullet_ap_exit",      "bullet_xtreme_normal", "bullet_xtreme_exit",    "grenade_bounce",
    "grenade_explode",     "rocket_explode",     "rocket_explode_xtreme",   "projectile_dud",
    "mortar_shell",        "tank_shell",         "physics_impact",          "bolt",
    "blade"};

// The position is the index into an entry's flesh array. In the name table these columns come
// after all the surface columns.
const char *const kFleshTypeNames[IMPACT_FLESH_TYPES] = {"flesh_body_nonfatal", "flesh_body_fatal",
                                                         "flesh_head_nonfatal", "flesh_head_fatal"};

int ImpactTypeFromName(const char *name)
{
    for (int i = 0; i < IMPACT_TYPE_COUNT; ++i) {
        if (!I_stricmp(name, kImpactTypeNames[i]))
            return i;
    }
    return -1;
}

int FleshTypeFromName(const char *name)
{
    for (int i = 0; i < IMPACT_FLESH_TYPES; ++i) {
        if (!I_stricmp(name, kFleshTypeNames[i]))
            return i;
    }
    return -1;
}

int SurfaceTypeFromName(const char *name)
{
    for (int i = 0; i < IMPACT_SURFACE_COLUMNS; ++i) {
        if (!I_stricmp(name, Com_SurfaceTypeToName(i)))
            return i;
    }
    return -1;
}

// A file read whole; false when it does not exist.
bool ReadText(const std::string &name, std::string *text)
{
    void *buffer = nullptr;
    const int length = FS_ReadFile(name.c_str(), &buffer);
    // An empty file that was read is no failure: it gives an empty text and true.
    if (length < 0 || !buffer)
        return false;
    // Copied by length and not up to a NUL, since ForEachLine deals with those.
    text->assign(static_cast<const char *>(buffer), static_cast<size_t>(length));
    FS_FreeFile(buffer);
    return true;
}

// The comma-separated fields of one line, blanks around them and surrounding quotes removed.
std::vector<std::string> SplitLine(const char *begin, const char *end)
{
    std::vector<std::string> fields;
    const char *p = begin;
    while (true) {
        const char *comma = p;
        while (comma < end && *comma != ',')
            ++comma;
        const char *a = p;
        const char *b = comma;
        // Carriage returns count as blanks, so lines that end in CR LF leave none in the last
        // field.
        while (a < b && (*a == ' ' || *a == '\t' || *a == '\r'))
            ++a;
        while (b > a && (b[-1] == ' ' || b[-1] == '\t' || b[-1] == '\r'))
            --b;
        // Needs two characters, so that a single quote mark is not taken as both the opening and
        // the closing one. Blanks inside the quotes stay.
        if (b - a >= 2 && *a == '"' && b[-1] == '"') {
            ++a;
            --b;
        }
        fields.emplace_back(a, b);
        if (comma >= end)
            break;
        p = comma + 1;
    }
    return fields;
}

// Hands each line's fields to the callback until it returns false. The last line needs no line
// break, and a line break at the very end adds no empty line. Stopping is not reported back, so
// callers keep their own success flag.
template <class Fn> void ForEachLine(const std::string &text, Fn &&fn)
{
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end) {
        const char *eol = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol)
            eol = end;
        // A NUL ends the text as it would end a string.
        const char *nul = static_cast<const char *>(memchr(p, 0, static_cast<size_t>(eol - p)));
        if (nul) {
            if (!fn(SplitLine(p, nul)))
                return;
            return;
        }
        if (!fn(SplitLine(p, eol)))
            return;
        p = eol + 1;
    }
}

bool GetIncludes(const std::string &file, std::vector<std::string> *includes, bool *fileMissing)
{
    std::string text;
    if (!ReadText(file, &text)) {
        // A missing file fails the whole load (the start-up's drop), not only this list.
        Com_PrintError(kPrintChannel, "Error: FX include file '%s' not found\n", file.c_str());
        if (fileMissing)
            *fileMissing = true;
        return false;
    }
    bool ok = true;
    ForEachLine(text, [&](const std::vector<std::string> &fields) {
        // A non-zero comparison means a different word: table rows, blanks and comments are passed
        // over here and left to the parser.
        if (I_stricmp(fields[0].c_str(), "include"))
            return true;
        if (fields.size() < 2 || fields[1].empty()) {
            Com_PrintError(kPrintChannel, "'import' must be followed by a csv path in '%s'\n", file.c_str());
            ok = false;
            return false;
        }
        if (static_cast<int>(includes->size()) >= IMPACT_INCLUDE_LIMIT) {
            Com_PrintError(kPrintChannel, "Reached include file limit of %d in '%s'\n", IMPACT_INCLUDE_LIMIT,
                           file.c_str());
            ok = false;
            return false;
        }
        includes->push_back(fields[1]);
        return true;
    });
    return ok;
}

// Inserts the name before the given position and moves the later files back. Names already in the
// list are accepted again.
bool AddImpactFile(std::vector<std::string> *files, int index, const std::string &name)
{
    if (static_cast<int>(files->size()) >= IMPACT_FILE_LIMIT) {
        Com_PrintError(kPrintChannel, "Error: File limit of %d reached while adding impact file '%s' to list.\n",
                       IMPACT_FILE_LIMIT, name.c_str());
        return false;
    }
    if (index < 0 || index >= IMPACT_FILE_LIMIT) {
        Com_PrintError(kPrintChannel, "Error: Invalid index %d received while adding impact file '%s' to list.\n",
                       index, name.c_str());
        return false;
    }
    if (name.empty()) {
        Com_PrintError(kPrintChannel, "Error: Invalid length (%d) for '%s'\n", 0, name.c_str());
        return false;
    }
    // A position past the end appends, which keeps the insert iterator valid.
    if (index > static_cast<int>(files->size()))
        index = static_cast<int>(files->size());
    files->insert(files->begin() + index, name);
    return true;
}

} // namespace

const char *CG_GetFleshTypeName(int fleshType)
{
    return fleshType >= 0 && fleshType < IMPACT_FLESH_TYPES ? kFleshTypeNames[fleshType] : "";
}

// The list starts with the root file and grows while it is walked. If A includes B and C, and B
// includes D, it goes from A to A B C to A B D C. Parsed from the end, D then overrides C, B
// overrides D, and A overrides them all. Files that include each other in a circle keep adding
// names until the file limit ends the build with a failure.
bool CG_BuildImpactFileList(const char *rootName, std::vector<std::string> *files, bool *fileMissing)
{
    files->clear();
    if (!AddImpactFile(files, 0, rootName ? rootName : "")) {
        Com_PrintError(kPrintChannel, "Error: Unable to add '%s' to impact file list.\n", rootName ? rootName : "");
        return false;
    }
    // The size is read again on each pass, so files inserted during the walk have their own
    // includes searched too. The name is looked up by index each time, as an insert can move the
    // strings.
    for (size_t i = 0; i < files->size(); ++i) {
        std::vector<std::string> includes;
        if (!GetIncludes((*files)[i], &includes, fileMissing)) {
            Com_PrintError(kPrintChannel, "Error: Unable to get includes for '%s'\n", (*files)[i].c_str());
            return false;
        }
        // The includes follow their file in file order, so that parsing from the last file back
        // lets the first include win over later ones, and the file over all of them.
        for (size_t k = 0; k < includes.size(); ++k) {
            const std::string &include = includes[k];
            if (!AddImpactFile(files, static_cast<int>(i + 1 + k), include)) {
                Com_PrintError(kPrintChannel, "Error: Unable to add '%s' to impact file list.\n", include.c_str());
                return false;
            }
        }
    }
    return true;
}

// Adds one file's rows to the names already collected and overwrites cells that are set, so a
// later line wins over an earlier one, and this file over those parsed before it. The first bad
// line stops the parse, but the rows before it stay in the table.
bool CG_ParseImpactEffectsText(const char *text, const char *fileName, ImpactNameTable *names)
{
    bool ok = true;
    // Filled just before the parse is stopped as failed, and printed only in that case. Longer
    // messages are cut to fit.
    char message[256];
    ForEachLine(text, [&](const std::vector<std::string> &fields) {
        const std::string &first = fields[0];
        if (first.empty() || first[0] == '#' || first == "include")
            return true;
        const int row = ImpactTypeFromName(first.c_str());
        if (row < 0) {
            snprintf(message, sizeof(message), "unknown effect type '%s' in first column of file '%s'", first.c_str(),
                     fileName);
            ok = false;
            return false;
        }
        if (fields.size() < 2 || fields[1].empty()) {
            snprintf(message, sizeof(message), "missing surface/flesh type in second column of file '%s'", fileName);
            ok = false;
            return false;
        }
        const int surface = SurfaceTypeFromName(fields[1].c_str());
        const int flesh = FleshTypeFromName(fields[1].c_str());
        if (surface < 0 && flesh < 0) {
            snprintf(message, sizeof(message), "unknown surface/flesh type '%s' in second column of file '%s'",
                     fields[1].c_str(), fileName);
            ok = false;
            return false;
        }
        // A row without a third column, or with an empty one, is still an entry: it says that this
        // impact plays no effect. Only a cell that no row mentions counts as missing later.
        const std::string effect = fields.size() > 2 ? fields[2] : std::string();
        if (effect.size() > static_cast<size_t>(IMPACT_NAME_MAX)) {
            snprintf(message, sizeof(message), "effect filename '%s' in third column of file '%s' is longer than %i characters",
                     effect.c_str(), fileName, IMPACT_NAME_MAX);
            ok = false;
            return false;
        }
        // Surface and flesh types share one row of cells, flesh after the surfaces. A name found
        // in both lists goes to the surface.
        ImpactNameEntry &entry = names->entries[row][surface >= 0 ? surface : IMPACT_SURFACE_COLUMNS + flesh];
        entry.set = true;
        entry.name = effect;
        return true;
    });
    if (!ok)
        Com_PrintError(kPrintChannel, "%s\n", message);
    return ok;
}

// Goes from the last file to the first, because later writes win and the files with precedence
// stand at the front. The decrement inside the condition lets the unsigned index reach 0 and then
// stop.
bool CG_ParseImpactEffects(const std::vector<std::string> &files, ImpactNameTable *names, bool *fileMissing)
{
    for (size_t i = files.size(); i-- > 0;) {
        std::string text;
        if (!ReadText(files[i], &text)) {
            Com_PrintError(kPrintChannel, "Error: FX include file '%s' not found\n", files[i].c_str());
            if (fileMissing)
                *fileMissing = true;
            return false;
        }
        if (!CG_ParseImpactEffectsText(text.c_str(), files[i].c_str(), names))
            return false;
    }
    return true;
}

ImpactFx *CG_RegisterImpactEffects(const char *fileName)
{
    if (IsFastFileLoad())
        return DB_FindXAssetHeader(ASSET_TYPE_IMPACT_FX, "", true, -1).impactFx;
    if (!fileName || !*fileName) {
        Com_PrintError(kPrintChannel, "ERROR: Missing impact effects csv\n");
        return nullptr;
    }
    // A failed load is never stored under the name, so the files are read again on the next call;
    // only a finished table is found here.
    if (auto *kept = static_cast<ImpactFx *>(Hunk_FindDataForFile(FILE_DATA_KIND_IMPACT_EFFECTS, fileName)))
        return kept;
    auto names = std::make_unique<ImpactNameTable>();
    std::vector<std::string> files;
    bool fileMissing = false;
    // The second step runs only if the list is complete. Either may report a missing file, which
    // is kept apart from the other failures because it alone is fatal below.
    bool loaded = CG_BuildImpactFileList(fileName, &files, &fileMissing) &&
                  CG_ParseImpactEffects(files, names.get(), &fileMissing);
    if (!loaded)
        Com_PrintError(kPrintChannel, "Error: Unable to build file list for '%s'\n", fileName);
    int missing = 0;
    // Starts out all null, so a cell whose entry names no effect needs no further work.
    FxEffectDef *effects[IMPACT_TYPE_COUNT][IMPACT_COLUMNS] = {};
    for (int row = 0; row < IMPACT_TYPE_COUNT; ++row) {
        for (int column = 0; column < IMPACT_COLUMNS; ++column) {
            const ImpactNameEntry *entry = &names->entries[row][column];
            const char *target = column < IMPACT_SURFACE_COLUMNS ? Com_SurfaceTypeToName(column)
                                                                 : kFleshTypeNames[column - IMPACT_SURFACE_COLUMNS];
            // A flesh column with no entry, or with an empty one, takes the row's general flesh
            // surface. To silence one flesh type, that surface entry must be empty as well. If a
            // row has neither the surface entry nor any of the four flesh entries, it adds five to
            // the missing count.
            if (column >= IMPACT_SURFACE_COLUMNS && (!entry->set || entry->name.empty()))
                entry = &names->entries[row][kFleshSurface];
            if (!entry->set) {
                Com_Printf(kPrintChannel, "no entry for effect type '%s' on surface/flesh type '%s'\n",
                           kImpactTypeNames[row], target);
                ++missing;
                // Goes on to the next cell so that one run lists all the gaps and not just the
                // first.
                continue;
            }
            if (!entry->name.empty())
                effects[row][column] = FX_Register(entry->name.c_str());
        }
    }
    // A partial table is never used; a complete one is, whatever line the parse stopped at. A
    // file not found fails the load.
    if (missing)
        Com_PrintError(kPrintChannel, "ERROR: %i missing entries in effect CSV files (see console for details)",
                       missing);
    if (missing || fileMissing)
        return nullptr;
    // The record and its rows are one block, with the rows directly behind the record, so both
    // live and die together in the hunk.
    const int size = static_cast<int>(sizeof(ImpactFx) + sizeof(FxImpactEntry) * IMPACT_TYPE_COUNT);
    auto *record = static_cast<ImpactFx *>(ImpactAlloc(size));
    record->name = "";
    record->table = reinterpret_cast<FxImpactEntry *>(record + 1);
    // The block is not cleared first; these loops write every cell, null ones included.
    for (int row = 0; row < IMPACT_TYPE_COUNT; ++row) {
        for (int column = 0; column < IMPACT_SURFACE_COLUMNS; ++column)
            record->table[row].nonflesh[column] = effects[row][column];
        for (int flesh = 0; flesh < IMPACT_FLESH_TYPES; ++flesh)
            record->table[row].flesh[flesh] = effects[row][IMPACT_SURFACE_COLUMNS + flesh];
    }
    // Stored only once it is filled, since later calls with the same name return it without
    // looking at its contents.
    Hunk_SetDataForFile(FILE_DATA_KIND_IMPACT_EFFECTS, fileName, record, ImpactAlloc);
    return record;
}

// Only the pointer is kept. A table built from files lies in the hunk and must be replaced or set
// to null here before that memory goes; null turns all look-ups off.
void CG_SetImpactEffects(ImpactFx *impactFx)
{
    s_impactFx = impactFx;
}

ImpactFx *CG_GetImpactEffects()
{
    return s_impactFx;
}

// Columns count as in the name table: surfaces first, then flesh, so IMPACT_SURFACE_COLUMNS + 2
// reads flesh[2], "flesh_head_nonfatal". Null can mean no table, a number out of range or an
// impact that has no effect; callers cannot tell these apart.
const FxEffectDef *CG_GetImpactEffect(int impactType, int column)
{
    if (!s_impactFx || !s_impactFx->table || impactType < 0 || impactType >= IMPACT_TYPE_COUNT || column < 0 ||
        column >= IMPACT_COLUMNS)
        return nullptr;
    const FxImpactEntry &entry = s_impactFx->table[impactType];
    return column < IMPACT_SURFACE_COLUMNS ? entry.nonflesh[column] : entry.flesh[column - IMPACT_SURFACE_COLUMNS];
}
