// SharedRecords: one vessel's list of records of one kind (its thrusters, groups, exhaust
// streams, animations, animation components) that it shares with the other vessels of its class
// for as long as it makes the same ones. The class keeps one list of each kind: the first
// vessel's set-up fills it, and each later vessel's call is checked against the class's record
// at the same place; while they agree, the vessel takes the class's record and holds nothing of
// its own. A vessel that makes a record the class does not have at that place, or that changes
// one of its records, first gets a copy of the records it shared so far (copy on write) and goes
// on alone. A vessel that is as far as the class's list adds its new record to the class's list,
// so that the next vessel doing the same shares it too.
//
// Records never move: a record's address, given to a module as a handle, stays valid for the
// vessel's life (the class's list lives as long as its class, which outlives its vessels), and
// still names the vessel's record of that place after a copy.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>

#include "sim/core/record_list.h"

namespace vek2sim {

template <class T, std::size_t FIRST = 16>
class SharedRecords {
public:
    using List = RecordList<T, FIRST>;
    static constexpr std::size_t NONE = List::NONE;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        Iterator() = default;
        const T& operator*() const { return (*records_)[i_]; }
        const T* operator->() const { return &(*records_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }

    private:
        friend class SharedRecords;
        Iterator(const SharedRecords* records, std::size_t i) : records_(records), i_(i) {}
        const SharedRecords* records_ = nullptr;
        std::size_t i_ = 0;
    };
    using const_iterator = Iterator;
    using value_type = T;

    SharedRecords() = default;
    // Handles point into the lists: never copied or moved.
    SharedRecords(const SharedRecords&) = delete;
    SharedRecords& operator=(const SharedRecords&) = delete;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const T& operator[](std::size_t i) const { return (*view_)[i]; }
    const T& front() const { return (*view_)[0]; }
    const T& back() const { return (*view_)[count_ - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count_); }

    /// Whether the vessel holds a copy of its own (it made or changed a record unlike its
    /// class's); false while it shares every record with its class.
    bool own() const { return own_ != nullptr; }

    /// Adds a record at the end and returns it. With `class_list` (the class's list of this kind,
    /// null for a vessel without a class): the class's record at this place when `same` accepts
    /// it, or, when the class has none there yet, `make()` added to the class's list; otherwise
    /// `make()` added to the vessel's own copy.
    template <class Same, class Make>
    const T& add(List* class_list, Same&& same, Make&& make) {
        if (!own_) {
            if (!class_) class_ = class_list;
            if (class_ && count_ < class_->size()) {
                const T& there = (*class_)[count_];
                if (same(there)) {
                    view_ = class_;
                    ++count_;
                    aim_at_class();
                    return there;
                }
            } else if (class_) {
                const T& made = class_->emplace_back(make());
                view_ = class_;
                ++count_;
                aim_at_class();
                return made;
            }
            copy();
        }
        const T& made = own_->emplace_back(make());
        ++count_;
        return made;
    }

    /// The class's record at the vessel's next place, while the vessel shares every record it
    /// has with its class and the class's first block holds one there; null otherwise (then
    /// add() decides). The short path for a class's later vessel making what its first one made:
    /// a caller that finds the record the same as the one it would make takes it with
    /// take_next(), as add() would have.
    const T* next_in_class() const { return next_ != end_ ? next_ : nullptr; }
    /// Takes the record that next_in_class() gave as the vessel's next one.
    const T& take_next() {
        ++count_;
        return *next_++;
    }

    /// Record i for writing: the vessel's own, copied from its class's first when it shares
    /// them. The one way a record changes after it was added.
    T& mutable_at(std::size_t i) {
        if (!own_) copy();
        return (*own_)[i];
    }

    /// The index of the record at `p`, or NONE when `p` is none of this vessel's records: its own
    /// or those of its class that it shares (or shared before it took its copy).
    std::size_t index_of(const T* p) const {
        if (own_) {
            const std::size_t i = own_->index_of(p);
            if (i != NONE) return i;
        }
        if (!class_) return NONE;
        const std::size_t i = class_->index_of(p);
        return i < (own_ ? copied_ : count_) ? i : NONE;
    }

private:
    // After a record shared with the class: the class's records after it that lie in one run,
    // for next_in_class(). Records the class gains later are reached through add() again.
    void aim_at_class() {
        next_ = &(*class_)[count_ - 1] + 1;
        end_ = count_ <= FIRST ? class_->first_block_end() : next_;
    }

    // The vessel's own copy of the records it shared so far.
    void copy() {
        next_ = end_ = nullptr;
        own_ = std::make_unique<List>();
        for (std::size_t i = 0; i < count_; ++i) own_->emplace_back((*class_)[i]);
        copied_ = count_;
        view_ = own_.get();
    }

    List* class_ = nullptr;       // the class's list, from the first record on
    const List* view_ = nullptr;  // where the records are read: the class's list or own_
    std::unique_ptr<List> own_;   // the vessel's own copy, once it has one
    std::size_t count_ = 0;       // the vessel's records
    std::size_t copied_ = 0;      // the records shared until the copy was made
    const T* next_ = nullptr;     // the class's record at the next place, while sharing
    const T* end_ = nullptr;      // where the run of class records from next_ ends
};

}  // namespace vek2sim
