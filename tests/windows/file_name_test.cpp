// The result file's name on Windows: characters that Windows refuses in a name (failure 43),
// a backslash that separates folders, names that Windows takes for its devices (failure 42), and
// bytes above 127 read in the ANSI code page (1252 under the tests' runner) and named back in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

// The tests of Windows' names, which need the Windows program.
template <class Case>
class WindowsNames : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        if (!programUnderTest().windows) GTEST_SKIP() << "the program under test is not Windows'";
    }
};

struct RefusedName {
    const char* name;
    std::string baseName;
};

void PrintTo(const RefusedName& name, std::ostream* os) {
    *os << name.name;
}

using RefusedNames = WindowsNames<RefusedName>;

TEST_P(RefusedNames, AreFailure43AndCreateNoFile) {
    const std::string& baseName = GetParam().baseName;
    TempDir dir;
    RunResult result = runProgram(dir, "4\n" + baseName + "\n1.5\nn\n");
    expectFailure(result, 43,
                  "realbits: severe (43): file name specification error, unit 1, file " +
                      fullPath(dir, baseName + "-4.rez") + "\n");
    EXPECT_EQ(filesIn(dir), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Characters, RefusedNames,
    ::testing::Values(RefusedName{"LessThan", "a<b"}, RefusedName{"GreaterThan", "a>b"},
                      RefusedName{"Bar", "a|b"}, RefusedName{"QuestionMark", "a?b"},
                      RefusedName{"Asterisk", "a*b"}, RefusedName{"QuotationMark", "a\"b"},
                      RefusedName{"CarriageReturn", "a\rb"}, RefusedName{"Tab", "a\tb"}),
    [](const ::testing::TestParamInfo<RefusedName>& p) { return std::string(p.param.name); });

struct AcceptedName {
    const char* name;
    std::string baseName;     // typed, in a folder `sub` that exists
    std::string created;      // the file as Linux names it
    std::string missing;      // typed, in a folder that does not exist ...
    std::string missingPath;  // ... and the file the failure names, below the directory
};

void PrintTo(const AcceptedName& name, std::ostream* os) {
    *os << name.name;
}

using AcceptedNames = WindowsNames<AcceptedName>;

// A name is opened where it points, and a failure names the file's full path in the code page
// the name was typed in.
TEST_P(AcceptedNames, OpenTheirFileOrNameItInTheFailure) {
    const AcceptedName& c = GetParam();
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    RunResult result = runProgram(dir, "4\n" + c.baseName + "\n1.5\nn\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(dir.read(c.created), kHeader4 + kReport15);

    RunResult missing = runProgram(dir, "4\n" + c.missing + "\n1.5\nn\n");
    expectFailure(missing, 29,
                  "realbits: severe (29): file not found, unit 1, file " +
                      fullPath(dir, c.missingPath) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, AcceptedNames,
    ::testing::Values(
        AcceptedName{"BackslashSeparatesFolders", "sub\\ab", "sub/ab-4.rez", "no\\ab",
                     "no/ab-4.rez"},
        // The bytes C8 E9 80 are "Èé€" in code page 1252; Wine names the file on Linux in UTF-8.
        AcceptedName{"BytesAbove127AreOfTheAnsiCodePage", "sub/\xc8\xe9\x80",
                     "sub/\xc3\x88\xc3\xa9\xe2\x82\xac-4.rez", "\xe9/ab", "\xe9/ab-4.rez"}),
    [](const ::testing::TestParamInfo<AcceptedName>& p) { return std::string(p.param.name); });

struct DeviceName {
    const char* name;
    std::string baseName;
    std::string device;  // as the failure names it: Windows' full path of the device
};

void PrintTo(const DeviceName& name, std::ostream* os) {
    *os << name.name;
}

using DeviceNames = WindowsNames<DeviceName>;

// A base name that Windows takes for one of its devices, whatever follows its first dot or colon,
// is failure 42; the program opens no device and creates no file.
TEST_P(DeviceNames, AreFailure42AndCreateNoFile) {
    const DeviceName& c = GetParam();
    TempDir dir;
    RunResult result = runProgram(dir, "4\n" + c.baseName + "\n1.5\nn\n");
    expectFailure(result, 42,
                  "realbits: severe (42): no such device, unit 1, file " + c.device + "\n");
    EXPECT_EQ(filesIn(dir), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceNames,
    ::testing::Values(DeviceName{"PrinterPort", "LPT1.txt", "\\\\.\\LPT1"},
                      DeviceName{"Console", "con.a", "\\\\.\\con"},
                      DeviceName{"NullDeviceInAFolder", "sub\\nul.x", "\\\\.\\nul"},
                      // A colon ends a device's name as a dot does.
                      DeviceName{"AuxiliaryDeviceBeforeAColon", "aux:", "\\\\.\\aux"},
                      DeviceName{"PrinterPortBeforeAColon", "lpt1:", "\\\\.\\lpt1"},
                      DeviceName{"ConsoleBeforeAColonAndMore", "con:a", "\\\\.\\con"}),
    [](const ::testing::TestParamInfo<DeviceName>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace realbits::testing
