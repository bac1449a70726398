#pragma once
// The message loop over the toolkit's event loop. The platform's own messages
// (PostMessage) wait in a queue of MSG records; the toolkit's input events for the
// program's windows are offered to the application's pre-filter as MSG records too,
// each once, before the toolkit delivers them.

#include "platform/win32/Messages.h"

#include <QApplication>

class ToolkitApplication final : public QApplication {
public:
    ToolkitApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

namespace vcl {
// The MSG record a toolkit input event stands for, or false when it is none.
bool messageFromInputEvent(QObject* receiver, QEvent* event, MSG& message);
// Messages waiting in the platform's queue.
size_t pendingMessageCount();

// A modal wait of the platform's own (a shell copy): while one lasts, the
// toolkit's loop runs for the wait's own windows and repainting only. The
// application's pre-filter is not called, and posted messages stay queued until
// the main loop takes them again.
class ModalWait final {
public:
    ModalWait();
    ~ModalWait();
    ModalWait(const ModalWait&) = delete;
    ModalWait& operator=(const ModalWait&) = delete;
    static bool active();
};
} // namespace vcl
