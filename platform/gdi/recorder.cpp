// The drawing recorder tests read.
#include <atomic>
#include <mutex>

#include "platform/gdi/recorder.h"

namespace {
// The atomic flag lets RecorderOn be polled without the mutex, and Record reads it again under the
// lock.
std::atomic<bool> on{false};
// Function-local statics are built on first use.
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
std::vector<gdi::testing::DrawRecord>& Records() {
    static std::vector<gdi::testing::DrawRecord> r;
    return r;
}
}  // namespace

namespace gdi::detail {
bool RecorderOn() { return on.load(std::memory_order_relaxed); }
void Record(gdi::testing::DrawRecord rec) {
    std::lock_guard lock(Mutex());
    if (on) Records().push_back(std::move(rec));
}
}  // namespace gdi::detail

namespace gdi::testing {
void StartRecording() {
    std::lock_guard lock(Mutex());
    // Old records are cleared before the flag turns on.
    Records().clear();
    on = true;
}
void StopRecording() { on = false; }
bool Recording() { return on; }
std::vector<DrawRecord> TakeRecords() {
    std::lock_guard lock(Mutex());
    std::vector<DrawRecord> out;
    // The swap leaves the store empty but does not change whether recording is on.
    out.swap(Records());
    return out;
}
std::vector<std::u16string> RecordedTexts() {
    std::lock_guard lock(Mutex());
    std::vector<std::u16string> out;
    // Unlike TakeRecords, this copies the texts and keeps the records.
    for (auto& r : Records())
        if (r.kind == DrawKind::Text) out.push_back(r.text);
    return out;
}
}  // namespace gdi::testing
