/*
 * Builds destructible definitions from text files and keeps them for reuse. Registering a name
 * takes the definition from the fast file or the hunk cache, or else reads, checks and parses its
 * file. Parsing walks one ordered key table twice: the first pass counts the pieces so their array
 * can be allocated, and the second fills them, loading a separate piece file where one is named. A
 * last step turns the stage thresholds into fractions and marks the stage bones. The order of the
 * keys matters, because loading a piece file clears that piece.
 */
#include "game/g_destructible_def.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "EffectsCore/fx_load.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "game/g_dvars.h"
#include "gfx_d3d/r_model.h"
#include "physics/phys_info_files.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_configstrings.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"
#include "xanim/xmodel.h"

namespace {

// The two file forms: folder, header word, the longest path and text, and their messages.
struct DestructibleFileKind {
    const char *folder;
    // Compared with the very first bytes of the file; the key text follows directly after it.
    const char *header;
    // The size of the caller's path buffer. It has to match the local arrays in the two load
    // functions, 64 and 128, since the path is written up to this size.
    int pathSize;
    // Callers give a buffer one byte larger than this, for the terminator.
    int maxText;
    const char *pathTooLong;
    const char *notFound;
    const char *notOfKind;
    const char *tooBig;
    const char *notValid;
};

const DestructibleFileKind s_defFile = {
    "destructibledef/",
    "DESTRUCTIBLEDEF",
    64,
    DESTRUCTIBLE_DEF_MAX_TEXT,
    "ERROR: Filename '%s' too long\n",
    "ERROR: Destructible '%s' not found\n",
    "ERROR: File [%s] is not a destructible file\n",
    "ERROR: Destructible file [%s] is too big\n",
    "ERROR: Destructible file [%s] is not valid\n",
};

const DestructibleFileKind s_pieceFile = {
    "destructiblepiece/",
    "DESTRUCTIBLEPIECE",
    128,
    DESTRUCTIBLE_PIECE_MAX_TEXT,
    "ERROR: filename '%s' too long\n",
    "ERROR: destructible piece '%s' not found\n",
    "ERROR: file [%s] is not a destructible piece file\n",
    "ERROR: destructible piece file [%s] is to big\n",
    "ERROR: destructible piece file [%s] is not valid\n",
};

// Shared by the string fields that are set to an empty value, so they need no hunk memory.
char s_emptyString[1];

// Field kinds of these files beyond the parser's own.
enum : int {
    // Numbered on from the parser's own kinds so they cannot collide with them. The order has to
    // match the bits table in Destructible_ParseStageFlag.
    CSPFT_DESTRUCTIBLE_FLAG_EXPLOSIVE_ONLY = CSPFT_NUM_BASE_FIELD_TYPES,
    CSPFT_DESTRUCTIBLE_FLAG_MELEE,
    CSPFT_DESTRUCTIBLE_FLAG_PARENT_DAMAGE,
    CSPFT_DESTRUCTIBLE_FLAG_PHYSICS_PARENT,
    // The end mark, given to the parser as the limit of valid field kinds.
    CSPFT_DESTRUCTIBLE_FIELD_TYPES,
};

// ---------------------------------------------------------------------------------------------
// Reading a file

bool Destructible_FilePath(const DestructibleFileKind &kind, const char *name, char *path)
{
    const int length = I_snprintf(path, kind.pathSize, "%s%s", kind.folder, name);
    // A negative length and one that does not fit both count as too long. The 16 characters of
    // "destructibledef/" leave 47 for a definition's name in its 64 bytes.
    if (length >= 0 && length < kind.pathSize)
        return true;
    Com_PrintError(CON_CHANNEL_PHYS, kind.pathTooLong, path);
    return false;
}

// The text after the header word into text (terminated); false with the reason printed.
bool Destructible_ReadFile(const DestructibleFileKind &kind, const char *path, char *text)
{
    fileHandle_t f;
    const int fileLength = FS_FOpenFileRead(path, &f);
    if (fileLength < 0) {
        Com_PrintError(CON_CHANNEL_PHYS, kind.notFound, path);
        return false;
    }
    const int headerLength = static_cast<int>(strlen(kind.header));
    // Large enough for the longer header word, DESTRUCTIBLEPIECE, with its 17 characters.
    char header[24] = {};
    const int headerRead = FS_Read(header, headerLength, f);
    // A file shorter than the word is refused as well. From here on, each way out has to close the
    // file.
    if (headerRead != headerLength || strncmp(header, kind.header, headerLength)) {
        Com_PrintError(CON_CHANNEL_PHYS, kind.notOfKind, path);
        FS_FCloseFile(f);
        return false;
    }
    const int remaining = fileLength - headerLength;
    if (remaining > kind.maxText) {
        Com_PrintError(CON_CHANNEL_PHYS, kind.tooBig, path);
        FS_FCloseFile(f);
        return false;
    }
    // The terminator goes after the bytes actually read, so a short read cannot leave text from an
    // earlier file behind. A file that ends at its header gives empty text.
    const int read = remaining > 0 ? FS_Read(text, remaining, f) : 0;
    text[read > 0 ? read : 0] = 0;
    FS_FCloseFile(f);
    return true;
}

// A name a file gives for another asset stays inside the game's folders.
bool Destructible_AssetNameSafe(const char *name)
{
    // An empty name passes, so a key that is not in the file is no reason to refuse it. Two dots
    // in a row are refused anywhere in the name, not just as a folder.
    return !strstr(name, "..") && name[0] != '/' && name[0] != '\\';
}

bool Destructible_TextValid(const DestructibleFileKind &kind, const char *path, const char *text)
{
    if (Info_Validate(text) && Info_PairsFit(text))
        return true;
    Com_PrintError(CON_CHANNEL_PHYS, kind.notValid, path);
    return false;
}

// Returns false each time, so a caller can report and fail in one expression.
bool Destructible_Refuse(const DestructibleFileKind &kind, const char *path)
{
    Com_PrintError(CON_CHANNEL_PHYS, kind.notValid, path);
    return false;
}

void SetDestructibleDefString(const char **field, const char *value)
{
    if (!value[0]) {
        *field = s_emptyString;
        return;
    }
    // The field needs its own copy because the text buffers of the load functions are reused for
    // the next file. Characters need no alignment, hence 1.
    const size_t length = strlen(value) + 1;
    char *copy = static_cast<char *>(Hunk_AllocLowAlign(static_cast<int>(length), 1, "SetDestructibleDefString", 0));
    memcpy(copy, value, length);
    *field = copy;
}

// ---------------------------------------------------------------------------------------------
// Piece files

#define STAGE_FIELD(key, stage, member, kind)                                                                         \
    {key, static_cast<int32_t>(offsetof(DestructiblePiece, stages) + (stage) * sizeof(DestructibleStage) +             \
                               offsetof(DestructibleStage, member)),                                                 \
     kind}

// The fourteen keys of one stage. Stage 0 has no suffix, so "breakHealth" sets stages[0] and
// "breakHealthD2" sets stages[2]. The four flag keys all point at the same flags member, which is
// why they need field kinds that add a bit instead of storing a value.
#define STAGE_FIELDS(suffix, stage)                                                                                   \
    STAGE_FIELD("showBone" suffix, stage, showBone, CSPFT_SCRIPT_STRING),                                             \
        STAGE_FIELD("breakHealth" suffix, stage, breakHealth, CSPFT_FLOAT),                                           \
        STAGE_FIELD("maxTime" suffix, stage, maxTime, CSPFT_FLOAT),                                                   \
        STAGE_FIELD("explosiveDamageOnly" suffix, stage, flags, CSPFT_DESTRUCTIBLE_FLAG_EXPLOSIVE_ONLY),              \
        STAGE_FIELD("meleeDamage" suffix, stage, flags, CSPFT_DESTRUCTIBLE_FLAG_MELEE),                               \
        STAGE_FIELD("parentDamage" suffix, stage, flags, CSPFT_DESTRUCTIBLE_FLAG_PARENT_DAMAGE),                      \
        STAGE_FIELD("physicsParent" suffix, stage, flags, CSPFT_DESTRUCTIBLE_FLAG_PHYSICS_PARENT),                    \
        STAGE_FIELD("breakEffect" suffix, stage, breakEffect, CSPFT_FX),                                              \
        STAGE_FIELD("breakSound" suffix, stage, breakSound, CSPFT_STRING),                                            \
        STAGE_FIELD("loopSound" suffix, stage, loopSound, CSPFT_STRING),                                              \
        STAGE_FIELD("breakNotify" suffix, stage, breakNotify, CSPFT_STRING),                                          \
        STAGE_FIELD("spawnModel1" suffix, stage, spawnModel[0], CSPFT_XMODEL),                                        \
        STAGE_FIELD("spawnModel2" suffix, stage, spawnModel[1], CSPFT_XMODEL),                                        \
        STAGE_FIELD("physPreset" suffix, stage, physPreset, CSPFT_PHYS_PRESET)

const cspField_t s_pieceFields[] = {
    STAGE_FIELDS("", 0), STAGE_FIELDS("D1", 1), STAGE_FIELDS("D2", 2), STAGE_FIELDS("D3", 3), STAGE_FIELDS("D4", 4),
};
constexpr int s_pieceFieldCount = static_cast<int>(sizeof(s_pieceFields) / sizeof(s_pieceFields[0]));
// Five stages of fourteen keys. A key added to STAGE_FIELDS raises this by five.
static_assert(s_pieceFieldCount == 70);

// The stage flag keys: a nonzero value sets the flag's bit, zero leaves it clear.
bool Destructible_ParseStageFlag(uint8_t *record, const char *value, int fieldType, int offset)
{
    static const uint32_t bits[] = {
        DESTRUCTIBLE_STAGE_EXPLOSIVE_DAMAGE_ONLY,
        DESTRUCTIBLE_STAGE_MELEE_DAMAGE,
        DESTRUCTIBLE_STAGE_PARENT_DAMAGE,
        DESTRUCTIBLE_STAGE_PHYSICS_PARENT,
    };
    ASSERT(fieldType >= CSPFT_DESTRUCTIBLE_FLAG_EXPLOSIVE_ONLY && fieldType < CSPFT_DESTRUCTIBLE_FIELD_TYPES);
    // Text that is not a number reads as 0 and sets nothing. A bit is added to those already
    // there, so the flags must start at zero, which the memset in DestructiblePiece_ParseText
    // provides.
    if (atoi(value)) {
        uint32_t flags;
        // The record is a plain byte pointer, so the flags are copied out and back instead of
        // being accessed through a cast pointer.
        memcpy(&flags, record + offset, sizeof(flags));
        flags |= bits[fieldType - CSPFT_DESTRUCTIBLE_FLAG_EXPLOSIVE_ONLY];
        memcpy(record + offset, &flags, sizeof(flags));
    }
    return true;
}

// Model and preset names of a piece file stay inside the game's folders.
bool Destructible_PieceNamesSafe(const char *text)
{
    // Works on the raw text, so a bad name is found before the parser handles any of the fields.
    for (const cspField_t &field : s_pieceFields) {
        if (field.iFieldType != CSPFT_XMODEL && field.iFieldType != CSPFT_PHYS_PRESET)
            continue;
        if (!Destructible_AssetNameSafe(Info_ValueForKey(text, field.szName)))
            return false;
    }
    return true;
}

} // namespace

