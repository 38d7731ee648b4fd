// Evaluation allocates nothing: a counting global allocator watches whole reads of Value.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "quenmar/parser.h"

namespace {
std::atomic<long> allocations{0};
}

namespace {
void* CountedAllocation(std::size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* CountedAllocationOrThrow(std::size_t size) {
    if (void* memory = CountedAllocation(size)) return memory;
    throw std::bad_alloc();
}
}  // namespace

// Every plain and array form is replaced, so that all of them pair with free() (the sanitizers
// check that allocation and release match).
void* operator new(std::size_t size) { return CountedAllocationOrThrow(size); }
void* operator new[](std::size_t size) { return CountedAllocationOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

// With machine code, the read that generates it allocates; the reads after it do not.
TEST(Evaluation, AllocatesNothing) {
    for (const auto use : {quenmar::TMachineCodeUse::Off, quenmar::TMachineCodeUse::Immediate})
        for (const char* text :
             {"x", "5", "-x*y+t^2-(1/(x+1))", "sin(x)*cos(y)+max(x,y)-logn(2,8)",
              "x^3.5+2^-3+x MOD 3+x DIV 2", "random(1)+rnd(10)+ph(x)+arg(x,y)"}) {
            std::string expression = text;
            std::erase(expression, ' ');
            quenmar::TParser parser;
            parser.SetMachineCode(use);
            parser.SetExpression(expression);
            parser.SetX(1.5);
            parser.SetY(2.5);
            (void)parser.Value();
            const long before = allocations.load();
            for (int read = 0; read < 100; ++read) {
                parser.SetX(read + 0.5);
                (void)parser.Value();
            }
            EXPECT_EQ(allocations.load() - before, 0) << text;
        }
}
