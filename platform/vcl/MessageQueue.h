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
} // namespace vcl
