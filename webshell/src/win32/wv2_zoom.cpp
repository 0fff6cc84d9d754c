/*
 * Gives each registered view the zoom level of its document's origin and carries a changed level
 * to the other views of that origin and, after a delay, to the store. Two events drive it: content
 * loading picks the level for the new document, and a zoom change spreads and schedules a save.
 * Both work on the shared list of views, where an entry stays from registration until its
 * controller is forgotten. The last level given to a view tells this code's own zoom changes from
 * the user's.
 */
#include "win32/wv2_zoom.hpp"

#include "core/download_origin.hpp"
#include "core/zoom_levels.hpp"
#include "webshell/policy.hpp"
#include "webshell/wide_text_win32.hpp"
#include "win32/w32_ui_timer.hpp"
#include "win32/w32_zoom_store.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace webshell {
namespace {

using ContentLoading = Callback<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler,
                                ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>;
using ZoomChanged = Callback<ICoreWebView2ZoomFactorChangedEventHandler,
                             IID_ICoreWebView2ZoomFactorChangedEventHandler, ICoreWebView2Controller*, IUnknown*>;

// Long enough for a run of steps to settle, short enough that little is lost in a crash.
constexpr UINT save_delay_ms = 500;

struct ViewZoom {
    ComPtr<ICoreWebView2Controller> controller;
    std::string identifier;
    std::string origin; // empty: a page without one
    double shown = default_zoom; // the level last given to this view
    unsigned save_round = 0;
    bool save_pending = false;

    double level() const
    {
        double level = default_zoom;
        controller->get_ZoomFactor(&level);
        return level;
    }
    void show(double level)
    {
        // Set before the controller is told, so that the change event this causes finds an equal
        // level and is not taken for the user's.
        shown = level;
        controller->put_ZoomFactor(level);
    }
    void save_now()
    {
        // Clears the mark as it tests it, so a level is stored once whether the timer, a new
        // document or the closing view comes first.
        if (!std::exchange(save_pending, false)) return;
        store_zoom(identifier, origin, shown);
    }
};

// Every view's, main windows and popups alike; UI thread only. The runtime
// holds each view's handlers, which hold its entry only weakly.
std::vector<std::shared_ptr<ViewZoom>> views;

bool same_origin_views(const ViewZoom& a, const ViewZoom& b)
{
    return &a != &b && !a.origin.empty() && same_origin(a.origin, b.origin);
}

double level_for(const ViewZoom& view)
{
    if (view.origin.empty()) return default_zoom;
    // An open view goes before the store, which may lag behind it: a level of 1.25 set 100 ms ago
    // is still unsaved, yet a second view of the origin must show 1.25.
    for (const auto& other : views)
        if (same_origin_views(*other, view)) return other->shown;
    return stored_zoom(view.identifier, view.origin);
}

void on_document(ViewZoom& view, ICoreWebView2* webview)
{
    // Must come before the origin is replaced, or the old document's waiting level would be stored
    // under the new one.
    view.save_now();
    LPWSTR source = nullptr;
    const std::string address = SUCCEEDED(webview->get_Source(&source)) ? narrow(take_com_string(source)) : "";
    view.origin = origin_of_address(address);
    view.show(level_for(view));
}

void on_zoom_changed(const std::shared_ptr<ViewZoom>& view)
{
    const double level = view->level();
    // Ours (a document's level, another view's following) or no change.
    if (level == view->shown) return;
    view->shown = level;
    if (view->origin.empty()) return;
    for (const auto& other : views)
        if (same_origin_views(*other, *view)) other->show(level);
    view->save_pending = true;
    // Each step voids the timers before it: with steps at 0, 200 and 400 ms, the first two timers
    // find a newer round and only the third, at about 900 ms, stores.
    const unsigned round = ++view->save_round;
    run_later(save_delay_ms, [weak = std::weak_ptr<ViewZoom>(view), round] {
        if (auto held = weak.lock(); held && held->save_round == round) held->save_now();
    });
}

} // namespace

void keep_zoom_by_origin(ICoreWebView2Controller* controller, ICoreWebView2* webview, std::string identifier)
{
    auto view = std::make_shared<ViewZoom>();
    view->controller = controller;
    view->identifier = std::move(identifier);
    view->shown = view->level();
    std::weak_ptr<ViewZoom> weak = view;
    EventRegistrationToken token;
    if (const HRESULT added = webview->add_ContentLoading(
            ContentLoading::make([weak](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
                if (auto held = weak.lock()) on_document(*held, sender);
                return S_OK;
            }).Get(),
            &token);
        FAILED(added))
        return;
    if (const HRESULT added = controller->add_ZoomFactorChanged(ZoomChanged::make([weak](ICoreWebView2Controller*,
                                                                                          IUnknown*) {
                                                                    if (auto held = weak.lock()) on_zoom_changed(held);
                                                                    return S_OK;
                                                                }).Get(),
                                                                &token);
        FAILED(added))
        return;
    // Listed only once both handlers are in place. On an early return the entry dies here, and a
    // handler already added finds its weak pointer empty and does nothing.
    views.push_back(std::move(view));
}

void forget_zoom_of(ICoreWebView2Controller* controller)
{
    std::erase_if(views, [controller](const auto& view) {
        if (view->controller.Get() != controller) return false;
        // Saved before the entry is erased, as its timer can no longer reach it afterwards.
        view->save_now();
        return true;
    });
}

} // namespace webshell
