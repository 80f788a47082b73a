// Every text of tests/data/parse-corpus.tsv (see its README for the source and the licence),
// converted into each kind, as typed and with a minus sign in front: status 0 with the encoding
// of the corpus, or, where the corpus gives an infinity (the value overflows the kind), failure 64
// with the infinity of the text's sign in the target, which the dialogue answers with
// " Valoare invalida!".
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bits.h"
#include "tests/support/program_run.h"
#include "textio/value_reader.h"

namespace realbits::testing {
namespace {

struct CorpusLine {
    int number;
    std::string text;
    std::string encodings[3];  // binary32, binary64, binary128 in hexadecimal
};

std::vector<CorpusLine> readCorpus() {
    std::istringstream in(testData("data/parse-corpus.tsv"));
    std::vector<CorpusLine> lines;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        CorpusLine entry{number, {}, {}};
        std::getline(fields, entry.text, '\t');
        for (std::string& encoding : entry.encodings) {
            std::getline(fields, encoding, '\t');
        }
        lines.push_back(entry);
    }
    return lines;
}

// Checks one kind, column `column` of the corpus.
template <class T>
void checkKind(const std::vector<CorpusLine>& corpus, int column, const std::string& infinity) {
    constexpr int storageBits = static_cast<int>(sizeof(T)) * 8;
    int differences = 0;
    for (const CorpusLine& line : corpus) {
        const std::string& expected = line.encodings[column];
        bool overflow = expected == infinity;
        for (bool negative : {false, true}) {
            T target = T(7);
            std::string text = (negative ? "-" : "") + line.text;
            textio::ReadStatus status = textio::parseFreeReal(text, target);
            std::string bits = hex(bitsOf(target), storageBits);
            // The sign bit is the first hexadecimal digit's highest bit.
            std::string want = expected;
            if (negative) {
                int digit = want[0] <= '9' ? want[0] - '0' : want[0] - 'A' + 10;
                want[0] = "89ABCDEF89ABCDEF"[digit];
            }
            if (status == (overflow ? 64 : 0) && bits == want) continue;
            if (++differences <= 10) {
                ADD_FAILURE() << "line " << line.number << ": " << text << " gives status "
                              << status << ", bits " << bits << "; expected status "
                              << (overflow ? 64 : 0) << ", bits " << want;
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

class ParseCorpus : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { corpus_ = new std::vector<CorpusLine>(readCorpus()); }
    static void TearDownTestSuite() {
        delete corpus_;
        corpus_ = nullptr;
    }
    static const std::vector<CorpusLine>& corpus() { return *corpus_; }

  private:
    static inline std::vector<CorpusLine>* corpus_ = nullptr;
};

TEST_F(ParseCorpus, Binary32) {
    ASSERT_FALSE(corpus().empty());
    checkKind<float>(corpus(), 0, "7F800000");
}

TEST_F(ParseCorpus, Binary64) {
    ASSERT_FALSE(corpus().empty());
    checkKind<double>(corpus(), 1, "7FF0000000000000");
}

TEST_F(ParseCorpus, Binary128) {
    ASSERT_FALSE(corpus().empty());
    checkKind<real16>(corpus(), 2, "7FFF0000000000000000000000000000");
}

}  // namespace
}  // namespace realbits::testing
