// Handing work to the loop thread from every thread the layer has: the loop
// thread itself, command workers, and any of them while no loop runs (before
// the start and during the clean-up after the loop). Posting must return at
// once and the task must run later, on the thread that runs the context.

// The queue is private to the web-view layer; this test drives it directly.
#include "core/main_queue.hpp"

#include <glib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using webshell::MainQueue;

struct Ran {
    std::string task;
    std::thread::id thread;
};

// Everything a scenario touches; shared with its thread so that a scenario
// that hangs keeps it alive rather than leaving the thread with freed memory.
struct Scenario {
    MainQueue queue;
    std::mutex mutex;
    std::vector<Ran> ran;
    std::thread::id loop_thread;

    void record(std::string task)
    {
        std::lock_guard guard(mutex);
        ran.push_back({std::move(task), std::this_thread::get_id()});
    }
    std::vector<Ran> ran_so_far()
    {
        std::lock_guard guard(mutex);
        return ran;
    }
};

// Runs `steps` on a thread of its own and waits for it at most 5 s, so that a
// hand-off that deadlocks fails the test instead of stopping the run.
bool finishes(const std::shared_ptr<Scenario>& scenario, std::function<void(Scenario&)> steps)
{
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread([scenario, steps = std::move(steps), done] {
        scenario->loop_thread = std::this_thread::get_id();
        steps(*scenario);
        done->set_value();
    }).detach();
    return finished.wait_for(5s) == std::future_status::ready;
}


std::vector<std::string> names_of(const std::vector<Ran>& ran)
{
    std::vector<std::string> names;
    for (const auto& entry : ran) names.push_back(entry.task);
    return names;
}

TEST(MainQueue, APostFromTheLoopThreadRunsAfterTheCurrentTaskNotInsideIt)
{
    auto scenario = std::make_shared<Scenario>();
    ASSERT_TRUE(finishes(scenario, [](Scenario& s) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        // A source of the loop's own, like a web-engine signal handler that answers a call.
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
            auto& [s, loop] = *static_cast<std::pair<Scenario*, GMainLoop*>*>(data);
            s->queue.post([s = s, loop = loop] {
                s->queue.post([s, loop] {
                    s->record("posted from a posted task");
                    g_main_loop_quit(loop);
                });
                s->record("posted from a handler");
            });
            s->record("handler");
            return G_SOURCE_REMOVE;
        }, new std::pair<Scenario*, GMainLoop*>(&s, loop), [](gpointer data) {
            delete static_cast<std::pair<Scenario*, GMainLoop*>*>(data);
        });
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    })) << "posting from the loop thread did not come back";

    const auto ran = scenario->ran_so_far();
    EXPECT_EQ(names_of(ran), (std::vector<std::string>{"handler", "posted from a handler", "posted from a posted task"}));
    for (const auto& entry : ran) EXPECT_EQ(entry.thread, scenario->loop_thread) << entry.task;
}

TEST(MainQueue, PostsFromWorkersRunOnTheLoopThreadInEachWorkersOrder)
{
    constexpr int workers = 6;
    constexpr int posts = 200;
    auto scenario = std::make_shared<Scenario>();
    ASSERT_TRUE(finishes(scenario, [](Scenario& s) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        std::vector<std::thread> threads;
        for (int worker = 0; worker < workers; ++worker)
            threads.emplace_back([&s, worker] {
                for (int post = 0; post < posts; ++post)
                    s.queue.post([&s, worker, post] { s.record(std::to_string(worker) + ":" + std::to_string(post)); });
            });
        std::thread([&s, &threads, loop] {
            for (auto& thread : threads) thread.join();
            s.queue.post([loop] { g_main_loop_quit(loop); });
        }).detach();
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    })) << "posting from workers did not come back";

    const auto ran = scenario->ran_so_far();
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(workers * posts));
    std::vector<int> next(workers, 0);
    for (const auto& entry : ran) {
        EXPECT_EQ(entry.thread, scenario->loop_thread);
        const int worker = std::stoi(entry.task);
        EXPECT_EQ(entry.task, std::to_string(worker) + ":" + std::to_string(next[worker]++));
    }
}

TEST(MainQueue, PostsWhileNoLoopRunsWaitForTheLoop)
{
    auto scenario = std::make_shared<Scenario>();
    std::vector<Ran> before_the_loop;
    ASSERT_TRUE(finishes(scenario, [&before_the_loop](Scenario& s) {
        // From this thread, which will run the loop, and from a worker, both before it starts.
        s.queue.post([&s] { s.record("posted by the loop thread before the loop"); });
        std::thread([&s] { s.queue.post([&s] { s.record("posted by a worker before the loop"); }); }).join();
        before_the_loop = s.ran_so_far();
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        s.queue.post([loop] { g_main_loop_quit(loop); });
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    })) << "posting while no loop runs did not come back";

    EXPECT_TRUE(before_the_loop.empty()) << "a task ran on the posting thread: " << before_the_loop.front().task;
    const auto ran = scenario->ran_so_far();
    EXPECT_EQ(names_of(ran), (std::vector<std::string>{"posted by the loop thread before the loop",
                                                       "posted by a worker before the loop"}));
    for (const auto& entry : ran) EXPECT_EQ(entry.thread, scenario->loop_thread) << entry.task;
}

TEST(MainQueue, PostsDuringTheCleanUpAfterTheLoopRunInItsFinalIterations)
{
    auto scenario = std::make_shared<Scenario>();
    std::vector<Ran> before_clean_up;
    ASSERT_TRUE(finishes(scenario, [&before_clean_up](Scenario& s) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        s.queue.post([loop] { g_main_loop_quit(loop); });
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
        // The loop has ended; a worker still answers a call and emits an event,
        // and closing the windows posts too, before the last iterations run.
        std::thread([&s] {
            s.queue.post([&s] { s.record("reply from a worker"); });
            s.queue.post([&s] { s.record("event from a worker"); });
        }).join();
        s.queue.post([&s] { s.record("posted while closing windows"); });
        before_clean_up = s.ran_so_far();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    })) << "posting during the clean-up did not come back";

    EXPECT_TRUE(before_clean_up.empty()) << "a task ran on the posting thread: " << before_clean_up.front().task;
    const auto ran = scenario->ran_so_far();
    EXPECT_EQ(names_of(ran), (std::vector<std::string>{"reply from a worker", "event from a worker",
                                                       "posted while closing windows"}));
    for (const auto& entry : ran) EXPECT_EQ(entry.thread, scenario->loop_thread) << entry.task;
}

TEST(MainQueue, ATaskThatThrowsDoesNotStopTheOthers)
{
    auto scenario = std::make_shared<Scenario>();
    ASSERT_TRUE(finishes(scenario, [](Scenario& s) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        s.queue.post([] { throw std::runtime_error("a task failed"); });
        s.queue.post([&s, loop] {
            s.record("after the failed one");
            g_main_loop_quit(loop);
        });
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    }));
    EXPECT_EQ(names_of(scenario->ran_so_far()), std::vector<std::string>{"after the failed one"});
}

} // namespace
