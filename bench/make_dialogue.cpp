// Writes a batch dialogue to the standard output: make_dialogue KIND COUNT [SEED]
#include <cstdio>
#include <cstdlib>

#include "bench/dialogue_generator.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_dialogue KIND COUNT [SEED]\n");
        return 2;
    }
    std::string dialogue =
        argc > 3 ? realbits::bench::makeDialogue(std::atoi(argv[1]), std::atol(argv[2]),
                                                 static_cast<unsigned>(std::atol(argv[3])))
                 : realbits::bench::makeDialogue(std::atoi(argv[1]), std::atol(argv[2]));
    return std::fwrite(dialogue.data(), 1, dialogue.size(), stdout) == dialogue.size() ? 0 : 1;
}
