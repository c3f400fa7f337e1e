// Counts the allocations made through operator new while a scope is open. Include it in
// exactly one file of a test program: it replaces the program's global operator new.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace allocation_counter {

inline bool g_counting = false;
inline long g_count = 0;

// Allocations made while one of these lives.
class Scope {
public:
    Scope() {
        g_count = 0;
        g_counting = true;
    }
    ~Scope() { g_counting = false; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    long Count() const { return g_count; }
};

inline void* Allocate(std::size_t size) {
    if (g_counting) ++g_count;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace allocation_counter

void* operator new(std::size_t size) { return allocation_counter::Allocate(size); }
void* operator new[](std::size_t size) { return allocation_counter::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocation_counter::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
