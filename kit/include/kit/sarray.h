// SArray<T>: the kit's growable array. Add copies the element; growing the
// array may move the elements already in it, so do not keep pointers into it
// across an Add.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace SOUI {

template <typename T>
class SArray {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    // Appends a copy and returns its index.
    size_t Add(const T& item) {
        items_.push_back(item);
        return items_.size() - 1;
    }
    size_t Add(T&& item) {
        items_.push_back(std::move(item));
        return items_.size() - 1;
    }

    size_t GetCount() const { return items_.size(); }
    bool IsEmpty() const { return items_.empty(); }

    // Element access; an index outside the array throws std::out_of_range.
    T& GetAt(size_t index) { return items_.at(index); }
    const T& GetAt(size_t index) const { return items_.at(index); }
    T& operator[](size_t index) { return items_.at(index); }
    const T& operator[](size_t index) const { return items_.at(index); }

    // Removes count elements from index on (fewer at the end of the array).
    // An index outside the array throws std::out_of_range.
    void RemoveAt(size_t index, size_t count = 1) {
        if (index >= items_.size()) {
            throw std::out_of_range("SArray::RemoveAt");
        }
        const size_t n = count < items_.size() - index ? count : items_.size() - index;
        const auto first = items_.begin() + static_cast<std::ptrdiff_t>(index);
        items_.erase(first, first + static_cast<std::ptrdiff_t>(n));
    }
    void RemoveAll() { items_.clear(); }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

private:
    std::vector<T> items_;
};

}  // namespace SOUI
