// The three fatal-code lists, written in rising order (checked when the
// program is compiled) and searched by bisection, and the fatal test that
// consults them with the channel errors.
#include "fatal_codes.h"

#include <cstdlib>

#include "link_access.h"
#include "sorted_tables.h"

namespace {

// Each list must stay strictly rising, because in_list searches it with bsearch. The static_assert
// below checks this when the program is compiled.
constexpr int16_t fatal_link_codes[] = {-1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 19, 22, 24, 25};

constexpr int16_t fatal_series_5_codes[] = {-43, -42, -40, -39, -38, -37, -36, -35, -34, -33, -32, -31,
                                            -30, -29, -28, -27, -26, -24, -20, -19, -18, -17, -16, -15,
                                            -13, -10, -9,  -8,  -7,  -6,  -5,  -4,  -2,  100};

constexpr int16_t fatal_sibo_codes[] = {-68, -66, -65, -64, -63, -62, -57, -56, -55, -54, -53, -52, -51,
                                        -50, -48, -47, -46, -45, -44, -43, -42, -41, -37, -10, 100};

template <size_t N>
constexpr bool in_order(const int16_t (&codes)[N]) {
    return strictly_rising(codes, N);
}
static_assert(in_order(fatal_link_codes) && in_order(fatal_series_5_codes) && in_order(fatal_sibo_codes),
              "the fatal-code lists must be written in rising order");

// Pairs a list with its element count, so that in_list can search any of the three lists.
struct code_list {
    const int16_t *codes;
    size_t count;
};

constexpr code_list link_list{fatal_link_codes, sizeof fatal_link_codes / sizeof fatal_link_codes[0]};
constexpr code_list series_5_list{fatal_series_5_codes, sizeof fatal_series_5_codes / sizeof fatal_series_5_codes[0]};
constexpr code_list sibo_list{fatal_sibo_codes, sizeof fatal_sibo_codes / sizeof fatal_sibo_codes[0]};

bool in_list(const code_list &list, int code) {
    // bsearch compares keys of the lists' element type, so the int code is converted to int16_t
    // first.
    int16_t key = static_cast<int16_t>(code);
    return bsearch(&key, list.codes, list.count, sizeof(int16_t), compare_codes) != nullptr;
}

}  // namespace

// Both values are promoted to int before subtracting, so the difference stays within -65535 to
// 65535 and cannot overflow.
int compare_codes(const void *a, const void *b) {
    return *static_cast<const int16_t *>(a) - *static_cast<const int16_t *>(b);
}

int is_fatal_error(int result) {
    // 0 means success and is never fatal.
    if (result == 0)
        return 0;
    // A code in the link list is fatal on its own, whatever the channels hold.
    if (in_list(link_list, result))
        return 1;
    // The handheld code is the file channel's error, else the RPC channel's, else result itself.
    // For example, with both channels at 0 and result 5, the code 5 is in neither handheld list,
    // so the test gives 0.
    int code = file_channel_error();
    if (code == 0)
        code = rpc_channel_error();
    if (code == 0)
        code = result;
    // Family 6 selects the series_5 list, and any other family the sibo list.
    return in_list(link_machine_family == 6 ? series_5_list : sibo_list, code) ? 1 : 0;
}
