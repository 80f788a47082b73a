// The Windows console and file system: the console is the standard input and output handles
// (interactive or redirected), the result file is opened with CreateFileW, and the console's stop
// events come from SetConsoleCtrlHandler.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "textio/failure.h"
#include "textio/os/stop_event.h"
#include "textio/os/system.h"
#include "textio/os/windows_rules.h"

namespace realbits::os {
namespace {

namespace code = windows::code;
static_assert(code::kFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(code::kPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(code::kTooManyOpenFiles == ERROR_TOO_MANY_OPEN_FILES);
static_assert(code::kAccessDenied == ERROR_ACCESS_DENIED);
static_assert(code::kInvalidDrive == ERROR_INVALID_DRIVE);
static_assert(code::kWriteProtect == ERROR_WRITE_PROTECT);
static_assert(code::kSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(code::kLockViolation == ERROR_LOCK_VIOLATION);
static_assert(code::kInvalidName == ERROR_INVALID_NAME);
static_assert(code::kBadPathname == ERROR_BAD_PATHNAME);
static_assert(code::kFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE);
static_assert(code::kDirectory == ERROR_DIRECTORY);
static_assert(code::kCtrlC == CTRL_C_EVENT && code::kCtrlBreak == CTRL_BREAK_EVENT);
static_assert(code::kCtrlClose == CTRL_CLOSE_EVENT && code::kCtrlLogoff == CTRL_LOGOFF_EVENT);
static_assert(code::kCtrlShutdown == CTRL_SHUTDOWN_EVENT);

// The Windows console does not add a carriage return to a line feed.
constexpr std::string_view kConsoleLineEnd = "\r\n";

// The stop events arrive on a thread of their own while the dialogue goes on. Every step of the
// dialogue's thread that a stop must not cut in two (a file's opening, write, write and cut, or
// close) holds this lock; a stop takes it and never gives it back, so the dialogue's thread halts
// at its next step while the stop writes its line, closes the files and ends the process. Held
// for good, it keeps every stop out (holdStopEvents). A critical section may be entered again by
// the thread that holds it.
class StopGate {
  public:
    StopGate() { InitializeCriticalSection(&section_); }
    StopGate(const StopGate&) = delete;
    StopGate& operator=(const StopGate&) = delete;
    void enter() { EnterCriticalSection(&section_); }
    void leave() { LeaveCriticalSection(&section_); }

  private:
    CRITICAL_SECTION section_;
};

StopGate& stopGate() {
    static StopGate gate;
    return gate;
}

class GateHeld {
  public:
    GateHeld() { stopGate().enter(); }
    ~GateHeld() { stopGate().leave(); }
    GateHeld(const GateHeld&) = delete;
    GateHeld& operator=(const GateHeld&) = delete;
};

// Set by a stop as it begins, for the console read that it interrupted.
HANDLE stopArrived = nullptr;

// The open files, guarded by the stop gate. A file's handle number for the layers above is its
// place here plus kFirstHandle, so that it is never one of the standard ones (0, 1, 2).
constexpr int kMaxOpenFiles = 8;
constexpr int kFirstHandle = 3;
HANDLE openFiles[kMaxOpenFiles] = {};

HANDLE fileOf(int handle) {
    int slot = handle - kFirstHandle;
    return slot >= 0 && slot < kMaxOpenFiles ? openFiles[slot] : nullptr;
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

int lastError() {
    DWORD error = GetLastError();
    return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
}

// Writes all bytes, going on after short writes; `written` counts the bytes that went out.
int writeAll(HANDLE handle, const char* data, std::size_t size, std::size_t& written) {
    written = 0;
    while (size > 0) {
        DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!WriteFile(handle, data, chunk, &n, nullptr)) return lastError();
        if (n == 0) return ERROR_WRITE_FAULT;
        data += n;
        size -= n;
        written += n;
    }
    return 0;
}

int writeAll(HANDLE handle, const char* data, std::size_t size) {
    std::size_t written;
    return writeAll(handle, data, size, written);
}

// The position of a file on disk, and whether the file ends there.
bool positionAtEnd(HANDLE file, LONGLONG& position) {
    LARGE_INTEGER at{};
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK) return false;
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, &at, FILE_CURRENT)) return false;
    if (!GetFileSizeEx(file, &size)) return false;
    position = at.QuadPart;
    return size.QuadPart == at.QuadPart;
}

bool moveTo(HANDLE file, LONGLONG position) {
    LARGE_INTEGER to{};
    to.QuadPart = position;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN);
}

// A write that failed part-way in a file on disk (a full disk) is taken back: the file is cut
// where the write began, so that it ends with the last write that went out whole and holds no
// piece of a record. For any write but the first record's, this happens only where the file
// ends with the write; the first record's (`first`) is taken back even over an earlier, longer
// run's bytes, which were to be cut after it anyway, and also when none of its bytes went out.
void takeBack(HANDLE file, std::size_t written, bool first = false) {
    LONGLONG position = 0;
    bool atEnd = positionAtEnd(file, position);
    if (GetFileType(file) != FILE_TYPE_DISK || (!atEnd && !first)) return;
    if (position < static_cast<LONGLONG>(written)) return;
    if (moveTo(file, position - static_cast<LONGLONG>(written))) (void)SetEndOfFile(file);
}

int writeFileBytes(HANDLE file, const char* data, std::size_t size, bool first = false) {
    std::size_t written = 0;
    int error = writeAll(file, data, size, written);
    if (error != 0 && (written > 0 || first)) takeBack(file, written, first);
    return error;
}

bool readAt(HANDLE file, LONGLONG offset, char* buffer, DWORD size) {
    DWORD n = 0;
    return moveTo(file, offset) && ReadFile(file, buffer, size, &n, nullptr) && n == size;
}

// The offset just after the last line feed before `end`, 0 when there is none; -1 when the file
// cannot be read. It reads back from `end` in small pieces: an open line is short.
LONGLONG lastLineEnd(HANDLE file, LONGLONG end) {
    char piece[256];
    while (end > 0) {
        LONGLONG start = end > static_cast<LONGLONG>(sizeof piece)
                             ? end - static_cast<LONGLONG>(sizeof piece)
                             : 0;
        DWORD size = static_cast<DWORD>(end - start);
        if (!readAt(file, start, piece, size)) return -1;
        for (DWORD i = size; i > 0; --i) {
            if (piece[i - 1] == '\n') return start + i;
        }
        end = start;
    }
    return 0;
}

// Ends the file's last line when the bytes written end inside one: the file ends at the
// position (nothing of an earlier run follows), and the byte before it is not a line feed. Where
// the line end cannot be written whole, the file is cut back to the end of its last whole line.
void endOpenLine(HANDLE file) {
    LONGLONG position = 0;
    if (!positionAtEnd(file, position) || position == 0) return;
    char last = '\n';
    bool read = readAt(file, position - 1, &last, 1);
    (void)moveTo(file, position);
    if (!read || last == '\n') return;
    std::size_t written = 0;
    if (writeAll(file, kFileLineEnd.data(), kFileLineEnd.size(), written) == 0) return;
    LONGLONG end = lastLineEnd(file, position);
    if (end >= 0 && moveTo(file, end)) (void)SetEndOfFile(file);
}

// The code page of the names the user types: the console's input code page, or the ANSI code
// page when the input is redirected.
UINT nameCodePage() {
    if (isConsole(GetStdHandle(STD_INPUT_HANDLE))) {
        if (UINT codePage = GetConsoleCP(); codePage != 0) return codePage;
    }
    return GetACP();
}

// A name in UTF-16; false when its bytes are not text of the code page.
bool toWide(const std::string& text, UINT codePage, std::wstring& wide) {
    DWORD flags = MB_ERR_INVALID_CHARS;
    int length = MultiByteToWideChar(codePage, flags, text.c_str(), -1, nullptr, 0);
    if (length == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0;  // the code pages that take no flags
        length = MultiByteToWideChar(codePage, flags, text.c_str(), -1, nullptr, 0);
    }
    if (length <= 0) return false;
    wide.assign(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, flags, text.c_str(), -1, wide.data(), length) != length) {
        return false;
    }
    wide.pop_back();  // the NUL
    return true;
}

