#pragma once

// The one process-wide instance of T. Each class keeps its own static operations (their names
// differ from class to class) and forwards to these from its source file; a class whose
// constructor or destructor is private befriends C_TSingleton<itself>. No lock: creation and
// deletion run on the GUI thread, before and after the other threads.
template <typename T>
class C_TSingleton
{
public:
    C_TSingleton() = delete;

    // Makes the instance when none exists.
    static T* Create()
    {
        if (!s_instance) s_instance = new T();
        return s_instance;
    }

    // Null before Create and after Destroy.
    static T* Get() { return s_instance; }

    // The pointer is cleared before the deletion: a destructor that reaches for the instance
    // finds none rather than a half-destroyed one.
    static void Destroy()
    {
        T* instance = s_instance;
        s_instance = nullptr;
        delete instance;
    }

    // For an instance another owner may delete (a widget by its parent): forgets it when it is
    // the current one.
    static void Forget(const T* instance)
    {
        if (s_instance == instance) s_instance = nullptr;
    }

private:
    static inline T* s_instance = nullptr;
};
