// The dvar store: the fixed pool, the name hash table, registration, lookups and getters.
#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/dvar_local.h"
#include "qcommon/dvar_table.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"

// Entries are taken in order at index dvarCount and keep their address until Dvar_Shutdown, so
// hash chains, cached lookups and callers can hold plain pointers into the pool.
dvar_t s_dvarPool[DVAR_COUNT];
int dvarCount;
// Guards the pool, the hash chains and the sorted list. Take it through Dvar_LockRead and
// Dvar_LockWrite, which let a thread nest its holds; the bare lock knows nothing of those counts.
SpinRWLock s_dvarLock;
// The first dvarCount entries point at the dvars in use. They are in name order only while
// s_areDvarsSorted is true; a registration appends at the end and clears the flag.
static dvar_t *s_sortedDvars[DVAR_COUNT];
static bool s_areDvarsSorted;
static dvar_t *s_dvarHashTable[DVAR_HASH_TABLE_SIZE];
static bool s_isDvarSystemActive;
// The sv_cheats dvar, remembered after the first successful lookup. It points into the pool, so
// Dvar_Shutdown has to drop it.
static const dvar_t *s_svCheats;
// Counts the shutdowns of the dvar system and the dvars created; a cached lookup made before the
// last of them is stale (a pointer into an emptied pool, or a name that may be registered now).
static std::atomic<unsigned int> s_dvarGeneration{1};

// Indexed by dvarType_t, so the order here must follow the enum.
static const char *const s_dvarTypeNames[DVAR_TYPE_COUNT] = {
    "INVALID", "bool", "float", "float2", "float3", "float4", "int",
    "enum", "string", "color", "int64", "linColorRGB", "colorXYZ",
};

const char *Dvar_TypeName(dvarType_t type)
{
    // The unsigned comparison turns a negative type into a large number, so one test covers both
    // ends of the range.
    return static_cast<unsigned>(type) < static_cast<unsigned>(DVAR_TYPE_COUNT) ? s_dvarTypeNames[type] : "INVALID";
}

// Hashes the name without regard to ASCII case, so that it agrees with the I_stricmp comparisons
// of the lookups. Starting at 5381, "a" and "A" both give 5381 * 33 + 97 = 177670; an empty name
// gives 5381 and null gives 0.
int Dvar_GenerateHash(const char *name)
{
    if (!name)
        return 0;
    uint32_t hash = 5381;
    for (const char *p = name; *p; ++p) {
        // Going through unsigned char gives bytes above 127 the same hash whether or not the
        // platform's char is signed.
        int c = static_cast<unsigned char>(*p);
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        hash = hash * 33 + static_cast<uint32_t>(c);
    }
    return static_cast<int>(hash);
}

static unsigned Dvar_BucketForHash(int hash)
{
    // The hash may be negative as an int; the remainder is taken unsigned so that the bucket index
    // never is.
    return static_cast<uint32_t>(hash) % DVAR_HASH_TABLE_SIZE;
}

// How deep this thread holds the store's write lock, and the reads it made meanwhile.
static thread_local int s_dvarWriteDepth;
static thread_local int s_dvarReadsUnderWrite;

// Only the outermost call takes the shared lock, and deeper ones just count. A function that holds
// the write lock can therefore call another that takes it too, provided each lock has its unlock.
void Dvar_LockWrite()
{
    if (s_dvarWriteDepth == 0)
        Sys_LockWrite(&s_dvarLock);
    ++s_dvarWriteDepth;
}

void Dvar_UnlockWrite()
{
    ASSERT(s_dvarWriteDepth > 0);
    if (--s_dvarWriteDepth == 0)
        Sys_UnlockWrite(&s_dvarLock);
}

void Dvar_LockRead()
{
    // A thread that already writes must not wait for the read lock, since it would wait for
    // itself. The read is only counted, and Dvar_UnlockRead takes it off that count again.
    if (s_dvarWriteDepth > 0)
        ++s_dvarReadsUnderWrite;
    else
        Sys_LockRead(&s_dvarLock);
}

void Dvar_UnlockRead()
{
    // Reads made under this thread's write lock never took the shared lock, so they are settled by
    // the counter and must not release it.
    if (s_dvarReadsUnderWrite > 0)
        --s_dvarReadsUnderWrite;
    else
        Sys_UnlockRead(&s_dvarLock);
}

// Holds the read lock for a scope, so that every return in a lookup loop releases it. Copying is
// forbidden because a copy would unlock a second time.
struct DvarReadLock {
    DvarReadLock() { Dvar_LockRead(); }
    ~DvarReadLock() { Dvar_UnlockRead(); }
    DvarReadLock(const DvarReadLock &) = delete;
    DvarReadLock &operator=(const DvarReadLock &) = delete;
};

// Finds a dvar by name in any letter case; null when the name is null, empty or not registered.
// The lock covers only the walk along the chain: the pointer stays usable afterwards because pool
// entries do not move.
const dvar_t *Dvar_FindByName(const char *name)
{
    ASSERT(name);
    if (!name || !name[0])
        return nullptr;
    const int hash = Dvar_GenerateHash(name);
    DvarReadLock lock;
    // The names are compared too: two names may share a hash.
    for (dvar_t *dvar = s_dvarHashTable[Dvar_BucketForHash(hash)]; dvar; dvar = dvar->hashNext) {
        // The stored hash is compared first, so that the string comparison runs for likely matches
        // only.
        if (dvar->hash == hash && I_stricmp(dvar->name, name) == 0)
            return dvar;
    }
    return nullptr;
}

// Repeats the name lookup only when the generation has moved since the last one. A miss is
// remembered as well: a name nobody registered costs one comparison per call until some dvar is
// created, and then it is looked up again.
const dvar_t *Dvar_FindCached(DvarLookup *lookup)
{
    // Read before the lookup on purpose. If a dvar is created in between, the older number is
    // stored and the next call looks again; a number read afterwards could mark an outdated miss
    // as current.
    const unsigned int generation = s_dvarGeneration.load(std::memory_order_acquire);
    if (lookup->generation == generation)
        return lookup->dvar;
    lookup->dvar = Dvar_FindByName(lookup->name);
    lookup->generation = generation;
    return lookup->dvar;
}

const dvar_t *Dvar_FindVar(const char *name)
{
    return Dvar_FindByName(name);
}

