// The baseline of bench_startup: a bare SDL2 program that opens one window (a plain software
// framebuffer, as the kit's), draws one line of Chinese text with the kit's font and presents
// it, then writes the steady-clock time in nanoseconds to the file named by its argument, and
// on a second line the CPU time its thread has used so far, in nanoseconds.
// With a third argument "hold" it then keeps the window up until it is asked to quit (SIGTERM),
// for a watcher that times the window from outside (bench_client).
#include <SDL.h>
#include <SDL_ttf.h>

#include <time.h>

#include <chrono>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const bool hold = argc == 4 && std::string(argv[3]) == "hold";
    if (argc != 3 && !hold)
        return 2;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          320, 160, SDL_WINDOW_SHOWN);
    TTF_Font* font = TTF_OpenFont(argv[1], 12);
    if (!window || !font)
        return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
    SDL_Surface* text =
        TTF_RenderUTF8_Blended(font, "棱枫代理正在启动，请稍候", SDL_Color{0x33, 0x33, 0x33, 0xFF});
    SDL_Rect at{20, 70, 0, 0};
    SDL_BlitSurface(text, nullptr, surface, &at);
    SDL_UpdateWindowSurface(window);
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::ofstream(argv[2]) << std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count()
                           << "\n"
                           << cpu.tv_sec * 1000000000LL + cpu.tv_nsec << "\n";
    for (SDL_Event event; hold && SDL_WaitEvent(&event) && event.type != SDL_QUIT;) {
    }
    SDL_FreeSurface(text);
    TTF_CloseFont(font);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
