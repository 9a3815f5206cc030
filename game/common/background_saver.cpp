#include "common/background_saver.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "win/regular_file.h"

namespace background_saver {
namespace {

// Renames what stands at path to its backup name (*kept), replacing the
// oldest backup when every name is taken. Nothing at path is no failure.
bool SetAside(const std::string& path, std::string* kept, std::string* why)
{
    const std::string name = BackupName(path);
    if (std::rename(path.c_str(), name.c_str()) == 0) {
        *kept = name;
        return true;
    }
    if (errno == ENOENT)
        return true;
    *why = std::strerror(errno);
    return false;
}

struct Job {
    std::string path;  // absolute: the folder the save was asked in
    std::string name;  // as the caller gave it, for messages
    std::string contents;
    bool setAside;
};

// Saves at once; `name` is the file as the caller named it, for messages.
void Store(const std::string& path, const std::string& name, const std::string& contents,
           bool setAside)
{
    // The new file is whole on the disk before the old one leaves its
    // name: a save that fails (a full disk) leaves both as they were.
    StagedFile staged;
    std::string why;
    if (!StageFile(path, contents, &staged, &why)) {
        std::fprintf(stderr, "%s: cannot be written (%s); not saved\n", name.c_str(), why.c_str());
        return;
    }
    std::string kept;
    if (setAside && !SetAside(staged.target, &kept, &why)) {
        DiscardStagedFile(staged);
        std::fprintf(stderr, "%s: cannot be set aside (%s); not saved\n", name.c_str(),
                     why.c_str());
        return;
    }
    if (!CommitStagedFile(staged, &why)) {
        std::fprintf(stderr, "%s: cannot be written (%s); not saved\n", name.c_str(), why.c_str());
        return;
    }
    if (!kept.empty()) {
        // Named as the caller named the file, where it was not a link.
        if (staged.target == path)
            kept = name + kept.substr(path.size());
        std::fprintf(stderr, "%s: the list it held is kept as %s\n", name.c_str(), kept.c_str());
    }
}

// One worker for the program, started by the first save and joined at exit
// after the last queued save is written.
class Worker {
public:
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void Add(Job job)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(job));
        ++asked_;
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
        wake_.notify_all();
    }

    void Flush()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const unsigned long long target = asked_;
        idle_.wait(lock, [&] { return done_ >= target; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;  // stopping, and everything is written
            Job job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            Write(job);
            lock.lock();
            ++done_;
            idle_.notify_all();
        }
    }

    static void Write(const Job& job) { Store(job.path, job.name, job.contents, job.setAside); }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    unsigned long long asked_ = 0, done_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

Worker& TheWorker()
{
    static Worker worker;
    return worker;
}

}  // namespace

void SaveNow(const std::string& path, const std::string& contents, bool setAside)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    Store(error ? path : absolute.string(), path, contents, setAside);
}

std::string BackupName(const std::string& path)
{
    std::string oldest;
    std::filesystem::file_time_type oldestTime;
    for (int n = 0; n <= kMaxBackups; ++n) {
        const std::string name = path + ".bak" + (n == 0 ? "" : "." + std::to_string(n));
        std::error_code error;
        const auto status = std::filesystem::symlink_status(name, error);
        if (status.type() == std::filesystem::file_type::not_found)
            return name;
        const auto time = std::filesystem::last_write_time(name, error);
        if (oldest.empty() || (!error && time < oldestTime)) {
            oldest = name;
            oldestTime = error ? oldestTime : time;
        }
    }
    return oldest;
}

void Save(const std::string& path, const std::string& contents, bool setAside)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    TheWorker().Add({error ? path : absolute.string(), path, contents, setAside});
}

void Flush()
{
    TheWorker().Flush();
}

}  // namespace background_saver
