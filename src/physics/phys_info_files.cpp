/*
 * Loads physics presets and constraint sets from text files made of a header word and key/value
 * info text. A load looks in the hunk's file data first; on a miss it builds the path, reads and
 * checks the text, parses it through a table of byte offsets and registers the result under its
 * name. Presets parse into a temporary record that is then limited and scaled into the asset,
 * while constraint sets parse straight into the asset and get a second pass for actuators and
 * launches. A failed step returns false or null and ends the load.
 */
#include "physics/phys_info_files.h"

#include <cstddef>
#include <cstring>

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "physics/phys_assets.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_configstrings.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/com_vector.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

// The file forms of the two kinds: folder, header word and the words of their messages.
struct PhysInfoFileKind {
    // Ends in a slash, since the path is this and the name joined with nothing between them.
    const char *folder;
    // The reader takes this word into a 16-byte buffer, so a longer one would overrun it;
    // PHYSCONSTRAINTS uses 15.
    const char *header;
    const char *what; // "physics preset", "physics constraints"
};

static const PhysInfoFileKind s_presetFile = {"physic/", "PHYSIC", "physics preset"};
static const PhysInfoFileKind s_constraintsFile = {"physconstraints/", "PHYSCONSTRAINTS", "physics constraints"};

enum : int {
    // Counts the terminator, so folder and name may have 63 characters together: "physic/" leaves
    // 56 for the name and "physconstraints/" leaves 47.
    PHYS_INFO_PATH_SIZE = 64,
    PHYS_INFO_TEXT_BUFFER = PHYS_INFO_FILE_MAX_TEXT + 1,
    // The config-string field kind of constraint type names.
    CSPFT_PHYS_CONSTRAINT_TYPE = CSPFT_NUM_BASE_FIELD_TYPES,
    // The number of field kinds given to the parser for constraint sets: the base kinds and the
    // one that Phys_ParseConstraintType handles. Another special kind would have to raise it.
    PHYS_CONSTRAINT_FIELD_TYPES = CSPFT_PHYS_CONSTRAINT_TYPE + 1,
};

// Bone names without text point here, so those fields are not null and take no hunk memory. It is
// shared, so nothing may write through such a name.
static char s_emptyString[1];

// ---------------------------------------------------------------------------------------------
// Reading a file

static bool Phys_InfoFilePath(const PhysInfoFileKind &kind, const char *name, char *path)
{
    // A negative length, or one of 64 and up, means the path could not be formatted whole. A cut
    // path could name a different file, so it is refused before anything is opened.
    const int length = I_snprintf(path, PHYS_INFO_PATH_SIZE, "%s%s", kind.folder, name);
    if (length >= 0 && length < PHYS_INFO_PATH_SIZE)
        return true;
    Com_PrintError(CON_CHANNEL_PHYS, "ERROR: filename '%s' too long\n", path);
    return false;
}

// The text after the header word into text (terminated); false with the reason printed.
static bool Phys_ReadInfoFile(const PhysInfoFileKind &kind, const char *path, char *text)
{
    fileHandle_t f;
    const int fileLength = FS_FOpenFileRead(path, &f);
    // A negative length is the not-found result and leaves nothing to close; the returns after
    // this point close the file first.
    if (fileLength < 0) {
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: %s '%s' not found\n", kind.what, path);
        return false;
    }
    const int headerLength = static_cast<int>(strlen(kind.header));
    // Zeroed so that a file shorter than the header word leaves zero bytes, which fail the
    // comparison below.
    char header[16] = {};
    FS_Read(header, headerLength, f);
    // The match is case-sensitive and covers the header word alone; the text begins at the very
    // next byte.
    if (strncmp(header, kind.header, headerLength)) {
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: file [%s] is not a %s file\n", path, kind.what);
        FS_FCloseFile(f);
        return false;
    }
    // Tested before the read because the text buffer holds 20480 bytes: 20479 remaining bytes fit
    // with their terminator, 20480 do not.
    const int remaining = fileLength - headerLength;
    if (remaining >= PHYS_INFO_TEXT_BUFFER) {
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: %s file [%s] is to big\n", kind.what, path);
        FS_FCloseFile(f);
        return false;
    }
    // A file that ends with its header gives an empty text and still succeeds. The terminator goes
    // after the bytes actually read, so a short or failed read leaves no unset buffer bytes in the
    // text.
    const int read = remaining > 0 ? FS_Read(text, remaining, f) : 0;
    text[read > 0 ? read : 0] = 0;
    FS_FCloseFile(f);
    return true;
}

