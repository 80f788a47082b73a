// desktop_holder: keeps Wine's desktop in use while the tests run. Without a program that stays,
// Wine ends its desktop process whenever no program runs and starts it again with the next one,
// and that start now and then cuts the next program's connection to the wineserver (the program
// ends with status 1 and no word). It sleeps until it is ended.
#include <windows.h>

int main() {
    Sleep(INFINITE);
}
