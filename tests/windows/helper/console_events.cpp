// console_events: starts a program on a console, in a process group of its own, and sends that
// group a console control event once a file named "console-event" appears in the current
// directory. The program shares the helper's standard handles.
//
//   console_events EVENT PROGRAM [ARGUMENT...]        EVENT: ctrl-c or ctrl-break
//
// The exit status is the program's; 125 when the event could not be sent (the reason goes to the
// error output and the program is ended), 126 when the program could not be started or did not
// end after the event. A helper without a console (under Wine with redirected standard handles)
// first starts itself again on a console of its own, one without a window.
#include <windows.h>

#include <string>

namespace {

constexpr DWORD kCannotSend = 125;
constexpr DWORD kCannotRun = 126;
constexpr wchar_t kRestarted[] = L"REALBITS_CONSOLE_EVENTS_RESTARTED";

void say(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// One argument of a command line, quoted so that the C runtime reads it back unchanged.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    out += L'"';
    return out;
}

// Starts a command line with the helper's standard handles; the process, or null.
HANDLE start(std::wstring commandLine, DWORD flags, DWORD* processId) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                        nullptr, &startup, &process)) {
        return nullptr;
    }
    CloseHandle(process.hThread);
    if (processId != nullptr) *processId = process.dwProcessId;
    return process.hProcess;
}

DWORD endOf(HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD status = kCannotRun;
    GetExitCodeProcess(process, &status);
    return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring event = argc > 1 ? argv[1] : L"";
    const DWORD controlEvent = event == L"ctrl-c"       ? CTRL_C_EVENT
                               : event == L"ctrl-break" ? CTRL_BREAK_EVENT
                                                        : MAXDWORD;
    if (argc < 3 || controlEvent == MAXDWORD) {
        say("usage: console_events ctrl-c|ctrl-break PROGRAM [ARGUMENT...]\r\n");
        return kCannotRun;
    }

    if (GetConsoleCP() == 0) {
        if (GetEnvironmentVariableW(kRestarted, nullptr, 0) != 0) {
            say("console_events: no console\r\n");
            return kCannotRun;
        }
        SetEnvironmentVariableW(kRestarted, L"1");
        HANDLE self = start(GetCommandLineW(), CREATE_NO_WINDOW, nullptr);
        if (self == nullptr) return kCannotRun;
        return static_cast<int>(endOf(self));
    }

    std::wstring commandLine;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) commandLine += L' ';
        commandLine += quoted(argv[i]);
    }
    SetConsoleCtrlHandler(nullptr, TRUE);  // the helper stays out of the event it sends
    DWORD group = 0;
    HANDLE program = start(commandLine, CREATE_NEW_PROCESS_GROUP, &group);
    if (program == nullptr) {
        say("console_events: cannot start the program, error " + std::to_string(GetLastError()) +
            "\r\n");
        return kCannotRun;
    }
    while (WaitForSingleObject(program, 10) == WAIT_TIMEOUT) {
        if (GetFileAttributesW(L"console-event") == INVALID_FILE_ATTRIBUTES) continue;
        if (!GenerateConsoleCtrlEvent(controlEvent, group)) {
            say("console_events: GenerateConsoleCtrlEvent failed with error " +
                std::to_string(GetLastError()) + "\r\n");
            TerminateProcess(program, kCannotSend);
            WaitForSingleObject(program, INFINITE);
            return kCannotSend;
        }
        if (WaitForSingleObject(program, 60000) != WAIT_OBJECT_0) {
            say("console_events: the program did not end after the event\r\n");
            TerminateProcess(program, kCannotRun);
            return kCannotRun;
        }
        break;
    }
    return static_cast<int>(endOf(program));
}
