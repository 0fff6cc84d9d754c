#include "gtk/wkg_link_preview.hpp"

#include "glib/glib_signal.hpp"

namespace webshell {
namespace {

constexpr const char* label_style = "label { background-color: rgba(32, 32, 32, 0.92); color: #ffffff;"
                                    " padding: 3px 8px; border-top-right-radius: 4px; }";

void style(GtkWidget* label)
{
    GtkCssProvider* provider = gtk_css_provider_new();
    if (gtk_css_provider_load_from_data(provider, label_style, -1, nullptr))
        gtk_style_context_add_provider(gtk_widget_get_style_context(label), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

void show_target(GtkLabel* label, WebKitHitTestResult* hit)
{
    const char* uri = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
    if (!uri || !*uri) {
        gtk_widget_hide(GTK_WIDGET(label));
        return;
    }
    // Plain text, never markup: the address is the page's.
    gtk_label_set_text(label, uri);
    gtk_widget_show(GTK_WIDGET(label));
}

} // namespace

GtkWidget* show_link_targets(WebKitWebView* view)
{
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));

    GtkWidget* label = gtk_label_new(nullptr);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_widget_set_valign(label, GTK_ALIGN_END);
    // A long address is cut in its middle, where it says least.
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 90);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    style(label);
    gtk_widget_set_no_show_all(label, TRUE);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), label);
    // The pointer reaches the page through it.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), label, TRUE);

    // The label is the overlay's, which holds the view: it outlives the view's handlers.
    glib::connect(view, "mouse-target-changed", [label](WebKitWebView*, WebKitHitTestResult* hit, guint) {
        show_target(GTK_LABEL(label), hit);
    });
    glib::connect(view, "leave-notify-event", [label](GtkWidget*, GdkEvent*) -> gboolean {
        gtk_widget_hide(label);
        return FALSE;
    });
    return overlay;
}

} // namespace webshell
