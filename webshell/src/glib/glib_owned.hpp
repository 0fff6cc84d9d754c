#pragma once
// The one owner of a GLib reference (GObjects, and the boxed types that count
// references), and the one way to give GLib data it frees later. Nothing else
// in the layer unrefs or deletes what GLib holds.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace webshell::glib {

// How a type takes and drops a reference: GObject's by default; boxed types
// specialise it (WebKit's in gtk/wkg_owned.hpp).
template <class T>
struct RefCount {
    static T* ref(T* object) { return static_cast<T*>(g_object_ref(object)); }
    static void unref(T* object) { g_object_unref(object); }
};
template <>
struct RefCount<GBytes> {
    static GBytes* ref(GBytes* bytes) { return g_bytes_ref(bytes); }
    static void unref(GBytes* bytes) { g_bytes_unref(bytes); }
};
template <>
struct RefCount<GSource> {
    static GSource* ref(GSource* source) { return g_source_ref(source); }
    static void unref(GSource* source) { g_source_unref(source); }
};
template <>
struct RefCount<GMainLoop> {
    static GMainLoop* ref(GMainLoop* loop) { return g_main_loop_ref(loop); }
    static void unref(GMainLoop* loop) { g_main_loop_unref(loop); }
};
template <>
struct RefCount<GUri> {
    static GUri* ref(GUri* uri) { return g_uri_ref(uri); }
    static void unref(GUri* uri) { g_uri_unref(uri); }
};

// One reference, dropped with the owner. adopt() takes a reference the caller
// was given (a *_new, a transfer-full return); ref() takes a new one.
template <class T>
class Owned {
public:
    Owned() = default;
    static Owned adopt(T* object) noexcept { return Owned(object); }
    static Owned ref(T* object) { return Owned(object ? RefCount<T>::ref(object) : nullptr); }

    Owned(Owned&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    T* get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // Hands the reference on, to a callee that takes it (transfer full).
    [[nodiscard]] T* release() noexcept { return std::exchange(object_, nullptr); }
    void reset() noexcept
    {
        if (T* object = std::exchange(object_, nullptr)) RefCount<T>::unref(object);
    }

private:
    explicit Owned(T* object) noexcept : object_(object) {}
    T* object_ = nullptr;
};

// The destroy notify for data handed to GLib as `new T`.
template <class T>
void delete_owned(gpointer data) noexcept
{
    delete static_cast<T*>(data);
}

// Data that lives as long as `object` does, found again by `key`.
template <class T>
T* attach(gpointer object, const char* key, std::unique_ptr<T> data)
{
    T* attached = data.release();
    g_object_set_data_full(G_OBJECT(object), key, attached, &delete_owned<T>);
    return attached;
}

template <class T>
T* attached(gpointer object, const char* key)
{
    return static_cast<T*>(g_object_get_data(G_OBJECT(object), key));
}

} // namespace webshell::glib
