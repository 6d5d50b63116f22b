/*
 * Packs small named int and float values into 32-bit words that live inside networked state
 * structures, and turns changes in those words into callbacks. After initialisation has found the
 * words' byte offsets, fields are registered per set. Finalisation then closes registration, sorts
 * the fields, gives each its word, shift and mask, and hashes the layout. Writes are refused until
 * that point, because a field has no place before it. On the client, comparing two states queues
 * change records in the shared registry, and a later processing call delivers them and empties the
 * queue. The registry and its optional hooks both hang off bgs.
 */
#include "bgame/bg_clientfields.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "bgame/bg_state.h"
#include "cgame/cscr_mp_clientfields.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/crc.h"
#include "qcommon/net_fields.h"
#include "win32/win_identity.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

// Indexed by set number, in the same order as s_clientFieldSetSources. "allplayers" stands twice
// because the server and the client keep those fields in different structures, so this name alone
// does not identify a set.
static const char *const s_clientFieldSetNames[CLIENT_FIELD_SET_COUNT] = {
    "world", "actor", "vehicle", "allplayers", "allplayers", "toplayer",
    "scriptmover", "helicopter", "plane", "turret", "missile", "zbarrier",
};

// Where the words of each set come from: a net-field table and the names of its fields.
struct ClientFieldSetSource {
    // The table is searched by field name at initialisation. tableCount is the length of that
    // search, while wordCount is the number of entries in fieldNames and so the number of 32-bit
    // words the set owns.
    const NetField *table;
    int tableCount;
    const char *const *fieldNames;
    int wordCount;
};

// Eight words give the world set 256 bits, though no single field may straddle two of them.
static const char *const s_worldFieldNames[] = {
    "archivedState.worldFields[0]", "archivedState.worldFields[1]", "archivedState.worldFields[2]",
    "archivedState.worldFields[3]", "archivedState.worldFields[4]", "archivedState.worldFields[5]",
    "archivedState.worldFields[6]", "archivedState.worldFields[7]",
};
static const char *const s_entityFieldNames[] = {"clientFields"};
// The server's "allplayers" word sits in the player state, unlike the client's, which is read from
// the entity lerp state through s_entityFieldNames.
static const char *const s_allPlayersServerFieldNames[] = {"entityStateClientFields"};
static const char *const s_toPlayerFieldNames[] = {"clientFields", "clientFields2", "clientFields3"};

// Row order must follow the set numbers, since BG_InitClientFields pairs row i with registry set
// i. Several sets share one table and word name: they describe the same offset, but in the state
// of different kinds of entity.
static const ClientFieldSetSource s_clientFieldSetSources[CLIENT_FIELD_SET_COUNT] = {
    {matchStateFields, ARRAY_COUNT(matchStateFields), s_worldFieldNames, ARRAY_COUNT(s_worldFieldNames)},
    {lerpStateFields, ARRAY_COUNT(lerpStateFields), s_entityFieldNames, 1},
    {lerpStateFields, ARRAY_COUNT(lerpStateFields), s_entityFieldNames, 1},
    {lerpStateFields, ARRAY_COUNT(lerpStateFields), s_entityFieldNames, 1},
    {playerStateFields, ARRAY_COUNT(playerStateFields), s_allPlayersServerFieldNames, 1},
    {playerStateFields, ARRAY_COUNT(playerStateFields), s_toPlayerFieldNames, ARRAY_COUNT(s_toPlayerFieldNames)},
    {lerpStateFields, ARRAY_COUNT(lerpStateFields), s_entityFieldNames, 1},
    {lerpStateFields, ARRAY_COUNT(lerpStateFields), s_entityFieldNames, 1},
    {lerpStateFields, ARRAY_COUNT(lerpStateFields), s_entityFieldNames, 1},
    {lerpStateFields, ARRAY_COUNT(lerpStateFields), s_entityFieldNames, 1},
    {lerpStateFields, ARRAY_COUNT(lerpStateFields), s_entityFieldNames, 1},
    {lerpStateFields, ARRAY_COUNT(lerpStateFields), s_entityFieldNames, 1},
};

// Callers use the result unchecked, so bgs must be set before any function here that touches
// fields.
static ClientFieldRegistry *BG_GetClientFieldRegistry()
{
    ASSERT((bgs));
    return &bgs->clientFields;
}

static const ClientFieldHooks *BG_GetClientFieldHooks()
{
    ASSERT((bgs));
    return &bgs->clientFieldHooks;
}

static bool BG_IsValidClientFieldSet(int set)
{
    return set >= 0 && set < CLIENT_FIELD_SET_COUNT;
}

