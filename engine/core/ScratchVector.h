#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace Engine {

// A vector borrowed for the length of one walk from a pool kept per element type: empty when
// borrowed, cleared when given back, its capacity kept. A walk that runs every frame (a layout
// pass, a tree synchronisation) therefore allocates only while its buffers still grow. Walks that
// nest (a step of one walk starting another) borrow buffers of their own. Main thread only, like
// the scene it walks.
//
//   Engine::ScratchVector<Engine::Component*> components;
//   object.CopyComponents(*components);
//   for (Engine::Component* component : *components) { ... }
template <typename T>
class ScratchVector {
public:
    ScratchVector() : m_buffer(Borrow()) {}
    ~ScratchVector()
    {
        m_buffer->clear();
        Spare().push_back(std::move(m_buffer));
    }
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;

    std::vector<T>& operator*() { return *m_buffer; }
    std::vector<T>* operator->() { return m_buffer.get(); }

private:
    // Never destroyed: a walk during static destruction still finds its pool.
    static std::vector<std::unique_ptr<std::vector<T>>>& Spare()
    {
        static auto* spare = new std::vector<std::unique_ptr<std::vector<T>>>();
        return *spare;
    }
    static std::unique_ptr<std::vector<T>> Borrow()
    {
        auto& spare = Spare();
        if (spare.empty()) {
            return std::make_unique<std::vector<T>>();
        }
        std::unique_ptr<std::vector<T>> buffer = std::move(spare.back());
        spare.pop_back();
        return buffer;
    }

    std::unique_ptr<std::vector<T>> m_buffer;
};

}  // namespace Engine
