// The reading of answers on arbitrary bytes: free-form and fixed-width reads from a console held
// in memory, in an order and with input faults chosen by the first two bytes, and the conversion
// of arbitrary text into each kind. Every read returns one of its statuses or ends the run
// through the fatal report (os::ProcessExit) with one of its failure numbers; a target that a
// read must leave alone keeps its value. Any other outcome aborts.
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textio/os/memory_system.h"
#include "textio/result_file.h"
#include "textio/value_reader.h"

namespace {

using namespace realbits;

void require(bool condition) {
    if (!condition) std::abort();
}

// The stored bytes of a value: a target that a read leaves alone keeps them all, a NaN's too.
template <class T>
std::array<unsigned char, sizeof(T)> bytesOf(T value) {
    return std::bit_cast<std::array<unsigned char, sizeof(T)>>(value);
}

template <class T>
void convert(std::string_view text) {
    T target = T(7);
    const T before = target;
    textio::ReadStatus status = textio::parseFreeReal(text, target);
    require(status == -1 || status == 0 || status == 59 || status == 64);
    if (status == -1 || status == 59) require(bytesOf(target) == bytesOf(before));
}

void convertEachKind(std::string_view text) {
    convert<float>(text);
    convert<double>(text);
    convert<real16>(text);
}

// control: bits 0-3 the bytes per read minus one, bit 4 a small buffer limit (failure 98),
// bit 5 a failing read once the bytes are used up (failure 39), bit 6 a broken pipe instead;
// order: two bits per read, cycling, for the integer, text, name and reply reads.
void readConsole(std::string_view input, std::uint8_t control, std::uint8_t order) {
    os::MemorySystem system(std::string(input), 1 + (control & 15u));
    if ((control & 0x20u) != 0) system.inputError = EIO;
    if ((control & 0x40u) != 0) system.inputError = EPIPE;
    textio::ResultFile resultFile(system);
    std::size_t limit = (control & 0x10u) != 0 ? 256 : textio::ConsoleInput::kNoBufferLimit;
    textio::ValueReader reader(system, resultFile, 16, limit);
    std::string xText(20, '\0');
    std::string text;
    try {
        for (int i = 0; i < 16; ++i) {
            switch ((order >> (2 * (i % 4))) & 3u) {
                case 0: {
                    std::int32_t kind = 77;
                    textio::ReadStatus status = reader.readFreeInteger(kind);
                    require(status == -1 || status == 0 || status == 39 || status == 59 ||
                            status == 64 || status == 98);
                    if (status != 0 && status != 64) require(kind == 77);
                    break;
                }
                case 1:
                    reader.readFreeText(xText);
                    require(xText.size() <= textio::kMaxFreeValueLength);
                    convertEachKind(xText);
                    break;
                case 2:
                    reader.readFixedText(8, text);
                    require(text.size() == 8);
                    break;
                default:
                    reader.readFixedText(1, text);
                    require(text.size() == 1);
                    break;
            }
        }
    } catch (const os::ProcessExit& exit) {
        require(exit.status == 24 || exit.status == 39 || exit.status == 59 || exit.status == 98);
        require(!system.error.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    readConsole(rest, data[0], data[1]);
    convertEachKind(rest);
    return 0;
}
