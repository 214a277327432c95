// Headless toolkit backend: what the program showed, kept for inspection.
#pragma once
#include <stdint.h>
#include <wchar.h>

uint64_t ToolkitHeadlessAlertCount();
// The message of the alert shown index-th since the last reset.
const wchar_t *ToolkitHeadlessAlertMessage(uint64_t index);
void ToolkitHeadlessReset();