// Finds a dvar by its hash alone. That is unambiguous because Dvar_RegisterNewChecked refuses a
// name whose hash already belongs to a different name.
const dvar_t *Dvar_FindByHash(int hash)
{
    DvarReadLock lock;
    for (dvar_t *dvar = s_dvarHashTable[Dvar_BucketForHash(hash)]; dvar; dvar = dvar->hashNext) {
        if (dvar->hash == hash)
            return dvar;
    }
    return nullptr;
}

// Tells whether cheat dvars may be changed. A missing sv_cheats counts as off and is searched for
// again at the next call.
bool Dvar_AreCheatsAllowed()
{
    if (!s_svCheats)
        s_svCheats = Dvar_FindByName("sv_cheats");
    // The type is tested at each call because sv_cheats can exist as an external string first and
    // become a bool when code registers it.
    return s_svCheats && s_svCheats->type == DVAR_TYPE_BOOL && s_svCheats->current.enabled;
}

void Dvar_ForgetCheats()
{
    s_svCheats = nullptr;
}

// Accepts one or more ASCII letters, digits and underscores; null and the empty name are invalid.
bool Dvar_IsValidName(const char *name)
{
    if (!name || !name[0])
        return false;
    for (const char *p = name; *p; ++p) {
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// Returns true when the name was refused, and prints why. A length of zero or more must also match
// the name's real length, so a name "abc" given with length 5 is refused; a negative length skips
// that test.
bool Dvar_RefuseInvalidName(const char *name, int length)
{
    if (Dvar_IsValidName(name) && (length < 0 || std::strlen(name) == static_cast<size_t>(length)))
        return false;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "invalid variable name: %s\n", name ? name : "");
    return true;
}

bool Dvar_IsSystemActive()
{
    return s_isDvarSystemActive;
}

void Dvar_Init()
{
    Dvar_ResetCallbacks();
    // Set before the engine's dvars are registered, because Dvar_RegisterNewChecked asserts that
    // the system is active.
    s_isDvarSystemActive = true;
    Dvar_RegisterEngineDvars();
    Dvar_AddCommands();
}

void Dvar_SetSystemActive(bool active)
{
    s_isDvarSystemActive = active;
}

int Dvar_GetCount()
{
    return dvarCount;
}

// Registration

static const dvar_t *Dvar_RegisterNewChecked(const char *name, dvarType_t type, uint32_t flags, DvarValue value,
                                             DvarLimits domain, const char *description, bool fromCode);

// True for a dvar that still holds plain text because no code has registered it with a type. The
// getters below accept such a dvar and convert its text at each read.
static bool Dvar_IsExternalString(const dvar_t *dvar)
{
    return dvar->type == DVAR_TYPE_STRING && (dvar->flags & DVAR_EXTERNAL);
}

// Turns an external dvar into one of the registered type, parsing its old value as text.
static void Dvar_MakeExplicitType(dvar_t *dvar, const char *oldText, dvarType_t type, uint32_t flags,
                                  DvarValue resetValue, DvarLimits domain)
{
    dvar->domain = domain;
    DvarValue value;
    // Text set before the registration cannot get round the flags: a read-only dvar, or a cheat
    // dvar while cheats are off, starts at its default.
    if ((flags & DVAR_READ_ONLY) || ((flags & DVAR_CHEAT) && !Dvar_AreCheatsAllowed())) {
        value = resetValue;
    } else {
        value = Dvar_StringToValue(type, domain, oldText);
        // Text that names none of the enum's values falls back to the default without a message
        // from this test.
        if (type == DVAR_TYPE_ENUM && value.integer == DVAR_INVALID_ENUM_INDEX)
            value = resetValue;
        // A number text that is no value of the type (set before the registration) is refused.
        if (!Dvar_TextReadsAsType(type, oldText)) {
            Dvar_PrintInvalidValue(dvar, oldText, type, domain, CON_CHANNEL_ERROR);
            value = resetValue;
        }
        value = Dvar_ClampValueToDomain(type, value, resetValue, domain);
    }
    // The old strings go before the type changes, since the type is what tells whether a dvar owns
    // strings; Dvar_Shutdown goes by it too.
    Dvar_FreeStringValues(dvar);
    dvar->type = type;
    Dvar_AssignValue(dvar, &dvar->reset, resetValue);
    Dvar_AssignValue(dvar, &dvar->current, value);
    // Latched follows current, so that no value is pending after the conversion.
    Dvar_AssignValue(dvar, &dvar->latched, dvar->current);
    g_dvar_modifiedFlags |= flags;
}

static void Dvar_ConvertExternal(dvar_t *dvar, dvarType_t type, uint32_t flags, DvarValue resetValue,
                                 DvarLimits domain)
{
    // The text is copied out because Dvar_MakeExplicitType frees the dvar's strings and may still
    // need the text to build the new value.
    char oldText[1024];
    I_strlcpy(oldText, Dvar_ValueToString(dvar, dvar->current), sizeof(oldText));
    Dvar_MakeExplicitType(dvar, oldText, type, flags, resetValue, domain);
}

// An empty reset string marks a secret that was wiped. Both the dvar and the new registration have
// to be strings, or reading reset.string would make no sense.
static bool Dvar_IsWipedSecret(const dvar_t *dvar, dvarType_t type)
{
    return type == DVAR_TYPE_STRING && dvar->type == DVAR_TYPE_STRING && Dvar_IsSecret(dvar) && !dvar->reset.string[0];
}

// Some defaults follow the session mode, which the console can change between two map starts: the
// registrant's new default is taken, and a value nobody changed follows it. A reset value moved on
// purpose (a changeable reset, or one a configuration "set" gave) stays.
static void Dvar_TakeNewDefault(dvar_t *dvar, dvarType_t type, uint32_t flags, DvarValue resetValue)
{
    if ((dvar->flags & (DVAR_CHANGEABLE_RESET | DVAR_SET_BY_CONFIG)) || Dvar_ValuesEqual(type, dvar->reset, resetValue))
        return;
    // Decided before the reset value moves, because it compares against the old one. With 10 as
    // default and value, a new default of 20 moves all three values to 20; had the value been 15,
    // only the reset value would become 20.
    const bool untouched = Dvar_ValuesEqual(type, dvar->current, dvar->reset) &&
                           Dvar_ValuesEqual(type, dvar->latched, dvar->reset);
    Dvar_AssignValue(dvar, &dvar->reset, resetValue);
    if (!untouched)
        return;
    Dvar_AssignValue(dvar, &dvar->current, dvar->reset);
    Dvar_AssignValue(dvar, &dvar->latched, dvar->current);
    dvar->modified = true;
    g_dvar_modifiedFlags |= dvar->flags | flags;
}

// Brings an existing dvar in line with a new registration. Text becomes the registered type first,
// then the default is refreshed and the flags merged, and last the cheat and latch rules settle
// the current value. The later steps rely on the type and flags set by the earlier ones.
static void Dvar_Reregister(dvar_t *dvar, const char *name, dvarType_t type, uint32_t flags, DvarValue resetValue,
                            DvarLimits domain, const char *description)
{
    ASSERT((dvar->type == type || (dvar->flags & (1 << 14))));

    if ((dvar->flags & DVAR_EXTERNAL) && !(flags & DVAR_EXTERNAL)) {
        char oldText[1024];
        I_strlcpy(oldText, Dvar_ValueToString(dvar, dvar->current), sizeof(oldText));
        // An external dvar owns a copy of its name. The registrant's permanent string replaces it,
        // and with DVAR_EXTERNAL cleared Dvar_Shutdown will not try to free that string.
        FreeString(dvar->name);
        dvar->name = name;
        dvar->flags &= ~DVAR_EXTERNAL;
        Dvar_MakeExplicitType(dvar, oldText, type, flags, resetValue, domain);
    }
    // Reached with the flag still set only when the new registration is external too; the dvar
    // then changes type but keeps its own name.
    if ((dvar->flags & DVAR_EXTERNAL) && dvar->type != type)
        Dvar_ConvertExternal(dvar, type, flags, resetValue, domain);

    // A secret emptied at quit takes its default again when a restart registers it anew.
    if (Dvar_IsWipedSecret(dvar, type))
        Dvar_AssignValue(dvar, &dvar->reset, resetValue);
    // Does nothing for a dvar converted just above, whose reset value already equals the new
    // default.
    Dvar_TakeNewDefault(dvar, type, flags, resetValue);

    // Flags are only added, so those of an earlier registration stay. This comes after
    // Dvar_TakeNewDefault, which has to judge by the flags the dvar had before.
    dvar->flags |= flags;
    Dvar_NoteInfoChange();
    if (description)
        dvar->description = description;

    // With cheats off the dvar returns to its default. The latched value is reset along with it,
    // otherwise the latch step below would bring a changed value back.
    if ((dvar->flags & DVAR_CHEAT) && !Dvar_AreCheatsAllowed()) {
        Dvar_SetVariant(dvar, dvar->reset, DVAR_SOURCE_INTERNAL);
        Dvar_AssignValue(dvar, &dvar->latched, dvar->current);
    }
    // Registering again is the moment when a pending latched value becomes the current one.
    if (dvar->flags & DVAR_LATCHED)
        Dvar_SetVariant(dvar, dvar->latched, DVAR_SOURCE_INTERNAL);
}

// Creates a dvar in the next free pool entry, holding the write lock throughout. A full pool or a
// hash collision is a fatal error when fromCode is true; for names that came from text it is
// printed and null is returned, so those callers must expect null.
static const dvar_t *Dvar_RegisterNewChecked(const char *name, dvarType_t type, uint32_t flags, DvarValue value,
                                             DvarLimits domain, const char *description, bool fromCode)
{
    Dvar_LockWrite();
    ASSERT(s_isDvarSystemActive);
    if (dvarCount >= DVAR_COUNT) {
        // Released before the report, because a fatal error may not return here to do it.
        Dvar_UnlockWrite();
        // Console and configuration text must not be able to stop the process: it is refused.
        if (!fromCode) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "Can't create dvar '%s': %i dvars already exist\n", name,
                           static_cast<int>(DVAR_COUNT));
            return nullptr;
        }
        Com_Error(ERR_FATAL, "Can't create dvar '%s': %i dvars already exist", name, static_cast<int>(DVAR_COUNT));
        return nullptr;
    }
    const int hash = Dvar_GenerateHash(name);
    const unsigned bucket = Dvar_BucketForHash(hash);
    for (dvar_t *other = s_dvarHashTable[bucket]; other; other = other->hashNext) {
        // The same hash with a different name would make Dvar_FindByHash ambiguous, so the
        // newcomer is refused. Names that merely share a bucket are fine.
        if (other->hash == hash && I_stricmp(other->name, name) != 0) {
            Dvar_UnlockWrite();
            if (!fromCode) {
                Com_PrintError(CON_CHANNEL_SYSTEM,
                               "dvar name hash collision between '%s' and '%s' Please change one of these names to "
                               "remove the hash collision\n",
                               other->name, name);
                return nullptr;
            }
            Com_Error(ERR_FATAL,
                      "dvar name hash collision between '%s' and '%s' Please change one of these names to remove the "
                      "hash collision\n",
                      other->name, name);
            return nullptr;
        }
    }

    dvar_t *dvar = &s_dvarPool[dvarCount];
    s_sortedDvars[dvarCount] = dvar;
    // The new dvar sits at the end of the list whatever its name, so the next iteration has to
    // sort again.
    s_areDvarsSorted = false;
    ++dvarCount;

    std::memset(dvar, 0, sizeof(*dvar));
    dvar->type = type;
    // A name from text may sit in a buffer that is reused, so it is copied. A name from code is
    // kept by pointer and must live as long as the dvar.
    dvar->name = (flags & DVAR_EXTERNAL) ? CopyString(name) : name;
    if (type == DVAR_TYPE_STRING) {
        // All three values share one copy at first. Code that frees or replaces one of them has to
        // check whether another still points to it.
        dvar->current.string = CopyString(value.string);
        dvar->latched.string = dvar->current.string;
        dvar->reset.string = dvar->current.string;
    } else {
        dvar->current = value;
        dvar->latched = value;
        dvar->reset = value;
    }
    dvar->domain = domain;
    dvar->modified = false;
    dvar->flags = flags;
    dvar->description = description;
    dvar->hash = hash;
    // The dvar goes to the head of its bucket's chain, which the write lock keeps readers from
    // walking meanwhile.
    dvar->hashNext = s_dvarHashTable[bucket];
    s_dvarHashTable[bucket] = dvar;
    // Makes each DvarLookup that remembered a miss look again, since this may be the name it was
    // waiting for.
    s_dvarGeneration.fetch_add(1, std::memory_order_release);
    Dvar_NoteInfoChange();
    Dvar_UnlockWrite();
    return dvar;
}

