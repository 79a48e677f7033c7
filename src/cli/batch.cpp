#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace velmo::cli {

namespace {

// How far past the last emitted index work may go: enough to keep every worker busy while one
// slow file holds up the output, little enough that the waiting results stay small.
constexpr size_t ahead_limit = 512;

}  // namespace

unsigned default_jobs() { return std::max(1u, std::thread::hardware_concurrency()); }

void run_in_order(size_t count, unsigned jobs, const std::function<void(size_t, unsigned)>& work, const std::function<void(size_t)>& emit)
{
    jobs = static_cast<unsigned>(std::clamp<size_t>(jobs, 1, std::max<size_t>(count, 1)));
    if (jobs == 1) {
        for (size_t i = 0; i < count; ++i) {
            work(i, 0);
            emit(i);
        }
        return;
    }

    // Files take a few microseconds each: a lock and a wake-up per file would cost as much as the
    // file. Indices are handed out by one counter and each result is published by its own flag.
    // The calling thread is one of the workers: between emits it takes files itself, so `jobs`
    // threads share `jobs` cores and a thread sleeps (and is woken) only when it has nothing to do.
    std::atomic<size_t> next_to_take = 0;
    std::atomic<size_t> emitted = 0;  // every index below this was emitted
    std::atomic<bool> stop = false;
    std::vector<std::atomic<bool>> done(count);
    std::vector<std::exception_ptr> failures(count);  // written before its done flag is set

    auto run_work = [&](size_t index, unsigned worker) {
        try {
            work(index, worker);
        } catch (...) {
            failures[index] = std::current_exception();
        }
        done[index].store(true, std::memory_order_release);
        done[index].notify_one();
    };
    auto worker_loop = [&](unsigned worker) {
        for (;;) {
            const size_t index = next_to_take.fetch_add(1);
            if (index >= count)
                return;
            for (size_t seen = emitted.load(); !stop.load() && index >= seen + ahead_limit; seen = emitted.load())
                emitted.wait(seen);
            if (stop.load())
                return;
            run_work(index, worker);
        }
    };
    // The calling thread never waits for the distance ahead (it is the one that shortens it), so
    // it takes an index only when one is left within it.
    auto take_within_limit = [&](size_t next_emit) -> std::optional<size_t> {
        size_t index = next_to_take.load();
        while (index < count && index < next_emit + ahead_limit) {
            if (next_to_take.compare_exchange_weak(index, index + 1))
                return index;
        }
        return std::nullopt;
    };

    std::vector<std::jthread> workers;
    auto stop_workers = [&] {
        stop.store(true);
        // Wakes the workers held back by the distance ahead; they see stop and end.
        emitted.store(count + ahead_limit);
        emitted.notify_all();
        workers.clear();  // joins
    };

    try {
        const unsigned caller = jobs - 1;
        for (unsigned worker = 0; worker < caller; ++worker)
            workers.emplace_back(worker_loop, worker);
        for (size_t i = 0; i < count;) {
            if (done[i].load(std::memory_order_acquire)) {
                if (failures[i])
                    std::rethrow_exception(failures[i]);
                emit(i);
                emitted.store(++i);
                emitted.notify_all();
            } else if (auto index = take_within_limit(i)) {
                run_work(*index, caller);
            } else {
                done[i].wait(false, std::memory_order_acquire);
            }
        }
    } catch (...) {
        stop_workers();
        throw;
    }
    stop_workers();
}

}  // namespace velmo::cli
