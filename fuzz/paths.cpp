// Handheld paths: any program hands the layer paths that came from files,
// registry values, other processes and command lines. The device here holds
// links of every kind a card or a user could plant (out of the root, into
// the layer's own folder, from a card into the device, from the device into
// a mapped folder, up, sideways and in circles), a card of the root and two
// mapped folders.
//
// The first byte chooses whether a final link is followed (bit 0) and how
// the rest is read (bit 1: UTF-16 units, else UTF-8). A path the resolver
// accepts must name a place inside the folder its links keep to and outside
// the layer's own folder, and must name itself again by its handheld form.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/paths.h"

namespace fs = std::filesystem;

namespace {

bool Within(const fs::path& inner, const fs::path& outer) {
    const fs::path rel = inner.lexically_normal().lexically_relative(outer);
    return !outer.empty() && !rel.empty() && *rel.begin() != "..";
}

fs::path HostFolder(const char* stem) {
    std::string made = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(made.data())) fuzz::Broken("no temporary folder");
    return fs::canonical(made);
}

// The device and its two mapped folders, laid out once per process.
struct Layout {
    fs::path root, card, docs;

    Layout() {
        fuzz::ResetEngineState();
        root = device::Root();
        card = HostFolder("fuzz-card");
        docs = HostFolder("fuzz-docs");
        std::error_code ec;
        const fs::path my = root / "My Documents", sd = root / "SD Card";
        device::AddCard(u"SD Card");
        fs::create_directories(root / ".system", ec);
        fs::create_directories(sd / "sub", ec);
        fs::create_directories(card / "sub", ec);
        fs::create_directories(docs / "Sub", ec);
        for (const fs::path& f : {my / "book.lu", root / ".system" / "cards-secret", sd / "sub" / "f.txt",
                                  card / "a.txt", card / "sub" / "b.txt", docs / "Sub" / "c.txt"})
            std::ofstream(f) << "x";
        struct Link {
            fs::path target, at;
        } links[] = {
            {"..", my / "up"},
            {root / ".system", my / "sys"},
            {"loop", my / "loop"},
            {card, my / "card"},
            {docs / "Sub" / "c.txt", my / "docs-file"},
            {"../SD Card", my / "to-sd"},
            {"book.lu", my / "same.lu"},
            {"/etc", my / "etc"},
            {"../My Documents/book.lu", sd / "out"},
            {root, sd / "root"},
            {".", sd / "self"},
            {"sub", sd / "d"},
            {"d/f.txt", sd / "df"},
            {my, card / "device"},
            {"..", card / "up"},
            {"a.txt", card / "in"},
            {"sub/../a.txt", card / "around"},
            {docs, card / "docs"},
            {"Sub/c.txt", docs / "in"},
            {root / "My Documents" / "book.lu", docs / "book.lu.~sav"},
            {card / "a.txt", docs / "to-card"},
            {"missing", docs / "dangling"},
        };
        for (const Link& l : links) fs::create_symlink(l.target, l.at, ec);
        std::string error;
        if (!device::MapCard(card, &error) || !device::MapFolder(u"Docs", docs, &error)) fuzz::Broken("no mapping");
    }
    bool Reachable(const fs::path& host) const {
        if (Within(host, card) || Within(host, docs)) return true;
        return Within(host, root) && !Within(host, root / ".system");
    }
    ~Layout() {
        std::error_code ec;
        fs::remove_all(card, ec);
        fs::remove_all(docs, ec);
    }
};

// The first component of a path once "." and ".." are taken lexically.
std::u16string FirstComponent(std::u16string_view path) {
    std::vector<std::u16string> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && (path[i] == u'\\' || path[i] == u'/')) ++i;
        const size_t start = i;
        while (i < path.size() && path[i] != u'\\' && path[i] != u'/') ++i;
        const std::u16string part(path.substr(start, i - start));
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return parts.empty() ? std::u16string() : parts.front();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Layout layout;
    if (size == 0) return 0;
    const bool followLink = data[0] & 1;
    const std::u16string path = (data[0] & 2) ? fuzz::Utf16(data + 1, size - 1) : fuzz::Utf8(data + 1, size - 1);
    device::ResolvedPath r;
    if (!device::ResolvePath(path, &r, followLink)) return 0;

    if (!layout.Reachable(r.host))
        fuzz::Broken("an accepted path lies outside the device or in the layer's own folder");
    if (r.exists && !r.isLink) {
        // Every link on the way was followed: what opens is what the path names.
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(r.host, ec);
        if (ec || real != r.host) fuzz::Broken("an accepted path still goes through a link");
    }
    // Nothing on a card or in a mapped folder leads out of it.
    const std::u16string first = FirstComponent(path);
    const fs::path kept = EqualNoCase(first, u"Storage Card") ? layout.card
                          : EqualNoCase(first, u"Docs")       ? layout.docs
                          : EqualNoCase(first, u"SD Card")    ? layout.root / "SD Card"
                                                              : layout.root;
    if (!Within(r.host, kept)) fuzz::Broken("a path led out of its card or mapped folder");
    if (r.exists) {
        const std::u16string again = device::HandheldPath(r.host);
        device::ResolvedPath second;
        if (again.empty() || !device::ResolvePath(again, &second, followLink) || second.host != r.host)
            fuzz::Broken("an accepted path does not name itself again by its handheld form");
    }
    return 0;
}