// The low bits of a field of this width; a 32-bit field takes the whole word.
static uint32_t BG_ClientFieldValueMask(int bits)
{
    // Shifting a 32-bit value by 32 is undefined in C++, hence the separate case for a full word.
    // A width of 5 gives (1 << 5) - 1 = 0x1F.
    return bits >= CLIENT_FIELD_WORD_BITS ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// The text belongs to the string table and stays valid only while the field holds its reference to
// the name.
static const char *BG_ClientFieldName(const ClientField *field)
{
    return SL_ConvertToString(field->name);
}

// ---- initialisation ----

static int BG_FindNetFieldOffset(const NetField *table, int count, const char *name)
{
    for (int i = 0; i < count; ++i) {
        if (!I_stricmp(table[i].name, name))
            return table[i].offset;
    }
    Com_Error(ERR_DROP, "Netfield %s not found during BG_InitClientFields.", name);
    return -1;
}

// The word array comes from the hunk and is not freed individually; shutdown only forgets the
// pointer.
static void BG_BuildClientFieldWords(ClientFieldSet *set, const ClientFieldSetSource *source)
{
    set->wordCount = source->wordCount;
    set->words =
        static_cast<ClientFieldWord *>(Hunk_Alloc(source->wordCount * static_cast<int>(sizeof(ClientFieldWord)),
                                                  "Netfield Offsets", TRACK_MISC));
    for (int i = 0; i < source->wordCount; ++i) {
        set->words[i].bitsUsed = 0;
        // The offset counts bytes from the start of the state structure; reads and writes later
        // add it to the state pointer they are given.
        set->words[i].offset = BG_FindNetFieldOffset(source->table, source->tableCount, source->fieldNames[i]);
    }
}

// Clearing the registry also resets finalized, which opens registration. It drops field pointers
// without releasing their name references, so after fields have been registered
// BG_ShutdownClientFields has to run before another initialisation.
void BG_InitClientFields()
{
    ClientFieldRegistry *registry = BG_GetClientFieldRegistry();
    memset(registry, 0, sizeof(*registry));
    for (int set = 0; set < CLIENT_FIELD_SET_COUNT; ++set)
        BG_BuildClientFieldWords(&registry->sets[set], &s_clientFieldSetSources[set]);
}

// Gives back the one string reference each field took at registration. This has to precede the
// memset, which wipes the counts and pointers needed to find the names.
void BG_ShutdownClientFields()
{
    ClientFieldRegistry *registry = BG_GetClientFieldRegistry();
    for (ClientFieldSet &set : registry->sets) {
        for (int i = 0; i < set.fieldCount; ++i)
            SL_RemoveRefToString(set.fields[i]->name);
    }
    memset(registry, 0, sizeof(*registry));
}

// ---- names ----

int BG_GetClientFieldSetFromName(const char *name)
{
    // Must be settled before the loop, which would stop at the first of the two "allplayers"
    // entries on either side.
    if (!I_stricmp(name, "allplayers"))
        return BG_IsServerState() ? CLIENT_FIELD_SET_ALLPLAYERS_SERVER : CLIENT_FIELD_SET_ALLPLAYERS_CLIENT;
    for (int set = 0; set < CLIENT_FIELD_SET_COUNT; ++set) {
        if (!I_stricmp(name, s_clientFieldSetNames[set]))
            return set;
    }
    return -1;
}

const char *BG_GetClientFieldSetName(int set)
{
    // Error messages call this with whatever set number they were given, so an invalid one yields
    // a printable word instead of an index outside the table.
    if (!BG_IsValidClientFieldSet(set))
        return "unknown";
    return s_clientFieldSetNames[set];
}

// The comparison is case-sensitive, unlike that of set names: "Int" is rejected.
int BG_GetClientFieldTypeFromTypeName(unsigned int typeName)
{
    const char *text = SL_ConvertToString(typeName);
    if (text && !I_strcmp(text, "int"))
        return CLIENT_FIELD_TYPE_INT;
    if (text && !I_strcmp(text, "float"))
        return CLIENT_FIELD_TYPE_FLOAT;
    Com_Error(ERR_DROP, "Unknown type passed to BG_GetClientFieldTypeFromTypeName");
    return CLIENT_FIELD_TYPE_INT;
}

// ---- registration ----

ClientField *BG_FindClientField(int set, const char *name, bool errorIfMissing)
{
    ClientFieldRegistry *registry = BG_GetClientFieldRegistry();
    ClientField *found = nullptr;
    // Fields are matched by string id, not by text. An invalid set is turned into id 0, which
    // skips the search and keeps sets[set] from being indexed out of range. A name without an id
    // cannot belong to a field, since registering one creates it.
    const unsigned int nameString = BG_IsValidClientFieldSet(set) ? SL_FindString(name) : 0;
    if (nameString) {
        const ClientFieldSet *fieldSet = &registry->sets[set];
        for (int i = 0; i < fieldSet->fieldCount && !found; ++i) {
            if (fieldSet->fields[i]->name == nameString)
                found = fieldSet->fields[i];
        }
    }
    if (!found && errorIfMissing)
        Com_Error(ERR_DROP, "No client field named %s found in set %s", name, BG_GetClientFieldSetName(set));
    return found;
}

// The duplicate, version, width and capacity rules; false when the field is not registered.
static bool BG_ClientFieldMayRegister(int set, const char *name, int version, int bits, const ClientField *existing)
{
    const ClientFieldHooks *hooks = BG_GetClientFieldHooks();
    // A duplicate is refused by default; it passes only when a hook is installed and agrees to it.
    // The other hooks work the other way round: when absent, they accept.
    if (existing && !(hooks->allowDuplicate && hooks->allowDuplicate(set, existing))) {
        Com_Error(ERR_DROP,
                  "Attempt to register ClientField %s failed.  Client Field set '%s' either already contains a field "
                  "called %s, or a hash collision has occurred.",
                  name, BG_GetClientFieldSetName(set), name);
        return false;
    }
    if (hooks->acceptVersion && !hooks->acceptVersion(version))
        return false;
    // On a first registration existing is null, so the hook has to cope with that.
    if (hooks->acceptFieldVersion && !hooks->acceptFieldVersion(existing, version))
        return false;
    // A field never spans words, so 32 bits is the widest that can be placed, and a width of 0
    // would leave it with an empty mask.
    if (bits < 1 || bits > CLIENT_FIELD_WORD_BITS) {
        Com_Printf(CON_CHANNEL_ERROR,
                   "Error registered client field %s.  Attempted field size %i is not acceptable bit number range "
                   "1->32.",
                   name, bits);
        return false;
    }
    const ClientFieldSet *fieldSet = &BG_GetClientFieldRegistry()->sets[set];
    // A replacement reuses its old slot, so a full set still accepts it; only a new field needs
    // room.
    if (!existing && fieldSet->fieldCount >= CLIENT_FIELD_SET_MAX_FIELDS) {
        Com_Printf(CON_CHANNEL_ERROR, "Error registering client field %s.  Client Field set '%s' is full (%i fields).\n",
                   name, BG_GetClientFieldSetName(set), static_cast<int>(CLIENT_FIELD_SET_MAX_FIELDS));
        return false;
    }
    return true;
}

// Appends a record to the set. The caller has already checked capacity and clears the record
// afterwards, so nothing is initialised here.
static ClientField *BG_AllocClientField(int set, const char *name)
{
    ClientFieldSet *fieldSet = &BG_GetClientFieldRegistry()->sets[set];
    ClientField *field = static_cast<ClientField *>(Hunk_Alloc(sizeof(ClientField), "ClientField", TRACK_MISC));
    if (!field) {
        Com_Error(ERR_DROP, "Failed to alloc client field %s:%s", BG_GetClientFieldSetName(set), name);
        return nullptr;
    }
    fieldSet->fields[fieldSet->fieldCount++] = field;
    return field;
}

// Adds a field or, where the hooks allow it, overwrites the one of that name. Returns null when
// the field is not registered, including whenever the createfx mode is on. Shift, mask and word
// offset stay 0 until finalisation.
ClientField *BG_RegisterClientField(int set, const char *name, int version, int bits, int type, int scriptCallback,
                                    bool hostOnly, bool callbackOnZero)
{
    if (CG_IsCreateFxEnabled())
        return nullptr;
    ClientFieldRegistry *registry = BG_GetClientFieldRegistry();
    if (registry->finalized) {
        Com_Error(ERR_DROP,
                  "Attempt to register Client Field %s post finalization of Client Field registration period failed.",
                  name);
        return nullptr;
    }
    ASSERT(BG_IsValidClientFieldSet(set));
    if (!BG_IsValidClientFieldSet(set))
        return nullptr;
    ClientField *field = BG_FindClientField(set, name, false);
    if (!BG_ClientFieldMayRegister(set, name, version, bits, field))
        return nullptr;
    // The old name reference must be released before the memset below erases it. Reusing the
    // record keeps its slot in the set and any pointer to it valid.
    if (field)
        SL_RemoveRefToString(field->name);
    else
        field = BG_AllocClientField(set, name);
    // For a replaced field this also removes its code callbacks and flags, so callbacks have to be
    // set again after a re-registration.
    memset(field, 0, sizeof(*field));
    field->name = SL_GetString(name, 0);
    field->bits = bits;
    field->type = type;
    field->scriptCallback = scriptCallback;
    field->hostOnly = hostOnly;
    field->callbackOnZero = callbackOnZero;
    field->version = version;
    // Only ever rises: replacing a field by one of a lower version leaves the maximum as it was.
    if (static_cast<uint32_t>(version) > registry->highestVersion)
        registry->highestVersion = static_cast<uint32_t>(version);
    return field;
}

// The range is stored after the common registration because that clears the whole record. A null
// result is passed on, so callers see the same refusals as for an int field.
ClientField *BG_RegisterClientFieldFloat(int set, const char *name, int version, int bits, int type,
                                         int scriptCallback, bool hostOnly, bool callbackOnZero, float floatMin,
                                         float floatMax)
{
    ClientField *field = BG_RegisterClientField(set, name, version, bits, type, scriptCallback, hostOnly, callbackOnZero);
    if (field) {
        field->floatMin = floatMin;
        field->floatMax = floatMax;
    }
    return field;
}

// Attaches a code callback to a field already registered; for a missing one it does nothing, with
// a message only when report is set. The two callback kinds exclude each other, as each call
// stores null for the other.
static void BG_SetClientFieldCallbackFlags(int set, const char *name, bool report, ClientFieldCallback callback,
                                           ClientFieldFloatCallback floatCallback)
{
    ClientField *field = BG_FindClientField(set, name, false);
    if (!field) {
        if (report) {
            Com_Printf(CON_CHANNEL_ERROR,
                       "Error : Failed to register Client Field Code Callback for field %s in field set %s.\n", name,
                       BG_GetClientFieldSetName(set));
        }
        return;
    }
    field->flags |= CLIENT_FIELD_FLAG_CODE_CALLBACK;
    if (floatCallback)
        field->flags |= CLIENT_FIELD_FLAG_FLOAT_CALLBACK;
    field->codeCallback = callback;
    field->floatCodeCallback = floatCallback;
}

void BG_SetClientFieldCodeCallback(int set, const char *name, ClientFieldCallback callback, bool report)
{
    BG_SetClientFieldCallbackFlags(set, name, report, callback, nullptr);
}

void BG_SetClientFieldFloatCodeCallback(int set, const char *name, ClientFieldFloatCallback callback, bool report)
{
    BG_SetClientFieldCallbackFlags(set, name, report, nullptr, callback);
}

// ---- finalisation ----

static void BG_SortClientFields(ClientFieldSet *set)
{
    // Ordering by name makes the bit layout independent of registration order, so two sides with
    // the same fields arrive at the same layout. Case is ignored, and names that compare equal
    // keep the order in which they were registered.
    std::stable_sort(set->fields, set->fields + set->fieldCount, [](const ClientField *a, const ClientField *b) {
        return I_stricmp(BG_ClientFieldName(a), BG_ClientFieldName(b)) < 0;
    });
}

// First fit: the first word of the set with room for the field.
static void BG_AssignClientFieldBits(int setIndex, ClientFieldSet *set)
{
    for (int i = 0; i < set->fieldCount; ++i) {
        ClientField *field = set->fields[i];
        ClientFieldWord *word = nullptr;
        for (int w = 0; w < set->wordCount && !word; ++w) {
            // Earlier words are tried again for each field, so gaps get filled. With widths 20,
            // 10, 5 and 2 in a three-word set, the first two take bits 0-19 and 20-29 of word 0,
            // the 5 goes to word 1 because 30 + 5 exceeds 32, and the 2 returns to word 0 at shift
            // 30.
            if (set->words[w].bitsUsed + field->bits <= CLIENT_FIELD_WORD_BITS)
                word = &set->words[w];
        }
        // This can happen with bits to spare: four 17-bit fields need 68 of the 96 bits in three
        // words, yet each word holds just one of them.
        if (!word) {
            Com_Error(ERR_DROP, "Trying to assign %i bits for netfield %s but Client Field Set %s is out of space.",
                      field->bits, BG_ClientFieldName(field), BG_GetClientFieldSetName(setIndex));
            return;
        }
        field->shift = word->bitsUsed;
        field->wordOffset = word->offset;
        // For 5 bits at shift 20 this is 0x1F << 20 = 0x01F00000. The shift stays below 32,
        // because at least one bit had to fit after it.
        field->mask = BG_ClientFieldValueMask(field->bits) << field->shift;
        word->bitsUsed += field->bits;
    }
}

// Numbers enter the hash little-endian, or big-endian for a console client platform.
static uint32_t BG_HashClientFieldWord(uint32_t value, uint32_t crc)
{
    if (Com_IsConsoleClientPlatform())
        value = __builtin_bswap32(value);
    uint8_t bytes[4];
    // Taking bytes by shifting makes the result independent of the host's own byte order. The
    // value 8 enters as 08 00 00 00, or as 00 00 00 08 after the swap above.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return CRC32_Update(bytes, sizeof(bytes), crc);
}

// Feeds a field's name, width, type and, for floats, range into the running checksum. Version,
// callbacks and hostOnly are left out, so they may differ without changing the hash. The name goes
// in as text, since string ids depend on the string table, and its case counts here although
// sorting ignores it.
static uint32_t BG_HashClientField(const ClientField *field, uint32_t crc)
{
    const char *name = BG_ClientFieldName(field);
    crc = CRC32_Update(name, static_cast<int>(strlen(name)), crc);
    crc = BG_HashClientFieldWord(static_cast<uint32_t>(field->bits), crc);
    crc = BG_HashClientFieldWord(static_cast<uint32_t>(field->type), crc);
    if (field->type == CLIENT_FIELD_TYPE_FLOAT) {
        // The bit patterns are hashed, so ranges must match exactly; even 0.0 and -0.0 differ.
        crc = BG_HashClientFieldWord(std::bit_cast<uint32_t>(field->floatMin), crc);
        crc = BG_HashClientFieldWord(std::bit_cast<uint32_t>(field->floatMax), crc);
    }
    // The type goes in a second time. The sequence is part of the hash, so leaving this out would
    // change the result.
    return BG_HashClientFieldWord(static_cast<uint32_t>(field->type), crc);
}

// Runs once per initialisation. The checksum carries on from set to set, so both set order and the
// sorted field order affect it.
void BG_FinalizeClientFields()
{
    ClientFieldRegistry *registry = BG_GetClientFieldRegistry();
    if (registry->finalized) {
        Com_Error(ERR_DROP, "Re-finalization of clientfield registration not allowed.");
        return;
    }
    registry->finalized = 1;
    uint32_t crc = 0;
    for (int setIndex = 0; setIndex < CLIENT_FIELD_SET_COUNT; ++setIndex) {
        ClientFieldSet *set = &registry->sets[setIndex];
        // Sorting has to come first, since bits are handed out and fields hashed in array order.
        BG_SortClientFields(set);
        BG_AssignClientFieldBits(setIndex, set);
        for (int i = 0; i < set->fieldCount; ++i)
            crc = BG_HashClientField(set->fields[i], crc);
    }
    // Stored before the hook runs, so a hook that asks for the hash gets the final value.
    registry->hash = crc;
    const ClientFieldHooks *hooks = BG_GetClientFieldHooks();
    if (hooks->finalized)
        hooks->finalized(crc);
}

// Before finalisation this prints a message and returns the 0 left by initialisation.
uint32_t BG_GetClientFieldHash()
{
    const ClientFieldRegistry *registry = BG_GetClientFieldRegistry();
    if (!registry->finalized)
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "*** Attempt to access client field hash, before client field registration finalized. ***");
    return registry->hash;
}

