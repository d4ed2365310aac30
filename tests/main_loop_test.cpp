// tests/main_loop_test.cpp: the main loop's pass over a shell made here, whose queue of
// messages the cases fill: an active pass takes at most one message, renders a frame whether
// or not it took one and waits 30 ms, the quit included; an inactive pass takes one message and
// renders nothing; appActive is read once, at the start of the pass.
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "test_support.h"

namespace {

struct Message {
    enum Kind { keyDown, keyUp, focusLost, quit };
    Kind kind;
    std::uint64_t code;
};

// The shell this test stands in for: its queue, and the waits the passes asked for.
std::deque<Message> queue;
std::vector<std::uint32_t> waits;
bool awaitedEmpty;  // an inactive pass found nothing to wait for, which a real shell would block on

bool Dispatch(const Message& message)
{
    switch (message.kind) {
    case Message::keyDown: KeyDown(message.code); break;
    case Message::keyUp: KeyUp(message.code); break;
    case Message::focusLost: FocusLost(); break;
    case Message::quit: return true;
    }
    return false;
}

}  // namespace

bool PlatformTakeMessage()
{
    if (queue.empty())
        return false;
    const Message message = queue.front();
    queue.pop_front();
    return Dispatch(message);
}

bool PlatformAwaitMessage()
{
    if (queue.empty()) {
        awaitedEmpty = true;
        return true;
    }
    return PlatformTakeMessage();
}

void PlatformWaitAfterFrame(std::uint32_t waitMs) { waits.push_back(waitMs); }

namespace {

class MainLoopTest : public ProgramTest {
protected:
    // A fresh program for each case, started (and so active), its shell's queue empty.
    void Begin()
    {
        ResetProgramState();
        ASSERT_EQ(StartUp(64, 48, {}), startedUp);
        headlessTickStep = 16;  // each frame moves the virtual clock by this
        startTick = headlessTick;
        queue.clear();
        waits.clear();
        awaitedEmpty = false;
    }
    int FramesDrawn() const { return static_cast<int>((headlessTick - startTick) / 16); }
    std::uint32_t startTick = 0;
};

constexpr std::uint64_t keyW = 'W';

struct PassCase {
    const char* name;
    bool activeAtStart;
    std::vector<Message> queued;
    int passes;
    bool quitTaken;  // what the last pass returned
    int frames;
    int waits;  // each of 30 ms
    std::size_t left;  // messages still queued
    int activeAfter;
};

TEST_F(MainLoopTest, EachPassKeepsTheRule)
{
    const Message down{Message::keyDown, keyW};
    const Message up{Message::keyUp, keyW};
    const Message quit{Message::quit, 0};
    const Message blur{Message::focusLost, 0};
    const Message escapeDown{Message::keyDown, escapeKey};
    const Message escapeUp{Message::keyUp, escapeKey};
    const PassCase cases[] = {
        {"an active pass with nothing queued still draws and waits", true, {}, 1, false, 1, 1, 0, 1},
        {"an active pass takes one message of two", true, {down, up}, 1, false, 1, 1, 1, 1},
        {"two passes take both, a frame each", true, {down, up}, 2, false, 2, 2, 0, 1},
        {"the quit taken by an active pass still gets its frame and its wait", true, {quit, down}, 1, true, 1, 1, 1,
         1},
        {"a focus loss taken by an active pass: that pass still draws", true, {blur}, 1, false, 1, 1, 0, 0},
        {"an inactive pass takes one message and draws nothing", false, {down, up}, 1, false, 0, 0, 1, 0},
        {"an inactive pass that takes the quit ends the loop without a frame", false, {quit}, 1, true, 0, 0, 0, 0},
        {"Escape taken while inactive makes the next pass active, and it draws", false, {escapeDown, escapeUp}, 2,
         false, 1, 1, 0, 1},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        appActive = c.activeAtStart ? 1 : 0;
        queue.assign(c.queued.begin(), c.queued.end());
        bool quitTaken = false;
        for (int pass = 0; pass < c.passes; pass++)
            quitTaken = RunLoopPass();
        EXPECT_EQ(quitTaken, c.quitTaken);
        EXPECT_EQ(FramesDrawn(), c.frames);
        EXPECT_EQ(waits, std::vector<std::uint32_t>(static_cast<std::size_t>(c.waits), 30u));
        EXPECT_EQ(queue.size(), c.left);
        EXPECT_EQ(appActive, c.activeAfter);
        EXPECT_FALSE(awaitedEmpty);
    }
    queue.clear();
}

}  // namespace
