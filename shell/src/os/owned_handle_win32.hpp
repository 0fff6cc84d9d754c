#pragma once
// A kernel handle closed when its owner goes.

#include <windows.h>

#include <memory>

namespace kelva {

struct HandleCloser {
    void operator()(HANDLE handle) const
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

} // namespace kelva
