#pragma once

namespace velm {

// The hourglass cursor while a file is read or written or a long computation
// runs; restored when the scope ends, also by an error.
class HourglassCursor {
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

}  // namespace velm
