#pragma once
// Service<T>: gives a long-lived service its one live instance, T::get(). The newest instance
// wins, so a service restarted in place (after a code pack is mounted) is found again.

namespace tolvane {

template <typename T>
class Service {
public:
    static T* get() { return static_cast<T*>(_instance); }

protected:
    // Kept as the base: while this constructor and the destructor run, the object is not a T yet
    // (or any more), so the cast waits for get().
    Service() { _instance = this; }
    ~Service() {
        if (_instance == this) _instance = nullptr;
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

private:
    inline static Service* _instance = nullptr;
};

}  // namespace tolvane
