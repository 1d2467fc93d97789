#pragma once
// Exhausted memory anywhere in a conversion (a path text, a thread) is
// reported as the conversion's "Memory allocation error." code instead of
// escaping as an exception; the work files are cleaned up on the way out.

#include <new>

#include "core/Conversions.h"

template <typename Work>
int GuardMemory(Work&& work) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return CONV_NO_MEMORY;
    }
}
