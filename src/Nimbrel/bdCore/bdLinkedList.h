#pragma once
// The library's doubly linked list of value copies; nodes come from the allocation hooks.
#include <cstdint>
#include <new>

#include "Nimbrel/bdCore/bdMemory.h"

template <class T> class bdLinkedList {
public:
    struct Node {
        T value;
        Node *next;
        Node *prev;
    };

    bdLinkedList() = default;
    bdLinkedList(const bdLinkedList &) = delete;
    bdLinkedList &operator=(const bdLinkedList &) = delete;
    ~bdLinkedList() { clear(); }

    // Links a copy of the value after the node (as the new head when the node is null).
    bool insertAfter(Node *node, const T &value)
    {
        void *memory = bdMemory::allocate(sizeof(Node));
        if (!memory)
            return false;
        Node *added = new (memory) Node{value, nullptr, node};
        if (node) {
            added->next = node->next;
            node->next = added;
        } else {
            added->next = m_head;
            m_head = added;
        }
        if (added->next)
            added->next->prev = added;
        else
            m_tail = added;
        ++m_count;
        return true;
    }

    bool removeHead()
    {
        Node *head = m_head;
        if (!head)
            return false;
        m_head = head->next;
        if (m_head)
            m_head->prev = nullptr;
        else
            m_tail = nullptr;
        --m_count;
        head->~Node();
        bdMemory::deallocate(head);
        return true;
    }

    void clear()
    {
        while (removeHead()) {
        }
    }

    Node *getHead() const { return m_head; }
    Node *getTail() const { return m_tail; }
    uint32_t getSize() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

private:
    Node *m_head = nullptr;
    Node *m_tail = nullptr;
    uint32_t m_count = 0;
};