// An early call returns the maximum among the fields registered so far, along with the message.
uint32_t BG_GetClientFieldHighestVersion()
{
    const ClientFieldRegistry *registry = BG_GetClientFieldRegistry();
    if (!registry->finalized)
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "*** Attempt to access client field highest version, before client field registration finalized. ***");
    return registry->highestVersion;
}

// Returns 0 for an unknown set or field as well, so a caller cannot tell those from a field
// registered with version 0.
int BG_GetClientFieldVersion(const char *setName, const char *name)
{
    const int set = BG_GetClientFieldSetFromName(setName);
    if (set < 0)
        return 0;
    const ClientField *field = BG_FindClientField(set, name, false);
    return field ? field->version : 0;
}

// ---- reads and writes ----

static uint32_t BG_ReadClientFieldWord(const ClientField *field, const void *state)
{
    uint32_t word;
    // wordOffset is a byte offset into an untyped structure; memcpy reads the word without relying
    // on its alignment or declared type.
    memcpy(&word, static_cast<const uint8_t *>(state) + field->wordOffset, sizeof(word));
    return word;
}

static uint32_t BG_ReadClientFieldValue(const ClientField *field, const void *state)
{
    // Until finalisation the mask is 0, so the result is 0 whatever the word holds.
    return (BG_ReadClientFieldWord(field, state) & field->mask) >> field->shift;
}

