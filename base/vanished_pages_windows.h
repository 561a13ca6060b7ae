// SPDX-License-Identifier: MIT
// The guard of mapped files against vanished pages on Windows (Windows
// only: mapped_file_windows.cpp uses it). A read inside a registered view
// that the system can't page in (EXCEPTION_IN_PAGE_ERROR: its network share
// or USB stick went away) makes a vectored exception handler replace the
// whole view by zero pages at the same address (UnmapViewOfFile, then
// VirtualAlloc there) and raise the view's flag; the read then goes on and
// sees zeros. Any other exception goes on to the next handler.
#pragma once

#include <windows.h>

#include <cstddef>

// Registers the view [begin, begin + length) and returns its slot, or -1
// when every slot is taken (the view is then unguarded). Installs the
// handler on first use.
int guardView(void* begin, size_t length);

// Unregisters the slot and releases its view: UnmapViewOfFile, or
// VirtualFree for a view replaced by zero pages.
void releaseView(int slot, void* begin);

// True once a page of the slot's view has vanished.
bool viewVanished(int slot);

// What the handler does for one exception: when `record` is an
// EXCEPTION_IN_PAGE_ERROR inside a guarded view, replaces the view by zero
// pages, raises its flag and returns true.
bool takeVanishedPage(const EXCEPTION_RECORD& record);
