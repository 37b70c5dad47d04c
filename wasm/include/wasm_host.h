// What the WebAssembly build imports from its JavaScript host (lib/wasm.js), beyond
// Node-API.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// What the memory beyond static data and stacks cannot offer the next large area: all of it
// but its largest free gap (wasm/runtime/libc.cpp). The memory limit's room is that gap.
size_t argonite_held_bytes(void);

// Milliseconds from a monotonic clock (performance.now()).
__attribute__((import_module("argonite"), import_name("now"))) double argonite_host_now(void);

// Fills `size` bytes at `out` from the host's cryptographic random source; 0 on success.
__attribute__((import_module("argonite"), import_name("random"))) int argonite_host_random(
    void* out, size_t size);

// Whether this thread may sleep in memory.atomic.wait (a browser's main thread may not): 1 or 0.
__attribute__((import_module("argonite"), import_name("canBlock"))) int argonite_host_can_block(void);

// One line of diagnostics for the host's console.
__attribute__((import_module("argonite"), import_name("log"))) void argonite_host_log(
    const char* text, size_t size);
}
