// Work spread over the processor's other cores and taken back in order: each
// job runs on one of a few worker threads while the caller goes on, and its
// result is handed back on the caller's own thread in the order the jobs
// were added. The workers only compute; whatever reaches the system (a file
// written) is done by the caller when a job comes back, so that the program's
// calls of the system keep their order and their one thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class workqueue {
  public:
    // A job: run on a worker (worker: its number, from 0, for state of the
    // worker's own), then back on the caller's thread; false from back
    // stops the queue.
    using runfn = std::function<void(unsigned worker)>;
    using backfn = std::function<bool()>;

    // A worker for every other processor (none with one processor: each
    // job then runs in add, on the caller's thread); perworker jobs on the
    // way for each before add waits, so that memory stays bounded.
    explicit workqueue(size_t perworker = 3);
    // Lets the workers go; what is still queued is dropped.
    ~workqueue();
    workqueue(const workqueue &) = delete;
    workqueue &operator=(const workqueue &) = delete;

    // The workers' number: the highest worker number plus one (1 without
    // workers, for the caller's thread).
    unsigned workers() const { return workers_.empty() ? 1 : unsigned(workers_.size()); }
    // Queues a job and hands back those done, waiting while too many are on
    // the way. False once a back has returned false.
    bool add(runfn run, backfn back);
    // Waits for every job and hands them back; false as for add.
    bool finish();
    // Drops what is queued and lets the workers go once the jobs they run
    // are done; add and finish fail from then on.
    void stop();

  private:
    friend void stopworkers();
    struct job {
        runfn run;
        backfn back;
        bool ready = false;
    };
    void work(unsigned worker);
    bool drain(bool all);

    std::mutex m_;
    std::condition_variable wake_, ready_;
    std::deque<std::shared_ptr<job>> order_; // every job not handed back
    std::deque<std::shared_ptr<job>> todo_;  // those no worker has taken
    std::vector<std::thread> workers_;
    size_t most_ = 1;
    bool stop_ = false, failed_ = false;
    workqueue *prev_ = nullptr, *next_ = nullptr; // the live queues
};

// Stops the workers of every live queue (stop): for a run that ends at
// once (an interrupt), whose exit must find no worker still reading what
// it ends.
void stopworkers();
