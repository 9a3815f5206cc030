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

struct Job {
    std::string path;  // absolute: the folder the save was asked in
    std::string name;  // as the caller gave it, for messages
    std::string contents;
    bool setAside;
};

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

    static void Write(const Job& job)
    {
        if (job.setAside) {
            const std::string aside = job.path + ".bak";
            if (std::rename(job.path.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
                std::fprintf(stderr, "%s: cannot be set aside as %s.bak (%s); not saved\n",
                             job.name.c_str(), job.name.c_str(), std::strerror(errno));
                return;
            }
        }
        if (!WriteFileAtomically(job.path, job.contents))
            std::fprintf(stderr, "%s: cannot be written; not saved\n", job.name.c_str());
    }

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