// The text of the named file into text (path gets its path); false when there is none to parse.
static bool Phys_ReadInfoText(const PhysInfoFileKind &kind, const char *name, char *path, char *text)
{
    // The order matters: the path has to be built before the file is opened with it. An empty name
    // fails here without a message, while the two calls print their own reasons.
    return name[0] && Phys_InfoFilePath(kind, name, path) && Phys_ReadInfoFile(kind, path, text);
}

// Gives false in every case, so a check can end with it as its last operand.
static bool Phys_InfoRefuse(const PhysInfoFileKind &kind, const char *path)
{
    Com_PrintError(CON_CHANNEL_PHYS, "ERROR: %s file [%s] is not valid\n", kind.what, path);
    return false;
}

// Info texts may hold neither quotes nor semicolons, nor a key or value longer than the info
// reader takes (it would drop the level).
static bool Phys_InfoTextValid(const PhysInfoFileKind &kind, const char *path, const char *text)
{
    // The pair check runs only on text that passed Info_Validate, and the refusal is printed once,
    // whichever of the two failed.
    return (Info_Validate(text) && Info_PairsFit(text)) || Phys_InfoRefuse(kind, path);
}

// ---------------------------------------------------------------------------------------------
// Presets

// What a preset file gives, before limits and scales.
struct PhysPresetInfo {
    // In the file's unit; the preset gets a thousandth of it.
    float mass;
    float bounce;
    float friction;
    // Nonzero makes the friction value above count for nothing.
    int32_t isFrictionInfinity;
    float bulletForceScale;
    float explosiveForceScale;
    float piecesSpreadFraction;
    float piecesUpwardVelocity;
    int32_t canFloat;
    float gravityScale;
    float massOffset[3];
    float buoyancyMin[3];
    float buoyancyMax[3];
};

// Ties a key to a byte offset in the record. The parser writes through that offset without knowing
// the member's type, so the kind must fit it: float members take CSPFT_FLOAT, int32_t members
// CSPFT_INT or CSPFT_QBOOLEAN.
#define PRESET_FIELD(key, member, kind) {key, static_cast<int32_t>(offsetof(PhysPresetInfo, member)), kind}

static const cspField_t s_presetFields[] = {
    PRESET_FIELD("mass", mass, CSPFT_FLOAT),
    PRESET_FIELD("bounce", bounce, CSPFT_FLOAT),
    PRESET_FIELD("friction", friction, CSPFT_FLOAT),
    PRESET_FIELD("isFrictionInfinity", isFrictionInfinity, CSPFT_QBOOLEAN),
    PRESET_FIELD("bulletForceScale", bulletForceScale, CSPFT_FLOAT),
    PRESET_FIELD("explosiveForceScale", explosiveForceScale, CSPFT_FLOAT),
    PRESET_FIELD("piecesSpreadFraction", piecesSpreadFraction, CSPFT_FLOAT),
    PRESET_FIELD("piecesUpwardVelocity", piecesUpwardVelocity, CSPFT_FLOAT),
    PRESET_FIELD("canFloat", canFloat, CSPFT_INT),
    PRESET_FIELD("gravityScale", gravityScale, CSPFT_FLOAT),
    PRESET_FIELD("massOffsetX", massOffset[0], CSPFT_FLOAT),
    PRESET_FIELD("massOffsetY", massOffset[1], CSPFT_FLOAT),
    PRESET_FIELD("massOffsetZ", massOffset[2], CSPFT_FLOAT),
    PRESET_FIELD("buoyancyMinX", buoyancyMin[0], CSPFT_FLOAT),
    PRESET_FIELD("buoyancyMinY", buoyancyMin[1], CSPFT_FLOAT),
    PRESET_FIELD("buoyancyMinZ", buoyancyMin[2], CSPFT_FLOAT),
    PRESET_FIELD("buoyancyMaxX", buoyancyMax[0], CSPFT_FLOAT),
    PRESET_FIELD("buoyancyMaxY", buoyancyMax[1], CSPFT_FLOAT),
    PRESET_FIELD("buoyancyMaxZ", buoyancyMax[2], CSPFT_FLOAT),
};
// Stops the build when an entry is added or lost by accident; a deliberate change has to update
// the number.
static_assert(sizeof(s_presetFields) / sizeof(s_presetFields[0]) == 19);

