#pragma once
// Intrusive AVL tree: the nodes live inside the records they index (contacts by body pair, GJK
// cache records by geometry pair). An accessor gives a record's node and key:
//   static phys_avl_node<T> *get_avl_node(T *item);
//   static phys_avl_key get_avl_key(const T *item);
//   static void set_avl_key(T *item, phys_avl_key key);
// Balances are the height of the right subtree minus that of the left. Walks are iterative
// with a path stack of 32 entries, enough for any tree the physics pools can fill.
#include <cstdint>

#include "zk/physics/include/phys_assert.h"

// Two 32-bit words compared lexicographically as unsigned values, the first word first.
struct phys_avl_key {
    uint32_t m_a;
    uint32_t m_b;
};

inline bool operator==(phys_avl_key x, phys_avl_key y)
{
    return x.m_a == y.m_a && x.m_b == y.m_b;
}
inline bool operator<(phys_avl_key x, phys_avl_key y)
{
    return x.m_a < y.m_a || (x.m_a == y.m_a && x.m_b < y.m_b);
}
inline bool operator>(phys_avl_key x, phys_avl_key y)
{
    return y < x;
}

template <class T> struct phys_avl_node {
    T *m_left;
    T *m_right;
    int32_t m_balance;
};

#define PHYS_AVL_STACK_SIZE 32

