// Test support: a program of the suite run in a process of its own, as a
// person runs it: on a device folder, driven by a script whose screenshots
// land where the test looks, with its arguments and environment. The test
// waits for it and reads what it printed and its exit code (RunProgram),
// talks to it while it runs (StartProgram), or times the command
// (ProgramCommand). It does not make the device: the test's own
// ScopedTempDevice, or a folder the program makes fresh, is given.
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/testing_child.h"

namespace device {

// One run of a program. Fields are given by name, in this order:
//   RunProgram({.program = "Agendo", .device = dev.dir(), .scriptFile = kScripts / "agendo.txt"})
struct ProgramRun {
    // A binary of the suite, found in SuiteBinDir ("Agendo"); a path with a
    // slash is taken as it stands.
    std::string program;
    // --device: the device folder (one not made yet is made by the program);
    // empty: none given.
    std::filesystem::path device;
    // --headless: no desktop window even where a display is found. A script
    // runs headless without it; the device's tools do not take it.
    bool headless = true;
    // --script: the script's lines, written to a file in the screenshots'
    // folder; or a script file, copied there. Either way a screenshot line's
    // relative name is taken in that folder.
    std::string script;
    std::filesystem::path scriptFile;
    // The screenshots' folder; empty: the device folder.
    std::filesystem::path shots;
    // --screenshot: the screen as the run ends.
    std::filesystem::path screenshot;
    // After the options: documents, or "--" and a command line.
    std::vector<std::string> args;
    // Changes to the child's environment (the test's own stays as it is).
    std::vector<EnvSetting> env;
    // Standard input; empty: the test's own.
    std::string stdinPath;
    ChildStderr stderrTo = ChildStderr::Test;
    // RunProgram kills a run that lasts longer.
    std::chrono::seconds timeout = std::chrono::seconds(120);
};

// The environment change that leaves a child no desktop display.
inline std::vector<EnvSetting> NoDisplay() { return {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}; }

// Script lines with each screenshot's relative name taken in `dir` (an
// absolute one stays as it is).
inline std::string ScreenshotsIn(const std::string& script, const std::filesystem::path& dir) {
    std::istringstream in(script);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("screenshot ", 0) == 0) line = "screenshot " + (dir / line.substr(11)).string();
        out << line << '\n';
    }
    return out.str();
}

// The run's script written into the screenshots' folder: a copy of the
// script file under its own name, lines given under a name of their own.
inline std::filesystem::path WriteRunScript(const ProgramRun& run) {
    namespace fs = std::filesystem;
    const fs::path dir = !run.shots.empty() ? run.shots : !run.device.empty() ? run.device : fs::temp_directory_path();
    std::string lines = run.script;
    fs::path name = run.scriptFile.filename();
    if (!run.scriptFile.empty()) {
        std::ifstream in(run.scriptFile);
        std::ostringstream text;
        text << in.rdbuf();
        lines = text.str();
    } else {
        static std::atomic<int> written{0};
        name = fs::path(run.program).filename().string() + "-script-" + std::to_string(++written) + ".txt";
    }
    const fs::path file = dir / name;
    std::ofstream(file) << ScreenshotsIn(lines, dir);
    return file;
}

// The command line of the run; its script is written as it is made.
inline std::vector<std::string> ProgramCommand(const ProgramRun& run) {
    const bool bare = run.program.find('/') == std::string::npos;
    std::vector<std::string> argv{bare ? SuiteBinDir() + "/" + run.program : run.program};
    if (run.headless) argv.push_back("--headless");
    if (!run.device.empty()) argv.insert(argv.end(), {"--device", run.device.string()});
    if (!run.script.empty() || !run.scriptFile.empty())
        argv.insert(argv.end(), {"--script", WriteRunScript(run).string()});
    if (!run.screenshot.empty()) argv.insert(argv.end(), {"--screenshot", run.screenshot.string()});
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    return argv;
}

// The program started; the test talks to it, then Finish collects its
// output and exit.
inline Child StartProgram(const ProgramRun& run) {
    return Child(ProgramCommand(run), run.stdinPath, run.stderrTo, run.env);
}

// The program run to its end: its exit code and what it printed.
inline ChildResult RunProgram(const ProgramRun& run) { return StartProgram(run).Finish(run.timeout); }

// Copies a run's screenshots, the PNG files in `from` or only those named,
// to <build>/<folder> for a person to look at; one missing is passed over.
inline void KeepScreenshots(const std::filesystem::path& from, const std::filesystem::path& folder,
                            const std::vector<std::string>& shots = {}) {
    namespace fs = std::filesystem;
    const fs::path keep = fs::path(SuiteBinDir()) / ".." / folder;
    std::error_code ec;
    fs::create_directories(keep, ec);
    std::vector<fs::path> files(shots.begin(), shots.end());
    if (shots.empty())
        for (const fs::directory_entry& entry : fs::directory_iterator(from, ec))
            if (entry.path().extension() == ".png") files.push_back(entry.path().filename());
    for (const fs::path& file : files)
        fs::copy_file(from / file, keep / file, fs::copy_options::overwrite_existing, ec);
}

}  // namespace device