bool DestructiblePiece_ParseText(const char *path, const char *text, DestructiblePiece *piece)
{
    if (!Destructible_TextValid(s_pieceFile, path, text))
        return false;
    if (!Destructible_PieceNamesSafe(text))
        return Destructible_Refuse(s_pieceFile, path);
    // Done after the checks, so refused text leaves the piece as it was. Accepted text wipes it
    // whole, including values that are not stage fields, such as health and parent.
    memset(piece, 0, sizeof(*piece));
    return ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(piece), s_pieceFields, s_pieceFieldCount, text,
                                     CSPFT_DESTRUCTIBLE_FIELD_TYPES, Destructible_ParseStageFlag,
                                     SetDestructibleDefString);
}

bool DestructiblePiece_Load(const char *name, DestructiblePiece *piece)
{
    if (!name[0])
        return false;
    char path[128];
    // Separate from the buffer in DestructibleDef_Load, because piece files are read while the
    // definition's text is still being walked. The next piece file overwrites it.
    static char text[DESTRUCTIBLE_PIECE_MAX_TEXT + 1];
    return Destructible_FilePath(s_pieceFile, name, path) && Destructible_ReadFile(s_pieceFile, path, text) &&
           DestructiblePiece_ParseText(path, text, piece);
}

// ---------------------------------------------------------------------------------------------
// Definition files

