// Splitting a DOS command tail into arguments: every run of characters with codes 1 to 32
// separates, and there is no quoting. Pure text work, kept apart from the system calls.
#pragma once

#include "text/text.h"

namespace hatchlet::dosx {

int CountWords(const ShortStr& tail);
// Word `index` of the tail, from 1; an index past the last word gives "".
ShortStr WordAt(const ShortStr& tail, int index);

}  // namespace hatchlet::dosx
