// The budget of the copies of shared parts that a parse may make.
#include "common/copy_budget.h"

namespace {

uint64_t copy_budget = unbounded_copy_budget;

}  // namespace

void set_copy_budget(uint64_t bytes) {
    copy_budget = bytes;
}

bool take_copy_budget(uint64_t bytes) {
    if (copy_budget == unbounded_copy_budget) return true;
    if (bytes > copy_budget) return false;
    copy_budget -= bytes;
    return true;
}
