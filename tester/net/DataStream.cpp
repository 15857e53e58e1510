/*
 * Gives the stream base class its do-nothing defaults and implements CMemBuffer. CMemBuffer is one
 * calloc'd block whose first two 32-bit words hold the used length and the capacity, followed by
 * the bytes and a zero tail. Grow is the only allocator, and copying, Open, Reserve and Write all
 * go through it. Data, GetUsed and GetCapacity give null or 0 before the first allocation.
 */
#include "net/DataStream.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Utils {

namespace {
constexpr std::size_t kHeaderSize = 2 * sizeof(std::uint32_t);
constexpr char kNotImplemented[] = "The method or operation is not implemented.";
}  // namespace

// The base stream transfers nothing but reports success, with a count of zero.
bool IDataStream::Read(void*, std::uint32_t, std::uint32_t* read) {
    if (read) {
        *read = 0;
    }
    return true;
}

bool IDataStream::Write(const void*, std::uint32_t, std::uint32_t* written) {
    if (written) {
        *written = 0;
    }
    return true;
}

bool IDataStream::WriteAt(std::uint64_t, const void*, std::uint32_t, std::uint32_t* written) {
    if (written) {
        *written = 0;
    }
    return true;
}

CMemBuffer::CMemBuffer(const CMemBuffer& other) : IDataStream() {
    *this = other;
}

CMemBuffer& CMemBuffer::operator=(const CMemBuffer& other) {
    if (this == &other) {
        return *this;
    }
    std::uint32_t used = other.GetUsed();
    // An existing block that is big enough is reused and wiped first, so no stale bytes remain
    // past the copied length. Otherwise Grow builds a fresh zeroed block. If that allocation
    // fails, this object is left unchanged.
    if (!block_ || GetCapacity() < used) {
        if (!Grow(used, false)) {
            return *this;
        }
    } else {
        std::memset(Data(), 0, GetCapacity());
    }
    if (used) {
        std::memcpy(Data(), other.Data(), used);
    }
    Header()[0] = used;
    return *this;
}

CMemBuffer::~CMemBuffer() {
    std::free(block_);
}

bool CMemBuffer::Grow(std::uint32_t capacity, bool keepContent) {
    if (block_ && capacity <= GetCapacity()) {
        if (!keepContent) {
            std::memset(Data(), 0, GetCapacity());
            Header()[0] = 0;
        }
        return true;
    }
    // Capacity 10 gives a tail of 2 (10 % 4), so 8 + 10 + 2 = 20 bytes are allocated. Capacity
    // 8192 gives a tail of 4, so 8204 bytes are allocated.
    std::size_t size = kHeaderSize + std::size_t{capacity} + TailSize(capacity);
    auto* fresh = static_cast<std::uint8_t*>(std::calloc(1, size));
    if (!fresh) {
        return false;
    }
    auto* header = reinterpret_cast<std::uint32_t*>(fresh);
    header[1] = capacity;
    // Content is copied only when asked. Otherwise the new block starts with used 0 from calloc.
    if (block_ && keepContent) {
        header[0] = GetUsed();
        std::memcpy(fresh + kHeaderSize, Data(), GetUsed());
    }
    std::free(block_);
    block_ = fresh;
    return true;
}

void CMemBuffer::ZeroUsed() {
    if (block_) {
        std::memset(Data(), 0, GetUsed());
        Header()[0] = 0;
    }
}

bool CMemBuffer::Open() {
    return block_ ? true : Grow(kDefaultCapacity, false);
}

bool CMemBuffer::Reserve(std::uint32_t size) {
    return Grow(size, true);
}

bool CMemBuffer::Read(void* buffer, std::uint32_t length, std::uint32_t* read) {
    std::uint32_t n = block_ ? (length < GetUsed() ? length : GetUsed()) : 0;
    if (n) {
        std::memcpy(buffer, Data(), n);
    }
    if (read) {
        *read = n;
    }
    return true;
}

bool CMemBuffer::Write(const void* data, std::uint32_t length, std::uint32_t* written) {
    if (written) {
        *written = 0;
    }
    // Room is sized for twice the incoming length beyond the used part, so repeated writes
    // reallocate less often. Example: used 100, a 50-byte write and capacity 150 give a grow to
    // 200, even though 150 would fit.
    std::uint64_t wanted = std::uint64_t{GetUsed()} + 2 * std::uint64_t{length};
    if (!block_ || GetCapacity() < wanted) {
        // The used length is 32-bit: a body beyond 4 GB cannot be held.
        std::uint64_t needed = std::uint64_t{GetUsed()} + length;
        if (needed > UINT32_MAX - 8) {
            return false;
        }
        // When the doubled size would pass the 32-bit limit, only the exact size is requested.
        std::uint32_t target = wanted > UINT32_MAX - 8 ? static_cast<std::uint32_t>(needed)
                                                       : static_cast<std::uint32_t>(wanted);
        if (!Grow(target, true)) {
            return false;
        }
    }
    if (length) {
        std::memcpy(Data() + GetUsed(), data, length);
    }
    Header()[0] += length;
    if (written) {
        *written = length;
    }
    return true;
}

// Positioned writes are refused: nothing is written and false is returned.
bool CMemBuffer::WriteAt(std::uint64_t, const void*, std::uint32_t, std::uint32_t* written) {
    if (written) {
        *written = 0;
    }
    return false;
}

void CMemBuffer::Close() {
    throw std::logic_error(kNotImplemented);
}

int CMemBuffer::Query() {
    throw std::logic_error(kNotImplemented);
}

std::uint8_t* CMemBuffer::Data() {
    return block_ ? block_ + kHeaderSize : nullptr;
}
const std::uint8_t* CMemBuffer::Data() const {
    return block_ ? block_ + kHeaderSize : nullptr;
}
std::uint32_t CMemBuffer::GetUsed() const {
    return block_ ? Header()[0] : 0;
}
std::uint32_t CMemBuffer::GetCapacity() const {
    return block_ ? Header()[1] : 0;
}

}  // namespace Utils
