// tests/input_rules_test.cpp: the input rules every platform's events go through: the key
// table, the Escape rule and its state table, focus loss, mouse steps and the right button.
#include <cstdint>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class InputRulesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Active, the cursor hidden (count -1) and at the centre, (320, 240).
        ASSERT_EQ(StartUp(640, 480, {}), startedUp);
    }
};

struct EscapeCase {
    const char* name;
    int activeBefore;
    int activeAfter;
    int cursorCountChange;  // +1 shown, -1 hidden
    int quitPosted;
};

TEST_F(InputRulesTest, EscapeRuleStateTable)
{
    const EscapeCase cases[] = {
        {"active: show the cursor, go inactive, post the quit", 1, 0, +1, 1},
        {"inactive: hide the cursor, centre it, go active", 0, 1, -1, 0},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProgramState();
        centreX = 320;
        centreY = 240;
        appActive = c.activeBefore;
        headlessCursorX = 5;
        headlessCursorY = 7;
        KeyDown(escapeKey);
        EXPECT_EQ(appActive, c.activeAfter);
        EXPECT_EQ(headlessCursorCount, c.cursorCountChange);
        EXPECT_EQ(headlessQuitPosted, c.quitPosted);
        EXPECT_EQ(headlessCursorX, c.activeAfter ? 320 : 5);
        EXPECT_EQ(headlessCursorY, c.activeAfter ? 240 : 7);
        EXPECT_EQ(KeyTable[escapeKey], 1);
    }
}

TEST_F(InputRulesTest, EveryKeyDownWhileEscapeIsHeldToggles)
{
    KeyDown(escapeKey);
    EXPECT_EQ(appActive, 0);
    KeyDown(escapeKey);  // auto-repeat
    EXPECT_EQ(appActive, 1);
    KeyDown('W');  // another key while Escape is held
    EXPECT_EQ(appActive, 0);
    EXPECT_EQ(KeyTable['W'], 1);
    KeyUp(escapeKey);  // releasing only clears the entry
    EXPECT_EQ(appActive, 0);
    EXPECT_EQ(KeyTable[escapeKey], 0);
    KeyDown('W');
    EXPECT_EQ(appActive, 0);
    KeyUp('W');
    EXPECT_EQ(KeyTable['W'], 0);
    // Shown on each going-inactive, hidden on the going-active between: net +1 from -1.
    EXPECT_EQ(headlessCursorCount, 0);
}

TEST_F(InputRulesTest, FocusLossPausesWhateverTheStateAndKeepsHeldKeys)
{
    KeyDown('D');
    FocusLost();
    EXPECT_EQ(appActive, 0);
    EXPECT_EQ(headlessCursorCount, 0);
    EXPECT_EQ(KeyTable['D'], 1);
    EXPECT_EQ(headlessQuitPosted, 0);
    FocusLost();  // again while inactive: the cursor count rises again
    EXPECT_EQ(appActive, 0);
    EXPECT_EQ(headlessCursorCount, 1);
    KeyDown(escapeKey);  // resumes; the one hide leaves the cursor visible (count 0)
    EXPECT_EQ(appActive, 1);
    EXPECT_EQ(headlessCursorCount, 0);
    EXPECT_EQ(headlessQuitPosted, 0);
    EXPECT_EQ(KeyTable['D'], 1);
}

TEST_F(InputRulesTest, KeyCodesOutsideTheTableNeverWriteIt)
{
    const std::uint64_t codes[] = {256, 257, 300, 65535, std::uint64_t{1} << 32, ~std::uint64_t{0}};
    for (std::uint64_t code : codes) {
        SCOPED_TRACE(code);
        KeyDown(code);
        KeyUp(code);
    }
    for (int i = 0; i < keyTableSize; i++)
        ASSERT_EQ(KeyTable[i], 0) << i;
    EXPECT_EQ(appActive, 1);
    EXPECT_EQ(mouseDx, 0.0f);
    EXPECT_EQ(rotateMode, 0);
    // A code past the table still meets the Escape rule, as any key does.
    KeyDown(escapeKey);
    KeyDown(1000);
    EXPECT_EQ(appActive, 1);
    EXPECT_EQ(KeyTable[escapeKey], 1);
}

struct MoveCase {
    const char* name;
    int x, y;
    float dx, dy;
};

TEST_F(InputRulesTest, MouseStepsFromTheCursorWhileActive)
{
    const MoveCase cases[] = {
        {"100 right, 50 below", 420, 290, 1.0f, -0.5f},
        {"at the centre", 320, 240, 0, 0},
        {"1 left, 1 above", 319, 239, -0.01f, 0.01f},
        {"far off screen", -1000, 5000, -13.2f, -47.6f},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        headlessCursorX = c.x;
        headlessCursorY = c.y;
        MouseMoved();
        EXPECT_FLOAT_EQ(mouseDx, c.dx);
        EXPECT_FLOAT_EQ(mouseDy, c.dy);
        EXPECT_EQ(headlessCursorX, 320);
        EXPECT_EQ(headlessCursorY, 240);
    }
    // 100 * 0.01 and -50 * 0.01 round to exactly 1 and -0.5.
    headlessCursorX = 420;
    headlessCursorY = 290;
    MouseMoved();
    EXPECT_EQ(mouseDx, 1.0f);
    EXPECT_EQ(mouseDy, -0.5f);
}

TEST_F(InputRulesTest, StepsAreAssignedAndIgnoredWhileInactive)
{
    headlessCursorX = 330;
    headlessCursorY = 240;
    MouseMoved();
    headlessCursorX = 340;
    MouseMoved();  // replaces, does not add
    EXPECT_FLOAT_EQ(mouseDx, 0.2f);

    FocusLost();
    headlessCursorX = 500;
    headlessCursorY = 100;
    MouseMoved();
    EXPECT_FLOAT_EQ(mouseDx, 0.2f);
    EXPECT_EQ(mouseDy, 0.0f);
    EXPECT_EQ(headlessCursorX, 500) << "not re-centred while inactive";
    EXPECT_EQ(headlessCursorY, 100);
}

TEST_F(InputRulesTest, RightButtonInEitherStateAndQuitOnDestroy)
{
    RightButtonDown();
    EXPECT_EQ(rotateMode, 1);
    FocusLost();
    RightButtonUp();
    EXPECT_EQ(rotateMode, 0);
    RightButtonDown();
    EXPECT_EQ(rotateMode, 1);
    KeyDown(escapeKey);  // a change of state keeps rotateMode
    EXPECT_EQ(rotateMode, 1);
    EXPECT_EQ(headlessQuitPosted, 0);
    WindowDestroyed();
    EXPECT_EQ(headlessQuitPosted, 1);
}

}  // namespace
