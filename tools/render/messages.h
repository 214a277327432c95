// Error messages of the offline renderer's readers: printf-style formatting
// into a string and the common "store the message, report failure" step.
#pragma once
#include <stdarg.h>
#include <stdio.h>
#include <string>

inline std::string RenderFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline std::string RenderFormat(const char *format, ...) {
  char buffer[256];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(buffer, sizeof(buffer), format, arguments);
  va_end(arguments);
  return buffer;
}

inline bool RenderFail(std::string *error, const std::string &message) {
  if (error) *error = message;
  return false;
}