float BG_DecodeClientFieldFloat(const ClientField *pField, uint32_t value)
{
    const float steps = static_cast<float>(BG_ClientFieldValueMask(pField->bits));
    // The raw value counts equal steps from floatMin. With 4 bits over -1 to 1 there are 15 steps:
    // 0 gives -1, 15 gives 1 and 7 gives about -0.067, so 0 itself has no step in that range.
    const float f = pField->floatMin + (pField->floatMax - pField->floatMin) / steps * static_cast<float>(value);
    // std::clamp requires its lower bound not to exceed the upper one, so a reversed range, or one
    // containing NaN, returns unclamped.
    if (!(pField->floatMin <= pField->floatMax))
        return f;
    // Rounding may carry the top step past the range by a hair.
    const float clamped = std::clamp(f, pField->floatMin, pField->floatMax);
    ASSERT((clamped >= pField->floatMin));
    ASSERT((clamped <= pField->floatMax));
    return clamped;
}

int BG_GetClientFieldInt(int set, const char *name, const void *state)
{
    if (CG_IsCreateFxEnabled())
        return 0;
    const ClientField *field = BG_FindClientField(set, name, true);
    // A 32-bit field can come back negative, as its top bit becomes the sign; narrower fields are
    // never sign-extended.
    return field ? static_cast<int>(BG_ReadClientFieldValue(field, state)) : 0;
}

