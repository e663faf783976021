#pragma once

#include <atomic>
#include <mutex>

namespace CSLib::Utility {

// A lazily created process-wide instance per T, created once even when several threads ask at
// the same time. A T whose constructor throws is not stored; the next call tries again.
//
//   class CPathHelper : public CSingleton<CPathHelper> { friend class CSingleton<CPathHelper>; ... };
//   CPathHelper& helper = CPathHelper::Instance();
template <typename T>
class CSingleton {
public:
    static T& Instance()
    {
        T* instance = m_instance.load(std::memory_order_acquire);
        if (instance == nullptr) {
            std::lock_guard<std::mutex> lock(m_lockObj);
            instance = m_instance.load(std::memory_order_relaxed);
            if (instance == nullptr) {
                // Never destroyed: other singletons and late log lines may still use it at exit.
                instance = new T();
                m_instance.store(instance, std::memory_order_release);
            }
        }
        return *instance;
    }

protected:
    CSingleton() = default;

private:
    static inline std::atomic<T*> m_instance{nullptr};
    static inline std::mutex m_lockObj;
};

}  // namespace CSLib::Utility
