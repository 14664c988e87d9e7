#pragma once

#include <memory>

namespace Zorv::Test
{
// Holds a component on the heap: the DSP blocks carry their rings inline and
// are too large for the stack, and being polymorphic without a virtual
// destructor they must be destroyed as what they are.
template <typename T>
class Heap
{
public:
    T* operator->() { return &box->value; }
    T& operator* () { return box->value; }
    const T* operator->() const { return &box->value; }
    const T& operator* () const { return box->value; }

private:
    struct Box
    {
        T value;
    };
    std::unique_ptr<Box> box = std::make_unique<Box>();
};
} // namespace Zorv::Test
