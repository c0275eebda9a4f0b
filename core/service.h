#pragma once
// Service<T>: gives a long-lived service its one live instance, T::get(). The newest instance
// wins, so a service restarted in place (after a code pack is mounted) is found again.

namespace tolvane {

template <typename T>
class Service {
public:
    static T* get() { return _instance; }

protected:
    Service() { _instance = static_cast<T*>(this); }
    ~Service() {
        if (_instance == static_cast<T*>(this)) _instance = nullptr;
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

private:
    inline static T* _instance = nullptr;
};

}  // namespace tolvane