namespace {

// What a definition key sets.
enum DestructibleKeyKind {
    DKEY_CLIENT_ONLY,
    DKEY_MODEL,
    DKEY_PRISTINE_MODEL,
    DKEY_PIECE_FILE,
    DKEY_HEALTH,
    DKEY_PARENT_PIECE,
    DKEY_PARENT_DAMAGE,
    DKEY_BULLET_SCALE,
    DKEY_EXPLOSIVE_SCALE,
    DKEY_MELEE_SCALE,
    DKEY_IMPACT_SCALE,
    DKEY_PHYS_CONSTRAINT,
    DKEY_DAMAGE_SOUND,
    DKEY_BURN_EFFECT,
    DKEY_BURN_SOUND,
    DKEY_DAMAGE_ENTITY,
    DKEY_PIECE_LABEL,
};

// The per-piece key families after the piece files and healths, in the order they are applied.
struct DestructiblePieceFamily {
    // Holds one %d, which Destructible_AddKey fills with the piece index.
    const char *format;
    DestructibleKeyKind kind;
};

const DestructiblePieceFamily s_pieceFamilies[] = {
    {"parentPiece%d", DKEY_PARENT_PIECE},
    {"parentDamage%d", DKEY_PARENT_DAMAGE},
    {"bulletDamageScale%d", DKEY_BULLET_SCALE},
    {"explosiveDamageScale%d", DKEY_EXPLOSIVE_SCALE},
    {"meleeDamageScale%d", DKEY_MELEE_SCALE},
    {"impactDamageScale%d", DKEY_IMPACT_SCALE},
    {"physConstraint%d", DKEY_PHYS_CONSTRAINT},
    {"damageSound%d", DKEY_DAMAGE_SOUND},
    {"burnEffect%d", DKEY_BURN_EFFECT},
    {"burnSound%d", DKEY_BURN_SOUND},
    {"damageEntity%d", DKEY_DAMAGE_ENTITY},
    {"pieceLabel%d", DKEY_PIECE_LABEL},
};

// One key of the definition's table: its text and, for per-piece keys, the piece.
struct DestructibleKey {
    char name[32];
    DestructibleKeyKind kind;
    // Is -1 for the keys that belong to the whole definition; Destructible_ApplySecondPass tells
    // the two sorts apart by this.
    int piece;
};

// Three keys for the whole definition, then two plus the twelve families for each piece, which is
// 3 + 14 * DESTRUCTIBLE_MAX_PIECES.
constexpr int s_defKeyCount = 3 + 2 * DESTRUCTIBLE_MAX_PIECES +
                              static_cast<int>(sizeof(s_pieceFamilies) / sizeof(s_pieceFamilies[0])) *
                                  DESTRUCTIBLE_MAX_PIECES;

struct DestructibleKeyTable {
    DestructibleKey keys[s_defKeyCount];
    int count;
};

// Does not check for room, so s_defKeyCount has to grow with any key added. A format without %d
// leaves the piece number unused.
void Destructible_AddKey(DestructibleKeyTable &table, DestructibleKeyKind kind, int piece, const char *format)
{
    DestructibleKey &key = table.keys[table.count++];
    I_snprintf(key.name, sizeof(key.name), format, piece);
    key.kind = kind;
    key.piece = piece;
}

// "clientOnly", "model", "pristineModel", each piece file with its health, then each family for
// every piece: a piece file resets its piece before the definition's own values for it apply.
const DestructibleKeyTable &Destructible_KeyTable()
{
    static DestructibleKeyTable table;
    // A nonzero count means an earlier call has already filled the table.
    if (table.count)
        return table;
    Destructible_AddKey(table, DKEY_CLIENT_ONLY, -1, "clientOnly");
    Destructible_AddKey(table, DKEY_MODEL, -1, "model");
    Destructible_AddKey(table, DKEY_PRISTINE_MODEL, -1, "pristineModel");
    for (int piece = 0; piece < DESTRUCTIBLE_MAX_PIECES; ++piece) {
        Destructible_AddKey(table, DKEY_PIECE_FILE, piece, "piece%d");
        Destructible_AddKey(table, DKEY_HEALTH, piece, "piece%dHealth");
    }
    // Whole families one after the other: "parentPiece" for all pieces, then "parentDamage" for
    // all pieces. By then each piece file has been handled.
    for (const DestructiblePieceFamily &family : s_pieceFamilies)
        for (int piece = 0; piece < DESTRUCTIBLE_MAX_PIECES; ++piece)
            Destructible_AddKey(table, family.kind, piece, family.format);
    ASSERT(table.count == s_defKeyCount);
    return table;
}

bool Destructible_IsNameKind(DestructibleKeyKind kind)
{
    // The kinds whose value names a file or asset to load. A new key of that sort has to be added
    // here to have its name checked.
    return kind == DKEY_MODEL || kind == DKEY_PRISTINE_MODEL || kind == DKEY_PIECE_FILE ||
           kind == DKEY_PHYS_CONSTRAINT || kind == DKEY_BURN_EFFECT;
}

// Every name the definition gives for another file stays inside the game's folders.
bool Destructible_DefNamesSafe(const char *text)
{
    const DestructibleKeyTable &table = Destructible_KeyTable();
    for (int i = 0; i < table.count; ++i) {
        if (Destructible_IsNameKind(table.keys[i].kind) &&
            !Destructible_AssetNameSafe(Info_ValueForKey(text, table.keys[i].name)))
            return false;
    }
    return true;
}

// A model key: a model that cannot be registered fails the load.
bool Destructible_SetModel(XModel **field, const char *value)
{
    *field = R_RegisterModel(value);
    return *field != nullptr;
}

// Shared by both passes, so the three definition keys are set in each of them, to the same values.
// Per-piece kinds reach the default in the first pass and are ignored there.
bool Destructible_ApplyDefKey(DestructibleDef *def, const DestructibleKey &key, const char *value)
{
    switch (key.kind) {
    case DKEY_CLIENT_ONLY:
        def->clientOnly = atoi(value) != 0;
        return true;
    case DKEY_MODEL:
        return Destructible_SetModel(&def->model, value);
    case DKEY_PRISTINE_MODEL:
        return Destructible_SetModel(&def->pristineModel, value);
    default:
        return true;
    }
}

// The piece-file key of the first pass only counts the pieces.
bool Destructible_ApplyFirstPass(DestructibleDef *def, const DestructibleKey &key, const char *value)
{
    if (key.kind == DKEY_PIECE_FILE) {
        // The highest index decides, not the number of files: "piece0" and "piece3" alone give
        // four pieces, with 1 and 2 left zero-filled.
        if (key.piece + 1 > def->numPieces)
            def->numPieces = key.piece + 1;
        return true;
    }
    return Destructible_ApplyDefKey(def, key, value);
}

// Damage shares and scales multiply a damage or a health into an integer: within this many times
// the damage, the product stays in range.
constexpr float kDestructibleScaleLimit = 1000.0f;

// A 16-bit value of 32767 times the limit is 32767000, well inside an int. A scale of 5000 is cut
// to 1000.
float Destructible_LimitScale(float scale)
{
    return std::clamp(scale, -kDestructibleScaleLimit, kDestructibleScaleLimit);
}

// A scale key's value; false when it is not a finite number.
bool Destructible_ReadScale(const char *value, float *scale)
{
    const float read = static_cast<float>(atof(value));
    // Tested before the limit is applied, because clamping would let a NaN through. On failure the
    // field keeps its earlier value.
    if (!std::isfinite(read))
        return false;
    *scale = Destructible_LimitScale(read);
    return true;
}

float Destructible_ReadPercent(const char *value)
{
    // Whole percent become a fraction: "35" gives 0.35 and "150" gives 1.5, while the decimals of
    // "12.5" are dropped to give 0.12. An integer is finite, so there is nothing to refuse.
    return Destructible_LimitScale(static_cast<float>(atoi(value)) / 100.0f);
}

// Sets one field of one piece. A bad parent index or a scale that is not finite fails the whole
// definition; the other kinds return true whatever became of their value.
bool Destructible_ApplyPieceKey(const char *path, DestructibleDef *def, DestructiblePiece *piece,
                                DestructibleKeyKind kind, const char *value)
{
    switch (kind) {
    case DKEY_PIECE_FILE:
        // A piece file that cannot be read leaves its piece zero-filled, and a field that fails
        // keeps its earlier value: the load goes on either way.
        DestructiblePiece_Load(value, piece);
        return true;
    case DKEY_HEALTH:
        // The live health is 16 bits.
        piece->health = std::clamp(atoi(value), static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX));
        return true;
    case DKEY_PARENT_PIECE: {
        const int parent = atoi(value);
        // Checked as an int before it is narrowed to 8 bits. numPieces is final by the second
        // pass, so a link to a later piece is accepted, and -1 stands for no parent.
        if (parent != -1 && (parent < 0 || parent >= def->numPieces))
            return Destructible_Refuse(s_defFile, path);
        piece->parentPiece = static_cast<int8_t>(parent);
        return true;
    }
    case DKEY_PARENT_DAMAGE:
        piece->parentDamagePercent = Destructible_ReadPercent(value);
        return true;
    case DKEY_BULLET_SCALE:
        return Destructible_ReadScale(value, &piece->bulletDamageScale) || Destructible_Refuse(s_defFile, path);
    case DKEY_EXPLOSIVE_SCALE:
        return Destructible_ReadScale(value, &piece->explosiveDamageScale) || Destructible_Refuse(s_defFile, path);
    case DKEY_MELEE_SCALE:
        return Destructible_ReadScale(value, &piece->meleeDamageScale) || Destructible_Refuse(s_defFile, path);
    case DKEY_IMPACT_SCALE:
        return Destructible_ReadScale(value, &piece->impactDamageScale) || Destructible_Refuse(s_defFile, path);
    case DKEY_PHYS_CONSTRAINT:
        piece->physConstraint = PhysConstraints_Load(value, CM_Hunk_AllocDestructible);
        return true;
    case DKEY_DAMAGE_SOUND:
        // While paths are being connected the sound is not stored and the field stays null, which
        // PlayDamageSound treats as no sound.
        if (!G_IsConnectingPaths())
            SetDestructibleDefString(&piece->damageSound, value);
        return true;
    case DKEY_BURN_EFFECT:
        piece->burnEffect = FX_Register(value);
        return true;
    case DKEY_BURN_SOUND:
        SetDestructibleDefString(&piece->burnSound, value);
        return true;
    case DKEY_DAMAGE_ENTITY:
        piece->entityDamageTransfer = Destructible_ReadPercent(value);
        return true;
    case DKEY_PIECE_LABEL:
        // Stored as a lowercase string id, so the damage code can compare it with the tread labels
        // as a number.
        piece->pieceLabel = static_cast<uint16_t>(SL_GetLowercaseString(value, 0));
        return true;
    default:
        return true;
    }
}

