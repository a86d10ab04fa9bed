// RecordList: records kept in the order they were added, each where it was made for as long as
// the list lives, so that a handle given out as a record's address stays valid however many
// records come after it. The records lie in blocks of FIRST, 2 FIRST, 4 FIRST, ... records, each
// block contiguous: a list of up to FIRST records is one array, which a step reads through from
// end to end without leaving it.
#pragma once

#include <bit>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace vek2sim {

template <class T, std::size_t FIRST = 16>
class RecordList {
    static_assert(FIRST > 0 && std::has_single_bit(FIRST), "the first block holds a power of two");

public:
    template <class U>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::remove_const_t<U>;
        using difference_type = std::ptrdiff_t;
        using pointer = U*;
        using reference = U&;

        Iterator() = default;
        U& operator*() const { return *at_; }
        U* operator->() const { return at_; }
        Iterator& operator++() {
            // Past the end of a full block, on to the next one; the end of the last record is
            // the list's end.
            if (++at_ == block_end_ && at_ != list_->end_) {
                ++block_;
                at_ = list_->blocks_[block_];
                block_end_ = at_ + list_->used(block_);
            }
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        /// A const iterator from a mutable one.
        operator Iterator<const U>() const {
            return Iterator<const U>(list_, block_, at_, block_end_);
        }

    private:
        friend class RecordList;
        template <class>
        friend class Iterator;
        Iterator(const RecordList* list, std::size_t block, U* at, U* block_end)
            : list_(list), block_(block), at_(at), block_end_(block_end) {}

        const RecordList* list_ = nullptr;
        std::size_t block_ = 0;
        U* at_ = nullptr;
        U* block_end_ = nullptr;
    };
    using iterator = Iterator<T>;
    using const_iterator = Iterator<const T>;
    using value_type = T;
    using size_type = std::size_t;

    RecordList() = default;
    // Handles point into the list: it is never copied or moved, so none can point at a copy.
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;
    ~RecordList() { clear(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T& operator[](std::size_t i) { return i < FIRST ? first_[i] : far(i); }
    const T& operator[](std::size_t i) const { return i < FIRST ? first_[i] : far(i); }
    /// The record at `i`, or null when there is none: the look-up for an index that may be out
    /// of range, at the cost of one comparison for the records of the first block.
    T* find(std::size_t i) { return i < in_first_ ? first_ + i : (i < size_ ? &far(i) : nullptr); }
    const T* find(std::size_t i) const {
        return i < in_first_ ? first_ + i : (i < size_ ? &far(i) : nullptr);
    }
    /// Sets the record at `i` to `value`; false, and nothing set, when there is none. The
    /// store made every step for a record of the first block: one comparison and the store.
    bool assign_at(std::size_t i, const T& value) {
        if (i < in_first_) {
            first_[i] = value;
            return true;
        }
        if (i >= size_) return false;
        far(i) = value;
        return true;
    }
    /// What index_of gives for an address that is none of the list's records.
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    /// The index of the record at `p`, or NONE when `p` is not one of this list's records: one
    /// range check for a record of the first block, one a block for the others.
    std::size_t index_of(const T* p) const {
        const std::less<const T*> before;
        if (!before(p, first_) && before(p, first_ + in_first_))
            return static_cast<std::size_t>(p - first_);
        for (std::size_t b = 1; b < blocks_.size(); ++b) {
            const T* start = blocks_[b];
            if (!before(p, start) && before(p, start + used(b)))
                return FIRST * ((std::size_t{1} << b) - 1) + static_cast<std::size_t>(p - start);
        }
        return NONE;
    }
    /// Past the last record of the first block, whose records lie one after another from
    /// record 0 on; the same as the records' end while there are no more than FIRST of them.
    const T* first_block_end() const { return first_ + in_first_; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    /// Adds a record at the end and returns it; the records before it stay where they are.
    template <class... Args>
    T& emplace_back(Args&&... args) {
        const std::size_t block = block_of(size_);
        if (block == blocks_.size()) {
            blocks_.reserve(block + 1);
            blocks_.push_back(std::allocator<T>().allocate(capacity(block)));
            first_ = blocks_.front();
        }
        T* at = blocks_[block] + offset_in(block, size_);
        std::construct_at(at, std::forward<Args>(args)...);
        ++size_;
        if (block == 0) ++in_first_;
        end_ = at + 1;
        return *at;
    }
    void push_back(const T& record) { emplace_back(record); }
    void push_back(T&& record) { emplace_back(std::move(record)); }
    /// Replaces every record with copies of [first, last).
    template <class It>
    void assign(It first, It last) {
        clear();
        for (; first != last; ++first) emplace_back(*first);
    }
    void clear() {
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            std::destroy_n(blocks_[b], used(b));
            std::allocator<T>().deallocate(blocks_[b], capacity(b));
        }
        blocks_.clear();
        first_ = end_ = nullptr;
        size_ = in_first_ = 0;
    }

    iterator begin() { return iterator(this, 0, first_, first_ + in_first_); }
    iterator end() { return iterator(this, 0, end_, end_); }
    const_iterator begin() const { return const_iterator(this, 0, first_, first_ + in_first_); }
    const_iterator end() const { return const_iterator(this, 0, end_, end_); }

private:
    // Block b holds FIRST << b records and starts at record FIRST (2^b - 1).
    static std::size_t capacity(std::size_t block) { return FIRST << block; }
    static std::size_t block_of(std::size_t i) {
        return static_cast<std::size_t>(std::bit_width(i / FIRST + 1)) - 1;
    }
    static std::size_t offset_in(std::size_t block, std::size_t i) {
        return i - FIRST * ((std::size_t{1} << block) - 1);
    }
    // The records in use in block b: all of it but in the last block.
    std::size_t used(std::size_t block) const {
        return block + 1 < blocks_.size() ? capacity(block)
                                          : size_ - FIRST * ((std::size_t{1} << block) - 1);
    }
    T& far(std::size_t i) const {
        const std::size_t block = block_of(i);
        return blocks_[block][offset_in(block, i)];
    }

    T* first_ = nullptr;        // the first block, where most lists keep all their records
    std::size_t in_first_ = 0;  // the records in it
    T* end_ = nullptr;          // past the last record
    std::vector<T*> blocks_;
    std::size_t size_ = 0;
};

}  // namespace vek2sim
