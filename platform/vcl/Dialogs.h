#pragma once
// Message boxes. The platform shows each as a modal box that disables the
// program's other windows; tests can put a recorder in its place.

#include "platform/vcl/System.h"

#include <functional>

namespace vcl {
using MessageBoxPresenter = std::function<int(const AnsiString& text, const AnsiString& caption, UINT flags)>;
// Returns the previous presenter; an empty one restores the default.
MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter);
// Shows a box and returns the button pressed (IDOK).
int showMessageBox(const AnsiString& text, const AnsiString& caption, UINT flags);
} // namespace vcl

constexpr int IDOK = 1;