float BG_GetClientFieldFloat(int set, const char *name, const void *state)
{
    if (CG_IsCreateFxEnabled())
        return 0.0f;
    const ClientField *field = BG_FindClientField(set, name, true);
    return field ? BG_DecodeClientFieldFloat(field, BG_ReadClientFieldValue(field, state)) : 0.0f;
}

// Shift and mask exist only after finalisation, so both setters ask here first and leave the state
// untouched on false.
static bool BG_ClientFieldsWritable()
{
    if (BG_GetClientFieldRegistry()->finalized)
        return true;
    Com_Error(ERR_DROP, "Attempt to set client field pre finalization of client field system.  Fields cannot be set "
                        "pre the script systems first wait command.");
    return false;
}

static void BG_WriteClientFieldValue(const ClientField *field, void *state, uint32_t value)
{
    uint8_t *place = static_cast<uint8_t *>(state) + field->wordOffset;
    uint32_t word;
    memcpy(&word, place, sizeof(word));
    // Clears the field's own bits and leaves its neighbours alone. With mask 0xF0 and shift 4,
    // writing 5 into 0x123 gives 0x103 | 0x50 = 0x153. The last mask keeps an oversized value from
    // spilling into other fields.
    word = (word & ~field->mask) | ((value << field->shift) & field->mask);
    memcpy(place, &word, sizeof(word));
}

