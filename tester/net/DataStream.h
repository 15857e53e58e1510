// Byte sinks and sources of the transport: the interface and the growable
// memory block that holds request and response bodies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Utils {

class IDataStream {
public:
    virtual ~IDataStream() = default;
    virtual bool Open() { return false; }
    virtual bool Reserve(std::uint32_t size) {
        (void)size;
        return true;
    }
    virtual bool Read(void* buffer, std::uint32_t length, std::uint32_t* read);
    virtual bool Write(const void* data, std::uint32_t length, std::uint32_t* written);
    virtual bool WriteAt(std::uint64_t offset, const void* data, std::uint32_t length,
                         std::uint32_t* written);
    virtual void Close() {}
    virtual int Query() { return 0; }
};

// A growable byte block laid out as [used:32][capacity:32][bytes][zero tail].
// Every (re)allocation is zero-filled and the tail guarantees that the bytes
// are always followed by at least one zero byte, so a body can be read as a
// zero-terminated string.
class CMemBuffer : public IDataStream {
public:
    static constexpr std::uint32_t kDefaultCapacity = 8192;

    CMemBuffer() = default;
    explicit CMemBuffer(std::uint32_t capacity) { Grow(capacity, false); }
    CMemBuffer(const CMemBuffer& other);
    CMemBuffer& operator=(const CMemBuffer& other);
    ~CMemBuffer() override;

    bool Open() override;
    bool Reserve(std::uint32_t size) override;
    bool Read(void* buffer, std::uint32_t length, std::uint32_t* read) override;
    bool Write(const void* data, std::uint32_t length, std::uint32_t* written) override;
    bool WriteAt(std::uint64_t offset, const void* data, std::uint32_t length,
                 std::uint32_t* written) override;
    // Not supported by a memory block.
    void Close() override;
    int Query() override;

    // Grows the block to at least `capacity` bytes; keeps the content when
    // asked, else drops it. Never shrinks. False when out of memory.
    bool Grow(std::uint32_t capacity, bool keepContent);
    // Zeroes the used part and sets the used length to 0.
    void ZeroUsed();

    std::uint8_t* Data();
    const std::uint8_t* Data() const;
    std::uint32_t GetUsed() const;
    std::uint32_t GetCapacity() const;
    bool HasBlock() const { return block_ != nullptr; }

    // Zero bytes kept after a capacity of c.
    static constexpr std::uint32_t TailSize(std::uint32_t c) { return c % 4 == 0 ? 4 : c % 4; }

private:
    std::uint32_t* Header() const { return reinterpret_cast<std::uint32_t*>(block_); }
    std::uint8_t* block_ = nullptr;
};

}  // namespace Utils
