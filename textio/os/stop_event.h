// The console's stop events (Ctrl+C, Ctrl+Break, the closing of the console window): the line
// each writes to the error output, the exit status it ends the process with, and what a stop
// does on every platform.
#pragma once

#include <string_view>

namespace realbits::os {

enum class StopEvent { ControlC, ControlBreak, WindowClose };

struct StopEffect {
    std::string_view line;  // for the error output, with its line end
    int status;
};

// By event, in the order of StopEvent.
inline constexpr StopEffect kStopEffects[] = {
    {"realbits: error (200): program aborting due to control-C event\n", 0},
    {"realbits: error (200): program aborting due to control-BREAK event\n", 1},
    {"realbits: error (200): program aborting due to window-CLOSE event\n", 2},
};

constexpr StopEffect effectOf(StopEvent event) {
    return kStopEffects[static_cast<int>(event)];
}

// A stop: the event's line on the error output, every open file closed as System::closeFile
// closes it (a last line left open is ended first), and the end of the process with the event's
// status. The platform supplies the three steps; where a stop runs in a signal handler, they
// must be async-signal-safe.
template <class Platform>
[[noreturn]] void stopProcess(Platform& platform, StopEvent event) {
    const StopEffect effect = effectOf(event);
    platform.writeStopLine(effect.line);
    platform.closeEveryFile();
    platform.endProcess(effect.status);
}

}  // namespace realbits::os
