// Writes a batch dialogue to the standard output: make_dialogue KIND COUNT [SEED [SHAPE]], where
// SHAPE is the number of a shape of bench/dialogue_generator.h (0, the mixed dialogue, when not
// given).
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "bench/dialogue_generator.h"

int main(int argc, char** argv) {
    using realbits::bench::kShapes;
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_dialogue KIND COUNT [SEED [SHAPE]]\n");
        for (std::size_t i = 0; i < std::size(kShapes); ++i)
            std::fprintf(stderr, "  shape %zu: %s\n", i, realbits::bench::shapeName(kShapes[i]));
        return 2;
    }
    unsigned seed = argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 20261220u;
    std::size_t shape = argc > 4 ? static_cast<std::size_t>(std::atoi(argv[4])) : 0;
    if (shape >= std::size(kShapes)) {
        std::fprintf(stderr, "make_dialogue: no shape %zu\n", shape);
        return 2;
    }
    std::string dialogue =
        realbits::bench::makeDialogue(std::atoi(argv[1]), std::atol(argv[2]), kShapes[shape], seed);
    return std::fwrite(dialogue.data(), 1, dialogue.size(), stdout) == dialogue.size() ? 0 : 1;
}