static const int s_presetFieldCount = static_cast<int>(sizeof(s_presetFields) / sizeof(s_presetFields[0]));

// Limits of the values the bodies take: the contact checks want a bounce of 0 to 1 and a friction
// of at least 0 (1e10 is the infinite friction); a centre of mass or a piece launch speed far out
// of any model's reach would put the body out of the world's range.
#define PHYS_PRESET_FRICTION_INFINITY 1e10f
#define PHYS_PRESET_MASS_OFFSET_LIMIT 1000.0f
#define PHYS_PRESET_PIECES_SPEED_LIMIT 10000.0f

static void Phys_PresetFromInfo(PhysPreset *preset, const PhysPresetInfo &info)
{
    // The limits apply in the file's unit and the scale comes after: 1500 becomes 1.5, 5000
    // becomes 2, and the 0 of a text without a mass becomes 0.001, so such a preset still gets a
    // positive mass.
    preset->mass = Clamp<float>(info.mass, 1.0f, 2000.0f) * 0.001f;
    preset->bounce = Clamp<float>(info.bounce, 0.0f, 1.0f);
    // The flag wins over whatever friction the file gives; without it a negative friction becomes
    // 0.
    preset->friction = info.isFrictionInfinity ? PHYS_PRESET_FRICTION_INFINITY
                                               : Clamp<float>(info.friction, 0.0f, PHYS_PRESET_FRICTION_INFINITY);
    // The two force scales and the spread fraction are copied as the file gives them, without
    // limits.
    preset->bulletForceScale = info.bulletForceScale;
    preset->explosiveForceScale = info.explosiveForceScale;
    preset->piecesSpreadFraction = info.piecesSpreadFraction;
    preset->piecesUpwardVelocity =
        Clamp<float>(info.piecesUpwardVelocity, -PHYS_PRESET_PIECES_SPEED_LIMIT, PHYS_PRESET_PIECES_SPEED_LIMIT);
    preset->canFloat = info.canFloat;
    // The lower limit is above zero, so a preset cannot switch gravity off or reverse it: 0 and -1
    // both give 0.01.
    preset->gravityScale = Clamp<float>(info.gravityScale, 0.01f, 10.0f);
    for (int i = 0; i < 3; ++i)
        preset->massOffset[i] =
            Clamp<float>(info.massOffset[i], -PHYS_PRESET_MASS_OFFSET_LIMIT, PHYS_PRESET_MASS_OFFSET_LIMIT);
    // The sizes are those of the preset's arrays, so these must not grow past the three floats the
    // record holds.
    memcpy(preset->buoyancyMin, info.buoyancyMin, sizeof(preset->buoyancyMin));
    memcpy(preset->buoyancyMax, info.buoyancyMax, sizeof(preset->buoyancyMax));
}

