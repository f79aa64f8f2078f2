// lumora-session: command-line tool over the shared session store (work in progress:
// only the usage line so far).
#include <cstdio>

int main() {
    std::fputs("usage: lumora-session dir|read|write|clear|watch [--interval-ms N]\n", stderr);
    return 2;
}