// Out-of-range values saturate instead of wrapping: a 3-bit field stores 9 as 7 and -2 as 0. A
// 32-bit field keeps the bit pattern, so there -2 survives.
void BG_SetClientFieldInt(const ClientField *field, void *state, int value)
{
    if (CG_IsCreateFxEnabled() || !BG_ClientFieldsWritable())
        return;
    const uint32_t maxValue = BG_ClientFieldValueMask(field->bits);
    uint32_t stored;
    if (field->bits >= CLIENT_FIELD_WORD_BITS)
        stored = static_cast<uint32_t>(value);
    else if (value < 0)
        stored = 0;
    else
        stored = std::min(static_cast<uint32_t>(value), maxValue);
    BG_WriteClientFieldValue(field, state, stored);
}

// The step nearest to the value: (x - min) * steps / (max - min) + 0.5, cut toward zero and kept
// within the field; a field whose range is one value stores 0.
static uint32_t BG_QuantizeClientFieldFloat(const ClientField *field, float value)
{
    const uint32_t maxValue = BG_ClientFieldValueMask(field->bits);
    if (field->floatMax == field->floatMin)
        return 0;
    const float steps = static_cast<float>(maxValue);
    // With 4 bits over 0 to 10, the value 4 gives 4 * 15 / 10 + 0.5 = 6.5, stored as 6, which
    // decodes to 4 again. The value 5 gives 8, which decodes to about 5.33.
    const float q = (value - field->floatMin) * steps / (field->floatMax - field->floatMin) + 0.5f;
    // Written as a negation so that NaN also ends up as 0.
    if (!(q > 0.0f))
        return 0;
    // Must precede the cast, which is undefined for a float too large for the integer type. At 32
    // bits steps rounds up to 2^32, so this test catches exactly the values that would not fit.
    if (q >= steps)
        return maxValue;
    return static_cast<uint32_t>(q);
}

