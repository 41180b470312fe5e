// The SDL2 back end: a desktop window showing the screen magnified (its frame
// drawn at the window's resolution, with the simulated panel's contrast), the mouse as the pen (its wheel scrolling the
// window under the pointer), keys as keys, F1 to F5 as the hardware buttons 1
// to 5 (held a second or more: their held form), Ctrl+F12 as the soft reset,
// and desktop clipboard text. The window can be resized and maximised: the
// screen takes its size divided by the scale.
//
// Desktop input reaches the program one event at a time: the next key or
// click is handed over only when the program has taken in the one before
// (its queue ran empty), so typing followed at once by a click lands as if
// the user had waited (the first key's editor has the focus before the next
// key is routed, and the click comes after the last key).
//
// SDL2 is opened only when a desktop window is wanted. Linked in, it and the
// desktop libraries it needs (X11, Wayland, audio: 36 of them) were loaded by
// every process, headless runs included, and made up most of start-up time.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/ondemand.h"
#include "platform/base/text.h"
#include "platform/display/backend.h"
#include "platform/display/contrast.h"
#include "platform/kernel/iocontrol.h"
#include "platform/kernel/process.h"
#include "platform/user/clipboard.h"
#include "platform/user/screen.h"
#include "platform/user/sound.h"
#include "platform/user/user.h"

namespace display {
namespace {

constexpr Uint32 kButtonHeldMs = 1000;

// The SDL2 calls this back end makes, looked up once in the library.
// clang-format off
#define SDL_ENTRY_POINTS(X)                                                                            \
    X(SDL_InitSubSystem) X(SDL_WasInit) X(SDL_Quit) X(SDL_GetError) X(SDL_free)                        \
    X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_RaiseWindow)                                        \
    X(SDL_CreateRenderer) X(SDL_DestroyRenderer) X(SDL_RenderClear) X(SDL_RenderCopy)                  \
    X(SDL_RenderPresent) X(SDL_CreateTexture) X(SDL_DestroyTexture) X(SDL_UpdateTexture)               \
    X(SDL_StartTextInput) X(SDL_WaitEventTimeout) X(SDL_PollEvent) X(SDL_GetMouseState)                \
    X(SDL_SetClipboardText) X(SDL_HasClipboardText) X(SDL_GetClipboardText)                            \
    X(SDL_RWFromFile) X(SDL_LoadWAV_RW) X(SDL_FreeWAV) X(SDL_OpenAudioDevice) X(SDL_CloseAudioDevice)  \
    X(SDL_QueueAudio) X(SDL_PauseAudioDevice) X(SDL_GetDisplayUsableBounds)                            \
    X(SDL_SetWindowTitle) X(SDL_SetWindowIcon) X(SDL_CreateRGBSurfaceFrom) X(SDL_FreeSurface)              \
    X(SDL_SetWindowMinimumSize) X(SDL_GetWindowSize) X(SDL_GetWindowFlags) X(SDL_SetHint)                  \
    X(SDL_SetRenderDrawColor) X(SDL_QueryTexture)
// clang-format on

struct SdlLibrary {
// The argument names the member it declares, which parentheses would not compile.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define SDL_ENTRY_POINT(name) decltype(&::name) name = nullptr;
    SDL_ENTRY_POINTS(SDL_ENTRY_POINT)
#undef SDL_ENTRY_POINT
};

SdlLibrary g_sdl;

// Opens SDL2 and finds its calls, once per process. False with the reason
// when it cannot be loaded.
bool LoadSdl(std::string* error) {
    static const std::string failure = [] {
        OnDemandLibrary library("libSDL2-2.0.so.0");
#define SDL_ENTRY_POINT(name) library.Find(g_sdl.name, #name);
        SDL_ENTRY_POINTS(SDL_ENTRY_POINT)
#undef SDL_ENTRY_POINT
        return library.error();
    }();
    if (!failure.empty() && error) *error = failure;
    return failure.empty();
}

int VirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F5 && k <= SDLK_F12) return VK_F5 + (k - SDLK_F5);
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_HOME: return VK_HOME;
        case SDLK_END: return VK_END;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_UP: return VK_UP;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        case SDLK_CAPSLOCK: return VK_CAPITAL;
        case SDLK_SEMICOLON: return VK_OEM_1;
        case SDLK_EQUALS: return VK_OEM_PLUS;
        case SDLK_COMMA: return VK_OEM_COMMA;
        case SDLK_MINUS: return VK_OEM_MINUS;
        case SDLK_PERIOD: return VK_OEM_PERIOD;
        case SDLK_SLASH: return VK_OEM_2;
        case SDLK_BACKQUOTE: return VK_OEM_3;
        case SDLK_LEFTBRACKET: return VK_OEM_4;
        case SDLK_BACKSLASH: return VK_OEM_5;
        case SDLK_RIGHTBRACKET: return VK_OEM_6;
        case SDLK_QUOTE: return VK_OEM_7;
        case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
        case SDLK_KP_PLUS: return VK_ADD;
        case SDLK_KP_MINUS: return VK_SUBTRACT;
        case SDLK_KP_DIVIDE: return VK_DIVIDE;
        default: return 0;
    }
}

