#include "core/main_queue.hpp"
#include "glib/glib_owned.hpp"

#include <glib.h>

namespace webshell {

struct MainQueue::Wakeup {
    glib::Owned<GSource> source; // the idle source that will drain the queue, while there is one

    static gboolean arrive(gpointer queue)
    {
        static_cast<MainQueue*>(queue)->drain();
        return G_SOURCE_REMOVE;
    }
};

MainQueue::MainQueue() : wakeup_(std::make_unique<Wakeup>()) {}

MainQueue::~MainQueue()
{
    if (wakeup_->source) g_source_destroy(wakeup_->source.get());
}

bool MainQueue::schedule_wakeup()
{
    auto source = glib::Owned<GSource>::adopt(g_idle_source_new());
    g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
    g_source_set_callback(source.get(), &Wakeup::arrive, this, nullptr);
    // Attached, never invoked: g_main_context_invoke would run the drain right
    // here when this thread owns or can take the context.
    g_source_attach(source.get(), nullptr);
    wakeup_->source = std::move(source);
    return true;
}

void MainQueue::wakeup_arrived()
{
    // The source is being dispatched, and GLib holds its own reference until it returns.
    wakeup_->source.reset();
}

} // namespace webshell
