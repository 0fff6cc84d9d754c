// The layer's one owner of GLib references and its one way to connect a
// signal: references are counted right, what a handler captures is freed
// with it, and a handler that throws stops at the guard.

#include "glib/glib_owned.hpp"
#include "glib/glib_signal.hpp"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using webshell::glib::Owned;

// Reads the count field straight from the instance and takes no reference of its own, so looking
// does not change the number. The object must still be alive.
guint references(gpointer object) { return G_OBJECT(object)->ref_count; }

TEST(GlibOwned, AdoptTakesTheGivenReferenceRefTakesAnotherAndEachIsDroppedOnce)
{
    GObject* raw = G_OBJECT(g_simple_action_new("a", nullptr));
    bool finalized = false;
    // A weak notification does not add to the count, so it reports the object's end without
    // delaying it. The flag sits outside the block because the callback writes to it when the last
    // owner goes.
    g_object_weak_ref(raw, [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &finalized);
    {
        auto adopted = Owned<GObject>::adopt(raw);
        EXPECT_EQ(references(raw), 1u);
        {
            const auto second = Owned<GObject>::ref(raw);
            EXPECT_EQ(references(raw), 2u);
        }
        EXPECT_EQ(references(raw), 1u);
        // A move must leave the count at 1; a hidden copy would show 2. The source must also end
        // up empty, since all three owners are destroyed at the closing brace and only the last
        // may still drop a reference.
        auto moved = std::move(adopted);
        EXPECT_FALSE(adopted);
        EXPECT_EQ(moved.get(), raw);
        EXPECT_EQ(references(raw), 1u);
        Owned<GObject> assigned;
        assigned = std::move(moved);
        EXPECT_EQ(references(raw), 1u);
        EXPECT_FALSE(finalized);
    }
    EXPECT_TRUE(finalized);
}

TEST(GlibOwned, ReleaseHandsTheReferenceOnAndAttachedDataGoesWithItsObject)
{
    auto owned = Owned<GSimpleAction>::adopt(g_simple_action_new("a", nullptr));
    auto alive = std::make_shared<int>(7);
    std::weak_ptr<int> watch = alive;
    struct Holder {
        std::shared_ptr<int> value;
    };
    // Moving alive into the holder leaves the attached data with the only strong pointer, so watch
    // expires when the holder is destroyed.
    Holder* held = webshell::glib::attach(owned.get(), "holder", std::make_unique<Holder>(Holder{std::move(alive)}));
    EXPECT_EQ(webshell::glib::attached<Holder>(owned.get(), "holder"), held);
    // The owner drops nothing after this, so the raw pointer carries the one reference and has to
    // be unreferenced by hand.
    GSimpleAction* raw = owned.release();
    EXPECT_FALSE(owned);
    EXPECT_FALSE(watch.expired());
    g_object_unref(raw);
    EXPECT_TRUE(watch.expired());
}

TEST(GlibSignal, WhatAHandlerCapturesIsFreedWhenItIsDisconnectedOrItsObjectGoes)
{
    auto action = Owned<GSimpleAction>::adopt(g_simple_action_new("a", nullptr));
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    std::weak_ptr<int> first_watch = first, second_watch = second;
    // The counters now live only in the handlers' captures, so an expired weak pointer proves that
    // a capture was destroyed. Only this id is kept; the second handler is left to go with the
    // object.
    const gulong id = webshell::glib::connect(action.get(), "activate",
                                              [count = std::move(first)](GSimpleAction*, GVariant*) { ++*count; });
    webshell::glib::connect(action.get(), "activate",
                            [count = std::move(second)](GSimpleAction*, GVariant*) { ++*count; });
    g_action_activate(G_ACTION(action.get()), nullptr);
    EXPECT_EQ(*first_watch.lock(), 1);
    EXPECT_EQ(*second_watch.lock(), 1);

    // Frees the first capture while the action is still alive; the second must survive until reset
    // drops the action's only reference.
    g_signal_handler_disconnect(action.get(), id);
    EXPECT_TRUE(first_watch.expired());
    EXPECT_FALSE(second_watch.expired());
    action.reset();
    EXPECT_TRUE(second_watch.expired());
}

// "incoming" stops at the first handler that answers TRUE.
TEST(GlibSignal, AThrowingHandlerIsCaughtAndAnswersNotHandledSoTheNextOneRuns)
{
    auto service = Owned<GSocketService>::adopt(g_socket_service_new());
    int later_ran = 0;
    webshell::glib::connect(service.get(), "incoming",
                            [](GSocketService*, GSocketConnection*, GObject*) -> gboolean {
                                throw std::runtime_error("thrown inside a signal");
                            });
    webshell::glib::connect(service.get(), "incoming",
                            [&later_ran](GSocketService*, GSocketConnection*, GObject*) -> gboolean {
                                ++later_ran;
                                return TRUE;
                            });
    // Starts as FALSE, so the TRUE checked below has to come from the second handler.
    gboolean handled = FALSE;
    testing::internal::CaptureStderr();
    g_signal_emit_by_name(service.get(), "incoming", nullptr, nullptr, &handled);
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(handled);
    EXPECT_EQ(later_ran, 1);
    EXPECT_NE(reported.find("incoming: thrown inside a signal"), std::string::npos) << reported;
}

// A plain function connects the same way, guarded as well.
gboolean refuse(GSocketService*, GSocketConnection*, GObject*) { throw std::logic_error("refused"); }

TEST(GlibSignal, APlainFunctionIsGuardedToo)
{
    auto service = Owned<GSocketService>::adopt(g_socket_service_new());
    webshell::glib::connect(service.get(), "incoming", &refuse);
    // Starts as TRUE, the opposite of the expected answer, so the emission itself has to write
    // FALSE.
    gboolean handled = TRUE;
    testing::internal::CaptureStderr();
    g_signal_emit_by_name(service.get(), "incoming", nullptr, nullptr, &handled);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    EXPECT_FALSE(handled);
}

} // namespace
