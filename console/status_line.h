// Status lines: texts that end in a carriage return and are overwritten in
// place, cleared by a line of 79 blanks and a carriage return.
#pragma once

void clear_status_line();
