#pragma once
// What widget tests share: the platform is started once by the test main, and
// message boxes are recorded here instead of being shown.

#include "platform/vcl/System.h"

#include <vector>

struct RecordedBox {
    AnsiString text;
    AnsiString caption;
    UINT flags = 0;
};

// Boxes shown since the last call of takeRecordedBoxes().
std::vector<RecordedBox> takeRecordedBoxes();
// Runs the toolkit's event loop until `done` holds or `timeoutMs` passes.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
