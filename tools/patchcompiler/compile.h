// The factory patch source language and its compiler into ".synthpatch"
// bytes: values by parameter name, curves, trancegate masks, levels, author.
#pragma once
#include <string>

// Compiles one source text into the bytes of a patch file named name. Lines:
//   NAME = VALUE                     a parameter by its table name (or index)
//   curve N = X Y C, X Y C, ...      curve N's points (x, y, curvature)
//   loop N = P                       curve N's loop start point
//   mask I = LEFT RIGHT              trancegate masks of effect instance I (hex or decimal)
//   levels I = L R, L R, ...         the 16 pattern-delay steps of instance I
//   author TEXT / text TEXT          the author and carried text
// '#' starts a comment line. Parameters not named keep their table defaults.
// False with "line N: what" in error at the first fault.
bool PatchSourceCompile(const std::string &source, const std::string &name, std::string *bytes, std::string *error);
