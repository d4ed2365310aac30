// tests/cursor_travel_test.cpp: the travelled cursor of the shells that see only relative
// motion: moves summed from the centre, rounded to the nearest pixel, clamped far inside a
// screen coordinate, and forgotten by centring.
#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace {

class CursorTravelTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_EQ(StartUp(640, 480, {}), startedUp);  // the centre is (320, 240)
    }
};

struct Move {
    double dx, dy;
};

struct TravelCase {
    const char* name;
    std::vector<Move> moves;
    int x, y;  // where the cursor reads afterwards
};

TEST_F(CursorTravelTest, MovesAreSummedRoundedAndClamped)
{
    const TravelCase cases[] = {
        {"none reads the centre", {}, 320, 240},
        {"whole pixels add up", {{5, -3}, {-2, 10}}, 323, 247},
        {"parts of a pixel add up before rounding", {{0.3, 0.3}, {0.3, -0.3}}, 321, 240},
        {"a half rounds away from the centre", {{0.5, -0.5}}, 321, 239},
        {"just under a half stays", {{0.49, -0.49}}, 320, 240},
        // Without the clamp, 2^31 pixels of travel would overflow the centre plus it.
        {"far travel stops at 2^24", {{1 << 30, -(1 << 30)}, {1 << 30, -(1 << 30)}}, 320 + (1 << 24), 240 - (1 << 24)},
        {"and comes back from there at once", {{1 << 30, 0}, {-10, 0}}, 320 + (1 << 24) - 10, 240},
    };
    for (const TravelCase& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetCursorTravel();
        for (const Move& move : c.moves)
            AddCursorTravel(move.dx, move.dy);
        int x = 0, y = 0;
        ReadTravelledCursor(&x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST_F(CursorTravelTest, CentringForgetsTheTravel)
{
    AddCursorTravel(40, -25);
    ForgetCursorTravel();
    AddCursorTravel(1, 1);
    int x = 0, y = 0;
    ReadTravelledCursor(&x, &y);
    EXPECT_EQ(x, 321);
    EXPECT_EQ(y, 241);
}

}  // namespace
