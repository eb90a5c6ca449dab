// A list that many holders read and none changes in place: copying it shares
// the one vector, assigning a new list replaces it for this holder alone. The
// guards of a tick all take the same lists of their fellows; sharing them
// keeps a turn's copy at a pointer instead of a pass over every other guard.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace gw {

template <class T>
class SharedList {
public:
    SharedList() = default;
    explicit SharedList(std::vector<T> items) { *this = std::move(items); }

    SharedList& operator=(std::vector<T> items) {
        items_ = items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items));
        return *this;
    }
    SharedList& operator=(std::initializer_list<T> items) { return *this = std::vector<T>(items); }

    const std::vector<T>& items() const { return items_ ? *items_ : empty_list(); }
    operator const std::vector<T>&() const { return items(); }

    std::size_t size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    const T& operator[](std::size_t i) const { return items()[i]; }
    auto begin() const { return items().begin(); }
    auto end() const { return items().end(); }
    const T* data() const { return items().data(); }

private:
    static const std::vector<T>& empty_list() {
        static const std::vector<T> none;
        return none;
    }
    std::shared_ptr<const std::vector<T>> items_;
};

}  // namespace gw
