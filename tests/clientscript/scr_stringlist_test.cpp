/*
 * Drives the string list through its public calls and then checks the hash table, the reference
 * counts and the memory tree behind them. The fixture asks its base for a fresh pool, so a test
 * can expect absolute figures such as a totalAlloc of 0 or 65535 free nodes. Texts with a hash
 * known in advance (long ones through their length, short ones through a search) steer strings
 * into chosen entries, and a walk along the chain tells where they landed. Several tests end with
 * strings still held; these go when the base puts the former state back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "clientscript/scr_string_test_support.h"
#include "clientscript/scr_stringlist.h"
#include "support/engine_test_env.h"

namespace {

class ScrStringList : public ScriptStringTest {
protected:
    ScrStringList() : ScriptStringTest(true) {}
    // A text of len characters (len + 1 with the terminator) whose hash depends on len alone.
    static std::string Long(int len, char fill) { return std::string(static_cast<size_t>(len), fill); }
    // The skip-th short text (counting from 0) with the given hash.
    static std::string WithHash(unsigned int hash, int skip = 0)
    {
        // The loop has no bound, so the caller must ask for a hash that enough texts of this form
        // reach. skip is counted down on a hash match alone, because && stops before it otherwise:
        // with skip 1 the first match compares 1 with 0 and goes on, the second compares 0 and
        // returns.
        for (int i = 0;; ++i) {
            std::string text = "h" + std::to_string(i);
            if (SL_HashString(static_cast<int>(text.size()) + 1, text.c_str()) == hash && skip-- == 0)
                return text;
        }
    }
    static unsigned int HashOf(const std::string &text)
    {
        // The length handed over includes the terminator, as in the list's own calls; without the
        // + 1 the result would name another entry.
        return SL_HashString(static_cast<int>(text.size()) + 1, text.c_str());
    }
    static bool InChain(unsigned int hash, unsigned int stringValue)
    {
        // An entry that is no head may be free or belong to another hash's chain, and walking from
        // it would report strings of that chain.
        if (Status(hash) != HASH_STAT_HEAD)
            return false;
        unsigned int index = hash;
        // Chains are circular: the walk ends when it is back at the head. The test comes after the
        // body so that a chain of one, whose head links to itself, is looked at too.
        do {
            if (Entry(index).u.str == stringValue)
                return true;
            index = Next(index);
        } while (index != hash);
        return false;
    }
};

TEST_F(ScrStringList, HashesByContentOrByLength)
{
    // The terminator takes part: 97 * 31 + 0 = 3007, and 3007 % 49151 + 1 = 3008. The added 1
    // keeps results off entry 0, where the free list starts.
    EXPECT_EQ(SL_HashString(2, "a"), 3008u);
    // As a signed byte this is -1, so the sum is -31, or 4294967265 unsigned; % 49151 leaves 5432,
    // plus 1 gives 5433.
    EXPECT_EQ(SL_HashString(2, "\xff"), 5433u); // bytes count as signed
    // Here the length alone decides: 300 / 4 and 303 / 4 both give 75 in whole numbers, plus 1 is
    // 76, although the texts differ.
    EXPECT_EQ(SL_HashString(300, Long(299, 'x').c_str()), 76u);
    EXPECT_EQ(SL_HashString(303, Long(302, 'y').c_str()), 76u);
    EXPECT_EQ(SL_GetHash("a", 2), 3008u);
    // Letters count in lower case ('A' as 97, 'B' as 98). The last argument limits the characters
    // read, with 0 meaning up to the terminator, and a null text hands back the start value.
    EXPECT_EQ(Scr_HashString(0, "AB", 0), 97u * 33 + 98);
    EXPECT_EQ(Scr_HashString(0, "AB", 1), 97u);
    EXPECT_EQ(Scr_HashString(5, nullptr, 0), 5u);
}

TEST_F(ScrStringList, InterningCountsReferencesAndUsers)
{
    // User 0 stands for a plain reference: a second request for the same text returns the same
    // handle and raises the count to 2, and the caller owes one release per request.
    const unsigned int a = SL_GetString("classname", 0);
    EXPECT_EQ(SL_GetString("classname", 0), a);
    EXPECT_EQ(RefCount(a), 2);
    EXPECT_EQ(SL_GetUser(a), 0u);
    EXPECT_STREQ(SL_ConvertToString(a), "classname");
    EXPECT_EQ(SL_GetStringLen(a), 9);
    EXPECT_EQ(gScrStringDebugGlob->refCount[a], 2);
    EXPECT_EQ(gScrMemTreeDebugGlob.mt_usage[a], MT_TYPE_EXTERNAL);

    // A named user holds at most one reference to a string. Asking again for the same user finds
    // its bit set and leaves the count at 1.
    const unsigned int g = SL_GetString("origin", SCR_SYS_GAME);
    EXPECT_EQ(SL_GetString("origin", SCR_SYS_GAME), g);
    EXPECT_EQ(RefCount(g), 1);
    EXPECT_EQ(SL_GetUser(g), SCR_SYS_GAME);
    EXPECT_EQ(SL_GetStringForGame("origin", SCR_SYS_GAME), g);
    EXPECT_EQ(RefCount(g), 1);
    SL_AddUser(g, SCR_SYS_DEBUGGER);
    EXPECT_EQ(RefCount(g), 2);
    EXPECT_EQ(SL_GetUser(g), SCR_SYS_GAME | SCR_SYS_DEBUGGER);

    // Handing the caller's reference to a user that already holds one drops it.
    SL_AddRefToString(g);
    // The count goes from 2 to 3 with the added reference and back to 2 here, since the game user
    // already has its own.
    SL_TransferRefToUser(g, SCR_SYS_GAME);
    EXPECT_EQ(RefCount(g), 2);
    const unsigned int z = SL_GetString("zone text", 0);
    // This user did not hold the string yet, so the caller's reference becomes the user's and the
    // count stays 1.
    SL_TransferRefToUser(z, SCR_SYS_ZONE);
    EXPECT_EQ(RefCount(z), 1);
    EXPECT_EQ(SL_GetUser(z), SCR_SYS_ZONE);

    // A lookup takes no reference, so the two releases below match the two requests at the top and
    // the second one frees the string.
    EXPECT_EQ(SL_FindString("classname"), a);
    EXPECT_EQ(RefCount(a), 2);
    SL_RemoveRefToString(a);
    SL_RemoveRefToString(a);
    EXPECT_EQ(SL_FindString("classname"), 0u);
    EXPECT_EQ(gScrMemTreeDebugGlob.mt_usage[a], 0);
    EXPECT_EQ(SL_ConvertToString(0), nullptr);
    EXPECT_STREQ(SL_DebugConvertToString(0), "(NULL)");
}

TEST_F(ScrStringList, ExplicitLengthsKeepZerosAndLongLengths)
{
    // The size of 4 counts the last zero as terminator, which leaves a length of 3. The zero in
    // the middle belongs to the content, so this must not be taken for the plain "a".
    const char bytes[] = {'a', 0, 'b', 0};
    const unsigned int ab = SL_GetStringOfSize(bytes, 0, 4, MT_TYPE_GENERIC);
    const unsigned int a = SL_GetString("a", 0);
    EXPECT_NE(ab, a);
    EXPECT_EQ(SL_FindStringOfSize(bytes, 4), ab);
    EXPECT_EQ(SL_GetStringLen(ab), 3);
    EXPECT_EQ(std::memcmp(SL_ConvertToString(ab), bytes, 4), 0);

    // 300 does not fit in eight bits, so the full length has to come back and the block must be
    // released under its true size.
    const std::string text = Long(300, 'q');
    const unsigned int longOne = SL_GetString(text.c_str(), 0);
    EXPECT_EQ(SL_GetStringLen(longOne), 300);
    EXPECT_EQ(gScrMemTreeDebugGlob.mt_usage_size[longOne], 4); // 305 bytes
    SL_RemoveRefToString(longOne);
    EXPECT_EQ(gScrMemTreeDebugGlob.mt_usage[longOne], 0);
}

TEST_F(ScrStringList, CollidingStringsShareAChainAndMoveToTheFront)
{
    const std::string first = Long(299, 'a');
    const std::string second = Long(299, 'b');
    const unsigned int hash = HashOf(first);
    // The test means nothing unless both texts land in one chain, hence the assertion that stops
    // it here.
    ASSERT_EQ(HashOf(second), hash);
    const unsigned int a = SL_GetString(first.c_str(), 0);
    const unsigned int b = SL_GetString(second.c_str(), 0);
    EXPECT_EQ(Status(hash), HASH_STAT_HEAD);
    EXPECT_EQ(Entry(hash).u.str, b); // the newest is the head
    // The older string had to leave the head entry, so a free entry was taken for it and linked
    // between the head and itself.
    const unsigned int member = Next(hash);
    EXPECT_EQ(Status(member), HASH_STAT_MOVABLE);
    EXPECT_EQ(Entry(member).u.str, a);
    EXPECT_EQ(Next(member), hash);

    // A hit on a member swaps the strings of the two entries, while the entries and their links
    // stay put. Handles name the string and not the entry, so a and b remain valid.
    EXPECT_EQ(SL_GetString(first.c_str(), 0), a);
    EXPECT_EQ(Entry(hash).u.str, a);
    EXPECT_EQ(Entry(member).u.str, b);
    EXPECT_EQ(SL_FindString(second.c_str()), b);
    EXPECT_EQ(SL_ConvertToString(a), first);
    EXPECT_EQ(SL_ConvertToString(b), second);

    // All long strings of one length share one chain; another length has another.
    const unsigned int c = SL_GetString(Long(299, 'c').c_str(), 0);
    EXPECT_TRUE(InChain(hash, a) && InChain(hash, b) && InChain(hash, c));
    const unsigned int d = SL_GetString(Long(303, 'c').c_str(), 0);
    EXPECT_FALSE(InChain(hash, d));
    EXPECT_TRUE(InChain(HashOf(Long(303, 'c')), d));
}

TEST_F(ScrStringList, NewChainDisplacesAForeignMember)
{
    const std::string first = Long(299, 'a');
    const unsigned int hash = HashOf(first);
    const unsigned int a = SL_GetString(first.c_str(), 0);
    const unsigned int b = SL_GetString(Long(299, 'b').c_str(), 0);
    // Entry numbers double as hash values. This one was merely borrowed for a string of another
    // hash, which makes it the place a new chain can claim.
    const unsigned int slot = Next(hash); // where a went
    ASSERT_EQ(Status(slot), HASH_STAT_MOVABLE);

    // The text hashes to the borrowed entry. Its new chain must start there, so the string a has
    // to move to another free entry, and its old chain must be relinked around the gap.
    const std::string homeless = WithHash(slot);
    const unsigned int z = SL_GetString(homeless.c_str(), 0);
    EXPECT_EQ(Status(slot), HASH_STAT_HEAD);
    EXPECT_EQ(Entry(slot).u.str, z);
    // A chain of one links to itself; a leftover link into the old chain would mix the strings of
    // two hashes.
    EXPECT_EQ(Next(slot), slot);
    EXPECT_TRUE(InChain(hash, a));
    EXPECT_NE(Next(hash), slot);
    EXPECT_EQ(SL_FindString(first.c_str()), a);
    EXPECT_EQ(SL_FindString(Long(299, 'b').c_str()), b);
    EXPECT_EQ(SL_FindString(homeless.c_str()), z);
}

TEST_F(ScrStringList, FreeingKeepsChainsAndTheFreeList)
{
    const std::string first = Long(299, 'a');
    const std::string second = Long(299, 'b');
    const unsigned int hash = HashOf(first);
    const unsigned int a = SL_GetString(first.c_str(), 0);
    const unsigned int b = SL_GetString(second.c_str(), 0);
    const unsigned int member = Next(hash);

    // Lookups start at the entry the hash names, so the head entry must stay in use as long as the
    // chain has a string.
    SL_RemoveRefToString(b); // the head: a moves into the head entry
    EXPECT_EQ(Status(hash), HASH_STAT_HEAD);
    EXPECT_EQ(Entry(hash).u.str, a);
    EXPECT_EQ(Next(hash), hash);
    EXPECT_EQ(Status(member), HASH_STAT_FREE);
    EXPECT_EQ(Next(0), member); // freed entries go to the front
    EXPECT_EQ(SL_FindString(first.c_str()), a);
    EXPECT_EQ(SL_FindString(second.c_str()), 0u);

    SL_RemoveRefToString(a);
    EXPECT_EQ(Status(hash), HASH_STAT_FREE);
    // The free list now runs 0, hash, member. It is linked both ways, because a new chain may take
    // its entry out of the middle of the list, and so the prev fields are checked as well.
    EXPECT_EQ(Next(0), hash);
    EXPECT_EQ(Entry(hash).u.prev, 0u);
    EXPECT_EQ(Entry(member).u.prev, hash);
    EXPECT_EQ(gScrMemTreeGlob.totalAlloc, 0);

    // A member removed from the middle of a chain of three.
    const unsigned int x = SL_GetString(Long(299, 'x').c_str(), 0);
    const unsigned int y = SL_GetString(Long(299, 'y').c_str(), 0);
    const unsigned int z = SL_GetString(Long(299, 'z').c_str(), 0);
    // With y added after x and before z, y is neither the head nor the first string. Unlinking it
    // must join its neighbours, or x could no longer be reached.
    SL_RemoveRefToString(y);
    EXPECT_TRUE(InChain(hash, x) && InChain(hash, z));
    EXPECT_FALSE(InChain(hash, y));
    EXPECT_EQ(SL_FindString(Long(299, 'x').c_str()), x);
}

TEST_F(ScrStringList, LowercaseLimitsAndConversion)
{
    // The limit is 8192 bytes with the terminator: 8191 letters just fit, and one more raises the
    // error.
    std::string text(8191, 'A');
    unsigned int handle = 0;
    EXPECT_EQ(RaisedError([&] { handle = SL_GetLowercaseString(text.c_str(), 0); }), "");
    EXPECT_EQ(SL_ConvertToString(handle), std::string(8191, 'a'));
    EXPECT_TRUE(SL_IsLowercaseString(handle));
    text += 'A';
    const std::string error = RaisedError([&] { SL_GetLowercaseString(text.c_str(), 0); });
    // The message carries the whole text, so just its start is compared; rfind from position 0
    // yields 0 for a matching start.
    EXPECT_EQ(error.rfind("max string length exceeded: \"AAAA", 0), 0u) << error.substr(0, 40);
    // A lookup of the same overlong text raises nothing and simply finds no string.
    EXPECT_EQ(SL_FindLowercaseString(text.c_str()), 0u);

    const unsigned int mixed = SL_GetString("MiXed", 0);
    EXPECT_FALSE(SL_IsLowercaseString(mixed));
    const unsigned int lower = SL_GetString("mixed", 0);
    EXPECT_EQ(SL_FindLowercaseString("MIXED"), lower);
    // The conversion gives up the caller's reference to the mixed-case string and takes one to the
    // lower-case string, whose count goes from 1 to 2.
    EXPECT_EQ(SL_ConvertToLowercase(mixed, 0, MT_TYPE_EXTERNAL), lower);
    EXPECT_EQ(RefCount(lower), 2);
    EXPECT_EQ(SL_FindString("MiXed"), 0u); // its only reference went
}

TEST_F(ScrStringList, SetStringKeepPrefix)
{
    // Fields keep a handle in 16 bits, hence the casts. The field owns the reference taken here,
    // and a change has to release it.
    uint16_t field = static_cast<uint16_t>(SL_GetString("pf3_door", 0));
    const unsigned int door = field;
    SL_SetStringKeepPrefix(&field, "gate");
    EXPECT_STREQ(SL_ConvertToString(field), "pf3_gate");
    EXPECT_EQ(SL_FindString("pf3_door"), 0u);
    EXPECT_NE(field, door);

    const uint16_t gate = field;
    // The comparison ignores case, so the full name in capitals counts as the string already held
    // and the field stays as it is.
    SL_SetStringKeepPrefix(&field, "PF3_GATE");
    EXPECT_EQ(field, gate);
    SL_SetStringKeepPrefix(&field, "gate"); // prefixed, equals the old string
    EXPECT_EQ(field, gate);
    // Neither of the two calls may leave an extra reference behind, though the second had to build
    // and compare the prefixed name.
    EXPECT_EQ(RefCount(gate), 1);

    uint16_t plain = static_cast<uint16_t>(SL_GetString("door", 0));
    SL_SetStringKeepPrefix(&plain, "gate");
    EXPECT_STREQ(SL_ConvertToString(plain), "gate");
    EXPECT_EQ(SL_FindString("door"), 0u);

    // A zone string is held by its zone: the field does not release it.
    const unsigned int zone = SL_GetString("me_lamp", SCR_SYS_ZONE);
    uint16_t lamp = static_cast<uint16_t>(zone);
    SL_SetStringKeepPrefix(&lamp, "post");
    EXPECT_STREQ(SL_ConvertToString(lamp), "me_post");
    EXPECT_EQ(RefCount(zone), 1);

    // A prefix that leaves no room is cut to the buffer.
    const std::string longPrefix = "pf" + std::string(200, 'x') + "_a";
    uint16_t cut = static_cast<uint16_t>(SL_GetString(longPrefix.c_str(), 0));
    SL_SetStringKeepPrefix(&cut, "b");
    EXPECT_EQ(std::string(SL_ConvertToString(cut)), longPrefix.substr(0, 127));
}

TEST_F(ScrStringList, HandleFields)
{
    const unsigned int a = SL_GetString("first", 0);
    uint16_t field = 0;
    // The field takes a reference of its own beside the caller's, giving 2. Setting the same
    // handle again must change nothing, and 0 releases what the field held.
    Scr_SetString(&field, a);
    EXPECT_EQ(RefCount(a), 2);
    Scr_SetString(&field, a);
    EXPECT_EQ(RefCount(a), 2);
    Scr_SetString(&field, 0);
    EXPECT_EQ(field, 0);
    EXPECT_EQ(RefCount(a), 1);

    Scr_SetString(&field, a);
    SL_ReplaceString(&field, "second");
    EXPECT_STREQ(SL_ConvertToString(field), "second");
    EXPECT_EQ(RefCount(a), 1);
    // The text passed in belongs to the very string the field holds with its one reference.
    // Releasing that before the new reference is taken would free the text while it is still being
    // read.
    SL_ReplaceString(&field, SL_ConvertToString(field)); // its own text
    EXPECT_STREQ(SL_ConvertToString(field), "second");
    EXPECT_EQ(RefCount(field), 1);
}

TEST_F(ScrStringList, ShutdownUserReleasesOnlyThatUser)
{
    const unsigned int keep = SL_GetString("kept", SCR_SYS_GAME);
    const unsigned int onlyDebugger = SL_GetString("compiler only", SCR_SYS_DEBUGGER);
    const unsigned int shared = SL_GetString("shared", SCR_SYS_DEBUGGER);
    // This plain reference has no user, so the string must outlive the shutdown with a count of 1
    // instead of 2.
    SL_AddRefToString(shared);
    // Two of the user's strings in the chain of entry 1, the member in a later entry: freeing
    // the head refills entry 1 with the member, which the sweep must not pass over.
    const std::string firstText = WithHash(1, 0);
    const std::string secondText = WithHash(1, 1);
    // The handles need no release by the test: the references belong to the user and go with its
    // shutdown.
    SL_GetString(firstText.c_str(), SCR_SYS_DEBUGGER);
    const unsigned int second = SL_GetString(secondText.c_str(), SCR_SYS_DEBUGGER);
    const unsigned int hash = 1;
    ASSERT_EQ(Entry(hash).u.str, second);
    // If the member sat in an earlier entry, the sweep would have dealt with it before reaching
    // the head, and the case would not be tested.
    ASSERT_GT(Next(hash), hash);

    SL_ShutdownUser(SCR_SYS_DEBUGGER);
    EXPECT_EQ(SL_FindString("kept"), keep);
    EXPECT_EQ(RefCount(keep), 1);
    EXPECT_EQ(SL_FindString("compiler only"), 0u);
    EXPECT_EQ(gScrMemTreeDebugGlob.mt_usage[onlyDebugger], 0);
    EXPECT_EQ(SL_FindString("shared"), shared);
    EXPECT_EQ(RefCount(shared), 1);
    EXPECT_EQ(SL_GetUser(shared), 0u);
    EXPECT_EQ(SL_FindString(firstText.c_str()), 0u);
    EXPECT_EQ(SL_FindString(secondText.c_str()), 0u);
    EXPECT_EQ(Status(hash), HASH_STAT_FREE);
    EXPECT_EQ(gScrMemTreeGlob.totalAlloc, 2); // "kept" and "shared"

    SL_ReleaseGameStrings();
    EXPECT_EQ(SL_FindString("kept"), 0u);
}

TEST_F(ScrStringList, ZoneStringsMoveToTheReleasingUser)
{
    const unsigned int zoneOnly = SL_GetString("zone asset", SCR_SYS_ZONE);
    const unsigned int alsoGame = SL_GetString("zone and game", SCR_SYS_ZONE);
    SL_AddUser(alsoGame, SCR_SYS_GAME);
    // The holder changes from one user to the other and no count moves: the shared string still
    // has 2, one for the game and one for the new user.
    SL_TransferSystem(SCR_SYS_ZONE, SCR_SYS_ZONE_RELEASE);
    EXPECT_EQ(SL_GetUser(zoneOnly), SCR_SYS_ZONE_RELEASE);
    EXPECT_EQ(SL_GetUser(alsoGame), SCR_SYS_ZONE_RELEASE | SCR_SYS_GAME);
    EXPECT_EQ(RefCount(alsoGame), 2);
    SL_ShutdownUser(SCR_SYS_ZONE_RELEASE);
    EXPECT_EQ(SL_FindString("zone asset"), 0u);
    // The shutdown took one of the two references, so the string lives on for the game user under
    // the same handle.
    EXPECT_EQ(SL_FindString("zone and game"), alsoGame);
    EXPECT_EQ(SL_GetUser(alsoGame), SCR_SYS_GAME);
}

TEST_F(ScrStringList, TableHoldsAtMostFortyNineThousandOneHundredFiftyOneStrings)
{
    // Entry 0 only anchors the free list, so a table filled to the last entry holds 49151 strings.
    std::vector<unsigned int> handles;
    handles.reserve(49151);
    for (int i = 0; i < 49151; ++i) {
        const std::string text = "s" + std::to_string(i);
        handles.push_back(SL_GetString(text.c_str(), 0));
        ASSERT_NE(handles.back(), 0u) << i;
    }
    EXPECT_EQ(Next(0), 0u); // no free entry is left
    EXPECT_EQ(SL_GetString("s17", 0), handles[17]); // existing strings are still found
    // The lookup by SL_GetString above added a second reference to this string. It is dropped here
    // so that one release per handle in the loop below frees them all.
    SL_RemoveRefToString(handles[17]);

    CmdPrintCapture prints;
    // The literal is split because e is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(RaisedError([] { SL_GetString("one too many", 0); }), "\x15" "exceeded maximum number of script strings\n");
    EXPECT_EQ(SL_FindString("one too many"), 0u);

    for (unsigned int handle : handles)
        SL_RemoveRefToString(handle);
    EXPECT_EQ(gScrMemTreeGlob.totalAlloc, 0);
    // One free block in each class means that released blocks were merged again as far as they go;
    // a block left split would show up as an extra one in a smaller class.
    for (int size = 0; size < MEMORY_NODE_BITS; ++size)
        EXPECT_EQ(FreeBlocksOfClass(size), 1) << size;
    int freeEntries = 0;
    // The free list closes at entry 0, so index 0 ends the walk.
    for (unsigned int index = Next(0); index; index = Next(index))
        ++freeEntries;
    EXPECT_EQ(freeEntries, 49151);
}

TEST_F(ScrStringList, CanonicalFilenames)
{
    // The pairs cover lower case, backslashes turned into slashes, runs of separators reduced to
    // one, control characters dropped, leading separators removed and a trailing one kept.
    const std::pair<const char *, const char *> cases[] = {
        {"maps/mp/Test.gsc", "maps/mp/test.gsc"},
        {"\\Maps//MP\\\\gametypes\\DM.gsc", "maps/mp/gametypes/dm.gsc"},
        {"a\tb\x01/c", "ab/c"},
        {"//", ""},
        {"dir/", "dir/"},
    };
    for (const auto &[in, out] : cases) {
        char buf[64];
        SL_CanonicalizeFilename(buf, in, sizeof(buf));
        EXPECT_STREQ(buf, out) << in;
    }
    // The size includes the terminator: seven characters fill the eight bytes, and the eighth
    // raises the error.
    char small[8];
    SL_CanonicalizeFilename(small, "abcdefg", sizeof(small));
    EXPECT_STREQ(small, "abcdefg");
    EXPECT_EQ(RaisedError([&] { SL_CanonicalizeFilename(small, "abcdefgh", sizeof(small)); }),
              "\x15" "Filename 'abcdefgh' exceeds maximum length of 8");

    const unsigned int handle = Scr_CreateCanonicalFilename("Maps\\MP\\X.gsc");
    EXPECT_STREQ(SL_ConvertToString(handle), "maps/mp/x.gsc");
    // The file name is interned under a usage type of its own, unlike the external type that
    // SL_GetString records.
    EXPECT_EQ(gScrMemTreeDebugGlob.mt_usage[handle], MT_TYPE_TEMP);
}

TEST_F(ScrStringList, NumbersAsText)
{
    // Whole numbers print without a fraction and 2.5 without trailing zeros. The results are
    // ordinary strings with no user, so the caller holds the reference.
    const float v[3] = {1.0f, 2.5f, -3.0f};
    const unsigned int f = SL_GetStringForFloat(1.5f);
    const unsigned int i = SL_GetStringForInt(-42);
    const unsigned int vec = SL_GetStringForVector(v);
    EXPECT_STREQ(SL_ConvertToString(f), "1.5");
    EXPECT_STREQ(SL_ConvertToString(i), "-42");
    EXPECT_STREQ(SL_ConvertToString(vec), "(1, 2.5, -3)");
    EXPECT_EQ(gScrMemTreeDebugGlob.mt_usage[vec], MT_TYPE_SCRIPT_STRING);
    EXPECT_EQ(SL_GetUser(vec), 0u);
}

TEST_F(ScrStringList, NodePreviewAndLeakReport)
{
    EXPECT_STREQ(SL_DebugNodeText(0), "<NULL>");
    const unsigned int text = SL_GetString("visible", 0);
    EXPECT_STREQ(SL_DebugNodeText(text), "visible");
    // The character 7 is not printable, which turns the preview into a placeholder; the leak
    // report further down still shows the raw bytes.
    const char binary[] = {'a', 7, 'b', 0};
    const unsigned int bin = SL_GetStringOfSize(binary, 0, 4, MT_TYPE_GENERIC);
    EXPECT_STREQ(SL_DebugNodeText(bin), "<BINARY>");
    SL_CheckExists(text);

    // The report comes at the quit's last step, on the error channel, whatever the developer
    // setting: a string its owner releases later in the quit (the dvar store at its own shutdown)
    // is no leak, and a leaked string shows its own text, control characters and all.
    const dvar_t *developer = EngineEnv_SetInt("developer", 0);
    const unsigned int owned = SL_GetString("owned till the end", 0);
    {
        CmdPrintCapture prints;
        SL_Shutdown();
        EXPECT_FALSE(prints.Saw("leaked string"));
        EXPECT_FALSE(gScrStringGlob.inited);
        // A release must keep working between the two shutdown steps. Were the debug counts
        // dropped in SL_Shutdown, late owners could not give their strings back.
        SL_RemoveRefToString(owned);
        SL_ShutdownSystem();
        EXPECT_TRUE(prints.Saw("leaked string = 'visible', refcount = 1, i = " + std::to_string(text) + "\n"))
            << prints.Text();
        EXPECT_TRUE(prints.Saw("leaked string = 'a\x07" "b', refcount = 1, i = " + std::to_string(bin) + "\n"))
            << prints.Text();
        EXPECT_FALSE(prints.Saw("owned till the end"));
        EXPECT_EQ(gScrStringDebugGlob, nullptr);
    }
    // A list that never shut down (a quit after an error) reports nothing at the last step.
    SL_Init();
    SL_GetString("left behind", 0);
    {
        CmdPrintCapture prints;
        SL_ShutdownSystem();
        EXPECT_FALSE(prints.Saw("leaked string"));
    }
    // After an error report the references left behind are no leaks.
    SL_Shutdown();
    SL_Init();
    SL_GetString("left behind", 0);
    // The flag is set while the list is running, before both shutdown steps, and silences a report
    // that this string would otherwise cause.
    gScrStringDebugGlob->ignoreLeaks = true;
    CmdPrintCapture prints;
    SL_Shutdown();
    SL_ShutdownSystem();
    EXPECT_FALSE(prints.Saw("leaked string"));
    EngineEnv_SetDvar(developer, 0);
}

TEST_F(ScrStringList, MisuseIsCaughtByAssertions)
{
    const unsigned int a = SL_GetString("once", 0);
    SL_RemoveRefToString(a);
    // The capture starts after the proper release, so what it counts comes from the second one.
    CmdAssertCapture asserts;
    SL_RemoveRefToString(a); // already freed
    EXPECT_GE(asserts.Count(), 1);
    // The bad release must not return the block twice. 65535 is the whole pool, 1 + 2 + 4 and so
    // on up to 32768, one block per size class.
    EXPECT_EQ(FreeNodes(), 65535);
}

TEST_F(ScrStringList, ThreadsShareStringsSafely)
{
    const unsigned int held = SL_GetString("held by all", 0);
    auto work = [](int seed) {
        for (int i = 0; i < 4000; ++i) {
            // Since 7 and 50 share no factor, a thread passes through all 50 texts in 50 steps,
            // shifted by its seed. Threads thus keep meeting on the same few strings.
            const std::string text = "t" + std::to_string((i * 7 + seed) % 50);
            const unsigned int h = SL_GetString(text.c_str(), 0);
            SL_AddRefToString(h);
            SL_RemoveRefToString(h);
            const unsigned int again = SL_GetString("held by all", 0);
            SL_RemoveRefToString(again);
            // This second release evens out the loop step, so strings often drop to zero and are
            // freed while another thread interns the same text.
            SL_RemoveRefToString(h);
        }
    };
    std::thread t1(work, 1);
    std::thread t2(work, 2);
    work(3);
    // The counts are read after both joins; before that they could still be changing.
    t1.join();
    t2.join();
    EXPECT_EQ(RefCount(held), 1);
    EXPECT_EQ(gScrStringDebugGlob->refCount[held], 1);
    SL_RemoveRefToString(held);
    EXPECT_EQ(gScrMemTreeGlob.totalAlloc, 0);
    EXPECT_EQ(FreeNodes(), 65535);
}

} // namespace
