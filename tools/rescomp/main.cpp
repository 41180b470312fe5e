// rescomp <script.rc> <output.cpp> <module> [<depfile>]
// Compiles a resource script; on any error prints "file:line: message" and
// exits with status 1 without leaving an output behind.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "tools/rescomp/rescomp.h"

namespace {

bool IsIdentifier(const std::string& s) {
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (i > 0 && c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

std::string DepEscape(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

// Writes to "<path>.tmp" and then renames it over the path, so the output is replaced in one step
// rather than left half-written; a failing rename throws std::filesystem::filesystem_error, which
// main reports through its std::exception handler.
void WriteAtomically(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // The stream is closed before it is tested, because a failure to flush the last buffered
        // bytes only shows up at close.
        out.close();
        if (!out) throw std::runtime_error("cannot write '" + tmp.string() + "'");
    }
    std::filesystem::rename(tmp, path);
}

constexpr char kHelp[] =
    "usage: rescomp <script.rc> <output.cpp> <module> [<depfile>]\n"
    "\n"
    "Compiles a resource script into a C++ source of constant tables that defines\n"
    "HINSTANCE <module>ResourceModule(). The script is UTF-8 in a small .rc-like\n"
    "language: #define and #include, MENU, DIALOG and DIALOGEX, STRINGTABLE,\n"
    "ACCELERATORS, BITMAP and ICON (PNG files), RCDATA and other raw files;\n"
    "tools/rescomp/README.md describes it in full. <depfile> receives the files\n"
    "read, for the build. Any error prints \"file:line: message\" and exits with\n"
    "status 1, leaving no output; bad usage exits with 2.\n";

}  // namespace

int main(int argc, char** argv) {
    // Help is printed only when the flag is the sole argument; any other count of arguments falls
    // through to the usage check.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kHelp;
        return 0;
    }
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: rescomp <script.rc> <output.cpp> <module> [<depfile>]\n";
        return 2;
    }
    const std::filesystem::path input = argv[1];
    const std::filesystem::path output = argv[2];
    const std::string moduleName = argv[3];
    // The name is pasted into the generated function name "<module>ResourceModule", so it must be
    // a C identifier; a bad name is a usage error (status 2), caught before any file is read.
    if (!IsIdentifier(moduleName)) {
        std::cerr << "rescomp: module name '" << moduleName << "' is not an identifier\n";
        return 2;
    }
    try {
        rescomp::Source source;
        source.ReadScript(input);
        rescomp::Module module = rescomp::Parse(source);
        // The output is written before the depfile, and only the script's file name, not its
        // directory, goes into the generated header comment.
        WriteAtomically(output, rescomp::Emit(module, moduleName, input.filename().string()));
        if (argc == 5) {
            // The depfile's target is the absolute, normalised output path; its prerequisites are
            // the files the Source read merged with the files the parser loaded, and the std::set
            // sorts them and drops duplicates.
            std::string deps = DepEscape(std::filesystem::absolute(output).lexically_normal().string()) + ":";
            std::set<std::string> inputs = source.inputs();
            inputs.insert(module.inputs.begin(), module.inputs.end());
            for (const std::string& f : inputs) deps += " \\\n  " + DepEscape(f);
            WriteAtomically(argv[4], deps + "\n");
        }
        return 0;
    } catch (const rescomp::CompileError& e) {
        // The message takes one of three forms, depending on whether the error carries a file and
        // a line.
        if (e.file.empty()) std::cerr << "rescomp: " << e.what() << "\n";
        else if (e.line == 0) std::cerr << e.file << ": " << e.what() << "\n";
        else std::cerr << e.file << ":" << e.line << ": " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "rescomp: " << e.what() << "\n";
    }
    // Reached after any error, including one raised after the output was already written (such as
    // a failing depfile write), so the output is removed; the error_code overload keeps a missing
    // output from throwing again.
    std::error_code ec;
    std::filesystem::remove(output, ec);
    return 1;
}
