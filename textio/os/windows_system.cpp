// The Windows console and file system: the console is the standard input and output handles
// (interactive or redirected), the result file is opened with CreateFileW, and the console's stop
// events come from SetConsoleCtrlHandler.
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "textio/os/system.h"

namespace realbits::os {
namespace {

// The console's line end: the Windows console does not add a carriage return to a line feed.
constexpr std::string_view kLineEnd = "\r\n";

// The stop events arrive on a thread of their own while the dialogue goes on. Every step of the
// dialogue's thread that a stop must not cut in two (a file's opening, write, cut or close) holds
// this lock; a stop takes it and never gives it back, so the dialogue's thread stops at its next
// step while the stop writes its line, closes the files and ends the process. The lock is
// recursive, as a critical section is.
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

// Set by a stop as it begins, for a console read that the stop interrupted.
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

// Writes all bytes, going on after short writes; `written` counts the bytes that went out.
int writeAll(HANDLE handle, const char* data, std::size_t size, std::size_t& written) {
    written = 0;
    while (size > 0) {
        DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!WriteFile(handle, data, chunk, &n, nullptr)) {
            DWORD error = GetLastError();
            return error != 0 ? static_cast<int>(error) : ERROR_WRITE_FAULT;
        }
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

// A write that failed part-way at the end of a file (a full disk) is taken back, so that the file
// ends with the last write that went out whole and holds no piece of a record. Bytes that
// replaced an earlier run's content cannot be taken back and stay.
void takeBack(HANDLE file, std::size_t written) {
    LARGE_INTEGER position{};
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK) return;
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT)) return;
    if (!GetFileSizeEx(file, &size) || size.QuadPart != position.QuadPart) return;
    if (static_cast<unsigned long long>(position.QuadPart) < written) return;
    LARGE_INTEGER start{};
    start.QuadPart = position.QuadPart - static_cast<LONGLONG>(written);
    if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) (void)SetEndOfFile(file);
}

// The code page of the name the user typed: the console's input code page, or the ANSI code page
// when the input is redirected.
UINT nameCodePage() {
    if (isConsole(GetStdHandle(STD_INPUT_HANDLE))) {
        if (UINT codePage = GetConsoleCP(); codePage != 0) return codePage;
    }
    return GetACP();
}

// The name in UTF-16; false when its bytes are not text of the code page.
bool toWide(const char* text, UINT codePage, std::wstring& wide) {
    DWORD flags = MB_ERR_INVALID_CHARS;
    int length = MultiByteToWideChar(codePage, flags, text, -1, nullptr, 0);
    if (length == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0;  // code pages that take no flags
        length = MultiByteToWideChar(codePage, flags, text, -1, nullptr, 0);
    }
    if (length <= 0) return false;
    wide.assign(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, flags, text, -1, wide.data(), length) != length) return false;
    wide.pop_back();  // the NUL
    return true;
}

// The errno whose failure number is that of a Windows error at the opening.
int openErrno(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return ENOENT;  // 29
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return EACCES;  // 9, after the read-only retry
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return EINVAL;  // 43
        default:            // a sharing or lock violation, too many open files, anything else
            return EMFILE;  // 30
    }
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
            DWORD error = done ? 0 : GetLastError();
            // Ctrl+C or Ctrl+Break during a console read ends the read with no bytes; the stop
            // event follows on its own thread and ends the process. Were it not to come (the
            // event is not processed), the read goes on.
            if (n == 0 && GetLastError() == ERROR_OPERATION_ABORTED && isConsole(input)) {
                if (stopArrived != nullptr && WaitForSingleObject(stopArrived, 1000) == 0) {
                    Sleep(INFINITE);
                }
                continue;
            }
            if (done) return {static_cast<long>(n), 0};
            // The writer of a pipe has gone: the end of input.
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, 0};
            return {-1, static_cast<int>(error)};
        }
    }

    int writeOutput(const char* data, std::size_t size) override {
        return writeAll(GetStdHandle(STD_OUTPUT_HANDLE), data, size);
    }

    void writeError(std::string_view text) override {
        (void)writeAll(GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size());
    }

    std::string_view consoleLineEnd() const override { return kLineEnd; }

    OpenResult openFile(const char* path, bool writeAccess) override {
        std::wstring name;
        if (!toWide(path, nameCodePage(), name)) return {-1, openErrno(ERROR_INVALID_NAME)};
        GateHeld held;
        int slot = 0;
        while (slot < kMaxOpenFiles && openFiles[slot] != nullptr)
            ++slot;
        // One run at a time: others may read the file, none may write it.
        HANDLE file =
            CreateFileW(name.c_str(), writeAccess ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                        FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return {-1, openErrno(GetLastError())};
        bool created = GetLastError() != ERROR_ALREADY_EXISTS;
        if (slot == kMaxOpenFiles) {
            CloseHandle(file);
            if (created) DeleteFileW(name.c_str());
            return {-1, openErrno(ERROR_TOO_MANY_OPEN_FILES)};
        }
        openFiles[slot] = file;
        return {slot + kFirstHandle, 0};
    }

    int writeFile(int handle, const char* data, std::size_t size) override {
        GateHeld held;
        HANDLE file = fileOf(handle);
        if (file == nullptr) return ERROR_INVALID_HANDLE;
        std::size_t written = 0;
        int error = writeAll(file, data, size, written);
        if (error != 0 && written > 0) takeBack(file, written);
        return error;
    }

    int truncateFile(int handle) override {
        GateHeld held;
        HANDLE file = fileOf(handle);
        if (file == nullptr) return ERROR_INVALID_HANDLE;
        return SetEndOfFile(file) ? 0 : static_cast<int>(GetLastError());
    }

    int closeFile(int handle) override {
        GateHeld held;
        HANDLE file = fileOf(handle);
        if (file == nullptr) return ERROR_INVALID_HANDLE;
        openFiles[handle - kFirstHandle] = nullptr;
        return CloseHandle(file) ? 0 : static_cast<int>(GetLastError());
    }

    std::string currentDirectory() override { return {}; }

    [[noreturn]] void exitProcess(int status) override { std::exit(status); }
};

// The stop-event line and exit status of each console control event.
struct StopEvent {
    std::string_view line;
    int status;
};

constexpr StopEvent kControlC{"realbits: error (200): program aborting due to control-C event\r\n",
                              0};
constexpr StopEvent kControlBreak{
    "realbits: error (200): program aborting due to control-BREAK event\r\n", 1};
constexpr StopEvent kWindowClose{
    "realbits: error (200): program aborting due to window-CLOSE event\r\n", 2};

const StopEvent* stopEventOf(DWORD controlType) {
    switch (controlType) {
        case CTRL_C_EVENT:
            return &kControlC;
        case CTRL_BREAK_EVENT:
            return &kControlBreak;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            return &kWindowClose;
        default:
            return nullptr;
    }
}

BOOL WINAPI onConsoleControl(DWORD controlType) {
    const StopEvent* event = stopEventOf(controlType);
    if (event == nullptr) return FALSE;
    if (stopArrived != nullptr) SetEvent(stopArrived);
    stopGate().enter();  // never left: the process ends here
    (void)writeAll(GetStdHandle(STD_ERROR_HANDLE), event->line.data(), event->line.size());
    for (HANDLE& file : openFiles) {
        if (file != nullptr) CloseHandle(file);
        file = nullptr;
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(event->status));
    return TRUE;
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

}  // namespace realbits::os
