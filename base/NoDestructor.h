// NoDestructor<T>: a T built in place and never destroyed. For the objects of a process's (or a
// library's) whole life, made on first use: no destructor runs at exit or at unload, so nothing
// depends on the order in which the platform runs static destructors, and a thread still using
// the object during process exit finds it intact. As a function's static it keeps C++'s
// thread-safe first fill; being trivially destructible, it registers nothing to run at exit.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

template <class T>
class NoDestructor {
 public:
  template <class... Args>
  explicit NoDestructor(Args&&... args) {
    new (m_storage) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  T* get() { return std::launder(reinterpret_cast<T*>(m_storage)); }
  const T* get() const { return std::launder(reinterpret_cast<const T*>(m_storage)); }
  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }

 private:
  alignas(T) unsigned char m_storage[sizeof(T)];
};
