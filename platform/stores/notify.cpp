// Delivering other handles' changes to the windows that asked for them.
//
// Every write logs its change in the store file in the same transaction, then
// writes the file's stamp (store_file.cpp). One thread per process blocks on
// inotify over the stamps of the files it watches; when one changes it reads
// the log past what each watching handle has seen, in seq (commit) order, and
// posts WM_DBNOTIFICATION to the handle's window, skipping the handle's own
// changes. No polling: the thread sleeps until a stamp is written.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <set>
#include <thread>

#include "platform/stores/state.h"

namespace stores {
namespace {

constexpr const char kChanges[] =
    "SELECT seq, kind, oid, origin FROM changes WHERE seq>?1 AND db=?2 ORDER BY seq LIMIT 512";

struct Watcher {
    int fd = -1;
    std::map<std::string, int> stamps;  // stamp path -> watch descriptor
    std::vector<std::weak_ptr<DbHandle>> handles;
    bool started = false;
};

// Guarded by Lock().
Watcher& W() {
    static Watcher* w = new Watcher;
    return *w;
}

std::mutex& NotesLock() {
    static std::mutex* mu = new std::mutex;
    return *mu;
}
// Notifications handed out and not yet freed, so a bad or second free is refused.
std::set<CENOTIFICATION*>& Outstanding() {
    static auto* s = new std::set<CENOTIFICATION*>;
    return *s;
}

// Posts what each handle has not seen. Under Lock().
void Deliver() {
    Watcher& w = W();
    std::vector<std::weak_ptr<DbHandle>> live;
    for (auto& weak : w.handles) {
        auto h = weak.lock();
        if (!h) continue;
        live.push_back(weak);
        if (!h->store || h->store->detached || !h->request) continue;
        StoreFile& f = *h->store->file;
        for (bool more = true; more;) {
            more = false;
            int rc = SQLITE_OK;
            StoreFile::Stmt st = f.Get(kChanges, &rc);
            if (!st) break;
            st.Int(1, h->seenSeq);
            st.Int(2, h->db);
            int rows = 0;
            while ((rc = st.Step()) == SQLITE_ROW) {
                ++rows;
                h->seenSeq = st.ColInt(0);
                if (st.ColInt(3) == h->origin) continue;
                auto* n = new CENOTIFICATION{};
                n->dwSize = sizeof(CENOTIFICATION);
                n->dwParam = h->request->dwParam;
                n->uType = UINT(st.ColInt(1));
                n->guid = h->store->guid;
                n->oid = CEOID(st.ColInt(2));
                n->oidParent = h->db;
                {
                    std::lock_guard nl(NotesLock());
                    Outstanding().insert(n);
                }
                if (!PostMessageW(h->request->hwnd, WM_DBNOTIFICATION, 0, reinterpret_cast<LPARAM>(n))) {
                    std::lock_guard nl(NotesLock());
                    Outstanding().erase(n);
                    delete n;
                }
            }
            more = rows == 512;
        }
    }
    w.handles = std::move(live);
}

void Run(int fd) {
    alignas(struct inotify_event) char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        std::lock_guard lock(Lock());
        Deliver();
    }
}

}  // namespace

void Watch(const std::shared_ptr<DbHandle>& handle) {
    Watcher& w = W();
    if (w.fd < 0) {
        w.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (w.fd < 0) return;
    }
    const std::filesystem::path stamp = handle->store->file->StampPath();
    if (!w.stamps.count(stamp.string())) {
        int fd = ::open(stamp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        int wd = ::inotify_add_watch(w.fd, stamp.c_str(), IN_MODIFY);
        if (wd < 0) return;
        w.stamps[stamp.string()] = wd;
    }
    w.handles.push_back(handle);
    if (!w.started) {
        w.started = true;
        // Lives as long as the process; it holds nothing that needs tearing down.
        std::thread(Run, w.fd).detach();
    }
}

}  // namespace stores

BOOL CeFreeNotification(PCENOTIFYREQUEST, PCENOTIFICATION notification) {
    using namespace stores;
    std::lock_guard nl(NotesLock());
    if (!notification || !Outstanding().erase(notification)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    delete notification;
    return TRUE;
}
