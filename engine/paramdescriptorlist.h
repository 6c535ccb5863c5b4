#ifndef PARAMDESCRIPTORLIST_H
#define PARAMDESCRIPTORLIST_H

#include "engine/paramdescriptor.h"

#include <iterator>
#include <memory>
#include <vector>

// The descriptors of one device, used like a list held by value. Every
// descriptor sits in its own allocation, so inserting or removing rows never
// moves the others: parameter values and model indexes keep pointing at them.
// A removed descriptor leaves the list but stays allocated until the list
// itself goes: the device's values, the test table's rows and the history
// table's copies may still point at it and go on receiving cells for it.
class ParamDescriptorList
{
    using Storage = std::vector<std::unique_ptr<ParamDescriptor>>;

public:
    template <typename Base, typename T> class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ParamDescriptor;
        using difference_type = std::ptrdiff_t;
        using pointer = T *;
        using reference = T &;

        explicit Iterator(Base it) : it_(it) {}
        T &operator*() const { return **it_; }
        T *operator->() const { return it_->get(); }
        Iterator &operator++()
        {
            ++it_;
            return *this;
        }
        bool operator==(const Iterator &o) const { return it_ == o.it_; }
        bool operator!=(const Iterator &o) const { return it_ != o.it_; }

    private:
        Base it_;
    };
    using iterator = Iterator<Storage::iterator, ParamDescriptor>;
    using const_iterator = Iterator<Storage::const_iterator, const ParamDescriptor>;

    ParamDescriptorList() = default;
    ParamDescriptorList(const ParamDescriptorList &) = delete;
    ParamDescriptorList &operator=(const ParamDescriptorList &) = delete;

    int size() const { return int(items_.size()); }
    int count() const { return size(); }
    bool isEmpty() const { return items_.empty(); }
    ParamDescriptor &operator[](int i) { return *items_[size_t(i)]; }
    const ParamDescriptor &operator[](int i) const { return *items_[size_t(i)]; }
    const ParamDescriptor &at(int i) const { return *items_[size_t(i)]; }
    ParamDescriptor &last() { return *items_.back(); }

    ParamDescriptor &append(const ParamDescriptor &d) { return insert(size(), d); }
    ParamDescriptor &insert(int i, const ParamDescriptor &d)
    {
        auto it = items_.insert(items_.begin() + i, std::make_unique<ParamDescriptor>(d));
        return **it;
    }
    void removeAt(int i)
    {
        retired_.push_back(std::move(items_[size_t(i)]));
        items_.erase(items_.begin() + i);
    }
    void clear()
    {
        for (auto &d : items_)
            retired_.push_back(std::move(d));
        items_.clear();
    }

    iterator begin() { return iterator(items_.begin()); }
    iterator end() { return iterator(items_.end()); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

private:
    Storage items_;
    Storage retired_;
};

#endif
