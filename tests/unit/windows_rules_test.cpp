// What the Windows program decides from Windows' numbers, on any system: the failure number of
// each refusal of the opening and which refusals are asked again for reading only, and the stop
// of each console control event, run in memory through a whole dialogue (Wine delivers Ctrl+C
// alone, so the other events are held to their outcome here).
#include "textio/os/windows_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/support/expected_texts.h"
#include "tests/support/memory_dialogue.h"
#include "textio/os/memory_system.h"

namespace realbits::os::windows {
namespace {

using realbits::testing::kControlBreakLine;
using realbits::testing::kControlCLine;
using realbits::testing::kWindowCloseLine;

struct Refusal {
    const char* name;
    unsigned long error;
    int failure;
    bool askedAgainReadOnly;
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class OpeningRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(OpeningRefusal, HasItsFailureNumber) {
    const Refusal& r = GetParam();
    EXPECT_EQ(openFailureNumber(r.error), r.failure);
    EXPECT_EQ(isAccessRefusal(r.error), r.askedAgainReadOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, OpeningRefusal,
    ::testing::Values(
        Refusal{"FileNotFound", 2, 29, false}, Refusal{"PathNotFound", 3, 29, false},
        Refusal{"InvalidDrive", 15, 29, false}, Refusal{"AccessDenied", 5, 9, true},
        Refusal{"WriteProtect", 19, 9, true}, Refusal{"InvalidName", 123, 43, false},
        Refusal{"BadPathname", 161, 43, false}, Refusal{"FilenameExcedRange", 206, 43, false},
        Refusal{"Directory", 267, 43, false}, Refusal{"SharingViolation", 32, 30, false},
        Refusal{"LockViolation", 33, 30, false}, Refusal{"TooManyOpenFiles", 4, 30, false},
        // Anything else, such as ERROR_INVALID_PARAMETER or ERROR_NOT_READY.
        Refusal{"InvalidParameter", 87, 30, false}, Refusal{"NotReady", 21, 30, false}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

// The names that Windows takes for a device, whatever follows the first dot or a colon (which
// ends a device's name as a dot does, and a drive's name before it): failure 42 before any file
// is opened.
TEST(DeviceName, IsTheLastComponentUpToItsFirstDot) {
    const struct {
        std::wstring_view name;
        bool device;
    } cases[] = {
        {L"LPT1.txt-4.rez", true},    {L"con.a-8.rez", true},     {L"sub\\Nul.x-4.rez", true},
        {L"c:aux.b-16.rez", true},    {L"d/com9 .z-4.rez", true}, {L"PRN.-4.rez", true},
        {L"lpt\u00b2.a-4.rez", true}, {L"con-4.rez", false},      {L"lpt10.a-4.rez", false},
        {L"com0.a-4.rez", false},     {L"acon.b-4.rez", false},   {L"con\\a-4.rez", false},
        {L"nula.b-4.rez", false},     {L"x-4.rez", false},        {L"aux:-4.rez", true},
        {L"lpt1:-4.rez", true},       {L"con:a-4.rez", true},     {L"c:nul:-8.rez", true},
        {L"a\\Com2:x-4.rez", true},   {L"x:con-4.rez", false},    {L"ab:cd.e-4.rez", false},
        {L"auxx:-4.rez", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(isDeviceName(c.name), c.device);
    }
}

struct ControlEvent {
    const char* name;
    unsigned long type;
    std::string line;
    int exitStatus;
};

void PrintTo(const ControlEvent& e, std::ostream* os) {
    *os << e.name;
}

class ConsoleControl : public ::testing::TestWithParam<ControlEvent> {};

// The event arrives once the first report's echo is in the file: the file keeps every whole line.
TEST_P(ConsoleControl, StopsTheRunWithItsLineAndStatus) {
    const ControlEvent& e = GetParam();
    std::optional<StopEvent> event = stopEventOf(e.type);
    ASSERT_TRUE(event.has_value());
    MemorySystem system("4\nt\n1.5\nn\n");
    MemorySystem::Happening happening{{MemorySystem::Moment::Kind::AfterFileWrite}};
    happening.at.fileEndsWith = "x: 1.500000E+00\r\n";
    happening.stop = *event;
    system.happening = happening;
    int status = realbits::testing::runDialogue(system);
    EXPECT_EQ(system.error, e.line);
    EXPECT_EQ(status, e.exitStatus);
    EXPECT_EQ(system.files["t-4.rez"], realbits::testing::kHeader4 + "x: 1.500000E+00\r\n");
    EXPECT_EQ(system.openFiles, 0);
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleControl,
                         ::testing::Values(ControlEvent{"CtrlC", 0, kControlCLine, 0},
                                           ControlEvent{"CtrlBreak", 1, kControlBreakLine, 1},
                                           ControlEvent{"CtrlClose", 2, kWindowCloseLine, 2},
                                           ControlEvent{"CtrlLogoff", 5, kWindowCloseLine, 2},
                                           ControlEvent{"CtrlShutdown", 6, kWindowCloseLine, 2}),
                         [](const ::testing::TestParamInfo<ControlEvent>& p) {
                             return std::string(p.param.name);
                         });

// The other control types are left to Windows: the handler declines them.
TEST(ConsoleControl, OtherTypesAreNoStopEvents) {
    for (unsigned long type : {3ul, 4ul, 7ul, 0xffffffful}) {
        EXPECT_EQ(stopEventOf(type), std::nullopt) << type;
    }
}

}  // namespace
}  // namespace realbits::os::windows
