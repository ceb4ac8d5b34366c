// The PC folder that a backup writes into or a restore reads from, held open
// for the whole command: every file and folder of the walk is reached beneath
// it (open_beneath.h), so that a link in the tree can lead nowhere else. A
// link that stays beneath the folder is followed; one that leads out of it is
// skipped with a line that names it.
#pragma once

#include <string>

#include "open_beneath.h"

// Opens the folder at path as the tree of the running command (the walk's
// PC paths all begin with base); with an id (a handheld's own folder in a
// folder of backups), the folder of that name beneath path instead, made
// first when make is set and it is missing. Returns 0 or an errno value:
// EXDEV for an id folder that is a link leading out of path.
int open_pc_tree(const char *path, const char *id, bool make, const std::string &base);
void close_pc_tree();

// Opens the tree's path (one built from its base) with open flags beneath
// the tree's folder. Returns 0 or an errno value: EXDEV for a path whose
// links lead out of the folder.
int open_in_pc_tree(const std::string &path, int flags, owned_descriptor *fd);

// Opens the folder that holds the tree's path (O_PATH) and gives the path's
// last name. Returns 0 or an errno value.
int open_parent_in_pc_tree(const std::string &path, owned_descriptor *folder, std::string *name);

// Shows that path is a link out of the tree, skipped; returns 0, so that the
// walk goes on with the rest.
int skip_link_out_of_tree(const std::string &path);
