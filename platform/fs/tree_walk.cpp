// The parallel folder walk: workers with their own task queues that steal from each other when idle.
#include "platform/fs/tree_walk.h"
#include "platform/fs/open_folder.h"
#include "platform/concurrency/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace files {

namespace {

// A folder that was read and whose subfolders are still to be opened through its descriptor
// (openat resolves one name, where a whole path would be looked up again component by component).
// Closed when the last subfolder task that needs it is gone.
struct OpenFolder {
    OpenFolder(int fd, std::atomic<std::size_t>& count) : descriptor(fd), openCount(count) {
        openCount.fetch_add(1, std::memory_order_relaxed);
    }
    ~OpenFolder() {
        ::close(descriptor);
        openCount.fetch_sub(1, std::memory_order_relaxed);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int descriptor;
    std::atomic<std::size_t>& openCount;
};

struct Task {
    std::shared_ptr<OpenFolder> parent; // none: open by the whole path
    std::string path;
    std::size_t nameOffset = 0; // start of the last component in `path`
    int openedDescriptor = -1;  // the root, opened before the walk starts
};

std::atomic<void (*)(const std::string&)> beforeOpeningFolder{nullptr};

// Opens a folder without following a link in its last component.
int openFolder(int parent, const char* name) {
    return openFolderKeepingAccessTime(parent, name, O_NOFOLLOW);
}

EntryKind kindOf(unsigned char type) {
    switch (type) {
    case DT_DIR:
        return EntryKind::directory;
    case DT_REG:
        return EntryKind::regular;
    case DT_LNK:
        return EntryKind::symlink;
    default:
        return EntryKind::other;
    }
}

EntryKind kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return EntryKind::directory;
    if (S_ISREG(mode))
        return EntryKind::regular;
    if (S_ISLNK(mode))
        return EntryKind::symlink;
    return EntryKind::other;
}

// Folders kept open for their subfolders at most; past it, subfolders are opened by their path.
// Depth-first order keeps the number small (about the depth per worker); this is the guard for
// trees so deep that it would not be.
std::size_t openFolderLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return std::clamp<std::size_t>(limit.rlim_cur / 2, 16, 4096);
}

class Walker {
public:
    Walker(const std::function<bool(const TreeEntry&)>& visit, std::size_t threads)
        : visit_(visit), queues_(threads), openFolderLimit_(openFolderLimit()) {}

    TreeWalkResult run(Task root) {
        pending_ = 1;
        queued_ = 1;
        queues_[0].tasks.push_back(std::move(root));
        std::vector<std::thread> helpers;
        helpers.reserve(queues_.size() - 1);
        for (std::size_t w = 1; w < queues_.size(); ++w)
            helpers.emplace_back([this, w] { work(w); });
        work(0);
        for (std::thread& t : helpers)
            t.join();
        if (error_)
            std::rethrow_exception(error_);
        return TreeWalkResult{folders_.load(), entries_.load(), std::move(unreadable_)};
    }

    int rootError() const { return rootError_; }

private:
    // Each queue on its own cache line: workers touch their own far more often than others'.
    struct alignas(64) Queue {
        std::mutex mutex;
        std::deque<Task> tasks;
    };

    void work(std::size_t w) {
        std::vector<Task> found;
        std::vector<char> buffer(32 * 1024);
        for (;;) {
            Task task;
            if (take(w, task)) {
                if (!stop_.load(std::memory_order_relaxed))
                    readFolder(std::move(task), w, found, buffer);
                finish();
                continue;
            }
            std::unique_lock lock(idleMutex_);
            if (pending_.load() == 0 || stop_.load())
                return;
            sleepers_.fetch_add(1);
            idle_.wait(lock, [&] { return queued_.load() > 0 || pending_.load() == 0 || stop_.load(); });
            sleepers_.fetch_sub(1);
        }
    }

    // The newest task of one's own queue (depth first: few folders stay open), else the oldest
    // of another worker's (the largest piece of work it has).
    bool take(std::size_t w, Task& task) {
        if (queued_.load() == 0)
            return false;
        {
            Queue& own = queues_[w];
            std::lock_guard lock(own.mutex);
            if (!own.tasks.empty()) {
                task = std::move(own.tasks.back());
                own.tasks.pop_back();
                queued_.fetch_sub(1);
                return true;
            }
        }
        for (std::size_t i = 1; i < queues_.size(); ++i) {
            Queue& other = queues_[(w + i) % queues_.size()];
            std::lock_guard lock(other.mutex);
            if (!other.tasks.empty()) {
                task = std::move(other.tasks.front());
                other.tasks.pop_front();
                queued_.fetch_sub(1);
                return true;
            }
        }
        return false;
    }

    void finish() {
        if (pending_.fetch_sub(1) == 1) {
            std::lock_guard lock(idleMutex_);
            idle_.notify_all();
        }
    }

    void fail(std::exception_ptr error) {
        std::lock_guard lock(idleMutex_);
        if (!error_)
            error_ = std::move(error);
        stop_.store(true);
        idle_.notify_all();
    }

