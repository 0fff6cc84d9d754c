#pragma once
// Shared objects of one application, keyed by type; the first registration of a type wins.

#include <any>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace webshell {

class ManagedState {
public:
    // Keeps `object` unless an object of the same type is already registered.
    // Returns whether `object` was kept.
    template <class T>
    bool manage(std::shared_ptr<T> object)
    {
        std::lock_guard lock(mutex_);
        return objects_.try_emplace(std::type_index(typeid(T)), std::move(object)).second;
    }

    // The registered object of type T, or nullptr.
    template <class T>
    std::shared_ptr<T> get() const
    {
        std::lock_guard lock(mutex_);
        auto found = objects_.find(std::type_index(typeid(T)));
        if (found == objects_.end()) return nullptr;
        return std::any_cast<std::shared_ptr<T>>(found->second);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::any> objects_;
};

} // namespace webshell