// Sound output: one WAV at a time through the desktop's audio, opened on the
// first sound. A machine without audio just stays silent.
std::mutex g_audioMutex;
SDL_AudioDeviceID g_audioDevice = 0;
bool g_audioTried = false;
constexpr uintmax_t kMaxWavBytes = 64u << 20;

bool PlayWav(const std::string& file) {
    std::lock_guard lock(g_audioMutex);
    if (g_audioDevice) {
        g_sdl.SDL_CloseAudioDevice(g_audioDevice);
        g_audioDevice = 0;
    }
    if (file.empty()) return true;
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxWavBytes) return false;
    if (!g_audioTried) {
        g_audioTried = true;
        if (g_sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    }
    if (!g_sdl.SDL_WasInit(SDL_INIT_AUDIO)) return false;
    SDL_AudioSpec audioFormat;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!g_sdl.SDL_LoadWAV_RW(g_sdl.SDL_RWFromFile(file.c_str(), "rb"), 1, &audioFormat, &data, &length)) return false;
    g_audioDevice = g_sdl.SDL_OpenAudioDevice(nullptr, 0, &audioFormat, nullptr, 0);
    bool ok = g_audioDevice && g_sdl.SDL_QueueAudio(g_audioDevice, data, length) == 0;
    if (ok) g_sdl.SDL_PauseAudioDevice(g_audioDevice, 0);
    g_sdl.SDL_FreeWAV(data);
    return ok;
}

void StopAudio() {
    user::SetSoundPlayer(nullptr);
    std::lock_guard lock(g_audioMutex);
    if (g_audioDevice) g_sdl.SDL_CloseAudioDevice(g_audioDevice);
    g_audioDevice = 0;
    g_audioTried = false;
}

class SdlBackend : public Backend {
public:
    ~SdlBackend() override {
        StopAudio();
        if (texture_) g_sdl.SDL_DestroyTexture(texture_);
        if (renderer_) g_sdl.SDL_DestroyRenderer(renderer_);
        if (window_) g_sdl.SDL_DestroyWindow(window_);
        g_sdl.SDL_Quit();  // all of it: a partial quit leaves the desktop bus connection behind
    }

