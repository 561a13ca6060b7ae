// SPDX-License-Identifier: MIT
// The SIGBUS guard of mapped files (POSIX only: mapped_file_posix.cpp and
// scratch_cleanup_posix.cpp use it). A mapping registered here whose pages
// the file stops backing (it was cut short, or its storage went away) gets
// zero pages in their place when they are touched, and a flag is raised for
// it; the faulting read then goes on and sees zeros. A SIGBUS outside every
// registered mapping, or one that another process sends, goes at once to the
// handler that was there before, or kills the program as it always would.
#pragma once

#include <signal.h>

#include <cstddef>

// Installs the SIGBUS handler (once; guardMapping() does it on first use).
// It reads the page size here, so that the handler calls only
// async-signal-safe functions.
void guardVanishedPages();

// For another SIGBUS handler that wraps this one: when the fault of `info`
// lies in a guarded mapping, zero-fills it as this handler would and returns
// true. Async-signal-safe.
bool takeVanishedPage(const siginfo_t* info);

// Registers [begin, begin + length) and returns its slot, or -1 when every
// slot is taken (the mapping is then unguarded). Installs the handler on
// first use.
int guardMapping(void* begin, size_t length);

// Unregisters the slot (before the mapping is unmapped).
void unguardMapping(int slot);

// True once a page of the slot's mapping has vanished.
bool mappingVanished(int slot);
