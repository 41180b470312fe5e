#include "platform/kernel/fault.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace fault {
namespace {

struct Armed {
    int nth = 0;    // 0: every call
    int calls = 0;  // calls counted since it was armed
};

struct Faults {
    std::mutex mu;
    std::map<std::string, Armed, std::less<>> points;
    bool loaded = false;
    // Loaded and nothing armed: a check needs no lock (the usual case, and
    // services check on every call).
    std::atomic<bool> quiet = false;

    // The environment's points, read once.
    void Load() {
        if (loaded) return;
        loaded = true;
        const char* env = std::getenv("SUITE_FAULTS");
        if (!env) return;
        std::string_view rest(env);
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::string_view item = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            size_t colon = item.find(':');
            Armed a;
            if (colon != std::string_view::npos) {
                int n = 0;
                for (char c : item.substr(colon + 1)) {
                    if (c < '0' || c > '9' || n > 1000000) {
                        n = -1;
                        break;
                    }
                    n = n * 10 + (c - '0');
                }
                if (n <= 0) continue;  // malformed: ignored rather than failing everything
                a.nth = n;
                item = item.substr(0, colon);
            }
            if (!item.empty()) points[std::string(item)] = a;
        }
    }
};

Faults& F() {
    static Faults* f = new Faults;
    return *f;
}

}  // namespace

void Arm(std::string_view point, int nth) {
    Faults& f = F();
    std::lock_guard lock(f.mu);
    f.Load();
    f.points[std::string(point)] = Armed{nth < 0 ? 0 : nth, 0};
    f.quiet = false;
}

void Clear() {
    Faults& f = F();
    std::lock_guard lock(f.mu);
    f.loaded = false;  // the environment's list is read again at the next check
    f.points.clear();
    f.quiet = false;
}

bool Hit(std::string_view point) {
    Faults& f = F();
    if (f.quiet.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(f.mu);
    f.Load();
    if (f.points.empty()) f.quiet.store(true, std::memory_order_release);
    auto it = f.points.find(point);
    if (it == f.points.end()) return false;
    Armed& a = it->second;
    ++a.calls;
    return a.nth == 0 || a.calls == a.nth;
}

}  // namespace fault