bool Destructible_ApplySecondPass(const char *path, DestructibleDef *def, const DestructibleKey &key,
                                  const char *value)
{
    if (key.piece < 0)
        return Destructible_ApplyDefKey(def, key, value);
    // Keys of a piece beyond the counted ones are skipped without an error, since the array has no
    // element for them.
    if (key.piece >= def->numPieces)
        return true;
    return Destructible_ApplyPieceKey(path, def, &def->pieces[key.piece], key.kind, value);
}

// One walk of the key table over the text; a key missing or empty leaves its field alone.
template <typename Apply> bool Destructible_RunKeyTable(const char *text, Apply apply)
{
    // Values are applied in table order, whatever their order in the text. A failure does not stop
    // the walk, so later bad keys are reported in the same run.
    const DestructibleKeyTable &table = Destructible_KeyTable();
    bool ok = true;
    for (int i = 0; i < table.count; ++i) {
        const char *value = Info_ValueForKey(text, table.keys[i].name);
        if (value[0] && !apply(table.keys[i], value))
            ok = false;
    }
    return ok;
}

int Destructible_FindModelBone(const XModel *model, uint16_t bone)
{
    for (int i = 0; i < model->numBones; ++i) {
        if (model->boneNames[i] == bone)
            return i;
    }
    return -1;
}

