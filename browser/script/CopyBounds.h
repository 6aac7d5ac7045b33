// What the box copies of a script's strings: each native bounds its copy
// where it makes it, by a length no real page needs, before a byte is
// copied. A longer text is refused with an error the script may catch
// ("address longer than 1048576 characters"); nothing is cut, so a form
// never sends part of a value as if it were whole. What an element or a
// timer keeps of such a copy counts with the page's memory besides.
#pragma once

#include <cstddef>

struct CopyBound {
  size_t limit;
  // What the text is, for the error.
  const char* what;
};

// A picture's or the page's address (IMG src, location.href).
constexpr size_t kAddressLimit = size_t{1} << 20;
// A text field's value (INPUT value, a prompt's default text): as much as
// a text field of the common browsers ever takes.
constexpr size_t kFieldValueLimit = size_t{512} << 10;
// A timer's script text: as much as a page's script file.
constexpr size_t kTimerTextLimit = size_t{2} << 20;
// Every other text (a box's message, a colour, a command, a path, an
// element's id or name); a text handed to another application may be an
// address.
constexpr size_t kShortTextLimit = size_t{64} << 10;

constexpr CopyBound kAddressCopy{kAddressLimit, "address"};
constexpr CopyBound kFieldValueCopy{kFieldValueLimit, "field value"};
constexpr CopyBound kTimerTextCopy{kTimerTextLimit, "timer text"};
constexpr CopyBound kMessageCopy{kShortTextLimit, "message"};
constexpr CopyBound kColourCopy{kShortTextLimit, "colour"};
constexpr CopyBound kCommandCopy{kShortTextLimit, "command"};
constexpr CopyBound kRequestCopy{kAddressLimit, "request text"};
constexpr CopyBound kPathCopy{kShortTextLimit, "path"};

// The error a script gets when what an element or a timer would keep does
// not fit the page's memory bound.
constexpr const char* kPageMemoryRefused = "page memory bound reached";