    bool Open(double scale, const DesktopLook& look, std::string* error) {
        title_ = look.title;
        if (g_sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(error);
        if (scale < 1) {
            SDL_Rect work{0, 0, 0, 0};
            if (g_sdl.SDL_GetDisplayUsableBounds(0, &work) != 0) work = SDL_Rect{0, 0, 0, 0};
            scale = FittingScale(work.w, work.h, std::getenv("GDK_SCALE"));
        }
        // The screen takes the window's own resolution: text is drawn there
        // sharp, and the frame is shown pixel for pixel.
        screen::SetScale(scale);
        // The click that brings the window to the front also does what it
        // was aimed at, as on the desktop (SDL drops it otherwise).
        g_sdl.SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // The window's pixels go straight to the X server. SDL would otherwise
        // hand them on through an OpenGL renderer of its own, which after a
        // resize made before the first frame kept the old height and showed
        // the screen shifted by the difference.
        g_sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        shownTitle_ = title_ ? title_() : "Handheld";
        restoredWidth_ = screen::Width();
        restoredHeight_ = screen::Height();
        Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | (look.maximised ? SDL_WINDOW_MAXIMIZED : 0);
        window_ = g_sdl.SDL_CreateWindow(shownTitle_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         WindowPixels(screen::Width()), WindowPixels(screen::Height()), flags);
        if (!window_) return Fail(error);
        g_sdl.SDL_SetWindowMinimumSize(window_, WindowPixels(screen::kMinShortSide),
                                       WindowPixels(screen::kMinShortSide));
        SetIcon(look.icon);
        renderer_ = g_sdl.SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return Fail(error);
        if (!MakeTexture()) return Fail(error);
        g_sdl.SDL_StartTextInput();
        user::SetSoundPlayer(&PlayWav);
        clipboardWrites_ = user::clipboard::WritesHere();
        return true;
    }

    bool Poll(bool* closeRequested, bool mayWait) override {
        ExportClipboard();
        UpdateTitle();
        if (user::ForegroundRequests() != raised_) {
            raised_ = user::ForegroundRequests();
            g_sdl.SDL_RaiseWindow(window_);
        }
        // The screen is shown when the input is all taken in: typing faster
        // than a frame is drawn does not wait for each frame.
        SDL_Event e;
        bool got = g_sdl.SDL_PollEvent(&e);
        if (!got) {
            Present();
            if (mayWait) got = g_sdl.SDL_WaitEventTimeout(&e, 15);
        }
        // One input at a time: the program takes in each before the next.
        while (got) {
            if (Handle(e, closeRequested) || *closeRequested) return true;
            got = g_sdl.SDL_PollEvent(&e);
        }
        return false;
    }

    void Placement(int* width, int* height, bool* maximised) const override {
        *width = restoredWidth_;
        *height = restoredHeight_;
        *maximised = window_ && (g_sdl.SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED);
    }

private:
    // The icon a taskbar shows (_NET_WM_ICON): the program's own, scaled by
    // whole pixels to 64 x 64 so that its small picture stays sharp.
    void SetIcon(const gdi::Image& icon) {
        constexpr int kSize = 64;
        if (icon.width <= 0 || icon.height <= 0 || icon.argb.size() != size_t(icon.width) * icon.height) return;
        std::vector<uint32_t> pixels(size_t(kSize) * kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                pixels[size_t(y) * kSize + x] =
                    icon.argb[size_t(y * icon.height / kSize) * icon.width + x * icon.width / kSize];
        SDL_Surface* surface = g_sdl.SDL_CreateRGBSurfaceFrom(pixels.data(), kSize, kSize, 32, kSize * 4, 0x00FF0000,
                                                              0x0000FF00, 0x000000FF, 0xFF000000);
        if (!surface) return;
        g_sdl.SDL_SetWindowIcon(window_, surface);
        g_sdl.SDL_FreeSurface(surface);
    }

    // The title follows the document the program shows.
    void UpdateTitle() {
        if (!title_ || titleTurn_++ % 32) return;
        std::string title = title_();
        if (title == shownTitle_) return;
        shownTitle_ = std::move(title);
        g_sdl.SDL_SetWindowTitle(window_, shownTitle_.c_str());
    }

    bool Fail(std::string* error) {
        if (error) *error = g_sdl.SDL_GetError();
        return false;
    }

    static int WindowPixels(int screenPixels) { return screen::Scale().Edge(screenPixels); }
    static int ScreenPixels(int windowPixels) { return screen::Scale().DeviceOf(windowPixels); }

    // A texture of the frame's size, made again when the screen changes size.
    bool MakeTexture() {
        if (texture_) g_sdl.SDL_DestroyTexture(texture_);
        texture_ = g_sdl.SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                           screen::PixelWidth(), screen::PixelHeight());
        textureWidth_ = screen::PixelWidth();
        textureHeight_ = screen::PixelHeight();
        shown_ = 0;
        return texture_ != nullptr;
    }

    // The window took a new size (the user dragged its edge, or maximised
    // or restored it): the screen follows, and the programs lay out to it.
    void Resized(int windowWidth, int windowHeight) {
        const SIZE size = screen::Fitted(ScreenPixels(windowWidth), ScreenPixels(windowHeight));
        user::ChangeScreenSize(size.cx, size.cy);
        if (!(g_sdl.SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN))) {
            restoredWidth_ = screen::Width();
            restoredHeight_ = screen::Height();
        }
        shown_ = 0;
    }

