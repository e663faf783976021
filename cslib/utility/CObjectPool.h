#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace CSLib::Utility {

// A bounded pool of reusable objects.
//
//   CObjectPool<CBullet> bullets(16, 64);
//   std::shared_ptr<CBullet> bullet = bullets.Obtain();   // kept object, or a new CBullet
//   bullets.Free(bullet);                                 // kept while fewer than 64 are; reset
//
// Objects are held as std::shared_ptr<T>. A T that derives from IPoolable is reset when freed,
// whether the pool keeps it or not; the caller should drop its own pointer after Free.
template <typename T>
class CObjectPool {
public:
    class IPoolable {
    public:
        virtual ~IPoolable() = default;
        virtual void Reset() = 0;
    };

    using ObjectPtr = std::shared_ptr<T>;

    CObjectPool(std::int32_t initialCapacity, std::int32_t maximum) : m_maxSize(maximum)
    {
        m_freeObjects.reserve(static_cast<std::size_t>(std::max<std::int32_t>(initialCapacity, 0)));
    }

    ObjectPtr Obtain()
    {
        if (m_freeObjects.empty()) {
            return std::make_shared<T>();
        }
        ObjectPtr object = std::move(m_freeObjects.back());
        m_freeObjects.pop_back();
        return object;
    }

    // Throws std::invalid_argument for a null obj.
    void Free(ObjectPtr obj)
    {
        if (obj == nullptr) {
            throw std::invalid_argument("obj cannot be null (Parameter 'obj')");
        }
        if (Count() < m_maxSize) {
            m_freeObjects.push_back(obj);
            m_Peak = std::max(m_Peak, Count());
        }
        if constexpr (std::is_polymorphic_v<T>) {
            if (auto* poolable = dynamic_cast<IPoolable*>(obj.get())) {
                poolable->Reset();
            }
        }
    }

    void Clear() { m_freeObjects.clear(); }

    std::int32_t Count() const { return static_cast<std::int32_t>(m_freeObjects.size()); }

    // The largest number of kept objects seen.
    std::int32_t Peak() const { return m_Peak; }

private:
    std::int32_t m_maxSize;
    std::vector<ObjectPtr> m_freeObjects;
    std::int32_t m_Peak = 0;
};

}  // namespace CSLib::Utility
