#include "functions/user_functions.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "arithmetic/fault_policy.h"
#include "functions/function_table.h"

namespace quenmar::detail {

namespace {

// The store: chunks of kChunkSize functions, made when first needed and never moved, so a reader
// finds an entry by two indexes without a lock; the chunk pointers are published with release
// and read with acquire.
constexpr std::uint32_t kChunkBits = 12;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
constexpr std::uint32_t kChunks = 1u << 16;

struct TChunk {
    std::unique_ptr<TUserFunction> Functions[kChunkSize];
};

struct TStore {
    std::mutex Lock;
    std::uint32_t Count = 0;
    std::atomic<TChunk*> Chunks[kChunks] = {};
};

// Never destroyed: a parser that outlives the static objects still releases its functions here.
TStore& Store() {
    static TStore* const store = new TStore;
    return *store;
}

std::unique_ptr<TUserFunction>& Entry(std::uint32_t Id) noexcept {
    const std::uint32_t index = Id - fnFirstUser;
    TChunk* chunk = Store().Chunks[index >> kChunkBits].load(std::memory_order_acquire);
    return chunk->Functions[index & (kChunkSize - 1)];
}

}  // namespace

std::uint32_t KeepUserFunction(TUserFunction Function) {
    TStore& store = Store();
    auto kept = std::make_unique<TUserFunction>(std::move(Function));
    const std::lock_guard lock(store.Lock);
    const std::uint32_t index = store.Count;
    if (index >= kChunks * kChunkSize) throw std::length_error("too many functions");
    std::atomic<TChunk*>& chunk = store.Chunks[index >> kChunkBits];
    if (!chunk.load(std::memory_order_relaxed)) chunk.store(new TChunk, std::memory_order_release);
    chunk.load(std::memory_order_relaxed)->Functions[index & (kChunkSize - 1)] = std::move(kept);
    ++store.Count;
    return fnFirstUser + index;
}

const TUserFunction& UserFunction(std::uint32_t Id) noexcept { return *Entry(Id); }

std::string UserFunctionName(std::uint32_t Id) {
    const std::lock_guard lock(Store().Lock);
    const auto& entry = Entry(Id);
    return entry ? entry->Name : std::string();
}

void ReleaseUserFunction(std::uint32_t Id) noexcept {
    std::unique_ptr<TUserFunction> released;
    const std::lock_guard lock(Store().Lock);
    released = std::move(Entry(Id));
}

void StepUserFunction1(PCalcStep Step) {
    const double x = *Step->Arg1;
    const long double result = UserFunction(Step->Function).One(x);
    *Step->Dest = StoreResult(result, std::isinf(x));
}

void StepUserFunction2(PCalcStep Step) {
    const double x = *Step->Arg1, y = *Step->Arg2;
    const long double result = UserFunction(Step->Function).Two(x, y);
    *Step->Dest = StoreResult(result, std::isinf(x) || std::isinf(y));
}

// A pure function that raises after all is called again by its step routine, which lets the
// exception go; the NaN sends the code there.
double CallPureFunction1(std::uint64_t Id, double X) noexcept {
    try {
        return static_cast<double>(UserFunction(static_cast<std::uint32_t>(Id)).One(X));
    } catch (...) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

double CallPureFunction2(std::uint64_t Id, double X, double Y) noexcept {
    try {
        return static_cast<double>(UserFunction(static_cast<std::uint32_t>(Id)).Two(X, Y));
    } catch (...) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

}  // namespace quenmar::detail
