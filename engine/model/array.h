// Growable arrays of fixed-size records, all with one header and one growth
// rule: data, size, capacity and grow-by (0 = automatic). Growing past the
// capacity allocates max(needed, capacity + step), the step being the grow-by
// when set, else size / 8 clamped to 4..1024. An allocation failure records
// application error kErrOutOfMemory and leaves the array as it was; while kErrOutOfMemory is
// pending, set-at-grow and insert store nothing.
//
// Elements are plain records moved with memcpy. How new elements are
// initialised depends on the element type (ArrayElementInit below).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/model/apperror.h"
#include "engine/model/heap.h"

template <class T>
struct TypedArray {
    T* data = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
    int32_t growBy = 0;

    T& operator[](int32_t i) { return data[i]; }
    const T& operator[](int32_t i) const { return data[i]; }
    bool InRange(int32_t i) const { return i >= 0 && i < size; }
};

using PtrArray = TypedArray<void*>;

// New elements are zero bytes unless the element type says otherwise by
// overloading InitArrayElements(T*, count) in its own header.
template <class T>
void InitArrayElements(T* first, int32_t count) {
    if (count > 0) std::memset(static_cast<void*>(first), 0, sizeof(T) * size_t(count));
}

namespace array_detail {

inline int32_t GrowthStep(int32_t growBy, int32_t size) {
    if (growBy != 0) return growBy;
    int32_t step = size / 8;
    return step < 4 ? 4 : step > 1024 ? 1024 : step;
}

// Arrays never hold more than this many elements (far beyond any sheet).
constexpr int64_t kMaxElements = int64_t(1) << 28;

// Room for count elements, uninitialised; null with kErrOutOfMemory recorded when
// the count is beyond the bound or memory runs out.
template <class T>
T* Allocate(int64_t count) {
    T* data = count > kMaxElements ? nullptr : static_cast<T*>(EngineAlloc(sizeof(T) * size_t(count)));
    if (!data) SetAppError(kErrOutOfMemory);
    return data;
}

// The array's block grown to count elements, its elements kept; null with
// kErrOutOfMemory recorded (the block unchanged) when it cannot grow. Growing
// in place matters for large arrays: a block of a mapping of its own (above
// malloc's mmap threshold) copied into a new mapping at every step would have
// every page of it faulted in again, step after step.
template <class T>
T* Grow(T* data, int64_t count) {
    T* grown = count > kMaxElements ? nullptr : static_cast<T*>(EngineRealloc(data, sizeof(T) * size_t(count)));
    if (!grown) SetAppError(kErrOutOfMemory);
    return grown;
}

}  // namespace array_detail

namespace array_detail {

template <class T>
bool SetSize(TypedArray<T>& a, int32_t newSize, int32_t growBy) {
    if (growBy != -1) a.growBy = growBy;
    if (newSize < 0) return false;
    if (newSize == 0) {
        EngineFree(a.data);
        a.data = nullptr;
        a.size = a.capacity = 0;
        return true;
    }
    if (!a.data) {
        T* data = Allocate<T>(newSize);
        if (!data) return false;
        InitArrayElements(data, newSize);
        a.data = data;
        a.size = a.capacity = newSize;
        return true;
    }
    if (newSize <= a.capacity) {
        if (newSize > a.size) InitArrayElements(a.data + a.size, newSize - a.size);
        a.size = newSize;
        return true;
    }
    int64_t grown = int64_t(a.capacity) + GrowthStep(a.growBy, a.size);
    int64_t capacity = newSize > grown ? newSize : grown;
    if (capacity > kMaxElements) capacity = newSize;
    T* data = Grow(a.data, capacity);
    if (!data) return false;
    InitArrayElements(data + a.size, newSize - a.size);
    a.data = data;
    a.size = newSize;
    a.capacity = int32_t(capacity);
    return true;
}

}  // namespace array_detail

// Resizes to newSize; growBy -1 keeps the array's grow-by. Returns false
// (kErrOutOfMemory recorded, array unchanged) when memory runs out.
template <class T>
bool ArraySetSize(TypedArray<T>& a, int32_t newSize, int32_t growBy = -1) {
    static_assert(std::is_trivially_copyable_v<T>);
    // Growing within the capacity, one element at a time as cells are
    // stored, is the common step and is kept small enough to inline.
    if (growBy == -1 && newSize > a.size && newSize <= a.capacity) {
        InitArrayElements(a.data + a.size, newSize - a.size);
        a.size = newSize;
        return true;
    }
    return array_detail::SetSize(a, newSize, growBy);
}

