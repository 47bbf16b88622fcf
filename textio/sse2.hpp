#pragma once
// SSE2's vector operations on every processor: the processor's own where it
// has them (x86-64), else SIMDe's, which give the same results bit for bit
// (on NEON on 64-bit ARM). The vector code is written once, against these.

#if defined(__SSE2__) && !defined(SIMDE_NO_NATIVE)
#include <emmintrin.h>
#else
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/sse2.h>
#endif
