// Every command handler of the table. Each takes the word count and the word
// array (word 0 is the command word) and returns a link result code; every
// failure is shown once, through show_program_error, by the handler itself.
#pragma once

// Settings and console commands (settings_commands.cpp, help_list.cpp).
int handle_bye(int count, char **words);
int handle_cls(int count, char **words);
int handle_rem(int count, char **words);
int handle_echo(int count, char **words);
int handle_resp(int count, char **words);
int handle_prompt(int count, char **words);
int handle_snumb(int count, char **words);
int handle_help(int count, char **words);
// The help list itself; with bad_command set "Unknown or bad command" first.
int handle_help(int bad_command);

// Directory commands (directory_commands.cpp).
int handle_pwd(int count, char **words);
int handle_cd(int count, char **words);
int handle_drive_letter(int count, char **words);
int handle_lcd(int count, char **words);
int handle_mkdir(int count, char **words);
int handle_rmdir(int count, char **words);
int handle_devs(int count, char **words);

// Listing and delete (listing_commands.cpp).
int handle_dir(int count, char **words);
int handle_dircnt(int count, char **words);
int handle_del(int count, char **words);

// Copy commands (copy_commands.cpp).
int handle_get(int count, char **words);
int handle_put(int count, char **words);
int handle_mget(int count, char **words);
int handle_mput(int count, char **words);
int handle_ren(int count, char **words);

// Attribute and time commands (attribute_commands.cpp).
int handle_gattr(int count, char **words);
int handle_sattr(int count, char **words);
int handle_gtime(int count, char **words);
int handle_test(int count, char **words);
int handle_touch(int count, char **words);

// Machine and process commands (machine_commands.cpp).
int handle_ps(int count, char **words);
int handle_kill(int count, char **words);
int handle_owner(int count, char **words);
int handle_psion(int count, char **words);
int handle_run(int count, char **words);
int handle_synct(int count, char **words);

// Backup and restore of whole trees (backup_commands.cpp).
int handle_backup(int count, char **words);
int handle_restore(int count, char **words);

// Install from a control file (install_commands.cpp).
int handle_install(int count, char **words);