    void Present() {
        // The panel's contrast is a file of the device: look now and then.
        if (contrastTurn_++ % 32 == 0) {
            std::optional<uint8_t> contrast = panel::Contrast();
            if (contrast != contrast_) shown_ = 0;
            contrast_ = contrast;
        }
        if (screen::Generation() == shown_) return;
        if ((textureWidth_ != screen::PixelWidth() || textureHeight_ != screen::PixelHeight()) && !MakeTexture())
            return;
        shown_ = screen::Generation();
        const uint32_t* pixels = screen::Pixels();
        if (contrast_) {
            ApplyContrast(pixels, size_t(screen::PixelWidth()) * size_t(screen::PixelHeight()), *contrast_,
                          &contrasted_);
            pixels = contrasted_.data();
        }
        g_sdl.SDL_UpdateTexture(texture_, nullptr, pixels, screen::PixelWidth() * 4);
        // The screen from the window's corner; what the window has beyond it
        // (less than one screen pixel, or a window made smaller than the
        // smallest screen) is grey.
        g_sdl.SDL_SetRenderDrawColor(renderer_, 128, 128, 128, 255);
        g_sdl.SDL_RenderClear(renderer_);
        const SDL_Rect place{0, 0, screen::PixelWidth(), screen::PixelHeight()};
        g_sdl.SDL_RenderCopy(renderer_, texture_, nullptr, &place);
        g_sdl.SDL_RenderPresent(renderer_);
    }

