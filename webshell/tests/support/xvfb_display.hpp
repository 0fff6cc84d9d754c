#pragma once
// A private X server for the tests of this executable; -displayfd lets the
// server pick a display that no other server on the machine holds.

#include <string>
#include <sys/types.h>

namespace layer_test {

class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The server of this test program, while its tests run.
inline XvfbDisplay* display = nullptr;

} // namespace layer_test