bool Destructible_BoneHasCollmap(const XModel *model, int bone)
{
    // An index of 255, or one not below the model's collmapCount, counts as no collision map.
    return model->boneBounds && model->boneBounds[bone].collmapIndex != 255 &&
           model->boneBounds[bone].collmapIndex < model->collmapCount;
}

// The definition's name: its file path without the folder.
const char *Destructible_NameOfPath(const char *path)
{
    const size_t folder = strlen(s_defFile.folder);
    // "destructibledef/car" gives "car"; a path that does not begin with the folder comes back
    // whole.
    return strncmp(path, s_defFile.folder, folder) ? path : path + folder;
}

// Thresholds become fractions and every stage bone is marked in its piece's hidden-bone mask.
void Destructible_FinishPieces(const char *path, DestructibleDef *def)
{
    // The model has to be set by now, which DestructibleDef_ParseText checks before it calls this.
    const XModel *model = def->model;
    for (int p = 0; p < def->numPieces; ++p) {
        DestructiblePiece &piece = def->pieces[p];
        for (int s = 0; s < DESTRUCTIBLE_STAGES; ++s) {
            DestructibleStage &stage = piece.stages[s];
            // A file value of 50 becomes 0.5, the fraction the damage code multiplies by the
            // piece's health. It must run once per definition, as a second run would divide again.
            // Stages without a bone are converted too.
            stage.breakHealth = Destructible_LimitScale(stage.breakHealth * 0.01f);
            if (!stage.showBone)
                continue;
            const char *boneName = SL_ConvertToString(stage.showBone);
            const int bone = Destructible_FindModelBone(model, stage.showBone);
            if (bone < 0) {
                Com_PrintError(CON_CHANNEL_PHYS,
                               "ERROR: Destructible file [%s] can not find bone [%s] in model [%s] for piece [%i] "
                               "stage [%i]\n",
                               path, boneName, model->name, p, s);
                // A missing bone is reported and left out of the mask, but the definition still
                // loads.
                continue;
            }
            // Bits count from the top of each word: bone 35 is in word 1 at 35 % 32 = 3, which is
            // 0x80000000 >> 3 = 0x10000000.
            piece.hideBones[bone / 32] |= 0x80000000u >> (bone % 32);
            if (stage.physPreset && !Destructible_BoneHasCollmap(model, bone))
                Com_PrintError(CON_CHANNEL_PHYS,
                               "ERROR: No collmap for bone [%s] but it has a physPreset [%s] in destructible file "
                               "[%s] model [%s] piece [%i] stage [%i]\n",
                               boneName, stage.physPreset->name, Destructible_NameOfPath(path), model->name, p,
                               s);
        }
    }
}

} // namespace