    bool Handle(const SDL_Event& e, bool* closeRequested) {
        switch (e.type) {
            case SDL_QUIT: *closeRequested = true; return true;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    *closeRequested = true;
                    return true;
                }
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) shown_ = 0;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) ImportClipboard();
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    Resized(e.window.data1, e.window.data2);
                    return true;
                }
                return false;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT) return false;
                penDown_ = true;
                user::InjectPenDown(ScreenPixels(e.button.x), ScreenPixels(e.button.y));
                return true;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT || !penDown_) return false;
                penDown_ = false;
                user::InjectPenUp(ScreenPixels(e.button.x), ScreenPixels(e.button.y));
                return true;
            case SDL_MOUSEMOTION:
                if (!penDown_) return false;  // a pen only moves while it touches
                user::InjectPenMove(ScreenPixels(e.motion.x), ScreenPixels(e.motion.y));
                return true;
            case SDL_MOUSEWHEEL: {
                // The wheel scrolls the window under the pointer.
                int x = 0, y = 0;
                g_sdl.SDL_GetMouseState(&x, &y);
                const int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
                user::InjectWheel(ScreenPixels(x), ScreenPixels(y), -e.wheel.y * flip, false);
                user::InjectWheel(ScreenPixels(x), ScreenPixels(y), e.wheel.x * flip, true);
                return e.wheel.x != 0 || e.wheel.y != 0;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                SDL_Keycode k = e.key.keysym.sym;
                if (k == SDLK_F12 && (e.key.keysym.mod & KMOD_CTRL)) {
                    // The reset runs apart from this program, which it closes too.
                    if (e.type == SDL_KEYDOWN && !e.key.repeat)
                        CreateProcessW(u"\\Windows\\device-reset.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                       nullptr, nullptr, nullptr);
                    return true;
                }
                if (k >= SDLK_F1 && k <= SDLK_F5) {
                    // A button acts when it is let go: held a second or more, it is the held form.
                    static Uint32 pressedAt[5];
                    const int button = int(k - SDLK_F1);
                    if (e.type == SDL_KEYDOWN && !e.key.repeat) pressedAt[button] = e.key.timestamp;
                    if (e.type == SDL_KEYUP)
                        user::InjectButton(button + 1, e.key.timestamp - pressedAt[button] >= kButtonHeldMs);
                    return true;
                }
                int vk = VirtualKey(k);
                if (!vk) return false;
                user::InjectKey(vk, e.type == SDL_KEYDOWN);
                return true;
            }
            case SDL_CLIPBOARDUPDATE:
                // Another program took the desktop's clipboard (copied) while
                // this window kept the focus: a Paste here takes its text.
                ImportClipboard();
                return false;
            case SDL_TEXTINPUT: {
                // ASCII comes through the keys; other letters (another layout)
                // arrive as characters, as from the input panel.
                std::u16string text = Utf8ToUtf16(e.text.text);
                bool did = false;
                for (char16_t c : text)
                    if (c > 0x7F) {
                        user::InjectChar(c);
                        did = true;
                    }
                return did;
            }
            default: return false;
        }
    }

    // Text copied on the device goes to the desktop's clipboard: at once
    // when this program copied, and now and then for what another process
    // of the device put there (the device clipboard is a file). Desktop text
    // comes in when the window gets the focus back, and when another program
    // takes the desktop's clipboard.
    void ExportClipboard() {
        const uint64_t writes = user::clipboard::WritesHere();
        const bool copiedHere = writes != clipboardWrites_;
        clipboardWrites_ = writes;
        if (!copiedHere && ++clipboardTurn_ % 32) return;
        uint64_t seq = user::clipboard::Sequence();
        if (seq == clipboardSeen_) return;
        clipboardSeen_ = seq;
        std::u16string text;
        if (!user::clipboard::GetText(&text)) return;
        text = DesktopText(text);
        user::clipboard::NoteExported(text);
        clipboardSeen_ = user::clipboard::Sequence();  // rendering the text may have written it
        clipboardWrites_ = user::clipboard::WritesHere();
        if (text != clipboardText_) {
            clipboardText_ = text;
            g_sdl.SDL_SetClipboardText(Utf16ToUtf8(text).c_str());
        }
    }

    // The desktop's lines end in a line feed alone.
    static std::u16string DesktopText(const std::u16string& text) {
        std::u16string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) out += text[i];
        return out;
    }

    void ImportClipboard() {
        if (!g_sdl.SDL_HasClipboardText()) return;
        char* raw = g_sdl.SDL_GetClipboardText();
        if (!raw) return;
        std::u16string text = Utf8ToUtf16(raw);
        g_sdl.SDL_free(raw);
        if (text == clipboardText_ || text.size() > (1u << 20)) return;
        clipboardText_ = text;
        // What a program of the device put there already is on the device's
        // clipboard, with more than its text (a spreadsheet's formulas).
        if (user::clipboard::CameFromTheDevice(text)) return;
        user::clipboard::PutText(text);
        clipboardSeen_ = user::clipboard::Sequence();
        clipboardWrites_ = user::clipboard::WritesHere();
    }

    SDL_Window* window_ = nullptr;
    std::string (*title_)() = nullptr;
    std::string shownTitle_;
    uint64_t titleTurn_ = 0;
    uint64_t clipboardTurn_ = 0;
    uint64_t raised_ = 0;
    uint64_t clipboardSeen_ = 0;
    std::u16string clipboardText_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    int restoredWidth_ = screen::kDefaultWidth;
    int restoredHeight_ = screen::kDefaultHeight;
    uint64_t clipboardWrites_ = 0;
    uint64_t shown_ = 0;
    uint64_t contrastTurn_ = 0;
    std::optional<uint8_t> contrast_;
    std::vector<uint32_t> contrasted_;
    bool penDown_ = false;
};

}  // namespace

int FittingScale(int workWidth, int workHeight, const char* desktopScale) {
    // The desktop draws a title bar and a frame around the window's screen.
    constexpr int kFrame = 48;
    const int fit =
        std::max(1, std::min(workWidth / screen::kDefaultWidth, (workHeight - kFrame) / screen::kDefaultHeight));
    if (desktopScale && *desktopScale) {
        char* end = nullptr;
        const long chosen = std::strtol(desktopScale, &end, 10);
        if (end && !*end && chosen >= 1) return int(std::min<long>(chosen, fit));
    }
    return fit;
}

std::unique_ptr<Backend> OpenSdlBackend(double scale, const DesktopLook& look, std::string* error) {
    if (!LoadSdl(error)) return nullptr;
    auto b = std::make_unique<SdlBackend>();
    if (!b->Open(scale, look, error)) return nullptr;
    return b;
}

}  // namespace display