// The common path of all registrations: creates the dvar when the name is new, otherwise merges
// the registration into the existing one. It can therefore be called repeatedly for one name, for
// instance at each map start, and returns the same pointer.
static const dvar_t *Dvar_RegisterVariantInternal(const char *name, dvarType_t type, uint32_t flags, DvarValue value,
                                                  DvarLimits domain, const char *description, bool fromCode)
{
    ASSERT(name);
    if (!name)
        return nullptr;
    if (!(flags & DVAR_EXTERNAL))
        ASSERT(CanKeepStringPointer( name ));
    // The lookup hands out a const dvar to the outside; the store itself may change it.
    dvar_t *dvar = const_cast<dvar_t *>(Dvar_FindByName(name));
    if (!dvar)
        return Dvar_RegisterNewChecked(name, type, flags, value, domain, description, fromCode);
    Dvar_Reregister(dvar, name, type, flags, value, domain, description);
    return dvar;
}

// External dvars are the ones that text (console, configuration, command line, saves) creates.
const dvar_t *Dvar_RegisterVariant(const char *name, dvarType_t type, uint32_t flags, DvarValue value,
                                   DvarLimits domain, const char *description)
{
    // A registration without DVAR_EXTERNAL counts as coming from code, which makes its failures
    // fatal.
    return Dvar_RegisterVariantInternal(name, type, flags, value, domain, description, !(flags & DVAR_EXTERNAL));
}

