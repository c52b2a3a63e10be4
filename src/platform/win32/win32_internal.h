// Shared state of the Win32 backend's files.
#pragma once

#include "text/text.h"

namespace hatchlet::win32 {

// The longest path the backend hands to the system: a ShortStr and its terminating NUL.
using CName = char[ShortStr::kCapacity + 1];

// Copies the text with a NUL after it. False when the text holds a NUL byte, which would end the
// name early and so name something else.
bool ToCName(const ShortStr& text, CName& out);

void StartConsole();
void StartFaultTrap();

}  // namespace hatchlet::win32