void BG_SetClientFieldFloat(const ClientField *field, void *state, float value)
{
    if (CG_IsCreateFxEnabled() || !BG_ClientFieldsWritable())
        return;
    BG_WriteClientFieldValue(field, state, BG_QuantizeClientFieldFloat(field, value));
}

// ---- change reports on the client ----

static ClientFieldValue BG_ClientFieldReportValue(const ClientField *field, const void *state)
{
    // Only the member matching the field's type is filled in. The code callbacks read the member
    // of their own kind, so a float callback belongs on a float field.
    ClientFieldValue value;
    const uint32_t raw = BG_ReadClientFieldValue(field, state);
    if (field->type == CLIENT_FIELD_TYPE_FLOAT)
        value.value = BG_DecodeClientFieldFloat(field, raw);
    else
        value.integer = static_cast<int32_t>(raw);
    return value;
}

static void BG_QueueClientFieldChange(const ClientField *field, int localClientNum, int entityNum,
                                      const void *oldState, const void *newState, bool initial, bool callerFlag)
{
    ClientFieldRegistry *registry = BG_GetClientFieldRegistry();
    // One queue serves all sets, entities and local clients, and fills up until the next
    // processing call.
    if (registry->queueCount >= CLIENT_FIELD_QUEUE_SIZE) {
        Com_Error(ERR_DROP, "Ran out of clientfield callbacks.");
        return;
    }
    ClientFieldChange *change = &registry->queue[registry->queueCount++];
    change->field = field;
    // Both values are decoded now, so the state buffers may be reused before the callbacks run.
    // The field itself is kept by pointer and must outlive the record.
    change->oldValue = BG_ClientFieldReportValue(field, oldState);
    change->newValue = BG_ClientFieldReportValue(field, newState);
    change->entityNum = entityNum;
    change->localClientNum = localClientNum;
    change->initialSnap = initial;
    // Tests whether the caller passed the same buffer twice, not whether the contents are equal.
    change->sameSnap = oldState == newState;
    change->callerFlag = callerFlag;
}

// A float field is zero by its decoded value: its lowest step is zero only when its range starts at 0.
static bool BG_ClientFieldIsNonZero(const ClientField *field, const void *state)
{
    const uint32_t raw = BG_ReadClientFieldValue(field, state);
    if (field->type == CLIENT_FIELD_TYPE_FLOAT)
        return BG_DecodeClientFieldFloat(field, raw) != 0.0f;
    return raw != 0;
}

static bool BG_ClientFieldIsReported(const ClientField *field, int localClientNum)
{
    // A field nobody listens to takes no queue slot.
    if (!field->scriptCallback && !(field->flags & CLIENT_FIELD_FLAG_CODE_CALLBACK))
        return false;
    // A host-only field is reported just for the primary local client, so split-screen players do
    // not each trigger it.
    return !field->hostOnly || Com_LocalClient_IsPrimary(localClientNum);
}

void BG_CompareClientFields(int set, int localClientNum, int entityNum, const void *oldState, const void *newState,
                            bool initial, bool callerFlag)
{
    ASSERT(BG_IsValidClientFieldSet(set));
    if (!BG_IsValidClientFieldSet(set))
        return;
    const ClientFieldSet *fieldSet = &BG_GetClientFieldRegistry()->sets[set];
    // In this mode there is no earlier state to compare with, so fields are judged by the new
    // value alone. oldState is still read when a change is queued and must point to a readable
    // structure even then.
    const bool initialMode = oldState == newState || initial;
    for (int i = 0; i < fieldSet->fieldCount; ++i) {
        const ClientField *field = fieldSet->fields[i];
        if (!BG_ClientFieldIsReported(field, localClientNum))
            continue;
        bool changed;
        if (initialMode)
            changed = field->callbackOnZero || BG_ClientFieldIsNonZero(field, newState);
        else
            changed = ((BG_ReadClientFieldWord(field, oldState) ^ BG_ReadClientFieldWord(field, newState)) & field->mask) != 0;
        if (changed)
            BG_QueueClientFieldChange(field, localClientNum, entityNum, oldState, newState, initial, callerFlag);
    }
}

static int BG_ClientFieldChangeFlags(const ClientFieldChange *change)
{
    return (change->initialSnap ? CLIENT_FIELD_CHANGE_INITIAL_SNAP : 0) |
           (change->sameSnap ? CLIENT_FIELD_CHANGE_SAME_SNAP : 0) |
           (change->callerFlag ? CLIENT_FIELD_CHANGE_CALLER_FLAG : 0);
}

