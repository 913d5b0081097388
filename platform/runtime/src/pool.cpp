// Thread pools: functions queued to worker threads. Workers are detached, so a worker still
// waiting on the GUI thread (a message box) when the program ends does not hold up its exit.
#include "core.h"
#include "rt_internal.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace rt {
namespace {

struct Job {
    ThreadFunctionPtr fn;
    void *data;
};

struct Pool {
    int maxThreads = 1;
    int running = 0;
    std::deque<Job> queue;
};

std::mutex g_mutex;
std::map<int, Pool> g_pools;
int g_nextPool = 1;
int g_nextFunction = 1;
int g_unfinished = 0;  // queued or running, over all pools

void work(int poolHandle)
{
    for (;;) {
        Job job;
        {
            std::lock_guard lock(g_mutex);
            Pool &pool = g_pools[poolHandle];
            if (pool.queue.empty()) {
                --pool.running;
                return;
            }
            job = pool.queue.front();
            pool.queue.pop_front();
        }
        job.fn(job.data);
        std::lock_guard lock(g_mutex);
        --g_unfinished;
    }
}

}  // namespace

int poolFunctionsUnfinished()
{
    std::lock_guard lock(g_mutex);
    return g_unfinished;
}

}  // namespace rt

using namespace rt;

int CmtNewThreadPool(int maxThreads, int *poolHandle)
{
    if (!poolHandle) return RT_ERR_BAD_VALUE;
    std::lock_guard lock(g_mutex);
    int handle = g_nextPool++;
    g_pools[handle].maxThreads = maxThreads > 0 ? maxThreads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    *poolHandle = handle;
    return 0;
}

int CmtScheduleThreadPoolFunction(int poolHandle, ThreadFunctionPtr fn, void *functionData, int *functionId)
{
    if (!fn) return RT_ERR_BAD_VALUE;
    ensureApplication();  // workers hand pop-ups to the GUI thread
    std::lock_guard lock(g_mutex);
    auto it = g_pools.find(poolHandle);
    if (it == g_pools.end()) return RT_ERR_BAD_VALUE;
    Pool &pool = it->second;
    pool.queue.push_back({fn, functionData});
    ++g_unfinished;
    if (functionId) *functionId = g_nextFunction;
    ++g_nextFunction;
    if (pool.running < pool.maxThreads) {
        ++pool.running;
        std::thread(work, poolHandle).detach();
    }
    return 0;
}
