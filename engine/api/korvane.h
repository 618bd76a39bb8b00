/* Korvane label engine: the exported functions.
 *
 * Every function returns a result code (0 success) unless stated otherwise.
 * The W forms take and return UTF-16 text, the A forms text in the ANSI code
 * page (CP936 by default), the CPP forms fill a caller's std::u16string.
 */
#ifndef KORVANE_H
#define KORVANE_H

#ifdef __cplusplus
#include <string>
#define KVZ_EXTERN extern "C"
#else
#define KVZ_EXTERN
#endif

#define KVZAPI KVZ_EXTERN __attribute__((visibility("default")))

#endif /* KORVANE_H */
