/*
 * Checks the random generator and the arithmetic that rebuilds full sequence numbers from 16-bit
 * ones. Widening places a short value in the lap nearest to a reference number, and the window
 * then sorts full numbers into new, late, repeated and too old.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Nimbrel/bdCore/bdRandom.h"
#include "Nimbrel/bdCore/bdSequenceNumber.h"
#include "support/bd_test_support.h"

TEST(bdRandomTest, MinimalStandardSequence)
{
    bdRandom random;
    random.setSeed(1);
    // Each step is x * 16807 mod 2^31 - 1, so from seed 1 the second value is simply 16807
    // squared.
    EXPECT_EQ(16807u, random.next());
    EXPECT_EQ(282475249u, random.next());
    EXPECT_EQ(1622650073u, random.next());

    bdLogCapture log;
    bdRandom zero;
    zero.setSeed(0);
    EXPECT_EQ(1, log.count("Shouldn't use 0 for seed. 12,195,257 used instead."));
    bdRandom replacement;
    replacement.setSeed(12195257);
    uint8_t bytes[4];
    zero.getRandomBytes(bytes, sizeof(bytes));
    // One generator step is spent per byte, and its low 8 bits are kept.
    for (uint8_t byte : bytes)
        EXPECT_EQ(static_cast<uint8_t>(replacement.next()), byte);
}

TEST(bdSequenceNumberTest, WideningAgainstTheReference)
{
    struct Case {
        int32_t reference, value, widened;
    };
    // A lap is 65536. For reference 65530 and value 5, 65541 is 11 away but 5 is 65525 away, so
    // the next lap wins.
    const Case cases[] = {
        {65530, 5, 65541},     {65541, 65530, 65530}, {-1, 3, 3},         {70000, 70000 % 65536, 70000},
        {131072, 65535, 131071}, {10, 20, 20},        {0, 32768, 32768},
    };
    for (const Case &c : cases) {
        const bdSequenceNumber widened(bdSequenceNumber(c.reference), c.value, 16);
        EXPECT_EQ(c.widened, widened.getValue()) << c.reference << " " << c.value;
    }
}

TEST(bdSequenceNumberTest, HalfALapAwayStaysInTheReferenceLap)
{
    bdLogCapture log;
    // 98404 and 32868 are both exactly 32768 from the reference 65636, so nearness cannot decide.
    const bdSequenceNumber widened(bdSequenceNumber(65536 + 100), 100 + 32768, 16);
    EXPECT_EQ(65536 + 100 + 32768, widened.getValue());
    EXPECT_EQ(1, log.count("Sequence numbers are too far away and cannot be compared."));
    EXPECT_EQ("warn/bdCore/bdContainers/sequenceNumber", log.messages()[0].channel);
}

TEST(bdSequenceNumberTest, WindowTellsNewFromRepeated)
{
    bdSequenceNumberWindow window{bdSequenceNumber(10)};
    std::vector<int32_t> results;
    // After 80, the number 49 is 31 behind and still counts as late (-1), while 48 is 32 behind
    // and too old (-2). A jump of 28 gives 1, one of 40 gives 2, and a repeat gives 0.
    for (int32_t number : {12, 11, 11, 40, 80, 49, 48, 1})
        results.push_back(window.add(bdSequenceNumber(number)));
    EXPECT_EQ((std::vector<int32_t>{1, -1, 0, 1, 2, -1, -2, -2}), results);

    bdSequenceNumber counter(7);
    const bdSequenceNumber before = counter++;
    EXPECT_EQ(7, before.getValue());
    EXPECT_EQ(8, counter.getValue());
    EXPECT_TRUE(before < counter && counter > before && before <= before && before != counter);
    EXPECT_EQ(15, (counter + before).getValue());
    EXPECT_EQ(1, (counter - before).getValue());
}
