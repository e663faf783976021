#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace CSLib::Utility {

// A stack of shared OBJECTs with an optional size limit (0 = no limit).
//
//   CStack<CMessage> spare;
//   spare.Push(std::make_shared<CMessage>());
//   std::shared_ptr<CMessage> message = spare.Pop();   // a new CMessage when the stack is empty
//
// Objects are held as std::shared_ptr<OBJECT>; pushing a null pointer succeeds and pushes
// nothing. Objects() is the underlying stack with its top at the back.
template <typename OBJECT>
class CStack {
public:
    using ObjectPtr = std::shared_ptr<OBJECT>;
    using CbTraversalHandler = std::function<void(const ObjectPtr& object)>;

    // False when the limit is reached; otherwise true, and a non-null object is pushed.
    bool Push(ObjectPtr object)
    {
        if (m_limit != 0 && m_objects.size() >= m_limit) {
            return false;
        }
        if (object != nullptr) {
            m_objects.push_back(std::move(object));
        }
        return true;
    }

    // The top object, removed; from an empty stack a new OBJECT that is not stored.
    ObjectPtr Pop()
    {
        if (m_objects.empty()) {
            return std::make_shared<OBJECT>();
        }
        ObjectPtr top = std::move(m_objects.back());
        m_objects.pop_back();
        return top;
    }

    // Calls cbHandler for every non-null object from the top down. The handler must not push or
    // pop on this stack.
    void Traversal(const CbTraversalHandler& cbHandler) const
    {
        if (!cbHandler) {
            return;
        }
        for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
            if (*it != nullptr) {
                cbHandler(*it);
            }
        }
    }

    int Count() const { return static_cast<int>(m_objects.size()); }

    std::uint16_t Limit() const { return m_limit; }
    void SetLimit(std::uint16_t limit) { m_limit = limit; }

    std::vector<ObjectPtr>& Objects() { return m_objects; }
    const std::vector<ObjectPtr>& Objects() const { return m_objects; }

private:
    std::uint16_t m_limit = 0;
    std::vector<ObjectPtr> m_objects;
};

}  // namespace CSLib::Utility
