// Doubly linked lists walked by POSITION, as the programs use them:
// CStringList (strings), CPtrList (untyped pointers, not owned) and CObList
// (CObject pointers, not owned: the owner deletes what it puts in).
//
//   POSITION pos = list.GetHeadPosition();
//   while (pos) { CString& s = list.GetNext(pos); ... }
//
// Nodes are allocated in blocks of `blockSize` (10 unless given) and reused
// through a free list; all blocks go back when the list becomes empty. A
// POSITION stays valid until its own node is removed. Asking an empty list for
// its head or tail, or passing a null POSITION where a node is needed, is a
// caller's error (asserted).
#pragma once
#include <cassert>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/classlib/cstring.h"
#include "platform/classlib/object.h"

struct PositionTag;
using POSITION = PositionTag*;

template <class T>
class TypedList {
public:
    explicit TypedList(int blockSize = 10) : m_blockSize(blockSize > 0 ? blockSize : 10) {}
    TypedList(const TypedList&) = delete;
    TypedList& operator=(const TypedList&) = delete;
    ~TypedList() { RemoveAll(); }

    int GetCount() const { return m_count; }
    int GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // clang-format off
    T& GetHead() { assert(m_head); return m_head->data; }
    const T& GetHead() const { assert(m_head); return m_head->data; }
    T& GetTail() { assert(m_tail); return m_tail->data; }
    const T& GetTail() const { assert(m_tail); return m_tail->data; }
    // clang-format on

    POSITION AddHead(const T& value) { return Pos(Link(nullptr, m_head, value)); }
    POSITION AddTail(const T& value) { return Pos(Link(m_tail, nullptr, value)); }
    void AddTail(const TypedList& other) {
        for (Node* n = other.m_head; n; n = n->next) AddTail(n->data);
    }
    // clang-format off
    T RemoveHead() { assert(m_head); T v = std::move(m_head->data); Unlink(m_head); return v; }
    T RemoveTail() { assert(m_tail); T v = std::move(m_tail->data); Unlink(m_tail); return v; }
    // clang-format on
    void RemoveAt(POSITION pos) { Unlink(NodeOf(pos)); }
    void RemoveAll() {
        for (Node* n = m_head; n;) {
            Node* next = n->next;
            n->~Node();
            n = next;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
        m_free = nullptr;
        m_blocks.clear();
    }

    POSITION InsertBefore(POSITION pos, const T& value) {
        if (!pos) return AddHead(value);
        Node* at = NodeOf(pos);
        return Pos(Link(at->prev, at, value));
    }
    POSITION InsertAfter(POSITION pos, const T& value) {
        if (!pos) return AddTail(value);
        Node* at = NodeOf(pos);
        return Pos(Link(at, at->next, value));
    }

    POSITION GetHeadPosition() const { return Pos(m_head); }
    POSITION GetTailPosition() const { return Pos(m_tail); }
    // The element at pos; pos moves to the next (or previous) node, null past the end.
    // clang-format off
    T& GetNext(POSITION& pos) { Node* n = NodeOf(pos); pos = Pos(n->next); return n->data; }
    const T& GetNext(POSITION& pos) const { Node* n = NodeOf(pos); pos = Pos(n->next); return n->data; }
    T& GetPrev(POSITION& pos) { Node* n = NodeOf(pos); pos = Pos(n->prev); return n->data; }
    const T& GetPrev(POSITION& pos) const { Node* n = NodeOf(pos); pos = Pos(n->prev); return n->data; }
    // clang-format on
    T& GetAt(POSITION pos) { return NodeOf(pos)->data; }
    const T& GetAt(POSITION pos) const { return NodeOf(pos)->data; }
    void SetAt(POSITION pos, const T& value) { NodeOf(pos)->data = value; }

    // The first node equal to value after `after` (from the head when null), or null.
    POSITION Find(const T& value, POSITION after = nullptr) const {
        for (Node* n = after ? NodeOf(after)->next : m_head; n; n = n->next) {
            if (n->data == value) return Pos(n);
        }
        return nullptr;
    }
    // The node at a zero-based index, or null when out of range.
    POSITION FindIndex(int index) const {
        if (index < 0 || index >= m_count) return nullptr;
        Node* n = m_head;
        while (index-- > 0) n = n->next;
        return Pos(n);
    }

private:
    struct Node {
        Node* next;
        Node* prev;
        T data;
    };
    // Storage for one node; free slots chain through `nextFree`.
    union Slot {
        Slot* nextFree;
        alignas(Node) std::byte raw[sizeof(Node)];
    };

    static POSITION Pos(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* NodeOf(POSITION pos) {
        assert(pos);
        return reinterpret_cast<Node*>(pos);
    }

    Node* Link(Node* prev, Node* next, const T& value) {
        if (!m_free) {
            auto block = std::make_unique<Slot[]>(size_t(m_blockSize));
            for (int i = m_blockSize - 1; i >= 0; --i) {
                block[size_t(i)].nextFree = m_free;
                m_free = &block[size_t(i)];
            }
            m_blocks.push_back(std::move(block));
        }
        Slot* slot = m_free;
        m_free = slot->nextFree;  // before the node overwrites the slot
        Node* n = ::new (static_cast<void*>(slot->raw)) Node{next, prev, value};
        (prev ? prev->next : m_head) = n;
        (next ? next->prev : m_tail) = n;
        ++m_count;
        return n;
    }

    void Unlink(Node* n) {
        (n->prev ? n->prev->next : m_head) = n->next;
        (n->next ? n->next->prev : m_tail) = n->prev;
        n->~Node();
        Slot* slot = reinterpret_cast<Slot*>(n);
        slot->nextFree = m_free;
        m_free = slot;
        if (--m_count == 0) RemoveAll();
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
    int m_blockSize;
    Slot* m_free = nullptr;
    std::vector<std::unique_ptr<Slot[]>> m_blocks;
};

class CStringList : public CObject, public TypedList<CString> {
    DECLARE_DYNAMIC(CStringList)
public:
    explicit CStringList(int blockSize = 10) : TypedList<CString>(blockSize) {}
    using TypedList<CString>::AddHead;
    using TypedList<CString>::AddTail;
    using TypedList<CString>::Find;
    POSITION AddHead(const char16_t* s) { return AddHead(CString(s)); }
    POSITION AddTail(const char16_t* s) { return AddTail(CString(s)); }
    POSITION Find(const char16_t* s, POSITION after = nullptr) const { return Find(CString(s), after); }
};

class CPtrList : public CObject, public TypedList<void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(int blockSize = 10) : TypedList<void*>(blockSize) {}
};

// Serialize writes the count and then each object with its class tag, and
// reads them back appending to the list (see archive.h); SerializeOf also
// refuses, on reading, any object not of `elementClass`.
class CObList : public CObject, public TypedList<CObject*> {
    DECLARE_DYNAMIC(CObList)
public:
    explicit CObList(int blockSize = 10) : TypedList<CObject*>(blockSize) {}
    void Serialize(CArchive& ar) override;
    void SerializeOf(CArchive& ar, const CRuntimeClass* elementClass);
};
