// The result file on a system held in memory: the name the file system sees, the full path of the
// messages, the failures of the opening and of the writes, the cut after the first record, the
// fatal report and the end of the run; the file types that cannot be the result file.
#include "textio/result_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "textio/os/memory_system.h"
#include "textio/os/posix_rules.h"

#include "tests/support/test_names.h"
namespace realbits::textio {
namespace {

using realbits::testing::namedBy;

using os::MemorySystem;
using os::ProcessExit;

// The name as the dialogue hands it over: filled with blanks to 100 characters.
std::string padded(std::string name) {
    name.resize(100, ' ');
    return name;
}

template <typename Action>
int exitStatusOf(Action action) {
    try {
        action();
    } catch (const ProcessExit& exit) {
        return exit.status;
    }
    return -1;
}

struct NameCase {
    std::string name;
    std::string directory;
    std::string seen;      // the name the file system is given
    std::string fullPath;  // the name in messages
};

class Name : public ::testing::TestWithParam<NameCase> {};

TEST_P(Name, IsTrimmedAndNamedByItsFullPath) {
    const NameCase& c = GetParam();
    MemorySystem system;
    system.directory = c.directory;
    ResultFile file(system);
    file.openResultFile(c.name);
    EXPECT_EQ(system.files.size(), 1u);
    EXPECT_EQ(system.files.count(c.seen), 1u) << system.files.begin()->first;
    EXPECT_EQ(file.unit().number, 1);
    EXPECT_EQ(file.unit().fileName, c.fullPath);
    EXPECT_FALSE(file.isReadOnly());
}

INSTANTIATE_TEST_SUITE_P(
    Names, Name,
    ::testing::Values(NameCase{padded("ab-4.rez"), "/mem", "ab-4.rez", "/mem/ab-4.rez"},
                      // Leading blanks are not part of the name.
                      NameCase{padded("   ab-4.rez"), "/mem", "ab-4.rez", "/mem/ab-4.rez"},
                      // Trailing blanks and NULs are dropped.
                      NameCase{std::string("x-8.rez\0\0 \0", 11), "/mem", "x-8.rez",
                               "/mem/x-8.rez"},
                      // A NUL inside ends the name.
                      NameCase{padded(std::string("ab\0cd-4.rez", 11)), "/mem", "ab", "/mem/ab"},
                      // Inner blanks stay.
                      NameCase{padded("a b-16.rez"), "/mem", "a b-16.rez", "/mem/a b-16.rez"},
                      // A name with a directory part keeps it; an absolute name is its own
                      // full path.
                      NameCase{padded("d/x-4.rez"), "/mem", "d/x-4.rez", "/mem/d/x-4.rez"},
                      NameCase{padded("/data/x-4.rez"), "/mem", "/data/x-4.rez", "/data/x-4.rez"},
                      // In the root directory the path has one slash.
                      NameCase{padded("x-4.rez"), "/", "x-4.rez", "/x-4.rez"}),
    namedBy<NameCase>([](const NameCase& c) { return c.name; }));

TEST(EmptyName, IsNotFound) {
    MemorySystem system;
    ResultFile file(system);
    EXPECT_EQ(exitStatusOf([&] { file.openResultFile(padded(std::string("\0ab", 3))); }), 29);
    EXPECT_EQ(system.error, "realbits: severe (29): file not found, unit 1, file /mem/\n");
    EXPECT_TRUE(system.files.empty());
}

struct OpenErrorCase {
    int error;          // of the open for reading and writing
    int readOnlyError;  // of the open for reading only (asked only after a refused access)
    int number;
    std::string message;
};

class OpenError : public ::testing::TestWithParam<OpenErrorCase> {};

TEST_P(OpenError, EndsTheRunWithItsFailureNumber) {
    const OpenErrorCase& c = GetParam();
    MemorySystem system;
    system.openError = c.error;
    system.readOnlyOpenError = c.readOnlyError;
    ResultFile file(system);
    EXPECT_EQ(exitStatusOf([&] { file.openResultFile(padded("q-4.rez")); }), c.number)
        << "errno " << c.error;
    EXPECT_EQ(system.error, "realbits: severe (" + std::to_string(c.number) + "): " + c.message +
                                ", unit 1, file /mem/q-4.rez\n");
    EXPECT_TRUE(system.files.empty());
    EXPECT_EQ(system.output, "");
}

// Only a refused access is asked again for reading only; every other errno is final, so an
// open for reading only that would succeed must not be tried.
INSTANTIATE_TEST_SUITE_P(
    Errnos, OpenError,
    ::testing::Values(OpenErrorCase{ENOENT, 0, 29, "file not found"},
                      OpenErrorCase{ENOTDIR, 0, 29, "file not found"},
                      OpenErrorCase{EMFILE, 0, 30, "open failure"},
                      OpenErrorCase{ENFILE, 0, 30, "open failure"},
                      OpenErrorCase{EISDIR, 0, 9, "permission to access file denied"},
                      OpenErrorCase{ENXIO, 0, 42, "no such device"},
                      OpenErrorCase{ENODEV, 0, 42, "no such device"},
                      OpenErrorCase{ENAMETOOLONG, 0, 43, "file name specification error"},
                      OpenErrorCase{EINVAL, 0, 43, "file name specification error"},
                      OpenErrorCase{EBUSY, 0, 30, "open failure"},
                      OpenErrorCase{ETXTBSY, 0, 30, "open failure"},
                      OpenErrorCase{EIO, 0, 30, "open failure"},
                      // Refused for writing, and for reading too.
                      OpenErrorCase{EACCES, EACCES, 9, "permission to access file denied"},
                      OpenErrorCase{EPERM, EPERM, 9, "permission to access file denied"},
                      OpenErrorCase{EROFS, EACCES, 9, "permission to access file denied"},
                      // The reading-only open's own reason counts.
                      OpenErrorCase{EACCES, ENOENT, 29, "file not found"}),
    namedBy<OpenErrorCase>([](const OpenErrorCase& c) {
        return std::string(strerrorname_np(c.error)) + " " +
               (c.readOnlyError != 0 ? strerrorname_np(c.readOnlyError) : "");
    }));

TEST(ReadOnly, TheFirstRecordIsFailure47AndTheFileKeepsItsContent) {
    for (int refusal : {EACCES, EPERM, EROFS}) {
        MemorySystem system;
        system.files["r-4.rez"] = "old content\r\n";
        system.openError = refusal;
        ResultFile file(system);
        file.openResultFile(padded("r-4.rez"));  // nothing reported yet
        EXPECT_TRUE(file.isReadOnly());
        EXPECT_EQ(system.error, "");
        EXPECT_EQ(exitStatusOf([&] { file.write(" Reprezentarea numerelor reale\r\n"); }), 47);
        EXPECT_EQ(system.error,
                  "realbits: severe (47): write to READONLY file, unit 1, file /mem/r-4.rez\n");
        EXPECT_EQ(system.files["r-4.rez"], "old content\r\n");
        EXPECT_EQ(system.openFiles, 0);
    }
}

TEST(FirstRecord, CutsWhatAnEarlierRunLeftBehind) {
    MemorySystem system;
    system.files["t-4.rez"] = "0123456789 an earlier run\r\nmore of it\r\n";
    ResultFile file(system);
    file.openResultFile(padded("t-4.rez"));
    // The opening leaves an existing file as it is.
    EXPECT_EQ(system.files["t-4.rez"], "0123456789 an earlier run\r\nmore of it\r\n");
    file.write("ab\r\n");
    EXPECT_EQ(system.files["t-4.rez"], "ab\r\n");
    file.write("cd\r\n");
    file.write("ef\r\n");
    EXPECT_EQ(system.files["t-4.rez"], "ab\r\ncd\r\nef\r\n");
    file.closeAllFiles();
    EXPECT_EQ(system.openFiles, 0);
    EXPECT_EQ(system.files["t-4.rez"], "ab\r\ncd\r\nef\r\n");
}

TEST(FirstRecord, ACutThatFailsIsFailure38) {
    MemorySystem system;
    system.files["t-4.rez"] = "an earlier run, longer than the first record\r\n";
    system.truncateError = EIO;
    ResultFile file(system);
    file.openResultFile(padded("t-4.rez"));
    EXPECT_EQ(exitStatusOf([&] { file.write("ab\r\n"); }), 38);
    EXPECT_EQ(system.error,
              "realbits: severe (38): error during write, unit 1, file /mem/t-4.rez\n");
    EXPECT_EQ(system.openFiles, 0);
}

// The file-size limit of 0, a full disk: none of the first record goes out, and nothing of the
// earlier run stays behind it either.
TEST(FirstRecord, ThatTheSystemRefusesLeavesNoByteOfAnEarlierRun) {
    for (int refusal : {EFBIG, ENOSPC}) {
        MemorySystem system;
        system.files["t-4.rez"] = "an earlier run\r\n";
        system.fileWriteError = refusal;
        ResultFile file(system);
        file.openResultFile(padded("t-4.rez"));
        EXPECT_EQ(exitStatusOf([&] { file.write("ab\r\n"); }), 38);
        EXPECT_EQ(system.files["t-4.rez"], "");
        EXPECT_EQ(system.openFiles, 0);
    }
}

TEST(Write, ThatTheSystemRefusesIsFailure38AndKeepsTheRecordsBefore) {
    MemorySystem system;
    ResultFile file(system);
    file.openResultFile(padded("t-8.rez"));
    file.write("first\r\n");
    system.fileWriteError = ENOSPC;
    EXPECT_EQ(exitStatusOf([&] { file.write("second\r\n"); }), 38);
    EXPECT_EQ(system.error,
              "realbits: severe (38): error during write, unit 1, file /mem/t-8.rez\n");
    EXPECT_EQ(system.files["t-8.rez"], "first\r\n");
    EXPECT_EQ(system.openFiles, 0);
}

struct ReportCase {
    int number;
    Unit unit;
    const char* line;
};

class ReportLine : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportLine, NamesTheFailureTheUnitAndTheFile) {
    EXPECT_EQ(fatalReportLine(GetParam().number, GetParam().unit), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReportLine,
    ::testing::Values(
        ReportCase{9,
                   {1, "/w/x-4.rez"},
                   "realbits: severe (9): permission to access file denied, unit 1, file "
                   "/w/x-4.rez"},
        ReportCase{24, kConsoleInput,
                   "realbits: severe (24): end-of-file during read, unit -4, file CONIN$"},
        ReportCase{29,
                   {1, "/w/d/x-4.rez"},
                   "realbits: severe (29): file not found, unit 1, file /w/d/x-4.rez"},
        ReportCase{
            30, {1, "/w/x-4.rez"}, "realbits: severe (30): open failure, unit 1, file /w/x-4.rez"},
        ReportCase{38, kConsoleOutput,
                   "realbits: severe (38): error during write, unit -1, file CONOUT$"},
        ReportCase{42,
                   {1, "/w/x-4.rez"},
                   "realbits: severe (42): no such device, unit 1, file /w/x-4.rez"},
        ReportCase{43,
                   {1, "/w/x-4.rez"},
                   "realbits: severe (43): file name specification error, unit 1, file "
                   "/w/x-4.rez"},
        ReportCase{47,
                   {1, "/w/x-4.rez"},
                   "realbits: severe (47): write to READONLY file, unit 1, file /w/x-4.rez"},
        ReportCase{59, kConsoleInput,
                   "realbits: severe (59): list-directed I/O syntax error, unit -4, file CONIN$"},
        ReportCase{61, kConsoleOutput,
                   "realbits: severe (61): format/variable-type mismatch, unit -1, file CONOUT$"},
        ReportCase{64, kConsoleInput,
                   "realbits: severe (64): input conversion error, unit -4, file CONIN$"},
        ReportCase{68,
                   {1, "/w/x-4.rez"},
                   "realbits: severe (68): variable format expression value error, unit 1, "
                   "file /w/x-4.rez"}),
    namedBy<ReportCase>([](const ReportCase& c) { return "failure " + std::to_string(c.number); }));

TEST(FatalIoReport, ClosesTheFileWritesTheLineAndExitsWithTheNumber) {
    MemorySystem system;
    ResultFile file(system);
    file.openResultFile(padded("t-4.rez"));
    file.write("record\r\n");
    EXPECT_EQ(exitStatusOf([&] { file.fatalIoReport(24, kConsoleInput); }), 24);
    EXPECT_EQ(system.error,
              "realbits: severe (24): end-of-file during read, unit -4, file CONIN$\n");
    EXPECT_EQ(system.openFiles, 0);
    EXPECT_EQ(system.files["t-4.rez"], "record\r\n");
    EXPECT_EQ(system.output, "");
}

TEST(FatalIoReport, WorksBeforeAnyFileIsOpen) {
    MemorySystem system;
    ResultFile file(system);
    EXPECT_EQ(exitStatusOf([&] { file.fatalIoReport(59, kConsoleInput); }), 59);
    EXPECT_EQ(system.error,
              "realbits: severe (59): list-directed I/O syntax error, unit -4, file CONIN$\n");
}

TEST(EndRun, ClosesEveryFileAndExitsWithZero) {
    MemorySystem system;
    ResultFile file(system);
    file.openResultFile(padded("t-4.rez"));
    file.write("record\r\n");
    EXPECT_EQ(exitStatusOf([&] { file.endRun(); }), 0);
    EXPECT_EQ(system.openFiles, 0);
    EXPECT_EQ(system.error, "");
    EXPECT_EQ(system.files["t-4.rez"], "record\r\n");
}

TEST(CloseAllFiles, ClosesOnceAndMayBeCalledAgain) {
    MemorySystem system;
    ResultFile file(system);
    file.closeAllFiles();  // nothing open: nothing to do
    file.openResultFile(padded("t-4.rez"));
    EXPECT_EQ(system.openFiles, 1);
    file.closeAllFiles();
    EXPECT_EQ(system.openFiles, 0);
    EXPECT_FALSE(file.isOpen());
    file.closeAllFiles();
    EXPECT_EQ(system.openFiles, 0);
    EXPECT_EQ(system.error, "");
}

// A file that opened is kept as the result file by its type: only a block device, whose content
// the reports would overwrite, is refused (open failure).
TEST(OpenedFile, OnlyABlockDeviceIsRefused) {
    const struct {
        unsigned mode;
        int failure;
    } cases[] = {{S_IFREG | 0644, 0},
                 {S_IFCHR | 0666, 0},
                 {S_IFIFO | 0600, 0},
                 {S_IFBLK | 0660, failure::kOpenFailure}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(os::posix::openedFileFailure(c.mode), c.failure);
    }
}

}  // namespace
}  // namespace realbits::textio