// The external string dvar that a set by name creates before any code registers it.
const dvar_t *Dvar_RegisterExternalFromText(const char *name, const char *text, uint32_t flags)
{
    DvarValue value;
    std::memset(&value, 0, sizeof(value));
    // Points at the caller's text only for the length of the call; a new dvar gets its own copy.
    value.string = text;
    DvarLimits domain;
    std::memset(&domain, 0, sizeof(domain));
    return Dvar_RegisterVariantInternal(name, DVAR_TYPE_STRING, flags | DVAR_EXTERNAL, value, domain, "External Dvar",
                                        false);
}

// Clears every byte, so that a registrant which fills in one member leaves nothing undefined in
// the rest.
static DvarValue ZeroValue()
{
    DvarValue value;
    std::memset(&value, 0, sizeof(value));
    return value;
}

static DvarLimits ZeroDomain()
{
    DvarLimits domain;
    std::memset(&domain, 0, sizeof(domain));
    return domain;
}

// Like the other typed registrations below, this packs the default and the domain into the generic
// pair and passes them to Dvar_RegisterVariant. A bool has no range, so its domain stays zero.
const dvar_t *Dvar_RegisterBool(const char *name, bool value, uint32_t flags, const char *description)
{
    DvarValue v = ZeroValue();
    v.enabled = value;
    return Dvar_RegisterVariant(name, DVAR_TYPE_BOOL, flags, v, ZeroDomain(), description);
}

const dvar_t *Dvar_RegisterInt(const char *name, int value, int min, int max, uint32_t flags, const char *description)
{
    DvarValue v = ZeroValue();
    v.integer = value;
    DvarLimits d = ZeroDomain();
    d.integer.min = min;
    d.integer.max = max;
    return Dvar_RegisterVariant(name, DVAR_TYPE_INT, flags, v, d, description);
}

const dvar_t *Dvar_RegisterInt64(const char *name, int64_t value, int64_t min, int64_t max, uint32_t flags,
                                 const char *description)
{
    DvarValue v = ZeroValue();
    v.integer64 = value;
    DvarLimits d = ZeroDomain();
    d.integer64.min = min;
    d.integer64.max = max;
    return Dvar_RegisterVariant(name, DVAR_TYPE_INT64, flags, v, d, description);
}

const dvar_t *Dvar_RegisterFloat(const char *name, float value, float min, float max, uint32_t flags,
                                 const char *description)
{
    DvarValue v = ZeroValue();
    v.value = value;
    DvarLimits d = ZeroDomain();
    d.value.min = min;
    d.value.max = max;
    return Dvar_RegisterVariant(name, DVAR_TYPE_FLOAT, flags, v, d, description);
}

// Shared by all dvars made of floats in a row. The one min and max apply to every component, and
// count must be the number of components that type has.
static const dvar_t *Dvar_RegisterVector(const char *name, dvarType_t type, const float *components, int count,
                                         float min, float max, uint32_t flags, const char *description)
{
    DvarValue v = ZeroValue();
    for (int i = 0; i < count; ++i)
        v.vector[i] = components[i];
    DvarLimits d = ZeroDomain();
    d.vector.min = min;
    d.vector.max = max;
    return Dvar_RegisterVariant(name, type, flags, v, d, description);
}

const dvar_t *Dvar_RegisterVec2(const char *name, float x, float y, float min, float max, uint32_t flags,
                                const char *description)
{
    const float c[2] = {x, y};
    return Dvar_RegisterVector(name, DVAR_TYPE_FLOAT_2, c, 2, min, max, flags, description);
}

const dvar_t *Dvar_RegisterVec3(const char *name, float x, float y, float z, float min, float max, uint32_t flags,
                                const char *description)
{
    const float c[3] = {x, y, z};
    return Dvar_RegisterVector(name, DVAR_TYPE_FLOAT_3, c, 3, min, max, flags, description);
}

const dvar_t *Dvar_RegisterVec4(const char *name, float x, float y, float z, float w, float min, float max,
                                uint32_t flags, const char *description)
{
    const float c[4] = {x, y, z, w};
    return Dvar_RegisterVector(name, DVAR_TYPE_FLOAT_4, c, 4, min, max, flags, description);
}

// Keeps its components as floats with a range, unlike Dvar_RegisterColor, which stores four bytes.
const dvar_t *Dvar_RegisterLinearColorRGB(const char *name, float r, float g, float b, float min, float max,
                                          uint32_t flags, const char *description)
{
    const float c[3] = {r, g, b};
    return Dvar_RegisterVector(name, DVAR_TYPE_LINEAR_COLOR_RGB, c, 3, min, max, flags, description);
}

const dvar_t *Dvar_RegisterColorXYZ(const char *name, float x, float y, float z, float min, float max,
                                    uint32_t flags, const char *description)
{
    const float c[3] = {x, y, z};
    return Dvar_RegisterVector(name, DVAR_TYPE_COLOR_XYZ, c, 3, min, max, flags, description);
}

// The default must be a permanent string unless the dvar is external. A null default trips the
// assertion and is then taken as an empty string.
const dvar_t *Dvar_RegisterString(const char *name, const char *value, uint32_t flags, const char *description)
{
    ASSERT(value);
    if (!(flags & DVAR_EXTERNAL))
        ASSERT(CanKeepStringPointer( value ));
    DvarValue v = ZeroValue();
    v.string = value ? value : "";
    return Dvar_RegisterVariant(name, DVAR_TYPE_STRING, flags, v, ZeroDomain(), description);
}

