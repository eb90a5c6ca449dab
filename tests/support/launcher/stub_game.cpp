// Stands in for the game that the launcher starts and watches. The first
// argument names what it does:
//   exit0             ends with 0 at once
//   exit3             writes a short line, a line of 300 characters and blank
//                     lines, then ends with 3
//   quiet3            ends with 3 without a word
//   crash <marker>    leaves the marker file of a crash report, then ends with 1
//   signal            is killed by SIGKILL
//   window            shows an SDL window titled "stub" until it is ended
//   never             shows nothing and waits until it is ended
// Standard output and error are the launcher's log.
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Waits, for at most two minutes, to be ended by the test.
int wait_to_be_ended() {
    for (int i = 0; i < 1200; ++i) ::usleep(100000);
    return 0;
}

int show_window() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "stub: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Window* window = SDL_CreateWindow("stub", 0, 0, 320, 200, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        std::fprintf(stderr, "stub: %s\n", SDL_GetError());
        return 2;
    }
    for (int i = 0; i < 1200; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
        SDL_Delay(100);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exit0") return 0;
    if (mode == "quiet3") return 3;
    if (mode == "exit3") {
        std::printf("loading the disc\n%s\n\n   \n\t\n", std::string(300, 'x').c_str());
        return 3;
    }
    if (mode == "crash" && argc > 2) {
        std::ofstream(argv[2]) << "report text";
        std::printf("crashing\n");
        return 1;
    }
    if (mode == "signal") {
        std::printf("about to be killed\n");
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    }
    if (mode == "window") return show_window();
    if (mode == "never") return wait_to_be_ended();
    std::fprintf(stderr, "stub: unknown mode %s\n", mode.c_str());
    return 64;
}
