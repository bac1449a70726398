#pragma once
// The rules for names that the whole platform shares: what counts as one name in
// a path, how servers are told apart, and which of a server's shares a user sees.

#include <QString>

#include <string>
#include <string_view>

namespace win32 {

// A name that stands for exactly one item when put in a path: not empty, not "."
// or "..", and holding no separator ("\" or "/") and no NUL that could make the
// path address something else.
bool isSingleName(std::string_view name);
bool isSingleName(const QString& name);

// A name a file or folder on a share can have: a single name in valid UTF-8 (a
// local name may hold a backslash or bytes that are no UTF-8), without the
// characters a Windows name cannot hold (< > : " | ? * and control characters)
// and without the code points that stand for a local name's backslash and bytes
// in a path's text (Location.h).
bool isShareName(std::string_view name);

// The key under which a server (or a share) is remembered: names compared without
// regard to case, as SMB compares them.
std::string serverKey(std::string_view utf8);

// Whether a disk or printer share of this name is listed: a single name, not a
// hidden administrative share (a trailing "$").
bool isListedShare(std::string_view name);

} // namespace win32