// The list ends with a null pointer. The domain keeps the pointer to it and not a copy, so the
// array must outlive the dvar. A default index of 0 is accepted even for an empty list.
const dvar_t *Dvar_RegisterEnum(const char *name, const char **valueList, int defaultIndex, uint32_t flags,
                                const char *description)
{
    ASSERT(valueList);
    int count = 0;
    while (valueList && valueList[count])
        ++count;
    ASSERT(defaultIndex == 0 || (defaultIndex >= 0 && defaultIndex < count));
    DvarValue v = ZeroValue();
    v.integer = defaultIndex;
    DvarLimits d = ZeroDomain();
    d.enumeration.stringCount = count;
    d.enumeration.strings = valueList;
    return Dvar_RegisterVariant(name, DVAR_TYPE_ENUM, flags, v, d, description);
}

static uint8_t Dvar_ColorByteForRegistration(float component)
{
    component = std::clamp(component, 0.0f, 1.0f);
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.501 = 128.001 and so 128, while 1.0 gives
    // 255.501 and stays at 255.
    return static_cast<uint8_t>(static_cast<int>(component * 255.0f + 0.001f + 0.5f));
}

const dvar_t *Dvar_RegisterColor(const char *name, float r, float g, float b, float a, uint32_t flags,
                                 const char *description)
{
    DvarValue v = ZeroValue();
    v.color[0] = Dvar_ColorByteForRegistration(r);
    v.color[1] = Dvar_ColorByteForRegistration(g);
    v.color[2] = Dvar_ColorByteForRegistration(b);
    v.color[3] = Dvar_ColorByteForRegistration(a);
    return Dvar_RegisterVariant(name, DVAR_TYPE_COLOR, flags, v, ZeroDomain(), description);
}

// Getters

static void Dvar_WarnCast(const dvar_t *dvar, const char *to)
{
    // The print reads dvars of its own ("logfile", "com_filter_output"): one that a "set" line
    // made a string before its registration would warn again inside its own warning, without end.
    static thread_local bool s_warning;
    if (s_warning)
        return;
    s_warning = true;
    Com_Printf(CON_CHANNEL_PERFORMANCE, "Dvar '%s' silently casting to a different type (%s -> %s)\n", dvar->name,
               Dvar_TypeName(dvar->type), to);
    s_warning = false;
}

// Reads false for a null dvar. Text is judged by its leading number, so "1" is true, while "0" and
// text without a number are false. Types other than bool and external string trip the assertion.
bool Dvar_GetBool(const dvar_t *dvar)
{
    if (!dvar)
        return false;
    if (dvar->type == DVAR_TYPE_BOOL)
        return dvar->current.enabled;
    ASSERT_MSG(Dvar_IsExternalString(dvar), "Dvar %s is not a bool", dvar->name);
    if (dvar->type != DVAR_TYPE_STRING)
        return dvar->current.integer != 0;
    Dvar_WarnCast(dvar, "bool");
    return std::atoi(dvar->current.string) != 0;
}

// Converts the types with a plain meaning as an int, with a warning for those that are not int or
// enum already; a null dvar gives 0. A type outside the switch trips the assertion and yields the
// raw integer member.
int Dvar_GetInt(const dvar_t *dvar)
{
    if (!dvar)
        return 0;
    switch (dvar->type) {
    case DVAR_TYPE_INT:
    case DVAR_TYPE_ENUM:
        return dvar->current.integer;
    case DVAR_TYPE_BOOL:
        Dvar_WarnCast(dvar, "int");
        return dvar->current.enabled ? 1 : 0;
    case DVAR_TYPE_FLOAT:
        Dvar_WarnCast(dvar, "int");
        // Drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int>(dvar->current.value);
    case DVAR_TYPE_STRING:
        if (dvar->flags & DVAR_EXTERNAL) {
            Dvar_WarnCast(dvar, "int");
            return std::atoi(dvar->current.string);
        }
        // A string that code registered as a string is not converted; it goes on to the assertion.
        break;
    default:
        break;
    }
    ASSERT_MSG(false, "Dvar %s is not an int", dvar->name);
    return dvar->current.integer;
}

// Follows Dvar_GetInt but reads a 64-bit value. Int and enum values widen without a warning
// because nothing can be lost.
int64_t Dvar_GetInt64(const dvar_t *dvar)
{
    if (!dvar)
        return 0;
    switch (dvar->type) {
    case DVAR_TYPE_INT64:
        return dvar->current.integer64;
    case DVAR_TYPE_INT:
    case DVAR_TYPE_ENUM:
        return dvar->current.integer;
    case DVAR_TYPE_BOOL:
        Dvar_WarnCast(dvar, "int64");
        return dvar->current.enabled ? 1 : 0;
    case DVAR_TYPE_FLOAT:
        Dvar_WarnCast(dvar, "int64");
        return static_cast<int64_t>(dvar->current.value);
    case DVAR_TYPE_STRING:
        if (dvar->flags & DVAR_EXTERNAL) {
            Dvar_WarnCast(dvar, "int64");
            return I_atoi64(dvar->current.string);
        }
        break;
    default:
        break;
    }
    ASSERT_MSG(false, "Dvar %s is not an int64", dvar->name);
    return dvar->current.integer64;
}

// Accepts float, int and external text. Unlike Dvar_GetInt it has no case for a bool, so a bool
// ends at the assertion, as an enum does.
float Dvar_GetFloat(const dvar_t *dvar)
{
    if (!dvar)
        return 0.0f;
    switch (dvar->type) {
    case DVAR_TYPE_FLOAT:
        return dvar->current.value;
    case DVAR_TYPE_INT:
        Dvar_WarnCast(dvar, "float");
        return static_cast<float>(dvar->current.integer);
    case DVAR_TYPE_STRING:
        if (dvar->flags & DVAR_EXTERNAL) {
            Dvar_WarnCast(dvar, "float");
            return static_cast<float>(std::atof(dvar->current.string));
        }
        break;
    default:
        break;
    }
    ASSERT_MSG(false, "Dvar %s is not a float", dvar->name);
    return dvar->current.value;
}

