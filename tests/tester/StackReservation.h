// Address space reserved for the calling thread's stack: the size of the
// allocation that holds a local variable, summed over its regions (committed,
// guard and reserved pages).
#pragma once

#include <windows.h>

inline SIZE_T CurrentStackReservation() {
    MEMORY_BASIC_INFORMATION info{};
    ::VirtualQuery(&info, &info, sizeof(info));
    void* const base = info.AllocationBase;
    SIZE_T total = 0;
    const char* at = static_cast<const char*>(base);
    while (::VirtualQuery(at, &info, sizeof(info)) == sizeof(info) && info.AllocationBase == base) {
        total += info.RegionSize;
        at += info.RegionSize;
    }
    return total;
}

#include "win/RunsUnderWine.h"

// The least a thread's stack reservation can be. Wine reserves at least
// 1 MiB for every thread, whatever is asked; Windows honours smaller
// reservations (rounded up to its 64 KiB allocation granularity).
inline SIZE_T StackReservationFloor() {
    return win::RunsUnderWine() ? SIZE_T{1024 * 1024} : SIZE_T{0};
}

// The most a thread created with `asked` may reserve: the request, or the
// floor, plus one allocation granule of rounding.
inline SIZE_T StackReservationLimit(SIZE_T asked) {
    const SIZE_T floor = StackReservationFloor();
    return (asked > floor ? asked : floor) + 64 * 1024;
}
