// The help and version texts of tavdoc.
#pragma once

#include "common/list.h"

// The help text, then one line per registered output type.
void print_help(const list *formats);
void print_version();