// Fills result with count floats, all zero for a null dvar, so callers always get defined numbers.
// The caller judges the type, because the three-component getters accept more than one.
static void Dvar_CopyVector(const dvar_t *dvar, const DvarValue &value, float *result, int count, bool typeOk)
{
    if (!dvar) {
        for (int i = 0; i < count; ++i)
            result[i] = 0.0f;
        return;
    }
    ASSERT_MSG(typeOk, "Dvar %s is a %s", dvar->name, Dvar_TypeName(dvar->type));
    for (int i = 0; i < count; ++i)
        result[i] = value.vector[i];
}

// These three types all hold three floats in the same vector member and differ only in meaning, so
// one getter serves them.
static bool Dvar_IsVec3Type(dvarType_t type)
{
    return type == DVAR_TYPE_FLOAT_3 || type == DVAR_TYPE_LINEAR_COLOR_RGB || type == DVAR_TYPE_COLOR_XYZ;
}

void Dvar_GetVec2(const dvar_t *dvar, float *result)
{
    // Arguments are evaluated before the call, so the null test is needed here as well; the empty
    // value stands in and is not read.
    Dvar_CopyVector(dvar, dvar ? dvar->current : DvarValue{}, result, 2, dvar && dvar->type == DVAR_TYPE_FLOAT_2);
}

void Dvar_GetVec3(const dvar_t *dvar, float *result)
{
    Dvar_CopyVector(dvar, dvar ? dvar->current : DvarValue{}, result, 3, dvar && Dvar_IsVec3Type(dvar->type));
}

void Dvar_GetVec4(const dvar_t *dvar, float *result)
{
    Dvar_CopyVector(dvar, dvar ? dvar->current : DvarValue{}, result, 4, dvar && dvar->type == DVAR_TYPE_FLOAT_4);
}

void Dvar_GetLatchedVec2(const dvar_t *dvar, float *result)
{
    Dvar_CopyVector(dvar, dvar ? dvar->latched : DvarValue{}, result, 2, dvar && dvar->type == DVAR_TYPE_FLOAT_2);
}

void Dvar_GetLatchedVec3(const dvar_t *dvar, float *result)
{
    Dvar_CopyVector(dvar, dvar ? dvar->latched : DvarValue{}, result, 3, dvar && Dvar_IsVec3Type(dvar->type));
}

void Dvar_GetLatchedVec4(const dvar_t *dvar, float *result)
{
    Dvar_CopyVector(dvar, dvar ? dvar->latched : DvarValue{}, result, 4, dvar && dvar->type == DVAR_TYPE_FLOAT_4);
}

void Dvar_GetResetVec3(const dvar_t *dvar, float *result)
{
    Dvar_CopyVector(dvar, dvar ? dvar->reset : DvarValue{}, result, 3, dvar && Dvar_IsVec3Type(dvar->type));
}

// Never returns null for a null dvar. An enum gives the name of its current value; a type that is
// neither enum nor string trips the assertion and is then formatted as text. For a string dvar the
// result is the dvar's own storage, so copy it before changing the value.
const char *Dvar_GetString(const dvar_t *dvar)
{
    if (!dvar)
        return "";
    if (dvar->type == DVAR_TYPE_ENUM)
        return Dvar_EnumToString(dvar);
    ASSERT_MSG(dvar->type == DVAR_TYPE_STRING, "Dvar %s is not a string", dvar->name);
    if (dvar->type != DVAR_TYPE_STRING)
        return Dvar_ValueToString(dvar, dvar->current);
    return dvar->current.string;
}

const char *Dvar_GetResetString(const dvar_t *dvar)
{
    if (!dvar)
        return "";
    ASSERT(dvar->type == DVAR_TYPE_STRING);
    if (dvar->type != DVAR_TYPE_STRING)
        return Dvar_ValueToString(dvar, dvar->reset);
    return dvar->reset.string;
}

// Maps the bytes 0 to 255 onto 0.0 to 1.0; 128 becomes about 0.502.
static void Dvar_ColorFromValue(const DvarValue &value, float *color)
{
    for (int i = 0; i < 4; ++i)
        color[i] = static_cast<float>(value.color[i]) * (1.0f / 255.0f);
}

// Gives four floats, zero for a null dvar. The text of an external dvar is parsed at each call and
// the dvar itself stays a string until code registers it.
static void Dvar_ColorOf(const dvar_t *dvar, const DvarValue &value, float *color)
{
    if (!dvar) {
        for (int i = 0; i < 4; ++i)
            color[i] = 0.0f;
        return;
    }
    if (Dvar_IsExternalString(dvar)) {
        const DvarValue parsed = Dvar_StringToValue(DVAR_TYPE_COLOR, dvar->domain, value.string);
        Dvar_ColorFromValue(parsed, color);
        return;
    }
    ASSERT_MSG(dvar->type == DVAR_TYPE_COLOR, "Dvar %s is not a color", dvar->name);
    Dvar_ColorFromValue(value, color);
}

void Dvar_GetColor(const dvar_t *dvar, float *color)
{
    Dvar_ColorOf(dvar, dvar ? dvar->current : DvarValue{}, color);
}

void Dvar_GetLatchedColor(const dvar_t *dvar, float *color)
{
    Dvar_ColorOf(dvar, dvar ? dvar->latched : DvarValue{}, color);
}

// Copies the stored bytes directly and does not parse external text, so the dvar must already be
// registered as a color.
void Dvar_GetColorBytes(const dvar_t *dvar, uint8_t *bytes)
{
    if (!dvar) {
        std::memset(bytes, 0, 4);
        return;
    }
    ASSERT(dvar->type == DVAR_TYPE_COLOR);
    std::memcpy(bytes, dvar->current.color, 4);
}

// Reads all four components through Dvar_GetColor to return one, so null dvars and external text
// behave the same in the four functions below.
static float Dvar_ColorComponent(const dvar_t *dvar, int index)
{
    float color[4];
    Dvar_GetColor(dvar, color);
    return color[index];
}

float Dvar_GetColorRed(const dvar_t *dvar)
{
    return Dvar_ColorComponent(dvar, 0);
}

float Dvar_GetColorGreen(const dvar_t *dvar)
{
    return Dvar_ColorComponent(dvar, 1);
}

float Dvar_GetColorBlue(const dvar_t *dvar)
{
    return Dvar_ColorComponent(dvar, 2);
}

float Dvar_GetColorAlpha(const dvar_t *dvar)
{
    return Dvar_ColorComponent(dvar, 3);
}

// An unknown hash gives 1.0, whereas the getters that take a pointer give 0.0 for a null dvar.
static float Dvar_ColorComponentByHash(int hash, int index)
{
    const dvar_t *dvar = Dvar_FindByHash(hash);
    return dvar ? Dvar_ColorComponent(dvar, index) : 1.0f;
}

