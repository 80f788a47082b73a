// The start-up floor: a program that only writes the program's first prompt and ends.
#include <unistd.h>

int main() {
    static const char kPrompt[] = " REAL(kind). Introdu \"kind\" (4;8;16): ";
    return ::write(1, kPrompt, sizeof kPrompt - 1) == sizeof kPrompt - 1 ? 0 : 1;
}
