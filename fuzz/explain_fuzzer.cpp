// `realbits explain` on arbitrary bytes: the first byte chooses the format (or all of them), the
// JSON and a digit count; the rest is the standard input, one value a line, read through "-" on a
// system held in memory. Every run ends with status 0 (every value explained) or 3 (some refused,
// each with one line on the error output), and a JSON run writes one line per explained value and
// format or refused value. Any other outcome aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "explain/explain_command.h"
#include "textio/os/memory_system.h"

namespace {

using namespace realbits;

void require(bool condition) {
    if (!condition) std::abort();
}

std::size_t lines(const std::string& text) {
    std::size_t n = 0;
    for (char c : text)
        n += c == '\n' ? 1 : 0;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kFormats[] = {"binary16", "bfloat16",  "binary32", "binary64",
                                           "x87",      "binary128", "all",      "half"};
    const std::uint8_t control = data[0];
    std::vector<std::string> words = {"--format", kFormats[control & 7]};
    const bool json = (control & 8) != 0;
    if (json) words.emplace_back("--json");
    if ((control & 16) != 0) words.push_back("--digits=" + std::to_string(1 + (control >> 5)));
    words.emplace_back("-");
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    os::MemorySystem system(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const explain::Outcome outcome = explain::runExplain(system, arguments);
    require(outcome.failure == explain::Outcome::Failure::None);
    require(outcome.status == 0 || outcome.status == 3);
    require((outcome.status == 3) == !system.error.empty());
    require(system.output.empty() || system.output.back() == '\n');
    if (json) {
        // Every line an object.
        for (std::size_t at = 0; at < system.output.size();) {
            const std::size_t end = system.output.find('\n', at);
            require(system.output[at] == '{' && system.output[end - 1] == '}');
            at = end + 1;
        }
        require(lines(system.output) >= lines(system.error));
    }
    return 0;
}