float Dvar_GetColorRedByHash(int hash)
{
    return Dvar_ColorComponentByHash(hash, 0);
}

float Dvar_GetColorGreenByHash(int hash)
{
    return Dvar_ColorComponentByHash(hash, 1);
}

float Dvar_GetColorBlueByHash(int hash)
{
    return Dvar_ColorComponentByHash(hash, 2);
}

float Dvar_GetColorAlphaByHash(int hash)
{
    return Dvar_ColorComponentByHash(hash, 3);
}

int Dvar_GetIntByHash(int hash)
{
    const dvar_t *dvar = Dvar_FindByHash(hash);
    return dvar ? Dvar_GetInt(dvar) : 0;
}

float Dvar_GetFloatByHash(int hash)
{
    const dvar_t *dvar = Dvar_FindByHash(hash);
    return dvar ? Dvar_GetFloat(dvar) : 0.0f;
}

// A null dvar gives DVAR_TYPE_COUNT, which matches no real type and which Dvar_TypeName prints as
// "INVALID".
dvarType_t Dvar_GetType(const dvar_t *dvar)
{
    return dvar ? dvar->type : DVAR_TYPE_COUNT;
}

uint32_t Dvar_GetFlags(const dvar_t *dvar)
{
    return dvar ? dvar->flags : 0;
}

const char *Dvar_GetName(const dvar_t *dvar)
{
    return dvar ? dvar->name : "";
}

// The description is optional at registration, so it can be null on a valid dvar.
const char *Dvar_GetDescription(const dvar_t *dvar)
{
    return dvar && dvar->description ? dvar->description : "";
}

bool Dvar_GetModified(const dvar_t *dvar)
{
    return dvar && dvar->modified;
}

const char *Dvar_DisplayableValue(const dvar_t *dvar)
{
    return dvar ? Dvar_ValueToString(dvar, dvar->current) : "";
}

const char *Dvar_DisplayableResetValue(const dvar_t *dvar)
{
    return dvar ? Dvar_ValueToString(dvar, dvar->reset) : "";
}

const char *Dvar_DisplayableLatchedValue(const dvar_t *dvar)
{
    return dvar ? Dvar_ValueToString(dvar, dvar->latched) : "";
}

// True while a value waits in latched that current does not have yet; registering a DVAR_LATCHED
// dvar again applies it.
bool Dvar_HasLatchedValue(const dvar_t *dvar)
{
    return dvar && !Dvar_ValuesEqual(dvar->type, dvar->current, dvar->latched);
}

// The number of names in the list returned by Dvar_GetDomainEnumStrings, without the closing null
// pointer.
int Dvar_GetDomainEnumCount(const dvar_t *dvar)
{
    if (!dvar)
        return 0;
    ASSERT(dvar->type == DVAR_TYPE_ENUM);
    return dvar->domain.enumeration.stringCount;
}

const char **Dvar_GetDomainEnumStrings(const dvar_t *dvar)
{
    if (!dvar)
        return nullptr;
    ASSERT(dvar->type == DVAR_TYPE_ENUM);
    return dvar->domain.enumeration.strings;
}

// The domain getters read the member that belongs to one type, so the dvar must be of exactly that
// type; an external dvar has no such domain until code registers it.
int Dvar_GetDomainIntMin(const dvar_t *dvar)
{
    if (!dvar)
        return 0;
    ASSERT(dvar->type == DVAR_TYPE_INT);
    return dvar->domain.integer.min;
}

int Dvar_GetDomainIntMax(const dvar_t *dvar)
{
    if (!dvar)
        return 0;
    ASSERT(dvar->type == DVAR_TYPE_INT);
    return dvar->domain.integer.max;
}

int64_t Dvar_GetDomainInt64Min(const dvar_t *dvar)
{
    if (!dvar)
        return 0;
    ASSERT(dvar->type == DVAR_TYPE_INT64);
    return dvar->domain.integer64.min;
}

int64_t Dvar_GetDomainInt64Max(const dvar_t *dvar)
{
    if (!dvar)
        return 0;
    ASSERT(dvar->type == DVAR_TYPE_INT64);
    return dvar->domain.integer64.max;
}

float Dvar_GetDomainFloatMin(const dvar_t *dvar)
{
    if (!dvar)
        return 0.0f;
    ASSERT(dvar->type == DVAR_TYPE_FLOAT);
    return dvar->domain.value.min;
}

float Dvar_GetDomainFloatMax(const dvar_t *dvar)
{
    if (!dvar)
        return 0.0f;
    ASSERT(dvar->type == DVAR_TYPE_FLOAT);
    return dvar->domain.value.max;
}

// Serves the vector types of any size, so it does not check the type; the caller has to know that
// the dvar is a vector.
float Dvar_GetDomainVecMin(const dvar_t *dvar)
{
    if (!dvar)
        return 0.0f;
    return dvar->domain.vector.min;
}

float Dvar_GetDomainVecMax(const dvar_t *dvar)
{
    if (!dvar)
        return 0.0f;
    return dvar->domain.vector.max;
}

// Turns an index into its name. An index outside the list, or a domain without a list, gives an
// empty string and not a null pointer.
static const char *Dvar_EnumName(const dvar_t *dvar, int index)
{
    const DvarLimits &d = dvar->domain;
    if (!d.enumeration.strings || index < 0 || index >= d.enumeration.stringCount)
        return "";
    return d.enumeration.strings[index];
}

const char *Dvar_EnumToString(const dvar_t *dvar)
{
    if (!dvar)
        return "";
    ASSERT(dvar->type == DVAR_TYPE_ENUM);
    return Dvar_EnumName(dvar, dvar->current.integer);
}

// Looks up an enum name from an index written as text: "2" gives the third name. Anything but
// digits, such as "-1" or "2x", gives an empty string, as does an index past the end.
const char *Dvar_IndexStringToEnumString(const dvar_t *dvar, const char *indexString)
{
    if (!dvar || !indexString || !indexString[0])
        return "";
    ASSERT(dvar->type == DVAR_TYPE_ENUM);
    for (const char *p = indexString; *p; ++p) {
        if (*p < '0' || *p > '9')
            return "";
    }
    // Nine digits make at most 999999999, which fits an int, so std::atoi cannot overflow.
    if (std::strlen(indexString) > 9)
        return "";
    return Dvar_EnumName(dvar, std::atoi(indexString));
}

