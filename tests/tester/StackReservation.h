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