PhysPreset *PhysPreset_ParseText(const char *path, const char *text, PhysInfoAllocFn alloc)
{
    if (!Phys_InfoTextValid(s_presetFile, path, text))
        return nullptr;
    PhysPresetInfo info = {};
    // Set before the parse so that a text without the key keeps a scale of 1; the zero from the
    // line above would end up as 0.01.
    info.gravityScale = 1.0f;
    // The preset table uses base kinds only and has no strings, so neither callback is given.
    if (!ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(&info), s_presetFields, s_presetFieldCount, text,
                                   CSPFT_NUM_BASE_FIELD_TYPES, nullptr, nullptr))
        return nullptr;
    // Allocated only after the text has parsed, so a refused text takes nothing from the
    // allocator.
    PhysPreset *preset = static_cast<PhysPreset *>(alloc(sizeof(PhysPreset)));
    ASSERT(preset);
    // The allocator need not return zeroed memory. Members that Phys_PresetFromInfo does not set
    // stay zero, among them the name, which the loader fills in after registering the preset.
    memset(preset, 0, sizeof(*preset));
    Phys_PresetFromInfo(preset, info);
    return preset;
}

static PhysPreset *Phys_ReadPresetFile(const char *name, PhysInfoAllocFn alloc)
{
    char path[PHYS_INFO_PATH_SIZE];
    char text[PHYS_INFO_TEXT_BUFFER];
    return Phys_ReadInfoText(s_presetFile, name, path, text) ? PhysPreset_ParseText(path, text, alloc) : nullptr;
}

PhysPreset *PhysPreset_Load(const char *name, PhysInfoAllocFn alloc)
{
    ASSERT(name);
    ASSERT(name[0]);
    // A registered preset is shared between callers and its file is not read again.
    if (PhysPreset *cached = static_cast<PhysPreset *>(Hunk_FindDataForFile(FILE_DATA_KIND_PHYS_PRESET, name)))
        return cached;
    // With a null allocator a miss in the cache goes straight to the message below without opening
    // the file.
    PhysPreset *preset = alloc ? Phys_ReadPresetFile(name, alloc) : nullptr;
    if (!preset) {
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: Cannot find physics preset '%s'.\n", name);
        return nullptr;
    }
    // Only a preset that parsed is registered, so a failed name is tried again on the next load.
    // The name field takes the pointer that registration returns, not the caller's, which may not
    // live as long as the preset.
    preset->name = Hunk_SetDataForFile(FILE_DATA_KIND_PHYS_PRESET, name, preset, alloc);
    return preset;
}

// Gives Hunk_Alloc the one-argument form that the loaders take.
static void *Phys_PresetPrecacheAlloc(int size)
{
    return Hunk_Alloc(size, "PhysPresetPrecache", 0);
}

PhysPreset *PhysPreset_FindByName(const char *name)
{
    if (IsFastFileLoad())
        return DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, name, true, -1).physPreset;
    return PhysPreset_Load(name, Phys_PresetPrecacheAlloc);
}

// ---------------------------------------------------------------------------------------------
// Constraint sets

static const char *const s_constraintTypeNames[PHYS_INFO_CONSTRAINT_TYPE_COUNT] = {
    "none", "point", "distance", "hinge", "joint", "actuator", "fake_shake", "launch", "rope", "light",
};

// The offset of a member within one slot of the set's data array, counted from the start of
// PhysConstraints. For slot 2 it is the array's offset, plus two whole PhysConstraint records,
// plus the member's own offset. Keys starting with c1 use slot 0, those with c4 slot 3.
#define CONSTRAINT_FIELD(key, slot, member, kind)                                                                     \
    {key,                                                                                                             \
     static_cast<int32_t>(offsetof(PhysConstraints, data) + (slot) * sizeof(PhysConstraint) +                         \
                          offsetof(PhysConstraint, member)),                                                          \
     kind}