// The latched and reset getters assert the exact type and convert nothing, unlike the getters of
// the current value.
bool Dvar_GetLatchedBool(const dvar_t *dvar)
{
    if (!dvar)
        return false;
    ASSERT(dvar->type == DVAR_TYPE_BOOL);
    return dvar->latched.enabled;
}

int Dvar_GetLatchedInt(const dvar_t *dvar)
{
    if (!dvar)
        return 0;
    ASSERT(dvar->type == DVAR_TYPE_INT || dvar->type == DVAR_TYPE_ENUM);
    return dvar->latched.integer;
}

float Dvar_GetLatchedFloat(const dvar_t *dvar)
{
    if (!dvar)
        return 0.0f;
    ASSERT(dvar->type == DVAR_TYPE_FLOAT);
    return dvar->latched.value;
}

int Dvar_GetResetInt(const dvar_t *dvar)
{
    if (!dvar)
        return 0;
    ASSERT(dvar->type == DVAR_TYPE_INT || dvar->type == DVAR_TYPE_ENUM);
    return dvar->reset.integer;
}

// Returns a copy of the value, zero for a null dvar. For a string dvar only the pointer is copied,
// so the text still belongs to the dvar.
DvarValue Dvar_GetCurrent(const dvar_t *dvar)
{
    return dvar ? dvar->current : ZeroValue();
}

DvarLimits Dvar_GetDomain(const dvar_t *dvar)
{
    return dvar ? dvar->domain : ZeroDomain();
}

// Reads the integer member whatever the type, without an assertion or a cast warning; the result
// means something only if the caller knows the type.
int Dvar_GetIntUnchecked(const dvar_t *dvar)
{
    return dvar ? dvar->current.integer : 0;
}

bool Dvar_IsOnByName(const char *name, bool missing)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    if (!dvar)
        return missing;
    // Int and enum are tested here because Dvar_GetBool asserts on them; a bool or external text
    // is left to it.
    if (dvar->type == DVAR_TYPE_INT || dvar->type == DVAR_TYPE_ENUM)
        return dvar->current.integer != 0;
    return Dvar_GetBool(dvar);
}

int Dvar_GetIntByName(const char *name, int missing)
{
    return Dvar_GetIntOr(Dvar_FindByName(name), missing);
}

float Dvar_GetFloatByName(const char *name, float missing)
{
    return Dvar_GetFloatOr(Dvar_FindByName(name), missing);
}

const char *Dvar_GetStringByName(const char *name, const char *missing)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    return dvar ? Dvar_GetString(dvar) : missing;
}

// The fallback stands in for a missing dvar only. A com_maxfps registered as 0 reads as 0 and not
// as the caller's 60.
int Dvar_GetIntOr(const dvar_t *dvar, int fallback)
{
    return dvar ? Dvar_GetInt(dvar) : fallback;
}

float Dvar_GetFloatOr(const dvar_t *dvar, float fallback)
{
    return dvar ? Dvar_GetFloat(dvar) : fallback;
}

bool Dvar_GetBoolOr(const dvar_t *dvar, bool fallback)
{
    return dvar ? Dvar_GetBool(dvar) : fallback;
}

const char *Dvar_GetValueString(const dvar_t *dvar)
{
    return dvar ? Dvar_ValueToString(dvar, dvar->current) : "";
}

const char *Dvar_GetValueStringByHash(int hash)
{
    return Dvar_GetValueString(Dvar_FindByHash(hash));
}

// Iteration

void Dvar_Sort()
{
    Dvar_LockWrite();
    // Sorting is put off until somebody iterates, so a run of registrations costs one sort and not
    // one each. The write lock is needed because the sort moves the shared list's entries.
    if (!s_areDvarsSorted) {
        std::sort(s_sortedDvars, s_sortedDvars + dvarCount,
                  [](const dvar_t *a, const dvar_t *b) { return I_stricmp(a->name, b->name) < 0; });
        s_areDvarsSorted = true;
    }
    Dvar_UnlockWrite();
}

// Calls back in name order, ignoring case. The count is read again at each turn, so a dvar that
// the callback registers joins the end of the list and is visited too.
void Dvar_ForEach(void (*callback)(const dvar_t *dvar, void *userData), void *userData)
{
    Dvar_Sort();
    for (int i = 0; i < dvarCount; ++i)
        callback(s_sortedDvars[i], userData);
}

void Dvar_ForEachName(void (*callback)(const char *name))
{
    Dvar_Sort();
    for (int i = 0; i < dvarCount; ++i)
        callback(s_sortedDvars[i]->name);
}

void Dvar_ForEachNameWithArg(void *value, void (*callback)(void *value, const char *name))
{
    Dvar_Sort();
    for (int i = 0; i < dvarCount; ++i)
        callback(value, s_sortedDvars[i]->name);
}

// Lifecycle

void Dvar_Shutdown()
{
    // Strings and external names are freed while the count and the pool still lead to them; only
    // then are the table and the pool cleared.
    Dvar_LockWrite();
    s_isDvarSystemActive = false;
    for (int i = 0; i < dvarCount; ++i) {
        dvar_t *dvar = &s_dvarPool[i];
        if (dvar->type == DVAR_TYPE_STRING)
            Dvar_FreeStringValues(dvar);
        // Only external dvars own their name; the others point at strings of the registering code,
        // which must not be freed.
        if (dvar->flags & DVAR_EXTERNAL)
            FreeString(dvar->name);
    }
    dvarCount = 0;
    // Makes every cached lookup stale, as the pointers they hold now lead to emptied entries.
    s_dvarGeneration.fetch_add(1, std::memory_order_release);
    Dvar_NoteInfoChange();
    s_areDvarsSorted = false;
    Dvar_ForgetCheats();
    g_dvar_modifiedFlags = 0;
    std::memset(s_dvarHashTable, 0, sizeof(s_dvarHashTable));
    std::memset(s_dvarPool, 0, sizeof(s_dvarPool));
    Dvar_ResetCallbacks();
    Dvar_UnlockWrite();
}

// Reports the two large static arrays to the memory tracking by address and size; nothing is
// allocated here.
void Dvar_RegisterStaticBuffers()
{
    track_static_alloc(s_dvarPool, sizeof(s_dvarPool), "s_dvarPool", TRACK_MISC);
    track_static_alloc(s_dvarHashTable, sizeof(s_dvarHashTable), "s_dvarHashTable", TRACK_MISC);
}

void TRACK_dvar()
{
    Dvar_RegisterStaticBuffers();
}
