// Storage of the console's program-wide settings and current directories.
#include "console_state.h"

int prompting = 1;
int rpc_support = 1;
int print_server_support = 1;
int serial_number_backup = 1;
char default_response = 'y';

char command_file_name[PATH_BUFFER_SIZE];
char *command_line_words[MAX_COMMAND_WORDS];
int command_line_word_count;

char local_dir[LOCAL_DIR_SIZE];
char psion_dir[PATH_BUFFER_SIZE];