// Returns null for text that is refused, a key that fails or a missing model. Nothing is allocated
// until the text and its names have been checked.
DestructibleDef *DestructibleDef_ParseText(const char *path, const char *text, DestructibleAllocFn alloc)
{
    if (!Destructible_TextValid(s_defFile, path, text))
        return nullptr;
    if (!Destructible_DefNamesSafe(text)) {
        Destructible_Refuse(s_defFile, path);
        return nullptr;
    }
    DestructibleDef *def = static_cast<DestructibleDef *>(alloc(sizeof(DestructibleDef)));
    ASSERT(def);
    memset(def, 0, sizeof(*def));
    // Runs before the pieces exist: their count is needed to size the array the second pass writes
    // into.
    if (!Destructible_RunKeyTable(text, [def](const DestructibleKey &key, const char *value) {
            return Destructible_ApplyFirstPass(def, key, value);
        }))
        return nullptr;
    // A definition that names no piece file still gets piece 0, the base piece, which the damage
    // code reads without asking whether it exists.
    if (def->numPieces < 1)
        def->numPieces = 1;
    def->pieces = static_cast<DestructiblePiece *>(alloc(def->numPieces * static_cast<int>(sizeof(DestructiblePiece))));
    ASSERT(def->pieces);
    // Fields without a key stay zero, so a scale that is not given is 0, and so is a parentPiece.
    memset(def->pieces, 0, def->numPieces * sizeof(DestructiblePiece));
    if (!Destructible_RunKeyTable(text, [path, def](const DestructibleKey &key, const char *value) {
            return Destructible_ApplySecondPass(path, def, key, value);
        }))
        return nullptr;
    if (!def->model)
        return nullptr;
    Destructible_FinishPieces(path, def);
    return def;
}