// Only the c1 block has keys for spin scale, shake scale, yaw and pitch. c1_yaw and c1_pitch are
// second names for shakeScale[1] and shakeScale[0], so a text that gives both names sets the same
// member twice.
static const cspField_t s_constraintFields[] = {
    CONSTRAINT_FIELD("c1_type", 0, type, CSPFT_PHYS_CONSTRAINT_TYPE),
    CONSTRAINT_FIELD("c1_bone1_name", 0, bone1Name, CSPFT_STRING),
    CONSTRAINT_FIELD("c1_bone2_name", 0, bone2Name, CSPFT_STRING),
    CONSTRAINT_FIELD("c1_offsetX", 0, offset[0], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_offsetY", 0, offset[1], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_offsetZ", 0, offset[2], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_timeout", 0, timeout, CSPFT_INT),
    CONSTRAINT_FIELD("c1_min_health", 0, minHealth, CSPFT_INT),
    CONSTRAINT_FIELD("c1_max_health", 0, maxHealth, CSPFT_INT),
    CONSTRAINT_FIELD("c1_damp", 0, damp, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_power", 0, power, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_spin_scale", 0, spinScale, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_shakescalex", 0, shakeScale[0], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_shakescaley", 0, shakeScale[1], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_shakescalez", 0, shakeScale[2], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_min_angle", 0, minAngle, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_max_angle", 0, maxAngle, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_yaw", 0, shakeScale[1], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c1_pitch", 0, shakeScale[0], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c2_type", 1, type, CSPFT_PHYS_CONSTRAINT_TYPE),
    CONSTRAINT_FIELD("c2_bone1_name", 1, bone1Name, CSPFT_STRING),
    CONSTRAINT_FIELD("c2_bone2_name", 1, bone2Name, CSPFT_STRING),
    CONSTRAINT_FIELD("c2_offsetX", 1, offset[0], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c2_offsetY", 1, offset[1], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c2_offsetZ", 1, offset[2], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c2_timeout", 1, timeout, CSPFT_INT),
    CONSTRAINT_FIELD("c2_min_health", 1, minHealth, CSPFT_INT),
    CONSTRAINT_FIELD("c2_max_health", 1, maxHealth, CSPFT_INT),
    CONSTRAINT_FIELD("c2_damp", 1, damp, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c2_power", 1, power, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c2_min_angle", 1, minAngle, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c2_max_angle", 1, maxAngle, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c3_type", 2, type, CSPFT_PHYS_CONSTRAINT_TYPE),
    CONSTRAINT_FIELD("c3_bone1_name", 2, bone1Name, CSPFT_STRING),
    CONSTRAINT_FIELD("c3_bone2_name", 2, bone2Name, CSPFT_STRING),
    CONSTRAINT_FIELD("c3_offsetX", 2, offset[0], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c3_offsetY", 2, offset[1], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c3_offsetZ", 2, offset[2], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c3_timeout", 2, timeout, CSPFT_INT),
    CONSTRAINT_FIELD("c3_min_health", 2, minHealth, CSPFT_INT),
    CONSTRAINT_FIELD("c3_max_health", 2, maxHealth, CSPFT_INT),
    CONSTRAINT_FIELD("c3_damp", 2, damp, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c3_power", 2, power, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c3_min_angle", 2, minAngle, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c3_max_angle", 2, maxAngle, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c4_type", 3, type, CSPFT_PHYS_CONSTRAINT_TYPE),
    CONSTRAINT_FIELD("c4_bone1_name", 3, bone1Name, CSPFT_STRING),
    CONSTRAINT_FIELD("c4_bone2_name", 3, bone2Name, CSPFT_STRING),
    CONSTRAINT_FIELD("c4_offsetX", 3, offset[0], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c4_offsetY", 3, offset[1], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c4_offsetZ", 3, offset[2], CSPFT_FLOAT),
    CONSTRAINT_FIELD("c4_timeout", 3, timeout, CSPFT_INT),
    CONSTRAINT_FIELD("c4_min_health", 3, minHealth, CSPFT_INT),
    CONSTRAINT_FIELD("c4_max_health", 3, maxHealth, CSPFT_INT),
    CONSTRAINT_FIELD("c4_damp", 3, damp, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c4_power", 3, power, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c4_min_angle", 3, minAngle, CSPFT_FLOAT),
    CONSTRAINT_FIELD("c4_max_angle", 3, maxAngle, CSPFT_FLOAT),
};
// The first block has 19 keys and the other three 13 each: 19 + 3 * 13 = 58.
static_assert(sizeof(s_constraintFields) / sizeof(s_constraintFields[0]) == 58);

static const int s_constraintFieldCount = static_cast<int>(sizeof(s_constraintFields) / sizeof(s_constraintFields[0]));

// The parser's callback for CSPFT_STRING fields, which in this table are the bone names.
static void Phys_SetConstraintString(const char **field, const char *value)
{
    if (!value[0]) {
        *field = s_emptyString;
        return;
    }
    const size_t length = strlen(value) + 1;
    // The copy lets the name outlive the text, which for a loaded file sits in a stack buffer. It
    // comes from the hunk and not from the loader's allocator, and one-byte alignment is enough
    // for characters.
    char *copy = static_cast<char *>(Hunk_AllocLowAlign(static_cast<int>(length), 1, "SetPhysConstraintsString", 0));
    memcpy(copy, value, length);
    *field = copy;
}

// A set that cannot take another constraint refuses the load; the level goes on.
static bool Phys_ConstraintsFull(const PhysConstraints *constraints)
{
    // count is both the number of used slots and the index of the next free one, so this test has
    // to come before every increment, or the write would land past the array.
    if (constraints->count < PHYS_CONSTRAINT_SLOTS)
        return false;
    Com_PrintError(CON_CHANNEL_PHYS, "Cosntraints array overflow\n");
    return true;
}

// A named type goes into the next free slot, whichever block's key named it.
static bool Phys_ParseConstraintType(uint8_t *record, const char *value, int fieldType, int offset)
{
    (void)offset;
    // The table holds one special kind, so any other arriving here means that table and callback
    // no longer agree.
    ASSERT_MSG(fieldType == CSPFT_PHYS_CONSTRAINT_TYPE, "Bad constraint field type %i\n", fieldType);
    PhysConstraints *constraints = reinterpret_cast<PhysConstraints *>(record);
    // The position in the name table is the type number, so the names must keep the order of the
    // PHYS_INFO_CONSTRAINT values: "hinge" gives 3. Case does not matter.
    for (int type = 0; type < PHYS_INFO_CONSTRAINT_TYPE_COUNT; ++type) {
        if (I_stricmp(value, s_constraintTypeNames[type]))
            continue;
        // "none" is a valid name that takes no slot, so count stays as it is.
        if (type == PHYS_INFO_CONSTRAINT_NONE)
            return true;
        if (Phys_ConstraintsFull(constraints))
            return false;
        constraints->data[constraints->count++].type = type;
        return true;
    }
    // An unknown name is a failure, unlike "none", which is accepted and passed over.
    Com_PrintError(CON_CHANNEL_PHYS, "Unknown constraint type [%s]\n", value);
    return false;
}

// Every actuator also gets a point constraint with its bones and values, after the loaded ones;
// a launch has no vertical shake.
static bool Phys_PostProcessActuators(PhysConstraints *constraints)
{
    // Taken before the loop because the loop appends, so the added points are not visited
    // themselves. With an actuator in slot 0 and a rope in slot 1, loaded is 2, the point goes
    // into slot 2 and count ends at 3.
    const uint32_t loaded = constraints->count;
    for (uint32_t i = 0; i < loaded; ++i) {
        PhysConstraint &constraint = constraints->data[i];
        if (constraint.type == PHYS_INFO_CONSTRAINT_ACTUATOR) {
            if (Phys_ConstraintsFull(constraints))
                return false;
            // The array does not move, so both references stay valid while count grows.
            PhysConstraint &point = constraints->data[constraints->count++];
            // The whole record is copied first, since the copy brings the actuator's type with it
            // and the next line must replace that. The bone names are copied as pointers, so both
            // constraints share the same text.
            point = constraint;
            point.type = PHYS_INFO_CONSTRAINT_POINT;
        } else if (constraint.type == PHYS_INFO_CONSTRAINT_LAUNCH) {
            // Done after the parse, so it overrides a c1_shakescalez from the text.
            constraint.shakeScale[2] = 0.0f;
        }
    }
    return true;
}

static bool Phys_ParseConstraintFields(PhysConstraints *constraints, const char *text)
{
    // The second pass runs only when the fields have parsed, because it needs the final types,
    // values and count. After a false result the set may be partly filled, so the loaders do not
    // hand it out.
    return ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(constraints), s_constraintFields,
                                     s_constraintFieldCount, text, PHYS_CONSTRAINT_FIELD_TYPES,
                                     Phys_ParseConstraintType, Phys_SetConstraintString) &&
           Phys_PostProcessActuators(constraints);
}

static void Phys_ClearConstraints(PhysConstraints *constraints)
{
    // Comes before the loop, whose defaults it would otherwise wipe. It also sets count to 0, so
    // the first named type lands in slot 0.
    memset(constraints, 0, sizeof(*constraints));
    // Covers every slot, not just used ones, so a slot whose bone keys are absent still has names
    // that can be read.
    for (PhysConstraint &constraint : constraints->data) {
        constraint.bone1Name = s_emptyString;
        constraint.bone2Name = s_emptyString;
        // No key in the field table sets the target kinds, so a set read from a file keeps these
        // values, and the points added for actuators copy them.
        constraint.targetKind1 = 3;
        constraint.targetKind2 = 3;
    }
}

PhysConstraints *PhysConstraints_ParseText(const char *path, const char *text, PhysInfoAllocFn alloc)
{
    if (!Phys_InfoTextValid(s_constraintsFile, path, text))
        return nullptr;
    // Allocated before the parse, unlike a preset, because the table's offsets lead straight into
    // the set.
    PhysConstraints *constraints = static_cast<PhysConstraints *>(alloc(sizeof(PhysConstraints)));
    ASSERT(constraints);
    Phys_ClearConstraints(constraints);
    return Phys_ParseConstraintFields(constraints, text) ? constraints : nullptr;
}

static PhysConstraints *Phys_ReadConstraintsFile(const char *name, PhysInfoAllocFn alloc)
{
    char path[PHYS_INFO_PATH_SIZE];
    // Takes about 20 KB of stack and is gone on return, so whatever the set keeps from it has to
    // be copied during the parse.
    char text[PHYS_INFO_TEXT_BUFFER];
    return Phys_ReadInfoText(s_constraintsFile, name, path, text) ? PhysConstraints_ParseText(path, text, alloc) : nullptr;
}

PhysConstraints *PhysConstraints_Load(const char *name, PhysInfoAllocFn alloc)
{
    ASSERT(name);
    ASSERT(name[0]);
    if (PhysConstraints *cached =
            static_cast<PhysConstraints *>(Hunk_FindDataForFile(FILE_DATA_KIND_PHYS_CONSTRAINTS, name)))
        return cached;
    // A lookup without an allocator that finds nothing ends here and prints nothing.
    if (!alloc)
        return nullptr;
    PhysConstraints *constraints = Phys_ReadConstraintsFile(name, alloc);
    if (!constraints) {
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: Cannot find physics constraints '%s'.\n", name);
        return nullptr;
    }
    // Reached only by a set that parsed completely, so a refused one is never found in the cache
    // by a later load.
    constraints->name = Hunk_SetDataForFile(FILE_DATA_KIND_PHYS_CONSTRAINTS, name, constraints, alloc);
    return constraints;
}

// The update parses over the asset, so its types add up.
void PhysConstraints_UpdateFromString(const char *name, const char *text)
{
    PhysConstraints *constraints = DB_FindXAssetHeader(ASSET_TYPE_PHYSCONSTRAINTS, name, true, -1).physConstraints;
    if (!constraints)
        return;
    if (!Info_PairsFit(text)) {
        // There is no file here, so the message carries the asset's name where the loaders give a
        // path.
        Phys_InfoRefuse(s_constraintsFile, name);
        return;
    }
    Phys_ParseConstraintFields(constraints, text);
}