std::string fromWide(const std::wstring& wide, UINT codePage) {
    int length = WideCharToMultiByte(codePage, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    text.pop_back();  // the NUL
    return text;
}

HANDLE createFile(const std::wstring& name, bool writeAccess) {
    // One run at a time: others may read the file, none may write it.
    return CreateFileW(name.c_str(), writeAccess ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WindowsSystem final : public System {
  public:
    ReadResult readInput(char* buffer, std::size_t size) override {
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        for (;;) {
            DWORD n = 0;
            SetLastError(0);
            BOOL done = ReadFile(input, buffer, chunk, &n, nullptr);
            DWORD error = GetLastError();
            // Ctrl+C or Ctrl+Break during a console read ends the read with no bytes; the stop
            // follows on its own thread and ends the process. Should it not come (the console
            // does not process the keys), the read goes on.
            if (n == 0 && error == ERROR_OPERATION_ABORTED && isConsole(input)) {
                if (stopArrived != nullptr &&
                    WaitForSingleObject(stopArrived, 1000) == WAIT_OBJECT_0) {
                    Sleep(INFINITE);
                }
                continue;
            }
            if (done) return {static_cast<long>(n), 0};
            // The writer of the pipe has gone: the end of input.
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, 0};
            return {-1, error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE};
        }
    }

    int writeOutput(const char* data, std::size_t size) override {
        return writeAll(GetStdHandle(STD_OUTPUT_HANDLE), data, size);
    }

    void writeError(std::string_view text) override {
        (void)writeAll(GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size());
    }

    std::string_view consoleLineEnd() const override { return kConsoleLineEnd; }

    std::string fullPath(const std::string& name) override {
        UINT codePage = nameCodePage();
        std::wstring wide;
        if (!toWide(name, codePage, wide)) return name;
        if (wide.empty()) wide = L".\\";  // the current folder, with its separator
        DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (length == 0) return name;
        std::wstring full(length, L'\0');
        length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
        if (length == 0 || length >= full.size()) return name;
        full.resize(length);
        return fromWide(full, codePage);
    }

    FileOpening openResultFile(const std::string& name) override {
        std::wstring wide;
        if (!toWide(name, nameCodePage(), wide)) return {-1, textio::failure::kFileNameError};
        // Windows would open the device of that name (a printer port, the console), not a file.
        if (windows::isDeviceName(std::wstring_view(wide))) {
            return {-1, textio::failure::kNoSuchDevice, false};
        }
        // A stop waits for the end of the opening: it finds the file open and known to it, or
        // not created.
        GateHeld held;
        bool readOnly = false;
        HANDLE file = createFile(wide, true);
        if (file == INVALID_HANDLE_VALUE && windows::isAccessRefusal(GetLastError())) {
            readOnly = true;
            file = createFile(wide, false);
        }
        if (file == INVALID_HANDLE_VALUE) {
            return {-1, windows::openFailureNumber(GetLastError()), false};
        }
        bool created = GetLastError() != ERROR_ALREADY_EXISTS;
        for (int slot = 0; slot < kMaxOpenFiles; ++slot) {
            if (openFiles[slot] == nullptr) {
                openFiles[slot] = file;
                return {slot + kFirstHandle, 0, readOnly};
            }
        }
        CloseHandle(file);
        if (created) DeleteFileW(wide.c_str());
        return {-1, textio::failure::kOpenFailure, false};
    }

    int writeFile(int handle, const char* data, std::size_t size) override {
        GateHeld held;
        HANDLE file = fileOf(handle);
        if (file == nullptr) return ERROR_INVALID_HANDLE;
        return writeFileBytes(file, data, size);
    }

    int writeFileAndCut(int handle, const char* data, std::size_t size) override {
        GateHeld held;
        HANDLE file = fileOf(handle);
        if (file == nullptr) return ERROR_INVALID_HANDLE;
        if (int error = writeFileBytes(file, data, size, true); error != 0) return error;
        // A device has no earlier content to cut away; the run goes on with it.
        if (GetFileType(file) != FILE_TYPE_DISK) return 0;
        return SetEndOfFile(file) ? 0 : lastError();
    }

    int closeFile(int handle) override {
        GateHeld held;
        HANDLE file = fileOf(handle);
        if (file == nullptr) return ERROR_INVALID_HANDLE;
        endOpenLine(file);
        openFiles[handle - kFirstHandle] = nullptr;
        return CloseHandle(file) ? 0 : lastError();
    }

    void holdStopEvents() override { stopGate().enter(); }

    // A stop that has begun ends the process itself; one that comes later is held off.
    [[noreturn]] void exitProcess(int status) override {
        stopGate().enter();
        std::exit(status);
    }
};

// The steps of a stop, on the thread of the console's control events, with the stop gate held.
struct HandlerSteps {
    void writeStopLine(std::string_view line) {
        if (line.ends_with('\n')) line.remove_suffix(1);
        std::string text(line);
        text += kConsoleLineEnd;
        (void)writeAll(GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size());
    }
    void closeEveryFile() {
        for (HANDLE& file : openFiles) {
            if (file == nullptr) continue;
            endOpenLine(file);
            CloseHandle(file);
            file = nullptr;
        }
    }
    // The dialogue's thread may be anywhere (in the C library, holding its locks): the process
    // ends at once, as _exit does on POSIX.
    [[noreturn]] void endProcess(int status) {
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
        std::abort();
    }
};

BOOL WINAPI onConsoleControl(DWORD controlType) {
    std::optional<StopEvent> event = windows::stopEventOf(controlType);
    if (!event) return FALSE;
    if (stopArrived != nullptr) SetEvent(stopArrived);
    stopGate().enter();  // never left: the process ends in the stop
    HandlerSteps steps;
    stopProcess(steps, *event);
}

}  // namespace

System& hostSystem() {
    static WindowsSystem system;
    return system;
}

void installStopHandlers() {
    (void)stopGate();
    stopArrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A program started in a process group of its own does not see Ctrl+C until it asks for it.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

void restoreDefaultStopEvents() {
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

}  // namespace realbits::os