// Makes room for `capacity` elements without changing the size, so that a
// caller who knows the final size grows the array once. False (kErrOutOfMemory
// recorded, array unchanged) when memory runs out; a smaller capacity than
// the array has changes nothing.
template <class T>
bool ArrayReserve(TypedArray<T>& a, int32_t capacity) {
    if (capacity <= a.capacity) return true;
    T* data = array_detail::Grow(a.data, capacity);
    if (!data) return false;
    a.data = data;
    a.capacity = capacity;
    return true;
}

// Frees the data (size and capacity 0); the grow-by stays.
template <class T>
void ArrayFree(TypedArray<T>& a) {
    ArraySetSize(a, 0);
}

// Grows the array to index + 1 when needed, then stores. Returns whether the
// value was stored.
template <class T>
bool ArraySetAtGrow(TypedArray<T>& a, int32_t index, const T& value) {
    if (index < 0 || OutOfMemoryPending()) return false;
    if (index >= a.size && !ArraySetSize(a, index + 1)) return false;
    a.data[index] = value;
    return true;
}

// Opens a gap of count elements at index (or grows the array to index + count
// when index is at or beyond the end) and fills it with value.
template <class T>
bool ArrayInsertAt(TypedArray<T>& a, int32_t index, const T& value, int32_t count = 1) {
    if (index < 0 || count <= 0 || OutOfMemoryPending()) return false;
    if (int64_t(index) + count > array_detail::kMaxElements) {
        SetAppError(kErrOutOfMemory);
        return false;
    }
    if (index >= a.size) {
        if (!ArraySetSize(a, index + count)) return false;
    } else {
        int32_t oldSize = a.size;
        if (!ArraySetSize(a, oldSize + count)) return false;
        std::memmove(static_cast<void*>(a.data + index + count), a.data + index, sizeof(T) * size_t(oldSize - index));
        InitArrayElements(a.data + index, count);
    }
    for (int32_t i = 0; i < count; ++i) a.data[index + i] = value;
    return true;
}

// Clamping removal: count is limited to the elements that exist from index;
// nothing happens for an index at or beyond the end. Elements are not
// destroyed.
template <class T>
void ArrayRemoveAtClamped(TypedArray<T>& a, int32_t index, int32_t count) {
    if (index < 0 || index >= a.size || count <= 0) return;
    if (count > a.size - index) count = a.size - index;
    std::memmove(static_cast<void*>(a.data + index), a.data + index + count,
                 sizeof(T) * size_t(a.size - index - count));
    a.size -= count;
}

// Plain removal for callers that pass a valid index and count; an invalid pair
// is clamped all the same rather than moving memory outside the array.
template <class T>
void ArrayRemoveAt(TypedArray<T>& a, int32_t index, int32_t count = 1) {
    ArrayRemoveAtClamped(a, index, count);
}

// The names the engine's code uses for each element type.
template <class P>
bool PtrArraySetSize(TypedArray<P*>& a, int32_t n, int32_t growBy = -1) {
    return ArraySetSize(a, n, growBy);
}
template <class P, class V>
bool PtrArraySetAtGrow(TypedArray<P*>& a, int32_t i, V* v) {
    return ArraySetAtGrow(a, i, static_cast<P*>(v));
}
template <class P, class V>
bool PtrArrayInsertAt(TypedArray<P*>& a, int32_t i, V* v, int32_t count = 1) {
    return ArrayInsertAt(a, i, static_cast<P*>(v), count);
}
template <class P>
void PtrArrayRemoveAt(TypedArray<P*>& a, int32_t i, int32_t count = 1) {
    ArrayRemoveAt(a, i, count);
}

using ShortArray = TypedArray<int16_t>;
using WordArray = TypedArray<uint16_t>;
inline bool ShortArraySetSize(ShortArray& a, int32_t n, int32_t growBy = -1) { return ArraySetSize(a, n, growBy); }
inline bool ShortArraySetAtGrow(ShortArray& a, int32_t i, int16_t v) { return ArraySetAtGrow(a, i, v); }
inline bool WordArraySetSize(WordArray& a, int32_t n, int32_t growBy = -1) { return ArraySetSize(a, n, growBy); }
inline bool WordArraySetAtGrow(WordArray& a, int32_t i, uint16_t v) { return ArraySetAtGrow(a, i, v); }

// Deletes the object a pointer points to (when not null); the pointer itself
// is left as it was.
template <class T>
void FreePtrMember(T** member) {
    if (*member) EngineDelete(*member);
}