DestructibleDef *DestructibleDef_Load(const char *name, DestructibleAllocFn alloc)
{
    if (!name[0])
        return nullptr;
    char path[64];
    // Has to stay intact through both passes, as each of them looks its keys up in this text
    // again.
    static char text[DESTRUCTIBLE_DEF_MAX_TEXT + 1];
    if (!Destructible_FilePath(s_defFile, name, path) || !Destructible_ReadFile(s_defFile, path, text))
        return nullptr;
    return DestructibleDef_ParseText(path, text, alloc);
}

void *CM_Hunk_AllocDestructible(int size)
{
    return Hunk_Alloc(size, "CM_Hunk_AllocDestructible", 12);
}

DestructibleDef *DestructibleDef_Register(const char *name)
{
    if (!name[0])
        return nullptr;
    // With fast files the asset database supplies the definition, and neither the text nor the
    // hunk cache is used.
    if (IsFastFileLoad())
        return DB_FindXAssetHeader(ASSET_TYPE_DESTRUCTIBLEDEF, name, false, -1).destructibleDef;
    if (auto *cached = static_cast<DestructibleDef *>(Hunk_FindDataForFile(FILE_DATA_KIND_DESTRUCTIBLE, name)))
        return cached;
    DestructibleDef *def = DestructibleDef_Load(name, CM_Hunk_AllocDestructible);
    // Storing the definition under its name lets the next call find it above, and the stored name
    // becomes def->name, which is null until then. A failed load is not stored, so it is tried
    // again next time.
    if (def)
        def->name = Hunk_SetDataForFile(FILE_DATA_KIND_DESTRUCTIBLE, name, def, CM_Hunk_AllocDestructible);
    return def;
}

bool G_IsClientSideDestructibleDef(const char *name)
{
    // Asking the question registers the definition, so the first call for a name may load it in
    // full. A definition that cannot be loaded counts as not client-side.
    const DestructibleDef *def = DestructibleDef_Register(name);
    return def && def->clientOnly;
}
