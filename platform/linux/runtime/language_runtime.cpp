// Linux backend, the packaged command's own definitions of the few entry
// points of the C++ runtime that its code and the standard library's
// headers call: the command links no compiled part of the standard
// library, so that it builds on a C library whose start costs nothing.
// It is built without exceptions: where the runtime would throw, the
// command ends, as an exception that nothing catches would end it.
#include <bits/functexcept.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::new_handler current_new_handler = nullptr;

} // namespace

std::new_handler std::set_new_handler(std::new_handler handler) noexcept {
    std::new_handler previous = current_new_handler;
    current_new_handler = handler;
    return previous;
}

// As the standard asks: the handler is called until the memory is there;
// without one the allocation would throw, so the command ends.
void *operator new(std::size_t size) {
    for (;;) {
        if (void *block = std::malloc(size == 0 ? 1 : size)) {
            return block;
        }
        if (current_new_handler == nullptr) {
            std::abort();
        }
        current_new_handler();
    }
}

void *operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void *block) noexcept {
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void *block) noexcept {
    std::free(block);
}

void operator delete[](void *block, std::size_t) noexcept {
    std::free(block);
}

// What the headers call where a length or a size is out of reach: a size
// no allocation can have is out of memory; the rest are faults.
namespace std {

void __throw_bad_alloc() {
    if (current_new_handler != nullptr) {
        current_new_handler();
    }
    abort();
}

void __throw_bad_array_new_length() {
    __throw_bad_alloc();
}

void __throw_length_error(const char *) {
    abort();
}

void __throw_logic_error(const char *) {
    abort();
}

void __throw_out_of_range_fmt(const char *, ...) {
    abort();
}

} // namespace std