template <class T, class accessor> class phys_avl_tree {
public:
    T *m_root = nullptr;

    T *find(phys_avl_key key) const
    {
        T *root = m_root;
        while (root) {
            const phys_avl_key here = accessor::get_avl_key(root);
            if (key == here)
                return root;
            root = key < here ? node(root)->m_left : node(root)->m_right;
        }
        return nullptr;
    }

    // The key must be absent. False (and nothing inserted) when the path would overflow the stack.
    bool insert(phys_avl_key key, T *item)
    {
        T **the_stack[PHYS_AVL_STACK_SIZE];
        int32_t sides[PHYS_AVL_STACK_SIZE];
        int cur_item = -1;
        T **link = &m_root;
        while (T *root = *link) {
            const bool room = cur_item + 1 < PHYS_AVL_STACK_SIZE;
            PHYS_ASSERT(room, "cur_item + 1 - the_stack < 32");
            if (!room)
                return false;
            const phys_avl_key here = accessor::get_avl_key(root);
            the_stack[++cur_item] = link;
            if (key < here) {
                sides[cur_item] = -1;
                link = &node(root)->m_left;
            } else {
                PHYS_ASSERT(key > here, "key > accessor::get_avl_key(root)");
                if (!(key > here))
                    return false;
                sides[cur_item] = 1;
                link = &node(root)->m_right;
            }
        }
        phys_avl_node<T> *fresh = node(item);
        fresh->m_left = nullptr;
        fresh->m_right = nullptr;
        fresh->m_balance = 0;
        accessor::set_avl_key(item, key);
        *link = item;

        for (; cur_item >= 0; --cur_item) {
            T **at = the_stack[cur_item];
            phys_avl_node<T> *parent = node(*at);
            parent->m_balance += sides[cur_item];
            if (parent->m_balance == 0)
                break;
            if (parent->m_balance == -2 || parent->m_balance == 2) {
                *at = rebalance_after_insert(*at);
                PHYS_ASSERT(node(*at)->m_balance == 0, "accessor::get_avl_node(root)->m_balance == 0");
                break;
            }
        }
        return true;
    }

    // Unlinks the record with that key; null when it is absent.
    T *remove(phys_avl_key key)
    {
        T *path[PHYS_AVL_STACK_SIZE];
        int32_t sides[PHYS_AVL_STACK_SIZE];
        int depth = 0;
        T *root = m_root;
        while (root && !(key == accessor::get_avl_key(root))) {
            if (!push(path, sides, depth, root, key < accessor::get_avl_key(root) ? -1 : 1))
                return nullptr;
            root = sides[depth - 1] < 0 ? node(root)->m_left : node(root)->m_right;
        }
        PHYS_ASSERT(root, "root");
        if (!root)
            return nullptr;
        PHYS_ASSERT(key == accessor::get_avl_key(root), "key == accessor::get_avl_key(root)");
        if (!unlink_found(path, sides, depth, root))
            return nullptr;
        rebalance_after_remove(path, sides, depth);
        return root;
    }

private:
    static phys_avl_node<T> *node(T *item) { return accessor::get_avl_node(item); }

    static bool push(T **path, int32_t *sides, int &depth, T *item, int32_t side)
    {
        const bool room = depth < PHYS_AVL_STACK_SIZE;
        PHYS_ASSERT(room, "cur_item + 1 - the_stack < 32");
        if (!room)
            return false;
        path[depth] = item;
        sides[depth] = side;
        ++depth;
        return true;
    }

    // The link that points at path[index]: its parent's child link, or the root.
    T **link_to(T **path, int32_t *sides, int index)
    {
        if (index == 0)
            return &m_root;
        phys_avl_node<T> *parent = node(path[index - 1]);
        return sides[index - 1] < 0 ? &parent->m_left : &parent->m_right;
    }

    // Replaces the found record by its in-order successor (when it has a right subtree) or by its
    // left child; the path then ends at the lowest node whose subtree lost height.
    bool unlink_found(T **path, int32_t *sides, int &depth, T *found)
    {
        phys_avl_node<T> *gone = node(found);
        T **found_link = link_to(path, sides, depth);
        if (!gone->m_right) {
            *found_link = gone->m_left;
            return true;
        }
        const int found_index = depth;
        if (!push(path, sides, depth, found, 1))
            return false;
        T *successor = gone->m_right;
        while (node(successor)->m_left) {
            if (!push(path, sides, depth, successor, -1))
                return false;
            successor = node(successor)->m_left;
        }
        *link_to(path, sides, depth) = node(successor)->m_right;
        phys_avl_node<T> *taken = node(successor);
        taken->m_left = gone->m_left;
        taken->m_right = gone->m_right;
        taken->m_balance = gone->m_balance;
        *found_link = successor;
        path[found_index] = successor;
        return true;
    }

    void rebalance_after_remove(T **path, int32_t *sides, int depth)
    {
        for (int i = depth - 1; i >= 0; --i) {
            phys_avl_node<T> *here = node(path[i]);
            here->m_balance -= sides[i];
            if (here->m_balance == -1 || here->m_balance == 1)
                break; // the subtree kept its height
            if (here->m_balance == 0)
                continue;
            const bool left_heavy = here->m_balance == -2;
            T *top = left_heavy ? rotate_right(path[i]) : rotate_left(path[i]);
            *link_to(path, sides, i) = top;
            const int32_t balance = node(top)->m_balance;
            if (left_heavy)
                PHYS_ASSERT(balance == 0 || balance == 1,
                            "accessor::get_avl_node(root)->m_balance == 0 || accessor::get_avl_node(root)->m_balance == +1");
            else
                PHYS_ASSERT(balance == 0 || balance == -1,
                            "accessor::get_avl_node(root)->m_balance == 0 || accessor::get_avl_node(root)->m_balance == -1");
            if (balance != 0)
                break;
        }
    }

    static T *rebalance_after_insert(T *root)
    {
        phys_avl_node<T> *n = node(root);
        if (n->m_balance < 0) {
            const int32_t child = node(n->m_left)->m_balance;
            PHYS_ASSERT(child == -1 || child == 1,
                        "accessor::get_avl_node(accessor::get_avl_node(root)->m_left)->m_balance == -1 || "
                        "accessor::get_avl_node(accessor::get_avl_node(root)->m_left)->m_balance == 1");
            return rotate_right(root);
        }
        const int32_t child = node(n->m_right)->m_balance;
        PHYS_ASSERT(child == -1 || child == 1,
                    "accessor::get_avl_node(accessor::get_avl_node(root)->m_right)->m_balance == -1 || "
                    "accessor::get_avl_node(accessor::get_avl_node(root)->m_right)->m_balance == 1");
        return rotate_left(root);
    }

    // Fixes a subtree whose balance is -2: a single right rotation, or a double one when the left
    // child leans right. Returns the new subtree root.
    static T *rotate_right(T *root)
    {
        phys_avl_node<T> *r = node(root);
        T *left = r->m_left;
        phys_avl_node<T> *l = node(left);
        if (l->m_balance > 0) {
            T *mid = l->m_right;
            phys_avl_node<T> *m = node(mid);
            l->m_right = m->m_left;
            r->m_left = m->m_right;
            m->m_left = left;
            m->m_right = root;
            l->m_balance = m->m_balance > 0 ? -1 : 0;
            r->m_balance = m->m_balance < 0 ? 1 : 0;
            m->m_balance = 0;
            return mid;
        }
        r->m_left = l->m_right;
        l->m_right = root;
        if (l->m_balance == 0) {
            r->m_balance = -1;
            l->m_balance = 1;
        } else {
            r->m_balance = 0;
            l->m_balance = 0;
        }
        return left;
    }

    // The mirror image of rotate_right, for a balance of +2.
    static T *rotate_left(T *root)
    {
        phys_avl_node<T> *r = node(root);
        T *right = r->m_right;
        phys_avl_node<T> *l = node(right);
        if (l->m_balance < 0) {
            T *mid = l->m_left;
            phys_avl_node<T> *m = node(mid);
            l->m_left = m->m_right;
            r->m_right = m->m_left;
            m->m_right = right;
            m->m_left = root;
            l->m_balance = m->m_balance < 0 ? 1 : 0;
            r->m_balance = m->m_balance > 0 ? -1 : 0;
            m->m_balance = 0;
            return mid;
        }
        r->m_right = l->m_left;
        l->m_left = root;
        if (l->m_balance == 0) {
            r->m_balance = 1;
            l->m_balance = -1;
        } else {
            r->m_balance = 0;
            l->m_balance = 0;
        }
        return right;
    }
};
