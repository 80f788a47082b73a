// The floor of a batch run's cost: replays the read, write, open, seek, truncate and close calls
// captured from a run of realbits (the same sizes to the same targets, in the same order), with
// no formatting at all. The capture comes from the call recorder (LD_PRELOAD), or from strace:
//
//   strace -o TRACE -e trace=read,write,openat,lseek,ftruncate,close realbits < IN > /dev/null
//   syscall_floor --compile TRACE SCRIPT     (the calls in the recorder's compact form)
//   syscall_floor SCRIPT < IN > /dev/null    (the timed replay)
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/call_script.h"

namespace {

struct Call {
    enum Kind { Read, Write, Open, Seek, Truncate, Close, Fallback } kind;
    int fd;            // the descriptor in the traced run
    long size;         // bytes asked for (read) or written (write); position for truncate
    std::string path;  // open
    int flags;
};

// Parses one strace line "name(args) = result"; false for lines of other calls.
bool parse(const std::string& line, Call& call) {
    auto starts = [&](const char* name) { return line.rfind(name, 0) == 0; };
    // strace pads the arguments' closing parenthesis and the result with blanks.
    std::size_t open = line.find('(');
    std::size_t resultAt = line.rfind(" = ");
    if (open == std::string::npos || resultAt == std::string::npos) return false;
    std::size_t equals = line.rfind(')', resultAt);
    if (equals == std::string::npos) return false;
    long result = std::strtol(line.c_str() + resultAt + 3, nullptr, 10);
    int fd = std::atoi(line.c_str() + open + 1);
    if (starts("read(")) {
        std::size_t comma = line.rfind(", ", equals);
        call = {Call::Read, fd, std::strtol(line.c_str() + comma + 2, nullptr, 10), {}, 0};
    } else if (starts("write(")) {
        call = {Call::Write, fd, result, {}, 0};
    } else if (starts("openat(")) {
        std::size_t quote = line.find('"');
        std::size_t end = line.find('"', quote + 1);
        std::string path = line.substr(quote + 1, end - quote - 1);
        if (path.find(".rez") == std::string::npos) return false;  // the loader's own opens
        int flags = line.find("O_RDWR", end) != std::string::npos ? O_RDWR : O_RDONLY;
        if (line.find("O_CREAT", end) != std::string::npos) flags |= O_CREAT;
        call = {Call::Open, static_cast<int>(result), 0, path, flags};
    } else if (starts("lseek(")) {
        call = {Call::Seek, fd, 0, {}, 0};
    } else if (starts("ftruncate(")) {
        std::size_t comma = line.find(", ", open);
        call = {Call::Truncate, fd, std::strtol(line.c_str() + comma + 2, nullptr, 10), {}, 0};
    } else if (starts("close(")) {
        call = {Call::Close, fd, 0, {}, 0};
    } else {
        return false;
    }
    return true;
}

using Record = realbits::bench::CallRecord;

int compile(const char* tracePath, const char* scriptPath) {
    std::ifstream trace(tracePath);
    std::map<int, bool> ours;  // descriptors the traced program opened after start-up
    std::string script;
    std::string line;
    while (std::getline(trace, line)) {
        Call call;
        if (!parse(line, call)) continue;
        if (call.kind == Call::Open) ours[call.fd] = true;
        if (call.fd > 2 && !ours.count(call.fd)) continue;  // the loader's own files
        if (call.kind == Call::Close) ours.erase(call.fd);
        Record record{static_cast<realbits::bench::CallKind>(call.kind),
                      static_cast<std::int8_t>(call.fd),
                      static_cast<std::uint16_t>(call.path.size()), call.flags, call.size};
        script.append(reinterpret_cast<const char*>(&record), sizeof record);
        script += call.path;
    }
    std::ofstream out(scriptPath, std::ios::binary);
    out << script;
    return out ? 0 : 1;
}

int replay(const char* scriptPath) {
    // The whole script in one read, so that loading it costs next to nothing.
    int in = ::open(scriptPath, O_RDONLY);
    if (in < 0) return 1;
    off_t length = ::lseek(in, 0, SEEK_END);
    std::vector<char> script(static_cast<std::size_t>(length));
    if (::pread(in, script.data(), script.size(), 0) != length) return 1;
    ::close(in);

    std::vector<char> buffer(1 << 20, ' ');
    int descriptors[128];
    for (int i = 0; i < 128; ++i)
        descriptors[i] = i <= 2 ? i : -1;
    for (std::size_t at = 0; at < script.size();) {
        Record record;
        std::memcpy(&record, script.data() + at, sizeof record);
        at += sizeof record;
        int fd = record.fd >= 0 ? descriptors[record.fd] : -1;
        auto size = static_cast<std::size_t>(record.size);
        if (size > buffer.size()) buffer.resize(size, ' ');
        switch (static_cast<Call::Kind>(record.kind)) {
            case Call::Read:
                if (::read(fd, buffer.data(), size) < 0) return 1;
                break;
            case Call::Write:
                if (::write(fd, buffer.data(), size) < 0) return 1;
                break;
            case Call::Open: {
                std::string path(script.data() + at, record.pathLength);
                descriptors[record.fd] = ::open(path.c_str(), record.flags | O_CLOEXEC, 0666);
                break;
            }
            case Call::Seek:
                ::lseek(fd, 0, SEEK_CUR);
                break;
            case Call::Truncate:
                if (::ftruncate(fd, record.size) != 0) return 1;
                break;
            case Call::Close:
                ::close(fd);
                descriptors[record.fd] = -1;
                break;
            case Call::Fallback:
                break;
        }
        at += record.pathLength;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--compile") == 0) return compile(argv[2], argv[3]);
    if (argc == 2) return replay(argv[1]);
    std::fprintf(stderr,
                 "usage: syscall_floor --compile TRACE SCRIPT\n"
                 "       syscall_floor SCRIPT < INPUT > /dev/null\n");
    return 2;
}
