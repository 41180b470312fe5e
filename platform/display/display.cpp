#include "platform/display/display.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/base/text.h"
#include "platform/display/backend.h"
#include "platform/display/script.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/resource.h"
#include "platform/kernel/resource_templates.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/documents.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/sync.h"
#include "platform/user/remote.h"
#include "platform/user/screen.h"
#include "platform/user/user.h"

namespace display {
namespace {

Options g_options;
DeviceService g_service;
About g_about{"program", "a program of the bundle"};

// The options of the screen, the same for every program with a window.
const std::vector<cmdline::Option>& ScreenOptions() {
    static const std::vector<cmdline::Option> options = {
        {"headless", nullptr, "no desktop window: the screen is drawn in memory"},
        {"scale", "N",
         "the desktop window's scale, 1 to 8, fractions too\n"
         "(default: the largest whole one that fits); headless,\n"
         "the screenshots' (default 1)"},
        {"screen", "WxH",
         "the screen's size, from 240x320 (or 320x240) up (default:\n"
         "240x320, or in a desktop window the size it had when the\n"
         "program last ended there)"},
        {"script", "FILE", "drive the program, headless, by the commands in FILE"},
        {"screenshot", "F.png", "save the screen as a PNG file when the program ends"},
    };
    return options;
}

// The words after the program's name, as the program takes them: a
// document's name is the same string whichever argv entry held it.
void KeepArguments(int& argc, char** argv, const std::vector<std::string>& arguments) {
    std::vector<char*> keep;
    if (argc > 0) keep.push_back(argv[0]);
    for (const std::string& a : arguments)
        for (int i = 1; i < argc; ++i)
            if (argv[i] && a == argv[i]) {
                keep.push_back(argv[i]);
                break;
            }
    for (size_t i = 0; i < keep.size(); ++i) argv[i] = keep[i];
    argc = int(keep.size());
    argv[argc] = nullptr;
}

// The screen's options from a parsed command line; false with a message when one is refused.
bool TakeOptions(const cmdline::Parsed& parsed, Options* out, std::string* error) {
    Options o;
    o.headless = parsed.Has("headless");
    if (const std::string* scale = parsed.Value("scale")) {
        char* end = nullptr;
        const double v = scale->empty() || scale->find_first_not_of("0123456789.") != std::string::npos
                             ? 0
                             : std::strtod(scale->c_str(), &end);
        if (!(v >= 1 && v <= 8) || !end || *end) {
            if (error) *error = "--scale takes a number from 1 to 8 (1.5 too)";
            return false;
        }
        o.scale = v;
    }
    if (const std::string* size = parsed.Value("screen")) {
        if (!ParseScreenSize(*size, &o.screenWidth, &o.screenHeight)) {
            if (error) *error = "--screen takes WxH, from 240x320 or 320x240 up to 4096x4096";
            return false;
        }
    }
    if (const std::string* script = parsed.Value("script")) o.script = *script;
    if (const std::string* screenshot = parsed.Value("screenshot")) o.screenshot = *screenshot;
    o.launched = parsed.Has(process::kLaunchedOption + 2);
    o.documentOnly = parsed.afterDashDash;
    const bool testOption =
        o.headless || parsed.Has("scale") || parsed.Has("screen") || !o.script.empty() || !o.screenshot.empty();
    if (o.launched && testOption) {
        // Only a person at the desktop drives a program by script or screenshot.
        if (error)
            *error =
                "--headless, --scale, --screen, --script and --screenshot are refused in a program started by "
                "another";
        return false;
    }
    *out = o;
    return true;
}

// The screen's size in a desktop window is kept per program (HKCU
// kWindowsKey\<program>: "ScreenWidth", "ScreenHeight", "Maximized") and
// restored at its next start there.
constexpr char16_t kWindowsKey[] = u"Software\\Handheld Suite\\Desktop windows";

std::u16string WindowKey(const char* program) { return std::u16string(kWindowsKey) + u"\\" + Utf8ToUtf16(program); }

struct Remembered {
    int width = 0;
    int height = 0;
    bool maximised = false;
};

Remembered RememberedWindow(const char* program) {
    Remembered r;
    registry::Key key;
    if (key.Open(HKEY_CURRENT_USER, WindowKey(program)) != ERROR_SUCCESS) return r;
    auto number = [&](std::u16string_view name) -> DWORD {
        std::optional<registry::Value> v = registry::Read(key.get(), name);
        if (!v || v->type != REG_DWORD || v->bytes.size() != 4) return 0;
        return DWORD(v->bytes[0]) | DWORD(v->bytes[1]) << 8 | DWORD(v->bytes[2]) << 16 | DWORD(v->bytes[3]) << 24;
    };
    const DWORD width = number(u"ScreenWidth"), height = number(u"ScreenHeight");
    // A size no screen takes (a hand-edited value) is left alone.
    if (width <= DWORD(screen::kMaxSide) && height <= DWORD(screen::kMaxSide)) {
        const SIZE fitted = screen::Fitted(int(width), int(height));
        if (fitted.cx == LONG(width) && fitted.cy == LONG(height)) {
            r.width = int(width);
            r.height = int(height);
        }
    }
    r.maximised = number(u"Maximized") != 0;
    return r;
}

void RememberWindow(const char* program, const Backend& backend) {
    Remembered r;
    backend.Placement(&r.width, &r.height, &r.maximised);
    registry::Key key;
    if (key.Create(HKEY_CURRENT_USER, WindowKey(program)) != ERROR_SUCCESS) return;
    const DWORD width = DWORD(r.width), height = DWORD(r.height), maximised = r.maximised ? 1 : 0;
    registry::Write(key.get(), u"ScreenWidth", REG_DWORD, &width, sizeof width);
    registry::Write(key.get(), u"ScreenHeight", REG_DWORD, &height, sizeof height);
    registry::Write(key.get(), u"Maximized", REG_DWORD, &maximised, sizeof maximised);
}

// A document named by a host path becomes the handheld path of its file in
// the folder mapped for it (device::DocumentPath); a program started by
// another is handed a handheld path already.
bool TakeHostDocument(cmdline::Parsed* parsed, Options* options, std::string* error) {
    if (options->launched || parsed->arguments.empty()) return true;
    std::string name = parsed->arguments.front();
    if (!options->documentOnly)
        for (size_t i = 1; i < parsed->arguments.size(); ++i) name += " " + parsed->arguments[i];
    std::u16string handheld;
    if (!device::DocumentPath(name, &handheld, error)) return false;
    if (handheld == Utf8ToUtf16(name)) return true;
    parsed->arguments = {Utf16ToUtf8(handheld)};
    options->documentOnly = true;  // one name, blanks and all
    return true;
}

}  // namespace

cmdline::Program WindowProgram(const About& about) {
    cmdline::Program p{about.name, about.summary, about.document ? about.document : ""};
    p.options = ScreenOptions();
    p.device = true;
    p.maxArguments = about.document ? -1 : 0;
    p.details = about.details;
    p.exitStatus =
        "0 the program ended\n"
        "2 a malformed command line, no display (see --headless), a device folder\n"
        "  that cannot be used, or a failed script";
    return p;
}

bool ParseOptions(int& argc, char** argv, Options* out, std::string* error) {
    std::vector<std::string> args;
    for (int i = 0; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
    About any{"program", "a program of the bundle", "[ARGUMENT]..."};
    const cmdline::Outcome outcome = cmdline::Read(WindowProgram(any), args);
    Options o;
    if (outcome.kind == cmdline::Outcome::kError) {
        if (error) *error = outcome.text;
        return false;
    }
    if (outcome.kind != cmdline::Outcome::kRun) {
        // Asked for its usage, a program makes no device folder and registers nowhere.
        o.help = true;
        *out = o;
        return true;
    }
    if (!TakeOptions(outcome.parsed, &o, error)) return false;
    if (!cmdline::StartDevice(outcome.parsed, error)) return false;
    KeepArguments(argc, argv, outcome.parsed.arguments);
    *out = o;
    return true;
}

const Options& Current() { return g_options; }

void SetDeviceService(const DeviceService& service) { g_service = service; }

// ---- Headless --------------------------------------------------------------------

namespace {

struct Driver {
    std::vector<std::string> lines;
    size_t next = 0;
    DWORD waitLeft = 0;
    bool holding = false;  // the pen comes up at `hold` when the wait is over
    // After a "stay" line: until then the run sleeps on its queue in real
    // time, serving what other processes send, and ends if they close it.
    std::optional<std::chrono::steady_clock::time_point> stayUntil;
    ScriptHold hold;
    int closing = 0;  // 1 after the windows were asked to close
    bool failed = false;
    std::vector<uint32_t> shown;  // the screen as it was when the program last went idle
    uint64_t shownGeneration = 0;
    bool screenshotTaken = false;
    Backend* backend = nullptr;
};

Driver g_driver;
size_t ScreenPixels() { return size_t(screen::PixelWidth()) * size_t(screen::PixelHeight()); }

void NoteShown(Driver& d) {
    if (screen::Generation() == d.shownGeneration && d.shown.size() == ScreenPixels()) return;
    d.shownGeneration = screen::Generation();
    d.shown.assign(screen::Pixels(), screen::Pixels() + ScreenPixels());
}

void FinalScreenshot(Driver& d) {
    if (d.screenshotTaken || g_options.screenshot.empty()) return;
    d.screenshotTaken = true;
    NoteShown(d);
    std::vector<uint32_t> now(screen::Pixels(), screen::Pixels() + ScreenPixels());
    std::copy(d.shown.begin(), d.shown.end(), screen::Pixels());
    if (!screen::SavePng(g_options.screenshot))
        std::fprintf(stderr, "cannot write screenshot \"%s\"\n", g_options.screenshot.c_str());
    std::copy(now.begin(), now.end(), screen::Pixels());
}

void BeginClosing(Driver& d) {
    FinalScreenshot(d);
    d.closing = 1;
    CloseTopLevelWindows();
}

// Runs when the program's queue is empty: the next step of the script, or
// the back end's input, or the end of a headless run.
bool OnIdle(void* context, bool mayWait) {
    Driver& d = *static_cast<Driver*>(context);
    if (!mayWait) {
        // A polling program is not idle: scripts wait for real idleness, and
        // a desktop window only hands over the input it already has.
        if (!d.backend || d.closing) return false;
        bool close = false;
        bool did = d.backend->Poll(&close, false);
        if (close) BeginClosing(d);
        return did || close;
    }
    user::RefreshShell();
    NoteShown(d);
    if (d.closing) {
        // The windows were asked to close and the program is still waiting:
        // end its loop.
        PostQuitMessage(d.failed ? 2 : 0);
        return true;
    }
    if (d.stayUntil) {
        if (std::chrono::steady_clock::now() < *d.stayUntil) return false;
        d.stayUntil.reset();
    }
    if (d.waitLeft > 0) {
        // Move the clock from timer to timer so each one fires when due.
        ULONGLONG due = user::MsUntilNextTimer();
        DWORD step = due < d.waitLeft ? DWORD(std::max<ULONGLONG>(due, 1)) : d.waitLeft;
        devclock::Advance(step);
        d.waitLeft -= step;
        return true;
    }
    if (d.holding) {
        d.holding = false;
        user::InjectPenUp(d.hold.x, d.hold.y);
        return true;
    }
    if (d.backend) {
        bool close = false;
        bool did = d.backend->Poll(&close, true);
        if (close) BeginClosing(d);
        return did || close;
    }
    while (d.next < d.lines.size()) {
        const std::string& line = d.lines[d.next++];
        size_t start = line.find_first_not_of(" \t");
        std::string verb = start == std::string::npos ? "" : line.substr(start, 5);
        if (verb.rfind("wait", 0) == 0) {
            // Waits are spread over idle turns so timers fire on time.
            long ms = std::strtol(line.c_str() + start + 4, nullptr, 10);
            std::string error;
            if (RunScriptLine(line.substr(0, start) + "wait 0", &error) == ScriptResult::Error || ms < 0) {
                std::fprintf(stderr, "script line %zu: wait takes MS\n", d.next);
                d.failed = true;
                BeginClosing(d);
                return true;
            }
            d.waitLeft = DWORD(std::min<long>(ms, 86400000));
            return true;
        }
        if (verb.rfind("stay", 0) == 0 && (verb.size() == 4 || verb[4] == ' ' || verb[4] == '\t')) {
            char* end = nullptr;
            long ms = std::strtol(line.c_str() + start + 4, &end, 10);
            if (end == line.c_str() + start + 4 || ms < 0 || ms > 600000) {
                std::fprintf(stderr, "script line %zu: stay takes MS (0 to 600000)\n", d.next);
                d.failed = true;
                BeginClosing(d);
                return true;
            }
            d.stayUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            // The windows are published by now: a test waiting for this line
            // finds them from another process.
            user::remote::PublishChanged();
            std::printf("staying\n");
            std::fflush(stdout);
            return true;
        }
        std::string error;
        ScriptResult r = RunScriptLine(line, &error, &d.hold);
        if (r == ScriptResult::Hold) {
            d.holding = true;
            d.waitLeft = d.hold.ms;
            return true;
        }
        if (r == ScriptResult::Error) {
            std::fprintf(stderr, "script line %zu: %s\n", d.next, error.c_str());
            d.failed = true;
            BeginClosing(d);
            return true;
        }
        if (r == ScriptResult::Quit) {
            BeginClosing(d);
            return true;
        }
        if (start != std::string::npos && line[start] != '#') return true;  // one command per idle turn
    }
    BeginClosing(d);  // the script is over (or there was none)
    return true;
}

// A program started by another gets its command line as one argument, exactly
// as given; typed on a desktop shell it may come as several words.
std::u16string JoinArguments(int argc, char** argv, bool documentOnly) {
    if (argc == 2 || (documentOnly && argc > 1)) return Utf8ToUtf16(argv[1]);
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        std::string a = argv[i];
        if (a.find(' ') != std::string::npos) line += '"' + a + '"';
        else line += a;
    }
    return Utf8ToUtf16(line);
}

// The same arguments one word each, for process::Arguments: a path with
// blanks stays one word. A command line from another program is one document
// name; the double quotes a launcher may have put round it are no part of it.
std::vector<std::u16string> ProgramArguments(int argc, char** argv, bool documentOnly) {
    std::vector<std::u16string> words;
    for (int i = 1; i < argc && !(documentOnly && i > 1); ++i) words.push_back(Utf8ToUtf16(argv[i]));
    if (documentOnly && !words.empty()) {
        std::u16string& name = words.front();
        if (name.size() >= 2 && name.front() == u'"' && name.back() == u'"') name = name.substr(1, name.size() - 2);
    }
    return words;
}

// The program's name as it was started, without its folder.
std::string ProgramName(int argc, char** argv) {
    if (argc < 1 || !argv[0] || !*argv[0]) return "program";
    const char* slash = std::strrchr(argv[0], '/');
    return slash ? slash + 1 : argv[0];
}

}  // namespace

std::string DesktopTitle() {
    const std::string name = g_about.name;
    const std::string document = g_about.documentName ? Utf16ToUtf8(g_about.documentName()) : std::string();
    return document.empty() || document == name ? name : document + " - " + name;
}

std::u16string MainWindowText() {
    HWND windows[64];
    const int count = user::TopLevelWindows(windows, 64);
    for (int i = 0; i < count; ++i) {
        if (!IsWindowVisible(windows[i]) || GetWindow(windows[i], GW_OWNER)) continue;
        char16_t text[300] = {};
        GetWindowTextW(windows[i], text, 300);
        return text;
    }
    return {};
}

gdi::Image ProgramIcon() {
    gdi::Image image;
    if (!g_about.iconId) return image;
    const std::span<const BYTE> bytes =
        FindResourceBytes(g_about.resources, g_about.iconIsBitmap ? RT_BITMAP : RT_ICON, UINT(g_about.iconId));
    if (bytes.empty() || !gdi::DecodePng(bytes, &image)) return {};
    return image;
}

int RunProgram(int argc, char** argv, const std::function<int(const std::u16string& commandLine)>& body) {
    static std::string name;
    name = ProgramName(argc, argv);
    return RunProgram(About{name.c_str(), "a program of the bundle's tests", "[ARGUMENT]..."}, argc, argv, body);
}

const About& CurrentProgram() { return g_about; }

int RunProgram(const About& about, int argc, char** argv,
               const std::function<int(const std::u16string& commandLine)>& body) {
    g_about = about;
    const char* name = about.name;
    cmdline::Parsed parsed;
    if (std::optional<int> code = cmdline::Parse(WindowProgram(about), argc, argv, &parsed)) return *code;
    std::string error;
    if (!TakeOptions(parsed, &g_options, &error) || !cmdline::StartDevice(parsed, &error) ||
        (about.hostDocument && !TakeHostDocument(&parsed, &g_options, &error))) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return 2;
    }
    // The program's own words, as main would have them.
    std::vector<char*> words{argv[0]};
    for (std::string& a : parsed.arguments) words.push_back(a.data());
    words.push_back(nullptr);
    argc = int(words.size()) - 1;
    argv = words.data();
    Driver& d = g_driver;
    if (!g_options.script.empty()) {
        std::ifstream in(g_options.script);
        if (!in) {
            std::fprintf(stderr, "cannot read script \"%s\"\n", g_options.script.c_str());
            return 2;
        }
        std::string line;
        while (std::getline(in, line) && d.lines.size() < 1000000) d.lines.push_back(line);
    }
    const bool wantWindow = !g_options.headless && g_options.script.empty();
    // The screen's size, before any window: --screen, else in a desktop
    // window the size it had there last; a headless run is the handheld's.
    Remembered remembered = wantWindow ? RememberedWindow(name) : Remembered{};
    if (g_options.screenWidth) user::ChangeScreenSize(g_options.screenWidth, g_options.screenHeight);
    else if (remembered.width) user::ChangeScreenSize(remembered.width, remembered.height);
    std::unique_ptr<Backend> backend;
    if (wantWindow) {
        if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
            backend = OpenSdlBackend(
                g_options.scale,
                DesktopLook{&DesktopTitle, ProgramIcon(), remembered.maximised && !g_options.screenWidth}, &error);
        else error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        if (!backend) {
            // Running on silently with nobody to see the screen would look like
            // a program that did nothing.
            std::fprintf(stderr,
                         "%s: no display found (%s)\n"
                         "To run without a display: %s --headless --script FILE\n",
                         name, error.c_str(), name);
            return 2;
        }
    }
    if (backend) {
        d.backend = backend.get();
    } else {
        devclock::UseFixedStart();  // headless runs are repeatable, screenshots too
        // Headless the screen is shown nowhere: a scale asked for magnifies
        // its screenshots as a desktop window would show it.
        if (g_options.scale >= 1) screen::SetScale(g_options.scale);
    }
    user::SetIdleSource(&OnIdle, &d, d.backend != nullptr);
    process::SetArguments(ProgramArguments(argc, argv, g_options.documentOnly));
    if (g_service.start) g_service.start();
    int code = body(JoinArguments(argc, argv, g_options.documentOnly));
    if (g_service.stop) g_service.stop();
    FinalScreenshot(d);
    user::SetIdleSource(nullptr, nullptr);
    if (backend) RememberWindow(name, *backend);
    d.backend = nullptr;
    backend.reset();
    return d.failed ? 2 : code;
}

}  // namespace display
