#pragma once
// A private X server for the tests of this executable; -displayfd lets the
// server pick a display that no other server on the machine holds; -noreset
// keeps it from resetting when one case's application leaves, which the next
// case's application, connecting in that moment, saw as "cannot open the display".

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

} // namespace layer_test