// Delivers one record in a fixed order: debug hook, script, then at most one code callback. Script
// and code callbacks are independent, so a field may have both.
static void BG_ReportClientFieldChange(const ClientFieldChange *change)
{
    const ClientField *field = change->field;
    const ClientFieldHooks *hooks = BG_GetClientFieldHooks();
    if (hooks->debugChange)
        hooks->debugChange(change);
    if (field->scriptCallback)
        CG_ClientFieldScriptCallback(change);
    if (!(field->flags & CLIENT_FIELD_FLAG_CODE_CALLBACK))
        return;
    const int flags = BG_ClientFieldChangeFlags(change);
    // The flag alone is not enough: it stays set if an int callback later replaces a float one,
    // which leaves floatCodeCallback null and sends the change to the branch below.
    if ((field->flags & CLIENT_FIELD_FLAG_FLOAT_CALLBACK) && field->floatCodeCallback) {
        field->floatCodeCallback(change->entityNum, change->localClientNum, change->newValue.value,
                                 change->oldValue.value, flags, BG_ClientFieldName(field));
    } else if (field->codeCallback) {
        field->codeCallback(change->entityNum, change->localClientNum, change->newValue.integer,
                            change->oldValue.integer, flags, BG_ClientFieldName(field));
    }
}

// Drains the whole queue in the order it was filled, whichever local client the records belong to.
// The count is read anew on each pass, so changes queued by a callback are delivered in the same
// call if the queue has room.
void BG_ProcessClientFieldCallbacks(int localClientNum)
{
    ClientFieldRegistry *registry = BG_GetClientFieldRegistry();
    for (int i = 0; i < registry->queueCount; ++i)
        BG_ReportClientFieldChange(&registry->queue[i]);
    registry->queueCount = 0;
}

// ---- diagnostics ----

// The sets this side has: the client's "allplayers" only on a client, the server's on the server.
static bool BG_ClientFieldSetExistsHere(int set)
{
    if (set == CLIENT_FIELD_SET_ALLPLAYERS_CLIENT)
        return !BG_IsServerState();
    if (set == CLIENT_FIELD_SET_ALLPLAYERS_SERVER)
        return BG_IsServerState();
    return true;
}

void BG_PrintClientFieldAllocation()
{
    const ClientFieldRegistry *registry = BG_GetClientFieldRegistry();
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Clientfield allocation \n\n");
    for (int setIndex = 0; setIndex < CLIENT_FIELD_SET_COUNT; ++setIndex) {
        if (!BG_ClientFieldSetExistsHere(setIndex))
            continue;
        const ClientFieldSet *set = &registry->sets[setIndex];
        int bitsFree = CLIENT_FIELD_WORD_BITS * set->wordCount;
        // Summing field widths instead of bitsUsed gives the right figure before finalisation too.
        // The total may be scattered over several words, so a field narrower than it can still
        // fail to fit.
        for (int i = 0; i < set->fieldCount; ++i)
            bitsFree -= set->fields[i]->bits;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Client field set [%s] : %i bits free.\n", BG_GetClientFieldSetName(setIndex),
                   bitsFree);
    }
}

static const char *BG_ClientFieldTypeName(int type)
{
    if (type == CLIENT_FIELD_TYPE_INT)
        return "Int";
    if (type == CLIENT_FIELD_TYPE_FLOAT)
        return "Float";
    return "Unknown";
}

static void BG_PrintClientField(const ClientField *field)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Field : '%s'\tType : %s\tBits : %i", BG_ClientFieldName(field),
               BG_ClientFieldTypeName(field->type), field->bits);
    if (field->type == CLIENT_FIELD_TYPE_FLOAT)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\tFloat Min : %0.3f\tFloat Max : %0.3f", field->floatMin, field->floatMax);
    // Version comes last because it ends the line that the earlier prints build up.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\tVersion : %i\n", field->version);
}

// Fields appear in registration order before finalisation and in name order after it. The ^3 and
// ^7 in the heading are console colour codes.
void BG_PrintClientFields(const char *title)
{
    const ClientFieldRegistry *registry = BG_GetClientFieldRegistry();
    Com_Printf(CON_CHANNEL_DONT_FILTER, "^3Client fields for %s^7\n\n", title);
    for (int setIndex = 0; setIndex < CLIENT_FIELD_SET_COUNT; ++setIndex) {
        if (!BG_ClientFieldSetExistsHere(setIndex))
            continue;
        const ClientFieldSet *set = &registry->sets[setIndex];
        Com_Printf(CON_CHANNEL_DONT_FILTER, "---\nClient field set [%s] :\n\n", BG_GetClientFieldSetName(setIndex));
        for (int i = 0; i < set->fieldCount; ++i)
            BG_PrintClientField(set->fields[i]);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "---\n");
    }
}
