#pragma once
// The C interface of libcalc_spooler.so, the module through which calcmain reaches the print
// spooler. calcmain loads it with dlopen on its first printout and never links libcups.
// The destination is the user's default, found by libcups's own rules.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CALC_SPOOLER_API __attribute__((visibility("default")))

// The default destination's condition: 0 when it can take a printout, else 27 (out of
// paper), 57 (printer error) or 24 (no scheduler, no destination, not accepting, stopped,
// no usable answer). The whole check ends within timeoutMs, or gives 24.
CALC_SPOOLER_API int calc_spooler_check(int timeoutMs);
typedef int (*calc_spooler_check_fn)(int);

// Submits the bytes as one text/plain job to the default destination: 0 once the server has
// confirmed the job with the whole document, 24 when the scheduler cannot be reached or
// timeoutMs passes first, 57 when the job is not confirmed (refused, an error status, a
// reset or no answer after the document).
CALC_SPOOLER_API int calc_spooler_submit(const char* title, const unsigned char* bytes, size_t count, int timeoutMs);
typedef int (*calc_spooler_submit_fn)(const char*, const unsigned char*, size_t, int);

#ifdef __cplusplus
}
#endif
