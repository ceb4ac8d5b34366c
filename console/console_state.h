// Program-wide settings of the console and its two current directories.
// One instance of each, in static storage; set by start-up and the setting
// commands, read by the command loop, the questions and the file commands.
#pragma once

#include <cstddef>

// Handheld paths and command-file names: at most 259 characters and a zero.
constexpr size_t PATH_BUFFER_SIZE = 260;
// The PC's current directory may be far longer than a handheld path.
constexpr size_t LOCAL_DIR_SIZE = 4096;
// A command holds at most this many words, the command word included.
constexpr int MAX_COMMAND_WORDS = 10;

extern int prompting;             // 1: questions are asked and the final pause is made
extern int rpc_support;           // 0 after -r
extern int print_server_support;  // 0 after -p
extern int serial_number_backup;  // used by backup and restore; changed by snumb
extern char default_response;     // answer to questions while prompting is 0

extern char command_file_name[PATH_BUFFER_SIZE];  // empty: commands come from the keyboard
extern char *command_line_words[MAX_COMMAND_WORDS];
extern int command_line_word_count;

extern char local_dir[LOCAL_DIR_SIZE];   // the PC's current directory as last read
extern char psion_dir[PATH_BUFFER_SIZE]; // the handheld's current directory as the console knows it
