// Headless main loop, shared by the backend's files: the queue of work that
// waits for the main thread, and which thread that is.
#pragma once
#include <stdint.h>

#include "platform/toolkit/toolkit.h"

typedef void (*HeadlessDropFunction)(void *user);

// Queues a sheet answer: function runs at the next pump; drop frees user when
// a reset discards the answer unrun.
void HeadlessQueuePostAnswer(ToolkitMainThreadFunction function, void *user, HeadlessDropFunction drop);
uint64_t HeadlessQueuePendingCount();
// Discards the sheet answers (not the functions of waiting threads) and
// forgets the main thread.
void HeadlessQueueReset();

// Forgets the recorded cursor and pointer requests.
void HeadlessPointerReset();

// Menu pop-ups that had no fitting script entry, and forgetting the menu
// records, scripts and opened addresses.
uint64_t HeadlessMenuUnexpectedCount();
uint64_t HeadlessMenuUnusedCount();
void HeadlessMenuReset();
// Forgets the recorded window sizes (views stay: their owners destroy them).
void HeadlessViewReset();
