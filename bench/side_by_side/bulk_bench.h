#pragma once

#include <benchmark/benchmark.h>

#include "expression_set.h"

namespace sbs {

// Registers bulk/<id>/<engine> (100,000 rows a read, items per second) for Quenmar and muparser's
// bulk mode, and bulk-threads/L02/quenmar-<n> (1,000,000 rows on one and on two threads).
void RegisterBulkReads();

// Registers constants/<shape>/single and constants/<shape>/bulk: x*1 beside SIN(90*2*PI/360)*x,
// whose constant factor the machine code computes once.
void RegisterConstantSteps();

}  // namespace sbs
