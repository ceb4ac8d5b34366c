// The three fatal-code lists, each ended by 0, sorted at start-up and searched
// by bisection, and the fatal test that consults them with the channel errors.
#include "fatal_codes.h"

#include <cstdlib>

#include "link_access.h"

namespace {

int16_t fatal_link_codes[] = {2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 19, 22, 24, 25, -1, 0};

int16_t fatal_series_5_codes[] = {-2, -4, -5, -6, -7, -8, -9, -10, -13, -15, -16, -17, -18, -19, -20, -24,
                                  -26, -27, -28, -29, -30, -31, -32, -33, -34, -35, -36, -37, -38, -39, -40,
                                  -42, -43, 100, 0};

int16_t fatal_sibo_codes[] = {-37, -41, -42, -43, -44, -45, -46, -47, -48, -10, -50, -51, -52, -53, -54,
                              -55, -56, -57, -62, -63, -64, -65, -66, -68, 100, 0};

struct code_list {
    int16_t *codes;
    size_t count;
};

code_list link_list{fatal_link_codes, 0};
code_list series_5_list{fatal_series_5_codes, 0};
code_list sibo_list{fatal_sibo_codes, 0};

void sort_list(code_list &list) {
    list.count = 0;
    while (list.codes[list.count] != 0)
        ++list.count;
    qsort(list.codes, list.count, sizeof(int16_t), compare_codes);
}

bool in_list(const code_list &list, int code) {
    int16_t key = static_cast<int16_t>(code);
    return bsearch(&key, list.codes, list.count, sizeof(int16_t), compare_codes) != nullptr;
}

}  // namespace

int compare_codes(const void *a, const void *b) {
    return *static_cast<const int16_t *>(a) - *static_cast<const int16_t *>(b);
}

void sort_fatal_tables() {
    sort_list(link_list);
    sort_list(series_5_list);
    sort_list(sibo_list);
}

int is_fatal_error(int result) {
    if (result == 0)
        return 0;
    if (in_list(link_list, result))
        return 1;
    int code = file_channel_error();
    if (code == 0)
        code = rpc_channel_error();
    if (code == 0)
        code = result;
    return in_list(link_machine_family == 6 ? series_5_list : sibo_list, code) ? 1 : 0;
}