    void readFolder(Task task, std::size_t w, std::vector<Task>& found, std::vector<char>& buffer) {
        const bool isRoot = task.openedDescriptor >= 0;
        int fd = task.openedDescriptor;
        if (!isRoot) {
            if (const auto hook = beforeOpeningFolder.load(std::memory_order_relaxed))
                hook(task.path);
            fd = task.parent ? openFolder(task.parent->descriptor, task.path.c_str() + task.nameOffset)
                             : openFolder(AT_FDCWD, task.path.c_str());
            task.parent.reset();
            if (fd < 0) {
                noteUnreadable(false, task.path, errno);
                return;
            }
        }
        auto folder = std::make_shared<OpenFolder>(fd, openFolders_);
        folders_.fetch_add(1, std::memory_order_relaxed);

        const std::string& path = task.path;
        const bool endsWithSlash = !path.empty() && path.back() == '/';
        std::size_t entries = 0;
        found.clear();
        // The entries come straight from getdents64 into this worker's buffer: fdopendir would
        // add an fstat, two fcntl calls and an allocation per folder.
        try {
            for (;;) {
                const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
                if (n <= 0) {
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n < 0)
                        noteUnreadable(isRoot, path, errno);
                    break;
                }
                for (ssize_t offset = 0; offset < n;) {
                    const auto* e = reinterpret_cast<const dirent64*>(buffer.data() + offset);
                    offset += e->d_reclen;
                    const char* name = e->d_name;
                    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                        continue;
                    EntryKind kind = kindOf(e->d_type);
                    if (e->d_type == DT_UNKNOWN) {
                        struct stat st {};
                        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                            continue; // gone since the folder was read
                        kind = kindOf(st.st_mode);
                    }
                    ++entries;
                    const std::string_view nameView(name);
                    const bool descend = visit_(TreeEntry{fd, path, nameView, kind, w});
                    if (kind == EntryKind::directory && descend) {
                        Task child;
                        child.path.reserve(path.size() + 1 + nameView.size());
                        child.path.append(path);
                        if (!endsWithSlash)
                            child.path.push_back('/');
                        child.nameOffset = child.path.size();
                        child.path.append(nameView);
                        found.push_back(std::move(child));
                    }
                }
            }
        } catch (...) {
            fail(std::current_exception());
        }
        entries_.fetch_add(entries, std::memory_order_relaxed);

        if (!found.empty() && !stop_.load(std::memory_order_relaxed)) {
            if (openFolders_.load(std::memory_order_relaxed) <= openFolderLimit_)
                for (Task& child : found)
                    child.parent = folder;
            push(w, found);
        }
    }

    // Rare, so one list under a lock serves all workers.
    void noteUnreadable(bool isRoot, const std::string& path, int error) {
        if (isRoot) {
            rootError_ = error;
            return;
        }
        std::lock_guard lock(unreadableMutex_);
        unreadable_.push_back(UnreadableFolder{path, error});
    }

    void push(std::size_t w, std::vector<Task>& tasks) {
        const std::size_t n = tasks.size();
        pending_.fetch_add(n);
        {
            Queue& own = queues_[w];
            std::lock_guard lock(own.mutex);
            for (Task& t : tasks)
                own.tasks.push_back(std::move(t));
        }
        queued_.fetch_add(n);
        tasks.clear();
        // A sleeper checks `queued_` under the idle mutex after announcing itself, so either it
        // sees the new tasks or this sees the sleeper.
        // One sleeper per new task: waking them all would have most find nothing to take.
        if (const std::size_t sleeping = sleepers_.load(); sleeping > 0) {
            std::lock_guard lock(idleMutex_);
            for (std::size_t i = std::min(n, sleeping); i > 0; --i)
                idle_.notify_one();
        }
    }

    const std::function<bool(const TreeEntry&)>& visit_;
    // Before the queues: tasks left in them at a stop still release their folders into it.
    std::atomic<std::size_t> openFolders_{0};
    std::vector<Queue> queues_;
    const std::size_t openFolderLimit_;

    std::atomic<std::size_t> pending_{0}; // tasks queued or being read
    std::atomic<std::size_t> queued_{0};
    std::atomic<std::size_t> sleepers_{0};
    std::atomic<bool> stop_{false};
    std::mutex idleMutex_;
    std::condition_variable idle_;
    std::exception_ptr error_;
    int rootError_ = 0;

    std::atomic<std::size_t> folders_{0};
    std::atomic<std::size_t> entries_{0};
    std::mutex unreadableMutex_;
    std::vector<UnreadableFolder> unreadable_;
};

} // namespace

void testing::setBeforeOpeningFolder(void (*hook)(const std::string& path)) {
    beforeOpeningFolder.store(hook);
}

std::size_t defaultWalkThreads() {
    return concurrency::hardwareThreads();
}

TreeWalkResult walkTree(const Path& root, const std::function<bool(const TreeEntry&)>& visit,
                        std::size_t threads) {
    // The root itself may be a link: it is the folder the caller chose.
    const int fd = openFolderKeepingAccessTime(AT_FDCWD, root.string().c_str());
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), root.string());
    // A folder that lists its names but may not be searched gives entries that can be neither
    // opened nor looked at: it is as unreadable as one that cannot be listed.
    if (::faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), root.string());
    }

    Task task;
    task.path = root.string();
    while (task.path.size() > 1 && task.path.back() == '/')
        task.path.pop_back();
    task.openedDescriptor = fd;
    Walker walker(visit, threads == 0 ? defaultWalkThreads() : threads);
    const TreeWalkResult result = walker.run(std::move(task));
    if (walker.rootError() != 0)
        throw std::system_error(walker.rootError(), std::generic_category(), root.string());
    return result;
}

} // namespace files
