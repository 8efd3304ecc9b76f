// Work on worker threads, handed back in order. The jobs wait in the order
// given (order_); a worker takes the first that no one has taken (todo_),
// runs it and marks it ready; the caller hands the ready ones at the front
// back.
#include "base/workqueue.h"

#include <algorithm>

namespace {
// The live queues, made and ended on the program's own thread.
workqueue *live = nullptr;
} // namespace

workqueue::workqueue(size_t perworker) {
    next_ = live;
    if (live) live->prev_ = this;
    live = this;
    // The caller makes the jobs meanwhile: a worker for each other processor.
    const unsigned cores = std::min(std::thread::hardware_concurrency(), 16u);
    if (cores <= 1) return;
    try {
        for (unsigned i = 0; i + 1 < cores; i++)
            workers_.emplace_back([this, i] { work(i); });
    } catch (const std::exception &) {
        // No more threads to be had: those there are do the work.
    }
    most_ = std::max<size_t>(1, perworker * workers_.size());
}

workqueue::~workqueue() {
    stop();
    if (prev_) prev_->next_ = next_;
    if (next_) next_->prev_ = prev_;
    if (live == this) live = next_;
}

void workqueue::stop() {
    {
        std::lock_guard<std::mutex> l(m_);
        stop_ = true;
        failed_ = true;
        todo_.clear();
    }
    wake_.notify_all();
    ready_.notify_all();
    for (std::thread &t : workers_)
        t.join();
    workers_.clear();
}

void stopworkers() {
    for (workqueue *q = live; q; q = q->next_)
        q->stop();
}

void workqueue::work(unsigned worker) {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
        wake_.wait(l, [this] { return stop_ || !todo_.empty(); });
        if (stop_) return;
        std::shared_ptr<job> j = todo_.front();
        todo_.pop_front();
        l.unlock();
        j->run(worker);
        l.lock();
        j->ready = true;
        ready_.notify_all();
    }
}

bool workqueue::drain(bool all) {
    for (;;) {
        std::shared_ptr<job> j;
        {
            std::unique_lock<std::mutex> l(m_);
            if (stop_) return false;
            if (order_.empty()) return true;
            if (!order_.front()->ready) {
                if (!all && order_.size() < most_) return true;
                ready_.wait(l, [this] { return stop_ || order_.front()->ready; });
                if (stop_) return false;
            }
            j = order_.front();
            order_.pop_front();
        }
        if (!j->back()) {
            failed_ = true;
            return false;
        }
    }
}

bool workqueue::add(runfn run, backfn back) {
    if (failed_) return false;
    if (workers_.empty()) {
        // No workers: the caller's thread does the work.
        if (stop_) return false;
        run(0);
        if (!back()) failed_ = true;
        return !failed_;
    }
    auto j = std::make_shared<job>();
    j->run = std::move(run);
    j->back = std::move(back);
    {
        std::lock_guard<std::mutex> l(m_);
        order_.push_back(j);
        todo_.push_back(j);
    }
    wake_.notify_one();
    return drain(false);
}

bool workqueue::finish() {
    if (failed_) return false;
    return drain(true);
}
