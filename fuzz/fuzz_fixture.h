#pragma once
// A GoogleTest fixture started once for a target's process, as the test runner would start it
// (the suite's set-up, then the test's), after which a failed assertion ends the input as a
// finding.
#include "fuzz_harness.h"

template <class Fixture> class FuzzFixture : public Fixture {
public:
    FuzzFixture()
    {
        Fixture::SetUpTestSuite();
        this->SetUp();
        Fuzz_EndOnAssertions();
    }
    void TestBody() override {}
};
