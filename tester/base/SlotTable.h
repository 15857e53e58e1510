// A table of owned objects addressed by an id that names a slot and the
// generation of its occupant. When an object is removed its slot may serve a
// later object, under a new generation: an id kept from before then finds
// nothing instead of the newcomer. Not synchronised; the owner locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tester {

struct SlotId {
    std::uint32_t slot = 0;
    // 0 is never handed out: a default id names nothing.
    std::uint32_t generation = 0;

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const SlotId& a, const SlotId& b) {
        return a.slot == b.slot && a.generation == b.generation;
    }
    friend bool operator!=(const SlotId& a, const SlotId& b) { return !(a == b); }
};

template <typename T>
class SlotTable {
public:
    SlotId Add(T value) {
        std::uint32_t slot;
        if (!free_.empty()) {
            // The oldest freed slot first, so an old id stays unmatched as
            // long as possible even before its generation moves on.
            slot = free_.front();
            free_.erase(free_.begin());
        } else {
            slot = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& s = slots_[slot];
        if (++s.generation == 0) {
            s.generation = 1;
        }
        s.value.emplace(std::move(value));
        ++size_;
        return SlotId{slot, s.generation};
    }

    T* Find(SlotId id) {
        if (!id || id.slot >= slots_.size()) {
            return nullptr;
        }
        Slot& s = slots_[id.slot];
        return s.generation == id.generation && s.value ? &*s.value : nullptr;
    }

    // Takes the object out (empty when the id names nothing).
    std::optional<T> Take(SlotId id) {
        T* found = Find(id);
        if (!found) {
            return std::nullopt;
        }
        std::optional<T> taken(std::move(*found));
        slots_[id.slot].value.reset();
        free_.push_back(id.slot);
        --size_;
        return taken;
    }

    // Calls fn(id, object) for every object in slot order.
    template <typename Fn>
    void ForEach(Fn fn) {
        for (std::uint32_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].value) {
                fn(SlotId{i, slots_[i].generation}, *slots_[i].value);
            }
        }
    }

    // Moves every object for which pred(object) holds into `out`.
    template <typename Pred>
    void TakeIf(Pred pred, std::vector<T>& out) {
        for (std::uint32_t i = 0; i < slots_.size(); ++i) {
            Slot& s = slots_[i];
            if (s.value && pred(*s.value)) {
                out.push_back(std::move(*s.value));
                s.value.reset();
                free_.push_back(i);
                --size_;
            }
        }
    }

    std::size_t Size() const { return size_; }

private:
    struct Slot {
        std::uint32_t generation = 0;
        std::optional<T> value;
    };

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t size_ = 0;
};

}  // namespace tester
