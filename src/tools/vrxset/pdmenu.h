// Importing a pdmenu rc file as a TOML menu set.
//
// The rc file is lines of commands, fields separated by ":" (a line ending
// in "\" goes on on the next; "#" starts a comment line):
//   menu:ID:TITLE[:HELP]        a menu; the first is the top menu (number 1),
//                               the others are numbered in order; HELP becomes
//                               the help line of its items
//   exec:DESC:FLAGS:COMMAND     a command item; FLAGS pause, display or
//                               truncate add a "pause" line, edit turns one
//                               ~TITLE:DEFAULT~ tag into an argument prompt
//                               (the tag becomes %1)
//   show:DESC:FLAGS:ID          a submenu item
//   group:DESC ... endgroup     one command item running the exec lines between
//   read:FILE                   FILE read in its place
// What has no equivalent (title, color, nop, exit, helptext, remove,
// makemenu, setenv, preproc, noclear) is listed as comments at the top. In
// descriptions "_" marks a hot key and is dropped; "\:" and "\~" in
// descriptions, titles, help lines and commands stand for ":" and "~".
// A command of one line stays a batch line: "%" is written "%%" for the
// driver, the tag's answer is %1. A command of several lines (a group, or
// a "pause" line added) becomes a shell script, "#!/bin/sh" first, as
// pdmenu runs its commands through the shell: "%" stays, and the answer is
// the script's arguments ("$@", or "$*" inside double quotes).
#pragma once

#include <optional>
#include <string>

namespace qv::vrxset {

// The TOML text for the rc file at `path`; nullopt with `error` set when it
// (or a file it reads in) cannot be read.
std::optional<std::string> import_pdmenu(const std::string& path, std::string* error);

// The same for rc text given in memory; `read` files are looked up beside
// `origin` (a path, for names in comments).
std::optional<std::string> import_pdmenu_text(const std::string& text, const std::string& origin,
                                              std::string* error);

}  // namespace qv::vrxset
